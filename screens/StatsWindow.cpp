#include "screens/StatsWindow.h"

#include "ui/Skin.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHorizontalStackedBarSeries>
#include <QLabel>
#include <QLineSeries>
#include <QLocale>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <QValueAxis>

namespace {
const QColor Ground{0xFB, 0xF4, 0xDE};

void Style(QChart *chart)
{
    chart->setBackgroundBrush(Ground);
    chart->setTitleBrush(Skin::TextBrown);
    chart->setTitleFont(Skin::Font(14, true));
    chart->legend()->setLabelColor(Skin::TextBrown);
    chart->legend()->setFont(Skin::Font(12));
    chart->setAnimationOptions(QChart::NoAnimation);
}

QChartView *View(QChart *chart, const QString &accessible)
{
    Style(chart);
    auto *view = new QChartView(chart);
    view->setRenderHint(QPainter::Antialiasing);
    view->setAccessibleName(accessible);
    view->setAccessibleDescription(QStringLiteral("Те же данные — на вкладке «Таблица»"));
    return view;
}

void StyleAxis(QAbstractAxis *axis)
{
    axis->setLabelsBrush(Skin::TextBrown);
    axis->setLabelsFont(Skin::Font(11));
    axis->setTitleBrush(Skin::TextBrown);
    axis->setTitleFont(Skin::Font(12));
    axis->setGridLineColor(Skin::LightGolden);
    axis->setLinePenColor(Skin::DeepBrown);
}

QString Day(qint64 julian)
{
    return QLocale(QLocale::Russian).toString(QDate::fromJulianDay(julian), QStringLiteral("dd.MM"));
}

QString Percent(double share)
{
    return QStringLiteral("%1 %").arg(qRound(share * 100));
}

// The last days shown on a chart: the record may hold years.
constexpr qsizetype ShownDays = 30;
} // namespace

QChart *TStatsWindow::AnswersPerDayChart(const QString &title, const QVector<TDayAnswers> &all)
{
    const QVector<TDayAnswers> days = all.mid(std::max<qsizetype>(0, all.size() - ShownDays));
    auto *chart = new QChart;
    chart->setTitle(title);
    auto *answers = new QBarSet(QStringLiteral("Ответов"));
    answers->setColor(Skin::Golden);
    answers->setBorderColor(Skin::DeepBrown);
    auto *share = new QLineSeries;
    share->setName(QStringLiteral("Верно, %"));
    share->setColor(Skin::ResultColour(TResultMeaning::Passed).darker(150));
    share->setPointsVisible(true); // a single day is a point, not a line
    QStringList labels;
    int most = 1;
    for (qsizetype i = 0; i < days.size(); ++i) {
        *answers << days[i].Answers;
        share->append(double(i), days[i].Answers > 0 ? 100.0 * days[i].Right / days[i].Answers : 0.0);
        labels << Day(days[i].Day);
        most = std::max(most, days[i].Answers);
    }
    auto *bars = new QBarSeries;
    bars->append(answers);
    chart->addSeries(bars);
    chart->addSeries(share);
    auto *x = new QBarCategoryAxis;
    x->append(labels.isEmpty() ? QStringList{QStringLiteral("—")} : labels);
    if (labels.size() > 14)
        x->setLabelsAngle(-90); // a month of days side by side leaves no room for them level
    auto *count = new QValueAxis;
    count->setRange(0, most);
    count->setLabelFormat(QStringLiteral("%d"));
    auto *percent = new QValueAxis;
    percent->setRange(0, 100);
    percent->setLabelFormat(QStringLiteral("%d %%"));
    for (QAbstractAxis *axis : {static_cast<QAbstractAxis *>(x), static_cast<QAbstractAxis *>(count), static_cast<QAbstractAxis *>(percent)})
        StyleAxis(axis);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(count, Qt::AlignLeft);
    chart->addAxis(percent, Qt::AlignRight);
    bars->attachAxis(x);
    bars->attachAxis(count);
    share->attachAxis(x);
    share->attachAxis(percent);
    Style(chart);
    return chart;
}

QList<QStringList> TStatsWindow::TableRows(const TStudy::TStatistics &statistics)
{
    QList<QStringList> rows;
    for (const TDayAnswers &day : statistics.Days) {
        rows << QStringList{QStringLiteral("Ответы по дням"), QDate::fromJulianDay(day.Day).toString(QStringLiteral("dd.MM.yyyy")),
                            QStringLiteral("ответов: %1, верно: %2").arg(day.Answers).arg(Percent(day.Answers > 0 ? double(day.Right) / day.Answers : 0))};
    }
    for (const TDayReadiness &day : statistics.Readiness) {
        rows << QStringList{QStringLiteral("Вероятность сдать"), QDate::fromJulianDay(day.Day).toString(QStringLiteral("dd.MM.yyyy")),
                            QStringLiteral("по правилу трёх ошибок: %1, с дополнительными вопросами: %2")
                                .arg(Percent(day.ThreeErrors), Percent(day.AddedQuestions))};
    }
    for (const Readiness::TCategoryCounts &c : statistics.Summary.Categories) {
        rows << QStringList{QStringLiteral("Темы"), c.Name,
                            QStringLiteral("знаю: %1, пора повторить: %2, ошибки: %3, не решались: %4")
                                .arg(c.Known).arg(c.Due).arg(c.Open).arg(c.Never)};
    }
    return rows;
}

TStatsWindow::TStatsWindow(const TStudy::TStatistics &statistics, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("statsWindow"));
    setWindowTitle(QStringLiteral("Статистика"));
    setStyleSheet(QStringLiteral("QDialog#statsWindow { background: #F5E9C8; }"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 12);
    auto *readiness = new QLabel(Readiness::HeadlineText(statistics.Summary), this);
    readiness->setObjectName(QStringLiteral("statsReadiness"));
    readiness->setFont(Skin::Font(15, true));
    readiness->setWordWrap(true);
    layout->addWidget(readiness);
    auto *evidence = new QLabel(Readiness::EvidenceText(statistics.Summary), this);
    evidence->setObjectName(QStringLiteral("statsEvidence"));
    evidence->setFont(Skin::Font(12));
    layout->addWidget(evidence);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("statsTabs"));
    m_tabs->setFont(Skin::Font(12, true));
    layout->addWidget(m_tabs, 1);

    // Answers per day, bars, and the share right, a line over them.
    m_tabs->addTab(View(AnswersPerDayChart(QStringLiteral("Ответы по дням"), statistics.Days),
                        QStringLiteral("График ответов по дням")),
                   QStringLiteral("Ответы"));
    // The chance of passing on each day it was worked out.
    {
        auto *chart = new QChart;
        chart->setTitle(QStringLiteral("Вероятность сдать экзамен"));
        auto *three = new QLineSeries;
        three->setName(QStringLiteral("По правилу трёх ошибок"));
        three->setColor(Skin::DeepBrown);
        auto *added = new QLineSeries;
        added->setName(QStringLiteral("С дополнительными вопросами"));
        added->setColor(Skin::ResultColour(TResultMeaning::Failed).darker(140));
        const QVector<TDayReadiness> shown = statistics.Readiness.mid(std::max<qsizetype>(0, statistics.Readiness.size() - ShownDays));
        QStringList labels;
        for (qsizetype i = 0; i < shown.size(); ++i) {
            three->append(double(i), shown[i].ThreeErrors * 100);
            added->append(double(i), shown[i].AddedQuestions * 100);
            labels << Day(shown[i].Day);
        }
        chart->addSeries(three);
        chart->addSeries(added);
        auto *x = new QBarCategoryAxis;
        x->append(labels.isEmpty() ? QStringList{QStringLiteral("—")} : labels);
        auto *y = new QValueAxis;
        y->setRange(0, 100);
        y->setLabelFormat(QStringLiteral("%d %%"));
        StyleAxis(x);
        StyleAxis(y);
        chart->addAxis(x, Qt::AlignBottom);
        chart->addAxis(y, Qt::AlignLeft);
        for (QLineSeries *s : {three, added}) {
            s->attachAxis(x);
            s->attachAxis(y);
            s->setPointsVisible(true);
        }
        m_tabs->addTab(View(chart, QStringLiteral("График вероятности сдать экзамен")), QStringLiteral("Готовность"));
    }
    // Per category: known, due, open mistakes, never seen.
    {
        auto *chart = new QChart;
        chart->setTitle(QStringLiteral("Темы"));
        const struct {
            const char *name;
            QColor colour;
        } kinds[] = {{"Знаю", Skin::ResultColour(TResultMeaning::Passed)},
                     {"Пора повторить", Skin::ResultColour(TResultMeaning::Warning)},
                     {"Ошибки", Skin::ResultColour(TResultMeaning::Failed)},
                     {"Не решались", Skin::GridGround.darker(110)}};
        auto *series = new QHorizontalStackedBarSeries;
        QVector<QBarSet *> sets;
        for (const auto &kind : kinds) {
            auto *set = new QBarSet(QString::fromUtf8(kind.name));
            set->setColor(kind.colour);
            set->setBorderColor(Skin::DeepBrown);
            sets << set;
            series->append(set);
        }
        QStringList names;
        // The first category at the top.
        for (auto it = statistics.Summary.Categories.crbegin(); it != statistics.Summary.Categories.crend(); ++it) {
            *sets[0] << it->Known;
            *sets[1] << it->Due;
            *sets[2] << it->Open;
            *sets[3] << it->Never;
            names << QFontMetrics(Skin::Font(11)).elidedText(it->Name, Qt::ElideRight, 240);
        }
        chart->addSeries(series);
        auto *y = new QBarCategoryAxis;
        y->append(names.isEmpty() ? QStringList{QStringLiteral("—")} : names);
        auto *x = new QValueAxis;
        x->setLabelFormat(QStringLiteral("%d"));
        StyleAxis(x);
        StyleAxis(y);
        chart->addAxis(y, Qt::AlignLeft);
        chart->addAxis(x, Qt::AlignBottom);
        series->attachAxis(x);
        series->attachAxis(y);
        m_tabs->addTab(View(chart, QStringLiteral("График по темам")), QStringLiteral("Темы"));
    }
    // The same figures as a table.
    {
        auto *model = new QStandardItemModel(this);
        model->setHorizontalHeaderLabels({QStringLiteral("Раздел"), QStringLiteral("День или тема"), QStringLiteral("Данные")});
        for (const QStringList &row : TableRows(statistics)) {
            QList<QStandardItem *> items;
            for (const QString &cell : row)
                items << new QStandardItem(cell);
            model->appendRow(items);
        }
        auto *table = new QTableView(this);
        table->setObjectName(QStringLiteral("statsTable"));
        table->setAccessibleName(QStringLiteral("Статистика: таблица"));
        table->setModel(model);
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        table->setSelectionBehavior(QAbstractItemView::SelectRows);
        table->verticalHeader()->hide();
        table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
        table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
        table->horizontalHeader()->setStretchLastSection(true);
        table->setFont(Skin::Font(12));
        m_tabs->addTab(table, QStringLiteral("Таблица"));
    }
    auto *closeRow = new QHBoxLayout;
    auto *close = new QPushButton(QStringLiteral("Закрыть"), this);
    close->setObjectName(QStringLiteral("closeBtn"));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    closeRow->addStretch(1);
    closeRow->addWidget(close);
    layout->addLayout(closeRow);
    resize(900, 620);
}

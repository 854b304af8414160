/*
 * Builds the statistics dialog from a single TStatistics value, read while the constructor runs
 * and copied into labels, charts and a table model. The constructor fills the tabs in order:
 * answers per day, chance of passing, topics, and a table of the same figures in words. The
 * per-day charts show the end of their lists, while TableRows goes through the lists whole. On the
 * topics tab a row's index ties together the axis category, the bar and the tip text; eventFilter
 * passes the pointer's position to TopicTipAt, which turns it back into that index. Series are
 * attached to their axes after both have been added to the chart, an order Qt Charts requires.
 */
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
#include <QScrollArea>
#include <QToolTip>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <QValueAxis>

namespace {
const QColor Ground{0xFB, 0xF4, 0xDE};

// Sets what belongs to the chart as a whole; axes are styled apart, by StyleAxis. It just sets
// fixed values, so calling it twice on one chart does no harm.
void Style(QChart *chart)
{
    chart->setBackgroundBrush(Ground);
    chart->setTitleBrush(Skin::TextBrown);
    chart->setTitleFont(Skin::Font(14, true));
    chart->legend()->setLabelColor(Skin::TextBrown);
    chart->legend()->setFont(Skin::Font(12));
    chart->setAnimationOptions(QChart::NoAnimation);
}

// The returned view owns the chart but has no parent itself: the caller must hand it to a tab, a
// layout or a scroll area. The accessible description sends a reader who can't see the chart to
// the table tab, so it must keep naming that tab's title.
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

// Takes a Julian day number. The year is left out to keep axis labels short; TableRows writes it
// in full.
QString Day(qint64 julian)
{
    return QLocale(QLocale::Russian).toString(QDate::fromJulianDay(julian), QStringLiteral("dd.MM"));
}

// Takes a share from 0 to 1 and rounds to a whole percent: 0.666 gives «67 %».
QString Percent(double share)
{
    return QStringLiteral("%1 %").arg(qRound(share * 100));
}

// The last days shown on a chart: the record may hold years.
constexpr qsizetype ShownDays = 30;
// The marks of a line's days: a single day reads as a mark, not a dot; a month's are smaller.
constexpr qreal DayMarkSize = 9;
// Up to this many days the chance of passing is a pair of bars a day, with their values.
constexpr qsizetype LabelledDays = 7;
// The room for a topic's name beside its bar, and the height of its row.
constexpr int TopicLabelWidth = 290;
// Pixels per topic in the minimum height of the topics chart, where at least 8 rows are counted
// and 140 is added for the rest: 20 topics give 20 * 24 + 140 = 620.
constexpr int TopicRowHeight = 24;

// Up to 7 days the marks are 9 wide, from 8 days on 9 / 2 + 1 = 5.5; the division is in floating
// point.
void MarkDays(QLineSeries *line, qsizetype days)
{
    line->setPointsVisible(true);
    line->setMarkerSize(days <= LabelledDays ? DayMarkSize : DayMarkSize / 2 + 1);
}

// A single day's bar no wider than a few days' would be.
void SizeBars(QBarSeries *bars, qsizetype days)
{
    // The width is a fraction of one category's slot and, in a QBarSeries, covers the whole group
    // of bars in it. A caller with two bars a day therefore passes twice the number of days.
    bars->setBarWidth(days <= 1 ? 0.15 : days <= 3 ? 0.3 : 0.6);
}

// Values written on their bars, in the skin.
void LabelBars(QBarSeries *bars, const QString &format)
{
    bars->setLabelsVisible(true);
    bars->setLabelsFormat(format);
    bars->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    // Reaches only the sets already in the series, so the sets must be appended before LabelBars
    // is called.
    for (QBarSet *set : bars->barSets()) {
        set->setLabelColor(Skin::TextBrown);
        set->setLabelFont(Skin::Font(11, true));
    }
}
} // namespace

// Gives the axis top and the number of ticks so that each tick falls on a whole multiple of the
// step, as the «%d» labels need. For most = 7, step 1 would take 7 steps, so step 2 is used: 4
// steps, top 8, 5 ticks. For 612 the steps 1 to 100 are too small and 200 gives top 800 with 5
// ticks. Zero is treated as 1, which keeps the range from being empty.
TStatsWindow::TScale TStatsWindow::RoundScale(int most)
{
    // Steps of 1, 2 or 5 times a power of ten, at most six of them up to the top.
    const int top = std::max(most, 1);
    // No end condition is needed: once the step reaches top, a single step covers it and the
    // function returns.
    for (qint64 power = 1;; power *= 10) {
        for (const int factor : {1, 2, 5}) {
            const qint64 step = power * factor;
            // Division rounded up, so that the last step reaches or passes top: (612 + 199) / 200
            // = 4.
            const qint64 steps = (top + step - 1) / step;
            if (steps <= 6)
                return TScale{int(steps * step), int(steps) + 1};
        }
    }
}

// The width is in pixels as measured with the given font, so the font must be the one the name
// will be drawn in.
QString TStatsWindow::ShortName(const QString &name, const QFont &font, int width)
{
    // Long words cut after a consonant before a vowel, with a full stop («Примен.», «авар.»),
    // the longest first, until the name fits; elided only if even that is too long.
    const QFontMetrics metrics(font);
    // Runs of spaces collapse here, so even a name that fits comes back with single spaces between
    // its words.
    QStringList words = name.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const auto vowel = [](QChar c) { return QStringLiteral("аеёиоуыэюяaeiouy").contains(c.toLower()); };
    // Captures words by reference, so each call measures the name as cut so far.
    const auto fits = [&] { return metrics.horizontalAdvance(words.join(QLatin1Char(' '))) <= width; };
    while (!fits()) {
        qsizetype longest = -1;
        for (qsizetype i = 0; i < words.size(); ++i) {
            // A word that already ends in a full stop, or has 5 characters or fewer, is left
            // alone. As each cut adds a full stop, a word is cut at most once and the outer loop
            // must end. Among words of equal length the first is taken.
            if (!words[i].endsWith(QLatin1Char('.')) && words[i].size() > 5
                && (longest < 0 || words[i].size() > words[longest].size()))
                longest = i;
        }
        // Nothing left to cut: the name is still too wide and gets elided at the return.
        if (longest < 0)
            break;
        QString &word = words[longest];
        // The number of characters kept, at least 4. It grows until the last kept letter is a
        // consonant and the next one a vowel: «Безопасность» passes 4 (the last kept is «о») and
        // stops at 5, giving «Безоп.». Without such a place it stops two short of the end, so that
        // even with the full stop the word gets shorter.
        qsizetype cut = 4;
        while (cut < word.size() - 2 && !(word[cut - 1].isLetter() && !vowel(word[cut - 1]) && vowel(word[cut])))
            ++cut;
        word = word.left(cut) + QLatin1Char('.');
    }
    const QString shortened = words.join(QLatin1Char(' '));
    return fits() ? shortened : metrics.elidedText(shortened, Qt::ElideRight, width);
}

// The caller takes over the returned chart, here by giving it to View. Answers are read on the
// left axis, the share right on the right one.
QChart *TStatsWindow::AnswersPerDayChart(const QString &title, const QVector<TDayAnswers> &all)
{
    // Keeps the last 30 entries, not 30 calendar days: of 45 entries it starts at index 15. The
    // list must run from the oldest day to the newest for these to be the latest.
    const QVector<TDayAnswers> days = all.mid(std::max<qsizetype>(0, all.size() - ShownDays));
    auto *chart = new QChart;
    chart->setTitle(title);
    auto *answers = new QBarSet(QStringLiteral("Ответов"));
    answers->setColor(Skin::Golden);
    answers->setBorderColor(Skin::DeepBrown);
    auto *share = new QLineSeries;
    share->setName(QStringLiteral("Верно, %"));
    share->setColor(Skin::ResultColour(TResultMeaning::Passed).darker(150));
    MarkDays(share, days.size());
    QStringList labels;
    int most = 1;
    for (qsizetype i = 0; i < days.size(); ++i) {
        *answers << days[i].Answers;
        // The x value is the day's index because a category axis centres category i at i, which
        // puts the point over its bar. A day without answers counts as 0 instead of dividing by
        // zero.
        share->append(double(i), days[i].Answers > 0 ? 100.0 * days[i].Right / days[i].Answers : 0.0);
        labels << Day(days[i].Day);
        most = std::max(most, days[i].Answers);
    }
    auto *bars = new QBarSeries;
    SizeBars(bars, days.size());
    bars->append(answers);
    chart->addSeries(bars);
    chart->addSeries(share);
    auto *x = new QBarCategoryAxis;
    // With no days a dash stands in, so that the axis still has one category.
    x->append(labels.isEmpty() ? QStringList{QStringLiteral("—")} : labels);
    if (labels.size() > 14)
        x->setLabelsAngle(-90); // a month of days side by side leaves no room for them level
    x->setTitleText(QStringLiteral("День"));
    const TScale scale = RoundScale(most);
    auto *count = new QValueAxis;
    count->setRange(0, scale.Top);
    count->setTickCount(scale.Ticks);
    count->setLabelFormat(QStringLiteral("%d"));
    count->setTitleText(QStringLiteral("Ответов за день"));
    auto *percent = new QValueAxis;
    percent->setRange(0, 100);
    // Six ticks from 0 to 100 make steps of 20.
    percent->setTickCount(6);
    // A printf-style format, in which the doubled sign prints one percent sign.
    percent->setLabelFormat(QStringLiteral("%d %%"));
    percent->setTitleText(QStringLiteral("Верных ответов, %"));
    percent->setGridLineVisible(false); // the grid is the left axis'; two would not meet
    for (QAbstractAxis *axis : {static_cast<QAbstractAxis *>(x), static_cast<QAbstractAxis *>(count), static_cast<QAbstractAxis *>(percent)})
        StyleAxis(axis);
    // The chart takes ownership of the axes. They must be added before the attachAxis calls below,
    // as a series can attach only to an axis of its own chart.
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(count, Qt::AlignLeft);
    chart->addAxis(percent, Qt::AlignRight);
    bars->attachAxis(x);
    bars->attachAxis(count);
    share->attachAxis(x);
    share->attachAxis(percent);
    // Styled here so that the returned chart is complete without View, which sets the same values
    // again.
    Style(chart);
    return chart;
}

// Every row has three cells, matching the three headings that the constructor gives the table:
// section, day or topic, figures. The lists are not cut to ShownDays, so days too old for the
// charts are still found here.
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

// The window flags are listed one by one so that the title bar has a title and a close button
// without the other default hints.
TStatsWindow::TStatsWindow(const TStudy::TStatistics &statistics, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    // The style sheet below selects the window by this name; change both together, or the
    // background is lost.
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
        // The same cut as for the answers: the last 30 entries, which takes the list to be in day
        // order.
        const QVector<TDayReadiness> shown = statistics.Readiness.mid(std::max<qsizetype>(0, statistics.Readiness.size() - ShownDays));
        const QString threeName = QStringLiteral("По правилу трёх ошибок");
        const QString addedName = QStringLiteral("С дополнительными вопросами");
        const QColor threeColour = Skin::DeepBrown;
        const QColor addedColour = Skin::ResultColour(TResultMeaning::Failed).darker(140);
        QStringList labels;
        for (const TDayReadiness &day : shown)
            labels << Day(day.Day);
        auto *x = new QBarCategoryAxis;
        x->append(labels.isEmpty() ? QStringList{QStringLiteral("—")} : labels);
        if (labels.size() > 14)
            x->setLabelsAngle(-90);
        x->setTitleText(QStringLiteral("День"));
        auto *y = new QValueAxis;
        y->setRange(0, 100);
        y->setTickCount(6);
        y->setLabelFormat(QStringLiteral("%d %%"));
        y->setTitleText(QStringLiteral("Вероятность сдать, %"));
        StyleAxis(x);
        StyleAxis(y);
        // The axes go in before the choice between bars and lines, since both branches attach
        // their series to them.
        chart->addAxis(x, Qt::AlignBottom);
        chart->addAxis(y, Qt::AlignLeft);
        if (shown.size() <= LabelledDays) {
            // A few days: a pair of bars each, with their values, so that one day reads at once.
            auto *bars = new QBarSeries;
            auto *three = new QBarSet(threeName);
            auto *added = new QBarSet(addedName);
            three->setColor(threeColour);
            added->setColor(addedColour);
            for (QBarSet *set : {three, added})
                set->setBorderColor(Skin::DeepBrown);
            for (const TDayReadiness &day : shown) {
                *three << qRound(day.ThreeErrors * 100);
                *added << qRound(day.AddedQuestions * 100);
            }
            bars->append(three);
            bars->append(added);
            // Two bars a day are counted as two days: one day passes 2 and gets a group width of
            // 0.3, two days pass 4 and get 0.6.
            SizeBars(bars, shown.size() * 2);
            // Must follow the appends above, or the sets would miss their label colour and font.
            // Qt puts the bar's value in place of @value.
            LabelBars(bars, QStringLiteral("@value %"));
            chart->addSeries(bars);
            bars->attachAxis(x);
            bars->attachAxis(y);
        } else {
            auto *three = new QLineSeries;
            three->setName(threeName);
            three->setColor(threeColour);
            auto *added = new QLineSeries;
            added->setName(addedName);
            added->setColor(addedColour);
            for (qsizetype i = 0; i < shown.size(); ++i) {
                // The index is the x value here too, to meet the category centres; shares from 0
                // to 1 are scaled to the axis' 0 to 100.
                three->append(double(i), shown[i].ThreeErrors * 100);
                added->append(double(i), shown[i].AddedQuestions * 100);
            }
            for (QLineSeries *line : {three, added}) {
                // The series must belong to the chart before it can be attached to the chart's
                // axes.
                chart->addSeries(line);
                line->attachAxis(x);
                line->attachAxis(y);
                MarkDays(line, shown.size());
            }
        }
        // The last day's figures in words over the chart: a chance of 0 % has no bar to show.
        auto *page = new QWidget;
        auto *pageLayout = new QVBoxLayout(page);
        pageLayout->setContentsMargins(0, 6, 0, 0);
        // Only the chosen branch of the condition is evaluated, so last() is not called on an
        // empty list.
        auto *last = new QLabel(shown.isEmpty() ? QStringLiteral("Вероятность ещё не считалась: она появится после первых ответов.")
                                                : QStringLiteral("%1: по правилу трёх ошибок — %2, с дополнительными вопросами — %3")
                                                      .arg(QDate::fromJulianDay(shown.last().Day).toString(QStringLiteral("dd.MM.yyyy")),
                                                           Percent(shown.last().ThreeErrors), Percent(shown.last().AddedQuestions)),
                                page);
        last->setObjectName(QStringLiteral("readinessLastDay"));
        last->setFont(Skin::Font(13, true));
        last->setAlignment(Qt::AlignCenter);
        pageLayout->addWidget(last);
        pageLayout->addWidget(View(chart, QStringLiteral("График вероятности сдать экзамен")), 1);
        m_tabs->addTab(page, QStringLiteral("Готовность"));
    }
    // Per category: known, due, open mistakes, never seen.
    {
        auto *chart = new QChart;
        chart->setTitle(QStringLiteral("Темы"));
        // The order here is the order in which sets is filled below: known, due, open, never.
        // Moving an entry without moving its line in the loop would put figures under the wrong
        // name and colour.
        const struct {
            const char *name;
            QColor colour;
        } kinds[] = {{"Знаю", Skin::ResultColour(TResultMeaning::Passed)},
                     {"Пора повторить", Skin::ResultColour(TResultMeaning::Warning)},
                     {"Ошибки", Skin::ResultColour(TResultMeaning::Failed)},
                     {"Не решались", Skin::GridGround.darker(110)}};
        auto *series = new QHorizontalStackedBarSeries;
        // The series owns the sets; this list just keeps them at hand for filling.
        QVector<QBarSet *> sets;
        for (const auto &kind : kinds) {
            auto *set = new QBarSet(QString::fromUtf8(kind.name));
            set->setColor(kind.colour);
            set->setBorderColor(Skin::DeepBrown);
            sets << set;
            series->append(set);
        }
        QStringList names;
        QStringList tips; // the full name and the figures of each row, from the bottom
        int most = 1;
        // The first category at the top.
        for (auto it = statistics.Summary.Categories.crbegin(); it != statistics.Summary.Categories.crend(); ++it) {
            *sets[0] << it->Known;
            *sets[1] << it->Due;
            *sets[2] << it->Open;
            *sets[3] << it->Never;
            // Font 11 is also what StyleAxis gives the labels; if one changes without the other,
            // the measured width no longer matches the drawn one. Names, tips and bar values are
            // added in the same pass, so a row has one index in all of them.
            names << ShortName(it->Name, Skin::Font(11), TopicLabelWidth);
            tips << QStringLiteral("%1\nзнаю: %2, пора повторить: %3, ошибки: %4, не решались: %5")
                        .arg(it->Name).arg(it->Known).arg(it->Due).arg(it->Open).arg(it->Never);
            // The parts are stacked, so the axis must hold their sum, not the largest part.
            most = std::max(most, it->Known + it->Due + it->Open + it->Never);
        }
        // Two names alike once shortened stay apart.
        for (qsizetype i = 0; i < names.size(); ++i) {
            // QBarCategoryAxis refuses a duplicate category, which would leave fewer names than
            // bars and shift the rows. Zero-width spaces make equal names differ without showing:
            // of three alike, at rows 0, 1 and 2, the second gets one and the third two.
            for (qsizetype j = i + 1; j < names.size(); ++j) {
                if (names[j] == names[i])
                    names[j] += QString(j - i, QChar(0x200B));
            }
        }
        series->setBarWidth(0.7);
        chart->addSeries(series);
        // The bars lie on their side, so the categories are on the vertical axis and the counts on
        // the horizontal one.
        auto *y = new QBarCategoryAxis;
        y->append(names.isEmpty() ? QStringList{QStringLiteral("—")} : names);
        y->setTitleText(QStringLiteral("Тема"));
        const TScale scale = RoundScale(most);
        auto *x = new QValueAxis;
        x->setRange(0, scale.Top);
        x->setTickCount(scale.Ticks);
        x->setLabelFormat(QStringLiteral("%d"));
        x->setTitleText(QStringLiteral("Вопросов"));
        StyleAxis(x);
        StyleAxis(y);
        chart->addAxis(y, Qt::AlignLeft);
        chart->addAxis(x, Qt::AlignBottom);
        series->attachAxis(x);
        series->attachAxis(y);
        // The full name and the figures of the row under the pointer, on its bar or its name.
        QChartView *view = View(chart, QStringLiteral("График по темам"));
        view->setObjectName(QStringLiteral("topicsChart"));
        // By default Qt sends mouse moves only while a button is held; the tips must follow a
        // pointer that just hovers.
        view->setMouseTracking(true);
        // TopicTipAt reads the tips back under this property name and picks one by row, so their
        // order must stay that of the categories.
        view->setProperty("topicTips", tips);
        // Mouse and tooltip events of a graphics view arrive at its viewport, so the filter goes
        // there and not on the view.
        view->viewport()->installEventFilter(this);
        m_topics = view;
        // Every row as high as a line of its name; the chart scrolls when the topics are many.
        view->setMinimumHeight(int(std::max<qsizetype>(names.size(), 8)) * TopicRowHeight + 140);
        auto *scroll = new QScrollArea;
        scroll->setObjectName(QStringLiteral("topicsArea"));
        // The view follows the width of the area but never gets lower than its minimum height, so
        // many topics scroll vertically and no horizontal bar is needed.
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setWidget(view);
        m_tabs->addTab(scroll, QStringLiteral("Темы"));
    }
    // The same figures as a table.
    {
        // The window is the parent because setModel doesn't take ownership of a model.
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
        // The columns exist only once the model is set, so the resize modes of columns 0 and 1
        // must come after setModel.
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

// Takes a position in the viewport's coordinates and returns the tip of the topic row there, or an
// empty string when there is none.
QString TStatsWindow::TopicTipAt(const QPoint &at) const
{
    // Also keeps first() below from being called on an empty list of series.
    if (!m_topics || !m_topics->chart() || m_topics->chart()->series().isEmpty())
        return QString();
    const QStringList tips = m_topics->property("topicTips").toStringList();
    const QPointF value = m_topics->chart()->mapToValue(m_topics->mapToScene(at), m_topics->chart()->series().first());
    // Category i covers i - 0.5 to i + 0.5, so rounding gives the row: 2.3 is row 2, counted from
    // the bottom. With no topics the axis has its dash but tips is empty, and the range check
    // below returns no tip.
    const qsizetype row = qRound(value.y());
    const QRectF plot = m_topics->chart()->plotArea();
    const QPointF scene = m_topics->mapToScene(at);
    // On the bars or on the names left of them, within the rows.
    if (row < 0 || row >= tips.size() || scene.x() > plot.right() || scene.y() < plot.top() || scene.y() > plot.bottom())
        return QString();
    return tips[row];
}

bool TStatsWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (m_topics && watched == m_topics->viewport()) {
        if (event->type() == QEvent::MouseMove || event->type() == QEvent::ToolTip) {
            // The two event types keep the position in different classes, so the type decides the
            // cast; both positions are relative to the viewport.
            const QPoint at = event->type() == QEvent::ToolTip ? static_cast<QHelpEvent *>(event)->pos()
                                                                : static_cast<QMouseEvent *>(event)->position().toPoint();
            const QString tip = TopicTipAt(at);
            if (tip.isEmpty())
                QToolTip::hideText();
            else
                QToolTip::showText(m_topics->viewport()->mapToGlobal(at), tip, m_topics->viewport());
            // A tooltip event ends here, as the tip is already shown or hidden; a move goes on, so
            // that the view still gets it.
            if (event->type() == QEvent::ToolTip)
                return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

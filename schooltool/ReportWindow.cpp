#include "schooltool/ReportWindow.h"

#include "bank/ExamBank.h"
#include "schooltool/Report.h"
#include "screens/StatsWindow.h"
#include "ui/Skin.h"

#include <QChart>
#include <QChartView>
#include <QDate>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

enum TColumn { cName, cLogin, cGroup, cAnswers, cRight, cSeen, cOpen, cExams, cChecks, cLast, cChance, cCount };

} // namespace

TReportModel::TReportModel(bool withBank, qsizetype bankQuestions, QObject *parent)
    : QAbstractTableModel(parent), m_withBank(withBank), m_bankQuestions(bankQuestions)
{
}

void TReportModel::SetRows(QVector<SchoolReport::TLearnerRow> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int TReportModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TReportModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : (m_withBank ? cCount : cChance);
}

QVariant TReportModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const SchoolReport::TLearnerRow &r = m_rows[index.row()];
    const int column = index.column();
    if (role == Qt::TextAlignmentRole)
        return column >= cAnswers && column != cLast ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                                     : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    if (role == Qt::ForegroundRole)
        return r.Active ? QVariant() : QVariant(Skin::DisabledText);
    if (role == Qt::ToolTipRole && column == cName && !r.Active)
        return QStringLiteral("Вход закрыт");
    if (role == Qt::DisplayRole) {
        switch (column) {
        case cName: return r.Name;
        case cLogin: return r.Login;
        case cGroup: return r.Group.isEmpty() ? QStringLiteral("—") : r.Group;
        case cAnswers: return QString::number(r.Answers);
        case cRight: return Report::SharePercent(r.Right, r.Answers);
        case cSeen:
            return m_withBank ? QStringLiteral("%1 из %2").arg(r.Seen).arg(m_bankQuestions) : QString::number(r.Seen);
        case cOpen: return QString::number(r.OpenMistakes);
        case cExams: return Report::TestsText(r.ExamsPassed, r.ExamsFailed);
        case cChecks: return Report::TestsText(r.ChecksPassed, r.ChecksFailed);
        case cLast: return Report::Moment(r.LastActivity);
        case cChance: return Report::ChancePercent(r.PassThreeErrors);
        }
    }
    if (role == Qt::UserRole) {
        switch (column) {
        case cName: return r.Name;
        case cLogin: return r.Login;
        case cGroup: return r.Group;
        case cAnswers: return r.Answers;
        case cRight: return r.Answers > 0 ? double(r.Right) / double(r.Answers) : -1.0;
        case cSeen: return r.Seen;
        case cOpen: return r.OpenMistakes;
        case cExams: return r.ExamsPassed * 100000 - r.ExamsFailed;
        case cChecks: return r.ChecksPassed * 100000 - r.ChecksFailed;
        case cLast: return r.LastActivity.isValid() ? r.LastActivity.toMSecsSinceEpoch() : qint64(0);
        case cChance: return r.PassThreeErrors;
        }
    }
    return {};
}

QVariant TReportModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    static const char *const titles[cCount] = {"ФИО",    "Логин",    "Группа",   "Ответов",    "Верно",     "Видено",
                                               "Ошибок", "Экзамены", "Проверки", "Активность", "Шанс сдать"};
    static const char *const tips[cCount] = {
        "Фамилия, имя, отчество",
        "Логин ученика",
        "Учебная группа",
        "Всего ответов",
        "Доля верных ответов",
        "Вопросов, на которые ученик отвечал",
        "Вопросов, последний ответ на которые неверный",
        "Экзамены: сдано / не сдано",
        "Проверки знаний: сдано / не сдано",
        "Последний ответ или тест",
        "Вероятность сдать экзамен сегодня по правилу трёх ошибок",
    };
    if (section < 0 || section >= cCount)
        return {};
    if (role == Qt::DisplayRole)
        return QString::fromUtf8(titles[section]);
    if (role == Qt::ToolTipRole)
        return QString::fromUtf8(tips[section]);
    return {};
}

TReportWindow::TReportWindow(QSqlDatabase database, SchoolReport::TFilter filter, const SchoolReport::TReportBank *bank,
                             qint64 utcOffsetMs, QWidget *parent)
    : QWidget(parent), m_database(std::move(database)), m_filter(std::move(filter)), m_bank(bank),
      m_utcOffsetMs(utcOffsetMs)
{
    setObjectName(QStringLiteral("reportWindow"));
    setWindowTitle(m_filter.Group ? QStringLiteral("Успеваемость учеников — группа %1").arg(*m_filter.Group)
                                  : QStringLiteral("Успеваемость учеников"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QWidget#reportWindow { background: #F5E9C8; }"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(8);

    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("reportSummary"));
    m_summary->setFont(Skin::Font(15, true));
    m_summary->setWordWrap(true);
    layout->addWidget(m_summary);

    m_model = new TReportModel(m_bank != nullptr, m_bank ? m_bank->Distinct().size() : 0, this);
    m_sorted = new QSortFilterProxyModel(this);
    m_sorted->setSourceModel(m_model);
    m_sorted->setSortRole(Qt::UserRole);
    m_sorted->setSortLocaleAware(true);
    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("reportTable"));
    m_table->setAccessibleName(QStringLiteral("Успеваемость учеников: таблица"));
    m_table->setModel(m_sorted);
    m_table->setSortingEnabled(true);
    m_table->sortByColumn(cName, Qt::AscendingOrder);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setAlternatingRowColors(true);
    // Every other row a shade lighter than the chosen one, so that the choice stands out.
    m_table->setStyleSheet(QStringLiteral("QTableView { alternate-background-color: #FBF4DE; }"));
    m_table->setWordWrap(false);
    m_table->verticalHeader()->hide();
    m_table->setFont(Skin::Font(12));
    m_table->horizontalHeader()->setFont(Skin::Font(12, true));
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_table->horizontalHeader()->setSectionResizeMode(cName, QHeaderView::Stretch);
    m_table->verticalHeader()->setDefaultSectionSize(QFontMetrics(Skin::Font(12)).height() + 10);
    layout->addWidget(m_table, 3);
    connect(m_table->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &TReportWindow::ShowLearner);

    m_learner = new QLabel(this);
    m_learner->setObjectName(QStringLiteral("reportLearner"));
    m_learner->setFont(Skin::Font(13));
    m_learner->setWordWrap(true);
    layout->addWidget(m_learner);

    m_chart = new QChartView(TStatsWindow::AnswersPerDayChart(QStringLiteral("Ответы по дням"), {}), this);
    m_chart->setObjectName(QStringLiteral("reportChart"));
    m_chart->setRenderHint(QPainter::Antialiasing);
    m_chart->setAccessibleName(QStringLiteral("График ответов ученика по дням"));
    m_chart->setMinimumHeight(280);
    layout->addWidget(m_chart, 2);

    auto *buttons = new QHBoxLayout;
    auto *reload = new QPushButton(QStringLiteral("Обновить"), this);
    reload->setObjectName(QStringLiteral("reloadBtn"));
    connect(reload, &QPushButton::clicked, this, [this] {
        if (const TSchoolError error = Load())
            QMessageBox::warning(this, windowTitle(), error.Text());
    });
    auto *close = new QPushButton(QStringLiteral("Закрыть"), this);
    close->setObjectName(QStringLiteral("closeBtn"));
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    buttons->addStretch(1);
    buttons->addWidget(reload);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    resize(1180, 860);
}

TSchoolError TReportWindow::Load()
{
    const QString chosen = m_table->currentIndex().isValid()
        ? m_model->Row(m_sorted->mapToSource(m_table->currentIndex()).row()).Login
        : QString();
    QVector<SchoolReport::TLearnerRow> rows;
    if (const TSchoolError error = SchoolReport::Learners(m_database, m_filter, m_bank,
                                                          QDateTime::currentMSecsSinceEpoch(), rows))
        return error;
    qint32 active = 0;
    for (const SchoolReport::TLearnerRow &row : rows)
        active += row.Active ? 1 : 0;
    m_model->SetRows(std::move(rows));
    m_summary->setText(QStringLiteral("Учеников: %1, вход открыт: %2%3")
                           .arg(m_model->rowCount())
                           .arg(active)
                           .arg(m_bank ? QStringLiteral(" · разных вопросов в банке: %1").arg(m_bank->Distinct().size())
                                       : QStringLiteral(" · банк вопросов не указан, шанс сдать не считается")));
    // The same learner again, else the first.
    int select = m_sorted->rowCount() > 0 ? 0 : -1;
    for (int r = 0; r < m_sorted->rowCount(); ++r)
        if (m_model->Row(m_sorted->mapToSource(m_sorted->index(r, 0)).row()).Login == chosen)
            select = r;
    if (select >= 0)
        m_table->setCurrentIndex(m_sorted->index(select, 0));
    else
        ShowLearner();
    return {};
}

void TReportWindow::ShowLearner()
{
    const QModelIndex current = m_table->currentIndex();
    QVector<TDayAnswers> days;
    QString title = QStringLiteral("Ответы по дням");
    if (!current.isValid()) {
        m_learner->setText(QStringLiteral("Выберите ученика в таблице."));
    } else {
        const SchoolReport::TLearnerRow &r = m_model->Row(m_sorted->mapToSource(current).row());
        title = QStringLiteral("Ответы по дням: %1").arg(r.Name);
        if (const TSchoolError error = SchoolReport::Days(m_database, r.Login, m_utcOffsetMs, days)) {
            m_learner->setText(error.Words);
        } else {
            m_learner->setText(
                QStringLiteral("%1 (%2): ответов %3, верно %4, открытых ошибок %5, последняя активность %6%7")
                    .arg(r.Name, r.Login)
                    .arg(r.Answers)
                    .arg(Report::SharePercent(r.Right, r.Answers))
                    .arg(r.OpenMistakes)
                    .arg(Report::Moment(r.LastActivity))
                    .arg(m_bank
                             ? QStringLiteral(", шанс сдать сегодня %1").arg(Report::ChancePercent(r.PassThreeErrors))
                             : QString()));
        }
    }
    QChart *old = m_chart->chart();
    m_chart->setChart(TStatsWindow::AnswersPerDayChart(title, days));
    delete old;
}

// The instructors' commands: the learners' report, a learner's portfolio, the report's window.
// The administrator may run them too; a learner's login is refused by the server.

#include "schooltool/Portfolio.h"
#include "schooltool/Report.h"
#include "schooltool/ReportWindow.h"
#include "schooltool/Tool.h"

#include "ui/Skin.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDateTime>

namespace Tool {

namespace {

const QCommandLineOption kGroup(QStringLiteral("group"), QString(), QStringLiteral("ГРУППА"));
const QCommandLineOption kBank(QStringLiteral("bank"), QString(), QStringLiteral("ПАПКА"));

bool ParseOptions(QCommandLineParser &parser, const QStringList &args, int positional, int &status)
{
    return ParseArgs(parser, args, positional, QStringLiteral("укажите логин ученика (один)"), status);
}

SchoolReport::TFilter GroupFilter(const QCommandLineParser &parser)
{
    SchoolReport::TFilter filter;
    if (parser.isSet(kGroup))
        filter.Group = parser.value(kGroup).trimmed();
    return filter;
}

// The bank of --bank (or none) and the connection: false, with status set, when either fails.
bool BankAndServer(Report::TBankOption &bank, const QCommandLineParser &parser, const TSchoolLogin &login,
                   QSqlDatabase &database, int &status)
{
    QString problem;
    if (!bank.Load(parser.value(kBank), problem)) {
        status = UsageError(problem);
        return false;
    }
    status = Usage;
    return Connect(login, database);
}

qint64 UtcOffsetMs()
{
    return qint64(QDateTime::currentDateTime().offsetFromUtc()) * 1000;
}

} // namespace

int Report(const QStringList &args, const TSchoolLogin &login)
{
    QCommandLineParser parser;
    const QCommandLineOption csv(QStringLiteral("csv"), QString(), QStringLiteral("ФАЙЛ"));
    const QCommandLineOption html(QStringLiteral("html"), QString(), QStringLiteral("ФАЙЛ"));
    parser.addOptions({kGroup, kBank, csv, html});
    int status = Usage;
    if (!ParseOptions(parser, args, 0, status))
        return status;
    if (parser.isSet(csv) && parser.isSet(html))
        return UsageError(QStringLiteral("укажите что-то одно: --csv или --html"));
    Report::TBankOption bank;
    QSqlDatabase database;
    if (!BankAndServer(bank, parser, login, database, status))
        return status;
    const QDateTime now = QDateTime::currentDateTime();
    const SchoolReport::TFilter filter = GroupFilter(parser);
    QVector<SchoolReport::TLearnerRow> rows;
    if (const TSchoolError error = SchoolReport::Learners(database, filter, bank.Bank(), now.toMSecsSinceEpoch(), rows))
        return ServerError(error);
    if (!parser.isSet(csv) && !parser.isSet(html)) {
        Print(stdout, Report::Text(rows, bank.Bank()));
        return Done;
    }
    const QString file = parser.isSet(csv) ? parser.value(csv) : parser.value(html);
    const QByteArray bytes = parser.isSet(csv) ? Report::Csv(rows, bank.Bank())
                                               : Report::Html(rows, bank.Bank(), filter.Group.value_or(QString()), now);
    if (file == QLatin1String("-")) {
        // UTF-8 text either way: on the console as letters, redirected as these bytes.
        Print(stdout, QString::fromUtf8(bytes));
        return Done;
    }
    QString problem;
    if (!Report::WriteFile(file, bytes, problem))
        return NotWritten(problem);
    Print(stdout, QStringLiteral("Отчёт записан: %1 (учеников: %2)\n").arg(file).arg(rows.size()));
    return Done;
}

int Portfolio(const QStringList &args, const TSchoolLogin &login)
{
    QCommandLineParser parser;
    const QCommandLineOption pdf(QStringLiteral("pdf"), QString(), QStringLiteral("ФАЙЛ"));
    parser.addOptions({kBank, pdf});
    int status = Usage;
    if (!ParseOptions(parser, args, 1, status))
        return status;
    if (parser.value(pdf).isEmpty())
        return UsageError(QStringLiteral("укажите, куда записать портфолио: --pdf ФАЙЛ"));
    Report::TBankOption bank;
    QSqlDatabase database;
    if (!BankAndServer(bank, parser, login, database, status))
        return status;
    const QDateTime now = QDateTime::currentDateTime();
    SchoolReport::TPortfolio portfolio;
    if (const TSchoolError error = SchoolReport::Portfolio(database, parser.positionalArguments().constFirst(),
                                                           bank.Bank(), now.toMSecsSinceEpoch(), UtcOffsetMs(),
                                                           portfolio))
        return ServerError(error);
    QString problem;
    if (!Portfolio::WritePdf(portfolio, bank.Bank() != nullptr, now, parser.value(pdf), problem))
        return NotWritten(problem);
    Print(stdout, QStringLiteral("Портфолио записано: %1\n").arg(parser.value(pdf)));
    return Done;
}

int Gui(const QStringList &args, const TSchoolLogin &login)
{
    QCommandLineParser parser;
    parser.addOptions({kGroup, kBank});
    int status = Usage;
    if (!ParseOptions(parser, args, 0, status))
        return status;
    Report::TBankOption bank;
    QSqlDatabase database;
    if (!BankAndServer(bank, parser, login, database, status))
        return status;
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!app)
        return UsageError(QStringLiteral("нет окна: программа запущена без графической среды"));
    Skin::Apply(*app);
    TReportWindow window(database, GroupFilter(parser), bank.Bank(), UtcOffsetMs());
    if (const TSchoolError error = window.Load())
        return ServerError(error);
    window.show();
    return app->exec() == 0 ? Done : Refused;
}

} // namespace Tool

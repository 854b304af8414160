// The administrator's commands: the schema, learners, instructors, passwords.

#include "schooltool/Tool.h"

#include "core/Console.h"
#include "school/SchoolAdmin.h"
#include "school/SchoolSchema.h"

#include <QCommandLineParser>

namespace Tool {

void Print(FILE *stream, const QString &text)
{
    Console::Print(stream, text);
}

int UsageError(const QString &problem)
{
    Print(stderr, QStringLiteral("mavoexam-school: %1\nСправка: mavoexam-school --help\n").arg(problem));
    return Usage;
}

int NotWritten(const QString &problem)
{
    Print(stderr, QStringLiteral("mavoexam-school: %1\n").arg(problem));
    return Refused;
}

int ServerError(const TSchoolError &error)
{
    Print(stderr, QStringLiteral("mavoexam-school: %1\n").arg(error.Text()));
    switch (error.Failure) {
    case TSchoolFailure::NoDriver:
    case TSchoolFailure::NoConnection:
    case TSchoolFailure::BadLogin:
    case TSchoolFailure::Certificate: return Usage;
    default: return Refused;
    }
}

bool Connect(const TSchoolLogin &login, QSqlDatabase &database)
{
    if (const TSchoolError error = School::Open(QStringLiteral("mavoexam-school"), login)) {
        ServerError(error);
        return false;
    }
    database = QSqlDatabase::database(QStringLiteral("mavoexam-school"));
    return true;
}

bool ParseArgs(QCommandLineParser &parser, const QStringList &args, int positional, const QString &missing,
               int &status)
{
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    if (!parser.parse(QStringList{QStringLiteral("mavoexam-school")} + args)) {
        status = UsageError(parser.errorText());
        return false;
    }
    if (parser.positionalArguments().size() != positional) {
        status = UsageError(positional == 0 && !parser.positionalArguments().isEmpty()
                                ? QStringLiteral("лишние слова: %1").arg(parser.positionalArguments().join(QLatin1Char(' ')))
                                : missing);
        return false;
    }
    return true;
}

namespace {

bool Parse(QCommandLineParser &parser, const QStringList &args, int positional, int &status)
{
    return ParseArgs(parser, args, positional, QStringLiteral("укажите логин (один)"), status);
}

// The command's words (`positional` of them besides the options) and the connection: false, with
// status set, when either fails; who is the first word, when there is one.
bool Ready(const QStringList &args, const TSchoolLogin &login, int positional, QSqlDatabase &database, QString &who,
           int &status)
{
    QCommandLineParser parser;
    if (!Parse(parser, args, positional, status))
        return false;
    status = Usage;
    if (!Connect(login, database))
        return false;
    who = parser.positionalArguments().value(0);
    return true;
}

int PrintPassword(const QString &login, const QString &password)
{
    Print(stdout, QStringLiteral("Логин: %1\nПароль: %2\n(пароль показан один раз: передайте его владельцу)\n")
                      .arg(login, password));
    return Done;
}

} // namespace

int Init(const QStringList &args, const TSchoolLogin &login)
{
    QSqlDatabase database;
    QString none;
    int status = Usage;
    if (!Ready(args, login, 0, database, none, status))
        return status;
    TSchoolError error;
    const int before = SchoolSchema::FoundVersion(database, error);
    if (error)
        return ServerError(error);
    if ((error = SchoolSchema::Init(database)))
        return ServerError(error);
    Print(stdout, before == SchoolSchema::Version
                      ? QStringLiteral("Схема автошколы уже есть (версия %1): ничего не изменено.\n").arg(before)
                  : before == 0
                      ? QStringLiteral("Схема автошколы создана (версия %1).\n").arg(SchoolSchema::Version)
                      : QStringLiteral("Схема автошколы обновлена с версии %1 до версии %2.\n")
                            .arg(before)
                            .arg(SchoolSchema::Version));
    return Done;
}

namespace {

// add-learner and add-instructor: the login, --name, and --group for a learner.
int AddPerson(const QStringList &args, const TSchoolLogin &login, bool instructor)
{
    QCommandLineParser parser;
    const QCommandLineOption name(QStringLiteral("name"), QString(), QStringLiteral("ФИО"));
    const QCommandLineOption group(QStringLiteral("group"), QString(), QStringLiteral("ГРУППА"));
    parser.addOption(name);
    if (!instructor)
        parser.addOption(group);
    int status = Usage;
    if (!Parse(parser, args, 1, status))
        return status;
    if (parser.value(name).trimmed().isEmpty())
        return UsageError(QStringLiteral("укажите ФИО %1: --name \"Фамилия Имя Отчество\"")
                              .arg(instructor ? QStringLiteral("преподавателя") : QStringLiteral("ученика")));
    QSqlDatabase database;
    if (!Connect(login, database))
        return Usage;
    const QString who = parser.positionalArguments().constFirst();
    const QString fullName = parser.value(name).trimmed();
    QString password;
    if (const TSchoolError error =
            instructor ? SchoolAdmin::AddInstructor(database, who, fullName, password)
                       : SchoolAdmin::AddLearner(database, who, fullName, parser.value(group).trimmed(), password))
        return ServerError(error);
    return PrintPassword(who, password);
}

} // namespace

int AddLearner(const QStringList &args, const TSchoolLogin &login)
{
    return AddPerson(args, login, false);
}

int AddInstructor(const QStringList &args, const TSchoolLogin &login)
{
    return AddPerson(args, login, true);
}

int SetPassword(const QStringList &args, const TSchoolLogin &login)
{
    QSqlDatabase database;
    QString who;
    int status = Usage;
    if (!Ready(args, login, 1, database, who, status))
        return status;
    QString password;
    if (const TSchoolError error = SchoolAdmin::SetPassword(database, who, password))
        return ServerError(error);
    return PrintPassword(who, password);
}

// A login closed or opened again: the change on the server, then what was done, told.
int SwitchLogin(const QStringList &args, const TSchoolLogin &login,
                TSchoolError (*change)(QSqlDatabase &, const QString &), const QString &told)
{
    QSqlDatabase database;
    QString who;
    int status = Usage;
    if (!Ready(args, login, 1, database, who, status))
        return status;
    if (const TSchoolError error = change(database, who))
        return ServerError(error);
    Print(stdout, told.arg(who));
    return Done;
}

int Deactivate(const QStringList &args, const TSchoolLogin &login)
{
    return SwitchLogin(args, login, &SchoolAdmin::Deactivate,
                       QStringLiteral("Вход для «%1» закрыт, открытые сеансы завершены; все его данные сохранены.\n"));
}

int Activate(const QStringList &args, const TSchoolLogin &login)
{
    return SwitchLogin(args, login, &SchoolAdmin::Activate, QStringLiteral("Вход для «%1» снова открыт.\n"));
}

int List(const QStringList &args, const TSchoolLogin &login)
{
    QSqlDatabase database;
    QString none;
    int status = Usage;
    if (!Ready(args, login, 0, database, none, status))
        return status;
    QVector<SchoolAdmin::TPerson> people;
    if (const TSchoolError error = SchoolAdmin::List(database, people))
        return ServerError(error);
    for (const SchoolAdmin::TPerson &person : people)
        Print(stdout, QStringLiteral("%1\t%2\t%3\t%4\t%5\n")
                          .arg(person.Login, person.Instructor ? QStringLiteral("преподаватель") : QStringLiteral("ученик"),
                               person.Name, person.Group,
                               person.Active ? QStringLiteral("вход открыт") : QStringLiteral("вход закрыт")));
    return Done;
}

} // namespace Tool

#include "school/SchoolAdmin.h"

#include "school/SchoolSchema.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QVariant>

#include "school/Libpq.h"

namespace SchoolAdmin {

namespace {

TSchoolError Refused(const QString &words)
{
    return {TSchoolFailure::Refused, words, QString()};
}

TSchoolError BadLogin(const QString &login)
{
    return Refused(QStringLiteral("Логин «%1» не подходит: от 1 до 63 строчных латинских букв, цифр и знаков «_», «.», «-», "
                                  "первой — буква; имена postgres, pg_… и mavo_… заняты.")
                       .arg(login));
}

// The SCRAM-SHA-256 verifier of the password, made by libpq on the client: the password itself
// never reaches the server, nor its log.
QString Verifier(QSqlDatabase &database, const QString &login, const QString &password)
{
    const QVariant handle = database.driver()->handle();
    if (qstrcmp(handle.typeName(), "PGconn*") != 0 && qstrcmp(handle.typeName(), "pg_conn*") != 0)
        return {};
    const QString verifier = Libpq::ScramVerifier(*static_cast<void *const *>(handle.data()), login, password);
    static const QRegularExpression form(
        QStringLiteral("^SCRAM-SHA-256\\$[0-9]+:[A-Za-z0-9+/=]+\\$[A-Za-z0-9+/=]+:[A-Za-z0-9+/=]+$"));
    return form.match(verifier).hasMatch() ? verifier : QString();
}

// A role's name as an SQL identifier, whole: Qt's escaping of a field name would split
// "ivan.petrov" at its dot into a schema and a name.
QString Role(QSqlDatabase &, const QString &login)
{
    QString quoted = login;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// Runs the statements of one change in a transaction: all or nothing.
TSchoolError InTransaction(QSqlDatabase &database, const std::function<TSchoolError()> &work)
{
    if (TSchoolError error = School::Exec(database, QStringLiteral("BEGIN")))
        return error;
    TSchoolError error = work();
    if (!error)
        error = School::Exec(database, QStringLiteral("COMMIT"));
    if (error)
        School::Exec(database, QStringLiteral("ROLLBACK"));
    return error;
}

TSchoolError PasswordStatement(QSqlDatabase &database, const QString &statement, const QString &login,
                               QString &password)
{
    if (password.isEmpty())
        password = NewPassword();
    const QString verifier = Verifier(database, login, password);
    if (verifier.isEmpty())
        return Refused(QStringLiteral("Не удалось подготовить пароль (библиотека libpq)."));
    return School::Exec(database, statement.arg(Role(database, login), verifier));
}

TSchoolError AddPerson(QSqlDatabase &database, const QString &login, const QString &insert,
                       const QVariantList &values, bool instructor, QString &password)
{
    if (!School::ValidLogin(login))
        return BadLogin(login);
    QString learners, instructors;
    if (TSchoolError error = SchoolSchema::Roles(database, learners, instructors))
        return error;
    const QString group = instructor ? instructors : learners;
    return InTransaction(database, [&]() -> TSchoolError {
        if (TSchoolError error = School::Exec(database, insert, values))
            return error;
        if (TSchoolError error = PasswordStatement(
                database, QStringLiteral("CREATE ROLE %1 LOGIN INHERIT NOSUPERUSER NOCREATEDB NOCREATEROLE PASSWORD '%2'"),
                login, password))
            return error;
        if (TSchoolError error =
                School::Exec(database, QStringLiteral("GRANT %1 TO %2").arg(Role(database, group), Role(database, login))))
            return error;
        return School::Exec(database, QStringLiteral("SELECT mavo.limit_login(?, ?)"), {login, instructor});
    });
}

// Whether the login is one of the school's people; false with error set when it cannot be told.
bool Known(QSqlDatabase &database, const QString &login, TSchoolError &error)
{
    QSqlQuery query(database);
    query.prepare(QStringLiteral("SELECT 1 FROM mavo.learners WHERE login = ? UNION ALL SELECT 1 FROM mavo.instructors WHERE login = ?"));
    query.addBindValue(login);
    query.addBindValue(login);
    if (!query.exec()) {
        error = School::Classify(query.lastError());
        return false;
    }
    return query.next();
}

// Opens or closes the login. Closing ends its sessions too, once the login can no longer connect
// (after the commit), so that a trainer left open sends nothing more.
TSchoolError SetActive(QSqlDatabase &database, const QString &login, bool active)
{
    if (!School::ValidLogin(login))
        return BadLogin(login);
    TSchoolError error;
    if (!Known(database, login, error))
        return error ? error : Refused(QStringLiteral("В автошколе нет логина «%1».").arg(login));
    error = InTransaction(database, [&]() -> TSchoolError {
        for (const char *table : {"learners", "instructors"})
            if (TSchoolError failed = School::Exec(
                    database, QStringLiteral("UPDATE mavo.%1 SET active = ? WHERE login = ?").arg(QString::fromLatin1(table)),
                    {active, login}))
                return failed;
        return School::Exec(database, QStringLiteral("ALTER ROLE %1 %2")
                                          .arg(Role(database, login), active ? QStringLiteral("LOGIN") : QStringLiteral("NOLOGIN")));
    });
    if (error || active)
        return error;
    QSqlQuery query(database);
    query.prepare(QStringLiteral("SELECT count(*) FILTER (WHERE NOT pg_terminate_backend(pid)) FROM pg_stat_activity"
                                 " WHERE usename = ? AND pid <> pg_backend_pid()"));
    query.addBindValue(login);
    if (!query.exec() || !query.next())
        return School::Classify(query.lastError());
    if (query.value(0).toInt() > 0)
        return Refused(QStringLiteral("Вход для «%1» закрыт, но его открытые сеансы завершить не удалось.").arg(login));
    return {};
}

} // namespace

QString NewPassword()
{
    static const char alphabet[] = "abcdefghjkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    QString password;
    for (int i = 0; i < 12; ++i)
        password += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(int(sizeof alphabet) - 1)]);
    return password;
}

TSchoolError AddLearner(QSqlDatabase &database, const QString &login, const QString &name, const QString &group,
                        QString &password)
{
    return AddPerson(database, login,
                     QStringLiteral("INSERT INTO mavo.learners(login, full_name, group_name) VALUES (?, ?, ?)"),
                     {login, name, group.isNull() ? QStringLiteral("") : group}, false, password);
}

TSchoolError AddInstructor(QSqlDatabase &database, const QString &login, const QString &name, QString &password)
{
    return AddPerson(database, login, QStringLiteral("INSERT INTO mavo.instructors(login, full_name) VALUES (?, ?)"),
                     {login, name}, true, password);
}

TSchoolError SetPassword(QSqlDatabase &database, const QString &login, QString &password)
{
    if (!School::ValidLogin(login))
        return BadLogin(login);
    TSchoolError error;
    if (!Known(database, login, error))
        return error ? error : Refused(QStringLiteral("В автошколе нет логина «%1».").arg(login));
    return PasswordStatement(database, QStringLiteral("ALTER ROLE %1 PASSWORD '%2'"), login, password);
}

TSchoolError Deactivate(QSqlDatabase &database, const QString &login)
{
    return SetActive(database, login, false);
}

TSchoolError Activate(QSqlDatabase &database, const QString &login)
{
    return SetActive(database, login, true);
}

TSchoolError List(QSqlDatabase &database, QVector<TPerson> &people)
{
    QSqlQuery query(database);
    if (!query.exec(QStringLiteral(
            "SELECT login, full_name, group_name, active, false FROM mavo.learners"
            " UNION ALL SELECT login, full_name, '', active, true FROM mavo.instructors ORDER BY 5, 1")))
        return School::Classify(query.lastError());
    while (query.next())
        people.append({query.value(0).toString(), query.value(1).toString(), query.value(2).toString(),
                       query.value(3).toBool(), query.value(4).toBool()});
    return {};
}

} // namespace SchoolAdmin

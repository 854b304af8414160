#include "school/SchoolConnection.h"

#include <QRegularExpression>
#include <QStringList>

#include "school/Libpq.h"
#include "school/LibpqFile.h"
#include <QSqlQuery>
#include <QVariant>

QString TSchoolError::Text() const
{
    return Server.isEmpty() ? Words : QStringLiteral("%1\nСервер: %2").arg(Words, Server);
}

namespace School {

namespace {

bool Has(const QString &text, std::initializer_list<const char *> fragments)
{
    for (const char *fragment : fragments)
        if (text.contains(QString::fromUtf8(fragment), Qt::CaseInsensitive))
            return true;
    return false;
}

TSchoolError Error(TSchoolFailure failure, const char *words, const QString &server)
{
    return {failure, QString::fromUtf8(words), server.trimmed()};
}

// A connection's failure: libpq's message is all there is (English, or in the language of the
// client's or the server's locale). A server whose certificate does not check out, or that has
// no TLS where it was asked for, is told apart from one that cannot be reached at all (a wrong
// answer to the TLS request too: that is no PostgreSQL server).
TSchoolError ConnectionError(const QString &server)
{
    if (Has(server, {"password authentication failed", "no password supplied", "not permitted to log in",
                     "проверку подлинности", "пароль не указан", "не разрешён вход"}))
        return Error(TSchoolFailure::BadLogin, "Неверный логин или пароль, или вход для этого логина закрыт.", server);
    if (Has(server, {"permission denied for database", "нет доступа к базе"}))
        return Error(TSchoolFailure::BadLogin, "Этому логину нет входа в эту базу данных: она другой автошколы.", server);
    if (Has(server, {"too many connections for role", "слишком много подключений для роли"}))
        return Error(TSchoolFailure::NoConnection,
                     "У этого логина уже открыто наибольшее число соединений с сервером автошколы.", server);
    if (Has(server, {"certificate", "сертификат", "does not support SSL", "не поддерживает SSL", "SSL error",
                     "ошибка SSL"}))
        return Error(TSchoolFailure::Certificate,
                     "Сервер автошколы не подтвердил, что он тот, за кого себя выдаёт (сертификат не совпадает), "
                     "или не принял защищённое соединение.",
                     server);
    if (Has(server, {"database", "базы данных"}) && Has(server, {"does not exist", "не существует"}))
        return Error(TSchoolFailure::NoConnection, "На сервере нет такой базы данных.", server);
    return Error(TSchoolFailure::NoConnection, "Нет связи с сервером автошколы.", server);
}

// A value for libpq's connection string: quoted, with ' and \ escaped.
QString Quoted(const QString &value)
{
    QString escaped = value;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

// Whether the connection goes over the network, by the words libpq connects with (the
// string's, the service's, PG* variables'): an address, or a host that is not a folder of Unix
// sockets, any of the hosts of a list.
bool OverNetwork(const QHash<QString, QString> &effective)
{
    if (!effective.value(QStringLiteral("hostaddr")).isEmpty())
        return true;
    const QString host = effective.value(QStringLiteral("host"));
    for (const QString &one : host.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (!one.startsWith(QLatin1Char('/')) && !one.startsWith(QLatin1Char('@')))
            return true;
    return false;
}

// Whether the school chose how TLS is used: sslmode in the string or in PGSSLMODE, or a mode
// of the service's other than libpq's default ("prefer", which sends the password to a server
// that declines TLS).
bool ModeChosen(const QHash<QString, QString> &words, const QHash<QString, QString> &effective)
{
    if (words.contains(QStringLiteral("sslmode")) || words.contains(QStringLiteral("requiressl")) ||
        !qEnvironmentVariableIsEmpty("PGSSLMODE"))
        return true;
    const QString mode = effective.value(QStringLiteral("sslmode"));
    return !mode.isEmpty() && mode != QLatin1String("prefer");
}

// Takes the connection string apart with libpq's own parser (key=value words or a
// postgresql:// address) and sets the connection from it: Qt's driver builds its own string
// from the host, port, database, user and password, and passes the other words as options
// (a list of ports too, one for each of several hosts: Qt's port is a single number).
// False, with the parser's message, when the string cannot be read.
bool SetFrom(QSqlDatabase &database, const TSchoolLogin &login, QString &problem)
{
    QStringList options{QStringLiteral("connect_timeout='10'"), QStringLiteral("application_name='mavoexam'")};
    QHash<QString, QString> words;
    if (!login.ConnInfo.trimmed().isEmpty() && !Libpq::ConnInfoWords(login.ConnInfo, words, problem))
        return false;
    for (auto it = words.cbegin(); it != words.cend(); ++it) {
        const QString &key = it.key();
        const QString &value = it.value();
        if (key == QLatin1String("host"))
            database.setHostName(value);
        else if (key == QLatin1String("port") && !value.contains(QLatin1Char(',')))
            database.setPort(value.toInt());
        else if (key == QLatin1String("dbname"))
            database.setDatabaseName(value);
        else if (key == QLatin1String("user"))
            database.setUserName(value);
        else if (key == QLatin1String("password"))
            database.setPassword(value);
        else if (value.contains(QLatin1Char(';'))) {
            // Qt's driver reads ';' as the end of an option.
            problem = QStringLiteral("the value of %1 holds ';'").arg(key);
            return false;
        } else
            options << key + QLatin1Char('=') + Quoted(value);
    }
    if (!login.User.isEmpty())
        database.setUserName(login.User);
    if (!login.Password.isEmpty())
        database.setPassword(login.Password);
    // Over the network the server must prove who it is (its certificate checked against the
    // authority and the host name) unless the school chose otherwise with sslmode, in the
    // string, its service or PGSSLMODE: the learner's password goes to it. Where the server is
    // comes from libpq itself, after the service and the variables, as it will connect.
    QHash<QString, QString> given = words;
    given.remove(QStringLiteral("password"));
    if (!login.User.isEmpty())
        given.insert(QStringLiteral("user"), login.User);
    QHash<QString, QString> effective;
    if (!Libpq::EffectiveWords(given, effective, problem))
        return false;
    if (!ModeChosen(words, effective) && OverNetwork(effective))
        options << QStringLiteral("sslmode='verify-full'");
    database.setConnectOptions(options.join(QLatin1Char(';')));
    return true;
}

} // namespace

TSchoolError Classify(const QSqlError &error)
{
    if (!error.isValid())
        return {};
    const QString server = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    const QString state = error.nativeErrorCode();
    if (state.startsWith(QLatin1String("08")) || state.startsWith(QLatin1String("57P")))
        return Error(TSchoolFailure::NoConnection, "Связь с сервером автошколы прервалась.", server);
    if (state.startsWith(QLatin1String("28")))
        return Error(TSchoolFailure::BadLogin, "Неверный логин или пароль, или вход для этого логина закрыт.", server);
    if (state == QLatin1String("42P01") || state == QLatin1String("3F000"))
        return Error(TSchoolFailure::NoSchema,
                     "В базе данных нет таблиц автошколы: сначала выполните «mavoexam-school init».", server);
    if (state == QLatin1String("42501"))
        return Error(TSchoolFailure::Refused, "Недостаточно прав для этого действия.", server);
    if (state == QLatin1String("42710") || state == QLatin1String("23505"))
        return Error(TSchoolFailure::Refused, "Такой логин уже есть.", server);
    if (state == QLatin1String("42704"))
        return Error(TSchoolFailure::Refused, "Такого логина нет.", server);
    if (state == QLatin1String("54000"))
        return Error(TSchoolFailure::Refused,
                     "Сервер автошколы принимает от ученика не больше 50 000 ответов в сутки и 1000 строк за раз; "
                     "остальное уйдёт позже.",
                     server);
    if (state == QLatin1String("57014") || state == QLatin1String("55P03"))
        return Error(TSchoolFailure::NoConnection, "Сервер автошколы не успел выполнить действие; оно будет повторено.",
                     server);
    if (state.startsWith(QLatin1String("23")))
        return Error(TSchoolFailure::Refused, "Сервер отклонил данные: они нарушают правила базы.", server);
    if (state.startsWith(QLatin1String("40")))
        return Error(TSchoolFailure::NoConnection, "Сервер автошколы прервал действие; оно будет повторено.", server);
    // No SQLSTATE: libpq had no answer from the server (a connection lost or never there).
    if (state.isEmpty())
        return ConnectionError(server);
    return Error(TSchoolFailure::Refused, "Сервер автошколы отказал в действии.", server);
}

TSchoolError Open(const QString &connectionName, const TSchoolLogin &login)
{
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")))
        return {TSchoolFailure::NoDriver, LibpqFile::DriverMissing(), QString()};
    TSchoolError failed;
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
        QString problem;
        if (!SetFrom(database, login, problem)) {
            failed = Error(TSchoolFailure::NoConnection, "Строка подключения к серверу автошколы записана с ошибкой.", problem);
            database = QSqlDatabase();
            QSqlDatabase::removeDatabase(connectionName);
            return failed;
        }
        if (database.open())
            return {};
        failed = Classify(database.lastError());
        if (!failed)
            failed = ConnectionError(database.lastError().text());
    }
    QSqlDatabase::removeDatabase(connectionName);
    return failed;
}

void Close(const QString &connectionName)
{
    {
        QSqlDatabase database = QSqlDatabase::database(connectionName, false);
        if (database.isValid())
            database.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
}

TSchoolError Exec(QSqlDatabase &database, const QString &statement, const QVariantList &values)
{
    QSqlQuery query(database);
    if (values.isEmpty() ? query.exec(statement)
                         : (query.prepare(statement) && [&] {
                               for (const QVariant &value : values)
                                   query.addBindValue(value);
                               return query.exec();
                           }()))
        return {};
    return Classify(query.lastError());
}

bool ConnInfoWords(const QString &connInfo, QHash<QString, QString> &words, QString &problem)
{
    return Libpq::ConnInfoWords(connInfo, words, problem);
}

bool EffectiveWords(const QString &connInfo, QHash<QString, QString> &words, QString &problem)
{
    QHash<QString, QString> given;
    if (!connInfo.trimmed().isEmpty() && !Libpq::ConnInfoWords(connInfo, given, problem))
        return false;
    given.remove(QStringLiteral("password"));
    return Libpq::EffectiveWords(given, words, problem);
}

bool ValidLogin(const QString &login)
{
    static const QRegularExpression form(QStringLiteral("^[a-z][a-z0-9_.-]{0,62}$"));
    if (!form.match(login).hasMatch())
        return false;
    return login != QLatin1String("postgres") && login != QLatin1String("public") &&
           !login.startsWith(QLatin1String("pg_")) && !login.startsWith(QLatin1String("mavo_"));
}

} // namespace School

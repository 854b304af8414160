// The installed folder's own check, run under Wine from a copy of it that has nothing else
// beside it (StageCheck.cmake): Qt lists its PostgreSQL driver there and loads it, and libpq,
// with its OpenSSL, loads. Given a connection string (MAVO_STAGE_CHECK_SCHOOL), it also
// connects with it and prints whether the connection is encrypted, and with what.
//   mavoexam-stage-check [CONNECTION]   prints "stage-check: passed" and exits 0, or says what failed

#include "school/Libpq.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <cstdio>

namespace {

int Fail(const QString &why)
{
    std::fprintf(stderr, "stage-check: %s\n", why.toUtf8().constData());
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString driver = QStringLiteral("QPSQL");
    const QStringList drivers = QSqlDatabase::drivers();
    std::printf("stage-check: Qt's SQL drivers: %s\n", drivers.join(QLatin1Char(' ')).toUtf8().constData());
    if (!drivers.contains(driver))
        return Fail(QStringLiteral("Qt's PostgreSQL driver (sqldrivers/qsqlpsql.dll) is not there"));
    if (!Libpq::Available())
        return Fail(QStringLiteral("libpq.dll (with libssl-3-x64.dll, libcrypto-3-x64.dll) does not load"));
    QHash<QString, QString> words;
    QString problem;
    if (!Libpq::ConnInfoWords(QStringLiteral("host=127.0.0.1 dbname=school sslmode=require"), words, problem)
        || words.value(QStringLiteral("sslmode")) != QStringLiteral("require"))
        return Fail(QStringLiteral("libpq does not read a connection string: ") + problem);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(driver, QStringLiteral("check"));
        if (!db.isValid())
            return Fail(QStringLiteral("Qt's PostgreSQL driver does not load"));
        const QStringList args = app.arguments();
        if (args.size() > 1) {
            // The words as the school edition hands them to Qt's driver: its own fields, and
            // the rest (sslmode, sslrootcert…) as its options.
            QHash<QString, QString> given;
            if (!Libpq::ConnInfoWords(args.at(1), given, problem))
                return Fail(QStringLiteral("the connection string cannot be read: ") + problem);
            QStringList options;
            for (auto it = given.cbegin(); it != given.cend(); ++it) {
                if (it.key() == QLatin1String("host"))
                    db.setHostName(it.value());
                else if (it.key() == QLatin1String("port"))
                    db.setPort(it.value().toInt());
                else if (it.key() == QLatin1String("dbname"))
                    db.setDatabaseName(it.value());
                else if (it.key() == QLatin1String("user"))
                    db.setUserName(it.value());
                else if (it.key() == QLatin1String("password"))
                    db.setPassword(it.value());
                else
                    options << it.key() + QLatin1Char('=') + it.value();
            }
            db.setConnectOptions(options.join(QLatin1Char(';')));
            if (!db.open())
                return Fail(QStringLiteral("no connection: ") + db.lastError().text());
            QSqlQuery query(db);
            if (!query.exec(QStringLiteral("SELECT ssl, version, cipher FROM pg_stat_ssl WHERE pid = pg_backend_pid()"))
                || !query.next())
                return Fail(QStringLiteral("the connection's TLS cannot be read: ") + query.lastError().text());
            std::printf("stage-check: connected, TLS %s %s %s\n", query.value(0).toBool() ? "on" : "off",
                        query.value(1).toString().toUtf8().constData(), query.value(2).toString().toUtf8().constData());
            if (!query.value(0).toBool())
                return Fail(QStringLiteral("the connection is not encrypted"));
            query.finish();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
    std::printf("stage-check: passed\n");
    return 0;
}

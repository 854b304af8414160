#include "support/PgCluster.h"

#include "school/SchoolAdmin.h"
#include "school/SchoolSchema.h"
#include "support/TestPlatform.h"
#include "support/TestUtil.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>

#include <functional>

namespace {

QString ScriptPath()
{
    return QStringLiteral(MAVO_SOURCE_DIR "/scripts/pg-cluster");
}

// The shared server's name in its certificate.
const QString kSharedHost = QStringLiteral("localhost");

// Runs work on a connection of the administrator's; false when it cannot be opened.
bool AsAdmin(const TSchoolLogin &admin, QString &why, const std::function<bool(QSqlDatabase &)> &work)
{
    const QString name = QStringLiteral("pgcluster-sql");
    if (const TSchoolError error = School::Open(name, admin)) {
        why = error.Text();
        return false;
    }
    bool done = false;
    {
        QSqlDatabase database = QSqlDatabase::database(name);
        done = work(database);
    }
    School::Close(name);
    return done;
}

} // namespace

TPgCluster::TPgCluster(bool withSchema)
{
    if constexpr (TestPlatform::OwnPgServer) {
        // A folder of its own, named freshly: the script makes it (the server's user must own it).
        m_dir = QDir::temp().filePath(QStringLiteral("mavo-pg-") + QUuid::createUuid().toString(QUuid::Id128).left(12));
        if (!Script(QStringLiteral("start")))
            return;
        QFile env(m_dir + QStringLiteral("/env"));
        if (!env.open(QIODevice::ReadOnly)) {
            m_why = QStringLiteral("pg-cluster wrote no env file");
            return;
        }
        for (const QByteArray &line : env.readAll().split('\n')) {
            const qsizetype eq = line.indexOf('=');
            if (eq > 0)
                m_env.insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)));
        }
        m_usable = true;
    } else if (!TakeSharedServer()) {
        return;
    }
    if (!Sql(QStringLiteral("CREATE DATABASE school"), QStringLiteral("postgres"))) {
        m_usable = false;
        m_why = QStringLiteral("cannot make the database");
        return;
    }
    if (withSchema && !InitSchool(QStringLiteral("school"), SchoolSchema::Version))
        m_usable = false;
}

bool TPgCluster::InitSchool(const QString &databaseName, int version)
{
    const QString name = QStringLiteral("pgcluster-init");
    if (const TSchoolError error = School::Open(name, Admin(databaseName))) {
        m_why = error.Text();
        return false;
    }
    QSqlDatabase database = QSqlDatabase::database(name);
    const TSchoolError error = SchoolSchema::Init(database, version);
    database = QSqlDatabase();
    School::Close(name);
    if (error)
        m_why = error.Text();
    return !error;
}

bool TPgCluster::AddSchool(const QString &database, int version)
{
    return Sql(QStringLiteral("CREATE DATABASE \"%1\"").arg(database), QStringLiteral("postgres")) &&
           InitSchool(database, version);
}

TPgCluster::~TPgCluster()
{
    if constexpr (TestPlatform::OwnPgServer)
        Script(QStringLiteral("stop"));
    else if (m_usable)
        EmptySharedServer();
}

bool TPgCluster::TakeSharedServer()
{
    const QString port = qEnvironmentVariable("MAVO_PG_SERVER_PORT");
    const QString ca = QDir::fromNativeSeparators(qEnvironmentVariable("MAVO_PG_SERVER_CA"));
    if (port.isEmpty() || ca.isEmpty()) {
        m_why = QStringLiteral("no PostgreSQL server for the tests: scripts/windows-test starts one and names it in "
                               "MAVO_PG_SERVER_PORT and MAVO_PG_SERVER_CA");
        return false;
    }
    m_env = {{QStringLiteral("PGHOST"), kSharedHost},
             {QStringLiteral("PGPORT"), port},
             {QStringLiteral("PGUSER"), qEnvironmentVariable("MAVO_PG_SERVER_USER")},
             {QStringLiteral("PGPASSWORD"), qEnvironmentVariable("MAVO_PG_SERVER_PASSWORD")},
             {QStringLiteral("PGDATABASE"), QStringLiteral("postgres")},
             {QStringLiteral("PGSSLMODE"), QStringLiteral("verify-full")},
             {QStringLiteral("PGSSLROOTCERT"), ca},
             {QStringLiteral("MAVO_PG_CA"), ca}};
    m_usable = EmptySharedServer();
    return m_usable;
}

// Every database but PostgreSQL's own, and every role but the administrator and PostgreSQL's
// own, dropped: what an earlier test made, even one that ended before its own clearing.
bool TPgCluster::EmptySharedServer()
{
    return AsAdmin(Admin(QStringLiteral("postgres")), m_why, [this](QSqlDatabase &database) {
        QSqlQuery query(database);
        // Only a cluster that scripts/pg-cluster made for the tests, never a server that the
        // variables merely name.
        if (!query.exec(QStringLiteral("SELECT current_setting('mavo.throwaway', true)")) || !query.next() ||
            query.value(0).toString() != QLatin1String("on")) {
            m_why = QStringLiteral("the server that MAVO_PG_SERVER_PORT names is no throwaway cluster of scripts/pg-cluster: "
                                   "the tests do not touch it");
            return false;
        }
        if (!query.exec(QStringLiteral("SELECT datname FROM pg_database WHERE datname NOT IN"
                                       " ('postgres', 'template0', 'template1')"))) {
            m_why = query.lastError().text();
            return false;
        }
        QStringList databases;
        while (query.next())
            databases << query.value(0).toString();
        for (const QString &name : databases) {
            // DROP DATABASE runs alone, outside a transaction.
            if (!query.exec(QStringLiteral("DROP DATABASE \"%1\" WITH (FORCE)").arg(QString(name).replace(
                    QLatin1Char('"'), QStringLiteral("\"\""))))) {
                m_why = query.lastError().text();
                return false;
            }
        }
        if (!query.exec(QStringLiteral(
                "DO $$ DECLARE r record; BEGIN"
                " FOR r IN SELECT rolname FROM pg_roles WHERE rolname <> current_user AND rolname NOT LIKE 'pg\\_%'"
                " LOOP EXECUTE format('DROP OWNED BY %I', r.rolname); EXECUTE format('DROP ROLE %I', r.rolname);"
                " END LOOP; END $$"))) {
            m_why = query.lastError().text();
            return false;
        }
        return true;
    });
}

bool TPgCluster::Script(const QString &command)
{
    QProcess process;
    process.start(QStringLiteral("bash"), {ScriptPath(), command, m_dir});
    if (!process.waitForFinished(120000)) {
        m_why = QStringLiteral("pg-cluster %1 did not finish").arg(command);
        return false;
    }
    if (process.exitCode() != 0) {
        m_why = QStringLiteral("pg-cluster %1: %2").arg(command, QString::fromLocal8Bit(process.readAllStandardError()).trimmed());
        return false;
    }
    return true;
}

QString TPgCluster::ConnInfo(const QString &database) const
{
    if constexpr (!TestPlatform::OwnPgServer)
        return QStringLiteral("host=%1 port=%2 dbname=%3 sslmode=verify-full sslrootcert='%4'")
            .arg(kSharedHost, m_env.value(QStringLiteral("PGPORT")), database, m_env.value(QStringLiteral("MAVO_PG_CA")));
    return QStringLiteral("host=%1 port=%2 dbname=%3")
        .arg(m_env.value(QStringLiteral("PGHOST")), m_env.value(QStringLiteral("PGPORT")), database);
}

TSchoolLogin TPgCluster::Admin(const QString &database) const
{
    return {ConnInfo(database), m_env.value(QStringLiteral("PGUSER")), m_env.value(QStringLiteral("PGPASSWORD"))};
}

TSchoolLogin TPgCluster::As(const QString &user, const QString &password, const QString &database) const
{
    return {ConnInfo(database), user, password};
}

TSchoolLogin TPgCluster::OverTls(const QString &host, const QString &user, const QString &password) const
{
    return {QStringLiteral("host=%1 port=%2 dbname=school sslmode=verify-full sslrootcert='%3'")
                .arg(host, m_env.value(QStringLiteral("PGPORT")), m_env.value(QStringLiteral("MAVO_PG_CA"))),
            user, password};
}

QString TPgCluster::AddLearner(const QString &login, const QString &name, const QString &group,
                               const QString &databaseName)
{
    const QString connection = QStringLiteral("pgcluster-admin");
    if (School::Open(connection, Admin(databaseName)))
        return {};
    QString password;
    {
        QSqlDatabase database = QSqlDatabase::database(connection);
        if (SchoolAdmin::AddLearner(database, login, name, group, password))
            password.clear();
    }
    School::Close(connection);
    return password;
}

QString TPgCluster::AddInstructor(const QString &login, const QString &name, const QString &databaseName)
{
    const QString connection = QStringLiteral("pgcluster-admin");
    if (School::Open(connection, Admin(databaseName)))
        return {};
    QString password;
    {
        QSqlDatabase database = QSqlDatabase::database(connection);
        if (SchoolAdmin::AddInstructor(database, login, name, password))
            password.clear();
    }
    School::Close(connection);
    return password;
}

bool TPgCluster::Halt()
{
    if constexpr (!TestPlatform::OwnPgServer)
        return Control(QStringLiteral("halt"));
    return Script(QStringLiteral("halt"));
}

bool TPgCluster::Restart()
{
    if constexpr (!TestPlatform::OwnPgServer)
        return Control(QStringLiteral("restart"));
    return Script(QStringLiteral("restart"));
}

bool TPgCluster::CanPauseBackends() const
{
    if constexpr (!TestPlatform::OwnPgServer)
        return !qEnvironmentVariableIsEmpty("MAVO_PG_SERVER_CONTROL");
    return TestPlatform::Root(); // the server runs as another user
}

bool TPgCluster::PauseBackend(qint64 pid)
{
    if constexpr (!TestPlatform::OwnPgServer)
        return Control(QStringLiteral("stop %1").arg(pid));
    return TestPlatform::Pause(pid);
}

bool TPgCluster::ResumeBackend(qint64 pid)
{
    if constexpr (!TestPlatform::OwnPgServer)
        return Control(QStringLiteral("cont %1").arg(pid));
    return TestPlatform::Resume(pid);
}

// A request to the script that keeps the shared server, and its answer (at most two minutes).
bool TPgCluster::Control(const QString &request)
{
    const QString folder = qEnvironmentVariable("MAVO_PG_SERVER_CONTROL");
    if (folder.isEmpty()) {
        m_why = QString::fromLatin1(TestPlatform::SharedPgServer);
        return false;
    }
    const QString name = QDir(folder).filePath(QUuid::createUuid().toString(QUuid::Id128));
    // Written whole under another name first: the script takes only a whole request.
    if (!TestUtil::WriteFile(name + QStringLiteral(".tmp"), request.toUtf8() + '\n') ||
        !QFile::rename(name + QStringLiteral(".tmp"), name + QStringLiteral(".req"))) {
        m_why = QStringLiteral("cannot write a request in %1").arg(folder);
        return false;
    }
    QDeadlineTimer deadline(120000);
    const QString done = name + QStringLiteral(".done");
    while (!QFileInfo::exists(done)) {
        if (deadline.hasExpired()) {
            m_why = QStringLiteral("the server's keeper did not answer «%1» in two minutes").arg(request);
            return false;
        }
        QThread::msleep(50);
    }
    const QByteArray status = TestUtil::ReadFile(done).trimmed();
    QFile::remove(done);
    if (status != "0")
        m_why = QStringLiteral("the server's keeper: «%1» ended with status %2").arg(request, QString::fromLatin1(status));
    return status == "0";
}

// Through Qt's driver, as the program talks to the server (the statement may hold several,
// run as one transaction, as psql -c runs them).
bool TPgCluster::Sql(const QString &statement, const QString &database)
{
    if (!m_usable)
        return false;
    return AsAdmin(Admin(database), m_why, [&](QSqlDatabase &connection) {
        QSqlQuery query(connection);
        if (query.exec(statement))
            return true;
        m_why = query.lastError().text();
        qWarning("PgCluster: %s", qPrintable(m_why));
        return false;
    });
}

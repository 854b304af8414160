#include "support/PgCluster.h"

#include "school/SchoolAdmin.h"
#include "school/SchoolSchema.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>

namespace {

QString ScriptPath()
{
    return QStringLiteral(MAVO_SOURCE_DIR "/scripts/pg-cluster");
}

} // namespace

TPgCluster::TPgCluster(bool withSchema)
{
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
    Script(QStringLiteral("stop"));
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
    return {QStringLiteral("host=%1 port=%2 dbname=school sslmode=verify-full sslrootcert=%3")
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
    return Script(QStringLiteral("halt"));
}

bool TPgCluster::Restart()
{
    return Script(QStringLiteral("restart"));
}

bool TPgCluster::Sql(const QString &statement, const QString &database)
{
    if (!m_usable)
        return false;
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (auto it = m_env.cbegin(); it != m_env.cend(); ++it)
        env.insert(it.key(), it.value());
    env.insert(QStringLiteral("PGDATABASE"), database);
    process.setProcessEnvironment(env);
    process.start(m_env.value(QStringLiteral("MAVO_PG_BIN")) + QStringLiteral("/psql"),
                  {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
                   QStringLiteral("-c"), statement});
    if (!process.waitForFinished(60000))
        return false;
    return process.exitCode() == 0;
}

// Where the school's server is, named in every way libpq (and psql) accepts: a connection
// string, an address, several hosts, a service in the service file (PGSERVICEFILE,
// ~/.pg_service.conf, PGSYSCONFDIR's pg_service.conf), PGSERVICE, PGHOST. Over the network the
// server's certificate is checked whatever the way: a real throwaway server whose certificate
// does not name the host is refused, the same server named by its certificate's name is taken,
// and a fake server that declines TLS never sees the learner's password.

#include "app/SchoolConfig.h"
#include "school/SchoolConnection.h"
#include "support/PgCluster.h"
#include "support/TestPlatform.h"
#include "support/TestUtil.h"

#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <atomic>
#include <cstring>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

// A server on 127.0.0.1 that speaks just enough of PostgreSQL's protocol to ask for the
// password in clear text: it declines TLS ('N'), as a server in the middle would, asks for
// the password and keeps what it is sent. It answers on a thread of its own, through Qt's
// sockets used without an event loop.
class TFakeServer {
public:
    TFakeServer()
    {
        std::promise<int> listening;
        std::future<int> port = listening.get_future();
        m_thread = std::thread([this, &listening] {
            QTcpServer server;
            if (!server.listen(QHostAddress(QHostAddress::LocalHost), 0)) {
                listening.set_value(0);
                return;
            }
            listening.set_value(int(server.serverPort()));
            while (!m_stop) {
                if (!server.waitForNewConnection(50))
                    continue;
                const std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
                if (!socket)
                    continue;
                Talk(*socket);
                socket->abort();
            }
        });
        m_port = port.get();
    }
    ~TFakeServer()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    int Port() const { return m_port; }
    // Every password sent to it so far.
    QByteArrayList Passwords()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_passwords;
    }

private:
    static bool ReadAll(QTcpSocket &socket, char *into, qint64 size)
    {
        while (size > 0) {
            if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(5000))
                return false;
            const qint64 got = socket.read(into, size);
            if (got <= 0)
                return false;
            into += got;
            size -= got;
        }
        return true;
    }
    static bool Write(QTcpSocket &socket, const char *bytes, qint64 size)
    {
        if (socket.write(bytes, size) != size)
            return false;
        while (socket.bytesToWrite() > 0)
            if (!socket.waitForBytesWritten(5000))
                return false;
        return true;
    }
    static quint32 Number(const char *at)
    {
        return qFromBigEndian<quint32>(at);
    }
    void Talk(QTcpSocket &socket)
    {
        char head[8];
        for (;;) {
            // A startup packet: its length, then its code (a TLS or GSS request, or the startup).
            if (!ReadAll(socket, head, 4))
                return;
            const quint32 length = Number(head);
            if (length < 8 || length > 10000 || !ReadAll(socket, head + 4, 4))
                return;
            QByteArray rest(qsizetype(length - 8), '\0');
            if (!rest.isEmpty() && !ReadAll(socket, rest.data(), rest.size()))
                return;
            const quint32 code = Number(head + 4);
            if (code == 80877103 || code == 80877104) { // SSLRequest, GSSENCRequest
                if (!Write(socket, "N", 1))
                    return;
                continue;
            }
            break;
        }
        // AuthenticationCleartextPassword, then the password message: 'p', length, text.
        const char ask[] = {'R', 0, 0, 0, 8, 0, 0, 0, 3};
        if (!Write(socket, ask, sizeof ask))
            return;
        char type[5];
        if (!ReadAll(socket, type, 5) || type[0] != 'p')
            return;
        const quint32 length = Number(type + 1);
        if (length < 4 || length > 10000)
            return;
        QByteArray password(qsizetype(length - 4), '\0');
        if (!ReadAll(socket, password.data(), password.size()))
            return;
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_passwords << password.left(password.indexOf('\0'));
    }

    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    std::mutex m_mutex;
    QByteArrayList m_passwords;
};

// Environment variables set for one case and put back as they were after it.
class TEnvironment {
public:
    explicit TEnvironment(const QHash<QString, QString> &values)
    {
        for (const char *name :
             {"PGHOST", "PGHOSTADDR", "PGPORT", "PGDATABASE", "PGUSER", "PGPASSWORD", "PGSERVICE", "PGSERVICEFILE",
              "PGSYSCONFDIR", "PGSSLMODE", "PGSSLROOTCERT", "PGREQUIRESSL", "HOME"}) {
            m_saved.insert(QByteArray(name), qEnvironmentVariableIsSet(name) ? qgetenv(name) : QByteArray());
            m_wasSet.insert(QByteArray(name), qEnvironmentVariableIsSet(name));
            qunsetenv(name);
        }
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            qputenv(it.key().toLatin1().constData(), it.value().toUtf8());
    }
    ~TEnvironment()
    {
        for (auto it = m_saved.cbegin(); it != m_saved.cend(); ++it) {
            if (m_wasSet.value(it.key()))
                qputenv(it.key().constData(), it.value());
            else
                qunsetenv(it.key().constData());
        }
    }

private:
    QHash<QByteArray, QByteArray> m_saved;
    QHash<QByteArray, bool> m_wasSet;
};

// The ways of naming the server: the connection string and what the files and the
// environment hold, with {host} and {port} standing for the server's host and port, {dir}
// for the case's own folder (also its HOME, where libpq looks for ~/.pg_service.conf and
// ~/.postgresql/; on Windows it looks in the user's AppData, which no variable moves, and
// which is empty in the tests' Wine).
void WaysTable()
{
    QTest::addColumn<QString>("connInfo");
    QTest::addColumn<QString>("serviceFile");
    QTest::addColumn<QString>("homeServices");
    QTest::addColumn<QString>("systemServices");
    QTest::addColumn<QString>("environment"); // NAME=value words, space apart
    const QString service = u"[school]\nhost={host}\nport={port}\ndbname=school\n"_s;
    QTest::newRow("key words") << u"host={host} port={port} dbname=school"_s << QString() << QString() << QString()
                               << QString();
    QTest::newRow("address") << u"postgresql://{host}:{port}/school"_s << QString() << QString() << QString()
                             << QString();
    QTest::newRow("address with two hosts")
        << u"postgresql://{host}:{port},{host}:{port}/school"_s << QString() << QString() << QString() << QString();
    QTest::newRow("a socket, then the host") << u"host={dir}/no-socket,{host} port={port} dbname=school"_s << QString()
                                             << QString() << QString() << QString();
    QTest::newRow("PGHOST") << u"dbname=school"_s << QString() << QString() << QString()
                            << u"PGHOST={host} PGPORT={port}"_s;
    QTest::newRow("service, PGSERVICEFILE")
        << u"service=school"_s << service << QString() << QString() << u"PGSERVICEFILE={dir}/services.conf"_s;
    QTest::newRow("service, ~/.pg_service.conf")
        << u"service=school"_s << QString() << service << QString() << QString();
    QTest::newRow("service, PGSYSCONFDIR")
        << u"service=school"_s << QString() << QString() << service << u"PGSYSCONFDIR={dir}/etc"_s;
    QTest::newRow("PGSERVICE") << QString() << service << QString() << QString()
                               << u"PGSERVICE=school PGSERVICEFILE={dir}/services.conf"_s;
    QTest::newRow("PGSERVICE, address without a host") << u"postgresql:///school"_s << service << QString() << QString()
                                                       << u"PGSERVICE=school PGSERVICEFILE={dir}/services.conf"_s;
    QTest::newRow("service with a socket, then the host")
        << u"service=school"_s << u"[school]\nhost={dir}/no-socket,{host}\nport={port}\ndbname=school\n"_s << QString()
        << QString() << u"PGSERVICEFILE={dir}/services.conf"_s;
    QTest::newRow("service with hostaddr")
        << u"service=school"_s << u"[school]\nhost={host}\nhostaddr=127.0.0.1\nport={port}\ndbname=school\n"_s
        << QString() << QString() << u"PGSERVICEFILE={dir}/services.conf"_s;
    QTest::newRow("service saying sslmode=prefer")
        << u"service=school"_s << u"[school]\nhost={host}\nport={port}\ndbname=school\nsslmode=prefer\n"_s << QString()
        << QString() << u"PGSERVICEFILE={dir}/services.conf"_s;
}

QString Filled(QString text, const QString &host, int port, const QString &dir)
{
    return text.replace(u"{host}"_s, host).replace(u"{port}"_s, QString::number(port)).replace(u"{dir}"_s, dir);
}

// Sets up the case's folder and environment for that host and port.
std::unique_ptr<TEnvironment> Prepare(const QString &host, int port, const QString &dir, const QString &ca)
{
    QFETCH(QString, serviceFile);
    QFETCH(QString, homeServices);
    QFETCH(QString, systemServices);
    QFETCH(QString, environment);
    if (!serviceFile.isEmpty())
        TestUtil::WriteFile(dir + u"/services.conf"_s, Filled(serviceFile, host, port, dir).toUtf8());
    if (!homeServices.isEmpty())
        TestUtil::WriteFile(dir + u"/.pg_service.conf"_s, Filled(homeServices, host, port, dir).toUtf8());
    if (!systemServices.isEmpty())
        TestUtil::WriteFile(dir + u"/etc/pg_service.conf"_s, Filled(systemServices, host, port, dir).toUtf8());
    QHash<QString, QString> values{{u"HOME"_s, dir}, {u"PGSSLROOTCERT"_s, ca}};
    for (const QString &word : Filled(environment, host, port, dir).split(u' ', Qt::SkipEmptyParts))
        values.insert(word.section(u'=', 0, 0), word.section(u'=', 1));
    return std::make_unique<TEnvironment>(values);
}

} // namespace

class TestSchoolConnInfo : public QObject {
    Q_OBJECT

    std::unique_ptr<TPgCluster> m_cluster;
    QString m_password;

    TSchoolError Open(const QString &connInfo, const QString &password)
    {
        const QString name = u"tst-conninfo"_s;
        const TSchoolError error = School::Open(name, TSchoolLogin{connInfo, u"anna"_s, password});
        if (!error)
            School::Close(name);
        return error;
    }

private slots:
    void initTestCase()
    {
        m_cluster = std::make_unique<TPgCluster>();
        if (!m_cluster->Usable())
            QSKIP(qUtf8Printable(m_cluster->Why()));
        m_password = m_cluster->AddLearner(u"anna"_s, u"Анна"_s);
        QVERIFY(!m_password.isEmpty());
    }
    void cleanupTestCase() { m_cluster.reset(); }

    // The real server named by its certificate's name is taken; named by its address, which
    // the certificate does not name, it is refused as a server that is not the school's.
    void certificateChecked_data() { WaysTable(); }
    void certificateChecked()
    {
        QFETCH(QString, connInfo);
        QFETCH(QString, homeServices);
        if (!TestPlatform::LibpqHomeFiles && !homeServices.isEmpty())
            QSKIP(TestPlatform::NoLibpqHomeFiles);
        QTemporaryDir dir;
        const int port = m_cluster->Environment().value(u"PGPORT"_s).toInt();
        const QString ca = m_cluster->Environment().value(u"MAVO_PG_CA"_s);
        {
            const auto environment = Prepare(u"localhost"_s, port, dir.path(), ca);
            const TSchoolError error = Open(Filled(connInfo, u"localhost"_s, port, dir.path()), m_password);
            QVERIFY2(!error, qPrintable(error.Text()));
        }
        {
            const auto environment = Prepare(u"127.0.0.1"_s, port, dir.path(), ca);
            const TSchoolError error = Open(Filled(connInfo, u"127.0.0.1"_s, port, dir.path()), m_password);
            QCOMPARE(error.Failure, TSchoolFailure::Certificate);
        }
    }

    // A server in the middle that declines TLS and asks for the password in clear text gets
    // no password, whatever the way it was named.
    void noPasswordToAFake_data() { WaysTable(); }
    void noPasswordToAFake()
    {
        QFETCH(QString, connInfo);
        QFETCH(QString, homeServices);
        if (!TestPlatform::LibpqHomeFiles && !homeServices.isEmpty())
            QSKIP(TestPlatform::NoLibpqHomeFiles);
        TFakeServer fake;
        QVERIFY(fake.Port() > 0);
        QTemporaryDir dir;
        const auto environment = Prepare(u"127.0.0.1"_s, fake.Port(), dir.path(),
                                         m_cluster->Environment().value(u"MAVO_PG_CA"_s));
        const TSchoolError error = Open(Filled(connInfo, u"127.0.0.1"_s, fake.Port(), dir.path()), u"the-secret"_s);
        QVERIFY2(error.Failure == TSchoolFailure::Certificate, qPrintable(error.Text()));
        QCOMPARE(fake.Passwords(), QByteArrayList());
    }

    // The school's own choice stays its own: sslmode=disable in the string, in PGSSLMODE or in
    // its service lets the password go without TLS (the fake gets it), as psql would.
    void chosenModeKept_data()
    {
        QTest::addColumn<QString>("connInfo");
        QTest::addColumn<QString>("service");
        QTest::addColumn<QString>("mode"); // PGSSLMODE
        QTest::newRow("in the string") << u"host=127.0.0.1 port={port} sslmode=disable"_s << QString() << QString();
        QTest::newRow("PGSSLMODE") << u"host=127.0.0.1 port={port}"_s << QString() << u"disable"_s;
        QTest::newRow("in the service") << u"service=school"_s
                                        << u"[school]\nhost=127.0.0.1\nport={port}\nsslmode=disable\n"_s << QString();
    }
    void chosenModeKept()
    {
        QFETCH(QString, connInfo);
        QFETCH(QString, service);
        QFETCH(QString, mode);
        TFakeServer fake;
        QTemporaryDir dir;
        QHash<QString, QString> values{{u"HOME"_s, dir.path()}};
        if (!service.isEmpty()) {
            QVERIFY(
                TestUtil::WriteFile(dir.filePath(u"services.conf"_s), Filled(service, {}, fake.Port(), {}).toUtf8()));
            values.insert(u"PGSERVICEFILE"_s, dir.filePath(u"services.conf"_s));
        }
        if (!mode.isEmpty())
            values.insert(u"PGSSLMODE"_s, mode);
        const TEnvironment environment(values);
        Open(Filled(connInfo, {}, fake.Port(), {}), u"the-secret"_s);
        QCOMPARE(fake.Passwords(), QByteArrayList{"the-secret"});
    }

    // A service that is not in the file is a mistake in the connection string, said so.
    void unknownService()
    {
        QTemporaryDir dir;
        QVERIFY(TestUtil::WriteFile(dir.filePath(u"services.conf"_s), "[other]\nhost=localhost\n"));
        const TEnvironment environment(
            {{u"HOME"_s, dir.path()}, {u"PGSERVICEFILE"_s, dir.filePath(u"services.conf"_s)}});
        const TSchoolError error = Open(u"service=school"_s, m_password);
        QCOMPARE(error.Failure, TSchoolFailure::NoConnection);
        QVERIFY2(error.Words.contains(u"записана с ошибкой"_s), qPrintable(error.Text()));
        QVERIFY2(error.Server.contains(u"school"_s), qPrintable(error.Text()));
    }

    // The trainer shows, and keeps the remembered password under, the host the service names.
    void placeOfAService()
    {
        QTemporaryDir dir;
        QVERIFY(TestUtil::WriteFile(dir.filePath(u"services.conf"_s), "[school]\nhost=db.school.example\ndbname=s\n"));
        const TEnvironment environment(
            {{u"HOME"_s, dir.path()}, {u"PGSERVICEFILE"_s, dir.filePath(u"services.conf"_s)}});
        QCOMPARE(SchoolConfig::ShownPlace(u"service=school"_s), u"db.school.example"_s);
        QCOMPARE(SchoolConfig::KeyringKey(u"anna"_s, u"service=school dbname=s"_s), u"anna@db.school.example/s"_s);
        QCOMPARE(SchoolConfig::ShownPlace(u"host=other.example service=school"_s), u"other.example"_s);
    }
};

QTEST_GUILESS_MAIN(TestSchoolConnInfo)
#include "tst_school_conninfo.moc"

// One copy per data folder: the name of the local socket and the private folder it lives in, a
// later start that finds the running copy and asks it to come forward, a socket file left behind
// by a killed copy, and two data folders whose copies never see each other. Both copies live in
// this one process, each with its own socket, as two starts of the program would.

#include "app/SingleInstance.h"
#include "support/TestPlatform.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace {

constexpr int kWaitMs = 30000; // a bound for a busy machine; every wait ends when its signal comes

#ifdef Q_OS_UNIX
// Unix keeps a local socket as a file, which a killed copy leaves behind; Windows's named pipes
// are no files and go with the process that holds them.
constexpr bool kSocketFiles = true;
constexpr bool kFolderLinks = true; // QFile::link makes a symbolic link
#else
constexpr bool kSocketFiles = false;
constexpr bool kFolderLinks = false; // QFile::link makes a shortcut (.lnk), which is no folder
#endif


// Where the socket of a key is.
QString SocketFile(const QString &key) { return TSingleInstance(key).ServerName(); }

// Sets an environment variable for the life of the object, or unsets it (a null value).
class TEnvironment {
public:
    TEnvironment(const char *name, const QByteArray &value) : m_name(name), m_old(qgetenv(name)), m_was(qEnvironmentVariableIsSet(name))
    {
        Set(value);
    }
    ~TEnvironment() { Set(m_was ? m_old : QByteArray()); }
    TEnvironment(const TEnvironment &) = delete;
    TEnvironment &operator=(const TEnvironment &) = delete;

private:
    void Set(const QByteArray &value)
    {
        if (value.isNull())
            qunsetenv(m_name);
        else
            qputenv(m_name, value);
    }
    const char *m_name;
    QByteArray m_old;
    bool m_was;
};

QByteArray Bytes(const QString &path) { return QFile::encodeName(path); }

// A socket file as a copy killed with its socket open leaves it: bound, then closed without
// being removed, so that nothing answers on it.
bool LeaveDeadSocket(const QString &path)
{
#ifndef Q_OS_UNIX
    Q_UNUSED(path);
    return false;
#else
    const QByteArray bytes = QFile::encodeName(path);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (size_t(bytes.size()) >= sizeof addr.sun_path)
        return false;
    std::copy(bytes.cbegin(), bytes.cend(), addr.sun_path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) == 0;
    ::close(fd);
    return bound;
#endif
}

} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void folders_data();
    void folders();
    void keys_data();
    void keys();
    void secondFindsFirst();
    void requests_data();
    void requests();
    void leftBehind_data();
    void leftBehind();
    void twoFolders();

private:
    QTemporaryDir m_dir;
    QTemporaryDir m_runtime; // this test's own runtime folder, for the sockets
    QByteArray m_oldRuntime;
    QString Folder(const QString &name) const { return m_dir.filePath(name); }
};

void TestSingleInstance::initTestCase()
{
    QVERIFY(m_dir.isValid() && m_runtime.isValid());
    QVERIFY(QFile::setPermissions(m_runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    m_oldRuntime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", Bytes(m_runtime.path()));
}

void TestSingleInstance::cleanupTestCase()
{
    qputenv("XDG_RUNTIME_DIR", m_oldRuntime);
    // Every socket went with the copy that made it.
    QCOMPARE(QDir(m_runtime.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot), QStringList());
}

// The folder of the sockets: the session's runtime folder when only this user may enter it,
// else a folder of the program's own in the temporary folder, which is made private and refused
// when it is not. Each row sets XDG_RUNTIME_DIR and prepares the temporary folder.
void TestSingleInstance::folders_data()
{
    QTest::addColumn<QString>("runtime"); // XDG_RUNTIME_DIR: a folder name made here, "-" unset
    QTest::addColumn<QString>("runtimeMode"); // how that folder is made: "private", "open", "link"
    QTest::addColumn<QString>("ownMode"); // the program's folder in the temporary folder beforehand
    QTest::addColumn<QString>("expected"); // "runtime", "own" or "" (none)
    QTest::newRow("a private runtime folder") << "run" << "private" << "" << "runtime";
    QTest::newRow("a link to a private runtime folder") << "run" << "link" << "" << "runtime";
    QTest::newRow("no runtime folder set") << "-" << "" << "" << "own";
    QTest::newRow("a runtime folder open to others") << "run" << "open" << "" << "own";
    QTest::newRow("a runtime folder that is not there") << "gone" << "" << "" << "own";
    QTest::newRow("a relative runtime folder") << "relative" << "" << "" << "own";
    QTest::newRow("a runtime folder too deep for a socket") << "deep" << "private" << "" << "own";
    QTest::newRow("own folder made before, private") << "-" << "" << "private" << "own";
    QTest::newRow("own folder open to others") << "-" << "" << "open" << "";
    QTest::newRow("own folder is a link") << "-" << "" << "link" << "";
    QTest::newRow("own folder is a file") << "-" << "" << "file" << "";
    QTest::newRow("own folder is someone else's") << "-" << "" << "foreign" << "";
}

void TestSingleInstance::folders()
{
#ifndef Q_OS_UNIX
    QSKIP("Windows has no socket folder: a named pipe, which Qt opens to the same user only");
#else
    QFETCH(QString, runtime);
    QFETCH(QString, runtimeMode);
    QFETCH(QString, ownMode);
    QFETCH(QString, expected);
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const auto path = [&scratch](const QString &name) { return scratch.filePath(name); };
    const QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    const QFile::Permissions open = owner | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    // Makes NAME as MODE says; returns the path.
    const auto make = [&](const QString &name, const QString &mode) {
        const QString at = path(name);
        if (mode == QLatin1String("link")) {
            QDir().mkpath(at + QStringLiteral(".target"));
            QFile::setPermissions(at + QStringLiteral(".target"), owner);
            QFile::link(at + QStringLiteral(".target"), at);
        } else if (mode == QLatin1String("file")) {
            QFile file(at);
            file.open(QIODevice::WriteOnly);
        } else if (!mode.isEmpty()) {
            QDir().mkpath(at);
            QFile::setPermissions(at, mode == QLatin1String("open") ? open : owner);
        }
        return at;
    };

    QByteArray runtimeValue;
    if (runtime == QLatin1String("relative"))
        runtimeValue = "run";
    else if (runtime == QLatin1String("deep"))
        runtimeValue = Bytes(make(QString(90, QLatin1Char('d')), runtimeMode));
    else if (runtime != QLatin1String("-"))
        runtimeValue = Bytes(make(runtime, runtimeMode));
    QVERIFY(QDir().mkpath(path(QStringLiteral("tmp"))));
    const QString own = QStringLiteral("tmp/mavoexam-%1").arg(::geteuid());
    if (ownMode == QLatin1String("foreign")) {
        if (::geteuid() != 0)
            QSKIP("only root can give a folder to another user");
        make(own, QStringLiteral("private"));
        QVERIFY(::chown(Bytes(path(own)).constData(), 65534, 65534) == 0);
    } else {
        make(own, ownMode);
    }

    const TEnvironment runtimeDir("XDG_RUNTIME_DIR", runtimeValue);
    const TEnvironment tmpDir("TMPDIR", Bytes(path(QStringLiteral("tmp"))));
    const QString folder = TSingleInstance::SocketFolder();
    if (expected == QLatin1String("runtime")) {
        QCOMPARE(folder, QFile::decodeName(runtimeValue));
    } else if (expected == QLatin1String("own")) {
        QCOMPARE(folder, path(own));
        QVERIFY(QFileInfo(folder).isDir() && !QFileInfo(folder).isSymLink());
        QCOMPARE(QFileInfo(folder).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser), owner);
    } else {
        QCOMPARE(folder, QString());
    }

    // A copy started there: with a folder it listens in it and its socket goes when it ends;
    // without one it goes on alone.
    const QString key = TSingleInstance::KeyFor(Folder(QStringLiteral("folders")));
    {
        TSingleInstance copy(key);
        QVERIFY(copy.Claim());
        QCOMPARE(copy.Listening(), !folder.isEmpty());
        if (!folder.isEmpty()) {
            QCOMPARE(copy.ServerName(), folder + QLatin1Char('/') + key);
            QVERIFY(QFileInfo::exists(copy.ServerName()));
        }
    }
    if (!folder.isEmpty())
        QVERIFY(!QFileInfo::exists(folder + QLatin1Char('/') + key));
#endif
}

// Every spelling of one folder gives one name; two folders give two.
void TestSingleInstance::keys_data()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("data")));
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("other")));
    if (kFolderLinks)
        QVERIFY(QFile::link(Folder(QStringLiteral("data")), Folder(QStringLiteral("link"))));

    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("same");
    const auto row = [this](const char *name, const char *a, const char *b, bool same) {
        QTest::newRow(name) << Folder(QString::fromUtf8(a)) << Folder(QString::fromUtf8(b)) << same;
    };
    row("itself", "data", "data", true);
    row("trailing slash", "data", "data/", true);
    row("dot-dot", "data", "other/../data", true);
    row("through a link", "data", "link", true);
    row("not made yet, through a link", "data/login", "link/login", true);
    row("not made yet, dot-dot", "data/school/login", "other/../data/school/login", true);
    row("another folder", "data", "other", false);
    row("a folder inside", "data", "data/login", false);
    row("another login", "data/school/a", "data/school/b", false);
}

void TestSingleInstance::keys()
{
    if (!kFolderLinks && QByteArray(QTest::currentDataTag()).contains("link"))
        QSKIP("no link to a folder here: QFile::link makes a shortcut on Windows");
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, same);
    const QString keyA = TSingleInstance::KeyFor(a), keyB = TSingleInstance::KeyFor(b);
    QVERIFY(!keyA.isEmpty());
    QVERIFY(!keyA.contains(QLatin1Char('/')));
    QCOMPARE(keyA == keyB, same);
    // A relative path is the same folder as its absolute one.
    const QString relative = QDir::current().relativeFilePath(a);
    QCOMPARE(TSingleInstance::KeyFor(relative), keyA);
}

// The first start listens; a second one on the same key finds it, asks it to come forward and
// does not listen; once the first has ended, the name is free again.
void TestSingleInstance::secondFindsFirst()
{
    if (!TestPlatform::OneThreadPipes())
        QSKIP(TestPlatform::NoOneThreadPipes);
    const QString key = TSingleInstance::KeyFor(Folder(QStringLiteral("first")));
    {
        TSingleInstance first(key);
        QSignalSpy raised(&first, &TSingleInstance::raiseRequested);
        QVERIFY(first.Claim());
        QVERIFY(first.Listening());
        QVERIFY(!kSocketFiles || QFile::exists(SocketFile(key)));

        TSingleInstance second(key);
        QVERIFY(!second.Claim());
        QVERIFY(!second.Listening());
        QVERIFY(raised.wait(kWaitMs));
        QCOMPARE(raised.size(), 1);

        TSingleInstance third(key);
        QVERIFY(!third.Claim());
        QTRY_COMPARE_WITH_TIMEOUT(raised.size(), 2, kWaitMs);
    }
    QVERIFY(!kSocketFiles || !QFile::exists(SocketFile(key)));
    TSingleInstance again(key);
    QVERIFY(again.Claim());
    QVERIFY(again.Listening());
}

// What comes over the socket: only the program's own line raises the window. Each row is
// followed by a real later start, taken with the row's connection or after it; once that start
// has raised the window and every connection is gone, the count tells what the row's did.
void TestSingleInstance::requests_data()
{
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<int>("raises");
    QTest::newRow("the program's line") << QByteArray("mavoexam raise\n") << 1;
    QTest::newRow("nothing") << QByteArray() << 0;
    QTest::newRow("another line") << QByteArray("hello\n") << 0;
    QTest::newRow("no end of line") << QByteArray("mavoexam raise") << 0;
    QTest::newRow("a longer line") << QByteArray("mavoexam raise now\n") << 0;
    QTest::newRow("a flood") << QByteArray(4096, 'x') << 0;
}

void TestSingleInstance::requests()
{
    if (!TestPlatform::OneThreadPipes())
        QSKIP(TestPlatform::NoOneThreadPipes);
    QFETCH(QByteArray, sent);
    QFETCH(int, raises);
    const QString key = TSingleInstance::KeyFor(Folder(QStringLiteral("requests")));
    TSingleInstance first(key);
    QSignalSpy raised(&first, &TSingleInstance::raiseRequested);
    QVERIFY(first.Claim());

    QLocalSocket stray;
    stray.connectToServer(first.ServerName());
    QVERIFY(stray.waitForConnected(kWaitMs));
    if (!sent.isEmpty()) {
        stray.write(sent);
        QVERIFY(stray.waitForBytesWritten(kWaitMs));
    }
    stray.disconnectFromServer();

    TSingleInstance later(key);
    QVERIFY(!later.Claim());
    QTRY_VERIFY_WITH_TIMEOUT(!raised.isEmpty() && first.findChildren<QLocalSocket *>().isEmpty(), kWaitMs);
    QCOMPARE(raised.size(), raises + 1);
    QVERIFY(first.Listening());
}

// A file in the socket's place that nothing answers on: the socket of a killed copy, or any
// other file. The next start takes the name over, and a start after it finds that one.
void TestSingleInstance::leftBehind_data()
{
    QTest::addColumn<bool>("socket");
    QTest::newRow("socket of a killed copy") << true;
    QTest::newRow("plain file") << false;
}

void TestSingleInstance::leftBehind()
{
    QFETCH(bool, socket);
    if (!kSocketFiles)
        QSKIP("a local socket is no file on Windows (a named pipe): nothing of a killed copy stays in its place");
    const QString key = TSingleInstance::KeyFor(Folder(QStringLiteral("killed")));
    const QString file = SocketFile(key);
    QFile::remove(file);
    if (socket) {
        QVERIFY(LeaveDeadSocket(file));
    } else {
        QFile plain(file);
        QVERIFY(plain.open(QIODevice::WriteOnly));
    }
    QVERIFY(QFile::exists(file));

    TSingleInstance next(key);
    QSignalSpy raised(&next, &TSingleInstance::raiseRequested);
    QVERIFY(next.Claim());
    QVERIFY(next.Listening());

    TSingleInstance later(key);
    QVERIFY(!later.Claim());
    QVERIFY(raised.wait(kWaitMs));
}

// Copies on two data folders (two logins, say) each listen on their own name; a later start on
// one of them raises that copy only.
void TestSingleInstance::twoFolders()
{
    if (!TestPlatform::OneThreadPipes())
        QSKIP(TestPlatform::NoOneThreadPipes);
    TSingleInstance a(TSingleInstance::KeyFor(Folder(QStringLiteral("school/a"))));
    TSingleInstance b(TSingleInstance::KeyFor(Folder(QStringLiteral("school/b"))));
    QSignalSpy raisedA(&a, &TSingleInstance::raiseRequested);
    QSignalSpy raisedB(&b, &TSingleInstance::raiseRequested);
    QVERIFY(a.Claim());
    QVERIFY(b.Claim());
    QVERIFY(a.Listening() && b.Listening());
    QVERIFY(a.Key() != b.Key());

    TSingleInstance laterB(b.Key());
    QVERIFY(!laterB.Claim());
    QVERIFY(raisedB.wait(kWaitMs));
    TSingleInstance laterA(a.Key());
    QVERIFY(!laterA.Claim());
    QVERIFY(raisedA.wait(kWaitMs));
    QCOMPARE(raisedA.size(), 1);
    QCOMPARE(raisedB.size(), 1);
}

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_single_instance.moc"

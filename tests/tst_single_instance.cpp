// One copy per data folder: the name of the local socket, a later start that finds the running
// copy and asks it to come forward, a socket file left behind by a killed copy, and two data
// folders whose copies never see each other. Both copies live in this one process, each with its
// own socket, as two starts of the program would.

#include "app/SingleInstance.h"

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
#else
#include <windows.h>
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

// Wine's named pipes hold a write until the other end reads it; these tests run both ends on
// one thread, which waits for the write meanwhile. (Two copies of the program are two
// processes, each reading on its own: there a later start is answered at once.)
bool OneThreadPipesWait()
{
#ifdef Q_OS_WIN
    return ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
#else
    return false;
#endif
}
constexpr char kOneThreadPipes[] = "under Wine a named pipe's write waits for its reader, here on the same thread";

// Where QLocalServer keeps the socket of a name that is not a path.
QString SocketFile(const QString &key) { return QDir::tempPath() + QLatin1Char('/') + key; }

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
    QString Folder(const QString &name) const { return m_dir.filePath(name); }
};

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
    if (OneThreadPipesWait())
        QSKIP(kOneThreadPipes);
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
    if (OneThreadPipesWait())
        QSKIP(kOneThreadPipes);
    QFETCH(QByteArray, sent);
    QFETCH(int, raises);
    const QString key = TSingleInstance::KeyFor(Folder(QStringLiteral("requests")));
    TSingleInstance first(key);
    QSignalSpy raised(&first, &TSingleInstance::raiseRequested);
    QVERIFY(first.Claim());

    QLocalSocket stray;
    stray.connectToServer(key);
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
    if (OneThreadPipesWait())
        QSKIP(kOneThreadPipes);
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

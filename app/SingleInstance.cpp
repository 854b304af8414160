#include "app/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace {

// What a later start sends: one line, so that a stray connection to the name raises nothing.
constexpr char kRaise[] = "mavoexam raise\n";
// How long a later start waits for the running copy's socket to take its connection and its
// line; the running copy's own event loop plays no part in either.
constexpr int kWaitMs = 3000;

// Who runs the program, by the system's account, not by HOME (which a learner's scripts and the
// tests move).
QByteArray UserId()
{
#ifdef Q_OS_UNIX
    return QByteArray::number(qulonglong(::getuid()));
#else
    return qEnvironmentVariable("USERDOMAIN").toUtf8() + '\\' + qEnvironmentVariable("USERNAME").toUtf8();
#endif
}

// The folder's path as the system resolves it. A folder not made yet (the data folder before the
// first start) is taken as its nearest existing parent, resolved, with the rest of the path.
QString ResolvedFolder(const QString &dir)
{
    QString path = QDir::cleanPath(QFileInfo(dir).absoluteFilePath());
    QStringList rest;
    for (;;) {
        const QString resolved = QFileInfo(path).canonicalFilePath();
        if (!resolved.isEmpty()) {
            rest.prepend(resolved);
            return QDir::cleanPath(rest.join(QLatin1Char('/')));
        }
        const int cut = path.lastIndexOf(QLatin1Char('/'));
        if (cut <= 0)
            return QDir::cleanPath(QFileInfo(dir).absoluteFilePath());
        rest.prepend(path.mid(cut + 1));
        path.truncate(cut);
    }
}

#ifdef Q_OS_UNIX
// A folder that only this user may enter: theirs, and no bits for the group or others. With
// `follow`, a link to such a folder counts as the folder (a runtime folder the session names);
// without, a link is refused (the folder this program makes in the shared temporary folder).
bool PrivateFolder(const QByteArray &path, bool follow)
{
    struct stat st {};
    if ((follow ? ::stat(path.constData(), &st) : ::lstat(path.constData(), &st)) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

// Whether a socket of the program's can be made in the folder: the whole path of its socket
// has to fit the address of a Unix socket.
bool RoomForSocket(const QByteArray &folder)
{
    constexpr qsizetype kKeyLength = 1 + 9 + 32; // "/mavoexam-" and the digest
    return folder.size() + kKeyLength < qsizetype(sizeof(sockaddr_un::sun_path));
}
#endif

} // namespace

QString TSingleInstance::SocketFolder()
{
#ifdef Q_OS_UNIX
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (runtime.startsWith('/') && RoomForSocket(runtime) && PrivateFolder(runtime, true))
        return QFile::decodeName(runtime);
    const QByteArray own = QFile::encodeName(QDir::tempPath()) + "/mavoexam-" + QByteArray::number(qulonglong(::geteuid()));
    if (!RoomForSocket(own))
        return {};
    if (::mkdir(own.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    return PrivateFolder(own, false) ? QFile::decodeName(own) : QString();
#else
    // Windows: a named pipe, which Qt opens to this user only; no folder is involved.
    return {};
#endif
}

QString TSingleInstance::KeyFor(const QString &dataDir)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(UserId());
    hash.addData(QByteArrayView("\n", 1));
    hash.addData(ResolvedFolder(dataDir).toUtf8());
    // Short, for the length that a socket's path may have.
    return QStringLiteral("mavoexam-") + QString::fromLatin1(hash.result().toHex().left(32));
}

TSingleInstance::TSingleInstance(const QString &key, QObject *parent) : QObject(parent), m_key(key)
{
#ifdef Q_OS_UNIX
    const QString folder = SocketFolder();
    if (!folder.isEmpty())
        m_serverName = folder + QLatin1Char('/') + key;
#else
    m_serverName = key;
#endif
}

TSingleInstance::~TSingleInstance() = default;

bool TSingleInstance::Claim()
{
    // No private place for the socket: this copy goes on alone, the history's lock its guard.
    if (m_serverName.isEmpty())
        return true;
    if (AskRunning())
        return false;
    if (Listen())
        return true;
    // The name is taken: by a copy started at the same moment, which answers now, or by the
    // socket file of a copy that was killed, which nothing answers and which goes.
    if (AskRunning())
        return false;
    QLocalServer::removeServer(m_serverName);
    // Should the socket still not be made, this copy goes on alone.
    Listen();
    return true;
}

bool TSingleInstance::Listening() const { return m_server && m_server->isListening(); }

bool TSingleInstance::AskRunning()
{
    QLocalSocket socket;
    socket.connectToServer(m_serverName);
    if (!socket.waitForConnected(kWaitMs))
        return false;
    // Connected, the other copy is there: it shows itself when it reads the line.
    socket.write(kRaise, qint64(sizeof kRaise - 1));
    socket.waitForBytesWritten(kWaitMs);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(kWaitMs);
    return true;
}

bool TSingleInstance::Listen()
{
    auto *server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(m_serverName)) {
        delete server;
        return false;
    }
    delete m_server;
    m_server = server;
    connect(server, &QLocalServer::newConnection, this, &TSingleInstance::Accept);
    return true;
}

void TSingleInstance::Accept()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { Read(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        Read(socket);
    }
}

void TSingleInstance::Read(QLocalSocket *socket)
{
    if (!socket->canReadLine()) {
        // Not a start of this program: whatever it is, it is not kept waiting for.
        if (socket->bytesAvailable() > qint64(sizeof kRaise)) {
            socket->abort();
            socket->deleteLater();
        }
        return;
    }
    const QByteArray line = socket->readLine(qint64(sizeof kRaise));
    socket->abort();
    socket->deleteLater();
    if (line == QByteArrayView(kRaise, qsizetype(sizeof kRaise - 1)))
        emit raiseRequested();
}

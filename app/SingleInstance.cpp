#include "app/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

#ifdef Q_OS_UNIX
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

} // namespace

QString TSingleInstance::KeyFor(const QString &dataDir)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(UserId());
    hash.addData(QByteArrayView("\n", 1));
    hash.addData(ResolvedFolder(dataDir).toUtf8());
    // Short, for the length that a socket's path may have.
    return QStringLiteral("mavoexam-") + QString::fromLatin1(hash.result().toHex().left(32));
}

TSingleInstance::TSingleInstance(const QString &key, QObject *parent) : QObject(parent), m_key(key) {}

TSingleInstance::~TSingleInstance() = default;

bool TSingleInstance::Claim()
{
    if (AskRunning())
        return false;
    if (Listen())
        return true;
    // The name is taken: by a copy started at the same moment, which answers now, or by the
    // socket file of a copy that was killed, which nothing answers and which goes.
    if (AskRunning())
        return false;
    QLocalServer::removeServer(m_key);
    // Should the socket still not be made, this copy goes on alone.
    Listen();
    return true;
}

bool TSingleInstance::Listening() const { return m_server && m_server->isListening(); }

bool TSingleInstance::AskRunning()
{
    QLocalSocket socket;
    socket.connectToServer(m_key);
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
    if (!server->listen(m_key)) {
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

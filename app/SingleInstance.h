#pragma once
// One copy of the trainer per learner and data folder. The first start listens on a local socket
// whose name comes from the user and the data folder; a later start on the same ones finds it,
// asks it to bring its window forward, and ends without a window of its own. Another data folder
// (another login of a driving school, another account) gives another name, and its own copy.
// The history's lock stays the guard underneath, for whatever slips past this one.
//
// On Unix the socket lives in the user's private runtime folder (XDG_RUNTIME_DIR), or, where
// none is set, in a folder of the user's own under the temporary folder, which nobody else can
// enter; it is removed when the program ends.

#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

class TSingleInstance : public QObject {
    Q_OBJECT
public:
    // The socket's name for this user and data folder: the same for every spelling of the
    // folder's path (links, "..", a trailing slash), even before the folder exists.
    static QString KeyFor(const QString &dataDir);

    // The folder the sockets live in: XDG_RUNTIME_DIR when it is a folder of this user's that
    // nobody else may enter, else "mavoexam-<uid>" in the temporary folder, made so; empty when
    // neither is private (someone else made the latter first), and the copy then goes on alone.
    static QString SocketFolder();

    explicit TSingleInstance(const QString &key, QObject *parent = nullptr);
    ~TSingleInstance() override;
    TSingleInstance(const TSingleInstance &) = delete;
    TSingleInstance &operator=(const TSingleInstance &) = delete;

    // True when this is the only copy on the key: from then on it listens for later starts
    // (or, when the socket cannot be made at all, goes on alone). False when another copy is
    // listening on the key; it has been asked to show itself and this one should end.
    // A socket file left behind by a copy that was killed is taken over.
    bool Claim();

    // True while this copy listens for later starts.
    bool Listening() const;

    const QString &Key() const { return m_key; }
    // Where the socket is: a path in SocketFolder() on Unix; empty when there is none.
    const QString &ServerName() const { return m_serverName; }

signals:
    // A later start asked this copy to bring its window forward.
    void raiseRequested();

private:
    bool AskRunning();
    bool Listen();
    void Accept();
    void Read(QLocalSocket *socket);

    QString m_key;
    QString m_serverName;
    QLocalServer *m_server = nullptr;
};

#pragma once
// Sends a learner's answers and finished tests to the school's server, and brings the answers
// the learner gave on other computers into the local record, on a thread of its own with a
// connection of its own: the screens never wait for the network.
//
// What is to be sent is kept in the local answer record (TAnswerRecord in school mode): every
// answer and test has a uuid and a mark "not yet sent", written in the same transaction as the
// answer. The worker sends in batches through the server's functions (mavo.send_answers …: a
// batch sent twice after a cut adds nothing), marks sent only the rows the server says it holds
// for this login, then fetches what other devices sent. A statement that waits for the server
// longer than its limit is cut, and so is the one under way when the program ends: the batch
// goes again next time. When the
// server cannot be reached it tries again after 2, 4, 8 … up to 120 seconds, and at once when
// Poke says there is something new.

#include "school/SchoolConnection.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

class QThread;
class TSchoolSyncWorker;

class TSchoolSync : public QObject {
    Q_OBJECT
public:
    // dataDir: the login's own data folder (its answer record); login: the learner's.
    TSchoolSync(QString dataDir, TSchoolLogin login, QObject *parent = nullptr);
    ~TSchoolSync() override; // stops the worker, giving up a batch under way

    // Starts the worker: it sends what is pending at once.
    void Start();
    // Something new was recorded: send it soon. Any thread.
    void Poke();
    // Whether the last attempt reached the server.
    bool Connected() const { return m_connected.load(); }

    // Tries the login against the server (a connection opened and closed): blocks, so run it
    // off the GUI thread. No error: the login and password are right.
    static TSchoolError CheckLogin(const TSchoolLogin &login);

    // For tests: one round of work (send what is pending, then fetch) on the caller's thread,
    // with a connection of its own; the error of the round, if any.
    // How long one statement may wait for the server before the connection is cut and the
    // batch given up (45 s; the tests make it shorter).
    static void SetStatementLimit(int ms);

    static TSchoolError RunOnce(const QString &dataDir, const TSchoolLogin &login, int *sent = nullptr,
                                int *fetched = nullptr);

signals:
    // After each attempt, on the thread that made this object: reachable or not, and why not.
    void stateChanged(bool connected, const QString &problem);
    // Answers from other devices were added to the local record.
    void received(int answers);

private:
    std::unique_ptr<QThread> m_thread;
    TSchoolSyncWorker *m_worker = nullptr;
    std::atomic<bool> m_connected{false};
    QString m_dataDir;
    TSchoolLogin m_login;
};

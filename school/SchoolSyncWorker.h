#pragma once
// The worker of TSchoolSync (school/SchoolSync.h), on the thread that sends: its own connection
// to the server, its own connection to the answer record, the timer of its next round.

#include "records/SchoolOutbox.h"
#include "school/SchoolConnection.h"

#include <QByteArray>
#include <QObject>
#include <QSet>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

class QTimer;

// Cuts a connection whose statement runs too long (a server that stopped answering, a table
// locked): its socket is shut down from a thread of its own, so that the call waiting in libpq
// returns with an error at once. Cut() does the same at any time, from any thread.
class TSchoolWatchdog {
public:
    TSchoolWatchdog();
    ~TSchoolWatchdog();
    TSchoolWatchdog(const TSchoolWatchdog &) = delete;
    TSchoolWatchdog &operator=(const TSchoolWatchdog &) = delete;
    // The connection to watch (opened), or none (before it is closed).
    void Watch(const QSqlDatabase &database);
    void Forget();
    // A statement begins: cut when it has not ended within the limit. Ended: no limit.
    void Begin();
    void Ended();
    void Cut();
    // How long a statement may run before the connection is cut (for the tests: shorter).
    static void SetLimit(std::chrono::milliseconds limit);

private:
    void Run();
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_socket = -1;
    bool m_armed = false;
    bool m_stop = false;
    std::chrono::steady_clock::time_point m_deadline;
    std::thread m_thread;
};

class TSchoolSyncWorker : public QObject {
    Q_OBJECT
public:
    TSchoolSyncWorker(QString dataDir, TSchoolLogin login);
    ~TSchoolSyncWorker() override;

public slots:
    // On the worker's thread: makes the timer and runs the first round.
    void Begin();
    // Something new was recorded: a round now, unless the server is known to be away (then the
    // next try waits for its time).
    void Poked();
    // One round: connect if need be, send, bring; then the next round's time.
    void Work();
    // Closes everything, on the worker's thread, before it ends.
    void End();

public:
    // Any thread: the statement under way (if any) fails at once.
    void Cut() { m_watchdog.Cut(); }

signals:
    void state(bool connected, const QString &problem);
    void received(int answers);

private:
    QString m_dataDir;
    TSchoolLogin m_login;
    QString m_connection;
    std::unique_ptr<TSchoolOutbox> m_outbox;
    QSet<QByteArray> m_touched;
    QTimer *m_timer = nullptr;
    bool m_open = false;
    bool m_connected = false;
    int m_retryMs;
    TSchoolWatchdog m_watchdog;
};

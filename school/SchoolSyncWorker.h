#pragma once
// The worker of TSchoolSync (school/SchoolSync.h), on the thread that sends: its own connection
// to the server, its own connection to the answer record, the timer of its next round.

#include "records/SchoolOutbox.h"
#include "school/SchoolConnection.h"

#include <QByteArray>
#include <QObject>
#include <QSet>
#include <QString>

#include <memory>

class QTimer;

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
};

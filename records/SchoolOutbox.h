#pragma once
// The school edition's part of the answer record (mavoanswers.sqlite in the login's own folder):
// every answer and finished test with a uuid and a mark "not yet sent", until the school's
// server has it; and the answers the learner gave on other computers, brought from the server.
// Its tables are made only when the trainer runs for a school; the record's schema version is
// not changed by them, and clearing the history leaves them (what is not yet sent is still sent;
// what was brought is not brought again).
//
//   school_answers(uuid BLOB PRIMARY KEY, question BLOB, right INTEGER, answered_at INTEGER,
//                  mode INTEGER, device BLOB, sent INTEGER)   every answer of the login known here
//   school_tests(uuid BLOB PRIMARY KEY, started_at INTEGER, finished_at INTEGER, mode INTEGER,
//                status INTEGER, answered INTEGER, right_answers INTEGER, card INTEGER,
//                category INTEGER, sent INTEGER)             every finished test of this computer
//   school_state(name TEXT PRIMARY KEY, value)               this computer's device uuid, how
//                                                            far the server's rows were read
// Times are milliseconds since 1970-01-01 00:00 UTC; uuids and devices their 16 bytes.

#include <QByteArray>
#include <QSqlError>
#include <QString>
#include <QVector>
#include <QtGlobal>

class QSqlDatabase;

struct TSchoolAnswer {
    QByteArray Id; // uuid, 16 bytes
    QByteArray Question;
    bool Right = false;
    qint64 AtMs = 0;
    qint32 Mode = 0;
    QByteArray Device; // uuid, 16 bytes
};

struct TSchoolTest {
    QByteArray Id;
    qint64 StartedMs = 0;
    qint64 FinishedMs = 0;
    qint32 Mode = 0;
    qint32 Status = 0;
    qint32 Answered = 0;
    qint32 Right = 0;
    qint32 Card = 0;     // 0: none (not an exam)
    qint32 Category = 0; // 0: none, or several categories
};

namespace SchoolOutbox {

// Makes the tables when missing.
QSqlError MakeTables(QSqlDatabase &database);
// In the caller's transaction: this computer's answer, not yet sent.
QSqlError AddAnswer(QSqlDatabase &database, const QByteArray &question, bool right, qint64 atMs, qint32 mode);
// A finished test, not yet sent (a transaction of its own).
QSqlError AddTest(QSqlDatabase &database, TSchoolTest test);

} // namespace SchoolOutbox

// The same tables through a connection of its own, for the thread that sends: any thread, one
// object per thread.
class TSchoolOutbox {
public:
    // dataDir: the folder of the answer record.
    explicit TSchoolOutbox(const QString &dataDir);
    ~TSchoolOutbox();
    TSchoolOutbox(const TSchoolOutbox &) = delete;
    TSchoolOutbox &operator=(const TSchoolOutbox &) = delete;

    // Opens the record (made with its tables when missing); false, with Problem(), when it
    // cannot be used.
    bool Open();
    QString Problem() const { return m_problem; }

    // This computer's device uuid for this login, made on first use.
    QByteArray Device();
    // Up to limit answers (tests) not yet sent, oldest first.
    QVector<TSchoolAnswer> PendingAnswers(int limit);
    QVector<TSchoolTest> PendingTests(int limit);
    qint64 PendingCount();
    // Marks these as sent; false when the record cannot be written (they are sent again later,
    // which the server ignores).
    bool MarkSent(const QVector<QByteArray> &answers, const QVector<QByteArray> &tests);

    // How far the server's rows were read: the server's received_at of the last row brought, in
    // microseconds since 1970 (0: none yet).
    qint64 ReadUpTo();
    bool SetReadUpTo(qint64 microseconds);
    // Adds answers from the server that are not here yet: to school_answers, and to the answers
    // of the record in the order they were given, so that the open mistakes and the memory of
    // each question follow the time of its answers whichever computer gave them. The number
    // added, or -1 when the record cannot be written (nothing is added then).
    int Merge(const QVector<TSchoolAnswer> &answers);

private:
    QSqlDatabase Database() const;
    bool Failed(const QSqlError &error);
    QString m_path;
    QString m_connection;
    QString m_problem;
    bool m_open = false;
};

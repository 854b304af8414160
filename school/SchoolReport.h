#pragma once
// What the school's reports read from its server: a row of figures per learner, and one
// learner's whole record (the portfolio). The figures come from the tables the server keeps
// summed up — mavo.progress (a row per learner and question), mavo.tests (a row per test) and
// mavo.summary (each learner's memories of the memory model in one row, which the server keeps
// from mavo.memory as they arrive) — so that a report of every learner never reads the answers
// one by one nor gathers every memory; only a portfolio reads one learner's answers, for the
// answers per day.
//
// The chance of passing today is the trainer's own (Readiness::Summarise over the memories of
// the bank's questions), so that the instructor sees the figure the learner sees.

#include "exam/Readiness.h"
#include "records/AnswerRecord.h"
#include "school/SchoolConnection.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QVector>

#include <optional>

class TExamBank;

namespace SchoolReport {

// The bank the figures are measured against: the questions seen, the open mistakes and the
// chance of passing count its questions alone. Holds the bank by reference.
class TReportBank {
public:
    // keys: QuestionKeys of the bank, by position.
    TReportBank(const TExamBank &bank, QVector<QByteArray> keys);
    const TExamBank &Bank() const { return m_bank; }
    const QVector<QByteArray> &Keys() const { return m_keys; }
    const Readiness::TModel &Model() const { return m_model; }
    // The keys once each, as lower-case hex in an array literal ("{ab01…,…}"), for the server.
    const QString &KeyArray() const { return m_keyArray; }
    // The keys once each, in the order of KeyArray.
    const QVector<QByteArray> &Distinct() const { return m_distinct; }
    bool Has(const QByteArray &key) const { return m_set.contains(key); }

private:
    const TExamBank &m_bank;
    QVector<QByteArray> m_keys;
    QVector<QByteArray> m_distinct;
    QSet<QByteArray> m_set;
    QString m_keyArray;
    Readiness::TModel m_model;
};

// Which learners: everyone, one group, or one login (both: the login, if in that group).
struct TFilter {
    std::optional<QString> Group;
    std::optional<QString> Login;
};

// The figures of one learner.
struct TLearnerRow {
    QString Login;
    QString Name;
    QString Group;
    bool Active = true;
    QDateTime Registered;
    qint64 Answers = 0; // every answer given
    qint64 Right = 0;
    qint32 Seen = 0;         // questions answered at least once (of the bank's, with a bank; a
                             // question found twice in the bank counts once)
    qint32 OpenMistakes = 0; // of those, the ones whose last answer is wrong
    qint32 ExamsPassed = 0;
    qint32 ExamsFailed = 0;  // three errors, time out, or continued after either
    qint32 ChecksPassed = 0; // knowledge checks
    qint32 ChecksFailed = 0;
    QDateTime LastActivity; // the latest answer or finished test; null when none
    // The chance of passing the exam today under each rule; -1 without a bank or when the bank
    // has no ticket the exam can draw.
    double PassThreeErrors = -1;
    double PassAddedQuestions = -1;
};

// One learner's test, as sent by the trainer.
struct TTestRow {
    QDateTime Started;
    QDateTime Finished;
    qint32 Mode = 0;   // TTestMode
    qint32 Status = 0; // TExamStatus
    qint32 Answered = 0;
    qint32 Right = 0;
    qint32 Card = -1;     // the ticket's number, -1 when none
    qint32 Category = -1; // the category's number, -1 when none
};

// One category of the bank, for one learner.
struct TCategoryRow {
    QString Name;
    qint32 Questions = 0;
    qint32 Seen = 0;
    qint64 Answers = 0;
    qint64 Right = 0;
    // As the trainer's statistics count them (Readiness::TCategoryCounts).
    qint32 Known = 0;
    qint32 Due = 0;
    qint32 Open = 0;
    qint32 Never = 0;
};

struct TPortfolio {
    TLearnerRow Learner;
    QString Database;                 // the school's database, as "name on server"
    QVector<TDayAnswers> Days;        // oldest first
    QVector<TTestRow> Tests;          // by start, oldest first
    QVector<TCategoryRow> Categories; // in the bank's order; empty without a bank
    QString NextStep;                 // the trainer's advice of what to repeat; empty without a bank
};

// Figures of the learners the filter lets through, by group, name and login. nowMs: the time
// the chance of passing is computed for. One snapshot of the server's tables.
TSchoolError Learners(QSqlDatabase &database, const TFilter &filter, const TReportBank *bank, qint64 nowMs,
                      QVector<TLearnerRow> &rows);

// The answers per day of one learner; a day is counted in local time with the offset from UTC
// given (ms), as the trainer's statistics count it.
TSchoolError Days(QSqlDatabase &database, const QString &login, qint64 utcOffsetMs, QVector<TDayAnswers> &days);

// Everything a portfolio shows of one learner. A login that is no learner is refused
// ("Такого ученика нет").
TSchoolError Portfolio(QSqlDatabase &database, const QString &login, const TReportBank *bank, qint64 nowMs,
                       qint64 utcOffsetMs, TPortfolio &portfolio);

// «Экзамен», «Проверка знаний», … and «сдан», «три ошибки», …: a test as the portfolio names it.
QString ModeText(qint32 mode);
QString StatusText(qint32 status);
// Whether a finished test's status counts as passed, as failed, or neither (aborted).
bool IsPassed(qint32 status);
bool IsFailed(qint32 status);

} // namespace SchoolReport

#pragma once
// The record of every answer given, for the work on mistakes ("Работа над ошибками"): one row
// per answer in an SQLite file beside the history files (mavoanswers.sqlite), each question
// known by a hash of its texts rather than by its place in the bank, so that the record
// survives a re-ordered or updated bank and an identical question of another bank shares it.

#include "core/TestMode.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVector>
#include <QtGlobal>

#include <functional>

class QRandomGenerator;
class QSqlDatabase;
class QSqlError;
class TExamBank;
struct TQuestion;

// The mode an answer was given in is kept by its number (TTestMode); answers recorded before the
// mode was kept (schema version 1) read as 0.

// The key of a question: SHA-256 (32 bytes) over its text and its answers' texts, in order,
// each as UTF-8 with its length in front. Neither the id, the category, the card, the right
// answer nor the comment is hashed.
QByteArray QuestionKey(const TQuestion &question);

// What the record says of one question. An open mistake: answered wrong, and not answered
// right since its last wrong answer.
struct TQuestionState {
    bool EverRight = false;
    bool OpenMistake = false;
    int Answers = 0;
};

class TAnswerRecord {
public:
    // dataDir: the history folder; the file is made there on first use.
    explicit TAnswerRecord(QString dataDir);
    ~TAnswerRecord();
    TAnswerRecord(const TAnswerRecord &) = delete;
    TAnswerRecord &operator=(const TAnswerRecord &) = delete;

    // "mavoanswers.sqlite": not "*.mav", which the history's save takes for its own.
    static QString FileName();
    QString FilePath() const;
    // The schema this program writes, kept in the file as PRAGMA user_version.
    static constexpr int SchemaVersion = 2;

    // Records one answer in a transaction of its own; false when the record cannot be written
    // (the problem is kept for TakeProblem). The file is opened, made or upgraded on first use.
    bool Record(const QByteArray &key, bool right, TTestMode mode,
                const QDateTime &when = QDateTime::currentDateTimeUtc());
    // The state of each recorded question, by key, in the order the answers were recorded;
    // empty when the record cannot be read.
    QHash<QByteArray, TQuestionState> States();
    // Forgets every answer (the learner cleared the history). A file that cannot be used
    // (damaged, of a newer version, written full) is removed and made afresh on next use;
    // false when the answers could not be forgotten (another copy holds the file, or it is
    // no file at all).
    bool Clear();

    // One message in Russian the first time something went wrong (the file cannot be opened,
    // another copy holds it, it is damaged, the disk is full), then empty: the caller shows it
    // once. The .mav history is never touched by the record.
    QString TakeProblem();
    // False once something went wrong: every later call returns at once, without waiting,
    // until Clear makes the record usable again.
    bool Usable() const { return !m_failed; }

    // How long a write waits for another copy of the program to finish its own (1.5 s).
    void SetBusyTimeout(int milliseconds) { m_busyTimeoutMs = milliseconds; }
    // For tests: run on the connection each time it is opened, before the schema is looked at.
    std::function<void(QSqlDatabase &database)> AfterOpen;

private:
    enum class TFailure { None, NoDriver, CannotOpen, Locked, Corrupt, Full, Newer, Other };
    bool Open();
    bool Insert(const QByteArray &key, bool right, TTestMode mode, const QDateTime &when);
    QHash<QByteArray, TQuestionState> Read();
    bool Prepare(QSqlDatabase &database);
    void Close();
    bool Fail(TFailure failure, const QString &detail);
    bool FailWith(const QSqlError &error);

    QString m_dir;
    QString m_connection;  // the name of this object's own connection
    int m_busyTimeoutMs = 1500;
    bool m_open = false;
    bool m_failed = false;
    TFailure m_failure = TFailure::None;
    bool m_problemTold = false;  // a problem was handed to TakeProblem since the last Clear
    QString m_problem;
};

// The key of each question of the bank, by position: worth keeping while the bank is loaded,
// since hashing every question takes a few milliseconds.
QVector<QByteArray> QuestionKeys(const TExamBank &bank);

// Positions in bank.Questions of the questions that are open mistakes, in bank order; a text
// found at two positions gives both. keys: QuestionKeys(bank).
QVector<qint32> OpenMistakeQuestions(const TExamBank &bank, const QHash<QByteArray, TQuestionState> &states);
QVector<qint32> OpenMistakeQuestions(const QVector<QByteArray> &keys, const QHash<QByteArray, TQuestionState> &states);

// The record over one category of the bank, for the selection screen's tool tip. A question
// answered right once and wrong after counts as both EverRight and OpenMistakes.
struct TCategoryProgress {
    qint32 Id = 0;
    qint32 Questions = 0;
    qint32 EverRight = 0;     // answered right at least once
    qint32 NeverAnswered = 0;
    qint32 OpenMistakes = 0;
};
// One entry per category of the bank, in the bank's order. keys: QuestionKeys(bank).
QVector<TCategoryProgress> CategoryProgress(const TExamBank &bank, const QHash<QByteArray, TQuestionState> &states);
QVector<TCategoryProgress> CategoryProgress(const TExamBank &bank, const QVector<QByteArray> &keys,
                                            const QHash<QByteArray, TQuestionState> &states);

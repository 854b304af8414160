#pragma once
// The record of every answer as the screens use it: the running test writes each answer into
// it, the selection screen asks it for the open mistakes and the progress per category, the
// history screen clears it. Wraps the SQLite record (TAnswerRecord) for one question bank,
// whose question keys it makes once, on first use: then too the answers recorded before the
// picture was part of the key move to their questions of this bank (TAnswerRecord::MoveTextKeyed).

#include "records/AnswerRecord.h"
#include "records/HistoryFiles.h"

#include <QHash>
#include <QString>
#include <QVector>

class TBankFolder;
class TExamBank;
struct TQuestion;

// What the running test needs of it.
class IAnswerLog {
public:
    virtual ~IAnswerLog() = default;
    // Records an answer as it is given, with the mode of its test. Returns
    // a message for the learner the first time the record cannot be kept, else an empty text.
    virtual QString Record(const TQuestion &question, bool right, TTestMode mode) = 0;
    // How many open mistakes (answered wrong and not right since) the bank has.
    virtual qint32 OpenMistakes() = 0;
    // Keeps which rule of the exam with added questions failed the test that started at
    // startedAt, for the history's header of that test.
    virtual void NoteFailRule(double startedAt, TFailRule rule) = 0;
    // A test (knowledge check or exam) has ended with this result and is stored in the history;
    // for a school, it is kept to be sent.
    virtual void NoteTest(const TResultRecord &test, TTestMode mode) { Q_UNUSED(test) Q_UNUSED(mode) }
};

class TAnswerLog : public IAnswerLog {
public:
    // folder: the bank's folder, whose pictures are part of the questions' keys.
    TAnswerLog(const TExamBank &bank, const TBankFolder &folder, const QString &dataDir);

    QString Record(const TQuestion &question, bool right, TTestMode mode) override;
    qint32 OpenMistakes() override;
    void NoteFailRule(double startedAt, TFailRule rule) override;
    void NoteTest(const TResultRecord &test, TTestMode mode) override;
    // The kept rules, by the bits of their tests' StartedAt.
    QHash<quint64, TFailRule> FailRules() { return m_record.FailRules(); }

    // Positions in Questions of the bank's open mistakes.
    QVector<qint32> OpenMistakeQuestions();
    // Per category of the bank (in list order): how many answered right at least once, never
    // answered, open mistakes.
    QVector<TCategoryProgress> Progress();
    // Forgets every answer (the learner cleared the history).
    bool Clear();
    // A message for the learner, once, when the record could not be read or written.
    QString TakeProblem() { return m_record.TakeProblem(); }

    TAnswerRecord &Store() { return m_record; }
    // The key of each question of the bank, by position, made on first use.
    const QVector<QByteArray> &Keys();

private:

    const TExamBank &m_bank;
    const TBankFolder &m_folder;
    TAnswerRecord m_record;
    QVector<QByteArray> m_keys;
    qsizetype m_keyedQuestions = -1; // the bank's size when the keys were made
};

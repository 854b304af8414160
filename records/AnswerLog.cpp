#include "records/AnswerLog.h"

#include "bank/ExamBank.h"

TAnswerLog::TAnswerLog(const TExamBank &bank, const QString &dataDir) : m_bank(bank), m_record(dataDir)
{
}

const QVector<QByteArray> &TAnswerLog::Keys()
{
    // The bank is read once, at start-up, after this object is made: the keys are made on first
    // use.
    if (m_keyedQuestions != m_bank.Questions.size()) {
        m_keys = QuestionKeys(m_bank);
        m_keyedQuestions = m_bank.Questions.size();
    }
    return m_keys;
}

QString TAnswerLog::Record(const TQuestion &question, bool right, TTestMode mode)
{
    m_record.Record(QuestionKey(question), right, mode);
    return m_record.TakeProblem();
}

qint32 TAnswerLog::OpenMistakes()
{
    return static_cast<qint32>(OpenMistakeQuestions().size());
}

QVector<qint32> TAnswerLog::OpenMistakeQuestions()
{
    return ::OpenMistakeQuestions(Keys(), m_record.States());
}

QVector<TCategoryProgress> TAnswerLog::Progress()
{
    return CategoryProgress(m_bank, Keys(), m_record.States());
}

bool TAnswerLog::Clear()
{
    return m_record.Clear();
}

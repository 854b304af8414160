#include "records/AnswerLog.h"

#include "bank/BankFolder.h"
#include "bank/ExamBank.h"
#include "core/OleDate.h"
#include "records/SchoolOutbox.h"

#include <QDateTime>

TAnswerLog::TAnswerLog(const TExamBank &bank, const TBankFolder &folder, const QString &dataDir)
    : m_bank(bank), m_folder(folder), m_record(dataDir)
{
}

const QVector<QByteArray> &TAnswerLog::Keys()
{
    // The bank is read once, at start-up, after this object is made: the keys are made on first
    // use, with the pictures' digests the record keeps.
    if (m_keyedQuestions != m_bank.Questions.size()) {
        QStringList pictures;
        pictures.reserve(m_bank.Questions.size());
        for (const TQuestion &question : m_bank.Questions)
            pictures.append(m_folder.PictureFile(question.Id));
        m_keys = QuestionKeys(m_bank, m_record.PictureDigests(pictures));
        m_keyedQuestions = m_bank.Questions.size();
        m_record.MoveTextKeyed(m_bank, m_keys);
    }
    return m_keys;
}

QString TAnswerLog::Record(const TQuestion &question, bool right, TTestMode mode)
{
    m_record.Record(QuestionKey(question, m_folder), right, mode);
    return m_record.TakeProblem();
}

void TAnswerLog::NoteFailRule(double startedAt, TFailRule rule)
{
    m_record.NoteFailRule(startedAt, rule);
}

void TAnswerLog::NoteTest(const TResultRecord &test, TTestMode mode)
{
    if (!m_record.School())
        return;
    TSchoolTest kept;
    // The history keeps the start as local time in an OLE Automation date.
    const QDateTime started(OleDateEpoch(), QTime(0, 0));
    kept.StartedMs = started.addMSecs(qint64(test.StartedAt * double(TAnswerRecord::MsPerDay))).toMSecsSinceEpoch();
    kept.FinishedMs = QDateTime::currentMSecsSinceEpoch();
    kept.Mode = qint32(mode);
    kept.Status = test.Status;
    kept.Answered = test.AnsweredCount;
    kept.Right = test.CorrectCount;
    if (test.CardResults.size() == 1)
        kept.Card = test.CardResults.constFirst().Id;
    if (test.CategoryResults.size() == 1)
        kept.Category = test.CategoryResults.constFirst().Id;
    m_record.RecordTest(kept);
}

qint32 TAnswerLog::OpenMistakes()
{
    return static_cast<qint32>(OpenMistakeQuestions().size());
}

QVector<qint32> TAnswerLog::OpenMistakeQuestions()
{
    // The keys first: making them may move answers, which the states must show.
    const QVector<QByteArray> &keys = Keys();
    return ::OpenMistakeQuestions(keys, m_record.States(keys));
}

QVector<TCategoryProgress> TAnswerLog::Progress()
{
    const QVector<QByteArray> &keys = Keys();
    return CategoryProgress(m_bank, keys, m_record.States(keys));
}

bool TAnswerLog::Clear()
{
    return m_record.Clear();
}

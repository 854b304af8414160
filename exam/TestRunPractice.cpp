#include "exam/TestRun.h"

#include "bank/ExamBank.h"
#include "core/Boxes.h"
#include "exam/Study.h"
#include "exam/TestPlan.h"

#include <QDateTime>

// The running test's practice: the work on mistakes and the learning modes, which have no
// verdict and end with their result and the offer of a review.

namespace {
const QString kReviewQuestion = QStringLiteral("Посмотреть разбор ответов?");
} // namespace

bool TTestRun::Practice() const
{
    return IsPractice(m_plan.TestMode);
}

qint32 TTestRun::StripPlace(qint32 questionNo) const
{
    return Practice() ? (questionNo - 1) % StripPlaces : questionNo - 1;
}

void TTestRun::MoveOn()
{
    if (CurrentQuestionNo < QuestionTotal()) {
        ++CurrentQuestionNo;
        // A new block of twenty starts with an empty strip.
        if (StripPlace(CurrentQuestionNo) == 0)
            AnswerMarks.fill(TAnswerMark{});
        ShowQuestion();
    } else {
        EndTest();
    }
}

void TTestRun::EndPractice()
{
    // Not one of the stored tests: the history is left as it is; its result, the review of its
    // answers when the learner wants it, then the selection screen.
    if (m_plan.TestMode == TTestMode::Mistakes) {
        const qint32 left = m_answerLog ? m_answerLog->OpenMistakes() : 0;
        m_boxes.ShowMessage(PracticeResultText(AnswersGiven - WrongAnswers, AnswersGiven, left));
    } else {
        m_boxes.ShowMessage(StudyResultText());
    }
    // A ticket with hints answered to its last question counts as a result of that ticket.
    if (m_plan.TestMode == TTestMode::TicketHint && m_study && !m_questions.isEmpty()
        && AnswersGiven == m_questions.size()) {
        const qint32 first = m_questions.constFirst();
        if (first >= 0 && first < m_bank.Questions.size())
            m_study->TicketFinished(TicketResults::HintAttempt(m_bank.Questions[first].CardId, AnswersGiven, WrongAnswers,
                                                               QDateTime::currentMSecsSinceEpoch()));
    }
    if (!Review.isEmpty() && m_screen && m_boxes.AskYesNo(kReviewQuestion) == mrYes)
        m_screen->ShowReview();
    if (m_screen)
        m_screen->LeaveToSelection();
}

QString TTestRun::StudyResultText() const
{
    const qint32 right = AnswersGiven - WrongAnswers;
    if (m_plan.TestMode == TTestMode::Marathon && m_plan.Marathon) {
        const TMarathonState &marathon = *m_plan.Marathon;
        const qint32 total = static_cast<qint32>(marathon.Order.size());
        if (marathon.Finished())
            return QStringLiteral("Марафон пройден: правильных ответов %1 из %2, ошибок %3.")
                .arg(total - marathon.Errors()).arg(total).arg(marathon.Errors());
        return QStringLiteral("Марафон остановлен: отвечено %1 из %2, ошибок %3. В следующий раз он продолжится с вопроса %4.")
            .arg(marathon.Position()).arg(total).arg(marathon.Errors()).arg(marathon.Position() + 1);
    }
    return QStringLiteral("Правильных ответов: %1 из %2.").arg(right).arg(AnswersGiven);
}

QString TTestRun::PracticeResultText(qint32 right, qint32 answered, qint32 openLeft)
{
    return QStringLiteral("Правильных ответов: %1 из %2. Осталось ошибок: %3.").arg(right).arg(answered).arg(openLeft);
}

qint32 TTestRun::QuestionIndexOnScreen() const
{
    return CurrentQuestionNo >= 1 && CurrentQuestionNo <= m_questions.size() ? m_questions[CurrentQuestionNo - 1] : -1;
}

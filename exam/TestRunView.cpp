// The running test's question as the testing screen shows it: the strip's places, the question's
// options in their shown order, its picture.

#include "exam/TestRun.h"

#include "bank/ExamBank.h"
#include "exam/Study.h"
#include "exam/TestPlan.h"

#include <QFileInfo>

namespace {
// How a place of the strip shows a question: on screen, not answered yet, right or wrong.
TStripState StripState(const TAnswerMark &mark, bool current)
{
    return current                     ? TStripState::Current
        : mark.QuestionIndex == -1     ? TStripState::New
        : mark.IsCorrect               ? TStripState::Passed
                                       : TStripState::Failed;
}

// The answers that the screen offers for a question.
QStringList ShownOptions(const TQuestion &question)
{
    QStringList options;
    for (int k = 0; k < MaxOptions && k < question.Answers.size(); ++k)
        options << ShownText(question.Answers[k], TBankFolder::MaxShownOptionChars);
    return options;
}

// The bank folder's pictures/<Id>.jpg when that file is there; empty otherwise.
QString PicturePath(const TBankFolder &folder, const TQuestion &question)
{
    const QString picture = folder.PictureFile(question.Id);
    return QFileInfo(picture).isFile() ? picture : QString();
}
} // namespace

TQuestionView TTestRun::BuildView() const
{
    TQuestionView v;
    // A practice longer than the strip shows the block of twenty that holds the question.
    const qint32 blockStart = Practice() ? CurrentQuestionNo - 1 - StripPlace(CurrentQuestionNo) : 0;
    if (Practice())
        v.StripInUse = static_cast<int>(qBound(qsizetype(1), m_questions.size() - blockStart, qsizetype(StripPlaces)));
    for (int n = 1; n <= StripPlaces; ++n)
        v.Strip[n - 1] = StripState(AnswerMarks[n - 1], blockStart + n == CurrentQuestionNo);
    if (const TQuestion *q = QuestionOnScreen()) {
        const QString card = q->CardId >= 1 && q->CardId <= m_bank.Cards.size()
                                 ? ShownText(m_bank.Cards[q->CardId - 1].Name, TBankFolder::MaxShownOptionChars)
                                 : QString();
        if (m_plan.TestMode == TTestMode::Exam && ExtraRules() && CurrentQuestionNo > StripPlaces) {
            // An added question, drawn from another ticket: named as added, with where it is from.
            v.InfoText = QStringLiteral("Дополнительный вопрос") + (card.isEmpty() ? QString() : QStringLiteral(" (из: ") + card + QLatin1Char(')'));
        } else if (m_plan.TestMode == TTestMode::Exam) {
            v.InfoText = card;
        } else if (m_plan.TestMode == TTestMode::TicketHint) {
            // The ticket on screen, and the question's category.
            v.InfoText = card;
            if (q->CategoryId >= 1 && q->CategoryId <= m_bank.Categories.size())
                v.InfoText += (card.isEmpty() ? QString() : QStringLiteral(" · ")) + QStringLiteral("Категория: ")
                    + ShownText(m_bank.Categories[q->CategoryId - 1].Name, TBankFolder::MaxShownOptionChars);
        } else {
            v.InfoText = QStringLiteral("Категория: ");
            if (q->CategoryId >= 1 && q->CategoryId <= m_bank.Categories.size())
                v.InfoText += ShownText(m_bank.Categories[q->CategoryId - 1].Name, TBankFolder::MaxShownOptionChars);
        }
        v.QuestionText = ShownText(q->Text, TBankFolder::MaxShownQuestionChars);
        v.Options = ShownOptions(*q);
        v.PicturePath = PicturePath(m_folder, *q);
    }
    if (const TQuestion *next = QuestionAt(CurrentQuestionNo + 1)) {
        v.NextPicturePath = PicturePath(m_folder, *next);
        v.NextQuestionText = ShownText(next->Text, TBankFolder::MaxShownQuestionChars);
        v.NextOptions = ShownOptions(*next);
    }
    for (qsizetype k = 0; k < AddedMarks.size(); ++k)
        v.Added << StripState(AddedMarks[k], StripPlaces + 1 + k == CurrentQuestionNo);
    if (ExamStatus == esInProgress && ExtraRules() && CurrentQuestionNo > StripPlaces) {
        v.ProcessText = StatusTexts[0] + QStringLiteral(": дополнительный вопрос ")
            + QString::number(CurrentQuestionNo - StripPlaces) + QStringLiteral(" из ")
            + QString::number(AddedMarks.size());
    } else if (ExamStatus == esInProgress && Practice() && m_plan.TestMode != TTestMode::Mistakes) {
        v.ProcessText = TStudy::ProgressText(CurrentQuestionNo, QuestionTotal(), WrongAnswers);
    } else if (ExamStatus == esInProgress) {
        v.ProcessText = StatusTexts[0] + QStringLiteral(": вопрос ") + QString::number(CurrentQuestionNo)
            + QStringLiteral(" из ") + QString::number(ExtraRules() ? StripPlaces : QuestionTotal());
    } else {
        v.ProcessText = ExamStatus >= 0 && ExamStatus < 7 ? StatusTexts[ExamStatus] : QString();
        v.WarningIcon = true;
    }
    v.CommentsChecked = m_plan.CommentErrors;
    return v;
}

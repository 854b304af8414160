/*
 * Runs one test or practice from its first question to its stored result. StartTest copies the
 * planned questions and resets the state, then ChooseOption and AnswerQuestion alternate until
 * EndTest closes the run. ExamStatus carries the verdict: errors, the clock or a cancel set it,
 * and CheckVerdict announces it and may let the learner go on. Ticks can arrive while a box is
 * open, so TBusy marks a step under way and a time-out met then waits in m_timeoutPending. An
 * answer bound for the answer log waits in m_pendingAnswer, so that the next question can be
 * painted first.
 */
#include "exam/TestRun.h"

#include "core/Boxes.h"
#include "core/OleDate.h"
#include "bank/ExamBank.h"
#include "exam/Draws.h"
#include "exam/Readiness.h"
#include "exam/Study.h"
#include "exam/TestPlan.h"
#include "records/HistoryStore.h"

#include <limits>
#include <utility>

namespace {
const QString kWrongAnswer = QStringLiteral("Вы дали неправильный ответ. ");
const QString kTestStopped = QStringLiteral("Тестирование окончено, экзамен не сдан.");
const QString kQuestionsOver = QStringLiteral("Вопросы закончились, экзамен не сдан.");
const QString kGoOnAfterErrors = QStringLiteral("Продолжить тестирование, несмотря на ошибки?");
const QString kGoOnAfterTimeout = QStringLiteral("Продолжить тестирование, несмотря на истекшее время?");
const QString kPracticeCancelQuestion =
    QStringLiteral("Закончить работу над ошибками? Ответы, которые Вы уже дали, сохранены.");
const QString kMarathonCancelQuestion =
    QStringLiteral("Остановить марафон? Вы сможете продолжить его с этого места, даже после перезапуска программы.");
const QString kStudyCancelQuestion = QStringLiteral("Закончить тренировку? Ответы, которые Вы уже дали, сохранены.");
const QString kCancelQuestion = QStringLiteral(
    "Вы уверены, что хотите преврать тестирование? Экзамен будет считаться не сданным.");

// Adds one to a tally without ever overflowing (tallies may come from files).
void Bump(qint32 &v)
{
    if (v < std::numeric_limits<qint32>::max())
        ++v;
}

// Finds the item by id or appends it, so items stand in the order their ids were first answered. A
// wrong and then a right answer for id 7 leave Answered 2 and Correct 1. The pointer is taken
// after the append, which may move the storage.
void Tally(QVector<TResultItem> &items, qint32 id, bool right)
{
    TResultItem *item = nullptr;
    for (TResultItem &it : items) {
        if (it.Id == id) {
            item = &it;
            break;
        }
    }
    if (!item) {
        items.append(TResultItem{id, 0, 0});
        item = &items.last();
    }
    Bump(item->Answered);
    if (right)
        Bump(item->Correct);
}
} // namespace

TTestRun::TTestRun(const TExamBank &bank, const TBankFolder &folder, TTestPlan &plan, THistoryStore &history,
                   IBoxes &boxes)
    : m_bank(bank), m_folder(folder), m_plan(plan), m_history(history), m_boxes(boxes)
{
    // Indexed by ExamStatus (StatusTexts[esPassed] and so on), so the order here must follow the
    // status values.
    StatusTexts = {
        QStringLiteral("Идет тестирование"),
        QStringLiteral("Экзамен сдан!"),
        QStringLiteral("Экзамен не сдан! Три неправильных ответа!"),
        QStringLiteral("Экзамен не сдан! Время истекло!"),
        QStringLiteral("Экзамен не сдан! Тестирование прервано."),
        QStringLiteral("Экзамен не сдан! Тестирование было продолжено, несмотря на ошибки."),
        QStringLiteral("Экзамен не сдан! Тестирование было продолжено, несмотря на истекшее время."),
    };
}

QString TTestRun::TimerCaption(qint32 secondsLeft)
{
    // 125 seconds split into 2 minutes and 5 seconds.
    return QStringLiteral("Оставшееся время: [ ") + TwoDigits(secondsLeft / 60) + QStringLiteral(":")
        + TwoDigits(secondsLeft % 60) + QStringLiteral(" ]");
}

double TTestRun::ToOleDate(const QDateTime &local)
{
    // Whole days since the epoch plus the part of the day gone: two days after it at 18:00 gives
    // 2.75.
    const qint64 days = OleDateEpoch().daysTo(local.date());
    return static_cast<double>(days) + local.time().msecsSinceStartOfDay() / 86400000.0;
}

// A right answer may still be waiting for its repaint and would be lost with the object. A problem
// reported by the log is dropped here.
TTestRun::~TTestRun()
{
    // The program is ending: no box any more.
    WriteAnswer();
}

QString TTestRun::WriteAnswer()
{
    if (!m_pendingAnswer)
        return QString();
    // The slot is emptied before Record runs, so a call that comes in meanwhile finds nothing and
    // the answer is logged once. Without a log the answer is simply dropped.
    const TPendingAnswer answer = *std::exchange(m_pendingAnswer, std::nullopt);
    return m_answerLog ? m_answerLog->Record(*answer.Question, answer.Right, answer.Mode) : QString();
}

void TTestRun::WritePendingAnswer()
{
    const QString problem = WriteAnswer();
    if (!problem.isEmpty())
        m_boxes.ShowMessage(problem);
}

void TTestRun::StartTest()
{
    WritePendingAnswer();
    if (m_screen)
        m_screen->ShowModeName(m_plan.ModeName());
    // A copy, because AddBlock appends to it during an exam; the plan's own list stays as
    // assembled.
    m_questions = m_plan.SessionQuestions;
    m_record = TResultRecord();
    // A plan without questions starts as ended: no countdown, no question shown, and answers and
    // ticks are ignored.
    m_ended = m_questions.isEmpty();
    m_timeoutPending = false;
    ExamStatus = esInProgress;
    CurrentQuestionNo = 1;
    m_rules.Start(m_plan.ExtraRulesApply());
    AddedMarks.clear();
    if (m_screen)
        m_screen->ShowTimer(m_plan.CountTime ? QStringLiteral("Оставшееся время: ")
                                             : QStringLiteral("Время: не учитывается"),
                            m_plan.CountTime);
    if (m_plan.CountTime && !m_ended && !Practice()) {
        SecondsLeft = TExamRules::TestSeconds;
        StartCountdown();
    } else {
        StopCountdown();
    }
    AnswerMarks.fill(TAnswerMark{});
    WrongAnswers = 0;
    AnswersGiven = 0;
    Review.clear();
    ReviewTitle = m_plan.ModeName();
    m_awaitNext = false;
    if (m_plan.TestMode == TTestMode::Marathon && m_plan.Marathon && !m_ended) {
        // Goes on from where the marathon stopped, its block of the strip as it was left.
        const TMarathonState &marathon = *m_plan.Marathon;
        CurrentQuestionNo = qMin(marathon.Position() + 1, QuestionTotal());
        WrongAnswers = marathon.Errors();
        // The last full block's end, from which the strip is refilled. With 25 answers given,
        // question 26 is next at place 5, so blockStart is 20 and questions 21 to 25 fill places 0
        // to 4.
        const qint32 blockStart = CurrentQuestionNo - 1 - StripPlace(CurrentQuestionNo);
        for (qint32 no = blockStart + 1; no < CurrentQuestionNo; ++no)
            AnswerMarks[size_t(StripPlace(no))] = TAnswerMark{m_questions[no - 1], marathon.Answers[no - 1] != '\0'};
    }
    if (!m_ended)
        ShowQuestion();
}

const TQuestion *TTestRun::QuestionOnScreen() const
{
    return QuestionAt(CurrentQuestionNo);
}

// Checks both the 1-based number and the bank position behind it. Null means there is no such
// question, and the callers here then do nothing.
const TQuestion *TTestRun::QuestionAt(qint32 questionNo) const
{
    const QVector<qint32> &list = m_questions;
    if (questionNo < 1 || questionNo > list.size())
        return nullptr;
    const qint32 q = list[questionNo - 1];
    if (q < 0 || q >= m_bank.Questions.size())
        return nullptr;
    return &m_bank.Questions[q];
}

void TTestRun::ShowQuestion()
{
    // Zero means nothing chosen. AnswerQuestion refuses it, so a choice never carries over to the
    // next question.
    SelectedOption = 0;
    if (m_screen) {
        m_screen->ShowQuestionView(BuildView());
        m_screen->SetAnswerEnabled(false);
    }
}

void TTestRun::ChooseOption(qint32 k)
{
    const TQuestion *q = QuestionOnScreen();
    // k counts from 1. While a ticket with hints shows its right answer, the choice is locked as
    // well, because that question is already scored.
    if (m_ended || m_awaitNext || !q || k < 1 || k > MaxOptions || k > q->Answers.size())
        return;
    SelectedOption = k;
    if (m_screen)
        m_screen->SetAnswerEnabled(true);
}

void TTestRun::SetCommentErrors(bool on)
{
    m_plan.CommentErrors = on;
}

void TTestRun::AnswerQuestion()
{
    // An earlier answer may still wait for its repaint; writing it first keeps the log in the
    // order of answering.
    WritePendingAnswer();
    if (m_awaitNext && !m_ended) {
        // The ticket with hints: the answer has been seen with the right one; on to the next.
        m_awaitNext = false;
        if (m_screen)
            m_screen->MarkRightAnswer(0);
        MoveOn();
        return;
    }
    const TQuestion *question = QuestionOnScreen();
    if (m_ended || !question || SelectedOption == 0)
        return;
    {
        // Covers the block whose boxes can let a tick in. Tick then only notes the time-out, which
        // would otherwise change the verdict in the middle of this step.
        TBusy busy(*this);
        // The record starts at the first answer, so StartedAt is that moment and not the opening
        // of the test. It must precede RecordAnswer, since it clears the tallies.
        if (AnswersGiven == 0 && !Practice())
            OpenTestRecord();
        // The mark's place follows from the question number. In an exam question 23 goes to
        // AddedMarks[2] (23 - 20 - 1); in a practice it takes place 2 of the current block's
        // strip.
        const qint32 q = m_questions[CurrentQuestionNo - 1];
        // CorrectAnswer counts from 0 and SelectedOption from 1, so 2 matches option 3. The sum is
        // made in 64 bits so that an extreme stored value cannot overflow.
        const bool right = static_cast<qint64>(question->CorrectAnswer) + 1 == SelectedOption;
        // The strip and the marks have 20 places; answers further on are tallied only.
        if (Practice())
            AnswerMarks[size_t(StripPlace(CurrentQuestionNo))] = TAnswerMark{q, right};
        else if (CurrentQuestionNo <= StripPlaces)
            AnswerMarks[size_t(CurrentQuestionNo - 1)] = TAnswerMark{q, right};
        else if (CurrentQuestionNo - StripPlaces <= AddedMarks.size())
            AddedMarks[CurrentQuestionNo - StripPlaces - 1] = TAnswerMark{q, right};
        if (!Practice())
            RecordAnswer(right);
        Review.append(TReviewItem{q, SelectedOption, right, ExtraRules() && CurrentQuestionNo > StripPlaces});
        // The marathon is saved with each answer, before any box opens, so it can resume from here
        // even if the program is closed at that box.
        if (m_plan.TestMode == TTestMode::Marathon && m_plan.Marathon && m_study)
            m_study->MarathonAnswered(*m_plan.Marathon, right);
        if (m_answerLog) {
            m_pendingAnswer = TPendingAnswer{question, right, m_plan.TestMode};
            // A wrong answer has boxes to come: it is written before them.
            if (!right)
                WritePendingAnswer();
        }
        ++AnswersGiven;
        const bool hints = m_plan.TestMode == TTestMode::TicketHint;
        if (hints && m_screen) {
            // The right answer is marked at once and stays until the learner moves on.
            WritePendingAnswer();
            m_screen->MarkRightAnswer(question->CorrectAnswer + 1);
        }
        if (!right) {
            ++WrongAnswers;
            if (m_plan.CommentErrors || hints)
                ExplainWrongAnswer(*question);
            // WrongAnswers is already raised, as the rules need the count with this error. Once
            // the learner has chosen to go on after a failure, the status is no longer
            // esInProgress and no more questions are added.
            if (ExtraRules() && ExamStatus == esInProgress)
                ApplyExtraRules();
        }
        if (!CheckVerdict()) {
            StopAndEnd();
            return;
        }
        // Boxes were open above, so the test may have ended meanwhile; advancing would then show a
        // question of a finished test.
        if (m_ended) {
            WritePendingAnswer();
            return;
        }
        if (hints) {
            // The question stays on screen, even the last one. The next call of AnswerQuestion
            // sees the flag and moves on instead of scoring again.
            m_awaitNext = true;
            if (m_screen) {
                TQuestionView view = BuildView();
                // The place of the question answered shows how, while it stays on screen.
                view.Strip[size_t(StripPlace(CurrentQuestionNo))] = right ? TStripState::Passed : TStripState::Failed;
                view.ProcessText += right ? QStringLiteral(" — верно. Дальше: Enter") : QStringLiteral(" — неверно. Дальше: Enter");
                m_screen->ShowProgress(view);
                m_screen->SetAnswerEnabled(true);
            }
            return;
        }
        // Tested after ApplyExtraRules, since an error on the last question can still append a
        // block and keep the exam going.
        if (CurrentQuestionNo < QuestionTotal()) {
            ++CurrentQuestionNo;
            // A new block of twenty of a long practice starts with an empty strip.
            if (StripPlace(CurrentQuestionNo) == 0)
                AnswerMarks.fill(TAnswerMark{});
            ShowQuestion();
            // The log is written once the next question is visible, so a slow write does not hold
            // it back. If the learner answers or cancels before that repaint, those steps write
            // the answer themselves.
            if (m_pendingAnswer && m_screen)
                m_screen->AfterRepaint([this] { WritePendingAnswer(); });
            else
                WritePendingAnswer();
        } else if (Practice()) {
            EndTest(); // no verdict: the practice's result
            return;
        } else {
            WritePendingAnswer();
            // Still in progress at the last question means no limit was passed, so the exam is
            // passed. An exam continued after errors or a time-out keeps its status and cannot
            // become a pass.
            if (ExamStatus == esInProgress) {
                ExamStatus = esPassed;
                CheckVerdict();
            } else {
                m_boxes.ShowMessage(kQuestionsOver);
            }
            EndTest();
            return;
        }
    }
    // Must stand after the block: while its TBusy lives, m_busy is above 0 and the waiting
    // time-out would be left alone.
    RunPendingTimeout();
}

// Returns whether the test goes on. Once the learner agrees to continue, the status falls to the
// default branch, so further errors do not bring the question up again. On a refusal the failing
// status stays, and EndTest stores it.
bool TTestRun::CheckVerdict()
{
    if (ExamStatus == esInProgress && TExamRules::TooManyErrors(WrongAnswers) && !Practice())
        ExamStatus = esThreeErrors;
    switch (ExamStatus) {
    case esPassed:
        m_boxes.ShowMessage(StatusTexts[esPassed]);
        return true;
    case esThreeErrors:
        m_boxes.ShowMessage(m_rules.FailText().isEmpty() ? StatusTexts[esThreeErrors] : m_rules.FailText());
        if (m_boxes.AskYesNo(kGoOnAfterErrors) == mrYes) {
            ExamStatus = esContinuedAfterErrors;
            return true;
        }
        return false;
    case esTimeOut:
        m_boxes.ShowMessage(StatusTexts[esTimeOut]);
        if (m_boxes.AskYesNo(kGoOnAfterTimeout) == mrYes) {
            ExamStatus = esContinuedAfterTimeout;
            // Shows the current question afresh, which also clears the option chosen before the
            // time ran out.
            ShowQuestion();
            return true;
        }
        return false;
    default:
        return true;
    }
}

void TTestRun::ApplyExtraRules()
{
    // Only the status is set on a failure; the CheckVerdict that follows in AnswerQuestion
    // announces it, with the rules' own text if there is one. A negative AddBlock adds nothing.
    const TExamRules::TWrongAnswer outcome = m_rules.WrongAnswer(CurrentQuestionNo, WrongAnswers);
    if (outcome.Fails)
        ExamStatus = esThreeErrors;
    else if (outcome.AddBlock >= 0)
        AddBlock(outcome.AddBlock);
}

void TTestRun::ExplainWrongAnswer(const TQuestion &question)
{
    QString text = kWrongAnswer + ShownText(question.Comment, TBankFolder::MaxShownCommentChars);
    const qint32 right = question.CorrectAnswer;
    // CorrectAnswer indexes Answers below, so a value outside the options leaves the comment alone
    // in the box.
    const bool rightShown = right >= 0 && right < MaxOptions && right < question.Answers.size();
    if (!Practice() || !rightShown) {
        m_boxes.ShowMessage(text);
        return;
    }
    // Practice: the right answer named, and marked on the screen while the box is open.
    text += QStringLiteral("\n\n") + RightAnswerText(right + 1, ShownText(question.Answers[right], TBankFolder::MaxShownOptionChars));
    if (m_screen)
        m_screen->MarkRightAnswer(right + 1);
    m_boxes.ShowMessage(text);
    // A ticket with hints keeps its mark until the learner moves on; elsewhere it goes when the
    // box closes.
    if (m_screen && m_plan.TestMode != TTestMode::TicketHint)
        m_screen->MarkRightAnswer(0);
}

QString TTestRun::RightAnswerText(qint32 k, const QString &answer)
{
    return QStringLiteral("Правильный ответ — %1: %2").arg(k).arg(answer);
}

QString TTestRun::AddedBlockText(qint32 block, qint32 questions, qint32 minutes)
{
    // Blocks count from 0 in the code and from 1 in the text. Without a countdown minutes is 0 and
    // the time is left out.
    QString text = QStringLiteral("Ошибка в блоке %1: добавлено %2").arg(block + 1).arg(Readiness::QuestionsText(questions));
    if (minutes > 0)
        text += QStringLiteral(" и %1 минут").arg(minutes);
    return text + QLatin1Char('.');
}

void TTestRun::AddBlock(qint32 block)
{
    // The same places of every other card, without a question this test has asked.
    const QVector<qint32> added = DrawAddedQuestions(m_bank, block, TExamRules::BlockSize, TExamRules::AddedQuestions,
                                                     m_questions, [this](qint32 n) { return m_plan.Pick(n); });
    // Both lists grow together, so every added question has its entry in AddedMarks when
    // AnswerQuestion marks it.
    for (const qint32 q : added) {
        m_questions.append(q);
        AddedMarks.append(TAnswerMark{});
    }
    if (m_plan.CountTime) {
        SecondsLeft += TExamRules::AddedSeconds;
        if (m_screen)
            m_screen->ShowTimer(TimerCaption(SecondsLeft), true);
    }
    if (!added.isEmpty())
        m_boxes.ShowMessage(AddedBlockText(block, qint32(added.size()),
                                           m_plan.CountTime ? TExamRules::AddedSeconds / 60 : 0));
}

void TTestRun::StopAndEnd()
{
    WritePendingAnswer();
    m_boxes.ShowMessage(kTestStopped);
    EndTest();
}

void TTestRun::CancelTest()
{
    WritePendingAnswer();
    if (m_ended)
        return;
    {
        TBusy busy(*this);
        const QString &question = m_plan.TestMode == TTestMode::Marathon ? kMarathonCancelQuestion
            : m_plan.TestMode == TTestMode::Mistakes                      ? kPracticeCancelQuestion
            : Practice()                                                  ? kStudyCancelQuestion
                                                                          : kCancelQuestion;
        // The status is set before EndTest, which copies it into the stored result. If the learner
        // declines, a time-out that came up behind the box is judged below.
        if (m_boxes.AskYesNo(question) == mrYes) {
            ExamStatus = esAborted;
            StopCountdown();
            EndTest();
            return;
        }
    }
    RunPendingTimeout();
}

void TTestRun::Tick()
{
    if (m_ended || !m_countdown)
        return;
    --SecondsLeft;
    if (SecondsLeft < 0)
        SecondsLeft = 0;
    if (m_screen)
        m_screen->ShowTimer(TimerCaption(SecondsLeft), true);
    if (SecondsLeft > 0)
        return;
    // Stopped before any box opens, so later ticks return at once and the time-out is raised once.
    // A test continued past it runs without a clock.
    StopCountdown();
    if (m_busy > 0) {
        // A box of the answer step or the question of "Завершить тест" is open: the time-out
        // is judged as soon as that step is done, unless the step ends the test.
        m_timeoutPending = true;
        return;
    }
    TimeOut();
}

void TTestRun::RunPendingTimeout()
{
    if (m_busy > 0 || !m_timeoutPending)
        return;
    // Cleared before TimeOut opens its boxes, so one expiry is judged once.
    m_timeoutPending = false;
    if (!m_ended)
        TimeOut();
}

void TTestRun::TimeOut()
{
    TBusy busy(*this);
    // A test already continued after errors keeps that status. CheckVerdict then asks nothing and
    // the test goes on.
    if (ExamStatus == esInProgress)
        ExamStatus = esTimeOut;
    if (!CheckVerdict())
        StopAndEnd();
}

bool TTestRun::AskExit()
{
    WritePendingAnswer();
    // The clock stands still while the exit box is open, and SecondsLeft is untouched. Remembering
    // whether it ran keeps a test without time from gaining a countdown when the learner stays.
    const bool wasRunning = m_countdown;
    StopCountdown();
    const bool yes = m_boxes.ConfirmExit();
    if (!yes && wasRunning && !m_ended)
        StartCountdown();
    return yes;
}

void TTestRun::StartCountdown()
{
    // Tick tests this flag as well, so a tick that arrives after the screen's timer was stopped
    // takes no time.
    m_countdown = true;
    if (m_screen)
        m_screen->SetCountdownTimer(true);
}

void TTestRun::StopCountdown()
{
    m_countdown = false;
    if (m_screen)
        m_screen->SetCountdownTimer(false);
}

void TTestRun::OpenTestRecord()
{
    m_record = TResultRecord();
    m_record.StartedAt = ToOleDate(Now());
}

void TTestRun::RecordAnswer(bool right)
{
    // Reads the question on screen, so this must run before CurrentQuestionNo moves on. One answer
    // counts towards its category, its card and the totals.
    const TQuestion *q = QuestionOnScreen();
    if (!q)
        return;
    Tally(m_record.CategoryResults, q->CategoryId, right);
    Tally(m_record.CardResults, q->CardId, right);
    Bump(m_record.AnsweredCount);
    if (right)
        Bump(m_record.CorrectCount);
}

void TTestRun::EndTest()
{
    WritePendingAnswer();
    if (m_ended)
        return;
    // Set before anything is stored, so a second call returns above and the test enters the
    // history once.
    m_ended = true;
    m_timeoutPending = false;
    StopCountdown();
    if (m_awaitNext) {
        // A ticket with hints ended while its right answer is marked: the mark goes with it,
        // and the next test on the screen starts without one.
        m_awaitNext = false;
        if (m_screen)
            m_screen->MarkRightAnswer(0);
    }
    if (Practice()) {
        EndPractice();
        return;
    }
    // A test ended before its first answer leaves no trace in the history.
    if (AnswersGiven > 0) {
        m_record.Status = ExamStatus;
        m_history.AddTest(m_record);
        // The fail rule is noted under StartedAt, the same start time the stored test carries.
        if (m_rules.FailRule() != TFailRule::None && m_answerLog)
            m_answerLog->NoteFailRule(m_record.StartedAt, m_rules.FailRule());
        if (m_answerLog)
            m_answerLog->NoteTest(m_record, m_plan.TestMode);
        if (m_study) {
            // Only a record that FromHistory recognises as a ticket attempt is passed on. Status
            // is already filled in by then.
            if (const std::optional<TTicketAttempt> attempt = TicketResults::FromHistory(m_record))
                m_study->TicketFinished(*attempt);
        }
    }
    if (m_screen)
        m_screen->LeaveToHistory();
}

#pragma once
// The running test: question on screen, marks, counters, the answer step and its verdicts,
// the countdown, and the test's history record. Knows no widget: the testing screen renders
// what it is told through ITestScreen, and every box goes through IBoxes.

#include "bank/BankFolder.h"
#include "core/ExamStatus.h"
#include "exam/ExamRules.h"
#include "records/AnswerLog.h"
#include "records/HistoryFiles.h"
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>
#include <array>
#include <functional>
#include <optional>

class IBoxes;
class TExamBank;
class TStudy;
class TTestPlan;
class THistoryStore;
struct TQuestion;

struct TAnswerMark {
    qint32 QuestionIndex = -1; // position in Questions; -1 while unanswered
    bool IsCorrect = false;
};

// One answer of a test or practice, for its review.
struct TReviewItem {
    qint32 Question = -1; // position in Questions
    qint32 Chosen = 0;    // the option chosen, 1-based
    bool Right = false;
    bool Added = false;   // one of the added questions of the exam as held today
};

enum class TStripState { New, Current, Passed, Failed };

// The strip's places, one per question of a test; the answer bars of the screen.
constexpr int StripPlaces = TBankFolder::TestQuestions;
constexpr int MaxOptions = TBankFolder::ShownAnswers;

// Everything the screen shows for the question on it (texts from the bank cut to
// TBankFolder's shown lengths).
struct TQuestionView {
    std::array<TStripState, StripPlaces> Strip{};
    int StripInUse = StripPlaces; // places shown: fewer only in a practice run of fewer questions
    QString InfoText;
    QString QuestionText;
    QStringList Options;     // at most five (MaxOptions), the answers offered
    QString PicturePath;     // empty when the question has no picture file
    QString NextPicturePath; // the same for the question after it, to be read ahead
    QString NextQuestionText; // the question after it, to be laid out ahead (empty: none)
    QStringList NextOptions;
    QVector<TStripState> Added; // the added questions of the extra-questions exam, in order
    QString ProcessText;
    bool WarningIcon = false;
    bool CommentsChecked = true;
};

class ITestScreen {
public:
    virtual ~ITestScreen() = default;
    virtual void ShowModeName(const QString &name) = 0;
    virtual void ShowQuestionView(const TQuestionView &view) = 0;
    virtual void SetAnswerEnabled(bool enabled) = 0;
    virtual void ShowTimer(const QString &caption, bool enabled) = 0;
    // Starts (1000 ms) or stops the screen's timer, which calls TTestRun::Tick.
    virtual void SetCountdownTimer(bool running) = 0;
    // Hides the testing screen and shows the history screen.
    virtual void LeaveToHistory() = 0;
    // Hides the testing screen and shows the selection screen (after a practice run).
    virtual void LeaveToSelection() = 0;
    // Marks option k (1-based) as the right answer while its explanation is open; 0 takes the
    // mark away.
    virtual void MarkRightAnswer(int k) = 0;
    // Calls work once, right after the screen has shown what has just changed on it; at once
    // where the screen has no repaint to wait for.
    virtual void AfterRepaint(std::function<void()> work) { work(); }
    // Opens the review of the answers just given (TTestRun::Review) and returns when the
    // learner has closed it.
    virtual void ShowReview() {}
    // Shows the strip and the line of progress of view alone, leaving the question, the answer
    // chosen and the marks as they are.
    virtual void ShowProgress(const TQuestionView &view) { (void)view; }
};


class TTestRun {
public:
    TTestRun(const TExamBank &bank, const TBankFolder &folder, TTestPlan &plan, THistoryStore &history,
             IBoxes &boxes);
    // Writes an answer that still waits (WritePendingAnswer), without a box.
    ~TTestRun();
    TTestRun(const TTestRun &) = delete;
    TTestRun &operator=(const TTestRun &) = delete;

    void SetScreen(ITestScreen *screen) { m_screen = screen; }
    void SetAnswerLog(IAnswerLog *log) { m_answerLog = log; }
    // Where the marathon's place is kept after each of its answers.
    void SetStudy(TStudy *study) { m_study = study; }
    // A practice run (the work on mistakes or a learning mode): no verdict, no countdown, no
    // stored test.
    bool Practice() const;
    // The answers of the test or practice under way or last ended in this run, in the order
    // given; empty before the first.
    QVector<TReviewItem> Review;
    QString ReviewTitle; // the name of its mode
    const TExamBank &Bank() const { return m_bank; }
    // The question on screen (position in Questions); -1 when none.
    qint32 QuestionIndexOnScreen() const;
    // In the ticket with hints: an answer is shown with the right one marked, and the next
    // step (the answer button, Enter) moves on.
    bool AwaitingNext() const { return m_awaitNext; }
    // "Правильных ответов: 2 из 3. Осталось ошибок: 1."
    static QString PracticeResultText(qint32 right, qint32 answered, qint32 openLeft);
    // The result of a learning mode's practice that ended (or, for the marathon, stopped).
    QString StudyResultText() const;
    // The clock for StartedAt; tests replace it.
    std::function<QDateTime()> Now = [] { return QDateTime::currentDateTime(); };

    std::array<QString, 7> StatusTexts;
    TExamStatus ExamStatus = esInProgress;
    qint32 CurrentQuestionNo = 1;
    qint32 SelectedOption = 0;
    std::array<TAnswerMark, StripPlaces> AnswerMarks{}; // by strip place: question 1 at [0]
    qint32 AnswersGiven = 0;
    qint32 WrongAnswers = 0;
    qint32 SecondsLeft = 0;

    // The rules this test is judged by (the exam with added questions when the plan asks for
    // it on a card of 20).
    const TExamRules &Rules() const { return m_rules; }
    bool ExtraRules() const { return m_rules.AddedQuestionsRule(); }
    QVector<TAnswerMark> AddedMarks; // one per added question

    // The test's questions (positions in Questions) in the order they are asked: the plan's
    // list, then any added questions.
    const QVector<qint32> &Questions() const { return m_questions; }
    // The record of the test (opened at its first answer), handed to the history when it ends.
    const TResultRecord &Record() const { return m_record; }

    bool CountdownRunning() const { return m_countdown; }
    bool Ended() const { return m_ended; }

    // A new test from question 1 (the screen is shown).
    void StartTest();
    // Shows question CurrentQuestionNo afresh.
    void ShowQuestion();
    // The learner chose option k (1..MaxOptions).
    void ChooseOption(qint32 k);
    // The comments box of the screen.
    void SetCommentErrors(bool on);
    // "Ответить на вопрос".
    void AnswerQuestion();
    // The verdict step: true = answers go on, false = the test stops.
    bool CheckVerdict();
    // "Завершить тест".
    void CancelTest();
    // One second of the countdown.
    void Tick();
    // The exit question with the countdown paused: true when the learner answered "Да".
    bool AskExit();

    void StartCountdown();
    void StopCountdown();

    // Opens the test's record at its first answer, dated by Now.
    void OpenTestRecord();
    // Tallies an answer to the question on screen into the test's record.
    void RecordAnswer(bool right);
    // Ends the test, once: a test with answers hands its record, with its status, to the
    // history (which the application object saves when the history screen is shown); the
    // screen then leaves for the history, or after a practice for the selection.
    void EndTest();

    // A right answer that moves on to the next question goes into the answer log right after
    // the screen has shown that question, so that the learner does not wait for the writing.
    // Writes it now if it still waits; every step of the test that follows calls this first.
    // A problem with the log is told in a box, as at once.
    void WritePendingAnswer();

    // "Правильный ответ — 2: Текст ответа", after an explanation in practice.
    static QString RightAnswerText(qint32 k, const QString &answer);
    // "Ошибка в блоке 2: добавлено 5 вопросов и 5 минут." (no minutes: the time is not counted).
    static QString AddedBlockText(qint32 block, qint32 questions, qint32 minutes);
    // "Оставшееся время: [ mm:ss ]"
    static QString TimerCaption(qint32 secondsLeft);
    // OLE Automation date (days since 1899-12-30) of a local date and time.
    static double ToOleDate(const QDateTime &local);

private:
    TQuestionView BuildView() const;
    // The strip's place (0-based) of a question of the test: a practice longer than the strip
    // shows it twenty at a time.
    qint32 StripPlace(qint32 questionNo) const;
    // Moves on from an answered question: the next one, or the end.
    void MoveOn();
    void EndPractice();
    const TQuestion *QuestionOnScreen() const;
    const TQuestion *QuestionAt(qint32 questionNo) const;
    void StopAndEnd();
    void RunPendingTimeout();
    // After a wrong answer in an extra-questions exam: a failing rule, or five more questions.
    void ApplyExtraRules();
    void AddBlock(qint32 block);
    // The explanation box after a wrong answer; in practice it also names the right answer.
    void ExplainWrongAnswer(const TQuestion &question);
    qint32 QuestionTotal() const { return static_cast<qint32>(m_questions.size()); }
    void TimeOut();

    // A step that waits on a box of the learner's; a time-out that comes meanwhile waits
    // until the step is done.
    struct TBusy {
        explicit TBusy(TTestRun &r) : run(r) { ++run.m_busy; }
        ~TBusy() { --run.m_busy; }
        TTestRun &run;
    };

    const TExamBank &m_bank;
    const TBankFolder &m_folder;
    TTestPlan &m_plan;
    THistoryStore &m_history;
    IBoxes &m_boxes;
    ITestScreen *m_screen = nullptr;
    IAnswerLog *m_answerLog = nullptr;
    TStudy *m_study = nullptr;
    bool m_awaitNext = false;
    struct TPendingAnswer {
        const TQuestion *Question;
        bool Right;
        TTestMode Mode;
    };
    std::optional<TPendingAnswer> m_pendingAnswer;
    // Writes the waiting answer; its problem, if any (empty when there was none or no answer).
    QString WriteAnswer();
    bool m_countdown = false;
    bool m_ended = true;
    bool m_timeoutPending = false;
    TExamRules m_rules;
    QVector<qint32> m_questions;
    TResultRecord m_record;
    int m_busy = 0;
};

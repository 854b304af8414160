// The running test without a window: verdicts, the countdown and its time-out, the exit
// question's pause, and the history record of each test.

#include "core/Boxes.h"
#include "bank/ExamBank.h"
#include "records/HistoryStore.h"
#include "exam/TestPlan.h"
#include "support/ScriptedBoxes.h"
#include "support/TestUtil.h"
#include "exam/TestRun.h"

#include <QTemporaryDir>
#include <QtTest>
#include <utility>

namespace {
// Plays whole tests against a running test that has no window and checks what it tells the user,
// its screen and the records. A small bank, plan, history, scripted boxes and fake screen are put
// together in one world; the plan is set first, then the test is started, then answers, clock
// ticks and cancel requests are fed in. Replies to questions wait in a queue before the actions
// begin, and opened boxes leave a log that is compared whole, in order. The texts below are the
// expected entries of that log, so they must match the running test's wording character for
// character.
const QString kPassed = QStringLiteral("Экзамен сдан!");
const QString kThreeErrors = QStringLiteral("Экзамен не сдан! Три неправильных ответа!");
const QString kTimeOut = QStringLiteral("Экзамен не сдан! Время истекло!");
const QString kGoOnErrors = QStringLiteral("Продолжить тестирование, несмотря на ошибки?");
const QString kGoOnTimeout = QStringLiteral("Продолжить тестирование, несмотря на истекшее время?");
const QString kStopped = QStringLiteral("Тестирование окончено, экзамен не сдан.");
const QString kQuestionsOver = QStringLiteral("Вопросы закончились, экзамен не сдан.");
const QString kCancel = QStringLiteral("Вы уверены, что хотите преврать тестирование? Экзамен будет считаться не сданным.");
const QString kPracticeCancel = QStringLiteral("Закончить работу над ошибками? Ответы, которые Вы уже дали, сохранены.");
const QString kReviewOffer = QStringLiteral("Посмотреть разбор ответов?");
// Shown in the process line of the question view, not in a box: the run has gone on after a
// failing verdict, and the view carries the warning icon with such a text.
const QString kContinuedAfterErrors =
    QStringLiteral("Экзамен не сдан! Тестирование было продолжено, несмотря на ошибки.");
const QString kContinuedAfterTimeout =
    QStringLiteral("Экзамен не сдан! Тестирование было продолжено, несмотря на истекшее время.");

// The log of the scripted boxes keeps messages and questions in one list; the prefix tells them
// apart, so a message turned into a question fails the comparison even when its text stays the
// same.
QString Msg(const QString &text) { return QStringLiteral("msg: ") + text; }
QString Ask(const QString &text) { return QStringLiteral("ask: ") + text; }
// The comment box of a wrong answer to the question at place `pos` of a plain world (its Id
// is 100 + pos).
QString Comment(int pos) { return Msg(QStringLiteral("Вы дали неправильный ответ. Пояснение %1").arg(100 + pos)); }

// Zero or a negative n gives an empty list, so expected strips can be put together from pieces
// without a special case for a missing piece.
QStringList Repeat(const QString &s, int n)
{
    QStringList l;
    for (int i = 0; i < n; ++i)
        l << s;
    return l;
}

// Remembers what the running test told its screen.
class TFakeScreen : public ITestScreen {
public:
    QString ModeName;
    // Views are appended, never replaced: the number of them shows whether a question was drawn
    // again, and the last one is what the learner sees now.
    QVector<TQuestionView> Views;
    // Follows the last call only. The tests read it as the sign that the chosen option was
    // accepted, since the run switches the button on for a valid choice and off for each new
    // question.
    bool AnswerEnabled = false;
    QString TimerCaption;
    bool TimerEnabled = false;
    // Kept apart from the run's own CountdownRunning(), so the tests can check that the screen's
    // clock and the run's state stop and start together.
    bool TimerRunning = false;
    // A counter and not a flag, so that leaving twice is noticed; a finished test must leave
    // exactly once, also when ticks or answers arrive after its end.
    int Leaves = 0;
    // Practice ends here and not in the history. The tests check both counters, since a run that
    // leaves by both ways would otherwise pass.
    int ToSelection = 0;
    int MarkedNow = 0;     // the option marked as the right answer, 0 for none
    QVector<int> Marked;   // every mark asked for, in order

    void ShowModeName(const QString &name) override { ModeName = name; }
    void ShowQuestionView(const TQuestionView &view) override { Views << view; }
    void SetAnswerEnabled(bool enabled) override { AnswerEnabled = enabled; }
    void ShowTimer(const QString &caption, bool enabled) override
    {
        TimerCaption = caption;
        TimerEnabled = enabled;
    }
    void SetCountdownTimer(bool running) override { TimerRunning = running; }
    void LeaveToHistory() override { ++Leaves; }
    void LeaveToSelection() override { ++ToSelection; }
    // The run marks an option and later clears the mark with 0. MarkedNow shows the state while a
    // box is open, and Marked keeps the sequence, for example 2 and then 0.
    void MarkRightAnswer(int k) override
    {
        MarkedNow = k;
        Marked << k;
    }
    // With HoldRepaint, the work waiting for the repaint waits until Repaint().
    bool HoldRepaint = false;
    QVector<std::function<void()>> AfterRepaints;
    void AfterRepaint(std::function<void()> work) override
    {
        // The work is moved into the queue in the order it was asked for. It stays there even when
        // the run has meanwhile done the same thing by another way, so held work must cope with
        // finding nothing left to do.
        if (HoldRepaint)
            AfterRepaints << std::move(work);
        else
            work();
    }
    void Repaint()
    {
        // The queue is emptied before the first piece of work runs. Work that asks for another
        // repaint while HoldRepaint is on therefore lands in a fresh queue and waits for the next
        // call, and the vector being walked is not changed under the loop.
        for (const auto &work : std::exchange(AfterRepaints, {}))
            work();
    }
};

// The recipe for one question. The defaults give a question with three answers on card 1 in
// category 1, the first answer right, so a test states just the fields it is about.
struct TBankEntry {
    qint32 Category = 1;
    qint32 Card = 1;
    int Answers = 3;
    // Position of the right answer counted from 0, while the options on screen count from 1: 0
    // here means option 1. Values outside the answers are allowed and are used to see how a
    // question without a reachable right answer is judged.
    qint32 Correct = 0;
    QString Comment = QStringLiteral("*"); // "*": "Пояснение <Id>"
};

// The categories go round 1, 2, 3, 1, … and all questions stay on card 1. For 25 entries that
// makes nine questions in category 1 and eight each in 2 and 3, numbers the tally checks rely on.
QVector<TBankEntry> Plain(int n)
{
    QVector<TBankEntry> entries(n);
    for (int i = 0; i < n; ++i)
        entries[i].Category = i % 3 + 1;
    return entries;
}

// One running test over a small bank: question i (from 0) has Id 101 + i and stands at place
// i + 1 of the list; its answers are "Ответ 1" …; a temporary history directory.
struct TWorld {
    // Turns the recipes into a bank and a plan that asks the questions in bank order. The time and
    // comment settings stay as the plan has them, so a test that depends on them sets them on Plan
    // before StartTest().
    explicit TWorld(const QVector<TBankEntry> &entries)
    {
        // The highest category and card numbers seen; they decide how many categories and cards
        // the bank gets below.
        qint32 categories = 0;
        qint32 cards = 0;
        for (int i = 0; i < entries.size(); ++i) {
            const TBankEntry &s = entries[i];
            TQuestion q;
            q.Id = 101 + i;
            q.CategoryId = s.Category;
            q.CardId = s.Card;
            q.Text = QStringLiteral("Вопрос %1").arg(q.Id);
            // The answer texts count from 1 as the options do, so the text of option 2 is "Ответ
            // 2" although its position in the list is 1.
            for (int a = 1; a <= s.Answers; ++a)
                q.Answers << QStringLiteral("Ответ %1").arg(a);
            q.CorrectAnswer = s.Correct;
            // The star asks for the standard explanation with the question's Id, which is what
            // Comment() expects. Any other text is taken as it is, also an empty one, so a test
            // can have a question without an explanation.
            q.Comment = s.Comment == QStringLiteral("*") ? QStringLiteral("Пояснение %1").arg(q.Id) : s.Comment;
            Bank.Questions << q;
            // The plan holds positions in Bank.Questions, not Ids: the question with Id 101 is
            // entered as 0.
            Plan.SessionQuestions << i;
            categories = qMax(categories, s.Category);
            cards = qMax(cards, s.Card);
        }
        // Entries are made for 1 up to the highest number without gaps, even for a number no
        // question uses. That way the entry with Id c stands at position c - 1, which TExtraWorld
        // uses to find a question's card.
        for (qint32 c = 1; c <= categories; ++c)
            Bank.Categories << TCategory{c, QStringLiteral("Категория %1").arg(c), {}};
        for (qint32 c = 1; c <= cards; ++c)
            Bank.Cards << TCard{c, QStringLiteral("Билет %1").arg(c), {}};
        Plan.TestMode = TTestMode::Exam;
        // The screen is attached before a test can start, because StartTest() already shows the
        // mode, the timer and the first question.
        Run.SetScreen(&Screen);
    }

    // Chooses the right (or a wrong) option of the question on screen and answers.
    void Answer(bool right)
    {
        // Two steps of indexing: CurrentQuestionNo counts from 1 within the session, and the
        // session's entry is the position in the bank. Going through Run.Questions() and not
        // through the plan also finds questions added during the exam.
        const TQuestion &q = Bank.Questions[Run.Questions()[Run.CurrentQuestionNo - 1]];
        // The right option is the position plus 1. For a wrong one, option 1 serves unless it is
        // the right one, then option 2; so a question whose first answer is right needs at least
        // two answers here.
        Run.ChooseOption(right ? q.CorrectAnswer + 1 : (q.CorrectAnswer == 0 ? 2 : 1));
        Run.AnswerQuestion();
    }

    // Ticks until the countdown stops by itself.
    void RunOutOfTime()
    {
        // The bound makes the loop end even if the countdown failed to stop: from the full 1200
        // seconds it allows 1201 ticks, one more than needed. Without a running countdown it does
        // nothing.
        for (int i = 0; i <= TExamRules::TestSeconds && Run.CountdownRunning(); ++i)
            Run.Tick();
    }

    // Ticks until `seconds` are left.
    void TickTo(qint32 seconds)
    {
        // Does nothing when the countdown is off or already at or below the wanted value, so timed
        // and untimed rows of a table can share the same call.
        while (Run.CountdownRunning() && Run.SecondsLeft > seconds)
            Run.Tick();
    }

    // Actions: r = right answer, w = wrong answer, c = "Завершить тест", t = the time runs out.
    // Replies: y = "Да", n = "Нет", given to the questions in order.
    void Play(const QString &actions, const QString &replies)
    {
        // All replies are queued before the first action, and anything but "y" counts as a
        // refusal. Replies not asked for stay in the queue, which lets the callers find a question
        // that was expected and never came.
        for (QChar r : replies)
            Boxes.Answers.enqueue(r == QLatin1Char('y') ? mrYes : mrCancel);
        for (QChar a : actions) {
            switch (a.toLatin1()) {
            case 'r': Answer(true); break;
            case 'w': Answer(false); break;
            case 'c': Run.CancelTest(); break;
            case 't': RunOutOfTime(); break;
            // The macro records the failure and returns from Play() only; the calling test goes on
            // with its own checks.
            default: QFAIL("unknown action");
            }
        }
    }

    // The order of these members matters. They are built from top to bottom, so the directory
    // exists before Folder and History take its path, and Run comes last because it is given the
    // others. They go away in reverse order: Run is destroyed while the boxes, the screen and the
    // history still exist, which the test that ends the program with an unwritten answer needs.
    QTemporaryDir Dir;
    TBankFolder Folder{Dir.path()};
    TExamBank Bank;
    TTestPlan Plan;
    THistoryStore History{Dir.path()};
    TScriptedBoxes Boxes;
    TFakeScreen Screen;
    TTestRun Run{Bank, Folder, Plan, History, Boxes};
};

// Gives "Id:right/answered" for each item, so "3:2/2" is item 3 with two right out of two answers.
// The items keep their order, so a comparison also checks the order in which the run listed them.
QString Describe(const QVector<TResultItem> &items)
{
    QStringList parts;
    for (const TResultItem &it : items)
        parts << QStringLiteral("%1:%2/%3").arg(it.Id).arg(it.Correct).arg(it.Answered);
    return parts.join(QLatin1Char(' '));
}

// Puts a whole record into one string, so a single comparison covers its fields and a failure
// shows them together. Eight decimals of a day are just under a millisecond, fine enough to notice
// a changed starting time.
QString Describe(const TResultRecord &r)
{
    return QStringLiteral("at %1, %2/%3, status %4, categories [%5], cards [%6]")
        .arg(r.StartedAt, 0, 'f', 8)
        .arg(r.CorrectCount)
        .arg(r.AnsweredCount)
        .arg(r.Status)
        .arg(Describe(r.CategoryResults), Describe(r.CardResults));
}

// A bank of `cards` cards of `perCard` questions each (card c holds questions (c - 1) * perCard
// to c * perCard - 1, in order); the test is an exam on card 1 with extra questions for errors.
struct TExtraWorld : TWorld {
    // The base class builds the bank with every question in the session; the body then narrows the
    // session to card 1 and fills in which questions each card holds. By default that is 100
    // questions, of which 0 to 19 are the exam and the others can be added.
    explicit TExtraWorld(int cards = 5, int perCard = 20) : TWorld(Cards(cards, perCard))
    {
        // Walking the bank in order keeps each card's list in order too, so the place within a
        // card gives the block: places 1 to 5 are the first block, 6 to 10 the second, and so on.
        for (int i = 0; i < Bank.Questions.size(); ++i)
            Bank.Cards[Bank.Questions[i].CardId - 1].QuestionIndexes << i;
        Plan.SessionQuestions = Bank.Cards[0].QuestionIndexes;
        Plan.ExtraQuestions = true;
        // Without explanations the box log holds just the messages about added questions and the
        // verdicts.
        Plan.CommentErrors = false;
        // A fixed seed makes the choice of added questions the same in each run of the tests; a
        // test that wants another choice seeds again before it starts.
        Plan.Seed(7);
    }
    // Static because it is called for the base class's constructor argument, before this object's
    // own part exists. With 20 per card, questions 0 to 19 get card 1 and question 20 is the first
    // of card 2.
    static QVector<TBankEntry> Cards(int cards, int perCard)
    {
        QVector<TBankEntry> entries(cards * perCard);
        for (int i = 0; i < entries.size(); ++i)
            entries[i].Card = i / perCard + 1;
        return entries;
    }
};

// Keeps the answers the running test records; its open mistakes are the questions whose last
// answer was wrong.
class TFakeAnswerLog : public IAnswerLog {
public:
    QStringList Entries; // "<Id> right|wrong <mode>"
    // Only the last answer to a question counts: a wrong answer followed by a right one to the
    // same question is no longer an open mistake.
    QHash<qint32, bool> Last;
    // What the next Record() reports as its trouble; empty means that the answer was kept.
    QString Problem;
    // The answer is noted even when a problem is reported, so a test can count the calls and check
    // the message at once. The problem is handed out a single time: the exchange leaves it empty
    // for the answers that follow.
    QString Record(const TQuestion &question, bool right, TTestMode mode) override
    {
        Entries << QStringLiteral("%1 %2 %3").arg(question.Id).arg(right ? QStringLiteral("right") : QStringLiteral("wrong")).arg(qint32(mode));
        Last[question.Id] = right;
        return std::exchange(Problem, QString());
    }
    // A practice run shows this number in its closing message. After wrong, right, wrong on three
    // questions it is 2.
    qint32 OpenMistakes() override
    {
        qint32 n = 0;
        for (bool right : std::as_const(Last))
            n += right ? 0 : 1;
        return n;
    }
    // The time in each pair is the start of the test the rule belongs to; it is the same number as
    // in the history record, which ties the two together.
    QVector<QPair<double, TFailRule>> FailRules;
    void NoteFailRule(double startedAt, TFailRule rule) override { FailRules.append({startedAt, rule}); }
};

// Turns the states into short words so a failed comparison can be read. A state that is none of
// the three named ones comes out as "bad", the word the tests expect at the place of a wrong
// answer.
QStringList Strip(const TQuestionView &v)
{
    QStringList l;
    for (TStripState s : v.Strip)
        l << (s == TStripState::Current ? QStringLiteral("cur")
              : s == TStripState::New   ? QStringLiteral("new")
              : s == TStripState::Passed ? QStringLiteral("ok")
                                         : QStringLiteral("bad"));
    return l;
}
} // namespace

// Qt Test calls the private slots one after another, and a slot whose name ends in _data supplies
// the rows for the slot of the same name without that ending. A new check must be declared here to
// be run, and each row builds its own world, so the order of the tests does not matter.
class TestTestRun : public QObject {
    Q_OBJECT
private slots:
    void shownText_data();
    void shownText();
    void verdicts_data();
    void verdicts();
    void answerJudgement_data();
    void answerJudgement();

    void startCaptions_data();
    void startCaptions();
    void countdownCaptions_data();
    void countdownCaptions();
    void timeOutContinuedShowsTheQuestionAfresh();
    void exitQuestionPausesTheCountdown_data();
    void exitQuestionPausesTheCountdown();
    void timeOutWhileABoxIsOpen_data();
    void timeOutWhileABoxIsOpen();
    void eachTestStartsAfresh();

    void recordTallies();
    void recordKeepsTheLoadedHistory_data();
    void recordKeepsTheLoadedHistory();
    void examCardBeyondTwentyQuestions();
    void answerLogProblemToldOnce();
    void rightAnswerWrittenAfterTheRepaint_data();
    void rightAnswerWrittenAfterTheRepaint();
    void practiceRun_data();
    void practiceRun();
    void wrongAnswerExplained_data();
    void wrongAnswerExplained();
    void addedBlockText_data();
    void addedBlockText();
    void extraQuestionsRules_data();
    void extraQuestionsRules();
    void extraQuestionsComeFromTheirBlock();
    void extraQuestionsAddTimeAndShowTheirPlace();
    void extraQuestionsNeedACardOfTwenty();
};

// Whole tests played as answer sequences, in both modes (the mode does not matter to the
// verdicts).
void TestTestRun::verdicts_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("questions");
    QTest::addColumn<bool>("comments");
    QTest::addColumn<bool>("timed");
    QTest::addColumn<QString>("actions");
    QTest::addColumn<QString>("replies");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("answered"); // -1: the test leaves no record
    QTest::addColumn<int>("correct");

    // The row without its mode: the same rows are added once for each mode below, so a difference
    // between the modes would show as a failure under one of the two names.
    struct Row {
        const char *name;
        int questions;
        bool comments;
        bool timed;
        QString actions;
        QString replies;
        QStringList boxes;
        int status;
        int answered;
        int correct;
    };
    const QString r18 = QString(18, QLatin1Char('r'));
    const QString r16 = QString(16, QLatin1Char('r'));
    const QString threeErrors = QStringLiteral("wrrww"); // five answers, two of them right
    // The boxes that go with "wrrww": the explanations for places 1, 4 and 5, then the verdict and
    // the question whether to go on. The third error is explained before it is judged.
    const QStringList afterThreeErrors = {Comment(1), Comment(4), Comment(5), Msg(kThreeErrors), Ask(kGoOnErrors)};
    // The action string decides how many answers are given, and the boxes must match it. In "wwww"
    // and sixteen right answers, the third error brings the verdict and the question; after "Да"
    // the fourth error brings its explanation alone, and the twentieth answer ends the test with
    // "Вопросы закончились": 20 answers, 16 right, status still failed. A test ended before its
    // first answer expects -1, that is no record at all.
    const QList<Row> rows = {
        {"twenty answers, two wrong", 20, true, false, QStringLiteral("w") + r18 + QStringLiteral("w"), {},
         {Comment(1), Comment(20), Msg(kPassed)}, esPassed, 20, 18},
        {"two wrong, comments off", 20, false, false, QStringLiteral("w") + r18 + QStringLiteral("w"), {},
         {Msg(kPassed)}, esPassed, 20, 18},
        {"third wrong, Нет", 20, true, false, QStringLiteral("rwwrw"), QStringLiteral("n"),
         {Comment(2), Comment(3), Comment(5), Msg(kThreeErrors), Ask(kGoOnErrors), Msg(kStopped)}, esThreeErrors, 5, 2},
        {"third wrong, Нет, comments off", 20, false, false, QStringLiteral("rwwrw"), QStringLiteral("n"),
         {Msg(kThreeErrors), Ask(kGoOnErrors), Msg(kStopped)}, esThreeErrors, 5, 2},
        {"third wrong, Да; a fourth wrong asks nothing", 20, true, false, QStringLiteral("wwww") + r16, QStringLiteral("y"),
         {Comment(1), Comment(2), Comment(3), Msg(kThreeErrors), Ask(kGoOnErrors), Comment(4), Msg(kQuestionsOver)},
         esContinuedAfterErrors, 20, 16},
        {"third wrong on the last question, Да", 20, true, false, QString(17, QLatin1Char('r')) + QStringLiteral("www"),
         QStringLiteral("y"),
         {Comment(18), Comment(19), Comment(20), Msg(kThreeErrors), Ask(kGoOnErrors), Msg(kQuestionsOver)},
         esContinuedAfterErrors, 20, 17},
        {"Завершить тест, Нет, then to the end", 20, true, false, QStringLiteral("rc") + QString(19, QLatin1Char('r')),
         QStringLiteral("n"), {Ask(kCancel), Msg(kPassed)}, esPassed, 20, 20},
        {"Завершить тест, Да at status 0", 20, true, false, QStringLiteral("rrwrrc"), QStringLiteral("y"),
         {Comment(3), Ask(kCancel)}, esAborted, 5, 4},
        {"Завершить тест, Да at status 5", 20, true, false, threeErrors + QStringLiteral("c"), QStringLiteral("yy"),
         afterThreeErrors + QStringList{Ask(kCancel)}, esAborted, 5, 2},
        {"Завершить тест, Нет, then Да at status 5", 20, true, false, threeErrors + QStringLiteral("cc"),
         QStringLiteral("yny"), afterThreeErrors + QStringList{Ask(kCancel), Ask(kCancel)}, esAborted, 5, 2},
        {"Завершить тест, Да at status 6", 20, true, true, QStringLiteral("rtc"), QStringLiteral("yy"),
         {Msg(kTimeOut), Ask(kGoOnTimeout), Ask(kCancel)}, esAborted, 1, 1},
        {"Завершить тест, Нет at status 6, then to the end", 20, true, true, QStringLiteral("rtcwww") + r16,
         QStringLiteral("yn"),
         {Msg(kTimeOut), Ask(kGoOnTimeout), Ask(kCancel), Comment(2), Comment(3), Comment(4), Msg(kQuestionsOver)},
         esContinuedAfterTimeout, 20, 17},
        {"Завершить тест, Да before the first answer", 20, true, false, QStringLiteral("c"), QStringLiteral("y"),
         {Ask(kCancel)}, esAborted, -1, 0},
        {"time-out before the first answer, Нет", 20, true, true, QStringLiteral("t"), QStringLiteral("n"),
         {Msg(kTimeOut), Ask(kGoOnTimeout), Msg(kStopped)}, esTimeOut, -1, 0},
        {"time-out at status 0, Нет", 20, true, true, QStringLiteral("rwt"), QStringLiteral("n"),
         {Comment(2), Msg(kTimeOut), Ask(kGoOnTimeout), Msg(kStopped)}, esTimeOut, 2, 1},
        {"time-out at status 0, Да; wrong answers change nothing", 20, true, true, QStringLiteral("rtwww") + r16,
         QStringLiteral("y"),
         {Msg(kTimeOut), Ask(kGoOnTimeout), Comment(2), Comment(3), Comment(4), Msg(kQuestionsOver)},
         esContinuedAfterTimeout, 20, 17},
        {"time-out at status 5 shows nothing", 20, true, true, QStringLiteral("wwwt") + QString(17, QLatin1Char('r')),
         QStringLiteral("y"),
         {Comment(1), Comment(2), Comment(3), Msg(kThreeErrors), Ask(kGoOnErrors), Msg(kQuestionsOver)},
         esContinuedAfterErrors, 20, 17},
    };
    // The numbers are the values of TTestMode that verdicts() casts back; the mode's name goes
    // into the row's name, since Qt Test needs names to tell the rows apart.
    for (int mode : {2, 1})
        for (const Row &r : rows)
            QTest::addRow("%s, %s", mode == 2 ? "exam" : "knowledge check", r.name)
                << mode << r.questions << r.comments << r.timed << r.actions << r.replies << r.boxes << r.status
                << r.answered << r.correct;
}

void TestTestRun::verdicts()
{
    QFETCH(int, mode);
    QFETCH(int, questions);
    QFETCH(bool, comments);
    QFETCH(bool, timed);
    QFETCH(QString, actions);
    QFETCH(QString, replies);
    QFETCH(QStringList, boxes);
    QFETCH(int, status);
    QFETCH(int, answered);
    QFETCH(int, correct);

    // The settings have to be on the plan before StartTest(): that is where the run decides
    // whether to start a countdown.
    TWorld w(Plain(questions));
    w.Plan.TestMode = TTestMode(mode);
    w.Plan.CommentErrors = comments;
    w.Plan.CountTime = timed;
    w.Run.StartTest();
    w.Play(actions, replies);

    // The log is compared first: a wrong box usually explains the wrong status or counts that
    // would be reported after it.
    QCOMPARE(w.Boxes.Log, boxes);
    // The log alone does not show that the script fitted: a reply left in the queue means that the
    // row expected one question more than was asked.
    QVERIFY2(w.Boxes.Answers.isEmpty(), "a scripted reply was never asked for");
    QVERIFY(w.Run.Ended());
    // Each row plays its test to an end, so the screen is left once, whatever the verdict was, and
    // neither the run nor the screen may still count time.
    QCOMPARE(w.Screen.Leaves, 1);
    QCOMPARE(w.Run.ExamStatus, status);
    QVERIFY(!w.Run.CountdownRunning());
    QVERIFY(!w.Screen.TimerRunning);
    // Nothing was answered, so there is nothing to keep: such a test must leave the history empty,
    // even though it ended with a status of its own.
    if (answered < 0) {
        QVERIFY(w.History.Tests().isEmpty());
        return;
    }
    QCOMPARE(w.History.Tests().size(), 1);
    const TResultRecord &rec = w.History.Tests()[0];
    QCOMPARE(rec.Status, status);
    QCOMPARE(rec.AnsweredCount, answered);
    QCOMPARE(rec.CorrectCount, correct);
    // The run's own counters must agree with the stored record; the number of errors follows from
    // the two stored counts, for example 20 - 18 = 2.
    QCOMPARE(w.Run.AnswersGiven, answered);
    QCOMPARE(w.Run.WrongAnswers, answered - correct);
}

// Which option is right, and which choices the screen accepts at all.
void TestTestRun::answerJudgement_data()
{
    QTest::addColumn<int>("answers");
    QTest::addColumn<int>("correctAnswer");
    QTest::addColumn<QString>("comment");
    QTest::addColumn<int>("option");
    QTest::addColumn<int>("judged"); // 1 right, 0 wrong, -1 the choice is refused

    // The columns are the number of answers, the right position from 0, the explanation, the
    // option from 1 and the judgement. Here position 0 meets option 1 and the answer is right;
    // with position 2 it takes option 3.
    QTest::newRow("first option right") << 3 << 0 << QStringLiteral("П") << 1 << 1;
    QTest::newRow("third option right") << 3 << 2 << QStringLiteral("П") << 3 << 1;
    QTest::newRow("first option, third is right") << 3 << 2 << QStringLiteral("П") << 1 << 0;
    QTest::newRow("fourth of five, fifth is right") << 5 << 4 << QStringLiteral("П") << 4 << 0;
    // A right position of 7 among three answers cannot be reached, but the question is still asked
    // and any option the screen accepts is simply wrong. The negative position below behaves the
    // same.
    QTest::newRow("right answer beyond the answers") << 3 << 7 << QStringLiteral("П") << 3 << 0;
    QTest::newRow("negative right answer") << 3 << -1 << QStringLiteral("П") << 1 << 0;
    QTest::newRow("empty comment") << 3 << 0 << QString() << 2 << 0;
    QTest::newRow("third option of two") << 2 << 0 << QStringLiteral("П") << 3 << -1;
    QTest::newRow("fifth option of five") << 5 << 0 << QStringLiteral("П") << 5 << 0;
    QTest::newRow("fifth option of five, right") << 5 << 4 << QStringLiteral("П") << 5 << 1;
    // Five options are the most that can be chosen. Option 6 is refused even though the question
    // has six answers, while option 5 of five is accepted.
    QTest::newRow("sixth option of six") << 6 << 0 << QStringLiteral("П") << 6 << -1;
    QTest::newRow("question without answers") << 0 << 0 << QStringLiteral("П") << 1 << -1;
    QTest::newRow("no option") << 3 << 0 << QStringLiteral("П") << 0 << -1;
}

void TestTestRun::answerJudgement()
{
    QFETCH(int, answers);
    QFETCH(int, correctAnswer);
    QFETCH(QString, comment);
    QFETCH(int, option);
    QFETCH(int, judged);

    // Just the first question is changed; the other nineteen keep the test going, so the move to
    // question 2 can be seen.
    QVector<TBankEntry> entries = Plain(20);
    entries[0].Answers = answers;
    entries[0].Correct = correctAnswer;
    entries[0].Comment = comment;
    TWorld w(entries);
    w.Run.StartTest();
    w.Run.ChooseOption(option);
    // The answer button is the visible sign of the judgement's first half: a refused choice leaves
    // it off, an accepted one turns it on whether it is right or wrong.
    QCOMPARE(w.Screen.AnswerEnabled, judged >= 0);
    // Called for a refused choice as well. It must then do nothing: still question 1, no answer
    // counted and no box.
    w.Run.AnswerQuestion();
    if (judged < 0) {
        QCOMPARE(w.Run.CurrentQuestionNo, 1);
        QCOMPARE(w.Run.AnswersGiven, 0);
        QVERIFY(w.History.Tests().isEmpty());
        QVERIFY(w.Boxes.Log.isEmpty());
        return;
    }
    const bool right = judged == 1;
    QCOMPARE(w.Run.CurrentQuestionNo, 2);
    // The mark keeps the question's position in the bank together with the judgement; the first
    // question of the session is position 0.
    QCOMPARE(w.Run.AnswerMarks[0].QuestionIndex, 0);
    QCOMPARE(w.Run.AnswerMarks[0].IsCorrect, right);
    // The test's record is the run's until the test ends.
    QVERIFY(w.History.Tests().isEmpty());
    QCOMPARE(w.Run.Record().AnsweredCount, 1);
    QCOMPARE(w.Run.Record().CorrectCount, right ? 1 : 0);
    // The sentence before the explanation is always the same, so with an empty explanation the box
    // still opens and its text ends with the space after the full stop.
    QCOMPARE(w.Boxes.Log, right ? QStringList() : QStringList{Msg(QStringLiteral("Вы дали неправильный ответ. ") + comment)});
    // The next question starts with no option and the answer button off.
    QCOMPARE(w.Run.SelectedOption, 0);
    QVERIFY(!w.Screen.AnswerEnabled);
}

void TestTestRun::startCaptions_data()
{
    QTest::addColumn<bool>("timed");
    QTest::newRow("time counted") << true;
    QTest::newRow("time not counted") << false;
}

void TestTestRun::startCaptions()
{
    QFETCH(bool, timed);
    TWorld w(Plain(20));
    w.Plan.CountTime = timed;
    w.Run.StartTest();
    // Right after the start the caption has no clock yet; the digits in brackets appear with the
    // first tick.
    QCOMPARE(w.Screen.TimerCaption, timed ? QStringLiteral("Оставшееся время: ") : QStringLiteral("Время: не учитывается"));
    QCOMPARE(w.Screen.TimerEnabled, timed);
    QCOMPARE(w.Run.CountdownRunning(), timed);
    QCOMPARE(w.Screen.TimerRunning, timed);
    if (timed)
        QCOMPARE(w.Run.SecondsLeft, TExamRules::TestSeconds);

    // Without time nothing ticks, also after "Нет" to the exit question; such a test is never
    // failed by time.
    if (!timed) {
        const qint32 before = w.Run.SecondsLeft;
        // Twice the full time of ticks: if they counted anything, the test would have run out long
        // before the loop ends. The same is done again after the exit question, because closing
        // that question normally lets the countdown go on.
        for (int i = 0; i < 2 * TExamRules::TestSeconds; ++i)
            w.Run.Tick();
        w.Boxes.No();
        // AskExit() returns whether the program may close, so "Нет" gives false. It must not start
        // a countdown that was never running.
        QVERIFY(!w.Run.AskExit());
        QVERIFY(!w.Run.CountdownRunning());
        QVERIFY(!w.Screen.TimerRunning);
        for (int i = 0; i < 2 * TExamRules::TestSeconds; ++i)
            w.Run.Tick();
        QCOMPARE(w.Run.SecondsLeft, before);
        QCOMPARE(w.Screen.TimerCaption, QStringLiteral("Время: не учитывается"));
        QCOMPARE(w.Boxes.Log, QStringList{Ask(QStringLiteral("Завершить программу?"))});
        QCOMPARE(w.Run.ExamStatus, esInProgress);
    }
}

void TestTestRun::countdownCaptions_data()
{
    // The row gives the seconds that are left, and the test works out the ticks from them: 545
    // left means 1200 - 545 = 655 ticks, and 545 = 9 * 60 + 5 is shown as 09:05, both parts with
    // two digits.
    QTest::addColumn<int>("secondsLeft");
    QTest::addColumn<QString>("caption");
    QTest::newRow("after one second") << 1199 << QStringLiteral("Оставшееся время: [ 19:59 ]");
    QTest::newRow("545 seconds left") << 545 << QStringLiteral("Оставшееся время: [ 09:05 ]");
    QTest::newRow("one minute left") << 60 << QStringLiteral("Оставшееся время: [ 01:00 ]");
    QTest::newRow("time-out") << 0 << QStringLiteral("Оставшееся время: [ 00:00 ]");
}

void TestTestRun::countdownCaptions()
{
    QFETCH(int, secondsLeft);
    QFETCH(QString, caption);
    TWorld w(Plain(20));
    w.Plan.CountTime = true;
    w.Run.StartTest();
    for (int i = 0; i < TExamRules::TestSeconds - secondsLeft; ++i)
        w.Run.Tick();
    QCOMPARE(w.Run.SecondsLeft, secondsLeft);
    QCOMPARE(w.Screen.TimerCaption, caption);
    QVERIFY(w.Screen.TimerEnabled);
    // At 0 the countdown has stopped by itself, but the timer keeps its enabled look and shows
    // 00:00.
    QCOMPARE(w.Run.CountdownRunning(), secondsLeft > 0);
    // Nothing is judged before the time is out.
    QCOMPARE(w.Boxes.Log.isEmpty(), secondsLeft > 0);
}

void TestTestRun::timeOutContinuedShowsTheQuestionAfresh()
{
    TWorld w(Plain(20));
    w.Plan.CountTime = true;
    w.Run.StartTest();
    w.Answer(true);
    // An option is chosen but not yet answered when the time runs out; it must not survive the
    // interruption.
    w.Run.ChooseOption(2);
    QVERIFY(w.Screen.AnswerEnabled);
    // The count before the time-out; going on must add exactly one view, the same question drawn
    // again.
    const qsizetype views = w.Screen.Views.size();
    // The reply has to be waiting before the clock runs out, since the last tick itself opens the
    // message and then the question.
    w.Boxes.Yes();
    w.RunOutOfTime();

    QCOMPARE(w.Boxes.Log, (QStringList{Msg(kTimeOut), Ask(kGoOnTimeout)}));
    QCOMPARE(w.Run.ExamStatus, esContinuedAfterTimeout);
    QCOMPARE(w.Run.CurrentQuestionNo, 2);
    QCOMPARE(w.Run.SelectedOption, 0);
    QVERIFY(!w.Screen.AnswerEnabled);
    QCOMPARE(w.Screen.Views.size(), views + 1);
    const TQuestionView &v = w.Screen.Views.last();
    QCOMPARE(v.QuestionText, QStringLiteral("Вопрос 102"));
    QCOMPARE(v.ProcessText, kContinuedAfterTimeout);
    QVERIFY(v.WarningIcon);
    // The first place is the right answer given before the time-out, the second is current again,
    // the third still untouched.
    QCOMPARE(Strip(v).mid(0, 3), (QStringList{QStringLiteral("ok"), QStringLiteral("cur"), QStringLiteral("new")}));
    QCOMPARE(w.Screen.TimerCaption, QStringLiteral("Оставшееся время: [ 00:00 ]"));

    // The question must be chosen again; the countdown stays at 00:00 for good.
    w.Run.AnswerQuestion();
    QCOMPARE(w.Run.CurrentQuestionNo, 2);
    // One more tick after going on: it must neither count below 0 nor open the time-out boxes
    // again, so the log stays at two entries.
    w.Run.Tick();
    QVERIFY(!w.Run.CountdownRunning());
    QCOMPARE(w.Run.SecondsLeft, 0);
    QCOMPARE(w.Boxes.Log.size(), 2);
    QVERIFY(!w.Run.Ended());
}

void TestTestRun::exitQuestionPausesTheCountdown_data()
{
    QTest::addColumn<bool>("timed");
    QTest::addColumn<bool>("yes");
    QTest::newRow("timed, Нет") << true << false;
    QTest::newRow("timed, Да") << true << true;
    QTest::newRow("untimed, Нет") << false << false;
    QTest::newRow("untimed, Да") << false << true;
}

void TestTestRun::exitQuestionPausesTheCountdown()
{
    QFETCH(bool, timed);
    QFETCH(bool, yes);
    TWorld w(Plain(20));
    w.Plan.CountTime = timed;
    w.Run.StartTest();
    w.Answer(true);
    // 12 * 60 + 34 is 754 seconds. In the untimed rows no tick happens and the caption stays as it
    // was at the start.
    w.TickTo(12 * 60 + 34);
    const QString before = w.Screen.TimerCaption;
    if (timed)
        QCOMPARE(before, QStringLiteral("Оставшееся время: [ 12:34 ]"));
    const qint32 secondsBefore = w.Run.SecondsLeft;

    // However long the question is open, its ticks count nothing.
    bool runningWhileOpen = true;
    // The callback runs while the box counts as open, so it can see the state the run has at that
    // moment. It starts from true, so a question that never opens would fail the check as well.
    w.Boxes.OnBox = [&](const QString &) {
        runningWhileOpen = w.Run.CountdownRunning() || w.Screen.TimerRunning;
        for (int i = 0; i < 2 * TExamRules::TestSeconds; ++i)
            w.Run.Tick();
    };
    w.Boxes.Answers.enqueue(yes ? mrYes : mrCancel);
    QCOMPARE(w.Run.AskExit(), yes);
    // The callback refers to local variables and ticks the clock, so it is taken away before the
    // test goes on with ticks of its own.
    w.Boxes.OnBox = nullptr;

    QCOMPARE(w.Boxes.Log, QStringList{Ask(QStringLiteral("Завершить программу?"))});
    QVERIFY(!runningWhileOpen);
    QCOMPARE(w.Run.SecondsLeft, secondsBefore);
    QCOMPARE(w.Screen.TimerCaption, before);
    QCOMPARE(w.Run.ExamStatus, esInProgress);
    QVERIFY(!w.Run.Ended());
    // After "Нет" a timed test counts on; after "Да" the clock stays still, because the program is
    // about to close. An untimed test has nothing to resume.
    QCOMPARE(w.Run.CountdownRunning(), timed && !yes);
    QCOMPARE(w.Screen.TimerRunning, timed && !yes);
    if (timed && !yes) {
        w.Run.Tick();
        // A single tick shows that the countdown goes on from where it paused: 754 becomes 753,
        // which is 12:33.
        QCOMPARE(w.Screen.TimerCaption, QStringLiteral("Оставшееся время: [ 12:33 ]"));
    }
    // Leaving the program is no end of the test: its record keeps status 0 and is never handed
    // to the history.
    QCOMPARE(w.Screen.Leaves, 0);
    QVERIFY(w.History.Tests().isEmpty());
    QCOMPARE(w.Run.Record().Status, esInProgress);
    QVERIFY(w.Run.Record().AnsweredCount > 0);
}

// The time runs out while a box of the answer step or the question of "Завершить тест" is
// open. Questions: five; the clock has one second left before the actions.
void TestTestRun::timeOutWhileABoxIsOpen_data()
{
    QTest::addColumn<QString>("actions");
    QTest::addColumn<QString>("openBox"); // the box during which the last second passes
    QTest::addColumn<QString>("replies");
    QTest::addColumn<QStringList>("boxes");
    // The numbers stand for the exam statuses: 1 passed, 2 three errors, 3 time-out, 4 aborted, 5
    // continued after errors, 6 continued after the time-out.
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("answered"); // -1: no record
    QTest::addColumn<int>("timeOutAt"); // question on screen when the time-out is told; 0: never told

    // Shared beginning of the rows with three errors. None of them contains the time-out boxes:
    // once the test has failed by errors, the time running out is not told any more.
    const QStringList threeWrong = {Comment(1), Comment(2), Comment(3), Msg(kThreeErrors), Ask(kGoOnErrors)};
    const QStringList timeOut = {Msg(kTimeOut), Ask(kGoOnTimeout)};

    // The time runs out while the explanation of answer 1 is open. The answer is finished first
    // and question 2 comes on screen; only then is the time-out told, so it is seen at question 2
    // with one answer in the record.
    QTest::newRow("comment of the first answer, Нет")
        << QStringLiteral("w") << Comment(1) << QStringLiteral("n")
        << QStringList{Comment(1), Msg(kTimeOut), Ask(kGoOnTimeout), Msg(kStopped)} << 3 << 1 << 2;
    QTest::newRow("comment of the second wrong answer, Нет")
        << QStringLiteral("rww") << Comment(3) << QStringLiteral("n")
        << QStringList{Comment(2), Comment(3), Msg(kTimeOut), Ask(kGoOnTimeout), Msg(kStopped)} << 3 << 3 << 4;
    QTest::newRow("comment of the second wrong answer, Да")
        << QStringLiteral("rwwrr") << Comment(3) << QStringLiteral("y")
        << QStringList{Comment(2), Comment(3), Msg(kTimeOut), Ask(kGoOnTimeout), Msg(kQuestionsOver)} << 6 << 5 << 4;
    // The fifth answer is also the last, and two errors still pass. The end of the test is judged
    // before the waiting time-out, so the learner passes and hears nothing about time.
    QTest::newRow("comment of the last answer, second wrong: the answer counts")
        << QStringLiteral("rrrww") << Comment(5) << QString() << QStringList{Comment(4), Comment(5), Msg(kPassed)} << 1
        << 5 << 0;
    // Both things happen in one step: the third error is being explained as the time ends. The
    // errors win, and after "Да" the status is 5 and not 6.
    QTest::newRow("comment of the third wrong answer, Да")
        << QStringLiteral("wwwrr") << Comment(3) << QStringLiteral("y") << threeWrong + QStringList{Msg(kQuestionsOver)}
        << 5 << 5 << 0;
    QTest::newRow("comment of the third wrong answer, Нет")
        << QStringLiteral("www") << Comment(3) << QStringLiteral("n") << threeWrong + QStringList{Msg(kStopped)} << 2 << 3
        << 0;
    QTest::newRow("three-errors message, Да")
        << QStringLiteral("wwwrr") << Msg(kThreeErrors) << QStringLiteral("y")
        << threeWrong + QStringList{Msg(kQuestionsOver)} << 5 << 5 << 0;
    QTest::newRow("three-errors question, Да")
        << QStringLiteral("wwwrr") << Ask(kGoOnErrors) << QStringLiteral("y")
        << threeWrong + QStringList{Msg(kQuestionsOver)} << 5 << 5 << 0;
    QTest::newRow("three-errors question, Нет")
        << QStringLiteral("www") << Ask(kGoOnErrors) << QStringLiteral("n") << threeWrong + QStringList{Msg(kStopped)}
        << 2 << 3 << 0;
    QTest::newRow("closing message after Нет")
        << QStringLiteral("www") << Msg(kStopped) << QStringLiteral("n") << threeWrong + QStringList{Msg(kStopped)} << 2
        << 3 << 0;
    QTest::newRow("comment of the last answer at status 5")
        << QStringLiteral("wwwrw") << Comment(5) << QStringLiteral("y")
        << threeWrong + QStringList{Comment(5), Msg(kQuestionsOver)} << 5 << 5 << 0;
    QTest::newRow("questions-over message")
        << QStringLiteral("wwwrr") << Msg(kQuestionsOver) << QStringLiteral("y")
        << threeWrong + QStringList{Msg(kQuestionsOver)} << 5 << 5 << 0;
    QTest::newRow("pass message") << QStringLiteral("rrrrr") << Msg(kPassed) << QString() << QStringList{Msg(kPassed)}
                                  << 1 << 5 << 0;
    // "Да" ends the test as aborted, and the time that ran out behind the question is not told any
    // more.
    QTest::newRow("Завершить тест, Да")
        << QStringLiteral("rc") << Ask(kCancel) << QStringLiteral("y") << QStringList{Ask(kCancel)} << 4 << 1 << 0;
    // After "Нет" the test would go on, so now the waiting time-out is told, at question 2, and
    // the second reply answers its question.
    QTest::newRow("Завершить тест, Нет, time-out Нет")
        << QStringLiteral("rc") << Ask(kCancel) << QStringLiteral("nn")
        << QStringList{Ask(kCancel)} + timeOut + QStringList{Msg(kStopped)} << 3 << 1 << 2;
    QTest::newRow("Завершить тест, Нет, time-out Да")
        << QStringLiteral("rcrrrr") << Ask(kCancel) << QStringLiteral("ny")
        << QStringList{Ask(kCancel)} + timeOut + QStringList{Msg(kQuestionsOver)} << 6 << 5 << 2;
    // Not one answer was given, so the time-out ends the test with status 3 but leaves no record;
    // it is told at question 1.
    QTest::newRow("Завершить тест before the first answer, Нет, time-out Нет")
        << QStringLiteral("c") << Ask(kCancel) << QStringLiteral("nn")
        << QStringList{Ask(kCancel)} + timeOut + QStringList{Msg(kStopped)} << 3 << -1 << 1;
    QTest::newRow("Завершить тест at status 5, Нет: nothing about time")
        << QStringLiteral("wwwcrr") << Ask(kCancel) << QStringLiteral("yn")
        << threeWrong + QStringList{Ask(kCancel), Msg(kQuestionsOver)} << 5 << 5 << 0;
}

void TestTestRun::timeOutWhileABoxIsOpen()
{
    QFETCH(QString, actions);
    QFETCH(QString, openBox);
    QFETCH(QString, replies);
    QFETCH(QStringList, boxes);
    QFETCH(int, status);
    QFETCH(int, answered);
    QFETCH(int, timeOutAt);

    TWorld w(Plain(5));
    w.Plan.CountTime = true;
    w.Run.StartTest();
    // One second is left, so the first tick inside the chosen box uses up the time.
    w.TickTo(1);

    bool ranOut = false;
    bool open = false;
    // Set when a box opens while another has not closed. The run must keep the time-out for later
    // instead of opening its message on top of the open box.
    bool nested = false;
    int shownAtTimeOut = 0;
    w.Boxes.OnBox = [&](const QString &entry) {
        nested = nested || open;
        open = true;
        if (entry == Msg(kTimeOut))
            shownAtTimeOut = w.Run.CurrentQuestionNo;
        // The time is let out once, at the first box with this text; the same text opening again
        // would not repeat it.
        if (entry == openBox && !ranOut) {
            ranOut = true;
            // The first tick takes the clock from 1 to 0; the other two check that it stops there
            // and doesn't go below.
            for (int i = 0; i < 3; ++i)
                w.Run.Tick();
            QCOMPARE(w.Run.SecondsLeft, 0);
            QCOMPARE(w.Screen.TimerCaption, QStringLiteral("Оставшееся время: [ 00:00 ]"));
        }
        open = false;
    };
    w.Play(actions, replies);

    QVERIFY2(ranOut, "the chosen box never opened");
    QVERIFY2(!nested, "a box opened while another one was open");
    QCOMPARE(w.Boxes.Log, boxes);
    QVERIFY2(w.Boxes.Answers.isEmpty(), "a scripted reply was never asked for");
    // The question number is taken when the time-out message opens. It stays 0 if the message
    // never came, which is what the rows with a verdict by errors or an ordinary end expect.
    QCOMPARE(shownAtTimeOut, timeOutAt);
    QCOMPARE(w.Run.ExamStatus, status);
    QVERIFY(w.Run.Ended());
    QCOMPARE(w.Screen.Leaves, 1);
    QVERIFY(!w.Run.CountdownRunning());
    if (answered < 0) {
        QVERIFY(w.History.Tests().isEmpty());
    } else {
        QCOMPARE(w.History.Tests().size(), 1);
        QCOMPARE(w.History.Tests()[0].Status, status);
        QCOMPARE(w.History.Tests()[0].AnsweredCount, answered);
    }
    // Nothing comes after the end.
    w.Run.Tick();
    w.Run.CancelTest();
    w.Answer(true);
    QCOMPARE(w.Boxes.Log, boxes);
    QCOMPARE(w.Screen.Leaves, 1);
}

void TestTestRun::eachTestStartsAfresh()
{
    TWorld w(Plain(20));
    // First test: three wrong answers, going on, then the time runs out while a comment box is
    // open and the test is ended from the "Завершить тест" question.
    w.Plan.CountTime = true;
    w.Run.StartTest();
    w.Play(QStringLiteral("www"), QStringLiteral("y"));
    w.TickTo(1);
    // Every box now takes a second from the clock, so with one second left the explanation of the
    // fourth wrong answer uses it up. The test is then ended from the question that follows.
    w.Boxes.OnBox = [&](const QString &) { w.Run.Tick(); };
    w.Play(QStringLiteral("wc"), QStringLiteral("y"));
    w.Boxes.OnBox = nullptr;
    QCOMPARE(w.Run.ExamStatus, esAborted);
    QCOMPARE(w.Screen.Leaves, 1);

    // A second test, untimed: nothing of the first one is left.
    w.Boxes.Log.clear();
    // The same world and run are used again on purpose: the settings are changed and StartTest()
    // alone has to clear the counters, marks, status and the waiting time-out.
    w.Plan.CountTime = false;
    w.Run.StartTest();
    QCOMPARE(w.Run.ExamStatus, esInProgress);
    QCOMPARE(w.Run.CurrentQuestionNo, 1);
    QCOMPARE(w.Run.AnswersGiven, 0);
    QCOMPARE(w.Run.WrongAnswers, 0);
    QVERIFY(!w.Run.CountdownRunning());
    const TQuestionView &v = w.Screen.Views.last();
    QCOMPARE(Strip(v), QStringList{QStringLiteral("cur")} + Repeat(QStringLiteral("new"), StripPlaces - 1));
    QCOMPARE(v.ProcessText, QStringLiteral("Идет тестирование: вопрос 1 из 20"));
    QVERIFY(!v.WarningIcon);
    w.Play(QStringLiteral("ww"), QString());
    // Two errors bring two explanations and no verdict. Had the errors of the first test been
    // kept, the first of these would already have failed the second test.
    QCOMPARE(w.Boxes.Log, (QStringList{Comment(1), Comment(2)}));
    QCOMPARE(w.Run.ExamStatus, esInProgress);

    // A third one, timed: the full 1200 seconds again.
    w.Plan.CountTime = true;
    // Started while the second test is still open after two answers, so an unfinished test must
    // not leave its errors or its stopped clock behind either.
    w.Run.StartTest();
    QCOMPARE(w.Run.SecondsLeft, TExamRules::TestSeconds);
    QCOMPARE(w.Screen.TimerCaption, QStringLiteral("Оставшееся время: "));
    QVERIFY(w.Run.CountdownRunning());
    QCOMPARE(w.Run.WrongAnswers, 0);
}

void TestTestRun::recordTallies()
{
    // Categories 3, 1, 3, 2, 1 and cards 2, 2, 1, 2, 3, answered right, wrong, right, right, wrong.
    QVector<TBankEntry> entries(5);
    const qint32 cats[] = {3, 1, 3, 2, 1};
    const qint32 cards[] = {2, 2, 1, 2, 3};
    for (int i = 0; i < 5; ++i) {
        entries[i].Category = cats[i];
        entries[i].Card = cards[i];
    }
    TWorld w(entries);
    QDateTime clock(QDate(2024, 3, 15), QTime(10, 30, 0));
    // The run asks this function for the time, so the test decides what time it is. The lambda
    // reads the local clock, which has to live as long as the run may ask.
    w.Run.Now = [&] { return clock; };
    w.Run.StartTest();
    // The learner thinks for five minutes before the first answer, and longer on the others.
    clock = clock.addSecs(5 * 60);
    w.Answer(true);
    for (bool right : {false, true, true, false}) {
        clock = clock.addSecs(90);
        w.Answer(right);
    }

    QCOMPARE(w.History.Tests().size(), 1);
    const TResultRecord &r = w.History.Tests()[0];
    // A day number with the time as its fraction: 10:35 is 635 of 1440 minutes, which is 0.44097….
    QCOMPARE(r.StartedAt, 45366.44097222222); // 2024-03-15 10:35:00
    // The items stand in the order in which they were first met. Category 3 was answered right
    // twice, category 1 wrong twice, category 2 right once, hence 3, 1, 2 and not sorted by
    // number.
    QCOMPARE(Describe(r.CategoryResults), QStringLiteral("3:2/2 1:0/2 2:1/1"));
    QCOMPARE(Describe(r.CardResults), QStringLiteral("2:2/3 1:1/1 3:0/1"));
    QCOMPARE(r.AnsweredCount, 5);
    QCOMPARE(r.CorrectCount, 3);
    QCOMPARE(r.Status, esPassed);
    // Each answer belongs to one category and one card, so both lists must add up to the totals of
    // the record: five answers, three right.
    for (const QVector<TResultItem> *items : {&r.CategoryResults, &r.CardResults}) {
        qint32 answered = 0;
        qint32 correct = 0;
        for (const TResultItem &it : *items) {
            answered += it.Answered;
            correct += it.Correct;
        }
        QCOMPARE(answered, r.AnsweredCount);
        QCOMPARE(correct, r.CorrectCount);
    }
}

void TestTestRun::recordKeepsTheLoadedHistory_data()
{
    QTest::addColumn<int>("stored");   // records saved to disk and loaded
    QTest::addColumn<int>("inMemory"); // further records in memory that the last load did not count

    QTest::newRow("empty history") << 0 << 0;
    QTest::newRow("three stored tests") << 3 << 0;
    QTest::newRow("ten stored tests") << 10 << 0;
    QTest::newRow("records left by a failed load") << 0 << 2;
}

void TestTestRun::recordKeepsTheLoadedHistory()
{
    QFETCH(int, stored);
    QFETCH(int, inMemory);
    TWorld w(Plain(20));
    QVector<TResultRecord> earlier;
    // The records differ in their time, status and numbers, so a lost, doubled or swapped one
    // changes the described list.
    for (int i = 0; i < stored + inMemory; ++i) {
        TResultRecord r;
        r.StartedAt = 45000.25 + i;
        r.AnsweredCount = 20;
        r.CorrectCount = 10 + i;
        r.Status = i % 6 + 1;
        r.CategoryResults = {{i + 1, 20, 10 + i}};
        r.CardResults = {{7, 20, 10 + i}};
        earlier << r;
    }
    if (stored > 0) {
        // A second store on the same directory writes the file, and the world's own store then
        // loads it. That way the records take the way through the disk instead of being handed
        // over in memory.
        THistoryStore disk(w.Dir.path());
        TestUtil::AddTests(disk, earlier.mid(0, stored));
        disk.SaveHistory();
    }
    w.History.LoadHistory();
    QCOMPARE(w.History.Tests().size(), stored);
    // The rest is added after the load, so the store holds more than it has read. A new test must
    // be added behind these as well and not in their place.
    TestUtil::AddTests(w.History, earlier.mid(stored));

    QStringList before;
    for (const TResultRecord &r : std::as_const(w.History.Tests()))
        before << Describe(r);
    QCOMPARE(before.size(), stored + inMemory);

    w.Run.StartTest();
    // Two answers and an early end are enough to have a record written: aborted, two answers, one
    // right.
    w.Play(QStringLiteral("rwc"), QStringLiteral("y"));

    QCOMPARE(w.History.Tests().size(), stored + inMemory + 1);
    for (int i = 0; i < before.size(); ++i)
        QCOMPARE(Describe(w.History.Tests()[i]), before[i]);
    const TResultRecord &mine = w.History.Tests().last();
    QCOMPARE(mine.Status, esAborted);
    QCOMPARE(mine.AnsweredCount, 2);
    QCOMPARE(mine.CorrectCount, 1);
}

void TestTestRun::examCardBeyondTwentyQuestions()
{
    // One card of 25 questions; wrong answers at places 2 and 22.
    QVector<TBankEntry> entries = Plain(25);
    TWorld w(entries);
    w.Plan.TestMode = TTestMode::Exam;
    w.Plan.CommentErrors = false;
    w.Run.StartTest();
    // The plain world gives one card with all 25 questions. Only place 2 is wrong in this part,
    // which fills all twenty places of the strip.
    for (int pos = 1; pos <= 20; ++pos)
        w.Answer(pos != 2);

    QStringList expected = {QStringLiteral("ok"), QStringLiteral("bad")};
    expected += Repeat(QStringLiteral("ok"), 18);
    TQuestionView v = w.Screen.Views.last();
    QCOMPARE(w.Run.CurrentQuestionNo, 21);
    QCOMPARE(Strip(v), expected); // no place is the current one
    QCOMPARE(v.ProcessText, QStringLiteral("Идет тестирование: вопрос 21 из 25"));

    // Place 22 is wrong, but it has no place on the strip, so the strip must look exactly as
    // before; the error counts in the totals only.
    for (int pos = 21; pos <= 24; ++pos)
        w.Answer(pos != 22);
    v = w.Screen.Views.last();
    QCOMPARE(Strip(v), expected);
    QCOMPARE(v.ProcessText, QStringLiteral("Идет тестирование: вопрос 25 из 25"));
    QCOMPARE(v.InfoText, QStringLiteral("Билет 1"));
    QCOMPARE(v.QuestionText, QStringLiteral("Вопрос 125"));
    w.Answer(true);

    QCOMPARE(w.Boxes.Log, QStringList{Msg(kPassed)});
    QCOMPARE(w.Run.AnswersGiven, 25);
    // The marks exist just for the places on the strip. Answers 21 to 25 must not have overwritten
    // any of them, so place n still holds question n - 1.
    for (int n = 1; n <= StripPlaces; ++n) {
        QCOMPARE(w.Run.AnswerMarks[size_t(n - 1)].QuestionIndex, n - 1);
        QCOMPARE(w.Run.AnswerMarks[size_t(n - 1)].IsCorrect, n != 2);
    }
    // value(0) gives an empty record if none was stored, so the comparisons below fail with
    // readable numbers instead of reading past the end of the list.
    const TResultRecord &r = w.History.Tests().value(0);
    QCOMPARE(r.AnsweredCount, 25);
    QCOMPARE(r.CorrectCount, 23);
    QCOMPARE(Describe(r.CardResults), QStringLiteral("1:23/25"));
    // Place 2 belongs to category 2 and place 22 to category 1, as 21 % 3 is 0. So category 1
    // loses one of nine and category 2 one of eight.
    QCOMPARE(Describe(r.CategoryResults), QStringLiteral("1:8/9 2:7/8 3:8/8"));
}

void TestTestRun::shownText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("maxChars");
    QTest::addColumn<QString>("shown");
    // The ellipsis comes on top of the limit: six letters with a limit of 5 give five letters and
    // the ellipsis. A text that just fits gets none.
    const QString ellipsis(QChar(0x2026));
    QTest::newRow("short") << QStringLiteral("Да") << 5 << QStringLiteral("Да");
    QTest::newRow("exactly the limit") << QStringLiteral("abcde") << 5 << QStringLiteral("abcde");
    QTest::newRow("one more") << QStringLiteral("abcdef") << 5 << QStringLiteral("abcde") + ellipsis;
    QTest::newRow("empty") << QString() << 5 << QString();
    // U+1F697 (a car) is two UTF-16 units; the cut never splits it.
    QTest::newRow("pair at the cut") << QStringLiteral("abcd\U0001F697xyz") << 5 << QStringLiteral("abcd") + ellipsis;
    // Three letters and the two units of the pair make exactly five, so the pair stays whole. In
    // the row above it would need units 5 and 6, so the text is cut after four letters.
    QTest::newRow("pair before the cut") << QStringLiteral("abc\U0001F697xyz") << 5
                                         << QStringLiteral("abc\U0001F697") + ellipsis;
}

void TestTestRun::shownText()
{
    QFETCH(QString, text);
    QFETCH(int, maxChars);
    QFETCH(QString, shown);
    QCOMPARE(ShownText(text, maxChars), shown);
}

// A record of answers that cannot be kept says so once; the test and its history go on.
void TestTestRun::answerLogProblemToldOnce()
{
    TWorld w(Plain(20));
    TFakeAnswerLog log;
    // The first answer reports the trouble, the other nineteen do not. The message stands before
    // the verdict in the log, and the test is neither stopped nor judged differently by it.
    log.Problem = QStringLiteral("Записать ответ не удалось.");
    w.Run.SetAnswerLog(&log);
    w.Plan.TestMode = TTestMode::KnowledgeCheck;
    w.Plan.CommentErrors = false;
    w.Run.StartTest();
    w.Play(QString(20, QLatin1Char('r')), QString());
    QCOMPARE(w.Boxes.Log, (QStringList{Msg(QStringLiteral("Записать ответ не удалось.")), Msg(kPassed)}));
    // The run goes on handing over its answers after a reported problem; all twenty reach the log.
    QCOMPARE(log.Entries.size(), 20);
    QCOMPARE(log.Entries.first(), QStringLiteral("101 right 1"));
    QCOMPARE(w.History.Tests().size(), 1);
    QCOMPARE(w.History.Tests()[0].AnsweredCount, 20);
}

// A right answer that moves on to the next question is written into the answer log once the
// screen has shown that question, or before whatever step of the test comes first; a wrong one
// at once, before its explanation.
void TestTestRun::rightAnswerWrittenAfterTheRepaint_data()
{
    // One letter for the step that comes first after the held answer: p the repaint, w a wrong
    // answer, c a cancel request, x the exit question, e the destruction of the world.
    QTest::addColumn<QString>("then");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QStringList>("boxes");
    const QString problem = QStringLiteral("Записать ответ не удалось.");
    // The problem message tells when the writing took place: it must stand before the box that the
    // step itself opens.
    QTest::newRow("the repaint") << QStringLiteral("p") << QStringList{QStringLiteral("101 right 1")}
                                 << QStringList{Msg(problem)};
    QTest::newRow("the next answer, before it")
        << QStringLiteral("w") << QStringList{QStringLiteral("101 right 1"), QStringLiteral("102 wrong 1")}
        << QStringList{Msg(problem), Comment(2)};
    QTest::newRow("«Завершить тест»") << QStringLiteral("c") << QStringList{QStringLiteral("101 right 1")}
                                      << QStringList{Msg(problem), Ask(kCancel)};
    QTest::newRow("the exit question") << QStringLiteral("x") << QStringList{QStringLiteral("101 right 1")}
                                       << QStringList{Msg(problem), Ask(QStringLiteral("Завершить программу?"))};
    // Nothing is expected in the boxes here: the world is gone after the step, so its log cannot
    // be compared, only the entries of the answer log.
    QTest::newRow("the end of the program") << QStringLiteral("e") << QStringList{QStringLiteral("101 right 1")}
                                            << QStringList{};
}

void TestTestRun::rightAnswerWrittenAfterTheRepaint()
{
    QFETCH(QString, then);
    QFETCH(QStringList, entries);
    QFETCH(QStringList, boxes);
    // Declared before the world, so the log is still there when the world is destroyed and its run
    // writes the answer that was held back.
    TFakeAnswerLog log;
    log.Problem = QStringLiteral("Записать ответ не удалось.");
    // Kept behind a pointer so that one row can destroy the whole world in the middle of the test.
    auto w = std::make_unique<TWorld>(Plain(20));
    w->Run.SetAnswerLog(&log);
    w->Plan.TestMode = TTestMode::KnowledgeCheck;
    w->Screen.HoldRepaint = true;
    w->Run.StartTest();
    w->Answer(true);
    QCOMPARE(w->Screen.Views.size(), 2); // the next question is on screen, the answer not written yet
    QVERIFY(log.Entries.isEmpty());
    QVERIFY(w->Boxes.Log.isEmpty());
    switch (then.at(0).toLatin1()) {
    case 'p': w->Screen.Repaint(); break;
    case 'w': w->Answer(false); break;
    case 'c': w->Boxes.Answers.enqueue(mrCancel); w->Run.CancelTest(); break;
    case 'x': w->Boxes.Answers.enqueue(mrCancel); w->Run.AskExit(); break;
    // Destroying the run must write the waiting answer. The boxes are copied first, as they go
    // away together with the world.
    case 'e': boxes = w->Boxes.Log; w.reset(); break;
    }
    QCOMPARE(log.Entries, entries);
    if (w) {
        QCOMPARE(w->Boxes.Log, boxes);
        // The held work was still queued when another step wrote the answer. Running it now must
        // find nothing left to write, or the answer would be in the log twice.
        w->Screen.Repaint(); // a repaint after the writing writes nothing again
        QCOMPARE(log.Entries, entries);
    }
}

// A practice run of open mistakes: every answer recorded with its mode, no verdict however
// many errors, no countdown, no stored test; at the end the result and the selection screen.
void TestTestRun::practiceRun_data()
{
    QTest::addColumn<int>("questions");
    QTest::addColumn<QString>("actions");
    QTest::addColumn<QString>("replies");
    QTest::addColumn<QStringList>("boxes");

    // The arguments are the right answers, the given answers and the mistakes still open: wrong,
    // right, wrong gives 1, 3 and 2. The offer to go through the answers follows the result.
    QTest::newRow("one of three right") << 3 << QStringLiteral("wrw") << QString()
                                        << QStringList{Msg(TTestRun::PracticeResultText(1, 3, 2)), Ask(kReviewOffer)};
    QTest::newRow("five errors: no verdict") << 5 << QStringLiteral("wwwww") << QString()
                                             << QStringList{Msg(TTestRun::PracticeResultText(0, 5, 5)), Ask(kReviewOffer)};
    QTest::newRow("ended with «Завершить тест»") << 4 << QStringLiteral("rc") << QStringLiteral("y")
                                                  << QStringList{Ask(kPracticeCancel), Msg(TTestRun::PracticeResultText(1, 1, 0)),
                                                                 Ask(kReviewOffer)};
    // With no answer there is nothing to go through, so only the result with three zeros is told
    // and the offer is left out.
    QTest::newRow("ended before any answer: nothing to review")
        << 4 << QStringLiteral("c") << QStringLiteral("y")
        << QStringList{Ask(kPracticeCancel), Msg(TTestRun::PracticeResultText(0, 0, 0))};
}

void TestTestRun::practiceRun()
{
    QFETCH(int, questions);
    QFETCH(QString, actions);
    QFETCH(QString, replies);
    QFETCH(QStringList, boxes);

    TWorld w(Plain(questions));
    TFakeAnswerLog log;
    w.Run.SetAnswerLog(&log);
    // The bank is a plain one; the mode alone makes the run a practice, and the answer log
    // supplies the number of open mistakes for the closing message.
    w.Plan.TestMode = TTestMode::Mistakes;
    w.Plan.CommentErrors = false;
    w.Plan.CountTime = true; // not counted in practice
    w.Run.StartTest();
    QVERIFY(!w.Run.CountdownRunning());
    QCOMPARE(w.Screen.ModeName, QStringLiteral("Работа над ошибками"));
    QCOMPARE(w.Screen.Views.first().StripInUse, questions); // only its own places on the strip
    w.Play(actions, replies);
    QCOMPARE(w.Boxes.Log, boxes);
    QVERIFY(w.Run.Ended());
    // Practice leaves to the selection screen, never to the history, and stores no test, even when
    // it was played to its last question.
    QCOMPARE(w.Screen.ToSelection, 1);
    QCOMPARE(w.Screen.Leaves, 0);
    QVERIFY(w.History.Tests().isEmpty());
    // The cancel is no answer; what remains is one letter for each answer, in the order in which
    // the log must hold them.
    const QString answered = QString(actions).remove(QLatin1Char('c'));
    QCOMPARE(log.Entries.size(), answered.size());
    for (int i = 0; i < answered.size(); ++i)
        QCOMPARE(log.Entries[i], QStringLiteral("%1 %2 3").arg(101 + i).arg(answered[i] == QLatin1Char('r') ? QStringLiteral("right") : QStringLiteral("wrong")));
}

// The box after a wrong answer: the explanation; in practice also the right answer, marked on
// the screen while the box is open. The knowledge check and the exam keep their box as it is.
void TestTestRun::wrongAnswerExplained_data()
{
    QTest::addColumn<TTestMode>("mode");
    QTest::addColumn<int>("correct");  // the right answer's position
    QTest::addColumn<int>("answers");  // how many the question has
    QTest::addColumn<QString>("box");
    QTest::addColumn<QVector<int>>("marks");

    const QString explained = QStringLiteral("Вы дали неправильный ответ. Пояснение 101");
    // The right position counts from 0 and the text names the option from 1, so 1 becomes "2:
    // Ответ 2". The marks are 2 while the box is open and 0 after it.
    QTest::newRow("practice names the right answer")
        << TTestMode::Mistakes << 1 << 3 << explained + QStringLiteral("\n\nПравильный ответ — 2: Ответ 2")
        << QVector<int>{2, 0};
    QTest::newRow("practice, the third answer right")
        << TTestMode::Mistakes << 2 << 3 << explained + QStringLiteral("\n\nПравильный ответ — 3: Ответ 3")
        << QVector<int>{3, 0};
    // A position outside the answers has no option and no text, so the box keeps the explanation
    // alone and no mark is asked for, not even the clearing one.
    QTest::newRow("practice, a right answer beyond the answers: nothing to name")
        << TTestMode::Mistakes << 7 << 3 << explained << QVector<int>{};
    QTest::newRow("knowledge check keeps its box") << TTestMode::KnowledgeCheck << 1 << 3 << explained << QVector<int>{};
    QTest::newRow("exam keeps its box") << TTestMode::Exam << 1 << 3 << explained << QVector<int>{};
}

void TestTestRun::wrongAnswerExplained()
{
    QFETCH(TTestMode, mode);
    QFETCH(int, correct);
    QFETCH(int, answers);
    QFETCH(QString, box);
    QFETCH(QVector<int>, marks);

    QVector<TBankEntry> entries = Plain(20);
    entries[0].Correct = correct;
    entries[0].Answers = answers;
    TWorld w(entries);
    w.Plan.TestMode = mode;
    // Starts at -1, a value the screen never has here, so a box that does not open cannot pass for
    // one that opened without a mark.
    int markedWhileOpen = -1;
    w.Boxes.OnBox = [&](const QString &) { markedWhileOpen = w.Screen.MarkedNow; };
    w.Run.StartTest();
    // Chooses an option that is certainly wrong: the first one, or the second if the first is
    // right.
    w.Run.ChooseOption(correct == 0 ? 2 : 1);
    w.Run.AnswerQuestion();
    QCOMPARE(w.Boxes.Log, QStringList{Msg(box)});
    QCOMPARE(w.Screen.Marked, marks);
    QCOMPARE(markedWhileOpen, marks.isEmpty() ? 0 : marks.first());
    // The mark must not stay on the next question, whose answers take the same places on the
    // screen.
    QCOMPARE(w.Screen.MarkedNow, 0);
}

// What the box says when an error adds questions: their number in words that agree with it,
// and the minutes when the time is counted.
void TestTestRun::addedBlockText_data()
{
    QTest::addColumn<int>("block");
    QTest::addColumn<int>("questions");
    QTest::addColumn<int>("minutes");
    QTest::addColumn<QString>("text");

    // The block counts from 0 and the text from 1, so block 1 is told as "блоке 2". With 0
    // minutes, the part about time is left out altogether.
    QTest::newRow("five and five minutes") << 1 << 5 << 5 << QStringLiteral("Ошибка в блоке 2: добавлено 5 вопросов и 5 минут.");
    QTest::newRow("time not counted") << 0 << 5 << 0 << QStringLiteral("Ошибка в блоке 1: добавлено 5 вопросов.");
    QTest::newRow("one left in the cards") << 3 << 1 << 0 << QStringLiteral("Ошибка в блоке 4: добавлено 1 вопрос.");
    QTest::newRow("three left") << 2 << 3 << 0 << QStringLiteral("Ошибка в блоке 3: добавлено 3 вопроса.");
    // The form of the Russian noun follows the last digits: 1 takes вопрос, 3 and 22 take вопроса,
    // 5 takes вопросов. Eleven ends in 1 but still takes вопросов, so the last digit alone is not
    // enough.
    QTest::newRow("eleven") << 0 << 11 << 0 << QStringLiteral("Ошибка в блоке 1: добавлено 11 вопросов.");
    QTest::newRow("twenty-two") << 0 << 22 << 0 << QStringLiteral("Ошибка в блоке 1: добавлено 22 вопроса.");
}

void TestTestRun::addedBlockText()
{
    QFETCH(int, block);
    QFETCH(int, questions);
    QFETCH(int, minutes);
    QFETCH(QString, text);
    QCOMPARE(TTestRun::AddedBlockText(block, questions, minutes), text);
}

// The exam as it is held today: blocks of five, five added questions for an error, and the
// rules that fail at once.
void TestTestRun::extraQuestionsRules_data()
{
    QTest::addColumn<QString>("actions");
    QTest::addColumn<QString>("replies");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("answered");
    QTest::addColumn<int>("added");
    QTest::addColumn<TFailRule>("failRule"); // what the record of answers keeps for the test

    // One wrong answer and these nineteen make up the card's twenty questions; what follows in an
    // action string goes to the added questions.
    const QString r19 = QString(19, QLatin1Char('r'));
    const QString twoInBlock = QStringLiteral("Экзамен не сдан! Две ошибки в одном блоке!");
    const QString inAdded = QStringLiteral("Экзамен не сдан! Ошибка в дополнительном вопросе!");
    // Said when an error adds its block's questions (the time is not counted here).
    const auto added = [](int block) { return Msg(QStringLiteral("Ошибка в блоке %1: добавлено 5 вопросов.").arg(block)); };
    QTest::newRow("no error: 20 answers") << QString(20, QLatin1Char('r')) << QString()
                                          << QStringList{Msg(kPassed)} << 1 << 20 << 0 << TFailRule::None;
    QTest::newRow("an error in block 1, then all right: 25 answers")
        << QStringLiteral("w") + r19 + QStringLiteral("rrrrr") << QString() << QStringList{added(1), Msg(kPassed)} << 1
        << 25 << 5 << TFailRule::None;
    // The errors are at places 1 and 11, so in blocks 1 and 3. Each adds five questions, and 20 +
    // 10 answers later the exam is passed.
    QTest::newRow("errors in blocks 1 and 3: 30 answers")
        << QStringLiteral("wrrrrrrrrrwrrrrrrrrr") + QString(10, QLatin1Char('r')) << QString()
        << QStringList{added(1), added(3), Msg(kPassed)} << 1 << 30 << 10 << TFailRule::None;
    // Places 6 and 8 lie in the same block. The first error has already added its five questions
    // when the second fails the exam, so five stay added although none of them was asked.
    QTest::newRow("two errors in block 2 fail at once")
        << QStringLiteral("rrrrrwrw") << QStringLiteral("n")
        << QStringList{added(2), Msg(twoInBlock), Ask(kGoOnErrors), Msg(kStopped)} << 2 << 8 << 5 << TFailRule::TwoErrorsInBlock;
    // After the twenty questions of the card, the first added one is right and the second wrong:
    // the exam fails at answer 22, and this error adds no further questions.
    QTest::newRow("an error in an added question fails")
        << QStringLiteral("w") + r19 + QStringLiteral("rw") << QStringLiteral("n")
        << QStringList{added(1), Msg(inAdded), Ask(kGoOnErrors), Msg(kStopped)} << 2 << 22 << 5 << TFailRule::ErrorInAddedQuestion;
    // Places 1, 6 and 11 are in three different blocks. The first two errors add five each; the
    // third fails by the ordinary limit and adds none, so no special rule is noted for it.
    QTest::newRow("a third error, in a third block, fails")
        << QStringLiteral("wrrrrwrrrrw") << QStringLiteral("n")
        << QStringList{added(1), added(2), Msg(kThreeErrors), Ask(kGoOnErrors), Msg(kStopped)} << 2 << 11 << 10 << TFailRule::None;
    // After "Да" the rest is asked with no new verdict, including the five added questions: 7 + 18
    // = 25 answers. The rule that failed stays noted for the test.
    QTest::newRow("going on after a failed rule goes on as after three errors")
        << QStringLiteral("rrrrrww") + QString(18, QLatin1Char('r')) << QStringLiteral("y")
        << QStringList{added(2), Msg(twoInBlock), Ask(kGoOnErrors), Msg(kQuestionsOver)} << 5 << 25 << 5 << TFailRule::TwoErrorsInBlock;
}

void TestTestRun::extraQuestionsRules()
{
    QFETCH(QString, actions);
    QFETCH(QString, replies);
    QFETCH(QStringList, boxes);
    QFETCH(int, status);
    QFETCH(int, answered);
    QFETCH(int, added);
    QFETCH(TFailRule, failRule);

    TExtraWorld w;
    TFakeAnswerLog log;
    w.Run.SetAnswerLog(&log);
    w.Run.StartTest();
    // Checked before playing: if the special rules were not in force, the rows would fail in ways
    // that are harder to read.
    QVERIFY(w.Run.ExtraRules());
    w.Play(actions, replies);
    QCOMPARE(w.Boxes.Log, boxes);
    QVERIFY2(w.Boxes.Answers.isEmpty(), "a scripted reply was never asked for");
    QVERIFY(w.Run.Ended());
    QCOMPARE(w.Run.ExamStatus, status);
    QCOMPARE(w.Run.AddedMarks.size(), added);
    QCOMPARE(w.Run.Questions().size(), 20 + added);
    QCOMPARE(w.Plan.SessionQuestions.size(), 20); // the plan's list is left as the learner chose it
    QCOMPARE(w.History.Tests().size(), 1);
    QCOMPARE(w.History.Tests()[0].Status, status);
    QCOMPARE(w.History.Tests()[0].AnsweredCount, answered);
    using TNoted = QVector<QPair<double, TFailRule>>;
    // A failed rule is noted once, under the starting time of the stored test; without one the
    // list must stay empty. Both sides use the same number, so the exact comparison is sound.
    const TNoted noted = failRule == TFailRule::None ? TNoted() : TNoted{{w.History.Tests()[0].StartedAt, failRule}};
    QCOMPARE(log.FailRules, noted);
}

// The added questions stand at the same places of the other cards as the block of the error,
// and no question is asked twice.
void TestTestRun::extraQuestionsComeFromTheirBlock()
{
    // The choice is random, so one seed could give a right result by luck; twenty fixed seeds try
    // several choices and still repeat exactly.
    for (quint64 seed = 1; seed <= 20; ++seed) {
        TExtraWorld w(3); // two other cards: ten candidates for each block
        w.Plan.Seed(seed);
        w.Run.StartTest();
        // The errors are at places 6 and 16. After twenty answers the session has thirty
        // questions, the ten added ones not yet asked.
        w.Play(QStringLiteral("rrrrrwrrrrrrrrrwrrrr"), QString()); // errors in blocks 2 and 4
        const QVector<qint32> &session = w.Run.Questions();
        QCOMPARE(session.size(), 30);
        // A set drops repeated entries, so thirty different positions prove that no question was
        // added twice.
        QCOMPARE(QSet<qint32>(session.begin(), session.end()).size(), 30);
        for (int k = 20; k < 30; ++k) {
            const qint32 q = session[k];
            // The questions are added in the order of the errors: entries 20 to 24 belong to the
            // second block, 25 to 29 to the fourth, counted from 0 as 1 and 3.
            const int block = k < 25 ? 1 : 3;
            QVERIFY2(q >= 20, "an added question from the exam's own card");
            // The place within a card of twenty, divided by five, gives the block: question 27 is
            // at place 7 of its card, counted from 0, and 7 / 5 is 1.
            QCOMPARE((q % 20) / 5, block);
        }
    }
    // A block whose places are used up on every other card adds what is left.
    TExtraWorld one(1);
    // There is no other card at all, so what is left is nothing: the error adds no question, and
    // the exam ends after twenty answers as passed with one error.
    one.Run.StartTest();
    one.Play(QStringLiteral("w") + QString(19, QLatin1Char('r')), QString());
    QCOMPARE(one.Run.AddedMarks.size(), 0);
    QCOMPARE(one.Run.ExamStatus, esPassed);
}

// Each added block gives the countdown five minutes; the process line and the view say which
// added question is on screen.
void TestTestRun::extraQuestionsAddTimeAndShowTheirPlace()
{
    TExtraWorld w;
    w.Plan.CountTime = true;
    w.Run.StartTest();
    // Away from the full time on purpose: 1000 + 300 = 1300 shows that the five minutes are added
    // to what is left, even above the 1200 seconds of the start.
    w.TickTo(1000);
    w.Play(QStringLiteral("w"), QString());
    QCOMPARE(w.Run.SecondsLeft, 1300);
    // The new time is on screen at once, without waiting for the next tick.
    QCOMPARE(w.Screen.TimerCaption, TTestRun::TimerCaption(1300));
    w.Play(QStringLiteral("rrrrrw"), QString()); // an error in block 2
    QCOMPARE(w.Run.SecondsLeft, 1600);
    QCOMPARE(w.Boxes.Log, (QStringList{Msg(QStringLiteral("Ошибка в блоке 1: добавлено 5 вопросов и 5 минут.")),
                                       Msg(QStringLiteral("Ошибка в блоке 2: добавлено 5 вопросов и 5 минут."))}));
    // Seven answers are given and ten questions added, yet the line still counts up to 20: the
    // added questions get their own numbering.
    QCOMPARE(w.Screen.Views.last().ProcessText, QStringLiteral("Идет тестирование: вопрос 8 из 20"));
    const QString ticket = w.Screen.Views.last().InfoText;
    QVERIFY2(ticket.startsWith(QStringLiteral("Билет ")), qPrintable(ticket)); // the ticket's name alone
    // 1 + 6 + 13 are the twenty answers of the card, so the next question on screen is the first
    // added one.
    w.Play(QString(13, QLatin1Char('r')), QString());
    QCOMPARE(w.Run.CurrentQuestionNo, 21);
    // One added question is answered, so the view now shows the second of ten: the first place of
    // the added row is passed, the second current, the third new.
    w.Play(QStringLiteral("r"), QString());
    const TQuestionView &v = w.Screen.Views.last();
    QCOMPARE(v.ProcessText, QStringLiteral("Идет тестирование: дополнительный вопрос 2 из 10"));
    // The info line names it as added, with the ticket it comes from, not as the ticket of the exam.
    QVERIFY2(v.InfoText.startsWith(QStringLiteral("Дополнительный вопрос (из: Билет ")) && v.InfoText.endsWith(QLatin1Char(')')),
             qPrintable(v.InfoText));
    // The review marks the added questions, and only them.
    QCOMPARE(w.Run.Review.size(), 21);
    for (qsizetype i = 0; i < w.Run.Review.size(); ++i)
        QCOMPARE(w.Run.Review[i].Added, i >= StripPlaces);
    QCOMPARE(v.Added.size(), 10);
    QCOMPARE(v.StripInUse, StripPlaces);
    QCOMPARE(v.Added[0], TStripState::Passed);
    QCOMPARE(v.Added[1], TStripState::Current);
    QCOMPARE(v.Added[2], TStripState::New);
    // The current place has moved to the added row, so the strip of the card must not show one as
    // well.
    for (TStripState place : v.Strip)
        QVERIFY(place != TStripState::Current);
    w.Run.CancelTest();
}

// A card of another size runs with the usual rule, and the learner is told why once.
void TestTestRun::extraQuestionsNeedACardOfTwenty()
{
    TExtraWorld w(2, 25);
    // The plan is prepared here and not filled by hand, as the preparation is what finds that a
    // card of 25 does not fit the rules and tells the learner.
    QVERIFY(w.Plan.PrepareTest(25, w.Bank, {0}, w.Boxes));
    // The expected message is taken out of the log, which must then be empty for the check further
    // down.
    QCOMPARE(w.Boxes.Take(), QStringList{Msg(TTestPlan::ExtraRulesNotApplicableText(25))});
    QVERIFY(!w.Plan.ExtraRulesApply());
    w.Run.StartTest();
    QVERIFY(!w.Run.ExtraRules());
    // Both errors lie in the second block, so the special rules would have failed the exam here.
    // With the usual rule two errors are still allowed, and nothing has been added either.
    w.Play(QStringLiteral("rrrrrww"), QString()); // two errors in places 6 and 7: no verdict yet
    QVERIFY(w.Boxes.Log.isEmpty());
    QCOMPARE(w.Plan.SessionQuestions.size(), 25);
    QCOMPARE(w.Screen.Views.last().ProcessText, QStringLiteral("Идет тестирование: вопрос 8 из 25"));

    // The same card with the box off: no word about it.
    TExtraWorld off(2, 25);
    off.Plan.ExtraQuestions = false;
    QVERIFY(off.Plan.PrepareTest(25, off.Bank, {0}, off.Boxes));
    QVERIFY(off.Boxes.Log.isEmpty());
}

// Runs the slots with an application object that needs no display. The include after it brings in
// the meta-object code of the test class, which must be compiled here because the class is
// declared in a source file and not in a header.
QTEST_GUILESS_MAIN(TestTestRun)
#include "tst_testrun.moc"

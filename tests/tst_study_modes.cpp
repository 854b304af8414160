// The learning modes without a window: the favourites and the marathon kept in the study record
// across restarts and a cleared history, a changed bank, the marathon and the ticket with hints
// as the running test plays them, and the review of the answers.

#include "bank/ExamBank.h"
#include "core/ExamStatus.h"
#include "core/Boxes.h"
#include "exam/Study.h"
#include "exam/TestPlan.h"
#include "exam/TestRun.h"
#include "records/AnswerRecord.h"
#include "records/Fsrs.h"
#include "records/HistoryStore.h"
#include "support/ScriptedBoxes.h"
#include "support/TestUtil.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {
// question i (from 0): Id 101 + i, category i % 3 + 1, card i / 20 + 1, three answers, the
// first right.
TExamBank MakeBank(int questions)
{
    TExamBank bank;
    for (int i = 0; i < questions; ++i) {
        TQuestion q;
        q.Id = 101 + i;
        q.CategoryId = i % 3 + 1;
        q.CardId = i / 20 + 1;
        q.Text = QStringLiteral("Вопрос %1").arg(q.Id);
        q.Answers = {QStringLiteral("Да"), QStringLiteral("Нет"), QStringLiteral("Может быть")};
        q.CorrectAnswer = 0;
        q.Comment = QStringLiteral("Пояснение %1").arg(q.Id);
        bank.Questions << q;
    }
    for (qint32 c = 1; c <= 3; ++c)
        bank.Categories << TCategory{c, QStringLiteral("Категория %1").arg(c), {}};
    for (qint32 c = 1; c <= (questions + 19) / 20; ++c)
        bank.Cards << TCard{c, QStringLiteral("Билет %1").arg(c), {}};
    return bank;
}

class TFakeScreen : public ITestScreen {
public:
    QVector<TQuestionView> Views;
    QVector<TQuestionView> Progress;
    int MarkedNow = 0;
    int ToSelection = 0;
    int Reviews = 0;
    void ShowModeName(const QString &) override {}
    void ShowQuestionView(const TQuestionView &view) override { Views << view; }
    void SetAnswerEnabled(bool) override {}
    void ShowTimer(const QString &, bool) override {}
    void SetCountdownTimer(bool) override {}
    void LeaveToHistory() override {}
    void LeaveToSelection() override { ++ToSelection; }
    void MarkRightAnswer(int k) override { MarkedNow = k; }
    void ShowReview() override { ++Reviews; }
    void ShowProgress(const TQuestionView &view) override { Progress << view; }
};

class TFakeAnswerLog : public IAnswerLog {
public:
    QStringList Entries; // "<Id> right|wrong <mode>"
    QString Record(const TQuestion &question, bool right, TTestMode mode) override
    {
        Entries << QStringLiteral("%1 %2 %3").arg(question.Id).arg(right ? QStringLiteral("right") : QStringLiteral("wrong")).arg(qint32(mode));
        return QString();
    }
    qint32 OpenMistakes() override { return 0; }
    void NoteFailRule(double, TFailRule) override {}
};

// One start of the program over a data folder: the bank, the study and a running test.
struct TRunWorld {
    TRunWorld(const QString &dir, const TExamBank &bank)
        : Bank(bank), Folder(dir), Keys(QuestionKeys(Bank, QVector<QByteArray>())),
          Study(Bank, [this]() -> const QVector<QByteArray> & { return Keys; }, dir), History(dir),
          Run(Bank, Folder, Plan, History, Boxes)
    {
        Run.SetScreen(&Screen);
        Run.SetAnswerLog(&Log);
        Run.SetStudy(&Study);
        Plan.Seed(7);
    }
    void Answer(bool right)
    {
        const TQuestion &q = Bank.Questions[Run.QuestionIndexOnScreen()];
        Run.ChooseOption(right ? q.CorrectAnswer + 1 : 2);
        Run.AnswerQuestion();
    }
    void StartMarathon(const QVector<qint32> &categories = {})
    {
        TMarathonState state = Study.NewMarathon(categories, [this](qint32 n) { return Plan.Pick(n); });
        Plan.PlanPractice(TTestMode::Marathon, state.Order);
        Plan.Marathon = state;
        Run.StartTest();
    }
    bool ResumeMarathon()
    {
        std::optional<TMarathonState> saved = Study.SavedMarathon();
        if (!saved)
            return false;
        Plan.PlanPractice(TTestMode::Marathon, saved->Order);
        Plan.Marathon = saved;
        Run.StartTest();
        return true;
    }

    TExamBank Bank;
    TBankFolder Folder;
    QVector<QByteArray> Keys;
    TStudy Study;
    TTestPlan Plan;
    THistoryStore History;
    TScriptedBoxes Boxes;
    TFakeScreen Screen;
    TFakeAnswerLog Log;
    TTestRun Run;
};

QString Ask(const QString &text) { return QStringLiteral("ask: ") + text; }
QString Msg(const QString &text) { return QStringLiteral("msg: ") + text; }
} // namespace

class TestStudyModes : public QObject {
    Q_OBJECT
private slots:
    void favouritesKeptAcrossRestartsAndAClearedHistory();
    void favouritesFollowTheQuestionNotItsPlace();
    void marathonResumesAfterARestart();
    void marathonOverTickedCategories();
    void marathonOfAChangedBankStartsAnew_data();
    void marathonOfAChangedBankStartsAnew();
    void marathonForgottenWithTheHistory();
    void ticketWithHints();
    void ticketResultsKeptAcrossRestarts();
    void reviewOfTheAnswers();
    void damagedStudyFileIsToldOnce();
    void repetitionOpenMistakesThenTheMostForgotten();
};

void TestStudyModes::favouritesKeptAcrossRestartsAndAClearedHistory()
{
    QTemporaryDir dir;
    const TExamBank bank = MakeBank(30);
    {
        TRunWorld w(dir.path(), bank);
        QVERIFY(w.Study.FavouriteQuestions().isEmpty());
        QVERIFY(w.Study.SetFavourite(4, true));
        QVERIFY(w.Study.SetFavourite(17, true));
        QVERIFY(w.Study.SetFavourite(17, true)); // twice is once
        QVERIFY(!w.Study.SetFavourite(30, true)); // no such question
        QCOMPARE(w.Study.FavouriteQuestions(), (QVector<qint32>{4, 17}));
    }
    TRunWorld w(dir.path(), bank);
    QCOMPARE(w.Study.FavouriteQuestions(), (QVector<qint32>{4, 17}));
    QVERIFY(w.Study.IsFavourite(17));
    w.Study.HistoryCleared();
    TRunWorld again(dir.path(), bank);
    QCOMPARE(again.Study.FavouriteQuestions(), (QVector<qint32>{4, 17}));
    QVERIFY(again.Study.SetFavourite(4, false));
    QCOMPARE(TRunWorld(dir.path(), bank).Study.FavouriteQuestions(), QVector<qint32>{17});
}

// Marks are kept by the question's key: a bank in another order finds the same questions;
// every copy of a marked question is marked, and the favourites hold it once, at its first place.
void TestStudyModes::favouritesFollowTheQuestionNotItsPlace()
{
    QTemporaryDir dir;
    const TExamBank bank = MakeBank(10);
    TRunWorld(dir.path(), bank).Study.SetFavourite(2, true);
    TExamBank reordered = bank;
    std::reverse(reordered.Questions.begin(), reordered.Questions.end());
    reordered.Questions.append(bank.Questions[2]);
    TRunWorld world(dir.path(), reordered);
    QCOMPARE(world.Study.FavouriteQuestions(), (QVector<qint32>{7}));
    QVERIFY(world.Study.IsFavourite(10));
}

void TestStudyModes::marathonResumesAfterARestart()
{
    QTemporaryDir dir;
    const TExamBank bank = MakeBank(45);
    QVector<qint32> order;
    {
        TRunWorld w(dir.path(), bank);
        w.StartMarathon();
        order = w.Plan.Marathon->Order;
        QCOMPARE(order.size(), 45);
        QCOMPARE(w.Screen.Views.last().ProcessText, QStringLiteral("Вопрос 1 из 45 · ошибок 0"));
        for (int i = 0; i < 23; ++i)
            w.Answer(i % 5 != 0); // wrong at 1, 6, 11, 16, 21
        QCOMPARE(w.Screen.Views.last().ProcessText, QStringLiteral("Вопрос 24 из 45 · ошибок 5"));
        w.Boxes.Yes(); // «Остановить марафон?»
        w.Run.CancelTest();
        QVERIFY(w.Run.Ended());
        QVERIFY(w.Boxes.Log.contains(Msg(QStringLiteral(
            "Марафон остановлен: отвечено 23 из 45, ошибок 5. В следующий раз он продолжится с вопроса 24."))));
        QCOMPARE(w.Log.Entries.size(), 23);
        QVERIFY(w.Log.Entries.first().endsWith(QStringLiteral(" 4"))); // recorded as the marathon's
    }
    TRunWorld w(dir.path(), bank);
    QVERIFY(w.ResumeMarathon());
    QCOMPARE(w.Plan.Marathon->Order, order);
    QCOMPARE(w.Run.CurrentQuestionNo, 24);
    QCOMPARE(w.Run.QuestionIndexOnScreen(), order[23]);
    const TQuestionView &view = w.Screen.Views.last();
    QCOMPARE(view.ProcessText, QStringLiteral("Вопрос 24 из 45 · ошибок 5"));
    // The second block of twenty as it was left: 21 wrong, 22 and 23 right, 24 on screen.
    QCOMPARE(view.Strip[0], TStripState::Failed);
    QCOMPARE(view.Strip[2], TStripState::Passed);
    QCOMPARE(view.Strip[3], TStripState::Current);
    QCOMPARE(view.Strip[4], TStripState::New);
    QCOMPARE(view.StripInUse, 20);
    for (int i = 23; i < 45; ++i)
        w.Answer(true);
    // The last block has five places.
    QCOMPARE(w.Screen.Views.last().StripInUse, 5);
    QVERIFY(w.Run.Ended());
    QVERIFY(w.Boxes.Log.contains(Msg(QStringLiteral("Марафон пройден: правильных ответов 40 из 45, ошибок 5."))));
    QCOMPARE(w.Screen.ToSelection, 1);
    QVERIFY(w.History.Tests().isEmpty()); // practice: no stored test
    QVERIFY(!TRunWorld(dir.path(), bank).Study.SavedMarathon()); // a finished marathon is not kept
}

void TestStudyModes::marathonOverTickedCategories()
{
    QTemporaryDir dir;
    TRunWorld w(dir.path(), MakeBank(30));
    w.StartMarathon({2});
    QVector<qint32> order = w.Plan.Marathon->Order;
    std::sort(order.begin(), order.end());
    QVector<qint32> expected;
    for (qint32 i = 1; i < 30; i += 3)
        expected << i;
    QCOMPARE(order, expected);
}

void TestStudyModes::marathonOfAChangedBankStartsAnew_data()
{
    QTest::addColumn<int>("change");
    QTest::newRow("a question's text") << 0;
    QTest::newRow("a question added") << 1;
    QTest::newRow("a question removed") << 2;
    QTest::newRow("an answer changed") << 3;
}

void TestStudyModes::marathonOfAChangedBankStartsAnew()
{
    QFETCH(int, change);
    QTemporaryDir dir;
    const TExamBank bank = MakeBank(25);
    {
        TRunWorld w(dir.path(), bank);
        w.StartMarathon();
        w.Answer(true);
    }
    TExamBank changed = bank;
    switch (change) {
    case 0: changed.Questions[3].Text += QStringLiteral("?"); break;
    case 1: changed.Questions.append(bank.Questions[0]); changed.Questions.last().Text = QStringLiteral("Новый"); break;
    case 2: changed.Questions.removeLast(); break;
    default: changed.Questions[0].Answers[1] = QStringLiteral("Иначе"); break;
    }
    TRunWorld w(dir.path(), changed);
    bool bankChanged = false;
    QVERIFY(!w.Study.SavedMarathon(&bankChanged));
    QVERIFY(bankChanged);
    // Said once: the kept marathon is forgotten.
    QVERIFY(!w.Study.SavedMarathon(&bankChanged));
    QVERIFY(!bankChanged);
    // The same bank keeps it.
    QTemporaryDir same;
    {
        TRunWorld first(same.path(), bank);
        first.StartMarathon();
        first.Answer(false);
    }
    TRunWorld second(same.path(), bank);
    const std::optional<TMarathonState> kept = second.Study.SavedMarathon(&bankChanged);
    QVERIFY(kept && !bankChanged);
    QCOMPARE(kept->Position(), 1);
    QCOMPARE(kept->Errors(), 1);
}

void TestStudyModes::marathonForgottenWithTheHistory()
{
    QTemporaryDir dir;
    const TExamBank bank = MakeBank(25);
    TRunWorld w(dir.path(), bank);
    w.StartMarathon();
    w.Answer(true);
    w.Study.SetFavourite(1, true);
    w.Study.HistoryCleared();
    TRunWorld after(dir.path(), bank);
    QVERIFY(!after.Study.SavedMarathon());
    QCOMPARE(after.Study.FavouriteQuestions(), QVector<qint32>{1});
}

// The ticket with hints: after each answer the right one is marked and stays, a wrong answer is
// explained even with comments off, the next step moves on; no verdict however many errors.
void TestStudyModes::ticketWithHints()
{
    QTemporaryDir dir;
    TRunWorld w(dir.path(), MakeBank(40));
    w.Plan.CommentErrors = false;
    w.Plan.PlanPractice(TTestMode::TicketHint, {20, 21, 22, 23});
    w.Run.StartTest();
    // The info line says which ticket is on screen, and the question's category.
    QCOMPARE(w.Screen.Views.last().InfoText, QStringLiteral("Билет 2 · Категория: Категория 3"));
    w.Answer(false);
    QCOMPARE(w.Boxes.Take(), QStringList{Msg(QStringLiteral("Вы дали неправильный ответ. Пояснение 121\n\nПравильный ответ — 1: Да"))});
    QCOMPARE(w.Screen.MarkedNow, 1);
    QVERIFY(w.Run.AwaitingNext());
    QCOMPARE(w.Run.CurrentQuestionNo, 1);
    QVERIFY(w.Screen.Progress.last().ProcessText.startsWith(QStringLiteral("Вопрос 1 из 4 · ошибок 1 — неверно")));
    QCOMPARE(w.Screen.Progress.last().Strip[0], TStripState::Failed); // shown as answered
    QCOMPARE(w.Screen.Progress.last().Strip[1], TStripState::New);
    w.Run.ChooseOption(1); // no second answer to the same question
    QCOMPARE(w.Run.SelectedOption, 2);
    w.Run.AnswerQuestion(); // on to the next
    QCOMPARE(w.Screen.MarkedNow, 0);
    QCOMPARE(w.Run.CurrentQuestionNo, 2);
    QCOMPARE(w.Screen.Views.last().Strip[0], TStripState::Failed);
    w.Answer(true);
    QVERIFY(w.Boxes.Take().isEmpty());
    QCOMPARE(w.Screen.MarkedNow, 1); // the right answer, marked at once
    QVERIFY(w.Screen.Progress.last().ProcessText.contains(QStringLiteral("— верно")));
    w.Run.AnswerQuestion();
    for (int i = 0; i < 2; ++i) {
        w.Answer(false);
        w.Run.AnswerQuestion();
    }
    QVERIFY(w.Run.Ended());
    const QStringList boxes = w.Boxes.Take();
    QVERIFY(boxes.contains(Msg(QStringLiteral("Правильных ответов: 1 из 4."))));
    QCOMPARE(w.Log.Entries, (QStringList{QStringLiteral("121 wrong 5"), QStringLiteral("122 right 5"),
                                         QStringLiteral("123 wrong 5"), QStringLiteral("124 wrong 5")}));
    QVERIFY(w.History.Tests().isEmpty());

    // Ended while a right answer is marked: the next test starts with none.
    w.Plan.PlanPractice(TTestMode::TicketHint, {20, 21, 22, 23});
    w.Run.StartTest();
    w.Answer(false);
    w.Boxes.Take();
    QCOMPARE(w.Screen.MarkedNow, 1);
    w.Boxes.Yes(); // «Закончить тренировку?»
    w.Run.CancelTest();
    QVERIFY(w.Run.Ended());
    QCOMPARE(w.Screen.MarkedNow, 0);
    w.Plan.PlanPractice(TTestMode::Mistakes, {30, 31});
    w.Run.StartTest();
    QCOMPARE(w.Screen.MarkedNow, 0);
}

// A ticket taken to its end in any mode is its last result, kept across a restart for this bank
// only; a ticket with hints left half-way is none; the stored tests count too; erasing the
// record of answers forgets the kept ones.
void TestStudyModes::ticketResultsKeptAcrossRestarts()
{
    QTemporaryDir dir;
    const auto states = [](const QVector<TicketResults::TResult> &results) {
        QStringList parts;
        for (const TicketResults::TResult &r : results)
            parts << TicketResults::StateText(r.State) + QLatin1Char(':') + QString::number(r.Last.Errors);
        return parts.join(QLatin1Char(' '));
    };
    TExamBank bank = MakeBank(60);
    for (qint32 i = 0; i < 20; ++i)
        bank.Cards[0].QuestionIndexes << i;
    {
        TRunWorld w(dir.path(), bank);
        QCOMPARE(states(w.Study.TicketResults()), QStringLiteral("не решался:0 не решался:0 не решался:0"));
        // Ticket 2 with hints, three wrong: not passed.
        w.Plan.PlanPractice(TTestMode::TicketHint, {20, 21, 22, 23});
        w.Run.StartTest();
        for (int i = 0; i < 4; ++i) {
            w.Answer(i == 0);
            w.Run.AnswerQuestion();
        }
        QVERIFY(w.Run.Ended());
        // Ticket 3 with hints, stopped after one answer: no result.
        w.Plan.PlanPractice(TTestMode::TicketHint, {40, 41, 42});
        w.Run.StartTest();
        w.Answer(true);
        w.Run.AnswerQuestion();
        w.Run.EndTest();
        // Ticket 1 as an exam, every answer right: passed, and stored among the tests.
        w.Plan.TestMode = TTestMode::Exam;
        QVERIFY(w.Plan.PrepareTest(20, w.Bank, {0}, w.Boxes));
        w.Run.StartTest();
        for (int i = 0; i < 20; ++i)
            w.Answer(true);
        QVERIFY(w.Run.Ended());
        QCOMPARE(w.History.Tests().size(), 1);
        QCOMPARE(states(w.Study.TicketResults()), QStringLiteral("сдан:0 не сдан:3 не решался:0"));
    }
    {
        TRunWorld w(dir.path(), bank);
        QCOMPARE(states(w.Study.TicketResults()), QStringLiteral("сдан:0 не сдан:3 не решался:0"));
        // A stored test on ticket 3 (the history read at start) counts as well.
        TResultRecord test;
        test.StartedAt = 46389.5;
        test.Status = esThreeErrors;
        test.AnsweredCount = 20;
        test.CorrectCount = 15;
        test.CardResults = {{3, 20, 15}};
        w.Study.SetHistoryTests([test] { return QVector<TResultRecord>{test}; });
        QCOMPARE(states(w.Study.TicketResults()), QStringLiteral("сдан:0 не сдан:3 не сдан:5"));
        QVERIFY(w.Study.EraseAnswers().isEmpty());
        QCOMPARE(states(w.Study.TicketResults()), QStringLiteral("не решался:0 не решался:0 не сдан:5"));
    }
    {
        // Another bank over the same folder: the kept results are not its own.
        TRunWorld w(dir.path(), MakeBank(60));
        w.Plan.PlanPractice(TTestMode::TicketHint, {0, 1, 2});
        w.Run.StartTest();
        for (int i = 0; i < 3; ++i) {
            w.Answer(true);
            w.Run.AnswerQuestion();
        }
        QCOMPARE(states(w.Study.TicketResults()), QStringLiteral("сдан:0 не решался:0 не решался:0"));
        TRunWorld changed(dir.path(), MakeBank(59));
        QCOMPARE(states(changed.Study.TicketResults()), QStringLiteral("не решался:0 не решался:0 не решался:0"));
    }
}

void TestStudyModes::reviewOfTheAnswers()
{
    QTemporaryDir dir;
    TRunWorld w(dir.path(), MakeBank(40));
    w.Plan.CommentErrors = false;
    w.Plan.PlanPractice(TTestMode::Favourites, {5, 6, 7});
    w.Run.StartTest();
    QCOMPARE(w.Run.ReviewTitle, QStringLiteral("Избранное"));
    w.Answer(true);
    w.Answer(false);
    w.Boxes.Yes(); // «Посмотреть разбор ответов?»
    w.Answer(true);
    QCOMPARE(w.Boxes.Take(), (QStringList{Msg(QStringLiteral("Правильных ответов: 2 из 3.")),
                                          Ask(QStringLiteral("Посмотреть разбор ответов?"))}));
    QCOMPARE(w.Screen.Reviews, 1);
    QCOMPARE(w.Screen.ToSelection, 1);
    QCOMPARE(w.Run.Review.size(), 3);
    QCOMPARE(w.Run.Review[1].Question, 6);
    QCOMPARE(w.Run.Review[1].Chosen, 2);
    QVERIFY(!w.Run.Review[1].Right);
    QVERIFY(w.Run.Review[2].Right);
    // A test of the exam keeps its answers for the history screen's review too, and a new test
    // starts a new review.
    w.Plan.TestMode = TTestMode::KnowledgeCheck;
    w.Plan.SessionQuestions = {1, 2};
    w.Run.StartTest();
    QVERIFY(w.Run.Review.isEmpty());
    w.Answer(true);
    QCOMPARE(w.Run.Review.size(), 1);
    QCOMPARE(w.Run.ReviewTitle, QStringLiteral("Проверка знаний"));
}

void TestStudyModes::damagedStudyFileIsToldOnce()
{
    QTemporaryDir dir;
    QVERIFY(TestUtil::WriteFile(dir.filePath(TStudyRecord::FileName()), QByteArray(4096, 'x')));
    TRunWorld w(dir.path(), MakeBank(5));
    QVERIFY(w.Study.FavouriteQuestions().isEmpty());
    QVERIFY(!w.Study.SetFavourite(1, true));
    const QString problem = w.Study.TakeProblem();
    QVERIFY2(problem.startsWith(QStringLiteral("Избранное и место в марафоне не сохраняются")), qPrintable(problem));
    QVERIFY(w.Study.TakeProblem().isEmpty());
    // The running test goes on without it.
    w.StartMarathon();
    w.Answer(true);
    QCOMPARE(w.Run.CurrentQuestionNo, 2);
}

// «Повторение»: the open mistakes, then the questions whose chance of recall today is under
// 0.9, the most forgotten first; never a question never answered or one well remembered.
void TestStudyModes::repetitionOpenMistakesThenTheMostForgotten()
{
    QTemporaryDir dir;
    TRunWorld w(dir.path(), MakeBank(10));
    const qint64 day = TAnswerRecord::MsPerDay;
    const qint64 now = 100 * day;
    const auto memory = [](double stability, qint64 last, bool lastRight) {
        TQuestionMemory m;
        m.Memory = Fsrs::TMemory{stability, 5.0};
        m.LastReviewMs = last;
        m.LastRight = lastRight;
        m.Answers = 2;
        return m;
    };
    QHash<QByteArray, TQuestionMemory> memories;
    memories.insert(w.Keys[0], memory(50.0, now - 2 * day, true));   // well remembered
    memories.insert(w.Keys[1], memory(3.0, now - 30 * day, true));   // long forgotten
    memories.insert(w.Keys[2], memory(10.0, now - 20 * day, true));  // due
    memories.insert(w.Keys[3], memory(1.0, now - 2 * day, false));   // an open mistake
    memories.insert(w.Keys[4], memory(100.0, now, false));           // an open mistake, just now
    w.Study.SetMemories([&memories](const QVector<QByteArray> &) { return memories; });
    QCOMPARE(w.Study.RepetitionQuestions(now), (QVector<qint32>{3, 4, 1, 2}));
    QCOMPARE(w.Study.RepetitionQuestions(now, 3), (QVector<qint32>{3, 4, 1}));
    const Readiness::TSummary summary = w.Study.Summary(now);
    QCOMPARE(summary.Answered, 5);
    QCOMPARE(summary.OpenMistakes, 2);
    QCOMPARE(summary.Due, 4); // 1, 2, 3 and the mistake of just now: an answer of today is a day old
}

QTEST_GUILESS_MAIN(TestStudyModes)
#include "tst_study_modes.moc"

// The test plan's "Тестирование" sequence: the selected-count gate, the knowledge-check draw,
// the exam's card draw, and the messages of each failure.

#include "exam/TestPlan.h"
#include "support/ScriptedBoxes.h"

#include <QtTest>
#include <algorithm>
#include <cmath>
#include <limits>

Q_DECLARE_METATYPE(TExamBank)

namespace {

using Positions = QVector<qint32>;

const QString SelectionMsg = QStringLiteral(
    "msg: Минимальное число вопросов в выбранных билетах или категориях должно быть не менее 20");
const QString AssemblyMsg = QStringLiteral(
    "msg: Ошибка выборки данных! Минимальное число выбранных вопросов должно быть не менее 20");

QString PoolMsg(int length)
{
    return QStringLiteral("msg: Ошибка данных: в выбранных категориях содержится %1 вопросов "
                          "(допустимый минимум - 20).")
        .arg(length);
}

QString CardMsg(int position, int length)
{
    return QStringLiteral("msg: Ошибка данных: в выбранном вопросе №%1 содержится %2 вопросов "
                          "(допустимый минимум - 20).")
        .arg(position)
        .arg(length);
}

// A bank of at least `questions` questions whose categories and cards have the given sizes.
// Category lists interleave (position q goes to the next category that still has room), so
// a category's positions are not one block; each card takes the next block of positions,
// stored in descending order, so that "the card's order" differs from ascending order.
// Questions beyond the categories (or the cards) belong to none.
TExamBank MakeBank(const QVector<int> &categorySizes, const QVector<int> &cardSizes, int questions = 0)
{
    int inCategories = 0;
    for (int n : categorySizes)
        inCategories += n;
    int onCards = 0;
    for (int n : cardSizes)
        onCards += n;
    questions = std::max({questions, inCategories, onCards});

    TExamBank bank;
    bank.Questions.resize(questions);
    for (int i = 0; i < questions; ++i) {
        bank.Questions[i].Id = i + 1;
        bank.Questions[i].Text = QStringLiteral("Вопрос %1").arg(i + 1);
        bank.Questions[i].Answers = {QStringLiteral("Да"), QStringLiteral("Нет")};
    }

    bank.Categories.resize(categorySizes.size());
    QVector<int> room = categorySizes;
    int next = 0;
    for (int placed = 0; placed < inCategories; ++next) {
        const int c = next % int(room.size());
        if (room[c] == 0)
            continue;
        --room[c];
        bank.Categories[c].QuestionIndexes.append(placed);
        bank.Questions[placed].CategoryId = c + 1;
        ++placed;
    }
    for (int c = 0; c < categorySizes.size(); ++c) {
        bank.Categories[c].Id = c + 1;
        bank.Categories[c].Name = QStringLiteral("Категория %1").arg(c + 1);
    }

    bank.Cards.resize(cardSizes.size());
    int first = 0;
    for (int k = 0; k < cardSizes.size(); ++k) {
        bank.Cards[k].Id = k + 1;
        bank.Cards[k].Name = QStringLiteral("Билет %1").arg(k + 1);
        for (int q = first + cardSizes[k] - 1; q >= first; --q) {
            bank.Cards[k].QuestionIndexes.append(q);
            bank.Questions[q].CardId = k + 1;
        }
        first += cardSizes[k];
    }
    return bank;
}

Positions Sorted(Positions v)
{
    std::sort(v.begin(), v.end());
    return v;
}

Positions Union(const TExamBank &bank, const Positions &categories)
{
    Positions all;
    for (qint32 c : categories)
        all += bank.Categories[c].QuestionIndexes;
    return all;
}

// True when the plan's generator is where a fresh one seeded with `seed` starts, i.e. no
// pick has been taken since seeding.
bool NothingDrawnSince(TTestPlan &plan, quint64 seed)
{
    TTestPlan fresh;
    fresh.Seed(seed);
    return plan.Pick(1 << 30) == fresh.Pick(1 << 30);
}

const quint64 Seeds[] = {1, 2, 3, 42, 20240601, 0xDEADBEEFull};

} // namespace

class TestTestPlan : public QObject {
    Q_OBJECT
private slots:
    void prepareTest_data();
    void prepareTest();
    void failureAfterSuccessLeavesNoList();

    void knowledgeCheckDrawsDistinctTickedQuestions_data();
    void knowledgeCheckDrawsDistinctTickedQuestions();
    void knowledgeChecksInARowDiffer();
    void knowledgeCheckDrawIsUniform();
    void unusablePoolEntries_data();
    void unusablePoolEntries();

    void examDrawIsUniformOverTickedCards();
    void examRedrawsOnEveryPress();
    void examSkipsUnusableCardEntries();
    void mistakesDrawFromTickedCategories_data();
    void mistakesDrawFromTickedCategories();
};

void TestTestPlan::prepareTest_data()
{
    QTest::addColumn<TExamBank>("bank");
    QTest::addColumn<int>("mode");
    QTest::addColumn<Positions>("ticked");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<bool>("starts");
    QTest::addColumn<Positions>("expected"); // SessionQuestions afterwards
    QTest::addColumn<bool>("anyOrder");      // compare as sets
    QTest::addColumn<bool>("noDraw");        // the generator must not be used

    // What SessionQuestions holds before the press, from some earlier test.
    const Positions earlier = {5, 4, 3, 2, 1};

    {
        const TExamBank bank = MakeBank({19, 21}, {20, 20});
        QTest::newRow("19 selected") << bank << 1 << Positions{0} << 19 << QStringList{SelectionMsg} << false
                                     << earlier << false << true;
        QTest::newRow("19 selected, exam") << bank << 2 << Positions{0, 1} << 19 << QStringList{SelectionMsg}
                                           << false << earlier << false << true;
    }
    {
        const TExamBank bank = MakeBank({8, 20, 12}, {40});
        QTest::newRow("pool of exactly 20") << bank << 1 << Positions{1} << 20 << QStringList{} << true
                                            << bank.Categories[1].QuestionIndexes << true << false;
        QTest::newRow("pool of 20 from two categories") << bank << 1 << Positions{0, 2} << 20 << QStringList{}
                                                        << true << Union(bank, {0, 2}) << true << false;
    }
    {
        // 25 questions, only 18 of them in a category: "all" counts 25, the pool holds 18.
        const TExamBank bank = MakeBank({10, 8}, {25}, 25);
        QTest::newRow("pool of 18 after all") << bank << 1 << Positions{0, 1} << 25
                                              << QStringList{PoolMsg(18), AssemblyMsg} << false << Positions{}
                                              << false << false;
    }
    {
        // Only the short card ticked, the count past the gate (as after "all" in a bank with
        // questions on no card), so that the draw can land nowhere else.
        const TExamBank bank = MakeBank({40}, {22, 18});
        QTest::newRow("exam card of 18") << bank << 2 << Positions{1} << 20
                                         << QStringList{CardMsg(1, 18), AssemblyMsg} << false << Positions{}
                                         << false << false;
    }
    {
        const TExamBank bank = MakeBank({45}, {20, 25});
        QTest::newRow("exam card of 25") << bank << 2 << Positions{1} << 25 << QStringList{} << true
                                         << bank.Cards[1].QuestionIndexes << false << false;
    }
    {
        const TExamBank bank = MakeBank({60}, {20, 20, 20});
        QTest::newRow("one ticked card of 20") << bank << 2 << Positions{2} << 20 << QStringList{} << true
                                               << bank.Cards[2].QuestionIndexes << false << false;
    }
    {
        // No cards at all: the empty list counts as fully ticked.
        const TExamBank bank = MakeBank({25}, {});
        QTest::newRow("exam without cards") << bank << 2 << Positions{} << 25 << QStringList{AssemblyMsg} << false
                                            << Positions{} << false << true;
    }
}

void TestTestPlan::prepareTest()
{
    QFETCH(TExamBank, bank);
    QFETCH(int, mode);
    QFETCH(Positions, ticked);
    QFETCH(int, selected);
    QFETCH(QStringList, log);
    QFETCH(bool, starts);
    QFETCH(Positions, expected);
    QFETCH(bool, anyOrder);
    QFETCH(bool, noDraw);

    for (quint64 seed : Seeds) {
        TScriptedBoxes boxes;
        TTestPlan plan;
        plan.TestMode = TTestMode(mode);
        plan.SessionQuestions = {5, 4, 3, 2, 1};
        plan.Seed(seed);
        QCOMPARE(plan.PrepareTest(selected, bank, ticked, boxes), starts);
        QCOMPARE(boxes.Log, log);
        if (anyOrder) {
            QCOMPARE(Sorted(plan.SessionQuestions), Sorted(expected));
        } else {
            QCOMPARE(plan.SessionQuestions, expected);
        }
        if (noDraw)
            QVERIFY(NothingDrawnSince(plan, seed));
    }
}

void TestTestPlan::failureAfterSuccessLeavesNoList()
{
    const TExamBank bank = MakeBank({20, 10, 8}, {20, 18});
    TScriptedBoxes boxes;
    TTestPlan plan;
    plan.Seed(7);

    QVERIFY(plan.PrepareTest(20, bank, {0}, boxes));
    QCOMPARE(plan.SessionQuestions.size(), 20);
    // Knowledge check over 18 questions, the count as after "all".
    QVERIFY(!plan.PrepareTest(38, bank, {1, 2}, boxes));
    QCOMPARE(boxes.Take(), (QStringList{PoolMsg(18), AssemblyMsg}));
    QVERIFY(plan.SessionQuestions.isEmpty());

    plan.TestMode = TTestMode::Exam;
    QVERIFY(plan.PrepareTest(20, bank, {0}, boxes));
    QCOMPARE(plan.SessionQuestions, bank.Cards[0].QuestionIndexes);
    QVERIFY(!plan.PrepareTest(20, bank, {1}, boxes));
    QCOMPARE(boxes.Take(), (QStringList{CardMsg(1, 18), AssemblyMsg}));
    QVERIFY(plan.SessionQuestions.isEmpty());
}

void TestTestPlan::knowledgeCheckDrawsDistinctTickedQuestions_data()
{
    QTest::addColumn<TExamBank>("bank");
    QTest::addColumn<Positions>("ticked");
    const TExamBank bank = MakeBank({12, 15, 9, 30, 21}, {});
    QTest::newRow("one large category") << bank << Positions{3};
    QTest::newRow("12 and 15") << bank << Positions{0, 1};
    QTest::newRow("three of five") << bank << Positions{0, 2, 4};
    QTest::newRow("all") << bank << Positions{0, 1, 2, 3, 4};
}

void TestTestPlan::knowledgeCheckDrawsDistinctTickedQuestions()
{
    QFETCH(TExamBank, bank);
    QFETCH(Positions, ticked);
    const Positions pool = Union(bank, ticked);
    TScriptedBoxes boxes;
    for (quint64 seed = 1; seed <= 500; ++seed) {
        TTestPlan plan;
        plan.Seed(seed);
        QVERIFY(plan.PrepareTest(qint32(pool.size()), bank, ticked, boxes));
        const Positions got = plan.SessionQuestions;
        QCOMPARE(got.size(), 20);
        Positions distinct = Sorted(got);
        distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
        QCOMPARE(distinct.size(), got.size());
        for (qint32 q : got)
            QVERIFY2(pool.contains(q), qPrintable(QStringLiteral("seed %1 drew %2").arg(seed).arg(q)));
    }
    QVERIFY(boxes.Log.isEmpty());
}

void TestTestPlan::knowledgeChecksInARowDiffer()
{
    const TExamBank bank = MakeBank({12, 15}, {});
    TScriptedBoxes boxes;
    TTestPlan plan; // seeded from the clock, as in the program
    QVERIFY(plan.PrepareTest(27, bank, {0, 1}, boxes));
    const Positions first = plan.SessionQuestions;
    QVERIFY(plan.PrepareTest(27, bank, {0, 1}, boxes));
    QVERIFY(plan.SessionQuestions != first);
}

void TestTestPlan::knowledgeCheckDrawIsUniform()
{
    // Over a pool of 25, every entry should be equally likely at every one of the 20 places,
    // and the entry at one place should say nothing about the entry at the next.
    const int poolSize = 25;
    const int draws = 4000;
    const TExamBank bank = MakeBank({poolSize}, {});
    QVector<QVector<int>> atPlace(20, QVector<int>(poolSize, 0));
    QVector<QVector<int>> followedBy(poolSize, QVector<int>(poolSize, 0));
    TScriptedBoxes boxes;
    TTestPlan plan;
    plan.Seed(12345);
    for (int d = 0; d < draws; ++d) {
        QVERIFY(plan.PrepareTest(poolSize, bank, {0}, boxes));
        const Positions &got = plan.SessionQuestions;
        for (int place = 0; place < 20; ++place) {
            ++atPlace[place][got[place]];
            if (place > 0)
                ++followedBy[got[place - 1]][got[place]];
        }
    }
    // Chi-square per place: 24 degrees of freedom, mean 24, deviation about 7. The bound is
    // far in the tail, yet a draw that favours some entries by a few percent exceeds it.
    const double perPlace = double(draws) / poolSize;
    for (int place = 0; place < 20; ++place) {
        double chi = 0;
        for (int q = 0; q < poolSize; ++q)
            chi += std::pow(atPlace[place][q] - perPlace, 2) / perPlace;
        QVERIFY2(chi < 75, qPrintable(QStringLiteral("place %1: chi-square %2").arg(place + 1).arg(chi)));
    }
    // Chi-square over the 600 ordered pairs of consecutive places: 599 degrees of freedom,
    // mean 599, deviation about 35.
    const double perPair = double(draws) * 19 / (poolSize * (poolSize - 1));
    double chi = 0;
    for (int a = 0; a < poolSize; ++a)
        for (int b = 0; b < poolSize; ++b)
            if (a != b)
                chi += std::pow(followedBy[a][b] - perPair, 2) / perPair;
    QVERIFY2(chi < 850, qPrintable(QStringLiteral("consecutive pairs: chi-square %1").arg(chi)));
}

void TestTestPlan::unusablePoolEntries_data()
{
    QTest::addColumn<Positions>("entries"); // the category's QuestionIndexes in a bank of 30
    QTest::addColumn<bool>("starts");
    QTest::addColumn<QStringList>("log");
    Positions valid20;
    for (qint32 q = 0; q < 20; ++q)
        valid20.append(q);
    const Positions valid19 = valid20.mid(0, 19);

    QTest::newRow("20 valid, -1 among them") << Positions{-1} + valid20 + Positions{-1} << true << QStringList{};
    QTest::newRow("20 valid, out of range after them")
        << valid20 + Positions{30, 31, 1000000, std::numeric_limits<qint32>::max()} << true << QStringList{};
    QTest::newRow("20 valid, negative among them")
        << Positions{-2, std::numeric_limits<qint32>::min()} + valid20 << true << QStringList{};
    // Pools whose length reaches 20 only through unusable entries: the draw would never fill
    // the last place.
    QTest::newRow("19 valid and -1") << valid19 + Positions{-1} << false << QStringList{PoolMsg(19), AssemblyMsg};
    QTest::newRow("19 valid and 30") << valid19 + Positions{30} << false << QStringList{PoolMsg(19), AssemblyMsg};
    QTest::newRow("only unusable") << Positions(25, -1) << false << QStringList{PoolMsg(0), AssemblyMsg};
}

void TestTestPlan::unusablePoolEntries()
{
    QFETCH(Positions, entries);
    QFETCH(bool, starts);
    QFETCH(QStringList, log);
    TExamBank bank = MakeBank({}, {}, 30);
    bank.Categories.resize(1);
    bank.Categories[0].Id = 1;
    bank.Categories[0].QuestionIndexes = entries;
    for (quint64 seed : Seeds) {
        TScriptedBoxes boxes;
        TTestPlan plan;
        plan.Seed(seed);
        QCOMPARE(plan.PrepareTest(30, bank, {0}, boxes), starts);
        QCOMPARE(boxes.Log, log);
        if (starts) {
            QCOMPARE(plan.SessionQuestions.size(), 20);
            for (qint32 q : plan.SessionQuestions)
                QVERIFY(q >= 0 && q < 20);
        } else {
            QVERIFY(plan.SessionQuestions.isEmpty());
        }
    }
}

void TestTestPlan::examDrawIsUniformOverTickedCards()
{
    // Cards of very different sizes; card 2 is not ticked. Each ticked card is drawn with
    // the same chance, whatever its size.
    const TExamBank bank = MakeBank({}, {20, 60, 25, 30});
    const Positions ticked = {0, 1, 3};
    const int draws = 3000;
    QMap<qint32, int> drawn; // card position -> times drawn
    TScriptedBoxes boxes;
    TTestPlan plan;
    plan.TestMode = TTestMode::Exam;
    plan.Seed(99);
    for (int d = 0; d < draws; ++d) {
        QVERIFY(plan.PrepareTest(qint32(bank.Questions.size()), bank, ticked, boxes));
        const qint32 first = plan.SessionQuestions.first();
        qint32 card = -1;
        for (qint32 k = 0; k < bank.Cards.size(); ++k)
            if (bank.Cards[k].QuestionIndexes.first() == first)
                card = k;
        QVERIFY(ticked.contains(card));
        QCOMPARE(plan.SessionQuestions, bank.Cards[card].QuestionIndexes);
        ++drawn[card];
    }
    QVERIFY(boxes.Log.isEmpty());
    // Chi-square with 2 degrees of freedom; 25 is far in the tail.
    const double expected = double(draws) / ticked.size();
    double chi = 0;
    for (qint32 k : ticked)
        chi += std::pow(drawn.value(k) - expected, 2) / expected;
    QVERIFY2(chi < 25, qPrintable(QStringLiteral("chi-square %1 (%2, %3, %4)")
                                      .arg(chi)
                                      .arg(drawn.value(0))
                                      .arg(drawn.value(1))
                                      .arg(drawn.value(3))));
}

void TestTestPlan::examRedrawsOnEveryPress()
{
    // Every card ticked (the count is the bank's 61 questions); two of the cards are short.
    // Each press draws anew: the message names whichever short card was drawn, by its list
    // position from 0, and the long card starts a test.
    const TExamBank bank = MakeBank({}, {25, 18, 18});
    TScriptedBoxes boxes;
    TTestPlan plan;
    plan.TestMode = TTestMode::Exam;
    plan.Seed(5);
    QSet<QString> outcomes;
    for (int press = 0; press < 200; ++press) {
        if (plan.PrepareTest(61, bank, {0, 1, 2}, boxes)) {
            QCOMPARE(plan.SessionQuestions, bank.Cards[0].QuestionIndexes);
            QVERIFY(boxes.Log.isEmpty());
            outcomes.insert(QStringLiteral("started"));
        } else {
            const QStringList log = boxes.Take();
            QCOMPARE(log.size(), 2);
            QVERIFY2(log[0] == CardMsg(1, 18) || log[0] == CardMsg(2, 18), qPrintable(log[0]));
            QCOMPARE(log[1], AssemblyMsg);
            QVERIFY(plan.SessionQuestions.isEmpty());
            outcomes.insert(log[0]);
        }
    }
    QCOMPARE(outcomes.size(), 3);
}

void TestTestPlan::examSkipsUnusableCardEntries()
{
    // A card whose list holds entries that are no positions in Questions: they are never
    // handed to the testing screen.
    TExamBank bank = MakeBank({}, {20, 20});
    bank.Cards[0].QuestionIndexes.insert(3, -1);
    bank.Cards[0].QuestionIndexes.append(40);
    bank.Cards[1].QuestionIndexes.removeLast();
    bank.Cards[1].QuestionIndexes.append(-1);
    TScriptedBoxes boxes;
    TTestPlan plan;
    plan.TestMode = TTestMode::Exam;
    plan.Seed(1);

    QVERIFY(plan.PrepareTest(20, bank, {0}, boxes));
    Positions usable = bank.Cards[0].QuestionIndexes;
    usable.removeAll(-1);
    usable.removeAll(40);
    QCOMPARE(plan.SessionQuestions, usable);

    QVERIFY(!plan.PrepareTest(20, bank, {1}, boxes));
    QCOMPARE(boxes.Log, (QStringList{CardMsg(1, 19), AssemblyMsg}));
    QVERIFY(plan.SessionQuestions.isEmpty());
}

// The practice mode draws up to 20 of the open mistakes of the ticked categories, each once,
// in random order; with none ticked it does not start.
void TestTestPlan::mistakesDrawFromTickedCategories_data()
{
    QTest::addColumn<QVector<qint32>>("open");   // positions in Questions
    QTest::addColumn<QVector<qint32>>("ticked"); // positions in Categories
    QTest::addColumn<int>("expected");

    QVector<qint32> many;
    for (qint32 q = 0; q < 60; ++q)
        many << q;
    QTest::newRow("three mistakes, their category ticked") << QVector<qint32>{0, 3, 6} << QVector<qint32>{0} << 3;
    QTest::newRow("only the ticked categories' mistakes") << QVector<qint32>{0, 1, 2, 3} << QVector<qint32>{1} << 1;
    QTest::newRow("at most 20 of 60") << many << QVector<qint32>{0, 1, 2} << 20;
    QTest::newRow("nothing ticked") << QVector<qint32>{0, 1} << QVector<qint32>{} << 0;
    QTest::newRow("positions outside the bank are left out") << QVector<qint32>{-1, 5, 999} << QVector<qint32>{0, 1, 2} << 1;
}

void TestTestPlan::mistakesDrawFromTickedCategories()
{
    QFETCH(QVector<qint32>, open);
    QFETCH(QVector<qint32>, ticked);
    QFETCH(int, expected);

    const TExamBank bank = MakeBank({20, 20, 20}, {});
    for (quint64 seed = 1; seed <= 10; ++seed) {
        TTestPlan plan;
        plan.Seed(seed);
        plan.TestMode = TTestMode::Mistakes;
        plan.OpenMistakes = open;
        TScriptedBoxes boxes;
        QCOMPARE(plan.PrepareTest(0, bank, ticked, boxes), expected > 0);
        QCOMPARE(plan.SessionQuestions.size(), expected);
        QCOMPARE(QSet<qint32>(plan.SessionQuestions.begin(), plan.SessionQuestions.end()).size(), expected);
        for (qint32 q : plan.SessionQuestions) {
            QVERIFY(open.contains(q));
            QVERIFY(ticked.contains(bank.Questions[q].CategoryId - 1));
        }
        QCOMPARE(boxes.Log.isEmpty(), expected > 0);
    }
}

QTEST_GUILESS_MAIN(TestTestPlan)
#include "tst_testplan.moc"

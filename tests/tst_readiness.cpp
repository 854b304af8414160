// The chance of passing the exam today: the exact computation against brute force over every
// outcome of a small ticket, the draw of added questions against enumeration, and calibration
// against 10,000 simulated exams under each rule, played with the exam's own rules and draws,
// for learners from weak to ready.

#include "bank/ExamBank.h"
#include "exam/Draws.h"
#include "exam/ExamRules.h"
#include "exam/Readiness.h"

#include <QtTest>
#include <random>

namespace {
// cards tickets of 20 questions each; question i is place i % 20 of ticket i / 20.
TExamBank Bank(int cards)
{
    TExamBank bank;
    for (int c = 0; c < cards; ++c) {
        TCard card{c + 1, QStringLiteral("Билет %1").arg(c + 1), {}};
        for (int place = 0; place < 20; ++place) {
            TQuestion q;
            q.Id = c * 20 + place + 1;
            q.CardId = c + 1;
            q.CategoryId = 1;
            q.Text = QStringLiteral("Вопрос %1").arg(q.Id);
            q.Answers = {QStringLiteral("Да"), QStringLiteral("Нет")};
            card.QuestionIndexes.append(static_cast<qint32>(bank.Questions.size()));
            bank.Questions.append(q);
        }
        bank.Cards.append(card);
    }
    bank.Categories.append(TCategory{1, QStringLiteral("Категория"), {}});
    return bank;
}

// A learner whose chance on each question is level, spread by up to ±spread.
QVector<double> Learner(int questions, double level, double spread, quint32 seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> noise(-spread, spread);
    QVector<double> chance(questions);
    for (double &p : chance)
        p = std::clamp(level + noise(rng), 0.0, 1.0);
    return chance;
}

// One exam as the program holds it: a ticket drawn, each answer right with its chance, judged by
// the exam's rules (and, under the added-questions rule, with its draw of added questions).
bool PlayExam(const TExamBank &bank, const QVector<double> &chance, bool addedRule, std::mt19937_64 &rng)
{
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    const auto pick = [&rng](qint32 n) { return static_cast<qint32>(std::uniform_int_distribution<qint32>(0, n - 1)(rng)); };
    QVector<qint32> asked = Readiness::TicketQuestions(bank, pick(static_cast<qint32>(bank.Cards.size())));
    TExamRules rules;
    rules.Start(addedRule);
    qint32 wrong = 0;
    for (qint32 n = 1; n <= asked.size(); ++n) {
        if (uniform(rng) < chance[asked[n - 1]])
            continue;
        ++wrong;
        if (!addedRule) {
            if (TExamRules::TooManyErrors(wrong))
                return false;
            continue;
        }
        const TExamRules::TWrongAnswer outcome = rules.WrongAnswer(n, wrong);
        // A failing rule, or (as the running test judges it) a third error.
        if (outcome.Fails || TExamRules::TooManyErrors(wrong))
            return false;
        if (outcome.AddBlock >= 0)
            asked += DrawAddedQuestions(bank, outcome.AddBlock, TExamRules::BlockSize, TExamRules::AddedQuestions, asked, pick);
    }
    return true;
}
} // namespace

class TestReadiness : public QObject {
    Q_OBJECT
private slots:
    void atMostErrorsAgainstEveryOutcome();
    void drawOfAddedQuestionsAgainstEverySubset();
    void calibration_data();
    void calibration();
    void ticketsTooShortAreNotDrawn();
};

// Every one of the 2^12 outcomes of a ticket of twelve questions, weighed and counted.
void TestReadiness::atMostErrorsAgainstEveryOutcome()
{
    const QVector<double> p = Learner(12, 0.7, 0.25, 3);
    for (qint32 maxErrors = 0; maxErrors <= 3; ++maxErrors) {
        double brute = 0;
        for (int outcome = 0; outcome < (1 << p.size()); ++outcome) {
            double weight = 1;
            for (int i = 0; i < p.size(); ++i)
                weight *= (outcome >> i) & 1 ? 1 - p[i] : p[i];
            if (__builtin_popcount(unsigned(outcome)) <= maxErrors)
                brute += weight;
        }
        QVERIFY2(std::abs(Readiness::AtMostErrors(p, maxErrors) - brute) < 1e-12, qPrintable(QString::number(maxErrors)));
    }
}

void TestReadiness::drawOfAddedQuestionsAgainstEverySubset()
{
    const QVector<double> pool = Learner(9, 0.6, 0.35, 5);
    for (qint32 k = 0; k <= 10; ++k) {
        double sum = 0;
        int subsets = 0;
        for (int set = 0; set < (1 << pool.size()); ++set) {
            if (__builtin_popcount(unsigned(set)) != std::min<qint32>(k, qint32(pool.size())))
                continue;
            double product = 1;
            for (int i = 0; i < pool.size(); ++i)
                product *= (set >> i) & 1 ? pool[i] : 1.0;
            sum += product;
            ++subsets;
        }
        QVERIFY2(std::abs(Readiness::AllRightOfDraw(pool, k) - sum / subsets) < 1e-12, qPrintable(QString::number(k)));
    }
}

void TestReadiness::calibration_data()
{
    QTest::addColumn<double>("level");
    QTest::addColumn<bool>("addedRule");
    for (const bool added : {false, true}) {
        for (const double level : {0.75, 0.85, 0.92, 0.97, 0.995}) {
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(level).arg(added ? QStringLiteral("added questions")
                                                                                  : QStringLiteral("three errors"))))
                << level << added;
        }
    }
}

// Within ±3 points of 10,000 exams played (the simulation's own spread is under 0.5 points).
void TestReadiness::calibration()
{
    QFETCH(double, level);
    QFETCH(bool, addedRule);
    const TExamBank bank = Bank(8);
    const QVector<double> chance = Learner(static_cast<int>(bank.Questions.size()), level, 0.05, 11);
    const double computed = Readiness::PassExam(bank, chance, addedRule);
    std::mt19937_64 rng(20261215);
    int passed = 0;
    constexpr int Exams = 10000;
    for (int i = 0; i < Exams; ++i)
        passed += PlayExam(bank, chance, addedRule, rng) ? 1 : 0;
    const double simulated = double(passed) / Exams;
    QVERIFY2(std::abs(computed - simulated) <= 0.03,
             qPrintable(QStringLiteral("computed %1, simulated %2").arg(computed).arg(simulated)));
}

void TestReadiness::ticketsTooShortAreNotDrawn()
{
    TExamBank bank = Bank(2);
    bank.Cards[1].QuestionIndexes.resize(19);
    QVector<double> chance(bank.Questions.size(), 1.0);
    for (qint32 q : bank.Cards[1].QuestionIndexes)
        chance[q] = 0.0; // the short ticket would fail every time
    QCOMPARE(Readiness::PassExam(bank, chance, false), 1.0);
    bank.Cards[0].QuestionIndexes.resize(10);
    QCOMPARE(Readiness::PassExam(bank, chance, false), -1.0);
}

QTEST_GUILESS_MAIN(TestReadiness)
#include "tst_readiness.moc"

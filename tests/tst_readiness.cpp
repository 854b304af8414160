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
    void addedQuestionsAgainstEveryDraw();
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

// Under the added-questions rule, each ticket of a bank of three: the blocks' chances with the
// added questions averaged over every one of the 252 draws of five from the ten questions at
// the block's places of the two other tickets.
void TestReadiness::addedQuestionsAgainstEveryDraw()
{
    const TExamBank bank = Bank(3);
    const QVector<double> chance = Learner(60, 0.8, 0.19, 9);
    const Readiness::TModel model(bank);
    for (qint32 t = 0; t < 3; ++t) {
        std::array<double, 3> blocks{1.0, 0.0, 0.0};
        for (qint32 b = 0; b < 4; ++b) {
            QVector<double> own, pool;
            for (qint32 c = 0; c < 3; ++c) {
                for (qint32 place = b * 5; place < b * 5 + 5; ++place)
                    (c == t ? own : pool).append(chance[c * 20 + place]);
            }
            double none = 1, one = 0;
            for (int j = 0; j < 5; ++j) {
                none *= own[j];
                double term = 1 - own[j];
                for (int i = 0; i < 5; ++i)
                    term *= i == j ? 1 : own[i];
                one += term;
            }
            double all = 0;
            int draws = 0;
            for (int set = 0; set < (1 << 10); ++set) {
                if (__builtin_popcount(unsigned(set)) != 5)
                    continue;
                double product = 1;
                for (int i = 0; i < 10; ++i)
                    product *= (set >> i) & 1 ? pool[i] : 1.0;
                all += product;
                ++draws;
            }
            QCOMPARE(draws, 252);
            one *= all / draws;
            blocks = {blocks[0] * none, blocks[1] * none + blocks[0] * one, blocks[2] * none + blocks[1] * one};
        }
        const double expected = blocks[0] + blocks[1] + blocks[2];
        QVERIFY2(std::abs(model.PassTicket(t, chance, true) - expected) < 1e-12,
                 qPrintable(QStringLiteral("ticket %1: %2 against %3").arg(t).arg(model.PassTicket(t, chance, true)).arg(expected)));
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

// The chance of passing the exam today: the exact computation against brute force over every
// outcome of a small ticket, the draw of added questions against enumeration, and calibration
// against 10,000 simulated exams under each rule, played with the exam's own rules and draws,
// for learners from weak to ready.

#include "bank/ExamBank.h"
#include "exam/Draws.h"
#include "exam/ExamRules.h"
#include "exam/Readiness.h"
#include "records/AnswerRecord.h"
#include "records/Fsrs.h"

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

// A bank of cards tickets whose question i is in category i % categories + 1.
TExamBank Bank(int cards, int categories)
{
    TExamBank bank = Bank(cards);
    bank.Categories.clear();
    for (int c = 0; c < categories; ++c)
        bank.Categories.append(TCategory{c + 1, QStringLiteral("Тема %1").arg(c + 1), {}});
    for (qsizetype q = 0; q < bank.Questions.size(); ++q)
        bank.Questions[q].CategoryId = int(q % categories) + 1;
    return bank;
}

QVector<QByteArray> Keys(qsizetype n)
{
    QVector<QByteArray> keys;
    for (qsizetype i = 0; i < n; ++i)
        keys << QByteArray::number(qlonglong(i)).leftJustified(32, '.');
    return keys;
}

constexpr qint64 Hour = 3600000;
constexpr qint64 Day = TAnswerRecord::MsPerDay;
const qint64 Now = QDateTime(QDate(2026, 12, 20), QTime(18, 0), Qt::UTC).toMSecsSinceEpoch();

// A learner's record as the answer record keeps it: each answer advancing its question's memory.
struct TLearnerRecord {
    QVector<QByteArray> Keys;
    QHash<QByteArray, TQuestionMemory> Memories;
    void Answer(qsizetype q, bool right, qint64 atMs)
    {
        TQuestionMemory &m = Memories[Keys[q]];
        Advance(m, right, atMs);
    }
};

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
    void wrongAnswersNeverRaise_data();
    void wrongAnswersNeverRaise();
    void oneMoreAnswerMovesTheFigureItsWay();
    void calibrationFindsTheLearner_data();
    void calibrationFindsTheLearner();
    void twinsCountOnce();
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

// A record of a few answers to each question (history, one letter per question in turn: r right
// a week ago, w wrong a week ago after a right one two weeks ago, n never answered), then
// answers to count questions from the first, right or wrong, hoursAgo hours ago. A wrong answer
// never raises the figure or its question's chance, a right one never lowers them.
void TestReadiness::wrongAnswersNeverRaise_data()
{
    QTest::addColumn<QString>("history");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("right");
    QTest::addColumn<int>("hoursAgo");
    // The cases a learner meets: mistakes made this afternoon counted as known, a mistake made
    // a day after a right answer standing above that answer, mistakes fixed in «Повторение».
    QTest::newRow("100 wrong two hours ago, right a week ago") << QStringLiteral("r") << 100 << false << 2;
    QTest::newRow("100 wrong two hours ago, never seen before") << QStringLiteral("rrnn") << 100 << false << 2;
    QTest::newRow("wrong a day after a right answer") << QStringLiteral("r") << 40 << false << 24;
    QTest::newRow("a second wrong answer within the hour") << QStringLiteral("w") << 60 << false << 1;
    QTest::newRow("the first answer wrong, just now") << QStringLiteral("n") << 160 << false << 0;
    QTest::newRow("a mixed record, wrong ten minutes ago") << QStringLiteral("rwnrrw") << 80 << false << 0;
    QTest::newRow("open mistakes fixed just now") << QStringLiteral("w") << 90 << true << 0;
    QTest::newRow("first answers right just now") << QStringLiteral("n") << 20 << true << 0;
    QTest::newRow("right again a day on") << QStringLiteral("rrw") << 100 << true << 24;
}

void TestReadiness::wrongAnswersNeverRaise()
{
    QFETCH(QString, history);
    QFETCH(int, count);
    QFETCH(bool, right);
    QFETCH(int, hoursAgo);
    const TExamBank bank = Bank(8, 4);
    const Readiness::TModel model(bank);
    TLearnerRecord learner{Keys(bank.Questions.size()), {}};
    for (qsizetype q = 0; q < bank.Questions.size(); ++q) {
        const QChar c = history[q % history.size()];
        if (c == u'w')
            learner.Answer(q, true, Now - 14 * Day);
        if (c != u'n')
            learner.Answer(q, c == u'r', Now - 7 * Day - q * Hour / 10);
    }
    const QVector<double> before = Readiness::ChancesToday(bank, learner.Keys, learner.Memories, Now);
    const Readiness::TSummary was = Readiness::Summarise(bank, model, learner.Keys, learner.Memories, Now);
    for (qsizetype q = 0; q < count; ++q)
        learner.Answer(q, right, Now - hoursAgo * Hour);
    const QVector<double> after = Readiness::ChancesToday(bank, learner.Keys, learner.Memories, Now);
    const Readiness::TSummary is = Readiness::Summarise(bank, model, learner.Keys, learner.Memories, Now);
    const double sign = right ? 1.0 : -1.0;
    for (qsizetype q = 0; q < before.size(); ++q)
        QVERIFY2(sign * (after[q] - before[q]) >= -1e-12,
                 qPrintable(QStringLiteral("question %1: %2 then %3").arg(q).arg(before[q]).arg(after[q])));
    QVERIFY2(sign * (is.PassAddedQuestions - was.PassAddedQuestions) >= -1e-12,
             qPrintable(QStringLiteral("%1 then %2").arg(was.PassAddedQuestions).arg(is.PassAddedQuestions)));
    QVERIFY(sign * (is.PassThreeErrors - was.PassThreeErrors) >= -1e-12);
    // And it moves: answers change what the learner is told.
    QVERIFY(std::abs(is.PassThreeErrors - was.PassThreeErrors) > 1e-9);
}

// Random records (random questions answered on random days, right with a chance that grows with
// the answers) under a random recalibration: one more answer, right or wrong, to a random
// question, given after that question's others, moves the figure its own way under both rules.
void TestReadiness::oneMoreAnswerMovesTheFigureItsWay()
{
    const TExamBank bank = Bank(6, 5);
    const Readiness::TModel model(bank);
    std::mt19937_64 rng(4242);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    const auto below = [&rng](qint64 n) { return std::uniform_int_distribution<qint64>(0, n - 1)(rng); };
    for (int trial = 0; trial < 400; ++trial) {
        TLearnerRecord learner{Keys(bank.Questions.size()), {}};
        const qint64 answers = below(400);
        QVector<qint64> at;
        for (qint64 i = 0; i < answers; ++i)
            at << Now - below(40 * Day);
        std::sort(at.begin(), at.end());
        const double skill = uniform(rng);
        for (const qint64 t : at)
            learner.Answer(below(bank.Questions.size()), uniform(rng) < skill + (1 - skill) * 0.3, t);
        Readiness::TOptions options;
        options.PopulationShare = uniform(rng);
        if (trial % 3 != 0) {
            QVector<TRecallCheck> checks;
            for (int c = 0; c < 20; ++c) {
                const qint64 n = 1 + below(50);
                checks << TRecallCheck{uniform(rng), c % 2 == 0, c % 3 == 0, c % 5 < 2, n, below(n + 1)};
            }
            options.Calibration = Readiness::FitCalibration(checks);
        }
        const qsizetype q = below(bank.Questions.size());
        const auto it = learner.Memories.constFind(learner.Keys[q]);
        const qint64 last = it == learner.Memories.cend() ? Now - 40 * Day : it->LastReviewMs;
        const qint64 when = last + below(Now - last + 1);
        const bool right = trial % 2 == 0;
        const Readiness::TSummary was = Readiness::Summarise(bank, model, learner.Keys, learner.Memories, Now, options);
        learner.Answer(q, right, when);
        const Readiness::TSummary is = Readiness::Summarise(bank, model, learner.Keys, learner.Memories, Now, options);
        const double sign = right ? 1.0 : -1.0;
        QVERIFY2(sign * (is.PassAddedQuestions - was.PassAddedQuestions) >= -1e-12
                     && sign * (is.PassThreeErrors - was.PassThreeErrors) >= -1e-12,
                 qPrintable(QStringLiteral("trial %1, question %2 %3: %4 then %5, %6 then %7")
                                .arg(trial).arg(q).arg(right ? QStringLiteral("right") : QStringLiteral("wrong"))
                                .arg(was.PassAddedQuestions).arg(is.PassAddedQuestions)
                                .arg(was.PassThreeErrors).arg(is.PassThreeErrors)));
    }
}

// A learner who answers as a known correction of the model says (time running k times as fast,
// then an intercept and a term for a question last answered wrong): with many answers in every
// cell the fit gives back their chances; with none it is the model as it is.
// A question the bank holds twice (one key at two places) is one question of the summary: one
// answered, one open mistake, and the bank's count of distinct questions; a ticket still asks it.
void TestReadiness::twinsCountOnce()
{
    const TExamBank bank = Bank(2, 2);
    TLearnerRecord learner{Keys(bank.Questions.size()), {}};
    learner.Keys[25] = learner.Keys[5]; // the second ticket's sixth question is the first's
    learner.Answer(5, false, Now - 3 * Day);
    learner.Answer(6, true, Now - 3 * Day);
    const Readiness::TSummary summary = Readiness::Summarise(bank, learner.Keys, learner.Memories, Now);
    QCOMPARE(summary.Questions, 39);
    QCOMPARE(summary.Answered, 2);
    QCOMPARE(summary.OpenMistakes, 1);
    qint32 never = 0, open = 0;
    for (const Readiness::TCategoryCounts &c : summary.Categories) {
        never += c.Never;
        open += c.Open;
    }
    QCOMPARE(never, 37);
    QCOMPARE(open, 1);
}

void TestReadiness::calibrationFindsTheLearner_data()
{
    QTest::addColumn<double>("timeScale");
    QTest::addColumn<double>("intercept");
    QTest::addColumn<double>("lastWrong");
    QTest::newRow("as the model") << 1.0 << 0.0 << 0.0;
    QTest::newRow("forgets three times as fast") << 3.0 << 0.0 << 0.0;
    QTest::newRow("forgets slower, knows more") << 0.5 << 0.6 << 0.0;
    QTest::newRow("relearns well after a mistake") << 1.5 << -0.3 << 1.2;
}

void TestReadiness::calibrationFindsTheLearner()
{
    QFETCH(double, timeScale);
    QFETCH(double, intercept);
    QFETCH(double, lastWrong);
    const auto logit = [](double p) { return std::log(p / (1 - p)); };
    const auto truth = [&](const TRecallCheck &c) {
        const double decay = Fsrs::DefaultWeights[20];
        const double scaled = std::pow(1 + timeScale * (std::pow(c.Recall, -1 / decay) - 1), -decay);
        return 1 / (1 + std::exp(-(logit(scaled) + intercept + (c.LastWrong ? lastWrong : 0.0))));
    };
    QVector<TRecallCheck> checks;
    for (int cell = 0; cell < RecallCells::Bins * 8; ++cell) {
        TRecallCheck c = RecallCells::Of(cell);
        if (c.SameDay || c.FirstWrong)
            continue;
        c.Answers = 20000;
        c.Right = qRound64(20000 * truth(c));
        checks << c;
    }
    const Readiness::TCalibration fit = Readiness::FitCalibration(checks);
    for (const TRecallCheck &c : std::as_const(checks))
        QVERIFY2(std::abs(fit.Apply(c.Recall, false, c.LastWrong, false) - truth(c)) < 0.02,
                 qPrintable(QStringLiteral("recall %1: %2 against %3").arg(c.Recall).arg(fit.Apply(c.Recall, false, c.LastWrong, false)).arg(truth(c))));
    QCOMPARE(Readiness::FitCalibration({}).Apply(0.7, true, true, true), 0.7);
}

QTEST_GUILESS_MAIN(TestReadiness)
#include "tst_readiness.moc"

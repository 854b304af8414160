// How well the chance of passing shown matches the true one, for simulated learners whose memory
// is not the program's model. Each population is --learners learners (800 by default) over a
// bank of 40 tickets of 20 questions in 10 topics, one in five of them a trap.
//
// What the simulation assumes:
//   - a learner has an ability, a question an easiness; the chance of answering a question right
//     at first sight is the logistic of their sum; a trap question misleads: a quarter of that;
//   - seeing a question's right answer (after any answer to a plain question, after a wrong one
//     to a trap: a trap answered right by luck teaches nothing) starts its memory, which fades
//     exponentially, exp(-t / tau); tau starts at the learner's tau0, grows by a factor of 1.8
//     to 2.6 with each right answer and falls to 0.4 of itself (at least tau0 / 2) with each
//     wrong one; the chance of a right answer is that of recall, or else of the first sight;
//   - forgetting slowly: tau0 of 4 to 12 days; fast: 0.5 to 2 days;
//   - a learner practises on 3 to 40 days, on each with a chance of 0.3 to 1, 10 to 200
//     answers a session, 20 s apart, half new questions and half repetitions (the open mistakes
//     first), and is asked "today" 0 (a few hours later), 1, 2 or 5 days after the last session.
// The true chance of passing is the exact one (Readiness::TModel) over the true chances of the
// questions today; the shown one is the program's (Readiness::Summarise over the memories the
// answers make, recalibrated on the answers before today), the earlier one (whole days elapsed,
// (right + 1) / (answered + 2) per topic, no recalibration) and a plain share of right answers,
// each under the exam as held today and the three-errors rule. Printed per population and
// method: the mean absolute error, the Brier score (expected, of an exam passed with the true
// chance) and the table of predicted against true in tenths.
//   bench_calibration [--learners N] [--seed N]

#include "bank/ExamBank.h"
#include "exam/Readiness.h"
#include "records/AnswerRecord.h"
#include "records/Fsrs.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <random>

namespace {
constexpr int Tickets = 40;
constexpr int Topics = 10;
constexpr qint64 Day = TAnswerRecord::MsPerDay;

double Sigmoid(double x)
{
    return 1.0 / (1.0 + std::exp(-x));
}

struct TBankWorld {
    TExamBank Bank;
    QVector<QByteArray> Keys;
    QVector<double> Easiness;
    QVector<bool> Trap;
};

TBankWorld MakeBank(std::mt19937_64 &rng)
{
    TBankWorld w;
    std::normal_distribution<double> easiness(1.2, 1.0);
    std::uniform_int_distribution<int> topic(1, Topics);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    for (int c = 0; c < Tickets; ++c) {
        TCard card{c + 1, QStringLiteral("Билет %1").arg(c + 1), {}};
        for (int place = 0; place < 20; ++place) {
            TQuestion q;
            q.Id = c * 20 + place + 1;
            q.CardId = c + 1;
            q.CategoryId = topic(rng);
            card.QuestionIndexes.append(qint32(w.Bank.Questions.size()));
            w.Bank.Questions.append(q);
            w.Keys.append(QByteArray::number(q.Id).leftJustified(32, '.'));
            w.Easiness.append(easiness(rng));
            w.Trap.append(uniform(rng) < 0.2);
        }
        w.Bank.Cards.append(card);
    }
    for (int t = 1; t <= Topics; ++t)
        w.Bank.Categories.append(TCategory{t, QStringLiteral("Тема %1").arg(t), {}});
    return w;
}

// One question of one learner, as the simulation knows it.
struct TTrue {
    bool Learned = false;
    double Tau = 0;
    qint64 Last = 0;
};

struct TLearnerResult {
    std::array<double, 2> True{};     // by rule: 0 added questions, 1 three errors
    std::array<std::array<double, 2>, 3> Shown{}; // by method: 0 now, 1 before, 2 share of right answers
};

// The chances as the program gave them before: whole days elapsed (an answer of today recalled
// for sure), the prior (right + 1) / (answered + 2) of the first answers in the topic, or in the
// bank where the topic has none.
QVector<double> EarlierChances(const TExamBank &bank, const QVector<QByteArray> &keys,
                               const QHash<QByteArray, TQuestionMemory> &memories, qint64 now)
{
    QVector<double> chance(bank.Questions.size(), -1.0);
    QHash<qint32, std::pair<int, int>> firsts;
    std::pair<int, int> all{0, 0};
    for (qsizetype q = 0; q < chance.size(); ++q) {
        const auto it = memories.constFind(keys[q]);
        if (it == memories.cend())
            continue;
        const qint64 days = std::max<qint64>(0, now - it->LastReviewMs) / Day;
        chance[q] = Fsrs::Retrievability(double(days), it->Memory.Stability);
        auto &f = firsts[bank.Questions[q].CategoryId];
        f.first += it->FirstRight ? 1 : 0;
        ++f.second;
        all.first += it->FirstRight ? 1 : 0;
        ++all.second;
    }
    for (qsizetype q = 0; q < chance.size(); ++q) {
        if (chance[q] >= 0)
            continue;
        const std::pair<int, int> f = firsts.value(bank.Questions[q].CategoryId, all);
        const std::pair<int, int> used = f.second > 0 ? f : all;
        chance[q] = (used.first + 1.0) / (used.second + 2.0);
    }
    return chance;
}

TLearnerResult Simulate(const TBankWorld &w, const Readiness::TModel &model, double tauLow, double tauHigh,
                        std::mt19937_64 &rng)
{
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    const auto between = [&](double a, double b) { return a + (b - a) * uniform(rng); };
    const auto below = [&](qint64 n) { return std::uniform_int_distribution<qint64>(0, n - 1)(rng); };
    const qsizetype n = w.Bank.Questions.size();
    const double ability = std::normal_distribution<double>(0.8, 0.8)(rng);
    const double tau0 = between(tauLow, tauHigh);
    const double growth = between(1.8, 2.6);
    QVector<double> first(n);
    for (qsizetype q = 0; q < n; ++q)
        first[q] = Sigmoid(ability + w.Easiness[q]) * (w.Trap[q] ? 0.25 : 1.0);
    QVector<TTrue> truth(n);
    const auto trueChance = [&](qsizetype q, qint64 at) {
        const TTrue &t = truth[q];
        if (!t.Learned)
            return first[q];
        const double r = std::exp(-double(std::max<qint64>(0, at - t.Last)) / Day / t.Tau);
        return r + (1 - r) * first[q];
    };

    QVector<qint32> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), rng);
    qsizetype nextNew = 0;
    QHash<QByteArray, TQuestionMemory> memories;
    QHash<int, std::pair<qint64, qint64>> cells; // before today
    QVector<qint32> answered;
    QVector<bool> open(n, false);
    qint64 allAnswers = 0, allRight = 0;

    const int days = int(between(3, 61));
    const double practise = between(0.3, 1.0);
    const int perSession = int(between(20, 301));
    const qint64 start = qint64(20000) * Day; // a day far from 1970, at 00:00 UTC
    qint64 lastSession = -1;
    const int later[] = {0, 1, 2, 5};
    const int askedAfter = later[below(4)];
    const qint64 todayDay = start / Day + days - 1 + askedAfter;
    for (int d = 0; d < days; ++d) {
        if (d != days - 1 && uniform(rng) > practise)
            continue; // the last day is always one of practice
        qint64 at = start + d * Day + qint64(between(8, 18) * 3600000);
        lastSession = at;
        for (int a = 0; a < perSession; ++a, at += 20000) {
            qint32 q = -1;
            if ((uniform(rng) < 0.5 || answered.isEmpty()) && nextNew < n) {
                q = order[nextNew++];
                answered.append(q);
            } else {
                QVector<qint32> mistakes;
                for (const qint32 c : std::as_const(answered))
                    if (open[c])
                        mistakes.append(c);
                q = !mistakes.isEmpty() && uniform(rng) < 0.7 ? mistakes[below(mistakes.size())]
                                                              : answered[below(answered.size())];
            }
            const bool right = uniform(rng) < trueChance(q, at);
            open[q] = !right;
            ++allAnswers;
            allRight += right ? 1 : 0;
            TTrue &t = truth[q];
            if (w.Trap[q] && right && !t.Learned) {
                // a lucky answer to a trap: nothing learned
            } else if (!t.Learned) {
                t.Learned = true;
                t.Tau = right ? tau0 : tau0 / 2;
                t.Last = at;
            } else {
                t.Tau = right ? t.Tau * growth : std::max(tau0 / 2, t.Tau * 0.4);
                t.Last = at;
            }
            TQuestionMemory &m = memories[w.Keys[q]];
            if (const std::optional<TRecallCheck> check = Advance(m, right, at); check && at / Day < todayDay) {
                auto &cell = cells[RecallCells::Cell(*check)];
                ++cell.first;
                cell.second += right ? 1 : 0;
            }
        }
    }
    const qint64 now = askedAfter == 0 ? lastSession + 3 * 3600000 : todayDay * Day + 12 * 3600000;

    TLearnerResult result;
    QVector<double> real(n);
    for (qsizetype q = 0; q < n; ++q)
        real[q] = trueChance(q, now);
    result.True = {model.PassExam(real, true), model.PassExam(real, false)};

    QVector<TRecallCheck> checks;
    for (auto it = cells.cbegin(); it != cells.cend(); ++it) {
        TRecallCheck c = RecallCells::Of(it.key());
        c.Answers = it.value().first;
        c.Right = it.value().second;
        checks.append(c);
    }
    const Readiness::TSummary shown
        = Readiness::Summarise(w.Bank, model, w.Keys, memories, now, Readiness::LearnerOptions(checks));
    result.Shown[0] = {shown.PassAddedQuestions, shown.PassThreeErrors};
    const QVector<double> earlier = EarlierChances(w.Bank, w.Keys, memories, now);
    result.Shown[1] = {model.PassExam(earlier, true), model.PassExam(earlier, false)};
    const QVector<double> share(n, (double(allRight) + 1) / (double(allAnswers) + 2));
    result.Shown[2] = {model.PassExam(share, true), model.PassExam(share, false)};
    return result;
}

void Report(const char *population, const QVector<TLearnerResult> &results)
{
    const char *methods[] = {"now (recalibrated)", "before", "share of right answers"};
    const char *rules[] = {"exam as held today", "three errors"};
    for (int rule = 0; rule < 2; ++rule) {
        std::printf("\n%s, %s, %d learners:\n", population, rules[rule], int(results.size()));
        for (int m = 0; m < 3; ++m) {
            double mae = 0, brier = 0;
            std::array<int, 10> count{};
            std::array<double, 10> predicted{}, truth{};
            for (const TLearnerResult &r : results) {
                const double p = r.Shown[size_t(m)][size_t(rule)], q = r.True[size_t(rule)];
                mae += std::abs(p - q);
                brier += (p - q) * (p - q) + q * (1 - q);
                const int bin = std::clamp(int(p * 10), 0, 9);
                ++count[size_t(bin)];
                predicted[size_t(bin)] += p;
                truth[size_t(bin)] += q;
            }
            std::printf("  %-24s MAE %.3f  Brier %.3f\n", methods[m], mae / results.size(), brier / results.size());
            if (m == 2)
                continue;
            std::printf("    %-9s %6s %9s %6s\n", "shown", "count", "mean", "true");
            for (int b = 0; b < 10; ++b) {
                if (count[size_t(b)] == 0)
                    continue;
                std::printf("    %.1f-%.1f   %6d %9.3f %6.3f\n", b / 10.0, (b + 1) / 10.0, count[size_t(b)],
                            predicted[size_t(b)] / count[size_t(b)], truth[size_t(b)] / count[size_t(b)]);
            }
        }
    }
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption learners(QStringLiteral("learners"), QStringLiteral("Learners per population."),
                                      QStringLiteral("N"), QStringLiteral("800"));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("The simulation's seed."), QStringLiteral("N"),
                                  QStringLiteral("2027"));
    parser.addOption(learners);
    parser.addOption(seed);
    parser.process(app);
    const int count = std::max(1, parser.value(learners).toInt());
    std::mt19937_64 rng(parser.value(seed).toULongLong());
    const TBankWorld world = MakeBank(rng);
    const Readiness::TModel model(world.Bank);
    QElapsedTimer timer;
    timer.start();
    struct TPopulation {
        const char *Name;
        double TauLow, TauHigh;
    };
    for (const TPopulation &p : {TPopulation{"forgetting slowly (tau0 4-12 days)", 4, 12},
                                 TPopulation{"forgetting fast (tau0 0.5-2 days)", 0.5, 2}}) {
        QVector<TLearnerResult> results;
        for (int i = 0; i < count; ++i)
            results.append(Simulate(world, model, p.TauLow, p.TauHigh, rng));
        Report(p.Name, results);
    }
    std::printf("\n(%.1f s)\n", timer.elapsed() / 1000.0);
    return 0;
}

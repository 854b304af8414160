#include "exam/Readiness.h"

#include "bank/ExamBank.h"
#include "exam/ExamRules.h"
#include "exam/TestPlan.h"
#include "records/Fsrs.h"

#include <QSet>

#include <algorithm>
#include <array>
#include <cmath>

namespace Readiness {

QVector<qint32> TicketQuestions(const TExamBank &bank, qint32 card)
{
    QVector<qint32> questions;
    if (card < 0 || card >= bank.Cards.size())
        return questions;
    // The order of the ticket is kept, because PassTicket cuts the list into blocks by position.
    for (const qint32 q : bank.Cards[card].QuestionIndexes) {
        if (q >= 0 && q < bank.Questions.size())
            questions.append(q);
    }
    return questions;
}

// Follows the distribution of the number of errors question by question. maxErrors must be at
// least 0, since errors[0] is set unconditionally; with no questions the result is 1.
double AtMostErrors(const QVector<double> &chances, qint32 maxErrors)
{
    // errors[e]: the chance of exactly e errors so far (more than maxErrors are dropped).
    QVector<double> errors(maxErrors + 1, 0.0);
    errors[0] = 1.0;
    for (const double p : chances) {
        // Counts down so that errors[e - 1] still holds the value from before this question. With
        // chances 0.5 and 0.5 and one error allowed, the array goes from {1, 0} to {0.5, 0.5} to
        // {0.25, 0.5}, and the total is 0.75.
        for (qint32 e = maxErrors; e >= 0; --e)
            errors[e] = errors[e] * p + (e > 0 ? errors[e - 1] * (1.0 - p) : 0.0);
    }
    double total = 0;
    for (const double e : errors)
        total += e;
    return total;
}

TModel::TModel(const TExamBank &bank)
{
    // As the exam draws added questions: the same places of every ticket.
    m_pools.resize(TExamRules::Blocks);
    // By block: each pool question's place in its pool.
    QVector<QHash<qint32, qint32>> placeInPool(TExamRules::Blocks);
    for (qint32 b = 0; b < TExamRules::Blocks; ++b) {
        QHash<qint32, qint32> &seen = placeInPool[b];
        for (const TCard &card : bank.Cards) {
            for (qint32 place = b * TExamRules::BlockSize;
                 place < (b + 1) * TExamRules::BlockSize && place < card.QuestionIndexes.size(); ++place) {
                const qint32 q = card.QuestionIndexes[place];
                if (q >= 0 && q < bank.Questions.size() && !seen.contains(q)) {
                    seen.insert(q, qint32(m_pools[b].size()));
                    m_pools[b].append(q);
                }
            }
        }
    }
    for (qint32 card = 0; card < bank.Cards.size(); ++card) {
        TTicket ticket;
        ticket.Card = card;
        ticket.Questions = TicketQuestions(bank, card);
        if (ticket.Questions.size() < TTestPlan::MinQuestions)
            continue; // the exam does not start on it
        if (ticket.Questions.size() == TTestPlan::MinQuestions) {
            // None of its own questions is drawn for it: each found in each pool by its place
            // there (so the model takes time in proportion to the bank, not to its square).
            const QSet<qint32> own(ticket.Questions.cbegin(), ticket.Questions.cend());
            for (qint32 b = 0; b < TExamRules::Blocks; ++b) {
                QVector<qint32> places;
                for (const qint32 q : own) {
                    if (const auto it = placeInPool[b].constFind(q); it != placeInPool[b].cend())
                        places.append(*it);
                }
                std::sort(places.begin(), places.end());
                QVector<qint32> ownInPool;
                for (const qint32 place : std::as_const(places))
                    ownInPool.append(m_pools[b][place]);
                ticket.OwnInPool.append(ownInPool);
            }
        }
        m_tickets.append(ticket);
    }
}

// For each pool, e[j] becomes the sum, over all choices of j different questions, of the product
// of their chances. Divided by the number of such choices, it is the chance that j questions drawn
// at random are all answered right.
QVector<std::array<double, 6>> TModel::PoolSums(const QVector<double> &chance) const
{
    QVector<std::array<double, 6>> sums;
    for (const QVector<qint32> &pool : m_pools) {
        std::array<double, 6> e{1.0, 0, 0, 0, 0, 0};
        for (const qint32 q : pool) {
            // A question the vector does not reach counts as a certain error, the same as in
            // PassTicket.
            const double p = q < chance.size() ? chance[q] : 0.0;
            // Counting down keeps a question from being multiplied with itself. For chances 0.5
            // and 0.4 the result is e[1] = 0.9 and e[2] = 0.2.
            for (int j = 5; j >= 1; --j)
                e[j] += p * e[j - 1];
        }
        sums.append(e);
    }
    return sums;
}

// Works out the sums of all pools for a single ticket; PassExam makes them once and hands them to
// the other overload for each ticket.
double TModel::PassTicket(qint32 ticket, const QVector<double> &chance, bool addedRule) const
{
    return PassTicket(ticket, chance, addedRule, addedRule ? PoolSums(chance) : QVector<std::array<double, 6>>());
}

double TModel::PassTicket(qint32 ticket, const QVector<double> &chance, bool addedRule,
                          const QVector<std::array<double, 6>> &poolSums) const
{
    const TTicket &t = m_tickets[ticket];
    const auto at = [&chance](qint32 q) { return q < chance.size() ? chance[q] : 0.0; };
    std::array<double, TTestPlan::MinQuestions> p{};
    // Anything but a ticket with one own-question list per block is judged by its total number of
    // errors.
    if (!addedRule || t.OwnInPool.size() != TExamRules::Blocks) {
        QVector<double> all;
        all.reserve(t.Questions.size());
        for (const qint32 q : t.Questions)
            all.append(at(q));
        return AtMostErrors(all, TExamRules::MaxWrongAnswers);
    }
    for (qint32 i = 0; i < TTestPlan::MinQuestions; ++i)
        p[size_t(i)] = at(t.Questions[i]);
    // Blocks of five: a block passes with no error, or with one error and all its added
    // questions right; two blocks with an error at most (a third error fails).
    std::array<double, 3> blocks{1.0, 0.0, 0.0}; // by the number of blocks with an error
    for (qint32 b = 0; b < TExamRules::Blocks; ++b) {
        const double *block = p.data() + b * TExamRules::BlockSize;
        double none = 1.0;
        for (qint32 i = 0; i < TExamRules::BlockSize; ++i)
            none *= block[i];
        double one = 0.0;
        // The chance of exactly one error: for each j, that question wrong and the others right.
        // Five questions at 0.9 give 5 × 0.1 × 0.6561 = 0.32805, beside 0.59049 for no error.
        for (qint32 j = 0; j < TExamRules::BlockSize; ++j) {
            double term = 1.0 - block[j];
            for (qint32 i = 0; i < TExamRules::BlockSize; ++i)
                term *= i == j ? 1.0 : block[i];
            one += term;
        }
        // The pool's sums without this ticket's own questions: each taken out of the product
        // (1 + p x) it is a factor of.
        std::array<double, 6> e = poolSums[b];
        for (const qint32 q : t.OwnInPool[b]) {
            const double x = at(q);
            // Undoes the step of PoolSums, so it must count up: e[j - 1] has to be already free of
            // this question. Taking 0.4 out of e[1] = 0.9 and e[2] = 0.2 leaves 0.5 and 0.2 - 0.4
            // × 0.5 = 0. The working array is a copy, so the sums stay whole for the next ticket.
            for (int j = 1; j <= 5; ++j)
                e[j] -= x * e[j - 1];
        }
        const qint64 n = m_pools[b].size() - t.OwnInPool[b].size();
        // A small pool gives fewer added questions than the rule names. As k indexes e,
        // AddedQuestions must not exceed 5.
        const qint32 k = static_cast<qint32>(std::min<qint64>(TExamRules::AddedQuestions, n));
        double subsets = 1.0; // C(n, k)
        // Multiplies and divides step by step: for n = 4 and k = 2 it goes 4, then 4 × 3 / 2 = 6.
        for (qint32 i = 0; i < k; ++i)
            subsets = subsets * double(n - i) / double(i + 1);
        // The subtractions above can leave rounding errors, hence the clamp. With nothing left to
        // draw, the single error stands without a further condition.
        one *= k > 0 ? std::clamp(e[k] / subsets, 0.0, 1.0) : 1.0;
        // The right side is computed in full from the old values before it is assigned. The
        // product blocks[2] * one is left out on purpose: a third block with an error is a
        // failure.
        blocks = {blocks[0] * none, blocks[1] * none + blocks[0] * one, blocks[2] * none + blocks[1] * one};
    }
    return blocks[0] + blocks[1] + blocks[2];
}

double TModel::PassExam(const QVector<double> &chance, bool addedRule) const
{
    // A negative value cannot be mistaken for a real chance of 0, and the return also avoids
    // dividing by zero.
    if (m_tickets.isEmpty())
        return -1.0;
    const QVector<std::array<double, 6>> sums = addedRule ? PoolSums(chance) : QVector<std::array<double, 6>>();
    double total = 0;
    for (qint32 t = 0; t < m_tickets.size(); ++t)
        total += PassTicket(t, chance, addedRule, sums);
    return total / m_tickets.size();
}

double PassExam(const TExamBank &bank, const QVector<double> &chance, bool addedRule)
{
    return TModel(bank).PassExam(chance, addedRule);
}

namespace {
double Logit(double p)
{
    const double q = std::clamp(p, 1e-9, 1.0 - 1e-9);
    return std::log(q / (1.0 - q));
}

// The prior's spread around the model as it is, per term: a short record moves it little.
constexpr double PriorSpread = 0.5;
constexpr double LeastSlope = 0.05;
} // namespace

double Scaled(double recall, double timeScale);

double Scaled(double recall, double timeScale)
{
    if (timeScale == 1.0)
        return recall;
    // R = (1 + f t / S)^-w20: the same memory with time running timeScale times as fast.
    const double decay = Fsrs::DefaultWeights[20];
    const double x = std::pow(std::clamp(recall, 1e-12, 1.0), -1.0 / decay) - 1.0;
    return std::pow(1.0 + timeScale * x, -decay);
}

double TCalibration::Apply(double recall, bool sameDay, bool lastWrong, bool firstWrong) const
{
    if (IsIdentity())
        return recall;
    const double z = Slope * Logit(Scaled(recall, TimeScale)) + Intercept + (sameDay ? SameDay : 0.0) + (lastWrong ? LastWrong : 0.0)
        + (firstWrong ? FirstWrong : 0.0);
    return 1.0 / (1.0 + std::exp(-z));
}

namespace {
// The four terms fitted with the chances of recall seen through the time scale; the log of the
// posterior (up to a constant) in logPosterior.
constexpr int Terms = 5;

TCalibration FitTerms(const QVector<TRecallCheck> &checks, double timeScale, double &logPosterior)
{
    TCalibration fit;
    fit.TimeScale = timeScale;
    // The most probable terms given the checks and the prior: Newton's steps on the five terms,
    // kept within their bounds (a slope above 0, a same-day term of 0 or more).
    std::array<double, Terms> theta{1.0, 0.0, 0.0, 0.0, 0.0};
    const std::array<double, Terms> centre{1.0, 0.0, 0.0, 0.0, 0.0};
    const double precision = 1.0 / (PriorSpread * PriorSpread);
    for (int step = 0; step < 30; ++step) {
        std::array<double, Terms> gradient{};
        std::array<std::array<double, Terms>, Terms> hessian{};
        for (int i = 0; i < Terms; ++i) {
            gradient[size_t(i)] = -precision * (theta[size_t(i)] - centre[size_t(i)]);
            hessian[size_t(i)][size_t(i)] = precision;
        }
        for (const TRecallCheck &c : checks) {
            if (c.Answers <= 0)
                continue;
            const std::array<double, Terms> x{Logit(Scaled(c.Recall, timeScale)), 1.0, c.SameDay ? 1.0 : 0.0,
                                               c.LastWrong ? 1.0 : 0.0, c.FirstWrong ? 1.0 : 0.0};
            double z = 0;
            for (int i = 0; i < Terms; ++i)
                z += theta[size_t(i)] * x[size_t(i)];
            const double p = 1.0 / (1.0 + std::exp(-z));
            const double n = double(c.Answers);
            const double y = double(std::clamp<qint64>(c.Right, 0, c.Answers));
            for (int i = 0; i < Terms; ++i) {
                gradient[size_t(i)] += (y - n * p) * x[size_t(i)];
                for (int j = 0; j < Terms; ++j)
                    hessian[size_t(i)][size_t(j)] += n * p * (1.0 - p) * x[size_t(i)] * x[size_t(j)];
            }
        }
        // Solve hessian · delta = gradient (Gaussian elimination; the matrix is positive definite).
        std::array<std::array<double, Terms + 1>, Terms> m{};
        for (int i = 0; i < Terms; ++i) {
            for (int j = 0; j < Terms; ++j)
                m[size_t(i)][size_t(j)] = hessian[size_t(i)][size_t(j)];
            m[size_t(i)][Terms] = gradient[size_t(i)];
        }
        for (int i = 0; i < Terms; ++i) {
            for (int r = i + 1; r < Terms; ++r) {
                const double f = m[size_t(r)][size_t(i)] / m[size_t(i)][size_t(i)];
                for (int j = i; j < Terms + 1; ++j)
                    m[size_t(r)][size_t(j)] -= f * m[size_t(i)][size_t(j)];
            }
        }
        std::array<double, Terms> delta{};
        for (int i = Terms - 1; i >= 0; --i) {
            double v = m[size_t(i)][Terms];
            for (int j = i + 1; j < Terms; ++j)
                v -= m[size_t(i)][size_t(j)] * delta[size_t(j)];
            delta[size_t(i)] = v / m[size_t(i)][size_t(i)];
        }
        double largest = 0;
        for (int i = 0; i < Terms; ++i) {
            theta[size_t(i)] += delta[size_t(i)];
            largest = std::max(largest, std::abs(delta[size_t(i)]));
        }
        theta[0] = std::max(theta[0], LeastSlope);
        theta[2] = std::max(theta[2], 0.0);
        if (largest < 1e-9)
            break;
    }
    fit.Slope = theta[0];
    fit.Intercept = theta[1];
    fit.SameDay = theta[2];
    fit.LastWrong = theta[3];
    fit.FirstWrong = theta[4];
    double lp = 0;
    for (int i = 0; i < Terms; ++i)
        lp -= 0.5 * precision * (theta[size_t(i)] - centre[size_t(i)]) * (theta[size_t(i)] - centre[size_t(i)]);
    for (const TRecallCheck &c : checks) {
        if (c.Answers <= 0)
            continue;
        const double z = theta[0] * Logit(Scaled(c.Recall, timeScale)) + theta[1] + (c.SameDay ? theta[2] : 0.0)
            + (c.LastWrong ? theta[3] : 0.0) + (c.FirstWrong ? theta[4] : 0.0);
        const double y = double(std::clamp<qint64>(c.Right, 0, c.Answers));
        // log p = -log(1 + e^-z), log (1 - p) = -log(1 + e^z)
        lp -= y * std::log1p(std::exp(-z)) + (double(c.Answers) - y) * std::log1p(std::exp(z));
    }
    logPosterior = lp;
    return fit;
}
} // namespace

TCalibration FitCalibration(const QVector<TRecallCheck> &checks)
{
    qint64 total = 0;
    for (const TRecallCheck &c : checks)
        total += std::max<qint64>(0, c.Answers);
    if (total == 0)
        return TCalibration{};
    // The time scale by golden-section search over its logarithm (prior: normal, centred on 0,
    // spread 1), the four terms fitted for each.
    const auto score = [&checks](double logScale, TCalibration *fit) {
        double lp = 0;
        const TCalibration f = FitTerms(checks, std::exp(logScale), lp);
        if (fit)
            *fit = f;
        return lp - 0.5 * logScale * logScale;
    };
    double lo = -1.5, hi = 3.0;
    const double g = (std::sqrt(5.0) - 1) / 2;
    double x1 = hi - g * (hi - lo), x2 = lo + g * (hi - lo);
    double f1 = score(x1, nullptr), f2 = score(x2, nullptr);
    for (int i = 0; i < 40 && hi - lo > 1e-4; ++i) {
        if (f1 < f2) {
            lo = x1;
            x1 = x2;
            f1 = f2;
            x2 = lo + g * (hi - lo);
            f2 = score(x2, nullptr);
        } else {
            hi = x2;
            x2 = x1;
            f2 = f1;
            x1 = hi - g * (hi - lo);
            f1 = score(x1, nullptr);
        }
    }
    TCalibration fit;
    score((lo + hi) / 2, &fit);
    fit.Checks = total;
    return fit;
}

TOptions LearnerOptions(const QVector<TRecallCheck> &checksBeforeToday, double populationShare)
{
    TOptions options;
    options.PopulationShare = populationShare;
    options.Calibration = FitCalibration(checksBeforeToday);
    return options;
}

QVector<double> ChancesToday(const TExamBank &bank, const QVector<QByteArray> &keys,
                             const QHash<QByteArray, TQuestionMemory> &memories, qint64 nowMs, const TOptions &options)
{
    const qsizetype n = bank.Questions.size();
    QVector<const TQuestionMemory *> memory(n, nullptr);
    // First answers, right and all, per category id and in all.
    QHash<qint32, std::pair<qint64, qint64>> firsts;
    std::pair<qint64, qint64> all{0, 0};
    for (qsizetype q = 0; q < n && q < keys.size(); ++q) {
        const auto it = memories.constFind(keys[q]);
        if (it == memories.cend() || it->Answers <= 0)
            continue;
        memory[q] = &*it;
        auto &first = firsts[bank.Questions[q].CategoryId];
        first.first += it->FirstRight ? 1 : 0;
        ++first.second;
        all.first += it->FirstRight ? 1 : 0;
        ++all.second;
    }
    const double population = std::clamp(options.PopulationShare, 0.0, 1.0);
    const double learner = (double(all.first) + PopulationWeight * population) / (double(all.second) + PopulationWeight);
    QHash<qint32, double> priors;
    const auto prior = [&](qint32 category) {
        if (const auto it = priors.constFind(category); it != priors.cend())
            return *it;
        const std::pair<qint64, qint64> first = firsts.value(category, {0, 0});
        const double share = (double(first.first) + LearnerWeight * learner) / (double(first.second) + LearnerWeight);
        priors.insert(category, share);
        return share;
    };
    const TCalibration &calibration = options.Calibration;
    QVector<double> chance(n, 0.0);
    for (qsizetype q = 0; q < n; ++q) {
        const double before = prior(bank.Questions[q].CategoryId);
        const TQuestionMemory *m = memory[q];
        if (!m) {
            chance[q] = before;
            continue;
        }
        // Where a question last answered wrong stands: under its prior and its ceiling.
        const bool firstWrong = !m->FirstRight;
        const auto wrongChance = [&](const TQuestionMemory &w) {
            const bool sameDay = std::max<qint64>(0, nowMs - w.LastReviewMs) < TAnswerRecord::MsPerDay;
            double ceiling = before;
            // The memories under the ceiling were some answered right, some wrong: the lower of
            // the two corrections bounds them all.
            if (const double below = CeilingRecall(w, nowMs); below >= 0)
                ceiling = std::min({ceiling, calibration.Apply(below, false, true, firstWrong),
                                    calibration.Apply(below, false, false, firstWrong)});
            return std::min(calibration.Apply(RecallToday(w, nowMs), sameDay, true, firstWrong), ceiling);
        };
        if (!m->LastRight) {
            chance[q] = wrongChance(*m);
            continue;
        }
        const bool sameDay = std::max<qint64>(0, nowMs - m->LastReviewMs) < TAnswerRecord::MsPerDay;
        const double recall = calibration.Apply(RecallToday(*m, nowMs), sameDay, false, firstWrong);
        // Its floor: the prior, or where it stood, answered wrong, before its latest right answers.
        double floor = before;
        if (m->FloorStability >= 0) {
            TQuestionMemory w;
            w.Memory.Stability = m->FloorStability;
            w.LastReviewMs = m->FloorFromMs;
            w.CeilingStability = m->FloorCeilingStability;
            w.CeilingFromMs = m->FloorCeilingFromMs;
            floor = wrongChance(w);
        }
        chance[q] = std::max(recall, floor);
    }
    return chance;
}

QString AnswersText(qint64 n)
{
    const qint64 tens = n % 100;
    const qint64 ones = n % 10;
    const QString noun = ones == 1 && tens != 11 ? QStringLiteral("ответу") : QStringLiteral("ответам");
    return QStringLiteral("по %1 %2").arg(n).arg(noun);
}

QString HeadlineText(const TSummary &summary)
{
    if (summary.PassAddedQuestions < 0)
        return QStringLiteral("Вероятность сдать экзамен сегодня: в банке нет билетов для экзамена");
    if (!summary.Reliable())
        return QStringLiteral("Вероятность сдать экзамен сегодня: оценка пока ненадёжна — ответьте ещё на %1")
            .arg(QuestionsText(summary.ToAnswer));
    return QStringLiteral("%1 (по правилу трёх ошибок — %2 %)")
        .arg(PassText(summary.PassAddedQuestions))
        .arg(qRound(std::clamp(summary.PassThreeErrors, 0.0, 1.0) * 100));
}

QString EvidenceText(const TSummary &summary)
{
    // «на 1 вопрос», «на 3 вопроса», «на 700 вопросов»
    return QStringLiteral("%1 на %2 из %3")
        .arg(AnswersText(summary.Answers), QuestionsText(summary.Answered), QString::number(summary.Questions));
}

QString QuestionsText(qint64 n)
{
    const qint64 tens = n % 100;
    const qint64 ones = n % 10;
    // The teens are tested first because 11 to 14 take the plural in spite of their last digit: 21
    // is «вопрос», but 11 and 111 are «вопросов».
    const QString noun = tens >= 11 && tens <= 14 ? QStringLiteral("вопросов")
        : ones == 1                             ? QStringLiteral("вопрос")
        : ones >= 2 && ones <= 4                ? QStringLiteral("вопроса")
                                                : QStringLiteral("вопросов");
    return QStringLiteral("%1 %2").arg(n).arg(noun);
}

QString PassText(double chance)
{
    // The clamp would show the -1 of PassExam as 0 %, so a caller that must tell the two apart has
    // to check before calling.
    return QStringLiteral("Вероятность сдать экзамен сегодня: %1 %").arg(qRound(std::clamp(chance, 0.0, 1.0) * 100));
}

TSummary Summarise(const TExamBank &bank, const QVector<QByteArray> &keys,
                   const QHash<QByteArray, TQuestionMemory> &memories, qint64 nowMs, const TOptions &options)
{
    return Summarise(bank, TModel(bank), keys, memories, nowMs, options);
}

TSummary Summarise(const TExamBank &bank, const TModel &model, const QVector<QByteArray> &keys,
                   const QHash<QByteArray, TQuestionMemory> &memories, qint64 nowMs, const TOptions &options)
{
    TSummary summary;
    const QVector<double> chance = ChancesToday(bank, keys, memories, nowMs, options);
    summary.PassThreeErrors = model.PassExam(chance, false);
    summary.PassAddedQuestions = model.PassExam(chance, true);
    summary.Questions = static_cast<qint32>(bank.Questions.size());
    QVector<TWeakCategory> categories(bank.Categories.size());
    for (qint32 c = 0; c < categories.size(); ++c) {
        categories[c].Category = c;
        categories[c].Name = bank.Categories[c].Name;
    }
    const auto categoryOf = [&bank](qint32 q) {
        const qint32 id = bank.Questions[q].CategoryId;
        return id >= 1 && id <= bank.Categories.size() ? id - 1 : -1;
    };
    summary.Categories.resize(bank.Categories.size());
    for (qint32 c = 0; c < summary.Categories.size(); ++c)
        summary.Categories[c].Name = bank.Categories[c].Name;
    // A question the bank holds twice (the same key at two places) is counted once, at its first
    // place; both places still count in the tickets that ask them.
    const QVector<bool> first = FirstCopies(keys);
    const qint32 places = summary.Questions;
    for (qint32 q = 0; q < places; ++q) {
        if (q < first.size() && !first[q]) {
            --summary.Questions;
            continue;
        }
        const auto it = q < keys.size() ? memories.constFind(keys[q]) : memories.cend();
        const bool answered = it != memories.cend() && it->Answers > 0;
        if (answered) {
            ++summary.Answered;
            summary.Answers += it->Answers;
            summary.OpenMistakes += it->LastRight ? 0 : 1;
        }
        const bool below = chance[q] < Fsrs::DesiredRetention;
        summary.Due += answered && below ? 1 : 0;
        const qint32 c = categoryOf(q);
        // Only what the learner has answered is to repeat.
        if (c >= 0 && answered && below)
            ++categories[c].ToRepeat;
        if (c >= 0) {
            TCategoryCounts &counts = summary.Categories[c];
            ++(!answered ? counts.Never : !it->LastRight ? counts.Open : below ? counts.Due : counts.Known);
        }
    }
    // Expected errors of each category in an exam: its questions' chances of an error, summed
    // per ticket and averaged over the tickets drawn.
    const qsizetype tickets = model.Tickets().size();
    for (const TModel::TTicket &ticket : model.Tickets()) {
        for (const qint32 q : ticket.Questions) {
            if (const qint32 c = categoryOf(q); c >= 0)
                categories[c].ExpectedErrors += 1.0 - chance[q];
        }
    }
    for (TWeakCategory &c : categories)
        c.ExpectedErrors = tickets > 0 ? c.ExpectedErrors / tickets : 0.0;
    std::stable_sort(categories.begin(), categories.end(),
                     [](const TWeakCategory &a, const TWeakCategory &b) { return a.ExpectedErrors > b.ExpectedErrors; });
    const qint32 reliable = static_cast<qint32>(std::ceil(summary.Questions * ReliableShare - 1e-9));
    summary.ToAnswer = std::max(0, reliable - summary.Answered);
    // The topics told are those the learner has answered in and has something to repeat in:
    // a topic never seen is no advice.
    for (const TWeakCategory &c : categories) {
        if (summary.Weakest.size() == 3 || c.ExpectedErrors <= 0.0)
            break;
        if (c.ToRepeat > 0)
            summary.Weakest.append(c);
    }
    if (!summary.Weakest.isEmpty() && summary.Weakest.first().ToRepeat > 0)
        summary.NextStep = QStringLiteral("Повторите: %1 — %2").arg(summary.Weakest.first().Name,
                                                                  QuestionsText(summary.Weakest.first().ToRepeat));
    return summary;
}

} // namespace Readiness

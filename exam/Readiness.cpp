/*
 * Turns a learner's answer history into a chance for each question, and those into the chance of
 * passing an exam and a summary by category. ChancesToday makes one vector, indexed by question
 * position, that the later steps share. TModel depends on the bank alone, so one model serves many
 * such vectors, provided it was made from the same bank. PassTicket treats answers as independent
 * events and works either through AtMostErrors or block by block with the sums from PoolSums.
 * Summarise runs both rules on the same vector and then counts questions.
 */
#include "exam/Readiness.h"

#include "bank/ExamBank.h"
#include "exam/ExamRules.h"
#include "exam/TestPlan.h"
#include "records/Fsrs.h"

#include <QSet>

#include <algorithm>
#include <array>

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
    for (qint32 b = 0; b < TExamRules::Blocks; ++b) {
        QSet<qint32> seen;
        for (const TCard &card : bank.Cards) {
            // Tickets too short for the exam still give their questions to the pools; a short one
            // simply stops adding at its last place.
            for (qint32 place = b * TExamRules::BlockSize;
                 place < (b + 1) * TExamRules::BlockSize && place < card.QuestionIndexes.size(); ++place) {
                const qint32 q = card.QuestionIndexes[place];
                // A question repeated across tickets enters the block's pool once, so the pool's
                // size is a count of distinct questions, as the subset count in PassTicket needs.
                if (q >= 0 && q < bank.Questions.size() && !seen.contains(q)) {
                    seen.insert(q);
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
        // A longer ticket keeps OwnInPool empty, which PassTicket reads as the sign to use the
        // three-errors rule. A ticket of this size gets one list per block, even if that list is
        // empty.
        if (ticket.Questions.size() == TTestPlan::MinQuestions) {
            // None of its own questions is drawn for it.
            const QSet<qint32> own(ticket.Questions.cbegin(), ticket.Questions.cend());
            // Each pool is checked against the whole ticket, not just the matching block, because
            // a question may stand at different places in different tickets.
            for (const QVector<qint32> &pool : std::as_const(m_pools)) {
                QVector<qint32> ownInPool;
                for (const qint32 q : pool) {
                    if (own.contains(q))
                        ownInPool.append(q);
                }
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

QVector<double> ChancesToday(const TExamBank &bank, const QVector<QByteArray> &keys,
                             const QHash<QByteArray, TQuestionMemory> &memories, qint64 nowMs)
{
    const qsizetype n = bank.Questions.size();
    // -1 marks a question without an answer until the second loop fills it; a question beyond the
    // end of keys is treated so too.
    QVector<double> chance(n, -1.0);
    // First answers, right and all, per category (by position) and in the bank.
    QHash<qint32, std::pair<qint32, qint32>> firsts;
    std::pair<qint32, qint32> all{0, 0};
    for (qsizetype q = 0; q < n && q < keys.size(); ++q) {
        const auto it = memories.constFind(keys[q]);
        if (it == memories.cend() || it->Answers == 0)
            continue;
        // Whole days only: 36 hours count as 1. A last review later than nowMs counts as 0 days.
        const qint64 days = std::max<qint64>(0, nowMs - it->LastReviewMs) / TAnswerRecord::MsPerDay;
        chance[q] = Fsrs::Retrievability(double(days), it->Memory.Stability);
        auto &first = firsts[bank.Questions[q].CategoryId];
        first.first += it->FirstRight ? 1 : 0;
        ++first.second;
        all.first += it->FirstRight ? 1 : 0;
        ++all.second;
    }
    for (qsizetype q = 0; q < n; ++q) {
        if (chance[q] >= 0)
            continue;
        // The second loop must wait for the first, since it needs the complete tallies. Three
        // right first answers out of four give (3 + 1) / (4 + 2), about 0.67.
        const std::pair<qint32, qint32> first = firsts.value(bank.Questions[q].CategoryId, all);
        const std::pair<qint32, qint32> used = first.second > 0 ? first : all;
        chance[q] = (used.first + 1.0) / (used.second + 2.0);
    }
    return chance;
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
                   const QHash<QByteArray, TQuestionMemory> &memories, qint64 nowMs)
{
    return Summarise(bank, TModel(bank), keys, memories, nowMs);
}

TSummary Summarise(const TExamBank &bank, const TModel &model, const QVector<QByteArray> &keys,
                   const QHash<QByteArray, TQuestionMemory> &memories, qint64 nowMs)
{
    TSummary summary;
    const QVector<double> chance = ChancesToday(bank, keys, memories, nowMs);
    summary.PassThreeErrors = model.PassExam(chance, false);
    summary.PassAddedQuestions = model.PassExam(chance, true);
    summary.Questions = static_cast<qint32>(bank.Questions.size());
    QVector<TWeakCategory> categories(bank.Categories.size());
    for (qint32 c = 0; c < categories.size(); ++c) {
        categories[c].Category = c;
        categories[c].Name = bank.Categories[c].Name;
    }
    // Turns the 1-based CategoryId into a position in Categories, or -1 for a question that
    // belongs to none; such questions still count in the totals.
    const auto categoryOf = [&bank](qint32 q) {
        const qint32 id = bank.Questions[q].CategoryId;
        return id >= 1 && id <= bank.Categories.size() ? id - 1 : -1;
    };
    summary.Categories.resize(bank.Categories.size());
    for (qint32 c = 0; c < summary.Categories.size(); ++c)
        summary.Categories[c].Name = bank.Categories[c].Name;
    for (qint32 q = 0; q < summary.Questions; ++q) {
        const auto it = q < keys.size() ? memories.constFind(keys[q]) : memories.cend();
        const bool answered = it != memories.cend() && it->Answers > 0;
        if (answered) {
            ++summary.Answered;
            summary.OpenMistakes += it->LastRight ? 0 : 1;
        }
        const bool below = chance[q] < Fsrs::DesiredRetention;
        // This total includes open mistakes whose recall has dropped, while the category's Due
        // below leaves them out, so the two need not add up.
        summary.Due += answered && below ? 1 : 0;
        const qint32 c = categoryOf(q);
        // Never answered questions count here as well, when their estimated chance is under the
        // threshold.
        if (c >= 0 && below)
            ++categories[c].ToRepeat;
        if (c >= 0) {
            TCategoryCounts &counts = summary.Categories[c];
            // The order of the tests puts each question in exactly one of the four counts, and an
            // open mistake wins over being due. Testing answered first also keeps the end iterator
            // from being read.
            ++(!answered ? counts.Never : !it->LastRight ? counts.Open : below ? counts.Due : counts.Known);
        }
    }
    // Expected errors of each category in an exam: its questions' chances of an error, summed
    // per ticket and averaged over the tickets drawn.
    const qsizetype tickets = model.Tickets().size();
    // A question in two drawable tickets is added twice, as it can come up through either. Chances
    // 0.9 and 0.7 in one of two tickets give 0.4 / 2 = 0.2 expected errors.
    for (const TModel::TTicket &ticket : model.Tickets()) {
        for (const qint32 q : ticket.Questions) {
            if (const qint32 c = categoryOf(q); c >= 0)
                categories[c].ExpectedErrors += 1.0 - chance[q];
        }
    }
    for (TWeakCategory &c : categories)
        c.ExpectedErrors = tickets > 0 ? c.ExpectedErrors / tickets : 0.0;
    // Stable, so categories with equal expectations stay in the bank's order.
    std::stable_sort(categories.begin(), categories.end(),
                     [](const TWeakCategory &a, const TWeakCategory &b) { return a.ExpectedErrors > b.ExpectedErrors; });
    for (const TWeakCategory &c : categories) {
        // The list is sorted, so the first category with no expected errors ends the search.
        if (summary.Weakest.size() == 3 || c.ExpectedErrors <= 0.0)
            break;
        summary.Weakest.append(c);
    }
    // The hint names only the weakest category; if nothing in it is to be repeated, the text stays
    // empty.
    if (!summary.Weakest.isEmpty() && summary.Weakest.first().ToRepeat > 0)
        summary.NextStep = QStringLiteral("Повторите: %1 — %2").arg(summary.Weakest.first().Name,
                                                                  QuestionsText(summary.Weakest.first().ToRepeat));
    return summary;
}

} // namespace Readiness

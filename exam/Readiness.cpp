#include "exam/Readiness.h"

#include "bank/ExamBank.h"
#include "exam/ExamRules.h"
#include "exam/TestPlan.h"
#include "records/Fsrs.h"

#include <algorithm>
#include <array>

namespace Readiness {

QVector<qint32> TicketQuestions(const TExamBank &bank, qint32 card)
{
    QVector<qint32> questions;
    if (card < 0 || card >= bank.Cards.size())
        return questions;
    for (const qint32 q : bank.Cards[card].QuestionIndexes) {
        if (q >= 0 && q < bank.Questions.size())
            questions.append(q);
    }
    return questions;
}

double AtMostErrors(const QVector<double> &chances, qint32 maxErrors)
{
    // errors[e]: the chance of exactly e errors so far (more than maxErrors are dropped).
    QVector<double> errors(maxErrors + 1, 0.0);
    errors[0] = 1.0;
    for (const double p : chances) {
        for (qint32 e = maxErrors; e >= 0; --e)
            errors[e] = errors[e] * p + (e > 0 ? errors[e - 1] * (1.0 - p) : 0.0);
    }
    double total = 0;
    for (const double e : errors)
        total += e;
    return total;
}

double AllRightOfDraw(const QVector<double> &pool, qint32 k)
{
    const qint32 n = static_cast<qint32>(pool.size());
    k = std::min(k, n);
    if (k <= 0)
        return 1.0;
    // e[j]: the elementary symmetric polynomial of degree j of the chances so far, each over
    // C(m, j), so that it stays a mean and never overflows.
    QVector<double> mean(k + 1, 0.0);
    mean[0] = 1.0;
    for (qint32 m = 1; m <= n; ++m) {
        const double p = pool[m - 1];
        for (qint32 j = std::min(k, m); j >= 1; --j) {
            // e_j(m) = e_j(m-1) + p e_{j-1}(m-1); C(m, j) = C(m-1, j) m / (m - j) = C(m-1, j-1) m / j.
            const double keep = j < m ? mean[j] * double(m - j) / m : 0.0;
            mean[j] = keep + p * mean[j - 1] * double(j) / m;
        }
    }
    return mean[k];
}

double PassTicket(const TExamBank &bank, qint32 card, const QVector<double> &chance, bool addedRule)
{
    const QVector<qint32> questions = TicketQuestions(bank, card);
    QVector<double> p;
    for (const qint32 q : questions)
        p.append(q < chance.size() ? chance[q] : 0.0);
    if (!addedRule || questions.size() != TTestPlan::MinQuestions)
        return AtMostErrors(p, TExamRules::MaxWrongAnswers);
    // Blocks of five: a block passes with no error, or with one error and all its added
    // questions right; two blocks with an error at most (a third error fails).
    std::array<double, 3> blocks{1.0, 0.0, 0.0}; // by the number of blocks with an error
    for (qint32 b = 0; b < TExamRules::Blocks; ++b) {
        const QVector<double> block = p.mid(b * TExamRules::BlockSize, TExamRules::BlockSize);
        double none = 1.0;
        for (const double x : block)
            none *= x;
        double one = 0.0;
        for (qint32 j = 0; j < block.size(); ++j) {
            double term = 1.0 - block[j];
            for (qint32 i = 0; i < block.size(); ++i)
                term *= i == j ? 1.0 : block[i];
            one += term;
        }
        // The added questions: drawn from the same places of the other tickets.
        QVector<double> pool;
        QVector<qint32> seen;
        for (qint32 other = 0; other < bank.Cards.size(); ++other) {
            const QVector<qint32> &places = bank.Cards[other].QuestionIndexes;
            for (qint32 place = b * TExamRules::BlockSize;
                 place < (b + 1) * TExamRules::BlockSize && place < places.size(); ++place) {
                const qint32 q = places[place];
                if (q >= 0 && q < bank.Questions.size() && !questions.contains(q) && !seen.contains(q)) {
                    seen.append(q);
                    pool.append(q < chance.size() ? chance[q] : 0.0);
                }
            }
        }
        one *= AllRightOfDraw(pool, TExamRules::AddedQuestions);
        blocks = {blocks[0] * none, blocks[1] * none + blocks[0] * one, blocks[2] * none + blocks[1] * one};
    }
    return blocks[0] + blocks[1] + blocks[2];
}

double PassExam(const TExamBank &bank, const QVector<double> &chance, bool addedRule)
{
    double total = 0;
    qint32 tickets = 0;
    for (qint32 card = 0; card < bank.Cards.size(); ++card) {
        if (TicketQuestions(bank, card).size() < TTestPlan::MinQuestions)
            continue; // the exam does not start on it
        total += PassTicket(bank, card, chance, addedRule);
        ++tickets;
    }
    return tickets > 0 ? total / tickets : -1.0;
}

QVector<double> ChancesToday(const TExamBank &bank, const QVector<QByteArray> &keys,
                             const QHash<QByteArray, TQuestionMemory> &memories, qint64 nowMs)
{
    const qsizetype n = bank.Questions.size();
    QVector<double> chance(n, -1.0);
    // First answers, right and all, per category (by position) and in the bank.
    QHash<qint32, std::pair<qint32, qint32>> firsts;
    std::pair<qint32, qint32> all{0, 0};
    for (qsizetype q = 0; q < n && q < keys.size(); ++q) {
        const auto it = memories.constFind(keys[q]);
        if (it == memories.cend() || it->Answers == 0)
            continue;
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
    const QString noun = tens >= 11 && tens <= 14 ? QStringLiteral("вопросов")
        : ones == 1                             ? QStringLiteral("вопрос")
        : ones >= 2 && ones <= 4                ? QStringLiteral("вопроса")
                                                : QStringLiteral("вопросов");
    return QStringLiteral("%1 %2").arg(n).arg(noun);
}

QString PassText(double chance)
{
    return QStringLiteral("Вероятность сдать экзамен сегодня: %1 %").arg(qRound(std::clamp(chance, 0.0, 1.0) * 100));
}

TSummary Summarise(const TExamBank &bank, const QVector<QByteArray> &keys,
                   const QHash<QByteArray, TQuestionMemory> &memories, qint64 nowMs)
{
    TSummary summary;
    const QVector<double> chance = ChancesToday(bank, keys, memories, nowMs);
    summary.PassThreeErrors = PassExam(bank, chance, false);
    summary.PassAddedQuestions = PassExam(bank, chance, true);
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
    for (qint32 q = 0; q < summary.Questions; ++q) {
        const auto it = q < keys.size() ? memories.constFind(keys[q]) : memories.cend();
        const bool answered = it != memories.cend() && it->Answers > 0;
        if (answered) {
            ++summary.Answered;
            summary.OpenMistakes += it->LastRight ? 0 : 1;
        }
        const bool below = chance[q] < Fsrs::DesiredRetention;
        summary.Due += answered && below ? 1 : 0;
        if (const qint32 c = categoryOf(q); c >= 0 && below)
            ++categories[c].ToRepeat;
    }
    // Expected errors of each category in an exam: its questions' chances of an error, summed
    // per ticket and averaged over the tickets drawn.
    qint32 tickets = 0;
    for (qint32 card = 0; card < bank.Cards.size(); ++card) {
        const QVector<qint32> questions = TicketQuestions(bank, card);
        if (questions.size() < TTestPlan::MinQuestions)
            continue;
        ++tickets;
        for (const qint32 q : questions) {
            if (const qint32 c = categoryOf(q); c >= 0)
                categories[c].ExpectedErrors += 1.0 - chance[q];
        }
    }
    for (TWeakCategory &c : categories)
        c.ExpectedErrors = tickets > 0 ? c.ExpectedErrors / tickets : 0.0;
    std::stable_sort(categories.begin(), categories.end(),
                     [](const TWeakCategory &a, const TWeakCategory &b) { return a.ExpectedErrors > b.ExpectedErrors; });
    for (const TWeakCategory &c : categories) {
        if (summary.Weakest.size() == 3 || c.ExpectedErrors <= 0.0)
            break;
        summary.Weakest.append(c);
    }
    if (!summary.Weakest.isEmpty() && summary.Weakest.first().ToRepeat > 0)
        summary.NextStep = QStringLiteral("Повторите: %1 — %2").arg(summary.Weakest.first().Name,
                                                                  QuestionsText(summary.Weakest.first().ToRepeat));
    return summary;
}

} // namespace Readiness

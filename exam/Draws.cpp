/*
 * Draws questions without repetition, as positions in the bank. Both draws first build a pool free
 * of duplicates and then take from it at random, so a short pool gives fewer questions than asked
 * for, and an empty one gives none.
 */
#include "exam/Draws.h"

#include "bank/ExamBank.h"

#include <QRandomGenerator>
#include <QSet>

QVector<qint32> DrawMistakes(const QVector<qint32> &candidates, int maxCount, QRandomGenerator *generator)
{
    QVector<qint32> pool;
    pool.reserve(candidates.size());
    QSet<qint32> seen;
    for (const qint32 candidate : candidates) {
        if (!seen.contains(candidate)) {
            seen.insert(candidate);
            pool.append(candidate);
        }
    }
    QRandomGenerator *random = generator ? generator : QRandomGenerator::global();
    // A negative maxCount draws nothing.
    const qsizetype count = qBound(qsizetype(0), qsizetype(maxCount), pool.size());
    // The first `count` steps of a Fisher–Yates shuffle.
    for (qsizetype i = 0; i < count; ++i) {
        // j runs from i to the last position, so places already drawn stay fixed: with 8 in the
        // pool and i = 3, j is 3 to 7.
        const qsizetype j = i + qsizetype(random->bounded(quint32(pool.size() - i)));
        std::swap(pool[i], pool[j]);
    }
    pool.resize(count);
    return pool;
}

QVector<qint32> DrawAddedQuestions(const TExamBank &bank, qint32 block, qint32 blockSize, qint32 count,
                                   const QVector<qint32> &asked, const std::function<qint32(qint32)> &pick)
{
    QVector<qint32> pool;
    for (const TCard &card : bank.Cards) {
        // Block 1 of size 5 covers places 5 to 9; a shorter card simply ends the loop early.
        for (qint32 place = block * blockSize; place < (block + 1) * blockSize && place < card.QuestionIndexes.size(); ++place) {
            const qint32 q = card.QuestionIndexes[place];
            if (q >= 0 && q < bank.Questions.size() && !asked.contains(q) && !pool.contains(q))
                pool.append(q);
        }
    }
    QVector<qint32> drawn;
    // The pool shrinks with each draw, so pick gets the current size.
    for (qint32 n = 0; n < count && !pool.isEmpty(); ++n)
        drawn.append(pool.takeAt(pick(static_cast<qint32>(pool.size()))));
    return drawn;
}

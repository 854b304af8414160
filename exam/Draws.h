#pragma once
// The draws of questions that are not a plain list of the plan: the work on mistakes' draw and
// the questions added for an error in the exam with added questions.

#include <QVector>
#include <QtGlobal>

#include <functional>

class QRandomGenerator;
class TExamBank;

// The questions of a work on mistakes: up to maxCount of the candidates, drawn at random
// without repetition (a position given twice counts once). generator: the global generator
// when null.
QVector<qint32> DrawMistakes(const QVector<qint32> &candidates, int maxCount = 20,
                             QRandomGenerator *generator = nullptr);

// The questions added for an error in block `block` (0-based) of an exam: up to `count` of the
// questions at the same places (block × 5 to block × 5 + 4) of every card, none that `asked`
// holds, drawn one by one with pick(n), a whole number from 0 to n - 1.
QVector<qint32> DrawAddedQuestions(const TExamBank &bank, qint32 block, qint32 blockSize, qint32 count,
                                   const QVector<qint32> &asked, const std::function<qint32(qint32)> &pick);

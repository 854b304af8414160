#pragma once
// The chance of passing the exam today, from the chance of answering each question right today:
// computed exactly, per ticket, by a dynamic programme over the errors (the three-errors rule)
// or over the blocks with an error and their added questions (the exam with added questions),
// and averaged over the tickets the exam draws from (every ticket of at least 20 questions,
// each equally likely).

#include "records/AnswerRecord.h"

#include <QHash>
#include <QString>

#include <array>
#include <QVector>
#include <QtGlobal>

class TExamBank;

namespace Readiness {

// The questions of a ticket as the exam asks them (positions in Questions, those in range).
QVector<qint32> TicketQuestions(const TExamBank &bank, qint32 card);

// The chance of no more than maxErrors wrong answers among questions with these chances.
double AtMostErrors(const QVector<double> &chances, qint32 maxErrors);

// What of the bank the chance of passing depends on, worked out once: the tickets the exam can
// draw (every ticket of at least 20 questions) and, for each block of a ticket of 20, the pool
// its added questions are drawn from (the same places of the other tickets).
class TModel {
public:
    explicit TModel(const TExamBank &bank);
    // The chance of passing the exam on the ticket (position in the drawable tickets): under
    // the added-questions rule when addedRule and the ticket has exactly 20 questions, else
    // under the three-errors rule. chance: by position in Questions.
    double PassTicket(qint32 ticket, const QVector<double> &chance, bool addedRule) const;
    // The same averaged over the drawable tickets; -1 when there is none.
    double PassExam(const QVector<double> &chance, bool addedRule) const;
    struct TTicket {
        qint32 Card = -1;
        QVector<qint32> Questions;
        // By block, for a ticket of 20: its own questions found among that block's places of
        // all tickets, which its added questions never are.
        QVector<QVector<qint32>> OwnInPool;
    };
    const QVector<TTicket> &Tickets() const { return m_tickets; }

private:
    QVector<TTicket> m_tickets;
    // By block: every question at the block's places of any ticket, once.
    QVector<QVector<qint32>> m_pools;
    // The elementary symmetric polynomials (degrees 0 to 5) of the chances over each block's
    // pool, for PassTicket.
    double PassTicket(qint32 ticket, const QVector<double> &chance, bool addedRule,
                      const QVector<std::array<double, 6>> &poolSums) const;
    QVector<std::array<double, 6>> PoolSums(const QVector<double> &chance) const;
};

// The same for the bank, with the model made for the call.
double PassExam(const TExamBank &bank, const QVector<double> &chance, bool addedRule);

// The chance of answering each question right today (by position in Questions): the memory
// model's chance of recall for a question answered before; for one never answered, the share of
// first answers that were right in its category (in the bank when its category has none), as
// (right + 1) / (answered + 2), so that a learner with no answers stands at one half.
QVector<double> ChancesToday(const TExamBank &bank, const QVector<QByteArray> &keys,
                             const QHash<QByteArray, TQuestionMemory> &memories, qint64 nowMs);

// The readiness of a learner today.
struct TWeakCategory {
    qint32 Category = -1;     // position in Categories
    QString Name;
    double ExpectedErrors = 0; // in an exam, on average over the tickets drawn
    qint32 ToRepeat = 0;       // its questions with a chance under the desired retention
};
// A category's questions by what the record says of them today.
struct TCategoryCounts {
    QString Name;
    qint32 Known = 0; // last answer right, chance of recall at least the desired retention
    qint32 Due = 0;   // last answer right, chance under it
    qint32 Open = 0;  // last answer wrong
    qint32 Never = 0; // never answered
};
struct TSummary {
    double PassThreeErrors = -1; // -1: no ticket the exam can draw
    double PassAddedQuestions = -1;
    qint32 Questions = 0;
    qint32 Answered = 0;     // answered at least once
    qint32 Due = 0;          // answered, and the chance of recall today under the desired retention
    qint32 OpenMistakes = 0; // the last answer wrong
    QVector<TWeakCategory> Weakest; // up to three, the most expected errors first
    QString NextStep;        // «Повторите: Проезд перекрёстков — 14 вопросов»
    QVector<TCategoryCounts> Categories; // in the bank's order
};
TSummary Summarise(const TExamBank &bank, const TModel &model, const QVector<QByteArray> &keys,
                   const QHash<QByteArray, TQuestionMemory> &memories, qint64 nowMs);
TSummary Summarise(const TExamBank &bank, const QVector<QByteArray> &keys,
                   const QHash<QByteArray, TQuestionMemory> &memories, qint64 nowMs);

// «Вероятность сдать экзамен сегодня: 72 %»
QString PassText(double chance);
// «14 вопросов», «1 вопрос», «3 вопроса»
QString QuestionsText(qint64 n);

} // namespace Readiness

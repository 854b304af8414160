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

// The learner's recall chances corrected to their own record: every answer to a question
// answered before was a prediction of the memory model with a known outcome. The model's time
// scaled to the learner's forgetting, then a logistic correction over the logit of the model's
// chance of recall (at least a day on), with a term for
// an answer given the same day as the one before, one for a question whose last answer was
// wrong and one for a question whose first answer was (one the learner did not know, or a trap); fitted with a prior centred on the model as it is (slope 1, every term 0), so that a
// short record leaves the model nearly as it is. Fitted on the answers before today, and so the
// same all day: today's answers move the figure only through their own questions (TRecallCheck:
// the record's answers so counted).
struct TCalibration {
    // Time running this many times as fast for the learner as for the model (a learner who
    // forgets faster), applied to the model's chance of recall before the logistic terms.
    double TimeScale = 1;
    double Slope = 1;
    double Intercept = 0;
    double SameDay = 0;   // never below 0: a right answer today never lowers its question
    double LastWrong = 0;
    double FirstWrong = 0; // the question's first answer was wrong
    qint64 Checks = 0;    // the answers it was fitted on
    double Apply(double recall, bool sameDay, bool lastWrong, bool firstWrong) const;
    bool IsIdentity() const { return Checks == 0; }
};
TCalibration FitCalibration(const QVector<TRecallCheck> &checks);

// The share of right first answers the prior of a learner starts from when nothing better is
// known (a school passes the share of its own learners): about the share of beginners' first
// answers right in the exam's question bank.
inline constexpr double PopulationShare = 0.6;
// How many first answers the population's share weighs against a learner's own (overall), and
// the learner's overall share against one category's.
inline constexpr double PopulationWeight = 20;
inline constexpr double LearnerWeight = 10;
// The share of the bank's questions a learner has to have answered before the chance of passing
// is told as a figure: before, it rests mostly on the prior.
inline constexpr double ReliableShare = 1.0 / 3.0;

struct TOptions {
    double PopulationShare = Readiness::PopulationShare;
    TCalibration Calibration;
};
// What the trainer, mavoexam --progress and the school's report use for a learner: the
// calibration fitted on the learner's checks (TAnswerRecord::RecallChecks of the days before
// today), and the population's share given (a school's, else PopulationShare).
TOptions LearnerOptions(const QVector<TRecallCheck> &checksBeforeToday, double populationShare = PopulationShare);

// The chance of answering each question right today (by position in Questions).
//  - Never answered: the share of right first answers in its category, shrunk toward the
//    learner's overall share, and that toward the population's: (right + w p) / (answered + w).
//  - Answered, last answer right: the (recalibrated) chance of recall of its memory, counting an
//    answer from today as a day old, and never below where it stood before its latest right
//    answers: its prior when they began with its first answer (a question the learner answered
//    right at first sight stands at least where one never seen stands), else the chance it had,
//    answered wrong, just before them.
//  - Last answer wrong: the same chance of recall, but never above its prior nor above what it
//    stood at before any of its latest wrong answers (CeilingRecall).
// So one more right answer never lowers any chance, one more wrong answer never raises one.
QVector<double> ChancesToday(const TExamBank &bank, const QVector<QByteArray> &keys,
                             const QHash<QByteArray, TQuestionMemory> &memories, qint64 nowMs,
                             const TOptions &options = {});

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
    double PassAddedQuestions = -1; // the exam as it is held today: the headline
    qint32 Questions = 0;
    qint32 Answered = 0;     // answered at least once
    qint64 Answers = 0;      // every answer given to the bank's questions
    qint32 ToAnswer = 0;     // questions still to answer before the figure is told (ReliableShare)
    bool Reliable() const { return ToAnswer == 0; }
    qint32 Due = 0;          // answered, and the chance of recall today under the desired retention
    qint32 OpenMistakes = 0; // the last answer wrong
    QVector<TWeakCategory> Weakest; // up to three answered in, the most expected errors first
    QString NextStep;        // «Повторите: Проезд перекрёстков — 14 вопросов»
    QVector<TCategoryCounts> Categories; // in the bank's order
};
TSummary Summarise(const TExamBank &bank, const TModel &model, const QVector<QByteArray> &keys,
                   const QHash<QByteArray, TQuestionMemory> &memories, qint64 nowMs, const TOptions &options = {});
TSummary Summarise(const TExamBank &bank, const QVector<QByteArray> &keys,
                   const QHash<QByteArray, TQuestionMemory> &memories, qint64 nowMs, const TOptions &options = {});

// «Вероятность сдать экзамен сегодня: 72 %»
QString PassText(double chance);
// What every place that shows the readiness shows, in two lines:
// «Вероятность сдать экзамен сегодня: 61 % (по правилу трёх ошибок — 78 %)» and
// «по 1 234 ответам на 700 вопросов из 800», or, until ReliableShare of the bank is answered,
// «Вероятность сдать экзамен сегодня: оценка пока ненадёжна — ответьте ещё на 150 вопросов».
QString HeadlineText(const TSummary &summary);
QString EvidenceText(const TSummary &summary);
// «по 1 234 ответам»
QString AnswersText(qint64 n);
// «14 вопросов», «1 вопрос», «3 вопроса»
QString QuestionsText(qint64 n);

} // namespace Readiness

#pragma once
// The tickets at a glance: the last result of each ticket of the bank, in whatever mode it was
// taken to its end (an exam, a knowledge check on one ticket, a ticket with hints), and how the
// learning modes' window names it. The results come from the study record's tickets and from
// the stored tests of the history (those on one ticket only); no widgets here.

#include "records/HistoryFiles.h"
#include "records/StudyRecord.h"

#include <QDateTime>
#include <QString>
#include <QVector>
#include <optional>

namespace TicketResults {

enum class TState { NotTried, Passed, Failed };

struct TResult {
    TState State = TState::NotTried;
    TTicketAttempt Last; // valid unless NotTried
    bool operator==(const TResult &) const = default;
};

// A ticket with hints, taken to its end, counts as passed with fewer errors than the three
// that fail an exam.
constexpr qint32 FailingErrors = 3;
TTicketAttempt HintAttempt(qint32 card, qint32 answered, qint32 errors, qint64 atMs);

// A stored test as an attempt at its ticket: only a test whose answers are all on one ticket
// and that ended with a verdict (passed, or failed by errors or time); a test stopped by the
// learner, or over several tickets, is none. The test's start (local time) is its date.
std::optional<TTicketAttempt> FromHistory(const TResultRecord &test);

// The last result of each of `cards` tickets (by position: card number - 1), the latest attempt
// by time winning; attempts at cards outside 1..cards are left out.
QVector<TResult> Latest(qsizetype cards, const QVector<TTicketAttempt> &attempts);

// «не решался», «сдан», «не сдан»
QString StateText(TState state);
// What the grid's tool tip and the screen reader say of a ticket: «Билет 7: не сдан, ошибок 3
// из 20, 02.01.2027 (экзамен)»; when: the attempt's time in local time.
QString Describe(const QString &ticketName, const TResult &result);

} // namespace TicketResults

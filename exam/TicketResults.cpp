/*
 * Turns finished tests into attempts at one ticket and reduces them to a last result per ticket,
 * with its wording. HintAttempt and FromHistory bring two sources to the same attempt form, with
 * times in milliseconds since the epoch, so that Latest can compare them. Describe then words one
 * entry of its table. Nothing is kept between calls.
 */
#include "exam/TicketResults.h"

#include "core/ExamStatus.h"
#include "core/OleDate.h"
#include "exam/TestPlan.h"

#include <cmath>

namespace TicketResults {

TTicketAttempt HintAttempt(qint32 card, qint32 answered, qint32 errors, qint64 atMs)
{
    TTicketAttempt a;
    a.Card = card;
    a.AtMs = atMs;
    a.Mode = TTestMode::TicketHint;
    a.Answered = answered;
    a.Errors = errors;
    // Two errors pass and three fail; answered plays no part, so the caller must first make sure
    // the ticket was taken to its end.
    a.Passed = errors < FailingErrors;
    return a;
}

std::optional<TTicketAttempt> FromHistory(const TResultRecord &test)
{
    // A start that is not finite must stop here, as llround below has no defined result for it.
    if (test.CardResults.size() != 1 || test.AnsweredCount <= 0 || !std::isfinite(test.StartedAt))
        return std::nullopt;
    const bool passed = test.Status == esPassed;
    const bool failed = test.Status == esThreeErrors || test.Status == esTimeOut
                        || test.Status == esContinuedAfterErrors || test.Status == esContinuedAfterTimeout;
    if (!passed && !failed)
        return std::nullopt;
    TTicketAttempt a;
    a.Card = test.CardResults.constFirst().Id;
    // The history keeps the start as local time in an OLE Automation date.
    const QDateTime started(OleDateEpoch(), QTime(0, 0));
    // StartedAt counts days, so a fraction of 0.25 adds 21600000 ms.
    a.AtMs = started.addMSecs(qint64(std::llround(test.StartedAt * 86400000.0))).toMSecsSinceEpoch();
    a.Mode = TTestMode::Exam;
    a.Answered = test.AnsweredCount;
    // 20 answered with 17 correct gives 3; a record with more correct than answered gives 0.
    a.Errors = qMax(0, test.AnsweredCount - test.CorrectCount);
    a.Passed = passed;
    return a;
}

QVector<TResult> Latest(qsizetype cards, const QVector<TTicketAttempt> &attempts)
{
    QVector<TResult> results(qMax<qsizetype>(0, cards));
    for (const TTicketAttempt &a : attempts) {
        if (a.Card < 1 || a.Card > results.size())
            continue;
        // An untried slot takes any attempt, its Last holding no real time to compare with.
        TResult &r = results[a.Card - 1];
        // Of two at the same moment, the one given later stands.
        if (r.State != TState::NotTried && a.AtMs < r.Last.AtMs)
            continue;
        r.State = a.Passed ? TState::Passed : TState::Failed;
        r.Last = a;
    }
    return results;
}

QString StateText(TState state)
{
    switch (state) {
    case TState::Passed: return QStringLiteral("сдан");
    case TState::Failed: return QStringLiteral("не сдан");
    case TState::NotTried: break;
    }
    return QStringLiteral("не решался");
}

QString Describe(const QString &ticketName, const TResult &result)
{
    QString text = ticketName + QStringLiteral(": ") + StateText(result.State);
    if (result.State == TState::NotTried)
        return text;
    const QString mode = result.Last.Mode == TTestMode::TicketHint ? QStringLiteral("с подсказкой")
                                                                   : TTestPlan::ModeName(result.Last.Mode).toLower();
    // The ticket's name stays outside the template, so a "%1" in it is not filled in.
    return text
        + QStringLiteral(", ошибок %1 из %2, %3 (%4)")
              .arg(result.Last.Errors)
              .arg(result.Last.Answered)
              .arg(QDateTime::fromMSecsSinceEpoch(result.Last.AtMs).toString(QStringLiteral("dd.MM.yyyy")), mode);
}

} // namespace TicketResults

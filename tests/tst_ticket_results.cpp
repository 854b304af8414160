// The tickets at a glance without a window: which attempt is a ticket's last result, which
// stored tests count as an attempt at one ticket, a ticket with hints' verdict, and how a
// ticket's result reads in its tool tip.

#include "core/ExamStatus.h"
#include "core/OleDate.h"
#include "exam/TicketResults.h"

#include <QtTest>

using namespace TicketResults;

// Checks the ticket results by rows of data: each test slot takes one row, passes it to Latest,
// FromHistory, HintAttempt or Describe, and compares what comes back. For Latest, both input and
// outcome are short strings: Attempts turns the text into records and States turns the results
// back into text, so a failed row can be read at a glance. Test builds the stored records for
// FromHistory. The two types registered here are carried as columns, which Qt Test needs as
// metatypes to hand from a data slot to its test.
Q_DECLARE_METATYPE(TResultRecord)
Q_DECLARE_METATYPE(TicketResults::TResult)

namespace {
// "card@time:errors/answered:P|F", separated by spaces.
QVector<TTicketAttempt> Attempts(const QString &text)
{
    QVector<TTicketAttempt> attempts;
    // The pattern takes a minus sign only on the card, so that rows can name cards below the bank.
    // The anchors make a mistyped part stop the program through qFatal instead of being half read.
    static const QRegularExpression form(QStringLiteral("^(-?\\d+)@(\\d+):(\\d+)/(\\d+):([PF])$"));
    for (const QString &part : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch m = form.match(part);
        if (!m.hasMatch())
            qFatal("bad attempt %s", qPrintable(part));
        TTicketAttempt a;
        // Mode isn't set here, since States doesn't look at it.
        a.Card = m.captured(1).toInt();
        a.AtMs = m.captured(2).toLongLong();
        a.Errors = m.captured(3).toInt();
        a.Answered = m.captured(4).toInt();
        a.Passed = m.captured(5) == QLatin1String("P");
        attempts.append(a);
    }
    return attempts;
}

// Each ticket as ".", or "P"/"F" with its errors: "P0 . F3".
QString States(const QVector<TResult> &results)
{
    QStringList parts;
    // Last is read only for a ticket that was tried; a failed one with three errors gives "F3".
    for (const TResult &r : results)
        parts << (r.State == TState::NotTried ? QStringLiteral(".")
                                              : (r.State == TState::Passed ? QStringLiteral("P") : QStringLiteral("F"))
                                                    + QString::number(r.Last.Errors));
    return parts.join(QLatin1Char(' '));
}

TResultRecord Test(qint32 status, const QVector<qint32> &cards, qint32 answered, qint32 correct)
{
    TResultRecord r;
    r.StartedAt = 46389.5; // 2027-01-02 12:00 local time
    r.Status = status;
    r.AnsweredCount = answered;
    r.CorrectCount = correct;
    // Every card gets an equal share by whole division: 20 answered over cards 1 and 2 gives 10
    // each. An empty list skips the loop, so nothing is divided by zero.
    for (qint32 c : cards)
        r.CardResults.append({c, answered / qint32(cards.size()), correct / qint32(cards.size())});
    return r;
}
} // namespace

class TestTicketResults : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs the slot ending in _data first, then calls its namesake once for each row, so
    // the two names must stay in step.
    void lastResultOfEachTicket_data();
    void lastResultOfEachTicket();
    void storedTestsAsAttempts_data();
    void storedTestsAsAttempts();
    void hintTicketVerdict_data();
    void hintTicketVerdict();
    void toolTipText_data();
    void toolTipText();
};

void TestTicketResults::lastResultOfEachTicket_data()
{
    QTest::addColumn<int>("cards");
    QTest::addColumn<QString>("attempts");
    QTest::addColumn<QString>("expected");
    QTest::newRow("none tried") << 3 << QString() << QStringLiteral(". . .");
    QTest::newRow("one passed") << 3 << QStringLiteral("2@10:1/20:P") << QStringLiteral(". P1 .");
    // The errors are those of the last attempt alone: the four from time 10 don't add to the zero
    // from time 20, hence "P0".
    QTest::newRow("failed, then passed") << 2 << QStringLiteral("1@10:4/20:F 1@20:0/20:P") << QStringLiteral("P0 .");
    QTest::newRow("passed, then failed") << 2 << QStringLiteral("1@10:0/20:P 1@20:3/20:F") << QStringLiteral("F3 .");
    // The order given is not the order of time: the history's tests come before the study
    // file's, whatever their dates.
    QTest::newRow("later listed first") << 2 << QStringLiteral("1@30:5/20:F 1@20:0/20:P") << QStringLiteral("F5 .");
    QTest::newRow("same moment: the later given") << 1 << QStringLiteral("1@10:0/20:P 1@10:2/20:F") << QStringLiteral("F2");
    // Tickets count from 1, so with a bank of two, cards 0, 3 and -1 all fall outside and leave
    // both untried.
    QTest::newRow("cards outside the bank") << 2 << QStringLiteral("0@10:0/20:P 3@10:0/20:P -1@10:0/20:P")
                                            << QStringLiteral(". .");
    QTest::newRow("no tickets") << 0 << QStringLiteral("1@10:0/20:P") << QString();
}

void TestTicketResults::lastResultOfEachTicket()
{
    QFETCH(int, cards);
    QFETCH(QString, attempts);
    QFETCH(QString, expected);
    QCOMPARE(States(Latest(cards, Attempts(attempts))), expected);
}

void TestTicketResults::storedTestsAsAttempts_data()
{
    QTest::addColumn<TResultRecord>("test");
    QTest::addColumn<int>("card"); // 0: no attempt
    QTest::addColumn<bool>("passed");
    QTest::addColumn<int>("errors");
    QTest::newRow("passed exam") << Test(esPassed, {7}, 20, 19) << 7 << true << 1;
    QTest::newRow("three errors") << Test(esThreeErrors, {7}, 12, 9) << 7 << false << 3;
    // The status decides, not the count: 15 answered less 14 correct is a single error, yet
    // running out of time fails the ticket.
    QTest::newRow("time out") << Test(esTimeOut, {2}, 15, 14) << 2 << false << 1;
    QTest::newRow("went on after errors") << Test(esContinuedAfterErrors, {2}, 20, 16) << 2 << false << 4;
    QTest::newRow("went on after time") << Test(esContinuedAfterTimeout, {2}, 20, 20) << 2 << false << 0;
    QTest::newRow("stopped by the learner") << Test(esAborted, {7}, 5, 5) << 0 << false << 0;
    QTest::newRow("still running") << Test(esInProgress, {7}, 5, 5) << 0 << false << 0;
    QTest::newRow("several tickets") << Test(esPassed, {1, 2}, 20, 20) << 0 << false << 0;
    QTest::newRow("no tally") << Test(esPassed, {}, 20, 20) << 0 << false << 0;
    // One card and a final status aren't enough: with no answers there is no attempt.
    QTest::newRow("nothing answered") << Test(esThreeErrors, {3}, 0, 0) << 0 << false << 0;
}

void TestTicketResults::storedTestsAsAttempts()
{
    QFETCH(TResultRecord, test);
    QFETCH(int, card);
    QFETCH(bool, passed);
    QFETCH(int, errors);
    const std::optional<TTicketAttempt> a = FromHistory(test);
    QCOMPARE(a.has_value(), card != 0);
    // Rows with card 0 end here, before the empty optional would be dereferenced; their passed and
    // errors columns go unused.
    if (!a)
        return;
    QCOMPARE(a->Card, card);
    QCOMPARE(a->Passed, passed);
    QCOMPARE(a->Errors, errors);
    QCOMPARE(a->Answered, test.AnsweredCount);
    QCOMPARE(a->Mode, TTestMode::Exam);
    // The start, kept as local time, as its moment.
    QCOMPARE(QDateTime::fromMSecsSinceEpoch(a->AtMs), QDateTime(QDate(2027, 1, 2), QTime(12, 0)));
}

void TestTicketResults::hintTicketVerdict_data()
{
    QTest::addColumn<int>("errors");
    QTest::addColumn<bool>("passed");
    QTest::newRow("no errors") << 0 << true;
    // Two errors still pass and the third fails, so these two rows hold the limit from both sides.
    QTest::newRow("two errors") << 2 << true;
    QTest::newRow("three errors") << 3 << false;
    QTest::newRow("all wrong") << 20 << false;
}

void TestTicketResults::hintTicketVerdict()
{
    QFETCH(int, errors);
    QFETCH(bool, passed);
    const TTicketAttempt a = HintAttempt(4, 20, errors, 1000);
    QCOMPARE(a.Passed, passed);
    QCOMPARE(a.Mode, TTestMode::TicketHint);
    QCOMPARE(a.Card, 4);
    QCOMPARE(a.Errors, errors);
}

void TestTicketResults::toolTipText_data()
{
    QTest::addColumn<TResult>("result");
    QTest::addColumn<QString>("expected");
    // Half past eleven at night local time: in zones behind UTC, a date taken in UTC would read
    // 03.01.2027 and fail the rows.
    const qint64 at = QDateTime(QDate(2027, 1, 2), QTime(23, 30)).toMSecsSinceEpoch();
    TResult exam{TState::Failed, TTicketAttempt{7, at, TTestMode::Exam, 20, 3, false}};
    TResult hint{TState::Passed, TTicketAttempt{7, at, TTestMode::TicketHint, 20, 0, true}};
    TResult check{TState::Passed, TTicketAttempt{7, at, TTestMode::KnowledgeCheck, 20, 2, true}};
    // A default result must read as not tried. The ticket's name comes from the caller, as this
    // result holds no card 7.
    QTest::newRow("not tried") << TResult{} << QStringLiteral("Билет 7: не решался");
    QTest::newRow("exam failed") << exam << QStringLiteral("Билет 7: не сдан, ошибок 3 из 20, 02.01.2027 (экзамен)");
    QTest::newRow("hints passed") << hint << QStringLiteral("Билет 7: сдан, ошибок 0 из 20, 02.01.2027 (с подсказкой)");
    QTest::newRow("knowledge check") << check
                                     << QStringLiteral("Билет 7: сдан, ошибок 2 из 20, 02.01.2027 (проверка знаний)");
}

void TestTicketResults::toolTipText()
{
    QFETCH(TResult, result);
    QFETCH(QString, expected);
    QCOMPARE(Describe(QStringLiteral("Билет 7"), result), expected);
}

QTEST_GUILESS_MAIN(TestTicketResults)
#include "tst_ticket_results.moc"

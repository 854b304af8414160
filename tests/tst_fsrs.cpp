// The memory model against the values the FSRS reference implementation publishes in its own
// tests (open-spaced-repetition/py-fsrs, tests/test_basic.py, with its default FSRS-6
// parameters, desired retention 0.9 and no fuzz): the memory after a rating sequence, the
// intervals of its scheduler with learning steps, and Easy reviews bringing the difficulty to 1.

#include "records/Fsrs.h"

#include <QtTest>
#include <cmath>

using Fsrs::TRating;

namespace {
constexpr qint64 Minute = 60;
constexpr qint64 Day = 86400;

// The reference's scheduler around the model, enough to replay its tests: learning steps of 1
// and 10 minutes, one relearning step of 10 minutes; times in seconds.
struct TCard {
    enum { Learning, Review, Relearning } State = Learning;
    int Step = 0;
    std::optional<Fsrs::TMemory> Memory;
    qint64 LastReview = 0;
    qint64 Due = 0;

    void ReviewAt(TRating rating, qint64 at)
    {
        const int days = Memory ? int((at - LastReview) / Day) : 0;
        Memory = Fsrs::Review(Memory, rating, days);
        LastReview = at;
        qint64 interval = 0;
        const qint64 learning[] = {1 * Minute, 10 * Minute};
        const auto toReview = [&] {
            State = Review;
            interval = Fsrs::NextIntervalDays(Memory->Stability) * Day;
        };
        if (State == Learning) {
            if (rating == TRating::Again) {
                Step = 0;
                interval = learning[0];
            } else if (rating == TRating::Hard) {
                interval = Step == 0 ? (learning[0] + learning[1]) / 2 : learning[Step];
            } else if (rating == TRating::Good && Step + 1 < 2) {
                interval = learning[++Step];
            } else {
                toReview();
            }
        } else if (State == Review) {
            if (rating == TRating::Again) {
                State = Relearning;
                Step = 0;
                interval = 10 * Minute;
            } else {
                toReview();
            }
        } else if (rating == TRating::Again || rating == TRating::Hard) {
            Step = 0;
            interval = rating == TRating::Again ? 10 * Minute : 15 * Minute;
        } else {
            toReview();
        }
        Due = at + interval;
    }
};

TRating Rating(QChar c)
{
    switch (c.toLatin1()) {
    case 'a': return TRating::Again;
    case 'h': return TRating::Hard;
    case 'e': return TRating::Easy;
    default: return TRating::Good;
    }
}
} // namespace

class TestFsrs : public QObject {
    Q_OBJECT
private slots:
    void memoryAfterARatingSequence_data();
    void memoryAfterARatingSequence();
    void intervalsOfTheReferenceScheduler_data();
    void intervalsOfTheReferenceScheduler();
    void easyReviewsReachTheLeastDifficulty();
    void ninetyPercentAtTheStability_data();
    void ninetyPercentAtTheStability();
};

// py-fsrs test_memo_state (6.2 and later): Again, then Good after 0, 1, 3, 8 and 21 days:
// stability 53.62691, difficulty 6.3574867. The target of the difficulty's mean reversion is
// the initial difficulty of Easy unclamped (below 1 with these weights): held within 1 to 10, as
// older versions of the reference did, the same answers give 53.3825 and 6.3863. The other rows
// are the same model's first steps, as its formulas give them with the default weights.
void TestFsrs::memoryAfterARatingSequence_data()
{
    QTest::addColumn<QString>("ratings");
    QTest::addColumn<QList<int>>("days");
    QTest::addColumn<double>("stability");
    QTest::addColumn<double>("difficulty");
    QTest::addColumn<int>("interval");
    QTest::newRow("py-fsrs test_memo_state") << QStringLiteral("aggggg") << QList<int>{0, 0, 1, 3, 8, 21}
                                             << 53.62691 << 6.3574867 << 54;
    QTest::newRow("the same, then Good on the same day")
        << QStringLiteral("aggggg" "g") << QList<int>{0, 0, 1, 3, 8, 21, 0} << 53.62691 << 6.3463580 << 54;
    QTest::newRow("a first Good: w2, and w4 - e^(2 w5) + 1")
        << QStringLiteral("g") << QList<int>{0} << 2.3065 << 6.4133 - std::exp(2 * 0.8334) + 1 << 2;
    QTest::newRow("a first Again: w0, and w4") << QStringLiteral("a") << QList<int>{0} << 0.212 << 6.4133 << 1;
}

void TestFsrs::memoryAfterARatingSequence()
{
    QFETCH(QString, ratings);
    QFETCH(QList<int>, days);
    QFETCH(double, stability);
    QFETCH(double, difficulty);
    QFETCH(int, interval);
    std::optional<Fsrs::TMemory> memory;
    for (int i = 0; i < ratings.size(); ++i)
        memory = Fsrs::Review(memory, Rating(ratings[i]), days[i]);
    QVERIFY(memory);
    QVERIFY2(std::abs(memory->Stability - stability) < 5e-5, qPrintable(QString::number(memory->Stability, 'f', 6)));
    QVERIFY2(std::abs(memory->Difficulty - difficulty) < 5e-5, qPrintable(QString::number(memory->Difficulty, 'f', 6)));
    QCOMPARE(Fsrs::NextIntervalDays(memory->Stability), interval);
}

// py-fsrs test_review_card (6.2 and later): Good six times, Again twice, Good five times, each at the time the
// last one made due; the whole days between a review and the next due.
void TestFsrs::intervalsOfTheReferenceScheduler_data()
{
    QTest::addColumn<QString>("ratings");
    QTest::addColumn<QList<int>>("intervals");
    QTest::newRow("py-fsrs test_review_card") << QStringLiteral("ggggggaaggggg")
                                              << QList<int>{0, 2, 11, 46, 163, 498, 0, 0, 2, 4, 7, 12, 21};
}

void TestFsrs::intervalsOfTheReferenceScheduler()
{
    QFETCH(QString, ratings);
    QFETCH(QList<int>, intervals);
    TCard card;
    qint64 at = 0;
    QList<int> got;
    for (const QChar r : ratings) {
        card.ReviewAt(Rating(r), at);
        got << int((card.Due - card.LastReview) / Day);
        at = card.Due;
    }
    QCOMPARE(got, intervals);
}

// py-fsrs test_repeated_correct_reviews: ten Easy reviews within a second: difficulty 1.
void TestFsrs::easyReviewsReachTheLeastDifficulty()
{
    std::optional<Fsrs::TMemory> memory;
    for (int i = 0; i < 10; ++i)
        memory = Fsrs::Review(memory, TRating::Easy, 0);
    QCOMPARE(memory->Difficulty, 1.0);
}

void TestFsrs::ninetyPercentAtTheStability_data()
{
    QTest::addColumn<double>("stability");
    for (const double s : {0.5, 3.0, 40.0, 1000.0})
        QTest::newRow(qPrintable(QString::number(s))) << s;
}

void TestFsrs::ninetyPercentAtTheStability()
{
    QFETCH(double, stability);
    QVERIFY(std::abs(Fsrs::Retrievability(stability, stability) - 0.9) < 1e-12);
    QCOMPARE(Fsrs::Retrievability(0, stability), 1.0);
    QVERIFY(Fsrs::Retrievability(stability * 2, stability) < 0.9);
}

QTEST_GUILESS_MAIN(TestFsrs)
#include "tst_fsrs.moc"

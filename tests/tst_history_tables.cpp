// The history tables: totals per category and card, their order, the texts of every cell,
// the header texts and the colours of headers and rows.

#include "records/HistoryTables.h"

#include "support/TestUtil.h"
#include <QtTest>

#include <bit>
#include <cmath>
#include <limits>

using History = QVector<TResultRecord>;
using Tallies = QVector<TResultItem>;
using Cells = QVector<QStringList>;
using Colors = QVector<TResultMeaning>;

// Test data columns travel through QVariant, so Qt's meta-type system has to know the record type
// before a column of History can be added and fetched.
Q_DECLARE_METATYPE(TResultRecord)

namespace {
constexpr qint32 IntMax = std::numeric_limits<qint32>::max();
constexpr qint32 IntMin = std::numeric_limits<qint32>::min();

// 17.08.2010 09:05 as an OLE Automation date, and the following days at the same time.
double Day(int n = 0) { return 40407.0 + n + (9 * 60 + 5) / 1440.0; }


// A fixed locale keeps the expected dates independent of the settings of the machine that runs the
// tests.
QLocale Russian() { return QLocale(QLocale::Russian, QLocale::Russia); }

// Takes the same day number as Day(), so a record and its expected header stay in step: Header(1,
// "(СДАН)") gives "18.08.2010 09:05 (СДАН)". The time can be a constant because Day() moves whole
// days only.
QString Header(int day, const char *suffix)
{
    return Russian().toString(QDate(2010, 8, 17).addDays(day), QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" 09:05 ")
        + QString::fromUtf8(suffix);
}

QString Text(const char *utf8) { return QString::fromUtf8(utf8); }
} // namespace

// Qt Test pairs the slots by name: each _data slot fills a table of named rows, and the slot
// without the suffix then runs once per row, reading it with QFETCH. A new pair must keep that
// naming, and the QFETCH names and types must match the columns.
class TestHistoryTables : public QObject {
    Q_OBJECT
private slots:
    void tables_data();
    void tables();
    void rowTotalsAndColours_data();
    void rowTotalsAndColours();
    void statusSuffixAndHeaderColour_data();
    void statusSuffixAndHeaderColour();
    void headerText_data();
    void headerText();
    void headerOfUnreadableDate_data();
    void headerOfUnreadableDate();
    void hugeTallies_data();
    void hugeTallies();
    void rebuildForgetsDroppedTests();
    void manyIdsOverSeveralTests();
    void categoryNamesAsToolTips_data();
    void categoryNamesAsToolTips();
};

// The category rows carry their category's name as a tool tip, by the category's number; a
// number without a name (unknown, zero, negative, the lowest of all) and every card row have
// none, and so has the header row.
void TestHistoryTables::categoryNamesAsToolTips_data()
{
    QTest::addColumn<qint32>("id");
    QTest::addColumn<bool>("cards");
    QTest::addColumn<QString>("tip");
    QTest::newRow("category 1") << 1 << false << QStringLiteral("Общие положения");
    QTest::newRow("category 3") << 3 << false << QStringLiteral("Дорожные знаки");
    // One past the end of the three names that the test passes in.
    QTest::newRow("a number past the names") << 4 << false << QString();
    QTest::newRow("zero") << 0 << false << QString();
    QTest::newRow("negative") << -5 << false << QString();
    // Taking one from this id in 32 bits would overflow, so a lookup by "number minus one" must
    // not do that unchecked.
    QTest::newRow("the lowest number") << std::numeric_limits<qint32>::min() << false << QString();
    // Number 1 does have a category name in the list, so an empty tip here proves that the names
    // are not applied to cards.
    QTest::newRow("a card row") << 1 << true << QString();
}

void TestHistoryTables::categoryNamesAsToolTips()
{
    QFETCH(qint32, id);
    QFETCH(bool, cards);
    QFETCH(QString, tip);
    // The names are matched by position, starting from one: category 1 takes the first entry and
    // category 3 the third.
    const QStringList names = {QStringLiteral("Общие положения"), QStringLiteral("Сигналы светофора"),
                               QStringLiteral("Дорожные знаки")};
    // The same id goes into both the category tallies and the card tallies, so that one history
    // serves either value of cards.
    const History history{TestUtil::Record(1, Day(), {{id, 20, 19}}, {{id, 20, 19}})};
    THistoryTables tables;
    tables.BuildTotals(history);
    const TGridTexts grid = tables.FillTexts(history, cards, Russian(), names);
    // The tips run parallel to the grid's rows, header row included, which is why the list starts
    // with an empty string before the one data row.
    QCOMPARE(grid.RowToolTips, (QStringList{QString(), tip}));
}

// Each case: a hand-built history (oldest first), which grid, and the whole expected grid
// with the fill of every header cell of a test and of every row.
void TestHistoryTables::tables_data()
{
    QTest::addColumn<History>("history");
    QTest::addColumn<bool>("cards");
    QTest::addColumn<Cells>("cells");
    QTest::addColumn<Colors>("headerFills"); // columns 1..n
    QTest::addColumn<Colors>("rowFills");    // rows 1..m
    // Short names for the fills, so that the expected colours of a case fit on one line.
    const TResultMeaning G = TResultMeaning::Passed, Y = TResultMeaning::Warning, R = TResultMeaning::Failed;

    // Header and row are coloured by different rules: the header by the test's status (passed),
    // the row by its percentage. 18 of 20 is 90%, short of the 95 needed for the passed fill, so
    // the row gets the warning fill.
    QTest::newRow("one passed test, 18 of 20 in category 3")
        << History{TestUtil::Record(1, Day(), {{3, 20, 18}})} << false
        << Cells{{Text("Предмет оценки"), Header(0, "(СДАН)")},
                 {Text("Категория №3: 90% (18 из 20)"), Text("90% (18 из 20)")}}
        << Colors{G} << Colors{Y};

    // The history runs oldest first but the columns run newest first, so Day(1) fills column 1 and
    // Day(0) column 2. The label adds both tests up: 17 + 19 = 36 of 40, which is 90%.
    QTest::newRow("newer passed, older failed by three errors")
        << History{TestUtil::Record(2, Day(0), {{1, 20, 17}}), TestUtil::Record(1, Day(1), {{1, 20, 19}})} << false
        << Cells{{Text("Предмет оценки"), Header(1, "(СДАН)"), Header(0, "(3 ошибки!)")},
                 {Text("Категория №1: 90% (36 из 40)"), Text("95% (19 из 20)"), Text("85% (17 из 20)")}}
        << Colors{G, R} << Colors{Y};

    // A test that did not touch a category shows "---" and adds nothing to the total: category 4
    // stays at 5 of 10 and is not diluted by the newer test. Category 1 reaches 9 + 10 = 19 of 20,
    // exactly the 95% at which the passed fill begins.
    QTest::newRow("category only in the older test")
        << History{TestUtil::Record(5, Day(0), {{1, 10, 9}, {4, 10, 5}}), TestUtil::Record(1, Day(1), {{1, 10, 10}})} << false
        << Cells{{Text("Предмет оценки"), Header(1, "(СДАН)"), Header(0, "(не сдан)")},
                 {Text("Категория №1: 95% (19 из 20)"), Text("100% (10 из 10)"), Text("90% (9 из 10)")},
                 {Text("Категория №4: 50% (5 из 10)"), Text("---"), Text("50% (5 из 10)")}}
        << Colors{G, R} << Colors{G, R};

    // Met in the order 5, 1, 2; 2 and 5 tie at 100 %, 1 has 96 %.
    QTest::newRow("equal percentages ordered by id")
        << History{TestUtil::Record(1, Day(), {{5, 10, 10}, {1, 25, 24}, {2, 4, 4}})} << false
        << Cells{{Text("Предмет оценки"), Header(0, "(СДАН)")},
                 {Text("Категория №2: 100% (4 из 4)"), Text("100% (4 из 4)")},
                 {Text("Категория №5: 100% (10 из 10)"), Text("100% (10 из 10)")},
                 {Text("Категория №1: 96% (24 из 25)"), Text("96% (24 из 25)")}}
        << Colors{G} << Colors{G, G, G};

    // A category whose total is low sorts below one that is high in the newer test only.
    QTest::newRow("rows follow the totals, not the newest cells")
        << History{TestUtil::Record(3, Day(0), {{7, 20, 2}, {8, 20, 19}}), TestUtil::Record(4, Day(1), {{7, 2, 2}, {8, 20, 15}})} << false
        << Cells{{Text("Предмет оценки"), Header(1, "(прерван)"), Header(0, "(время!)")},
                 {Text("Категория №8: 85% (34 из 40)"), Text("75% (15 из 20)"), Text("95% (19 из 20)")},
                 {Text("Категория №7: 18% (4 из 22)"), Text("100% (2 из 2)"), Text("10% (2 из 20)")}}
        << Colors{R, R} << Colors{Y, R};

    // Category 1 and card 12 are in the same record; only the card may appear when cards is true.
    QTest::newRow("card table")
        << History{TestUtil::Record(1, Day(), {{1, 20, 20}}, {{12, 20, 20}})} << true
        << Cells{{Text("Предмет оценки"), Header(0, "(СДАН)")},
                 {Text("Билет №12: 100% (20 из 20)"), Text("100% (20 из 20)")}}
        << Colors{G} << Colors{G};

    // Without any tallies of the wanted kind the grid keeps its header row, with a column for each
    // test, and has no rows below it.
    QTest::newRow("card table of tests without card tallies")
        << History{TestUtil::Record(6, Day(0), {{1, 20, 20}}), TestUtil::Record(1, Day(1), {{1, 20, 20}})} << true
        << Cells{{Text("Предмет оценки"), Header(1, "(СДАН)"), Header(0, "(не сдан)")}}
        << Colors{G, R} << Colors{};

    // A damaged file may repeat an id within one test: the total counts every tally, the
    // test's cell shows the first one.
    QTest::newRow("repeated id within a test")
        << History{TestUtil::Record(1, Day(), {{2, 10, 10}, {2, 10, 0}})} << false
        << Cells{{Text("Предмет оценки"), Header(0, "(СДАН)")},
                 {Text("Категория №2: 50% (10 из 20)"), Text("100% (10 из 10)")}}
        << Colors{G} << Colors{R};

    QTest::newRow("ids taken as stored")
        << History{TestUtil::Record(0, Day(), {{-4, 3, 3}, {0, 3, 3}})} << false
        << Cells{{Text("Предмет оценки"), Header(0, "(?\?)")},
                 {Text("Категория №-4: 100% (3 из 3)"), Text("100% (3 из 3)")},
                 {Text("Категория №0: 100% (3 из 3)"), Text("100% (3 из 3)")}}
        << Colors{R} << Colors{G, G};
}

// Compares the whole grid first and the fills afterwards, because the grid holds texts only: the
// fills are worked out here from the column statuses and the totals.
void TestHistoryTables::tables()
{
    QFETCH(History, history);
    QFETCH(bool, cards);
    QFETCH(Cells, cells);
    QFETCH(Colors, headerFills);
    QFETCH(Colors, rowFills);

    THistoryTables tables;
    // The totals must be built before the texts are filled, and from the same history, since they
    // decide which rows there are and in what order.
    tables.BuildTotals(history);
    const TGridTexts grid = tables.FillTexts(history, cards, Russian());
    QCOMPARE(grid.Cells, cells);
    // One column of labels comes before the tests. The casts are needed because QCOMPARE takes
    // only two values of the same type.
    QCOMPARE(qsizetype(grid.Columns()), history.size() + 1);
    QCOMPARE(qsizetype(grid.Rows()), rowFills.size() + 1);

    QCOMPARE(tables.TestStatus.size(), history.size());
    Colors headers;
    // Column numbers are those of the grid, so they start at 1 for the newest test; column 0 holds
    // the row labels.
    for (int k = 1; k <= tables.TestStatus.size(); ++k)
        headers << THistoryTables::HeaderMeaning(tables.ColumnStatus(k));
    QCOMPARE(headers, headerFills);

    // The order of the totals is the order of the rows, so the fill of totals[i] belongs to grid
    // row i + 1.
    const QVector<TResultTotal> &totals = cards ? tables.CardTotals : tables.CategoryTotals;
    Colors rows;
    for (const TResultTotal &t : totals)
        rows << THistoryTables::RowMeaning(t.Percent);
    QCOMPARE(rows, rowFills);
}

// One test with one category: the rounded total decides the label and the row's fill.
void TestHistoryTables::rowTotalsAndColours_data()
{
    QTest::addColumn<qint32>("answered");
    QTest::addColumn<qint32>("correct");
    QTest::addColumn<QString>("label");
    QTest::addColumn<TResultMeaning>("fill");
    // The row is named in the order of the label, "7 of 8", while the columns are streamed with
    // answered first. The name is built from the numbers, so each pair should be listed once.
    const auto row = [](qint32 answered, qint32 correct, const char *label, TResultMeaning fill) {
        QTest::addRow("%d of %d", correct, answered) << answered << correct << Text(label) << fill;
    };
    // 12.5 lies halfway between two whole numbers and goes to the even one, 12. Rounding halves up
    // would give 13.
    row(8, 1, "Категория №1: 12% (1 из 8)", TResultMeaning::Failed);
    // The same rule goes upwards here: 87.5 becomes 88, the even neighbour.
    row(8, 7, "Категория №1: 88% (7 из 8)", TResultMeaning::Warning);
    row(8, 5, "Категория №1: 62% (5 из 8)", TResultMeaning::Failed);
    // Not a half, so it goes to the nearest whole number: 66.67 becomes 67.
    row(3, 2, "Категория №1: 67% (2 из 3)", TResultMeaning::Failed);
    row(20, 19, "Категория №1: 95% (19 из 20)", TResultMeaning::Passed);
    // 94.5 rounds to the even 94 and so misses the passed fill; with halves rounded up it would be
    // 95 and change colour.
    row(200, 189, "Категория №1: 94% (189 из 200)", TResultMeaning::Warning);
    // 80 is the lowest percentage with the warning fill; the next case, 79, already counts as
    // failed.
    row(100, 80, "Категория №1: 80% (80 из 100)", TResultMeaning::Warning);
    row(100, 79, "Категория №1: 79% (79 из 100)", TResultMeaning::Failed);
    row(200, 159, "Категория №1: 80% (159 из 200)", TResultMeaning::Warning); // 79.5 rounds to 80
    row(200, 190, "Категория №1: 95% (190 из 200)", TResultMeaning::Passed);
    // Nothing answered gives 0% instead of a division by zero.
    row(0, 0, "Категория №1: 0% (0 из 0)", TResultMeaning::Failed);
    row(5, 0, "Категория №1: 0% (0 из 5)", TResultMeaning::Failed);
    // A negative number of answers also gives 0%, yet the label still shows both numbers as they
    // were stored.
    row(-3, 2, "Категория №1: 0% (2 из -3)", TResultMeaning::Failed);
}

void TestHistoryTables::rowTotalsAndColours()
{
    QFETCH(qint32, answered);
    QFETCH(qint32, correct);
    QFETCH(QString, label);
    QFETCH(TResultMeaning, fill);
    const History history{TestUtil::Record(1, Day(), {{1, answered, correct}})};
    THistoryTables tables;
    tables.BuildTotals(history);
    const TGridTexts grid = tables.FillTexts(history, false, Russian());
    // QCOMPARE leaves the test when it fails, so this check also guards the indexing of row 1
    // below.
    QCOMPARE(grid.Rows(), 2);
    QCOMPARE(grid.Cells[1][0], label);
    QCOMPARE(THistoryTables::RowMeaning(tables.CategoryTotals.at(0).Percent), fill);
}

void TestHistoryTables::statusSuffixAndHeaderColour_data()
{
    QTest::addColumn<qint32>("status");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<TResultMeaning>("fill");
    QTest::addColumn<TFailRule>("failRule"); // kept in the record of answers for the test
    const TResultMeaning G = TResultMeaning::Passed, R = TResultMeaning::Failed;
    // A test still in progress has no text of its own: it looks like an unknown status.
    QTest::newRow("0 in progress") << 0 << Text("(?\?)") << R << TFailRule::None;
    QTest::newRow("1 passed") << 1 << Text("(СДАН)") << G << TFailRule::None;
    QTest::newRow("2 three errors") << 2 << Text("(3 ошибки!)") << R << TFailRule::None;
    QTest::newRow("3 time out") << 3 << Text("(время!)") << R << TFailRule::None;
    QTest::newRow("4 aborted") << 4 << Text("(прерван)") << R << TFailRule::None;
    // Statuses 5 and 6 share one text, so the header does not tell which of the two the test ended
    // with.
    QTest::newRow("5 continued after errors") << 5 << Text("(не сдан)") << R << TFailRule::None;
    QTest::newRow("6 continued after time out") << 6 << Text("(не сдан)") << R << TFailRule::None;
    // From here on the statuses are outside the known range 0 to 6; whatever a file holds must
    // give the unknown text and the failed fill.
    QTest::newRow("7") << 7 << Text("(?\?)") << R << TFailRule::None;
    QTest::newRow("99") << 99 << Text("(?\?)") << R << TFailRule::None;
    QTest::newRow("-1") << -1 << Text("(?\?)") << R << TFailRule::None;
    QTest::newRow("INT_MIN") << IntMin << Text("(?\?)") << R << TFailRule::None;
    // A test that a rule of the exam with added questions failed is stored with the status of
    // three errors; its header says it was failed, not that it had three errors.
    QTest::newRow("2, two errors in one block") << 2 << Text("(не сдан)") << R << TFailRule::TwoErrorsInBlock;
    QTest::newRow("2, an error in an added question") << 2 << Text("(не сдан)") << R << TFailRule::ErrorInAddedQuestion;
    QTest::newRow("5 continued after a failed rule") << 5 << Text("(не сдан)") << R << TFailRule::TwoErrorsInBlock;
    // The rule changes the text of a failed test only; a passed status wins over it.
    QTest::newRow("1 with a rule that cannot apply") << 1 << Text("(СДАН)") << G << TFailRule::TwoErrorsInBlock;
    QTest::newRow("INT_MAX") << IntMax << Text("(?\?)") << R << TFailRule::None;
}

// The suffix and the fill come out of the grid's header row and its column status.
void TestHistoryTables::statusSuffixAndHeaderColour()
{
    QFETCH(qint32, status);
    QFETCH(QString, suffix);
    QFETCH(TResultMeaning, fill);
    QFETCH(TFailRule, failRule);
    // The single right answer is filler: it gives a 100% row, so a failed header fill can only
    // come from the status.
    const History history{TestUtil::Record(status, Day(), {{1, 1, 1}})};
    THistoryTables tables;
    tables.BuildTotals(history);
    // The rule is found by the test's start, bit for bit; another start's rule does not count.
    const QHash<quint64, TFailRule> rules{{std::bit_cast<quint64>(Day()), failRule},
                                          {std::bit_cast<quint64>(Day() + 1e-9), TFailRule::ErrorInAddedQuestion}};
    // The second key in rules is 1e-9 of a day later, under a tenth of a millisecond. It shows the
    // same minute but has other bits, so a lookup by rounded or displayed time would pick up the
    // wrong rule. The empty braces stand for no category names.
    const TGridTexts grid = tables.FillTexts(history, false, Russian(), {}, rules);
    QCOMPARE(grid.Cells[0][1], QStringLiteral("17.08.2010 09:05 ") + suffix);
    QCOMPARE(tables.ColumnStatus(1), status);
    QCOMPARE(THistoryTables::HeaderMeaning(tables.ColumnStatus(1)), fill);
}

void TestHistoryTables::headerText_data()
{
    QTest::addColumn<double>("startedAt");
    QTest::addColumn<QString>("text");
    // 545 of 1440 minutes has no exact binary fraction, so the stored moment may lie a hair off
    // 09:05; the text must not slip to 09:04.
    QTest::newRow("17.08.2010 09:05") << Day() << Text("17.08.2010 09:05 (СДАН)");
    // The same moment as the testing screen computes it, from seconds since midnight.
    QTest::newRow("09:05 from seconds") << 40407.0 + 32700.0 / 86400.0 << Text("17.08.2010 09:05 (СДАН)");
    // 32700 seconds are 09:05:00, so this is 09:05:59; rounding to the nearest minute would show
    // 09:06.
    QTest::newRow("seconds are cut off") << 40407.0 + (32700.0 + 59.0) / 86400.0 << Text("17.08.2010 09:05 (СДАН)");
    QTest::newRow("midnight") << 40407.0 << Text("17.08.2010 00:00 (СДАН)");
    // The inexact fraction matters most here: an error upwards must not turn the text into
    // midnight or into the next day.
    QTest::newRow("last minute of the day") << 40407.0 + 1439.0 / 1440.0 << Text("17.08.2010 23:59 (СДАН)");
    QTest::newRow("single-digit day and month") << 40183.0 + 0.5 << Text("05.01.2010 12:00 (СДАН)");
    // Zero is a valid date, the day from which the others are counted, and not a mark for "no
    // date".
    QTest::newRow("day zero") << 0.0 << Text("30.12.1899 00:00 (СДАН)");
    // Before 1899-12-30 the whole part counts the days back and the fraction is the time.
    QTest::newRow("negative date") << -1.25 << Text("29.12.1899 06:00 (СДАН)");
    // The last day with a four-digit year, which still has to be shown in full with its time.
    QTest::newRow("year 9999") << 2958465.0 + 0.75 << Text("31.12.9999 18:00 (СДАН)");
}

void TestHistoryTables::headerText()
{
    QFETCH(double, startedAt);
    QFETCH(QString, text);
    // What a Russian system shows as its short date.
    QCOMPARE(Russian().dateFormat(QLocale::ShortFormat), QStringLiteral("dd.MM.yyyy"));
    // The header needs only the start and the status, so the record has no tallies and no totals
    // are built. Without a rule passed in, the suffix follows from the status alone.
    TResultRecord r = TestUtil::Record(1, startedAt, {});
    QCOMPARE(THistoryTables::HeaderText(r, Russian()), text);
}

// Converting a double that does not fit into an integer is undefined behaviour in C++, so these
// values have to be sorted out before any conversion to days or minutes.
void TestHistoryTables::headerOfUnreadableDate_data()
{
    QTest::addColumn<double>("startedAt");
    // NaN compares false with everything, so a range check that only asks "too small or too
    // large?" would let it through.
    QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("+inf") << std::numeric_limits<double>::infinity();
    QTest::newRow("-inf") << -std::numeric_limits<double>::infinity();
    // Finite, so a test for infinity alone does not catch it.
    QTest::newRow("DBL_MAX") << std::numeric_limits<double>::max();
    QTest::newRow("-DBL_MAX") << -std::numeric_limits<double>::max();
    QTest::newRow("1e300") << 1e300;
    // The first whole number that no longer fits into a signed 64-bit integer.
    QTest::newRow("2^63 days") << 9223372036854775808.0;
    // Fits into 64 bits as a number of days, but not once it is multiplied into milliseconds: 1e15
    // times 86 400 000 is 8.64e22.
    QTest::newRow("1e15 days") << 1e15;
    QTest::newRow("-1e15 days") << -1e15;
    // The other extreme: positive, but so close to zero that it adds no measurable time to day
    // zero.
    QTest::newRow("denormal") << std::numeric_limits<double>::denorm_min();
}

// A date read from a damaged file shows something and ends in the status suffix.
void TestHistoryTables::headerOfUnreadableDate()
{
    QFETCH(double, startedAt);
    const History history{TestUtil::Record(2, startedAt, {{1, 1, 1}})};
    THistoryTables tables;
    tables.BuildTotals(history);
    // The date part is written by the locale, so several are tried; the suffix must stay the same
    // Russian text in all of them.
    for (const QLocale &locale : {Russian(), QLocale::c(), QLocale(QLocale::English, QLocale::UnitedStates)}) {
        const TGridTexts grid = tables.FillTexts(history, false, locale);
        QVERIFY2(grid.Cells[0][1].endsWith(Text(" (3 ошибки!)")), qPrintable(grid.Cells[0][1]));
        // Longer than the bare suffix means that something stands in the place of the date. What
        // it is stays open on purpose, since the rows and locales differ.
        QVERIFY(grid.Cells[0][1].size() > Text(" (3 ошибки!)").size());
    }
}

// Sums of tallies from damaged files go beyond 32 bits: no overflow, and the label tells the
// true sums and percentage.
void TestHistoryTables::hugeTallies_data()
{
    QTest::addColumn<History>("history");
    // The expected rows leave out the header row, which hugeTallies() cuts off before it compares.
    QTest::addColumn<Cells>("cells");
    QTest::addColumn<TResultMeaning>("fill");
    // 2 × 2147483647 = 4294967294 does not fit into a signed 32-bit number, so the sums need a
    // wider type than the tallies.
    QTest::newRow("INT_MAX answered and right in two tests")
        << History{TestUtil::Record(1, Day(0), {{1, IntMax, IntMax}}), TestUtil::Record(1, Day(1), {{1, IntMax, IntMax}})}
        << Cells{{Text("Категория №1: 100% (4294967294 из 4294967294)"), Text("100% (2147483647 из 2147483647)"),
                  Text("100% (2147483647 из 2147483647)")}}
        << TResultMeaning::Passed;
    QTest::newRow("INT_MAX answered in two tests, all right in one only")
        << History{TestUtil::Record(1, Day(0), {{1, IntMax, IntMax}}), TestUtil::Record(1, Day(1), {{1, IntMax, 0}})}
        << Cells{{Text("Категория №1: 50% (2147483647 из 4294967294)"), Text("0% (0 из 2147483647)"),
                  Text("100% (2147483647 из 2147483647)")}}
        << TResultMeaning::Failed;
    // 2^32 answered: the rounding of halves to the even neighbour holds beyond 32 bits.
    QTest::newRow("12.5 % of 2^32")
        << History{TestUtil::Record(1, Day(0), {{1, IntMax, 536870912}}), TestUtil::Record(1, Day(1), {{1, IntMax, 0}}), TestUtil::Record(1, Day(2), {{1, 2, 0}})}
        << Cells{{Text("Категория №1: 12% (536870912 из 4294967296)"), Text("0% (0 из 2)"), Text("0% (0 из 2147483647)"),
                  Text("25% (536870912 из 2147483647)")}}
        << TResultMeaning::Failed;
    // Here the half goes up: 2147483647 + 1610612737 = 3758096384 is exactly 87.5% of 2^32 and
    // becomes the even 88. The third test adds the 2 answers that bring the total to 2^32.
    QTest::newRow("87.5 % of 2^32")
        << History{TestUtil::Record(1, Day(0), {{1, IntMax, IntMax}}), TestUtil::Record(1, Day(1), {{1, IntMax, 1610612737}}), TestUtil::Record(1, Day(2), {{1, 2, 0}})}
        << Cells{{Text("Категория №1: 88% (3758096384 из 4294967296)"), Text("0% (0 из 2)"),
                  Text("75% (1610612737 из 2147483647)"), Text("100% (2147483647 из 2147483647)")}}
        << TResultMeaning::Warning;
    // The true percentage is a hundred times too large for 32 bits, so it stops at 2147483647
    // instead of wrapping round to a negative number, which would turn the fill to failed.
    QTest::newRow("INT_MAX right of 1 answered, twice")
        << History{TestUtil::Record(1, Day(0), {{1, 1, IntMax}}), TestUtil::Record(1, Day(1), {{1, 1, IntMax}})}
        << Cells{{Text("Категория №1: 2147483647% (4294967294 из 2)"), Text("2147483647% (2147483647 из 1)"),
                  Text("2147483647% (2147483647 из 1)")}}
        << TResultMeaning::Passed;
    // The quotient would be 100%, but a number of answers below zero gives 0%, as in the small
    // case of 2 of -3. The sums are still shown in full.
    QTest::newRow("INT_MIN everywhere")
        << History{TestUtil::Record(1, Day(0), {{1, IntMin, IntMin}}), TestUtil::Record(1, Day(1), {{1, IntMin, IntMin}})}
        << Cells{{Text("Категория №1: 0% (-4294967296 из -4294967296)"), Text("0% (-2147483648 из -2147483648)"),
                  Text("0% (-2147483648 из -2147483648)")}}
        << TResultMeaning::Failed;
    // The lower end is held in the same way: the percentage stops at -2147483648 and does not wrap
    // to a positive one.
    QTest::newRow("INT_MIN right of 1 answered")
        << History{TestUtil::Record(1, Day(0), {{1, 1, IntMin}})}
        << Cells{{Text("Категория №1: -2147483648% (-2147483648 из 1)"), Text("-2147483648% (-2147483648 из 1)")}}
        << TResultMeaning::Failed;
}

void TestHistoryTables::hugeTallies()
{
    QFETCH(History, history);
    QFETCH(Cells, cells);
    QFETCH(TResultMeaning, fill);
    THistoryTables tables;
    tables.BuildTotals(history);
    const TGridTexts grid = tables.FillTexts(history, false, Russian());
    QCOMPARE(grid.Cells.mid(1), cells);
    QCOMPARE(THistoryTables::RowMeaning(tables.CategoryTotals.at(0).Percent), fill);
}

// Each build starts afresh: ids of tests no longer in the history leave the tables.
void TestHistoryTables::rebuildForgetsDroppedTests()
{
    // The two tests share no id, so any trace of the first one after the rebuild can only be a
    // leftover.
    History history{TestUtil::Record(1, Day(0), {{9, 20, 20}}, {{40, 20, 20}}), TestUtil::Record(2, Day(1), {{1, 20, 17}}, {{3, 20, 17}})};
    THistoryTables tables;
    tables.BuildTotals(history);
    // The texts are thrown away; the call makes the first round complete, so that anything kept
    // from either step would show after the rebuild.
    tables.FillTexts(history, false, Russian());
    QCOMPARE(tables.CategoryTotals.size(), 2);
    // The statuses follow the columns, newest first: the test of Day(1) has status 2 and comes
    // before the older one with status 1.
    QCOMPARE(tables.TestStatus, (QVector<qint32>{2, 1}));
    QCOMPARE(tables.ColumnStatus(0), 0); // the label column
    QCOMPARE(tables.ColumnStatus(3), 0); // past the tests

    // The oldest test stands first in the history, so this drops categories 9 and cards 40 from
    // it. The same tables object is used again on purpose.
    history.removeFirst();
    tables.BuildTotals(history);
    const TGridTexts cats = tables.FillTexts(history, false, Russian());
    const TGridTexts cards = tables.FillTexts(history, true, Russian());
    QCOMPARE(cats.Cells.mid(1), (Cells{{Text("Категория №1: 85% (17 из 20)"), Text("85% (17 из 20)")}}));
    QCOMPARE(cards.Cells.mid(1), (Cells{{Text("Билет №3: 85% (17 из 20)"), Text("85% (17 из 20)")}}));
    QCOMPARE(tables.TestStatus, (QVector<qint32>{2}));
}

// Three tests of many categories each, met in different orders: every id gets one row with
// its sums, the rows in order, and every cell the right test's tally.
void TestHistoryTables::manyIdsOverSeveralTests()
{
    constexpr int Ids = 30000;
    History history;
    for (int t = 0; t < 3; ++t) {
        Tallies items;
        for (int i = 0; i < Ids; ++i) {
            // The middle test lists the ids downwards from 30000 to 1, the others in a scattered
            // order. Because 7919 and Ids share no factor, the remainder takes each value once, so
            // each test has each id exactly once; a factor in common would repeat some ids and
            // leave out others. The product stays below 238 million and fits an int.
            const qint32 id = t == 1 ? Ids - i : 1 + (i * 7919 + t) % Ids; // 7919 is prime to Ids
            // The right answers depend on the id alone, so the expected sums can be worked out
            // from it: id 21 has 10 of 10 in each test and 30 of 30 in total.
            items.append(TResultItem{id, 10, id % 11});
        }
        history.append(TestUtil::Record(1, Day(t), items));
    }
    THistoryTables tables;
    tables.BuildTotals(history);
    QCOMPARE(tables.CategoryTotals.size(), Ids);
    for (int i = 0; i < tables.CategoryTotals.size(); ++i) {
        const TResultTotal &t = tables.CategoryTotals[i];
        QCOMPARE(qint64(t.Answered), qint64(30));
        QCOMPARE(qint64(t.Correct), qint64(3 * (t.Id % 11)));
        // Comparing neighbours is enough to prove the whole order. There are only eleven different
        // percentages for 30000 ids, so most neighbours are ties and the order by id is put to the
        // test; the strict comparison also rules out an id that appears twice in a row.
        if (i > 0) {
            const TResultTotal &before = tables.CategoryTotals[i - 1];
            QVERIFY(before.Percent > t.Percent || (before.Percent == t.Percent && before.Id < t.Id));
        }
    }
    const TGridTexts grid = tables.FillTexts(history, false, Russian());
    QCOMPARE(grid.Rows(), Ids + 1);
    // The last row has the lowest percentage and, among its ties, the highest id: 29997, the
    // largest multiple of 11 up to 30000. Its cells are therefore "0% (0 из 10)".
    const TResultTotal &last = tables.CategoryTotals.last();
    const QString cell = QString::number(SuccessPercent(10, last.Id % 11)) + QStringLiteral("% (")
        + QString::number(last.Id % 11) + Text(" из 10)");
    // The label is taken from the grid itself, so this compares only the three cells of the tests,
    // which are equal because each test holds the same tally for an id.
    QCOMPARE(grid.Cells.last(), (QStringList{grid.Cells.last().first(), cell, cell, cell}));
}

// Starts a core application without a GUI, so the tests also run on a machine without a display.
QTEST_GUILESS_MAIN(TestHistoryTables)
#include "tst_history_tables.moc"

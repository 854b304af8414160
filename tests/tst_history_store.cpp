/*
 * Checks how THistoryStore reads, trims, writes and deletes a test history kept as one summary
 * file of 24-byte records plus a pair of tally files per record, of 12 bytes a tally. Files are
 * built byte by byte in a fresh temporary directory, a store works on them, and the result is
 * compared as text, as directory snapshots or as raw bytes. Reads are mostly confirmed through a
 * second load, so that what lies on disk is judged and not what is still in memory. Failure cases
 * put an obstacle in the store's way and check the message, the old files and the records in
 * memory. Decoding of single records and percentage rounding are tested directly, without a store.
 */
#include "core/Errors.h"
#include "records/HistoryStore.h"
#include "support/HistoryFiles.h"
#include "support/TestUtil.h"
#include "support/TestPlatform.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <bit>
#include <climits>
#include <optional>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/resource.h>
#endif

using namespace HistoryFiles;

namespace {

// Builds a record whose fields all follow from the answered count, so that records with different
// counts are told apart in a comparison. Record(5) starts at 40005.5 with 2 correct and status 5.
// Tallies are empty unless given, which matters because a history without a single tally is not
// saved at all.
TResultRecord Record(qint32 answered, QVector<TResultItem> categories = {}, QVector<TResultItem> cards = {})
{
    TResultRecord record;
    record.CategoryResults = std::move(categories);
    record.CardResults = std::move(cards);
    record.StartedAt = 40000.5 + answered;
    record.AnsweredCount = answered;
    record.CorrectCount = answered / 2;
    record.Status = answered % 7;
    return record;
}

#ifdef Q_OS_LINUX
// Limits the size of files this process may write, as a full disk would.
class TFileSizeLimit {
public:
    // Lowers only the soft limit, which the process may raise again up to the hard limit without
    // special rights; this lets the destructor undo it.
    explicit TFileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the
        // write fail with an error that the store can report. This has to come before the limit is
        // lowered.
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Undoes the steps in reverse: the limit goes up before the signal gets its old handler back,
    // so no write can meet the low limit with the deadly default action in force.
    ~TFileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};
#endif

} // namespace

// A slot named with _data supplies the rows for the slot of the same name, and Qt Test runs that
// slot once per row. init and cleanup surround each such run, so no row sees the files of another.
class TestHistoryStore : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void handWrittenRecordRoundTrip();
    void decodeSummaryRecord_data();
    void decodeSummaryRecord();
    void startedAtKeptBitForBit_data();
    void startedAtKeptBitForBit();

    void loadShapes_data();
    void loadShapes();
    void loadLargeFiles();
    void loadReplacesTestsInMemory();
    void loadFailingPartWay();

    void twelveRecordsWithMissingTally();
    void saveKeepsNewestTen_data();
    void saveKeepsNewestTen();
    void saveWithoutTalliesTouchesNothing_data();
    void saveWithoutTalliesTouchesNothing();
    void strayEntries_data();
    void strayEntries();
    void deleteWithoutDirectory();
    void lockLeftover_data();
    void lockLeftover();

    void failedSaveKeepsOldHistory_data();
    void failedSaveKeepsOldHistory();
    void leftoverStagingFolder_data();
    void leftoverStagingFolder();
    void unusableDataDirectory_data();
    void unusableDataDirectory();
    void defaultDataDirectory();

    void successPercent_data();
    void successPercent();

private:
    QString Path(const QString &name) const { return m_dataDir + QLatin1Char('/') + name; }
    // A failed QVERIFY marks the test as failed but normally returns from this helper alone, not
    // from the test that called it.
    void Put(const QString &name, const QByteArray &bytes) { QVERIFY(TestUtil::WriteFile(Path(name), bytes)); }
    void MakeDir(const QString &name) { QVERIFY(QDir().mkpath(Path(name))); }

    // Optional so that init can build a new directory for each run; resetting it destroys the
    // object, which removes the directory and what is in it.
    std::optional<QTemporaryDir> m_temp;
    // Lies one level inside the temporary directory, which leaves room for entries beside it and
    // lets a test begin without it.
    QString m_dataDir;
};

void TestHistoryStore::init()
{
    m_temp.emplace();
    QVERIFY(m_temp->isValid());
    // Sets the path only. The directory itself is not made here, since several tests need it to be
    // missing.
    m_dataDir = m_temp->filePath(QStringLiteral("MavoData"));
}

void TestHistoryStore::cleanup() { m_temp.reset(); }

void TestHistoryStore::handWrittenRecordRoundTrip()
{
    // 17.08.2010 09:05, 17 of 20 right, status 6.
    const QByteArray summary = QByteArray::fromHex("1cc7711cecbae340" // StartedAt 40407.378472…
                                                   "14000000"         // AnsweredCount 20
                                                   "11000000"         // CorrectCount 17
                                                   "06000000"         // Status 6
                                                   "00000000");       // reserved
    const QByteArray categories = QByteArray::fromHex("03000000" "0c000000" "0a000000"  // category 3: 10 of 12
                                                      "07000000" "08000000" "07000000"); // category 7: 7 of 8
    const QByteArray cards = QByteArray::fromHex("0c000000" "14000000" "11000000"); // card 12: 17 of 20
    Put(QStringLiteral("mavohist.mav"), summary);
    Put(QStringLiteral("ct0.mav"), categories);
    Put(QStringLiteral("crd0.mav"), cards);

    THistoryStore store(m_dataDir);
    store.LoadHistory();
    QVERIFY(store.HistoryExists());
    QCOMPARE(store.Tests().size(), 1);
    const TResultRecord &r = store.Tests()[0];
    // The eight bytes of the file read backwards, as the double is stored little-endian.
    QCOMPARE(Bits(r.StartedAt), Q_UINT64_C(0x40E3BAEC1C71C71C));
    // 09:05 is 9 * 60 + 5 = 545 minutes of the day's 1440; the whole part counts days.
    QCOMPARE(r.StartedAt, 40407.0 + 545.0 / 1440.0);
    QCOMPARE(r.AnsweredCount, 20);
    QCOMPARE(r.CorrectCount, 17);
    QCOMPARE(r.Status, 6);
    // Describe prints correct/answered, while the file holds the number, then answered, then
    // correct. So 3, 12, 10 in the bytes becomes 3:10/12.
    QCOMPARE(Describe(r.CategoryResults), QStringLiteral("[3:10/12 7:7/8]"));
    QCOMPARE(Describe(r.CardResults), QStringLiteral("[12:17/20]"));

    // Written back from memory alone.
    store.DeleteHistoryFiles();
    store.SaveHistory();
    QCOMPARE(Entries(m_dataDir), HistoryFileNames(1));
    QCOMPARE(TestUtil::ReadFile(Path(QStringLiteral("mavohist.mav"))), summary);
    QCOMPARE(TestUtil::ReadFile(Path(QStringLiteral("ct0.mav"))), categories);
    QCOMPARE(TestUtil::ReadFile(Path(QStringLiteral("crd0.mav"))), cards);
}

// A record is 24 bytes: an 8-byte double, three 4-byte signed integers and 4 reserved bytes. The
// expected start is given as a bit pattern to avoid any rounding in the comparison.
void TestHistoryStore::decodeSummaryRecord_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<quint64>("startedBits");
    QTest::addColumn<qint32>("answered");
    QTest::addColumn<qint32>("correct");
    QTest::addColumn<qint32>("status");

    QTest::newRow("fields in order")
        << QByteArray::fromHex("00000000f8bae340" "14000000" "13000000" "01000000" "00000000")
        << Q_UINT64_C(0x40E3BAF800000000) << 20 << 19 << 1;
    QTest::newRow("reserved bytes ignored")
        << QByteArray::fromHex("00000000f8bae340" "14000000" "13000000" "01000000" "deadbeef")
        << Q_UINT64_C(0x40E3BAF800000000) << 20 << 19 << 1;
    // Bytes differ within each field, so a wrong byte order or a shifted offset shows: 01 02 03 04
    // must give 0x04030201.
    QTest::newRow("little-endian")
        << QByteArray::fromHex("0102030405060708" "01020304" "0a0b0c0d" "7f000001" "00000000")
        << Q_UINT64_C(0x0807060504030201) << 0x04030201 << 0x0D0C0B0A << 0x0100007F;
    // The start is negative zero, whose sign a comparison by value would miss. The integers are
    // -1, INT_MIN and INT_MAX, which an unsigned reading would get wrong.
    QTest::newRow("signed extremes")
        << QByteArray::fromHex("0000000000000080" "ffffffff" "00000080" "ffffff7f" "00000000")
        << Q_UINT64_C(0x8000000000000000) << -1 << INT_MIN << INT_MAX;
}

void TestHistoryStore::decodeSummaryRecord()
{
    QFETCH(QByteArray, bytes);
    QFETCH(quint64, startedBits);
    QFETCH(qint32, answered);
    QFETCH(qint32, correct);
    QFETCH(qint32, status);

    const QVector<TResultRecord> records = DecodeSummaryRecords(bytes);
    QCOMPARE(records.size(), 1);
    QCOMPARE(Bits(records[0].StartedAt), startedBits);
    QCOMPARE(records[0].AnsweredCount, answered);
    QCOMPARE(records[0].CorrectCount, correct);
    QCOMPARE(records[0].Status, status);
    // The summary holds no tallies; those come from the ct and crd files, so decoding alone must
    // leave both lists empty.
    QVERIFY(records[0].CategoryResults.isEmpty() && records[0].CardResults.isEmpty());
    // Written back with the reserved field zero.
    QCOMPARE(EncodeSummaryRecords(records), bytes.left(20) + QByteArray(4, '\0'));
}

// Patterns that a comparison by value cannot judge: a NaN is unequal to itself, and negative zero
// equals zero. The start time has to pass through load and save as 64 untouched bits.
void TestHistoryStore::startedAtKeptBitForBit_data()
{
    QTest::addColumn<quint64>("bits");
    QTest::newRow("fractional day") << Q_UINT64_C(0x40E3BAEC1C71C71C);
    QTest::newRow("negative zero") << Q_UINT64_C(0x8000000000000000);
    // Just below -2048 with the lowest mantissa bit set, so a trip through a text form or a
    // narrower type would lose it.
    QTest::newRow("before 1899") << Q_UINT64_C(0xC0A0000000000001);
    QTest::newRow("denormal") << Q_UINT64_C(0x0000000000000001);
    QTest::newRow("infinity") << Q_UINT64_C(0x7FF0000000000000);
    QTest::newRow("quiet NaN with payload") << Q_UINT64_C(0x7FF8000000123456);
    // The top mantissa bit is clear. Some floating-point operations set it and so turn the value
    // into a quiet NaN, which would change the file.
    QTest::newRow("signalling NaN") << Q_UINT64_C(0x7FF0000000000001);
    QTest::newRow("negative NaN") << Q_UINT64_C(0xFFF80000DEADBEEF);
}

void TestHistoryStore::startedAtKeptBitForBit()
{
    QFETCH(quint64, bits);
    const QByteArray summary = SummaryBytes(bits, 20, 18, 1);
    Put(QStringLiteral("mavohist.mav"), summary);
    // At least one tally is needed: without any, SaveHistory writes nothing and the comparison at
    // the end would find no file.
    Put(QStringLiteral("ct0.mav"), TallyBytes({{1, 20, 18}}));

    THistoryStore store(m_dataDir);
    store.LoadHistory();
    QCOMPARE(store.Tests().size(), 1);
    QCOMPARE(Bits(store.Tests()[0].StartedAt), bits);

    // Removing the files first makes sure that the summary read below was written by the save and
    // is not the one put there above.
    store.DeleteHistoryFiles();
    store.SaveHistory();
    QCOMPARE(TestUtil::ReadFile(Path(QStringLiteral("mavohist.mav"))), summary);
}

// Each row is a directory layout and what a load must make of it. Incomplete data at the end of a
// file is dropped without an error, and a missing or empty tally file means no tallies.
void TestHistoryStore::loadShapes_data()
{
    using Files = QMap<QString, QByteArray>;
    // Matters for rows that place neither files nor folders, where it separates an empty directory
    // from none.
    QTest::addColumn<bool>("makeDirectory");
    QTest::addColumn<Files>("files");
    QTest::addColumn<QStringList>("directories");
    // Tells whether a summary file is there, not whether it holds a record: an empty one still
    // counts as a history.
    QTest::addColumn<bool>("exists");
    // The length of this list is also the number of records expected.
    QTest::addColumn<QList<int>>("categoryCounts"); // per record: tallies loaded
    QTest::addColumn<QList<int>>("cardCounts");

    const QByteArray rec = SummaryBytes(Bits(40407.5), 20, 18, 1);
    const QByteArray twoTallies = TallyBytes({{1, 10, 9}, {2, 10, 9}});
    const auto summary = [](const QByteArray &bytes) { return Files{{QStringLiteral("mavohist.mav"), bytes}}; };

    QTest::newRow("no directory") << false << Files{} << QStringList{} << false << QList<int>{} << QList<int>{};
    QTest::newRow("empty directory") << true << Files{} << QStringList{} << false << QList<int>{} << QList<int>{};
    QTest::newRow("tally files without summary")
        << true << Files{{QStringLiteral("ct0.mav"), twoTallies}} << QStringList{} << false << QList<int>{}
        << QList<int>{};
    // Only a file counts as the summary; a directory of that name is treated as no history and
    // raises no error.
    QTest::newRow("summary is a directory") << true << Files{} << QStringList{QStringLiteral("mavohist.mav")}
                                            << false << QList<int>{} << QList<int>{};
    QTest::newRow("empty summary") << true << summary({}) << QStringList{} << true << QList<int>{} << QList<int>{};
    // One byte less than the 24 of a record, so nothing is loaded, yet the history exists.
    QTest::newRow("summary shorter than a record")
        << true << summary(rec.left(23)) << QStringList{} << true << QList<int>{} << QList<int>{};
    // 30 bytes are one record of 24 and a tail of 6, which is ignored.
    QTest::newRow("30-byte summary") << true << summary(rec + "\x01\x02\x03\x04\x05\x06") << QStringList{} << true
                                     << QList<int>{0} << QList<int>{0};
    QTest::newRow("47-byte summary") << true << summary(rec + rec.left(23)) << QStringList{} << true
                                     << QList<int>{0} << QList<int>{0};
    // The limit of ten belongs to saving. A load takes all twelve.
    QTest::newRow("more than ten records") << true << summary(rec.repeated(12)) << QStringList{} << true
                                           << QList<int>(12, 0) << QList<int>(12, 0);

    // Record 0 has only a category file with two tallies; record 1 has only a card file, cut to 12
    // bytes, which is one tally. Hence the counts 2, 0 and 0, 1.
    Files partial = summary(rec.repeated(2));
    partial[QStringLiteral("ct0.mav")] = twoTallies;
    partial[QStringLiteral("crd1.mav")] = twoTallies.left(12);
    QTest::newRow("missing tally files") << true << partial << QStringList{} << true << QList<int>{2, 0}
                                         << QList<int>{0, 1};

    Files empty = summary(rec);
    empty[QStringLiteral("ct0.mav")] = {};
    empty[QStringLiteral("crd0.mav")] = {};
    QTest::newRow("empty tally files") << true << empty << QStringList{} << true << QList<int>{0} << QList<int>{0};

    QTest::newRow("tally file is a directory")
        << true << summary(rec) << QStringList{QStringLiteral("ct0.mav")} << true << QList<int>{0} << QList<int>{0};

    // 24 + 11 bytes give two whole tallies, 11 bytes alone give none.
    Files tail = summary(rec);
    tail[QStringLiteral("ct0.mav")] = twoTallies + twoTallies.left(11);
    tail[QStringLiteral("crd0.mav")] = twoTallies.left(11);
    QTest::newRow("tally files with incomplete tail") << true << tail << QStringList{} << true << QList<int>{2}
                                                      << QList<int>{0};
}

void TestHistoryStore::loadShapes()
{
    using Files = QMap<QString, QByteArray>;
    QFETCH(bool, makeDirectory);
    QFETCH(Files, files);
    QFETCH(QStringList, directories);
    QFETCH(bool, exists);
    QFETCH(QList<int>, categoryCounts);
    QFETCH(QList<int>, cardCounts);

    if (makeDirectory)
        QVERIFY(QDir().mkpath(m_dataDir));
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        Put(it.key(), it.value());
    for (const QString &dir : directories)
        MakeDir(dir);
    // Taken before the load and compared at the end: loading must leave the stored files as they
    // were, incomplete tails included.
    const auto before = Snapshot(m_dataDir);

    THistoryStore store(m_dataDir);
    store.LoadHistory();
    // Holds for the row without a directory too, so loading creates the data directory when it is
    // missing.
    QVERIFY(QFileInfo(m_dataDir).isDir());
    QCOMPARE(store.HistoryExists(), exists);
    QCOMPARE(store.Tests().size(), categoryCounts.size());
    QList<int> categories, cards;
    for (const TResultRecord &r : std::as_const(store.Tests())) {
        // A record decoded from the wrong offset would hardly show the 20 that all the rows put
        // there.
        QCOMPARE(r.AnsweredCount, 20);
        categories << int(r.CategoryResults.size());
        cards << int(r.CardResults.size());
    }
    QCOMPARE(categories, categoryCounts);
    QCOMPARE(cards, cardCounts);
    QCOMPARE(Snapshot(m_dataDir), before);
}

// The summary takes 3001 * 24 = 72024 bytes and the category file 7001 * 12 = 84012, each with a
// few stray bytes after it. Values are derived from the index, so a record that is lost, doubled
// or shifted shows up at its position.
void TestHistoryStore::loadLargeFiles()
{
    // Both files are longer than any read buffer; every record must arrive in place.
    const int records = 3001;
    const int tallies = 7001;
    QByteArray summary;
    for (int i = 0; i < records; ++i)
        summary += SummaryBytes(Bits(40000.25 + i), i, -i, i % 7);
    QVector<TResultItem> items;
    for (int i = 0; i < tallies; ++i)
        items.append({i, 2 * i, -i});
    Put(QStringLiteral("mavohist.mav"), summary + "\x7f");
    Put(QStringLiteral("ct0.mav"), TallyBytes(items) + "\x01\x02");
    // Belongs to the last record, index 3000, and proves that the number in the file name is
    // matched to the record far beyond the ten that a save keeps.
    Put(QStringLiteral("crd3000.mav"), TallyBytes(items.mid(0, 1)));

    THistoryStore store(m_dataDir);
    store.LoadHistory();
    QCOMPARE(store.Tests().size(), records);
    for (int i = 0; i < records; ++i) {
        const TResultRecord &r = store.Tests()[i];
        QCOMPARE(r.StartedAt, 40000.25 + i);
        QCOMPARE(r.AnsweredCount, i);
        QCOMPARE(r.CorrectCount, -i);
        QCOMPARE(r.Status, i % 7);
    }
    QCOMPARE(Describe(store.Tests()[0].CategoryResults), Describe(items));
    QCOMPARE(Describe(store.Tests()[3000].CardResults), QStringLiteral("[0:0/0]"));
}

// A load replaces the list and does not add to it: five records in memory and three on disk give
// three. With the summary gone, the records in memory go as well.
void TestHistoryStore::loadReplacesTestsInMemory()
{
    Put(QStringLiteral("mavohist.mav"), SummaryBytes(0, 20, 20, 1).repeated(3));
    THistoryStore store(m_dataDir);
    TestUtil::AddTests(store, {Record(1), Record(2), Record(3), Record(4), Record(5)});
    store.LoadHistory();
    QCOMPARE(store.Tests().size(), 3);

    QVERIFY(QFile::remove(Path(QStringLiteral("mavohist.mav"))));
    store.AddTest(Record(2));
    store.LoadHistory();
    QVERIFY(!store.HistoryExists());
    QVERIFY(store.Tests().isEmpty());
}

// When a tally file cannot be read, the load throws but keeps what it had read so far. The reading
// order is visible in the result: record by record, categories before cards.
void TestHistoryStore::loadFailingPartWay()
{
#ifndef Q_OS_LINUX
    QSKIP("needs /proc/self/mem to produce a read error");
#else
    // Reading /proc/self/mem from offset 0 fails with an I/O error, even for root.
    const QString unreadable = QStringLiteral("/proc/self/mem");
    if (!QFileInfo(unreadable).isFile())
        QSKIP("/proc/self/mem is not available");
    Put(QStringLiteral("mavohist.mav"), SummaryBytes(Bits(1.5), 20, 19, 1) + SummaryBytes(Bits(2.5), 20, 10, 2)
                                            + SummaryBytes(Bits(3.5), 20, 20, 1));
    Put(QStringLiteral("ct0.mav"), TallyBytes({{4, 20, 19}}));
    Put(QStringLiteral("crd0.mav"), TallyBytes({{9, 20, 19}}));
    Put(QStringLiteral("crd1.mav"), TallyBytes({{8, 20, 10}}));
    // The link passes for a regular file and fails only once it is read, so the error comes in the
    // middle of the load and not from a missing file.
    QVERIFY(QFile::link(unreadable, Path(QStringLiteral("ct1.mav"))));

    THistoryStore store(m_dataDir);
    // Must not appear in the result: even a load that fails has already dropped the earlier list.
    store.AddTest(Record(5));
    const auto error = ErrorOf([&] { store.LoadHistory(); });
    QVERIFY(error);
    // Only the beginning is compared, because the rest of the message depends on the system's own
    // error text.
    QVERIFY2(error->startsWith(QStringLiteral("Не удалось прочитать файл \"%1\": ")
                                   .arg(QDir::toNativeSeparators(Path(QStringLiteral("ct1.mav"))))),
             qPrintable(*error));
    QVERIFY(store.HistoryExists());
    // 1.5 is 3ff8000000000000 and 2.5 is 4004000000000000. Record 1 is there without tallies, its
    // card file was not reached although it exists, and record 2 is absent.
    QCOMPARE(Describe(store.Tests()), QStringLiteral("3ff8000000000000 19/20 s1 ct[4:19/20] crd[9:19/20]\n"
                                                           "4004000000000000 10/20 s2 ct[] crd[]"));
#endif
}

// Saving twelve records drops the two oldest and renumbers the rest, so old file n + 2 becomes
// file n. The category file left out for record 3 checks that a gap moves along with its record.
void TestHistoryStore::twelveRecordsWithMissingTally()
{
    QByteArray summary;
    for (int i = 0; i < 12; ++i) {
        summary += SummaryBytes(Bits(40400.125 + i), 20, i, i % 7);
        if (i != 3)
            Put(QStringLiteral("ct%1.mav").arg(i), TallyBytes({{100 + i, 20, i}, {1, 1, 1}}));
        Put(QStringLiteral("crd%1.mav").arg(i), TallyBytes({{200 + i, 20, i}}));
    }
    Put(QStringLiteral("mavohist.mav"), summary);
    const auto old = Snapshot(m_dataDir);

    THistoryStore store(m_dataDir);
    store.LoadHistory();
    QCOMPARE(store.Tests().size(), 12);
    QVERIFY(store.Tests()[3].CategoryResults.isEmpty());
    QCOMPARE(Describe(store.Tests()[3].CardResults), QStringLiteral("[203:3/20]"));

    store.SaveHistory();
    QCOMPARE(Entries(m_dataDir), HistoryFileNames(10));
    // The two oldest records are the first 2 * 24 = 48 bytes; what follows has to be kept byte for
    // byte.
    QCOMPARE(TestUtil::ReadFile(Path(QStringLiteral("mavohist.mav"))), summary.mid(2 * 24));
    for (int n = 0; n < 10; ++n) {
        const QString ct = QStringLiteral("ct%1.mav").arg(n);
        const QString crd = QStringLiteral("crd%1.mav").arg(n);
        // For n = 1 the old ct3.mav does not exist, so old.value gives an empty array and the new
        // ct1.mav has to be empty.
        QCOMPARE(TestUtil::ReadFile(Path(ct)), old.value(QStringLiteral("ct%1.mav").arg(n + 2)));
        QCOMPARE(TestUtil::ReadFile(Path(crd)), old.value(QStringLiteral("crd%1.mav").arg(n + 2)));
    }
    // A record without tallies gets an empty file, not a missing one. The former ct1.mav had
    // content, which would otherwise be loaded as tallies of the wrong record.
    QVERIFY(QFileInfo(Path(QStringLiteral("ct1.mav"))).isFile());
    QCOMPARE(QFileInfo(Path(QStringLiteral("ct1.mav"))).size(), 0);

    // Memory was cut the same way.
    QCOMPARE(store.Tests().size(), 10);
    // The record with 2 correct answers had index 2 and now stands first.
    QCOMPARE(store.Tests()[0].CorrectCount, 2);
    const QString saved = Describe(store.Tests());
    store.LoadHistory();
    QCOMPARE(Describe(store.Tests()), saved);
}

void TestHistoryStore::saveKeepsNewestTen_data()
{
    QTest::addColumn<int>("records");
    // Index of the oldest record that survives: 13 records less the 10 kept gives 3.
    QTest::addColumn<int>("firstKept");
    QTest::newRow("one") << 1 << 0;
    QTest::newRow("ten") << 10 << 0;
    QTest::newRow("eleven") << 11 << 1;
    QTest::newRow("thirteen") << 13 << 3;
}

void TestHistoryStore::saveKeepsNewestTen()
{
    QFETCH(int, records);
    QFETCH(int, firstKept);

    THistoryStore store(m_dataDir);
    // Each record has its own tallies, with zero and negative numbers among them, so tallies that
    // end up at the wrong record or lose their sign are noticed.
    for (int i = 0; i < records; ++i)
        store.AddTest(Record(i, {{i, 20, i}}, {{-i, 20, 20}, {i + 1, 3, 2}}));
    // Has to be copied before the save, which cuts the store's own list to the same records.
    const QVector<TResultRecord> kept = store.Tests().mid(firstKept);
    store.SaveHistory();
    QCOMPARE(Describe(store.Tests()), Describe(kept));
    QCOMPARE(Entries(m_dataDir), HistoryFileNames(int(kept.size())));

    // A second store knows only what is on disk.
    THistoryStore reader(m_dataDir);
    reader.LoadHistory();
    QCOMPARE(Describe(reader.Tests()), Describe(kept));
}

// Without a tally in any record, a save does nothing: it creates no directory, leaves stored files
// alone and does not even cut the list in memory. The row with 11 records would otherwise come
// back with 10.
void TestHistoryStore::saveWithoutTalliesTouchesNothing_data()
{
    QTest::addColumn<int>("records");
    QTest::addColumn<bool>("storedHistory");
    QTest::newRow("empty history, no directory") << 0 << false;
    QTest::newRow("records without tallies, no directory") << 3 << false;
    QTest::newRow("empty history, stored files") << 0 << true;
    QTest::newRow("records without tallies, stored files") << 11 << true;
}

void TestHistoryStore::saveWithoutTalliesTouchesNothing()
{
    QFETCH(int, records);
    QFETCH(bool, storedHistory);
    if (storedHistory) {
        Put(QStringLiteral("mavohist.mav"), SummaryBytes(0, 20, 20, 1));
        Put(QStringLiteral("ct0.mav"), TallyBytes({{1, 20, 20}}));
        // An effective save sweeps this file away, as strayEntries shows, so its survival proves
        // that the clean-up did not run either.
        Put(QStringLiteral("notes.mav"), "notes");
    }
    // Taken of the parent, since the data directory does not exist in two of the rows.
    const auto before = Snapshot(m_temp->path());

    THistoryStore store(m_dataDir);
    for (int i = 0; i < records; ++i)
        store.AddTest(Record(i));
    store.SaveHistory();
    QCOMPARE(Snapshot(m_temp->path()), before);
    QCOMPARE(store.Tests().size(), records);
}

// Both saving and deleting sweep files and links ending in .mav, in upper case or hidden too.
// Other endings stay, and so does a directory, even one named x.mav with a file inside.
void TestHistoryStore::strayEntries_data()
{
    QTest::addColumn<bool>("save");
    QTest::addColumn<QStringList>("remaining");
    const QStringList foreign{QStringLiteral("notes.mav.bak"), QStringLiteral("readme.txt"), QStringLiteral("x.mav"),
                              QStringLiteral("x.mav/inner.mav")};
    QStringList saved = HistoryFileNames(3) + foreign;
    // The names are compared as a list, so the two joined parts have to be put in one order.
    saved.sort();
    QTest::newRow("save") << true << saved;
    QTest::newRow("delete") << false << foreign;
}

void TestHistoryStore::strayEntries()
{
    QFETCH(bool, save);
    QFETCH(QStringList, remaining);

    // An older, longer history that was cut to two records by hand, and foreign entries.
    Put(QStringLiteral("mavohist.mav"), SummaryBytes(0, 20, 20, 1) + SummaryBytes(0, 20, 19, 1));
    // Numbers 0 and 1 belong to the two records. Number 12 has no record and must still go, or it
    // could later be taken for the tallies of a thirteenth one.
    for (int n : {0, 1, 12}) {
        Put(QStringLiteral("ct%1.mav").arg(n), TallyBytes({{n, 20, 20}}));
        Put(QStringLiteral("crd%1.mav").arg(n), TallyBytes({{n, 20, 20}}));
    }
    Put(QStringLiteral("notes.mav"), "notes");
    Put(QStringLiteral("NOTES.MAV"), "notes");
    Put(QStringLiteral(".hidden.mav"), "hidden");
    Put(QStringLiteral("notes.mav.bak"), "kept");
    Put(QStringLiteral("readme.txt"), "kept");
    Put(QStringLiteral("x.mav/inner.mav"), "a directory that deleting a file cannot remove");
    // The link is to be removed by its own name; the target's content is checked further down.
    QVERIFY(QFile::link(Path(QStringLiteral("readme.txt")), Path(QStringLiteral("link.mav"))));
    // Its target does not exist, so a plain existence check would pass over this link.
    QVERIFY(QFile::link(Path(QStringLiteral("gone.txt")), Path(QStringLiteral("dangling.mav"))));

    THistoryStore store(m_dataDir);
    store.LoadHistory();
    QCOMPARE(store.Tests().size(), 2);
    if (save) {
        store.AddTest(Record(20, {{5, 20, 20}}));
        store.SaveHistory();
    } else {
        store.DeleteHistoryFiles();
    }
    QCOMPARE(Entries(m_dataDir), remaining);
    QCOMPARE(TestUtil::ReadFile(Path(QStringLiteral("readme.txt"))), QByteArray("kept"));

    store.LoadHistory();
    QCOMPARE(store.HistoryExists(), save);
    // Two loaded records and the added one after a save, none after a delete.
    QCOMPARE(store.Tests().size(), save ? 3 : 0);
}

// What the lock file leaves when a copy is killed while it takes a stale lock over: the next
// load removes it, unless it is a directory, which is not the lock's and is never gone into.
// A link goes, what it points to stays.
void TestHistoryStore::lockLeftover_data()
{
    QTest::addColumn<QString>("kind"); // file, link, folder link, directory
    QTest::addColumn<bool>("removed");
    QTest::newRow("a file") << QStringLiteral("file") << true;
    QTest::newRow("a dangling link") << QStringLiteral("link") << true;
    QTest::newRow("a link to a folder") << QStringLiteral("folder link") << true;
    QTest::newRow("a directory") << QStringLiteral("directory") << false;
}

void TestHistoryStore::lockLeftover()
{
    QFETCH(QString, kind);
    QFETCH(bool, removed);
    Put(QStringLiteral("mavohist.mav"), SummaryBytes(0, 20, 20, 1));
    const QString leftover = Path(QStringLiteral("mavohist.lock.rmlock"));
    // What a folder holds, beside the data directory or in the leftover's place.
    const QString folder = kind == QLatin1String("folder link") ? m_temp->filePath(QStringLiteral("folder")) : leftover;
    // Written only for the two kinds that involve a folder. For a link it lies outside the data
    // directory, for a directory it lies in the leftover itself.
    const QString inner = folder + QStringLiteral("/inner.txt");
    if (kind == QLatin1String("file"))
        Put(QStringLiteral("mavohist.lock.rmlock"), "12345\nmavoexam\nhost\n");
    else if (kind == QLatin1String("link"))
        QVERIFY(QFile::link(Path(QStringLiteral("gone")), leftover));
    else
        QVERIFY(TestUtil::WriteFile(inner, "kept"));
    // The folder and its file were made in the branch above, so the link points to something that
    // could be emptied by mistake.
    if (kind == QLatin1String("folder link"))
        QVERIFY(QFile::link(folder, leftover));

    THistoryStore store(m_dataDir);
    store.LoadHistory();
    QCOMPARE(store.Tests().size(), 1);
    const QFileInfo after(leftover);
    // exists() follows a link and is false for a dangling one; isSymLink() is needed to notice
    // that such a link is still there.
    QCOMPARE(after.exists() || after.isSymLink(), !removed);
    // Leaves out the plain file and the dangling link, for which no inner file was made.
    if (folder != leftover || !removed)
        QCOMPARE(TestUtil::ReadFile(inner), QByteArray("kept"));
}

// Deleting from a missing directory is no error and must not create the directory.
void TestHistoryStore::deleteWithoutDirectory()
{
    THistoryStore store(m_dataDir);
    store.DeleteHistoryFiles();
    QVERIFY(!QFileInfo::exists(m_dataDir));
}

void TestHistoryStore::failedSaveKeepsOldHistory_data()
{
    QTest::addColumn<QString>("blocked");     // a directory stands where this file must go
    QTest::addColumn<qint64>("fileSizeLimit"); // bytes a file may grow to, 0: no limit
    QTest::addColumn<QString>("failingFile");
    // The verb in the message shows the stage that failed: "записать" (write) while the data is
    // written, "заменить" (replace) while a file is put in its place.
    QTest::addColumn<QString>("operation");

    QTest::newRow("directory at a new card file")
        << QStringLiteral("crd2.mav") << qint64(0) << QStringLiteral("crd2.mav") << QStringLiteral("заменить");
    QTest::newRow("directory at an old category file")
        << QStringLiteral("ct0.mav") << qint64(0) << QStringLiteral("ct0.mav") << QStringLiteral("заменить");
    QTest::newRow("directory at the summary file") << QStringLiteral("mavohist.mav") << qint64(0)
                                                   << QStringLiteral("mavohist.mav") << QStringLiteral("заменить");
#ifdef Q_OS_LINUX
    // Only crd2.mav passes 100 bytes: its 20 tallies take 240, while the summary of three records
    // takes 72 and the other tally files at most 12 each.
    QTest::newRow("disk full while writing")
        << QString() << qint64(100) << QStringLiteral("crd2.mav") << QStringLiteral("записать");
#endif
}

// A save either succeeds as a whole or leaves the stored files as they were. Wherever it fails,
// the records in memory stay too, so the same store can try again later.
void TestHistoryStore::failedSaveKeepsOldHistory()
{
    QFETCH(QString, blocked);
    QFETCH(qint64, fileSizeLimit);
    Q_UNUSED(fileSizeLimit); // a file size limit is set on Linux only
    QFETCH(QString, failingFile);
    QFETCH(QString, operation);

    {
        THistoryStore first(m_dataDir);
        TestUtil::AddTests(first, {Record(20, {{1, 20, 20}}, {{7, 20, 20}}), Record(19, {{2, 20, 19}})});
        first.SaveHistory();
    }
    if (!blocked.isEmpty()) {
        // Does nothing for crd2.mav, which two records do not have yet; the other two names are
        // existing files that must make room for the directory.
        QFile::remove(Path(blocked));
        MakeDir(blocked);
    }
    THistoryStore store(m_dataDir);
    store.LoadHistory();
    // Read with the obstacle already in place, so it is what can still be loaded: with a directory
    // at the summary's name it is empty, with one at ct0.mav that record lacks its categories.
    const QString oldHistory = Describe(store.Tests());
    const auto oldFiles = Snapshot(m_dataDir);

    QVector<TResultItem> manyCards;
    for (int i = 1; i <= 20; ++i)
        manyCards.append({i, 1, 1});
    store.AddTest(Record(18, {{3, 20, 18}}, manyCards));
    const QString newHistory = Describe(store.Tests());
    std::optional<QString> error;
#ifdef Q_OS_LINUX
    // The limit lasts only for this block, so the snapshot, the later save and the test's own
    // output are not held to 100 bytes.
    if (fileSizeLimit > 0) {
        TFileSizeLimit limit{rlim_t(fileSizeLimit)};
        error = ErrorOf([&] { store.SaveHistory(); });
    } else
#endif
        error = ErrorOf([&] { store.SaveHistory(); });

    QVERIFY(error);
    const QString expected = QStringLiteral("Не удалось %1 файл \"%2\": ")
                                 .arg(operation, QDir::toNativeSeparators(Path(failingFile)));
    QVERIFY2(error->startsWith(expected), qPrintable(*error));
    // Equal snapshots mean that files replaced before the failure were put back and that no
    // working files remain.
    QCOMPARE(Snapshot(m_dataDir), oldFiles);
    QCOMPARE(Describe(store.Tests()), newHistory);

    THistoryStore reader(m_dataDir);
    reader.LoadHistory();
    QCOMPARE(Describe(reader.Tests()), oldHistory);

    // Once the obstacle is gone the same history saves.
    if (!blocked.isEmpty())
        QVERIFY(QDir(Path(blocked)).removeRecursively());
    // Uses the records still in memory; nothing is added again after the failure.
    store.SaveHistory();
    reader.LoadHistory();
    QCOMPARE(Describe(reader.Tests()), newHistory);
}

// Temporary entries under the names a save uses, with or without a suffix, as a folder or as a
// file. A load has to discard them.
void TestHistoryStore::leftoverStagingFolder_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("asFolder");
    QTest::newRow("folder without manifest") << QStringLiteral("mavosave-00ff.tmp") << true;
    QTest::newRow("single-folder layout's folder") << QStringLiteral("mavosave.tmp") << true;
    QTest::newRow("plain file") << QStringLiteral("mavosave-1.tmp") << false;
}

void TestHistoryStore::leftoverStagingFolder()
{
    QFETCH(QString, name);
    QFETCH(bool, asFolder);
    THistoryStore store(m_dataDir);
    TestUtil::AddTests(store, {Record(20, {{1, 20, 20}})});
    store.SaveHistory();
    const QString saved = Describe(store.Tests());

    // What a save cut off before its manifest was written leaves behind.
    const QString staging = Path(name);
    if (asFolder) {
        // These contents differ from the saved history, so a load that took them over would not
        // match the text kept above.
        QVERIFY(TestUtil::WriteFile(staging + QStringLiteral("/mavohist.mav"), SummaryBytes(0, 1, 1, 1)));
        QVERIFY(TestUtil::WriteFile(staging + QStringLiteral("/old/ct0.mav"), TallyBytes({{9, 9, 9}})));
    } else {
        QVERIFY(TestUtil::WriteFile(staging, "x"));
    }
    store.LoadHistory();
    QCOMPARE(Describe(store.Tests()), saved);
    QVERIFY(!QFileInfo::exists(staging));

    // Saving again shows that the discarded entry does not hinder the next save, which must leave
    // the files of two records and nothing else.
    store.AddTest(Record(10, {{2, 20, 10}}));
    store.SaveHistory();
    QCOMPARE(Entries(m_dataDir), HistoryFileNames(2));
    const QString twoTests = Describe(store.Tests());
    store.LoadHistory();
    QCOMPARE(Describe(store.Tests()), twoTests);
}

// Loading, saving and the explicit check all have to create the data directory first and so report
// the same error.
void TestHistoryStore::unusableDataDirectory_data()
{
    QTest::addColumn<QString>("operation");
    QTest::newRow("load") << QStringLiteral("load");
    QTest::newRow("save") << QStringLiteral("save");
    QTest::newRow("check") << QStringLiteral("check");
}

void TestHistoryStore::unusableDataDirectory()
{
    QFETCH(QString, operation);
    // A file stands where the data directory must be created.
    QVERIFY(TestUtil::WriteFile(m_dataDir, "not a folder"));
    THistoryStore store(m_dataDir);
    // The tally is needed for the save row, since a save without tallies returns without touching
    // the directory. For the load row the record shows that a failed load empties the list.
    TestUtil::AddTests(store, {Record(20, {{1, 20, 20}})});

    const auto error = ErrorOf([&] {
        if (operation == QLatin1String("load"))
            store.LoadHistory();
        else if (operation == QLatin1String("save"))
            store.SaveHistory();
        else
            store.CheckDataDirectory();
    });
    QVERIFY(error);
    const QString expected =
        QStringLiteral("Не удалось создать папку \"%1\": ").arg(QDir::toNativeSeparators(m_dataDir));
    QVERIFY2(error->startsWith(expected), qPrintable(*error));
    QCOMPARE(TestUtil::ReadFile(m_dataDir), QByteArray("not a folder"));
    if (operation == QLatin1String("load")) {
        QVERIFY(!store.HistoryExists());
        QVERIFY(store.Tests().isEmpty());
    }
}

// The program's own lookup of its folder (the tests give the store theirs).
void TestHistoryStore::defaultDataDirectory()
{
    // On platforms where the history cannot be moved the path is fixed, and the environment plays
    // no part.
    if constexpr (!TestPlatform::MovableHistory) {
        QCOMPARE(THistoryStore::DefaultDataDirectory(), QStringLiteral("C:\\MavoData\\"));
        return;
    }
    const QByteArray old = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_temp->path()));
    const QString dir = THistoryStore::DefaultDataDirectory();
    // Restored before the comparison, because a failing QCOMPARE returns at once and would leave
    // the changed variable to later tests. A null array means that the variable was not set, which
    // differs from set but empty.
    if (old.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", old);
    QCOMPARE(dir, m_temp->path() + QStringLiteral("/MavoData"));
}

// The percentage is 100 * correct / answered, rounded to the nearest whole number with halves
// going to the even neighbour. It is 0 when answered is zero or negative, and a result outside the
// 32-bit range is clamped to its end.
void TestHistoryStore::successPercent_data()
{
    QTest::addColumn<qint32>("answered");
    QTest::addColumn<qint32>("correct");
    QTest::addColumn<qint32>("percent");

    QTest::newRow("nothing answered") << 0 << 0 << 0;
    QTest::newRow("nothing answered, some correct") << 0 << 5 << 0;
    QTest::newRow("negative answered") << -8 << 7 << 0;
    QTest::newRow("answered INT_MIN") << INT_MIN << INT_MIN << 0;
    QTest::newRow("0 of 5") << 5 << 0 << 0;
    // 100 / 8 = 12.5 lies between 12 and 13 and goes to the even 12; in the next row 37.5 goes to
    // 38.
    QTest::newRow("1 of 8: 12.5 down to even") << 8 << 1 << 12;
    QTest::newRow("3 of 8: 37.5 up to even") << 8 << 3 << 38;
    QTest::newRow("5 of 8: 62.5 down to even") << 8 << 5 << 62;
    QTest::newRow("7 of 8: 87.5 up to even") << 8 << 7 << 88;
    QTest::newRow("1 of 3") << 3 << 1 << 33;
    QTest::newRow("2 of 3") << 3 << 2 << 67;
    QTest::newRow("19 of 20") << 20 << 19 << 95;
    QTest::newRow("20 of 20") << 20 << 20 << 100;
    QTest::newRow("1 of 200: 0.5 down to even") << 200 << 1 << 0;
    QTest::newRow("3 of 200: 1.5 up to even") << 200 << 3 << 2;
    // Not capped at 100: 3000 / 20 = 150.
    QTest::newRow("more correct than answered") << 20 << 30 << 150;
    // -500 / 8 = -62.5 goes to the even -62, and -700 / 8 = -87.5 to -88, so negative halves
    // follow the same rule.
    QTest::newRow("negative correct, half") << 8 << -5 << -62;
    QTest::newRow("negative correct, other half") << 8 << -7 << -88;
    QTest::newRow("INT_MAX of INT_MAX") << INT_MAX << INT_MAX << 100;
    // The result fits, but the product INT_MAX * 100 does not fit in 32 bits, so the calculation
    // needs a wider type.
    QTest::newRow("INT_MAX of 100") << 100 << INT_MAX << INT_MAX;
    // The exact value is 1073741823.5; a float would be too coarse to recognise the half.
    QTest::newRow("INT_MAX of 200: half to even") << 200 << INT_MAX << 1073741824;
    QTest::newRow("INT_MAX of 1 clamps") << 1 << INT_MAX << INT_MAX;
    QTest::newRow("INT_MIN of 1 clamps") << 1 << INT_MIN << INT_MIN;
    QTest::newRow("INT_MIN of INT_MAX") << INT_MAX << INT_MIN << -100;
    // 2147483600 / 2147483647 is a little less than 1. Rounding gives 1, where cutting off the
    // fraction would give 0.
    QTest::newRow("just under 1 in INT_MAX") << INT_MAX << 21474836 << 1;
}

void TestHistoryStore::successPercent()
{
    QFETCH(qint32, answered);
    QFETCH(qint32, correct);
    QFETCH(qint32, percent);
    QCOMPARE(SuccessPercent(answered, correct), percent);
}

// Runs the tests with a QCoreApplication, so no display is needed. The include after it brings in
// the code that moc generates for a Q_OBJECT class declared in a source file.
QTEST_GUILESS_MAIN(TestHistoryStore)
#include "tst_history_store.moc"

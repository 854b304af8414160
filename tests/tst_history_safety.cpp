// The history store when things go wrong: a load that fails part-way, a save cut off after any
// of its file operations, two copies of the program on one history, files that are not what
// their names say, and saves that have nothing or little to write.

#include "core/Errors.h"
#include "records/HistoryStore.h"
#include "support/HistoryFiles.h"
#include "support/TestUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <climits>
#include <optional>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace HistoryFiles;

namespace {

// Only the *.mav files of a directory with their bytes: what a load reads.
QMap<QString, QByteArray> HistoryFilesIn(const QString &dir)
{
    QMap<QString, QByteArray> files = Snapshot(dir);
    for (auto it = files.begin(); it != files.end();)
        it = it.key().endsWith(QLatin1String(".mav")) ? std::next(it) : files.erase(it);
    return files;
}

// Everything in a directory that is not a history file: staging folders, lock files, ...
QStringList Leftovers(const QString &dir)
{
    QStringList names;
    for (const QString &name : QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        if (!name.endsWith(QLatin1String(".mav")))
            names << name;
    return names;
}

const char *OperationName(THistoryOp op)
{
    switch (op) {
    case THistoryOp::List: return "list";
    case THistoryOp::Read: return "read";
    case THistoryOp::Write: return "write";
    case THistoryOp::SyncDirectory: return "sync";
    case THistoryOp::MakeDirectory: return "mkdir";
    case THistoryOp::Rename: return "rename";
    case THistoryOp::Remove: return "remove";
    }
    return "?";
}

// Every operation a hook saw, as "op name".
struct TOperationLog {
    QStringList Lines;
    THistoryFaultHook Hook()
    {
        return [this](THistoryOp op, const QString &path) {
            Lines << QLatin1String(OperationName(op)) + QLatin1Char(' ') + QFileInfo(path).fileName();
            return 0;
        };
    }
    QStringList Of(THistoryOp op) const
    {
        const QString prefix = QLatin1String(OperationName(op)) + QLatin1Char(' ');
        QStringList names;
        for (const QString &line : Lines)
            if (line.startsWith(prefix))
                names << line.mid(prefix.size());
        return names;
    }
};

} // namespace

class TestHistorySafety : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void failedLoadKeepsStoredHistory_data();
    void failedLoadKeepsStoredHistory();
    void saveStoppedAfterEachOperation();
    void saveFailingAtEachOperation();
    void singleFolderSaveCutOffMidReplace();
    void damagedManifest();
    void manifestCodec_data();
    void manifestCodec();
    void writesOnlyWhatChanged_data();
    void writesOnlyWhatChanged();
    void twoCopiesKeepBothResults();
    void clearedByAnotherCopy();
    void historyInUse();
    void twoProcesses();
    void irregularFilesNeverBlock();

private:
    QString Path(const QString &name) const { return m_dataDir + QLatin1Char('/') + name; }
    void Put(const QString &name, const QByteArray &bytes) { QVERIFY(TestUtil::WriteFile(Path(name), bytes)); }
    // Stores `count` tests through a store of its own.
    void Store(int count, const QString &dir);
    // Ten stored tests, a stray file and a tally file of an older, longer history: a save of one
    // more test changes every file and deletes two.
    void PutFullHistory(const QString &dir);
    // The save that the crash tests interrupt: that history loaded, one more test, saved.
    static void SaveOneMore(const QString &dir, THistoryFaultHook hook);
    // That save made once without interruption: its operations, the files before and after.
    void MakeReference(TOperationLog &log, QMap<QString, QByteArray> &oldFiles, QMap<QString, QByteArray> &newFiles);

    std::optional<QTemporaryDir> m_temp;
    QString m_dataDir;
};

void TestHistorySafety::init()
{
    // A RAM disk where there is one: the crash tests run a few thousand saves.
    if (QFileInfo(QStringLiteral("/dev/shm")).isWritable())
        m_temp.emplace(QStringLiteral("/dev/shm/tst_history_safety-XXXXXX"));
    else
        m_temp.emplace();
    QVERIFY(m_temp->isValid());
    m_dataDir = m_temp->filePath(QStringLiteral("MavoData"));
}

void TestHistorySafety::cleanup() { m_temp.reset(); }

void TestHistorySafety::Store(int count, const QString &dir)
{
    THistoryStore store(dir);
    for (int n = 0; n < count; ++n)
        store.AddTest(Test(n));
    store.SaveHistory();
}

void TestHistorySafety::PutFullHistory(const QString &dir)
{
    QDir(dir).removeRecursively();
    Store(10, dir);
    QVERIFY(TestUtil::WriteFile(dir + QStringLiteral("/notes.mav"), "notes"));
    QVERIFY(TestUtil::WriteFile(dir + QStringLiteral("/ct12.mav"), TallyBytes({{1, 1, 1}})));
}

void TestHistorySafety::SaveOneMore(const QString &dir, THistoryFaultHook hook)
{
    THistoryStore store(dir);
    store.LoadHistory();
    store.AddTest(Test(20, 3));
    store.FaultHook = std::move(hook);
    store.SaveHistory();
}

void TestHistorySafety::MakeReference(TOperationLog &log, QMap<QString, QByteArray> &oldFiles,
                                      QMap<QString, QByteArray> &newFiles)
{
    const QString reference = m_temp->filePath(QStringLiteral("reference"));
    PutFullHistory(reference);
    oldFiles = HistoryFilesIn(reference);
    SaveOneMore(reference, log.Hook());
    newFiles = HistoryFilesIn(reference);
}

void TestHistorySafety::failedLoadKeepsStoredHistory_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("named"); // the file or folder the message names
    QTest::newRow("tally file with a read error") << QStringLiteral("unreadable") << QStringLiteral("ct3.mav");
    QTest::newRow("folder that cannot be listed") << QStringLiteral("listing") << QString();
    QTest::newRow("file gone between listing and reading") << QStringLiteral("vanishing") << QStringLiteral("ct3.mav");
    QTest::newRow("summary file of 100 MB") << QStringLiteral("huge summary") << QStringLiteral("mavohist.mav");
    QTest::newRow("sparse tally file of 1 GiB") << QStringLiteral("huge tally") << QStringLiteral("ct3.mav");
}

void TestHistorySafety::failedLoadKeepsStoredHistory()
{
    QFETCH(QString, fault);
    QFETCH(QString, named);
    Store(5, m_dataDir);
    const QString unread = Path(QStringLiteral("ct3.mav"));
    THistoryStore store(m_dataDir);
    if (fault == QLatin1String("unreadable")) {
#ifndef Q_OS_LINUX
        QSKIP("needs /proc/self/mem to produce a read error");
#else
        // Reading /proc/self/mem from offset 0 fails with an I/O error, even for root.
        QVERIFY(QFile::remove(unread));
        QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), unread));
#endif
    } else if (fault == QLatin1String("listing")) {
        store.FaultHook = [](THistoryOp op, const QString &) { return op == THistoryOp::List ? EIO : 0; };
    } else if (fault == QLatin1String("vanishing")) {
        store.FaultHook = [&](THistoryOp op, const QString &path) {
            if (op == THistoryOp::Read && path == unread)
                QFile::remove(path);
            return 0;
        };
    } else {
        QFile file(Path(named));
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.resize(fault == QLatin1String("huge summary") ? qint64(100) << 20 : qint64(1) << 30));
    }
    const auto stored = [&] {
        QMap<QString, QString> state;
        for (const QFileInfo &entry : QDir(m_dataDir).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
            state[entry.fileName()] = QStringLiteral("%1 bytes, %2 on disk, %3")
                                          .arg(entry.size())
                                          .arg(entry.isSymLink() ? QStringLiteral("link") : QStringLiteral("file"))
                                          .arg(entry.lastModified().toMSecsSinceEpoch());
        return state;
    };
    auto before = stored();

    const auto loadError = ErrorOf([&] { store.LoadHistory(); });
    if (fault == QLatin1String("vanishing"))
        before.remove(QStringLiteral("ct3.mav"));
    QVERIFY(loadError);
    const QString where = QDir::toNativeSeparators(named.isEmpty() ? m_dataDir : Path(named));
    QVERIFY2(loadError->contains(QLatin1Char('"') + where + QLatin1Char('"')), qPrintable(*loadError));
    QCOMPARE(store.LoadFailure(), *loadError);

    // The test goes on and ends; its record cannot join a history that was not read.
    store.AddTest(Test(40));
    const auto saveError = ErrorOf([&] { store.SaveHistory(); });
    QVERIFY(saveError);
    QVERIFY2(saveError->startsWith(QStringLiteral("Результат этого теста не добавлен в историю")), qPrintable(*saveError));
    QVERIFY2(saveError->contains(*loadError), qPrintable(*saveError));
    QCOMPARE(stored(), before);
    // Told once: showing the history again says nothing more and still writes nothing.
    QVERIFY(!ErrorOf([&] { store.SaveHistory(); }));
    QCOMPARE(stored(), before);
    QCOMPARE(Leftovers(m_dataDir), QStringList());

    // Once the file can be read again, the next start loads and saves as always.
    if (QFileInfo(unread).isSymLink() || fault.startsWith(QLatin1String("huge")))
        QVERIFY(QFile::remove(Path(named)));
    THistoryStore next(m_dataDir);
    next.LoadHistory();
    QVERIFY(next.LoadFailure().isEmpty());
    const qsizetype count = next.Tests().size();
    QCOMPARE(count, named == QLatin1String("mavohist.mav") ? 0 : 5);
    next.AddTest(Test(41));
    next.SaveHistory();
    THistoryStore reader(m_dataDir);
    reader.LoadHistory();
    QCOMPARE(reader.Tests().size(), count + 1);
}

void TestHistorySafety::saveStoppedAfterEachOperation()
{
    TOperationLog log;
    QMap<QString, QByteArray> oldFiles, newFiles;
    MakeReference(log, oldFiles, newFiles);
    QVERIFY(oldFiles != newFiles);
    QCOMPARE(newFiles.size(), 21);
    // It writes, renames and deletes, and each of them is a place where it may stop.
    QVERIFY(log.Of(THistoryOp::Write).size() >= 21);
    QVERIFY(!log.Of(THistoryOp::Rename).isEmpty());
    QVERIFY(!log.Of(THistoryOp::Remove).isEmpty());

    // Stopped before operation k (so after k - 1 of them), and for every third k the next start
    // stopped again before each operation j of its own recovery in turn: a further start always
    // finds one whole history.
    int placesTried = 0;
    for (int k = 0; k < log.Lines.size(); ++k) {
        for (int j = k % 3 == 0 ? 0 : INT_MAX;; ++j) {
            PutFullHistory(m_dataDir);
            try {
                int seen = 0;
                SaveOneMore(m_dataDir, [&](THistoryOp, const QString &) {
                    if (seen++ == k)
                        throw TStop{};
                    return 0;
                });
                QFAIL("the save was not stopped");
            } catch (const TStop &) {
            }
            bool recoveryStopped = false;
            {
                THistoryStore store(m_dataDir);
                int seen = 0;
                store.FaultHook = [&](THistoryOp, const QString &) {
                    if (seen++ == j)
                        throw TStop{};
                    return 0;
                };
                try {
                    store.LoadHistory();
                } catch (const TStop &) {
                    recoveryStopped = true;
                }
            }
            ++placesTried;
            THistoryStore next(m_dataDir);
            next.LoadHistory();
            const auto files = HistoryFilesIn(m_dataDir);
            const QString where = QStringLiteral("stopped before %1 (%2), then at %3 of the recovery")
                                      .arg(k)
                                      .arg(log.Lines[k])
                                      .arg(j);
            QVERIFY2(files == oldFiles || files == newFiles, qPrintable(where));
            QVERIFY2(Leftovers(m_dataDir).isEmpty(), qPrintable(where + QLatin1String(": ") + Leftovers(m_dataDir).join(u' ')));
            QCOMPARE(next.Tests().size(), 10);
            if (!recoveryStopped)
                break;
        }
    }
    qInfo("%d places tried", placesTried);
}

void TestHistorySafety::saveFailingAtEachOperation()
{
    TOperationLog log;
    QMap<QString, QByteArray> oldFiles, newFiles;
    MakeReference(log, oldFiles, newFiles);

    // Any operation but a deletion (whose failures are ignored) refused by the system: a save
    // that reports an error leaves the old history, one that does not the new one.
    // The last listing is the one of the stray-file sweep, whose failure is ignored too.
    const qsizetype sweepListing = log.Lines.lastIndexOf(QStringLiteral("list reference"));
    for (int k = 0; k < log.Lines.size(); ++k) {
        if (log.Lines[k].startsWith(QLatin1String("remove ")) || k == sweepListing)
            continue;
        PutFullHistory(m_dataDir);
        int seen = 0;
        const auto error = ErrorOf([&] {
            SaveOneMore(m_dataDir, [&](THistoryOp, const QString &) { return seen++ == k ? EIO : 0; });
        });
        const QString where = QStringLiteral("failing at %1 (%2)").arg(k).arg(log.Lines[k]);
        QVERIFY2(HistoryFilesIn(m_dataDir) == (error ? oldFiles : newFiles), qPrintable(where));
        QVERIFY2(Leftovers(m_dataDir).isEmpty(), qPrintable(where + QLatin1String(": ") + Leftovers(m_dataDir).join(u' ')));
        if (error)
            QVERIFY2(error->startsWith(QStringLiteral("Не удалось ")), qPrintable(*error));
    }
}

void TestHistorySafety::singleFolderSaveCutOffMidReplace()
{
    // A save of the single-folder layout moves the old summary file out first and the new one in
    // last; cut off in between, it leaves no summary file, the old files in mavosave.tmp/old and
    // some new tally files in place.
    Store(3, m_dataDir);
    const auto oldFiles = HistoryFilesIn(m_dataDir);
    QVERIFY(QDir().mkpath(Path(QStringLiteral("mavosave.tmp/old"))));
    for (const QString &name : {QStringLiteral("mavohist.mav"), QStringLiteral("ct0.mav"), QStringLiteral("crd0.mav")})
        QVERIFY(QFile::rename(Path(name), Path(QStringLiteral("mavosave.tmp/old/") + name)));
    Put(QStringLiteral("ct0.mav"), TallyBytes({{9, 9, 9}}));
    Put(QStringLiteral("crd0.mav"), TallyBytes({{9, 9, 9}}));
    Put(QStringLiteral("mavosave.tmp/mavohist.mav"), SummaryBytes(0, 9, 9, 1));

    THistoryStore store(m_dataDir);
    store.LoadHistory();
    QCOMPARE(HistoryFilesIn(m_dataDir), oldFiles);
    QCOMPARE(store.Tests().size(), 3);
    QCOMPARE(Leftovers(m_dataDir), QStringList());
}

void TestHistorySafety::damagedManifest()
{
    Store(3, m_dataDir);
    const auto files = HistoryFilesIn(m_dataDir);
    Put(QStringLiteral("mavosave-1.tmp/commit"), "mavosave 1\nkeep ../../etc/passwd\nend\n");
    THistoryStore store(m_dataDir);
    const auto error = ErrorOf([&] { store.LoadHistory(); });
    QVERIFY(error);
    QVERIFY2(error->contains(QStringLiteral("commit")), qPrintable(*error));
    QCOMPARE(HistoryFilesIn(m_dataDir), files);
    // The learner's way out: "Очистить историю" removes the folder too.
    store.DeleteHistoryFiles();
    store.LoadHistory();
    QCOMPARE(Leftovers(m_dataDir), QStringList());
}

void TestHistorySafety::manifestCodec_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("whole")
        << QByteArray("mavosave 1\nkeep mavohist.mav\nkeep ct0.mav\nkeep crd0.mav\nchange ct0.mav\nend\n") << true;
    QTest::newRow("nothing changed") << QByteArray("mavosave 1\nkeep mavohist.mav\nend\n") << true;
    QTest::newRow("summary file last")
        << QByteArray("mavosave 1\nkeep mavohist.mav\nkeep ct0.mav\nkeep crd0.mav\nchange crd0.mav\n"
                      "change mavohist.mav\nend\n")
        << true;
    QTest::newRow("summary file before a tally file")
        << QByteArray("mavosave 1\nkeep mavohist.mav\nkeep ct0.mav\nkeep crd0.mav\nchange mavohist.mav\n"
                      "change crd0.mav\nend\n")
        << false;
    QTest::newRow("tally files out of order")
        << QByteArray("mavosave 1\nkeep mavohist.mav\nkeep ct0.mav\nkeep crd0.mav\nchange crd0.mav\n"
                      "change ct0.mav\nend\n")
        << false;
    QTest::newRow("not a whole history") << QByteArray("mavosave 1\nkeep mavohist.mav\nkeep ct0.mav\nend\n") << false;
    QTest::newRow("keep after change")
        << QByteArray("mavosave 1\nkeep mavohist.mav\nkeep ct0.mav\nchange ct0.mav\nkeep crd0.mav\nend\n") << false;
    QTest::newRow("cut before its end") << QByteArray("mavosave 1\nkeep mavohist.mav\nkeep ct0.mav\n") << false;
    QTest::newRow("cut inside a line") << QByteArray("mavosave 1\nkeep mavohist.mav\nen") << false;
    QTest::newRow("no summary file") << QByteArray("mavosave 1\nkeep ct0.mav\nend\n") << false;
    QTest::newRow("changed file not kept")
        << QByteArray("mavosave 1\nkeep mavohist.mav\nchange ct1.mav\nend\n") << false;
    QTest::newRow("path outside the folder")
        << QByteArray("mavosave 1\nkeep mavohist.mav\nkeep ../ct0.mav\nend\n") << false;
    QTest::newRow("foreign name") << QByteArray("mavosave 1\nkeep mavohist.mav\nkeep notes.mav\nend\n") << false;
    QTest::newRow("leading zero") << QByteArray("mavosave 1\nkeep mavohist.mav\nkeep ct01.mav\nend\n") << false;
    QTest::newRow("twice the same") << QByteArray("mavosave 1\nkeep mavohist.mav\nkeep mavohist.mav\nend\n") << false;
    QTest::newRow("other version") << QByteArray("mavosave 2\nkeep mavohist.mav\nend\n") << false;
    QTest::newRow("text after the end") << QByteArray("mavosave 1\nkeep mavohist.mav\nend\nkeep ct0.mav\n") << false;
}

void TestHistorySafety::manifestCodec()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, accepted);
    const std::optional<TSaveManifest> manifest = DecodeSaveManifest(bytes);
    QCOMPARE(manifest.has_value(), accepted);
    if (manifest)
        QCOMPARE(EncodeSaveManifest(*manifest), bytes);
}

void TestHistorySafety::writesOnlyWhatChanged_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("written"); // files written, in the staging folder
    QTest::addColumn<QStringList>("removed"); // entries deleted from the data directory
    QTest::newRow("nothing new") << QString() << QStringList() << QStringList();
    QTest::newRow("a stray file") << QStringLiteral("stray") << QStringList() << QStringList{QStringLiteral("notes.mav")};
    QTest::newRow("a missing empty tally file")
        << QStringLiteral("missing") << QStringList{QStringLiteral("ct1.mav"), QStringLiteral("commit.part")}
        << QStringList();
    QTest::newRow("one more test")
        << QStringLiteral("test")
        << QStringList{QStringLiteral("ct5.mav"), QStringLiteral("crd5.mav"), QStringLiteral("mavohist.mav"),
                       QStringLiteral("commit.part")}
        << QStringList();
}

void TestHistorySafety::writesOnlyWhatChanged()
{
    QFETCH(QString, change);
    QFETCH(QStringList, written);
    QFETCH(QStringList, removed);
    {
        THistoryStore first(m_dataDir);
        for (int n = 0; n < 5; ++n) {
            TResultRecord test = Test(n);
            if (n == 1)
                test.CategoryResults.clear();
            first.AddTest(test);
        }
        first.SaveHistory();
    }
    if (change == QLatin1String("stray"))
        Put(QStringLiteral("notes.mav"), "notes");
    if (change == QLatin1String("missing"))
        QVERIFY(QFile::remove(Path(QStringLiteral("ct1.mav"))));

    THistoryStore store(m_dataDir);
    store.LoadHistory();
    if (change == QLatin1String("test"))
        store.AddTest(Test(5));
    const QVector<TResultRecord> expected = store.Tests();
    TOperationLog log;
    store.FaultHook = log.Hook();
    store.SaveHistory();
    QCOMPARE(log.Of(THistoryOp::Write), written);
    QCOMPARE(log.Of(THistoryOp::Remove).filter(QStringLiteral(".mav")), removed);
    if (written.isEmpty()) {
        QCOMPARE(log.Of(THistoryOp::Rename), QStringList());
        QCOMPARE(log.Of(THistoryOp::SyncDirectory), QStringList());
    } else {
        // Every new file is synced as it is written; then the staging folder and the data
        // directory once each.
        QCOMPARE(log.Of(THistoryOp::SyncDirectory).size(), 2);
    }
    QCOMPARE(HistoryFilesIn(m_dataDir).keys(), HistoryFileNames(int(expected.size())));
    QCOMPARE(Leftovers(m_dataDir), QStringList());
    THistoryStore reader(m_dataDir);
    reader.LoadHistory();
    QCOMPARE(Describe(reader.Tests()), Describe(expected));
}

void TestHistorySafety::twoCopiesKeepBothResults()
{
    Store(8, m_dataDir);
    THistoryStore first(m_dataDir);
    THistoryStore second(m_dataDir);
    first.LoadHistory();
    second.LoadHistory();
    first.AddTest(Test(30));
    second.AddTest(Test(31));
    second.AddTest(Test(32)); // cannot happen in one run, but both must stay
    first.SaveHistory();
    second.SaveHistory();

    QVector<TResultRecord> expected;
    for (int n = 0; n < 8; ++n)
        expected.append(Test(n));
    expected << Test(30) << Test(31) << Test(32);
    expected.remove(0); // ten are kept
    THistoryStore reader(m_dataDir);
    reader.LoadHistory();
    QCOMPARE(Describe(reader.Tests()), Describe(expected));
    QCOMPARE(Describe(second.Tests()), Describe(expected));
}

void TestHistorySafety::clearedByAnotherCopy()
{
    // The learner cleared the history in one copy: the other copy's next save adds its new
    // test to the empty history and does not bring the cleared tests back.
    Store(4, m_dataDir);
    THistoryStore first(m_dataDir);
    THistoryStore second(m_dataDir);
    first.LoadHistory();
    second.LoadHistory();
    first.DeleteHistoryFiles();
    first.LoadHistory();
    second.AddTest(Test(30));
    second.SaveHistory();
    THistoryStore reader(m_dataDir);
    reader.LoadHistory();
    QCOMPARE(Describe(reader.Tests()), Describe({Test(30)}));
}

void TestHistorySafety::historyInUse()
{
    Store(2, m_dataDir);
    const auto files = HistoryFilesIn(m_dataDir);
    QLockFile other(Path(QStringLiteral("mavohist.lock")));
    QVERIFY(other.tryLock(0));

    THistoryStore store(m_dataDir);
    store.SetLockTimeout(50);
    const auto loadError = ErrorOf([&] { store.LoadHistory(); });
    QVERIFY(loadError);
    QVERIFY2(loadError->contains(QStringLiteral("занята другой копией программы")), qPrintable(*loadError));

    other.unlock();
    store.LoadHistory();
    store.AddTest(Test(9));
    QVERIFY(other.tryLock(0));
    const auto saveError = ErrorOf([&] { store.SaveHistory(); });
    QVERIFY(saveError);
    QVERIFY2(saveError->contains(QStringLiteral("занята другой копией программы")), qPrintable(*saveError));
    QCOMPARE(HistoryFilesIn(m_dataDir), files);

    // Freed meanwhile: the same result is saved when the screen is shown again.
    other.unlock();
    store.SaveHistory();
    THistoryStore reader(m_dataDir);
    reader.LoadHistory();
    QCOMPARE(reader.Tests().size(), 3);
}

void TestHistorySafety::twoProcesses()
{
    // Two copies taking five tests each at the same time: all ten results stay, each copy's
    // in its own order.
    QProcess first, second;
    for (auto [process, tag] : {std::pair{&first, 1}, std::pair{&second, 2}}) {
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(QStringLiteral(MAVO_HISTORY_WORKER), {m_dataDir, QString::number(tag), QStringLiteral("5")});
    }
    for (QProcess *process : {&first, &second}) {
        QVERIFY(process->waitForFinished(60000));
        QCOMPARE(process->exitStatus(), QProcess::NormalExit);
        QCOMPARE(process->exitCode(), 0);
    }
    THistoryStore reader(m_dataDir);
    reader.LoadHistory();
    QCOMPARE(reader.Tests().size(), 10);
    QMap<int, QList<int>> byWorker;
    for (const TResultRecord &record : reader.Tests())
        byWorker[int(record.StartedAt) / 1000].append(int(record.StartedAt) % 1000);
    QCOMPARE(byWorker.value(1), (QList<int>{0, 1, 2, 3, 4}));
    QCOMPARE(byWorker.value(2), (QList<int>{0, 1, 2, 3, 4}));
    QCOMPARE(Leftovers(m_dataDir), QStringList());
}

void TestHistorySafety::irregularFilesNeverBlock()
{
#ifndef Q_OS_UNIX
    QSKIP("FIFOs are a Unix matter");
#else
    // A FIFO with no writer blocks whoever opens it for reading; the store never opens one.
    Store(2, m_dataDir);
    QVERIFY(QFile::remove(Path(QStringLiteral("ct1.mav"))));
    QCOMPARE(::mkfifo(QFile::encodeName(Path(QStringLiteral("ct1.mav"))).constData(), 0600), 0);
    THistoryStore store(m_dataDir);
    store.LoadHistory();
    QCOMPARE(store.Tests().size(), 2);
    QVERIFY(store.Tests()[1].CategoryResults.isEmpty());
    store.AddTest(Test(7));
    store.SaveHistory();
    QVERIFY(QFileInfo(Path(QStringLiteral("ct1.mav"))).isFile());

    QVERIFY(QFile::remove(Path(QStringLiteral("mavohist.mav"))));
    QCOMPARE(::mkfifo(QFile::encodeName(Path(QStringLiteral("mavohist.mav"))).constData(), 0600), 0);
    store.LoadHistory();
    QVERIFY(!store.HistoryExists());
    QVERIFY(store.Tests().isEmpty());
#endif
}

QTEST_GUILESS_MAIN(TestHistorySafety)
#include "tst_history_safety.moc"

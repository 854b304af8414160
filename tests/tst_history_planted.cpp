// The history store against entries that someone else planted in the data directory: a lock
// file that is not a file, and links where a save cut off half-way keeps its files. Nothing may
// block or be read without end, and nothing may move across the data directory's edge.

#include "core/Errors.h"
#include "records/HistoryStore.h"
#include "support/HistoryFiles.h"
#include "support/TestUtil.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <optional>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <sys/sysmacros.h>
#endif

using namespace HistoryFiles;

namespace {

// Everything under dir, links never followed: relative path -> the bytes of a file, "<dir>",
// "link to <target>", or "<special>" for a FIFO, a socket or a device (never opened).
QMap<QString, QByteArray> Tree(const QString &dir)
{
    QMap<QString, QByteArray> tree;
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo entry = it.fileInfo();
        QByteArray &slot = tree[QDir(dir).relativeFilePath(path)];
        if (entry.isSymLink())
            slot = "link to " + QFile::encodeName(entry.symLinkTarget());
        else if (entry.isDir())
            slot = "<dir>";
        else if (entry.isFile())
            slot = TestUtil::ReadFile(path);
        else
            slot = "<special>";
    }
    return tree;
}

// Only the *.mav files of a directory with their bytes: what a load reads.
[[maybe_unused]] QMap<QString, QByteArray> HistoryFilesIn(const QString &dir)
{
    QMap<QString, QByteArray> files = Tree(dir);
    for (auto it = files.begin(); it != files.end();)
        it = it.key().endsWith(QLatin1String(".mav")) && !it.key().contains(QLatin1Char('/')) ? std::next(it)
                                                                                              : files.erase(it);
    return files;
}

// Everything in a directory that is not a history file: staging folders, lock files, ...
[[maybe_unused]] QStringList Leftovers(const QString &dir)
{
    QStringList names;
    for (const QString &name :
         QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        if (!name.endsWith(QLatin1String(".mav")))
            names << name;
    return names;
}

QString Quoted(const QString &path) { return QLatin1Char('"') + QDir::toNativeSeparators(path) + QLatin1Char('"'); }

} // namespace

class TestHistoryPlanted : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void lockPlaceTaken_data();
    void lockPlaceTaken();
    void lockIsDirectory_data();
    void lockIsDirectory();
    void linksInCutOffSave_data();
    void linksInCutOffSave();
    void linkSwappedInDuringSave();
    void dataDirectoryThroughLinkedParent_data();
    void dataDirectoryThroughLinkedParent();

private:
    QString Path(const QString &name) const { return m_dataDir + QLatin1Char('/') + name; }
    QString Outside(const QString &name) const { return m_outside + QLatin1Char('/') + name; }
    void Put(const QString &path, const QByteArray &bytes) { QVERIFY(TestUtil::WriteFile(path, bytes)); }
    // Three tests stored in the data directory.
    void StoreThree(const QString &dir);
    // Over three stored tests, a save of one more stopped right before the file operation that
    // `where` names, as a killed program leaves it; returns the staging folder's name.
    QString CutOffSave(const QString &where);

    std::optional<QTemporaryDir> m_temp;
    QString m_dataDir;
    QString m_outside; // files of someone else, beside the data directory
};

void TestHistoryPlanted::init()
{
    m_temp.emplace();
    QVERIFY(m_temp->isValid());
    m_dataDir = m_temp->filePath(QStringLiteral("MavoData"));
    m_outside = m_temp->filePath(QStringLiteral("outside"));
    Put(Outside(QStringLiteral("notes.txt")), "not the learner's");
    Put(Outside(QStringLiteral("victim.mav")), SummaryBytes(Bits(50000.5), 20, 1, 2));
    Put(Outside(QStringLiteral("folder/notes.txt")), "not the learner's either");
    Put(Outside(QStringLiteral("folder-with-summary/mavohist.mav")), SummaryBytes(Bits(50001.5), 20, 2, 2));
    Put(Outside(QStringLiteral("folder-with-summary/ct0.mav")), TallyBytes({{7, 7, 7}}));
}

void TestHistoryPlanted::cleanup() { m_temp.reset(); }

void TestHistoryPlanted::StoreThree(const QString &dir)
{
    THistoryStore store(dir);
    for (int n = 0; n < 3; ++n)
        store.AddTest(Test(n));
    store.SaveHistory();
}

QString TestHistoryPlanted::CutOffSave(const QString &where)
{
    StoreThree(m_dataDir);
    if (where == QLatin1String("single-folder layout")) {
        // A save of the older single-folder layout moves the old files out first and the new
        // summary file in last; cut off in between, no summary file is in place.
        const QString staging = QStringLiteral("mavosave.tmp");
        if (!QDir().mkpath(Path(staging + QStringLiteral("/old"))))
            return {};
        for (const QString &name :
             {QStringLiteral("mavohist.mav"), QStringLiteral("ct0.mav"), QStringLiteral("crd0.mav")})
            if (!QFile::rename(Path(name), Path(staging + QStringLiteral("/old/") + name)))
                return {};
        Put(Path(QStringLiteral("ct0.mav")), TallyBytes({{9, 9, 9}}));
        Put(Path(QStringLiteral("crd0.mav")), TallyBytes({{9, 9, 9}}));
        Put(Path(staging + QStringLiteral("/mavohist.mav")), SummaryBytes(0, 9, 9, 1));
        return staging;
    }
    const QString summary = Path(QStringLiteral("mavohist.mav"));
    THistoryStore store(m_dataDir);
    store.LoadHistory();
    store.AddTest(Test(20, 3));
    store.FaultHook = [&](THistoryOp op, const QString &path) {
        bool here = false;
        if (where == QLatin1String("committed")) // the manifest is in place, nothing moved yet
            here = op == THistoryOp::Rename && !path.endsWith(QLatin1String(".part"));
        else if (where == QLatin1String("summary moved")) // the old summary file is in old/
            here = op == THistoryOp::Rename && path.endsWith(QLatin1String("/mavohist.mav")) && path != summary;
        else // every new file in place, the staging folder not yet removed
            here = op == THistoryOp::Remove && path.endsWith(QLatin1String("/commit"));
        if (here)
            throw TStop{};
        return 0;
    };
    try {
        store.SaveHistory();
    } catch (const TStop &) {
        const QStringList staging = QDir(m_dataDir).entryList({QStringLiteral("mavosave*.tmp")}, QDir::Dirs);
        return staging.size() == 1 ? staging.front() : QString();
    }
    return {};
}

// Something other than a lock file, or a lock file's leftover, at the lock's place: it is
// replaced (a link itself, never what it points to), and the history loads and saves at once.
void TestHistoryPlanted::lockPlaceTaken_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    const QString lock = QStringLiteral("mavohist.lock");
    const QString leftover = QStringLiteral("mavohist.lock.rmlock"); // beside a stale lock file
    QTest::newRow("lock: dangling link") << lock << QStringLiteral("link to gone");
    QTest::newRow("lock: link to a file outside") << lock << QStringLiteral("link to notes.txt");
    QTest::newRow("lock: link to a folder outside") << lock << QStringLiteral("link to folder");
    QTest::newRow("lock: link to /dev/zero") << lock << QStringLiteral("link to /dev/zero");
    QTest::newRow("lock: FIFO") << lock << QStringLiteral("fifo");
    QTest::newRow("lock: socket") << lock << QStringLiteral("socket");
    QTest::newRow("lock: character device") << lock << QStringLiteral("character device");
    QTest::newRow("lock: block device") << lock << QStringLiteral("block device");
    QTest::newRow("stale lock's leftover: FIFO") << leftover << QStringLiteral("fifo");
    QTest::newRow("stale lock's leftover: link to /dev/zero") << leftover << QStringLiteral("link to /dev/zero");
}

void TestHistoryPlanted::lockPlaceTaken()
{
#ifndef Q_OS_UNIX
    QSKIP("links, FIFOs, sockets and devices as Unix has them");
#else
    QFETCH(QString, name);
    QFETCH(QString, kind);
    StoreThree(m_dataDir);
    const QString path = Path(name);
    const QByteArray native = QFile::encodeName(path);
    if (name.endsWith(QLatin1String(".rmlock"))) {
        // An empty lock file an hour old: a copy killed right after creating it. Taking it over
        // goes through the leftover's name.
        Put(Path(QStringLiteral("mavohist.lock")), QByteArray());
        QFile stale(Path(QStringLiteral("mavohist.lock")));
        QVERIFY(stale.open(QIODevice::ReadWrite));
        QVERIFY(stale.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    }
    if (kind.startsWith(QLatin1String("link to /"))) {
        QVERIFY(QFile::link(kind.mid(8), path));
    } else if (kind.startsWith(QLatin1String("link to "))) {
        QVERIFY(QFile::link(Outside(kind.mid(8)), path));
    } else if (kind == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(native.constData(), 0600), 0);
    } else if (kind == QLatin1String("socket")) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(fd >= 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        QVERIFY(size_t(native.size()) < sizeof address.sun_path);
        std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
        const int bound = ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address);
        ::close(fd);
        QCOMPARE(bound, 0);
    } else {
#ifndef Q_OS_LINUX
        QSKIP("device numbers as Linux has them");
#else
        // The numbers of /dev/zero, and of the first loop device.
        const bool character = kind == QLatin1String("character device");
        if (::mknod(native.constData(), (character ? S_IFCHR : S_IFBLK) | 0600,
                    character ? makedev(1, 5) : makedev(7, 0)) != 0)
            QSKIP("making a device node needs the right to");
#endif
    }
    const auto outside = Tree(m_outside);

    // No other copy holds the history: the lock is taken at the first try, without waiting for
    // what stands there to grow old.
    THistoryStore store(m_dataDir);
    store.SetLockTimeout(0);
    const auto loadError = ErrorOf([&] { store.LoadHistory(); });
    QVERIFY2(!loadError, qPrintable(loadError.value_or(QString())));
    QCOMPARE(store.Tests().size(), 3);
    store.AddTest(Test(9));
    const auto saveError = ErrorOf([&] { store.SaveHistory(); });
    QVERIFY2(!saveError, qPrintable(saveError.value_or(QString())));
    THistoryStore reader(m_dataDir);
    reader.LoadHistory();
    QCOMPARE(reader.Tests().size(), 4);

    const QFileInfo after(path);
    QVERIFY2(!after.isSymLink() && (!after.exists() || after.isFile()), qPrintable(name));
    QCOMPARE(Tree(m_outside), outside);
    QCOMPARE(Leftovers(m_dataDir), QStringList());
#endif
}

// A directory at the lock's place cannot be replaced: the learner is told once, and for the
// rest of the run the history is read and shown, but no save or deletion touches a file.
void TestHistoryPlanted::lockIsDirectory_data()
{
    QTest::addColumn<QString>("first"); // the operation that meets the directory first
    QTest::newRow("load") << QStringLiteral("load");
    QTest::newRow("save") << QStringLiteral("save");
    QTest::newRow("deletion") << QStringLiteral("deletion");
}

void TestHistoryPlanted::lockIsDirectory()
{
    QFETCH(QString, first);
    StoreThree(m_dataDir);
    Put(Path(QStringLiteral("mavohist.lock/inside.txt")), "someone's");
    const auto files = Tree(m_dataDir);

    THistoryStore store(m_dataDir);
    const auto run = [&](const QString &operation) {
        return ErrorOf([&] {
            if (operation == QLatin1String("load")) {
                store.LoadHistory();
            } else if (operation == QLatin1String("save")) {
                store.AddTest(Test(9));
                store.SaveHistory();
            } else {
                store.DeleteHistoryFiles();
            }
        });
    };
    const auto told = run(first);
    QVERIFY(told);
    QVERIFY2(told->contains(Quoted(Path(QStringLiteral("mavohist.lock")))), qPrintable(*told));
    QCOMPARE(Tree(m_dataDir), files);
    if (first == QLatin1String("load")) {
        QCOMPARE(store.Tests().size(), 3);
        QVERIFY(store.HistoryExists());
    }

    for (const QString &operation : {QStringLiteral("load"), QStringLiteral("save"), QStringLiteral("deletion"),
                                     QStringLiteral("load")}) {
        const auto again = run(operation);
        QVERIFY2(!again, qPrintable(operation + QLatin1String(": ") + again.value_or(QString())));
        QCOMPARE(Tree(m_dataDir), files);
    }
    QCOMPARE(store.Tests().size(), 3);

    // Next run, the directory gone: saved as always.
    QVERIFY(QDir(Path(QStringLiteral("mavohist.lock"))).removeRecursively());
    THistoryStore next(m_dataDir);
    next.LoadHistory();
    next.AddTest(Test(9));
    next.SaveHistory();
    THistoryStore reader(m_dataDir);
    reader.LoadHistory();
    QCOMPARE(reader.Tests().size(), 4);
}

// A save cut off half-way, with links planted where its files are: the load leaves them and
// everything they are in as it is and says so, naming each, and moves nothing in or out.
void TestHistoryPlanted::linksInCutOffSave_data()
{
    QTest::addColumn<QString>("cutOff");      // where the save stopped
    QTest::addColumn<QStringList>("planted"); // entries made links ("<staging>" is the folder's name)
    QTest::addColumn<QString>("target");      // where the links point, outside the data directory
    QTest::addColumn<bool>("failingSync");    // finishing the save fails, so that it is undone

    const QString committed = QStringLiteral("committed");
    QTest::newRow("the staging folder") << committed << QStringList{QStringLiteral("<staging>")}
                                        << QStringLiteral("staged") << false;
    QTest::newRow("old") << committed << QStringList{QStringLiteral("<staging>/old")} << QStringLiteral("folder")
                         << false;
    QTest::newRow("old, holding a summary file, and the finish fails")
        << committed << QStringList{QStringLiteral("<staging>/old")} << QStringLiteral("folder-with-summary") << true;
    QTest::newRow("a new file") << committed << QStringList{QStringLiteral("<staging>/mavohist.mav")}
                                << QStringLiteral("victim.mav") << false;
    QTest::newRow("two new files")
        << committed << QStringList{QStringLiteral("<staging>/ct3.mav"), QStringLiteral("<staging>/mavohist.mav")}
        << QStringLiteral("victim.mav") << false;
    QTest::newRow("a file in old, and the finish fails")
        << QStringLiteral("summary moved") << QStringList{QStringLiteral("<staging>/old/mavohist.mav")}
        << QStringLiteral("victim.mav") << true;
    QTest::newRow("the manifest") << committed << QStringList{QStringLiteral("<staging>/commit")}
                                  << QStringLiteral("commit") << false;
    QTest::newRow("single-folder layout: old")
        << QStringLiteral("single-folder layout") << QStringList{QStringLiteral("<staging>/old")}
        << QStringLiteral("folder-with-summary") << false;
    QTest::newRow("single-folder layout: a file in old")
        << QStringLiteral("single-folder layout") << QStringList{QStringLiteral("<staging>/old/mavohist.mav")}
        << QStringLiteral("victim.mav") << false;
}

void TestHistoryPlanted::linksInCutOffSave()
{
#ifndef Q_OS_UNIX
    QSKIP("links as Unix has them");
#else
    QFETCH(QString, cutOff);
    QFETCH(QStringList, planted);
    QFETCH(QString, target);
    QFETCH(bool, failingSync);
    const QString staging = CutOffSave(cutOff);
    QVERIFY(!staging.isEmpty());
    // Each planted entry is moved out to the target when there is nothing there yet (a whole
    // committed save, a valid manifest), otherwise dropped; a link to the target takes its place.
    for (QString &name : planted) {
        name.replace(QLatin1String("<staging>"), staging);
        const QString path = Path(name);
        if (QFileInfo::exists(path)) {
            if (!QFileInfo::exists(Outside(target)))
                QVERIFY(QFile::rename(path, Outside(target)));
            else if (QFileInfo(path).isDir())
                QVERIFY(QDir(path).removeRecursively());
            else
                QVERIFY(QFile::remove(path));
        }
        QVERIFY(QFile::link(Outside(target), path));
    }
    const auto files = Tree(m_dataDir);
    const auto outside = Tree(m_outside);

    THistoryStore store(m_dataDir);
    store.FaultHook = [&](THistoryOp op, const QString &) {
        return failingSync && op == THistoryOp::SyncDirectory ? EIO : 0;
    };
    const auto error = ErrorOf([&] { store.LoadHistory(); });
    QCOMPARE(Tree(m_outside), outside);
    QCOMPARE(Tree(m_dataDir), files);
    QVERIFY(error);
    for (const QString &name : planted)
        QVERIFY2(error->contains(Quoted(Path(name))), qPrintable(*error));

    // The test of this run is not written over a save that was neither finished nor undone.
    store.AddTest(Test(9));
    QVERIFY(ErrorOf([&] { store.SaveHistory(); }));
    QCOMPARE(Tree(m_dataDir), files);
    QCOMPARE(Tree(m_outside), outside);
    // Said again at the next load, once.
    store.FaultHook = {};
    const auto again = ErrorOf([&] { store.LoadHistory(); });
    QCOMPARE(again.value_or(QString()), *error);
    QCOMPARE(Tree(m_dataDir), files);

    // Once the links are gone, the next start finishes or drops what is left, as always.
    for (const QString &name : planted)
        QVERIFY(QFile::remove(Path(name)));
    THistoryStore next(m_dataDir);
    const auto nextError = ErrorOf([&] { next.LoadHistory(); });
    QVERIFY2(!nextError, qPrintable(nextError.value_or(QString())));
    QCOMPARE(Leftovers(m_dataDir), QStringList());
    QCOMPARE(Tree(m_outside), outside);
#endif
}

// A link put in place of the staging folder's "old" while a save runs, between making the
// folder and moving the first old file into it: the move fails instead of leaving the data
// directory, the save is undone, and what is left is named by the next load.
void TestHistoryPlanted::linkSwappedInDuringSave()
{
#ifndef Q_OS_UNIX
    QSKIP("links as Unix has them");
#else
    StoreThree(m_dataDir);
    const auto files = HistoryFilesIn(m_dataDir);
    const auto outside = Tree(m_outside);
    const QString summary = Path(QStringLiteral("mavohist.mav"));
    QString old;

    THistoryStore store(m_dataDir);
    store.LoadHistory();
    store.AddTest(Test(20, 3));
    store.FaultHook = [&](THistoryOp op, const QString &path) {
        if (op == THistoryOp::MakeDirectory && path.endsWith(QLatin1String("/old")))
            old = path;
        if (op == THistoryOp::Rename && path == summary && !old.isEmpty() && !QFileInfo(old).isSymLink()) {
            QDir(old).removeRecursively();
            QFile::link(Outside(QStringLiteral("folder")), old);
        }
        return 0;
    };
    const auto error = ErrorOf([&] { store.SaveHistory(); });
    QCOMPARE(Tree(m_outside), outside);
    QCOMPARE(HistoryFilesIn(m_dataDir), files);
    QVERIFY(QFileInfo(old).isSymLink());
    QVERIFY(error);
    QVERIFY2(error->startsWith(QStringLiteral("Не удалось заменить файл ") + Quoted(summary)), qPrintable(*error));

    THistoryStore next(m_dataDir);
    const auto told = ErrorOf([&] { next.LoadHistory(); });
    QVERIFY(told);
    QVERIFY2(told->contains(Quoted(old)), qPrintable(*told));
    QCOMPARE(next.Tests().size(), 3);
    QVERIFY(QFile::remove(old));
    next.LoadHistory();
    QCOMPARE(Leftovers(m_dataDir), QStringList());
    QCOMPARE(HistoryFilesIn(m_dataDir), files);
    QCOMPARE(Tree(m_outside), outside);
#endif
}

// The data directory reached through a linked parent folder is no entry inside it: a save cut
// off anywhere is finished as always, and saves and deletions work.
void TestHistoryPlanted::dataDirectoryThroughLinkedParent_data()
{
    QTest::addColumn<QString>("cutOff");
    QTest::newRow("committed") << QStringLiteral("committed");
    QTest::newRow("summary moved") << QStringLiteral("summary moved");
    QTest::newRow("before the cleanup") << QStringLiteral("cleanup");
}

void TestHistoryPlanted::dataDirectoryThroughLinkedParent()
{
#ifndef Q_OS_UNIX
    QSKIP("links as Unix has them");
#else
    QFETCH(QString, cutOff);
    // The same save, not cut off, elsewhere.
    const QString reference = m_temp->filePath(QStringLiteral("reference"));
    StoreThree(reference);
    {
        THistoryStore store(reference);
        store.LoadHistory();
        store.AddTest(Test(20, 3));
        store.SaveHistory();
    }
    const auto saved = HistoryFilesIn(reference);

    QVERIFY(QDir().mkpath(m_temp->filePath(QStringLiteral("real"))));
    QVERIFY(QFile::link(m_temp->filePath(QStringLiteral("real")), m_temp->filePath(QStringLiteral("linked"))));
    m_dataDir = m_temp->filePath(QStringLiteral("linked/MavoData"));
    QVERIFY(!CutOffSave(cutOff).isEmpty());

    THistoryStore store(m_dataDir);
    const auto error = ErrorOf([&] { store.LoadHistory(); });
    QVERIFY2(!error, qPrintable(error.value_or(QString())));
    QCOMPARE(HistoryFilesIn(m_dataDir), saved);
    QCOMPARE(Leftovers(m_dataDir), QStringList());
    QCOMPARE(store.Tests().size(), 4);

    store.AddTest(Test(21));
    store.SaveHistory();
    THistoryStore reader(m_dataDir);
    reader.LoadHistory();
    QCOMPARE(reader.Tests().size(), 5);
    store.DeleteHistoryFiles();
    QCOMPARE(HistoryFilesIn(m_dataDir), (QMap<QString, QByteArray>()));
    QCOMPARE(Leftovers(m_dataDir), QStringList());
#endif
}

QTEST_GUILESS_MAIN(TestHistoryPlanted)
#include "tst_history_planted.moc"

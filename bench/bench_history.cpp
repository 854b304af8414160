// The history store on a real disk: what the learner waits for when a test ends and when the
// history screen opens. Measured in one run, each operation several times, in a temporary
// data directory under the repository's build/ folder (or the folder given), never on a RAM
// disk (the file system is printed):
//  (a) LoadHistory of a stored history of ten tests (21 files): the anchor;
//  (b) LoadHistory and then SaveHistory with nothing new, as when the history screen opens on
//      an unchanged history: the save reads the files again and writes nothing;
//  (s) the real history screen shown: LoadHistory, then the screen shown and painted (its
//      show handler builds the tables and saves), offscreen;
//  (c) SaveHistory after an 11th test was added to ten stored ones: every record moves one
//      place, so all 21 files are written anew;
//  (d) SaveHistory after a 6th test was added to five stored ones: ct5.mav, crd5.mav and the
//      summary file are written.
// Each save goes through the staging folder, the manifest, the renames and the directory
// sync. Before every measured operation the file system is synced, so that no operation pays
// for the writes of the one before; the files read are in the page cache. Prints the median,
// minimum and maximum of each operation and the ratio of its median to that of (a).
// Usage: bench_history [runs] [parent folder]

#include "app/Application.h"
#include "core/Boxes.h"
#include "bench/BenchUtil.h"
#include "ui/Skin.h"
#include "screens/Start.h"
#include "screens/History.h"
#include "records/HistoryStore.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <vector>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

class TSilentBoxes : public IBoxes {
public:
    int AskYesNo(const QString &) override { return mrCancel; }
    void ShowMessage(const QString &) override {}
    void ShowError(const QString &message) override
    {
        std::fprintf(stderr, "bench_history: the program reported: %s\n", qPrintable(message));
        ++Errors;
    }
    int Errors = 0;
};

// Test number t: 20 answers over five categories and two cards; every test has tallies of its
// own, so that moving the records by one place changes every tally file.
TResultRecord Test(int t)
{
    TResultRecord record;
    record.StartedAt = 40407.375 + t;
    record.AnsweredCount = 20;
    record.CorrectCount = 17 + t % 4;
    record.Status = t % 4 == 3 ? 1 : 2;
    for (int c = 0; c < 5; ++c)
        record.CategoryResults.append({1 + (t + c) % 12, 4, 3 + (c + t) % 2});
    record.CardResults.append({1 + t, 12, 10});
    record.CardResults.append({21 + t, 8, 7});
    return record;
}

QVector<TResultRecord> Tests(int from, int count)
{
    QVector<TResultRecord> tests;
    for (int t = from; t < from + count; ++t)
        tests.append(Test(t));
    return tests;
}

// Flushes everything written to the file system of `dir`, so that the next measured operation
// does not wait for the writes of an earlier one.
void SyncFileSystem(const QString &dir)
{
#if defined(Q_OS_LINUX)
    const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::syncfs(fd);
        ::close(fd);
        return;
    }
    ::sync();
#elif defined(Q_OS_UNIX)
    (void)dir;
    ::sync();
#else
    (void)dir;
#endif
}

// A data directory holding exactly `records`, written by the store itself.
void Store(const QString &dir, const QVector<TResultRecord> &records)
{
    THistoryStore store(dir);
    store.DeleteHistoryFiles();
    for (const TResultRecord &record : records)
        store.AddTest(record);
    store.SaveHistory();
    THistoryStore check(dir);
    check.LoadHistory();
    if (check.Tests().size() != records.size())
        throw std::runtime_error("the stored history does not load back");
}

// Counts the files a store writes (its manifest among them).
void CountWrites(THistoryStore &store, int &writes)
{
    store.FaultHook = [&writes](THistoryOp operation, const QString &) {
        if (operation == THistoryOp::Write)
            ++writes;
        return 0;
    };
}

double Ms(const QElapsedTimer &timer) { return double(timer.nsecsElapsed()) / 1e6; }

struct TSeries {
    QString Name;
    std::vector<double> Ms;
};

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void Check(bool ok, const char *what)
{
    if (!ok)
        throw std::runtime_error(what);
}

} // namespace

int main(int argc, char **argv)
{
    Bench::ChooseOffscreen();
    QApplication qapp(argc, argv);
    Skin::Apply(qapp);
    const QStringList args = QCoreApplication::arguments();
    const int runs = args.size() > 1 ? std::max(1, args.at(1).toInt()) : 21;
    const QString parent = args.size() > 2 ? args.at(2) : QStringLiteral(MAVO_SOURCE_DIR "/build");
    QDir().mkpath(parent);
    QTemporaryDir temp(QDir(parent).filePath(QStringLiteral("bench_history-XXXXXX")));
    if (!temp.isValid()) {
        std::fprintf(stderr, "bench_history: cannot create a folder in %s\n", qPrintable(parent));
        return 1;
    }
    const QStorageInfo storage(temp.path());
    const QByteArray fileSystem = storage.fileSystemType();
    if (fileSystem == "tmpfs" || fileSystem == "ramfs")
        std::fprintf(stderr, "bench_history: %s is in memory (%s), not on a disk\n", qPrintable(temp.path()),
                     fileSystem.constData());

    const QString ten = temp.filePath(QStringLiteral("ten"));       // (a), (b), (s)
    const QString shifting = temp.filePath(QStringLiteral("shift")); // (c)
    TSeries load{QStringLiteral("(a) LoadHistory, 10 tests stored (21 files)"), {}};
    TSeries unchanged{QStringLiteral("(b) LoadHistory + SaveHistory, nothing new"), {}};
    TSeries screen{QStringLiteral("(s) history screen: LoadHistory, show, paint"), {}};
    TSeries shift{QStringLiteral("(c) SaveHistory, 11th test: 21 files written"), {}};
    TSeries append{QStringLiteral("(d) SaveHistory, 6th test: 3 files written"), {}};

    TSilentBoxes boxes;
    int writes = 0; // files written by the store being measured
    try {
        Store(ten, Tests(0, 10));
        Store(shifting, Tests(0, 10));

        // The program, started in a folder with an empty question bank, its history in `ten`.
        QFile(temp.filePath(QStringLiteral("examdata.xml"))).open(QIODevice::WriteOnly);
        TMavoApp app(boxes, TBankFolder(temp.path()), ten);
        app.Start();
        QApplication::processEvents();
        Check(boxes.Errors == 0 && app.History.Tests().size() == 10, "the program did not start");

        CountWrites(app.History, writes);
        QElapsedTimer timer;
        for (int i = 0; i < runs; ++i) {
            {
                SyncFileSystem(temp.path());
                THistoryStore store(ten);
                timer.start();
                store.LoadHistory();
                load.Ms.push_back(Ms(timer));
                Check(store.Tests().size() == 10, "(a) did not load ten tests");
            }
            {
                SyncFileSystem(temp.path());
                THistoryStore store(ten);
                writes = 0;
                CountWrites(store, writes);
                timer.start();
                store.LoadHistory();
                store.SaveHistory();
                unchanged.Ms.push_back(Ms(timer));
                Check(store.Tests().size() == 10 && writes == 0, "(b) wrote to the data directory");
            }
            {
                SyncFileSystem(temp.path());
                writes = 0;
                timer.start();
                app.History.LoadHistory();
                app.Move(app.StartForm, app.HistoryScreen());
                QApplication::processEvents();
                screen.Ms.push_back(Ms(timer));
                Check(boxes.Errors == 0 && writes == 0 && app.HistoryScreen()->isVisible()
                          && app.HistoryScreen()->Tables.CategoryTotals.size() > 0,
                      "(s) the history screen did not show the history");
                app.Move(app.HistoryScreen(), app.StartForm);
                QApplication::processEvents();
            }
            {
                THistoryStore store(shifting);
                store.LoadHistory();
                store.AddTest(Test(10 + i));
                writes = 0;
                CountWrites(store, writes);
                SyncFileSystem(temp.path());
                timer.start();
                store.SaveHistory();
                shift.Ms.push_back(Ms(timer));
                Check(store.Tests().size() == 10 && store.Tests().first().CardResults.first().Id == 2 + i
                          && writes == 21 + 1,
                      "(c) did not write all 21 files");
            }
            {
                // A folder of its own each time, so that every run adds the sixth test.
                const QString dir = temp.filePath(QStringLiteral("five-%1").arg(i));
                Store(dir, Tests(0, 5));
                THistoryStore store(dir);
                store.LoadHistory();
                store.AddTest(Test(5));
                writes = 0;
                CountWrites(store, writes);
                SyncFileSystem(temp.path());
                timer.start();
                store.SaveHistory();
                append.Ms.push_back(Ms(timer));
                Check(store.Tests().size() == 6 && writes == 3 + 1, "(d) did not write three files");
                QDir(dir).removeRecursively();
            }
        }
    } catch (const std::exception &error) {
        std::fprintf(stderr, "bench_history: %s\n", error.what());
        return 1;
    }
    QTextStream out(stdout);
    out << "data directory " << temp.path() << "\n"
        << "file system " << fileSystem << " on " << storage.device() << " (mounted at " << storage.rootPath()
        << "), " << runs << " runs of each operation, times in ms\n";
    const double anchor = Median(load.Ms);
    out << QStringLiteral("%1 %2 %3 %4 %5\n")
               .arg(QStringLiteral("operation"), -48)
               .arg(QStringLiteral("median"), 9)
               .arg(QStringLiteral("min"), 9)
               .arg(QStringLiteral("max"), 9)
               .arg(QStringLiteral("ratio to (a)"), 13);
    for (const TSeries *series : {&load, &unchanged, &screen, &shift, &append}) {
        const auto [min, max] = std::minmax_element(series->Ms.cbegin(), series->Ms.cend());
        const double median = Median(series->Ms);
        out << QStringLiteral("%1 %2 %3 %4 %5\n")
                   .arg(series->Name, -48)
                   .arg(median, 9, 'f', 3)
                   .arg(*min, 9, 'f', 3)
                   .arg(*max, 9, 'f', 3)
                   .arg(median / anchor, 13, 'f', 2);
    }
    out << "files written per save, manifest included: (b) and (s) 0, (c) 22, (d) 4\n";
    return 0;
}

// The record of answers on disk, with the real bank: 10,000 answers recorded over its
// questions, then recording one more answer (what each answer costs the testing screen) and
// reading the states with the open mistakes and the per-category counts (what opening the
// selection screen in the work on mistakes costs), each against showing one question, taken as
// decoding one of the bank's pictures with its file read. Also the keys of every question,
// which cover the pictures: with every picture read and hashed, and with the pictures' digests
// kept in the record. Prints median, minimum and maximum and the ratios of the medians. Needs
// ../shared/data/real-bank beside the repository.
//
// Then a big record, of an older version (1) as years of use with several banks leave it:
// --answers answers (5,000,000 by default) over --keys question keys (1,000,000), the bank's
// among them. Its upgrade and its clearing, each on a fresh copy (--big-runs times), against
// one plain pass over its answers; the first use with the bank after the upgrade; and the
// selection list filled over it, as the learner opens the knowledge check or the work on
// mistakes, against the same over the record of 10,000 answers. A quick run:
//   bench_record --answers 200000 --keys 40000
// The records are made in a temporary folder under --dir (the current folder by default: on
// disk, not in a memory file system) and removed at the end.

#include "bank/ExamBank.h"
#include "app/Application.h"
#include "screens/Start.h"
#include "core/Boxes.h"
#include "records/AnswerLog.h"
#include "records/AnswerRecord.h"
#include "screens/SelectMode.h"
#include "bench/BenchUtil.h"
#include "ui/Skin.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImageReader>
#include <QRandomGenerator>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace Bench;

namespace {

// Runs one statement on a connection of the benchmark's own; false, after saying why, on an
// error.
bool Exec(QSqlQuery &query, const QString &statement)
{
    if (query.exec(statement))
        return true;
    std::printf("%s: %s\n", qPrintable(statement.left(80)), qPrintable(query.lastError().text()));
    return false;
}

// A record of version 1 (no modes, keys of texts alone, no questions' table), as an older
// program left it: answers over keys, the bank's text keys among them, each answer to a key
// drawn at random, one in four wrong.
bool MakeVersion1(const QString &path, const TExamBank &bank, qint64 answers, qint64 keys, qsizetype &bankTextKeys)
{
    bool ok = false;
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench-make"));
        database.setDatabaseName(path);
        if (database.open()) {
            QSqlQuery query(database);
            QSet<QByteArray> seen;
            QVector<QByteArray> bankKeys;
            for (const TQuestion &question : bank.Questions) {
                const QByteArray key = TextKey(question);
                if (!seen.contains(key)) {
                    seen.insert(key);
                    bankKeys.append(key);
                }
            }
            ok = Exec(query, QStringLiteral("PRAGMA journal_mode=WAL")) && Exec(query, QStringLiteral("PRAGMA synchronous=OFF"))
                && Exec(query, QStringLiteral("CREATE TABLE answers(id INTEGER PRIMARY KEY, question BLOB NOT NULL,"
                                              " right INTEGER NOT NULL, answered_at INTEGER NOT NULL)"))
                && Exec(query, QStringLiteral("CREATE TEMP TABLE keys(n INTEGER PRIMARY KEY, k BLOB NOT NULL)"))
                && Exec(query, QStringLiteral("BEGIN"));
            ok = ok && query.prepare(QStringLiteral("INSERT INTO temp.keys(n, k) VALUES(?, ?)"));
            for (qsizetype i = 0; ok && i < bankKeys.size(); ++i) {
                query.bindValue(0, qint64(i));
                query.bindValue(1, bankKeys[i]);
                ok = query.exec();
            }
            bankTextKeys = bankKeys.size();
            const qint64 all = std::max<qint64>(keys, bankKeys.size());
            ok = ok
                && Exec(query, QStringLiteral("WITH RECURSIVE c(n) AS (SELECT %1 UNION ALL SELECT n + 1 FROM c WHERE n + 1 < %2)"
                                              " INSERT INTO temp.keys(n, k) SELECT n, randomblob(32) FROM c WHERE n < %2")
                                   .arg(bankKeys.size())
                                   .arg(all))
                // The key's subquery names the row's number, so that it is drawn again for each row.
                && Exec(query, QStringLiteral("WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < %1)"
                                              " INSERT INTO answers(question, right, answered_at)"
                                              " SELECT (SELECT k FROM temp.keys WHERE n = abs(random() % %2) + 0 * i),"
                                              " abs(random() % 4) <> 0, 1700000000000 + i * 60000 FROM c")
                                   .arg(answers)
                                   .arg(all))
                && Exec(query, QStringLiteral("PRAGMA user_version=1")) && Exec(query, QStringLiteral("COMMIT"))
                && Exec(query, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
            query.finish();
        }
        database.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench-make"));
    return ok;
}

// One plain pass over every answer of the record: the anchor of the work that reads them all.
double ScanMs(const QString &path)
{
    double ms = -1;
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench-scan"));
        database.setDatabaseName(path);
        if (database.open()) {
            QSqlQuery query(database);
            QElapsedTimer t;
            t.start();
            if (query.exec(QStringLiteral("SELECT MAX(answered_at), SUM(right) FROM answers")) && query.next())
                ms = t.nsecsElapsed() / 1e6;
            query.finish();
        }
        database.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench-scan"));
    return ms;
}

// A fresh copy of the file as the record of the folder, its side files gone.
bool CopyRecord(const QString &from, const QString &dir)
{
    QDir().mkpath(dir);
    const QString to = QDir(dir).filePath(TAnswerRecord::FileName());
    for (const char *suffix : {"", "-wal", "-shm"})
        QFile::remove(to + QLatin1String(suffix));
    return QFile::copy(from, to);
}

qint64 RecordBytes(const QString &dir)
{
    const QString path = QDir(dir).filePath(TAnswerRecord::FileName());
    return QFileInfo(path).size() + QFileInfo(path + QStringLiteral("-wal")).size();
}

// The selection screen of the real program over the record of that folder, opened once; then
// the list filled afresh, as the learner switches to the knowledge check (every category with
// the record's figures in its tool tip) or to the work on mistakes, painted.
struct TFill {
    TStats Check, Mistakes;
};
TFill FillTimes(const QString &real, const QString &dataDir, int runs)
{
    TSilentBoxes boxes;
    TMavoApp mavo(boxes, TBankFolder(real), dataDir);
    mavo.Start();
    TSelectModeForm *screen = mavo.SelectModeScreen();
    mavo.Move(mavo.StartForm, screen);
    QApplication::processEvents();
    std::vector<double> check, mistakes;
    for (int r = 0; r < runs; ++r) {
        screen->modeExamClick();
        QApplication::processEvents();
        QElapsedTimer t;
        t.start();
        screen->modeCheckClick();
        QApplication::processEvents();
        check.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        screen->modeMistakesClick();
        QApplication::processEvents();
        mistakes.push_back(t.nsecsElapsed() / 1e6);
    }
    return TFill{Stats(check), Stats(mistakes)};
}

} // namespace

int main(int argc, char **argv)
{
    Bench::ChooseOffscreen();
    QApplication qapp(argc, argv);
    Skin::Apply(qapp);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The record of answers: small and big, against their anchors."));
    parser.addHelpOption();
    const QCommandLineOption answersOption(QStringLiteral("answers"), QStringLiteral("Answers in the big record (5000000)."),
                                           QStringLiteral("count"), QStringLiteral("5000000"));
    const QCommandLineOption keysOption(QStringLiteral("keys"), QStringLiteral("Question keys in the big record (1000000)."),
                                        QStringLiteral("count"), QStringLiteral("1000000"));
    const QCommandLineOption bigRunsOption(QStringLiteral("big-runs"),
                                           QStringLiteral("Runs of the big record's upgrade and clearing (3)."),
                                           QStringLiteral("count"), QStringLiteral("3"));
    const QCommandLineOption dirOption(QStringLiteral("dir"), QStringLiteral("Folder for the records (the current one)."),
                                       QStringLiteral("folder"), QDir::currentPath());
    parser.addOptions({answersOption, keysOption, bigRunsOption, dirOption});
    parser.process(qapp);
    const qint64 bigAnswers = parser.value(answersOption).toLongLong();
    const qint64 bigKeys = parser.value(keysOption).toLongLong();
    const int bigRuns = std::max(1, parser.value(bigRunsOption).toInt());
    const QString base = parser.value(dirOption);
    if (bigAnswers <= 0 || bigKeys <= 0) {
        std::printf("--answers and --keys take a count above 0\n");
        return 2;
    }
    const QString real = Bench::RealBank();
    if (real.isEmpty())
        return 0;
    const TBankFolder folder(real);
    TExamBank bank;
    bank.LoadExamData(folder.BankFile());
    QStringList pictures, pictureFiles;
    for (const TQuestion &question : bank.Questions) {
        const QString path = folder.PictureFile(question.Id);
        pictureFiles << path;
        if (QFileInfo::exists(path))
            pictures << path;
    }
    if (bank.Questions.isEmpty() || pictures.isEmpty()) {
        std::printf("the real bank has no questions or no pictures: nothing to measure\n");
        return 0;
    }

    // On disk beside the build, not in a memory file system: fsync and the WAL as a learner has them.
    QTemporaryDir dir(base + QStringLiteral("/bench_record-XXXXXX"));
    const QVector<QByteArray> keys = QuestionKeys(bank, folder);  // made once, as the program keeps them with the bank
    QRandomGenerator random(2026);
    const int answers = 10000;
    {
        TAnswerRecord record(dir.path());
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < answers; ++i) {
            if (!record.Record(keys[random.bounded(int(keys.size()))], random.bounded(4) != 0,
                               TTestMode(1 + random.bounded(3)))) {
                std::printf("recording failed: %s\n", qPrintable(record.TakeProblem()));
                return 1;
            }
        }
        std::printf("%d answers over %d questions recorded in %.0f ms; file %lld KB\n", answers, int(keys.size()),
                    t.nsecsElapsed() / 1e6, QFileInfo(record.FilePath()).size() / 1024);
    }

    const int runs = 21;
    std::vector<double> one, selection, statesOnly, keysKept, decode;
    qsizetype open = 0;
    TAnswerRecord record(dir.path());
    record.PictureDigests(pictureFiles);  // opened once, as the program does on its first use, and the digests kept
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer t;
        t.start();
        record.Record(keys[random.bounded(int(keys.size()))], random.bounded(4) != 0, TTestMode::Mistakes);
        one.push_back(t.nsecsElapsed() / 1e6);

        t.restart();
        const QHash<QByteArray, TQuestionState> states = record.States();
        const QVector<qint32> mistakes = OpenMistakeQuestions(keys, states);
        const QVector<TCategoryProgress> progress = CategoryProgress(bank, keys, states);
        selection.push_back(t.nsecsElapsed() / 1e6);
        open = mistakes.size();
        if (progress.size() != bank.Categories.size())
            std::printf("per-category counts: %d of %d categories\n", int(progress.size()), int(bank.Categories.size()));

        t.restart();
        const QHash<QByteArray, TQuestionState> again = record.States();
        statesOnly.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        QuestionKeys(bank, record.PictureDigests(pictureFiles));
        keysKept.push_back(t.nsecsElapsed() / 1e6);

        decode.push_back(DecodeMs(pictures[r % pictures.size()]));
    }
    // Every picture read and hashed, as at the first use of a record that keeps no digests.
    std::vector<double> keysRead;
    for (int r = 0; r < 5; ++r) {
        QElapsedTimer t;
        t.start();
        QuestionKeys(bank, folder);
        keysRead.push_back(t.nsecsElapsed() / 1e6);
    }
    // The figures of the selection screen on the record's first use with the bank, as after
    // start-up: the file opened, the keys made with the kept digests, the states read.
    std::vector<double> firstUse;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer t;
        t.start();
        TAnswerLog log(bank, folder, dir.path());
        log.OpenMistakeQuestions();
        log.Progress();
        firstUse.push_back(t.nsecsElapsed() / 1e6);
    }
    // A first opening, as at the program's first use after start-up.
    std::vector<double> first;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer t;
        t.start();
        TAnswerRecord fresh(dir.path());
        const QHash<QByteArray, TQuestionState> states = fresh.States();
        OpenMistakeQuestions(keys, states);
        CategoryProgress(bank, keys, states);
        first.push_back(t.nsecsElapsed() / 1e6);
    }

    std::printf("record of answers, real bank (%d questions, %d categories), %d answers on disk, %lld open mistakes:\n",
                int(bank.Questions.size()), int(bank.Categories.size()), answers + runs, qlonglong(open));
    const TStats oneStats = Stats(one), selectionStats = Stats(selection), decodeStats = Stats(decode);
    Print("recording one more answer", oneStats, runs);
    Print("states + open mistakes + per-category counts", selectionStats, runs);
    Print("the same with the file opened first", Stats(first), runs);
    Print("  of which States() alone", Stats(statesOnly), runs);
    Print("the keys of every question, every picture read", Stats(keysRead), int(keysRead.size()));
    Print("the keys of every question, the digests kept", Stats(keysKept), runs);
    Print("first use with the bank: keys (digests kept) + figures", Stats(firstUse), runs);
    Print("showing one question: decoding its JPEG (QImageReader)", decodeStats, runs);
    std::printf("  ratio recording one answer / decoding (medians): %.2f\n", oneStats.median / decodeStats.median);
    std::printf("  ratio selection screen's figures / decoding (medians): %.2f\n", selectionStats.median / decodeStats.median);

    // The selection screen switched to the work on mistakes, as the learner sees it: the record
    // read, the list filled and the screen painted, in the real program over the same record.
    const TFill small = FillTimes(real, dir.path(), runs);
    Print("selection screen switched to the mistakes mode, painted", small.Mistakes, runs);
    std::printf("  ratio that screen / decoding (medians): %.2f\n", small.Mistakes.median / decodeStats.median);

    // The big record.
    QTemporaryDir big(base + QStringLiteral("/bench_record_big-XXXXXX"));
    const QString master = big.filePath(QStringLiteral("version1.sqlite"));
    const QString work = big.filePath(QStringLiteral("work")), cleared = big.filePath(QStringLiteral("cleared"));
    {
        QElapsedTimer t;
        t.start();
        qsizetype bankTextKeys = 0;
        if (!MakeVersion1(master, bank, bigAnswers, bigKeys, bankTextKeys))
            return 1;
        std::printf("\nbig record of version 1: %lld answers over %lld keys (the bank's %d text keys among them), "
                    "%lld MB, made in %.1f s\n",
                    qlonglong(bigAnswers), qlonglong(std::max<qint64>(bigKeys, bank.Questions.size())),
                    int(bankTextKeys), QFileInfo(master).size() / 1000000,
                    t.nsecsElapsed() / 1e9);
    }
    std::vector<double> scan, upgrade;
    for (int r = 0; r < bigRuns; ++r) {
        scan.push_back(ScanMs(master));
        if (!CopyRecord(master, work))
            return 1;
        TAnswerRecord record(work);
        QElapsedTimer t;
        t.start();
        record.FailRules();  // the first use: the file upgraded
        upgrade.push_back(t.nsecsElapsed() / 1e6);
        if (!record.Usable()) {
            std::printf("the upgrade failed: %s\n", qPrintable(record.TakeProblem()));
            return 1;
        }
    }
    const TStats scanStats = Stats(scan), upgradeStats = Stats(upgrade);
    Print("one plain pass over every answer (anchor)", scanStats, bigRuns);
    Print("upgrade of version 1 to 3", upgradeStats, bigRuns);
    std::printf("  ratio upgrade / pass (medians): %.1f\n", upgradeStats.median / scanStats.median);
    {
        QElapsedTimer t;
        t.start();
        TAnswerLog log(bank, folder, work);
        const QVector<TCategoryProgress> progress = log.Progress();
        std::printf("  first use with the bank after the upgrade (pictures read, the bank's text keys moved, figures):"
                    " %.0f ms, %d categories\n",
                    t.nsecsElapsed() / 1e6, int(progress.size()));
    }
    {
        // The figures as the selection screen read them before: every question's state.
        TAnswerRecord record(work);
        record.States(keys);  // opened
        std::vector<double> all;
        for (int r = 0; r < 3; ++r) {
            QElapsedTimer t;
            t.start();
            const QHash<QByteArray, TQuestionState> states = record.States();
            CategoryProgress(bank, keys, states);
            all.push_back(t.nsecsElapsed() / 1e6);
        }
        Print("every question's state read, then the figures (the old way)", Stats(all), 3);
        std::vector<double> bankOnly;
        for (int r = 0; r < runs; ++r) {
            QElapsedTimer t;
            t.start();
            CategoryProgress(bank, keys, record.States(keys));
            bankOnly.push_back(t.nsecsElapsed() / 1e6);
        }
        Print("the bank's questions' states looked up, then the figures", Stats(bankOnly), runs);
    }
    const TFill large = FillTimes(real, work, runs);
    std::printf("selection list filled and painted, %lld answers / %lld keys against 10,000 answers:\n",
                qlonglong(bigAnswers), qlonglong(bigKeys));
    Print("knowledge check (tool tips with the figures), big", large.Check, runs);
    Print("knowledge check, 10,000 answers (anchor)", small.Check, runs);
    std::printf("  ratio big / 10,000 (medians): %.2f\n", large.Check.median / small.Check.median);
    Print("work on mistakes, big", large.Mistakes, runs);
    Print("work on mistakes, 10,000 answers (anchor)", small.Mistakes, runs);
    std::printf("  ratio big / 10,000 (medians): %.2f\n", large.Mistakes.median / small.Mistakes.median);

    const QString upgraded = big.filePath(QStringLiteral("version3.sqlite"));
    if (!QFile::copy(QDir(work).filePath(TAnswerRecord::FileName()), upgraded))
        return 1;
    const qint64 sizeBefore = QFileInfo(upgraded).size();
    std::vector<double> clear;
    qint64 sizeAfter = 0;
    for (int r = 0; r < bigRuns; ++r) {
        if (!CopyRecord(upgraded, cleared))
            return 1;
        TAnswerRecord record(cleared);
        QElapsedTimer t;
        t.start();
        const bool ok = record.Clear();
        clear.push_back(t.nsecsElapsed() / 1e6);
        if (!ok) {
            std::printf("clearing failed: %s\n", qPrintable(record.TakeProblem()));
            return 1;
        }
        sizeAfter = RecordBytes(cleared);
    }
    const TStats clearStats = Stats(clear);
    Print("clearing the upgraded record", clearStats, bigRuns);
    std::printf("  ratio clearing / pass (medians): %.2f; the file %lld MB before, %lld KB after\n",
                clearStats.median / scanStats.median, sizeBefore / 1000000, sizeAfter / 1000);
    return 0;
}

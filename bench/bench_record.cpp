// The record of answers on disk, with the real bank: 10,000 answers recorded over its
// questions, then recording one more answer (what each answer costs the testing screen) and
// reading the states with the open mistakes and the per-category counts (what opening the
// selection screen in the work on mistakes costs), each against showing one question, taken as
// decoding one of the bank's pictures with its file read. Also the keys of every question,
// which cover the pictures: with every picture read and hashed, and with the pictures' digests
// kept in the record. Prints median, minimum and maximum and the ratios of the medians. Needs
// ../shared/data/real-bank beside the repository.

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
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImageReader>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Bench;

int main(int argc, char **argv)
{
    Bench::ChooseOffscreen();
    QApplication qapp(argc, argv);
    Skin::Apply(qapp);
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
    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/bench_record-XXXXXX"));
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
    {
        class TSilentBoxes : public IBoxes {
        public:
            int AskYesNo(const QString &) override { return mrCancel; }
            void ShowMessage(const QString &) override {}
            void ShowError(const QString &) override {}
        } boxes;
        TMavoApp mavo(boxes, TBankFolder(real), dir.path());
        mavo.Start();
        TSelectModeForm *screen = mavo.SelectModeScreen();
        mavo.Move(mavo.StartForm, screen);
        QApplication::processEvents();
        std::vector<double> switched;
        for (int r = 0; r < runs; ++r) {
            screen->modeCheckClick();
            QApplication::processEvents();
            QElapsedTimer t;
            t.start();
            screen->modeMistakesClick();
            QApplication::processEvents();
            switched.push_back(t.nsecsElapsed() / 1e6);
        }
        const TStats switchedStats = Stats(switched);
        Print("selection screen switched to the mistakes mode, painted", switchedStats, runs);
        std::printf("  ratio that screen / decoding (medians): %.2f\n", switchedStats.median / decodeStats.median);
    }
    return 0;
}

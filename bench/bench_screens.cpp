// The next question on the testing screen, with its picture, against decoding that picture
// alone: the learner reads question n - 1 for a moment, then question n is shown and painted.
// Prints median, minimum and maximum and the ratio of the medians. Needs
// ../shared/data/real-bank beside the repository. (Start-up is measured as whole processes by
// bench/startup.sh.)

#include "app/Application.h"
#include "core/Boxes.h"
#include "bench/BenchUtil.h"
#include "ui/Skin.h"
#include "screens/Start.h"
#include "screens/Testing.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QThread>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Bench;

namespace {
// Lets the event loop run for ms milliseconds, as while the learner reads the question.
void Read(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QApplication::processEvents();
        QThread::msleep(1);
    }
}

// Shows question n of the test and lets the screen paint it; the time of both.
double ShowMs(TMavoApp &app, int n)
{
    QElapsedTimer t;
    t.start();
    app.Run.CurrentQuestionNo = n;
    app.Run.ShowQuestion();
    QApplication::processEvents();
    return t.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    Bench::ChooseOffscreen();
    QApplication qapp(argc, argv);
    Skin::Apply(qapp);
    const QString real = Bench::RealBank();
    if (real.isEmpty())
        return 0;
    QTemporaryDir history;
    TSilentBoxes boxes;
    TMavoApp app(boxes, TBankFolder(real), history.path());
    app.Start();
    QVector<qint32> withPictures;
    QStringList paths;
    for (qint32 i = 0; i < app.Bank.Questions.size() && withPictures.size() < 20; ++i) {
        const QString path = app.Folder.PictureFile(app.Bank.Questions[i].Id);
        if (QFileInfo::exists(path)) {
            withPictures.append(i);
            paths << path;
        }
    }
    if (withPictures.size() < 20) {
        std::printf("the bank has fewer than 20 questions with pictures\n");
        return 0;
    }
    app.Plan.SessionQuestions = withPictures;
    app.Plan.TestMode = TTestMode::KnowledgeCheck;
    app.Move(app.StartForm, app.TestingScreen());
    QApplication::processEvents();

    // Each step: question n - 1 is on screen and read for 40 ms, then question n is shown.
    const int runs = 5;
    std::vector<double> next, cold, decode;
    for (int r = 0; r < runs; ++r) {
        for (int n = 2; n <= 20; ++n) {
            ShowMs(app, n - 1);
            Read(40);
            next.push_back(ShowMs(app, n));
            decode.push_back(DecodeMs(paths[n - 1]));
        }
    }
    // The same without the pause: the picture has no time to be read ahead.
    for (int r = 0; r < runs; ++r) {
        for (int n = 1; n <= 20; ++n)
            cold.push_back(ShowMs(app, n));
    }
    std::printf("next question with its picture, real bank, %d steps (offscreen):\n", int(next.size()));
    const TStats nextStats = Stats(next);
    const TStats decodeStats = Stats(decode);
    Print("next question shown and painted", nextStats, int(next.size()));
    Print("decoding its JPEG alone (QImageReader)", decodeStats, int(decode.size()));
    Print("a question shown with no time to read ahead", Stats(cold), int(cold.size()));
    std::printf("  ratio next question / decoding (medians): %.2f\n", nextStats.median / decodeStats.median);
    return 0;
}

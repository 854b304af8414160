// Start-up and the testing screen, measured in one run:
//  - start-up to the first shown window with the real question bank, against the same with an
//    empty bank;
//  - showing 20 questions with pictures in a row, against 20 questions without pictures.
// Prints medians and their ratios. Needs ../shared/data/real-bank beside the repository.

#include "app/Application.h"
#include "core/Boxes.h"
#include "ui/Skin.h"
#include "app/Start.h"
#include "testing/Testing.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {
class TSilentBoxes : public IBoxes {
public:
    int AskYesNo(const QString &) override { return mrCancel; }
    void ShowMessage(const QString &) override {}
    void ShowError(const QString &) override {}
};

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double MedianMs(int runs, const std::function<double()> &once)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i)
        times.push_back(once());
    return Median(times);
}

// Creates the program in `workDir` and measures until the start screen has been shown.
double StartUpMs(const QString &workDir, const QString &historyDir)
{
    QDir::setCurrent(workDir);
    TSilentBoxes boxes;
    QElapsedTimer t;
    t.start();
    TMavoApp app(boxes, historyDir);
    app.Start();
    QApplication::processEvents();
    const double ms = t.nsecsElapsed() / 1e6;
    return ms;
}

// Shows 20 questions of the list one after the other on the real testing screen.
double TwentyQuestionsMs(TMavoApp &app, const QVector<qint32> &questions)
{
    app.Plan.SessionQuestions = questions;
    app.Plan.TestMode = TTestMode::KnowledgeCheck;
    app.Move(app.StartForm, app.TestingScreen());
    QElapsedTimer t;
    t.start();
    for (int n = 1; n <= 20; ++n) {
        app.Run.CurrentQuestionNo = n;
        app.Run.ShowQuestion();
        QApplication::processEvents();
    }
    return t.nsecsElapsed() / 1e6;
}
} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    Skin::Apply(qapp);
    const QString real = QStringLiteral(MAVO_SHARED_DIR "/data/real-bank");
    if (!QFileInfo::exists(real + QStringLiteral("/examdata.xml"))) {
        std::printf("the real question bank is not at %s: nothing to measure\n", qPrintable(real));
        return 0;
    }
    QTemporaryDir history;
    QTemporaryDir empty;
    QFile(empty.path() + QStringLiteral("/examdata.xml")).open(QIODevice::WriteOnly);
    const int runs = 15;
    StartUpMs(real, history.path()); // warm the caches
    const double realMs = MedianMs(runs, [&] { return StartUpMs(real, history.path()); });
    const double emptyMs = MedianMs(runs, [&] { return StartUpMs(empty.path(), history.path()); });
    std::printf("start-up to the shown start screen: real bank %.1f ms, empty bank %.1f ms, ratio %.2f\n", realMs,
                emptyMs, realMs / emptyMs);

    QDir::setCurrent(real);
    TSilentBoxes boxes;
    TMavoApp app(boxes, history.path());
    app.Start();
    QVector<qint32> withPictures;
    QVector<qint32> without;
    for (qint32 i = 0; i < app.Bank.Questions.size(); ++i) {
        const bool has = QFileInfo::exists(QStringLiteral("pictures/%1.jpg").arg(app.Bank.Questions[i].Id));
        QVector<qint32> &list = has ? withPictures : without;
        if (list.size() < 20)
            list.append(i);
    }
    if (withPictures.size() < 20 || without.size() < 20) {
        std::printf("the bank has too few questions with or without pictures\n");
        return 0;
    }
    const double picMs = MedianMs(runs, [&] { return TwentyQuestionsMs(app, withPictures); });
    const double plainMs = MedianMs(runs, [&] { return TwentyQuestionsMs(app, without); });
    std::printf("20 questions shown in a row: with pictures %.1f ms (%.2f ms each), without %.1f ms, ratio %.2f\n",
                picMs, picMs / 20, plainMs, picMs / plainMs);
    return 0;
}

// The readiness over the real bank with 10,000 answers in the record: the memory of every
// question read back and the chance of passing computed under both rules (what the learning
// modes' window and mavoexam --progress do), against showing one question (decoding its JPEG,
// file read included), taking turns; also the memory made from all the answers the first time
// (as after an upgrade), and the fill of the learning modes' window. Prints median, minimum and
// maximum of each and the ratios of the medians. Needs ../shared/data/real-bank.

#include "bank/BankFolder.h"
#include "bank/ExamBank.h"
#include "bench/BenchUtil.h"
#include "core/Boxes.h"
#include "exam/Readiness.h"
#include "exam/Study.h"
#include "exam/TestPlan.h"
#include "records/AnswerRecord.h"
#include "screens/StudyModes.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

#include <cstdio>
#include <random>
#include <vector>

using namespace Bench;

namespace {
// 10,000 answers over 60 days, each right with a chance of 0.85, written in one transaction.
bool FillRecord(const QString &file, const QVector<QByteArray> &keys, qint64 nowMs)
{
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fill"));
        db.setDatabaseName(file);
        if (db.open()) {
            std::mt19937 rng(2026);
            QSqlQuery q(db);
            ok = q.exec(QStringLiteral("BEGIN"))
                && q.prepare(QStringLiteral("INSERT INTO answers(question, right, answered_at, mode) VALUES(?, ?, ?, 1)"));
            for (int i = 0; ok && i < 10000; ++i) {
                q.addBindValue(keys[int(rng() % keys.size())]);
                q.addBindValue(rng() % 100 < 85 ? 1 : 0);
                q.addBindValue(nowMs - qint64(10000 - i) * 518400); // 60 days, in order
                ok = q.exec();
            }
            ok = ok && q.exec(QStringLiteral("COMMIT"));
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fill"));
    return ok;
}
} // namespace

int main(int argc, char **argv)
{
    ChooseOffscreen();
    QApplication app(argc, argv);
    const QString real = Bench::RealBank();
    if (real.isEmpty())
        return 0;
    TExamBank bank;
    bank.LoadExamData(real + QStringLiteral("/examdata.xml"));
    const TBankFolder folder(real);
    const QStringList pictures = QDir(real + QStringLiteral("/pictures")).entryList({QStringLiteral("*.jpg")});
    if (pictures.isEmpty()) {
        std::printf("no pictures in %s/pictures: nothing to compare with\n", qPrintable(real));
        return 0;
    }
    const QVector<QByteArray> keys = QuestionKeys(bank, folder);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    constexpr int runs = 31;
    std::vector<double> first, read, summary, window, decode;
    int picture = 0;
    const auto showOne = [&] { decode.push_back(DecodeMs(real + QStringLiteral("/pictures/") + pictures[picture++ % pictures.size()])); };

    for (int r = 0; r < 5; ++r) {
        QTemporaryDir dir;
        TAnswerRecord record(dir.path());
        record.States(); // the file made
        if (!FillRecord(record.FilePath(), keys, now)) {
            std::printf("cannot fill the record\n");
            return 1;
        }
        QElapsedTimer t;
        t.start();
        const QHash<QByteArray, TQuestionMemory> memories = record.Memories(keys);
        first.push_back(t.nsecsElapsed() / 1e6);
        showOne();
        if (r > 0)
            continue;
        std::printf("the readiness over the real bank (%d questions), %d answers to %d of them:\n",
                    int(bank.Questions.size()), 10000, int(memories.size()));
        const Readiness::TModel model(bank); // as the program keeps it while the bank is loaded
        for (int i = 0; i < runs; ++i) {
            t.start();
            const QHash<QByteArray, TQuestionMemory> again = record.Memories(keys);
            read.push_back(t.nsecsElapsed() / 1e6);
            const Readiness::TSummary s = Readiness::Summarise(bank, model, keys, again, now);
            summary.push_back(t.nsecsElapsed() / 1e6);
            if (i == 0)
                std::printf("  %s (three errors); %.1f %% with added questions; %d due, %d open mistakes\n",
                            Readiness::PassText(s.PassThreeErrors).toUtf8().constData(), s.PassAddedQuestions * 100,
                            s.Due, s.OpenMistakes);
            showOne();
        }
        TStudy study(bank, [&keys]() -> const QVector<QByteArray> & { return keys; }, dir.path());
        study.SetMemories([&record](const QVector<QByteArray> &k) { return record.Memories(k); });
        TTestPlan plan;
        TSilentBoxes boxes;
        for (int i = 0; i < runs; ++i) {
            t.start();
            TStudyModesWindow w(bank, study, plan, {}, boxes, nullptr);
            window.push_back(t.nsecsElapsed() / 1e6);
            showOne();
        }
    }
    const TStats shown = Stats(decode);
    Print("showing one question: decoding its JPEG (QImageReader)", shown, int(decode.size()));
    const struct {
        const char *what;
        const std::vector<double> &times;
    } rows[] = {
        {"the memory made from the 10,000 answers (first use)", first},
        {"the memory of every question read back", read},
        {"the readiness: memory read back, both rules computed", summary},
        {"the learning modes' window filled", window},
    };
    for (const auto &row : rows) {
        const TStats s = Stats(row.times);
        Print(row.what, s, int(row.times.size()));
        std::printf("    ratio to showing one question (medians): %.3f\n", s.median / shown.median);
    }
    return 0;
}

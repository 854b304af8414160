// Finding questions as the learner types, over the real bank: each query's results against
// showing one question (decoding its JPEG with QImageReader, file read included), taking turns.
// Prints median, minimum and maximum of each and the ratio of the medians; also the folding of
// the bank's texts once, when the search is made. Needs ../shared/data/real-bank.

#include "bank/BankFolder.h"
#include "bank/ExamBank.h"
#include "bench/BenchUtil.h"
#include "exam/QuestionSearch.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>

#include <cstdio>
#include <vector>

using namespace Bench;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString real = Bench::RealBank();
    if (real.isEmpty())
        return 0;
    TExamBank bank;
    bank.LoadExamData(real + QStringLiteral("/examdata.xml"));
    const QStringList pictures = QDir(real + QStringLiteral("/pictures")).entryList({QStringLiteral("*.jpg")});
    if (pictures.isEmpty()) {
        std::printf("no pictures in %s/pictures: nothing to compare with\n", qPrintable(real));
        return 0;
    }
    constexpr int runs = 51;

    std::vector<double> make;
    for (int r = 0; r < 11; ++r) {
        QElapsedTimer t;
        t.start();
        const TQuestionSearch search(bank);
        make.push_back(t.nsecsElapsed() / 1e6);
    }
    const TQuestionSearch search(bank);
    // From the most results to none: one letter, a word, two words, a place, a ticket, nothing.
    const QStringList queries = {QStringLiteral("а"), QStringLiteral("Знак"), QStringLiteral("обгон"),
                                 QStringLiteral("жилой зоне"), QStringLiteral("ребёнка перевозить"),
                                 QStringLiteral("Билет 12 вопрос 5"), QStringLiteral("билет 40"),
                                 QStringLiteral("тротуар велосипедист пешеход ночь")};
    std::printf("finding questions over the real bank (%d questions), %d runs each:\n", int(bank.Questions.size()), runs);
    Print("the search made: every text folded", Stats(make), int(make.size()));
    std::vector<double> decode;
    for (const QString &query : queries) {
        std::vector<double> find;
        qsizetype hits = 0;
        for (int r = 0; r < runs; ++r) {
            QElapsedTimer t;
            t.start();
            hits = search.Find(query).size();
            find.push_back(t.nsecsElapsed() / 1e6);
            decode.push_back(DecodeMs(real + QStringLiteral("/pictures/") + pictures[r % pictures.size()]));
        }
        const QByteArray what = QStringLiteral("«%1»: %2 found").arg(query).arg(hits).toUtf8();
        const TStats stats = Stats(find);
        std::printf("  %s\n", what.constData());
        Print("  the results", stats, runs);
        std::printf("    ratio to showing one question (medians): %.3f\n", stats.median / Stats(decode).median);
    }
    Print("showing one question: decoding its JPEG (QImageReader)", Stats(decode), int(decode.size()));
    return 0;
}

// Saving and loading a full history: ten tests of 20 answers, each with a few category tallies
// and card tallies, in a temporary data directory. Prints the median time of each
// operation and their ratio.
// Usage: bench_history [runs]

#include "history/mavoHistory.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

QVector<TResultRecord> TenTests()
{
    QVector<TResultRecord> history;
    for (int t = 0; t < 10; ++t) {
        TResultRecord record;
        record.StartedAt = 40407.375 + t;
        record.AnsweredCount = 20;
        record.CorrectCount = 17 + t % 4;
        record.Status = t % 4 == 3 ? 1 : 2;
        // Twenty answers spread over five categories and two cards.
        for (int c = 0; c < 5; ++c)
            record.CategoryResults.append({1 + (t + c) % 12, 4, 3 + (c + t) % 2});
        record.CardResults.append({1 + t, 12, 10});
        record.CardResults.append({21 + t, 8, 7});
        history.append(record);
    }
    return history;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char **argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 201;
    QTemporaryDir temp;
    if (!temp.isValid())
        return 1;
    const QString dataDir = temp.filePath(QStringLiteral("MavoData"));
    const QVector<TResultRecord> history = TenTests();

    std::vector<double> saveMs, loadMs;
    qsizetype loaded = 0;
    try {
        for (int i = 0; i < runs; ++i) {
            THistoryStore store(dataDir);
            store.ResultHistory = history;
            QElapsedTimer timer;
            timer.start();
            store.SaveHistory();
            saveMs.push_back(double(timer.nsecsElapsed()) / 1e6);

            THistoryStore reader(dataDir);
            timer.restart();
            reader.LoadHistory();
            loadMs.push_back(double(timer.nsecsElapsed()) / 1e6);
            loaded = reader.ResultHistory.size();
        }
    } catch (const std::exception &error) {
        QTextStream(stderr) << "bench_history: " << error.what() << '\n';
        return 1;
    }

    QTextStream out(stdout);
    out << "history of " << loaded << " tests (21 files) in " << temp.path() << ", " << runs << " runs\n";
    out << "SaveHistory: median " << QString::number(Median(saveMs), 'f', 3) << " ms\n";
    out << "LoadHistory: median " << QString::number(Median(loadMs), 'f', 3) << " ms\n";
    // A save writes and flushes 21 files and replaces the old ones; a load only reads them.
    out << "save/load ratio " << QString::number(Median(saveMs) / Median(loadMs), 'f', 1) << "\n";
    return 0;
}

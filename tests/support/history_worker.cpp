// Stands in for a copy of the trainer in which a learner takes tests one after the other: each
// round loads the history, waits a moment (the test), adds one record and saves.
// Usage: history_worker DATA_DIR TAG TESTS
// Record i of worker TAG has StartedAt TAG * 1000 + i and one category tally {TAG, 20, i}.
//    or: history_worker DATA_DIR print
// loads the history as the trainer does at start-up (finishing or undoing a save that was cut
// off) and prints one line per record; exit status 1 when the load fails.

#include "core/Errors.h"
#include "records/HistoryStore.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QThread>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 3 && args[2] == QLatin1String("print")) {
        THistoryStore store(args[1]);
        try {
            store.LoadHistory();
        } catch (const TMavoError &error) {
            std::fprintf(stderr, "history_worker: %s\n", error.what());
            return 1;
        }
        const auto tallies = [](const QVector<TResultItem> &items) {
            QByteArray text;
            for (const TResultItem &item : items)
                text += ' ' + QByteArray::number(item.Id) + ':' + QByteArray::number(item.Correct) + '/'
                    + QByteArray::number(item.Answered);
            return text;
        };
        for (const TResultRecord &r : store.Tests())
            std::printf("%.17g %d %d %d |%s |%s\n", r.StartedAt, r.AnsweredCount, r.CorrectCount, r.Status,
                        tallies(r.CategoryResults).constData(), tallies(r.CardResults).constData());
        return 0;
    }
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: history_worker DATA_DIR TAG TESTS\n");
        return 2;
    }
    const int tag = args[2].toInt();
    const int tests = args[3].toInt();
    THistoryStore store(args[1]);
    try {
        for (int i = 0; i < tests; ++i) {
            store.LoadHistory();
            QThread::msleep(QRandomGenerator::global()->bounded(30));
            TResultRecord record;
            record.StartedAt = tag * 1000 + i;
            record.AnsweredCount = 20;
            record.CorrectCount = i;
            record.Status = 2;
            record.CategoryResults = {{tag, 20, i}};
            store.AddTest(record);
            store.SaveHistory();
        }
    } catch (const TMavoError &error) {
        std::fprintf(stderr, "history_worker %d: %s\n", tag, error.what());
        return 1;
    }
    return 0;
}

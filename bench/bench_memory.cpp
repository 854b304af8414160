// The memory kept as answers arrive, at scale: records of 10,000 (the anchor), 1,000,000 and
// 5,000,000 answers (--sizes) over the bank's 800 questions and, beyond 10,000, 1,000,000 other
// question keys (years of use with other banks), 85 % right, over two years. For each: one
// more answer recorded, wrong (what the box after a wrong answer waits for) and right (what the
// next question waits for), each advancing its question's memory by one review; the statistics
// window's figures (the readiness with its recalibration, the answers per day, the readiness
// kept per day); each 21 times in turn, median, minimum and maximum, and the ratio of the
// medians to the 10,000 record's. Then the readiness model of a bank of 800 questions (40
// tickets) and of 80,000 (4,000 tickets), 5 times each, and the ratio.
//   bench_memory [--sizes 10000,1000000,5000000] [--dir DIR]
// The records are made in a temporary folder under --dir (the current folder by default: on
// disk, not in a memory file system) and removed at the end.

#include "bank/ExamBank.h"
#include "bench/BenchUtil.h"
#include "exam/Readiness.h"
#include "exam/Study.h"
#include "records/AnswerRecord.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

using namespace Bench;

namespace {
constexpr qint64 Day = TAnswerRecord::MsPerDay;

TExamBank MakeBank(int tickets)
{
    TExamBank bank;
    for (int c = 0; c < tickets; ++c) {
        TCard card{c + 1, QStringLiteral("Билет %1").arg(c + 1), {}};
        for (int place = 0; place < 20; ++place) {
            TQuestion q;
            q.Id = c * 20 + place + 1;
            q.CardId = c + 1;
            q.CategoryId = q.Id % 26 + 1;
            card.QuestionIndexes.append(qint32(bank.Questions.size()));
            bank.Questions.append(q);
        }
        bank.Cards.append(card);
    }
    for (int t = 1; t <= 26; ++t)
        bank.Categories.append(TCategory{t, QStringLiteral("Тема %1").arg(t), {}});
    return bank;
}

QVector<QByteArray> Keys(qsizetype n)
{
    QVector<QByteArray> keys;
    for (qsizetype i = 0; i < n; ++i)
        keys << QByteArray::number(qlonglong(i)).leftJustified(32, '.');
    return keys;
}

bool Exec(QSqlQuery &query, const QString &statement)
{
    if (query.exec(statement))
        return true;
    std::printf("%s: %s\n", qPrintable(statement.left(80)), qPrintable(query.lastError().text()));
    return false;
}

// answers answers in time order over two years up to nowMs: over the bank's keys alone for the
// smallest record, else one in five to them and the rest to a million other keys. Written into
// the record's own file (made by the program, so of its own schema, its triggers counting), then
// the program's memory and counts made once from them, as an upgraded record has them.
bool Fill(TAnswerRecord &record, const QVector<QByteArray> &bankKeys, qint64 answers, qint64 nowMs)
{
    record.States(); // the file made
    bool ok = false;
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench-fill"));
        database.setDatabaseName(record.FilePath());
        if (database.open()) {
            QSqlQuery query(database);
            ok = Exec(query, QStringLiteral("PRAGMA synchronous=OFF"))
                && Exec(query, QStringLiteral("CREATE TEMP TABLE keys(n INTEGER PRIMARY KEY, k BLOB NOT NULL)"))
                && Exec(query, QStringLiteral("BEGIN")) && query.prepare(QStringLiteral("INSERT INTO temp.keys(n, k) VALUES(?, ?)"));
            for (qsizetype i = 0; ok && i < bankKeys.size(); ++i) {
                query.bindValue(0, qint64(i));
                query.bindValue(1, bankKeys[i]);
                ok = query.exec();
            }
            const bool others = answers > 10000;
            const qint64 step = 2 * 365 * Day / answers;
            ok = ok
                && (!others
                    || Exec(query, QStringLiteral("WITH RECURSIVE c(n) AS (SELECT %1 UNION ALL SELECT n + 1 FROM c WHERE n < %2)"
                                                  " INSERT INTO temp.keys(n, k) SELECT n, randomblob(32) FROM c")
                                       .arg(bankKeys.size())
                                       .arg(bankKeys.size() + 1000000 - 1)))
                && Exec(query, QStringLiteral("WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < %1)"
                                              " INSERT INTO answers(question, right, answered_at, mode)"
                                              " SELECT (SELECT k FROM temp.keys WHERE n = CASE WHEN %2 AND abs(random() % 5) <> 0"
                                              " THEN %3 + abs(random() % 1000000) ELSE abs(random() % %3) END + 0 * i),"
                                              " abs(random() % 100) < 85, %4 + i * %5, 1 FROM c")
                                   .arg(answers)
                                   .arg(others ? 1 : 0)
                                   .arg(bankKeys.size())
                                   .arg(nowMs - 2 * 365 * Day)
                                   .arg(step))
                // The counts as predictions made again from every answer on first use.
                && Exec(query, QStringLiteral("DELETE FROM recall_checks")) && Exec(query, QStringLiteral("COMMIT"))
                && Exec(query, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
            query.finish();
        }
        database.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench-fill"));
    if (!ok)
        return false;
    record.Memories(bankKeys);
    record.RecallChecks(nowMs / Day);
    return record.Usable();
}

struct TSizeFigures {
    TStats Wrong, Right, Statistics;
};
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption sizesOption(QStringLiteral("sizes"), QStringLiteral("Answers in each record, the anchor first."),
                                         QStringLiteral("N,N,…"), QStringLiteral("10000,1000000,5000000"));
    const QCommandLineOption dirOption(QStringLiteral("dir"), QStringLiteral("Where the records are made."),
                                       QStringLiteral("DIR"), QDir::currentPath());
    parser.addOptions({sizesOption, dirOption});
    parser.process(app);
    QVector<qint64> sizes;
    for (const QString &n : parser.value(sizesOption).split(QLatin1Char(',')))
        if (n.toLongLong() > 0)
            sizes << n.toLongLong();
    if (sizes.isEmpty())
        return 1;

    const TExamBank bank = MakeBank(40);
    const QVector<QByteArray> keys = Keys(bank.Questions.size());
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    constexpr int runs = 21;
    QVector<TSizeFigures> figures;
    for (const qint64 size : std::as_const(sizes)) {
        QTemporaryDir dir(parser.value(dirOption) + QStringLiteral("/bench_memory-XXXXXX"));
        TAnswerRecord record(dir.path());
        QElapsedTimer made;
        made.start();
        if (!Fill(record, keys, size, now)) {
            std::printf("cannot make the record of %lld answers: %s\n", qlonglong(size), qPrintable(record.TakeProblem()));
            return 1;
        }
        std::printf("record of %lld answers made and counted in %.1f s\n", qlonglong(size), made.elapsed() / 1000.0);
        TStudy study(bank, [&keys]() -> const QVector<QByteArray> & { return keys; }, dir.path());
        study.SetMemories([&record](const QVector<QByteArray> &k) { return record.Memories(k); });
        study.SetAnswersPerDay([&record](qint64 offset) { return record.AnswersPerDay(offset); });
        study.SetRecallChecks([&record](qint64 beforeDay) { return record.RecallChecks(beforeDay); });
        std::vector<double> wrong, right, statistics;
        for (int r = 0; r < runs; ++r) {
            const QDateTime at = QDateTime::fromMSecsSinceEpoch(now + r * 60000, Qt::UTC);
            QElapsedTimer t;
            t.start();
            record.Record(keys[(r * 37) % keys.size()], false, TTestMode::Exam, at);
            wrong.push_back(t.nsecsElapsed() / 1e6);
            t.restart();
            record.Record(keys[(r * 53 + 11) % keys.size()], true, TTestMode::Exam, at.addMSecs(20000));
            right.push_back(t.nsecsElapsed() / 1e6);
            t.restart();
            const TStudy::TStatistics s = study.Statistics(at.addMSecs(30000));
            statistics.push_back(t.nsecsElapsed() / 1e6);
            if (s.Days.isEmpty())
                std::printf("no answers per day\n");
        }
        figures.append(TSizeFigures{Stats(wrong), Stats(right), Stats(statistics)});
        const TSizeFigures &f = figures.last();
        const TSizeFigures &anchor = figures.first();
        std::printf("%lld answers:\n", qlonglong(size));
        Print("a wrong answer recorded (its memory advanced)", f.Wrong, runs);
        Print("a right answer recorded (its memory advanced)", f.Right, runs);
        Print("the statistics window's figures", f.Statistics, runs);
        if (figures.size() > 1)
            std::printf("  ratios to %lld answers (medians): wrong %.2f, right %.2f, statistics %.2f\n", qlonglong(sizes.first()),
                        f.Wrong.median / anchor.Wrong.median, f.Right.median / anchor.Right.median,
                        f.Statistics.median / anchor.Statistics.median);
        if (!record.TakeProblem().isEmpty())
            std::printf("the record had a problem\n");
    }

    std::vector<double> small, large;
    const TExamBank bank800 = MakeBank(40), bank80k = MakeBank(4000);
    for (int r = 0; r < 5; ++r) {
        QElapsedTimer t;
        t.start();
        const Readiness::TModel a(bank800);
        small.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        const Readiness::TModel b(bank80k);
        large.push_back(t.nsecsElapsed() / 1e6);
        if (a.Tickets().size() != 40 || b.Tickets().size() != 4000)
            std::printf("tickets missing\n");
    }
    std::printf("the readiness model:\n");
    Print("800 questions (40 tickets)", Stats(small), 5);
    Print("80,000 questions (4,000 tickets)", Stats(large), 5);
    std::printf("  ratio (medians): %.1f\n", Stats(large).median / Stats(small).median);
    return 0;
}

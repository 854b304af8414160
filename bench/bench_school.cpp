// The school's server with a big school on it: 1,000 learners with 5,000 answers each (5 million
// rows; another size: bench_school LEARNERS ANSWERS [RUNS]), on a throwaway cluster
// (scripts/pg-cluster). The rows are loaded by the administrator with INSERT … SELECT over
// generate_series while the progress trigger is off; the progress rows are then made in one
// INSERT … SELECT … GROUP BY (row for row what the trigger makes), the memory rows from them,
// and 30 tests per learner. Then, each several times after a run of each not counted, with
// median, minimum, maximum and the ratio of the medians (taking turns with its anchor, but the
// report's runs all before its anchor's, whose sorts of 5 million rows would slow the next run):
//   - the report of every learner as an instructor (SchoolReport::Learners, with the bank and
//     without), against the same counting figures straight from mavo.answers: what the report
//     would cost without the tables the server keeps summed up;
//   - one learner's portfolio: its figures (SchoolReport::Portfolio) against reading that
//     learner's answers one by one; the whole command (mavoexam-school portfolio … --pdf,
//     loading the bank included) against the tool's bare start (--version);
//   - sending 10,000 pending answers as a learner's login the way the trainer's sync does
//     (batches of 500 through mavo.send_answers, which says of each row whether it arrived;
//     the sender's rows of the run before removed first in both), against
//     libpq's COPY of the same rows as the administrator (COPY FROM is not allowed under
//     row-level security); the progress trigger runs for both.
// Then the tables' sizes, their indexes, and the plans of the report's and the portfolio's
// statements (EXPLAIN ANALYZE with BUFFERS, written by auto_explain into the server's log).
// Last, the report of every learner at 1,000, 10,000 and 50,000 learners of 100 questions seen
// each, in a database of its own, against psql counting the same rows (ScaleReports).
// Uses the real bank beside the repository when it is there, else the demo bank. Prints a line
// and ends with status 0 when PostgreSQL's server is not installed.

#include "bank/BankFolder.h"
#include "bank/ExamBank.h"
#include "bench/BenchUtil.h"
#include "records/AnswerRecord.h"
#include "school/SchoolAdmin.h"
#include "school/SchoolReport.h"
#include "school/SchoolSchema.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTimeZone>
#include <QUuid>

#include <libpq-fe.h>

#include <cstdio>
#include <functional>

using namespace Bench;

namespace {

// The throwaway server, stopped and removed when this goes.
class TCluster {
public:
    // 0: started; 77: PostgreSQL's server is not installed; else it would not start.
    int Start()
    {
        m_dir = QDir::temp().filePath(QStringLiteral("mavo-bench-")
                                      + QUuid::createUuid().toString(QUuid::Id128).left(12));
        QProcess process;
        process.start(QStringLiteral("bash"),
                      {QStringLiteral(MAVO_SOURCE_DIR "/scripts/pg-cluster"), QStringLiteral("start"), m_dir});
        process.waitForFinished(180000);
        if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
            std::printf("%s", process.readAllStandardError().constData());
            return process.exitCode() == 77 ? 77 : 1;
        }
        m_started = true;
        QFile env(m_dir + QStringLiteral("/env"));
        if (!env.open(QIODevice::ReadOnly))
            return 1;
        for (const QByteArray &line : env.readAll().split('\n')) {
            const qsizetype eq = line.indexOf('=');
            if (eq > 0)
                m_env.insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)));
        }
        return 0;
    }
    ~TCluster()
    {
        if (m_started)
            QProcess::execute(QStringLiteral("bash"),
                              {QStringLiteral(MAVO_SOURCE_DIR "/scripts/pg-cluster"), QStringLiteral("stop"), m_dir});
    }
    QString Env(const char *name) const { return m_env.value(QString::fromLatin1(name)); }
    QString ConnInfo(const QString &database) const
    {
        return QStringLiteral("host=%1 port=%2 dbname=%3").arg(Env("PGHOST"), Env("PGPORT"), database);
    }
    TSchoolLogin Admin(const QString &database = QStringLiteral("school")) const
    {
        return {ConnInfo(database), Env("PGUSER"), Env("PGPASSWORD")};
    }
    QString Log() const { return m_dir + QStringLiteral("/server.log"); }

private:
    QString m_dir;
    QHash<QString, QString> m_env;
    bool m_started = false;
};

bool Exec(QSqlDatabase &database, const QString &statement, const QVariantList &values = {})
{
    if (const TSchoolError error = School::Exec(database, statement, values)) {
        std::printf("statement failed: %s\n%s\n", qPrintable(statement.left(300)), qPrintable(error.Text()));
        return false;
    }
    return true;
}

QString Login(int learner)
{
    return QStringLiteral("l%1").arg(learner, 5, 10, QLatin1Char('0'));
}

// Runs `work` and `anchor` `runs` times each, in turns, after one run of each that is not
// counted (the first reads the tables from the disk); prints both and the ratio of the medians.
// apart: all of the work's runs first, then the anchor's, for an anchor whose big sorts and
// parallel workers would slow the run after them.
bool Compare(const char *what, const char *anchorWhat, int runs, const std::function<bool()> &work,
             const std::function<bool()> &anchor, bool apart = false)
{
    if (!work() || !anchor())
        return false;
    std::vector<double> a, b;
    const auto timed = [](const std::function<bool()> &f, std::vector<double> &into) {
        QElapsedTimer timer;
        timer.start();
        if (!f())
            return false;
        into.push_back(timer.nsecsElapsed() / 1e6);
        return true;
    };
    for (int r = 0; r < runs; ++r)
        if (!timed(work, a) || (!apart && !timed(anchor, b)))
            return false;
    for (int r = 0; apart && r < runs; ++r)
        if (!timed(anchor, b))
            return false;
    const TStats sa = Stats(a), sb = Stats(b);
    Print(what, sa, runs);
    Print(anchorWhat, sb, runs);
    std::printf("  %-52s %.3f\n\n", "ratio of medians", sa.median / sb.median);
    return true;
}

void PrintQuery(QSqlDatabase &database, const QString &statement)
{
    QSqlQuery query(database);
    if (!query.exec(statement)) {
        std::printf("  (%s)\n", qPrintable(query.lastError().text()));
        return;
    }
    while (query.next()) {
        QStringList cells;
        for (int c = 0; c < query.record().count(); ++c)
            cells << query.value(c).toString();
        std::printf("  %s\n", qPrintable(cells.join(QStringLiteral("  "))));
    }
}

// The rows of the sending, for a learner: fresh ids each time.
struct TPending {
    QStringList Ids, Questions, Rights, Times, Modes;
};

TPending Pending(const QVector<QByteArray> &keys, int count, qint64 nowMs)
{
    TPending p;
    QRandomGenerator random(2026);
    for (int i = 0; i < count; ++i) {
        p.Ids << QUuid::createUuid().toString(QUuid::WithoutBraces);
        p.Questions << QString::fromLatin1(keys[int(random.bounded(keys.size()))].toHex());
        p.Rights << (random.bounded(10) < 8 ? QStringLiteral("t") : QStringLiteral("f"));
        p.Times << QString::number(nowMs - qint64(count - i) * 7000);
        p.Modes << QStringLiteral("1");
    }
    return p;
}

QString Array(const QStringList &words)
{
    return QLatin1Char('{') + words.join(QLatin1Char(',')) + QLatin1Char('}');
}

// The report of every learner at 1,000, 10,000 and 50,000 learners, in a database of its own:
// each learner with 100 questions seen (progress and memory rows made straight, the summary rows
// by the server's triggers, as they would be from the learners' sending) and 10 tests. Against
// psql counting the same rows the report reads (a process, as the report's own is not).
bool ScaleReports(const TCluster &cluster, const SchoolReport::TReportBank &reportBank, int runs, qint64 nowMs)
{
    std::printf("the report of every learner at 1,000, 10,000 and 50,000 learners (100 questions seen each;"
                " targets: 1 s at 10,000, 3 s at 50,000)\n");
    {
        if (School::Open(QStringLiteral("scale-postgres"), cluster.Admin(QStringLiteral("postgres"))))
            return false;
        QSqlDatabase postgres = QSqlDatabase::database(QStringLiteral("scale-postgres"));
        const bool made = Exec(postgres, QStringLiteral("CREATE DATABASE scale"));
        postgres = QSqlDatabase();
        School::Close(QStringLiteral("scale-postgres"));
        if (!made)
            return false;
    }
    if (School::Open(QStringLiteral("scale-admin"), cluster.Admin(QStringLiteral("scale"))))
        return false;
    bool ok = true;
    {
        QSqlDatabase admin = QSqlDatabase::database(QStringLiteral("scale-admin"));
        QString password;
        QStringList hex;
        for (const QByteArray &key : reportBank.Distinct())
            hex << QString::fromLatin1(key.toHex());
        ok = !SchoolSchema::Init(admin)
            && !SchoolAdmin::AddInstructor(admin, QStringLiteral("scale.teacher"), QStringLiteral("Преподаватель"),
                                           password)
            && Exec(admin, QStringLiteral("SET work_mem = '256MB'"))
            && Exec(admin, QStringLiteral("CREATE TEMP TABLE bench_keys(n int PRIMARY KEY, q bytea NOT NULL)"))
            && Exec(admin,
                    QStringLiteral("INSERT INTO bench_keys SELECT k.n - 1, decode(k.h, 'hex')"
                                   " FROM unnest(?::text[]) WITH ORDINALITY AS k(h, n)"),
                    {Array(hex)});
        const TSchoolLogin teacherLogin{cluster.ConnInfo(QStringLiteral("scale")), QStringLiteral("scale.teacher"), password};
        ok = ok && !School::Open(QStringLiteral("scale-teacher"), teacherLogin);
        QSqlDatabase teacher = QSqlDatabase::database(QStringLiteral("scale-teacher"), false);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"PGHOST", "PGPORT", "PGUSER", "PGPASSWORD"})
            env.insert(QString::fromLatin1(name), cluster.Env(name));
        env.insert(QStringLiteral("PGDATABASE"), QStringLiteral("scale"));
        int loaded = 0;
        for (const int learners : {1000, 10000, 50000}) {
            if (!ok)
                break;
            QElapsedTimer load;
            load.start();
            const QString from = QString::number(loaded + 1), to = QString::number(learners);
            ok = Exec(admin,
                      QStringLiteral("INSERT INTO mavo.learners(login, full_name, group_name)"
                                     " SELECT 'l' || lpad(l::text, 5, '0'), 'Ученик ' || l, 'Группа ' || ((l - 1) / 50 + 1)"
                                     " FROM generate_series(%1, %2) l")
                          .arg(from, to))
                && Exec(admin,
                        QStringLiteral(
                            "INSERT INTO mavo.progress(learner, question, answers, right_answers, first_at, last_at,"
                            " last_right) SELECT 'l' || lpad(l::text, 5, '0'), k.q, 1 + (l + j) % 5,"
                            " (1 + (l + j) % 5) - (j % 3 = 0)::int, now() - interval '30 days',"
                            " now() - (j % 20) * interval '1 day', j % 3 <> 0"
                            " FROM generate_series(%1, %2) l, generate_series(1, 100) j"
                            " JOIN bench_keys k ON k.n = (j * 13) % %3 ON CONFLICT DO NOTHING")
                            .arg(from, to)
                            .arg(hex.size()))
                && Exec(admin,
                        QStringLiteral("INSERT INTO mavo.memory(learner, question, stability, difficulty, last_review,"
                                       " first_right, last_right, answers) SELECT learner, question,"
                                       " 0.5 + 2.5 * right_answers, 5, last_at, right_answers * 2 > answers, last_right,"
                                       " answers FROM mavo.progress WHERE learner BETWEEN 'l' || lpad('%1', 5, '0')"
                                       " AND 'l' || lpad('%2', 5, '0')")
                            .arg(from, to))
                && Exec(admin,
                        QStringLiteral("INSERT INTO mavo.tests(id, learner, started_at, finished_at, mode, status,"
                                       " answered, right_answers, card, category, device)"
                                       " SELECT gen_random_uuid(), 'l' || lpad(l::text, 5, '0'),"
                                       " now() - j * interval '2 days', now() - j * interval '2 days' + interval '15 minutes',"
                                       " 1 + j % 2, 1 + j % 3, 20, 18, 1 + j % 40, NULL, md5('device' || l)::uuid"
                                       " FROM generate_series(%1, %2) l, generate_series(1, 10) j")
                            .arg(from, to))
                && Exec(admin, QStringLiteral("VACUUM ANALYZE"));
            if (!ok)
                break;
            loaded = learners;
            std::printf("  %d learners loaded: %.1f s\n", learners, load.nsecsElapsed() / 1e9);
            const auto report = [&] {
                QVector<SchoolReport::TLearnerRow> rows;
                if (const TSchoolError error = SchoolReport::Learners(teacher, {}, &reportBank, nowMs, rows)) {
                    std::printf("%s\n", qPrintable(error.Text()));
                    return false;
                }
                return rows.size() == learners;
            };
            const auto counted = [&] {
                QProcess psql;
                psql.setProcessEnvironment(env);
                psql.start(cluster.Env("MAVO_PG_BIN") + QStringLiteral("/psql"),
                           {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-A"), QStringLiteral("-t"),
                            QStringLiteral("-c"),
                            QStringLiteral("SELECT (SELECT count(*) FROM mavo.learners), (SELECT count(*) FROM mavo.progress),"
                                           " (SELECT count(*) FROM mavo.tests), (SELECT count(*) FROM mavo.summary),"
                                           " (SELECT sum(octet_length(memories)) FROM mavo.summary)")});
                return psql.waitForFinished(120000) && psql.exitCode() == 0
                    && psql.readAllStandardOutput().startsWith(QByteArray::number(learners) + '|');
            };
            const QByteArray what = QStringLiteral("report of %1 learners, with the bank").arg(learners).toUtf8();
            ok = Compare(what.constData(), "anchor: psql counting the same rows", runs, report, counted, true);
        }
        teacher = QSqlDatabase();
        admin = QSqlDatabase();
    }
    School::Close(QStringLiteral("scale-teacher"));
    School::Close(QStringLiteral("scale-admin"));
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int learners = args.size() > 1 ? args[1].toInt() : 1000;
    const int answers = args.size() > 2 ? args[2].toInt() : 5000;
    const int runs = args.size() > 3 ? args[3].toInt() : 5;
    if (learners < 1 || answers < 10 || runs < 1) {
        std::printf("usage: bench_school [LEARNERS [ANSWERS [RUNS]]]   (1000 5000 5)\n");
        return 2;
    }
    TCluster cluster;
    if (const int started = cluster.Start()) {
        std::printf(started == 77 ? "PostgreSQL's server is not installed: nothing to measure\n"
                                  : "the throwaway server did not start: nothing measured\n");
        return started == 77 ? 0 : 1;
    }
    // The bank: the real one when it is there.
    QString bankDir = QStringLiteral(MAVO_SHARED_DATA "/real-bank");
    if (!QFileInfo::exists(bankDir + QStringLiteral("/examdata.xml")))
        bankDir = QStringLiteral(MAVO_SOURCE_DIR "/demo");
    TExamBank bank;
    const TBankFolder folder(bankDir);
    bank.LoadExamData(folder.BankFile());
    const QVector<QByteArray> keys = QuestionKeys(bank, folder);
    const SchoolReport::TReportBank reportBank(bank, keys);
    std::printf("school server benchmark: %d learners x %d answers = %lld answers; bank %s (%lld questions)\n\n",
                learners, answers, qint64(learners) * answers, qPrintable(bankDir), qint64(bank.Questions.size()));

    {
        if (School::Open(QStringLiteral("bench-postgres"), cluster.Admin(QStringLiteral("postgres"))))
            return 1;
        QSqlDatabase postgres = QSqlDatabase::database(QStringLiteral("bench-postgres"));
        const bool made = Exec(postgres, QStringLiteral("CREATE DATABASE school"));
        postgres = QSqlDatabase();
        School::Close(QStringLiteral("bench-postgres"));
        if (!made)
            return 1;
    }
    if (const TSchoolError error = School::Open(QStringLiteral("bench-admin"), cluster.Admin())) {
        std::printf("%s\n", qPrintable(error.Text()));
        return 1;
    }
    QSqlDatabase admin = QSqlDatabase::database(QStringLiteral("bench-admin"));
    if (const TSchoolError error = SchoolSchema::Init(admin)) {
        std::printf("%s\n", qPrintable(error.Text()));
        return 1;
    }

    // The load.
    QElapsedTimer load;
    load.start();
    QStringList hex;
    for (const QByteArray &key : reportBank.Distinct())
        hex << QString::fromLatin1(key.toHex());
    const int chunks = std::min(10, answers);
    bool ok = Exec(admin, QStringLiteral("SET work_mem = '256MB'"))
        && Exec(admin, QStringLiteral("SET maintenance_work_mem = '512MB'"))
        && Exec(admin, QStringLiteral("CREATE TEMP TABLE bench_keys(n int PRIMARY KEY, q bytea NOT NULL)"))
        && Exec(admin,
                QStringLiteral("INSERT INTO bench_keys SELECT k.n - 1, decode(k.h, 'hex')"
                               " FROM unnest(?::text[]) WITH ORDINALITY AS k(h, n)"),
                {Array(hex)})
        && Exec(admin,
                QStringLiteral("INSERT INTO mavo.learners(login, full_name, group_name)"
                               " SELECT 'l' || lpad(l::text, 5, '0'), 'Ученик ' || l, 'Группа ' || ((l - 1) / 50 + 1)"
                               " FROM generate_series(1, %1) l")
                    .arg(learners))
        && Exec(admin, QStringLiteral("ALTER TABLE mavo.answers DISABLE TRIGGER answer_to_progress"))
        && Exec(admin, QStringLiteral("SELECT setseed(0.2026)"));
    // Answers in the order they were given: every learner's first, then every learner's second…
    for (int c = 0; ok && c < chunks; ++c) {
        const int from = answers * c / chunks + 1, to = answers * (c + 1) / chunks;
        ok = Exec(
            admin,
            QStringLiteral(
                "INSERT INTO mavo.answers(id, learner, question, is_right, answered_at, mode, device)"
                " SELECT gen_random_uuid(), 'l' || lpad(s.l::text, 5, '0'), k.q, random() < 0.8,"
                " now() - interval '61 days' + (s.i::float8 / %3) * interval '60 days' + s.l * interval '1 second',"
                " 1 + s.i % 4, md5('device' || s.l)::uuid"
                " FROM (SELECT i, l, floor(random() * %4)::int AS n FROM generate_series(%1, %2) i,"
                " generate_series(1, %5) l) s JOIN bench_keys k ON k.n = s.n")
                .arg(from)
                .arg(to)
                .arg(answers)
                .arg(hex.size())
                .arg(learners));
        std::printf("  loaded answers %d to %d of each learner: %.1f s\n", from, to, load.nsecsElapsed() / 1e9);
        std::fflush(stdout);
    }
    ok = ok
        && Exec(
             admin,
             QStringLiteral(
                 "INSERT INTO mavo.progress(learner, question, answers, right_answers, first_at, last_at, last_right)"
                 " SELECT learner, question, count(*), count(*) FILTER (WHERE is_right), min(answered_at),"
                 " max(answered_at), (array_agg(is_right ORDER BY answered_at DESC))[1]"
                 " FROM mavo.answers GROUP BY learner, question"))
        && Exec(admin, QStringLiteral("ALTER TABLE mavo.answers ENABLE TRIGGER answer_to_progress"))
        && Exec(admin,
                QStringLiteral(
                    "INSERT INTO mavo.memory(learner, question, stability, difficulty, last_review, first_right,"
                    " last_right, answers) SELECT learner, question, 0.5 + 2.5 * right_answers, 5, last_at,"
                    " right_answers * 2 > answers, last_right, answers FROM mavo.progress"))
        && Exec(
             admin,
             QStringLiteral("INSERT INTO mavo.tests(id, learner, started_at, finished_at, mode, status, answered,"
                            " right_answers, card, category, device)"
                            " SELECT gen_random_uuid(), 'l' || lpad(l::text, 5, '0'), t.s, t.s + interval '15 minutes',"
                            " 1 + j % 2, (ARRAY[1, 1, 1, 2, 3, 6])[1 + floor(random() * 6)::int], 20, 18, 1 + j % 40,"
                            " NULL, md5('device' || l)::uuid FROM generate_series(1, %1) l, generate_series(1, 30) j,"
                            " LATERAL (SELECT now() - interval '60 days' + j * interval '2 days' AS s) t")
                 .arg(learners))
        && Exec(admin, QStringLiteral("VACUUM ANALYZE"));
    if (!ok)
        return 1;
    std::printf("  loaded, progress and memory made, vacuumed and analysed: %.1f s\n\n", load.nsecsElapsed() / 1e9);

    QString teacherPassword, senderPassword;
    if (SchoolAdmin::AddInstructor(admin, QStringLiteral("teacher"), QStringLiteral("Преподаватель"), teacherPassword)
        || SchoolAdmin::AddLearner(admin, QStringLiteral("sender"), QStringLiteral("Отправитель"), QString(),
                                   senderPassword))
        return 1;
    const TSchoolLogin teacherLogin{cluster.ConnInfo(QStringLiteral("school")), QStringLiteral("teacher"),
                                    teacherPassword};
    if (School::Open(QStringLiteral("bench-teacher"), teacherLogin)
        || School::Open(QStringLiteral("bench-sender"),
                        {cluster.ConnInfo(QStringLiteral("school")), QStringLiteral("sender"), senderPassword}))
        return 1;
    QSqlDatabase teacher = QSqlDatabase::database(QStringLiteral("bench-teacher"));
    QSqlDatabase sender = QSqlDatabase::database(QStringLiteral("bench-sender"));
    const qint64 nowMs = QDateTime::currentMSecsSinceEpoch();
    const qint64 offsetMs = qint64(QDateTime::currentDateTime().offsetFromUtc()) * 1000;

    // The report of every learner.
    std::printf("the report of every learner, as an instructor (target: 2 s)\n");
    const auto report = [&](const SchoolReport::TReportBank *with) {
        QVector<SchoolReport::TLearnerRow> rows;
        if (const TSchoolError error = SchoolReport::Learners(teacher, {}, with, nowMs, rows)) {
            std::printf("%s\n", qPrintable(error.Text()));
            return false;
        }
        return rows.size() == learners + 1; // and the sender
    };
    const auto fromAnswers = [&] {
        QSqlQuery query(teacher);
        query.setForwardOnly(true);
        if (!query.exec(QStringLiteral(
                "WITH a AS (SELECT learner, count(*) AS answers, count(*) FILTER (WHERE is_right) AS right_answers,"
                " count(DISTINCT question) AS seen, max(answered_at) AS last_at FROM mavo.answers GROUP BY learner),"
                " o AS (SELECT learner, count(*) FILTER (WHERE NOT is_right) AS open FROM (SELECT DISTINCT ON "
                "(learner, question)"
                " learner, question, is_right FROM mavo.answers ORDER BY learner, question, answered_at DESC) x GROUP "
                "BY learner)"
                " SELECT l.login, a.answers, a.right_answers, a.seen, o.open, a.last_at FROM mavo.learners l"
                " LEFT JOIN a ON a.learner = l.login LEFT JOIN o ON o.learner = l.login ORDER BY l.group_name, "
                "l.login"))) {
            std::printf("%s\n", qPrintable(query.lastError().text()));
            return false;
        }
        int rows = 0;
        while (query.next())
            ++rows;
        return rows == learners + 1; // and the sender
    };
    if (!Compare(
            "report with the bank (chance of passing included)", "anchor: the same counts from mavo.answers", runs,
            [&] { return report(&reportBank); }, fromAnswers, true)
        || !Compare(
            "report without a bank", "anchor: the same counts from mavo.answers", runs, [&] { return report(nullptr); },
            fromAnswers, true))
        return 1;

    // One learner's portfolio.
    std::printf("one learner's portfolio (target: 200 ms)\n");
    const QString chosen = Login((learners + 1) / 2);
    const auto portfolio = [&] {
        SchoolReport::TPortfolio p;
        if (const TSchoolError error = SchoolReport::Portfolio(teacher, chosen, &reportBank, nowMs, offsetMs, p)) {
            std::printf("%s\n", qPrintable(error.Text()));
            return false;
        }
        return p.Learner.Answers == answers;
    };
    const auto ownAnswers = [&] {
        QSqlQuery query(teacher);
        query.setForwardOnly(true);
        query.prepare(QStringLiteral(
            "SELECT id, question, is_right, answered_at, mode, device FROM mavo.answers WHERE learner = ?"));
        query.addBindValue(chosen);
        if (!query.exec())
            return false;
        int rows = 0;
        for (; query.next(); ++rows)
            for (int c = 0; c < 6; ++c)
                query.value(c);
        return rows == answers;
    };
    const QString pdf = QDir::temp().filePath(QStringLiteral("bench-school-portfolio.pdf"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGHOST"), cluster.Env("PGHOST"));
    env.insert(QStringLiteral("PGPORT"), cluster.Env("PGPORT"));
    env.insert(QStringLiteral("PGDATABASE"), QStringLiteral("school"));
    env.insert(QStringLiteral("PGUSER"), QStringLiteral("teacher"));
    env.insert(QStringLiteral("PGPASSWORD"), teacherPassword);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const auto tool = [&](const QStringList &words) {
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(MAVO_SCHOOL_TOOL), words);
        if (!process.waitForFinished(60000) || process.exitCode() != 0) {
            std::printf("mavoexam-school %s: %s\n", qPrintable(words.join(QLatin1Char(' '))),
                        process.readAllStandardError().constData());
            return false;
        }
        return true;
    };
    if (!Compare("portfolio's figures (SchoolReport::Portfolio)", "anchor: that learner's answers read one by one",
                 runs, portfolio, ownAnswers)
        || !Compare(
            "mavoexam-school portfolio … --pdf (a process)", "anchor: mavoexam-school --version", runs,
            [&] {
                return tool({QStringLiteral("portfolio"), chosen, QStringLiteral("--pdf"), pdf,
                             QStringLiteral("--bank"), bankDir});
            },
            [&] { return tool({QStringLiteral("--version")}); }))
        return 1;
    QFile::remove(pdf);

    // Sending 10,000 pending answers.
    std::printf("sending 10,000 answers\n");
    constexpr int Sent = 10000, Batch = 500;
    const QString device = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const auto send = [&] {
        const TPending p = Pending(keys, Sent, nowMs);
        QStringList devices;
        for (int i = 0; i < Batch; ++i)
            devices << device;
        // The sender's answers of the run before go first: a learner sends at most 50,000 a day.
        if (!Exec(admin, QStringLiteral("DELETE FROM mavo.answers WHERE learner = 'sender'")))
            return false;
        for (int from = 0; from < Sent; from += Batch) {
            QSqlQuery query(sender);
            query.setForwardOnly(true);
            query.prepare(QStringLiteral(
                "SELECT count(*) FILTER (WHERE state = 'held') FROM mavo.send_answers(?::uuid[],"
                " (SELECT array_agg(decode(h, 'hex') ORDER BY o) FROM unnest(?::text[]) WITH ORDINALITY AS k(h, o)),"
                " ?::boolean[], ?::bigint[], ?::smallint[], ?::uuid[])"));
            for (const QStringList *column : {&p.Ids, &p.Questions, &p.Rights, &p.Times, &p.Modes})
                query.addBindValue(Array(column->mid(from, Batch)));
            query.addBindValue(Array(devices));
            if (!query.exec() || !query.next() || query.value(0).toInt() != Batch) {
                std::printf("sending: %s\n", qPrintable(query.lastError().text()));
                return false;
            }
        }
        return true;
    };
    PGconn *copy = PQconnectdb(
        QStringLiteral("%1 user=%2 password=%3")
            .arg(cluster.ConnInfo(QStringLiteral("school")), cluster.Env("PGUSER"), cluster.Env("PGPASSWORD"))
            .toUtf8()
            .constData());
    if (PQstatus(copy) != CONNECTION_OK) {
        std::printf("libpq: %s\n", PQerrorMessage(copy));
        return 1;
    }
    const auto copyIn = [&] {
        if (!Exec(admin, QStringLiteral("DELETE FROM mavo.answers WHERE learner = 'sender'")))
            return false;
        const TPending p = Pending(keys, Sent, nowMs);
        QByteArray data;
        data.reserve(Sent * 200);
        for (int i = 0; i < Sent; ++i) {
            const QDateTime at = QDateTime::fromMSecsSinceEpoch(p.Times[i].toLongLong(), QTimeZone::utc());
            data += p.Ids[i].toLatin1() + "\tsender\t\\\\x" + p.Questions[i].toLatin1() + '\t' + p.Rights[i].toLatin1()
                + '\t' + at.toString(Qt::ISODateWithMs).toLatin1() + "\t1\t" + device.toLatin1() + '\n';
        }
        PGresult *started = PQexec(
            copy, "COPY mavo.answers(id, learner, question, is_right, answered_at, mode, device) FROM STDIN");
        const bool copying = PQresultStatus(started) == PGRES_COPY_IN;
        PQclear(started);
        if (!copying || PQputCopyData(copy, data.constData(), int(data.size())) != 1
            || PQputCopyEnd(copy, nullptr) != 1) {
            std::printf("COPY: %s\n", PQerrorMessage(copy));
            return false;
        }
        PGresult *done = PQgetResult(copy);
        const bool copied = PQresultStatus(done) == PGRES_COMMAND_OK
            && QByteArray(PQcmdTuples(done)) == QByteArray::number(Sent);
        if (!copied)
            std::printf("COPY: %s\n", PQresultErrorMessage(done));
        PQclear(done);
        while (PGresult *rest = PQgetResult(copy))
            PQclear(rest);
        return copied;
    };
    const bool sentOk = Compare("mavo.send_answers, 20 batches of 500, as the learner",
                                "anchor: libpq COPY of the same 10,000 rows (admin)", runs, send, copyIn);
    PQfinish(copy);
    if (!sentOk)
        return 1;

    // What the tables hold, their indexes, and the plans.
    std::printf("tables (rows, size with indexes)\n");
    PrintQuery(admin,
               QStringLiteral("SELECT c.relname, c.reltuples::bigint, pg_size_pretty(pg_total_relation_size(c.oid))"
                              " FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace"
                              " WHERE n.nspname = 'mavo' AND c.relkind = 'r' ORDER BY c.relname"));
    std::printf("\nindexes\n");
    PrintQuery(
        admin,
        QStringLiteral("SELECT indexname, pg_size_pretty(pg_relation_size(format('mavo.%I', indexname)::regclass)),"
                       " indexdef FROM pg_indexes WHERE schemaname = 'mavo' ORDER BY tablename, indexname"));
    std::printf("\nplans of the report (with the bank) and of the portfolio, by auto_explain\n");
    QFile log(cluster.Log());
    const qint64 logFrom = log.size();
    ok = Exec(admin, QStringLiteral("LOAD 'auto_explain'"))
        && Exec(admin, QStringLiteral("SET auto_explain.log_min_duration = 0"))
        && Exec(admin, QStringLiteral("SET auto_explain.log_analyze = on"))
        && Exec(admin, QStringLiteral("SET auto_explain.log_buffers = on"))
        && Exec(admin, QStringLiteral("SET auto_explain.log_timing = on"));
    if (ok) {
        QVector<SchoolReport::TLearnerRow> rows;
        SchoolReport::TPortfolio p;
        SchoolReport::Learners(admin, {}, &reportBank, nowMs, rows);
        SchoolReport::Portfolio(admin, chosen, &reportBank, nowMs, offsetMs, p);
        Exec(admin, QStringLiteral("SET auto_explain.log_min_duration = -1"));
        if (log.open(QIODevice::ReadOnly) && log.seek(logFrom)) {
            // The plans, without the statements' texts (the key array is long).
            for (const QByteArray &line : log.readAll().split('\n')) {
                const qsizetype plan = line.indexOf("plan:");
                if (line.contains("Query Text:"))
                    continue;
                std::printf("%s\n", (plan >= 0 ? line.mid(plan) : line).left(220).constData());
            }
        }
    }
    teacher = QSqlDatabase();
    sender = QSqlDatabase();
    admin = QSqlDatabase();
    School::Close(QStringLiteral("bench-teacher"));
    School::Close(QStringLiteral("bench-sender"));
    School::Close(QStringLiteral("bench-admin"));
    std::printf("\n");
    return ScaleReports(cluster, reportBank, runs, nowMs) ? 0 : 1;
}

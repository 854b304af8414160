// The school edition against a real PostgreSQL server (a throwaway cluster): who may read and
// write what, logins and certificates refused with clear words, and the sending of a learner's
// answers — exactly once, whatever is cut off, and merged in the order they were given when two
// computers answer for one login.

#include "records/AnswerRecord.h"
#include "records/SchoolOutbox.h"
#include "school/SchoolAdmin.h"
#include "school/SchoolSync.h"
#include "support/PgCluster.h"

#include <QSignalSpy>
#include <QUuid>

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QtTest>

#include <chrono>
#include <future>

namespace {

const QDateTime Morning = QDateTime(QDate(2026, 12, 1), QTime(9, 0), QTimeZone::utc());

QByteArray Key(int n)
{
    QByteArray key(32, '\0');
    key[0] = char(n & 0xff);
    key[1] = char((n >> 8) & 0xff);
    return key;
}

// A connection for one statement or a few, closed when it goes.
class TConnection {
public:
    TConnection(const TSchoolLogin &login) : m_name(QStringLiteral("tst-%1").arg(++Count))
    {
        Error = School::Open(m_name, login);
    }
    ~TConnection() { School::Close(m_name); }
    QSqlDatabase Database() const { return QSqlDatabase::database(m_name, false); }
    // The number of the statement's first column, or -1 on an error.
    qint64 Number(const QString &statement) const
    {
        QSqlQuery query(Database());
        if (!query.exec(statement) || !query.next())
            return -1;
        return query.value(0).toLongLong();
    }
    TSchoolError Error;

private:
    static inline int Count = 0;
    QString m_name;
};

void RecordAnswers(const QString &dir, int count, int firstKey = 0, bool right = true, QDateTime when = Morning)
{
    TAnswerRecord record(dir);
    record.SetSchool(true);
    for (int i = 0; i < count; ++i)
        QVERIFY(record.Record(Key(firstKey + i), right, TTestMode::KnowledgeCheck, when.addSecs(i)));
}

} // namespace

class TestSchoolServer : public QObject {
    Q_OBJECT

    std::unique_ptr<TPgCluster> m_cluster;
    QString m_passwordA, m_passwordB;

    qint64 ServerAnswers(const QString &learner)
    {
        TConnection admin(m_cluster->Admin());
        return admin.Number(QStringLiteral("SELECT count(*) FROM mavo.answers WHERE learner = '%1'").arg(learner));
    }

private slots:
    void initTestCase()
    {
        m_cluster = std::make_unique<TPgCluster>();
        if (!m_cluster->Usable())
            QSKIP(qPrintable(QStringLiteral("no PostgreSQL server for the school's tests: ") + m_cluster->Why()));
        m_passwordA = m_cluster->AddLearner(QStringLiteral("anna"), QStringLiteral("Анна Иванова"), QStringLiteral("А-1"));
        m_passwordB = m_cluster->AddLearner(QStringLiteral("boris"), QStringLiteral("Борис Петров"), QStringLiteral("А-1"));
        QVERIFY(!m_passwordA.isEmpty() && !m_passwordB.isEmpty());
        // Boris has an answer and a test of his own on the server.
        QTemporaryDir dir;
        RecordAnswers(dir.path(), 3, 500);
        QVERIFY(!TSchoolSync::RunOnce(dir.path(), m_cluster->As(QStringLiteral("boris"), m_passwordB)));
        QCOMPARE(ServerAnswers(QStringLiteral("boris")), 3);
    }

    // What a learner's login may not do to another's rows or to the school's tables.
    void learnerIsFencedIn_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<int>("rowsSeen"); // -1: the statement must fail
        QTest::newRow("read another's answers") << "SELECT count(*) FROM mavo.answers WHERE learner = 'boris'" << 0;
        QTest::newRow("read another's tests") << "SELECT count(*) FROM mavo.tests WHERE learner = 'boris'" << 0;
        QTest::newRow("read another's progress") << "SELECT count(*) FROM mavo.progress WHERE learner = 'boris'" << 0;
        QTest::newRow("insert as another")
            << "INSERT INTO mavo.answers(id, learner, question, is_right, answered_at, mode, device) VALUES"
               " (gen_random_uuid(), 'boris', decode(repeat('00', 32), 'hex'), true, now(), 1, gen_random_uuid())"
            << -1;
        QTest::newRow("update own answers") << "UPDATE mavo.answers SET is_right = true" << -1;
        QTest::newRow("delete own answers") << "DELETE FROM mavo.answers" << -1;
        QTest::newRow("delete another's tests") << "DELETE FROM mavo.tests WHERE learner = 'boris'" << -1;
        QTest::newRow("read the learners' names") << "SELECT count(*) FROM mavo.learners" << -1;
        QTest::newRow("read the instructors") << "SELECT count(*) FROM mavo.instructors" << -1;
        QTest::newRow("write progress") << "DELETE FROM mavo.progress" << -1;
        QTest::newRow("grant himself the instructors' role") << "GRANT mavo_instructors TO anna" << -1;
        QTest::newRow("become an instructor") << "SET ROLE mavo_instructors" << -1;
        QTest::newRow("give himself rights") << "ALTER ROLE anna CREATEROLE" << -1;
        QTest::newRow("change another's password") << "ALTER ROLE boris PASSWORD 'x'" << -1;
        QTest::newRow("make a table") << "CREATE TABLE mavo.mine(x int)" << -1;
        QTest::newRow("change another's memory") << "UPDATE mavo.memory SET stability = 1 WHERE learner = 'boris'" << 0;
    }
    void learnerIsFencedIn()
    {
        QFETCH(QString, statement);
        QFETCH(int, rowsSeen);
        TConnection anna(m_cluster->As(QStringLiteral("anna"), m_passwordA));
        QVERIFY2(!anna.Error, qPrintable(anna.Error.Text()));
        QSqlQuery query(anna.Database());
        const bool ran = query.exec(statement);
        if (rowsSeen < 0) {
            QVERIFY2(!ran, qPrintable(statement));
            QCOMPARE(School::Classify(query.lastError()).Failure, TSchoolFailure::Refused);
        } else {
            QVERIFY2(ran, qPrintable(query.lastError().text()));
            QCOMPARE(query.isSelect() ? (query.next() ? query.value(0).toInt() : -1) : query.numRowsAffected(), rowsSeen);
        }
        // Boris's rows are all still there.
        QCOMPARE(ServerAnswers(QStringLiteral("boris")), 3);
    }

    // A wrong password, a closed login and a certificate that does not name the host are
    // refused, each with its own words; the right certificate is taken over TLS, which is
    // checked over the network even when the connection string does not ask for it.
    void loginsAndCertificates_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("rightPassword");
        QTest::addColumn<bool>("sslModeGiven");
        QTest::addColumn<int>("failure");
        QTest::newRow("socket, right") << "" << "anna" << true << false << int(TSchoolFailure::None);
        QTest::newRow("socket, wrong password") << "" << "anna" << false << false << int(TSchoolFailure::BadLogin);
        QTest::newRow("no such login") << "" << "nobody" << false << false << int(TSchoolFailure::BadLogin);
        QTest::newRow("TLS, host matches") << "localhost" << "anna" << true << true << int(TSchoolFailure::None);
        QTest::newRow("TLS, wrong password") << "localhost" << "anna" << false << true << int(TSchoolFailure::BadLogin);
        QTest::newRow("TLS, host does not match") << "127.0.0.1" << "anna" << true << true
                                                  << int(TSchoolFailure::Certificate);
        QTest::newRow("no sslmode, host matches") << "localhost" << "anna" << true << false << int(TSchoolFailure::None);
        QTest::newRow("no sslmode, host does not match") << "127.0.0.1" << "anna" << true << false
                                                         << int(TSchoolFailure::Certificate);
    }
    void loginsAndCertificates()
    {
        QFETCH(QString, host);
        QFETCH(QString, user);
        QFETCH(bool, rightPassword);
        QFETCH(bool, sslModeGiven);
        QFETCH(int, failure);
        const QString password = rightPassword ? m_passwordA : QStringLiteral("wrong-password");
        TSchoolLogin login = host.isEmpty() ? m_cluster->As(user, password) : m_cluster->OverTls(host, user, password);
        if (!sslModeGiven)
            login.ConnInfo.remove(QStringLiteral(" sslmode=verify-full"));
        const TSchoolError error = TSchoolSync::CheckLogin(login);
        QCOMPARE(int(error.Failure), failure);
        if (error)
            QVERIFY(!error.Words.isEmpty() && !error.Words.contains(QLatin1String("FATAL")));
    }

    void closedLoginIsRefusedAndKeepsItsRows()
    {
        const QString password = m_cluster->AddLearner(QStringLiteral("vera"), QStringLiteral("Вера"));
        QTemporaryDir dir;
        RecordAnswers(dir.path(), 2);
        QVERIFY(!TSchoolSync::RunOnce(dir.path(), m_cluster->As(QStringLiteral("vera"), password)));
        QVERIFY(m_cluster->Sql(QStringLiteral("SELECT 1"))); // the administrator still gets in
        {
            TConnection admin(m_cluster->Admin());
            QSqlDatabase database = admin.Database();
            QVERIFY(!SchoolAdmin::Deactivate(database, QStringLiteral("vera")));
        }
        QCOMPARE(TSchoolSync::CheckLogin(m_cluster->As(QStringLiteral("vera"), password)).Failure, TSchoolFailure::BadLogin);
        QCOMPARE(ServerAnswers(QStringLiteral("vera")), 2);
    }

    // Every answer and test arrives once, however often the sending runs; the progress row
    // follows the last answer by time.
    void sendsEachAnswerOnce()
    {
        QTemporaryDir dir;
        const TSchoolLogin anna = m_cluster->As(QStringLiteral("anna"), m_passwordA);
        RecordAnswers(dir.path(), 1203, 1000); // more than two batches
        {
            TAnswerRecord record(dir.path());
            record.SetSchool(true);
            TSchoolTest test;
            test.StartedMs = Morning.toMSecsSinceEpoch();
            test.FinishedMs = test.StartedMs + 600000;
            test.Mode = 2;
            test.Status = 1;
            test.Answered = 20;
            test.Right = 19;
            test.Card = 7;
            QVERIFY(record.RecordTest(test));
        }
        const qint64 before = ServerAnswers(QStringLiteral("anna"));
        int sent = -1;
        QVERIFY(!TSchoolSync::RunOnce(dir.path(), anna, &sent));
        QCOMPARE(sent, 1203);
        QVERIFY(!TSchoolSync::RunOnce(dir.path(), anna, &sent));
        QCOMPARE(sent, 0);
        QCOMPARE(ServerAnswers(QStringLiteral("anna")), before + 1203);
        TConnection admin(m_cluster->Admin());
        QCOMPARE(admin.Number(QStringLiteral("SELECT count(*) FROM mavo.tests WHERE learner = 'anna' AND card = 7"
                                             " AND right_answers = 19 AND category IS NULL")),
                 1);
        QCOMPARE(admin.Number(QStringLiteral("SELECT count(*) FROM mavo.memory WHERE learner = 'anna'")),
                 admin.Number(QStringLiteral("SELECT count(DISTINCT question) FROM mavo.answers WHERE learner = 'anna'")));
        TSchoolOutbox outbox(dir.path());
        QCOMPARE(outbox.PendingCount(), 0);
    }

    // The server stopped at once (as by a power cut) with answers waiting: nothing is sent, the
    // error says there is no connection; once it is back, everything arrives once.
    void serverStoppedThenBack()
    {
        QTemporaryDir dir;
        const TSchoolLogin anna = m_cluster->As(QStringLiteral("anna"), m_passwordA);
        RecordAnswers(dir.path(), 700, 3000);
        const qint64 before = ServerAnswers(QStringLiteral("anna"));
        QVERIFY(m_cluster->Halt());
        const TSchoolError down = TSchoolSync::RunOnce(dir.path(), anna);
        QCOMPARE(down.Failure, TSchoolFailure::NoConnection);
        RecordAnswers(dir.path(), 5, 3700);
        QVERIFY(m_cluster->Restart());
        int sent = 0;
        QVERIFY(!TSchoolSync::RunOnce(dir.path(), anna, &sent));
        QCOMPARE(sent, 705);
        QCOMPARE(ServerAnswers(QStringLiteral("anna")), before + 705);
    }

    // The server stopped at once while a long sending is under way, after its first batches
    // arrived: the round fails, and once the server is back every answer arrives once.
    void serverStoppedDuringSending()
    {
        QTemporaryDir dir;
        const TSchoolLogin anna = m_cluster->As(QStringLiteral("anna"), m_passwordA);
        constexpr int Many = 20000;
        {
            // Many answers waiting, written straight into the record in one transaction.
            TSchoolOutbox made(dir.path());
            QVERIFY(made.Open());
            const QByteArray device = made.Device();
            QSqlDatabase record = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("many"));
            record.setDatabaseName(dir.filePath(TAnswerRecord::FileName()));
            QVERIFY(record.open());
            QSqlQuery insert(record);
            QVERIFY(insert.exec(QStringLiteral("BEGIN")));
            QVERIFY(insert.prepare(QStringLiteral("INSERT INTO school_answers(uuid, question, right, answered_at, mode,"
                                                  " device, sent) VALUES(?, ?, 1, ?, 1, ?, 0)")));
            for (int i = 0; i < Many; ++i) {
                insert.bindValue(0, QUuid::createUuid().toRfc4122());
                insert.bindValue(1, Key(10000 + i % 700));
                insert.bindValue(2, Morning.toMSecsSinceEpoch() + i);
                insert.bindValue(3, device);
                QVERIFY(insert.exec());
            }
            QVERIFY(insert.exec(QStringLiteral("COMMIT")));
            insert = QSqlQuery();
            record.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("many"));
        const qint64 before = ServerAnswers(QStringLiteral("anna"));
        std::future<TSchoolError> sending =
            std::async(std::launch::async, [&] { return TSchoolSync::RunOnce(dir.path(), anna); });
        const auto finished = [&] { return sending.wait_for(std::chrono::seconds(0)) == std::future_status::ready; };
        QTRY_VERIFY_WITH_TIMEOUT(ServerAnswers(QStringLiteral("anna")) > before || finished(), 60000);
        QVERIFY(m_cluster->Halt());
        if (!sending.get())
            qWarning("the sending ended before the server stopped: nothing was cut");
        QVERIFY(m_cluster->Restart());
        QVERIFY(!TSchoolSync::RunOnce(dir.path(), anna));
        QCOMPARE(ServerAnswers(QStringLiteral("anna")), before + Many);
        TSchoolOutbox outbox(dir.path());
        QCOMPARE(outbox.PendingCount(), 0);
    }

    // A record of an older version is the trainer's to upgrade (behind its progress box): the
    // sending leaves it as it is and tries again later.
    void olderRecordIsLeftToTheTrainer()
    {
        QTemporaryDir dir;
        {
            QSqlDatabase record = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("older"));
            record.setDatabaseName(dir.filePath(TAnswerRecord::FileName()));
            QVERIFY(record.open());
            QSqlQuery query(record);
            QVERIFY(query.exec(QStringLiteral("CREATE TABLE answers(id INTEGER PRIMARY KEY, question BLOB NOT NULL,"
                                              " right INTEGER NOT NULL, answered_at INTEGER NOT NULL)")));
            QVERIFY(query.exec(QStringLiteral("PRAGMA user_version=1")));
            query = QSqlQuery();
            record.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("older"));
        const TSchoolError error = TSchoolSync::RunOnce(dir.path(), m_cluster->As(QStringLiteral("anna"), m_passwordA));
        QCOMPARE(error.Failure, TSchoolFailure::NoConnection);
        QSqlDatabase record = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("older"));
        record.setDatabaseName(dir.filePath(TAnswerRecord::FileName()));
        QVERIFY(record.open());
        QSqlQuery query(record);
        QVERIFY(query.exec(QStringLiteral("PRAGMA user_version")) && query.next());
        QCOMPARE(query.value(0).toInt(), 1);
        query = QSqlQuery();
        record.close();
        record = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("older"));
    }

    // The server took a batch, but the mark "sent" was lost here (the program was killed
    // between the two): the batch goes again and is added once.
    void batchSentTwiceIsAddedOnce()
    {
        QTemporaryDir dir;
        const TSchoolLogin anna = m_cluster->As(QStringLiteral("anna"), m_passwordA);
        RecordAnswers(dir.path(), 40, 5000);
        const qint64 before = ServerAnswers(QStringLiteral("anna"));
        QVERIFY(!TSchoolSync::RunOnce(dir.path(), anna));
        QCOMPARE(ServerAnswers(QStringLiteral("anna")), before + 40);
        {
            QSqlDatabase record = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("unmark"));
            record.setDatabaseName(dir.filePath(TAnswerRecord::FileName()));
            QVERIFY(record.open());
            QVERIFY(QSqlQuery(record).exec(QStringLiteral("UPDATE school_answers SET sent = 0 WHERE device ="
                                                           " (SELECT value FROM school_state WHERE name = 'device')")));
            record.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("unmark"));
        int sent = 0;
        QVERIFY(!TSchoolSync::RunOnce(dir.path(), anna, &sent));
        QCOMPARE(sent, 40);
        QCOMPARE(ServerAnswers(QStringLiteral("anna")), before + 40);
    }

    // Two computers, one login: each brings the other's answers, and an answer given earlier
    // on the other computer falls in before a later one given here, so the open mistakes
    // follow the time of the answers.
    void twoComputersShareOneRecord()
    {
        const QString password = m_cluster->AddLearner(QStringLiteral("gleb"), QStringLiteral("Глеб"));
        const TSchoolLogin gleb = m_cluster->As(QStringLiteral("gleb"), password);
        QTemporaryDir home, school;
        // At school: question 1 wrong at 10:00 (sent late), question 2 right at 10:00.
        RecordAnswers(school.path(), 1, 1, false, Morning.addSecs(3600));
        RecordAnswers(school.path(), 1, 2, true, Morning.addSecs(3600));
        // At home: question 1 right at 12:00, question 2 wrong at 09:00.
        RecordAnswers(home.path(), 1, 1, true, Morning.addSecs(3 * 3600));
        RecordAnswers(home.path(), 1, 2, false, Morning);
        QVERIFY(!TSchoolSync::RunOnce(home.path(), gleb));
        int fetched = 0;
        QVERIFY(!TSchoolSync::RunOnce(school.path(), gleb, nullptr, &fetched));
        QCOMPARE(fetched, 2);
        QVERIFY(!TSchoolSync::RunOnce(home.path(), gleb, nullptr, &fetched));
        QCOMPARE(fetched, 2);
        QVERIFY(!TSchoolSync::RunOnce(home.path(), gleb, nullptr, &fetched));
        QCOMPARE(fetched, 0); // brought once
        for (const QString &dir : {home.path(), school.path()}) {
            TAnswerRecord record(dir);
            const QHash<QByteArray, TQuestionState> states = record.States({Key(1), Key(2)});
            QCOMPARE(states.value(Key(1)).Answers, 2);
            QVERIFY2(!states.value(Key(1)).OpenMistake, qPrintable(dir)); // right at 12:00 is the last
            QVERIFY2(!states.value(Key(2)).OpenMistake, qPrintable(dir)); // right at 10:00 is the last
            QVERIFY(states.value(Key(2)).EverRight);
        }
    }

    // The worker on its thread: it sends at start and after a poke, says when the server is
    // gone, and sends what waited once the server is back.
    void workerSendsAndRecovers()
    {
        QTemporaryDir dir;
        const QString password = m_cluster->AddLearner(QStringLiteral("dina"), QStringLiteral("Дина"));
        RecordAnswers(dir.path(), 10, 7000);
        TSchoolSync sync(dir.path(), m_cluster->As(QStringLiteral("dina"), password));
        QSignalSpy states(&sync, &TSchoolSync::stateChanged);
        sync.Start();
        QVERIFY(states.wait(20000));
        QCOMPARE(states.last().at(0).toBool(), true);
        QTRY_COMPARE_WITH_TIMEOUT(ServerAnswers(QStringLiteral("dina")), 10, 20000);
        RecordAnswers(dir.path(), 5, 7100);
        sync.Poke();
        QTRY_COMPARE_WITH_TIMEOUT(ServerAnswers(QStringLiteral("dina")), 15, 20000);

        QVERIFY(m_cluster->Halt());
        RecordAnswers(dir.path(), 5, 7200);
        states.clear();
        sync.Poke();
        QTRY_VERIFY_WITH_TIMEOUT(!states.isEmpty() && !states.last().at(0).toBool(), 30000);
        QVERIFY(!sync.Connected());
        QVERIFY(m_cluster->Restart());
        QTRY_VERIFY_WITH_TIMEOUT(sync.Connected(), 60000);
        QTRY_COMPARE_WITH_TIMEOUT(ServerAnswers(QStringLiteral("dina")), 20, 20000);
    }

    void cleanupTestCase() { m_cluster.reset(); }
};

QTEST_GUILESS_MAIN(TestSchoolServer)
#include "tst_school_server.moc"

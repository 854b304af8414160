// The school edition against a real PostgreSQL server (a throwaway cluster): who may read and
// write what, logins and certificates refused with clear words, and the sending of a learner's
// answers — exactly once, whatever is cut off, and merged in the order they were given when two
// computers answer for one login.

#include "records/AnswerRecord.h"
#include "records/SchoolOutbox.h"
#include "school/SchoolAdmin.h"
#include "school/SchoolReport.h"
#include "school/SchoolSchema.h"
#include "school/SchoolSync.h"
#include "support/PgCluster.h"
#include "support/TestPlatform.h"

#include <QSignalSpy>
#include <QUuid>

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QtTest>

#include <QElapsedTimer>

#include <chrono>
#include <future>


namespace {

// The tests count their hours from here: Morning plus 3600 seconds is 10:00, plus three times that
// 12:00.
const QDateTime Morning = QDateTime(QDate(2026, 12, 1), QTime(9, 0), QTimeZone::utc());

// A made-up key of 32 bytes with n in the first two, low byte first: 500 is 0x01F4 and gives F4 01
// and then zeros. Keys differ for n from 0 to 65535, so the tests can take separate ranges of
// numbers for separate questions.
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
    // The counter gives each connection a name of its own, so several can be open at once, even
    // for one login. A failure to open is kept in Error and not reported here: it is for the test
    // to look at.
    TConnection(const TSchoolLogin &login) : m_name(QStringLiteral("tst-%1").arg(++Count))
    {
        Error = School::Open(m_name, login);
    }
    // Handles and queries taken from this connection have to be gone by now. Declaring them after
    // the TConnection is enough, since locals are destroyed in reverse order.
    ~TConnection() { School::Close(m_name); }
    // With false Qt hands out the connection as it is and does not try to open a closed one by
    // itself.
    QSqlDatabase Database() const { return QSqlDatabase::database(m_name, false); }
    // The number of the statement's first column, or -1 on an error.
    qint64 Number(const QString &statement) const
    {
        // A statement that gives no row counts as an error too and returns -1, while a NULL reads
        // as 0. So the callers can tell "nobody there" from a real number.
        QSqlQuery query(Database());
        if (!query.exec(statement) || !query.next())
            return -1;
        return query.value(0).toLongLong();
    }
    // Runs the statement; false on an error (the server's SQLSTATE in State).
    bool Run(const QString &statement)
    {
        // State keeps the code of the last failure and is not cleared by a later success, so it is
        // worth reading only right after a false.
        QSqlQuery query(Database());
        if (query.exec(statement))
            return true;
        State = query.lastError().nativeErrorCode();
        return false;
    }
    QString Text(const QString &statement) const
    {
        // An error, no row and an empty text look the same to the caller, so the tests compare
        // with texts that are not empty or check for emptiness first.
        QSqlQuery query(Database());
        if (!query.exec(statement) || !query.next())
            return {};
        return query.value(0).toString();
    }
    TSchoolError Error;
    QString State;

private:
    // Shared by all objects of the class and counted up without a lock; the connections are made
    // on the test's own thread, not on the one that sends.
    static inline int Count = 0;
    QString m_name;
};

// Answers "count" questions the way the trainer records them, with keys from firstKey on and one
// second apart: 3 answers from 500 are keys 500, 501 and 502 at 09:00:00, 09:00:01 and 09:00:02. A
// failed QVERIFY in here marks the test failed but returns from this function alone, so the
// calling test goes on.
void RecordAnswers(const QString &dir, int count, int firstKey = 0, bool right = true, QDateTime when = Morning)
{
    // The record is opened and closed within the call, so it is no longer held when the test
    // starts a sending on the same folder.
    TAnswerRecord record(dir);
    record.SetSchool(true);
    for (int i = 0; i < count; ++i)
        QVERIFY(record.Record(Key(firstKey + i), right, TTestMode::KnowledgeCheck, when.addSecs(i)));
}

} // namespace

// The tests share one cluster and leave their rows on it. Temporary folders play the trainers'
// computers. Tests that need exact counts take a learner of their own; anna is used by several, so
// hers are compared with the count taken before. Boris's 3 answers and the second school's 2 are
// counted again later and must not grow.
class TestSchoolServer : public QObject {
    Q_OBJECT

    std::unique_ptr<TPgCluster> m_cluster;
    // The passwords of anna and boris, the two learners of the first school that initTestCase
    // makes.
    QString m_passwordA, m_passwordB;
    QHash<QString, QString> m_passwords; // of the two schools' other people

    // Opens a connection for the one question and closes it again, so it also works after the
    // server was stopped and started.
    qint64 AdminNumber(const QString &statement, const QString &database = QStringLiteral("school"))
    {
        TConnection admin(m_cluster->Admin(database));
        return admin.Number(statement);
    }

    // Asked as the administrator, because a learner's login would count just its own rows. While
    // the server is away the result is -1. The login is put into the statement as it stands, which
    // fits the plain names used here.
    qint64 ServerAnswers(const QString &learner)
    {
        TConnection admin(m_cluster->Admin());
        return admin.Number(QStringLiteral("SELECT count(*) FROM mavo.answers WHERE learner = '%1'").arg(learner));
    }

private slots:
    void initTestCase()
    {
        m_cluster = std::make_unique<TPgCluster>();
        // A skip here skips the whole class: without a server no test below can say anything.
        if (!m_cluster->Usable())
            QSKIP(qUtf8Printable(QStringLiteral("no PostgreSQL server for the school's tests: ") + m_cluster->Why()));
        m_passwordA = m_cluster->AddLearner(QStringLiteral("anna"), QStringLiteral("Анна Иванова"), QStringLiteral("А-1"));
        m_passwordB = m_cluster->AddLearner(QStringLiteral("boris"), QStringLiteral("Борис Петров"), QStringLiteral("А-1"));
        QVERIFY(!m_passwordA.isEmpty() && !m_passwordB.isEmpty());
        // Boris has an answer and a test of his own on the server.
        QTemporaryDir dir;
        // Keys 500 to 502. These three are what the tests of foreign access try to reach, and
        // learnerIsFencedIn counts them again after each statement.
        RecordAnswers(dir.path(), 3, 500);
        // RunOnce returns an error that is true when something went wrong, hence the negation for
        // success.
        QVERIFY(!TSchoolSync::RunOnce(dir.path(), m_cluster->As(QStringLiteral("boris"), m_passwordB)));
        QCOMPARE(ServerAnswers(QStringLiteral("boris")), 3);
        // A second school on the same cluster, with a learner, an instructor and answers; an
        // instructor of the first.
        QVERIFY2(m_cluster->AddSchool(QStringLiteral("school2"), SchoolSchema::Version), qUtf8Printable(m_cluster->Why()));
        // The last argument names the database of the second school; left out, as for ilya below,
        // it is the first school's.
        m_passwords.insert(QStringLiteral("zoe"), m_cluster->AddLearner(QStringLiteral("zoe"), QStringLiteral("Зоя"),
                                                                        QStringLiteral("Б-2"), QStringLiteral("school2")));
        m_passwords.insert(QStringLiteral("olga"),
                           m_cluster->AddInstructor(QStringLiteral("olga"), QStringLiteral("Ольга"), QStringLiteral("school2")));
        m_passwords.insert(QStringLiteral("ilya"), m_cluster->AddInstructor(QStringLiteral("ilya"), QStringLiteral("Илья")));
        // An empty password means that the person could not be added.
        for (const QString &password : std::as_const(m_passwords))
            QVERIFY(!password.isEmpty());
        QTemporaryDir zoe;
        // Two answers, counted right below and again at the end of schoolsOnOneClusterAreApart.
        RecordAnswers(zoe.path(), 2, 600);
        QVERIFY(!TSchoolSync::RunOnce(zoe.path(), m_cluster->As(QStringLiteral("zoe"), m_passwords.value(QStringLiteral("zoe")),
                                                                 QStringLiteral("school2"))));
        QCOMPARE(AdminNumber(QStringLiteral("SELECT count(*) FROM mavo.answers"), QStringLiteral("school2")), 2);
    }

    // What a learner's login may not do to another's rows or to the school's tables.
    void learnerIsFencedIn_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<int>("rowsSeen"); // -1: the (last) statement must fail; " ;; " between statements
        // Reading is not refused but finds nothing: the rows of others are hidden from the
        // learner, so the count is 0 instead of an error.
        QTest::newRow("read another's answers") << "SELECT count(*) FROM mavo.answers WHERE learner = 'boris'" << 0;
        QTest::newRow("read another's tests") << "SELECT count(*) FROM mavo.tests WHERE learner = 'boris'" << 0;
        QTest::newRow("read another's progress") << "SELECT count(*) FROM mavo.progress WHERE learner = 'boris'" << 0;
        QTest::newRow("insert as another")
            << "INSERT INTO mavo.answers(id, learner, question, is_right, answered_at, mode, device) VALUES"
               " (gen_random_uuid(), 'boris', decode(repeat('00', 32), 'hex'), true, now(), 1, gen_random_uuid())"
            << -1;
        // The learner's own rows are closed to changes as well, so a wrong answer cannot be made
        // right afterwards.
        QTest::newRow("update own answers") << "UPDATE mavo.answers SET is_right = true" << -1;
        QTest::newRow("delete own answers") << "DELETE FROM mavo.answers" << -1;
        // Unlike the reading above this is an error and not "0 rows deleted": the right to delete
        // is missing altogether.
        QTest::newRow("delete another's tests") << "DELETE FROM mavo.tests WHERE learner = 'boris'" << -1;
        QTest::newRow("read the learners' names") << "SELECT count(*) FROM mavo.learners" << -1;
        QTest::newRow("read the instructors") << "SELECT count(*) FROM mavo.instructors" << -1;
        QTest::newRow("write progress") << "DELETE FROM mavo.progress" << -1;
        QTest::newRow("grant himself the instructors' role") << "GRANT mavo_instructors TO anna" << -1;
        QTest::newRow("become an instructor") << "SET ROLE mavo_instructors" << -1;
        QTest::newRow("give himself rights") << "ALTER ROLE anna CREATEROLE" << -1;
        QTest::newRow("change another's password") << "ALTER ROLE boris PASSWORD 'x'" << -1;
        QTest::newRow("make a table") << "CREATE TABLE mavo.mine(x int)" << -1;
        QTest::newRow("change another's memory") << "UPDATE mavo.memory SET stability = 1 WHERE learner = 'boris'" << -1;
        // Writing straight into the tables: only the school's functions write for a learner.
        QTest::newRow("insert an answer directly")
            << "INSERT INTO mavo.answers(id, question, is_right, answered_at, mode, device) VALUES"
               " (gen_random_uuid(), decode(repeat('00', 32), 'hex'), true, 'infinity', 1, gen_random_uuid())"
            << -1;
        QTest::newRow("insert a memory directly")
            << "INSERT INTO mavo.memory(question, stability, difficulty, last_review, first_right, last_right, answers)"
               " VALUES (decode(repeat('00', 32), 'hex'), 'NaN', 5, now(), true, true, 1)"
            << -1;
        // No WHERE is needed to show it: the statement is to be refused before it comes to rows.
        QTest::newRow("change own memory") << "UPDATE mavo.memory SET stability = 1e6" << -1;
        // Locks that would stop every other learner, the report and the trainers' sending.
        QTest::newRow("lock the memory") << "BEGIN ;; LOCK TABLE mavo.memory IN ACCESS EXCLUSIVE MODE" << -1;
        // LOCK TABLE works only inside a transaction, so BEGIN goes first and has to succeed;
        // without it the statement would fail for want of a transaction, which says nothing about
        // rights.
        QTest::newRow("lock the answers") << "BEGIN ;; LOCK TABLE mavo.answers IN EXCLUSIVE MODE" << -1;
        // FOR UPDATE takes locks on rows, and PostgreSQL asks for the right to update before it
        // does so.
        QTest::newRow("lock own rows") << "SELECT count(*) FROM (SELECT 1 FROM mavo.answers FOR UPDATE) x" << -1;
        // PostgreSQL lets everybody call its advisory lock functions unless the right is taken
        // away, so this row holds only as long as the school's database does that.
        QTest::newRow("hold the init lock") << "SELECT pg_advisory_lock(7361902)" << -1;
        // The variants of the advisory locks are functions with rights of their own, so refusing
        // one does not refuse another; this is a shared one, which also returns at once instead of
        // waiting.
        QTest::newRow("hold the init lock, shared") << "SELECT pg_try_advisory_lock_shared(7361902)" << -1;
        // More rows in one call than a batch.
        QTest::newRow("a million answers in one call")
            << "SELECT count(*) FROM mavo.send_answers((SELECT array_agg(gen_random_uuid()) FROM generate_series(1, 1001)),"
               " (SELECT array_agg(decode(repeat('00', 32), 'hex')) FROM generate_series(1, 1001)),"
               " (SELECT array_agg(true) FROM generate_series(1, 1001)),"
               " (SELECT array_agg(1796000000000::bigint) FROM generate_series(1, 1001)),"
               " (SELECT array_agg(1::smallint) FROM generate_series(1, 1001)),"
               " (SELECT array_agg(gen_random_uuid()) FROM generate_series(1, 1001)))"
            << -1;
        // The arrays are equally long, 1001 each, and hold ordinary values, so that the number of
        // rows is what the server has to object to.
        QTest::newRow("a thousand tests in one call")
            << "SELECT count(*) FROM mavo.send_tests((SELECT array_agg(gen_random_uuid()) FROM generate_series(1, 1001)),"
               " (SELECT array_agg(1796000000000::bigint) FROM generate_series(1, 1001)),"
               " (SELECT array_agg(1796000600000::bigint) FROM generate_series(1, 1001)),"
               " (SELECT array_agg(2::smallint) FROM generate_series(1, 1001)),"
               " (SELECT array_agg(1::smallint) FROM generate_series(1, 1001)),"
               " (SELECT array_agg(20::smallint) FROM generate_series(1, 1001)),"
               " (SELECT array_agg(20::smallint) FROM generate_series(1, 1001)),"
               " (SELECT array_agg(1) FROM generate_series(1, 1001)), (SELECT array_agg(0) FROM generate_series(1, 1001)),"
               " gen_random_uuid())"
            << -1;
        // Temporary tables are open to everybody in a new PostgreSQL database; here that right has
        // to be gone.
        QTest::newRow("make a temporary table") << "CREATE TEMP TABLE mine(x int)" << -1;
        // The name of the role is read from mavo.meta. The first statement must succeed, since she
        // is a member and may take the role; the insert after it must still fail, so the role
        // itself cannot be allowed to write rows for another learner.
        QTest::newRow("become the school's learners' role")
            << "DO $$ BEGIN EXECUTE format('SET ROLE %I', (SELECT learners_role FROM mavo.meta)); END $$ ;;"
               " INSERT INTO mavo.answers(id, learner, question, is_right, answered_at, mode, device) VALUES"
               " (gen_random_uuid(), 'boris', decode(repeat('00', 32), 'hex'), true, now(), 1, gen_random_uuid())"
            << -1;
    }
    void learnerIsFencedIn()
    {
        QFETCH(QString, statement);
        QFETCH(int, rowsSeen);
        // A new connection for each row of the table: whatever a statement began, such as a
        // transaction or another role, ends with it.
        TConnection anna(m_cluster->As(QStringLiteral("anna"), m_passwordA));
        QVERIFY2(!anna.Error, qPrintable(anna.Error.Text()));
        QSqlQuery query(anna.Database());
        // What stands before the last " ;; " prepares the ground on the same connection and must
        // run; the verdict is on the last statement. A row without the mark gives a list of one.
        QStringList statements = statement.split(QStringLiteral(" ;; "));
        const QString last = statements.takeLast();
        for (const QString &before : std::as_const(statements))
            QVERIFY2(query.exec(before), qPrintable(query.lastError().text()));
        const bool ran = query.exec(last);
        // Failing is not enough: the error has to be classed as a refusal, so a misspelt statement
        // or a lost connection does not pass for one.
        if (rowsSeen < 0) {
            QVERIFY2(!ran, qPrintable(statement));
            QCOMPARE(School::Classify(query.lastError()).Failure, TSchoolFailure::Refused);
        } else {
            QVERIFY2(ran, qPrintable(query.lastError().text()));
            // A SELECT is judged by the number it returns, another statement by the rows it
            // touched; a SELECT without a row gives -1 and so differs from any expected count.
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
        // Without a host the login goes over the cluster's local socket, where no certificate is
        // involved.
        QTest::newRow("socket, right") << "" << "anna" << true << false << int(TSchoolFailure::None);
        QTest::newRow("socket, wrong password") << "" << "anna" << false << false << int(TSchoolFailure::BadLogin);
        // An unknown login ends in the same failure as a wrong password.
        QTest::newRow("no such login") << "" << "nobody" << false << false << int(TSchoolFailure::BadLogin);
        QTest::newRow("TLS, host matches") << "localhost" << "anna" << true << true << int(TSchoolFailure::None);
        QTest::newRow("TLS, wrong password") << "localhost" << "anna" << false << true << int(TSchoolFailure::BadLogin);
        // The password is right here, so the refusal comes from the certificate, which names
        // localhost and not the address.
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
        // The connection string comes from the cluster and differs just in the way it reaches the
        // server; the check of the login is the same for both.
        TSchoolLogin login = host.isEmpty() ? m_cluster->As(user, password) : m_cluster->OverTls(host, user, password);
        // libpq without an sslmode takes any certificate. The two "no sslmode" rows therefore show
        // that the checking is added by the school's own code and does not hang on the string.
        if (!sslModeGiven)
            login.ConnInfo.remove(QStringLiteral(" sslmode=verify-full"));
        const TSchoolError error = TSchoolSync::CheckLogin(login);
        // The column holds an int, so both sides are compared as numbers.
        QCOMPARE(int(error.Failure), failure);
        // The words are meant for the learner, so the server's raw message with its FATAL must not
        // come through.
        if (error)
            QVERIFY(!error.Words.isEmpty() && !error.Words.contains(QLatin1String("FATAL")));
    }

    // Two schools on one cluster: the people of each get into their own school's database
    // alone, are members of its roles alone, and cannot take the other's roles.
    void schoolsOnOneClusterAreApart_data()
    {
        // Each person has a home and an other school, and the rows cover a learner and an
        // instructor of both schools, so the wall is tried from both sides.
        QTest::addColumn<QString>("who");
        QTest::addColumn<QString>("home");
        QTest::addColumn<QString>("other");
        QTest::newRow("first school's learner") << "anna" << "school" << "school2";
        QTest::newRow("first school's instructor") << "ilya" << "school" << "school2";
        QTest::newRow("second school's learner") << "zoe" << "school2" << "school";
        QTest::newRow("second school's instructor") << "olga" << "school2" << "school";
    }
    void schoolsOnOneClusterAreApart()
    {
        QFETCH(QString, who);
        QFETCH(QString, home);
        QFETCH(QString, other);
        // anna's password is kept apart from the others', so she needs a case of her own.
        const QString password = who == QLatin1String("anna") ? m_passwordA : m_passwords.value(who);
        // The password is right and only the database is wrong. The failure is the one for a bad
        // login, so it is the words that have to tell the person that this is another school.
        const TSchoolError refused = TSchoolSync::CheckLogin(m_cluster->As(who, password, other));
        QCOMPARE(refused.Failure, TSchoolFailure::BadLogin);
        QVERIFY2(refused.Words.contains(QStringLiteral("другой автошколы")), qPrintable(refused.Words));
        TConnection own(m_cluster->As(who, password, home));
        QVERIFY2(!own.Error, qPrintable(own.Error.Text()));
        // A member of one of the school's roles, and of no other school's.
        QCOMPARE(own.Number(QStringLiteral("SELECT count(*) FROM pg_auth_members m JOIN pg_roles r ON r.oid = m.roleid"
                                           " WHERE m.member = (SELECT oid FROM pg_roles WHERE rolname = current_user)")),
                 1);
        // The count above says that the person is in one role altogether, this one that a role of
        // this school is among them; together they leave no room for a membership elsewhere.
        QCOMPARE(own.Number(QStringLiteral("SELECT count(*) FROM mavo.meta WHERE pg_has_role(current_user, learners_role,"
                                           " 'MEMBER') OR pg_has_role(current_user, instructors_role, 'MEMBER')")),
                 1);
        // The names of the other school's roles are read by the administrator, as the person
        // cannot get into that database.
        TConnection otherAdmin(m_cluster->Admin(other));
        const QString otherRoles = otherAdmin.Text(QStringLiteral("SELECT learners_role || ',' || instructors_role FROM mavo.meta"));
        QVERIFY(!otherRoles.isEmpty());
        // Both of the other school's roles are tried, the learners' and the instructors', first by
        // taking the role and then by granting it to oneself.
        for (const QString &role : otherRoles.split(QLatin1Char(','))) {
            QVERIFY(!own.Run(QStringLiteral("SET ROLE \"%1\"").arg(role)));
            QVERIFY(!own.Run(QStringLiteral("GRANT \"%1\" TO \"%2\"").arg(role, who)));
        }
        // Nobody but the school's people and the administrator may connect.
        QCOMPARE(AdminNumber(QStringLiteral("SELECT count(*) FROM pg_database WHERE datname = current_database()"
                                            " AND has_database_privilege('public', oid, 'CONNECT')"),
                             home),
                 0);
        // Nothing tried above may have changed the second school's rows; the two are from
        // initTestCase.
        QCOMPARE(AdminNumber(QStringLiteral("SELECT count(*) FROM mavo.answers"), QStringLiteral("school2")), 2);
    }

    // A database of the first version, with rows that could not be true: init brings it to
    // this version step by step, sets those rows aside, moves its people from the cluster's
    // shared roles to the school's own, and the report reads every row left.
    void upgradeFromFirstVersion()
    {
        // The second argument is the schema's version, so this school starts as one made by the
        // first version.
        QVERIFY2(m_cluster->AddSchool(QStringLiteral("old"), 1), qUtf8Printable(m_cluster->Why()));
        const QString old = QStringLiteral("old");
        const QString key = QStringLiteral("decode(repeat('ab', 32), 'hex')");
        // Three answers, three tests and a memory, with one key for the questions. One answer and
        // one test are sound. The others are an answer at infinity, one in the year 3000 with mode
        // 32767, a test that ends at infinity, one with -5 answers and a memory that is not a
        // number: five rows that cannot stay.
        QVERIFY(m_cluster->Sql(
            QStringLiteral(
                "CREATE ROLE pavel LOGIN PASSWORD 'pavel-old-password'; GRANT mavo_learners TO pavel;"
                " INSERT INTO mavo.learners(login, full_name) VALUES ('pavel', 'Павел');"
                " INSERT INTO mavo.answers(id, learner, question, is_right, answered_at, mode, device) VALUES"
                " (gen_random_uuid(), 'pavel', %1, true, '2026-12-01 09:00+00', 1, gen_random_uuid()),"
                " (gen_random_uuid(), 'pavel', %1, false, 'infinity', 1, gen_random_uuid()),"
                " (gen_random_uuid(), 'pavel', %1, false, '3000-01-01 00:00+00', 32767, gen_random_uuid());"
                " INSERT INTO mavo.tests(id, learner, started_at, finished_at, mode, status, answered, right_answers,"
                " card, category, device) VALUES"
                " (gen_random_uuid(), 'pavel', '2026-12-01 09:00+00', '2026-12-01 09:20+00', 2, 1, 20, 20, 1, NULL,"
                " gen_random_uuid()),"
                " (gen_random_uuid(), 'pavel', '2026-12-01 09:00+00', 'infinity', 2, 1, 20, 20, 1, NULL, gen_random_uuid()),"
                " (gen_random_uuid(), 'pavel', '2026-12-01 09:00+00', '2026-12-01 09:20+00', 2, 1, -5, 20, 1, NULL,"
                " gen_random_uuid());"
                " INSERT INTO mavo.memory(learner, question, stability, difficulty, last_review, first_right,"
                " last_right, answers) VALUES ('pavel', %1, 'NaN', 5, '2026-12-01 09:00+00', true, true, 1)")
                .arg(key),
            old));
        {
            TConnection admin(m_cluster->Admin(old));
            QSqlDatabase database = admin.Database();
            TSchoolError error;
            // Shows that there is something to upgrade; on a database already at the present
            // version the rest would pass without testing anything.
            QCOMPARE(SchoolSchema::FoundVersion(database, error), 1);
            // The error is assigned inside the check, so its text is at hand for the message.
            QVERIFY2(!(error = SchoolSchema::Init(database)), qPrintable(error.Text()));
            QCOMPARE(SchoolSchema::FoundVersion(database, error), SchoolSchema::Version);
            QVERIFY(!SchoolSchema::Init(database)); // again: nothing to do
            QVector<SchoolReport::TLearnerRow> rows;
            QVERIFY2(!(error = SchoolReport::Learners(database, {}, nullptr, Morning.toMSecsSinceEpoch(), rows)),
                     qPrintable(error.Text()));
            // Pavel is the one learner of this school, and just his sound rows are left to count:
            // one answer, one passed exam.
            QCOMPARE(rows.size(), 1);
            QCOMPARE(rows[0].Answers, 1);
            QCOMPARE(rows[0].ExamsPassed, 1);
            // The end of the sound test at 09:20, later than the answer at 09:00. Had a row at
            // infinity stayed, it would be the latest activity instead.
            QCOMPARE(rows[0].LastActivity, QDateTime(QDate(2026, 12, 1), QTime(9, 20), QTimeZone::utc()));
            SchoolReport::TPortfolio portfolio;
            QVERIFY(!SchoolReport::Portfolio(database, QStringLiteral("pavel"), nullptr, Morning.toMSecsSinceEpoch(), 0,
                                             portfolio));
            QCOMPARE(portfolio.Tests.size(), 1);
        }
        // Two answers, two tests and one memory were put aside and not deleted.
        QCOMPARE(AdminNumber(QStringLiteral("SELECT count(*) FROM mavo.set_aside"), old), 5);
        // The progress row has to follow the rows that went, from three answers to one.
        QCOMPARE(AdminNumber(QStringLiteral("SELECT answers FROM mavo.progress WHERE learner = 'pavel'"), old), 1);
        QCOMPARE(AdminNumber(QStringLiteral("SELECT count(*) FROM mavo.memory"), old), 0);
        // Pavel is the old school's learner alone now, and sends as before.
        QCOMPARE(AdminNumber(QStringLiteral("SELECT count(*) FROM mavo.meta WHERE pg_has_role('pavel', learners_role,"
                                            " 'MEMBER') AND NOT pg_has_role('pavel', 'mavo_learners', 'MEMBER')"),
                             old),
                 1);
        QTemporaryDir dir;
        RecordAnswers(dir.path(), 3, 800);
        // His password from before the upgrade, which has to go on working although his role
        // changed.
        const TSchoolLogin pavel = m_cluster->As(QStringLiteral("pavel"), QStringLiteral("pavel-old-password"), old);
        int sent = 0;
        const TSchoolError error = TSchoolSync::RunOnce(dir.path(), pavel, &sent);
        QVERIFY2(!error, qPrintable(error.Text()));
        QCOMPARE(sent, 3);
        // Without a database name this is the first school. While the roles were shared by the
        // cluster that could have let him in; now it must not.
        QCOMPARE(TSchoolSync::CheckLogin(m_cluster->As(QStringLiteral("pavel"), QStringLiteral("pavel-old-password"))).Failure,
                 TSchoolFailure::BadLogin);
        // The first school's learner cannot get into the old one.
        QCOMPARE(TSchoolSync::CheckLogin(m_cluster->As(QStringLiteral("anna"), m_passwordA, old)).Failure,
                 TSchoolFailure::BadLogin);
    }

    // Values that cannot be true are refused by the server whoever writes them (here the
    // administrator, who may write straight into the tables).
    void impossibleValuesAreRefused_data()
    {
        QTest::addColumn<QString>("statement");
        // Two places are left open, the time and the mode, and the rest is sound, so a row fails
        // for the value that it names.
        const QString answer = QStringLiteral(
            "INSERT INTO mavo.answers(id, learner, question, is_right, answered_at, mode, device) VALUES"
            " (gen_random_uuid(), 'anna', decode(repeat('00', 32), 'hex'), true, %1, %2, gen_random_uuid())");
        QTest::newRow("answer at infinity") << answer.arg(QStringLiteral("'infinity'"), QStringLiteral("1"));
        QTest::newRow("answer in the year 3000") << answer.arg(QStringLiteral("'3000-01-01 00:00+00'"), QStringLiteral("1"));
        QTest::newRow("answer before the program") << answer.arg(QStringLiteral("'1999-01-01 00:00+00'"), QStringLiteral("1"));
        // Measured by the server's clock when the statement runs, not by a fixed date, so the row
        // does not age.
        QTest::newRow("answer a day ahead") << answer.arg(QStringLiteral("now() + interval '1 day'"), QStringLiteral("1"));
        QTest::newRow("answer of mode 32767") << answer.arg(QStringLiteral("now()"), QStringLiteral("32767"));
        // The test begins 20 minutes before the server's now, so an end at now() is in order and
        // the other values can be tried one at a time.
        const QString test = QStringLiteral(
            "INSERT INTO mavo.tests(id, learner, started_at, finished_at, mode, status, answered, right_answers, card,"
            " category, device) VALUES (gen_random_uuid(), 'anna', now() - interval '20 minutes', %1, %2, %3, %4, %5, %6,"
            " NULL, gen_random_uuid())");
        QTest::newRow("test finished at infinity")
            << test.arg(QStringLiteral("'infinity'"), QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("20"),
                        QStringLiteral("20"), QStringLiteral("1"));
        // It begins 20 minutes ago and ends an hour ago, 40 minutes before its own beginning.
        QTest::newRow("test finished before it began")
            << test.arg(QStringLiteral("now() - interval '1 hour'"), QStringLiteral("2"), QStringLiteral("1"),
                        QStringLiteral("20"), QStringLiteral("20"), QStringLiteral("1"));
        QTest::newRow("test answered -5") << test.arg(QStringLiteral("now()"), QStringLiteral("2"), QStringLiteral("1"),
                                                      QStringLiteral("-5"), QStringLiteral("0"), QStringLiteral("1"));
        // 21 right of 20: each number is possible by itself, and it takes a rule over both columns
        // to refuse the pair.
        QTest::newRow("test more right than answered")
            << test.arg(QStringLiteral("now()"), QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("20"),
                        QStringLiteral("21"), QStringLiteral("1"));
        QTest::newRow("test of status 99") << test.arg(QStringLiteral("now()"), QStringLiteral("2"), QStringLiteral("99"),
                                                       QStringLiteral("20"), QStringLiteral("20"), QStringLiteral("1"));
        QTest::newRow("test of ticket 0") << test.arg(QStringLiteral("now()"), QStringLiteral("2"), QStringLiteral("1"),
                                                      QStringLiteral("20"), QStringLiteral("20"), QStringLiteral("0"));
        // Places for the stability, the difficulty, the last review and the number of answers,
        // with 3, 5, now() and 1 as the sound values in the rows below.
        const QString memory = QStringLiteral(
            "INSERT INTO mavo.memory(learner, question, stability, difficulty, last_review, first_right, last_right,"
            " answers) VALUES ('anna', decode(repeat('ee', 32), 'hex'), %1, %2, %3, true, true, %4)");
        // In PostgreSQL NaN counts as greater than every other number, so a rule that asked for
        // "more than 0" would let it through.
        QTest::newRow("memory of NaN stability")
            << memory.arg(QStringLiteral("'NaN'"), QStringLiteral("5"), QStringLiteral("now()"), QStringLiteral("1"));
        QTest::newRow("memory of infinite stability")
            << memory.arg(QStringLiteral("'Infinity'"), QStringLiteral("5"), QStringLiteral("now()"), QStringLiteral("1"));
        QTest::newRow("memory of difficulty 0")
            << memory.arg(QStringLiteral("3"), QStringLiteral("0"), QStringLiteral("now()"), QStringLiteral("1"));
        QTest::newRow("memory reviewed at infinity")
            << memory.arg(QStringLiteral("3"), QStringLiteral("5"), QStringLiteral("'infinity'"), QStringLiteral("1"));
        QTest::newRow("memory of -5 answers")
            << memory.arg(QStringLiteral("3"), QStringLiteral("5"), QStringLiteral("now()"), QStringLiteral("-5"));
    }
    void impossibleValuesAreRefused()
    {
        QFETCH(QString, statement);
        // The administrator may write to these tables, so what stops him can only be a rule on the
        // values and not a missing right.
        TConnection admin(m_cluster->Admin());
        QVERIFY(!admin.Run(statement));
        QCOMPARE(admin.State, QStringLiteral("23514")); // check_violation
    }

    // An answer whose id another login took first is not marked sent: the sending says so, the
    // administrator finds it in mavo.conflicts, and the other answers arrive.
    void answerHeldByAnotherLoginIsAnError()
    {
        // egor is to take the id of an answer that zhenya has recorded but not sent yet.
        const QString squatter = m_cluster->AddLearner(QStringLiteral("egor"), QStringLiteral("Егор"));
        const QString owner = m_cluster->AddLearner(QStringLiteral("zhenya"), QStringLiteral("Женя"));
        QTemporaryDir dir;
        RecordAnswers(dir.path(), 3, 900);
        QByteArray taken;
        {
            // The outbox is closed again at the end of the block, before the sending opens the
            // same record.
            TSchoolOutbox outbox(dir.path());
            QVERIFY(outbox.Open());
            const QVector<TSchoolAnswer> pending = outbox.PendingAnswers(10);
            QCOMPARE(pending.size(), 3);
            // The middle one of the three, so that an answer before it and one after it have to
            // get through.
            taken = pending[1].Id;
        }
        TConnection egor(m_cluster->As(QStringLiteral("egor"), squatter));
        // egor sends an answer of his own under that id, and the server takes it: "held" is its
        // word for an answer that it now has for the sender. The id is 16 raw bytes in the record
        // and is turned into the usual text form for the statement.
        QCOMPARE(egor.Text(QStringLiteral("SELECT state FROM mavo.send_answers(ARRAY['%1']::uuid[],"
                                          " ARRAY[decode(repeat('00', 32), 'hex')], ARRAY[true], ARRAY[1796000000000],"
                                          " ARRAY[1]::smallint[], ARRAY[gen_random_uuid()])")
                                .arg(QUuid::fromRfc4122(taken).toString(QUuid::WithoutBraces))),
                 QStringLiteral("held"));
        int sent = 0;
        const TSchoolError error =
            TSchoolSync::RunOnce(dir.path(), m_cluster->As(QStringLiteral("zhenya"), owner), &sent);
        // Although two answers arrived, the round as a whole reports an error, so that the third
        // is not passed over in silence.
        QCOMPARE(error.Failure, TSchoolFailure::Refused);
        QVERIFY2(error.Words.contains(QStringLiteral("другим логином")), qPrintable(error.Words));
        QCOMPARE(sent, 2);
        QCOMPARE(ServerAnswers(QStringLiteral("zhenya")), 2);
        TSchoolOutbox outbox(dir.path());
        // The refused answer stays in the record as unsent.
        QCOMPARE(outbox.PendingCount(), 1);
        QCOMPARE(AdminNumber(QStringLiteral("SELECT count(*) FROM mavo.conflicts WHERE learner = 'zhenya' AND holder = 'egor'")),
                 1);
    }

    // Rows that the server cannot take (an answer dated a year ahead of its clock) stay unsent,
    // and the sending says why instead of reporting success.
    void answerAheadOfTheServerStaysUnsent()
    {
        const QString password = m_cluster->AddLearner(QStringLiteral("kira"), QStringLiteral("Кира"));
        QTemporaryDir dir;
        RecordAnswers(dir.path(), 2, 950);
        // Dated a year ahead of the clock of this computer, on which the test server runs too. It
        // goes into the same record as the two sound ones and so travels in the same round.
        RecordAnswers(dir.path(), 1, 960, true, QDateTime::currentDateTimeUtc().addYears(1));
        int sent = 0;
        const TSchoolError error = TSchoolSync::RunOnce(dir.path(), m_cluster->As(QStringLiteral("kira"), password), &sent);
        QCOMPARE(error.Failure, TSchoolFailure::Refused);
        // One answer that is refused does not hold back the others.
        QCOMPARE(sent, 2);
        QCOMPARE(ServerAnswers(QStringLiteral("kira")), 2);
        TSchoolOutbox outbox(dir.path());
        QCOMPARE(outbox.PendingCount(), 1);
    }

    // Memories are kept only where the answers the server holds bear them out: memories of
    // questions never answered, of more answers than were sent, or not a number, are dropped,
    // so that they cannot raise the chance of passing in the instructor's report.
    void memoryWithoutAnswersIsDropped_data()
    {
        QTest::addColumn<QString>("memory"); // question hex byte, stability, last review (ms), answers
        QTest::addColumn<int>("kept");
        // Agrees with the one answer that the test sends for question a1: the same time and a
        // count of 1. The rows below change one thing each.
        QTest::newRow("borne out") << "'a1', 30, 1796000000000, 1" << 1;
        QTest::newRow("a question never answered") << "'a9', 30, 1796000000000, 1" << 0;
        QTest::newRow("more answers than sent") << "'a1', 30, 1796000000000, 5" << 0;
        // 100 seconds after the answer. A review is an answer, so none can be later than the last
        // answer the server holds.
        QTest::newRow("reviewed after the last answer") << "'a1', 30, 1796000100000, 1" << 0;
        QTest::newRow("stability NaN") << "'a1', 'NaN', 1796000000000, 1" << 0;
        QTest::newRow("stability infinite") << "'a1', 'Infinity', 1796000000000, 1" << 0;
    }
    void memoryWithoutAnswersIsDropped()
    {
        QFETCH(QString, memory);
        QFETCH(int, kept);
        // The test function runs once for each data row, but the learner can be added just once,
        // so the password is kept between the runs.
        static QString password;
        if (password.isEmpty())
            password = m_cluster->AddLearner(QStringLiteral("lev"), QStringLiteral("Лев"));
        TConnection lev(m_cluster->As(QStringLiteral("lev"), password));
        QVERIFY2(!lev.Error, qPrintable(lev.Error.Text()));
        // The id is fixed, so from the second row on the same answer is sent again and the server
        // still holds exactly one for the question.
        QVERIFY(lev.Run(QStringLiteral("SELECT * FROM mavo.send_answers(ARRAY['00000000-0000-4000-8000-00000000a1a1']::uuid[],"
                                       " ARRAY[decode(repeat('a1', 32), 'hex')], ARRAY[true], ARRAY[1796000000000],"
                                       " ARRAY[1]::smallint[], ARRAY[gen_random_uuid()])")));
        // Clears what an earlier row left, so the count below is of this row's memory. It is done
        // as the administrator, because a learner may not delete memories.
        QVERIFY(m_cluster->Sql(QStringLiteral("DELETE FROM mavo.memory WHERE learner = 'lev'")));
        // The pieces are SQL already, with quotes where they need them: 'a1' goes straight into
        // repeat, and 'NaN' straight into the array.
        const QStringList parts = memory.split(QStringLiteral(", "));
        // The call does not fail on a memory that is not borne out: it returns how many it kept,
        // here 1 or 0.
        QCOMPARE(lev.Number(QStringLiteral("SELECT mavo.send_memory(ARRAY[decode(repeat(%1, 32), 'hex')],"
                                           " ARRAY[%2]::float8[], ARRAY[5]::float8[], ARRAY[%3]::bigint[], ARRAY[true],"
                                           " ARRAY[true], ARRAY[%4])")
                                .arg(parts[0], parts[1], parts[2], parts[3])),
                 kept);
        QCOMPARE(AdminNumber(QStringLiteral("SELECT count(*) FROM mavo.memory WHERE learner = 'lev'")), kept);
        // The learner's summary row, which the report reads, follows: 53 bytes a memory.
        QCOMPARE(AdminNumber(QStringLiteral(
                     "SELECT coalesce((SELECT octet_length(memories) FROM mavo.summary WHERE learner = 'lev'), 0)")),
                 53 * kept);
    }

    // Every login has limits in its school's database: how long a statement may run and a
    // transaction stay open, and a few connections, so that one learner cannot hold the
    // server: with the learner's connections all taken, an instructor still gets in.
    void loginsHaveLimits()
    {
        const QString password = m_cluster->AddLearner(QStringLiteral("mark"), QStringLiteral("Марк"));
        const TSchoolLogin mark = m_cluster->As(QStringLiteral("mark"), password);
        // Held by pointer, because a TConnection closes its connection when it is destroyed:
        // copies made as the vector grows would close the ones in use.
        std::vector<std::unique_ptr<TConnection>> held;
        // Four is as many as a learner may have open, and they stay open to the end of the test.
        for (int i = 0; i < 4; ++i) {
            held.push_back(std::make_unique<TConnection>(mark));
            QVERIFY2(!held.back()->Error, qPrintable(held.back()->Error.Text()));
        }
        // Asked on the learner's own session, so it shows what holds for him after logging in and
        // not the server's general setting.
        QCOMPARE(held[0]->Text(QStringLiteral("SELECT current_setting('statement_timeout')")), QStringLiteral("30s"));
        QCOMPARE(held[0]->Text(QStringLiteral("SELECT current_setting('lock_timeout')")), QStringLiteral("10s"));
        QCOMPARE(held[0]->Text(QStringLiteral("SELECT current_setting('idle_in_transaction_session_timeout')")),
                 QStringLiteral("1min"));
        const TSchoolError fifth = TSchoolSync::CheckLogin(mark);
        // The login itself is in order, so this is treated as a connection that could not be had
        // and not as a bad login.
        QCOMPARE(fifth.Failure, TSchoolFailure::NoConnection);
        QVERIFY2(fifth.Words.contains(QStringLiteral("наибольшее число")), qPrintable(fifth.Words));
        // Tried while the learner's four connections are still held.
        QVERIFY(!TSchoolSync::CheckLogin(m_cluster->As(QStringLiteral("ilya"), m_passwords.value(QStringLiteral("ilya")))));
        TConnection ilya(m_cluster->As(QStringLiteral("ilya"), m_passwords.value(QStringLiteral("ilya"))));
        // Instructors have a longer limit than the learners' 30 seconds.
        QCOMPARE(ilya.Text(QStringLiteral("SELECT current_setting('statement_timeout')")), QStringLiteral("5min"));
    }

    // A learner sends at most 50,000 answers a day: past that the server refuses the batch,
    // which stays unsent.
    void answersPerDayAreCapped()
    {
        const QString password = m_cluster->AddLearner(QStringLiteral("nina"), QStringLiteral("Нина"));
        // Put in by the administrator in one statement, one below the limit. The questions repeat
        // after 700, and the number is padded to 64 hex digits, which makes a key of 32 bytes.
        QVERIFY(m_cluster->Sql(QStringLiteral(
            "INSERT INTO mavo.answers(id, learner, question, is_right, answered_at, mode, device)"
            " SELECT gen_random_uuid(), 'nina', decode(lpad(to_hex(n % 700), 64, '0'), 'hex'), true,"
            " now() - interval '1 hour', 1, gen_random_uuid() FROM generate_series(1, 49999) AS n")));
        QTemporaryDir dir;
        // With these two the day would have 49,999 + 2 = 50,001 answers, one too many.
        RecordAnswers(dir.path(), 2, 970);
        const TSchoolError error = TSchoolSync::RunOnce(dir.path(), m_cluster->As(QStringLiteral("nina"), password));
        QCOMPARE(error.Failure, TSchoolFailure::Refused);
        QVERIFY2(error.Words.contains(QStringLiteral("50 000")), qPrintable(error.Words));
        // There would have been room for one of the two, but the batch is refused whole: the
        // server's count does not move and both stay waiting.
        QCOMPARE(ServerAnswers(QStringLiteral("nina")), 49999);
        TSchoolOutbox outbox(dir.path());
        QCOMPARE(outbox.PendingCount(), 2);
    }

    // deactivate ends the sessions the login has open (a trainer left running sends nothing
    // more); activate opens the login again. A login with a dot works throughout.
    void deactivateEndsSessionsAndActivateRestores()
    {
        // The dot makes this a name that SQL takes only in quotes, so each step below also tries
        // the quoting.
        const QString login = QStringLiteral("ivan.petrov");
        QString password = m_cluster->AddLearner(login, QStringLiteral("Иван Петров"));
        QVERIFY(!password.isEmpty());
        QTemporaryDir dir;
        RecordAnswers(dir.path(), 2, 980);
        QVERIFY(!TSchoolSync::RunOnce(dir.path(), m_cluster->As(login, password)));
        QCOMPARE(ServerAnswers(login), 2);
        // Opened before the login is closed; it stands for a trainer that was left running.
        TConnection open(m_cluster->As(login, password));
        QCOMPARE(open.Number(QStringLiteral("SELECT 1")), 1);
        TConnection admin(m_cluster->Admin());
        QSqlDatabase database = admin.Database();
        QVERIFY(!SchoolAdmin::Deactivate(database, login));
        // The same statement worked two steps earlier; now the server has ended the session and
        // Number returns -1.
        QCOMPARE(open.Number(QStringLiteral("SELECT 1")), -1);
        QCOMPARE(TSchoolSync::CheckLogin(m_cluster->As(login, password)).Failure, TSchoolFailure::BadLogin);
        QVERIFY(!SchoolAdmin::Activate(database, login));
        // The password is set to the same text as before, so the connections below go on using the
        // variable.
        QVERIFY(!SchoolAdmin::SetPassword(database, login, password));
        RecordAnswers(dir.path(), 1, 990);
        int sent = 0;
        QVERIFY(!TSchoolSync::RunOnce(dir.path(), m_cluster->As(login, password), &sent));
        // The first two were marked as sent before the login was closed, so just the new one goes.
        QCOMPARE(sent, 1);
        QCOMPARE(AdminNumber(QStringLiteral("SELECT count(*) FROM mavo.learners WHERE login = 'ivan.petrov' AND active")), 1);
    }

    // A server that stops answering (its process stopped): the statement is cut after its
    // limit and the sending says the server is gone; a trainer that ends meanwhile does not
    // wait for the server; once it answers again, everything arrives.
    void stoppedServerDoesNotHoldTheTrainer()
    {
        if (!m_cluster->CanPauseBackends())
            QSKIP("stopping the server's process needs root");
        if (!TestPlatform::ShutdownWakesWaits)
            QSKIP(TestPlatform::NoShutdownWakesWaits);
        const QString password = m_cluster->AddLearner(QStringLiteral("olya"), QStringLiteral("Оля"));
        const TSchoolLogin olya = m_cluster->As(QStringLiteral("olya"), password);
        QTemporaryDir dir;
        RecordAnswers(dir.path(), 3, 1100);
        // The process id of olya's session on the server. Without a session the statement gives no
        // row and this returns -1, hence the waits for a value above 0.
        const auto backend = [&] {
            return AdminNumber(QStringLiteral("SELECT pid FROM pg_stat_activity WHERE usename = 'olya'"));
        };
        // In milliseconds, so that the cut comes within the waits below. The limit belongs to the
        // class and not to one object, and is put back to 45 seconds at the end for the tests that
        // follow.
        TSchoolSync::SetStatementLimit(1500);
        {
            TSchoolSync sync(dir.path(), olya);
            sync.Start();
            QTRY_COMPARE_WITH_TIMEOUT(ServerAnswers(QStringLiteral("olya")), 3, 20000);
            // The id is read once the session is known to be there, so that it is this process
            // that gets stopped.
            QTRY_VERIFY_WITH_TIMEOUT(backend() > 0, 10000);
            const qint64 stopped = backend();
            QVERIFY2(m_cluster->PauseBackend(stopped), qUtf8Printable(m_cluster->Why()));
            // Listening starts after the stop, so the "connected" from the start of the worker is
            // not among the signals.
            QSignalSpy states(&sync, &TSchoolSync::stateChanged);
            RecordAnswers(dir.path(), 2, 1200);
            sync.Poke();
            // The worker finds out only by trying: the poke makes it send, the statement runs into
            // its limit, and the last state must then be "not connected".
            QTRY_VERIFY_WITH_TIMEOUT(!states.isEmpty() && !states.last().at(0).toBool(), 20000);
            m_cluster->ResumeBackend(stopped);
            // 3 + 2. Whether or not the server still carries out the statement that was cut, the
            // answers keep their ids and are counted once.
            QTRY_COMPARE_WITH_TIMEOUT(ServerAnswers(QStringLiteral("olya")), 5, 30000);
        }
        // The trainer ends while a statement waits for a stopped server: the statement's own
        // limit is long, so only the end's cut can let it go.
        TSchoolSync::SetStatementLimit(600000);
        QElapsedTimer ended;
        // Declared outside the block, because the process has to be set going again after the
        // trainer in it is gone.
        qint64 stopped = 0;
        {
            TSchoolSync sync(dir.path(), olya);
            sync.Start();
            QTRY_VERIFY_WITH_TIMEOUT(sync.Connected(), 20000);
            QTRY_VERIFY_WITH_TIMEOUT(backend() > 0, 10000);
            stopped = backend();
            QVERIFY2(m_cluster->PauseBackend(stopped), qUtf8Printable(m_cluster->Why()));
            // Without something to send there would be no statement waiting when the trainer ends.
            RecordAnswers(dir.path(), 2, 1300);
            sync.Poke();
            QTest::qWait(300); // the statement is under way
            // The last step in the block, so what is measured is the end of the sync object at the
            // closing brace, including the wait for its thread.
            ended.start();
        }
        const qint64 took = ended.elapsed();
        // Before the check, because a failed QVERIFY leaves the test at once and the server's
        // process would stay stopped.
        m_cluster->ResumeBackend(stopped);
        // Sixty seconds is far below the statement's limit of ten minutes, so an end that sat out
        // the limit would show here.
        QVERIFY2(took < 60000, "the trainer waited for the stopped server");
        TSchoolSync::SetStatementLimit(45000);
        QVERIFY(!TSchoolSync::RunOnce(dir.path(), olya));
        // 3 + 2 + 2: the pair that was cut off with the trainer arrives with this last round,
        // without doubles.
        QCOMPARE(ServerAnswers(QStringLiteral("olya")), 7);
    }

    // Closing a login takes away the way in and leaves the rows: vera's two answers are still
    // counted after she is refused, so the school keeps the record of a learner who has left.
    void closedLoginIsRefusedAndKeepsItsRows()
    {
        const QString password = m_cluster->AddLearner(QStringLiteral("vera"), QStringLiteral("Вера"));
        QTemporaryDir dir;
        RecordAnswers(dir.path(), 2);
        QVERIFY(!TSchoolSync::RunOnce(dir.path(), m_cluster->As(QStringLiteral("vera"), password)));
        QVERIFY(m_cluster->Sql(QStringLiteral("SELECT 1"))); // the administrator still gets in
        {
            // In a block, so that the administrator's connection is closed before the login is
            // tried.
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
            // The test goes into the same record as the answers and travels with them; the block
            // closes the record before the sending.
            TAnswerRecord record(dir.path());
            record.SetSchool(true);
            TSchoolTest test;
            test.StartedMs = Morning.toMSecsSinceEpoch();
            // Ten minutes later, so that the end comes after the beginning as the server's rules
            // ask.
            test.FinishedMs = test.StartedMs + 600000;
            test.Mode = 2;
            test.Status = 1;
            test.Answered = 20;
            test.Right = 19;
            test.Card = 7;
            QVERIFY(record.RecordTest(test));
        }
        // anna's rows from other tests are on the server too, so the growth is checked and not the
        // total.
        const qint64 before = ServerAnswers(QStringLiteral("anna"));
        // Starts at -1, so a sending that did not fill it in could not be taken for one that sent
        // nothing.
        int sent = -1;
        QVERIFY(!TSchoolSync::RunOnce(dir.path(), anna, &sent));
        // The number counts answers: the test that went along is not in it.
        QCOMPARE(sent, 1203);
        QVERIFY(!TSchoolSync::RunOnce(dir.path(), anna, &sent));
        QCOMPARE(sent, 0);
        QCOMPARE(ServerAnswers(QStringLiteral("anna")), before + 1203);
        TConnection admin(m_cluster->Admin());
        // The category was not set above, and it has to arrive as NULL and not as some number.
        QCOMPARE(admin.Number(QStringLiteral("SELECT count(*) FROM mavo.tests WHERE learner = 'anna' AND card = 7"
                                             " AND right_answers = 19 AND category IS NULL")),
                 1);
        // The server keeps one memory for a question and not for an answer, so the two counts
        // agree however often a question was answered, also over anna's other tests.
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
        // Recorded while the server still runs but not sent, so they are what waits when it stops.
        RecordAnswers(dir.path(), 700, 3000);
        const qint64 before = ServerAnswers(QStringLiteral("anna"));
        QVERIFY2(m_cluster->Halt(), qUtf8Printable(m_cluster->Why()));
        const TSchoolError down = TSchoolSync::RunOnce(dir.path(), anna);
        QCOMPARE(down.Failure, TSchoolFailure::NoConnection);
        // Answering goes on without the server; these five join the 700.
        RecordAnswers(dir.path(), 5, 3700);
        QVERIFY2(m_cluster->Restart(), qUtf8Printable(m_cluster->Why()));
        int sent = 0;
        QVERIFY(!TSchoolSync::RunOnce(dir.path(), anna, &sent));
        // The failed round marked nothing as sent, so the 700 go together with the five.
        QCOMPARE(sent, 705);
        QCOMPARE(ServerAnswers(QStringLiteral("anna")), before + 705);
    }

    // The server stopped at once while a long sending is under way, after its first batches
    // arrived: the round fails, and once the server is back every answer arrives once.
    void serverStoppedDuringSending()
    {
        QTemporaryDir dir;
        const TSchoolLogin anna = m_cluster->As(QStringLiteral("anna"), m_passwordA);
        // Enough for many batches, so that the stop can fall in the middle of the sending.
        constexpr int Many = 20000;
        {
            // Many answers waiting, written straight into the record in one transaction.
            TSchoolOutbox made(dir.path());
            // Opening the outbox on the empty folder gives the record its tables and the device's
            // id, which the rows written by hand below need.
            QVERIFY(made.Open());
            const QByteArray device = made.Device();
            QSqlDatabase record = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("many"));
            record.setDatabaseName(dir.filePath(TAnswerRecord::FileName()));
            QVERIFY(record.open());
            QSqlQuery insert(record);
            // As one transaction: SQLite would otherwise commit 20,000 times, with a write to disk
            // for each.
            QVERIFY(insert.exec(QStringLiteral("BEGIN")));
            QVERIFY(insert.prepare(QStringLiteral("INSERT INTO school_answers(uuid, question, right, answered_at, mode,"
                                                  " device, sent) VALUES(?, ?, 1, ?, 1, ?, 0)")));
            for (int i = 0; i < Many; ++i) {
                insert.bindValue(0, QUuid::createUuid().toRfc4122());
                // The answers go round 700 questions, so there are many of them for one and the
                // same question.
                insert.bindValue(1, Key(10000 + i % 700));
                // One millisecond apart, so the order of the answers is without ties.
                insert.bindValue(2, Morning.toMSecsSinceEpoch() + i);
                insert.bindValue(3, device);
                QVERIFY(insert.exec());
            }
            QVERIFY(insert.exec(QStringLiteral("COMMIT")));
            // Lets go of the prepared statement; a query still alive would keep the connection in
            // use when it is removed below.
            insert = QSqlQuery();
            record.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("many"));
        const qint64 before = ServerAnswers(QStringLiteral("anna"));
        // Sent from another thread, so that this one can stop the server meanwhile. The lambda
        // uses dir and anna by reference; the future is declared after them, and its destructor
        // waits for the thread, so they outlive it.
        std::future<TSchoolError> sending =
            std::async(std::launch::async, [&] { return TSchoolSync::RunOnce(dir.path(), anna); });
        // A wait of zero seconds just asks whether the sending is over.
        const auto finished = [&] { return sending.wait_for(std::chrono::seconds(0)) == std::future_status::ready; };
        // Waits until the first batch is on the server. If the sending is over already, with or
        // without an error, there is no use in waiting longer.
        QTRY_VERIFY_WITH_TIMEOUT(ServerAnswers(QStringLiteral("anna")) > before || finished(), 60000);
        QVERIFY2(m_cluster->Halt(), qUtf8Printable(m_cluster->Why()));
        // On a fast machine the sending may be done before the stop. That is no error of the
        // program, so it is a warning; the checks after it hold in that case too.
        if (!sending.get())
            qWarning("the sending ended before the server stopped: nothing was cut");
        QVERIFY2(m_cluster->Restart(), qUtf8Printable(m_cluster->Why()));
        QVERIFY(!TSchoolSync::RunOnce(dir.path(), anna));
        // The exact number shows both that nothing was lost and that a batch which had arrived
        // without its mark "sent" was not added again.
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
            // The table of answers as a record of version 1 has it, without the school's tables,
            // and the version number set to match.
            QVERIFY(query.exec(QStringLiteral("CREATE TABLE answers(id INTEGER PRIMARY KEY, question BLOB NOT NULL,"
                                              " right INTEGER NOT NULL, answered_at INTEGER NOT NULL)")));
            QVERIFY(query.exec(QStringLiteral("PRAGMA user_version=1")));
            query = QSqlQuery();
            record.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("older"));
        // The login is good and the server runs, so the failure can only come from the record.
        const TSchoolError error = TSchoolSync::RunOnce(dir.path(), m_cluster->As(QStringLiteral("anna"), m_passwordA));
        // Reported like a missing connection, which is the kind of failure that passes and is
        // tried again.
        QCOMPARE(error.Failure, TSchoolFailure::NoConnection);
        // The name is free again, since the first connection under it was removed above.
        QSqlDatabase record = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("older"));
        record.setDatabaseName(dir.filePath(TAnswerRecord::FileName()));
        QVERIFY(record.open());
        QSqlQuery query(record);
        QVERIFY(query.exec(QStringLiteral("PRAGMA user_version")) && query.next());
        // Still version 1: the sending has not upgraded the record on the quiet.
        QCOMPARE(query.value(0).toInt(), 1);
        // The query, the connection and the handle are let go in this order before the name is
        // removed; here they share the function's scope, so it has to be done by hand.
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
            // Plays the lost mark: the answers are on the server, but the record says that they
            // are still to be sent.
            QSqlDatabase record = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("unmark"));
            record.setDatabaseName(dir.filePath(TAnswerRecord::FileName()));
            QVERIFY(record.open());
            // Just the answers given on this computer, told by its device id, are unmarked; those
            // fetched from the server are not this computer's to send.
            QVERIFY(QSqlQuery(record).exec(QStringLiteral("UPDATE school_answers SET sent = 0 WHERE device ="
                                                           " (SELECT value FROM school_state WHERE name = 'device')")));
            record.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("unmark"));
        int sent = 0;
        QVERIFY(!TSchoolSync::RunOnce(dir.path(), anna, &sent));
        // The number is of the answers that the server confirmed, also when it had them before, so
        // it is 40 again while the server's count stays.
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
        // Two folders stand for two computers, each with its own record.
        QTemporaryDir home, school;
        // At school: question 1 wrong at 10:00 (sent late), question 2 right at 10:00.
        RecordAnswers(school.path(), 1, 1, false, Morning.addSecs(3600));
        // Right at school at 10:00 and wrong at home at 09:00 (below), so the wrong answer is the
        // older one, though the school's computer will learn of it later.
        RecordAnswers(school.path(), 1, 2, true, Morning.addSecs(3600));
        // At home: question 1 right at 12:00, question 2 wrong at 09:00.
        RecordAnswers(home.path(), 1, 1, true, Morning.addSecs(3 * 3600));
        RecordAnswers(home.path(), 1, 2, false, Morning);
        // home goes first and finds nothing of the other computer yet; the school's round then
        // sends its two and brings home's two, and home needs a second round to get the school's.
        QVERIFY(!TSchoolSync::RunOnce(home.path(), gleb));
        int fetched = 0;
        QVERIFY(!TSchoolSync::RunOnce(school.path(), gleb, nullptr, &fetched));
        QCOMPARE(fetched, 2);
        QVERIFY(!TSchoolSync::RunOnce(home.path(), gleb, nullptr, &fetched));
        QCOMPARE(fetched, 2);
        QVERIFY(!TSchoolSync::RunOnce(home.path(), gleb, nullptr, &fetched));
        QCOMPARE(fetched, 0); // brought once
        // Both records must come to the same state, although the answers reached them in opposite
        // orders.
        for (const QString &dir : {home.path(), school.path()}) {
            TAnswerRecord record(dir);
            const QHash<QByteArray, TQuestionState> states = record.States({Key(1), Key(2)});
            // One answer given here and one brought over.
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
        // The folder is declared before the worker and so is deleted after it, when the worker no
        // longer uses the record.
        QTemporaryDir dir;
        const QString password = m_cluster->AddLearner(QStringLiteral("dina"), QStringLiteral("Дина"));
        RecordAnswers(dir.path(), 10, 7000);
        TSchoolSync sync(dir.path(), m_cluster->As(QStringLiteral("dina"), password));
        // Connected before the start, so the first change of state cannot be missed.
        QSignalSpy states(&sync, &TSchoolSync::stateChanged);
        sync.Start();
        QVERIFY(states.wait(20000));
        QCOMPARE(states.last().at(0).toBool(), true);
        QTRY_COMPARE_WITH_TIMEOUT(ServerAnswers(QStringLiteral("dina")), 10, 20000);
        RecordAnswers(dir.path(), 5, 7100);
        sync.Poke();
        // The first 10 and the 5 recorded while the worker was running.
        QTRY_COMPARE_WITH_TIMEOUT(ServerAnswers(QStringLiteral("dina")), 15, 20000);

        QVERIFY2(m_cluster->Halt(), qUtf8Printable(m_cluster->Why()));
        RecordAnswers(dir.path(), 5, 7200);
        // Drops the earlier "connected", so what is waited for next was said after the server
        // stopped.
        states.clear();
        sync.Poke();
        QTRY_VERIFY_WITH_TIMEOUT(!states.isEmpty() && !states.last().at(0).toBool(), 30000);
        QVERIFY(!sync.Connected());
        QVERIFY2(m_cluster->Restart(), qUtf8Printable(m_cluster->Why()));
        // There is no poke after the restart: the worker has to come back by its own retries,
        // hence the long wait.
        QTRY_VERIFY_WITH_TIMEOUT(sync.Connected(), 60000);
        // 15 + 5: the answers recorded while the server was away.
        QTRY_COMPARE_WITH_TIMEOUT(ServerAnswers(QStringLiteral("dina")), 20, 20000);
    }

    // Ends the cluster here and not with the test object; after a skip the cluster exists but may
    // not be usable.
    void cleanupTestCase() { m_cluster.reset(); }
};

// Without a GUI application, so the tests need no display; the core application is there for the
// event loop that the waits and signals run on.
QTEST_GUILESS_MAIN(TestSchoolServer)
#include "tst_school_server.moc"

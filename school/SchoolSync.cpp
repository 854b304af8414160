#include "school/SchoolSync.h"
#include "school/SchoolSyncWorker.h"

#include "records/AnswerRecord.h"
#include "records/SchoolOutbox.h"

#include <QSet>
#include <QSqlQuery>
#include <QStringList>
#include <QThread>
#include <QTimer>
#include <QUuid>
#include <QVariant>

#include <QDeadlineTimer>
#include <QSqlDriver>

#include <atomic>

#include "school/Libpq.h"
#include "school/SocketCut.h"

namespace {

std::atomic<int> SyncConnections{0};

constexpr int BatchSize = 500;   // answers per INSERT
constexpr int FetchSize = 2000;  // rows brought per SELECT
constexpr int FirstRetryMs = 2000;
constexpr int LastRetryMs = 120000;
constexpr int QuietRoundMs = 60000; // how often other computers' answers are looked for
// How long one statement may wait for the server before its connection is cut (the server's
// own limit for a learner is 30 s), and how long the program waits for the worker when it ends.
constexpr std::chrono::milliseconds::rep StatementLimitDefaultMs = 45000;
constexpr int EndWaitMs = 3000;
std::atomic<std::chrono::milliseconds::rep> StatementLimitMs{StatementLimitDefaultMs};
// Rows are read again from a little before the last one brought, for rows whose transaction
// began before it and ended after.
constexpr qint64 OverlapMicroseconds = 5LL * 60 * 1000000;

QString Uuid(const QByteArray &bytes)
{
    return QUuid::fromRfc4122(bytes).toString(QUuid::WithoutBraces);
}

// A PostgreSQL array literal of plain words (uuids, hex digits, numbers, t/f): nothing in them
// needs quoting. The array is bound as one text value.
QString Array(const QStringList &words)
{
    return QLatin1Char('{') + words.join(QLatin1Char(',')) + QLatin1Char('}');
}

// A failure that Qt's driver gives without an error (a connection it closed itself) is a lost
// connection too: never taken for success.
TSchoolError Failed(const QSqlQuery &query)
{
    TSchoolError error = School::Classify(query.lastError());
    if (!error)
        error = {TSchoolFailure::NoConnection, QStringLiteral("Связь с сервером автошколы прервалась."), QString()};
    return error;
}

TSchoolError Bound(QSqlQuery &query, const QString &statement, const QVariantList &values, TSchoolWatchdog &watchdog)
{
    watchdog.Begin();
    const bool ran = query.prepare(statement) && [&] {
        for (const QVariant &value : values)
            query.addBindValue(value);
        return query.exec();
    }();
    watchdog.Ended();
    return ran ? TSchoolError() : Failed(query);
}

// The keys as a bytea[] for the server, from their hex in one text array (in their order).
const char *const KeysFromHex = "(SELECT coalesce(array_agg(decode(h, 'hex') ORDER BY o), '{}')"
                                " FROM unnest(?::text[]) WITH ORDINALITY AS k(h, o))";

// What the server said of each row sent: the ids it holds for this login (marked sent here),
// and how many it did not take — held by another login, or refused as impossible.
struct TArrived {
    QVector<QByteArray> Held;
    int Taken = 0;
    int Refused = 0;
};

TSchoolError ReadArrived(QSqlQuery &query, TArrived &arrived)
{
    while (query.next()) {
        const QString state = query.value(1).toString();
        if (state == QLatin1String("held"))
            arrived.Held << QUuid::fromString(query.value(0).toString()).toRfc4122();
        else if (state == QLatin1String("taken"))
            ++arrived.Taken;
        else
            ++arrived.Refused;
    }
    if (query.lastError().isValid())
        return Failed(query);
    return {};
}

// Rows the server did not take stay unsent and go again next time; the error says why, for
// the learner and the administrator (who finds the ids taken in mavo.conflicts).
TSchoolError NotTaken(const TArrived &arrived, const char *what)
{
    QStringList words;
    if (arrived.Taken > 0)
        words << QStringLiteral("%1 (%2): их номера на сервере заняты другим логином — сообщите администратору автошколы")
                     .arg(QString::fromUtf8(what))
                     .arg(arrived.Taken);
    if (arrived.Refused > 0)
        words << QStringLiteral("%1 (%2): сервер их не принял — время на этом компьютере впереди часов сервера"
                                " или данные неверны")
                     .arg(QString::fromUtf8(what))
                     .arg(arrived.Refused);
    if (words.isEmpty())
        return {};
    return {TSchoolFailure::Refused, QStringLiteral("Не отправлены %1.").arg(words.join(QStringLiteral("; "))), QString()};
}

// One round of work with an open connection: send, then bring. The keys of the questions whose
// answers moved go into touched.
class TRound {
public:
    TRound(QSqlDatabase &server, TSchoolOutbox &outbox, TSchoolWatchdog &watchdog)
        : m_server(server), m_outbox(outbox), m_watchdog(watchdog)
    {
    }

    TSchoolError SendAnswers(int &sent)
    {
        for (;;) {
            const QVector<TSchoolAnswer> pending = m_outbox.PendingAnswers(BatchSize);
            if (pending.isEmpty())
                return {};
            QStringList ids, questions, rights, times, modes, devices;
            for (const TSchoolAnswer &answer : pending) {
                ids << Uuid(answer.Id);
                questions << QString::fromLatin1(answer.Question.toHex());
                rights << (answer.Right ? QStringLiteral("t") : QStringLiteral("f"));
                times << QString::number(answer.AtMs);
                modes << QString::number(answer.Mode);
                devices << Uuid(answer.Device);
                Touched.insert(answer.Question);
            }
            QSqlQuery query(m_server);
            query.setForwardOnly(true);
            if (TSchoolError error = Bound(
                    query,
                    QStringLiteral("SELECT id::text, state FROM mavo.send_answers(?::uuid[], %1, ?::boolean[], ?::bigint[],"
                                   " ?::smallint[], ?::uuid[])")
                        .arg(QLatin1String(KeysFromHex)),
                    {Array(ids), Array(questions), Array(rights), Array(times), Array(modes), Array(devices)}, m_watchdog))
                return error;
            TArrived arrived;
            if (TSchoolError error = ReadArrived(query, arrived))
                return error;
            // Marked only for what the server holds for this login; marked twice or sent twice
            // changes nothing.
            if (!arrived.Held.isEmpty() && !m_outbox.MarkSent(arrived.Held, {}))
                return LocalError();
            sent += int(arrived.Held.size());
            if (TSchoolError error = NotTaken(arrived, "ответы"))
                return error;
        }
    }

    TSchoolError SendTests(const QByteArray &device)
    {
        for (;;) {
            const QVector<TSchoolTest> pending = m_outbox.PendingTests(BatchSize);
            if (pending.isEmpty())
                return {};
            QStringList ids, started, finished, modes, statuses, answered, right, cards, categories;
            for (const TSchoolTest &test : pending) {
                ids << Uuid(test.Id);
                started << QString::number(test.StartedMs);
                finished << QString::number(test.FinishedMs);
                modes << QString::number(test.Mode);
                statuses << QString::number(test.Status);
                answered << QString::number(test.Answered);
                right << QString::number(test.Right);
                cards << QString::number(test.Card);
                categories << QString::number(test.Category);
            }
            QSqlQuery query(m_server);
            query.setForwardOnly(true);
            if (TSchoolError error = Bound(
                    query,
                    QStringLiteral("SELECT id::text, state FROM mavo.send_tests(?::uuid[], ?::bigint[], ?::bigint[],"
                                   " ?::smallint[], ?::smallint[], ?::smallint[], ?::smallint[], ?::int[], ?::int[],"
                                   " ?::uuid)"),
                    {Array(ids), Array(started), Array(finished), Array(modes), Array(statuses), Array(answered),
                     Array(right), Array(cards), Array(categories), Uuid(device)},
                    m_watchdog))
                return error;
            TArrived arrived;
            if (TSchoolError error = ReadArrived(query, arrived))
                return error;
            if (!arrived.Held.isEmpty() && !m_outbox.MarkSent({}, arrived.Held))
                return LocalError();
            if (TSchoolError error = NotTaken(arrived, "тесты"))
                return error;
        }
    }

    // What other computers sent for this login since the last rows brought.
    TSchoolError Fetch(const QByteArray &device, int &fetched)
    {
        qint64 after = qMax<qint64>(0, m_outbox.ReadUpTo() - OverlapMicroseconds);
        QString afterId = QStringLiteral("00000000-0000-0000-0000-000000000000");
        for (;;) {
            QSqlQuery query(m_server);
            query.setForwardOnly(true);
            if (TSchoolError error = Bound(
                    query,
                    QStringLiteral("SELECT id::text, question, is_right, (extract(epoch FROM answered_at) * 1000)::bigint,"
                                   " mode, device::text, (extract(epoch FROM received_at) * 1000000)::bigint"
                                   " FROM mavo.answers WHERE learner = current_user AND device <> ?::uuid"
                                   " AND (received_at, id) > (to_timestamp(? / 1000000.0), ?::uuid)"
                                   " ORDER BY received_at, id LIMIT ?"),
                    {Uuid(device), after, afterId, FetchSize}, m_watchdog))
                return error;
            QVector<TSchoolAnswer> rows;
            while (query.next()) {
                rows.append({QUuid::fromString(query.value(0).toString()).toRfc4122(), query.value(1).toByteArray(),
                             query.value(2).toBool(), query.value(3).toLongLong(), query.value(4).toInt(),
                             QUuid::fromString(query.value(5).toString()).toRfc4122()});
                after = query.value(6).toLongLong();
                afterId = query.value(0).toString();
            }
            if (query.lastError().isValid())
                return Failed(query);
            if (rows.isEmpty())
                return {};
            const int added = m_outbox.Merge(rows);
            if (added < 0)
                return LocalError();
            for (const TSchoolAnswer &row : rows)
                Touched.insert(row.Question);
            fetched += added;
            if (!m_outbox.SetReadUpTo(qMax(after, m_outbox.ReadUpTo())))
                return LocalError();
            if (rows.size() < FetchSize)
                return {};
        }
    }

    // The memory of each question whose answers moved, as this computer's record makes it from
    // all of them, for the chance of passing in the school's reports.
    TSchoolError SendMemories(const QString &dataDir)
    {
        if (Touched.isEmpty())
            return {};
        TAnswerRecord record(dataDir);
        const QVector<QByteArray> keys(Touched.cbegin(), Touched.cend());
        const QHash<QByteArray, TQuestionMemory> memories = record.Memories(keys);
        QStringList questions, stabilities, difficulties, reviews, firsts, lasts, counts;
        for (auto it = memories.cbegin(); it != memories.cend(); ++it) {
            questions << QString::fromLatin1(it.key().toHex());
            stabilities << QString::number(it->Memory.Stability, 'g', 17);
            difficulties << QString::number(it->Memory.Difficulty, 'g', 17);
            reviews << QString::number(it->LastReviewMs);
            firsts << (it->FirstRight ? QStringLiteral("t") : QStringLiteral("f"));
            lasts << (it->LastRight ? QStringLiteral("t") : QStringLiteral("f"));
            counts << QString::number(it->Answers);
        }
        if (questions.isEmpty())
            return {};
        // The server keeps only the memories that the answers it holds bear out.
        QSqlQuery query(m_server);
        if (TSchoolError error = Bound(
                query,
                QStringLiteral("SELECT mavo.send_memory(%1, ?::float8[], ?::float8[], ?::bigint[], ?::boolean[],"
                               " ?::boolean[], ?::int[])")
                    .arg(QLatin1String(KeysFromHex)),
                {Array(questions), Array(stabilities), Array(difficulties), Array(reviews), Array(firsts), Array(lasts),
                 Array(counts)},
                m_watchdog))
            return error;
        Touched.clear();
        return {};
    }

    QSet<QByteArray> Touched;

private:
    TSchoolError LocalError()
    {
        // The local record could not be written: nothing is lost, the round is tried again.
        return {TSchoolFailure::NoConnection, QStringLiteral("Запись ответов на этом компьютере занята или недоступна."),
                m_outbox.Problem()};
    }
    QSqlDatabase &m_server;
    TSchoolOutbox &m_outbox;
    TSchoolWatchdog &m_watchdog;
};

TSchoolError Round(const QString &connection, const QString &dataDir, TSchoolOutbox &outbox, QSet<QByteArray> &touched,
                   TSchoolWatchdog &watchdog, int *sent, int *fetched)
{
    if (!outbox.Open())
        return {TSchoolFailure::NoConnection, QStringLiteral("Запись ответов на этом компьютере недоступна."),
                outbox.Problem()};
    const QByteArray device = outbox.Device();
    if (device.size() != 16)
        return {TSchoolFailure::NoConnection, QStringLiteral("Запись ответов на этом компьютере недоступна."),
                outbox.Problem()};
    QSqlDatabase server = QSqlDatabase::database(connection, false);
    TRound round(server, outbox, watchdog);
    round.Touched = touched;
    int sentHere = 0, fetchedHere = 0;
    TSchoolError error = round.SendAnswers(sentHere);
    if (!error)
        error = round.SendTests(device);
    if (!error)
        error = round.Fetch(device, fetchedHere);
    if (!error)
        error = round.SendMemories(dataDir);
    touched = round.Touched; // what is still to be sent of the memory
    if (sent)
        *sent = sentHere;
    if (fetched)
        *fetched = fetchedHere;
    return error;
}

} // namespace

TSchoolSyncWorker::TSchoolSyncWorker(QString dataDir, TSchoolLogin login)
    : m_dataDir(std::move(dataDir)), m_login(std::move(login)),
      m_connection(QStringLiteral("mavo-school-sync-%1").arg(SyncConnections.fetch_add(1))), m_retryMs(FirstRetryMs)
{
}

TSchoolSyncWorker::~TSchoolSyncWorker() = default;

void TSchoolSyncWorker::Begin()
{
    m_outbox = std::make_unique<TSchoolOutbox>(m_dataDir);
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &TSchoolSyncWorker::Work);
    Work();
}

void TSchoolSyncWorker::Poked()
{
    if (m_connected)
        Work();
}

void TSchoolSyncWorker::Work()
{
    if (QThread::currentThread()->isInterruptionRequested() || !m_outbox)
        return;
    TSchoolError error;
    if (m_open && !QSqlDatabase::database(m_connection, false).isOpen()) {
        m_watchdog.Forget();
        School::Close(m_connection);
        m_open = false;
    }
    if (!m_open) {
        error = School::Open(m_connection, m_login);
        m_open = !error;
        if (m_open)
            m_watchdog.Watch(QSqlDatabase::database(m_connection, false));
    }
    // The program ended while the connection was being opened: nothing more is sent.
    if (QThread::currentThread()->isInterruptionRequested())
        return;
    int sent = 0, fetched = 0;
    if (!error)
        error = Round(m_connection, m_dataDir, *m_outbox, m_touched, m_watchdog, &sent, &fetched);
    if (error) {
        // Opened afresh next time; the batch under way goes again then.
        if (m_open) {
            m_watchdog.Forget();
            School::Close(m_connection);
        }
        m_open = false;
    }
    m_connected = !error;
    emit state(m_connected, error.Text());
    if (fetched > 0)
        emit received(fetched);
    if (m_connected) {
        m_retryMs = FirstRetryMs;
        m_timer->start(QuietRoundMs);
    } else {
        m_timer->start(m_retryMs);
        m_retryMs = qMin(m_retryMs * 2, LastRetryMs);
    }
}

void TSchoolSyncWorker::End()
{
    if (m_timer)
        m_timer->stop();
    m_outbox.reset();
    m_watchdog.Forget();
    if (m_open)
        School::Close(m_connection);
    m_open = false;
}

TSchoolSync::TSchoolSync(QString dataDir, TSchoolLogin login, QObject *parent)
    : QObject(parent), m_dataDir(std::move(dataDir)), m_login(std::move(login))
{
}

TSchoolSync::~TSchoolSync()
{
    if (!m_thread)
        return;
    // The batch under way is given up (it goes again next time): its statement is cut, and the
    // worker closes its connections and ends.
    m_thread->requestInterruption();
    m_worker->Cut();
    TSchoolSyncWorker *worker = m_worker;
    QMetaObject::invokeMethod(
        m_worker,
        [worker] {
            worker->End();
            QThread::currentThread()->quit();
        },
        Qt::QueuedConnection);
    if (m_thread->wait(QDeadlineTimer(EndWaitMs))) {
        delete m_worker;
        return;
    }
    // Still waiting for the server (a connection being opened): the program does not wait with
    // it. The thread is left to end with the process.
    (void)m_thread.release();
}

void TSchoolSync::Start()
{
    if (m_thread)
        return;
    m_thread = std::make_unique<QThread>();
    m_worker = new TSchoolSyncWorker(m_dataDir, m_login);
    m_worker->moveToThread(m_thread.get());
    connect(m_worker, &TSchoolSyncWorker::state, this, [this](bool connected, const QString &problem) {
        m_connected.store(connected);
        emit stateChanged(connected, problem);
    });
    connect(m_worker, &TSchoolSyncWorker::received, this, &TSchoolSync::received);
    m_thread->start();
    QMetaObject::invokeMethod(m_worker, "Begin", Qt::QueuedConnection);
}

void TSchoolSync::Poke()
{
    if (m_worker)
        QMetaObject::invokeMethod(m_worker, "Poked", Qt::QueuedConnection);
}

TSchoolError TSchoolSync::CheckLogin(const TSchoolLogin &login)
{
    const QString name = QStringLiteral("mavo-school-check-%1").arg(SyncConnections.fetch_add(1));
    TSchoolError error = School::Open(name, login);
    if (!error)
        School::Close(name);
    return error;
}

TSchoolError TSchoolSync::RunOnce(const QString &dataDir, const TSchoolLogin &login, int *sent, int *fetched)
{
    const QString name = QStringLiteral("mavo-school-once-%1").arg(SyncConnections.fetch_add(1));
    if (TSchoolError error = School::Open(name, login))
        return error;
    TSchoolError error;
    {
        TSchoolWatchdog watchdog;
        watchdog.Watch(QSqlDatabase::database(name, false));
        TSchoolOutbox outbox(dataDir);
        QSet<QByteArray> touched;
        error = Round(name, dataDir, outbox, touched, watchdog, sent, fetched);
        watchdog.Forget();
    }
    School::Close(name);
    return error;
}

void TSchoolSync::SetStatementLimit(int ms)
{
    TSchoolWatchdog::SetLimit(std::chrono::milliseconds(ms));
}

TSchoolWatchdog::TSchoolWatchdog() : m_thread([this] { Run(); }) {}

TSchoolWatchdog::~TSchoolWatchdog()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void TSchoolWatchdog::SetLimit(std::chrono::milliseconds limit)
{
    StatementLimitMs.store(limit.count());
}

void TSchoolWatchdog::Watch(const QSqlDatabase &database)
{
    const QVariant handle = database.driver() ? database.driver()->handle() : QVariant();
    int socket = -1;
    if (qstrcmp(handle.typeName(), "PGconn*") == 0 || qstrcmp(handle.typeName(), "pg_conn*") == 0)
        socket = Libpq::Socket(*static_cast<void *const *>(handle.data()));
    std::lock_guard<std::mutex> lock(m_mutex);
    m_socket = socket;
    m_armed = false;
}

void TSchoolWatchdog::Forget()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_socket = -1;
    m_armed = false;
}

void TSchoolWatchdog::Begin()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_armed = true;
        m_deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(StatementLimitMs.load());
    }
    m_changed.notify_all();
}

void TSchoolWatchdog::Ended()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_armed = false;
}

void TSchoolWatchdog::Cut()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    SocketCut::Cut(m_socket);
}

void TSchoolWatchdog::Run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stop) {
        if (!m_armed) {
            m_changed.wait(lock);
            continue;
        }
        if (m_changed.wait_until(lock, m_deadline) == std::cv_status::timeout && m_armed &&
            std::chrono::steady_clock::now() >= m_deadline) {
            SocketCut::Cut(m_socket);
            m_armed = false;
        }
    }
}


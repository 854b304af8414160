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

#include <atomic>

namespace {

std::atomic<int> SyncConnections{0};

constexpr int BatchSize = 500;   // answers per INSERT
constexpr int FetchSize = 2000;  // rows brought per SELECT
constexpr int FirstRetryMs = 2000;
constexpr int LastRetryMs = 120000;
constexpr int QuietRoundMs = 60000; // how often other computers' answers are looked for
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

TSchoolError Bound(QSqlQuery &query, const QString &statement, const QVariantList &values)
{
    if (!query.prepare(statement))
        return Failed(query);
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec())
        return Failed(query);
    return {};
}

// One round of work with an open connection: send, then bring. The keys of the questions whose
// answers moved go into touched.
class TRound {
public:
    TRound(QSqlDatabase &server, TSchoolOutbox &outbox) : m_server(server), m_outbox(outbox) {}

    TSchoolError SendAnswers(int &sent)
    {
        for (;;) {
            const QVector<TSchoolAnswer> pending = m_outbox.PendingAnswers(BatchSize);
            if (pending.isEmpty())
                return {};
            QStringList ids, questions, rights, times, modes, devices;
            QVector<QByteArray> done;
            for (const TSchoolAnswer &answer : pending) {
                ids << Uuid(answer.Id);
                questions << QString::fromLatin1(answer.Question.toHex());
                rights << (answer.Right ? QStringLiteral("t") : QStringLiteral("f"));
                times << QString::number(answer.AtMs);
                modes << QString::number(answer.Mode);
                devices << Uuid(answer.Device);
                done << answer.Id;
                Touched.insert(answer.Question);
            }
            QSqlQuery query(m_server);
            if (TSchoolError error = Bound(
                    query,
                    QStringLiteral("INSERT INTO mavo.answers(id, question, is_right, answered_at, mode, device)"
                                   " SELECT id::uuid, decode(q, 'hex'), r, to_timestamp(at / 1000.0), m, d::uuid"
                                   " FROM unnest(?::text[], ?::text[], ?::boolean[], ?::bigint[], ?::smallint[], ?::text[])"
                                   " AS t(id, q, r, at, m, d) ON CONFLICT (id) DO NOTHING"),
                    {Array(ids), Array(questions), Array(rights), Array(times), Array(modes), Array(devices)}))
                return error;
            // Marked only once the server has them; marked twice or sent twice changes nothing.
            if (!m_outbox.MarkSent(done, {}))
                return LocalError();
            sent += int(pending.size());
        }
    }

    TSchoolError SendTests(const QByteArray &device)
    {
        for (;;) {
            const QVector<TSchoolTest> pending = m_outbox.PendingTests(BatchSize);
            if (pending.isEmpty())
                return {};
            QStringList ids, started, finished, modes, statuses, answered, right, cards, categories;
            QVector<QByteArray> done;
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
                done << test.Id;
            }
            QSqlQuery query(m_server);
            if (TSchoolError error = Bound(
                    query,
                    QStringLiteral("INSERT INTO mavo.tests(id, started_at, finished_at, mode, status, answered, right_answers,"
                                   " card, category, device)"
                                   " SELECT id::uuid, to_timestamp(s / 1000.0), to_timestamp(f / 1000.0), m, st, a, r,"
                                   " nullif(c, 0), nullif(cat, 0), ?::uuid"
                                   " FROM unnest(?::text[], ?::bigint[], ?::bigint[], ?::smallint[], ?::smallint[],"
                                   " ?::smallint[], ?::smallint[], ?::int[], ?::int[]) AS t(id, s, f, m, st, a, r, c, cat)"
                                   " ON CONFLICT (id) DO NOTHING"),
                    {Uuid(device), Array(ids), Array(started), Array(finished), Array(modes), Array(statuses),
                     Array(answered), Array(right), Array(cards), Array(categories)}))
                return error;
            if (!m_outbox.MarkSent({}, done))
                return LocalError();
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
                    {Uuid(device), after, afterId, FetchSize}))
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
        QSqlQuery query(m_server);
        if (TSchoolError error = Bound(
                query,
                QStringLiteral("INSERT INTO mavo.memory AS m(question, stability, difficulty, last_review, first_right,"
                               " last_right, answers)"
                               " SELECT decode(q, 'hex'), s, d, to_timestamp(lr / 1000.0), fr, la, n"
                               " FROM unnest(?::text[], ?::float8[], ?::float8[], ?::bigint[], ?::boolean[], ?::boolean[],"
                               " ?::int[]) AS t(q, s, d, lr, fr, la, n)"
                               " ON CONFLICT (learner, question) DO UPDATE SET stability = excluded.stability,"
                               " difficulty = excluded.difficulty, last_review = excluded.last_review,"
                               " first_right = excluded.first_right, last_right = excluded.last_right,"
                               " answers = excluded.answers, updated_at = clock_timestamp()"),
                {Array(questions), Array(stabilities), Array(difficulties), Array(reviews), Array(firsts), Array(lasts),
                 Array(counts)}))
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
};

TSchoolError Round(const QString &connection, const QString &dataDir, TSchoolOutbox &outbox, QSet<QByteArray> &touched,
                   int *sent, int *fetched)
{
    if (!outbox.Open())
        return {TSchoolFailure::NoConnection, QStringLiteral("Запись ответов на этом компьютере недоступна."),
                outbox.Problem()};
    const QByteArray device = outbox.Device();
    if (device.size() != 16)
        return {TSchoolFailure::NoConnection, QStringLiteral("Запись ответов на этом компьютере недоступна."),
                outbox.Problem()};
    QSqlDatabase server = QSqlDatabase::database(connection, false);
    TRound round(server, outbox);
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
        School::Close(m_connection);
        m_open = false;
    }
    if (!m_open) {
        error = School::Open(m_connection, m_login);
        m_open = !error;
    }
    int sent = 0, fetched = 0;
    if (!error)
        error = Round(m_connection, m_dataDir, *m_outbox, m_touched, &sent, &fetched);
    if (error) {
        // Opened afresh next time.
        if (m_open)
            School::Close(m_connection);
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
    m_thread->requestInterruption();
    QMetaObject::invokeMethod(m_worker, "End", Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
    delete m_worker;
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
        TSchoolOutbox outbox(dataDir);
        QSet<QByteArray> touched;
        error = Round(name, dataDir, outbox, touched, sent, fetched);
    }
    School::Close(name);
    return error;
}


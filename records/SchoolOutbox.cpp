#include "records/SchoolOutbox.h"

#include "records/AnswerRecord.h"
#include "records/AnswerRecordSchema.h"

#include <QDir>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

#include <algorithm>
#include <atomic>

namespace {

std::atomic<int> OutboxConnections{0};

const char *const Tables[] = {
    "CREATE TABLE IF NOT EXISTS school_answers(uuid BLOB PRIMARY KEY, question BLOB NOT NULL,"
    " right INTEGER NOT NULL, answered_at INTEGER NOT NULL, mode INTEGER NOT NULL, device BLOB NOT NULL,"
    " sent INTEGER NOT NULL) WITHOUT ROWID",
    "CREATE INDEX IF NOT EXISTS school_answers_unsent ON school_answers(answered_at) WHERE sent = 0",
    "CREATE TABLE IF NOT EXISTS school_tests(uuid BLOB PRIMARY KEY, started_at INTEGER NOT NULL,"
    " finished_at INTEGER NOT NULL, mode INTEGER NOT NULL, status INTEGER NOT NULL, answered INTEGER NOT NULL,"
    " right_answers INTEGER NOT NULL, card INTEGER NOT NULL, category INTEGER NOT NULL, sent INTEGER NOT NULL)"
    " WITHOUT ROWID",
    "CREATE TABLE IF NOT EXISTS school_state(name TEXT PRIMARY KEY, value) WITHOUT ROWID",
};

QByteArray NewUuid()
{
    return QUuid::createUuid().toRfc4122();
}

QVariant State(QSqlDatabase &database, const QString &name, QSqlError &error)
{
    QSqlQuery query(database);
    query.prepare(QStringLiteral("SELECT value FROM school_state WHERE name = ?"));
    query.addBindValue(name);
    if (!query.exec()) {
        error = query.lastError();
        return {};
    }
    return query.next() ? query.value(0) : QVariant();
}

QSqlError SetState(QSqlDatabase &database, const QString &name, const QVariant &value)
{
    QSqlQuery query(database);
    query.prepare(QStringLiteral("INSERT OR REPLACE INTO school_state(name, value) VALUES(?, ?)"));
    query.addBindValue(name);
    query.addBindValue(value);
    return query.exec() ? QSqlError() : query.lastError();
}

QSqlError Run(QSqlQuery &query, const QVariantList &values)
{
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values.at(i));
    return query.exec() ? QSqlError() : query.lastError();
}

} // namespace

namespace SchoolOutbox {

QSqlError MakeTables(QSqlDatabase &database)
{
    QSqlQuery query(database);
    for (const char *statement : Tables)
        if (!query.exec(QString::fromLatin1(statement)))
            return query.lastError();
    return {};
}

// The device: made in the same transaction as the first answer that needs it.
static QByteArray DeviceOf(QSqlDatabase &database, QSqlError &error)
{
    const QVariant found = State(database, QStringLiteral("device"), error);
    if (error.isValid())
        return {};
    if (found.isValid() && found.toByteArray().size() == 16)
        return found.toByteArray();
    const QByteArray device = NewUuid();
    error = SetState(database, QStringLiteral("device"), device);
    return error.isValid() ? QByteArray() : device;
}

QSqlError AddAnswer(QSqlDatabase &database, const QByteArray &question, bool right, qint64 atMs, qint32 mode)
{
    QSqlError error;
    const QByteArray device = DeviceOf(database, error);
    if (error.isValid())
        return error;
    QSqlQuery query(database);
    if (!query.prepare(QStringLiteral("INSERT INTO school_answers(uuid, question, right, answered_at, mode, device, sent)"
                                      " VALUES(?, ?, ?, ?, ?, ?, 0)")))
        return query.lastError();
    return Run(query, {NewUuid(), question, right ? 1 : 0, atMs, mode, device});
}

QSqlError AddTest(QSqlDatabase &database, TSchoolTest test)
{
    QSqlQuery query(database);
    if (!query.prepare(QStringLiteral("INSERT INTO school_tests(uuid, started_at, finished_at, mode, status, answered,"
                                      " right_answers, card, category, sent) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, 0)")))
        return query.lastError();
    if (test.Id.size() != 16)
        test.Id = NewUuid();
    return Run(query, {test.Id, test.StartedMs, test.FinishedMs, test.Mode, test.Status, test.Answered, test.Right,
                       test.Card, test.Category});
}

} // namespace SchoolOutbox

TSchoolOutbox::TSchoolOutbox(const QString &dataDir)
    : m_path(QDir(dataDir).filePath(TAnswerRecord::FileName())),
      m_connection(QStringLiteral("mavo-school-outbox-%1").arg(OutboxConnections.fetch_add(1)))
{
}

TSchoolOutbox::~TSchoolOutbox()
{
    {
        QSqlDatabase database = QSqlDatabase::database(m_connection, false);
        if (database.isValid())
            database.close();
    }
    if (QSqlDatabase::contains(m_connection))
        QSqlDatabase::removeDatabase(m_connection);
}

QSqlDatabase TSchoolOutbox::Database() const
{
    return QSqlDatabase::database(m_connection, false);
}

bool TSchoolOutbox::Failed(const QSqlError &error)
{
    m_problem = error.text();
    QSqlQuery(Database()).exec(QStringLiteral("ROLLBACK"));
    return false;
}

bool TSchoolOutbox::Open()
{
    if (m_open)
        return true;
    if (AnswerRecordSchema::FoundAt(m_path) != AnswerRecordSchema::TFound::Files) {
        m_problem = QStringLiteral("not a file: %1").arg(m_path);
        return false;
    }
    if (!QSqlDatabase::contains(m_connection)) {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
        database.setDatabaseName(m_path);
        database.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    }
    QSqlDatabase database = Database();
    if (!database.open())
        return Failed(database.lastError());
    if (const QSqlError error = AnswerRecordSchema::Configure(database, {}); error.isValid())
        return Failed(error);
    // The record is the trainer's: made here when the sending starts first, and only used when
    // it is of this program's version (an older one is upgraded by the trainer, behind its
    // progress box; the sending tries again later).
    QSqlQuery version(database);
    const int found = AnswerRecordSchema::VersionOf(version);
    if (found < 0)
        return Failed(version.lastError());
    int newer = 0;
    if (found == 0) {
        if (const QSqlError error = AnswerRecordSchema::MakeSchema(database, newer); error.isValid())
            return Failed(error);
    }
    if (found != 0 && found != TAnswerRecord::SchemaVersion) {
        m_problem = QStringLiteral("the record is of version %1, not %2").arg(found).arg(TAnswerRecord::SchemaVersion);
        return false;
    }
    if (newer > 0) {
        m_problem = QStringLiteral("the record is of a newer version (%1)").arg(newer);
        return false;
    }
    if (const QSqlError error = SchoolOutbox::MakeTables(database); error.isValid())
        return Failed(error);
    m_open = true;
    return true;
}

QByteArray TSchoolOutbox::Device()
{
    if (!Open())
        return {};
    QSqlDatabase database = Database();
    QSqlQuery(database).exec(QStringLiteral("BEGIN IMMEDIATE"));
    QSqlError error;
    const QByteArray device = SchoolOutbox::DeviceOf(database, error);
    if (error.isValid() || !QSqlQuery(database).exec(QStringLiteral("COMMIT"))) {
        Failed(error);
        return {};
    }
    return device;
}

QVector<TSchoolAnswer> TSchoolOutbox::PendingAnswers(int limit)
{
    QVector<TSchoolAnswer> found;
    if (!Open())
        return found;
    QSqlQuery query(Database());
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT uuid, question, right, answered_at, mode, device FROM school_answers"
                                 " WHERE sent = 0 ORDER BY answered_at LIMIT ?"));
    query.addBindValue(limit);
    if (!query.exec()) {
        m_problem = query.lastError().text();
        return found;
    }
    while (query.next())
        found.append({query.value(0).toByteArray(), query.value(1).toByteArray(), query.value(2).toInt() != 0,
                      query.value(3).toLongLong(), query.value(4).toInt(), query.value(5).toByteArray()});
    return found;
}

QVector<TSchoolTest> TSchoolOutbox::PendingTests(int limit)
{
    QVector<TSchoolTest> found;
    if (!Open())
        return found;
    QSqlQuery query(Database());
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT uuid, started_at, finished_at, mode, status, answered, right_answers, card,"
                                 " category FROM school_tests WHERE sent = 0 ORDER BY finished_at LIMIT ?"));
    query.addBindValue(limit);
    if (!query.exec()) {
        m_problem = query.lastError().text();
        return found;
    }
    while (query.next())
        found.append({query.value(0).toByteArray(), query.value(1).toLongLong(), query.value(2).toLongLong(),
                      query.value(3).toInt(), query.value(4).toInt(), query.value(5).toInt(), query.value(6).toInt(),
                      query.value(7).toInt(), query.value(8).toInt()});
    return found;
}

qint64 TSchoolOutbox::PendingCount()
{
    if (!Open())
        return -1;
    QSqlQuery query(Database());
    if (!query.exec(QStringLiteral("SELECT (SELECT count(*) FROM school_answers WHERE sent = 0)"
                                   " + (SELECT count(*) FROM school_tests WHERE sent = 0)")) ||
        !query.next())
        return -1;
    return query.value(0).toLongLong();
}

bool TSchoolOutbox::MarkSent(const QVector<QByteArray> &answers, const QVector<QByteArray> &tests)
{
    if (!Open())
        return false;
    QSqlDatabase database = Database();
    QSqlQuery query(database);
    if (!query.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return Failed(query.lastError());
    for (const auto &[ids, table] : {std::pair{&answers, "school_answers"}, std::pair{&tests, "school_tests"}}) {
        if (!query.prepare(QStringLiteral("UPDATE %1 SET sent = 1 WHERE uuid = ?").arg(QString::fromLatin1(table))))
            return Failed(query.lastError());
        for (const QByteArray &id : *ids) {
            query.bindValue(0, id);
            if (!query.exec())
                return Failed(query.lastError());
        }
    }
    if (!query.exec(QStringLiteral("COMMIT")))
        return Failed(query.lastError());
    return true;
}

qint64 TSchoolOutbox::ReadUpTo()
{
    if (!Open())
        return 0;
    QSqlDatabase database = Database();
    QSqlError error;
    return State(database, QStringLiteral("read_up_to"), error).toLongLong();
}

bool TSchoolOutbox::SetReadUpTo(qint64 microseconds)
{
    if (!Open())
        return false;
    QSqlDatabase database = Database();
    if (const QSqlError error = SetState(database, QStringLiteral("read_up_to"), microseconds); error.isValid())
        return Failed(error);
    return true;
}

int TSchoolOutbox::Merge(const QVector<TSchoolAnswer> &answers)
{
    if (!Open())
        return -1;
    QSqlDatabase database = Database();
    QSqlQuery query(database);
    if (!query.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return Failed(query.lastError()), -1;
    // The answers not known here, by question.
    QHash<QByteArray, QVector<TSchoolAnswer>> added;
    QSqlQuery keep(database);
    keep.prepare(QStringLiteral("INSERT OR IGNORE INTO school_answers(uuid, question, right, answered_at, mode, device, sent)"
                                " VALUES(?, ?, ?, ?, ?, ?, 1)"));
    for (const TSchoolAnswer &answer : answers) {
        if (const QSqlError error = Run(keep, {answer.Id, answer.Question, answer.Right ? 1 : 0, answer.AtMs,
                                               answer.Mode, answer.Device});
            error.isValid())
            return Failed(error), -1;
        if (keep.numRowsAffected() == 1)
            added[answer.Question].append(answer);
    }
    QSqlQuery read(database);
    read.prepare(QStringLiteral("SELECT right, answered_at, mode FROM answers WHERE question = ? ORDER BY id"));
    QSqlQuery insert(database);
    insert.prepare(QStringLiteral("INSERT INTO answers(question, right, answered_at, mode) VALUES(?, ?, ?, ?)"));
    QSqlQuery drop(database);
    int count = 0;
    for (auto it = added.begin(); it != added.end(); ++it) {
        QVector<TSchoolAnswer> &fresh = it.value();
        std::stable_sort(fresh.begin(), fresh.end(), [](const auto &a, const auto &b) { return a.AtMs < b.AtMs; });
        count += int(fresh.size());
        // The question's answers here, in their order; each brought answer goes before the first
        // of them given later, so that their order is kept and the brought ones fall in by time.
        QVector<TSchoolAnswer> all;
        if (const QSqlError error = Run(read, {it.key()}); error.isValid())
            return Failed(error), -1;
        while (read.next())
            all.append({{}, it.key(), read.value(0).toInt() != 0, read.value(1).toLongLong(), read.value(2).toInt(), {}});
        read.finish();
        const qsizetype kept = all.size();
        bool reordered = false;
        for (const TSchoolAnswer &answer : fresh) {
            auto at = std::find_if(all.begin(), all.end(), [&](const auto &a) { return a.AtMs > answer.AtMs; });
            reordered = reordered || at != all.end();
            all.insert(at, answer);
        }
        qsizetype from = kept;
        if (reordered) {
            // Written again in the new order; the question's row and memory are made again
            // from them.
            for (const char *statement : {"DELETE FROM answers WHERE question = ?", "DELETE FROM questions WHERE question = ?",
                                          "DELETE FROM memory WHERE question = ?"}) {
                drop.prepare(QString::fromLatin1(statement));
                if (const QSqlError error = Run(drop, {it.key()}); error.isValid())
                    return Failed(error), -1;
            }
            from = 0;
        }
        for (qsizetype i = from; i < all.size(); ++i) {
            const TSchoolAnswer &answer = all.at(i);
            if (const QSqlError error = Run(insert, {it.key(), answer.Right ? 1 : 0, answer.AtMs, answer.Mode});
                error.isValid())
                return Failed(error), -1;
        }
    }
    if (!query.exec(QStringLiteral("COMMIT")))
        return Failed(query.lastError()), -1;
    return count;
}

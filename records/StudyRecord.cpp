#include "records/StudyRecord.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <QtEndian>

// The file's schema (PRAGMA user_version 1):
//   favourites(question BLOB PRIMARY KEY, marked_at INTEGER NOT NULL)  -- ms since 1970 UTC
//   marathon(id INTEGER PRIMARY KEY CHECK (id = 1), bank BLOB NOT NULL, question_order BLOB NOT NULL,
//            answers BLOB NOT NULL)
// question_order: the positions, each a 32-bit little-endian number.
// Version 2 adds readiness_days(day INTEGER PRIMARY KEY, three_errors REAL, added_questions REAL):
// the chance of passing worked out on each day (a Julian day number), the last of the day.
// Version 3 adds ticket_results(bank BLOB, card INTEGER, at_ms INTEGER, mode INTEGER,
// answered INTEGER, errors INTEGER, passed INTEGER): each ticket finished, in any mode, by the
// bank's fingerprint and the ticket's number; and settings(name TEXT PRIMARY KEY, value TEXT):
// the learner's settings of the program as a whole (the size of every window).

namespace {
constexpr int StudySchemaVersion = 3;

QByteArray PackOrder(const QVector<qint32> &order)
{
    QByteArray bytes(order.size() * 4, Qt::Uninitialized);
    for (qsizetype i = 0; i < order.size(); ++i)
        qToLittleEndian<qint32>(order[i], bytes.data() + i * 4);
    return bytes;
}

std::optional<QVector<qint32>> UnpackOrder(const QByteArray &bytes)
{
    if (bytes.size() % 4 != 0)
        return std::nullopt;
    QVector<qint32> order(bytes.size() / 4);
    for (qsizetype i = 0; i < order.size(); ++i)
        order[i] = qFromLittleEndian<qint32>(bytes.constData() + i * 4);
    return order;
}
} // namespace

TStudyRecord::TStudyRecord(QString dataDir)
    : m_dir(std::move(dataDir)),
      m_connection(QStringLiteral("mavostudy-%1").arg(reinterpret_cast<quintptr>(this), 0, 16))
{
}

TStudyRecord::~TStudyRecord()
{
    if (!QSqlDatabase::contains(m_connection))
        return;
    QSqlDatabase::database(m_connection, false).close();
    QSqlDatabase::removeDatabase(m_connection);
}

QString TStudyRecord::FileName()
{
    return QStringLiteral("mavostudy.sqlite");
}

QString TStudyRecord::FilePath() const
{
    return QDir(m_dir).filePath(FileName());
}

bool TStudyRecord::Fail(const QString &detail)
{
    if (!m_failed)
        m_problem = QStringLiteral("Избранное и место в марафоне не сохраняются: файл «%1» недоступен (%2).")
                        .arg(QDir::toNativeSeparators(FilePath()), detail);
    m_failed = true;
    return false;
}

QString TStudyRecord::TakeProblem()
{
    if (m_told || m_problem.isEmpty())
        return QString();
    m_told = true;
    return m_problem;
}

bool TStudyRecord::Open()
{
    if (m_open)
        return true;
    if (m_failed)
        return false;
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")))
        return Fail(QStringLiteral("нет драйвера SQLite"));
    if (!QDir().mkpath(m_dir))
        return Fail(QStringLiteral("нельзя создать папку"));
    const QFileInfo info(FilePath());
    // A link or anything but a file in its place is not followed or written through.
    if (info.isSymLink() || (info.exists() && !info.isFile()))
        return Fail(QStringLiteral("это не обычный файл"));
    QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    database.setDatabaseName(FilePath());
    database.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=1500"));
    if (!database.open())
        return Fail(database.lastError().text());
    QSqlQuery query(database);
    // As the answer record: a write per answer of a marathon, never a wait on the disk's sync.
    for (const char *pragma : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL"}) {
        if (!query.exec(QString::fromLatin1(pragma)))
            return Fail(query.lastError().text());
        query.finish();
    }
    if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next())
        return Fail(query.lastError().text());
    const int version = query.value(0).toInt();
    query.finish();
    if (version > StudySchemaVersion)
        return Fail(QStringLiteral("его записала более новая версия программы"));
    if (version < StudySchemaVersion) {
        const char *const statements[] = {
            "CREATE TABLE IF NOT EXISTS favourites(question BLOB PRIMARY KEY, marked_at INTEGER NOT NULL) WITHOUT ROWID",
            ("CREATE TABLE IF NOT EXISTS marathon(id INTEGER PRIMARY KEY CHECK (id = 1), bank BLOB NOT NULL,"
             " question_order BLOB NOT NULL, answers BLOB NOT NULL)"),
            "CREATE TABLE IF NOT EXISTS readiness_days(day INTEGER PRIMARY KEY, three_errors REAL NOT NULL,"
            " added_questions REAL NOT NULL)",
            "CREATE TABLE IF NOT EXISTS ticket_results(bank BLOB NOT NULL, card INTEGER NOT NULL,"
            " at_ms INTEGER NOT NULL, mode INTEGER NOT NULL, answered INTEGER NOT NULL, errors INTEGER NOT NULL,"
            " passed INTEGER NOT NULL)",
            "CREATE TABLE IF NOT EXISTS settings(name TEXT PRIMARY KEY, value TEXT NOT NULL)",
            "PRAGMA user_version = 3",
        };
        for (const char *statement : statements) {
            if (!query.exec(QString::fromLatin1(statement)))
                return Fail(query.lastError().text());
        }
    }
    m_open = true;
    return true;
}

QSet<QByteArray> TStudyRecord::Favourites()
{
    QSet<QByteArray> keys;
    if (!Open())
        return keys;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    if (!query.exec(QStringLiteral("SELECT question FROM favourites"))) {
        Fail(query.lastError().text());
        return keys;
    }
    while (query.next())
        keys.insert(query.value(0).toByteArray());
    return keys;
}

bool TStudyRecord::SetFavourite(const QByteArray &key, bool on)
{
    if (!Open())
        return false;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    if (on) {
        query.prepare(QStringLiteral("INSERT OR IGNORE INTO favourites(question, marked_at) VALUES(?, ?)"));
        query.addBindValue(key);
        query.addBindValue(QDateTime::currentMSecsSinceEpoch());
    } else {
        query.prepare(QStringLiteral("DELETE FROM favourites WHERE question = ?"));
        query.addBindValue(key);
    }
    return query.exec() || Fail(query.lastError().text());
}

std::optional<TMarathonState> TStudyRecord::Marathon()
{
    if (!Open())
        return std::nullopt;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    if (!query.exec(QStringLiteral("SELECT bank, question_order, answers FROM marathon WHERE id = 1"))) {
        Fail(query.lastError().text());
        return std::nullopt;
    }
    if (!query.next())
        return std::nullopt;
    TMarathonState state;
    state.Bank = query.value(0).toByteArray();
    const std::optional<QVector<qint32>> order = UnpackOrder(query.value(1).toByteArray());
    state.Answers = query.value(2).toByteArray();
    if (!order || state.Answers.size() > order->size())
        return std::nullopt;
    state.Order = *order;
    return state;
}

bool TStudyRecord::SaveMarathon(const TMarathonState &state)
{
    if (!Open())
        return false;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.prepare(QStringLiteral("INSERT OR REPLACE INTO marathon(id, bank, question_order, answers) VALUES(1, ?, ?, ?)"));
    query.addBindValue(state.Bank);
    query.addBindValue(PackOrder(state.Order));
    // An empty QByteArray binds as NULL: the column takes an empty blob.
    query.addBindValue(state.Answers.isNull() ? QByteArray("") : state.Answers);
    return query.exec() || Fail(query.lastError().text());
}

bool TStudyRecord::ForgetMarathon()
{
    if (!Open())
        return false;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    return query.exec(QStringLiteral("DELETE FROM marathon")) || Fail(query.lastError().text());
}

bool TStudyRecord::SaveReadinessDay(const TDayReadiness &day)
{
    if (!Open())
        return false;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.prepare(QStringLiteral("INSERT OR REPLACE INTO readiness_days(day, three_errors, added_questions) VALUES(?, ?, ?)"));
    query.addBindValue(day.Day);
    query.addBindValue(day.ThreeErrors);
    query.addBindValue(day.AddedQuestions);
    return query.exec() || Fail(query.lastError().text());
}

QVector<TDayReadiness> TStudyRecord::ReadinessDays()
{
    QVector<TDayReadiness> days;
    if (!Open())
        return days;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    if (!query.exec(QStringLiteral("SELECT day, three_errors, added_questions FROM readiness_days ORDER BY day"))) {
        Fail(query.lastError().text());
        return days;
    }
    while (query.next())
        days.append(TDayReadiness{query.value(0).toLongLong(), query.value(1).toDouble(), query.value(2).toDouble()});
    return days;
}

bool TStudyRecord::SaveTicketResult(const QByteArray &bank, const TTicketAttempt &attempt)
{
    if (!Open())
        return false;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.prepare(QStringLiteral("INSERT INTO ticket_results(bank, card, at_ms, mode, answered, errors, passed)"
                                 " VALUES(?, ?, ?, ?, ?, ?, ?)"));
    query.addBindValue(bank);
    query.addBindValue(attempt.Card);
    query.addBindValue(attempt.AtMs);
    query.addBindValue(qint32(attempt.Mode));
    query.addBindValue(attempt.Answered);
    query.addBindValue(attempt.Errors);
    query.addBindValue(attempt.Passed ? 1 : 0);
    return query.exec() || Fail(query.lastError().text());
}

QVector<TTicketAttempt> TStudyRecord::TicketResults(const QByteArray &bank)
{
    QVector<TTicketAttempt> attempts;
    if (!Open())
        return attempts;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.prepare(QStringLiteral("SELECT card, at_ms, mode, answered, errors, passed FROM ticket_results WHERE bank = ?"
                                 " ORDER BY at_ms, rowid"));
    query.addBindValue(bank);
    if (!query.exec()) {
        Fail(query.lastError().text());
        return attempts;
    }
    while (query.next()) {
        TTicketAttempt a;
        a.Card = query.value(0).toInt();
        a.AtMs = query.value(1).toLongLong();
        a.Mode = TTestMode(query.value(2).toInt());
        a.Answered = query.value(3).toInt();
        a.Errors = query.value(4).toInt();
        a.Passed = query.value(5).toInt() != 0;
        attempts.append(a);
    }
    return attempts;
}

bool TStudyRecord::ForgetTicketResults()
{
    if (!Open())
        return false;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    return query.exec(QStringLiteral("DELETE FROM ticket_results")) || Fail(query.lastError().text());
}

QString TStudyRecord::Setting(const QString &name)
{
    if (!Open())
        return QString();
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.prepare(QStringLiteral("SELECT value FROM settings WHERE name = ?"));
    query.addBindValue(name);
    if (!query.exec()) {
        Fail(query.lastError().text());
        return QString();
    }
    return query.next() ? query.value(0).toString() : QString();
}

bool TStudyRecord::SetSetting(const QString &name, const QString &value)
{
    if (!Open())
        return false;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.prepare(QStringLiteral("INSERT OR REPLACE INTO settings(name, value) VALUES(?, ?)"));
    query.addBindValue(name);
    query.addBindValue(value);
    return query.exec() || Fail(query.lastError().text());
}

#include "records/AnswerRecord.h"

#include "bank/ExamBank.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <atomic>
#include <bit>
#include <utility>

// The file's schema.
//
// Version 1 keeps no modes:
//   CREATE TABLE answers(id INTEGER PRIMARY KEY, question BLOB NOT NULL,
//                        right INTEGER NOT NULL, answered_at INTEGER NOT NULL)
// Version 2 adds the mode of each answer (0 for the answers of version 1), and a table of one
// row per question, kept by a trigger in the same transaction as each answer, so that reading
// the states takes as long for ten years of answers as for a week's. answered_at: milliseconds
// since 1970-01-01 00:00 UTC. id grows with each answer and gives the order in which the
// answers were given: a clock set back does not reorder them.
//
// Version 3 keys each question by its picture too (QuestionKey). The answers of versions 1 and
// 2 stay under the keys they were recorded with, the keys of texts alone (TextKey), each listed
// once in text_keys, until the record is used with a bank in which the questions with that text
// key all have one key: those answers then move to it, their key leaves text_keys, and the
// question's row is made again from all of its answers, in the same transaction
// (TAnswerRecord::MoveTextKeyed). A text key shared by questions over different pictures stays,
// with its answers and its row, counting for none of them; another bank may move it later.
// pictures keeps the digest of each picture file read (PictureDigest) by the file's path, size
// and modification time (milliseconds since 1970-01-01 00:00 UTC), so that a picture is read
// again only when it changes. fail_rules keeps, for a test that a rule of the exam with added
// questions failed (its status in the history files is that of three errors), which rule
// (TFailRule), by the test's start: the bits of its StartedAt as a 64-bit integer.

namespace {

#define MAVO_QUESTIONS_TABLE                                                                        \
    "CREATE TABLE IF NOT EXISTS questions(question BLOB PRIMARY KEY, answers INTEGER NOT NULL,"     \
    " ever_right INTEGER NOT NULL, last_wrong INTEGER, last_right INTEGER) WITHOUT ROWID"
#define MAVO_QUESTIONS_TRIGGER                                                                      \
    "CREATE TRIGGER IF NOT EXISTS answer_to_question AFTER INSERT ON answers BEGIN"                 \
    " INSERT INTO questions(question, answers, ever_right, last_wrong, last_right)"                 \
    " VALUES(NEW.question, 1, NEW.right <> 0, CASE WHEN NEW.right = 0 THEN NEW.id END,"             \
    " CASE WHEN NEW.right <> 0 THEN NEW.id END)"                                                    \
    " ON CONFLICT(question) DO UPDATE SET answers = answers + 1,"                                   \
    " ever_right = ever_right OR excluded.ever_right,"                                              \
    " last_wrong = coalesce(excluded.last_wrong, last_wrong),"                                      \
    " last_right = coalesce(excluded.last_right, last_right); END"

#define MAVO_TEXT_KEYS_TABLE "CREATE TABLE IF NOT EXISTS text_keys(question BLOB PRIMARY KEY) WITHOUT ROWID"
#define MAVO_FAIL_RULES_TABLE                                                                       \
    "CREATE TABLE IF NOT EXISTS fail_rules(started_at INTEGER PRIMARY KEY, rule INTEGER NOT NULL)"
#define MAVO_PICTURES_TABLE                                                                         \
    "CREATE TABLE IF NOT EXISTS pictures(file TEXT PRIMARY KEY, size INTEGER NOT NULL,"             \
    " modified INTEGER NOT NULL, digest BLOB NOT NULL) WITHOUT ROWID"

const char *const CreateV3[] = {
    "CREATE TABLE IF NOT EXISTS answers(id INTEGER PRIMARY KEY, question BLOB NOT NULL,"
    " right INTEGER NOT NULL, answered_at INTEGER NOT NULL, mode INTEGER NOT NULL DEFAULT 0)",
    MAVO_QUESTIONS_TABLE,
    MAVO_QUESTIONS_TRIGGER,
    MAVO_TEXT_KEYS_TABLE,
    MAVO_PICTURES_TABLE,
    MAVO_FAIL_RULES_TABLE,
};
const char *const UpgradeV1[] = {
    "ALTER TABLE answers ADD COLUMN mode INTEGER NOT NULL DEFAULT 0",
    MAVO_QUESTIONS_TABLE,
    "INSERT INTO questions(question, answers, ever_right, last_wrong, last_right)"
    " SELECT question, COUNT(*), MAX(right <> 0), MAX(CASE WHEN right = 0 THEN id END),"
    " MAX(CASE WHEN right <> 0 THEN id END) FROM answers GROUP BY question",
    MAVO_QUESTIONS_TRIGGER,
};
const char *const UpgradeV2[] = {
    MAVO_TEXT_KEYS_TABLE,
    "INSERT OR IGNORE INTO text_keys(question) SELECT DISTINCT question FROM answers",
    MAVO_PICTURES_TABLE,
    MAVO_FAIL_RULES_TABLE,
};

// SQLite's primary result codes that have a message of their own.
enum : int {
    SqliteBusy = 5,
    SqliteLocked = 6,
    SqliteReadOnly = 8,
    SqliteIoError = 10,
    SqliteCorrupt = 11,
    SqliteFull = 13,
    SqliteCantOpen = 14,
    SqliteNotADatabase = 26,
};

std::atomic<quint64> ConnectionCount{0};

} // namespace

TAnswerRecord::TAnswerRecord(QString dataDir)
    : m_dir(std::move(dataDir)),
      m_connection(QStringLiteral("mavoanswers-%1").arg(ConnectionCount.fetch_add(1)))
{
}

TAnswerRecord::~TAnswerRecord()
{
    Close();
}

QString TAnswerRecord::FileName()
{
    return QStringLiteral("mavoanswers.sqlite");
}

QString TAnswerRecord::FilePath() const
{
    return QDir(m_dir).filePath(FileName());
}

void TAnswerRecord::Close()
{
    if (!QSqlDatabase::contains(m_connection))
        return;
    {
        QSqlDatabase database = QSqlDatabase::database(m_connection, false);
        database.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
    m_open = false;
}

// Keeps what went wrong; the caller closes the connection once its queries are gone.
bool TAnswerRecord::Fail(TFailure failure, const QString &detail)
{
    m_failed = true;
    m_failure = failure;
    if (m_problemTold || !m_problem.isEmpty())
        return false;
    const QString file = QDir::toNativeSeparators(FilePath());
    const QString notKept = QStringLiteral(
        " Ответы на вопросы в этот раз не запоминаются (они нужны для «Работы над ошибками»);"
        " история результатов не затронута.");
    switch (failure) {
    case TFailure::NoDriver:
        m_problem = QStringLiteral("Не найден модуль SQLite для Qt (пакет libqt6sql6-sqlite), без которого не"
                                   " ведётся файл ответов «%1».").arg(file)
            + notKept + QStringLiteral(" Установите этот пакет.");
        break;
    case TFailure::CannotOpen:
        m_problem = QStringLiteral("Не удаётся открыть файл ответов «%1»: %2.").arg(file, detail) + notKept
            + QStringLiteral(" Проверьте, что это обычный файл и что папка доступна для записи.");
        break;
    case TFailure::Locked:
        m_problem = QStringLiteral("Файл ответов «%1» занят другой копией тренажёра.").arg(file) + notKept
            + QStringLiteral(" Закройте другую копию и запустите тренажёр снова.");
        break;
    case TFailure::Corrupt:
        m_problem = QStringLiteral("Файл ответов «%1» повреждён (%2).").arg(file, detail) + notKept
            + QStringLiteral(" «Очистить историю» удалит его и начнёт запись ответов заново.");
        break;
    case TFailure::Full:
        m_problem = QStringLiteral("Нет места на диске для файла ответов «%1».").arg(file) + notKept
            + QStringLiteral(" Освободите место на диске или удалите записанные ответы кнопкой «Очистить историю».");
        break;
    case TFailure::Newer:
        m_problem = QStringLiteral("Файл ответов «%1» записан более новой версией тренажёра (версия файла %2).")
                        .arg(file, detail)
            + notKept + QStringLiteral(" Обновите тренажёр или удалите записанные ответы кнопкой «Очистить историю».");
        break;
    case TFailure::Other:
    case TFailure::None:
        m_problem = QStringLiteral("Не удаётся записать файл ответов «%1»: %2.").arg(file, detail) + notKept;
        break;
    }
    return false;
}

bool TAnswerRecord::FailWith(const QSqlError &error)
{
    const int code = error.nativeErrorCode().toInt() & 0xff;
    const QString detail = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    switch (code) {
    case SqliteBusy:
    case SqliteLocked:
        return Fail(TFailure::Locked, detail);
    case SqliteCorrupt:
        return Fail(TFailure::Corrupt, QStringLiteral("нарушено его внутреннее устройство"));
    case SqliteNotADatabase:
        return Fail(TFailure::Corrupt, QStringLiteral("это не файл базы данных SQLite"));
    case SqliteFull:
        return Fail(TFailure::Full, detail);
    case SqliteCantOpen:
    case SqliteReadOnly:
    case SqliteIoError:
        return Fail(TFailure::CannotOpen, detail);
    default:
        return Fail(TFailure::Other, detail);
    }
}

bool TAnswerRecord::Open()
{
    if (m_failed)
        return false;
    if (m_open)
        return true;
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")))
        return Fail(TFailure::NoDriver, QString());
    const QString path = FilePath();
    if (!QDir().mkpath(m_dir))
        return Fail(TFailure::CannotOpen, QStringLiteral("нельзя создать папку «%1»").arg(QDir::toNativeSeparators(m_dir)));
    // Only a regular file is opened: a FIFO would never answer, a folder is not a database.
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        return Fail(TFailure::CannotOpen, QStringLiteral("это не обычный файл"));

    bool ok = false;
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
        database.setDatabaseName(path);
        database.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(m_busyTimeoutMs));
        if (!database.open())
            return FailWith(database.lastError());
        m_open = true;
        ok = Prepare(database);
    }
    return ok;
}

bool TAnswerRecord::Prepare(QSqlDatabase &database)
{
    QSqlQuery query(database);
    // WAL: a copy of the program reading the record never waits for another one writing it.
    // synchronous=NORMAL: a power cut may lose the last answers, never the file.
    if (!query.exec(QStringLiteral("PRAGMA journal_mode=WAL")))
        return FailWith(query.lastError());
    query.finish();
    if (!query.exec(QStringLiteral("PRAGMA synchronous=NORMAL")))
        return FailWith(query.lastError());
    query.finish();
    if (AfterOpen)
        AfterOpen(database);

    const auto version = [&query]() -> int {
        if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next())
            return -1;
        const int value = query.value(0).toInt();
        query.finish();
        return value;
    };
    int found = version();
    if (found < 0)
        return FailWith(query.lastError());
    if (found == SchemaVersion)
        return true;
    if (found > SchemaVersion)
        return Fail(TFailure::Newer, QString::number(found));

    // Made or upgraded in one transaction, the version read again inside it: another copy may
    // have done it meanwhile.
    if (!query.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return FailWith(query.lastError());
    const auto rollBack = [&]() {
        const QSqlError error = query.lastError();
        query.finish();
        QSqlQuery(database).exec(QStringLiteral("ROLLBACK"));
        return FailWith(error);
    };
    found = version();
    if (found < 0)
        return rollBack();
    if (found > SchemaVersion) {
        QSqlQuery(database).exec(QStringLiteral("ROLLBACK"));
        return Fail(TFailure::Newer, QString::number(found));
    }
    QStringList statements;
    if (found == 0) {
        for (const char *statement : CreateV3)
            statements << QString::fromLatin1(statement);
    } else {
        if (found == 1) {
            for (const char *statement : UpgradeV1)
                statements << QString::fromLatin1(statement);
        }
        if (found <= 2) {
            for (const char *statement : UpgradeV2)
                statements << QString::fromLatin1(statement);
        }
    }
    if (found < SchemaVersion)
        statements << QStringLiteral("PRAGMA user_version=%1").arg(SchemaVersion);
    for (const QString &statement : statements) {
        if (!query.exec(statement))
            return rollBack();
    }
    if (!query.exec(QStringLiteral("COMMIT")))
        return rollBack();
    return true;
}

bool TAnswerRecord::Record(const QByteArray &key, bool right, TTestMode mode, const QDateTime &when)
{
    const bool ok = Insert(key, right, mode, when);
    if (m_failed)
        Close();
    return ok;
}

bool TAnswerRecord::Insert(const QByteArray &key, bool right, TTestMode mode, const QDateTime &when)
{
    if (!Open())
        return false;
    QSqlDatabase database = QSqlDatabase::database(m_connection, false);
    QSqlQuery query(database);
    if (!query.prepare(QStringLiteral("INSERT INTO answers(question, right, answered_at, mode) VALUES(?, ?, ?, ?)")))
        return FailWith(query.lastError());
    query.addBindValue(key);
    query.addBindValue(right ? 1 : 0);
    query.addBindValue(when.toMSecsSinceEpoch());
    query.addBindValue(qint32(mode));
    if (!query.exec())
        return FailWith(query.lastError());
    return true;
}

bool TAnswerRecord::NoteFailRule(double startedAt, TFailRule rule)
{
    bool ok = false;
    if (Open()) {
        QSqlQuery query(QSqlDatabase::database(m_connection, false));
        if (!query.prepare(QStringLiteral("INSERT OR REPLACE INTO fail_rules(started_at, rule) VALUES(?, ?)")))
            ok = FailWith(query.lastError());
        else {
            query.addBindValue(std::bit_cast<qint64>(startedAt));
            query.addBindValue(qint32(rule));
            ok = query.exec() || FailWith(query.lastError());
        }
    }
    if (m_failed)
        Close();
    return ok;
}

QHash<quint64, TFailRule> TAnswerRecord::FailRules()
{
    QHash<quint64, TFailRule> rules;
    // Asked each time the history is shown: a record that does not exist is not made for it.
    const QFileInfo file(FilePath());
    if (!m_open && !file.exists() && !file.isSymLink())
        return rules;
    if (Open()) {
        QSqlQuery query(QSqlDatabase::database(m_connection, false));
        query.setForwardOnly(true);
        if (!query.exec(QStringLiteral("SELECT started_at, rule FROM fail_rules"))) {
            FailWith(query.lastError());
        } else {
            while (query.next()) {
                const qint32 rule = query.value(1).toInt();
                if (rule == qint32(TFailRule::TwoErrorsInBlock) || rule == qint32(TFailRule::ErrorInAddedQuestion))
                    rules.insert(std::bit_cast<quint64>(query.value(0).toLongLong()), TFailRule(rule));
            }
        }
    }
    if (m_failed)
        Close();
    return rules;
}

QHash<QByteArray, TQuestionState> TAnswerRecord::States()
{
    QHash<QByteArray, TQuestionState> states = Read();
    if (m_failed)
        Close();
    return states;
}

QHash<QByteArray, TQuestionState> TAnswerRecord::Read()
{
    QHash<QByteArray, TQuestionState> states;
    if (!Open())
        return states;
    QSqlDatabase database = QSqlDatabase::database(m_connection, false);
    QSqlQuery query(database);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT question, answers, ever_right, last_wrong, last_right FROM questions")))
    {
        FailWith(query.lastError());
        return {};
    }
    while (query.next()) {
        TQuestionState state;
        state.Answers = query.value(1).toInt();
        state.EverRight = query.value(2).toInt() != 0;
        const QVariant lastWrong = query.value(3);
        const QVariant lastRight = query.value(4);
        state.OpenMistake = !lastWrong.isNull()
            && (lastRight.isNull() || lastRight.toLongLong() < lastWrong.toLongLong());
        states.insert(query.value(0).toByteArray(), state);
    }
    if (query.lastError().isValid()) {
        FailWith(query.lastError());
        return {};
    }
    return states;
}

bool TAnswerRecord::Clear()
{
    // Tried afresh whatever happened before: the learner asked for it.
    const QString untold = m_problem;
    Close();
    m_failed = false;
    m_failure = TFailure::None;
    if (Open()) {
        QSqlDatabase database = QSqlDatabase::database(m_connection, false);
        QSqlQuery query(database);
        bool ok = query.exec(QStringLiteral("BEGIN IMMEDIATE"));
        for (const char *table : {"answers", "questions", "text_keys", "pictures", "fail_rules"})
            ok = ok && query.exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
        if (ok && query.exec(QStringLiteral("COMMIT"))) {
            m_problem = untold;
            m_problemTold = false;
            return true;
        }
        const QSqlError error = query.lastError();
        query.finish();
        QSqlQuery(database).exec(QStringLiteral("ROLLBACK"));
        FailWith(error);
    }
    Close();
    if (m_failure == TFailure::Locked || m_failure == TFailure::NoDriver)
        return false;
    // A file that cannot be used is removed, with SQLite's side files; the next use makes it
    // afresh. A folder in its place stays: nothing but files is removed.
    const QString path = FilePath();
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")}) {
        const QFileInfo info(path + suffix);
        if (info.isFile() || info.isSymLink())
            QFile::remove(path + suffix);
    }
    // Made afresh at once, so that Clear tells whether the record is kept from now on; a problem
    // already told is not told again.
    m_failed = false;
    m_failure = TFailure::None;
    if (!Open()) {
        Close();
        return false;
    }
    m_problem = untold;
    m_problemTold = false;
    return true;
}

QString TAnswerRecord::TakeProblem()
{
    if (m_problem.isEmpty())
        return {};
    m_problemTold = true;
    return std::exchange(m_problem, QString());
}

#include "records/AnswerRecord.h"

#include "bank/ExamBank.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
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
// the states takes as long for ten years of answers as for a week's, and the states of a
// bank's questions are looked up by their keys whatever the number of other questions.
// answered_at: milliseconds since 1970-01-01 00:00 UTC. id grows with each answer and gives the
// order in which the answers were given: a clock set back does not reorder them.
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
//
// Upgrading, clearing and moving text keys read every answer of a big record (seconds for
// millions of answers): they run as long work (RunLong), each on a connection of its own.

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
// The keys of the answers are those of the questions' rows: read from those, one per key,
// rather than from every answer.
const char *const UpgradeV2[] = {
    MAVO_TEXT_KEYS_TABLE,
    "INSERT OR IGNORE INTO text_keys(question) SELECT question FROM questions",
    MAVO_PICTURES_TABLE,
    MAVO_FAIL_RULES_TABLE,
};
// Every table of any version, for clearing: dropped and made afresh in version 3.
const char *const DropAll[] = {
    "DROP TRIGGER IF EXISTS answer_to_question", "DROP TABLE IF EXISTS answers",
    "DROP TABLE IF EXISTS questions",           "DROP TABLE IF EXISTS text_keys",
    "DROP TABLE IF EXISTS pictures",            "DROP TABLE IF EXISTS fail_rules",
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

int PrimaryCode(const QSqlError &error)
{
    return error.nativeErrorCode().toInt() & 0xff;
}

std::atomic<quint64> ConnectionCount{0};

// SQLite's files beside the record.
const QString SideSuffixes[] = {QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")};

// What stands at the record's path and at its side files' paths. A link is never followed:
// SQLite would write through it to whatever it points at (the record's own link even takes its
// side files along to the target's folder).
enum class TFound { Files, Links, NotFiles };
TFound FoundAt(const QString &path)
{
    TFound found = TFound::Files;
    for (const QString &suffix : {QString(), SideSuffixes[0], SideSuffixes[1], SideSuffixes[2]}) {
        const QFileInfo info(path + suffix);
        if (info.isSymLink())
            found = found == TFound::NotFiles ? found : TFound::Links;
        else if (info.exists() && !info.isFile())
            found = TFound::NotFiles;
    }
    return found;
}

// WAL: a copy of the program reading the record never waits for another one writing it.
// synchronous=NORMAL: a power cut may lose the last answers, never the file.
QSqlError Configure(QSqlDatabase &database, const std::function<void(QSqlDatabase &)> &afterOpen)
{
    QSqlQuery query(database);
    for (const char *pragma : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL"}) {
        if (!query.exec(QString::fromLatin1(pragma)))
            return query.lastError();
        query.finish();
    }
    if (afterOpen)
        afterOpen(database);
    return {};
}

// The schema version kept in the file; -1 when it cannot be read.
int VersionOf(QSqlQuery &query)
{
    if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next())
        return -1;
    const int value = query.value(0).toInt();
    query.finish();
    return value;
}

// Runs the statements in a transaction begun by the caller and ends it: COMMIT, or ROLLBACK on
// the first error, which is returned.
QSqlError CommitOrRollBack(QSqlDatabase &database, QSqlQuery &query, const QStringList &statements)
{
    QSqlError error;
    for (const QString &statement : statements) {
        if (!query.exec(statement)) {
            error = query.lastError();
            break;
        }
    }
    if (!error.isValid() && !query.exec(QStringLiteral("COMMIT")))
        error = query.lastError();
    if (error.isValid()) {
        query.finish();
        QSqlQuery(database).exec(QStringLiteral("ROLLBACK"));
    }
    return error;
}

// Begins a write transaction and reads the version inside it: another copy may have made,
// upgraded or cleared the file meanwhile. The version, or -1 when no transaction is left open:
// with the error, or with newer set to the version found when it is newer than this program's.
int BeginAndReadVersion(QSqlDatabase &database, QSqlQuery &query, QSqlError &error, int &newer)
{
    if (!query.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        error = query.lastError();
        return -1;
    }
    const int found = VersionOf(query);
    if (found >= 0 && found <= TAnswerRecord::SchemaVersion)
        return found;
    if (found < 0)
        error = query.lastError();
    else
        newer = found;
    query.finish();
    QSqlQuery(database).exec(QStringLiteral("ROLLBACK"));
    return -1;
}

// Makes the schema or upgrades it to this version, in one transaction. newer: as for
// BeginAndReadVersion (nothing is done).
QSqlError MakeSchema(QSqlDatabase &database, int &newer)
{
    QSqlQuery query(database);
    QSqlError error;
    const int found = BeginAndReadVersion(database, query, error, newer);
    if (found < 0)
        return error;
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
    if (found < TAnswerRecord::SchemaVersion)
        statements << QStringLiteral("PRAGMA user_version=%1").arg(TAnswerRecord::SchemaVersion);
    return CommitOrRollBack(database, query, statements);
}

// Forgets everything in the file, of any version up to this one's, leaving an empty record of
// this version (an older file is not upgraded first), and gives the space back. SQLite as
// Debian builds it overwrites each freed page, which writes the whole record once more into
// the log: here the pages are only freed, then VACUUM cuts the file down to the empty record
// and the log is emptied, so that neither keeps anything of the answers. newer: as for
// BeginAndReadVersion (nothing is done).
QSqlError EmptyRecord(QSqlDatabase &database, int &newer)
{
    QSqlQuery query(database);
    if (!query.exec(QStringLiteral("PRAGMA secure_delete=OFF")))
        return query.lastError();
    QSqlError error;
    if (BeginAndReadVersion(database, query, error, newer) < 0)
        return error;
    QStringList statements;
    for (const char *statement : DropAll)
        statements << QString::fromLatin1(statement);
    for (const char *statement : CreateV3)
        statements << QString::fromLatin1(statement);
    statements << QStringLiteral("PRAGMA user_version=%1").arg(TAnswerRecord::SchemaVersion);
    if (error = CommitOrRollBack(database, query, statements); error.isValid())
        return error;
    // The answers are gone whatever follows: a file that stays big (another copy reading it
    // keeps the log from being emptied until it is done) is no reason to say otherwise.
    if (query.exec(QStringLiteral("VACUUM")))
        query.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    return {};
}

} // namespace

QString TAnswerRecord::UpgradeText()
{
    return QStringLiteral("Файл ответов для «Работы над ошибками» переводится на новую версию тренажёра.\n"
                          "Это делается один раз; подождите, пожалуйста.");
}

QString TAnswerRecord::ClearText()
{
    return QStringLiteral("Стираются записанные ответы; подождите, пожалуйста.");
}

QString TAnswerRecord::MoveText()
{
    return QStringLiteral("Ответы, записанные прежней версией тренажёра, переносятся к вопросам этого банка.\n"
                          "Это делается один раз; подождите, пожалуйста.");
}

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
    m_detail = detail;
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
    // Only regular files are opened: a FIFO would never answer, a folder is not a database, a
    // link would be written through.
    if (FoundAt(path) != TFound::Files)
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
    if (const QSqlError error = Configure(database, AfterOpen); error.isValid())
        return FailWith(error);
    QSqlQuery query(database);
    const int found = VersionOf(query);
    if (found < 0)
        return FailWith(query.lastError());
    if (found == SchemaVersion)
        return true;
    if (found > SchemaVersion)
        return Fail(TFailure::Newer, QString::number(found));

    int newer = 0;
    QSqlError error;
    if (found == 0) {
        // A new file: nothing to read, made at once.
        error = MakeSchema(database, newer);
    } else {
        // An older file: every answer is read again.
        const QString path = FilePath();
        const int busy = m_busyTimeoutMs;
        const auto afterOpen = AfterOpen;
        Long(UpgradeText(), [&] {
            error = WithOwnConnection(path, busy, afterOpen, [&newer](QSqlDatabase &own) { return MakeSchema(own, newer); });
        });
    }
    if (newer > 0)
        return Fail(TFailure::Newer, QString::number(newer));
    return !error.isValid() || FailWith(error);
}

void TAnswerRecord::Long(const QString &what, const std::function<void()> &work)
{
    if (RunLong)
        RunLong(what, work);
    else
        work();
}

QSqlError TAnswerRecord::WithOwnConnection(const QString &path, int busyTimeoutMs,
                                           const std::function<void(QSqlDatabase &)> &afterOpen,
                                           const std::function<QSqlError(QSqlDatabase &)> &work)
{
    const QString name = QStringLiteral("mavoanswers-work-%1").arg(ConnectionCount.fetch_add(1));
    QSqlError error;
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        database.setDatabaseName(path);
        database.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs));
        if (!database.open()) {
            error = database.lastError();
        } else {
            error = Configure(database, afterOpen);
            if (!error.isValid())
                error = work(database);
        }
        database.close();
    }
    QSqlDatabase::removeDatabase(name);
    return error;
}

bool TAnswerRecord::EachRow(const QString &select, const QVector<QByteArray> &keys,
                            const std::function<void(const QSqlQuery &)> &row)
{
    // Well under the least number of bound values any SQLite allows (999).
    constexpr qsizetype Batch = 500;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.setForwardOnly(true);
    for (qsizetype from = 0; from < keys.size(); from += Batch) {
        const qsizetype count = qMin(Batch, keys.size() - from);
        QString statement = select + QStringLiteral(" IN (");
        statement += QStringLiteral("?,").repeated(count);
        statement.back() = QLatin1Char(')');
        if (!query.prepare(statement))
            return FailWith(query.lastError());
        for (qsizetype i = 0; i < count; ++i)
            query.bindValue(int(i), keys[from + i]);
        if (!query.exec())
            return FailWith(query.lastError());
        while (query.next())
            row(query);
        if (query.lastError().isValid())
            return FailWith(query.lastError());
        query.finish();
    }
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
    QHash<QByteArray, TQuestionState> states = Read(nullptr);
    if (m_failed)
        Close();
    return states;
}

QHash<QByteArray, TQuestionState> TAnswerRecord::States(const QVector<QByteArray> &keys)
{
    QHash<QByteArray, TQuestionState> states = Read(&keys);
    if (m_failed)
        Close();
    return states;
}

QHash<QByteArray, TQuestionState> TAnswerRecord::Read(const QVector<QByteArray> *keys)
{
    QHash<QByteArray, TQuestionState> states;
    if (!Open())
        return states;
    const auto take = [&states](const QSqlQuery &query) {
        TQuestionState state;
        state.Answers = query.value(1).toInt();
        state.EverRight = query.value(2).toInt() != 0;
        const QVariant lastWrong = query.value(3);
        const QVariant lastRight = query.value(4);
        state.OpenMistake = !lastWrong.isNull()
            && (lastRight.isNull() || lastRight.toLongLong() < lastWrong.toLongLong());
        states.insert(query.value(0).toByteArray(), state);
    };
    const QString select =
        QStringLiteral("SELECT question, answers, ever_right, last_wrong, last_right FROM questions");
    if (keys) {
        // Each key once: a bank may hold a question twice.
        QVector<QByteArray> distinct;
        distinct.reserve(keys->size());
        QSet<QByteArray> seen;
        for (const QByteArray &key : *keys) {
            if (!seen.contains(key)) {
                seen.insert(key);
                distinct.append(key);
            }
        }
        if (!EachRow(select + QStringLiteral(" WHERE question"), distinct, take))
            return {};
        return states;
    }
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.setForwardOnly(true);
    if (!query.exec(select)) {
        FailWith(query.lastError());
        return {};
    }
    while (query.next())
        take(query);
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
    const QString path = FilePath();
    const QString again = QStringLiteral(" и нажмите «Очистить историю» ещё раз.");
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")))
        return ClearFailed(TFailure::NoDriver, QStringLiteral("не найден модуль SQLite для Qt (пакет libqt6sql6-sqlite)"),
                           QStringLiteral(" Установите этот пакет") + again);
    if (!QDir().mkpath(m_dir))
        return ClearFailed(TFailure::CannotOpen,
                           QStringLiteral("нельзя создать папку «%1»").arg(QDir::toNativeSeparators(m_dir)), QString());

    // A file that cannot be used is removed, with SQLite's side files, and made afresh; so are
    // links, never followed. A folder or a device in its place stays: nothing but files and
    // links is removed.
    bool remove = false;
    switch (FoundAt(path)) {
    case TFound::NotFiles:
        return ClearFailed(TFailure::CannotOpen, QStringLiteral("на его месте не обычный файл"),
                           QStringLiteral(" Переименуйте или удалите то, что стоит на его месте,") + again);
    case TFound::Links:
        remove = true;
        break;
    case TFound::Files:
        break;
    }
    if (!remove && QFileInfo::exists(path)) {
        int newer = 0;
        QSqlError error;
        const int busy = m_busyTimeoutMs;
        const auto afterOpen = AfterOpen;
        Long(ClearText(), [&] {
            error = WithOwnConnection(path, busy, afterOpen, [&newer](QSqlDatabase &own) { return EmptyRecord(own, newer); });
        });
        if (newer > 0) {
            remove = true;
        } else if (error.isValid()) {
            switch (PrimaryCode(error)) {
            case SqliteBusy:
            case SqliteLocked:
                return ClearFailed(TFailure::Locked, QStringLiteral("файл занят другой копией тренажёра"),
                                   QStringLiteral(" Закройте другую копию") + again);
            case SqliteCorrupt:
            case SqliteNotADatabase:
            case SqliteFull:
                remove = true;
                break;
            default:
                return ClearFailedWriting(error.databaseText().isEmpty() ? error.text() : error.databaseText());
            }
        }
    }
    if (remove) {
        for (const QString &suffix : {QString(), SideSuffixes[0], SideSuffixes[1], SideSuffixes[2]}) {
            const QFileInfo info(path + suffix);
            if (info.isFile() || info.isSymLink())
                QFile::remove(path + suffix);
        }
    }
    // Opened at once, so that Clear tells whether the record is kept from now on; a problem
    // already told is not told again.
    m_failed = false;
    m_failure = TFailure::None;
    if (!Open()) {
        if (m_failure == TFailure::Locked)
            return ClearFailed(TFailure::Locked, QStringLiteral("файл занят другой копией тренажёра"),
                               QStringLiteral(" Закройте другую копию") + again);
        return ClearFailedWriting(m_detail);
    }
    m_problem = untold;
    m_problemTold = false;
    return true;
}

// The answers stay; the box says so, naming the file and why.
bool TAnswerRecord::ClearFailed(TFailure failure, const QString &why, const QString &hint)
{
    Close();
    m_failed = true;
    m_failure = failure;
    m_detail = why;
    m_problem = QStringLiteral("Не удалось стереть записанные ответы (файл «%1»): %2."
                               " Ответы для «Работы над ошибками» остались как были.")
                    .arg(QDir::toNativeSeparators(FilePath()), why)
        + hint;
    m_problemTold = false;
    return false;
}

// Writing failed: the folder or one of the files cannot be written, by their permissions or
// their immutable flag, or else SQLite's words say why.
bool TAnswerRecord::ClearFailedWriting(const QString &detail)
{
    const QString again = QStringLiteral(" и нажмите «Очистить историю» ещё раз.");
    if (!QFileInfo(m_dir).isWritable())
        return ClearFailed(TFailure::CannotOpen,
                           QStringLiteral("папка «%1» закрыта для записи").arg(QDir::toNativeSeparators(m_dir)),
                           QStringLiteral(" Разрешите запись в эту папку") + again);
    const QString path = FilePath();
    const QFileInfo record(path);
    if (record.exists() && !record.isWritable())
        return ClearFailed(TFailure::CannotOpen, QStringLiteral("файл защищён от записи"),
                           QStringLiteral(" Снимите с файла защиту от записи") + again);
    for (const QString &suffix : SideSuffixes) {
        const QFileInfo side(path + suffix);
        if (side.exists() && !side.isWritable())
            return ClearFailed(TFailure::CannotOpen,
                               QStringLiteral("защищён от записи файл «%1» рядом с ним").arg(side.fileName()),
                               QStringLiteral(" Снимите с него защиту от записи") + again);
    }
    return ClearFailed(TFailure::CannotOpen, detail, QString());
}

QString TAnswerRecord::TakeProblem()
{
    if (m_problem.isEmpty())
        return {};
    m_problemTold = true;
    return std::exchange(m_problem, QString());
}

#include "records/AnswerRecordSchema.h"

#include "records/AnswerRecord.h"

#include <QFileInfo>
#include <QStringList>
#include <QVariant>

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
// Version 4 adds memory: a row per question with the memory its answers made (Fsrs: stability,
// difficulty, the time of its last answer, whether its first and last answers were right, and
// the number of answers it was made from). It is kept for the readiness and made again from the
// question's answers whenever that number differs from the question's (TAnswerRecord::Memories):
// after new answers, after answers moved to it, and on first use after an upgrade.
//
// Version 5 keeps, in memory, the ceiling of a question last answered wrong (TQuestionMemory::
// CeilingStability, CeilingFromMs) and the floor of one last answered right after a wrong one
// (Floor…); its rows, made by an FSRS-6 of older formulas, are dropped and made again on first
// use. answers gets an index on (question, id) for the answers of one question in order,
// answer_quarters the answers and right answers of each quarter of an hour (UTC), kept by a
// trigger, for the answers per day in any time zone, and recall_checks each answer to a question
// answered before as a prediction of the memory model (TRecallCheck), counted per UTC day and
// cell (RecallCells), for the recalibration; its row (-1, -1) says that it counts every
// answer of the record (an upgraded record counts them on first use).
//
// Upgrading, clearing and moving text keys read every answer of a big record (seconds for
// millions of answers): they run as long work (RunLong), each on a connection of its own.

namespace AnswerRecordSchema {

const QString WriteMemory = QStringLiteral(
    "INSERT OR REPLACE INTO memory(question, stability, difficulty, last_review, first_right, last_right, answers,"
    " ceiling, ceiling_from, floor, floor_from, floor_ceiling, floor_ceiling_from)"
    " VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");

void BindMemory(QSqlQuery &query, const QByteArray &key, const TQuestionMemory &memory)
{
    query.addBindValue(key);
    query.addBindValue(memory.Memory.Stability);
    query.addBindValue(memory.Memory.Difficulty);
    query.addBindValue(memory.LastReviewMs);
    query.addBindValue(memory.FirstRight ? 1 : 0);
    query.addBindValue(memory.LastRight ? 1 : 0);
    query.addBindValue(memory.Answers);
    query.addBindValue(memory.CeilingStability);
    query.addBindValue(memory.CeilingFromMs);
    query.addBindValue(memory.FloorStability);
    query.addBindValue(memory.FloorFromMs);
    query.addBindValue(memory.FloorCeilingStability);
    query.addBindValue(memory.FloorCeilingFromMs);
}

const QString MemoryColumns = QStringLiteral(
    "stability, difficulty, last_review, first_right, last_right, answers,"
    " ceiling, ceiling_from, floor, floor_from, floor_ceiling, floor_ceiling_from");

TQuestionMemory ReadMemory(const QSqlQuery &row, int first)
{
    TQuestionMemory memory;
    memory.Memory = Fsrs::TMemory{row.value(first).toDouble(), row.value(first + 1).toDouble()};
    memory.LastReviewMs = row.value(first + 2).toLongLong();
    memory.FirstRight = row.value(first + 3).toInt() != 0;
    memory.LastRight = row.value(first + 4).toInt() != 0;
    memory.Answers = row.value(first + 5).toInt();
    memory.CeilingStability = row.value(first + 6).toDouble();
    memory.CeilingFromMs = row.value(first + 7).toLongLong();
    memory.FloorStability = row.value(first + 8).toDouble();
    memory.FloorFromMs = row.value(first + 9).toLongLong();
    memory.FloorCeilingStability = row.value(first + 10).toDouble();
    memory.FloorCeilingFromMs = row.value(first + 11).toLongLong();
    return memory;
}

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
#define MAVO_MEMORY_TABLE                                                                           \
    "CREATE TABLE IF NOT EXISTS memory(question BLOB PRIMARY KEY, stability REAL NOT NULL,"         \
    " difficulty REAL NOT NULL, last_review INTEGER NOT NULL, first_right INTEGER NOT NULL,"         \
    " last_right INTEGER NOT NULL, answers INTEGER NOT NULL,"   \
    " ceiling REAL NOT NULL DEFAULT -1, ceiling_from INTEGER NOT NULL DEFAULT 0, floor REAL NOT NULL DEFAULT -1," \
    " floor_from INTEGER NOT NULL DEFAULT 0, floor_ceiling REAL NOT NULL DEFAULT -1,"               \
    " floor_ceiling_from INTEGER NOT NULL DEFAULT 0) WITHOUT ROWID"
#define MAVO_ANSWERS_INDEX "CREATE INDEX IF NOT EXISTS answers_by_question ON answers(question, id)"
#define MAVO_QUARTERS_TABLE                                                                         \
    "CREATE TABLE IF NOT EXISTS answer_quarters(quarter INTEGER PRIMARY KEY, answers INTEGER NOT NULL,"  \
    " right INTEGER NOT NULL)"
#define MAVO_QUARTERS_TRIGGER                                                                       \
    "CREATE TRIGGER IF NOT EXISTS answer_to_quarter AFTER INSERT ON answers BEGIN"                  \
    " INSERT INTO answer_quarters(quarter, answers, right) VALUES(NEW.answered_at / 900000, 1, NEW.right <> 0)" \
    " ON CONFLICT(quarter) DO UPDATE SET answers = answers + 1, right = right + excluded.right; END"
#define MAVO_CHECKS_TABLE                                                                           \
    "CREATE TABLE IF NOT EXISTS recall_checks(day INTEGER NOT NULL, cell INTEGER NOT NULL,"         \
    " answers INTEGER NOT NULL, right INTEGER NOT NULL, PRIMARY KEY(day, cell)) WITHOUT ROWID"
#define MAVO_PICTURES_TABLE                                                                         \
    "CREATE TABLE IF NOT EXISTS pictures(file TEXT PRIMARY KEY, size INTEGER NOT NULL,"             \
    " modified INTEGER NOT NULL, digest BLOB NOT NULL) WITHOUT ROWID"

const char *const CreateLatest[] = {
    "CREATE TABLE IF NOT EXISTS answers(id INTEGER PRIMARY KEY, question BLOB NOT NULL,"
    " right INTEGER NOT NULL, answered_at INTEGER NOT NULL, mode INTEGER NOT NULL DEFAULT 0)",
    MAVO_QUESTIONS_TABLE,
    MAVO_QUESTIONS_TRIGGER,
    MAVO_TEXT_KEYS_TABLE,
    MAVO_PICTURES_TABLE,
    MAVO_FAIL_RULES_TABLE,
    MAVO_MEMORY_TABLE,
    MAVO_ANSWERS_INDEX,
    MAVO_QUARTERS_TABLE,
    MAVO_QUARTERS_TRIGGER,
    MAVO_CHECKS_TABLE,
    "INSERT INTO recall_checks(day, cell, answers, right) VALUES(-1, -1, 0, 0)",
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
// The memory's rows are made from the answers when they are first asked for.
const char *const UpgradeV3[] = {
    MAVO_MEMORY_TABLE,
};
const char *const UpgradeV4[] = {
    "DROP TABLE IF EXISTS memory",
    MAVO_MEMORY_TABLE,
    MAVO_ANSWERS_INDEX,
    MAVO_QUARTERS_TABLE,
    "INSERT OR REPLACE INTO answer_quarters(quarter, answers, right)"
    " SELECT answered_at / 900000, COUNT(*), SUM(right <> 0) FROM answers GROUP BY answered_at / 900000",
    MAVO_QUARTERS_TRIGGER,
    MAVO_CHECKS_TABLE,
};
// Every table of any version, for clearing: dropped and made afresh in version 3.
const char *const DropAll[] = {
    "DROP TRIGGER IF EXISTS answer_to_question", "DROP TABLE IF EXISTS answers",
    "DROP TABLE IF EXISTS questions",           "DROP TABLE IF EXISTS text_keys",
    "DROP TABLE IF EXISTS pictures",            "DROP TABLE IF EXISTS fail_rules",
    "DROP TABLE IF EXISTS memory",              "DROP TRIGGER IF EXISTS answer_to_quarter",
    "DROP TABLE IF EXISTS answer_quarters",     "DROP TABLE IF EXISTS recall_checks",
};


int PrimaryCode(const QSqlError &error)
{
    return error.nativeErrorCode().toInt() & 0xff;
}


const QString SideSuffixes[3] = {QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")};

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
        for (const char *statement : CreateLatest)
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
        if (found <= 3) {
            for (const char *statement : UpgradeV3)
                statements << QString::fromLatin1(statement);
        }
        if (found <= 4) {
            for (const char *statement : UpgradeV4)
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
    for (const char *statement : CreateLatest)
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


} // namespace AnswerRecordSchema

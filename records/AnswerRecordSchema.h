#pragma once
// The answer record's file: its schema and its versions, SQLite's result codes that have a
// message of their own, and what stands at the record's path. Used by records/AnswerRecord.cpp.

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>

#include <functional>

struct TQuestionMemory;

namespace AnswerRecordSchema {

// A question's memory written: the statement to prepare, and one row's values bound to it.
extern const QString WriteMemory;
void BindMemory(QSqlQuery &query, const QByteArray &key, const TQuestionMemory &memory);
// A question's memory read back from a row whose columns from first on are MemoryColumns.
extern const QString MemoryColumns;
TQuestionMemory ReadMemory(const QSqlQuery &row, int first);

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

int PrimaryCode(const QSqlError &error);

// SQLite's files beside the record.
extern const QString SideSuffixes[3];

// What stands at the record's path and at its side files' paths. A link is never followed:
// SQLite would write through it to whatever it points at (the record's own link even takes its
// side files along to the target's folder).
enum class TFound { Files, Links, NotFiles };
TFound FoundAt(const QString &path);

// WAL, synchronous=NORMAL, then afterOpen.
QSqlError Configure(QSqlDatabase &database, const std::function<void(QSqlDatabase &)> &afterOpen);
// The schema version kept in the file; -1 when it cannot be read.
int VersionOf(QSqlQuery &query);
// Makes the schema or upgrades it to this version, in one transaction. newer: set to the
// version found when it is newer than this program's (nothing is done then).
QSqlError MakeSchema(QSqlDatabase &database, int &newer);
// Drops every table of any version and makes this version's afresh, then gives the space back;
// newer as for MakeSchema.
QSqlError EmptyRecord(QSqlDatabase &database, int &newer);

} // namespace AnswerRecordSchema

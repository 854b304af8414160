#pragma once
// A connection to the driving school's PostgreSQL server through Qt SQL's QPSQL driver. Over
// the network, TLS with the server's certificate checked (sslmode=verify-full) unless the
// connection string, its service or PGSSLMODE says otherwise; "over the network" as libpq
// reads the server's place, from the string, the service file and the PG* variables alike. Where the
// server is comes by libpq's usual means: a connection string (key=value words or a
// postgresql:// address) given as the database name, which libpq takes apart, and PG* variables
// and the service file (~/.pg_service.conf, PGSERVICE) for whatever the string leaves out.

#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QVariant>
#include <QVariantList>

// Who connects and where.
struct TSchoolLogin {
    QString ConnInfo; // a libpq connection string or address; empty: PG* variables alone
    QString User;     // empty: the string's or PGUSER
    QString Password; // empty: the string's, PGPASSWORD or ~/.pgpass
};

// Why something done on the server did not happen, in the words the tools and the trainer show.
enum class TSchoolFailure {
    None,
    NoDriver,     // Qt's PostgreSQL driver is not installed
    NoConnection, // the server cannot be reached (down, no network, a wrong address)
    BadLogin,     // a wrong login or password, or a login that is switched off
    Certificate,  // the server's certificate is not the one expected, or TLS is refused
    NoSchema,     // the database has no school schema (mavoexam-school init)
    Refused,      // the server refused the statement (no right, a duplicate, a broken rule)
};

struct TSchoolError {
    TSchoolFailure Failure = TSchoolFailure::None;
    QString Words;  // in Russian, for the learner or the administrator
    QString Server; // what the server or libpq said, for the administrator
    explicit operator bool() const { return Failure != TSchoolFailure::None; }
    // Words, and the server's own text on a second line when there is one.
    QString Text() const;
};

namespace School {

// Sorts an error of Qt SQL's PostgreSQL driver into a failure with Russian words: by SQLSTATE
// for a statement, by libpq's message for a connection (which has no SQLSTATE).
TSchoolError Classify(const QSqlError &error);

// Adds a QPSQL connection of that name for this thread and opens it. On failure the connection
// is removed again and the error says why.
TSchoolError Open(const QString &connectionName, const TSchoolLogin &login);
// Closes and removes a connection opened by Open (the QSqlDatabase must be out of use).
void Close(const QString &connectionName);

// Runs one statement with positional values bound (no text of the caller is ever put into
// the statement itself); the error, if any.
TSchoolError Exec(QSqlDatabase &database, const QString &statement, const QVariantList &values = {});

// The words of a connection string as libpq reads them (only those set); false, with why, when
// it cannot be read.
bool ConnInfoWords(const QString &connInfo, QHash<QString, QString> &words, QString &problem);

// The words libpq connects with for that string: the string's, then its service's (or
// PGSERVICE's), the PG* variables' and libpq's defaults; the password left out. False, with
// why, when the string or its service cannot be read.
bool EffectiveWords(const QString &connInfo, QHash<QString, QString> &words, QString &problem);

// A login as the school's tools accept it: 1 to 63 characters, Latin letters in lower case,
// digits, '_', '.', '-', starting with a letter, and not one of the roles the schema makes
// or PostgreSQL's own ("postgres", anything starting with "pg_" or "mavo_").
bool ValidLogin(const QString &login);

} // namespace School

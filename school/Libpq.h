#pragma once
// libpq's functions that the school edition calls itself: loaded on first use from libpq.so.5
// (libpq.dll on Windows, LibpqFile.h; Qt's PostgreSQL driver loads the same library when it
// connects), so that a trainer that is not bound to a school never loads it at start-up.

#include <QHash>
#include <QString>

namespace Libpq {

// Whether libpq could be loaded.
bool Available();
// The words of a connection string (key=value words or a postgresql:// address) as libpq reads
// them, only those that are set; false, with libpq's message, when the string cannot be read or
// libpq is missing.
bool ConnInfoWords(const QString &connInfo, QHash<QString, QString> &words, QString &problem);
// The words libpq would connect with, given these: for whatever they leave out, the service's
// (service= among them, else PGSERVICE; found in PGSERVICEFILE or ~/.pg_service.conf, then in
// PGSYSCONFDIR's pg_service.conf), then the PG* variables', then libpq's defaults. Nothing is
// connected. False, with libpq's message, when they cannot be read (a service not defined, a
// service file that cannot be read) or libpq is missing.
bool EffectiveWords(const QHash<QString, QString> &given, QHash<QString, QString> &words, QString &problem);
// The SCRAM-SHA-256 verifier of a password for a login, made on the client by libpq with the
// connection's settings; connection is the PGconn* of an open connection. Empty on a failure.
QString ScramVerifier(void *connection, const QString &login, const QString &password);

// The socket of an open connection (its PGconn*), or -1.
int Socket(void *connection);

} // namespace Libpq

#pragma once
// History files built byte by byte, independently of the store's own codec, and views of a
// data directory, for the history store's tests.

#include "core/Errors.h"
#include "records/HistoryStore.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace HistoryFiles {

// Thrown by a hook to stop the store right before a file operation, as a crash would.
struct TStop {};

// A stored test made from n: its status, start, category tallies (over `categories`
// categories) and one card tally differ from those of other n.
TResultRecord Test(int n, int categories = 1);
QByteArray Le32(qint32 value);
QByteArray Le64(quint64 value);
QByteArray SummaryBytes(quint64 startedBits, qint32 answered, qint32 correct, qint32 status);
QByteArray TallyBytes(const QVector<TResultItem> &items);
quint64 Bits(double value);

// Every field, StartedAt as its bits, so that QCOMPARE shows where two histories differ.
QString Describe(const QVector<TResultItem> &items);
QString Describe(const QVector<TResultRecord> &history);

// The whole tree under dir: relative path -> bytes, "<dir>" for directories.
QMap<QString, QByteArray> Snapshot(const QString &dir);
QStringList Entries(const QString &dir);
// mavohist.mav, ct<N>.mav and crd<N>.mav for that many records, sorted.
QStringList HistoryFileNames(int records);
}

// Runs an operation that must fail and returns its message.
template <typename F>
std::optional<QString> ErrorOf(F &&operation)
{
    try {
        operation();
    } catch (const TMavoError &error) {
        return error.message();
    }
    return std::nullopt;
}

// Loads arbitrary bytes as a stored history, saves it and loads it again.
//
// Input: the summary file, then the tally files ct0.mav, crd0.mav, ct1.mav, crd1.mav, … in
// that order, separated by the four bytes "\n--\n". A part that is exactly "-" stands for a
// missing file, and the first part being "-" for a missing summary file. The files are written
// into a data directory of their own (on a RAM disk when there is one) and read through
// THistoryStore, so the loader, the saver with its staging folder and the codecs all run on
// the same bytes. Any mismatch with what the bytes say aborts.

#include "history/mavoHistory.h"

#include <QByteArrayView>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

void Check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "fuzz_history: %s\n", what);
        std::abort();
    }
}

QTemporaryDir &WorkDir()
{
    static QTemporaryDir dir = [] {
        const QString base = QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm")
                                                                                 : QDir::tempPath();
        return QTemporaryDir(base + QStringLiteral("/fuzz_history-XXXXXX"));
    }();
    Check(dir.isValid(), "no temporary directory");
    return dir;
}

QList<QByteArrayView> Split(QByteArrayView input)
{
    const QByteArrayView separator("\n--\n");
    QList<QByteArrayView> parts;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = input.indexOf(separator, from);
        if (at < 0) {
            parts.append(input.sliced(from));
            return parts;
        }
        parts.append(input.sliced(from, at - from));
        from = at + separator.size();
    }
}

bool SameItems(const QVector<TResultItem> &a, const QVector<TResultItem> &b)
{
    return std::equal(a.cbegin(), a.cend(), b.cbegin(), b.cend(), [](const TResultItem &x, const TResultItem &y) {
        return x.Id == y.Id && x.Answered == y.Answered && x.Correct == y.Correct;
    });
}

bool SameRecord(const TResultRecord &a, const TResultRecord &b)
{
    return std::bit_cast<quint64>(a.StartedAt) == std::bit_cast<quint64>(b.StartedAt)
        && a.AnsweredCount == b.AnsweredCount && a.CorrectCount == b.CorrectCount && a.Status == b.Status
        && SameItems(a.CategoryResults, b.CategoryResults) && SameItems(a.CardResults, b.CardResults);
}

bool SameHistory(const QVector<TResultRecord> &a, const QVector<TResultRecord> &b)
{
    return std::equal(a.cbegin(), a.cend(), b.cbegin(), b.cend(), SameRecord);
}

QByteArray ZeroReserved(QByteArrayView summary)
{
    QByteArray bytes = summary.first(summary.size() - summary.size() % SummaryRecordSize).toByteArray();
    for (qsizetype at = 20; at < bytes.size(); at += SummaryRecordSize)
        std::fill_n(bytes.data() + at, 4, '\0');
    return bytes;
}

void CheckPercent(const TResultItem &item)
{
    const qint32 percent = SuccessPercent(item.Answered, item.Correct);
    if (item.Answered <= 0)
        Check(percent == 0, "percentage of nothing answered");
    else if (item.Correct >= 0 && item.Correct <= item.Answered)
        Check(percent >= 0 && percent <= 100, "percentage out of range");
}

void Write(const QString &path, QByteArrayView bytes)
{
    QFile file(path);
    Check(file.open(QIODevice::WriteOnly | QIODevice::Truncate), "cannot create an input file");
    Check(file.write(bytes.data(), bytes.size()) == bytes.size(), "cannot write an input file");
}

QStringList EntryNames(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView input(reinterpret_cast<const char *>(data), qsizetype(size));

    // The codecs on their own: decoding takes whole records, encoding gives them back.
    Check(EncodeTallyRecords(DecodeTallyRecords(input)) == input.first(input.size() - input.size() % TallyRecordSize),
          "tally records do not round-trip");
    Check(EncodeSummaryRecords(DecodeSummaryRecords(input)) == ZeroReserved(input),
          "summary records do not round-trip");

    const QList<QByteArrayView> parts = Split(input);
    const auto file = [&](qsizetype i) -> std::optional<QByteArrayView> {
        if (i >= parts.size() || parts[i] == QByteArrayView("-"))
            return std::nullopt;
        return parts[i];
    };

    const QString dir = WorkDir().filePath(QStringLiteral("MavoData"));
    Check(QDir(dir).removeRecursively(), "cannot clear the data directory");
    Check(QDir().mkpath(dir), "cannot create the data directory");
    if (file(0))
        Write(dir + QStringLiteral("/mavohist.mav"), *file(0));
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const qsizetype n = (i - 1) / 2;
        const QString name = ((i - 1) % 2 == 0 ? QStringLiteral("ct%1.mav") : QStringLiteral("crd%1.mav")).arg(n);
        if (file(i))
            Write(dir + QLatin1Char('/') + name, *file(i));
    }

    THistoryStore store(dir);
    store.LoadHistory();
    Check(store.HistoryExists == file(0).has_value(), "HistoryExists disagrees with the summary file");
    QVector<TResultRecord> expected = file(0) ? DecodeSummaryRecords(*file(0)) : QVector<TResultRecord>{};
    for (qsizetype n = 0; n < expected.size(); ++n) {
        if (const auto ct = file(1 + 2 * n))
            expected[n].CategoryResults = DecodeTallyRecords(*ct);
        if (const auto crd = file(2 + 2 * n))
            expected[n].CardResults = DecodeTallyRecords(*crd);
    }
    Check(store.HistoryCount == expected.size(), "HistoryCount is not the number of records");
    Check(store.CurrentResult == 0, "CurrentResult not reset");
    Check(SameHistory(store.ResultHistory, expected), "loaded history differs from the files");
    for (const TResultRecord &record : std::as_const(store.ResultHistory)) {
        for (const TResultItem &item : record.CategoryResults)
            CheckPercent(item);
        for (const TResultItem &item : record.CardResults)
            CheckPercent(item);
    }

    const bool anyTally = std::any_of(expected.cbegin(), expected.cend(), [](const TResultRecord &r) {
        return !r.CategoryResults.isEmpty() || !r.CardResults.isEmpty();
    });
    const QStringList before = EntryNames(dir);
    store.SaveHistory();
    if (!anyTally) {
        Check(EntryNames(dir) == before, "a history without tallies was saved");
        return 0;
    }
    const QVector<TResultRecord> kept = expected.mid(std::max<qsizetype>(0, expected.size() - MaxStoredTests));
    Check(SameHistory(store.ResultHistory, kept), "the save kept other records than the newest ten");
    QStringList names{QStringLiteral("mavohist.mav")};
    for (qsizetype n = 0; n < kept.size(); ++n)
        names << QStringLiteral("ct%1.mav").arg(n) << QStringLiteral("crd%1.mav").arg(n);
    names.sort();
    Check(EntryNames(dir) == names, "the data directory holds other files than the saved history");

    THistoryStore reader(dir);
    reader.LoadHistory();
    Check(reader.HistoryExists && SameHistory(reader.ResultHistory, kept), "the saved history loads differently");
    return 0;
}

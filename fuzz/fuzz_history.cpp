// Takes arbitrary bytes as a stored history and runs what a load and a save decide on them,
// entirely in memory: no file is touched, so that a run tries many inputs a second.
//
// Input: the summary file, then the tally files ct0.mav, crd0.mav, ct1.mav, crd1.mav, … in
// that order, separated by the four bytes "\n--\n". A part that is exactly "-" stands for a
// missing file, and the first part being "-" for a missing summary file. The last bytes of
// the input also pick the test this run adds and a few choices of the save (see TRun).
//
// For every input:
//  - the record codecs round-trip: decoding takes the whole records, encoding gives them back
//    (the reserved field of a summary record as zero);
//  - the parts form a data directory in memory (name → bytes); DecodeHistoryFiles reads it as
//    a load does and must agree with decoding each part on its own;
//  - one test with at least one tally is added, the history cut to the newest ten, encoded,
//    and PlanHistorySave asked what to write and delete, given the bytes that were read (or,
//    as the input picks, those of every file) and the names in the directory, with a stray
//    notes.mav when the input asks for one;
//  - the plan, applied to the directory, must leave exactly the encoded files, byte for byte;
//    it writes no file whose bytes were already there, writes the summary file last, deletes
//    only what is not part of the history, and reading the directory again gives the kept
//    records;
//  - the whole input, and its last part, are read as a save's manifest: one that is accepted
//    names only history files and encodes back to the same lists.
// Any mismatch aborts.

#include "records/HistoryFiles.h"

#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVarLengthArray>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>

// The fuzzer steers by the coverage of the history code only: this file's own branches and
// loops (splitting the input, the checks) would otherwise reward inputs for being long rather
// than for reaching anything new in the store.
#pragma clang attribute push(__attribute__((no_sanitize("coverage"))), apply_to = function)

namespace {

void Check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "fuzz_history: %s\n", what);
        std::abort();
    }
}

const QString &SummaryName()
{
    static const QString name = QStringLiteral("mavohist.mav");
    return name;
}

// The names of the input parts, made once so that a run does not spend its time formatting
// them: the summary file for part 0, ct<n>.mav for part 1 + 2n, crd<n>.mav for part 2 + 2n.
// The same order is the one of the files of an encoded history.
struct TFileNames {
    QStringList Names{SummaryName()};
    QHash<QString, qsizetype> Index{{SummaryName(), 0}};
};

void AddFileNames(TFileNames &names, qsizetype count)
{
    while (names.Names.size() < count) {
        const qsizetype at = names.Names.size();
        const QString name = ((at - 1) % 2 == 0 ? QStringLiteral("ct%1.mav") : QStringLiteral("crd%1.mav")).arg((at - 1) / 2);
        Check(IsHistoryFileName(name), "a tally file name is not taken for a history file");
        names.Names << name;
        names.Index.insert(name, at);
    }
}

TFileNames &FileNames()
{
    // Enough for every part of an input of libFuzzer's usual largest size (4096 bytes), so
    // that no run depends on the names an earlier one made.
    static TFileNames names = [] {
        TFileNames made;
        AddFileNames(made, 4096 / 4 + 2);
        return made;
    }();
    return names;
}

const QString &FileNameOf(qsizetype i)
{
    TFileNames &names = FileNames();
    AddFileNames(names, i + 1);
    return names.Names[i];
}

// The part a name belongs to, or -1 for a name that is no part's.
qsizetype FileIndexOf(const QString &name)
{
    const TFileNames &names = FileNames();
    if (const auto it = names.Index.constFind(name); it != names.Index.cend())
        return *it;
    // A tally file beyond the names made so far.
    if (name == SummaryName() || !IsHistoryFileName(name))
        return -1;
    const bool card = name.startsWith(u"crd");
    bool ok = false;
    const qlonglong n = QStringView(name).sliced(card ? 3 : 2).chopped(4).toLongLong(&ok);
    if (!ok || n > 1'000'000)
        return -1;
    const qsizetype at = 1 + 2 * qsizetype(n) + (card ? 1 : 0);
    return FileNameOf(at) == name ? at : -1;
}

// The data directory in memory: the file of each part (by part index, see FileNameOf) and the
// stray notes.mav; a missing file is an empty slot.
class TDirectory {
public:
    static const QString &StrayName()
    {
        static const QString name = QStringLiteral("notes.mav");
        return name;
    }

    // The slot of a file name, or null for a name that cannot be in the directory.
    std::optional<QByteArray> *Slot(const QString &name)
    {
        if (name == StrayName())
            return &m_stray;
        const qsizetype at = FileIndexOf(name);
        return at < 0 ? nullptr : File(at);
    }
    std::optional<QByteArray> *File(qsizetype i)
    {
        if (i >= m_files.size())
            m_files.resize(i + 1);
        return &m_files[i];
    }
    std::optional<QByteArray> &Stray() { return m_stray; }

    // Whether the directory holds exactly these files: part i with bytes[i], nothing else.
    bool Holds(const QVector<QByteArray> &bytes) const
    {
        if (m_stray || m_files.size() < bytes.size())
            return false;
        for (qsizetype i = 0; i < m_files.size(); ++i) {
            if (i < bytes.size() ? !m_files[i] || *m_files[i] != bytes[i] : m_files[i].has_value())
                return false;
        }
        return true;
    }

    QHash<QString, QByteArray> All() const
    {
        QHash<QString, QByteArray> all;
        for (qsizetype i = 0; i < m_files.size(); ++i)
            if (m_files[i])
                all.insert(FileNameOf(i), *m_files[i]);
        if (m_stray)
            all.insert(StrayName(), *m_stray);
        return all;
    }

private:
    QVarLengthArray<std::optional<QByteArray>, 64> m_files;
    std::optional<QByteArray> m_stray;
};

using TSplit = QVarLengthArray<QByteArrayView, 64>;

TSplit Split(QByteArrayView input)
{
    const QByteArrayView separator("\n--\n");
    TSplit parts;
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

// Whether summary records encode to the whole records at the start of `bytes`, with their
// reserved field as zero.
bool SameSummaryBytes(QByteArrayView encoded, QByteArrayView bytes)
{
    if (encoded.size() != bytes.size() - bytes.size() % SummaryRecordSize)
        return false;
    for (qsizetype at = 0; at < encoded.size(); at += SummaryRecordSize) {
        if (encoded.sliced(at, 20) != bytes.sliced(at, 20) || encoded.sliced(at + 20, 4) != QByteArrayView("\0\0\0\0", 4))
            return false;
    }
    return true;
}

// Decodes a history with the record codecs alone, apart from DecodeHistoryFiles: file(i) gives
// the bytes of part i (see FileNameOf), or nothing for a missing file.
template <typename TFile>
QVector<TResultRecord> DecodeFiles(const TFile &file)
{
    const std::optional<QByteArrayView> summary = file(0);
    if (!summary)
        return {};
    QVector<TResultRecord> records = DecodeSummaryRecords(*summary);
    for (qsizetype n = 0; n < records.size(); ++n) {
        if (const std::optional<QByteArrayView> ct = file(1 + 2 * n))
            records[n].CategoryResults = DecodeTallyRecords(*ct);
        if (const std::optional<QByteArrayView> crd = file(2 + 2 * n))
            records[n].CardResults = DecodeTallyRecords(*crd);
    }
    return records;
}

void CheckPercent(const TResultItem &item)
{
    const qint32 percent = SuccessPercent(item.Answered, item.Correct);
    if (item.Answered <= 0)
        Check(percent == 0, "percentage of nothing answered");
    else if (item.Correct >= 0 && item.Correct <= item.Answered)
        Check(percent >= 0 && percent <= 100, "percentage out of range");
}

// What the last eight bytes of the input choose (zeros stand in for missing bytes).
struct TRun {
    TResultRecord Added;           // the test of this run, with one to four category tallies
    bool StrayFile = false;        // the directory also holds notes.mav
    qsizetype StrayAt = 0;         // where notes.mav comes in the listing
    bool PlanFromWholeDirectory = false; // the plan gets every file's bytes, not only those read
};

TRun ChooseRun(QByteArrayView input)
{
    quint8 b[8] = {};
    const qsizetype n = std::min<qsizetype>(8, input.size());
    for (qsizetype i = 0; i < n; ++i)
        b[i] = quint8(input[input.size() - n + i]);
    TRun run;
    TResultRecord &r = run.Added;
    r.StartedAt = 40000.0 + b[0] * 256 + b[1] + b[2] / 256.0;
    r.AnsweredCount = 20;
    r.CorrectCount = b[3] % 21;
    r.Status = b[4] % 4;
    for (int c = 0; c <= (b[5] & 3); ++c)
        r.CategoryResults.append({1 + (b[6] + c) % 12, 4, c % 5});
    if (b[5] & 4)
        r.CardResults.append({1 + b[7] % 40, 20, r.CorrectCount});
    run.StrayFile = (b[5] & 8) != 0;
    run.StrayAt = b[7] >> 4;
    run.PlanFromWholeDirectory = (b[5] & 16) != 0;
    return run;
}

void CheckManifest(QByteArrayView bytes)
{
    const std::optional<TSaveManifest> manifest = DecodeSaveManifest(bytes);
    if (!manifest)
        return;
    Check(manifest->Keep.contains(SummaryName()), "an accepted manifest does not keep the summary file");
    for (const QStringList *list : {&manifest->Keep, &manifest->Changed})
        for (const QString &name : *list)
            Check(IsHistoryFileName(name), "an accepted manifest names a file that is not a history file");
    for (const QString &name : manifest->Changed)
        Check(manifest->Keep.contains(name), "an accepted manifest changes a file it does not keep");
    // Only what a save writes is accepted: the files of a whole history, and the changed ones
    // in the order they are put in place, the summary file last.
    Check(manifest->Keep == EncodeHistoryFiles(QVector<TResultRecord>((manifest->Keep.size() - 1) / 2)).Names,
          "an accepted manifest keeps something else than a whole history");
    const qsizetype summaryAt = manifest->Changed.indexOf(SummaryName());
    Check(summaryAt < 0 || summaryAt == manifest->Changed.size() - 1, "an accepted manifest moves the summary file early");
    const QByteArray encoded = EncodeSaveManifest(*manifest);
    Check(encoded == bytes, "an accepted manifest encodes to other bytes");
    const std::optional<TSaveManifest> again = DecodeSaveManifest(encoded);
    Check(again && again->Keep == manifest->Keep && again->Changed == manifest->Changed,
          "an encoded manifest reads back differently");
    Check(EncodeSaveManifest(*again) == encoded, "a manifest's encoding is not stable");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView input(reinterpret_cast<const char *>(data), qsizetype(size));

    // The codecs on their own: decoding takes whole records, encoding gives them back.
    Check(EncodeTallyRecords(DecodeTallyRecords(input)) == input.first(input.size() - input.size() % TallyRecordSize),
          "tally records do not round-trip");
    Check(SameSummaryBytes(EncodeSummaryRecords(DecodeSummaryRecords(input)), input),
          "summary records do not round-trip");

    const TSplit parts = Split(input);
    CheckManifest(input);
    if (parts.size() > 1)
        CheckManifest(parts.last());

    const auto part = [&](qsizetype i) -> std::optional<QByteArrayView> {
        if (i >= parts.size() || parts[i] == QByteArrayView("-"))
            return std::nullopt;
        return parts[i];
    };
    const TRun run = ChooseRun(input);

    // The data directory: every file of the input (its bytes not copied), and its listing in
    // input order.
    TDirectory directory;
    QStringList listing;
    listing.reserve(parts.size() + 1);
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (const auto bytes = part(i)) {
            *directory.File(i) = QByteArray::fromRawData(bytes->data(), bytes->size());
            listing << FileNameOf(i);
        }
    }
    if (run.StrayFile) {
        static const char strayBytes[] = "not a history file";
        directory.Stray() = QByteArray::fromRawData(strayBytes, sizeof strayBytes - 1);
        listing.insert(std::min(run.StrayAt, listing.size()), TDirectory::StrayName());
    }

    // A load: the summary file names the records, each reads its two tally files if present.
    // The bytes of the files read are what a save compares the new ones with.
    QVector<TResultRecord> stored;
    QHash<QString, QByteArray> read;
    if (part(0)) {
        const qsizetype records = part(0)->size() / SummaryRecordSize;
        stored.reserve(records + 1);
        if (!run.PlanFromWholeDirectory) {
            read.reserve(1 + 2 * records);
            read.insert(SummaryName(), **directory.File(0));
        }
        qsizetype asked = 0;
        DecodeHistoryFiles(*part(0), [&](const QString &name) -> std::optional<QByteArray> {
            // ct0.mav, crd0.mav, ct1.mav, … in that order, each once.
            ++asked;
            Check(name == FileNameOf(asked), "the load asks for other tally files than its records'");
            const std::optional<QByteArray> &file = *directory.File(asked);
            if (file && !run.PlanFromWholeDirectory)
                read.insert(name, *file);
            return file;
        }, stored);
        Check(asked == 2 * stored.size(), "the load asks for other tally files than its records'");
    }
    const QVector<TResultRecord> expected = DecodeFiles([&](qsizetype i) { return part(i); });
    Check(SameHistory(stored, expected), "the decoded history differs from the files");
    for (const TResultRecord &record : std::as_const(stored)) {
        for (const TResultItem &item : record.CategoryResults)
            CheckPercent(item);
        for (const TResultItem &item : record.CardResults)
            CheckPercent(item);
    }

    // A save: the test of this run after the stored ones, the newest ten kept.
    QVector<TResultRecord> kept = stored;
    kept.append(run.Added);
    if (kept.size() > MaxStoredTests)
        kept.remove(0, kept.size() - MaxStoredTests);
    const THistoryFileSet target = EncodeHistoryFiles(kept);
    const qsizetype files = target.Names.size();
    Check(files == 1 + 2 * kept.size() && target.Contents.size() == files,
          "the encoded history has other files than its records need");
    for (qsizetype i = 0; i < files; ++i)
        Check(target.Names[i] == FileNameOf(i), "the encoded history names its files otherwise");
    const auto inTarget = [&](const QString &name) {
        const qsizetype at = FileIndexOf(name);
        return at >= 0 && at < files ? at : -1;
    };

    const QHash<QString, QByteArray> known = run.PlanFromWholeDirectory ? directory.All() : read;
    const TSavePlan plan = PlanHistorySave(target, known, listing);
    Check(plan.Keep == target.Names, "the plan keeps other files than the new history");
    Check(plan.Changed.size() == plan.ChangedContents.size(), "the plan's changed files and contents disagree");
    QVarLengthArray<bool, 1 + 2 * MaxStoredTests> written(files, false);
    for (qsizetype i = 0; i < plan.Changed.size(); ++i) {
        const qsizetype at = inTarget(plan.Changed[i]);
        Check(at >= 0, "the plan writes a file outside the new history");
        Check(!written[at], "the plan writes a file twice");
        written[at] = true;
        Check(plan.ChangedContents[i] == target.Contents[at], "the plan writes other bytes than the new history's");
        const auto it = known.constFind(target.Names[at]);
        Check(it == known.cend() || *it != target.Contents[at], "the plan writes a file whose bytes are unchanged");
        Check(at != 0 || i == plan.Changed.size() - 1, "the summary file is not written last");
    }
    for (qsizetype i = 0; i < files; ++i) {
        const auto it = known.constFind(target.Names[i]);
        if (it == known.cend() || *it != target.Contents[i])
            Check(written[i], "the plan leaves out a file whose bytes change");
    }

    // The plan applied: changed files written, stale ones deleted.
    for (qsizetype i = 0; i < plan.Changed.size(); ++i)
        *directory.Slot(plan.Changed[i]) = plan.ChangedContents[i];
    for (const QString &name : plan.Stale) {
        Check(inTarget(name) < 0, "the plan deletes a file of the new history");
        std::optional<QByteArray> *file = directory.Slot(name);
        Check(file && file->has_value(), "the plan deletes a file that is not in the directory");
        file->reset();
    }
    Check(directory.Holds(target.Contents), "the directory holds other files than the new history");

    const QVector<TResultRecord> reloaded = DecodeFiles([&](qsizetype i) -> std::optional<QByteArrayView> {
        const std::optional<QByteArray> *file = directory.File(i);
        return *file ? std::optional<QByteArrayView>(**file) : std::nullopt;
    });
    Check(SameHistory(reloaded, kept), "the saved history reads back differently");
    return 0;
}

#pragma clang attribute pop

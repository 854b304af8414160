/*
 * Turns a test history into the bytes of its files and back, and works out what a save has to
 * write and delete. On the way out, EncodeHistoryFiles pairs names with bytes, PlanHistorySave
 * compares them with the stored bytes, and its lists of names become the manifest text. On the way
 * in, DecodeHistoryFiles takes the summary records and asks its caller for the two tally files of
 * each. A record is tied to its tallies by position alone, so dropping the oldest record renames
 * the tally files of all the later ones. The cached file names are the only state that outlives a
 * call.
 */
#include "records/HistoryFiles.h"

#include <QtEndian>

#include <algorithm>
#include <array>
#include <bit>
#include <limits>

namespace {

constexpr qsizetype CachedNames = 32;
// The names of the tally files, made once for the first positions (a history keeps ten).
QString TallyFileName(const char *prefix, qsizetype n)
{
    return QLatin1String(prefix) + QString::number(n) + QLatin1String(".mav");
}
// The prefix is a template argument so that each one gets its own static table; it has to be a
// named constexpr array, since a string literal can't be a template argument.
template <const char *Prefix>
QString CachedTallyFileName(qsizetype n)
{
    static const std::array<QString, CachedNames> names = [] {
        std::array<QString, CachedNames> made;
        for (qsizetype i = 0; i < CachedNames; ++i)
            made[size_t(i)] = TallyFileName(Prefix, i);
        return made;
    }();
    // A position outside the table, such as 32, has its name built on each call.
    return n >= 0 && n < CachedNames ? names[size_t(n)] : TallyFileName(Prefix, n);
}
constexpr char CategoryPrefix[] = "ct";
constexpr char CardPrefix[] = "crd";

// p may stand at any offset in the bytes; qFromLittleEndian doesn't need it aligned.
qint32 ReadInt32(const char *p) { return qFromLittleEndian<qint32>(p); }

} // namespace

QString SummaryFileName() { return QStringLiteral("mavohist.mav"); }
QString CategoryFileName(qsizetype n) { return CachedTallyFileName<CategoryPrefix>(n); }
QString CardFileName(qsizetype n) { return CachedTallyFileName<CardPrefix>(n); }

QVector<TResultRecord> DecodeSummaryRecords(QByteArrayView bytes)
{
    QVector<TResultRecord> records;
    records.reserve(bytes.size() / SummaryRecordSize);
    // Comparing what is left with a whole record keeps every read inside the bytes: 50 bytes give
    // records at 0 and 24, and the last 2 are ignored.
    for (qsizetype at = 0; bytes.size() - at >= SummaryRecordSize; at += SummaryRecordSize) {
        const char *p = bytes.data() + at;
        TResultRecord record;
        record.StartedAt = std::bit_cast<double>(qFromLittleEndian<quint64>(p));
        record.AnsweredCount = ReadInt32(p + 8);
        record.CorrectCount = ReadInt32(p + 12);
        record.Status = ReadInt32(p + 16);
        records.append(record);
    }
    return records;
}

QVector<TResultItem> DecodeTallyRecords(QByteArrayView bytes)
{
    QVector<TResultItem> items;
    items.reserve(bytes.size() / TallyRecordSize);
    for (qsizetype at = 0; bytes.size() - at >= TallyRecordSize; at += TallyRecordSize) {
        const char *p = bytes.data() + at;
        items.append(TResultItem{ReadInt32(p), ReadInt32(p + 4), ReadInt32(p + 8)});
    }
    return items;
}

QByteArray EncodeSummaryRecords(const QVector<TResultRecord> &records)
{
    // The zero fill also sets bytes 20 to 23 of each record, which nothing below writes. Equal
    // records thus always give equal bytes, which PlanHistorySave relies on when it compares.
    QByteArray bytes(records.size() * SummaryRecordSize, '\0');
    char *p = bytes.data();
    for (const TResultRecord &record : records) {
        qToLittleEndian(std::bit_cast<quint64>(record.StartedAt), p);
        qToLittleEndian(record.AnsweredCount, p + 8);
        qToLittleEndian(record.CorrectCount, p + 12);
        qToLittleEndian(record.Status, p + 16);
        p += SummaryRecordSize;
    }
    return bytes;
}

QByteArray EncodeTallyRecords(const QVector<TResultItem> &items)
{
    QByteArray bytes(items.size() * TallyRecordSize, '\0');
    char *p = bytes.data();
    for (const TResultItem &item : items) {
        qToLittleEndian(item.Id, p);
        qToLittleEndian(item.Answered, p + 4);
        qToLittleEndian(item.Correct, p + 8);
        p += TallyRecordSize;
    }
    return bytes;
}

THistoryFileSet EncodeHistoryFiles(const QVector<TResultRecord> &records)
{
    THistoryFileSet set;
    set.Names << SummaryFileName();
    set.Contents << EncodeSummaryRecords(records);
    // Names and Contents grow in step, index for index. Two records give mavohist.mav, ct0.mav,
    // crd0.mav, ct1.mav, crd1.mav: always 2n + 1 names, a shape DecodeSaveManifest checks.
    for (qsizetype n = 0; n < records.size(); ++n) {
        set.Names << CategoryFileName(n) << CardFileName(n);
        set.Contents << EncodeTallyRecords(records[n].CategoryResults) << EncodeTallyRecords(records[n].CardResults);
    }
    return set;
}

void DecodeHistoryFiles(QByteArrayView summary,
                        const std::function<std::optional<QByteArray>(const QString &name)> &tallyFile,
                        QVector<TResultRecord> &into)
{
    // Records are appended one by one, each with its tallies, so that a failure keeps what
    // was read before it.
    const QVector<TResultRecord> records = DecodeSummaryRecords(summary);
    into.reserve(into.size() + records.size());
    for (qsizetype n = 0; n < records.size(); ++n) {
        into.append(records[n]);
        TResultRecord &added = into.last();
        // A missing tally file leaves that tally empty and keeps the record. If the call throws,
        // this record stays too, with whatever tallies it has so far.
        if (const std::optional<QByteArray> bytes = tallyFile(CategoryFileName(n)))
            added.CategoryResults = DecodeTallyRecords(*bytes);
        if (const std::optional<QByteArray> bytes = tallyFile(CardFileName(n)))
            added.CardResults = DecodeTallyRecords(*bytes);
    }
}

TSavePlan PlanHistorySave(const THistoryFileSet &target, const QHash<QString, QByteArray> &stored,
                          const QStringList &masEntries)
{
    TSavePlan plan;
    plan.Keep = target.Names;
    qsizetype summaryAt = -1;
    for (qsizetype i = 0; i < target.Names.size(); ++i) {
        const auto it = stored.constFind(target.Names[i]);
        if (it != stored.cend() && *it == target.Contents[i])
            continue;
        // The target lists the summary file first, but it has to be replaced last, so it is held
        // back here and added after the loop.
        if (target.Names[i] == SummaryFileName()) {
            summaryAt = i;
            continue;
        }
        plan.Changed << target.Names[i];
        plan.ChangedContents << target.Contents[i];
    }
    if (summaryAt >= 0) {
        plan.Changed << target.Names[summaryAt];
        plan.ChangedContents << target.Contents[summaryAt];
    }
    // Compared by FileNameCase: where case doesn't count, CT0.MAV is the kept ct0.mav, and an
    // exact comparison would have it deleted.
    for (const QString &name : masEntries)
        if (!plan.Keep.contains(name, FileNameCase))
            plan.Stale << name;
    return plan;
}

bool IsHistoryFileName(QStringView name)
{
    if (name == SummaryFileName())
        return true;
    QStringView rest;
    if (name.startsWith(u"crd"))
        rest = name.sliced(3);
    else if (name.startsWith(u"ct"))
        rest = name.sliced(2);
    else
        return false;
    if (!rest.endsWith(u".mav"))
        return false;
    rest.chop(4);
    // One number has one spelling: ct0.mav passes, while ct00.mav, ct01.mav and ct.mav don't.
    if (rest.isEmpty() || rest.size() > 10 || (rest.size() > 1 && rest.front() == u'0'))
        return false;
    // Only ASCII digits count, so an accepted name has no path separator and survives the
    // manifest's Latin-1 text unchanged.
    return std::all_of(rest.begin(), rest.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

QByteArray EncodeSaveManifest(const TSaveManifest &manifest)
{
    QByteArray bytes("mavosave 1\n");
    for (const QString &name : manifest.Keep)
        bytes += "keep " + name.toLatin1() + '\n';
    for (const QString &name : manifest.Changed)
        bytes += "change " + name.toLatin1() + '\n';
    // The closing line shows that the text is whole: a manifest cut short lacks it and is refused
    // when decoded.
    bytes += "end\n";
    return bytes;
}

std::optional<TSaveManifest> DecodeSaveManifest(QByteArrayView bytes)
{
    TSaveManifest manifest;
    bool started = false;
    bool ended = false;
    qsizetype from = 0;
    while (from < bytes.size()) {
        const qsizetype end = bytes.indexOf('\n', from);
        if (end < 0 || ended)
            return std::nullopt; // a line without its end, or anything after "end"
        const QByteArrayView line = bytes.sliced(from, end - from);
        from = end + 1;
        if (!started) {
            if (line != "mavosave 1")
                return std::nullopt;
            started = true;
        } else if (line == "end") {
            ended = true;
        } else {
            QStringList *list = nullptr;
            QByteArrayView name;
            // A keep line after the first change line is refused. A name may stand once in each
            // list, but not twice in the same one.
            if (line.startsWith("keep ") && manifest.Changed.isEmpty()) {
                list = &manifest.Keep;
                name = line.sliced(5);
            } else if (line.startsWith("change ")) {
                list = &manifest.Changed;
                name = line.sliced(7);
            } else {
                return std::nullopt;
            }
            const QString text = QString::fromLatin1(name);
            if (!IsHistoryFileName(text) || list->contains(text))
                return std::nullopt;
            *list << text;
        }
    }
    if (!ended)
        return std::nullopt;
    // Only what a save writes: the files of a whole history in their order, and the changed
    // ones among them in the order they are put in place, the summary file last.
    const qsizetype records = (manifest.Keep.size() - 1) / 2;
    // The names are rebuilt from the count and compared: 21 names mean 10 records. An empty list
    // has an even size and is refused before the comparison.
    if (manifest.Keep.size() % 2 == 0 || manifest.Keep != EncodeHistoryFiles(QVector<TResultRecord>(records)).Names)
        return std::nullopt;
    // The search starts after the summary at index 0 and only moves forward, so the changed files
    // must follow the order of Keep. With crd0.mav before ct0.mav, the first is found at 2, the
    // search goes on from 3, and ct0.mav isn't found.
    qsizetype next = 1;
    for (qsizetype i = 0; i < manifest.Changed.size(); ++i) {
        const QString &name = manifest.Changed[i];
        if (name == SummaryFileName()) {
            if (i != manifest.Changed.size() - 1)
                return std::nullopt;
            continue;
        }
        const qsizetype at = manifest.Keep.indexOf(name, next);
        if (at < 0)
            return std::nullopt;
        next = at + 1;
    }
    return manifest;
}

qint32 SuccessPercent(qint32 Answered, qint32 Correct)
{
    if (Answered <= 0)
        return 0;
    // |Correct × 100| < 2^38: exact in 64 bits, and the rounding is done on integers.
    const qint64 numerator = qint64(Correct) * 100;
    const qint64 denominator = Answered;
    qint64 quotient = numerator / denominator;
    const qint64 remainder = numerator % denominator; // has the sign of the numerator
    const qint64 twice = 2 * (remainder < 0 ? -remainder : remainder);
    // 3 of 8 gives 37 remainder 4, an exact half with an odd quotient, so 38; 1 of 8 gives 12
    // remainder 4 and stays 12. Division truncates toward zero, so a negative quotient steps down.
    if (twice > denominator || (twice == denominator && quotient % 2 != 0))
        quotient += numerator < 0 ? -1 : 1;
    // Correct may exceed Answered: with 1 answered, a large Correct times 100 no longer fits 32
    // bits and is held at the limit instead of wrapping.
    return qint32(std::clamp<qint64>(quotient, std::numeric_limits<qint32>::min(),
                                     std::numeric_limits<qint32>::max()));
}

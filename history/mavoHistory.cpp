#include "history/mavoHistory.h"

#include "app/Errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtEndian>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <system_error>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

// Whether two names in the data directory can denote the same file.
#if defined(Q_OS_WIN) || defined(Q_OS_DARWIN)
constexpr Qt::CaseSensitivity FileNameCase = Qt::CaseInsensitive;
#else
constexpr Qt::CaseSensitivity FileNameCase = Qt::CaseSensitive;
#endif

// Files are read in chunks of whole records of both sizes.
constexpr qsizetype ReadChunkSize = 2730 * SummaryRecordSize;
static_assert(ReadChunkSize % TallyRecordSize == 0);

QString SummaryFileName() { return QStringLiteral("mavohist.mav"); }
QString CategoryFileName(qsizetype n) { return QStringLiteral("ct%1.mav").arg(n); }
QString CardFileName(qsizetype n) { return QStringLiteral("crd%1.mav").arg(n); }
// The subfolder of the staging folder that receives the replaced files.
QString BackupFolderName() { return QStringLiteral("old"); }

QString Shown(const QString &path) { return QDir::toNativeSeparators(path); }

QString Reason(const std::error_code &ec) { return QString::fromLocal8Bit(ec.message()); }

[[noreturn]] void Fail(const QString &operation, const QString &path, const QString &reason)
{
    throw TMavoError(QStringLiteral("Не удалось %1 \"%2\": %3").arg(operation, Shown(path), reason));
}

std::filesystem::path FsPath(const QString &path)
{
#ifdef Q_OS_WIN
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

void MakeDirectory(const QString &dir)
{
    std::error_code ec;
    std::filesystem::create_directories(FsPath(QDir::cleanPath(dir)), ec);
    if (!ec && !QFileInfo(dir).isDir())
        ec = std::make_error_code(std::errc::not_a_directory);
    if (ec)
        Fail(QStringLiteral("создать папку"), dir, Reason(ec));
}

// A plain directory, not a link to one: the only kind of entry that deleting "a file" leaves.
bool IsRealDirectory(const QFileInfo &entry) { return entry.isDir() && !entry.isSymLink(); }

void RemoveEntry(const QString &path)
{
    const QFileInfo entry(path);
    if (IsRealDirectory(entry))
        QDir(path).removeRecursively();
    else if (entry.exists() || entry.isSymLink())
        QFile::remove(path);
}

// Moves a file within the data directory; an existing file at `to` is replaced.
void MoveFile(const QString &from, const QString &to, const QString &shownPath)
{
    std::error_code ec;
    std::filesystem::rename(FsPath(from), FsPath(to), ec);
    if (ec)
        Fail(QStringLiteral("заменить файл"), shownPath, Reason(ec));
}

bool TryMoveFile(const QString &from, const QString &to)
{
    std::error_code ec;
    std::filesystem::rename(FsPath(from), FsPath(to), ec);
    return !ec;
}

// Writes the whole file and makes sure it reached the disk before anything relies on it.
void WriteWholeFile(const QString &path, const QByteArray &bytes, const QString &shownPath)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        Fail(QStringLiteral("создать файл"), shownPath, file.errorString());
    const char *data = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        // A short write is followed by another one, which then reports the cause.
        const qint64 written = file.write(data, left);
        if (written <= 0)
            Fail(QStringLiteral("записать файл"), shownPath, file.errorString());
        data += written;
        left -= written;
    }
#ifdef Q_OS_UNIX
    if (::fsync(file.handle()) != 0)
        Fail(QStringLiteral("записать файл"), shownPath, Reason(std::error_code(errno, std::system_category())));
#endif
    file.close();
    if (file.error() != QFileDevice::NoError)
        Fail(QStringLiteral("записать файл"), shownPath, file.errorString());
}

// Reads an open file to its end and hands over its whole records, a chunk at a time; an
// incomplete record at the end is dropped.
void ReadRecords(QFile &file, qsizetype recordSize, const std::function<void(QByteArrayView)> &take)
{
    QByteArray buffer(ReadChunkSize, Qt::Uninitialized);
    qsizetype filled = 0;
    for (;;) {
        const qint64 got = file.read(buffer.data() + filled, buffer.size() - filled);
        if (got < 0)
            Fail(QStringLiteral("прочитать файл"), file.fileName(), file.errorString());
        if (got == 0)
            return;
        filled += got;
        const qsizetype whole = filled - filled % recordSize;
        if (whole > 0) {
            take(QByteArrayView(buffer.constData(), whole));
            std::memmove(buffer.data(), buffer.constData() + whole, size_t(filled - whole));
            filled -= whole;
        }
    }
}

void LoadTallies(const QString &path, QVector<TResultItem> &items)
{
    if (!QFileInfo(path).isFile())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        Fail(QStringLiteral("открыть файл"), path, file.errorString());
    ReadRecords(file, TallyRecordSize, [&](QByteArrayView chunk) { items += DecodeTallyRecords(chunk); });
}

qint32 ReadInt32(const char *p) { return qFromLittleEndian<qint32>(p); }

} // namespace

QVector<TResultRecord> DecodeSummaryRecords(QByteArrayView bytes)
{
    QVector<TResultRecord> records;
    records.reserve(bytes.size() / SummaryRecordSize);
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

THistoryStore::THistoryStore(QString dataDir) : m_dir(std::move(dataDir)) {}

QString THistoryStore::DefaultDataDirectory()
{
#ifdef Q_OS_WIN
    return QStringLiteral("C:\\MavoData\\");
#else
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/MavoData");
#endif
}

QString THistoryStore::FilePath(const QString &name) const { return QDir(m_dir).filePath(name); }

QString THistoryStore::StagingDirectory() const { return FilePath(QStringLiteral("mavosave.tmp")); }

bool THistoryStore::CheckDataDirectory()
{
    if (QFileInfo(m_dir).isDir())
        return QFileInfo(FilePath(SummaryFileName())).isFile();
    MakeDirectory(m_dir);
    return false;
}

void THistoryStore::LoadHistory()
{
    ResultHistory.clear();
    CurrentResult = 0;
    HistoryCount = 0;
    HistoryExists = false;
    HistoryExists = CheckDataDirectory();
    if (!HistoryExists)
        return;

    const QString summaryPath = FilePath(SummaryFileName());
    QFile summary(summaryPath);
    if (!summary.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        Fail(QStringLiteral("открыть файл"), summaryPath, summary.errorString());
    // Records are appended one by one, each with its tallies, so that a failure keeps what
    // was read before it; the file's length is never used to size anything.
    qsizetype count = 0;
    ReadRecords(summary, SummaryRecordSize, [&](QByteArrayView chunk) {
        for (const TResultRecord &record : DecodeSummaryRecords(chunk)) {
            ResultHistory.append(record);
            TResultRecord &added = ResultHistory.last();
            LoadTallies(FilePath(CategoryFileName(count)), added.CategoryResults);
            LoadTallies(FilePath(CardFileName(count)), added.CardResults);
            ++count;
        }
    });
    HistoryCount = qint32(std::min<qsizetype>(count, std::numeric_limits<qint32>::max()));
}

// Saving never leaves the data directory without a loadable history:
// 1. every new file is written completely, and synced, into the staging folder;
// 2. the old files move into the staging folder's "old" subfolder as the new ones move in,
//    the summary file leaving first and arriving last, so that whenever a summary file is in
//    place, every tally file beside it belongs to the same history;
// 3. a failure in step 2 moves the old files back; only then is the error raised;
// 4. after the new summary file is in place, *.mav files outside the new history are deleted.
void THistoryStore::SaveHistory()
{
    const bool anyTally = std::any_of(ResultHistory.cbegin(), ResultHistory.cend(), [](const TResultRecord &r) {
        return !r.CategoryResults.isEmpty() || !r.CardResults.isEmpty();
    });
    if (!anyTally)
        return;
    CheckDataDirectory();
    if (ResultHistory.size() > MaxStoredTests)
        ResultHistory.remove(0, ResultHistory.size() - MaxStoredTests);

    QStringList names{SummaryFileName()};
    QVector<QByteArray> contents{EncodeSummaryRecords(ResultHistory)};
    for (qsizetype n = 0; n < ResultHistory.size(); ++n) {
        names << CategoryFileName(n) << CardFileName(n);
        contents << EncodeTallyRecords(ResultHistory[n].CategoryResults)
                 << EncodeTallyRecords(ResultHistory[n].CardResults);
    }

    const QString staging = StagingDirectory();
    RemoveEntry(staging); // left over from a save that was cut off
    try {
        MakeDirectory(QDir(staging).filePath(BackupFolderName()));
        for (qsizetype i = 0; i < names.size(); ++i)
            WriteWholeFile(QDir(staging).filePath(names[i]), contents[i], FilePath(names[i]));
    } catch (...) {
        RemoveEntry(staging);
        throw;
    }
    ReplaceFiles(names);
    RemoveStaleFiles(names);
    RemoveEntry(staging);
}

// names: the summary file first, then the tally files; all of them are in the staging folder.
void THistoryStore::ReplaceFiles(const QStringList &names)
{
    const QDir staging(StagingDirectory());
    const QDir backup(staging.filePath(BackupFolderName()));
    struct TStep {
        QString name;
        bool movedOld = false;
        bool placedNew = false;
    };
    QVector<TStep> steps;
    steps.reserve(names.size());

    const auto moveOldAway = [&](TStep &step) {
        const QString target = FilePath(step.name);
        if (QFileInfo(target).isFile()) {
            MoveFile(target, backup.filePath(step.name), target);
            step.movedOld = true;
        }
    };
    const auto placeNew = [&](TStep &step) {
        const QString target = FilePath(step.name);
        MoveFile(staging.filePath(step.name), target, target);
        step.placedNew = true;
    };

    try {
        steps.append(TStep{names.first()});
        moveOldAway(steps.last());
        for (qsizetype i = 1; i < names.size(); ++i) {
            steps.append(TStep{names[i]});
            moveOldAway(steps.last());
            placeNew(steps.last());
        }
        placeNew(steps.first());
    } catch (const TMavoError &error) {
        // Put the old history back, tally files first; the old summary file returns only when
        // all of its tally files did.
        bool restored = true;
        for (qsizetype i = steps.size() - 1; i >= 1; --i) {
            const TStep &step = steps[i];
            const QString target = FilePath(step.name);
            if (step.movedOld)
                restored = TryMoveFile(backup.filePath(step.name), target) && restored;
            else if (step.placedNew)
                restored = QFile::remove(target) && restored;
        }
        if (restored && steps.first().movedOld)
            restored = TryMoveFile(backup.filePath(steps.first().name), FilePath(steps.first().name));
        if (!restored)
            throw TMavoError(error.message()
                             + QStringLiteral(". Прежние файлы истории остались в папке \"%1\"")
                                   .arg(Shown(backup.path())));
        RemoveEntry(staging.path());
        throw;
    }
}

void THistoryStore::RemoveStaleFiles(const QStringList &keep)
{
    const QFileInfoList entries = QDir(m_dir).entryInfoList(
        {QStringLiteral("*.mav")}, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        if (!IsRealDirectory(entry) && !keep.contains(entry.fileName(), FileNameCase))
            QFile::remove(entry.filePath());
    }
}

void THistoryStore::DeleteHistoryFiles()
{
    if (!QFileInfo(m_dir).isDir())
        return;
    RemoveStaleFiles({});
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
    if (twice > denominator || (twice == denominator && quotient % 2 != 0))
        quotient += numerator < 0 ? -1 : 1;
    return qint32(std::clamp<qint64>(quotient, std::numeric_limits<qint32>::min(),
                                     std::numeric_limits<qint32>::max()));
}

#pragma once
// The history files as plain data: the record codecs of mavohist.mav, ct<N>.mav and crd<N>.mav
// (fixed-size little-endian records, no header), the set of files a history makes, the plan of
// a save and the manifest that a staging folder commits with. No file-system work here: the
// store (records/HistoryStore.h) does that.

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVector>
#include <QtGlobal>

#include <functional>
#include <optional>

struct TResultItem {
    qint32 Id = 0;       // category or card number
    qint32 Answered = 0;
    qint32 Correct = 0;
};

struct TResultRecord {
    QVector<TResultItem> CategoryResults;
    QVector<TResultItem> CardResults;
    double StartedAt = 0;  // OLE Automation date, local time, kept bit for bit
    qint32 AnsweredCount = 0;
    qint32 CorrectCount = 0;
    qint32 Status = 0;
};

// Whether two names in the data directory can denote the same file.
#if defined(Q_OS_WIN) || defined(Q_OS_DARWIN)
inline constexpr Qt::CaseSensitivity FileNameCase = Qt::CaseInsensitive;
#else
inline constexpr Qt::CaseSensitivity FileNameCase = Qt::CaseSensitive;
#endif

// "mavohist.mav", "ct<n>.mav", "crd<n>.mav": the files of a history, n from 0 by test.
QString SummaryFileName();
QString CategoryFileName(qsizetype n);
QString CardFileName(qsizetype n);

// What a load reads and a save writes, as plain data, so that the rules can be tried without
// a disk. The history files of a history: the summary file first, then ct<N>.mav and
// crd<N>.mav for each record in turn.
struct THistoryFileSet {
    QStringList Names;
    QVector<QByteArray> Contents;
};
THistoryFileSet EncodeHistoryFiles(const QVector<TResultRecord> &records);

// Decodes the records of a summary file and adds each, with its tallies, to `into`.
// tallyFile(name) gives the bytes of a tally file, or nothing when it does not exist; it may
// throw, and the records added before stay.
void DecodeHistoryFiles(QByteArrayView summary,
                        const std::function<std::optional<QByteArray>(const QString &name)> &tallyFile,
                        QVector<TResultRecord> &into);

// What a save has to do to leave `target` on disk: the files to write (those whose stored bytes
// differ or that are missing) and the *.mav entries to delete. stored: the bytes of the files
// that were read; masEntries: every *.mav entry of the directory other than directories.
struct TSavePlan {
    QStringList Keep;     // every file of the new history
    QStringList Changed;  // to be written: tally files first, the summary file last
    QVector<QByteArray> ChangedContents;
    QStringList Stale;    // to be deleted
};
TSavePlan PlanHistorySave(const THistoryFileSet &target, const QHash<QString, QByteArray> &stored,
                          const QStringList &masEntries);

// The record of a save in progress that a later load reads to finish it: which files make the
// new history and which of them are replaced. Parsing refuses anything but history file names.
struct TSaveManifest {
    QStringList Keep;
    QStringList Changed;
};
QByteArray EncodeSaveManifest(const TSaveManifest &manifest);
std::optional<TSaveManifest> DecodeSaveManifest(QByteArrayView bytes);
// Whether a name is one of the history's own: mavohist.mav, ct<N>.mav or crd<N>.mav.
bool IsHistoryFileName(QStringView name);

// The largest history file that is read; a larger one is taken as damaged. Ten tests need a
// few hundred bytes.
inline constexpr qint64 MaxHistoryFileBytes = qint64(1) * 1024 * 1024;

// Record sizes of the history files: summary records and category/card tally records.
inline constexpr qsizetype SummaryRecordSize = 24;
inline constexpr qsizetype TallyRecordSize = 12;
// SaveHistory keeps this many of the newest tests.
inline constexpr qsizetype MaxStoredTests = 10;

// The record codecs of the history files (little-endian, no header). Decoding takes the whole
// records at the start of the bytes and ignores an incomplete one at the end; decoded summary
// records have empty tallies. Encoding writes the reserved field of a summary record as zero.
QVector<TResultRecord> DecodeSummaryRecords(QByteArrayView bytes);
QVector<TResultItem> DecodeTallyRecords(QByteArrayView bytes);
QByteArray EncodeSummaryRecords(const QVector<TResultRecord> &records);
QByteArray EncodeTallyRecords(const QVector<TResultItem> &items);

// Percentage of right answers, rounded half to even; 0 when nothing was answered.
qint32 SuccessPercent(qint32 Answered, qint32 Correct);

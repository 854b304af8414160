#pragma once
// The history store: one record per test, kept in the data directory as three kinds of
// files of fixed-size little-endian records (mavohist.mav, ct<N>.mav, crd<N>.mav).

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringList>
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

// A file operation of the store. A test may hook in before each one, to make it fail or to
// stop the program right there.
enum class THistoryOp { List, Read, Write, SyncDirectory, MakeDirectory, Rename, Remove };
// Called before each file operation with the path it works on; returning an errno value (for
// example EIO) makes that operation fail as if the system had refused it, 0 lets it run.
using THistoryFaultHook = std::function<int(THistoryOp operation, const QString &path)>;

struct THistoryEntry;
struct TSaveManifest;

class THistoryStore {
public:
    // dataDir: the directory that holds the history files.
    explicit THistoryStore(QString dataDir);

    // The fixed per-user data directory: C:\MavoData\ on Windows, <GenericDataLocation>/MavoData
    // elsewhere.
    static QString DefaultDataDirectory();

    QVector<TResultRecord> ResultHistory;
    qint32 HistoryCount = 0;
    qint32 CurrentResult = 0;
    bool HistoryExists = false;

    // Makes sure the data directory exists; tells whether the summary file exists.
    bool CheckDataDirectory();
    // Finishes or undoes a save that was cut off, then replaces the history in memory by the
    // stored one. Throws TMavoError on I/O failure, keeping the records read before it; until
    // the next load succeeds, SaveHistory then leaves every stored file as it is.
    void LoadHistory();
    // Keeps the newest ten records and writes them; does nothing when no record holds a tally.
    // Records that another copy of the program stored meanwhile are kept (the stored history
    // is read again, and the tests of this run are added to it). Only files whose bytes change
    // are written, and the new history replaces the old one as a whole even when the program
    // is stopped half-way: the next load finishes or undoes the save.
    void SaveHistory();
    // Deletes every *.mav file of the data directory, and any save cut off half-way; failed
    // deletions are ignored.
    void DeleteHistoryFiles();

    // Why the last load failed, or empty when it succeeded.
    const QString &LoadFailure() const { return m_loadFailure; }
    // How long a load or save waits for another copy of the program to finish its own.
    void SetLockTimeout(int milliseconds) { m_lockTimeoutMs = milliseconds; }

    // For tests: called before each file operation.
    THistoryFaultHook FaultHook;

private:
    class TLock;
    QString FilePath(const QString &name) const;
    void MakeDirectory(const QString &dir) const;
    QVector<THistoryEntry> List() const;
    QByteArray ReadFile(const QString &path, qint64 maxBytes) const;
    void ReadStored(const QVector<THistoryEntry> &entries, QVector<TResultRecord> &into,
                    QHash<QString, QByteArray> *bytes) const;
    QVector<THistoryEntry> ListAfterRecovery();
    void RecoverSaves(const QVector<THistoryEntry> &entries);
    void FinishSave(const QString &staging, const TSaveManifest &manifest);
    bool UndoSave(const QString &staging, const TSaveManifest &manifest) const;
    void RemoveStale(const QStringList &keep);
    void RemoveTree(const QString &path) const;
    void SyncDirectory(const QString &dir) const;
    void Rename(const QString &from, const QString &to, const QString &shownPath) const;

    QString m_dir;
    int m_lockTimeoutMs = 5000;
    qsizetype m_loadedCount = 0;  // records of ResultHistory that the last load read
    QString m_loadFailure;        // why the last load failed
    bool m_failureReported = false;
};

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

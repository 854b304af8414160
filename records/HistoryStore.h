#pragma once
// The history store: the file-system side of the history. Loads and saves the ten stored tests
// in the data directory under a lock, through a staging folder, and finishes or undoes a save
// that was cut off. What the files hold is in records/HistoryFiles.h.

#include "records/HistoryFiles.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QtGlobal>

#include <functional>
#include <optional>

// A file operation of the store. A test may hook in before each one, to make it fail or to
// stop the program right there.
enum class THistoryOp { List, Read, Write, SyncDirectory, MakeDirectory, Rename, Remove };
// Called before each file operation with the path it works on; returning an errno value (for
// example EIO) makes that operation fail as if the system had refused it, 0 lets it run.
using THistoryFaultHook = std::function<int(THistoryOp operation, const QString &path)>;

struct THistoryEntry;

class THistoryStore {
public:
    // dataDir: the directory that holds the history files.
    explicit THistoryStore(QString dataDir);

    // The fixed per-user data directory: C:\MavoData\ on Windows, <GenericDataLocation>/MavoData
    // elsewhere.
    static QString DefaultDataDirectory();

    // The tests in memory, oldest first: those the last load read, then those of this run.
    const QVector<TResultRecord> &Tests() const { return m_tests; }
    // A finished test of this run, after every test in memory, so that it never replaces one
    // read from disk (also after a load that stopped part-way). The next save writes it.
    void AddTest(const TResultRecord &test) { m_tests.append(test); }
    // Whether the summary file was there at the last load.
    bool HistoryExists() const { return m_exists; }

    // Makes sure the data directory exists; tells whether the summary file exists.
    bool CheckDataDirectory();
    // Finishes or undoes a save that was cut off, then replaces the history in memory by the
    // stored one. Throws TMavoError on I/O failure, keeping the records read before it; until
    // the next load succeeds, SaveHistory then leaves every stored file as it is. A cut-off save
    // is acted on only where it holds regular files and real directories: one with a link or a
    // special file in its place is left as it is, and the load, having read the history, fails
    // naming every such entry.
    // A directory at the lock file's place makes the history read-only for the rest of the
    // run: loads read it without the lock, saves and deletions leave every file as it is, and
    // the first of them to meet the directory throws TMavoError to say so, the others nothing.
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
    std::optional<QStringList> StepsTo(const QString &path) const;
    bool PrepareLockPlace() const;
    bool ReadOnlyRun();
    QStringList Foreign(const QString &staging) const;
    void MakeDirectory(const QString &dir) const;
    QVector<THistoryEntry> List() const;
    QByteArray ReadFile(const QString &path, qint64 maxBytes) const;
    void ReadStored(const QVector<THistoryEntry> &entries, QVector<TResultRecord> &into,
                    QHash<QString, QByteArray> *bytes) const;
    QVector<THistoryEntry> ListAfterRecovery(QStringList &left);
    void RecoverSaves(const QVector<THistoryEntry> &entries, QStringList &left);
    void FinishSave(const QString &staging, const TSaveManifest &manifest);
    bool UndoSave(const QString &staging, const TSaveManifest &manifest) const;
    void RemoveStale(const QStringList &keep);
    void RemoveTree(const QString &path) const;
    void RemoveEntry(const QString &path) const;
    void SyncDirectory(const QString &dir) const;
    void Rename(const QString &from, const QString &to, const QString &shownPath) const;

    QString m_dir;
    QVector<TResultRecord> m_tests;
    bool m_exists = false;
    int m_lockTimeoutMs = 5000;
    qsizetype m_loadedCount = 0;  // records of ResultHistory that the last load read
    QString m_loadFailure;        // why the last load failed
    bool m_failureReported = false;
    bool m_readOnly = false;      // a directory stands at the lock file's place
    bool m_readOnlyTold = false;
};


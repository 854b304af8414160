#pragma once
// The history store: one record per test, kept in the data directory as three kinds of
// files of fixed-size little-endian records (mavohist.mav, ct<N>.mav, crd<N>.mav).

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QtGlobal>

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

class THistoryStore {
public:
    // dataDir: the directory that holds the history files.
    explicit THistoryStore(QString dataDir);

    // The fixed per-user data directory: C:\MavoData\ on Windows, <GenericDataLocation>/MavoData
    // elsewhere.
    static QString DefaultDataDirectory();
    const QString &DataDirectory() const { return m_dir; }

    QVector<TResultRecord> ResultHistory;
    qint32 HistoryCount = 0;
    qint32 CurrentResult = 0;
    bool HistoryExists = false;

    // Makes sure the data directory exists; tells whether the summary file exists.
    bool CheckDataDirectory();
    // Replaces the history in memory by the stored one. Throws TMavoError on I/O failure.
    void LoadHistory();
    // Keeps the newest ten records and writes them; does nothing when no record holds a
    // tally. The old files are replaced only after the new ones are written completely.
    void SaveHistory();
    // Deletes every *.mav file of the data directory; failed deletions are ignored.
    void DeleteHistoryFiles();

    // The folder inside the data directory in which SaveHistory prepares the new files and
    // keeps the old ones until the new history is in place. It is removed at the end of every
    // save; it stays only when a failed save could not put the old files back (they are then
    // in its "old" subfolder).
    QString StagingDirectory() const;

private:
    QString FilePath(const QString &name) const;
    void ReplaceFiles(const QStringList &names);
    void RemoveStaleFiles(const QStringList &keep);

    QString m_dir;
};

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

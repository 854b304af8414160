#pragma once
// The history store: one record per test, kept in the data directory as three kinds of
// files of fixed-size little-endian records (mavohist.mav, ct<N>.mav, crd<N>.mav).

#include <QString>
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

private:
    QString m_dir;
};

// Percentage of right answers, rounded half to even; 0 when nothing was answered.
qint32 SuccessPercent(qint32 Answered, qint32 Correct);

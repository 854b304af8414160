#pragma once
// mavoexam --progress: the learner's readiness from the stored record of answers, printed
// without a window, for scripts and for the school.

#include <QString>

class TBankFolder;

// What --progress prints: the summary (as JSON when json) for the standard output, and its
// status: 0, the summary or that there is no record yet; 1, the bank or the record cannot be
// read (the reason for the standard error).
struct TProgressReport {
    int Status = 0;
    QString Out, Err;
};
TProgressReport ProgressReport(const TBankFolder &folder, const QString &dataDir, bool json, qint64 nowMs);

// Prints ProgressReport's texts to the standard output and error; its status.
int PrintProgress(const TBankFolder &folder, const QString &dataDir, bool json, qint64 nowMs);

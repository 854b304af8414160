#pragma once
// mavoexam --progress: the learner's readiness from the stored record of answers, printed
// without a window, for scripts and for the school.

#include <QString>

class TBankFolder;

// Prints the summary (as JSON when json) to the standard output. 0: printed, or no record yet
// (said so); 1: the bank or the record cannot be read (the reason on the standard error).
int PrintProgress(const TBankFolder &folder, const QString &dataDir, bool json, qint64 nowMs);

#pragma once
// The check of a bank folder: examdata.xml read with the trainer's own reader, then everything
// the trainer would refuse, leave out or show badly, with its place in the file.

#include "banktool/Language.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

// A picture much larger than the testing screen's box (460 × 176) is only weight: more than
// this many times its width or its height.
inline constexpr int PictureOversize = 4;

enum class TSeverity {
    Error,   // the trainer refuses the bank, leaves something out, or a test cannot be right
    Warning, // the trainer copes, but the bank is not as it should be
};

struct TFinding {
    QString File = QStringLiteral("examdata.xml"); // or "pictures/NAME"
    qint64 Offset = -1;   // byte offset in examdata.xml; -1 for the file as a whole
    qint32 Line = 0;      // 1-based, from Offset; 0 when there is no offset
    qint32 Column = 0;
    TSeverity Severity = TSeverity::Error;
    QString Code;         // the kind of fault, a fixed short name such as "id-sequence"
    QString Message;
};

struct TCheckResult {
    bool FolderReadable = true; // false: nothing was checked
    QString FolderProblem;
    bool Loaded = false;        // the trainer would load the bank
    qint32 Questions = 0;       // questions the trainer files (and so can show)
    qint32 QuestionEntries = 0; // entries of the question list
    qint32 Categories = 0;
    qint32 Cards = 0;
    qint32 Pictures = 0;        // picture files of questions the trainer files
    QVector<TFinding> Findings; // in the order of their place: examdata.xml, then pictures/

    qint32 Count(TSeverity severity) const;
    // 0: the trainer loads the bank with nothing left out (warnings allowed); 1: it would
    // refuse or leave out something; 2: the folder cannot be read.
    int ExitStatus() const;
};

TCheckResult CheckBank(const QString &dir, TLanguage language);

// "examdata.xml:12:5: ошибка: …", "pictures/7.jpg: предупреждение: …", the summary last.
QStringList CheckReportLines(const TCheckResult &result, TLanguage language);
QString FindingLine(const TFinding &finding, TLanguage language);

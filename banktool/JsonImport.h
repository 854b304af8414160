#pragma once
// The importer of the openly published exam set (one JSON file per ticket) into a bank folder
// that the trainer reads: examdata.xml in Windows-1251, pictures/<Id>.jpg and images/. The
// mapping of the JSON is in TicketMapping; this is the files: finding, bounding and reading
// the set, the pictures, and writing the bank folder whole or not at all.

#include "banktool/BankCheck.h"
#include "banktool/Language.h"
#include "banktool/TicketMapping.h"

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QStringList>

struct TImportOptions {
    QString Source;     // the published set: its root, or the folder of the ticket files
    QString Output;     // the bank folder to write: missing or empty
    QString ImagesDir;  // images/ to copy; empty: none (the tool passes the demo bank's)
    bool Pictures = true;
};

// A picture as the bank wants it: a baseline JPEG that fits the picture box (TBankFolder::PictureBoxWidth × PictureBoxHeight).
struct TConvertedPicture {
    QByteArray Jpeg;     // empty when the bytes are no picture Qt can read
    QByteArray Format;   // what the bytes were: "jpeg", "webp", "png"…
    QSize Original;
    QSize Written;
    QString Error;
};
// Pictures above this many pixels are not decoded (a 32 MB file can hold a picture that
// decodes into gigabytes).
inline constexpr qint64 MaxImportPicturePixels = qint64(4096) * 4096;
TConvertedPicture ConvertPicture(const QByteArray &bytes);

// Files looked through for the pictures whose published path is wrong: the published set has
// a few hundred; a source folder with far more is not the set, and a walk through it is cut.
inline constexpr qsizetype MaxImportSourceFiles = 100000;

// The folder that holds the ticket files: the source itself when it holds *.json files, else
// questions/A_B/tickets, else the one questions/*/tickets there is. Empty when there is none.
QString FindTicketsFolder(const QString &source);

// Imports; returns false with error set when nothing was written (no tickets, a set past a cap,
// a file that is no JSON of tickets, an output folder that is not empty, images/ and the output
// folder nested one in the other, a link out of the set to a ticket file) or what was written
// could not be finished: then what the import wrote is removed again, and report.Cleanup says
// what the output folder holds.
bool ImportJson(const TImportOptions &options, TLanguage language, TImportReport &report, QString &error);

// The report as lines for the terminal; each list ends after ImportCaps::ListedLines lines
// with "… and N more".
QStringList ImportReportLines(const TImportReport &report, TLanguage language);

// The check of the written bank as the import prints it: its findings cut like the report's
// lists (the whole list is `mavoexam-bank check OUT`), then its summing-up line.
QStringList ImportCheckLines(const TCheckResult &check, const QString &output, TLanguage language);

// The outcome of an import that wrote the bank: exit status 0 when it is whole, with every
// picture the data names (or --no-pictures), else 1; and the last line, which says which.
struct TImportVerdict {
    int Status = 0;
    QString Line;
};
TImportVerdict ImportVerdict(const TImportReport &report, const TCheckResult &check, bool pictures, TLanguage language);

// Where the demo bank's images/ is found next to the installed program (programDir is the
// folder of the running executable), or in the source tree when run from the build tree.
QString DefaultImagesDir(const QString &programDir);

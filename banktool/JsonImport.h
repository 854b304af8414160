#pragma once
// The importer of the openly published exam set (one JSON file per ticket) into a bank folder
// that the trainer reads: examdata.xml in Windows-1251, pictures/<Id>.jpg and images/.

#include "banktool/Cp1251Text.h"
#include "banktool/Language.h"

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVector>


// Every question of one kind, where the importer changed or left out something.
struct TImportNote {
    QString Where;   // "Билет 5, вопрос 10" / "ticket 5, question 10"
    QString Message;
};

struct TImportReport {
    qint32 Tickets = 0;
    qint32 Questions = 0;
    qint32 Categories = 0;
    qint32 PicturesWritten = 0;
    qint32 PicturesScaled = 0;
    qint32 PicturesFromOtherFormat = 0; // WebP and the like, written as JPEG
    qint32 NoPicture = 0;               // the data names the "no image" placeholder or nothing
    QVector<TImportNote> MissingPictures;
    QVector<TImportNote> UnreadablePictures;
    QVector<TImportNote> Changes;       // answers left out, several marks, empty topics
    QVector<TMappedCharacter> Characters;
    QString ImagesFrom;                 // where images/ was copied from; empty when it was not
};

struct TImportOptions {
    QString Source;     // the published set: its root, or the folder of the ticket files
    QString Output;     // the bank folder to write: missing or empty
    QString ImagesDir;  // images/ to copy; empty: the installed demo bank's, else the source tree's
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
TConvertedPicture ConvertPicture(const QByteArray &bytes);

// The folder that holds the ticket files: the source itself when it holds *.json files, else
// questions/A_B/tickets, else the one questions/*/tickets there is. Empty when there is none.
QString FindTicketsFolder(const QString &source);

// The category order: the section of the traffic rules a topic names (its leading number, or
// its title among the sections as the exam lists them), or 0 when it cannot be told.
int TopicSection(const QString &topic);

// Imports; returns false with error set when nothing usable could be written (no tickets, a
// file that is no JSON of tickets, an output folder that is not empty or cannot be written).
bool ImportJson(const TImportOptions &options, TLanguage language, TImportReport &report, QString &error);

// The report as lines for the terminal.
QStringList ImportReportLines(const TImportReport &report, TLanguage language);

// Where the demo bank's images/ is found next to the installed program (programDir is the
// folder of the running executable), or in the source tree when run from the build tree.
QString DefaultImagesDir(const QString &programDir);

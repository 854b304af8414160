#pragma once
// The published tickets' JSON mapped to the trainer's bank file, in memory: no file is read or
// written here (JsonImport does that), so the mapping can be fed any bytes. Every cap is decided
// before the work it bounds, and a set past one is refused whole, with the cap named.

#include "banktool/Cp1251Text.h"
#include "banktool/Language.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

// What the importer takes at most. The published set (40 tickets, 1.2 MB, 800 questions, 26
// topics, five answers at most) stays far below each; a set past one is no exam set, and within
// them any input is imported in seconds and a few hundred megabytes at most.
namespace ImportCaps {
inline constexpr qint32 TicketFiles = 1000;
inline constexpr qint64 TicketBytes = qint64(16) * 1024 * 1024; // the ticket files together
// The JSON elements of the ticket files together: each string (keys too), object, array and
// comma. A parser builds at most about this many values, so this bounds its memory and time
// where the bytes alone do not (a megabyte of "[0]," is a quarter of a million arrays).
inline constexpr qint64 JsonElements = 1000000;
inline constexpr qint32 Questions = 10000;
inline constexpr qint32 AnswersPerQuestion = 20;
inline constexpr qint32 Topics = 1000;          // distinct first topics, the bank's categories
inline constexpr qint32 ListedLines = 10;       // lines of one list in a report, then "… and N more"
inline constexpr qsizetype QuotedChars = 120;   // a text quoted in a report line, then "…"
} // namespace ImportCaps

// One thing the importer changed, left out or could not do, where it happened.
struct TImportNote {
    QString Where;   // "билет 5, вопрос 10" / "ticket 5, question 10"
    QString Message;
};

struct TImportReport {
    qint32 Tickets = 0;
    qint32 Questions = 0;
    qint32 Categories = 0;
    qint32 PicturesNamed = 0;           // questions whose data names a picture
    qint32 PicturesWritten = 0;
    qint32 PicturesScaled = 0;
    qint32 PicturesFromOtherFormat = 0; // WebP and the like, written as JPEG
    qint32 NoPicture = 0;               // the data names the "no image" placeholder or nothing
    QVector<TImportNote> MissingPictures;
    QVector<TImportNote> UnreadablePictures;
    QVector<TImportNote> Changes;       // answers left out, no answer marked, no topic
    QVector<TMappedCharacter> Characters;
    QString ImagesFrom;                 // where images/ was copied from; empty when it was not
    bool SourceFilesCut = false;        // pictures were looked for by name among part of the source only
    QString Cleanup;                    // after a failed write: what was removed, what the output folder holds
};

// One ticket file: its name (for the ticket's number and name when the data has none) and bytes.
struct TTicketJson {
    QString FileName; // "Билет 12.json"
    QByteArray Bytes;
    QString Shown;    // the file as messages name it; the file name when empty
};

// A question as the bank file holds it, with what the picture search needs.
struct TMappedQuestion {
    QString Image;     // the picture path as published
    qint32 Ticket = 0; // 1-based position of its ticket
    qint32 Number = 0; // 1-based position in its ticket
};

struct TMappedSet {
    QByteArray Xml;                     // examdata.xml in Windows-1251
    QVector<TMappedQuestion> Questions; // in bank order: question i has the id i + 1
    QStringList Cards;
    QStringList Categories;             // in the bank's order
};

// "билет 5, вопрос 10" in the tool's language.
QString QuestionPlace(TLanguage language, qint32 ticket, qint32 number);

// The number of JSON elements in the bytes (see ImportCaps::JsonElements), counted without
// parsing; the count stops a little past `limit`.
qint64 CountJsonElements(QByteArrayView json, qint64 limit);

// The category order: the section of the traffic rules a topic names (its leading number, or
// its title among the sections as the exam lists them), or 0 when it cannot be told.
int TopicSection(const QString &topic);

// Maps the tickets, in the order given, to the bank file. False with error set when the set is
// past a cap or a file is no JSON array of questions; the report gets the counts, the changes
// and the replaced characters.
bool MapTickets(const QVector<TTicketJson> &tickets, TLanguage language, TMappedSet &set, TImportReport &report,
                QString &error);

// The refusals of the caps on the ticket files, for the importer that counts and measures the
// files before it reads them.
QString TooManyTicketFiles(TLanguage language);
QString TicketFilesTooLarge(TLanguage language);

// A text as a report line quotes it: at most ImportCaps::QuotedChars characters, then "…".
QString Quoted(const QString &text);

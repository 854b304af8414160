#pragma once
// The question bank: questions, categories and examination cards, read once at start-up from
// examdata.xml (Windows-1251) by LoadExamData.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QVector>
#include <QtGlobal>

struct TQuestion {
    qint32 Id = 0;
    qint32 CategoryId = 0;   // 1-based position in Categories
    qint32 CardId = 0;       // 1-based position in Cards
    QString Text;
    QVector<QString> Answers;
    qint32 CorrectAnswer = 0; // position in Answers
    QString Comment;
};

// A question category or an examination card: both have the same fields.
struct TQuestionGroup {
    qint32 Id = 0;
    QString Name;
    QVector<qint32> QuestionIndexes; // 0-based positions in Questions
};
using TCategory = TQuestionGroup;
using TCard = TQuestionGroup;

// The largest bank file that is read: far above any real bank (the full exam set is about
// 0.5 MB), so that a link to an endless device gives a message instead of eating the memory.
inline constexpr qint64 MaxBankFileBytes = qint64(256) * 1024 * 1024;

// Where the reader found things, as byte offsets into the file (the file is one byte per
// character, so an offset gives a line and column directly).
struct TBankSourceMap {
    QVector<qint64> QuestionOffsets;  // offset of the "<" of each QUESTIONSLIST child, in order (one per Questions entry)
    QVector<qint64> CategoryOffsets;  // the same for CATEGORIESLIST children
    QVector<qint64> CardOffsets;      // the same for CARDSLIST children
    qint64 ErrorOffset = -1;          // when loading threw "'x' is not a valid integer value": offset of that attribute value's first character (after the quote); else -1
};

class TExamBank {
public:
    QVector<TQuestion> Questions;
    QVector<TCategory> Categories;
    QVector<TCard> Cards;

    // Reads the bank file (TBankFolder::BankFile, examdata.xml of the bank folder) into the
    // lists. Does not clear them first. Throws TMavoError with
    //   "Cannot open file \"<full path>\". <reason>"   when the file cannot be read (also when it
    //                                                is no regular file or is larger than
    //                                                MaxBankFileBytes), and
    //   "'<value>' is not a valid integer value"        when id, cat or card is no integer,
    // leaving the lists as the failed step left them.
    void LoadExamData(const QString &fileName);

    // The same from bytes already in memory (the file's content).
    void LoadExamDataFromBytes(const QByteArray &bytes);

    // The same, also telling where things are in the bytes when map is not null. The map is
    // emptied first and then describes this file alone: each list's offsets are set when that
    // list is read (for a list element occurring twice, those of the last one), so after an
    // error they are those of the lists read up to it. When the attribute whose value is no
    // integer is missing altogether, ErrorOffset is the offset of the "<" of the element that
    // lacks it.
    void LoadExamDataFromBytes(const QByteArray &bytes, TBankSourceMap *map);
};

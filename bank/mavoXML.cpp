#include "bank/mavoXML.h"

#include "core/Errors.h"
#include "core/FileRead.h"
#include "bank/XmlReader.h"

#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>
#include <limits>

// How the loader treats files that break the bank's own rules (it checks none of them, but no
// file may make it, or the screens that use the bank, read or write outside an array):
//  - A list element occurring twice: each one replaces its array with fresh zeroed entries,
//    so the last one counts.
//  - An ANSWER after a COMMENT or after a child of another name: the answer's text is stored at
//    the new last position of Answers, and a "YES" sets CorrectAnswer to that position. For a
//    file that keeps its rules that position is the ANSWER's child position.
//  - A question whose Id is not its own number (its position plus 1) is filed in no category
//    and no card. For a file that keeps its rules every question is filed, by Id - 1. So every
//    QuestionIndexes entry is a valid position in Questions, each position appears at most once,
//    in file order, and the question there has the category's (or card's) number.
//  - The second pass rebuilds every QuestionIndexes list; once a file has a root element they
//    are emptied first, so they never keep positions from an earlier load.
//  - A file larger than 2^31 - 1 bytes is read as if it ended there, so every count fits in
//    32 bits.

namespace {

constexpr qsizetype MaxReadBytes = std::numeric_limits<qint32>::max();

[[noreturn]] void ThrowNotInteger(const QString &value)
{
    throw TMavoError(QLatin1Char('\'') + value + QStringLiteral("' is not a valid integer value"));
}

// The integer of an id, cat or card value. One form is accepted: an optional "+" or "-"
// followed by one or more decimal digits 0 to 9, nothing before or after (no blanks, no
// hexadecimal), with a value from -2147483648 to 2147483647. Leading zeros are allowed.
// Anything else, and the empty value of a missing attribute, is a conversion error: false.
bool ParseInteger(QStringView value, qint32 &out)
{
    qsizetype p = 0;
    bool negative = false;
    if (!value.isEmpty() && (value[0] == u'+' || value[0] == u'-')) {
        negative = value[0] == u'-';
        p = 1;
    }
    if (p == value.size())
        return false;
    const qint64 limit = negative ? -qint64(std::numeric_limits<qint32>::min())
                                  : qint64(std::numeric_limits<qint32>::max());
    qint64 magnitude = 0;
    for (; p < value.size(); ++p) {
        const char16_t c = value[p].unicode();
        if (c < u'0' || c > u'9')
            return false;
        magnitude = magnitude * 10 + (c - u'0');
        if (magnitude > limit)
            return false;
    }
    out = qint32(negative ? -magnitude : magnitude);
    return true;
}

// The integer value of item's attribute `name`; on a conversion error, notes where the value
// stands in the map and throws.
qint32 IntegerAttribute(const TXmlElement &item, QLatin1String name, TBankSourceMap *map)
{
    qint32 result = 0;
    const bool ok = item.UseAttribute(name, [&](QStringView value) { return ParseInteger(value, result); });
    if (ok)
        return result;
    if (map) {
        const qsizetype at = item.AttributeOffset(name);
        map->ErrorOffset = at >= 0 ? at : item.Offset();
    }
    ThrowNotInteger(item.UseAttribute(name, [](QStringView value) { return value.toString(); }));
}

// The offsets of the list's children, in order.
QVector<qint64> ChildOffsets(const TXmlElement &list, qint32 count)
{
    QVector<qint64> offsets;
    offsets.reserve(count);
    for (TXmlElement item = list.FirstChild(); !item.IsNull() && offsets.size() < count; item = item.NextSibling())
        offsets.append(item.Offset());
    return offsets;
}

bool IsYes(QStringView value)
{
    return EqualsInCapitals(value, QLatin1String("YES"));
}

qint32 ListLength(const TXmlElement &list)
{
    // At most 2^31 - 1 characters are read, so this bound is never reached; it keeps the
    // conversion to the 32-bit count exact.
    return qint32(qMin<qsizetype>(list.ChildCount(), std::numeric_limits<qint32>::max()));
}

void ReadQuestions(const TXmlElement &list, TExamBank &bank, TBankSourceMap *map)
{
    const qint32 count = ListLength(list);
    if (map)
        map->QuestionOffsets = ChildOffsets(list, count);
    bank.QuestionCount = count;
    bank.Questions = QVector<TQuestion>(count);
    qint32 i = 0;
    for (TXmlElement item = list.FirstChild(); !item.IsNull() && i < count; item = item.NextSibling(), ++i) {
        if (!item.NameIs(QLatin1String("QUESTION")))
            continue;
        TQuestion &question = bank.Questions[i];
        question.Id = IntegerAttribute(item, QLatin1String("id"), map);
        question.CategoryId = IntegerAttribute(item, QLatin1String("cat"), map);
        question.CardId = IntegerAttribute(item, QLatin1String("card"), map);
        question.Text = item.Text();
        question.Answers.reserve(item.ChildCount());
        for (TXmlElement child = item.FirstChild(); !child.IsNull(); child = child.NextSibling()) {
            if (child.NameIs(QLatin1String("ANSWER"))) {
                question.Answers.append(child.Text());
                if (child.UseAttribute(QLatin1String("correct"), IsYes))
                    question.CorrectAnswer = qint32(question.Answers.size() - 1);
            } else if (child.NameIs(QLatin1String("COMMENT"))) {
                question.Comment = child.Text();
            }
        }
    }
}

void ReadGroups(const TXmlElement &list, QLatin1String itemName, QVector<TQuestionGroup> &groups, qint32 &groupCount,
                TBankSourceMap *map, QVector<qint64> TBankSourceMap::*offsets)
{
    const qint32 count = ListLength(list);
    if (map)
        map->*offsets = ChildOffsets(list, count);
    groupCount = count;
    groups = QVector<TQuestionGroup>(count);
    qint32 i = 0;
    for (TXmlElement item = list.FirstChild(); !item.IsNull() && i < count; item = item.NextSibling(), ++i) {
        if (!item.NameIs(itemName))
            continue;
        TQuestionGroup &group = groups[i];
        group.Id = IntegerAttribute(item, QLatin1String("id"), map);
        group.Name = item.Text();
    }
}

void ClearQuestionIndexes(QVector<TQuestionGroup> &groups)
{
    for (TQuestionGroup &group : groups)
        group.QuestionIndexes.clear();
}

void FileInto(QVector<TQuestionGroup> &groups, qint32 number, qint32 position)
{
    if (number >= 1 && number <= groups.size())
        groups[number - 1].QuestionIndexes.append(position);
}

// The second pass: files every question under its category and its card.
void FileQuestions(TExamBank &bank)
{
    for (qint32 i = 0; i < bank.Questions.size(); ++i) {
        const TQuestion &question = bank.Questions.at(i);
        if (question.Id != i + 1)
            continue;
        FileInto(bank.Categories, question.CategoryId, question.Id - 1);
        FileInto(bank.Cards, question.CardId, question.Id - 1);
    }
}

} // namespace

QString DecodeWindows1251(QByteArrayView bytes)
{
    QStringDecoder decoder("windows-1251");
    if (!decoder.isValid())
        throw TMavoError(QStringLiteral("The Windows-1251 code page is not available"));
    return decoder.decode(bytes);
}

void TExamBank::LoadExamData(const QString &fileName)
{
    const TFileRead file = ReadRegularFile(fileName, MaxBankFileBytes);
    if (file.Status != TReadStatus::Ok) {
        const QString path = QDir::toNativeSeparators(QFileInfo(fileName).absoluteFilePath());
        throw TMavoError(QStringLiteral("Cannot open file \"") + path + QStringLiteral("\". ") + file.Reason);
    }
    LoadExamDataFromBytes(file.Bytes);
}

void TExamBank::LoadExamDataFromBytes(const QByteArray &bytes)
{
    LoadExamDataFromBytes(bytes, nullptr);
}

void TExamBank::LoadExamDataFromBytes(const QByteArray &bytes, TBankSourceMap *map)
{
    if (map)
        *map = TBankSourceMap();
    const TXmlDocument document(DecodeWindows1251(QByteArrayView(bytes).first(qMin<qsizetype>(bytes.size(), MaxReadBytes))));
    const TXmlElement root = document.Root();
    if (root.IsNull())
        return;

    ClearQuestionIndexes(Categories);
    ClearQuestionIndexes(Cards);
    for (TXmlElement list = root.FirstChild(); !list.IsNull(); list = list.NextSibling()) {
        if (list.NameIs(QLatin1String("QUESTIONSLIST")))
            ReadQuestions(list, *this, map);
        else if (list.NameIs(QLatin1String("CATEGORIESLIST")))
            ReadGroups(list, QLatin1String("CATEGORY"), Categories, CategoryCount, map, &TBankSourceMap::CategoryOffsets);
        else if (list.NameIs(QLatin1String("CARDSLIST")))
            ReadGroups(list, QLatin1String("CARD"), Cards, CardCount, map, &TBankSourceMap::CardOffsets);
    }
    FileQuestions(*this);
}

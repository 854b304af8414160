#include "bank/ExamBank.h"

#include "core/Errors.h"
#include "core/FileRead.h"
#include "bank/Windows1251.h"
#include "bank/XmlReader.h"

#include <QDir>
#include <QFileInfo>
#include <limits>

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#include <unistd.h>
#endif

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
//
// The file is read once, element by element (TXmlReader), straight into the lists: each text is
// decoded from its own bytes into the string the bank keeps, and no tree or decoded copy of the
// whole file is made. A list's entries are the children its element has in the file as far as
// it could be read, so when a value is no integer the rest of that list is still counted (its
// entries stay zeroed) before the error is raised. LoadExamData gives the file's bytes back to
// the system as they are read (where the system allows it), so that the file and the bank it
// becomes are not held in memory whole at the same time.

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
bool ParseInteger(QByteArrayView value, qint32 &out)
{
    qsizetype p = 0;
    bool negative = false;
    if (!value.isEmpty() && (value[0] == '+' || value[0] == '-')) {
        negative = value[0] == '-';
        p = 1;
    }
    if (p == value.size())
        return false;
    const qint64 limit = negative ? -qint64(std::numeric_limits<qint32>::min())
                                  : qint64(std::numeric_limits<qint32>::max());
    qint64 magnitude = 0;
    for (; p < value.size(); ++p) {
        const char c = value[p];
        if (c < '0' || c > '9')
            return false;
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > limit)
            return false;
    }
    out = qint32(negative ? -magnitude : magnitude);
    return true;
}

bool IsYes(QByteArrayView value)
{
    return EqualsInCapitals(value, QLatin1String("YES"));
}

// Gives the memory of the file's bytes that have been read back to the system while the rest
// is still being read. Only whole pages are given back, a megabyte or more at a time; the bytes
// there read as zeros afterwards, and the reader never looks at them again (it keeps copies of
// what it still needs). Used only on bytes that the loader owns alone.
class TReadBytes {
public:
    TReadBytes() = default;
    TReadBytes(char *data, qsizetype size)
    {
#ifdef Q_OS_LINUX
        const auto page = quintptr(::sysconf(_SC_PAGESIZE));
        if (page > 0 && quintptr(size) >= Step) {
            m_data = data;
            m_page = page;
            m_next = (quintptr(data) + page - 1) & ~(page - 1);
        }
#else
        Q_UNUSED(data);
        Q_UNUSED(size);
#endif
    }

    // Everything before position upTo has been read.
    void Done(qsizetype upTo)
    {
        if (m_data != nullptr && quintptr(m_data + upTo) >= m_next + Step)
            Release(upTo);
    }

private:
    static constexpr quintptr Step = 1 << 20;

    void Release(qsizetype upTo)
    {
#ifdef Q_OS_LINUX
        const quintptr end = quintptr(m_data + upTo) & ~(m_page - 1);
        if (::madvise(reinterpret_cast<void *>(m_next), size_t(end - m_next), MADV_DONTNEED) == 0)
            m_next = end;
        else
            m_data = nullptr; // not allowed here: keep the bytes
#else
        Q_UNUSED(upTo);
#endif
    }

    char *m_data = nullptr;
    quintptr m_page = 0;
    quintptr m_next = 0; // the first page not given back
};

// One load: the reader and the bank it fills.
class TLoader {
public:
    TLoader(TExamBank &bank, QByteArrayView bytes, TBankSourceMap *map, TReadBytes &read)
        : m_bank(bank), m_reader(bytes.first(qMin<qsizetype>(bytes.size(), MaxReadBytes))), m_map(map), m_read(read)
    {
    }

    void Run()
    {
        if (m_map)
            *m_map = TBankSourceMap();
        if (!m_reader.Next())
            return; // no root element
        ClearQuestionIndexes(m_bank.Categories);
        ClearQuestionIndexes(m_bank.Cards);
        bool more = m_reader.Next();
        while (more) {
            if (m_reader.Depth() == 1 && m_reader.NameIs(QLatin1String("QUESTIONSLIST")))
                more = ReadQuestions();
            else if (m_reader.Depth() == 1 && m_reader.NameIs(QLatin1String("CATEGORIESLIST")))
                more = ReadGroups(QLatin1String("CATEGORY"), m_bank.Categories, &TBankSourceMap::CategoryOffsets);
            else if (m_reader.Depth() == 1 && m_reader.NameIs(QLatin1String("CARDSLIST")))
                more = ReadGroups(QLatin1String("CARD"), m_bank.Cards, &TBankSourceMap::CardOffsets);
            else
                more = m_reader.Next();
        }
        FileQuestions();
    }

private:
    // At a list's start tag. Each Read... moves the reader past the list's elements and returns
    // false when the reading is over. After a conversion error the list's remaining children
    // are only counted, and the error is raised once the list is done.

    bool ReadQuestions()
    {
        QVector<TQuestion> &questions = m_bank.Questions;
        questions = QVector<TQuestion>();
        QVector<qint64> offsets;
        bool failed = false;
        bool more = m_reader.Next();
        while (more && m_reader.Depth() >= 2) {
            if (m_reader.Depth() > 2) {
                more = m_reader.Next();
                continue;
            }
            StartEntry(offsets);
            TQuestion &question = questions.emplace_back();
            if (failed || !m_reader.NameIs(QLatin1String("QUESTION"))) {
                more = m_reader.Next();
                continue;
            }
            if (!Integer(QLatin1String("id"), question.Id) || !Integer(QLatin1String("cat"), question.CategoryId)
                || !Integer(QLatin1String("card"), question.CardId)) {
                failed = true;
                more = m_reader.Next();
                continue;
            }
            question.Text = DecodeWindows1251(m_reader.Text());
            more = ReadQuestionContent(question);
        }
        EndList(offsets, &TBankSourceMap::QuestionOffsets, failed);
        return more;
    }

    // Just after a question's start tag: its answers and its comment.
    bool ReadQuestionContent(TQuestion &question)
    {
        m_answers.clear();
        bool more = m_reader.Next();
        for (; more && m_reader.Depth() >= 3; more = m_reader.Next()) {
            if (m_reader.Depth() > 3)
                continue;
            if (m_reader.NameIs(QLatin1String("ANSWER"))) {
                m_answers.append(DecodeWindows1251(m_reader.Text()));
                if (m_reader.UseAttribute(QLatin1String("correct"), IsYes))
                    question.CorrectAnswer = qint32(m_answers.size() - 1);
            } else if (m_reader.NameIs(QLatin1String("COMMENT"))) {
                question.Comment = DecodeWindows1251(m_reader.Text());
            }
        }
        // The list is made at its final length, without the spare room of a growing one.
        question.Answers.reserve(m_answers.size());
        for (QString &answer : m_answers)
            question.Answers.append(std::move(answer));
        return more;
    }

    bool ReadGroups(QLatin1String itemName, QVector<TQuestionGroup> &groups,
                    QVector<qint64> TBankSourceMap::*mapOffsets)
    {
        groups = QVector<TQuestionGroup>();
        QVector<qint64> offsets;
        bool failed = false;
        bool more = m_reader.Next();
        for (; more && m_reader.Depth() >= 2; more = m_reader.Next()) {
            if (m_reader.Depth() > 2)
                continue;
            StartEntry(offsets);
            TQuestionGroup &group = groups.emplace_back();
            if (failed || !m_reader.NameIs(itemName))
                continue;
            if (!Integer(QLatin1String("id"), group.Id))
                failed = true;
            else
                group.Name = DecodeWindows1251(m_reader.Text());
        }
        EndList(offsets, mapOffsets, failed);
        return more;
    }

    // At a list's child: everything before it has been read.
    void StartEntry(QVector<qint64> &offsets)
    {
        m_read.Done(m_reader.Offset());
        if (m_map)
            offsets.append(m_reader.Offset());
    }

    void EndList(QVector<qint64> &offsets, QVector<qint64> TBankSourceMap::*mapOffsets, bool failed)
    {
        if (m_map)
            m_map->*mapOffsets = std::move(offsets);
        if (failed)
            ThrowNotInteger(m_error);
    }

    // The integer value of the current element's attribute `name` into `out`; on a conversion
    // error, keeps the value for the message and notes where it stands, and returns false.
    bool Integer(QLatin1String name, qint32 &out)
    {
        if (m_reader.UseAttribute(name, [&](QByteArrayView value) { return ParseInteger(value, out); }))
            return true;
        m_error = m_reader.UseAttribute(name, [](QByteArrayView value) { return DecodeWindows1251(value); });
        if (m_map) {
            const qsizetype at = m_reader.AttributeOffset(name);
            m_map->ErrorOffset = at >= 0 ? at : m_reader.Offset();
        }
        return false;
    }

    static void ClearQuestionIndexes(QVector<TQuestionGroup> &groups)
    {
        for (TQuestionGroup &group : groups)
            group.QuestionIndexes.clear();
    }

    static void FileInto(QVector<TQuestionGroup> &groups, qint32 number, qint32 position)
    {
        if (number >= 1 && number <= groups.size())
            groups[number - 1].QuestionIndexes.append(position);
    }

    // The second pass: files every question under its category and its card.
    void FileQuestions()
    {
        for (qint32 i = 0; i < m_bank.Questions.size(); ++i) {
            const TQuestion &question = m_bank.Questions.at(i);
            if (question.Id != i + 1)
                continue;
            FileInto(m_bank.Categories, question.CategoryId, question.Id - 1);
            FileInto(m_bank.Cards, question.CardId, question.Id - 1);
        }
    }

    TExamBank &m_bank;
    TXmlReader m_reader;
    TBankSourceMap *m_map;
    TReadBytes &m_read;
    QVector<QString> m_answers; // the current question's, reused
    QString m_error;            // the value that is no integer
};

} // namespace

void TExamBank::LoadExamData(const QString &fileName)
{
    TFileRead file = ReadRegularFile(fileName, MaxBankFileBytes);
    if (file.Status != TReadStatus::Ok) {
        const QString path = QDir::toNativeSeparators(QFileInfo(fileName).absoluteFilePath());
        throw TMavoError(QStringLiteral("Cannot open file \"") + path + QStringLiteral("\". ") + file.Reason);
    }
    // The bytes are this function's alone, so what has been read of them may be given back.
    QByteArray bytes = std::move(file.Bytes);
    TReadBytes read(bytes.data(), bytes.size());
    TLoader(*this, bytes, nullptr, read).Run();
}

void TExamBank::LoadExamDataFromBytes(const QByteArray &bytes)
{
    LoadExamDataFromBytes(bytes, nullptr);
}

void TExamBank::LoadExamDataFromBytes(const QByteArray &bytes, TBankSourceMap *map)
{
    TReadBytes keep;
    TLoader(*this, bytes, map, keep).Run();
}

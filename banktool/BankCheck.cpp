/*
 * Checks the folder of a question bank against what the trainer would make of it, and collects
 * findings with a severity, a code, a message and, where known, a place. CheckBank tests the
 * folder itself, then has one TChecker go through the bank file and after it the pictures. The
 * bank file is parsed twice: the loader builds the same TExamBank the trainer gets, and a second
 * parse gives the XML elements, so both can be walked side by side by position. The numbers of the
 * filed questions are kept for the picture check, which is why the bank file comes first.
 */
#include "banktool/BankCheck.h"

#include "bank/BankFolder.h"
#include "bank/ExamBank.h"
#include "bank/TextFit.h"
#include "bank/Windows1251.h"
#include "bank/XmlReader.h"
#include "banktool/JsonImport.h"
#include "core/Errors.h"
#include "core/FileRead.h"
#include "core/ScreenFont.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImageReader>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <limits>

namespace {

// Joined to the folder to open the bank, and the file name a finding carries unless Add is given
// another one.
const QString kBankFile = QStringLiteral("examdata.xml");
// The screens' font at a pixel size: the family the skin chooses (core/ScreenFont.h), as the
// skin makes its fonts.
QFont ScreenFont(int pixelSize, bool bold)
{
    // Chosen on the first call and kept for the rest of the process, so the font files are
    // registered and the families listed once, not for each measured text.
    static const QString family = ChooseScreenFamily([] { return QFontDatabase::families(); },
                                                     [](const QString &file) { QFontDatabase::addApplicationFont(file); });
    QFont f(family);
    // A size in pixels, not points, keeps the measured layout independent of the resolution of the
    // display the tool runs on.
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

// A text's size as the testing screen's word-wrapped label lays it out (TextFit::TMeasure).
QSize MeasureText(const QString &text, int pixelSize, bool bold, int width)
{
    // Only the width shapes the layout: lines wrap at it, and a text taller than 1000 still
    // reports its full height. A single word wider than the width is not broken, so the returned
    // size can be wider than the width asked for.
    return QFontMetrics(ScreenFont(pixelSize, bold))
        .boundingRect(QRect(0, 0, width, 1000), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text)
        .size();
}

// What a size that is not laid out measures: larger than any box, and summed over the five
// answers still far from overflowing.
constexpr int kUnmeasured = 1 << 20;

// Line and column (both from 1) of a byte offset.
class TLines {
public:
    explicit TLines(const QByteArray &bytes)
    {
        // The first line starts at offset 0 even in an empty file, so m_starts is never empty and
        // is in ascending order, which the binary search in Place relies on. With CR LF line ends
        // the CR counts as the last column of its line.
        m_starts.append(0);
        for (qsizetype i = 0; i < bytes.size(); ++i)
            if (bytes[i] == '\n')
                m_starts.append(i + 1);
    }
    // Fills Line and Column from Offset; a negative offset means the finding has no place, and
    // both fields are left alone.
    void Place(TFinding &f) const
    {
        if (f.Offset < 0)
            return;
        const auto it = std::upper_bound(m_starts.begin(), m_starts.end(), f.Offset);
        const qsizetype line = it - m_starts.begin();
        f.Line = qint32(line);
        f.Column = qint32(f.Offset - m_starts[line - 1] + 1);
    }

private:
    QVector<qint64> m_starts;
};

// Holds what the two checks share while they run. CheckBankFile must be called before
// CheckPictures, since it sets Loaded and fills m_filedIds. Each check only appends to the
// result's findings; CheckBankFile also places and sorts its own.
class TChecker {
public:
    // Keeps a reference to the result, so the caller's object must outlive the checker.
    TChecker(TLanguage language, TCheckResult &result) : m_language(language), m_result(result) {}

    // Both wordings are built at every call and one is picked; they must use the same placeholder
    // numbers, because the arguments are filled in afterwards without regard to the language.
    QString T(const QString &russian, const QString &english) const { return Tr(m_language, russian, english); }
    // Russian needs three forms after a number (1 вопрос, 2 вопроса, 5 вопросов), English two,
    // hence the five words.
    QString Questions(qint64 n) const
    {
        return Counted(m_language, n, QStringLiteral("вопрос"), QStringLiteral("вопроса"), QStringLiteral("вопросов"),
                       QStringLiteral("question"), QStringLiteral("questions"));
    }

    // Line and Column are not set here: CheckBankFile works them out from Offset when the bank is
    // done. Offset -1 stands for a finding about a whole file. The code is the same in both
    // languages, unlike the message.
    void Add(TSeverity severity, qint64 offset, const char *code, const QString &message, const QString &file = kBankFile)
    {
        TFinding f;
        f.File = file;
        f.Offset = offset;
        f.Severity = severity;
        f.Code = QLatin1String(code);
        f.Message = message;
        m_result.Findings.append(f);
    }

    void CheckBankFile(const QString &dir);
    void CheckPictures(const QString &dir);

private:
    void CheckQuestions(const TExamBank &bank, const TXmlElement &list, const TBankSourceMap &map);
    void CheckQuestion(const TExamBank &bank, qint32 i, const TXmlElement &item, qint64 offset);
    // The texts of a question against the testing screen, measured as the screen measures them.
    void CheckFit(const TQuestion &q, qint64 offset);
    void CheckGroups(const QVector<TQuestionGroup> &groups, const TXmlElement &list, const QVector<qint64> &offsets,
                     bool cards);
    QString ReadProblem(const TFileRead &file) const;

    TLanguage m_language;
    // Owned by the caller. Loaded in it also steers CheckPictures.
    TCheckResult &m_result;
    // The numbers of the questions the trainer files, those whose Id equals their position plus 1.
    // Empty when the bank did not load, so it means nothing unless Loaded is set.
    QSet<qint32> m_filedIds;
    // The bank's folder, kept for CheckFit, which looks there for a question's picture.
    QString m_dir;
};

// The last list of that name under the root: the one the trainer keeps.
TXmlElement LastList(const TXmlElement &root, QLatin1String name)
{
    // Every match overwrites the one before, as the loader replaces its array at each list of the
    // same name. With the first list instead, the elements would not belong to the entries in the
    // bank or to the offsets in the map. Without a root or a match the result is a null element.
    TXmlElement found;
    if (root.IsNull())
        return found;
    for (TXmlElement list = root.FirstChild(); !list.IsNull(); list = list.NextSibling())
        if (list.NameIs(name))
            found = list;
    return found;
}

// The offset of entry i, or -1, the mark for no place, when the map has none.
qint64 At(const QVector<qint64> &offsets, qsizetype i)
{
    return i >= 0 && i < offsets.size() ? offsets[i] : -1;
}

// Where an attribute's value begins, or the element's own place when it has no such attribute.
qint64 AttributeAt(const TXmlElement &item, QLatin1String name, qint64 fallback)
{
    if (item.IsNull())
        return fallback;
    const qsizetype at = item.AttributeOffset(name);
    return at >= 0 ? qint64(at) : fallback;
}

// The reader's own Reason serves for Russian; for English the text is made from Status. Failed
// shares the general wording after the switch.
QString TChecker::ReadProblem(const TFileRead &file) const
{
    if (m_language == TLanguage::Russian)
        return file.Reason;
    switch (file.Status) {
    case TReadStatus::Missing: return QStringLiteral("no such file");
    case TReadStatus::NotRegular: return QStringLiteral("not a regular file");
    case TReadStatus::TooLarge: return QStringLiteral("the file is too large");
    case TReadStatus::Failed:
    case TReadStatus::Ok: break;
    }
    return QStringLiteral("the file cannot be read");
}

// Loads the bank as the trainer does, then compares it with its XML. A file that cannot be read
// ends the check at once; one that cannot be loaded still goes on to the end of the method, so
// that its error gets a line and column.
void TChecker::CheckBankFile(const QString &dir)
{
    m_dir = dir;
    const TFileRead file = ReadRegularFile(dir + QLatin1Char('/') + kBankFile, MaxBankFileBytes);
    if (file.Status != TReadStatus::Ok) {
        // Loaded stays as it was on this path, so CheckPictures does not compare the pictures with
        // a question list.
        Add(TSeverity::Error, -1, "unreadable",
            T(QStringLiteral("тренажёр не загрузит банк: %1"), QStringLiteral("the trainer will not load the bank: %1"))
                .arg(ReadProblem(file)));
        return;
    }
    TExamBank bank;
    TBankSourceMap map;
    try {
        // The loader notes the place of a bad number in the map before it throws, which is why the
        // map is declared outside the try. Loaded is set only after the call returns: a load that
        // threw leaves the bank half filled, and none of it is checked.
        bank.LoadExamDataFromBytes(file.Bytes, &map);
        m_result.Loaded = true;
    } catch (const TMavoError &e) {
        // Takes the bad value out of the loader's message so it can be reported in the chosen
        // language: from "'12a' is not a valid integer value" it captures 12a. The dot must match
        // line breaks too, since an attribute value may contain them. A message of another shape
        // is passed on as it is.
        static const QRegularExpression notInteger(QStringLiteral("^'(.*)' is not a valid integer value$"),
                                                   QRegularExpression::DotMatchesEverythingOption);
        const QRegularExpressionMatch m = notInteger.match(e.message());
        const QString what = m.hasMatch()
            ? T(QStringLiteral("значение «%1» — не целое число"), QStringLiteral("the value \"%1\" is no integer")).arg(m.captured(1))
            : e.message();
        // Both texts go in through one arg call, which replaces the placeholders in a single pass.
        // In two calls, a "%2" inside the bad value would be taken for the second placeholder.
        Add(TSeverity::Error, map.ErrorOffset, "load-error",
            T(QStringLiteral("тренажёр не загрузит банк: %1 (при запуске он покажет «%2»)"),
              QStringLiteral("the trainer will not load the bank: %1 (at start-up it shows \"%2\")"))
                .arg(what, ErrorBoxText(e.message())));
    }

    if (m_result.Loaded) {
        // The bank does not keep the element names or every "correct" mark, so the text is parsed
        // again for them. The cut at 2^31 - 1 bytes is the loader's own, which keeps the elements
        // in step with the bank's entries.
        const TXmlDocument document(DecodeWindows1251(
            QByteArrayView(file.Bytes).first(qMin<qsizetype>(file.Bytes.size(), std::numeric_limits<qint32>::max()))));
        const TXmlElement root = document.Root();
        m_result.QuestionEntries = qint32(bank.Questions.size());
        m_result.Categories = qint32(bank.Categories.size());
        m_result.Cards = qint32(bank.Cards.size());
        // A file without a root loads without an error and leaves the bank empty. Loaded is
        // therefore set and no number is filed, so each correctly named picture is later reported
        // as an orphan.
        if (root.IsNull())
            Add(TSeverity::Error, -1, "no-root",
                T(QStringLiteral("в файле нет корневого элемента: банк пуст"), QStringLiteral("the file has no root element: the bank is empty")));
        // Must run before m_filedIds is counted below, as it fills that set.
        CheckQuestions(bank, LastList(root, QLatin1String("QUESTIONSLIST")), map);
        CheckGroups(bank.Categories, LastList(root, QLatin1String("CATEGORIESLIST")), map.CategoryOffsets, false);
        CheckGroups(bank.Cards, LastList(root, QLatin1String("CARDSLIST")), map.CardOffsets, true);
        // Counts filed questions, while QuestionEntries counts all elements of the list. With the
        // ids 1, 2, 2, 4 there are four entries but three questions, because the third entry does
        // not carry its own number.
        m_result.Questions = qint32(m_filedIds.size());
        if (m_result.Questions < TBankFolder::TestQuestions)
            Add(TSeverity::Error, -1, "total-small",
                T(QStringLiteral("в банке %1, а для теста нужно не менее %2: тестирование не начнётся"),
                  QStringLiteral("the bank has %1 and a test needs at least %2: no test can start"))
                    .arg(Questions(m_result.Questions))
                    .arg(TBankFolder::TestQuestions));
    }

    // Done for a failed load as well. The findings on pictures are added after this sort, so they
    // stay at the end, in the order CheckPictures goes through the files.
    const TLines lines(file.Bytes);
    for (TFinding &f : m_result.Findings)
        lines.Place(f);
    // By place; the findings about the file as a whole after those with a place, as found.
    std::stable_sort(m_result.Findings.begin(), m_result.Findings.end(), [](const TFinding &a, const TFinding &b) {
        const qint64 pa = a.Offset < 0 ? std::numeric_limits<qint64>::max() : a.Offset;
        const qint64 pb = b.Offset < 0 ? std::numeric_limits<qint64>::max() : b.Offset;
        return pa < pb;
    });
}

// The loader makes one entry for each child element of the list, whatever its name, so entry i and
// the i-th child belong together. All numbers are collected before any question is judged: with
// the ids 1, 3, 3 the second entry can then be called a duplicate of question 3, which stands
// after it.
void TChecker::CheckQuestions(const TExamBank &bank, const TXmlElement &list, const TBankSourceMap &map)
{
    // The filed questions first: a picture or a duplicate refers to them.
    for (qint32 i = 0; i < bank.Questions.size(); ++i)
        if (bank.Questions[i].Id == i + 1)
            m_filedIds.insert(i + 1);
    TXmlElement item = list.IsNull() ? TXmlElement() : list.FirstChild();
    for (qint32 i = 0; i < bank.Questions.size(); ++i) {
        CheckQuestion(bank, i, item, At(map.QuestionOffsets, i));
        // Steps for elements that are not questions too; skipping them would shift all later
        // entries against their elements.
        if (!item.IsNull())
            item = item.NextSibling();
    }
}

// Judges one entry, from what hides it altogether to how its texts look. An element of another
// name or a wrong number ends the check, since the trainer never shows such a question and further
// findings on it would be of no use. Having no answers ends it as well, because the rest deals
// with answers and layout.
void TChecker::CheckQuestion(const TExamBank &bank, qint32 i, const TXmlElement &item, qint64 offset)
{
    const TQuestion &q = bank.Questions[i];
    const qint32 count = qint32(bank.Questions.size());
    if (item.IsNull() || !item.NameIs(QLatin1String("QUESTION"))) {
        Add(TSeverity::Error, offset, "not-question",
            T(QStringLiteral("элемент <%1> в списке вопросов — не QUESTION: тренажёр заведёт на его месте пустой вопрос и не покажет его"),
              QStringLiteral("the element <%1> in the question list is no QUESTION: the trainer makes an empty question of it and never shows it"))
                .arg(item.IsNull() ? QString() : item.Name().toString()));
        return;
    }
    const qint64 idAt = AttributeAt(item, QLatin1String("id"), offset);
    // The three cases exclude one another, so a wrong number gives one finding. In a list of three
    // with the ids 1, 1, 7 the second entry is a duplicate and the third is out of range. With 2,
    // 1, 3 the first two are out of sequence: both numbers are in range, but neither is filed.
    if (q.Id != i + 1) {
        if (q.Id < 1 || q.Id > count)
            Add(TSeverity::Error, idAt, "id-range",
                T(QStringLiteral("номер вопроса id=\"%1\" вне списка (вопросов %2, номера 1–%2): тренажёр не покажет этот вопрос"),
                  QStringLiteral("the question number id=\"%1\" is outside the list (%2 questions, numbers 1–%2): the trainer never shows this question"))
                    .arg(q.Id)
                    .arg(count));
        else if (m_filedIds.contains(q.Id))
            Add(TSeverity::Error, idAt, "id-duplicate",
                T(QStringLiteral("номер id=\"%1\" уже есть у вопроса %1: тренажёр не покажет этот вопрос"),
                  QStringLiteral("the number id=\"%1\" already belongs to question %1: the trainer never shows this question"))
                    .arg(q.Id));
        else
            Add(TSeverity::Error, idAt, "id-sequence",
                T(QStringLiteral("вопрос id=\"%1\" стоит в списке %2-м: номера должны идти по порядку 1, 2, 3…, и тренажёр не покажет этот вопрос"),
                  QStringLiteral("question id=\"%1\" is entry %2 of the list: numbers must run 1, 2, 3… in order, and the trainer never shows this question"))
                    .arg(q.Id)
                    .arg(i + 1));
        return;
    }
    // The same bounds as the loader's when it files a question: numbers run from 1 to the size of
    // the list. The category and the card are tested separately, so one question can give both
    // findings.
    if (q.CategoryId < 1 || q.CategoryId > bank.Categories.size())
        Add(TSeverity::Error, AttributeAt(item, QLatin1String("cat"), offset), "cat-range",
            T(QStringLiteral("cat=\"%1\" указывает за список категорий (их %2): вопрос %3 не попадёт ни в одну категорию"),
              QStringLiteral("cat=\"%1\" points past the category list (%2 of them): question %3 is in no category"))
                .arg(q.CategoryId)
                .arg(bank.Categories.size())
                .arg(q.Id));
    if (q.CardId < 1 || q.CardId > bank.Cards.size())
        Add(TSeverity::Error, AttributeAt(item, QLatin1String("card"), offset), "card-range",
            T(QStringLiteral("card=\"%1\" указывает за список билетов (их %2): вопрос %3 не попадёт ни в один билет"),
              QStringLiteral("card=\"%1\" points past the card list (%2 of them): question %3 is on no card"))
                .arg(q.CardId)
                .arg(bank.Cards.size())
                .arg(q.Id));
    // The length is compared with "greater than": a text of exactly the shown length is not cut
    // and gives no finding.
    if (q.Text.isEmpty())
        Add(TSeverity::Error, offset, "empty-text",
            T(QStringLiteral("у вопроса %1 нет текста"), QStringLiteral("question %1 has no text")).arg(q.Id));
    else if (q.Text.size() > TBankFolder::MaxShownQuestionChars)
        Add(TSeverity::Warning, offset, "long-text",
            T(QStringLiteral("текст вопроса %1 длиннее %2 символов: тренажёр покажет только начало"),
              QStringLiteral("the text of question %1 is longer than %2 characters: the trainer shows its beginning only"))
                .arg(q.Id)
                .arg(TBankFolder::MaxShownQuestionChars));

    // The marks as the reader meets them: an ANSWER's position is the count of answers before it.
    QVector<qint32> marked;
    // Counted anew from the elements because the bank keeps only the last marked position.
    // Children of other names do not raise the count, so a COMMENT between two answers shifts
    // nothing.
    qint32 answers = 0;
    for (TXmlElement child = item.FirstChild(); !child.IsNull(); child = child.NextSibling()) {
        if (!child.NameIs(QLatin1String("ANSWER")))
            continue;
        if (child.UseAttribute(QLatin1String("correct"), [](QStringView v) { return EqualsInCapitals(v, QLatin1String("YES")); }))
            marked.append(answers);
        ++answers;
    }
    // Takes a position from 0 and gives the number people read: position 2 becomes "3" in English
    // and "3-й" in Russian.
    const auto ordinal = [this](qint32 k) {
        return m_language == TLanguage::English ? QString::number(k + 1) : QString::number(k + 1) + QStringLiteral("-й");
    };
    if (q.Answers.isEmpty()) {
        Add(TSeverity::Error, offset, "no-answers",
            T(QStringLiteral("у вопроса %1 нет ответов"), QStringLiteral("question %1 has no answers")).arg(q.Id));
        return;
    }
    if (marked.isEmpty())
        Add(TSeverity::Error, offset, "no-correct",
            T(QStringLiteral("у вопроса %1 ни один ответ не отмечен correct=\"YES\": тренажёр сочтёт верным первый"),
              QStringLiteral("question %1 has no answer marked correct=\"YES\": the trainer takes the first as correct"))
                .arg(q.Id));
    else if (marked.size() > 1) {
        // Marks on the first and third answers are held as 0 and 2 and reported as "1, 3".
        QStringList numbers;
        for (qint32 k : marked)
            numbers << QString::number(k + 1);
        Add(TSeverity::Error, offset, "several-correct",
            T(QStringLiteral("у вопроса %1 верными отмечены ответы %2: тренажёр сочтёт верным только последний"),
              QStringLiteral("question %1 has answers %2 marked correct: the trainer takes only the last"))
                .arg(q.Id)
                .arg(numbers.join(QStringLiteral(", "))));
    }
    // CorrectAnswer counts from 0, so with five answers shown position 5, the sixth answer, is the
    // first one hidden. Of seven answers with the sixth marked, only this finding is given; with
    // the second marked, the question can be answered and the surplus is reported instead.
    if (q.CorrectAnswer >= TBankFolder::ShownAnswers)
        Add(TSeverity::Error, offset, "correct-hidden",
            T(QStringLiteral("у вопроса %1 верный ответ %2 из %3, а тренажёр показывает только пять: ответить верно нельзя"),
              QStringLiteral("question %1 has answer %2 of %3 as correct, but the trainer shows five only: it cannot be answered right"))
                .arg(q.Id)
                .arg(ordinal(q.CorrectAnswer))
                .arg(q.Answers.size()));
    else if (q.Answers.size() > TBankFolder::ShownAnswers)
        Add(TSeverity::Error, offset, "too-many-answers",
            T(QStringLiteral("вопрос %1: %2, а тренажёр показывает только первые пять"),
              QStringLiteral("question %1 has %2, but the trainer shows the first five only"))
                .arg(q.Id)
                .arg(Counted(m_language, q.Answers.size(), QStringLiteral("ответ"), QStringLiteral("ответа"),
                             QStringLiteral("ответов"), QStringLiteral("answer"), QStringLiteral("answers"))));
    // Stops at the last answer shown; those beyond it are covered by the finding above.
    for (qint32 k = 0; k < q.Answers.size() && k < TBankFolder::ShownAnswers; ++k) {
        if (q.Answers[k].isEmpty())
            Add(TSeverity::Warning, offset, "empty-answer",
                T(QStringLiteral("у вопроса %1 %2 ответ пустой"), QStringLiteral("question %1: answer %2 is empty"))
                    .arg(q.Id)
                    .arg(ordinal(k)));
        else if (q.Answers[k].size() > TBankFolder::MaxShownOptionChars)
            Add(TSeverity::Warning, offset, "long-answer",
                T(QStringLiteral("у вопроса %1 %2 ответ длиннее %3 символов: тренажёр покажет только начало"),
                  QStringLiteral("question %1: answer %2 is longer than %3 characters: the trainer shows its beginning only"))
                    .arg(q.Id)
                    .arg(ordinal(k))
                    .arg(TBankFolder::MaxShownOptionChars));
    }
    // A missing or empty comment is allowed and gives no finding.
    if (q.Comment.size() > TBankFolder::MaxShownCommentChars)
        Add(TSeverity::Warning, offset, "long-comment",
            T(QStringLiteral("пояснение к вопросу %1 длиннее %2 символов: тренажёр покажет только начало"),
              QStringLiteral("the comment of question %1 is longer than %2 characters: the trainer shows its beginning only"))
                .arg(q.Id)
                .arg(TBankFolder::MaxShownCommentChars));
    CheckFit(q, offset);
}

// Expects a question with at least one answer, which CheckQuestion has made sure of. The question
// text and the answers are judged separately, and the answers together, as they share the screen.
void TChecker::CheckFit(const TQuestion &q, qint64 offset)
{
    // Fonts need the Gui application the tool makes; without one nothing can be measured.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    // The texts as the screen gets them: cut to the shown lengths, the first answers only.
    // Whether a text fits at all is told by the smallest size alone: a glyph's advance and a
    // line's height only grow with the pixel size, so what does not fit at the smallest fits
    // at no larger one, and what fits there is shown without scrolling. So only the smallest
    // size is laid out (the larger ones are answered as too large unmeasured): one layout of
    // each text, however long, where the screen's search from the largest size takes up to five.
    const auto smallestOnly = [](int smallest) {
        // Captures the size by value, because the returned function is used after the outer call
        // has ended.
        return [smallest](const QString &text, int pixelSize, bool bold, int width) {
            return pixelSize > smallest ? QSize(kUnmeasured, kUnmeasured) : MeasureText(text, pixelSize, bold, width);
        };
    };
    // The question's box is judged according to whether a picture file exists, not whether it can
    // be decoded; that is left to CheckPictures. An empty text is not measured, as it has its own
    // finding already.
    const bool picture = QFileInfo(TBankFolder(m_dir).PictureFile(q.Id)).isFile();
    if (!q.Text.isEmpty()
        && !TextFit::FitQuestion(ShownText(q.Text, TBankFolder::MaxShownQuestionChars), picture,
                                 smallestOnly(TextFit::QuestionSmallestPx))
                .Fits)
        Add(TSeverity::Warning, offset, "text-unfit",
            T(QStringLiteral("текст вопроса %1 не помещается в своё поле даже шрифтом %2 пикселей: ученику придётся его прокручивать"),
              QStringLiteral("the text of question %1 does not fit its box even at %2 pixels: the learner has to scroll it"))
                .arg(q.Id)
                .arg(TextFit::QuestionSmallestPx));
    // Cut and limited as on the screen, so a long or sixth answer does not cause a warning about
    // room it never takes up.
    QStringList answers;
    for (qint32 k = 0; k < q.Answers.size() && k < TBankFolder::ShownAnswers; ++k)
        answers << ShownText(q.Answers[k], TBankFolder::MaxShownOptionChars);
    if (!TextFit::FitAnswers(answers, smallestOnly(TextFit::AnswerSmallestPx)).Fits)
        Add(TSeverity::Warning, offset, "answers-unfit",
            T(QStringLiteral("ответы вопроса %1 не помещаются на экране даже шрифтом %2 пикселей: ученику придётся их прокручивать"),
              QStringLiteral("the answers of question %1 do not fit the screen even at %2 pixels: the learner has to scroll them"))
                .arg(q.Id)
                .arg(TextFit::AnswerSmallestPx));
}

// Serves both lists; the flag picks the element name, the codes and the rules on size. A category
// without questions is only a warning, while a card with too few is an error, since no exam on it
// can start.
void TChecker::CheckGroups(const QVector<TQuestionGroup> &groups, const TXmlElement &list, const QVector<qint64> &offsets,
                           bool cards)
{
    const QLatin1String itemName = cards ? QLatin1String("CARD") : QLatin1String("CATEGORY");
    TXmlElement item = list.IsNull() ? TXmlElement() : list.FirstChild();
    // The element moves on in the loop header, so that the continue for a wrong element cannot
    // leave it behind the entry index. A null element stays null.
    for (qint32 i = 0; i < groups.size(); ++i, item = item.IsNull() ? item : item.NextSibling()) {
        const TQuestionGroup &g = groups[i];
        const qint64 offset = At(offsets, i);
        if (item.IsNull() || !item.NameIs(itemName)) {
            Add(TSeverity::Error, offset, cards ? "not-card" : "not-category",
                cards ? T(QStringLiteral("элемент <%1> в списке билетов — не CARD: на его месте тренажёр покажет билет без названия"),
                          QStringLiteral("the element <%1> in the card list is no CARD: the trainer shows a card without a name in its place"))
                            .arg(item.IsNull() ? QString() : item.Name().toString())
                      : T(QStringLiteral("элемент <%1> в списке категорий — не CATEGORY: на его месте тренажёр покажет категорию без названия"),
                          QStringLiteral("the element <%1> in the category list is no CATEGORY: the trainer shows a category without a name in its place"))
                            .arg(item.IsNull() ? QString() : item.Name().toString()));
            continue;
        }
        // An entry without a name is called by its position: the third one becomes 3, without
        // quotation marks. The two variables differ only in the style of the quotation marks.
        const QString name = g.Name.isEmpty() ? QString::number(i + 1) : QStringLiteral("«%1»").arg(g.Name);
        const QString englishName = g.Name.isEmpty() ? QString::number(i + 1) : QStringLiteral("\"%1\"").arg(g.Name);
        if (g.Name.isEmpty())
            Add(TSeverity::Warning, offset, cards ? "card-no-name" : "category-no-name",
                cards ? T(QStringLiteral("у билета %1 нет названия"), QStringLiteral("card %1 has no name")).arg(i + 1)
                      : T(QStringLiteral("у категории %1 нет названия"), QStringLiteral("category %1 has no name")).arg(i + 1));
        // Counts filed questions only. A card that 20 questions name, one of them with a wrong id,
        // has 19 here, so a wrong number in the question list can also make a card too small.
        const qsizetype n = g.QuestionIndexes.size();
        if (!cards && n == 0)
            Add(TSeverity::Warning, offset, "category-empty",
                T(QStringLiteral("в категории %1 нет ни одного вопроса"), QStringLiteral("category %1 has no questions")).arg(
                    m_language == TLanguage::English ? englishName : name));
        if (cards && n == 0)
            Add(TSeverity::Error, offset, "card-empty",
                T(QStringLiteral("в билете %1 нет ни одного вопроса: экзамен по нему не начнётся"),
                  QStringLiteral("card %1 has no questions: no exam on it can start"))
                    .arg(m_language == TLanguage::English ? englishName : name));
        else if (cards && n < TBankFolder::TestQuestions)
            Add(TSeverity::Error, offset, "card-small",
                T(QStringLiteral("в билете %1 %2, а нужно не менее %3: экзамен по нему не начнётся"),
                  QStringLiteral("card %1 has %2 and needs at least %3: no exam on it can start"))
                    .arg(m_language == TLanguage::English ? englishName : name, Questions(n))
                    .arg(TBankFolder::TestQuestions));
    }
}

// Numbered names in the order of their numbers, then the others by name.
bool PictureOrder(const QString &a, const QString &b)
{
    static const QRegularExpression numbered(QStringLiteral("^(\\d+)"));
    const QRegularExpressionMatch ma = numbered.match(a), mb = numbered.match(b);
    if (ma.hasMatch() != mb.hasMatch())
        return ma.hasMatch();
    if (ma.hasMatch()) {
        // Padding the shorter number with zeros makes the text comparison numeric without
        // converting, so digits of any length cannot overflow. For 9.jpg and 10.jpg it compares
        // "09" with "10" and puts 9 first, where the plain names would put 10 first.
        const qsizetype la = ma.capturedLength(1), lb = mb.capturedLength(1);
        const QString da = ma.captured(1).rightJustified(qMax(la, lb), u'0');
        const QString db = mb.captured(1).rightJustified(qMax(la, lb), u'0');
        if (da != db)
            return da < db;
    }
    // Reached for two names without a number or with equal ones: 07.jpg and 7.jpg both give 7, and
    // the whole name decides, so the order does not depend on how the folder lists them.
    return a < b;
}

// Gives the usual spelling of a Qt format name for the message; one without an entry here is put
// in capitals, so "ico" becomes "ICO".
QString FormatName(const QByteArray &format)
{
    const QByteArray f = format.toLower();
    if (f == "webp")
        return QStringLiteral("WebP");
    if (f == "png")
        return QStringLiteral("PNG");
    if (f == "gif")
        return QStringLiteral("GIF");
    if (f == "bmp")
        return QStringLiteral("BMP");
    if (f == "tiff")
        return QStringLiteral("TIFF");
    return QString::fromLatin1(f.toUpper());
}

// Takes each entry through name, question, reading, format, decoding and size, and leaves it at
// the first problem, so a file gets at most one finding. These findings have no offset and carry
// the picture's path instead. A bank without a pictures folder is accepted silently.
void TChecker::CheckPictures(const QString &dir)
{
    const QDir pictures(dir + QStringLiteral("/pictures"));
    if (!pictures.exists())
        return;
    // Folders, hidden files and system entries are listed too, so that anything the trainer would
    // not use is reported.
    QStringList names = pictures.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    std::sort(names.begin(), names.end(), PictureOrder);
    // Digits without a leading zero and a lower-case extension: 12.jpg passes, while 012.jpg,
    // 0.jpg and 12.JPG do not. At most ten digits are let through, so the conversion to 64 bits
    // below cannot overflow.
    static const QRegularExpression pictureName(QStringLiteral("^([1-9]\\d{0,9})\\.jpg$"));
    for (const QString &name : names) {
        const QString file = QStringLiteral("pictures/") + name;
        const QRegularExpressionMatch m = pictureName.match(name);
        if (!m.hasMatch()) {
            Add(TSeverity::Warning, -1, "picture-name",
                T(QStringLiteral("тренажёр не берёт этот файл: рисунок вопроса называется <номер вопроса>.jpg"),
                  QStringLiteral("the trainer never uses this file: a question's picture is named <question number>.jpg")),
                file);
            continue;
        }
        // Ten digits can exceed 32 bits, so the range is tested before the number is narrowed.
        // Otherwise 4294967297.jpg, that is 2^32 + 1, would turn into 1 and pass as the picture of
        // question 1.
        const qint64 id = m.captured(1).toLongLong();
        // Without a question list to compare with, only the file itself is judged.
        if (m_result.Loaded && (id > std::numeric_limits<qint32>::max() || !m_filedIds.contains(qint32(id)))) {
            Add(TSeverity::Warning, -1, "picture-orphan",
                T(QStringLiteral("вопроса %1 в банке нет: тренажёр этот рисунок не покажет"),
                  QStringLiteral("the bank has no question %1: the trainer never shows this picture"))
                    .arg(id),
                file);
            continue;
        }
        // Counted before the file is opened: the total is of pictures that belong to a filed
        // question, including those that then turn out to be unreadable or broken.
        if (m_result.Loaded)
            ++m_result.Pictures;
        const TFileRead read = ReadRegularFile(pictures.filePath(name), TBankFolder::MaxPictureFileBytes);
        if (read.Status != TReadStatus::Ok) {
            Add(TSeverity::Error, -1, "picture-unreadable",
                T(QStringLiteral("тренажёр не покажет рисунок: %1"), QStringLiteral("the trainer cannot show the picture: %1"))
                    .arg(ReadProblem(read)),
                file);
            continue;
        }
        // QBuffer works on this array through a pointer and the reader on the buffer, so they are
        // declared in this order and destroyed in the reverse one.
        QByteArray bytes = read.Bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        // The reader has only the bytes and no file name, so the format comes from the content: a
        // PNG renamed to 5.jpg gives "png". It is empty when no installed image plugin recognises
        // the data.
        const QByteArray format = reader.format().toLower();
        if (format.isEmpty()) {
            Add(TSeverity::Error, -1, "picture-not-image",
                T(QStringLiteral("это не рисунок: тренажёр покажет вместо него «Рисунок недоступен»"),
                  QStringLiteral("this is no picture: the trainer shows \"Рисунок недоступен\" instead")),
                file);
            continue;
        }
        if (format != "jpeg") {
            Add(TSeverity::Error, -1, "picture-not-jpeg",
                T(QStringLiteral("это не JPEG, а %1: тренажёр покажет его, только если в системе есть модуль Qt для этого формата; переведите в JPEG"),
                  QStringLiteral("this is no JPEG but %1: the trainer shows it only where a Qt plugin for that format is installed; convert it to JPEG"))
                    .arg(FormatName(format)),
                file);
            continue;
        }
        // Decodes the whole picture, because a file with a good JPEG header may still be damaged
        // further on.
        const QImage image = reader.read();
        if (image.isNull()) {
            Add(TSeverity::Error, -1, "picture-broken",
                T(QStringLiteral("JPEG не читается (%1): тренажёр покажет вместо него «Рисунок недоступен»"),
                  QStringLiteral("the JPEG cannot be read (%1): the trainer shows \"Рисунок недоступен\" instead"))
                    .arg(reader.errorString()),
                file);
            continue;
        }
        // One side over the limit is enough. The arguments below follow the placeholder numbers,
        // not the order in the sentence, which differs between the two languages.
        if (image.width() > PictureOversize * TBankFolder::PictureBoxWidth || image.height() > PictureOversize * TBankFolder::PictureBoxHeight)
            Add(TSeverity::Warning, -1, "picture-large",
                T(QStringLiteral("рисунок %1 × %2 больше окна рисунка %3 × %4 более чем в %5 раза: тренажёр его уменьшит, но файл зря тяжёлый"),
                  QStringLiteral("the picture is %1 × %2, more than %5 times the picture box of %3 × %4: the trainer scales it down, but the file is needlessly heavy"))
                    .arg(image.width())
                    .arg(image.height())
                    .arg(TBankFolder::PictureBoxWidth)
                    .arg(TBankFolder::PictureBoxHeight)
                    .arg(PictureOversize),
                file);
    }
}

} // namespace

qint32 TCheckResult::Count(TSeverity severity) const
{
    return qint32(std::count_if(Findings.begin(), Findings.end(), [severity](const TFinding &f) { return f.Severity == severity; }));
}

// Gives 2 when the folder could not be checked at all, 1 when there is at least one error, and 0
// otherwise; warnings alone do not change the status.
int TCheckResult::ExitStatus() const
{
    if (!FolderReadable)
        return 2;
    return Count(TSeverity::Error) > 0 ? 1 : 0;
}

// An unusable folder returns early with only FolderProblem filled in and no findings; problems
// inside the folder become findings instead.
TCheckResult CheckBank(const QString &dir, TLanguage language)
{
    TCheckResult result;
    const QFileInfo info(dir);
    // For a folder, the executable right is the right to enter it; without that its files could be
    // listed but not opened.
    if (!info.exists() || !info.isDir() || !info.isReadable() || !info.isExecutable()) {
        result.FolderReadable = false;
        // The first test that fails picks the text, so a missing path is not also called "not a
        // folder". The path is put in afterwards, once for all three texts.
        result.FolderProblem = !info.exists() ? Tr(language, QStringLiteral("папка «%1» не найдена"), QStringLiteral("no folder \"%1\""))
            : !info.isDir()                   ? Tr(language, QStringLiteral("«%1» — не папка"), QStringLiteral("\"%1\" is not a folder"))
                                              : Tr(language, QStringLiteral("нет доступа к папке «%1»"), QStringLiteral("no access to the folder \"%1\""));
        result.FolderProblem = result.FolderProblem.arg(QDir::toNativeSeparators(dir));
        return result;
    }
    TChecker checker(language, result);
    // The order matters: the pictures are compared with the question numbers gathered here.
    checker.CheckBankFile(dir);
    checker.CheckPictures(dir);
    return result;
}

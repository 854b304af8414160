/*
 * Feeds small hand-written XML banks, fixture files and a generated bank of 20,000 questions to
 * TExamBank and compares the result, flattened to text by Dump, with expected lines. A row of a
 * data slot usually holds the XML and the dump or error message it must give; Load turns a raised
 * TMavoError into a string, so a test can look at both the message and what the bank holds
 * afterwards. Inconsistency adds a check that needs no expected value. Further tests compare the
 * tree with the streaming reader, the source map with marked positions, and the refusals of
 * unusable paths with their messages.
 */
#include "core/Errors.h"
#include "bank/XmlReader.h"
#include "bank/BankFolder.h"
#include "bank/ExamBank.h"
#include "bank/Windows1251.h"
#include "support/TestUtil.h"

#include <QStringDecoder>
#include <QtTest>
#include <limits>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace Qt::StringLiterals;

namespace {

// The system's reason for not opening a file, as QFile words it (and as the messages carry it).
QString OpenFailure(const QString &path)
{
    // Really tries to open the path, since errorString is meaningful only after a failed open. The
    // result is empty when opening succeeds, so a test that builds its expected message from this
    // must call it while the file still cannot be opened.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString() : file.errorString();
}

// Shows a text with its control characters visible, in double quotes.
QString Shown(const QString &text)
{
    // Makes blanks that trimming should have removed visible in a failed comparison. A line break
    // becomes a backslash and the letter n, code 127 becomes \x7f, and code 7 would become \x07
    // because the hexadecimal number is padded to two digits. Characters above 127, the no-break
    // space among them, pass through unchanged.
    QString out = u"\""_s;
    for (const QChar c : text) {
        if (c == u'\n')
            out += u"\\n"_s;
        else if (c == u'\r')
            out += u"\\r"_s;
        else if (c == u'\t')
            out += u"\\t"_s;
        else if (c.unicode() < 32 || c.unicode() == 127)
            out += u"\\x%1"_s.arg(int(c.unicode()), 2, 16, QChar(u'0'));
        else
            out += c;
    }
    return out + u'"';
}

QString Shown(const QVector<qint32> &numbers)
{
    // Two positions 0 and 1 give [0 1] and an empty list gives [], the form in which the expected
    // dumps write which questions a group holds.
    QStringList parts;
    for (qint32 n : numbers)
        parts << QString::number(n);
    return u'[' + parts.join(u' ') + u']';
}

QString QuestionLine(const TQuestion &q)
{
    // Answers are quoted one by one before joining, so two empty answers show as "" "" and cannot
    // be mistaken for a question without answers, which shows as empty brackets.
    QStringList answers;
    for (const QString &a : q.Answers)
        answers << Shown(a);
    // Each arg call fills the lowest numbered marker still left: the three numbers take %1 to %3,
    // then text and answers go into %4 and %5 in one call, and the marked answer and the comment
    // take %6 and %7. Reordering the calls would move values to other places in the line.
    return u"Q %1 %2 %3 %4 [%5] %6 %7"_s.arg(q.Id).arg(q.CategoryId).arg(q.CardId).arg(Shown(q.Text),
                                                                                     answers.join(u' '))
        .arg(q.CorrectAnswer)
        .arg(Shown(q.Comment));
}

// The whole bank, one line per entry:
//   counts <questions> <categories> <cards>
//   Q <Id> <CategoryId> <CardId> "<Text>" ["<answer>" ...] <CorrectAnswer> "<Comment>"
//   C <Id> "<Name>" [<QuestionIndexes>]      (categories)
//   K <Id> "<Name>" [<QuestionIndexes>]      (cards)
QString Dump(const TExamBank &bank)
{
    // Categories and cards are written in list order with their stored Id, not their position. The
    // two can differ: an entry at position 0 may print as C 0, so an expected dump has to be read
    // by line order when a question's category number is followed.
    QStringList lines;
    lines << u"counts %1 %2 %3"_s.arg(bank.Questions.size()).arg(bank.Categories.size()).arg(bank.Cards.size());
    for (const TQuestion &q : bank.Questions)
        lines << QuestionLine(q);
    for (const TCategory &c : bank.Categories)
        lines << u"C %1 %2 %3"_s.arg(c.Id).arg(Shown(c.Name), Shown(c.QuestionIndexes));
    for (const TCard &c : bank.Cards)
        lines << u"K %1 %2 %3"_s.arg(c.Id).arg(Shown(c.Name), Shown(c.QuestionIndexes));
    return lines.join(u'\n');
}

QString Lines(std::initializer_list<QString> lines)
{
    // An element may itself hold several lines, as kCategoryAndCard does; joining with the same
    // line break that Dump uses makes both spellings equal.
    return QStringList(lines).join(u'\n');
}

// What the other parts of the program rely on, for any file: every QuestionIndexes entry is a position in Questions whose question names that category or card,
// no position appears twice, and a marked answer is inside Answers. Empty when all hold.
QString Inconsistency(const TExamBank &bank)
{
    // Both counters start at zero, with one slot per question. They are kept apart because a
    // question may properly be listed once by a category and once by a card.
    QVector<int> filedInCategory(bank.Questions.size()), filedInCard(bank.Questions.size());
    // Runs the same walk over either list; the flag chooses which number of the question is
    // compared, and the caller passes the matching counter. It stops at the first problem and
    // returns its text, which becomes the failure message of the test.
    const auto check = [&](const QVector<TQuestionGroup> &groups, bool categories, QVector<int> &filed) -> QString {
        const QString kind = categories ? u"category"_s : u"card"_s;
        for (qsizetype g = 0; g < groups.size(); ++g) {
            for (qint32 index : groups[g].QuestionIndexes) {
                // Must come before the two uses of index below, as both Questions and the counter
                // are indexed with it.
                if (index < 0 || index >= bank.Questions.size())
                    return u"%1 %2 lists position %3 outside Questions"_s.arg(kind).arg(g).arg(index);
                const TQuestion &q = bank.Questions[index];
                // A question refers to a group by its one-based position, not by the group's Id.
                // With g = 0 the question must carry number 1, even when the group stored there
                // has Id 0 because its element had another name.
                if ((categories ? q.CategoryId : q.CardId) != g + 1)
                    return u"%1 %2 lists question %3 of another %1"_s.arg(kind).arg(g).arg(index);
                // The counter runs across the groups of one kind, so a repeat is found within one
                // group as well as across two.
                if (++filed[index] > 1)
                    return u"question %1 is filed twice by %2"_s.arg(index).arg(kind);
            }
        }
        return QString();
    };
    // Cards are looked at only if the categories hold, so one call reports one problem. The check
    // goes from the lists to the questions: a question that no group lists is not reported, which
    // the rows with out-of-range numbers rely on.
    QString problem = check(bank.Categories, true, filedInCategory);
    if (problem.isEmpty())
        problem = check(bank.Cards, false, filedInCard);
    if (!problem.isEmpty())
        return problem;
    for (qsizetype i = 0; i < bank.Questions.size(); ++i) {
        const TQuestion &q = bank.Questions[i];
        // Without answers the marked answer must be 0, which is then a plain default and not an
        // index. With three answers 0 to 2 pass and 3 is reported.
        if (q.Answers.isEmpty() ? q.CorrectAnswer != 0 : (q.CorrectAnswer < 0 || q.CorrectAnswer >= q.Answers.size()))
            return u"question %1 marks answer %2 of %3"_s.arg(i).arg(q.CorrectAnswer).arg(q.Answers.size());
    }
    return QString();
}

// Loads the bytes into the bank; returns the raised error's message, or an empty string when
// nothing was raised.
QString Load(TExamBank &bank, const QByteArray &bytes)
{
    // Only TMavoError is turned into text; another exception would leave the function. The bank is
    // passed by reference, so after an error the caller still sees what had been stored up to
    // then.
    try {
        bank.LoadExamDataFromBytes(bytes);
    } catch (const TMavoError &e) {
        return e.message();
    }
    return QString();
}

QString Message(const QString &value)
{
    // Builds the expected message with the offending value between single quotes. A null or empty
    // value gives two quotes with nothing between them, which the tests expect for an empty
    // attribute as well as for a missing one.
    return u"'"_s + value + u"' is not a valid integer value"_s;
}

// One category "Кат" and one card "Бил" around the given content of QUESTIONSLIST.
QByteArray WithOneCategoryAndCard(const QString &questions)
{
    // The text is encoded to windows-1251 because the loader takes bytes. Both groups have number
    // 1, so a question is filed only if it carries cat and card 1 and its id equals its place in
    // the list.
    return TestUtil::Cp1251(u"<E><CATEGORIESLIST><CATEGORY id=\"1\">Кат</CATEGORY></CATEGORIESLIST>"
                            u"<CARDSLIST><CARD id=\"1\">Бил</CARD></CARDSLIST>"
                            u"<QUESTIONSLIST>"_s
                            + questions + u"</QUESTIONSLIST></E>"_s);
}

// The group lines for a bank with exactly one question filed in both groups; with a second filed
// question the lists would read [0 1] instead.
const QString kCategoryAndCard = u"C 1 \"Кат\" [0]\nK 1 \"Бил\" [0]"_s;

// The current row's xml loads without an error to the current row's dump, and the bank is
// consistent.
void LoadsCleanlyTo()
{
    // QFETCH finds the row of the running test even from a helper. A failing QCOMPARE, however,
    // returns only from this helper and not from its caller, so the slots that use it do nothing
    // after the call.
    QFETCH(QString, xml);
    QFETCH(QString, dump);
    TExamBank bank;
    // An empty string is expected for broken XML too: a syntax error ends the reading quietly, and
    // only a value that is no integer raises.
    QCOMPARE(Load(bank, TestUtil::Cp1251(xml)), QString());
    QCOMPARE(Dump(bank), dump);
    QVERIFY2(Inconsistency(bank).isEmpty(), qPrintable(Inconsistency(bank)));
}

} // namespace

// Qt Test runs the private slots as tests, and a slot whose name ends in _data supplies the rows
// for the slot named without that ending. The pairs must keep matching names, or the rows would
// not reach their test. Each test makes its own bank, so no test depends on another having run.
class TestBank : public QObject {
    Q_OBJECT
private slots:
    void exampleFile();
    void fixtureBytes_data();
    void fixtureBytes();
    void questionContent_data();
    void questionContent();
    void document_data();
    void document();
    void syntaxErrorKeepsWhatWasRead_data();
    void syntaxErrorKeepsWhatWasRead();
    void integerValues_data();
    void integerValues();
    void conversionErrorLeavesPartialBank_data();
    void conversionErrorLeavesPartialBank();
    void filesBreakingTheBankRules_data();
    void filesBreakingTheBankRules();
    void deepAndWideFiles_data();
    void deepAndWideFiles();
    void decodesAsThePlatformDecoder();
    void largeFileFromDisk_data();
    void largeFileFromDisk();
    void treeAndReaderAgree_data();
    void treeAndReaderAgree();
    void sourceMap_data();
    void sourceMap();
    void sourceMapOfTheRealBank();
    void missingFile();
    void unopenableFile();
    void irregularFiles_data();
    void irregularFiles();
    void readsFromBankFolder();
    void realBank();
};

void TestBank::exampleFile()
{
    TExamBank bank;
    // Called without a try block, so an error raised here ends the test as an uncaught exception.
    // This goes through the path-taking loader, unlike the table tests below, which hand over
    // bytes.
    bank.LoadExamData(TestUtil::Fixture(u"bank/example.xml"_s));
    QCOMPARE(Dump(bank), Lines({
        u"counts 2 2 1"_s,
        u"Q 1 1 1 \"Текст вопроса\" [\"Ответ 1\" \"Ответ 2\"] 0 \"Пояснение к вопросу\""_s,
        u"Q 2 2 1 \"Текст вопроса\" [\"Ответ 1\" \"Ответ 2\" \"Ответ 3\"] 2 \"\""_s,
        u"C 1 \"Название категории 1\" [0]"_s,
        u"C 2 \"Название категории 2\" [1]"_s,
        u"K 1 \"Билет 1\" [0 1]"_s,
    }));
}

void TestBank::fixtureBytes_data()
{
    // The files are named relative to the bank fixture folder and their bytes reach the loader as
    // they are stored, without the encoding step that the rows written in this source go through.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("dump");

    QTest::newRow("byte order mark, junk and a UTF-8 declaration are not interpreted")
        << u"encoding.xml"_s
        << Lines({u"counts 1 1 0"_s,
                  u"Q 1 1 0 \"Знак «Стоп» — 5,5 м\" [\"Да\"] 0 \"\""_s,
                  u"C 1 \"АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдежзийклмнопрстуфхцчшщъыьэюяЁё№\" [0]"_s});
    // Tells trimming by code from trimming by Unicode class: the no-break space and code 127
    // survive at the edges of a text, which a trim of all Unicode blanks would not allow for the
    // first of them.
    QTest::newRow("codes 0 to 32 trimmed, no-break space and DEL kept, inner line break kept")
        << u"blanks.xml"_s
        << Lines({u"counts 1 0 0"_s,
                  u"Q 1 0 0 \"Первая строка\\r\\n  вторая строка\" [\"\u00a0ответ\u00a0\" \"\"] 0 \"\\x7fпояснение\""_s});
}

void TestBank::fixtureBytes()
{
    QFETCH(QString, file);
    QFETCH(QString, dump);
    TExamBank bank;
    QCOMPARE(Load(bank, TestUtil::ReadFile(TestUtil::Fixture(u"bank/"_s + file))), QString());
    QCOMPARE(Dump(bank), dump);
}

void TestBank::questionContent_data()
{
    QTest::addColumn<QString>("questions"); // content of QUESTIONSLIST
    QTest::addColumn<QString>("expected");  // the Q lines

    // Opening tag shared by the rows below; each row adds the content and the closing tag. Id,
    // category and card are 1, so the question is filed by both groups of WithOneCategoryAndCard.
    const QString q = u"<QUESTION id=\"1\" cat=\"1\" card=\"1\">"_s;
    // Element names match in any letter case. Attribute names do not: further rows show that
    // CORRECT marks nothing and that ID is not taken as id.
    QTest::newRow("names in any letter case")
        << uR"(<question id="1" cat="1" card="1">Т<Answer correct="YES">А</Answer><comment>К</comment></question>)"_s
        << uR"(Q 1 1 1 "Т" ["А"] 0 "К")"_s;
    // The expected value is a raw string, so its \n is a backslash and a letter, just what Shown
    // writes for a line break. The break and the two blanks between the lines stay; the blanks,
    // the tab and the breaks at both ends go.
    QTest::newRow("text trimmed, inner line break kept")
        << q + u"\n\t  Первая строка\n  вторая  \r\n  <ANSWER>  А  </ANSWER></QUESTION>"_s
        << uR"(Q 1 1 1 "Первая строка\n  вторая" ["А"] 0 "")"_s;
    QTest::newRow("text ends at the first child")
        << q + u"Начало<ANSWER>А</ANSWER>продолжение<ANSWER>Б</ANSWER>конец</QUESTION>"_s
        << uR"(Q 1 1 1 "Начало" ["А" "Б"] 0 "")"_s;
    QTest::newRow("text ends at a comment")
        << q + u"Текст<!-- заметка -->ещё<ANSWER>А</ANSWER></QUESTION>"_s
        << uR"(Q 1 1 1 "Текст" ["А"] 0 "")"_s;
    QTest::newRow("entities in texts stay as written")
        << q + u"A &amp; B &lt;&#1040;&gt;<ANSWER>&quot;да&quot;</ANSWER><COMMENT>&apos;</COMMENT></QUESTION>"_s
        << uR"(Q 1 1 1 "A &amp; B &lt;&#1040;&gt;" ["&quot;да&quot;"] 0 "&apos;")"_s;
    QTest::newRow("CDATA section keeps < and >, trimmed")
        << q + u"<![CDATA[  если a < b > c  ]]><ANSWER><![CDATA[<да>]]></ANSWER></QUESTION>"_s
        << uR"(Q 1 1 1 "если a < b > c" ["<да>"] 0 "")"_s;
    // The section replaces what was collected before it and also closes the text, so neither the
    // data in front nor the data behind it is kept.
    QTest::newRow("data before a CDATA section is dropped")
        << q + u"лишнее<![CDATA[Текст]]>хвост<ANSWER>А</ANSWER></QUESTION>"_s
        << uR"(Q 1 1 1 "Текст" ["А"] 0 "")"_s;
    QTest::newRow("CDATA section after a comment is no text")
        << q + u"Текст<!--x--><![CDATA[другой]]><ANSWER>А</ANSWER></QUESTION>"_s
        << uR"(Q 1 1 1 "Текст" ["А"] 0 "")"_s;
    QTest::newRow("CDATA section after the first child is no text")
        << q + u"<ANSWER>А</ANSWER><![CDATA[Текст]]></QUESTION>"_s
        << uR"(Q 1 1 1 "" ["А"] 0 "")"_s;
    // A self-closing answer still takes a place in the list. The second one is marked, so the
    // marked index is 1 although both texts are empty.
    QTest::newRow("empty elements")
        << q + u"<ANSWER/><ANSWER correct=\"yes\"/><COMMENT/></QUESTION>"_s
        << uR"(Q 1 1 1 "" ["" ""] 1 "")"_s;
    // The three questions mark their first, second and third answer and so expect 0, 1 and 2. The
    // first alone would prove little, because 0 is also the result when nothing is marked.
    QTest::newRow("correct in any letter case")
        << q + u"<ANSWER correct=\"yes\">А</ANSWER><ANSWER>Б</ANSWER></QUESTION>"_s
               u"<QUESTION id=\"2\" cat=\"1\" card=\"1\"><ANSWER/><ANSWER correct=\"Yes\">Б</ANSWER></QUESTION>"
               u"<QUESTION id=\"3\" cat=\"1\" card=\"1\"><ANSWER/><ANSWER/><ANSWER correct='yEs'>В</ANSWER></QUESTION>"
        << Lines({uR"(Q 1 1 1 "" ["А" "Б"] 0 "")"_s, uR"(Q 2 1 1 "" ["" "Б"] 1 "")"_s,
                  uR"(Q 3 1 1 "" ["" "" "В"] 2 "")"_s});
    // Ten answers, none marked, so the index stays 0. The value is compared without trimming, and
    // the last one only looks like YES: its middle letter is Cyrillic. Retyping it in Latin
    // letters would mark index 9 and fail the row.
    QTest::newRow("values other than YES do not mark")
        << q + u"<ANSWER/><ANSWER correct=\" YES\"/><ANSWER correct=\"YES \"/><ANSWER correct=\"Y\"/>"
               u"<ANSWER correct=\"ДА\"/><ANSWER correct=\"\"/><ANSWER CORRECT=\"YES\"/><ANSWER correct=\"YESS\"/>"
               u"<ANSWER correct=\"true\"/><ANSWER correct=\"YЕS\"/></QUESTION>"_s
        << uR"(Q 1 1 1 "" ["" "" "" "" "" "" "" "" "" ""] 0 "")"_s;
    QTest::newRow("nothing marked: the first")
        << q + u"<ANSWER>А</ANSWER><ANSWER>Б</ANSWER></QUESTION>"_s
        << uR"(Q 1 1 1 "" ["А" "Б"] 0 "")"_s;
    // The later mark overwrites the earlier one: index 1 is set first, then 2, and the unmarked
    // fourth answer leaves it at 2.
    QTest::newRow("two marked: the later")
        << q + u"<ANSWER>А</ANSWER><ANSWER correct=\"YES\">Б</ANSWER><ANSWER correct=\"YES\">В</ANSWER><ANSWER>Г</ANSWER></QUESTION>"_s
        << uR"(Q 1 1 1 "" ["А" "Б" "В" "Г"] 2 "")"_s;
    // The first answer is marked by its first value, and the second answer's first value is NO. If
    // the last duplicate won instead, the second answer would be marked and the result would be 1.
    QTest::newRow("first of a duplicate attribute wins")
        << q + u"<ANSWER correct=\"YES\" correct=\"NO\">А</ANSWER><ANSWER correct=\"NO\" correct=\"YES\">Б</ANSWER></QUESTION>"_s
        << uR"(Q 1 1 1 "" ["А" "Б"] 0 "")"_s;
    QTest::newRow("no answers and no comment")
        << q + u"Только текст</QUESTION>"_s
        << uR"(Q 1 1 1 "Только текст" [] 0 "")"_s;
    QTest::newRow("a later comment replaces an earlier one")
        << q + u"<ANSWER>А</ANSWER><COMMENT>первое</COMMENT><COMMENT>второе</COMMENT></QUESTION>"_s
        << uR"(Q 1 1 1 "" ["А"] 0 "второе")"_s;
    // An element inside an answer ends that answer's text just as a child ends the question's
    // text, and neither the processing instruction nor the comments take an answer's place.
    QTest::newRow("other children and comments between answers are skipped")
        << q + u"Т<!--a--><!--b--><ANSWER>А</ANSWER><?pi x?><ANSWER>Б<IMG src=\"x\"/></ANSWER></QUESTION>"_s
        << uR"(Q 1 1 1 "Т" ["А" "Б"] 0 "")"_s;
    QTest::newRow("single quotes, any order, other separators")
        << u"<QUESTION\tcard='1'\r\ncat=\"1\"\n\tid='1'  extra=\"x\" >Т<ANSWER\ncorrect='YES'>А</ANSWER></QUESTION>"_s
        << uR"(Q 1 1 1 "Т" ["А"] 0 "")"_s;
    // Blanks are accepted before the equals sign but not after it; the row "blank after =" in the
    // integer table shows the other side.
    QTest::newRow("blanks before = and in end tags")
        << u"<QUESTION id =\"1\" cat\t=\"1\" card=\"1\">Т<ANSWER>А</ANSWER ></QUESTION\n>"_s
        << uR"(Q 1 1 1 "Т" ["А"] 0 "")"_s;
    QTest::newRow("quote of the other kind in a value")
        << q + u"<ANSWER correct='\"'>А</ANSWER></QUESTION>"_s
        << uR"(Q 1 1 1 "" ["А"] 0 "")"_s;
}

void TestBank::questionContent()
{
    QFETCH(QString, questions);
    QFETCH(QString, expected);
    TExamBank bank;
    QCOMPARE(Load(bank, WithOneCategoryAndCard(questions)), QString());
    // Only the question lines are compared, which keeps the rows short; that the questions were
    // filed without contradiction is left to Inconsistency.
    QStringList lines;
    for (const TQuestion &q : bank.Questions)
        lines << QuestionLine(q);
    QCOMPARE(lines.join(u'\n'), expected);
    QVERIFY2(Inconsistency(bank).isEmpty(), qPrintable(Inconsistency(bank)));
}

void TestBank::document_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<QString>("dump");

    // A complete small bank whose surroundings vary from row to row. Rows that must not change the
    // result expect "loaded", rows that must yield nothing expect "empty".
    const QString lists = u"<CATEGORIESLIST><CATEGORY id=\"1\">Кат</CATEGORY></CATEGORIESLIST>"
                          u"<CARDSLIST><CARD id=\"1\">Бил</CARD></CARDSLIST>"
                          u"<QUESTIONSLIST><QUESTION id=\"1\" cat=\"1\" card=\"1\">В</QUESTION></QUESTIONSLIST>"_s;
    const QString loaded = Lines({u"counts 1 1 1"_s, uR"(Q 1 1 1 "В" [] 0 "")"_s, kCategoryAndCard});
    const QString empty = u"counts 0 0 0"_s;

    QTest::newRow("text before the first < ignored") << u"мусор > & \"\n<E>"_s + lists + u"</E>"_s << loaded;
    QTest::newRow("XML declaration") << u"<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<E>"_s + lists + u"</E>"_s << loaded;
    QTest::newRow("root name free") << u"<bank-data version=\"2\">"_s + lists + u"</bank-data>"_s << loaded;
    // toLower also lowers the Cyrillic texts inside the elements, so the expected texts are
    // written in small letters here and "loaded" cannot be reused.
    QTest::newRow("lower-case list names") << u"<E>"_s + lists.toLower() + u"</E>"_s
                                           << Lines({u"counts 1 1 1"_s, uR"(Q 1 1 1 "в" [] 0 "")"_s,
                                                     u"C 1 \"кат\" [0]\nK 1 \"бил\" [0]"_s});
    QTest::newRow("comments, a processing instruction and a doctype before the root")
        << u"<!-- a --><!-- b --><?style x?><!DOCTYPE E [<!ELEMENT E ANY>]>\n<!-- c --><E>"_s + lists + u"</E>"_s << loaded;
    // Reading stops at the root's end tag, so the second question list is not seen and the
    // malformed rest is no error.
    QTest::newRow("everything after the root ignored")
        << u"<E>"_s + lists + u"</E><QUESTIONSLIST><QUESTION id=\"2\"/></QUESTIONSLIST></x> <<"_s << loaded;
    // The lists may come in any order, so questions cannot be filed while they are being read:
    // here neither group exists yet when the question is stored.
    QTest::newRow("questions before categories and cards")
        << u"<E><QUESTIONSLIST><QUESTION id=\"1\" cat=\"1\" card=\"1\">В</QUESTION></QUESTIONSLIST>"
           u"<CARDSLIST><CARD id=\"1\">Бил</CARD></CARDSLIST>"
           u"<CATEGORIESLIST><CATEGORY id=\"1\">Кат</CATEGORY></CATEGORIESLIST></E>"_s
        << loaded;
    QTest::newRow("without CARDSLIST")
        << u"<E><CATEGORIESLIST><CATEGORY id=\"1\">Кат</CATEGORY></CATEGORIESLIST>"
           u"<QUESTIONSLIST><QUESTION id=\"1\" cat=\"1\" card=\"1\">В</QUESTION></QUESTIONSLIST></E>"_s
        << Lines({u"counts 1 1 0"_s, uR"(Q 1 1 1 "В" [] 0 "")"_s, u"C 1 \"Кат\" [0]"_s});
    QTest::newRow("empty lists")
        << u"<E><CATEGORIESLIST/><CARDSLIST></CARDSLIST><QUESTIONSLIST>\n</QUESTIONSLIST></E>"_s << empty;
    // A question list counts only as a direct child of the root. The one inside INFO would
    // otherwise add a question.
    QTest::newRow("other root children skipped, lists below them not read")
        << u"<E><INFO>О банке<QUESTIONSLIST><QUESTION id=\"1\" cat=\"1\" card=\"1\"/></QUESTIONSLIST></INFO>"_s
               + lists + u"<EXTRA/></E>"_s
        << loaded;
    // The foreign child keeps a zeroed entry so that positions still match numbers. NOTE takes
    // position 0, so the question with id 2 is at position 1 and counts as question 2; its cat 2
    // means the second entry, whose list becomes [1]. Dropping foreign children would shift the
    // later entries.
    QTest::newRow("child of another name counts and stays zeroed")
        << u"<E><CATEGORIESLIST><GROUP id=\"5\">Г</GROUP><CATEGORY id=\"2\">Кат</CATEGORY></CATEGORIESLIST>"
           u"<CARDSLIST><CARD id=\"1\">Бил</CARD><!-- не элемент --><CARD_X id=\"9\"/></CARDSLIST>"
           u"<QUESTIONSLIST><NOTE id=\"1\" cat=\"1\" card=\"1\">Н<ANSWER>А</ANSWER></NOTE>"
           u"<QUESTION id=\"2\" cat=\"2\" card=\"1\">В</QUESTION></QUESTIONSLIST></E>"_s
        << Lines({u"counts 2 2 2"_s, uR"(Q 0 0 0 "" [] 0 "")"_s, uR"(Q 2 2 1 "В" [] 0 "")"_s,
                  uR"(C 0 "" [])"_s, uR"(C 2 "Кат" [1])"_s, uR"(K 1 "Бил" [1])"_s, uR"(K 0 "" [])"_s});
    // Each list has one entry, so only number 1 is valid. Question 4 is at position 3 and reaches
    // just the card, question 5 at position 4 just the category. The extreme numbers matter
    // because subtracting one from the smallest 32-bit value would overflow.
    QTest::newRow("category or card number out of range: filed nowhere")
        << u"<E><CATEGORIESLIST><CATEGORY id=\"1\">Кат</CATEGORY></CATEGORIESLIST>"
           u"<CARDSLIST><CARD id=\"1\">Бил</CARD></CARDSLIST><QUESTIONSLIST>"
           u"<QUESTION id=\"1\" cat=\"0\" card=\"2\"/><QUESTION id=\"2\" cat=\"-1\" card=\"-2147483648\"/>"
           u"<QUESTION id=\"3\" cat=\"2\" card=\"0\"/><QUESTION id=\"4\" cat=\"2147483647\" card=\"1\"/>"
           u"<QUESTION id=\"5\" cat=\"1\" card=\"2147483647\"/></QUESTIONSLIST></E>"_s
        << Lines({u"counts 5 1 1"_s, uR"(Q 1 0 2 "" [] 0 "")"_s, uR"(Q 2 -1 -2147483648 "" [] 0 "")"_s,
                  uR"(Q 3 2 0 "" [] 0 "")"_s, uR"(Q 4 2147483647 1 "" [] 0 "")"_s,
                  uR"(Q 5 1 2147483647 "" [] 0 "")"_s, uR"(C 1 "Кат" [4])"_s, uR"(K 1 "Бил" [3])"_s});
    // From here on the rows have no usable root. That is not an error: nothing is raised and the
    // bank is empty.
    QTest::newRow("empty text") << QString() << empty;
    QTest::newRow("no < at all") << u"просто текст > без разметки"_s << empty;
    QTest::newRow("declaration without ?>") << u"<?xml version=\"1.0\"><E>"_s + lists + u"</E>"_s << empty;
    QTest::newRow("declaration only") << u"<?xml version=\"1.0\"?>\n"_s << empty;
    QTest::newRow("unclosed comment before the root") << u"<!-- <E>"_s + lists + u"</E>"_s << empty;
    // An end tag where the root should start ends the reading, so the proper root right after it
    // is not reached.
    QTest::newRow("end tag before the root") << u"</E><E>"_s + lists + u"</E>"_s << empty;
}

void TestBank::document()
{
    LoadsCleanlyTo();
}

void TestBank::syntaxErrorKeepsWhatWasRead_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<QString>("dump");

    // Stops inside the open question list after one complete question, so each row can break off
    // at a chosen place in the second one. The first question must come through untouched each
    // time.
    const QString head = u"<E><CATEGORIESLIST><CATEGORY id=\"1\">Кат</CATEGORY></CATEGORIESLIST>"
                         u"<CARDSLIST><CARD id=\"1\">Бил</CARD></CARDSLIST><QUESTIONSLIST>"
                         u"<QUESTION id=\"1\" cat=\"1\" card=\"1\">Первый<ANSWER correct=\"YES\">А</ANSWER></QUESTION>"_s;
    const QString first = uR"(Q 1 1 1 "Первый" ["А"] 0 "")"_s;
    const QString second = u"<QUESTION id=\"2\" cat=\"1\" card=\"1\">"_s;
    // Both groups list the second question as well: an element counts as read once its start tag
    // is there, and questions are filed even after the reading was cut short.
    const QString filed = u"C 1 \"Кат\" [0 1]\nK 1 \"Бил\" [0 1]"_s;

    QTest::newRow("cut in a question's text")
        << head + second + u"Второй вопр"_s
        << Lines({u"counts 2 1 1"_s, first, uR"(Q 2 1 1 "Второй вопр" [] 0 "")"_s, filed});
    // The cut answer is kept, trimmed at its end like a complete one, and its mark counts, so the
    // index is 1.
    QTest::newRow("cut in an answer's text")
        << head + second + u"Второй<ANSWER>Б</ANSWER><ANSWER correct=\"yes\">В и "_s
        << Lines({u"counts 2 1 1"_s, first, uR"(Q 2 1 1 "Второй" ["Б" "В и"] 1 "")"_s, filed});
    // The text ends before the start tag does, so the second question leaves no entry at all and
    // the groups list only position 0.
    QTest::newRow("cut in a start tag: the element is not there")
        << head + u"<QUESTION id=\"2\" cat=\"1\" card=\"1\""_s
        << Lines({u"counts 1 1 1"_s, first, kCategoryAndCard});
    QTest::newRow("cut in an end tag")
        << head + second + u"Второй<ANSWER>Б</ANSWER"_s
        << Lines({u"counts 2 1 1"_s, first, uR"(Q 2 1 1 "Второй" ["Б"] 0 "")"_s, filed});
    // An end tag must repeat the start tag's letter case, although element names are otherwise
    // matched in any case. The mismatch stops the reading, so the next answer and the third
    // question are missing.
    QTest::newRow("end tag in another letter case")
        << head + second + u"Второй<ANSWER>Б</answer><ANSWER>В</ANSWER></QUESTION>"
                           u"<QUESTION id=\"3\" cat=\"1\" card=\"1\"/>"_s
        << Lines({u"counts 2 1 1"_s, first, uR"(Q 2 1 1 "Второй" ["Б"] 0 "")"_s, filed});
    QTest::newRow("end tag of another element")
        << head + second + u"Второй<ANSWER>Б</QUESTION></ANSWER>"_s
        << Lines({u"counts 2 1 1"_s, first, uR"(Q 2 1 1 "Второй" ["Б"] 0 "")"_s, filed});
    // The three numbers stand before the faulty attribute and are kept, but the text and the
    // answer behind the tag are not read. Were the fault ahead of a needed attribute, that
    // attribute would count as missing and raise an error.
    QTest::newRow("bad attribute after those read")
        << head + u"<QUESTION id=\"2\" cat=\"1\" card=\"1\" note=x>Второй<ANSWER>Б</ANSWER></QUESTION>"_s
        << Lines({u"counts 2 1 1"_s, first, uR"(Q 2 1 1 "" [] 0 "")"_s, filed});
    QTest::newRow("slash inside a start tag")
        << head + u"<QUESTION id=\"2\" cat=\"1\" card=\"1\" / >Второй</QUESTION>"_s
        << Lines({u"counts 2 1 1"_s, first, uR"(Q 2 1 1 "" [] 0 "")"_s, filed});
    QTest::newRow("unclosed comment")
        << head + second + u"Второй<!-- <ANSWER>Б</ANSWER></QUESTION>"_s
        << Lines({u"counts 2 1 1"_s, first, uR"(Q 2 1 1 "Второй" [] 0 "")"_s, filed});
    QTest::newRow("unclosed CDATA section as text")
        << head + second + u"Второй<![CDATA[Б</QUESTION>"_s
        << Lines({u"counts 2 1 1"_s, first, uR"(Q 2 1 1 "Второй" [] 0 "")"_s, filed});
    QTest::newRow("doctype inside the root")
        << head + second + u"Второй<!DOCTYPE x><ANSWER>Б</ANSWER></QUESTION>"_s
        << Lines({u"counts 2 1 1"_s, first, uR"(Q 2 1 1 "Второй" [] 0 "")"_s, filed});
    QTest::newRow("tag without a name")
        << head + second + u"Второй< ANSWER>Б</ANSWER></QUESTION>"_s
        << Lines({u"counts 2 1 1"_s, first, uR"(Q 2 1 1 "Второй" [] 0 "")"_s, filed});
    // The second category keeps its id but has no name, the third has no entry, and the card list
    // is not reached. The question therefore names card 1 in a bank with no cards and is filed by
    // its category only.
    QTest::newRow("later lists unread")
        << u"<E><QUESTIONSLIST><QUESTION id=\"1\" cat=\"1\" card=\"1\">В</QUESTION></QUESTIONSLIST>"
           u"<CATEGORIESLIST><CATEGORY id=\"1\">Кат</CATEGORY><CATEGORY id=\"2\" name=>Вторая</CATEGORY>"
           u"<CATEGORY id=\"3\">Третья</CATEGORY></CATEGORIESLIST><CARDSLIST><CARD id=\"1\"/></CARDSLIST></E>"_s
        << Lines({u"counts 1 2 0"_s, uR"(Q 1 1 1 "В" [] 0 "")"_s, uR"(C 1 "Кат" [0])"_s, uR"(C 2 "" [])"_s});
}

void TestBank::syntaxErrorKeepsWhatWasRead()
{
    LoadsCleanlyTo();
}

void TestBank::integerValues_data()
{
    QTest::addColumn<QString>("attributes"); // as written in <CATEGORY ...>
    QTest::addColumn<QString>("message");    // empty when the value is accepted
    QTest::addColumn<int>("value");

    // An accepted value expects no message and the given number.
    const auto accepted = [](const char *name, const QString &attributes, int value) {
        QTest::newRow(name) << attributes << QString() << value;
    };
    // A refused value expects the message and 0, since the entry's Id is left as it was created.
    // The last argument is the value as the message must show it, which differs from the
    // attribute's spelling where entities are replaced.
    const auto refused = [](const char *name, const QString &attributes, const QString &value) {
        QTest::newRow(name) << attributes << Message(value) << 0;
    };
    accepted("digits", u"id=\"42\""_s, 42);
    accepted("plus sign", u"id=\"+7\""_s, 7);
    accepted("minus sign", u"id=\"-12\""_s, -12);
    accepted("minus zero", u"id=\"-0\""_s, 0);
    accepted("leading zeros", u"id=\"0007\""_s, 7);
    accepted("largest", u"id=\"2147483647\""_s, std::numeric_limits<qint32>::max());
    accepted("smallest", u"id=\"-2147483648\""_s, std::numeric_limits<qint32>::min());
    // The limit applies to the number and not to its length: 36 digits pass because the leading
    // zeros add nothing.
    accepted("many leading zeros", u"id=\"000000000000000000000000002147483647\""_s, std::numeric_limits<qint32>::max());
    accepted("single quotes", u"id='5'"_s, 5);
    accepted("first of two wins", u"id=\"1\" id=\"x\""_s, 1);
    refused("first of two wins, bad", u"id=\"x\" id=\"1\""_s, u"x"_s);
    // This row and the next pin both ends of the 32-bit range: one step beyond either end is
    // refused and not wrapped.
    refused("one past the largest", u"id=\"2147483648\""_s, u"2147483648"_s);
    refused("one below the smallest", u"id=\"-2147483649\""_s, u"-2147483649"_s);
    // Too long even for a 64-bit intermediate, so a parser that widens first and checks the 32-bit
    // range afterwards must notice the overflow as well.
    refused("past 64 bits", u"id=\"99999999999999999999999\""_s, u"99999999999999999999999"_s);
    refused("empty", u"id=\"\""_s, QString());
    refused("missing", u"name=\"1\""_s, QString());
    refused("name in capitals", u"ID=\"1\""_s, QString());
    refused("word", u"id=\"один\""_s, u"один"_s);
    refused("leading blank", u"id=\" 1\""_s, u" 1"_s);
    refused("trailing blank", u"id=\"1 \""_s, u"1 "_s);
    refused("hexadecimal", u"id=\"0x1A\""_s, u"0x1A"_s);
    refused("dollar hexadecimal", u"id=\"$1A\""_s, u"$1A"_s);
    refused("fraction", u"id=\"1.0\""_s, u"1.0"_s);
    refused("exponent", u"id=\"1e3\""_s, u"1e3"_s);
    refused("sign alone", u"id=\"-\""_s, u"-"_s);
    refused("two signs", u"id=\"+-1\""_s, u"+-1"_s);
    // Numeric character references are not replaced, so the value keeps its ampersand and is no
    // number, although the reference would stand for a digit.
    refused("character reference stays", u"id=\"&#49;\""_s, u"&#49;"_s);
    refused("entities replaced", u"id=\"&lt;1&gt;\""_s, u"<1>"_s);
    // Fixes the order of replacement. The lt entity is handled while the text still begins with
    // the amp entity and does not match; replacing amp afterwards yields a new lt entity, which
    // stays. Doing amp first would end in a bare less-than sign.
    refused("entities replaced in their order, &amp; after &lt;", u"id=\"&amp;lt;\""_s, u"&lt;"_s);
    // The opposite case: amp is replaced before quot and apos, so the entities it uncovers are
    // replaced in turn and the value ends as a double quote followed by a single one.
    refused("entities replaced in their order, &amp; before &quot;", u"id=\"&amp;quot;&amp;apos;\""_s, u"\"'"_s);
    refused("quote entities", u"id=\"&quot;1&apos;\""_s, u"\"1'"_s);
    // In this row and the two after it the attribute cannot be read, so the value counts as
    // missing and the message shows an empty one. The category still has its entry.
    refused("value without quotes", u"id=1"_s, QString());
    refused("blank after =", u"id= \"1\""_s, QString());
    refused("value not closed", u"id=\"1"_s, QString());
}

void TestBank::integerValues()
{
    QFETCH(QString, attributes);
    QFETCH(QString, message);
    QFETCH(int, value);
    TExamBank bank;
    const QString raised = Load(bank, TestUtil::Cp1251(u"<E><CATEGORIESLIST><CATEGORY "_s + attributes
                                                       + u">Кат</CATEGORY></CATEGORIESLIST></E>"_s));
    QCOMPARE(raised, message);
    // The entry exists even when its number is refused. The number is converted before the name is
    // stored, so a refusal leaves Id 0 and an empty name.
    QCOMPARE(bank.Categories.size(), 1);
    QCOMPARE(bank.Categories[0].Id, value);
    QCOMPARE(bank.Categories[0].Name, message.isEmpty() ? u"Кат"_s : QString());
}

void TestBank::conversionErrorLeavesPartialBank_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("dump");

    const QString categories = u"<CATEGORIESLIST><CATEGORY id=\"1\">Кат</CATEGORY></CATEGORIESLIST>"_s;
    const QString cards = u"<CARDSLIST><CARD id=\"1\">Бил</CARD></CARDSLIST>"_s;
    // Builds a list of four children when a second question is given and of three when the
    // argument is empty. NOTE and the last question stand behind the place of the error, to show
    // what happens to entries that are not reached.
    const auto questions = [](const QString &second) {
        return u"<QUESTIONSLIST><QUESTION id=\"1\" cat=\"1\" card=\"1\">В1<ANSWER correct=\"YES\">О1</ANSWER>"
               u"<COMMENT>П1</COMMENT></QUESTION>"_s
            + second + u"<NOTE/><QUESTION id=\"4\" cat=\"1\" card=\"1\">В4</QUESTION></QUESTIONSLIST>"_s;
    };
    const QString first = uR"(Q 1 1 1 "В1" ["О1"] 0 "П1")"_s;
    const QString zeroed = uR"(Q 0 0 0 "" [] 0 "")"_s;
    const QString category = uR"(C 1 "Кат" [])"_s;

    // The whole list has its four entries before the first value is converted, so those behind the
    // error are present but zeroed. The card list comes later and is not read, hence 0 cards, and
    // the category's list is empty because an error prevents the filing of the first question too.
    QTest::newRow("bad id: cat and card not looked at")
        << u"<E>"_s + categories + questions(u"<QUESTION id=\"два\" cat=\"x\" card=\"y\">В2</QUESTION>"_s) + cards + u"</E>"_s
        << Message(u"два"_s) << Lines({u"counts 4 1 0"_s, first, zeroed, zeroed, zeroed, category});
    QTest::newRow("bad cat: id kept")
        << u"<E>"_s + categories + questions(u"<QUESTION id=\"2\" cat=\"\" card=\"y\">В2</QUESTION>"_s) + cards + u"</E>"_s
        << Message(QString()) << Lines({u"counts 4 1 0"_s, first, uR"(Q 2 0 0 "" [] 0 "")"_s, zeroed, zeroed, category});
    // The three numbers are converted in the order id, cat, card and stored one by one, so 2 and 1
    // stay. Text and answers come after them and are not reached.
    QTest::newRow("bad card: id and cat kept, no text")
        << u"<E>"_s + categories + questions(u"<QUESTION id=\"2\" cat=\"1\" card=\"1 \">В2<ANSWER>О</ANSWER></QUESTION>"_s) + cards + u"</E>"_s
        << Message(u"1 "_s) << Lines({u"counts 4 1 0"_s, first, uR"(Q 2 1 0 "" [] 0 "")"_s, zeroed, zeroed, category});
    // A value without quotes is a syntax error, which ends the list at this question: 2 entries
    // here against 4 in the rows above. The card then counts as missing, and that is what raises
    // the error.
    QTest::newRow("missing card after a bad attribute")
        << u"<E>"_s + categories + questions(u"<QUESTION id=\"2\" cat=\"1\" card=1>В2</QUESTION>"_s) + cards + u"</E>"_s
        << Message(QString()) << Lines({u"counts 2 1 0"_s, first, uR"(Q 2 1 0 "" [] 0 "")"_s, category});
    // The questions were read completely before the error, NOTE as a zeroed entry. Of the three
    // categories the first is filled, the second failed on its number and the third was not
    // reached.
    QTest::newRow("bad category after the questions")
        << u"<E>"_s + questions(QString()) + u"<CATEGORIESLIST><CATEGORY id=\"1\">А</CATEGORY><CATEGORY id=\"2x\">Б</CATEGORY>"
                                             u"<CATEGORY id=\"3\">В</CATEGORY></CATEGORIESLIST>"_s + cards + u"</E>"_s
        << Message(u"2x"_s)
        << Lines({u"counts 3 3 0"_s, first, zeroed, uR"(Q 4 1 1 "В4" [] 0 "")"_s, uR"(C 1 "А" [])"_s, uR"(C 0 "" [])"_s,
                  uR"(C 0 "" [])"_s});
    QTest::newRow("bad card in the last list")
        << u"<E>"_s + categories + questions(QString()) + u"<CARDSLIST><CARD id=\"1\">Б1</CARD><CARD>Б2</CARD></CARDSLIST></E>"_s
        << Message(QString())
        << Lines({u"counts 3 1 2"_s, first, zeroed, uR"(Q 4 1 1 "В4" [] 0 "")"_s, category, uR"(K 1 "Б1" [])"_s,
                  uR"(K 0 "" [])"_s});
}

void TestBank::conversionErrorLeavesPartialBank()
{
    QFETCH(QString, xml);
    QFETCH(QString, message);
    QFETCH(QString, dump);
    TExamBank bank;
    // Inconsistency is not called here; the dumps themselves show the group lists empty after an
    // error.
    QCOMPARE(Load(bank, TestUtil::Cp1251(xml)), message);
    QCOMPARE(Dump(bank), dump);
}

void TestBank::filesBreakingTheBankRules_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<QString>("dump");

    // Two categories and one card, so a question filed under the wrong category shows in the dump
    // as a position in the other list.
    const QString lists = u"<CATEGORIESLIST><CATEGORY id=\"1\">К1</CATEGORY><CATEGORY id=\"2\">К2</CATEGORY></CATEGORIESLIST>"
                          u"<CARDSLIST><CARD id=\"1\">Б1</CARD></CARDSLIST>"_s;
    const auto file = [&](const QString &questions) {
        return u"<E>"_s + lists + u"<QUESTIONSLIST>"_s + questions + u"</QUESTIONSLIST></E>"_s;
    };

    // Only a question whose id is its own number is filed.
    QTest::newRow("ids outside the list")
        << file(u"<QUESTION id=\"0\" cat=\"1\" card=\"1\"/><QUESTION id=\"3\" cat=\"2\" card=\"1\"/>"
                u"<QUESTION id=\"-1\" cat=\"1\" card=\"1\"/>"_s)
        << Lines({u"counts 3 2 1"_s, uR"(Q 0 1 1 "" [] 0 "")"_s, uR"(Q 3 2 1 "" [] 0 "")"_s, uR"(Q -1 1 1 "" [] 0 "")"_s,
                  uR"(C 1 "К1" [])"_s, uR"(C 2 "К2" [])"_s, uR"(K 1 "Б1" [])"_s});
    // Only the third question is filed, at position 2. The two extreme ids must neither overflow
    // when compared with a position nor be used as an index.
    QTest::newRow("extreme ids")
        << file(u"<QUESTION id=\"-2147483648\" cat=\"1\" card=\"1\"/><QUESTION id=\"2147483647\" cat=\"1\" card=\"1\"/>"
                u"<QUESTION id=\"3\" cat=\"1\" card=\"1\"/>"_s)
        << Lines({u"counts 3 2 1"_s, uR"(Q -2147483648 1 1 "" [] 0 "")"_s, uR"(Q 2147483647 1 1 "" [] 0 "")"_s,
                  uR"(Q 3 1 1 "" [] 0 "")"_s, uR"(C 1 "К1" [2])"_s, uR"(C 2 "К2" [])"_s, uR"(K 1 "Б1" [2])"_s});
    // Both ids exist in the list, but neither stands at its own place: id 2 is at position 0 and
    // id 1 at position 1. Neither is moved, and neither is filed.
    QTest::newRow("ids swapped")
        << file(u"<QUESTION id=\"2\" cat=\"1\" card=\"1\"/><QUESTION id=\"1\" cat=\"2\" card=\"1\"/>"_s)
        << Lines({u"counts 2 2 1"_s, uR"(Q 2 1 1 "" [] 0 "")"_s, uR"(Q 1 2 1 "" [] 0 "")"_s,
                  uR"(C 1 "К1" [])"_s, uR"(C 2 "К2" [])"_s, uR"(K 1 "Б1" [])"_s});
    // The first question with id 1 is at position 0 and is filed; its twin at position 1 would
    // need id 2. The third is at position 2 with id 3, so the card lists [0 2].
    QTest::newRow("an id twice")
        << file(u"<QUESTION id=\"1\" cat=\"1\" card=\"1\"/><QUESTION id=\"1\" cat=\"1\" card=\"1\"/>"
                u"<QUESTION id=\"3\" cat=\"2\" card=\"1\"/>"_s)
        << Lines({u"counts 3 2 1"_s, uR"(Q 1 1 1 "" [] 0 "")"_s, uR"(Q 1 1 1 "" [] 0 "")"_s, uR"(Q 3 2 1 "" [] 0 "")"_s,
                  uR"(C 1 "К1" [0])"_s, uR"(C 2 "К2" [2])"_s, uR"(K 1 "Б1" [0 2])"_s});
    // Answers are stored one after the other whatever stands between them.
    QTest::newRow("answer after the comment")
        << file(u"<QUESTION id=\"1\" cat=\"1\" card=\"1\">В<COMMENT>П</COMMENT><ANSWER correct=\"YES\">А</ANSWER>"
                u"<ANSWER>Б</ANSWER></QUESTION>"_s)
        << Lines({u"counts 1 2 1"_s, uR"(Q 1 1 1 "В" ["А" "Б"] 0 "П")"_s, uR"(C 1 "К1" [0])"_s, uR"(C 2 "К2" [])"_s,
                  uR"(K 1 "Б1" [0])"_s});
    // The marked answer is the second ANSWER but a much later child. The index counts answers only
    // and is therefore 1.
    QTest::newRow("answers after other children")
        << file(u"<QUESTION id=\"1\" cat=\"1\" card=\"1\">В<IMG/><COMMENT>П</COMMENT><X/><ANSWER>А</ANSWER><X/><X/>"
                u"<ANSWER correct=\"YES\">Б</ANSWER><X/></QUESTION>"_s)
        << Lines({u"counts 1 2 1"_s, uR"(Q 1 1 1 "В" ["А" "Б"] 1 "П")"_s, uR"(C 1 "К1" [0])"_s, uR"(C 2 "К2" [])"_s,
                  uR"(K 1 "Б1" [0])"_s});
    // The later list replaces the earlier one whole. Its first child is NOTE, so position 0 must
    // be zeroed and keep nothing of the old text, answer or comment, and the count falls from
    // three to two. Filing uses the three later categories.
    QTest::newRow("a list twice: the later one counts")
        << u"<E><QUESTIONSLIST><QUESTION id=\"1\" cat=\"1\" card=\"1\">Старый<ANSWER>А</ANSWER><COMMENT>П</COMMENT></QUESTION>"
           u"<QUESTION id=\"2\" cat=\"1\" card=\"1\"/><QUESTION id=\"3\" cat=\"1\" card=\"1\"/></QUESTIONSLIST>"_s
               + lists +
           u"<QUESTIONSLIST><NOTE/><QUESTION id=\"2\" cat=\"2\" card=\"1\">Новый</QUESTION></QUESTIONSLIST>"
           u"<CATEGORIESLIST><CATEGORY id=\"1\">Н1</CATEGORY><CATEGORY id=\"2\">Н2</CATEGORY><CATEGORY id=\"3\">Н3</CATEGORY>"
           u"</CATEGORIESLIST></E>"_s
        << Lines({u"counts 2 3 1"_s, uR"(Q 0 0 0 "" [] 0 "")"_s, uR"(Q 2 2 1 "Новый" [] 0 "")"_s,
                  uR"(C 1 "Н1" [])"_s, uR"(C 2 "Н2" [1])"_s, uR"(C 3 "Н3" [])"_s, uR"(K 1 "Б1" [1])"_s});
    // Cat 1 means the first entry, which is the zeroed one made for X, so the position is listed
    // there and not by a category that carries an Id. There is no card list, so card 1 leads
    // nowhere.
    QTest::newRow("category number of a child of another name")
        << u"<E><CATEGORIESLIST><X/><CATEGORY id=\"2\">К</CATEGORY></CATEGORIESLIST>"
           u"<QUESTIONSLIST><QUESTION id=\"1\" cat=\"1\" card=\"1\"/></QUESTIONSLIST></E>"_s
        << Lines({u"counts 1 2 0"_s, uR"(Q 1 1 1 "" [] 0 "")"_s, uR"(C 0 "" [0])"_s, uR"(C 2 "К" [])"_s});
}

void TestBank::filesBreakingTheBankRules()
{
    LoadsCleanlyTo();
}

void TestBank::deepAndWideFiles_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<int>("questions");
    QTest::addColumn<QString>("firstQuestion");
    QTest::addColumn<int>("filedInCategory");

    // Used both for nesting depth and for the number of siblings, attributes and answers.
    const int n = 100000;
    const QByteArray head = "<E><CATEGORIESLIST><CATEGORY id=\"1\">C</CATEGORY></CATEGORIESLIST><QUESTIONSLIST>";
    // Left without its end tag so that rows can add children to the question; a row that needs a
    // complete question has to close it.
    const QByteArray question = "<QUESTION id=\"1\" cat=\"1\" card=\"1\">T<ANSWER>A</ANSWER>";
    const QByteArray tail = "</QUESTIONSLIST></E>";

    QTest::newRow("deep nesting inside an answer, closed")
        << head + question + "<ANSWER>B" + QByteArray("<x>").repeated(n) + QByteArray("</x>").repeated(n)
               + "</ANSWER></QUESTION>" + tail
        << 1 << uR"(Q 1 1 1 "T" ["A" "B"] 0 "")"_s << 1;
    // Ends with no end tags at all, which is a syntax error that raises nothing. The comment's
    // text was complete at its first child and stays K.
    QTest::newRow("deep nesting, never closed")
        << head + question + "<COMMENT>K" + QByteArray("<x a='1'>").repeated(n)
        << 1 << uR"(Q 1 1 1 "T" ["A"] 0 "K")"_s << 1;
    // Two entries: the closed question and the first nested list, which is a child of another
    // name. The deeper lists are not children of the outer list and add nothing.
    QTest::newRow("deep nesting of lists in the root")
        << head + question + "</QUESTION>" + QByteArray("<QUESTIONSLIST>").repeated(n)
        << 2 << uR"(Q 1 1 1 "T" ["A"] 0 "")"_s << 1;
    // Only the outermost question is a child of the list. The next one inside it ends its text at
    // T, and the remaining ones are further descendants that leave no entry.
    QTest::newRow("deep nesting of questions")
        << "<E><CATEGORIESLIST><CATEGORY id=\"1\">C</CATEGORY></CATEGORIESLIST><QUESTIONSLIST>"
               + QByteArray("<QUESTION id=\"1\" cat=\"1\" card=\"1\">T").repeated(n)
        << 1 << uR"(Q 1 1 1 "T" [] 0 "")"_s << 1;

    // The ids run from 1 to n in order, so each question is at its own number and the single
    // category lists all n of them.
    QByteArray many = head;
    for (int i = 1; i <= n; ++i)
        many += "<QUESTION id=\"" + QByteArray::number(i) + "\" cat=\"1\" card=\"1\"/>";
    QTest::newRow("many questions") << many + tail << n << uR"(Q 1 1 1 "" [] 0 "")"_s << n;

    // The shared opening already holds one unmarked answer, so there are n + 1 in all and the last
    // mark is at index n.
    QTest::newRow("many answers")
        << head + question + QByteArray("<ANSWER correct='YES'>A</ANSWER>").repeated(n) + "</QUESTION>" + tail << 1
        << uR"(Q 1 1 1 "T" [%1] %2 "")"_s.arg(QStringList(n + 1, u"\"A\""_s).join(u' ')).arg(n) << 1;
    // The first id is 1 and the first cat is 2; the 100,000 repeats and the proper cat 1 at the
    // end are ignored. Category 2 does not exist, so the only category lists nothing.
    QTest::newRow("many attributes, first wins")
        << head + "<QUESTION id=\"1\"" + QByteArray(" id=\"x\" cat=\"2\"").repeated(n) + " cat=\"1\" card=\"1\">T</QUESTION>" + tail
        << 1 << uR"(Q 1 2 1 "T" [] 0 "")"_s << 0;
    // The comments in front of the question take no place in the list, so the question stays at
    // position 0 and its id 1 fits.
    QTest::newRow("many comments and siblings")
        << head + QByteArray("<!--c-->").repeated(n) + question + QByteArray("<x/><!--c-->").repeated(n) + "</QUESTION>" + tail
        << 1 << uR"(Q 1 1 1 "T" ["A"] 0 "")"_s << 1;
    // The entities stay as written and the blank after the last one is trimmed, which is why the
    // expected text joins them with single blanks and has none at the end.
    QTest::newRow("one long text")
        << head + "<QUESTION id=\"1\" cat=\"1\" card=\"1\">T" + QByteArray("&amp; ").repeated(n) + "</QUESTION>" + tail
        << 1 << uR"(Q 1 1 1 "T%1" [] 0 "")"_s.arg(QStringList(n, u"&amp;"_s).join(u' ')) << 1;
}

// Nesting far deeper than a recursive reader's stack allows, and many siblings, attributes and
// answers, which any step that is not linear in the file would make hang.
void TestBank::deepAndWideFiles()
{
    QFETCH(QByteArray, xml);
    QFETCH(int, questions);
    QFETCH(QString, firstQuestion);
    QFETCH(int, filedInCategory);
    TExamBank bank;
    // Truncated rows are expected to load without a message too, so a message here would mean that
    // a number was refused.
    QCOMPARE(Load(bank, xml), QString());
    QCOMPARE(bank.Questions.size(), questions);
    QCOMPARE(QuestionLine(bank.Questions.at(0)), firstQuestion);
    QCOMPARE(bank.Categories.at(0).QuestionIndexes.size(), filedInCategory);
    QVERIFY2(Inconsistency(bank).isEmpty(), qPrintable(Inconsistency(bank)));
}

// The table gives for every byte what the platform's decoder gives (0x98, unassigned in the
// code page, included), one character a byte, alone and within a text.
void TestBank::decodesAsThePlatformDecoder()
{
    QByteArray all;
    for (int b = 0; b < 256; ++b) {
        const QByteArray one(1, char(b));
        // A fresh decoder for each byte keeps state left by one byte from affecting the next. The
        // validity check matters because a decoder looked up by name may be unavailable in a given
        // Qt build.
        QStringDecoder platform("windows-1251");
        QVERIFY(platform.isValid());
        const QString expected = platform.decode(one);
        // Checked on both sides before the characters are compared, as the failure text reads the
        // first character of each string. One character per byte is also what lets offsets in
        // bytes and in decoded text agree.
        QCOMPARE(expected.size(), 1);
        const QString got = DecodeWindows1251(one);
        QCOMPARE(got.size(), 1);
        QVERIFY2(got == expected, qPrintable(u"byte %1: U+%2 against U+%3"_s.arg(b, 2, 16)
                                                 .arg(got[0].unicode(), 4, 16, QChar(u'0'))
                                                 .arg(expected[0].unicode(), 4, 16, QChar(u'0'))));
        all += one;
    }
    QCOMPARE(DecodeWindows1251(all), QStringDecoder("windows-1251").decode(all));
    // Takes bytes 100 to 599 of 768, so the slice begins away from byte value 0 and runs across
    // the joins at 256 and 512.
    QCOMPARE(DecodeWindows1251(all.repeated(3).mid(100, 500)), QStringDecoder("windows-1251").decode(all.repeated(3).mid(100, 500)));
    QCOMPARE(DecodeWindows1251(QByteArray()), QString());
}

void TestBank::largeFileFromDisk_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("message");

    // Several megabytes: LoadExamData gives the bytes it has read back to the system as it goes,
    // which must change nothing in what is loaded.
    const QByteArray bank = TestUtil::BankXml(20000, 26, 1000);
    QTest::newRow("20,000 questions") << bank << QString();
    // These two positions cut the generated bank into pieces: what stands before the question
    // list, the list itself, and the closing tag of the root. The rows below depend on the
    // categories and cards standing ahead of the questions.
    const qsizetype lists = bank.indexOf("<QUESTIONSLIST>");
    const qsizetype end = bank.indexOf("</EXAMDATA>");
    // Puts the question list in front of the piece that runs from the category list up to the
    // questions, then closes the root again.
    QTest::newRow("categories and cards after the questions")
        << bank.first(bank.indexOf("<CATEGORIESLIST>")) + bank.mid(lists, end - lists)
               + bank.mid(bank.indexOf("<CATEGORIESLIST>"), lists - bank.indexOf("<CATEGORIESLIST>")) + "</EXAMDATA>\n"
        << QString();
    QByteArray late = bank;
    // Spoils one number close to the end, after nearly the whole file has been read. The message
    // shows the replaced entity followed by 1, so the generated category of question 19995 has to
    // be 1.
    late.replace("<QUESTION id=\"19995\" cat=\"", "<QUESTION id=\"19995\" cat=\"&lt;");
    QTest::newRow("no integer near the end") << late << Message(u"<1"_s);
    // Skips the 15 characters of the list's opening tag and takes 30,000 bytes, a cut that pays no
    // heed to element borders. A broken element there is a syntax error and raises nothing. The
    // first question gets id 2 and no longer matches its place.
    QTest::newRow("a second list of questions after the first")
        << bank.first(end) + "<QUESTIONSLIST>" + bank.mid(lists + 15, 30000).replace("id=\"1\"", "id=\"2\"")
               + "</QUESTIONSLIST></EXAMDATA>"
        << QString();
}

void TestBank::largeFileFromDisk()
{
    QFETCH(QByteArray, xml);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.path() + u"/examdata.xml"_s;
    QVERIFY(TestUtil::WriteFile(path, xml));

    // Declared outside the try block so that the partly filled bank can still be compared after an
    // error.
    TExamBank fromDisk;
    QString raised;
    try {
        fromDisk.LoadExamData(path);
    } catch (const TMavoError &e) {
        raised = e.message();
    }
    QCOMPARE(raised, message);
    TExamBank fromBytes;
    QCOMPARE(Load(fromBytes, xml), message);
    // Guards the comparison below, which two empty banks would pass as well.
    QVERIFY(fromDisk.Questions.size() > 100);
    // QVERIFY on the equality keeps the very long dumps out of the failure output. In the row with
    // the refused number this compares the partial banks, so both ways of loading must stop at the
    // same place.
    QVERIFY(Dump(fromDisk) == Dump(fromBytes));
    if (message.isEmpty()) {
        QVERIFY2(Inconsistency(fromDisk).isEmpty(), qPrintable(Inconsistency(fromDisk)));
        // The number of categories asked of the generator above; a change there has to be made
        // here too.
        QCOMPARE(fromDisk.Categories.size(), 26);
    }
}

void TestBank::treeAndReaderAgree_data()
{
    QTest::addColumn<QByteArray>("xml");
    // Encodes the row to bytes, the form the streaming reader takes; the test decodes the same
    // bytes to build the tree.
    const auto row = [](const char *name, const QString &xml) { QTest::newRow(name) << TestUtil::Cp1251(xml); };
    row("example", QString::fromUtf8(TestUtil::ReadFile(TestUtil::Fixture(u"bank/example.xml"_s))));
    row("everything the rules name",
        u"мусор<?xml version='1.0'?><!-- к --><?pi?><!DOCTYPE E [<!ELEMENT E ANY>]><E a='&lt;1&gt;' b=\"x\">\n"
        u"  Текст <X/><Y id = '2' >  <![CDATA[ <да> ]]> хвост<Z/></Y ><!-- <W/> --><question ID='3' id=\"4\"/>"
        u"<Q>а<![CDATA[б]]></Q></E><after/>"_s);
    // From here to the row with the wrong end tag the XML is broken or cut, so tree and reader
    // must also agree on where they stop and on how much of the last element they keep.
    row("cut in a start tag", u"<E><A id='1'>Т<B id='2'"_s);
    row("bad attribute", u"<E><A id='1' x=y>Т</A><B/></E>"_s);
    row("unclosed CDATA section", u"<E><A>Т<![CDATA[Б</A></E>"_s);
    row("no < after a text", u"<E><A>Т  "_s);
    row("end tag of another element", u"<E><A>Т</B><C/></E>"_s);
    row("no root", u"<!-- только комментарий -->"_s);
}

// The tree of a decoded text (for tools) and the element-by-element reading of the bytes (for
// the loader) are one reading: the same elements in the same order, with the same depths,
// places, names, texts and attributes.
void TestBank::treeAndReaderAgree()
{
    QFETCH(QByteArray, xml);
    QStringList fromTree;
    const TXmlDocument document(DecodeWindows1251(xml));
    // Both sides go through this one formatter, so a difference in the lines is a difference in
    // what was read. Offsets can be compared directly although one side counts characters and the
    // other bytes, because decoding gives one character per byte.
    const auto describe = [](qsizetype depth, qsizetype offset, const QString &name, const QString &text,
                             const QString &id, qsizetype idAt, const QString &a) {
        return u"%1 %2 <%3> %4 id=%5@%6 a=%7"_s.arg(depth).arg(offset).arg(name, Shown(text), Shown(id)).arg(idAt).arg(Shown(a));
    };
    // An explicit stack in place of recursion. It stays empty when there is no root, and then the
    // reader must deliver no element either.
    std::vector<std::pair<TXmlElement, qsizetype>> stack;
    if (!document.Root().IsNull())
        stack.push_back({document.Root(), 0});
    while (!stack.empty()) {
        // Copies the pair before it is popped; a reference into the stack would dangle after
        // pop_back and again when children are pushed.
        const auto [element, depth] = stack.back();
        stack.pop_back();
        fromTree << describe(depth, element.Offset(), element.Name().toString(), element.Text(),
                             element.UseAttribute(QLatin1String("id"), [](QStringView v) { return v.toString(); }),
                             element.AttributeOffset(QLatin1String("id")),
                             element.UseAttribute(QLatin1String("a"), [](QStringView v) { return v.toString(); }));
        // Children can be walked only forwards, so they are collected first and pushed in reverse.
        // With children A and B, B is pushed before A, so A and everything below it is handled
        // before B, which is the order of the reader.
        std::vector<TXmlElement> children;
        for (TXmlElement child = element.FirstChild(); !child.IsNull(); child = child.NextSibling())
            children.push_back(child);
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            stack.push_back({*it, depth + 1});
    }
    QStringList fromReader;
    TXmlReader reader(xml);
    // Next must be called before the first element can be read, and the accessors in the loop
    // refer to the element it moved to.
    while (reader.Next()) {
        const auto decoded = [](QByteArrayView v) { return DecodeWindows1251(v); };
        fromReader << describe(reader.Depth(), reader.Offset(), DecodeWindows1251(reader.Name()),
                               DecodeWindows1251(reader.Text()), reader.UseAttribute(QLatin1String("id"), decoded),
                               reader.AttributeOffset(QLatin1String("id")), reader.UseAttribute(QLatin1String("a"), decoded));
    }
    // Compared as one text, so an element that is missing, extra or out of order on either side
    // fails as well as one with other content.
    QCOMPARE(fromReader.join(u'\n'), fromTree.join(u'\n'));
}

void TestBank::sourceMap_data()
{
    QTest::addColumn<QString>("xml"); // with marks: {q}, {c}, {k} before the children of the
                                      // lists that count, {e} before the value that is no integer
    QTest::addColumn<QString>("message");

    // Holds two category marks and one card mark, so each row that uses it as its counting lists
    // expects two category offsets and one card offset before its own marks are added.
    const QString lists = u"<CATEGORIESLIST>\n {c}<CATEGORY id=\"1\">Кат</CATEGORY>{c}<CATEGORY id=\"2\"/></CATEGORIESLIST>\n"
                          u"<CARDSLIST>{k}<CARD id=\"1\">Бил</CARD></CARDSLIST>"_s;
    QTest::newRow("one line")
        << u"<E>"_s + lists + u"<QUESTIONSLIST>{q}<QUESTION id=\"1\" cat=\"1\" card=\"1\">В<ANSWER>О</ANSWER></QUESTION></QUESTIONSLIST></E>"_s
        << QString();
    QTest::newRow("Cyrillic text, a declaration and a comment before: a byte each")
        << u"мусор\r\n<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<!-- Банк «Маво» -->\n<E>"_s + lists
               + u"<QUESTIONSLIST>\n\t{q}<QUESTION id=\"1\" cat=\"1\" card=\"1\">Вопрос — «да»?\n</QUESTION>\n\t"
                 u"{q}<QUESTION id=\"2\" cat=\"1\" card=\"1\"/></QUESTIONSLIST></E>"_s
        << QString();
    QTest::newRow("children of other names have their entries")
        << u"<E><CATEGORIESLIST>{c}<X/><!-- нет -->{c}<CATEGORY id=\"2\">К</CATEGORY></CATEGORIESLIST>"
           u"<QUESTIONSLIST>{q}<NOTE>Н<ANSWER/></NOTE><?pi?>{q}<question id=\"2\" cat=\"2\" card=\"1\"/></QUESTIONSLIST></E>"_s
        << QString();
    // The first question list and the first card list carry no marks, since the offsets must be
    // those of the lists that replaced them.
    QTest::newRow("a list twice: the later one")
        << u"<E><QUESTIONSLIST><QUESTION id=\"1\" cat=\"1\" card=\"1\"/><QUESTION id=\"2\" cat=\"1\" card=\"1\"/>"
           u"</QUESTIONSLIST><CARDSLIST><CARD id=\"1\"/></CARDSLIST>"_s
               + lists + u"<QUESTIONSLIST>{q}<QUESTION id=\"1\" cat=\"2\" card=\"1\"/></QUESTIONSLIST></E>"_s
        << QString();
    QTest::newRow("empty lists")
        << u"<E><CATEGORIESLIST/><CARDSLIST></CARDSLIST><QUESTIONSLIST>\n</QUESTIONSLIST></E>"_s << QString();
    QTest::newRow("no root") << u"просто текст"_s << QString();
    // The third question stands behind the error and is not converted, yet it has a mark: the
    // list's entries and their offsets are complete before the numbers are read.
    QTest::newRow("bad id of a question")
        << u"<E>"_s + lists + u"<QUESTIONSLIST>{q}<QUESTION id=\"1\" cat=\"1\" card=\"1\"/>\n"
                              u"{q}<QUESTION id=\"2\" cat=\"1\" card=\"{e}1 \"/>{q}<QUESTION/></QUESTIONSLIST></E>"_s
        << Message(u"1 "_s);
    // The error's offset is the first character of the value as written, just after the quote and
    // before the entity, while the message shows the value with its entities replaced.
    QTest::newRow("bad value with entities: where it is written")
        << u"<E>"_s + lists + u"<QUESTIONSLIST>{q}<QUESTION cat='1' id='{e}&lt;один&gt;'/></QUESTIONSLIST></E>"_s
        << Message(u"<один>"_s);
    QTest::newRow("empty value")
        << u"<E><CATEGORIESLIST>{c}<CATEGORY id=\"{e}\">К</CATEGORY></CATEGORIESLIST></E>"_s << Message(QString());
    // Both marks fall on the same offset: with no value to point at, the error is placed at the
    // start of the element. The card list has no mark because it is not read after the error.
    QTest::newRow("missing attribute: the element's <")
        << u"<E><CATEGORIESLIST>{c}<CATEGORY id=\"1\"/>\n{c}{e}<CATEGORY name=\"2\"/>{c}<CATEGORY id=\"3\"/>"
           u"</CATEGORIESLIST><CARDSLIST><CARD id=\"1\"/></CARDSLIST></E>"_s
        << Message(QString());
    // The refused card has its offset like any other entry, while the questions after it are not
    // reached and therefore have none.
    QTest::newRow("bad card, lists after it unread")
        << u"<E><CATEGORIESLIST>{c}<CATEGORY id=\"1\"/></CATEGORIESLIST><CARDSLIST>{k}<CARD id='{e}x'/></CARDSLIST>"
           u"<QUESTIONSLIST><QUESTION id=\"1\" cat=\"1\" card=\"1\"/></QUESTIONSLIST></E>"_s
        << Message(u"x"_s);
}

// The marks' places in the text without them are the offsets, since the file has one byte per
// character.
void TestBank::sourceMap()
{
    QFETCH(QString, xml);
    QFETCH(QString, message);
    // Starts from a default map, so a row without an error mark expects ErrorOffset to keep its
    // default value.
    TBankSourceMap expected;
    QString text;
    for (qsizetype i = 0; i < xml.size(); ++i) {
        // A mark is three characters long, and the bound test keeps the look-ahead inside the
        // string. For a text that begins with the root tag E followed by a question mark, three
        // characters have been copied when the mark is met, so the offset is 3. Adding 2 and the
        // loop's own step then pass the closing brace.
        if (xml[i] == u'{' && i + 2 < xml.size() && xml[i + 2] == u'}') {
            const qint64 at = text.size();
            switch (xml[i + 1].unicode()) {
            case u'q': expected.QuestionOffsets.append(at); break;
            case u'c': expected.CategoryOffsets.append(at); break;
            case u'k': expected.CardOffsets.append(at); break;
            case u'e': expected.ErrorOffset = at; break;
            default: QFAIL("unknown mark");
            }
            i += 2;
        } else {
            text += xml[i];
        }
    }
    const QByteArray bytes = TestUtil::Cp1251(text);
    // Confirms what the expected offsets rest on: a character without a windows-1251 byte, or one
    // encoded as several, would shift the marks after it.
    QCOMPARE(bytes.size(), text.size());

    // A map of an earlier load is emptied first.
    TBankSourceMap map;
    // Filled with values that no row expects, so a list that is only appended to, or an error
    // offset that is not reset after a good load, shows in the comparisons.
    map.QuestionOffsets = {7, 8};
    map.CategoryOffsets = {9};
    map.CardOffsets = {10};
    map.ErrorOffset = 11;
    TExamBank bank;
    QString raised;
    try {
        bank.LoadExamDataFromBytes(bytes, &map);
    } catch (const TMavoError &e) {
        raised = e.message();
    }
    QCOMPARE(raised, message);
    QCOMPARE(map.QuestionOffsets, expected.QuestionOffsets);
    QCOMPARE(map.CategoryOffsets, expected.CategoryOffsets);
    QCOMPARE(map.CardOffsets, expected.CardOffsets);
    QCOMPARE(map.ErrorOffset, expected.ErrorOffset);
    // After an error a list can be incomplete or unread, so the sizes are matched against the bank
    // only for a load that succeeded.
    if (message.isEmpty()) {
        QCOMPARE(map.QuestionOffsets.size(), bank.Questions.size());
        QCOMPARE(map.CategoryOffsets.size(), bank.Categories.size());
        QCOMPARE(map.CardOffsets.size(), bank.Cards.size());
    }
    // Independent of the marks: each stored offset must point at the character that opens a tag,
    // also in the rows with an error.
    for (qint64 offset : map.QuestionOffsets + map.CategoryOffsets + map.CardOffsets)
        QCOMPARE(bytes.at(offset), '<');

    // The map changes nothing in what is loaded, and a null map is allowed.
    TExamBank without;
    // Load calls the loader without a second argument, and the call below passes a null map
    // explicitly; both must leave the same bank as the call with a map.
    QCOMPARE(Load(without, bytes), message);
    QCOMPARE(Dump(without), Dump(bank));
    TExamBank nullMap;
    // The exception is swallowed because the same bytes have just had their message checked; only
    // the content of the bank matters here.
    try {
        nullMap.LoadExamDataFromBytes(bytes, nullptr);
    } catch (const TMavoError &) {
    }
    QCOMPARE(Dump(nullMap), Dump(bank));
}

// Each offset of the real bank is the "<" of a child of that list's name, one per entry.
void TestBank::sourceMapOfTheRealBank()
{
    const QString dir = TestUtil::RealBankDir();
    if (dir.isEmpty())
        QSKIP("The real question bank (../shared/data/real-bank/examdata.xml) is not present");
    const QByteArray bytes = TestUtil::ReadFile(dir + u"/examdata.xml"_s);
    TExamBank bank;
    TBankSourceMap map;
    bank.LoadExamDataFromBytes(bytes, &map);
    // The value for a load without an error; 0 would not do, as it is a valid offset.
    QCOMPARE(map.ErrorOffset, qint64(-1));
    // A failing check inside the lambda returns from the lambda only, so the other two lists are
    // still examined. The offsets must strictly increase, which rules out a repeated entry.
    const auto check = [&](const QVector<qint64> &offsets, qsizetype count, const QByteArray &start) {
        QCOMPARE(offsets.size(), count);
        for (qsizetype i = 0; i < offsets.size(); ++i) {
            QVERIFY(i == 0 || offsets[i] > offsets[i - 1]);
            QCOMPARE(bytes.mid(offsets[i], start.size()).toUpper(), start);
        }
    };
    // The blank at the end of each prefix matters: without it the prefix for a question would also
    // match the opening of the question list, and likewise for categories and cards.
    check(map.QuestionOffsets, bank.Questions.size(), "<QUESTION ");
    check(map.CategoryOffsets, bank.Categories.size(), "<CATEGORY ");
    check(map.CardOffsets, bank.Cards.size(), "<CARD ");
}

void TestBank::missingFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.path() + u"/нет/examdata.xml"_s;
    TExamBank bank;
    // One zeroed category is put in beforehand to show that a file that cannot be opened leaves
    // the bank as it was, which the dump at the end confirms.
    bank.Categories.resize(1);
    try {
        // The path takes a detour through dot and double-dot parts, while the message must show
        // the plain path built above, with the platform's separators.
        bank.LoadExamData(dir.path() + u"/нет/../нет/./examdata.xml"_s);
        QFAIL("no error raised");
    } catch (const TMavoError &e) {
        QCOMPARE(e.message(), u"Cannot open file \"%1\". %2"_s.arg(QDir::toNativeSeparators(path), OpenFailure(path)));
    }
    QCOMPARE(Dump(bank), u"counts 0 1 0\nC 0 \"\" []"_s);
}

void TestBank::unopenableFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.path() + u"/examdata.xml"_s;
    // Creates a folder with the bank file's name, so the path exists but cannot be read as a file.
    QVERIFY(QDir().mkpath(path));
    TExamBank bank;
    try {
        bank.LoadExamData(path);
        QFAIL("no error raised");
    } catch (const TMavoError &e) {
        const QString prefix = u"Cannot open file \"%1\". "_s.arg(QDir::toNativeSeparators(path));
        QVERIFY2(e.message().startsWith(prefix), qPrintable(e.message()));
        // The wording of the reason is left open here; it only has to be present and to end in
        // neither a full stop nor a blank.
        const QString reason = e.message().mid(prefix.size());
        QVERIFY2(!reason.isEmpty() && !reason.endsWith(u'.') && !reason.endsWith(u' '), qPrintable(e.message()));
    }
    QCOMPARE(Dump(bank), u"counts 0 0 0"_s);
}

void TestBank::irregularFiles_data()
{
    // The kind selects how the test prepares the path; the reason is the exact ending of the
    // message, fixed text here and not the system's wording.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("FIFO without a writer") << u"fifo"_s << u"это не обычный файл"_s;
    QTest::newRow("link to an endless device") << u"zero"_s << u"это не обычный файл"_s;
    QTest::newRow("sparse file of 300 MB") << u"huge"_s << u"файл больше 256 МБ"_s;
}

void TestBank::irregularFiles()
{
#ifndef Q_OS_UNIX
    QSKIP("FIFOs and /dev/zero are a Unix matter");
#else
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.path() + u"/examdata.xml"_s;
    if (kind == u"fifo"_s) {
        // Opening a FIFO for reading normally waits until a writer appears, and none does here, so
        // the loader has to recognise the kind of file without such an open.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == u"zero"_s) {
        // The path is a symbolic link, so the refusal has to depend on what the link leads to. The
        // device never reports an end, so reading up to the end would not finish.
        QVERIFY(QFile::link(u"/dev/zero"_s, path));
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Sets the length to 314,572,800 bytes, above the limit of 268,435,456, without writing
        // any content, so the test needs little disk space where the file system supports sparse
        // files.
        QVERIFY(file.resize(qint64(300) << 20));
    }
    // Any of these would block the start for ever or eat the memory if it were read.
    TExamBank bank;
    try {
        bank.LoadExamData(path);
        QFAIL("no error raised");
    } catch (const TMavoError &e) {
        QCOMPARE(e.message(), u"Cannot open file \"%1\". %2"_s.arg(QDir::toNativeSeparators(path), reason));
    }
    QCOMPARE(Dump(bank), u"counts 0 0 0"_s);
#endif
}

void TestBank::readsFromBankFolder()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const TBankFolder folder(dir.path());
    // Written with the platform's separators because the message shows the path that way.
    const QString expectedPath = QDir::toNativeSeparators(dir.path() + u"/examdata.xml"_s);

    TExamBank bank;
    try {
        // The folder is still empty, so this shows both that the folder's path leads to
        // examdata.xml and that the missing file is reported under that path.
        bank.LoadExamData(folder.BankFile());
        QFAIL("no error raised");
    } catch (const TMavoError &e) {
        QCOMPARE(e.message(), u"Cannot open file \"%1\". %2"_s.arg(expectedPath, OpenFailure(expectedPath)));
    }

    // The same bank and folder objects are used again after the failure, so a file that appears
    // later must load without either being made anew.
    QVERIFY(QFile::copy(TestUtil::Fixture(u"bank/example.xml"_s), dir.path() + u"/examdata.xml"_s));
    bank.LoadExamData(folder.BankFile());
    QCOMPARE(bank.Questions.size(), 2);
    QCOMPARE(bank.Cards.at(0).QuestionIndexes, QVector<qint32>({0, 1}));
}

void TestBank::realBank()
{
    const QString dir = TestUtil::RealBankDir();
    // The real bank is optional: without it the test is skipped and not failed.
    if (dir.isEmpty())
        QSKIP("The real question bank (../shared/data/real-bank/examdata.xml) is not present");
    TExamBank bank;
    bank.LoadExamData(dir + u"/examdata.xml"_s);
    // Together with the sums below this proves that each question is filed exactly once per kind:
    // no position appears twice, and the number of listed positions equals the number of
    // questions.
    QVERIFY2(Inconsistency(bank).isEmpty(), qPrintable(Inconsistency(bank)));
    QVERIFY(!bank.Questions.isEmpty());
    QVERIFY(!bank.Categories.isEmpty());
    QVERIFY(!bank.Cards.isEmpty());

    // Every question of that file keeps its rules, so each is filed once by category and once
    // by card, and has its own number, a text and a marked answer among at least two.
    qsizetype inCategories = 0, inCards = 0;
    for (const TCategory &c : bank.Categories) {
        QVERIFY(!c.Name.isEmpty());
        inCategories += c.QuestionIndexes.size();
    }
    for (const TCard &c : bank.Cards) {
        QVERIFY(!c.Name.isEmpty());
        inCards += c.QuestionIndexes.size();
    }
    QCOMPARE(inCategories, bank.Questions.size());
    QCOMPARE(inCards, bank.Questions.size());
    for (qint32 i = 0; i < bank.Questions.size(); ++i) {
        const TQuestion &q = bank.Questions[i];
        // Ids are one-based positions, the condition under which a question is filed at all.
        QCOMPARE(q.Id, i + 1);
        // Also protects the next check, because front and back need a text that is not empty and a
        // failed QVERIFY leaves the test here.
        QVERIFY2(!q.Text.isEmpty() && q.Answers.size() >= 2, qPrintable(u"question %1"_s.arg(q.Id)));
        // Codes up to 32 are what the loader trims, so neither end of a loaded text may have one.
        QVERIFY2(q.Text.front().unicode() > 32 && q.Text.back().unicode() > 32, qPrintable(u"question %1"_s.arg(q.Id)));
    }
}

// Supplies main with a QCoreApplication, so no display is needed. The moc file has to be included
// after the class because TestBank, a Q_OBJECT class, is defined in a source file and not in a
// header.
QTEST_GUILESS_MAIN(TestBank)
#include "tst_bank.moc"

/*
 * Loads question banks from XML, held in memory or in files, and compares the resulting TExamBank
 * with an expected text dump. In the dump, "counts" gives the numbers of questions, categories and
 * cards. Q lines hold id, category, card, text, answers, index of the right answer and comment,
 * while C and K lines end with the zero-based indexes of the questions filed under them. A
 * function ending in _data fills a table, and the test of the same name runs once per row. Rows
 * that expect a refusal also compare the error message and what the bank holds after it.
 */
#include "core/Errors.h"
#include "bank/ExamBank.h"
#include "support/BankDump.h"
#include "support/TestUtil.h"

#include <QtTest>
#include <limits>

using namespace BankDump;
using namespace Qt::StringLiterals;

namespace {

// One category "Кат" and one card "Бил" around the given content of QUESTIONSLIST.
QByteArray WithOneCategoryAndCard(const QString &questions)
{
    // The one category and the one card have id 1, so a question with cat="1" and card="1" has
    // somewhere to be filed. The argument must bring its own complete QUESTION elements, since
    // only the list and the root are closed here.
    return TestUtil::Cp1251(u"<E><CATEGORIESLIST><CATEGORY id=\"1\">Кат</CATEGORY></CATEGORIESLIST>"
                            u"<CARDSLIST><CARD id=\"1\">Бил</CARD></CARDSLIST>"
                            u"<QUESTIONSLIST>"_s
                            + questions + u"</QUESTIONSLIST></E>"_s);
}

} // namespace

// QtTest finds the tests through these private slots and pairs a test with its table by name
// alone: renaming fixtureBytes without fixtureBytes_data would leave QFETCH with no data.
class TestBankLoader : public QObject {
    Q_OBJECT
private slots:
    void exampleFile();
    void fixtureBytes_data();
    void fixtureBytes();
    void questionContent_data();
    void questionContent();
    void integerValues_data();
    void integerValues();
    void conversionErrorLeavesPartialBank_data();
    void conversionErrorLeavesPartialBank();
    void filesBreakingTheBankRules_data();
    void filesBreakingTheBankRules();
    void largeFileFromDisk_data();
    void largeFileFromDisk();
    void realBank();
};

// Goes through LoadExamData with a path, not through Load with bytes. The numbers in brackets are
// positions in Questions, not ids: category 2 holds [1], the question with id 2. The 2 after that
// question's answers likewise points to the third one, "Ответ 3".
void TestBankLoader::exampleFile()
{
    TExamBank bank;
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

void TestBankLoader::fixtureBytes_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("dump");

    // The declaration in the file must have no effect on decoding: if it were followed, the
    // Cyrillic letters, the guillemets and the number sign in the expected lines would come out
    // differently.
    QTest::newRow("byte order mark, junk and a UTF-8 declaration are not interpreted")
        << u"encoding.xml"_s
        << Lines({u"counts 1 1 0"_s,
                  u"Q 1 1 0 \"Знак «Стоп» — 5,5 м\" [\"Да\"] 0 \"\""_s,
                  u"C 1 \"АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдежзийклмнопрстуфхцчшщъыьэюяЁё№\" [0]"_s});
    // Trimming goes by character code, so U+00A0 and 0x7F survive because both are above 32. The
    // dump writes line breaks and DEL as escapes, hence the doubled backslashes, but the no-break
    // space as itself. The counts also show that a question loads without error when there is no
    // category or card to file it under.
    QTest::newRow("codes 0 to 32 trimmed, no-break space and DEL kept, inner line break kept")
        << u"blanks.xml"_s
        << Lines({u"counts 1 0 0"_s,
                  u"Q 1 0 0 \"Первая строка\\r\\n  вторая строка\" [\"\u00a0ответ\u00a0\" \"\"] 0 \"\\x7fпояснение\""_s});
}

// An empty string from Load means that no error was raised, so the first comparison must hold
// before the dump says anything.
void TestBankLoader::fixtureBytes()
{
    QFETCH(QString, file);
    QFETCH(QString, dump);
    TExamBank bank;
    QCOMPARE(Load(bank, TestUtil::ReadFile(TestUtil::Fixture(u"bank/"_s + file))), QString());
    QCOMPARE(Dump(bank), dump);
}

// Each row is the inside of QUESTIONSLIST and the Q lines it must give. The expected strings are
// mostly raw literals, so \n in them is a backslash and an n, the way the dump writes a line
// break.
void TestBankLoader::questionContent_data()
{
    QTest::addColumn<QString>("questions"); // content of QUESTIONSLIST
    QTest::addColumn<QString>("expected");  // the Q lines

    // Opens the question without closing it, so each row that uses it has to supply </QUESTION>
    // itself.
    const QString q = u"<QUESTION id=\"1\" cat=\"1\" card=\"1\">"_s;
    // Letter case is free for element names and for the value YES, but not for attribute names:
    // CORRECT and ID are not recognised in later rows.
    QTest::newRow("names in any letter case")
        << uR"(<question id="1" cat="1" card="1">Т<Answer correct="YES">А</Answer><comment>К</comment></question>)"_s
        << uR"(Q 1 1 1 "Т" ["А"] 0 "К")"_s;
    QTest::newRow("text trimmed, inner line break kept")
        << q + u"\n\t  Первая строка\n  вторая  \r\n  <ANSWER>  А  </ANSWER></QUESTION>"_s
        << uR"(Q 1 1 1 "Первая строка\n  вторая" ["А"] 0 "")"_s;
    QTest::newRow("text ends at the first child")
        << q + u"Начало<ANSWER>А</ANSWER>продолжение<ANSWER>Б</ANSWER>конец</QUESTION>"_s
        << uR"(Q 1 1 1 "Начало" ["А" "Б"] 0 "")"_s;
    QTest::newRow("text ends at a comment")
        << q + u"Текст<!-- заметка -->ещё<ANSWER>А</ANSWER></QUESTION>"_s
        << uR"(Q 1 1 1 "Текст" ["А"] 0 "")"_s;
    // Texts and attribute values are treated differently. Here &amp; and &lt; must come through
    // untouched, while integerValues_data expects them to be replaced inside an id.
    QTest::newRow("entities in texts stay as written")
        << q + u"A &amp; B &lt;&#1040;&gt;<ANSWER>&quot;да&quot;</ANSWER><COMMENT>&apos;</COMMENT></QUESTION>"_s
        << uR"(Q 1 1 1 "A &amp; B &lt;&#1040;&gt;" ["&quot;да&quot;"] 0 "&apos;")"_s;
    QTest::newRow("CDATA section keeps < and >, trimmed")
        << q + u"<![CDATA[  если a < b > c  ]]><ANSWER><![CDATA[<да>]]></ANSWER></QUESTION>"_s
        << uR"(Q 1 1 1 "если a < b > c" ["<да>"] 0 "")"_s;
    // A CDATA section that directly follows the leading data takes its place, and the data after
    // the section is dropped too. The next two rows set the limit: once a comment or a child
    // element has come, a CDATA section no longer counts and the text stays what it was.
    QTest::newRow("data before a CDATA section is dropped")
        << q + u"лишнее<![CDATA[Текст]]>хвост<ANSWER>А</ANSWER></QUESTION>"_s
        << uR"(Q 1 1 1 "Текст" ["А"] 0 "")"_s;
    QTest::newRow("CDATA section after a comment is no text")
        << q + u"Текст<!--x--><![CDATA[другой]]><ANSWER>А</ANSWER></QUESTION>"_s
        << uR"(Q 1 1 1 "Текст" ["А"] 0 "")"_s;
    QTest::newRow("CDATA section after the first child is no text")
        << q + u"<ANSWER>А</ANSWER><![CDATA[Текст]]></QUESTION>"_s
        << uR"(Q 1 1 1 "" ["А"] 0 "")"_s;
    // An empty ANSWER still takes a position, so the mark on the second one gives index 1.
    QTest::newRow("empty elements")
        << q + u"<ANSWER/><ANSWER correct=\"yes\"/><COMMENT/></QUESTION>"_s
        << uR"(Q 1 1 1 "" ["" ""] 1 "")"_s;
    QTest::newRow("correct in any letter case")
        << q + u"<ANSWER correct=\"yes\">А</ANSWER><ANSWER>Б</ANSWER></QUESTION>"_s
               u"<QUESTION id=\"2\" cat=\"1\" card=\"1\"><ANSWER/><ANSWER correct=\"Yes\">Б</ANSWER></QUESTION>"
               u"<QUESTION id=\"3\" cat=\"1\" card=\"1\"><ANSWER/><ANSWER/><ANSWER correct='yEs'>В</ANSWER></QUESTION>"
        << Lines({uR"(Q 1 1 1 "" ["А" "Б"] 0 "")"_s, uR"(Q 2 1 1 "" ["" "Б"] 1 "")"_s,
                  uR"(Q 3 1 1 "" ["" "" "В"] 2 "")"_s});
    // The first answer carries no attribute, so a value wrongly taken for YES would show as an
    // index from 1 to 9 instead of 0. The last value looks right but has a Cyrillic Е in the
    // middle.
    QTest::newRow("values other than YES do not mark")
        << q + u"<ANSWER/><ANSWER correct=\" YES\"/><ANSWER correct=\"YES \"/><ANSWER correct=\"Y\"/>"
               u"<ANSWER correct=\"ДА\"/><ANSWER correct=\"\"/><ANSWER CORRECT=\"YES\"/><ANSWER correct=\"YESS\"/>"
               u"<ANSWER correct=\"true\"/><ANSWER correct=\"YЕS\"/></QUESTION>"_s
        << uR"(Q 1 1 1 "" ["" "" "" "" "" "" "" "" "" ""] 0 "")"_s;
    // Index 0 is also the default, so a question without a mark cannot be told from one whose
    // first answer is marked.
    QTest::newRow("nothing marked: the first")
        << q + u"<ANSWER>А</ANSWER><ANSWER>Б</ANSWER></QUESTION>"_s
        << uR"(Q 1 1 1 "" ["А" "Б"] 0 "")"_s;
    // A later mark overwrites an earlier one: Б sets 1, then В sets 2, and the unmarked Г changes
    // nothing.
    QTest::newRow("two marked: the later")
        << q + u"<ANSWER>А</ANSWER><ANSWER correct=\"YES\">Б</ANSWER><ANSWER correct=\"YES\">В</ANSWER><ANSWER>Г</ANSWER></QUESTION>"_s
        << uR"(Q 1 1 1 "" ["А" "Б" "В" "Г"] 2 "")"_s;
    // If the last duplicate won, А would lose its mark and Б would get it, giving 1 instead of 0.
    QTest::newRow("first of a duplicate attribute wins")
        << q + u"<ANSWER correct=\"YES\" correct=\"NO\">А</ANSWER><ANSWER correct=\"NO\" correct=\"YES\">Б</ANSWER></QUESTION>"_s
        << uR"(Q 1 1 1 "" ["А" "Б"] 0 "")"_s;
    // The index is 0 even when the answer list is empty, so it does not prove that there is an
    // answer at that position.
    QTest::newRow("no answers and no comment")
        << q + u"Только текст</QUESTION>"_s
        << uR"(Q 1 1 1 "Только текст" [] 0 "")"_s;
    QTest::newRow("a later comment replaces an earlier one")
        << q + u"<ANSWER>А</ANSWER><COMMENT>первое</COMMENT><COMMENT>второе</COMMENT></QUESTION>"_s
        << uR"(Q 1 1 1 "" ["А"] 0 "второе")"_s;
    // The comments and the processing instruction take no answer position, and the text of an
    // answer ends at its first child, just as a question's does.
    QTest::newRow("other children and comments between answers are skipped")
        << q + u"Т<!--a--><!--b--><ANSWER>А</ANSWER><?pi x?><ANSWER>Б<IMG src=\"x\"/></ANSWER></QUESTION>"_s
        << uR"(Q 1 1 1 "Т" ["А" "Б"] 0 "")"_s;
    QTest::newRow("single quotes, any order, other separators")
        << u"<QUESTION\tcard='1'\r\ncat=\"1\"\n\tid='1'  extra=\"x\" >Т<ANSWER\ncorrect='YES'>А</ANSWER></QUESTION>"_s
        << uR"(Q 1 1 1 "Т" ["А"] 0 "")"_s;
    // A blank is accepted before the equals sign but not after it; integerValues_data has the
    // refused counterpart.
    QTest::newRow("blanks before = and in end tags")
        << u"<QUESTION id =\"1\" cat\t=\"1\" card=\"1\">Т<ANSWER>А</ANSWER ></QUESTION\n>"_s
        << uR"(Q 1 1 1 "Т" ["А"] 0 "")"_s;
    // A value ends at the same kind of quote that opened it. The value here is a lone double
    // quote, which is not YES.
    QTest::newRow("quote of the other kind in a value")
        << q + u"<ANSWER correct='\"'>А</ANSWER></QUESTION>"_s
        << uR"(Q 1 1 1 "" ["А"] 0 "")"_s;
}

// The Q lines do not show how questions are filed under the category and the card, so the whole
// bank must also pass Inconsistency, which gives an empty string when it finds nothing.
void TestBankLoader::questionContent()
{
    QFETCH(QString, questions);
    QFETCH(QString, expected);
    TExamBank bank;
    QCOMPARE(Load(bank, WithOneCategoryAndCard(questions)), QString());
    QStringList lines;
    for (const TQuestion &q : bank.Questions)
        lines << QuestionLine(q);
    QCOMPARE(lines.join(u'\n'), expected);
    QVERIFY2(Inconsistency(bank).isEmpty(), qPrintable(Inconsistency(bank)));
}

void TestBankLoader::integerValues_data()
{
    QTest::addColumn<QString>("attributes"); // as written in <CATEGORY ...>
    QTest::addColumn<QString>("message");    // empty when the value is accepted
    QTest::addColumn<int>("value");

    const auto accepted = [](const char *name, const QString &attributes, int value) {
        QTest::newRow(name) << attributes << QString() << value;
    };
    // The last argument is the value as the error message quotes it, after entities have been
    // replaced. The expected id is 0 because a refused value is not stored.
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
    // The number of digits is no limit, only the value is: leading zeros must not count towards an
    // overflow.
    accepted("many leading zeros", u"id=\"000000000000000000000000002147483647\""_s, std::numeric_limits<qint32>::max());
    accepted("single quotes", u"id='5'"_s, 5);
    accepted("first of two wins", u"id=\"1\" id=\"x\""_s, 1);
    // The second id would be a valid number, but it is not used as a fallback when the first one
    // fails.
    refused("first of two wins, bad", u"id=\"x\" id=\"1\""_s, u"x"_s);
    // A value out of range must be refused with its own digits in the message, not wrapped round:
    // 2147483648 would otherwise turn into -2147483648. The 23-digit row checks the same for an
    // overflow of a 64-bit intermediate value.
    refused("one past the largest", u"id=\"2147483648\""_s, u"2147483648"_s);
    refused("one below the smallest", u"id=\"-2147483649\""_s, u"-2147483649"_s);
    refused("past 64 bits", u"id=\"99999999999999999999999\""_s, u"99999999999999999999999"_s);
    refused("empty", u"id=\"\""_s, QString());
    // A missing attribute gives the same message as an empty one, as both are converted from an
    // empty string.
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
    // Numeric references are not resolved in attributes. Code 49 is the digit 1, so this id would
    // be accepted if they were.
    refused("character reference stays", u"id=\"&#49;\""_s, u"&#49;"_s);
    refused("entities replaced", u"id=\"&lt;1&gt;\""_s, u"<1>"_s);
    // The replacements run one after the other, and &lt; has had its turn before &amp;. So
    // &amp;lt; becomes &lt; and stays that way. In the next row &amp;quot; first becomes &quot;
    // and then a quote, because the quote entities come after &amp;.
    refused("entities replaced in their order, &amp; after &lt;", u"id=\"&amp;lt;\""_s, u"&lt;"_s);
    refused("entities replaced in their order, &amp; before &quot;", u"id=\"&amp;quot;&amp;apos;\""_s, u"\"'"_s);
    refused("quote entities", u"id=\"&quot;1&apos;\""_s, u"\"1'"_s);
    // In this row and the two after it the attribute cannot be read at all, so it counts as
    // missing and the message has an empty value, not the 1 that is written.
    refused("value without quotes", u"id=1"_s, QString());
    refused("blank after =", u"id= \"1\""_s, QString());
    refused("value not closed", u"id=\"1"_s, QString());
}

void TestBankLoader::integerValues()
{
    QFETCH(QString, attributes);
    QFETCH(QString, message);
    QFETCH(int, value);
    TExamBank bank;
    const QString raised = Load(bank, TestUtil::Cp1251(u"<E><CATEGORIESLIST><CATEGORY "_s + attributes
                                                       + u">Кат</CATEGORY></CATEGORIESLIST></E>"_s));
    QCOMPARE(raised, message);
    // The category exists even when its id is refused, because the list gets its size before its
    // entries are read. The id is converted before the name is stored, so a refusal leaves 0 and
    // an empty name.
    QCOMPARE(bank.Categories.size(), 1);
    QCOMPARE(bank.Categories[0].Id, value);
    QCOMPARE(bank.Categories[0].Name, message.isEmpty() ? u"Кат"_s : QString());
}

void TestBankLoader::conversionErrorLeavesPartialBank_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("dump");

    const QString categories = u"<CATEGORIESLIST><CATEGORY id=\"1\">Кат</CATEGORY></CATEGORIESLIST>"_s;
    const QString cards = u"<CARDSLIST><CARD id=\"1\">Бил</CARD></CARDSLIST>"_s;
    // Each child of the list takes a slot, whatever its name. With a second question there are
    // four children, so the count is 4 and NOTE leaves a zeroed entry at index 2. With an empty
    // argument there are three, and question 4 lands at index 2.
    const auto questions = [](const QString &second) {
        return u"<QUESTIONSLIST><QUESTION id=\"1\" cat=\"1\" card=\"1\">В1<ANSWER correct=\"YES\">О1</ANSWER>"
               u"<COMMENT>П1</COMMENT></QUESTION>"_s
            + second + u"<NOTE/><QUESTION id=\"4\" cat=\"1\" card=\"1\">В4</QUESTION></QUESTIONSLIST>"_s;
    };
    const QString first = uR"(Q 1 1 1 "В1" ["О1"] 0 "П1")"_s;
    const QString zeroed = uR"(Q 0 0 0 "" [] 0 "")"_s;
    // The index list is empty in each expected dump, although question 1 is complete and belongs
    // to category 1. Questions are filed only after the whole file has been read, and an error
    // stops the load before that.
    const QString category = uR"(C 1 "Кат" [])"_s;

    // The attributes are converted in the order id, cat, card, and the first failure ends the
    // load. The message therefore names "два" and not "x", and the three numbers stay 0. The cards
    // come later in the file, so their count is 0.
    QTest::newRow("bad id: cat and card not looked at")
        << u"<E>"_s + categories + questions(u"<QUESTION id=\"два\" cat=\"x\" card=\"y\">В2</QUESTION>"_s) + cards + u"</E>"_s
        << Message(u"два"_s) << Lines({u"counts 4 1 0"_s, first, zeroed, zeroed, zeroed, category});
    QTest::newRow("bad cat: id kept")
        << u"<E>"_s + categories + questions(u"<QUESTION id=\"2\" cat=\"\" card=\"y\">В2</QUESTION>"_s) + cards + u"</E>"_s
        << Message(QString()) << Lines({u"counts 4 1 0"_s, first, uR"(Q 2 0 0 "" [] 0 "")"_s, zeroed, zeroed, category});
    // The text and the answers are read after the three numbers, so neither В2 nor its answer is
    // stored.
    QTest::newRow("bad card: id and cat kept, no text")
        << u"<E>"_s + categories + questions(u"<QUESTION id=\"2\" cat=\"1\" card=\"1 \">В2<ANSWER>О</ANSWER></QUESTION>"_s) + cards + u"</E>"_s
        << Message(u"1 "_s) << Lines({u"counts 4 1 0"_s, first, uR"(Q 2 1 0 "" [] 0 "")"_s, zeroed, zeroed, category});
    // The unquoted value breaks off the reading of the list at this tag. The question still
    // counts, but NOTE and question 4 are not seen, so there are 2 entries where the rows above
    // have 4.
    QTest::newRow("missing card after a bad attribute")
        << u"<E>"_s + categories + questions(u"<QUESTION id=\"2\" cat=\"1\" card=1>В2</QUESTION>"_s) + cards + u"</E>"_s
        << Message(QString()) << Lines({u"counts 2 1 0"_s, first, uR"(Q 2 1 0 "" [] 0 "")"_s, category});
    // With the questions first in the file, they are complete when the category fails. The third
    // category keeps its zeroed slot because reading stopped at the second.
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

// The bank must stay readable after the error and keep exactly what was stored up to that point,
// neither emptied nor filled further.
void TestBankLoader::conversionErrorLeavesPartialBank()
{
    QFETCH(QString, xml);
    QFETCH(QString, message);
    QFETCH(QString, dump);
    TExamBank bank;
    QCOMPARE(Load(bank, TestUtil::Cp1251(xml)), message);
    QCOMPARE(Dump(bank), dump);
}

void TestBankLoader::filesBreakingTheBankRules_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<QString>("dump");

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
    // Subtracting 1 from the smallest id would overflow a qint32. The row expects both extremes to
    // be left unfiled without an error, while the question with id 3, third in the list, is filed
    // as index 2.
    QTest::newRow("extreme ids")
        << file(u"<QUESTION id=\"-2147483648\" cat=\"1\" card=\"1\"/><QUESTION id=\"2147483647\" cat=\"1\" card=\"1\"/>"
                u"<QUESTION id=\"3\" cat=\"1\" card=\"1\"/>"_s)
        << Lines({u"counts 3 2 1"_s, uR"(Q -2147483648 1 1 "" [] 0 "")"_s, uR"(Q 2147483647 1 1 "" [] 0 "")"_s,
                  uR"(Q 3 1 1 "" [] 0 "")"_s, uR"(C 1 "К1" [2])"_s, uR"(C 2 "К2" [])"_s, uR"(K 1 "Б1" [2])"_s});
    // Both ids exist in the list, but neither matches its own position, so the category and card
    // lists stay empty.
    QTest::newRow("ids swapped")
        << file(u"<QUESTION id=\"2\" cat=\"1\" card=\"1\"/><QUESTION id=\"1\" cat=\"2\" card=\"1\"/>"_s)
        << Lines({u"counts 2 2 1"_s, uR"(Q 2 1 1 "" [] 0 "")"_s, uR"(Q 1 2 1 "" [] 0 "")"_s,
                  uR"(C 1 "К1" [])"_s, uR"(C 2 "К2" [])"_s, uR"(K 1 "Б1" [])"_s});
    // The first question is number 1 and is filed as index 0. The second has the same id at
    // position 2 and is left out, which does not disturb the third.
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
    // The index of the right answer counts answers, not children: Б is the seventh child of the
    // question but gets index 1.
    QTest::newRow("answers after other children")
        << file(u"<QUESTION id=\"1\" cat=\"1\" card=\"1\">В<IMG/><COMMENT>П</COMMENT><X/><ANSWER>А</ANSWER><X/><X/>"
                u"<ANSWER correct=\"YES\">Б</ANSWER><X/></QUESTION>"_s)
        << Lines({u"counts 1 2 1"_s, uR"(Q 1 1 1 "В" ["А" "Б"] 1 "П")"_s, uR"(C 1 "К1" [0])"_s, uR"(C 2 "К2" [])"_s,
                  uR"(K 1 "Б1" [0])"_s});
    // The later list sets the size anew and clears what was there: three questions shrink to two,
    // and slot 0, taken by NOTE, shows nothing of "Старый". Filing uses the final lists, so
    // question 2 appears under "Н2".
    QTest::newRow("a list twice: the later one counts")
        << u"<E><QUESTIONSLIST><QUESTION id=\"1\" cat=\"1\" card=\"1\">Старый<ANSWER>А</ANSWER><COMMENT>П</COMMENT></QUESTION>"
           u"<QUESTION id=\"2\" cat=\"1\" card=\"1\"/><QUESTION id=\"3\" cat=\"1\" card=\"1\"/></QUESTIONSLIST>"_s
               + lists +
           u"<QUESTIONSLIST><NOTE/><QUESTION id=\"2\" cat=\"2\" card=\"1\">Новый</QUESTION></QUESTIONSLIST>"
           u"<CATEGORIESLIST><CATEGORY id=\"1\">Н1</CATEGORY><CATEGORY id=\"2\">Н2</CATEGORY><CATEGORY id=\"3\">Н3</CATEGORY>"
           u"</CATEGORIESLIST></E>"_s
        << Lines({u"counts 2 3 1"_s, uR"(Q 0 0 0 "" [] 0 "")"_s, uR"(Q 2 2 1 "Новый" [] 0 "")"_s,
                  uR"(C 1 "Н1" [])"_s, uR"(C 2 "Н2" [1])"_s, uR"(C 3 "Н3" [])"_s, uR"(K 1 "Б1" [1])"_s});
    // The cat attribute selects a category by its position, not by its id. X takes the first slot
    // and leaves it with id 0, and the question with cat="1" is filed there.
    QTest::newRow("category number of a child of another name")
        << u"<E><CATEGORIESLIST><X/><CATEGORY id=\"2\">К</CATEGORY></CATEGORIESLIST>"
           u"<QUESTIONSLIST><QUESTION id=\"1\" cat=\"1\" card=\"1\"/></QUESTIONSLIST></E>"_s
        << Lines({u"counts 1 2 0"_s, uR"(Q 1 1 1 "" [] 0 "")"_s, uR"(C 0 "" [0])"_s, uR"(C 2 "К" [])"_s});
}

// The columns are not fetched here; the whole check is in the shared helper, which is called
// without arguments.
void TestBankLoader::filesBreakingTheBankRules()
{
    LoadsCleanlyTo();
}

void TestBankLoader::largeFileFromDisk_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("message");

    // Several megabytes: LoadExamData gives the bytes it has read back to the system as it goes,
    // which must change nothing in what is loaded.
    const QByteArray bank = TestUtil::BankXml(20000, 26, 1000);
    QTest::newRow("20,000 questions") << bank << QString();
    // The slices below rely on the generated order: categories, then cards, then questions. If one
    // of these tags were not found, indexOf would give -1 and the slices would be invalid.
    const qsizetype lists = bank.indexOf("<QUESTIONSLIST>");
    const qsizetype end = bank.indexOf("</EXAMDATA>");
    // Puts the file together again as head, questions, then the block with categories and cards.
    // The questions are thus read before the lists they refer to exist.
    QTest::newRow("categories and cards after the questions")
        << bank.first(bank.indexOf("<CATEGORIESLIST>")) + bank.mid(lists, end - lists)
               + bank.mid(bank.indexOf("<CATEGORIESLIST>"), lists - bank.indexOf("<CATEGORIESLIST>")) + "</EXAMDATA>\n"
        << QString();
    QByteArray late = bank;
    // Puts &lt; in front of the category number of one late question. That number is 1 for id
    // 19995, which gives the "<1" in the message; other arguments to BankXml may change it.
    late.replace("<QUESTION id=\"19995\" cat=\"", "<QUESTION id=\"19995\" cat=\"&lt;");
    QTest::newRow("no integer near the end") << late << Message(u"<1"_s);
    // The 15 skips the opening <QUESTIONSLIST> tag. The copy is cut after 30,000 bytes, wherever
    // that falls, and its first question gets id 2, so it no longer matches its position. The
    // second list replaces the 20,000 questions and must still hold more than 100 for the check in
    // the test.
    QTest::newRow("a second list of questions after the first")
        << bank.first(end) + "<QUESTIONSLIST>" + bank.mid(lists + 15, 30000).replace("id=\"1\"", "id=\"2\"")
               + "</QUESTIONSLIST></EXAMDATA>"
        << QString();
}

// Loads the same bytes once by path and once from memory and expects the same outcome, including
// the same message and the same partial bank when the load fails.
void TestBankLoader::largeFileFromDisk()
{
    QFETCH(QByteArray, xml);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.path() + u"/examdata.xml"_s;
    QVERIFY(TestUtil::WriteFile(path, xml));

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
    // Two empty banks would also have equal dumps, so this makes sure that something was loaded.
    QVERIFY(fromDisk.Questions.size() > 100);
    QVERIFY(Dump(fromDisk) == Dump(fromBytes));
    // After an error the questions have not been filed yet, so consistency is checked only for a
    // complete load. The 26 is the category count passed to BankXml.
    if (message.isEmpty()) {
        QVERIFY2(Inconsistency(fromDisk).isEmpty(), qPrintable(Inconsistency(fromDisk)));
        QCOMPARE(fromDisk.Categories.size(), 26);
    }
}

void TestBankLoader::realBank()
{
    const QString dir = TestUtil::RealBankDir();
    // QSKIP leaves the function, so without the file the test is reported as skipped and nothing
    // below runs.
    if (dir.isEmpty())
        QSKIP("The real question bank (../shared/data/real-bank/examdata.xml) is not present");
    TExamBank bank;
    bank.LoadExamData(dir + u"/examdata.xml"_s);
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
    // A question left out of the lists, such as one whose id is not its position, would make the
    // sum smaller than the number of questions.
    QCOMPARE(inCategories, bank.Questions.size());
    QCOMPARE(inCards, bank.Questions.size());
    for (qint32 i = 0; i < bank.Questions.size(); ++i) {
        const TQuestion &q = bank.Questions[i];
        QCOMPARE(q.Id, i + 1);
        QVERIFY2(!q.Text.isEmpty() && q.Answers.size() >= 2, qPrintable(u"question %1"_s.arg(q.Id)));
        // front() and back() need a text that is not empty. The check before returns from the test
        // on failure, so the two must stay in this order. Codes up to 32 at either end would mean
        // that the text was not trimmed.
        QVERIFY2(q.Text.front().unicode() > 32 && q.Text.back().unicode() > 32, qPrintable(u"question %1"_s.arg(q.Id)));
    }
}

// The tests need no window system, so the main function made here sets up an application object
// without a GUI. The moc file has to be included because the Q_OBJECT class is defined in a source
// file and not in a header.
QTEST_GUILESS_MAIN(TestBankLoader)
#include "tst_bank_loader.moc"

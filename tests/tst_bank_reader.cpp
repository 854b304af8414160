/*
 * Tests the loading of an exam bank from windows-1251 XML and the XML reader beneath it, with
 * short texts, generated files of 100000 parts and, where present, a real bank. Most expectations
 * are text dumps of the loaded bank, so one string comparison covers the counts, the questions and
 * their filing under categories and cards. Broken markup is expected to leave what was read before
 * the break, while a bad number in a listed element raises an error. Further tests hold the tree
 * and the streaming reader to one sequence of elements and check the byte offsets a load can
 * report. The class has no fields, so no test depends on another having run.
 */
#include "core/Errors.h"
#include "bank/XmlReader.h"
#include "bank/ExamBank.h"
#include "bank/Windows1251.h"
#include "support/BankDump.h"
#include "support/TestUtil.h"

#include <QtTest>

using namespace BankDump;
using namespace Qt::StringLiterals;

namespace {

// End of the dump of a bank with one category and one card, each holding one question. The
// brackets hold zero-based positions among the questions, not ids: the question with id 1 appears
// as [0].
const QString kCategoryAndCard = u"C 1 \"Кат\" [0]\nK 1 \"Бил\" [0]"_s;

} // namespace

// Qt Test runs each private slot as a test, except that a slot ending in _data fills the table for
// the slot of the same name without that ending. Renaming one of a pair therefore means renaming
// both. The last slot has no table and runs once.
class TestBankReader : public QObject {
    Q_OBJECT
private slots:
    void document_data();
    void document();
    void syntaxErrorKeepsWhatWasRead_data();
    void syntaxErrorKeepsWhatWasRead();
    void deepAndWideFiles_data();
    void deepAndWideFiles();
    void treeAndReaderAgree_data();
    void treeAndReaderAgree();
    void sourceMap_data();
    void sourceMap();
    void sourceMapOfTheRealBank();
};

void TestBankReader::document_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<QString>("dump");

    // The smallest bank with one entry in each list and valid references between them. Rows that
    // wrap it in different surroundings can all expect the same dump.
    const QString lists = u"<CATEGORIESLIST><CATEGORY id=\"1\">Кат</CATEGORY></CATEGORIESLIST>"
                          u"<CARDSLIST><CARD id=\"1\">Бил</CARD></CARDSLIST>"
                          u"<QUESTIONSLIST><QUESTION id=\"1\" cat=\"1\" card=\"1\">В</QUESTION></QUESTIONSLIST>"_s;
    // The counts are questions, categories, cards. A Q line gives id, category, card, text,
    // answers, the zero-based index of the last answer marked correct (0 if none is marked) and
    // the comment.
    const QString loaded = Lines({u"counts 1 1 1"_s, uR"(Q 1 1 1 "В" [] 0 "")"_s, kCategoryAndCard});
    const QString empty = u"counts 0 0 0"_s;

    QTest::newRow("text before the first < ignored") << u"мусор > & \"\n<E>"_s + lists + u"</E>"_s << loaded;
    QTest::newRow("XML declaration") << u"<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<E>"_s + lists + u"</E>"_s << loaded;
    QTest::newRow("root name free") << u"<bank-data version=\"2\">"_s + lists + u"</bank-data>"_s << loaded;
    // toLower() changes the Cyrillic texts along with the tags, so this row needs its own dump
    // with small letters.
    QTest::newRow("lower-case list names") << u"<E>"_s + lists.toLower() + u"</E>"_s
                                           << Lines({u"counts 1 1 1"_s, uR"(Q 1 1 1 "в" [] 0 "")"_s,
                                                     u"C 1 \"кат\" [0]\nK 1 \"бил\" [0]"_s});
    QTest::newRow("comments, a processing instruction and a doctype before the root")
        << u"<!-- a --><!-- b --><?style x?><!DOCTYPE E [<!ELEMENT E ANY>]>\n<!-- c --><E>"_s + lists + u"</E>"_s << loaded;
    QTest::newRow("everything after the root ignored")
        << u"<E>"_s + lists + u"</E><QUESTIONSLIST><QUESTION id=\"2\"/></QUESTIONSLIST></x> <<"_s << loaded;
    // Here the question is read before the category and card it refers to exist. It is still filed
    // under both, so filing can't be done while the questions are being read.
    QTest::newRow("questions before categories and cards")
        << u"<E><QUESTIONSLIST><QUESTION id=\"1\" cat=\"1\" card=\"1\">В</QUESTION></QUESTIONSLIST>"
           u"<CARDSLIST><CARD id=\"1\">Бил</CARD></CARDSLIST>"
           u"<CATEGORIESLIST><CATEGORY id=\"1\">Кат</CATEGORY></CATEGORIESLIST></E>"_s
        << loaded;
    // The question keeps card number 1 although no card exists; a missing list costs only the
    // filing under it.
    QTest::newRow("without CARDSLIST")
        << u"<E><CATEGORIESLIST><CATEGORY id=\"1\">Кат</CATEGORY></CATEGORIESLIST>"
           u"<QUESTIONSLIST><QUESTION id=\"1\" cat=\"1\" card=\"1\">В</QUESTION></QUESTIONSLIST></E>"_s
        << Lines({u"counts 1 1 0"_s, uR"(Q 1 1 1 "В" [] 0 "")"_s, u"C 1 \"Кат\" [0]"_s});
    QTest::newRow("empty lists")
        << u"<E><CATEGORIESLIST/><CARDSLIST></CARDSLIST><QUESTIONSLIST>\n</QUESTIONSLIST></E>"_s << empty;
    // Reading the nested list as well would add or replace a question and so change the dump. Only
    // lists directly below the root count.
    QTest::newRow("other root children skipped, lists below them not read")
        << u"<E><INFO>О банке<QUESTIONSLIST><QUESTION id=\"1\" cat=\"1\" card=\"1\"/></QUESTIONSLIST></INFO>"_s
               + lists + u"<EXTRA/></E>"_s
        << loaded;
    // A foreign child takes up a position but none of its attributes, text or answers are read. So
    // NOTE becomes question 0 with zeros, and the real question gets index 1, which is what [1]
    // shows. Its cat of 2 leads to the second category. NOTE's own cat of 0 does not file it under
    // the first category, although that entry's id is also 0.
    QTest::newRow("child of another name counts and stays zeroed")
        << u"<E><CATEGORIESLIST><GROUP id=\"5\">Г</GROUP><CATEGORY id=\"2\">Кат</CATEGORY></CATEGORIESLIST>"
           u"<CARDSLIST><CARD id=\"1\">Бил</CARD><!-- не элемент --><CARD_X id=\"9\"/></CARDSLIST>"
           u"<QUESTIONSLIST><NOTE id=\"1\" cat=\"1\" card=\"1\">Н<ANSWER>А</ANSWER></NOTE>"
           u"<QUESTION id=\"2\" cat=\"2\" card=\"1\">В</QUESTION></QUESTIONSLIST></E>"_s
        << Lines({u"counts 2 2 2"_s, uR"(Q 0 0 0 "" [] 0 "")"_s, uR"(Q 2 2 1 "В" [] 0 "")"_s,
                  uR"(C 0 "" [])"_s, uR"(C 2 "Кат" [1])"_s, uR"(K 1 "Бил" [1])"_s, uR"(K 0 "" [])"_s});
    // Category and card are judged separately. Of the indexes 0 to 4, only question 4 has cat 1
    // and only question 3 has card 1, hence [4] and [3]. The numbers themselves are kept as
    // written. The extreme values matter because turning a one-based number into an index by
    // subtracting 1 would overflow at -2147483648.
    QTest::newRow("category or card number out of range: filed nowhere")
        << u"<E><CATEGORIESLIST><CATEGORY id=\"1\">Кат</CATEGORY></CATEGORIESLIST>"
           u"<CARDSLIST><CARD id=\"1\">Бил</CARD></CARDSLIST><QUESTIONSLIST>"
           u"<QUESTION id=\"1\" cat=\"0\" card=\"2\"/><QUESTION id=\"2\" cat=\"-1\" card=\"-2147483648\"/>"
           u"<QUESTION id=\"3\" cat=\"2\" card=\"0\"/><QUESTION id=\"4\" cat=\"2147483647\" card=\"1\"/>"
           u"<QUESTION id=\"5\" cat=\"1\" card=\"2147483647\"/></QUESTIONSLIST></E>"_s
        << Lines({u"counts 5 1 1"_s, uR"(Q 1 0 2 "" [] 0 "")"_s, uR"(Q 2 -1 -2147483648 "" [] 0 "")"_s,
                  uR"(Q 3 2 0 "" [] 0 "")"_s, uR"(Q 4 2147483647 1 "" [] 0 "")"_s,
                  uR"(Q 5 1 2147483647 "" [] 0 "")"_s, uR"(C 1 "Кат" [4])"_s, uR"(K 1 "Бил" [3])"_s});
    QTest::newRow("empty text") << QString() << empty;
    QTest::newRow("no < at all") << u"просто текст > без разметки"_s << empty;
    // A plain > does not end the declaration, so the rest of the file belongs to it and no root is
    // found. The result is an empty bank, not an error.
    QTest::newRow("declaration without ?>") << u"<?xml version=\"1.0\"><E>"_s + lists + u"</E>"_s << empty;
    QTest::newRow("declaration only") << u"<?xml version=\"1.0\"?>\n"_s << empty;
    QTest::newRow("unclosed comment before the root") << u"<!-- <E>"_s + lists + u"</E>"_s << empty;
    // A stray end tag stops the search for the root; the well-formed element after it is not
    // picked up.
    QTest::newRow("end tag before the root") << u"</E><E>"_s + lists + u"</E>"_s << empty;
}

void TestBankReader::document()
{
    // Nothing is passed on, so the helper has to take the xml and dump columns from the current
    // row itself. Both tables that end in this call must keep these column names and types.
    LoadsCleanlyTo();
}

void TestBankReader::syntaxErrorKeepsWhatWasRead_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<QString>("dump");

    // One complete question inside a list that is still open. Each row using it adds a second
    // question and breaks off somewhere in it, so the first question must come through unchanged.
    const QString head = u"<E><CATEGORIESLIST><CATEGORY id=\"1\">Кат</CATEGORY></CATEGORIESLIST>"
                         u"<CARDSLIST><CARD id=\"1\">Бил</CARD></CARDSLIST><QUESTIONSLIST>"
                         u"<QUESTION id=\"1\" cat=\"1\" card=\"1\">Первый<ANSWER correct=\"YES\">А</ANSWER></QUESTION>"_s;
    const QString first = uR"(Q 1 1 1 "Первый" ["А"] 0 "")"_s;
    const QString second = u"<QUESTION id=\"2\" cat=\"1\" card=\"1\">"_s;
    // Both questions are listed although the file breaks off in the second: filing still has to
    // run after reading has stopped early.
    const QString filed = u"C 1 \"Кат\" [0 1]\nK 1 \"Бил\" [0 1]"_s;

    QTest::newRow("cut in a question's text")
        << head + second + u"Второй вопр"_s
        << Lines({u"counts 2 1 1"_s, first, uR"(Q 2 1 1 "Второй вопр" [] 0 "")"_s, filed});
    // The answer in progress is kept with the text it has so far, less the space at its end. The
    // correct mark is accepted in small letters here and in capitals in the first question; the
    // answer is the second one, so the index is 1.
    QTest::newRow("cut in an answer's text")
        << head + second + u"Второй<ANSWER>Б</ANSWER><ANSWER correct=\"yes\">В и "_s
        << Lines({u"counts 2 1 1"_s, first, uR"(Q 2 1 1 "Второй" ["Б" "В и"] 1 "")"_s, filed});
    // An element exists once its start tag is complete. This tag never ends, so its three
    // attributes are lost with it and the bank has one question.
    QTest::newRow("cut in a start tag: the element is not there")
        << head + u"<QUESTION id=\"2\" cat=\"1\" card=\"1\""_s
        << Lines({u"counts 1 1 1"_s, first, kCategoryAndCard});
    QTest::newRow("cut in an end tag")
        << head + second + u"Второй<ANSWER>Б</ANSWER"_s
        << Lines({u"counts 2 1 1"_s, first, uR"(Q 2 1 1 "Второй" ["Б"] 0 "")"_s, filed});
    // List names match in any letter case, but an end tag must repeat its start tag exactly.
    // Reading stops at the mismatch, so the second answer and the third question are missing.
    QTest::newRow("end tag in another letter case")
        << head + second + u"Второй<ANSWER>Б</answer><ANSWER>В</ANSWER></QUESTION>"
                           u"<QUESTION id=\"3\" cat=\"1\" card=\"1\"/>"_s
        << Lines({u"counts 2 1 1"_s, first, uR"(Q 2 1 1 "Второй" ["Б"] 0 "")"_s, filed});
    QTest::newRow("end tag of another element")
        << head + second + u"Второй<ANSWER>Б</QUESTION></ANSWER>"_s
        << Lines({u"counts 2 1 1"_s, first, uR"(Q 2 1 1 "Второй" ["Б"] 0 "")"_s, filed});
    // Unlike a tag cut off by the end of the file, a malformed one still gives an element with the
    // attributes before the bad spot. Hence the numbers 2 1 1, but no text and no answers.
    QTest::newRow("bad attribute after those read")
        << head + u"<QUESTION id=\"2\" cat=\"1\" card=\"1\" note=x>Второй<ANSWER>Б</ANSWER></QUESTION>"_s
        << Lines({u"counts 2 1 1"_s, first, uR"(Q 2 1 1 "" [] 0 "")"_s, filed});
    QTest::newRow("slash inside a start tag")
        << head + u"<QUESTION id=\"2\" cat=\"1\" card=\"1\" / >Второй</QUESTION>"_s
        << Lines({u"counts 2 1 1"_s, first, uR"(Q 2 1 1 "" [] 0 "")"_s, filed});
    QTest::newRow("unclosed comment")
        << head + second + u"Второй<!-- <ANSWER>Б</ANSWER></QUESTION>"_s
        << Lines({u"counts 2 1 1"_s, first, uR"(Q 2 1 1 "Второй" [] 0 "")"_s, filed});
    // The text before the section is kept, but nothing from inside it, since the section has no
    // end that would make it valid.
    QTest::newRow("unclosed CDATA section as text")
        << head + second + u"Второй<![CDATA[Б</QUESTION>"_s
        << Lines({u"counts 2 1 1"_s, first, uR"(Q 2 1 1 "Второй" [] 0 "")"_s, filed});
    QTest::newRow("doctype inside the root")
        << head + second + u"Второй<!DOCTYPE x><ANSWER>Б</ANSWER></QUESTION>"_s
        << Lines({u"counts 2 1 1"_s, first, uR"(Q 2 1 1 "Второй" [] 0 "")"_s, filed});
    QTest::newRow("tag without a name")
        << head + second + u"Второй< ANSWER>Б</ANSWER></QUESTION>"_s
        << Lines({u"counts 2 1 1"_s, first, uR"(Q 2 1 1 "Второй" [] 0 "")"_s, filed});
    // The break is in the second category, which keeps its id of 2 but not its text. The third
    // category and the cards are never reached, hence the counts 1 2 0. The question was read
    // earlier and is still filed under category 1.
    QTest::newRow("later lists unread")
        << u"<E><QUESTIONSLIST><QUESTION id=\"1\" cat=\"1\" card=\"1\">В</QUESTION></QUESTIONSLIST>"
           u"<CATEGORIESLIST><CATEGORY id=\"1\">Кат</CATEGORY><CATEGORY id=\"2\" name=>Вторая</CATEGORY>"
           u"<CATEGORY id=\"3\">Третья</CATEGORY></CATEGORIESLIST><CARDSLIST><CARD id=\"1\"/></CARDSLIST></E>"_s
        << Lines({u"counts 1 2 0"_s, uR"(Q 1 1 1 "В" [] 0 "")"_s, uR"(C 1 "Кат" [0])"_s, uR"(C 2 "" [])"_s});
}

void TestBankReader::syntaxErrorKeepsWhatWasRead()
{
    LoadsCleanlyTo();
}

void TestBankReader::deepAndWideFiles_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<int>("questions");
    QTest::addColumn<QString>("firstQuestion");
    // Length of the first category's question list. It differs from the number of questions when
    // an entry is foreign or its category number matches nothing.
    QTest::addColumn<int>("filedInCategory");

    const int n = 100000;
    const QByteArray head = "<E><CATEGORIESLIST><CATEGORY id=\"1\">C</CATEGORY></CATEGORIESLIST><QUESTIONSLIST>";
    const QByteArray question = "<QUESTION id=\"1\" cat=\"1\" card=\"1\">T<ANSWER>A</ANSWER>";
    const QByteArray tail = "</QUESTIONSLIST></E>";

    QTest::newRow("deep nesting inside an answer, closed")
        << head + question + "<ANSWER>B" + QByteArray("<x>").repeated(n) + QByteArray("</x>").repeated(n)
               + "</ANSWER></QUESTION>" + tail
        << 1 << uR"(Q 1 1 1 "T" ["A" "B"] 0 "")"_s << 1;
    // The comment keeps its K although it is never closed, and the 100000 open elements below it
    // add nothing to the question.
    QTest::newRow("deep nesting, never closed")
        << head + question + "<COMMENT>K" + QByteArray("<x a='1'>").repeated(n)
        << 1 << uR"(Q 1 1 1 "T" ["A"] 0 "K")"_s << 1;
    // The first nested QUESTIONSLIST is a child of the open list, so it counts as a zeroed second
    // question. Those further down are not children of the list, which gives 2 and not 100001.
    QTest::newRow("deep nesting of lists in the root")
        << head + question + "</QUESTION>" + QByteArray("<QUESTIONSLIST>").repeated(n)
        << 2 << uR"(Q 1 1 1 "T" ["A"] 0 "")"_s << 1;
    // Only the outermost question is a child of the list. The others lie inside it and are neither
    // questions nor part of its text.
    QTest::newRow("deep nesting of questions")
        << "<E><CATEGORIESLIST><CATEGORY id=\"1\">C</CATEGORY></CATEGORIESLIST><QUESTIONSLIST>"
               + QByteArray("<QUESTION id=\"1\" cat=\"1\" card=\"1\">T").repeated(n)
        << 1 << uR"(Q 1 1 1 "T" [] 0 "")"_s << 1;

    QByteArray many = head;
    for (int i = 1; i <= n; ++i)
        many += "<QUESTION id=\"" + QByteArray::number(i) + "\" cat=\"1\" card=\"1\"/>";
    QTest::newRow("many questions") << many + tail << n << uR"(Q 1 1 1 "" [] 0 "")"_s << n;

    // The unmarked answer from the shared start has index 0 and n marked ones follow, so there are
    // n + 1 answers and the last correct index is n.
    QTest::newRow("many answers")
        << head + question + QByteArray("<ANSWER correct='YES'>A</ANSWER>").repeated(n) + "</QUESTION>" + tail << 1
        << uR"(Q 1 1 1 "T" [%1] %2 "")"_s.arg(QStringList(n + 1, u"\"A\""_s).join(u' ')).arg(n) << 1;
    // The first id is 1 and the first cat is 2; the repeats and the final cat of 1 are ignored.
    // Category 2 does not exist, so nothing is filed. Had a later id of x been used, the load
    // would have failed as not a number.
    QTest::newRow("many attributes, first wins")
        << head + "<QUESTION id=\"1\"" + QByteArray(" id=\"x\" cat=\"2\"").repeated(n) + " cat=\"1\" card=\"1\">T</QUESTION>" + tail
        << 1 << uR"(Q 1 2 1 "T" [] 0 "")"_s << 0;
    QTest::newRow("many comments and siblings")
        << head + QByteArray("<!--c-->").repeated(n) + question + QByteArray("<x/><!--c-->").repeated(n) + "</QUESTION>" + tail
        << 1 << uR"(Q 1 1 1 "T" ["A"] 0 "")"_s << 1;
    // The entities are expected in the text as written. The source has a space after each of them,
    // while the joined expectation has none after the last, because the end of the text is
    // trimmed.
    QTest::newRow("one long text")
        << head + "<QUESTION id=\"1\" cat=\"1\" card=\"1\">T" + QByteArray("&amp; ").repeated(n) + "</QUESTION>" + tail
        << 1 << uR"(Q 1 1 1 "T%1" [] 0 "")"_s.arg(QStringList(n, u"&amp;"_s).join(u' ')) << 1;
}

// Nesting far deeper than a recursive reader's stack allows, and many siblings, attributes and
// answers, which any step that is not linear in the file would make hang.
void TestBankReader::deepAndWideFiles()
{
    QFETCH(QByteArray, xml);
    QFETCH(int, questions);
    QFETCH(QString, firstQuestion);
    QFETCH(int, filedInCategory);
    TExamBank bank;
    // Load gives back the message of the error raised, so an empty string means that unclosed
    // elements count as an early end and not as a failure.
    QCOMPARE(Load(bank, xml), QString());
    QCOMPARE(bank.Questions.size(), questions);
    QCOMPARE(QuestionLine(bank.Questions.at(0)), firstQuestion);
    QCOMPARE(bank.Categories.at(0).QuestionIndexes.size(), filedInCategory);
    QVERIFY2(Inconsistency(bank).isEmpty(), qPrintable(Inconsistency(bank)));
}

void TestBankReader::treeAndReaderAgree_data()
{
    QTest::addColumn<QByteArray>("xml");
    // Rows are written as Unicode and stored as windows-1251 bytes. The reader gets these bytes
    // directly and the tree gets them decoded, so both start from the same input.
    const auto row = [](const char *name, const QString &xml) { QTest::newRow(name) << TestUtil::Cp1251(xml); };
    row("example", QString::fromUtf8(TestUtil::ReadFile(TestUtil::Fixture(u"bank/example.xml"_s))));
    // Both readings must make the same choice between ID and id on one element, and agree on text
    // split by a CDATA section, spaces inside tags and a comment that hides an element.
    row("everything the rules name",
        u"мусор<?xml version='1.0'?><!-- к --><?pi?><!DOCTYPE E [<!ELEMENT E ANY>]><E a='&lt;1&gt;' b=\"x\">\n"
        u"  Текст <X/><Y id = '2' >  <![CDATA[ <да> ]]> хвост<Z/></Y ><!-- <W/> --><question ID='3' id=\"4\"/>"
        u"<Q>а<![CDATA[б]]></Q></E><after/>"_s);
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
void TestBankReader::treeAndReaderAgree()
{
    QFETCH(QByteArray, xml);
    QStringList fromTree;
    // Decoding gives one character per byte, so the tree's character offsets can be compared with
    // the reader's byte offsets without conversion.
    const TXmlDocument document(DecodeWindows1251(xml));
    const auto describe = [](qsizetype depth, qsizetype offset, const QString &name, const QString &text,
                             const QString &id, qsizetype idAt, const QString &a) {
        return u"%1 %2 <%3> %4 id=%5@%6 a=%7"_s.arg(depth).arg(offset).arg(name, Shown(text), Shown(id)).arg(idAt).arg(Shown(a));
    };
    // Elements still to be visited, with their depth. An explicit stack replaces recursion, so
    // nesting does not use up the call stack.
    std::vector<std::pair<TXmlElement, qsizetype>> stack;
    if (!document.Root().IsNull())
        stack.push_back({document.Root(), 0});
    while (!stack.empty()) {
        // This copies the entry, so the element stays valid after pop_back() removes it.
        const auto [element, depth] = stack.back();
        stack.pop_back();
        fromTree << describe(depth, element.Offset(), element.Name().toString(), element.Text(),
                             element.UseAttribute(QLatin1String("id"), [](QStringView v) { return v.toString(); }),
                             element.AttributeOffset(QLatin1String("id")),
                             element.UseAttribute(QLatin1String("a"), [](QStringView v) { return v.toString(); }));
        std::vector<TXmlElement> children;
        for (TXmlElement child = element.FirstChild(); !child.IsNull(); child = child.NextSibling())
            children.push_back(child);
        // The stack returns the last entry first, so children go on in reverse. With children X
        // and Y, Y is pushed before X; X and everything below it is then visited before Y, the
        // document order in which the reader reports elements.
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            stack.push_back({*it, depth + 1});
    }
    QStringList fromReader;
    TXmlReader reader(xml);
    while (reader.Next()) {
        const auto decoded = [](QByteArrayView v) { return DecodeWindows1251(v); };
        fromReader << describe(reader.Depth(), reader.Offset(), DecodeWindows1251(reader.Name()),
                               DecodeWindows1251(reader.Text()), reader.UseAttribute(QLatin1String("id"), decoded),
                               reader.AttributeOffset(QLatin1String("id")), reader.UseAttribute(QLatin1String("a"), decoded));
    }
    QCOMPARE(fromReader.join(u'\n'), fromTree.join(u'\n'));
}

void TestBankReader::sourceMap_data()
{
    QTest::addColumn<QString>("xml"); // with marks: {q}, {c}, {k} before the children of the
                                      // lists that count, {e} before the value that is no integer
    QTest::addColumn<QString>("message");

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
    // X and NOTE lack the required numbers but raise no error, because their attributes are not
    // looked at. They still need offsets, so that the entry at some index in the bank and in the
    // map is the same element.
    QTest::newRow("children of other names have their entries")
        << u"<E><CATEGORIESLIST>{c}<X/><!-- нет -->{c}<CATEGORY id=\"2\">К</CATEGORY></CATEGORIESLIST>"
           u"<QUESTIONSLIST>{q}<NOTE>Н<ANSWER/></NOTE><?pi?>{q}<question id=\"2\" cat=\"2\" card=\"1\"/></QUESTIONSLIST></E>"_s
        << QString();
    // The earlier questions and the earlier card carry no marks: a second list replaces the first
    // one's entries and offsets instead of adding to them.
    QTest::newRow("a list twice: the later one")
        << u"<E><QUESTIONSLIST><QUESTION id=\"1\" cat=\"1\" card=\"1\"/><QUESTION id=\"2\" cat=\"1\" card=\"1\"/>"
           u"</QUESTIONSLIST><CARDSLIST><CARD id=\"1\"/></CARDSLIST>"_s
               + lists + u"<QUESTIONSLIST>{q}<QUESTION id=\"1\" cat=\"2\" card=\"1\"/></QUESTIONSLIST></E>"_s
        << QString();
    QTest::newRow("empty lists")
        << u"<E><CATEGORIESLIST/><CARDSLIST></CARDSLIST><QUESTIONSLIST>\n</QUESTIONSLIST></E>"_s << QString();
    QTest::newRow("no root") << u"просто текст"_s << QString();
    // The failing value is the card number, where one trailing space is enough to make it no
    // integer. The question after it is marked too: the offsets of the whole list are expected
    // even though an entry in the middle fails.
    QTest::newRow("bad id of a question")
        << u"<E>"_s + lists + u"<QUESTIONSLIST>{q}<QUESTION id=\"1\" cat=\"1\" card=\"1\"/>\n"
                              u"{q}<QUESTION id=\"2\" cat=\"1\" card=\"{e}1 \"/>{q}<QUESTION/></QUESTIONSLIST></E>"_s
        << Message(u"1 "_s);
    // The message shows the decoded value, while the offset points at the first & in the file. The
    // missing card of the same question is not what gets reported, as the bad id comes first.
    QTest::newRow("bad value with entities: where it is written")
        << u"<E>"_s + lists + u"<QUESTIONSLIST>{q}<QUESTION cat='1' id='{e}&lt;один&gt;'/></QUESTIONSLIST></E>"_s
        << Message(u"<один>"_s);
    QTest::newRow("empty value")
        << u"<E><CATEGORIESLIST>{c}<CATEGORY id=\"{e}\">К</CATEGORY></CATEGORIESLIST></E>"_s << Message(QString());
    // With no value to point at, the error gets the same offset as the entry itself, so two marks
    // stand at one place. The third category is still listed, but the cards in the next list are
    // not.
    QTest::newRow("missing attribute: the element's <")
        << u"<E><CATEGORIESLIST>{c}<CATEGORY id=\"1\"/>\n{c}{e}<CATEGORY name=\"2\"/>{c}<CATEGORY id=\"3\"/>"
           u"</CATEGORIESLIST><CARDSLIST><CARD id=\"1\"/></CARDSLIST></E>"_s
        << Message(QString());
    QTest::newRow("bad card, lists after it unread")
        << u"<E><CATEGORIESLIST>{c}<CATEGORY id=\"1\"/></CATEGORIESLIST><CARDSLIST>{k}<CARD id='{e}x'/></CARDSLIST>"
           u"<QUESTIONSLIST><QUESTION id=\"1\" cat=\"1\" card=\"1\"/></QUESTIONSLIST></E>"_s
        << Message(u"x"_s);
}

// The marks' places in the text without them are the offsets, since the file has one byte per
// character.
void TestBankReader::sourceMap()
{
    QFETCH(QString, xml);
    QFETCH(QString, message);
    TBankSourceMap expected;
    QString text;
    for (qsizetype i = 0; i < xml.size(); ++i) {
        if (xml[i] == u'{' && i + 2 < xml.size() && xml[i + 2] == u'}') {
            // Marks are not copied to text, so its length so far is the offset of the next real
            // character. In <E>{q}<QUESTION the mark stands for offset 3.
            const qint64 at = text.size();
            switch (xml[i + 1].unicode()) {
            case u'q': expected.QuestionOffsets.append(at); break;
            case u'c': expected.CategoryOffsets.append(at); break;
            case u'k': expected.CardOffsets.append(at); break;
            case u'e': expected.ErrorOffset = at; break;
            default: QFAIL("unknown mark");
            }
            // Together with the loop's own step this passes over the three characters of a mark.
            i += 2;
        } else {
            text += xml[i];
        }
    }
    const QByteArray bytes = TestUtil::Cp1251(text);
    QCOMPARE(bytes.size(), text.size());

    // A map of an earlier load is emptied first.
    TBankSourceMap map;
    // Rows without entries or without an error would show these leftovers if the load merely
    // appended to the map or set the error offset only on failure.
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
    // One offset per entry is required only of a complete load; after an error just the offsets
    // themselves are compared.
    if (message.isEmpty()) {
        QCOMPARE(map.QuestionOffsets.size(), bank.Questions.size());
        QCOMPARE(map.CategoryOffsets.size(), bank.Categories.size());
        QCOMPARE(map.CardOffsets.size(), bank.Cards.size());
    }
    for (qint64 offset : map.QuestionOffsets + map.CategoryOffsets + map.CardOffsets)
        QCOMPARE(bytes.at(offset), '<');

    // The map changes nothing in what is loaded, and a null map is allowed.
    TExamBank without;
    // Rows with an error take part as well: the message and the partly filled bank must match
    // those of the load with a map.
    QCOMPARE(Load(without, bytes), message);
    QCOMPARE(Dump(without), Dump(bank));
    TExamBank nullMap;
    // The error is dropped here because its message has been checked above; what counts is the
    // state the bank is left in.
    try {
        nullMap.LoadExamDataFromBytes(bytes, nullptr);
    } catch (const TMavoError &) {
    }
    QCOMPARE(Dump(nullMap), Dump(bank));
}

// Each offset of the real bank is the "<" of a child of that list's name, one per entry.
void TestBankReader::sourceMapOfTheRealBank()
{
    const QString dir = TestUtil::RealBankDir();
    if (dir.isEmpty())
        QSKIP("The real question bank (../shared/data/real-bank/examdata.xml) is not present");
    const QByteArray bytes = TestUtil::ReadFile(dir + u"/examdata.xml"_s);
    TExamBank bank;
    TBankSourceMap map;
    bank.LoadExamDataFromBytes(bytes, &map);
    // -1 means that no value was at fault. It can't be mistaken for a place, as offsets start at
    // 0.
    QCOMPARE(map.ErrorOffset, qint64(-1));
    // A failed check inside the lambda leaves only the lambda, so the remaining lists are still
    // examined and reported.
    const auto check = [&](const QVector<qint64> &offsets, qsizetype count, const QByteArray &start) {
        QCOMPARE(offsets.size(), count);
        for (qsizetype i = 0; i < offsets.size(); ++i) {
            // Strictly rising offsets rule out an element listed twice or out of file order.
            QVERIFY(i == 0 || offsets[i] > offsets[i - 1]);
            QCOMPARE(bytes.mid(offsets[i], start.size()).toUpper(), start);
        }
    };
    // The space after the name matters: without it, <QUESTIONSLIST> would match as well.
    check(map.QuestionOffsets, bank.Questions.size(), "<QUESTION ");
    check(map.CategoryOffsets, bank.Categories.size(), "<CATEGORY ");
    check(map.CardOffsets, bank.Cards.size(), "<CARD ");
}

// Starts the tests with a QCoreApplication, so no display is needed. The moc file has to be
// included below because the Q_OBJECT class is defined in a .cpp file and not in a header.
QTEST_GUILESS_MAIN(TestBankReader)
#include "tst_bank_reader.moc"

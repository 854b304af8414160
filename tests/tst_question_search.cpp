// Finding questions by their words and by their ticket and place: folding of case, «ё» and
// spaces, every word anywhere in the question, its answers or its explanation, one letter off
// for longer words, the forms of a place, the order
// and the texts of the results.

#include "exam/QuestionSearch.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// Two tickets of three questions, listed out of the bank's order, and a question in no ticket.
TExamBank SmallBank()
{
    TExamBank bank;
    bank.Categories = {TCategory{1, u"Знаки"_s, {}}, TCategory{2, u"Разметка"_s, {}}};
    const QList<QPair<QString, QStringList>> texts = {
        {u"Разрешён ли ОБГОН на мосту?"_s, {u"Да"_s, u"Нет"_s}},                         // 0
        {u"Какой знак   запрещает стоянку?"_s, {u"Жёлтый круг"_s, u"Синий квадрат"_s}}, // 1
        {u"Где можно развернуться?"_s, {u"На перекрёстке"_s, u"На мосту"_s}},          // 2
        {u"Сплошная линия разметки"_s, {u"Пересекать нельзя"_s}},                     // 3
        {u"Скорость в жилой зоне"_s, {u"20 км/ч"_s, u"60 км/ч"_s}},                    // 4
        {u"Ёлка на обочине"_s, {u"Объехать"_s}},                                        // 5
        {u"Вопрос без билета про мост"_s, {u"Ответ"_s}},                                 // 6
        {u"Кто первым проезжает перекрёсток?"_s, {u"Трамвай"_s, u"Автобус"_s}},           // 7
    };
    // The explanations of two of them.
    const QHash<qsizetype, QString> comments = {{1, u"Знак 3.27 запрещает остановку, пункт 8.1.2."_s},
                                                {2, u"Разворот через обочину запрещён."_s}};
    for (qsizetype i = 0; i < texts.size(); ++i) {
        TQuestion q;
        q.Id = qint32(101 + i);
        q.CategoryId = i % 2 + 1;
        q.Text = texts[i].first;
        q.Answers = QVector<QString>(texts[i].second.begin(), texts[i].second.end());
        q.Comment = comments.value(i);
        bank.Questions << q;
    }
    bank.Cards = {TCard{1, u"Билет 1"_s, {2, 0, 4}}, TCard{2, u"Билет 2"_s, {1, 5, 3}}};
    for (qint32 c = 0; c < bank.Cards.size(); ++c)
        for (const qint32 q : bank.Cards[c].QuestionIndexes)
            bank.Questions[q].CardId = c + 1;
    return bank;
}

QStringList Found(const TQuestionSearch &search, const QString &query)
{
    QStringList found;
    for (const TQuestionSearch::THit &hit : search.Find(query))
        found << QString::number(hit.QuestionIndex);
    return found;
}
} // namespace

class TestQuestionSearch : public QObject {
    Q_OBJECT
private slots:
    void folding_data();
    void folding();
    void finds_data();
    void finds();
    void resultTexts();
    void explanationsAnswersAndTypos_data();
    void explanationsAnswersAndTypos();
    void oneEdit_data();
    void oneEdit();
};

void TestQuestionSearch::folding_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("folded");
    QTest::newRow("case and ё") << u"ЁЖИК Ёлка ещё"_s << u"ежик елка еще"_s;
    QTest::newRow("runs of spaces, tabs, line breaks") << u"  два \t\r\n слова  "_s << u"два слова"_s;
    QTest::newRow("empty and blank") << u" \n "_s << QString();
    QTest::newRow("Latin and digits") << u"ABS 60 Км/Ч"_s << u"abs 60 км/ч"_s;
}

void TestQuestionSearch::folding()
{
    QFETCH(QString, text);
    QFETCH(QString, folded);
    QCOMPARE(TQuestionSearch::Fold(text), folded);
}

void TestQuestionSearch::finds_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("found"); // question indexes, in the order given
    QTest::newRow("a word in the question, any case") << u"обгон"_s << QStringList{u"0"_s};
    QTest::newRow("е finds ё") << u"разрешен"_s << QStringList{u"0"_s};
    QTest::newRow("ё finds е and ё alike") << u"ЁЛКА"_s << QStringList{u"5"_s};
    QTest::newRow("a word in an answer") << u"перекрестке"_s << QStringList{u"2"_s};
    QTest::newRow("in ticket order, then no ticket") << u"мост"_s << QStringList{u"2"_s, u"0"_s, u"6"_s};
    QTest::newRow("every word, anywhere") << u"знак жёлтый"_s << QStringList{u"1"_s};
    QTest::newRow("a word that is missing leaves it out") << u"знак зеленый"_s << QStringList{};
    QTest::newRow("spaces inside the text folded") << u"знак запрещает"_s << QStringList{u"1"_s};
    QTest::newRow("part of a word") << u"развер"_s << QStringList{u"2"_s};
    QTest::newRow("digits as words") << u"60"_s << QStringList{u"4"_s};
    QTest::newRow("two numbers: ticket and place") << u"2 3"_s << QStringList{u"3"_s};
    QTest::newRow("with a comma") << u"1, 2"_s << QStringList{u"0"_s};
    QTest::newRow("in words") << u"Билет 2 вопрос 1"_s << QStringList{u"1"_s};
    QTest::newRow("in words with a comma, any case") << u"  билет 1,  ВОПРОС 3 "_s << QStringList{u"4"_s};
    QTest::newRow("a whole ticket") << u"Билет 2"_s << QStringList{u"1"_s, u"5"_s, u"3"_s};
    QTest::newRow("no such ticket") << u"3 1"_s << QStringList{};
    QTest::newRow("no such place") << u"1 4"_s << QStringList{};
    QTest::newRow("place 0") << u"1 0"_s << QStringList{};
    QTest::newRow("ticket 0") << u"билет 0"_s << QStringList{};
    QTest::newRow("a huge number") << u"999999 1"_s << QStringList{};
    QTest::newRow("empty") << QString() << QStringList{};
    QTest::newRow("blank") << u"  \t "_s << QStringList{};
}

void TestQuestionSearch::finds()
{
    QFETCH(QString, query);
    QFETCH(QStringList, found);
    const TExamBank bank = SmallBank();
    const TQuestionSearch search(bank);
    QCOMPARE(Found(search, query), found);
}

void TestQuestionSearch::resultTexts()
{
    const TExamBank bank = SmallBank();
    const TQuestionSearch search(bank);
    const QVector<TQuestionSearch::THit> hits = search.Find(u"мост"_s);
    QCOMPARE(hits.size(), 3);
    QCOMPARE(hits[0].Place, u"Билет 1, вопрос 1"_s);
    QCOMPARE(hits[0].Category, u"Знаки"_s);
    QCOMPARE(hits[1].Place, u"Билет 1, вопрос 2"_s);
    QCOMPARE(hits[1].Category, u"Знаки"_s);
    QCOMPARE(hits[2].Place, QString()); // in no ticket
    QCOMPARE(hits[2].Category, u"Знаки"_s);
    QCOMPARE(search.Find(u"Билет 2 вопрос 3"_s).value(0).Category, u"Разметка"_s);
}

// Words of the explanation find their question; a word of an answer says which answer; a word
// of five letters or more is found with one letter off, after the questions found exactly.
void TestQuestionSearch::explanationsAnswersAndTypos_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("found"); // «index: where», in the order given
    QTest::newRow("a rule's number in the explanation") << u"8.1.2"_s << QStringList{u"1: найдено в пояснении"_s};
    QTest::newRow("a word of the explanation") << u"разворот"_s << QStringList{u"2: найдено в пояснении"_s};
    QTest::newRow("a word of the second answer") << u"квадрат"_s << QStringList{u"1: найдено в ответе 2"_s};
    QTest::newRow("the question's text and an answer") << u"знак синий"_s << QStringList{u"1: найдено в ответе 2"_s};
    QTest::newRow("all in the question's text") << u"знак стоянку"_s << QStringList{u"1: "_s};
    QTest::newRow("one letter missing") << u"перекрсток"_s << QStringList{u"7: найдено с опечаткой"_s};
    QTest::newRow("one letter wrong") << u"трамвой"_s << QStringList{u"7: найдено в ответе 1, с опечаткой"_s};
    QTest::newRow("one letter extra") << u"проезжаеет"_s << QStringList{u"7: найдено с опечаткой"_s};
    QTest::newRow("found exactly first, then with a letter off")
        << u"обочине"_s << QStringList{u"5: "_s, u"2: найдено в пояснении, с опечаткой"_s};
    QTest::newRow("two letters off finds nothing") << u"пирекрсток"_s << QStringList{};
    QTest::newRow("a short word needs every letter") << u"мосд"_s << QStringList{};
    QTest::newRow("a typo in one word, the other exact") << u"первым перекрсток"_s << QStringList{u"7: найдено с опечаткой"_s};
}

void TestQuestionSearch::explanationsAnswersAndTypos()
{
    QFETCH(QString, query);
    QFETCH(QStringList, found);
    const TExamBank bank = SmallBank();
    const TQuestionSearch search(bank);
    QStringList hits;
    for (const TQuestionSearch::THit &hit : search.Find(query))
        hits << QStringLiteral("%1: %2").arg(hit.QuestionIndex).arg(hit.FoundText());
    QCOMPARE(hits, found);
}

void TestQuestionSearch::oneEdit_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("within");
    QTest::newRow("equal") << u"знак"_s << u"знак"_s << true;
    QTest::newRow("changed in the middle") << u"знак"_s << u"звак"_s << true;
    QTest::newRow("added at the end") << u"знак"_s << u"знаки"_s << true;
    QTest::newRow("added at the start") << u"знак"_s << u"узнак"_s << true;
    QTest::newRow("left out in the middle") << u"знак"_s << u"зак"_s << true;
    QTest::newRow("two changed") << u"знак"_s << u"зрек"_s << false;
    QTest::newRow("two added") << u"знак"_s << u"знаков"_s << false;
    QTest::newRow("swapped letters are two") << u"знак"_s << u"зank"_s << false;
    QTest::newRow("empty and one") << QString() << u"я"_s << true;
}

void TestQuestionSearch::oneEdit()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, within);
    QCOMPARE(TQuestionSearch::WithinOneEdit(a, b), within);
    QCOMPARE(TQuestionSearch::WithinOneEdit(b, a), within);
}

QTEST_GUILESS_MAIN(TestQuestionSearch)
#include "tst_question_search.moc"

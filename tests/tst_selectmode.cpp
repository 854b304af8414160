// The mode selection screen, driven through its real widgets: the list, the counter and the
// select-all box, the mode switch, the settings, the resets of every show, and "Тестирование".

#include "screens/Start.h"
#include "screens/History.h"
#include "screens/SelectMode.h"
#include "support/AppFixture.h"
#include "support/ProgressProbe.h"
#include "support/TestUtil.h"
#include "screens/Testing.h"

#include <QApplication>
#include <QCheckBox>
#include <QListWidget>
#include <QRadioButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStyleOptionViewItem>
#include "ui/Skin.h"
#include <QtTest>

namespace {

// Expected when the start button finds fewer than 20 questions counted as selected. The "msg: "
// prefix is how the fixture's log marks a message box; a question box is logged with "ask: ".
const QString SelectionMsg = QStringLiteral(
    "msg: Минимальное число вопросов в выбранных билетах или категориях должно быть не менее 20");
// Expected as the second of two boxes: the counter let the start through, but the questions
// actually gathered came to fewer than 20. A message giving the real number comes before it.
const QString AssemblyMsg = QStringLiteral(
    "msg: Ошибка выборки данных! Минимальное число выбранных вопросов должно быть не менее 20");

// A bank file whose categories and cards have the given sizes: each takes the next block of
// questions; questions beyond them belong to none. At least `questions` questions.
QByteArray Bank(const QVector<int> &categories, const QVector<int> &cards, int questions = 0)
{
    // Sums the sizes; an empty vector gives 0, so a bank without categories or cards needs no
    // special case.
    auto total = [](const QVector<int> &sizes) {
        int n = 0;
        for (int s : sizes)
            n += s;
        return n;
    };
    // Raises the question count until both divisions are filled. Sizes {12, 15, 20} and {20, 25,
    // 30} with 80 asked for give max(80, 47, 75) = 80; with nothing asked for they would give 75.
    questions = std::max({questions, total(categories), total(cards)});
    // Finds the 1-based group of question i by taking off one block after another; i is a copy, so
    // the caller's loop is untouched. With sizes {12, 15, 20}, i = 13 leaves 1 after the first
    // block, and 1 < 15 gives group 2. i = 47 runs past the three blocks and gives 0, the mark for
    // "no group".
    auto groupOf = [](const QVector<int> &sizes, int i) {
        for (int g = 0; g < sizes.size(); ++g) {
            if (i < sizes[g])
                return g + 1;
            i -= sizes[g];
        }
        return 0;
    };
    // The declared encoding has to agree with the bytes that Cp1251 makes of the string at the
    // end, or the Russian names would be read back garbled.
    QString x = QStringLiteral("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<EXAMDATA>\n<CATEGORIESLIST>\n");
    for (int c = 1; c <= categories.size(); ++c)
        x += QStringLiteral("<CATEGORY id=\"%1\">Категория %1</CATEGORY>\n").arg(c);
    x += QStringLiteral("</CATEGORIESLIST>\n<CARDSLIST>\n");
    for (int c = 1; c <= cards.size(); ++c)
        x += QStringLiteral("<CARD id=\"%1\">Билет %1</CARD>\n").arg(c);
    x += QStringLiteral("</CARDSLIST>\n<QUESTIONSLIST>\n");
    // Ids run from 1 while positions in the bank run from 0, so the question at position 13 has id
    // 14. The first answer is the right one, which the practice run test relies on when it picks
    // option 0.
    for (int i = 0; i < questions; ++i)
        x += QStringLiteral("<QUESTION id=\"%1\" cat=\"%2\" card=\"%3\">Вопрос %1\n"
                            "<ANSWER correct=\"YES\">Да</ANSWER>\n<ANSWER>Нет</ANSWER>\n"
                            "<COMMENT>Пояснение %1</COMMENT>\n</QUESTION>\n")
                 .arg(i + 1)
                 .arg(groupOf(categories, i))
                 .arg(groupOf(cards, i));
    x += QStringLiteral("</QUESTIONSLIST>\n</EXAMDATA>\n");
    return TestUtil::Cp1251(x);
}

// The program started and moved on from the start screen to the mode selection screen.
struct TSelectScreen {
    // The order matters: the fixture is built from the bank, then started, and only after the
    // click on the start screen are the form and its list looked up. A test that has to prepare
    // files before the program starts can't use this struct and drives TAppFixture itself.
    explicit TSelectScreen(const QByteArray &bank) : f(bank)
    {
        f.Start();
        TestUtil::Child<QPushButton>(f.App->StartForm, "proceedBtn")->click();
        s = f.App->SelectModeScreen();
        list = TestUtil::Child<QListWidget>(s, "listingBox");
    }
    TAppFixture f;
    TSelectModeForm *s = nullptr;
    QListWidget *list = nullptr;

    // Reads the check marks from the list items themselves, in ascending row order, so the result
    // can be compared with what the screen believes is ticked.
    QVector<int> Ticks() const
    {
        QVector<int> rows;
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->checkState() == Qt::Checked)
                rows.append(i);
        return rows;
    }
    QStringList Texts() const
    {
        QStringList texts;
        for (int i = 0; i < list->count(); ++i)
            texts << list->item(i)->text();
        return texts;
    }
    // Hides and shows the same form, which triggers what the screen does on a show without
    // travelling through the other screens. The pointers s and list stay in use afterwards.
    void Reshow()
    {
        s->hide();
        s->show();
    }
};

// The middle of item `row`'s check box, in viewport coordinates, where the style puts it.
QPoint CheckPoint(QListWidget *list, int row)
{
    // Rebuilds the option a delegate would hand to the style, since the list has no call that
    // tells where an item's check box is drawn.
    QListWidgetItem *item = list->item(row);
    QStyleOptionViewItem opt;
    opt.initFrom(list);
    opt.widget = list;
    opt.font = list->font();
    // visualItemRect answers in viewport coordinates, so the point must be clicked on
    // list->viewport() and not on the list.
    opt.rect = list->visualItemRect(item);
    opt.index = list->model()->index(row, 0);
    // The style reserves room for an indicator only when this feature flag is set; without it
    // there would be no check box rectangle to take the centre of.
    opt.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    opt.text = item->text();
    opt.checkState = item->checkState();
    return list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, list).center();
}

// One learner's (or the program's) action on the screen:
//   c<i> click item i's check box    k<i> Space on item i
//   I<i> toggle item i from code      q/e  click "Проверка знаний" / "Экзамен"
//   m    click the select-all box on its indicator, M at its right end (past the caption)
//   s    Space on the select-all box   A    toggle the select-all box from code
void Act(TSelectScreen &t, const QString &step)
{
    // A step must not be empty, because at(0) needs a character; Run guarantees this by skipping
    // empty parts.
    const QChar kind = step.at(0);
    // The digits after the letter are the row, so "c12" means row 12. Steps without a number get
    // -1, which their branches don't use.
    const int row = step.size() > 1 ? step.mid(1).toInt() : -1;
    TMouseUpCheckBox *box = TestUtil::Child<TMouseUpCheckBox>(t.s, "selectAll");
    if (kind == u'c') {
        // The state before the click is kept to prove that the click landed. A miss would
        // otherwise show up later as a puzzling wrong count.
        const Qt::CheckState before = t.list->item(row)->checkState();
        QTest::mouseClick(t.list->viewport(), Qt::LeftButton, {}, CheckPoint(t.list, row));
        QVERIFY2(t.list->item(row)->checkState() != before, "the click missed the item's check box");
    } else if (kind == u'k') {
        // The key goes to the current item, so the row has to be made current first.
        t.list->setCurrentRow(row);
        QTest::keyClick(t.list, Qt::Key_Space);
    } else if (kind == u'I') {
        // Changes the item without mouse or keyboard, so the screen doesn't take it for a
        // learner's action: after "c0 I1" two items are ticked but the count stays at 12.
        QListWidgetItem *item = t.list->item(row);
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    } else if (kind == u'q') {
        QTest::mouseClick(TestUtil::Child<QRadioButton>(t.s, "modeCheck"), Qt::LeftButton, {}, TestUtil::Child<QRadioButton>(t.s, "modeCheck")->rect().center());
    } else if (kind == u'e') {
        QTest::mouseClick(TestUtil::Child<QRadioButton>(t.s, "modeExam"), Qt::LeftButton, {}, TestUtil::Child<QRadioButton>(t.s, "modeExam")->rect().center());
    } else if (kind == u'm') {
        // Six pixels from the left edge, at half height, falls on the indicator.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    } else if (kind == u'M') {
        // Three pixels from the right edge, beyond the text. The rows using this step expect the
        // same effect as a click on the indicator.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 3, box->height() / 2));
    } else if (kind == u's') {
        // Toggles the box through the keyboard. The items and the count are expected to stay as
        // they were, unlike after a mouse click on the same box.
        QTest::keyClick(box, Qt::Key_Space);
    } else if (kind == u'A') {
        box->setChecked(!box->isChecked());
    } else {
        // A misspelt script must fail loudly; ignoring the step would let a row pass without
        // having done what it describes.
        QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
    }
}

// Plays the steps from left to right. An empty script does nothing, which is how a row describes
// the untouched screen.
void Run(TSelectScreen &t, const QString &script)
{
    for (const QString &step : script.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        Act(t, step);
        // QVERIFY2 and QFAIL inside Act return from Act alone, so the failure has to be asked for
        // here to stop the remaining steps. Callers repeat the same check after Run for the same
        // reason.
        if (QTest::currentTestFailed())
            return;
    }
}

QString Counter(int count)
{
    return QStringLiteral("Выбрано вопросов (не менее 20): %1").arg(count);
}

// Categories of 12, 15 and 20 (47 questions), cards of 20, 25 and 30 (75), 80 questions in
// all: "every item ticked" counts 80, which no sum of items gives.
QByteArray CounterBank()
{
    return Bank({12, 15, 20}, {20, 25, 30}, 80);
}

} // namespace

// Qt Test runs the private slots in turn and feeds a slot from the one with the same name plus
// _data. The tests build their own program on the stack and share no state, so they can be run
// singly or in another order.
class TestSelectMode : public QObject {
    Q_OBJECT
private slots:
    void cleanup();

    void elideKeepingSuffix_data();
    void elideKeepingSuffix();

    void showListsCategories();
    void counterAndSelectAll_data();
    void counterAndSelectAll();
    void examModeListsCards();
    void emptyListCountsAsAllTicked_data();
    void emptyListCountsAsAllTicked();
    void settingsWriteThePlan();
    void everyShowResets();
    void historyButtonFollowsHistoryExists();
    void mistakesModeListsOpenMistakes();
    void mistakesModeWithNothingToRepeat();
    void mistakesRunReturnsToTheMode();
    void progressInToolTips();
    void olderRecordUpgradedWithProgress();
    void startTest_data();
    void startTest();
};

// Runs after each test function call, once per data row, when the local program of that test has
// already been destroyed. Whatever is still visible here was leaked by the test.
void TestSelectMode::cleanup()
{
    // Retries while processing events, since a modal box may need the event loop to go away.
    QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
    for (QWidget *w : QApplication::topLevelWidgets())
        QVERIFY2(!w->isVisible(), qPrintable(w->objectName()));
}

// The rows cover the ways a text can meet its width: it fits whole, the name must be shortened,
// there is no suffix to protect, and hardly more than the suffix has room.
void TestSelectMode::elideKeepingSuffix_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<int>("width");
    const QString longName = QStringLiteral("Пешеходные переходы и места остановок маршрутных транспортных средств");
    QTest::newRow("fits") << QStringLiteral("Знаки") << QStringLiteral(" (12)") << 400;
    QTest::newRow("long name") << longName << QStringLiteral(" (41)") << 300;
    QTest::newRow("no count (cards)") << longName << QString() << 300;
    QTest::newRow("room for the count only") << longName << QStringLiteral(" (41)") << 30;
}

void TestSelectMode::elideKeepingSuffix()
{
    QFETCH(QString, name);
    QFETCH(QString, suffix);
    QFETCH(int, width);
    // Widths depend on the fonts of the machine, so the test measures with the same metrics it
    // passes in and picks its expectation from that, not from the row's name.
    const QFontMetrics metrics(Skin::Font(13, true));
    const QString shown = Controls::ElideKeepingSuffix(name, suffix, metrics, width);
    // Holds at whatever width: the suffix survives even where the name can't be shown. For the row
    // without a suffix this is trivially true.
    QVERIFY2(shown.endsWith(suffix), qPrintable(shown));
    // A text that fits must come back unchanged. If only the suffix fits, the result must stay
    // within the width and contain the ellipsis, U+2026. If not even the suffix fits, nothing
    // beyond the check above is asked, as the text can't respect the width and keep its suffix
    // too.
    if (metrics.horizontalAdvance(name + suffix) <= width)
        QCOMPARE(shown, name + suffix);
    else if (metrics.horizontalAdvance(suffix) < width)
        QVERIFY2(metrics.horizontalAdvance(shown) <= width && shown.contains(QChar(0x2026)), qPrintable(shown));
}

// Fixes the state of the first show, before any input; the tests that reset the screen compare
// against the same values.
void TestSelectMode::showListsCategories()
{
    TSelectScreen t(CounterBank());
    QCOMPARE(t.f.Visible(), QStringLiteral("SelectModeForm"));
    QCOMPARE(t.Texts(), (QStringList{QStringLiteral("Категория 1 (12)"), QStringLiteral("Категория 2 (15)"),
                                     QStringLiteral("Категория 3 (20)")}));
    // The count is the part of each text that a narrow list must never cut.
    QCOMPARE(TestUtil::Child<QListWidget>(t.s, "listingBox")->item(1)->data(ListingSuffixRole).toString(), QStringLiteral(" (15)"));
    QVERIFY(t.Ticks().isEmpty());
    QVERIFY(!TestUtil::Child<TMouseUpCheckBox>(t.s, "selectAll")->isChecked());
    QCOMPARE(t.s->SelectedCount(), 0);
    QCOMPARE(TestUtil::Child<QLabel>(t.s, "catQuestionsCounter")->text(), Counter(0));
    QVERIFY(TestUtil::Child<QLabel>(t.s, "catQuestionsCounter")->isVisible());
    QCOMPARE(TestUtil::Child<QLabel>(t.s, "listingText")->text(), QStringLiteral("Выберите категории вопросов:"));
    QCOMPARE(TestUtil::Child<TMouseUpCheckBox>(t.s, "selectAll")->text(), QStringLiteral("Отметить все категории"));
    QVERIFY(TestUtil::Child<QRadioButton>(t.s, "modeCheck")->isChecked());
    QVERIFY(!TestUtil::Child<QRadioButton>(t.s, "modeExam")->isChecked());
    QCOMPARE(t.f.App->Plan.TestMode, TTestMode::KnowledgeCheck);
    // An empty log means that starting and filling the list raised no message or question.
    QVERIFY(t.f.Boxes.Log.isEmpty());
}

// A row gives the script, then the ticked rows, the state of the select-all box and the count
// expected at its end. Box, ticks and count are stated separately because keyboard and code can
// make them disagree.
void TestSelectMode::counterAndSelectAll_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QVector<int>>("ticks");
    QTest::addColumn<bool>("all"); // the select-all box
    QTest::addColumn<int>("count");

    const QVector<int> every = {0, 1, 2};
    // Knowledge check: categories of 12, 15, 20; 80 questions in the bank.
    QTest::newRow("tick 12 and 15") << "c0 c1" << QVector<int>{0, 1} << false << 27;
    QTest::newRow("untick the 12") << "c0 c1 c0" << QVector<int>{1} << false << 15;
    QTest::newRow("Space ticks") << "k0 k1" << QVector<int>{0, 1} << false << 27;
    QTest::newRow("Space unticks") << "k0 k1 k0" << QVector<int>{1} << false << 15;
    // 12 + 15 + 20 is 47, yet 80 is expected: once the last item is ticked the box turns on and
    // the count becomes that of the whole bank, questions without a category included.
    QTest::newRow("every category one by one") << "c0 c1 c2" << every << true << 80;
    QTest::newRow("every category by Space") << "k2 k0 k1" << every << true << 80;
    // Unticking one item goes back to summing: 12 + 20 = 32, not 80 - 15 = 65.
    QTest::newRow("untick after every category") << "c0 c1 c2 c1" << QVector<int>{0, 2} << false << 32;
    QTest::newRow("select all by mouse") << "m" << every << true << 80;
    QTest::newRow("all, then untick one") << "m c1" << QVector<int>{0, 2} << false << 32;
    QTest::newRow("all, then Space on one") << "m k0" << QVector<int>{1, 2} << false << 35;
    QTest::newRow("select all by mouse over ticks") << "c1 m" << every << true << 80;
    QTest::newRow("select all past the caption") << "c0 M" << every << true << 80;
    // The first click ticks everything and the second clears everything; the tick made before them
    // isn't restored.
    QTest::newRow("untick the box by mouse") << "c0 m m" << QVector<int>{} << false << 0;
    QTest::newRow("untick the box after every category") << "c0 c1 c2 m" << QVector<int>{} << false << 0;
    QTest::newRow("untick the box past the caption") << "m M" << QVector<int>{} << false << 0;
    // The box is on while one item is ticked, and the count remains that item's 12. The count
    // follows neither the box alone nor a new look at the list.
    QTest::newRow("Space on the box ticks only the box") << "c0 s" << QVector<int>{0} << true << 12;
    // The reverse case: the box goes off, but the three ticks and the count of 80 stay.
    QTest::newRow("Space on the box unticks only the box") << "m s" << every << false << 80;
    QTest::newRow("item from code") << "c0 I1" << QVector<int>{0, 1} << false << 12;
    // All items end up ticked, yet the box stays off and the count stays 0, because ticks set from
    // code don't go through the handling of a learner's click.
    QTest::newRow("every item from code") << "I0 I1 I2" << every << false << 0;
    QTest::newRow("box from code") << "c0 A" << QVector<int>{0} << true << 12;
    QTest::newRow("box off from code") << "m A" << every << false << 80;
    // Clicking the mode that is already on must not refill the list, which would drop the tick.
    QTest::newRow("current mode clicked") << "c0 q" << QVector<int>{0} << false << 12;
    QTest::newRow("switch to exam drops ticks") << "c0 c1 e" << QVector<int>{} << false << 0;
    QTest::newRow("switch after all drops ticks") << "m e" << QVector<int>{} << false << 0;

    // Exam: cards of 20, 25, 30; the count is hidden but follows the same rules.
    QTest::newRow("exam: two cards") << "e c0 c1" << QVector<int>{0, 1} << false << 45;
    QTest::newRow("exam: untick one") << "e c0 c1 c0" << QVector<int>{1} << false << 25;
    QTest::newRow("exam: Space") << "e k0 k2" << QVector<int>{0, 2} << false << 50;
    // The cards add up to 75, so 80 shows that here too a full set of ticks counts the whole bank.
    QTest::newRow("exam: every card one by one") << "e c0 c1 c2" << every << true << 80;
    QTest::newRow("exam: select all") << "e m" << every << true << 80;
    QTest::newRow("exam: all, then untick one") << "e m c2" << QVector<int>{0, 1} << false << 45;
    QTest::newRow("exam: untick the box") << "e c0 m m" << QVector<int>{} << false << 0;
    QTest::newRow("exam: select all past the caption") << "e M" << every << true << 80;
    QTest::newRow("exam: Space on the box") << "e c0 s" << QVector<int>{0} << true << 20;
    QTest::newRow("exam: current mode clicked") << "e c1 e" << QVector<int>{1} << false << 25;
    QTest::newRow("back to the knowledge check drops ticks") << "e c0 c1 q" << QVector<int>{} << false << 0;
}

// Plays one script on a fresh screen and compares the items, the box, the count, the label and the
// screen's own selection, so that a drift between any two of them is caught.
void TestSelectMode::counterAndSelectAll()
{
    QFETCH(QString, script);
    QFETCH(QVector<int>, ticks);
    QFETCH(bool, all);
    QFETCH(int, count);

    TSelectScreen t(CounterBank());
    Run(t, script);
    if (QTest::currentTestFailed())
        return;

    QCOMPARE(t.Ticks(), ticks);
    QCOMPARE(TestUtil::Child<TMouseUpCheckBox>(t.s, "selectAll")->isChecked(), all);
    QCOMPARE(t.s->SelectedCount(), count);
    // The counter is written in both modes, shown only in the knowledge check.
    QCOMPARE(TestUtil::Child<QLabel>(t.s, "catQuestionsCounter")->text(), Counter(count));
    // The expected mode comes from the plan the script left behind, so the radio buttons and the
    // counter's visibility are checked against it without another data column.
    const bool exam = t.f.App->Plan.TestMode == TTestMode::Exam;
    QCOMPARE(TestUtil::Child<QLabel>(t.s, "catQuestionsCounter")->isVisible(), !exam);
    QCOMPARE(TestUtil::Child<QRadioButton>(t.s, "modeExam")->isChecked(), exam);
    QCOMPARE(TestUtil::Child<QRadioButton>(t.s, "modeCheck")->isChecked(), !exam);
    // What "Тестирование" reads are the ticks the learner sees, unless the program itself
    // set an item behind the learner's back.
    if (!script.contains(QLatin1Char('I')))
        QCOMPARE(t.s->Selection().CheckedItems(), ticks);
    QVERIFY(t.f.Boxes.Log.isEmpty());
}

void TestSelectMode::examModeListsCards()
{
    TSelectScreen t(CounterBank());
    // Two categories are ticked first so that the empty list of ticks below proves the switch
    // dropped them.
    Run(t, QStringLiteral("c0 c2 e"));
    QCOMPARE(t.f.App->Plan.TestMode, TTestMode::Exam);
    // Card texts carry no question count, unlike the category texts.
    QCOMPARE(t.Texts(), (QStringList{QStringLiteral("Билет 1"), QStringLiteral("Билет 2"), QStringLiteral("Билет 3")}));
    QVERIFY(t.Ticks().isEmpty());
    QCOMPARE(t.s->SelectedCount(), 0);
    QVERIFY(!TestUtil::Child<QLabel>(t.s, "catQuestionsCounter")->isVisible());
    QCOMPARE(TestUtil::Child<QLabel>(t.s, "listingText")->text(), QStringLiteral("Выберите экзаменационные билеты:"));
    QCOMPARE(TestUtil::Child<TMouseUpCheckBox>(t.s, "selectAll")->text(), QStringLiteral("Отметить все билеты"));

    Run(t, QStringLiteral("c1 q"));
    QCOMPARE(t.f.App->Plan.TestMode, TTestMode::KnowledgeCheck);
    QCOMPARE(t.Texts(), (QStringList{QStringLiteral("Категория 1 (12)"), QStringLiteral("Категория 2 (15)"),
                                     QStringLiteral("Категория 3 (20)")}));
    // The count is the part of each text that a narrow list must never cut.
    QCOMPARE(TestUtil::Child<QListWidget>(t.s, "listingBox")->item(1)->data(ListingSuffixRole).toString(), QStringLiteral(" (15)"));
    QVERIFY(t.Ticks().isEmpty());
    QCOMPARE(TestUtil::Child<QLabel>(t.s, "catQuestionsCounter")->text(), Counter(0));
    QVERIFY(TestUtil::Child<QLabel>(t.s, "catQuestionsCounter")->isVisible());
    QCOMPARE(TestUtil::Child<QLabel>(t.s, "listingText")->text(), QStringLiteral("Выберите категории вопросов:"));
    QCOMPARE(TestUtil::Child<TMouseUpCheckBox>(t.s, "selectAll")->text(), QStringLiteral("Отметить все категории"));
}

void TestSelectMode::emptyListCountsAsAllTicked_data()
{
    QTest::addColumn<QByteArray>("bank");
    QTest::addColumn<bool>("exam");
    QTest::addColumn<int>("questions");
    // Two cards of 20 make a bank of 40 questions, none of them in a category, so the knowledge
    // check has nothing to list.
    QTest::newRow("no categories") << Bank({}, {20, 20}) << false << 40;
    // The categories add up to 30 but the bank has 33 questions, so the expected 33 can only be
    // the size of the bank.
    QTest::newRow("no cards") << Bank({10, 20}, {}, 33) << true << 33;
}

void TestSelectMode::emptyListCountsAsAllTicked()
{
    QFETCH(QByteArray, bank);
    QFETCH(bool, exam);
    QFETCH(int, questions);
    TSelectScreen t(bank);
    if (exam)
        Run(t, QStringLiteral("e"));
    QCOMPARE(t.list->count(), 0);
    // With no items there is no unticked one, so "everything is ticked" holds and the box is on
    // without a click. The mistakes mode differs: its empty list leaves the box off.
    QVERIFY(TestUtil::Child<TMouseUpCheckBox>(t.s, "selectAll")->isChecked());
    QCOMPARE(t.s->SelectedCount(), questions);
    QCOMPARE(TestUtil::Child<QLabel>(t.s, "catQuestionsCounter")->text(), Counter(questions));
    // Shown again: the same.
    t.Reshow();
    // A show returns to the knowledge check, so the exam row has to switch again before it can
    // look at the empty card list.
    if (exam)
        Run(t, QStringLiteral("e"));
    QVERIFY(TestUtil::Child<TMouseUpCheckBox>(t.s, "selectAll")->isChecked());
    QCOMPARE(t.s->SelectedCount(), questions);
}

void TestSelectMode::settingsWriteThePlan()
{
    TSelectScreen t(CounterBank());
    TTestPlan &plan = t.f.App->Plan;
    // Comments on and timing off are the starting values; the test moves both away from them, so a
    // write that didn't happen would be noticed.
    QVERIFY(TestUtil::Child<QCheckBox>(t.s, "settingComments")->isChecked());
    QVERIFY(!TestUtil::Child<QCheckBox>(t.s, "settingTiming")->isChecked());
    // The point is taken near the left edge, on the indicator, since the middle of a wide check
    // box may lie beyond its caption.
    QTest::mouseClick(TestUtil::Child<QCheckBox>(t.s, "settingTiming"), Qt::LeftButton, {}, QPoint(8, TestUtil::Child<QCheckBox>(t.s, "settingTiming")->height() / 2));
    QVERIFY(plan.CountTime);
    QTest::keyClick(TestUtil::Child<QCheckBox>(t.s, "settingComments"), Qt::Key_Space);
    QVERIFY(!plan.CommentErrors);
    // A mode switch keeps the settings.
    Run(t, QStringLiteral("e"));
    QVERIFY(plan.CountTime);
    QVERIFY(!plan.CommentErrors);
    QVERIFY(TestUtil::Child<QCheckBox>(t.s, "settingTiming")->isChecked());
    QVERIFY(!TestUtil::Child<QCheckBox>(t.s, "settingComments")->isChecked());
}

void TestSelectMode::everyShowResets()
{
    // The whole road: exam, a ticked card, time on; the testing screen turns comments off;
    // the test is cancelled, and "Новое тестирование" comes back to this screen.
    TSelectScreen t(CounterBank());
    // A reference, not a copy: the checks below must see what the screens write into the program's
    // plan later on.
    TTestPlan &plan = t.f.App->Plan;
    // Card 2 holds 25 questions, enough for the start button to open the testing screen.
    Run(t, QStringLiteral("e c1"));
    QTest::mouseClick(TestUtil::Child<QCheckBox>(t.s, "settingTiming"), Qt::LeftButton, {}, QPoint(8, TestUtil::Child<QCheckBox>(t.s, "settingTiming")->height() / 2));
    QVERIFY(plan.CountTime);
    TestUtil::Child<QPushButton>(t.s, "toExamBtn")->click();
    QCOMPARE(t.f.Visible(), QStringLiteral("TestingForm"));
    QTest::mouseClick(TestUtil::Child<QCheckBox>(t.f.App->TestingScreen(), "settingComments"), Qt::LeftButton, {},
                      QPoint(8, TestUtil::Child<QCheckBox>(t.f.App->TestingScreen(), "settingComments")->height() / 2));
    QVERIFY(!plan.CommentErrors);
    // The answer is arranged before the click, because click() runs the whole cancel, its question
    // included, before it returns.
    t.f.Boxes.Yes();
    TestUtil::Child<QPushButton>(t.f.App->TestingScreen(), "cancelTestBtn")->click();
    QCOMPARE(t.f.Visible(), QStringLiteral("HistoryForm"));
    // The history screen has its own button with the same name as this screen's start button; the
    // form passed in decides which one is found.
    TestUtil::Child<QPushButton>(t.f.App->HistoryScreen(), "toExamBtn")->click();
    QCOMPARE(t.f.Visible(), QStringLiteral("SelectModeForm"));

    // The mode, the ticked card, the timing and the comments were all moved off their starting
    // values above, so the checks from here on prove a reset and not merely an untouched state.
    QCOMPARE(plan.TestMode, TTestMode::KnowledgeCheck);
    QVERIFY(plan.CommentErrors);
    QVERIFY(!plan.CountTime);
    QVERIFY(TestUtil::Child<QRadioButton>(t.s, "modeCheck")->isChecked());
    QVERIFY(!TestUtil::Child<QRadioButton>(t.s, "modeExam")->isChecked());
    QVERIFY(TestUtil::Child<QCheckBox>(t.s, "settingComments")->isChecked());
    QVERIFY(!TestUtil::Child<QCheckBox>(t.s, "settingTiming")->isChecked());
    QCOMPARE(t.Texts().size(), 3);
    QVERIFY(t.Texts().first().startsWith(QStringLiteral("Категория 1")));
    QVERIFY(t.Ticks().isEmpty());
    QVERIFY(!TestUtil::Child<TMouseUpCheckBox>(t.s, "selectAll")->isChecked());
    QCOMPARE(t.s->SelectedCount(), 0);
    QCOMPARE(TestUtil::Child<QLabel>(t.s, "catQuestionsCounter")->text(), Counter(0));
    QVERIFY(TestUtil::Child<QLabel>(t.s, "catQuestionsCounter")->isVisible());
    QCOMPARE(TestUtil::Child<QLabel>(t.s, "listingText")->text(), QStringLiteral("Выберите категории вопросов:"));
    QCOMPARE(TestUtil::Child<TMouseUpCheckBox>(t.s, "selectAll")->text(), QStringLiteral("Отметить все категории"));
    QCOMPARE(TTestPlan::ModeName(TTestMode::KnowledgeCheck), QStringLiteral("Проверка знаний"));
    QCOMPARE(TTestPlan::ModeName(TTestMode::Exam), QStringLiteral("Экзамен"));

    // Once more with everything ticked in the knowledge check.
    Run(t, QStringLiteral("m"));
    // Turns the comments off again, so that finding them on after the reshow shows that this plain
    // hide and show resets them too.
    QTest::keyClick(TestUtil::Child<QCheckBox>(t.s, "settingComments"), Qt::Key_Space);
    t.Reshow();
    QVERIFY(t.Ticks().isEmpty());
    QVERIFY(!TestUtil::Child<TMouseUpCheckBox>(t.s, "selectAll")->isChecked());
    QCOMPARE(t.s->SelectedCount(), 0);
    QVERIFY(plan.CommentErrors);
    QVERIFY(TestUtil::Child<QCheckBox>(t.s, "settingComments")->isChecked());
}

// The button's state is worked out when the screen is shown, so the test changes the stored
// history first and then tells apart "changed" from "changed and shown again".
void TestSelectMode::historyButtonFollowsHistoryExists()
{
    TSelectScreen t(CounterBank());
    THistoryStore &history = t.f.App->History;
    QVERIFY(!history.HistoryExists());
    QVERIFY(!TestUtil::Child<QPushButton>(t.s, "toHistoryBtn")->isEnabled());
    TestUtil::StoreOneTest(t.f.HistoryDir());
    // The test was written straight to the history folder; the store learns of it only by loading
    // again.
    history.LoadHistory();
    QVERIFY(history.HistoryExists());
    QVERIFY(!TestUtil::Child<QPushButton>(t.s, "toHistoryBtn")->isEnabled()); // only a show looks at it
    t.Reshow();
    QVERIFY(TestUtil::Child<QPushButton>(t.s, "toHistoryBtn")->isEnabled());
    // A mode switch refills the list but must leave the button as the last show set it.
    Run(t, QStringLiteral("e"));
    QVERIFY(TestUtil::Child<QPushButton>(t.s, "toHistoryBtn")->isEnabled());
    history.DeleteHistoryFiles();
    history.LoadHistory();
    QVERIFY(!history.HistoryExists());
    t.Reshow();
    QVERIFY(!TestUtil::Child<QPushButton>(t.s, "toHistoryBtn")->isEnabled());
}

// The log column holds the boxes expected after the click, in order. An empty log means that the
// test starts.
void TestSelectMode::startTest_data()
{
    QTest::addColumn<QByteArray>("bank");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("log");
    const QByteArray bank = CounterBank();
    QTest::newRow("27 selected") << bank << "c0 c1" << QStringList{};
    QTest::newRow("every category") << bank << "m" << QStringList{};
    // Exactly 20 is enough: the minimum itself is allowed.
    QTest::newRow("exam card of 20") << bank << "e c0" << QStringList{};
    QTest::newRow("nothing selected") << bank << "" << QStringList{SelectionMsg};
    // One question short of the minimum, the other side of the same boundary.
    QTest::newRow("19 selected") << Bank({19, 30}, {20}) << "c0" << QStringList{SelectionMsg};
    // Space ticks the box without ticking items, so 15 questions remain selected and the start is
    // refused although "select all" looks ticked.
    QTest::newRow("15 selected after the box by keyboard") << bank << "c1 s" << QStringList{SelectionMsg};
    QTest::newRow("exam: nothing ticked") << bank << "e" << QStringList{SelectionMsg};
    // "All" counts the bank's 25 questions; the categories hold 18 of them.
    QTest::newRow("short pool after all")
        << Bank({10, 8}, {25}, 25) << "m"
        << QStringList{QStringLiteral("msg: Ошибка данных: в выбранных категориях содержится 18 вопросов "
                                      "(допустимый минимум - 20)."),
                       AssemblyMsg};
    // The same gap for cards: 25 questions counted, but the single card holds 18.
    QTest::newRow("exam: short card after all")
        << Bank({25}, {18}, 25) << "e m"
        << QStringList{QStringLiteral("msg: Ошибка данных: в выбранном вопросе №0 содержится 18 вопросов "
                                      "(допустимый минимум - 20)."),
                       AssemblyMsg};
}

void TestSelectMode::startTest()
{
    QFETCH(QByteArray, bank);
    QFETCH(QString, script);
    QFETCH(QStringList, log);
    TSelectScreen t(bank);
    Run(t, script);
    if (QTest::currentTestFailed())
        return;
    // Taken before the click, since a refused start has to leave the ticks, the box, the count and
    // the mode as they were.
    const QVector<int> ticks = t.Ticks();
    const bool box = TestUtil::Child<TMouseUpCheckBox>(t.s, "selectAll")->isChecked();
    const int count = t.s->SelectedCount();
    const TTestMode mode = t.f.App->Plan.TestMode;

    TestUtil::Child<QPushButton>(t.s, "toExamBtn")->click();
    // Compares the whole log, so an extra box or a different order fails as well.
    QCOMPARE(t.f.Boxes.Log, log);
    if (log.isEmpty()) {
        QCOMPARE(t.f.Visible(), QStringLiteral("TestingForm"));
        QVERIFY(t.f.App->Plan.SessionQuestions.size() >= 20);
    } else {
        // The screen stays as it was.
        QCOMPARE(t.f.Visible(), QStringLiteral("SelectModeForm"));
        QCOMPARE(t.Ticks(), ticks);
        QCOMPARE(TestUtil::Child<TMouseUpCheckBox>(t.s, "selectAll")->isChecked(), box);
        QCOMPARE(t.s->SelectedCount(), count);
        QCOMPARE(t.f.App->Plan.TestMode, mode);
        QVERIFY(t.f.App->Plan.SessionQuestions.isEmpty());
    }
}

// Records answers to the bank's questions at these positions: wrong ones, then right ones.
void Answer(TAppFixture &f, const QVector<int> &wrong, const QVector<int> &right = {})
{
    // Wrong answers go in first, so a position given in both lists ends with a right answer and
    // counts as a mistake already put right. Positions are 0-based indexes into the bank.
    for (int q : wrong)
        f.App->Answers.Record(f.App->Bank.Questions[q], false, TTestMode::KnowledgeCheck);
    for (int q : right)
        f.App->Answers.Record(f.App->Bank.Questions[q], true, TTestMode::KnowledgeCheck);
}

void ClickRadio(TSelectModeForm *s, const char *name)
{
    // Looks the button up by object name and clicks near its left edge, where the indicator is, so
    // the switch goes through real mouse handling.
    QRadioButton *radio = TestUtil::Child<QRadioButton>(s, name);
    QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(8, radio->height() / 2));
}

// The third mode lists the categories with open mistakes and counts the ticked mistakes; the
// time setting is off in it; a mistake answered right since is not listed.
void TestSelectMode::mistakesModeListsOpenMistakes()
{
    TSelectScreen t(CounterBank()); // categories of 12, 15 and 20 questions
    // Positions 0 to 2 lie in category 1, 13 in category 2 (12 to 26), 40 and 41 in category 3 (27
    // to 46). 41 is answered right afterwards and drops out, which leaves 3, 1 and 1 open
    // mistakes.
    Answer(t.f, {0, 1, 2, 13, 40, 41}, {41});
    ClickRadio(t.s, "modeMistakes");
    QCOMPARE(t.f.App->Plan.TestMode, TTestMode::Mistakes);
    QCOMPARE(t.Texts(), (QStringList{QStringLiteral("Категория 1 (3)"), QStringLiteral("Категория 2 (1)"),
                                     QStringLiteral("Категория 3 (1)")}));
    QCOMPARE(TestUtil::Child<QLabel>(t.s, "listingText")->text(), QStringLiteral("Выберите категории с ошибками:"));
    QLabel *counter = TestUtil::Child<QLabel>(t.s, "catQuestionsCounter");
    QVERIFY(counter->isVisible());
    QCOMPARE(counter->text(), QStringLiteral("Выбрано ошибок (не менее 1): 0"));
    QVERIFY(!TestUtil::Child<QLabel>(t.s, "noMistakesText")->isVisible());
    QVERIFY(!TestUtil::Child<QCheckBox>(t.s, "settingTiming")->isEnabled());
    QVERIFY(!TestUtil::Child<QCheckBox>(t.s, "settingExtra")->isEnabled());

    QTest::mouseClick(t.list->viewport(), Qt::LeftButton, {}, CheckPoint(t.list, 0));
    QCOMPARE(counter->text(), QStringLiteral("Выбрано ошибок (не менее 1): 3"));
    QTest::mouseClick(TestUtil::Child<TMouseUpCheckBox>(t.s, "selectAll"), Qt::LeftButton, {},
                      QPoint(5, TestUtil::Child<TMouseUpCheckBox>(t.s, "selectAll")->height() / 2));
    // 3 + 1 + 1 = 5: select-all counts the open mistakes here, not the 80 questions of the bank as
    // in the other modes.
    QCOMPARE(counter->text(), QStringLiteral("Выбрано ошибок (не менее 1): 5"));

    // One of them: the test holds the open mistakes of the ticked categories only.
    QTest::mouseClick(TestUtil::Child<TMouseUpCheckBox>(t.s, "selectAll"), Qt::LeftButton, {},
                      QPoint(5, TestUtil::Child<TMouseUpCheckBox>(t.s, "selectAll")->height() / 2));
    // The second click on the box has cleared the list, so category 2 is now the one ticked item.
    // Its single mistake meets the minimum of 1.
    QTest::mouseClick(t.list->viewport(), Qt::LeftButton, {}, CheckPoint(t.list, 1));
    TestUtil::Child<QPushButton>(t.s, "toExamBtn")->click();
    QCOMPARE(t.f.Visible(), QStringLiteral("TestingForm"));
    // Session questions are positions in the bank, so the one expected is the 13 recorded as wrong
    // at the top.
    QCOMPARE(t.f.App->Plan.SessionQuestions, QVector<qint32>{13});
    QCOMPARE(TestUtil::Child<QLabel>(t.f.App->TestingScreen(), "modeNameText")->text(), QStringLiteral("Работа над ошибками"));
}

void TestSelectMode::mistakesModeWithNothingToRepeat()
{
    TSelectScreen t(CounterBank());
    // One question answered wrong and then right: there is a record of answers, but no open
    // mistake in it.
    Answer(t.f, {3}, {3});
    ClickRadio(t.s, "modeMistakes");
    QCOMPARE(t.list->count(), 0);
    QVERIFY(TestUtil::Child<QLabel>(t.s, "noMistakesText")->isVisible());
    // An empty list doesn't count as fully ticked in this mode, so the start is refused with the
    // mode's own message.
    QVERIFY(!TestUtil::Child<TMouseUpCheckBox>(t.s, "selectAll")->isChecked());
    TestUtil::Child<QPushButton>(t.s, "toExamBtn")->click();
    QCOMPARE(t.f.Boxes.Take(), QStringList{QStringLiteral("msg: Отметьте хотя бы одну категорию с ошибками.")});
    QCOMPARE(t.f.Visible(), QStringLiteral("SelectModeForm"));
    // Back to the knowledge check: the specified look again.
    ClickRadio(t.s, "modeCheck");
    QVERIFY(!TestUtil::Child<QLabel>(t.s, "noMistakesText")->isVisible());
    QVERIFY(TestUtil::Child<QCheckBox>(t.s, "settingTiming")->isEnabled());
    QCOMPARE(t.list->count(), 3);
}

// A practice run ends with its result and comes back to this screen, still in the mode, with
// fresh counts; the history keeps no test of it.
void TestSelectMode::mistakesRunReturnsToTheMode()
{
    TSelectScreen t(CounterBank());
    // Both mistakes belong to category 1, so the list has one item and the run has two questions.
    Answer(t.f, {0, 1});
    ClickRadio(t.s, "modeMistakes");
    QTest::mouseClick(t.list->viewport(), Qt::LeftButton, {}, CheckPoint(t.list, 0));
    TestUtil::Child<QPushButton>(t.s, "toExamBtn")->click();
    TTestingForm *testing = t.f.App->TestingScreen();
    // One pass per question: choose, then confirm. The second confirmation ends the run, so the
    // boxes are already logged when the loop is left.
    for (int n = 0; n < 2; ++n) {
        TestUtil::Child<QRadioButton>(testing, "option", 0)->click(); // "Да", the right answer
        TestUtil::Child<QPushButton>(testing, "answerBtn")->click();
    }
    // The review is offered; "Нет" (the default answer) goes straight back.
    QCOMPARE(t.f.Boxes.Take(), (QStringList{QStringLiteral("msg: ") + TTestRun::PracticeResultText(2, 2, 0),
                                           QStringLiteral("ask: Посмотреть разбор ответов?")}));
    QCOMPARE(t.f.Visible(), QStringLiteral("SelectModeForm"));
    // Unlike the return after a cancelled test, coming back from practice keeps the mode. Both
    // mistakes were answered right, so its list is now empty.
    QVERIFY(TestUtil::Child<QRadioButton>(t.s, "modeMistakes")->isChecked());
    QCOMPARE(t.list->count(), 0);
    QVERIFY(TestUtil::Child<QLabel>(t.s, "noMistakesText")->isVisible());
    QVERIFY(t.f.App->History.Tests().isEmpty());
}

// In the knowledge check each category's tool tip tells the learner's progress in it; the item
// texts stay as they are.
void TestSelectMode::progressInToolTips()
{
    TSelectScreen t(CounterBank());
    // Position 0 is wrong, 1 is wrong then right, 2 is right. Category 1 thus has 2 questions
    // answered right at least once, 12 - 3 = 9 without an answer, and 1 open mistake.
    Answer(t.f, {0, 1}, {1, 2});
    // The list was filled before the answers were recorded, so it needs another show to pick them
    // up.
    t.Reshow();
    QCOMPARE(t.Texts().first(), QStringLiteral("Категория 1 (12)"));
    QCOMPARE(t.list->item(0)->toolTip(), QStringLiteral("Категория 1 (12)\nОтвечено верно хотя бы раз: 2 из 12\n"
                                                        "Ещё ни разу не отвечено: 9\nОткрытых ошибок: 1"));
    QCOMPARE(t.list->item(1)->toolTip(), QStringLiteral("Категория 2 (15)\nОтвечено верно хотя бы раз: 0 из 15\n"
                                                        "Ещё ни разу не отвечено: 15\nОткрытых ошибок: 0"));
}

// A record of answers of the first version (no modes, keys of texts alone), found by the first
// fill of the list: upgraded, then its answers moved to this bank's questions, each off the GUI
// thread with a box that says what is being done; the tool tips then count those answers.
void TestSelectMode::olderRecordUpgradedWithProgress()
{
    // The fixture is used directly because the old file must be in place before the program fills
    // the list; TSelectScreen would already have done so in its constructor.
    TAppFixture f(CounterBank());
    {
        // A second bank, loaded from the same bytes, supplies the question whose key goes into the
        // old file, as the program's own bank isn't started yet. The enclosing block also ends the
        // life of the query and the connection handle.
        TExamBank bank;
        bank.LoadExamDataFromBytes(CounterBank());
        QVERIFY(QDir().mkpath(f.HistoryDir()));
        QSqlDatabase old = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("version1"));
        // The name comes from the record class itself, so the program will open this very file.
        old.setDatabaseName(f.HistoryDir() + QLatin1Char('/') + TAnswerRecord::FileName());
        QVERIFY(old.open());
        QSqlQuery query(old);
        QVERIFY(query.exec(QStringLiteral("CREATE TABLE answers(id INTEGER PRIMARY KEY, question BLOB NOT NULL,"
                                          " right INTEGER NOT NULL, answered_at INTEGER NOT NULL)")));
        // One wrong answer: right is 0 and the time is 1000. The key is bound as a parameter
        // because it is binary.
        QVERIFY(query.prepare(QStringLiteral("INSERT INTO answers(question, right, answered_at) VALUES(?, 0, 1000)")));
        query.addBindValue(TextKey(bank.Questions[1]));
        QVERIFY(query.exec());
        // SQLite keeps this number in the file header; it marks the file as the first version, in
        // step with the table made above.
        QVERIFY(query.exec(QStringLiteral("PRAGMA user_version=1")));
        query.finish();
        old.close();
    }
    // Must come after the block: Qt warns that a connection is still in use if a QSqlDatabase or
    // QSqlQuery made from it is alive when it is removed.
    QSqlDatabase::removeDatabase(QStringLiteral("version1"));

    // Set up before the start, because the upgrade happens during the first fill and its boxes
    // would be over by the time the click returns.
    TProgressProbe probe(f.App->Answers.Store());
    f.Start();
    TestUtil::Child<QPushButton>(f.App->StartForm, "proceedBtn")->click();
    QCOMPARE(f.Visible(), QStringLiteral("SelectModeForm"));
    // The order is part of the expectation: the file is upgraded first, and only then are its
    // answers moved to this bank's questions.
    const QStringList said{TAnswerRecord::UpgradeText(), TAnswerRecord::MoveText()};
    QCOMPARE(probe.Asked, said);
    QCOMPARE(probe.Shown, said);
    QVERIFY(!probe.Cancellable);
    QVERIFY(probe.StayedOpen);
    QVERIFY(probe.Modal);
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    QVERIFY(f.Boxes.Take().isEmpty());
    auto *list = TestUtil::Child<QListWidget>(f.App->SelectModeScreen(), "listingBox");
    // The old wrong answer was carried over to position 1 in category 1: none right, 12 - 1 = 11
    // without an answer, one open mistake.
    QCOMPARE(list->item(0)->toolTip(), QStringLiteral("Категория 1 (12)\nОтвечено верно хотя бы раз: 0 из 12\n"
                                                      "Ещё ни разу не отвечено: 11\nОткрытых ошибок: 1"));
}

// Supplies main() with a QApplication, which the widgets need. The moc output is included below
// because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(TestSelectMode)
#include "tst_selectmode.moc"

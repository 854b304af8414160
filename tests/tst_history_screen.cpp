// The history screen in a whole program: what a showing builds and saves, clearing the
// history (and, beside it, erasing the record of answers), the reset button, and the colours the two grids really draw.

#include "screens/Start.h"
#include "screens/History.h"
#include "screens/SelectMode.h"
#include "screens/StudyModes.h"
#include "exam/Study.h"
#include "support/AppFixture.h"
#include "support/ProgressProbe.h"
#include "support/TestUtil.h"
#include "support/Unwritable.h"
#include "screens/Testing.h"

#include <QAccessible>
#include <QCheckBox>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QtTest>

using Tallies = QVector<TResultItem>;
using History = QVector<TResultRecord>;

namespace {

// A date as the history shows it: in the user's short date format, the Russian one where the
// system has none (the C locale); so the tests hold under any locale, a Windows' too.
QString ShownDate(const QDate &date)
{
    QLocale locale = QLocale::system();
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::Russian, QLocale::Russia);
    return locale.toString(date, QLocale::ShortFormat);
}

// Writes the history files of `records` as they lie on disk, whatever their number.
void WriteHistoryFiles(const QString &dir, const History &records)
{
    QVERIFY(TestUtil::WriteFile(dir + QStringLiteral("/mavohist.mav"), EncodeSummaryRecords(records)));
    for (int n = 0; n < records.size(); ++n) {
        QVERIFY(TestUtil::WriteFile(dir + QStringLiteral("/ct%1.mav").arg(n), EncodeTallyRecords(records[n].CategoryResults)));
        QVERIFY(TestUtil::WriteFile(dir + QStringLiteral("/crd%1.mav").arg(n), EncodeTallyRecords(records[n].CardResults)));
    }
}

// Every *.mav file of the directory with its bytes.
QMap<QString, QByteArray> HistoryFiles(const QString &dir)
{
    QMap<QString, QByteArray> files;
    const QStringList names = QDir(dir).entryList({QStringLiteral("*.mav")}, QDir::Files | QDir::Hidden);
    for (const QString &name : names)
        files.insert(name, TestUtil::ReadFile(QDir(dir).filePath(name)));
    return files;
}

QMap<QString, QByteArray> FilesOf(const History &records)
{
    QMap<QString, QByteArray> files;
    files.insert(QStringLiteral("mavohist.mav"), EncodeSummaryRecords(records));
    for (int n = 0; n < records.size(); ++n) {
        files.insert(QStringLiteral("ct%1.mav").arg(n), EncodeTallyRecords(records[n].CategoryResults));
        files.insert(QStringLiteral("crd%1.mav").arg(n), EncodeTallyRecords(records[n].CardResults));
    }
    return files;
}

QPushButton *Button(QWidget *screen, const char *name)
{
    auto *b = screen->findChild<QPushButton *>(QLatin1String(name));
    if (!b)
        qFatal("no button %s", name);
    return b;
}

// From the mode selection screen: a test over every category with one right answer, ended
// by "Завершить тест". Leaves the history screen shown.
void FinishTest(TAppFixture &f)
{
    TSelectModeForm *s = f.App->SelectModeScreen();
    QCOMPARE(f.Visible(), QStringLiteral("SelectModeForm"));
    QTest::mouseClick(TestUtil::Child<TMouseUpCheckBox>(s, "selectAll"), Qt::LeftButton, {}, QPoint(5, TestUtil::Child<TMouseUpCheckBox>(s, "selectAll")->height() / 2));
    Button(s, "toExamBtn")->click();
    QCOMPARE(f.Visible(), QStringLiteral("TestingForm"));
    TTestingForm *t = f.App->TestingScreen();
    TestUtil::Child<QRadioButton>(t, "option", 0)->click();
    TestUtil::Child<QPushButton>(t, "answerBtn")->click();
    f.Boxes.Yes();
    TestUtil::Child<QPushButton>(t, "cancelTestBtn")->click();
    QCOMPARE(f.Visible(), QStringLiteral("HistoryForm"));
}

QStringList Column(const TStringGrid *grid, int col)
{
    QStringList texts;
    for (int r = 0; r < grid->RowCount(); ++r)
        texts << grid->Cell(col, r);
    return texts;
}

// The fill of a cell as the grid draws it now: a pixel near its top left corner, where no
// text reaches. A test's cell shows only inside the viewport; the fixed cells lie around it.
quint32 Fill(TStringGrid *grid, int col, int row)
{
    const QImage image = grid->grab().toImage();
    const QPoint at = grid->CellRect(col, row).topLeft() + QPoint(2, 2);
    const QRect area = col == 0 || row == 0 ? grid->contentsRect() : grid->viewport()->geometry();
    if (!area.contains(at))
        return 0xFFFFFFFFu; // not in view
    return image.pixel(at) & 0xFFFFFFu;
}

// Scrolls so that a cell of a test column is in view (fixed cells are always in view).
void Reveal(TStringGrid *grid, int col, int row)
{
    const int stepX = grid->ColWidth() + 1;
    const int stepY = grid->RowHeight() + 1;
    grid->horizontalScrollBar()->setValue(col <= 1 ? 0 : (col - 1) * stepX);
    grid->verticalScrollBar()->setValue(row <= 1 ? 0 : (row - 1) * stepY);
}

QByteArray Hex(quint32 rgb) { return QByteArray::number(rgb, 16); }

constexpr quint32 Green = 0x86FA95, Yellow = 0xF7DE98, Red = 0xF08D8E, Orange = 0xFFA55D;
} // namespace

class TestHistoryScreen : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void elevenTestsShownTenKept();
    void clearHistory_data();
    void clearHistory();
    void resetButtonFollowsHistoryExists_data();
    void resetButtonFollowsHistoryExists();
    void showingRewritesStoredHistory_data();
    void showingRewritesStoredHistory();
    void onlyCardTalliesHideNoDataText();
    void drawnFills();
    void currentCellOrangeOnlyWithFocus();
    void mouseRangeDrawnLikeOtherCells();
    void keyboardScrollsToEveryCell();
    void cellsSpeakTheirMeaning();
    void clearingTheTestsOrTheAnswers_data();
    void clearingTheTestsOrTheAnswers();
    void erasingAnswersShowsItsProgress();
    void answersThatCannotBeErased_data();
    void answersThatCannotBeErased();

private:
    QByteArray m_bank;
};

void TestHistoryScreen::init()
{
    m_bank = TestUtil::BankXml(40, 2, 2);
}

void TestHistoryScreen::cleanup()
{
    QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
}

// Ten stored tests and one finished: eleven columns, ten tests on disk; after the next test
// the oldest of those eleven is gone, with the category that only it had.
void TestHistoryScreen::elevenTestsShownTenKept()
{
    TAppFixture f(m_bank);
    History stored;
    stored << TestUtil::Record(2, 40000.25, {{9, 20, 17}}, {{7, 20, 17}});
    for (int i = 1; i < 10; ++i)
        stored << TestUtil::Record(i % 2 ? 1 : 5, 40000.25 + i, {{1, 20, 15 + i % 5}}, {{1, 20, 15 + i % 5}});
    WriteHistoryFiles(f.HistoryDir(), stored);
    f.Start();
    QCOMPARE(f.App->History.Tests().size(), 10);
    TestUtil::Child<QPushButton>(f.App->StartForm, "proceedBtn")->click();
    FinishTest(f);

    THistoryForm *h = f.App->HistoryScreen();
    QCOMPARE(TestUtil::Child<TStringGrid>(h, "resultsGridCat")->ColCount(), 12);
    QCOMPARE(TestUtil::Child<TStringGrid>(h, "resultsGridCard")->ColCount(), 12);
    QVERIFY(TestUtil::Child<TStringGrid>(h, "resultsGridCat")->Cell(1, 0).endsWith(QStringLiteral(" (прерван)")));
    QVERIFY(TestUtil::Child<TStringGrid>(h, "resultsGridCat")->Cell(11, 0).endsWith(QStringLiteral(" (3 ошибки!)")));
    QVERIFY(Column(TestUtil::Child<TStringGrid>(h, "resultsGridCat"), 0).contains(QStringLiteral("Категория №9: 85% (17 из 20)")));
    QVERIFY(Column(TestUtil::Child<TStringGrid>(h, "resultsGridCard"), 0).contains(QStringLiteral("Билет №7: 85% (17 из 20)")));

    // The oldest is dropped on disk; the newest ten are kept in order.
    const History onDisk = DecodeSummaryRecords(TestUtil::ReadFile(f.HistoryDir() + QStringLiteral("/mavohist.mav")));
    QCOMPARE(onDisk.size(), 10);
    QCOMPARE(onDisk.first().StartedAt, stored[1].StartedAt);
    QCOMPARE(onDisk.last().Status, qint32(esAborted));
    QCOMPARE(TestUtil::ReadFile(f.HistoryDir() + QStringLiteral("/ct0.mav")), EncodeTallyRecords(stored[1].CategoryResults));
    QVERIFY(!QFileInfo::exists(f.HistoryDir() + QStringLiteral("/ct10.mav")));

    Button(h, "toExamBtn")->click();
    FinishTest(f);
    QCOMPARE(TestUtil::Child<TStringGrid>(h, "resultsGridCat")->ColCount(), 12);
    QVERIFY(TestUtil::Child<TStringGrid>(h, "resultsGridCat")->Cell(11, 0).endsWith(QStringLiteral(" (СДАН)"))); // the former second oldest
    for (const QString &label : Column(TestUtil::Child<TStringGrid>(h, "resultsGridCat"), 0))
        QVERIFY2(!label.startsWith(QStringLiteral("Категория №9:")), qPrintable(label));
    for (const QString &label : Column(TestUtil::Child<TStringGrid>(h, "resultsGridCard"), 0))
        QVERIFY2(!label.startsWith(QStringLiteral("Билет №7:")), qPrintable(label));
}

// "Очистить историю" answered "Да" or "Нет"; after "Да", a new test brings the tables back.
void TestHistoryScreen::clearHistory_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("Да") << true;
    QTest::newRow("Нет") << false;
}

void TestHistoryScreen::clearHistory()
{
    QFETCH(bool, yes);
    TAppFixture f(m_bank);
    const History stored{TestUtil::Record(1, 40000.5, {{1, 20, 19}, {2, 5, 5}}, {{1, 25, 24}}),
                         TestUtil::Record(3, 40001.5, {{2, 20, 10}}, {{2, 20, 10}})};
    WriteHistoryFiles(f.HistoryDir(), stored);
    f.Start();
    TestUtil::Child<QPushButton>(f.App->StartForm, "toHistoryBtn")->click();
    THistoryForm *h = f.App->HistoryScreen();
    QCOMPARE(f.Visible(), QStringLiteral("HistoryForm"));
    const QMap<QString, QByteArray> before = HistoryFiles(f.HistoryDir());
    QCOMPARE(before.size(), 5);

    f.Boxes.Log.clear();
    yes ? f.Boxes.Yes() : f.Boxes.No();
    TestUtil::Child<QPushButton>(h, "resetHistoryBtn")->click();
    QCOMPARE(f.Boxes.Log, QStringList{QStringLiteral("ask: Очистить историю тестирований?")});
    QCOMPARE(f.Visible(), QStringLiteral("HistoryForm"));
    QVERIFY(TestUtil::Child<QPushButton>(h, "resetHistoryBtn")->isEnabled());

    if (!yes) {
        QVERIFY(TestUtil::Child<TStringGrid>(h, "resultsGridCat")->isVisible());
        QVERIFY(TestUtil::Child<TStringGrid>(h, "resultsGridCard")->isVisible());
        QVERIFY(!TestUtil::Child<QLabel>(h, "noDataText")->isVisible());
        QCOMPARE(TestUtil::Child<QLabel>(h, "catTitle")->text(), QStringLiteral("Категории вопросов:"));
        QCOMPARE(TestUtil::Child<QLabel>(h, "cardTitle")->text(), QStringLiteral("Билеты:"));
        QCOMPARE(TestUtil::Child<TStringGrid>(h, "resultsGridCat")->ColCount(), 3);
        QCOMPARE(HistoryFiles(f.HistoryDir()), before);
        QCOMPARE(f.App->History.Tests().size(), 2);
        return;
    }

    QVERIFY(!TestUtil::Child<TStringGrid>(h, "resultsGridCat")->isVisible());
    QVERIFY(!TestUtil::Child<TStringGrid>(h, "resultsGridCard")->isVisible());
    QVERIFY(TestUtil::Child<QLabel>(h, "noDataText")->isVisible());
    QCOMPARE(TestUtil::Child<QLabel>(h, "catTitle")->text(), QStringLiteral("Категории вопросов: (нет данных)"));
    QCOMPARE(TestUtil::Child<QLabel>(h, "cardTitle")->text(), QStringLiteral("Билеты: (нет данных)"));
    QCOMPARE(TestUtil::Child<QLabel>(h, "noDataText")->text(), QStringLiteral("История Ваших тестирований не содержит ни одной записи.\n"
                                                   "Пройдите хотя бы один тест, чтобы получить информацию о результатах."));
    QVERIFY(HistoryFiles(f.HistoryDir()).isEmpty());
    QVERIFY(f.App->History.Tests().isEmpty());
    QVERIFY(!f.App->History.HistoryExists());

    // Pressed again: asks again and finds nothing to delete.
    f.Boxes.Yes();
    TestUtil::Child<QPushButton>(h, "resetHistoryBtn")->click();
    QCOMPARE(f.Boxes.Take().size(), 2);
    QVERIFY(TestUtil::Child<QLabel>(h, "noDataText")->isVisible());

    Button(h, "toExamBtn")->click();
    FinishTest(f);
    QVERIFY(TestUtil::Child<TStringGrid>(h, "resultsGridCat")->isVisible());
    QVERIFY(TestUtil::Child<TStringGrid>(h, "resultsGridCard")->isVisible());
    QVERIFY(!TestUtil::Child<QLabel>(h, "noDataText")->isVisible());
    QCOMPARE(TestUtil::Child<QLabel>(h, "catTitle")->text(), QStringLiteral("Категории вопросов:"));
    QCOMPARE(TestUtil::Child<QLabel>(h, "cardTitle")->text(), QStringLiteral("Билеты:"));
    QCOMPARE(TestUtil::Child<TStringGrid>(h, "resultsGridCat")->ColCount(), 2);
    QCOMPARE(TestUtil::Child<TStringGrid>(h, "resultsGridCat")->RowCount(), 2); // one answer: one category
    QCOMPARE(TestUtil::Child<TStringGrid>(h, "resultsGridCard")->ColCount(), 2);
    QCOMPARE(TestUtil::Child<TStringGrid>(h, "resultsGridCard")->RowCount(), 2);
    // The history was cleared, so the summary file did not exist at the last load.
    QVERIFY(!TestUtil::Child<QPushButton>(h, "resetHistoryBtn")->isEnabled());
    QCOMPARE(HistoryFiles(f.HistoryDir()).keys(),
             (QStringList{QStringLiteral("crd0.mav"), QStringLiteral("ct0.mav"), QStringLiteral("mavohist.mav")}));
}

// The reset button takes HistoryExists of the last load at every showing.
void TestHistoryScreen::resetButtonFollowsHistoryExists_data()
{
    QTest::addColumn<QString>("stored"); // "none", "empty summary file", "one test"
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("tables");
    QTest::newRow("first test on a new machine") << QStringLiteral("none") << false << true;
    QTest::newRow("empty summary file") << QStringLiteral("empty summary file") << true << false;
    QTest::newRow("one stored test") << QStringLiteral("one test") << true << true;
}

void TestHistoryScreen::resetButtonFollowsHistoryExists()
{
    QFETCH(QString, stored);
    QFETCH(bool, enabled);
    QFETCH(bool, tables);
    TAppFixture f(m_bank);
    if (stored == QStringLiteral("empty summary file"))
        WriteHistoryFiles(f.HistoryDir(), {});
    else if (stored == QStringLiteral("one test"))
        WriteHistoryFiles(f.HistoryDir(), {TestUtil::Record(1, 40000.5, {{1, 20, 20}}, {{1, 20, 20}})});
    f.Start();
    THistoryForm *h = f.App->HistoryScreen();
    if (stored == QStringLiteral("none")) {
        QVERIFY(!TestUtil::Child<QPushButton>(f.App->StartForm, "toHistoryBtn")->isEnabled());
        TestUtil::Child<QPushButton>(f.App->StartForm, "proceedBtn")->click();
        FinishTest(f);
    } else {
        TestUtil::Child<QPushButton>(f.App->StartForm, "toHistoryBtn")->click();
    }
    QCOMPARE(f.Visible(), QStringLiteral("HistoryForm"));
    QCOMPARE(TestUtil::Child<QPushButton>(h, "resetHistoryBtn")->isEnabled(), enabled);
    QCOMPARE(TestUtil::Child<TStringGrid>(h, "resultsGridCat")->isVisible(), tables);
    QCOMPARE(TestUtil::Child<QLabel>(h, "noDataText")->isVisible(), !tables);
    QVERIFY(QFileInfo::exists(f.HistoryDir() + QStringLiteral("/mavohist.mav")));

    // Shown again after a reload, the button follows the files.
    Button(h, "toExamBtn")->click();
    Button(f.App->SelectModeScreen(), "toHistoryBtn")->click();
    QCOMPARE(f.Visible(), QStringLiteral("HistoryForm"));
    QVERIFY(TestUtil::Child<QPushButton>(h, "resetHistoryBtn")->isEnabled());
}

// "Моя история" rewrites what is stored: the same bytes, or the newest ten tests of more.
void TestHistoryScreen::showingRewritesStoredHistory_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("fromStart"); // else from the mode selection screen
    for (int count : {3, 12})
        for (bool fromStart : {true, false})
            QTest::addRow("%d tests, from the %s screen", count, fromStart ? "start" : "mode selection")
                << count << fromStart;
}

void TestHistoryScreen::showingRewritesStoredHistory()
{
    QFETCH(int, count);
    QFETCH(bool, fromStart);
    TAppFixture f(m_bank);
    History stored;
    for (int i = 0; i < count; ++i) {
        // Fractions of a day that are not exact in binary, every status, an empty card tally.
        stored << TestUtil::Record(i % 7, 40407.0 + i + 0.1 * (i + 1), {{i % 3 + 1, 20, 20 - i}, {4, 3, i % 4}},
                       i == 1 ? Tallies{} : Tallies{{i + 1, 20, 17}});
    }
    WriteHistoryFiles(f.HistoryDir(), stored);
    f.Start();
    if (fromStart) {
        TestUtil::Child<QPushButton>(f.App->StartForm, "toHistoryBtn")->click();
    } else {
        TestUtil::Child<QPushButton>(f.App->StartForm, "proceedBtn")->click();
        Button(f.App->SelectModeScreen(), "toHistoryBtn")->click();
    }
    QCOMPARE(f.Visible(), QStringLiteral("HistoryForm"));
    QCOMPARE(TestUtil::Child<TStringGrid>(f.App->HistoryScreen(), "resultsGridCat")->ColCount(), count + 1);
    QCOMPARE(HistoryFiles(f.HistoryDir()), FilesOf(stored.mid(std::max(0, count - 10))));
}

// Tallies of cards only (an empty category file): the card table shows, and the no-data
// text does not cover it.
void TestHistoryScreen::onlyCardTalliesHideNoDataText()
{
    TAppFixture f(m_bank);
    WriteHistoryFiles(f.HistoryDir(), {TestUtil::Record(1, 40000.5, {}, {{3, 20, 20}})});
    f.Start();
    TestUtil::Child<QPushButton>(f.App->StartForm, "toHistoryBtn")->click();
    THistoryForm *h = f.App->HistoryScreen();
    QVERIFY(!TestUtil::Child<TStringGrid>(h, "resultsGridCat")->isVisible());
    QCOMPARE(TestUtil::Child<QLabel>(h, "catTitle")->text(), QStringLiteral("Категории вопросов: (нет данных)"));
    QVERIFY(TestUtil::Child<TStringGrid>(h, "resultsGridCard")->isVisible());
    QCOMPARE(TestUtil::Child<QLabel>(h, "cardTitle")->text(), QStringLiteral("Билеты:"));
    QVERIFY(!TestUtil::Child<QLabel>(h, "noDataText")->isVisible());
    QCOMPARE(Column(TestUtil::Child<TStringGrid>(h, "resultsGridCard"), 0), (QStringList{QStringLiteral("Предмет оценки"), QStringLiteral("Билет №3: 100% (20 из 20)")}));

    // Back to both tables after a showing with category tallies.
    Button(h, "toExamBtn")->click();
    FinishTest(f);
    QVERIFY(TestUtil::Child<TStringGrid>(h, "resultsGridCat")->isVisible());
    QCOMPARE(TestUtil::Child<QLabel>(h, "catTitle")->text(), QStringLiteral("Категории вопросов:"));
    QVERIFY(!TestUtil::Child<QLabel>(h, "noDataText")->isVisible());
}

// Headers by status, rows by their totals, in every column; the card grid by its own totals.
void TestHistoryScreen::drawnFills()
{
    TAppFixture f(m_bank);
    const QVector<qint32> statuses{0, 1, 2, 3, 4, 5, 6, 99};
    History stored;
    for (int i = 0; i < statuses.size(); ++i) {
        Tallies cats{{1, 0, 0}};
        Tallies cards;
        if (i == 0) cats = {{3, 10, 10}};                  // category 3: 16 of 20 = 80 %
        if (i == 1) cats = {{3, 10, 6}, {4, 200, 158}};    // category 4: 79 %
        if (i == 2) cats = {{1, 20, 20}};                  // category 1: 100 %
        if (i == 3) cats = {{2, 20, 19}};                  // category 2: 95 %
        if (i == 6) cards = {{6, 20, 20}};                 // card 6: 100 %
        if (i == 7) cards = {{5, 20, 4}};                  // card 5: 20 %
        if (i == 5) cards = {{8, 20, 17}};                 // card 8: 85 %
        stored << TestUtil::Record(statuses[i], 40000.5 + i, cats, cards);
    }
    WriteHistoryFiles(f.HistoryDir(), stored);
    f.Start();
    TestUtil::Child<QPushButton>(f.App->StartForm, "toHistoryBtn")->click();
    THistoryForm *h = f.App->HistoryScreen();
    Button(h, "exitBtn")->setFocus(); // no current cell drawn orange here
    QTRY_VERIFY(Button(h, "exitBtn")->hasFocus());

    TStringGrid *cat = TestUtil::Child<TStringGrid>(h, "resultsGridCat");
    QCOMPARE(Column(cat, 0), (QStringList{QStringLiteral("Предмет оценки"), QStringLiteral("Категория №1: 100% (20 из 20)"),
                                          QStringLiteral("Категория №2: 95% (19 из 20)"), QStringLiteral("Категория №3: 80% (16 из 20)"),
                                          QStringLiteral("Категория №4: 79% (158 из 200)")}));
    const QVector<quint32> rowFills{Green, Green, Yellow, Red};
    for (int c = 1; c < cat->ColCount(); ++c) {
        const qint32 status = statuses[statuses.size() - c];
        Reveal(cat, c, 1);
        const quint32 header = Fill(cat, c, 0);
        QVERIFY2(header == (status == 1 ? Green : Red), Hex(header));
        QCOMPARE(cat->Cell(c, 0).endsWith(QStringLiteral(" (СДАН)")), header == Green);
        for (int r = 1; r < cat->RowCount(); ++r)
            QVERIFY2(Fill(cat, c, r) == rowFills[r - 1], QByteArray::number(c) + "," + QByteArray::number(r) + ": " + Hex(Fill(cat, c, r)));
        // The label column stays in place while the tests scroll.
        for (int r = 1; r < cat->RowCount(); ++r)
            QVERIFY2(Fill(cat, 0, r) == rowFills[r - 1], QByteArray::number(r) + ": " + Hex(Fill(cat, 0, r)));
    }

    TStringGrid *card = TestUtil::Child<TStringGrid>(h, "resultsGridCard");
    QCOMPARE(Column(card, 0), (QStringList{QStringLiteral("Предмет оценки"), QStringLiteral("Билет №6: 100% (20 из 20)"),
                                           QStringLiteral("Билет №8: 85% (17 из 20)"), QStringLiteral("Билет №5: 20% (4 из 20)")}));
    const QVector<quint32> cardFills{Green, Yellow, Red};
    for (int c = 0; c < card->ColCount(); ++c) {
        Reveal(card, c, 1);
        for (int r = 1; r < card->RowCount(); ++r)
            QVERIFY2(Fill(card, c, r) == cardFills[r - 1], QByteArray::number(c) + "," + QByteArray::number(r) + ": " + Hex(Fill(card, c, r)));
    }
}

// The current cell is orange while its grid has the keyboard focus, and only then.
void TestHistoryScreen::currentCellOrangeOnlyWithFocus()
{
    TAppFixture f(m_bank);
    WriteHistoryFiles(f.HistoryDir(), {TestUtil::Record(2, 40000.5, {{1, 20, 20}, {2, 20, 10}}, {{1, 20, 20}}),
                                       TestUtil::Record(1, 40001.5, {{1, 20, 20}, {2, 20, 10}}, {{1, 20, 20}})});
    f.Start();
    TestUtil::Child<QPushButton>(f.App->StartForm, "toHistoryBtn")->click();
    THistoryForm *h = f.App->HistoryScreen();
    QVERIFY(QTest::qWaitForWindowActive(h));
    TStringGrid *cat = TestUtil::Child<TStringGrid>(h, "resultsGridCat");
    TStringGrid *card = TestUtil::Child<TStringGrid>(h, "resultsGridCard");

    Button(h, "toExamBtn")->setFocus();
    QTRY_VERIFY(Button(h, "toExamBtn")->hasFocus());
    QCOMPARE(Fill(cat, 1, 1), Green);

    cat->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(cat->hasFocus());
    QCOMPARE(Fill(cat, 1, 1), Orange);
    QCOMPARE(Fill(cat, 2, 1), Green);
    QCOMPARE(Fill(cat, 1, 2), Red);

    QTest::keyClick(cat, Qt::Key_Down);
    QCOMPARE(Fill(cat, 1, 1), Green);
    QCOMPARE(Fill(cat, 1, 2), Orange);
    QTest::keyClick(cat, Qt::Key_Right);
    QCOMPARE(Fill(cat, 2, 2), Orange);
    Reveal(cat, 1, 2); // the arrow scrolled column 2 fully into view, column 1 out of it
    QCOMPARE(Fill(cat, 1, 2), Red);
    QCOMPARE(Fill(cat, 2, 2), Orange);
    // Fixed cells never take the current cell.
    QTest::keyClick(cat, Qt::Key_Up);
    QTest::keyClick(cat, Qt::Key_Up);
    QCOMPARE(cat->Row(), 1);
    QCOMPARE(Fill(cat, 2, 0), Red);
    QCOMPARE(Fill(cat, 2, 1), Orange);

    // Tab moves the focus to the card grid: the category grid shows no orange any more.
    QTest::keyClick(cat, Qt::Key_Tab);
    QTRY_VERIFY(card->hasFocus());
    QCOMPARE(Fill(cat, 2, 1), Green);
    QCOMPARE(Fill(card, 1, 1), Orange);

    // A window that loses the activation takes the focus with it.
    QWidget other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    QTRY_VERIFY(!card->hasFocus());
    QCOMPARE(Fill(card, 1, 1), Green);
}

// A range dragged with the mouse has no look of its own: only the grid's current cell
// differs from its row.
void TestHistoryScreen::mouseRangeDrawnLikeOtherCells()
{
    TAppFixture f(m_bank);
    WriteHistoryFiles(f.HistoryDir(), {TestUtil::Record(2, 40000.5, {{1, 20, 20}, {2, 20, 17}, {3, 20, 2}}, {{1, 20, 20}}),
                                       TestUtil::Record(1, 40001.5, {{1, 20, 20}, {2, 20, 17}, {3, 20, 2}}, {{1, 20, 20}})});
    f.Start();
    TestUtil::Child<QPushButton>(f.App->StartForm, "toHistoryBtn")->click();
    THistoryForm *h = f.App->HistoryScreen();
    QVERIFY(QTest::qWaitForWindowActive(h));
    TStringGrid *cat = TestUtil::Child<TStringGrid>(h, "resultsGridCat");
    QWidget *vp = cat->viewport();
    const QVector<quint32> rowFills{Green, Yellow, Red};

    const QPoint from = vp->mapFrom(cat, cat->CellRect(1, 1).center());
    const QPoint to = vp->mapFrom(cat, cat->CellRect(2, 3).topLeft() + QPoint(10, 10)); // column 2 is partly in view
    QTest::mousePress(vp, Qt::LeftButton, {}, from);
    QTest::mouseMove(vp, (from + to) / 2);
    QTest::mouseMove(vp, to);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, to);
    QTRY_VERIFY(cat->hasFocus());

    int orange = 0;
    for (int c = 0; c <= 2; ++c) {
        for (int r = 1; r <= 3; ++r) {
            const quint32 fill = Fill(cat, c, r);
            if (c >= 1 && c == cat->Col() && r == cat->Row()) {
                QCOMPARE(fill, Orange);
                ++orange;
            } else {
                QVERIFY2(fill == rowFills[r - 1], QByteArray::number(c) + "," + QByteArray::number(r) + ": " + Hex(fill));
            }
        }
    }
    QCOMPARE(orange, 1);
    QCOMPARE(Fill(cat, 1, 0), Green);
    QCOMPARE(Fill(cat, 2, 0), Red);
}

// Eleven tests of fifteen categories: the arrows reach the far corner, which comes fully into
// view, while the label column and the header row stay in place with their own fills.
void TestHistoryScreen::keyboardScrollsToEveryCell()
{
    TAppFixture f(m_bank);
    History stored;
    for (int i = 0; i < 11; ++i) {
        Tallies cats;
        for (int id = 1; id <= 15; ++id)
            cats << TResultItem{id, 10, 10 - (id - 1) / 2}; // 100 % down to 30 %
        stored << TestUtil::Record(i == 0 ? 1 : 3, 40000.5 + i, cats, {{1, 10, 10}});
    }
    WriteHistoryFiles(f.HistoryDir(), stored);
    f.Start();
    TestUtil::Child<QPushButton>(f.App->StartForm, "toHistoryBtn")->click();
    THistoryForm *h = f.App->HistoryScreen();
    QVERIFY(QTest::qWaitForWindowActive(h));
    TStringGrid *cat = TestUtil::Child<TStringGrid>(h, "resultsGridCat");
    QCOMPARE(cat->ColCount(), 12);
    QCOMPARE(cat->RowCount(), 16);
    cat->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(cat->hasFocus());

    QTest::keyClick(cat, Qt::Key_End);
    for (int i = 0; i < 20; ++i)
        QTest::keyClick(cat, Qt::Key_Down);
    QCOMPARE(cat->Col(), 11);
    QCOMPARE(cat->Row(), 15);
    const QRect corner = cat->CellRect(11, 15);
    QVERIFY2(cat->viewport()->geometry().contains(corner), qPrintable(QStringLiteral("%1,%2 %3x%4 in %5x%6")
                                                                       .arg(corner.x()).arg(corner.y())
                                                                       .arg(corner.width()).arg(corner.height())
                                                                       .arg(cat->viewport()->width()).arg(cat->viewport()->height())));
    QCOMPARE(Fill(cat, 11, 15), Orange);
    QCOMPARE(Fill(cat, 11, 14), Red);      // category 14: 40 %
    QCOMPARE(Fill(cat, 0, 15), Red);       // its label, scrolled down with the rows
    QCOMPARE(Fill(cat, 11, 0), Green);     // the oldest test passed
    const QPoint origin = cat->contentsRect().topLeft();
    QCOMPARE(cat->CellRect(0, 0).topLeft(), origin);
    QCOMPARE(cat->CellRect(0, 15).left(), origin.x());
    QCOMPARE(cat->CellRect(11, 0).top(), origin.y());

    QTest::keyClick(cat, Qt::Key_Home);
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(cat, Qt::Key_PageUp);
    QCOMPARE(cat->Col(), 1);
    QCOMPARE(cat->Row(), 1);
    QCOMPARE(cat->CellRect(1, 1).topLeft(), origin + QPoint(cat->ColWidth() + 1, cat->RowHeight() + 1));
    QCOMPARE(Fill(cat, 1, 1), Orange);
    QCOMPARE(Fill(cat, 1, 0), Red);
    QCOMPARE(Fill(cat, 1, 2), Green);      // category 2: 100 %
}

// The accessibility interface of each grid is a table whose cells and headers say their text
// and what their colour means.
void TestHistoryScreen::cellsSpeakTheirMeaning()
{
    TAppFixture f(m_bank);
    // 14.12.2026 07:35, passed, one right answer; then a failed test with one wrong answer.
    WriteHistoryFiles(f.HistoryDir(), {TestUtil::Record(1, 46370.316, {{1, 1, 1}}, {{1, 1, 1}}),
                                       TestUtil::Record(2, 46370.5, {{2, 1, 0}}, {{1, 1, 0}})});
    f.Start();
    TestUtil::Child<QPushButton>(f.App->StartForm, "toHistoryBtn")->click();
    THistoryForm *h = f.App->HistoryScreen();
    QVERIFY(QTest::qWaitForWindowExposed(h));
    TStringGrid *cat = TestUtil::Child<TStringGrid>(h, "resultsGridCat");
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(cat);
    QVERIFY(table);
    QCOMPARE(table->role(), QAccessible::Table);
    QCOMPARE(table->text(QAccessible::Name), QStringLiteral("Результаты по категориям вопросов"));
    QAccessibleTableInterface *cells = table->tableInterface();
    QVERIFY(cells);
    QCOMPARE(cells->rowCount(), 2);
    QCOMPARE(cells->columnCount(), 2);

    // The newest test first, as on the screen; category 1 (100 %) above category 2 (0 %).
    const QString day = ShownDate(QDate(2026, 12, 14));
    const QStringList body{day + QStringLiteral(" 12:00: не было вопросов"),
                           day + QStringLiteral(" 07:35: 100% (1 из 1), сдано"),
                           day + QStringLiteral(" 12:00: 0% (0 из 1), не сдано"),
                           day + QStringLiteral(" 07:35: не было вопросов")};
    QStringList names;
    for (int r = 0; r < cells->rowCount(); ++r)
        for (int c = 0; c < cells->columnCount(); ++c)
            names << cells->cellAt(r, c)->text(QAccessible::Name);
    QCOMPARE(names, body);

    QStringList headers;
    for (int i = 0; i < table->childCount(); ++i) {
        const QAccessible::Role role = table->child(i)->role();
        if (role == QAccessible::ColumnHeader || role == QAccessible::RowHeader)
            headers << table->child(i)->text(QAccessible::Name);
    }
    QCOMPARE(headers, (QStringList{day + QStringLiteral(" 12:00 (3 ошибки!), не сдано"),
                                   day + QStringLiteral(" 07:35 (СДАН), сдано"),
                                   QStringLiteral("Категория №1: 100% (1 из 1), сдано"),
                                   QStringLiteral("Категория №2: 0% (0 из 1), не сдано")}));
    // The screen shows the plain texts.
    QCOMPARE(cat->Cell(2, 1), QStringLiteral("100% (1 из 1)"));
    QCOMPARE(cat->Cell(1, 2), QStringLiteral("0% (0 из 1)"));

    // A category row names its category on hover, over its label and over its cells; the
    // header row and the card rows keep no tool tip.
    const QAbstractItemModel *model = cat->model();
    QCOMPARE(model->headerData(0, Qt::Vertical, Qt::ToolTipRole).toString(), QStringLiteral("Категория 1"));
    QCOMPARE(model->data(model->index(1, 0), Qt::ToolTipRole).toString(), QStringLiteral("Категория 2"));
    QCOMPARE(model->data(model->index(1, 1), Qt::ToolTipRole).toString(), QStringLiteral("Категория 2"));
    QVERIFY(model->headerData(0, Qt::Horizontal, Qt::ToolTipRole).isNull());
    const QAbstractItemModel *cards = TestUtil::Child<TStringGrid>(h, "resultsGridCard")->model();
    QVERIFY(cards->headerData(0, Qt::Vertical, Qt::ToolTipRole).isNull());
}

// «Очистить историю» erases the stored tests alone; the record of answers, and what rests on it
// (the open mistakes, the marathon's place), goes only by «Стереть записанные ответы…» in the
// learning modes' window, which asks with «Нет» as its default. The favourites stay either way.
void TestHistoryScreen::clearingTheTestsOrTheAnswers_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<bool>("testsGo");
    QTest::addColumn<bool>("answersGo");
    QTest::newRow("«Очистить историю», Да") << "resetHistoryBtn" << true << true << false;
    QTest::newRow("«Стереть записанные ответы…», Да") << "eraseAnswersBtn" << true << false << true;
    QTest::newRow("«Стереть записанные ответы…», Нет") << "eraseAnswersBtn" << false << false << false;
}

void TestHistoryScreen::clearingTheTestsOrTheAnswers()
{
    QFETCH(QString, button);
    QFETCH(bool, yes);
    QFETCH(bool, testsGo);
    QFETCH(bool, answersGo);
    TAppFixture f(m_bank);
    WriteHistoryFiles(f.HistoryDir(), {TestUtil::Record(1, 40000.5, {{1, 1, 1}}, {{1, 1, 1}})});
    f.Start();
    f.App->Answers.Record(f.App->Bank.Questions[0], false, TTestMode::KnowledgeCheck);
    QVERIFY(f.App->Study.SetFavourite(1, true));
    f.App->Study.NewMarathon({}, [](qint32) { return 0; });
    QCOMPARE(f.App->Answers.OpenMistakes(), 1);
    TestUtil::Child<QPushButton>(f.App->StartForm, "toHistoryBtn")->click();
    THistoryForm *h = f.App->HistoryScreen();
    const QMap<QString, QByteArray> before = HistoryFiles(f.HistoryDir());
    f.Boxes.Take();
    yes ? f.Boxes.Yes() : f.Boxes.No();
    if (button == QLatin1String("resetHistoryBtn")) {
        Button(h, "resetHistoryBtn")->click();
        QCOMPARE(f.Boxes.Take(), QStringList{QStringLiteral("ask: Очистить историю тестирований?")});
    } else {
        TStudyModesWindow w(f.App->Bank, f.App->Study, f.App->Plan, {}, f.Boxes, h);
        QPushButton *erase = Button(&w, "eraseAnswersBtn");
        QCOMPARE(erase->text(), QStringLiteral("Стереть записанные ответы…"));
        erase->click();
        QStringList expected{QStringLiteral("ask, no by default: ") + TStudyModesWindow::EraseAnswersQuestion()};
        if (yes)
            expected << QStringLiteral("msg: Записанные ответы стёрты.");
        QCOMPARE(f.Boxes.Take(), expected);
        // The question says what goes and what stays.
        for (const char *named : {"ответы на каждый вопрос", "открытые ошибки", "«Повторения»", "по дням",
                                  "место марафона", "Тесты «Моей истории» и избранное останутся"})
            QVERIFY2(TStudyModesWindow::EraseAnswersQuestion().contains(QString::fromUtf8(named)), named);
        // The window shows what is left at once.
        QCOMPARE(Button(&w, "marathonGoOnBtn")->isHidden(), answersGo);
    }
    QCOMPARE(HistoryFiles(f.HistoryDir()).isEmpty(), testsGo);
    if (!testsGo)
        QCOMPARE(HistoryFiles(f.HistoryDir()), before);
    QCOMPARE(f.App->Answers.OpenMistakes(), answersGo ? 0 : 1);
    QCOMPARE(f.App->Answers.Store().States().isEmpty(), answersGo);
    QCOMPARE(f.App->Study.SavedMarathon().has_value(), !answersGo);
    QCOMPARE(f.App->Study.FavouriteQuestions(), QVector<qint32>{1});
}

// Erasing the record of answers runs off the GUI thread; when it takes long, a box says what
// is being done, and neither Escape nor its close box takes it away before the end.
void TestHistoryScreen::erasingAnswersShowsItsProgress()
{
    TAppFixture f(m_bank);
    WriteHistoryFiles(f.HistoryDir(), {TestUtil::Record(1, 40000.5, {{1, 1, 1}}, {{1, 1, 1}})});
    f.Start();
    f.App->Answers.Record(f.App->Bank.Questions[0], false, TTestMode::KnowledgeCheck);
    TestUtil::Child<QPushButton>(f.App->StartForm, "toHistoryBtn")->click();
    THistoryForm *h = f.App->HistoryScreen();
    TStudyModesWindow w(f.App->Bank, f.App->Study, f.App->Plan, {}, f.Boxes, h);
    w.show();
    w.activateWindow();
    TProgressProbe probe(f.App->Answers.Store());
    f.Boxes.Take();
    f.Boxes.Yes();
    Button(&w, "eraseAnswersBtn")->click();
    QCOMPARE(probe.Asked, QStringList{TAnswerRecord::ClearText()});
    QCOMPARE(probe.Shown, QStringList{TAnswerRecord::ClearText()});
    QVERIFY(!probe.Cancellable);
    QVERIFY(probe.StayedOpen);
    QVERIFY(probe.Modal);
    QCOMPARE(f.Boxes.Take(), (QStringList{QStringLiteral("ask, no by default: ") + TStudyModesWindow::EraseAnswersQuestion(),
                                          QStringLiteral("msg: Записанные ответы стёрты.")}));
    QVERIFY(f.App->Answers.Store().States().isEmpty());
    QCOMPARE(HistoryFiles(f.HistoryDir()).size(), 3);
    w.close();
}

// «Стереть записанные ответы…» over a record of answers that cannot be written: a box says that
// the recorded answers stay, naming their file and why; the stored tests are not touched.
void TestHistoryScreen::answersThatCannotBeErased_data()
{
    QTest::addColumn<TestUtil::TUnwritable>("how");
    QTest::newRow("read-only file") << TestUtil::TUnwritable::ReadOnlyFile;
    QTest::newRow("immutable file") << TestUtil::TUnwritable::ImmutableFile;
}

void TestHistoryScreen::answersThatCannotBeErased()
{
    QFETCH(TestUtil::TUnwritable, how);
    TAppFixture f(m_bank);
    WriteHistoryFiles(f.HistoryDir(), {TestUtil::Record(1, 40000.5, {{1, 1, 1}}, {{1, 1, 1}})});
    // A wrong answer to the bank's first question (it has no picture), recorded in an earlier run.
    TExamBank bank;
    bank.LoadExamDataFromBytes(m_bank);
    const QByteArray key = QuestionKey(bank.Questions[0], QByteArray());
    const QString file = f.HistoryDir() + QLatin1Char('/') + TAnswerRecord::FileName();
    QVERIFY(TAnswerRecord(f.HistoryDir()).Record(key, false, TTestMode::KnowledgeCheck));
    TestUtil::TUnwritableGuard guard(how, file, f.HistoryDir());
    if (!guard.Why().isEmpty())
        QSKIP(qPrintable(guard.Why()));

    f.Start();
    TestUtil::Child<QPushButton>(f.App->StartForm, "toHistoryBtn")->click();
    THistoryForm *h = f.App->HistoryScreen();
    QCOMPARE(f.Boxes.Take(), QStringList{});
    const QMap<QString, QByteArray> before = HistoryFiles(f.HistoryDir());
    TStudyModesWindow w(f.App->Bank, f.App->Study, f.App->Plan, {}, f.Boxes, h);
    f.Boxes.Take();
    f.Boxes.Yes();
    Button(&w, "eraseAnswersBtn")->click();
    const QStringList boxes = f.Boxes.Take();
    QCOMPARE(boxes.size(), 2);
    QCOMPARE(boxes[0], QStringLiteral("ask, no by default: ") + TStudyModesWindow::EraseAnswersQuestion());
    QVERIFY2(boxes[1].startsWith(QStringLiteral("msg: Не удалось стереть записанные ответы")), qPrintable(boxes[1]));
    QVERIFY2(boxes[1].contains(QDir::toNativeSeparators(file)), qPrintable(boxes[1]));
    QVERIFY2(boxes[1].contains(QStringLiteral("файл защищён от записи")), qPrintable(boxes[1]));
    QVERIFY2(boxes[1].contains(QStringLiteral("«Стереть записанные ответы…»")), qPrintable(boxes[1]));
    QCOMPARE(HistoryFiles(f.HistoryDir()), before);
    QCOMPARE(f.App->History.Tests().size(), 1);

    guard.Release();
    QCOMPARE(TAnswerRecord(f.HistoryDir()).States().value(key).Answers, 1);
}

QTEST_MAIN(TestHistoryScreen)
#include "tst_history_screen.moc"

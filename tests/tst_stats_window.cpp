// The statistics window: its figures as the table gives them to a screen reader, the charts in
// their tabs, today's chance of passing kept per day in the study file, and the window opened
// from the learning modes and from the history screen.

#include "exam/Study.h"
#include "screens/History.h"
#include "screens/SelectMode.h"
#include "screens/StatsWindow.h"
#include "screens/StudyModes.h"
#include "screens/Testing.h"
#include "support/AppFixture.h"
#include "support/TestUtil.h"
#include "ui/Skin.h"

#include <QChartView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QtTest>

class TestStatsWindow : public QObject {
    Q_OBJECT
private slots:
    void tableRows();
    void tabsAndCharts();
    void readinessKeptPerDay();
    void openedFromTheHistoryScreen();
    void roundScale_data();
    void roundScale();
    void topicNamesShortened_data();
    void topicNamesShortened();
    void singleDayInWords();
};

namespace {
TStudy::TStatistics Sample()
{
    TStudy::TStatistics s;
    s.Summary.PassThreeErrors = 0.724;
    s.Summary.PassAddedQuestions = 0.6;
    s.Summary.Categories = {{QStringLiteral("Знаки"), 5, 2, 1, 12}, {QStringLiteral("Разметка"), 0, 0, 0, 7}};
    s.Days = {{QDate(2026, 12, 13).toJulianDay(), 20, 15}, {QDate(2026, 12, 14).toJulianDay(), 4, 4}};
    s.Readiness = {{QDate(2026, 12, 14).toJulianDay(), 0.5, 0.25}};
    return s;
}
} // namespace

void TestStatsWindow::tableRows()
{
    const QList<QStringList> rows = TStatsWindow::TableRows(Sample());
    QCOMPARE(rows.size(), 5);
    QCOMPARE(rows[0], (QStringList{QStringLiteral("Ответы по дням"), QStringLiteral("13.12.2026"), QStringLiteral("ответов: 20, верно: 75 %")}));
    QCOMPARE(rows[2], (QStringList{QStringLiteral("Вероятность сдать"), QStringLiteral("14.12.2026"),
                                   QStringLiteral("по правилу трёх ошибок: 50 %, с дополнительными вопросами: 25 %")}));
    QCOMPARE(rows[3], (QStringList{QStringLiteral("Темы"), QStringLiteral("Знаки"),
                                   QStringLiteral("знаю: 5, пора повторить: 2, ошибки: 1, не решались: 12")}));
}

void TestStatsWindow::tabsAndCharts()
{
    TStatsWindow window(Sample(), nullptr);
    // The exam as it is held today first, the three-errors rule beside it, and what it rests on.
    QCOMPARE(TestUtil::Child<QLabel>(&window, "statsReadiness")->text(),
             QStringLiteral("Вероятность сдать экзамен сегодня: 60 % (по правилу трёх ошибок — 72 %)"));
    QCOMPARE(TestUtil::Child<QLabel>(&window, "statsEvidence")->text(), QStringLiteral("по 0 ответам на 0 вопросов из 0"));
    auto *tabs = TestUtil::Child<QTabWidget>(&window, "statsTabs");
    QCOMPARE(tabs->count(), 4);
    QCOMPARE(tabs->tabText(3), QStringLiteral("Таблица"));
    const QList<QChartView *> charts = window.findChildren<QChartView *>();
    QCOMPARE(charts.size(), 3);
    for (QChartView *chart : charts) {
        QVERIFY(!chart->accessibleName().isEmpty());
        QCOMPARE(chart->chart()->series().isEmpty(), false);
    }
    QCOMPARE(TestUtil::Child<QTableView>(&window, "statsTable")->model()->rowCount(), 5);
    // An empty record draws too.
    TStatsWindow empty(TStudy::TStatistics{}, nullptr);
    QCOMPARE(empty.findChildren<QChartView *>().size(), 3);
}

void TestStatsWindow::readinessKeptPerDay()
{
    TAppFixture f(TestUtil::BankXml(40, 2, 2));
    f.Start();
    const QDateTime day1(QDate(2026, 12, 10), QTime(12, 0));
    f.App->Study.Statistics(day1);
    f.App->Study.Statistics(day1.addSecs(3600)); // the same day: one entry
    const TStudy::TStatistics s = f.App->Study.Statistics(day1.addDays(2));
    QCOMPARE(s.Readiness.size(), 2);
    QCOMPARE(s.Readiness[0].Day, day1.date().toJulianDay());
    QCOMPARE(s.Summary.Categories.size(), 2);
    QCOMPARE(s.Summary.Categories[0].Never, 20);
}

void TestStatsWindow::openedFromTheHistoryScreen()
{
    TAppFixture f(TestUtil::BankXml(40, 2, 2));
    TTestingForm *t = StartTest(f, false, false, false);
    TestUtil::Child<QRadioButton>(t, "option", 0)->click();
    TestUtil::Child<QPushButton>(t, "answerBtn")->click();
    f.Boxes.Yes();
    TestUtil::Child<QPushButton>(t, "cancelTestBtn")->click();
    bool opened = false;
    QTimer::singleShot(0, [&] {
        auto *window = qobject_cast<TStatsWindow *>(QApplication::activeModalWidget());
        QVERIFY(window);
        const QList<QStringList> rows = TStatsWindow::TableRows(f.App->Study.Statistics(QDateTime::currentDateTime()));
        QVERIFY(rows.first().at(2).startsWith(QStringLiteral("ответов: 1, верно: 100 %")));
        opened = true;
        window->reject();
    });
    TestUtil::Child<QPushButton>(f.App->HistoryScreen(), "statsBtn")->click();
    QVERIFY(opened);
}

// The value axes end on a round figure, in steps of 1, 2 or 5 times a power of ten.
void TestStatsWindow::roundScale_data()
{
    QTest::addColumn<int>("most");
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("ticks");
    QTest::newRow("nothing") << 0 << 1 << 2;
    QTest::newRow("one") << 1 << 1 << 2;
    QTest::newRow("six") << 6 << 6 << 7;
    QTest::newRow("seven") << 7 << 8 << 5;
    QTest::newRow("twenty") << 20 << 20 << 5;
    QTest::newRow("137") << 137 << 150 << 4;
    QTest::newRow("a thousand and one") << 1001 << 1200 << 7;
}

void TestStatsWindow::roundScale()
{
    QFETCH(int, most);
    QFETCH(int, top);
    QFETCH(int, ticks);
    const TStatsWindow::TScale scale = TStatsWindow::RoundScale(most);
    QCOMPARE(scale.Top, top);
    QCOMPARE(scale.Ticks, ticks);
}

// A topic's name beside its bar: whole when it fits, else its long words cut with a full stop.
void TestStatsWindow::topicNamesShortened_data()
{
    // The room is that of the name shown, in the font of the labels.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");
    QTest::newRow("fits") << QStringLiteral("Дорожные знаки") << QStringLiteral("Дорожные знаки");
    QTest::newRow("the longest word cut") << QStringLiteral("Применение аварийной сигнализации")
                                          << QStringLiteral("Применение аварийной сигн.");
    QTest::newRow("two words, each after a consonant before a vowel") << QStringLiteral("Оказание доврачебной медицинской помощи")
                                                                      << QStringLiteral("Оказание довр. медиц. помощи");
}

void TestStatsWindow::topicNamesShortened()
{
    QFETCH(QString, name);
    QFETCH(QString, shown);
    const QFont font = Skin::Font(11);
    const int width = QFontMetrics(font).horizontalAdvance(shown);
    const QString text = TStatsWindow::ShortName(name, font, width);
    QVERIFY2(QFontMetrics(font).horizontalAdvance(text) <= width, qPrintable(text));
    QCOMPARE(text, shown);
}

// One day of the chance of passing, 0 %, has no bar or line to show: its figures are in words.
void TestStatsWindow::singleDayInWords()
{
    TStudy::TStatistics s = Sample();
    s.Readiness = {{QDate(2026, 12, 14).toJulianDay(), 0.0, 0.0}};
    TStatsWindow window(s, nullptr);
    QCOMPARE(TestUtil::Child<QLabel>(&window, "readinessLastDay")->text(),
             QStringLiteral("14.12.2026: по правилу трёх ошибок — 0 %, с дополнительными вопросами — 0 %"));
}

QTEST_MAIN(TestStatsWindow)
#include "tst_stats_window.moc"

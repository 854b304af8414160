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

QTEST_MAIN(TestStatsWindow)
#include "tst_stats_window.moc"

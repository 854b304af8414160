// The learning modes' controls on the screens: the selection screen's «Учебные режимы» and
// Ctrl+F, the learning modes' window, the favourites' star (and Ctrl+D) on the testing screen,
// the history screen's «Разбор теста», and a cleared history that keeps the favourites. None of
// them covers a control that was there before.

#include "bank/Windows1251.h"
#include "core/Boxes.h"
#include "exam/Study.h"
#include "records/AnswerRecord.h"
#include "screens/History.h"
#include "screens/ReviewWindow.h"
#include "screens/SearchWindow.h"
#include "screens/SelectMode.h"
#include "screens/Start.h"
#include "screens/StudyModes.h"
#include "screens/Testing.h"
#include "support/AppFixture.h"
#include "records/ScaleSetting.h"
#include "support/TestUtil.h"
#include "ui/Skin.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QScreen>
#include <QStandardItemModel>
#include <QtTest>

#include <functional>

namespace {
TSelectModeForm *ToSelection(TAppFixture &f)
{
    if (!f.App->StartForm)
        f.Start();
    if (f.App->StartForm->isVisible())
        TestUtil::Child<QPushButton>(f.App->StartForm, "proceedBtn")->click();
    QCoreApplication::processEvents();
    return f.App->SelectModeScreen();
}

// Runs work on the modal window of that class as soon as it is open, then opens it by open.
template <typename Window>
void WithModal(const std::function<void(Window *)> &work, const std::function<void()> &open)
{
    bool ran = false;
    QTimer::singleShot(0, [&] {
        auto *window = qobject_cast<Window *>(QApplication::activeModalWidget());
        QVERIFY2(window, "the window did not open");
        work(window);
        ran = true;
        if (window->isVisible())
            window->reject();
    });
    open();
    QVERIFY(ran);
}

QString ProcessText(TTestingForm *t)
{
    return TestUtil::Child<QLabel>(t, "processText")->text();
}

void AnswerFirst(TTestingForm *t)
{
    TestUtil::Child<QRadioButton>(t, "option", 0)->click();
    TestUtil::Child<QPushButton>(t, "answerBtn")->click();
}
} // namespace

class TestStudyScreens : public QObject {
    Q_OBJECT
private slots:
    void newControlsCoverNoControl();
    void marathonFromTheLearningModes();
    void marathonOfAnotherBankIsToldOnce();
    void ticketWithHintsOnTheScreen();
    void ticketGridStartsAndShowsTheLastResult();
    void largerTextKeptForTheNextStart();
    void favouriteStarAndCtrlD();
    void favouritesPractice();
    void favouritesUpToTwentyOrAll_data();
    void favouritesUpToTwentyOrAll();
    void searchPractisesTheQuestionFound();
    void historyReviewOfTheLastTest();
    void clearedHistoryKeepsTheFavourites();
    void repetitionOfTheMistakes();
    void questionsTheBankHoldsTwice();
};

// The added buttons stand in free space: each is on view and overlaps no other control of its
// screen, shown or not (a question's picture or its fifth answer comes and goes).
void TestStudyScreens::newControlsCoverNoControl()
{
    TAppFixture f(TestUtil::BankXml(40, 2, 2));
    TTestingForm *t = StartTest(f, false);
    AnswerFirst(t);
    TestUtil::Child<QPushButton>(t, "cancelTestBtn")->click(); // «Завершить тест»: "Нет" by default
    f.Boxes.Yes();
    TestUtil::Child<QPushButton>(t, "cancelTestBtn")->click();
    QCOMPARE(f.Visible(), QStringLiteral("HistoryForm"));
    const struct {
        QWidget *screen;
        const char *control;
    } added[] = {{f.App->SelectModeScreen(), "studyBtn"},
                 {t, "favouriteBtn"},
                 {f.App->HistoryScreen(), "reviewBtn"},
                 {f.App->HistoryScreen(), "statsBtn"}};
    for (const auto &a : added) {
        QWidget *control = TestUtil::Child<QWidget>(a.screen, a.control);
        QVERIFY2(!control->isHidden(), a.control);
        QVERIFY(QRect(QPoint(), a.screen->size()).contains(control->geometry()));
        for (QWidget *other : a.screen->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
            if (other == control || other->objectName() == QStringLiteral("bgImage")
                || other->testAttribute(Qt::WA_TransparentForMouseEvents)) // the marks drawn over the answers
                continue;
            QVERIFY2(!other->geometry().intersects(control->geometry()),
                     qPrintable(QStringLiteral("%1 covers %2").arg(QLatin1String(a.control), other->objectName())));
        }
    }
}

void TestStudyScreens::marathonFromTheLearningModes()
{
    TAppFixture f(TestUtil::BankXml(45, 3, 3, 15));
    TSelectModeForm *s = ToSelection(f);
    auto *studyBtn = TestUtil::Child<QPushButton>(s, "studyBtn");
    WithModal<TStudyModesWindow>([](TStudyModesWindow *w) {
        QCOMPARE(TestUtil::Child<QLabel>(w, "marathonState")->text(), QStringLiteral("45 вопросов (весь банк)"));
        QVERIFY(TestUtil::Child<QPushButton>(w, "marathonGoOnBtn")->isHidden());
        QVERIFY(!TestUtil::Child<QPushButton>(w, "favouritesBtn")->isEnabled()); // nothing marked yet
        TestUtil::Child<QPushButton>(w, "marathonNewBtn")->click();
    }, [&] { studyBtn->click(); });
    QCOMPARE(f.Visible(), QStringLiteral("TestingForm"));
    TTestingForm *t = f.App->TestingScreen();
    QCOMPARE(TestUtil::Child<QLabel>(t, "modeNameText")->text(), QStringLiteral("Марафон"));
    QCOMPARE(ProcessText(t), QStringLiteral("Вопрос 1 из 45 · ошибок 0"));
    AnswerFirst(t);
    AnswerFirst(t);
    QCOMPARE(ProcessText(t), QStringLiteral("Вопрос 3 из 45 · ошибок 0"));
    f.Boxes.Yes(); // «Остановить марафон?»
    TestUtil::Child<QPushButton>(t, "cancelTestBtn")->click();
    QCOMPARE(f.Visible(), QStringLiteral("SelectModeForm"));
    // The mode chosen before is shown again as it was: the learning modes are not on the list.
    QVERIFY(TestUtil::Child<QRadioButton>(s, "modeCheck")->isChecked());
    WithModal<TStudyModesWindow>([](TStudyModesWindow *w) {
        QCOMPARE(TestUtil::Child<QLabel>(w, "marathonState")->text(), QStringLiteral("Пройдено 2 из 45, ошибок 0"));
        QVERIFY(!TestUtil::Child<QPushButton>(w, "marathonGoOnBtn")->isHidden());
        QCOMPARE(TestUtil::Child<QPushButton>(w, "marathonNewBtn")->text(), QStringLiteral("Начать заново"));
        TestUtil::Child<QPushButton>(w, "marathonGoOnBtn")->click();
    }, [&] { studyBtn->click(); });
    QCOMPARE(ProcessText(t), QStringLiteral("Вопрос 3 из 45 · ошибок 0"));
}

// A marathon kept for a bank that has changed since: said once, and a new one is offered.
void TestStudyScreens::marathonOfAnotherBankIsToldOnce()
{
    TAppFixture f(TestUtil::BankXml(40, 2, 2));
    TSelectModeForm *s = ToSelection(f);
    QVERIFY(f.App->Study.Record().SaveMarathon(TMarathonState{QByteArray(32, 'x'), {0, 1, 2}, QByteArray(1, '\1')}));
    const QString told = QStringLiteral("msg: Банк вопросов изменился с прошлого марафона. Марафон начнётся заново.");
    for (int show = 0; show < 2; ++show) {
        WithModal<TStudyModesWindow>([](TStudyModesWindow *w) {
            QVERIFY(TestUtil::Child<QPushButton>(w, "marathonGoOnBtn")->isHidden());
            QCOMPARE(TestUtil::Child<QLabel>(w, "marathonState")->text(), QStringLiteral("40 вопросов (весь банк)"));
        }, [&] { TestUtil::Child<QPushButton>(s, "studyBtn")->click(); });
        QCOMPARE(f.Boxes.Take(), show == 0 ? QStringList{told} : QStringList());
    }
}

void TestStudyScreens::ticketWithHintsOnTheScreen()
{
    TAppFixture f(TestUtil::BankXml(40, 2, 2));
    TSelectModeForm *s = ToSelection(f);
    WithModal<TStudyModesWindow>([](TStudyModesWindow *w) {
        auto *choice = TestUtil::Child<QComboBox>(w, "ticketChoice");
        QCOMPARE(choice->count(), 2);
        choice->setCurrentIndex(1);
        TestUtil::Child<QPushButton>(w, "ticketBtn")->click();
    }, [&] { TestUtil::Child<QPushButton>(s, "studyBtn")->click(); });
    TTestingForm *t = f.App->TestingScreen();
    QCOMPARE(TestUtil::Child<QLabel>(t, "modeNameText")->text(), QStringLiteral("Билет с подсказкой"));
    QCOMPARE(f.App->Run.QuestionIndexOnScreen(), 20); // the second ticket, from its first question
    AnswerFirst(t); // the first answer is the right one in this bank
    QLabel *mark = TestUtil::Child<QLabel>(t, "rightAnswerMark");
    QVERIFY(mark->isVisible());
    QVERIFY(TestUtil::Child<QPushButton>(t, "answerBtn")->isEnabled());
    QVERIFY(ProcessText(t).contains(QStringLiteral("— верно")));
    // While the line says how it was answered, the choice stays: no digit, arrow or click moves it.
    QRadioButton *first = TestUtil::Child<QRadioButton>(t, "option", 0);
    QRadioButton *second = TestUtil::Child<QRadioButton>(t, "option", 1);
    QTest::keyClick(t, Qt::Key_2);
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : t, Qt::Key_Down);
    QTest::keyClick(first, Qt::Key_Down);
    QTest::mouseClick(second, Qt::LeftButton, {}, QPoint(6, second->height() / 2));
    QLabel *secondBar = TestUtil::Child<QLabel>(t, "optionBG", 1);
    QTest::mouseClick(secondBar, Qt::LeftButton, {}, QPoint(15, secondBar->height() / 2));
    QVERIFY(first->isChecked());
    QVERIFY(!second->isChecked());
    QCOMPARE(f.App->Run.SelectedOption, 1);
    QVERIFY(ProcessText(t).contains(QStringLiteral("— верно")));
    TestUtil::Child<QPushButton>(t, "answerBtn")->click();
    QVERIFY(!mark->isVisible());
    QCOMPARE(f.App->Run.QuestionIndexOnScreen(), 21);
}

// The tickets at a glance: a cell per ticket, not tried at first; a click starts the ticket with
// hints, and once it is answered through, its cell reads its result, for the eye and for a
// screen reader; «как экзамен» starts the exam on the ticket clicked.
void TestStudyScreens::ticketGridStartsAndShowsTheLastResult()
{
    TAppFixture f(TestUtil::BankXml(40, 2, 2));
    TSelectModeForm *s = ToSelection(f);
    const auto clickCell = [](QTableWidget *grid, int column) {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(0, column)).center());
    };
    WithModal<TStudyModesWindow>([&](TStudyModesWindow *w) {
        auto *grid = TestUtil::Child<QTableWidget>(w, "ticketGrid");
        QCOMPARE(grid->item(0, 0)->text(), QStringLiteral("1"));
        QCOMPARE(grid->item(0, 1)->toolTip(), QStringLiteral("Билет 2: не решался"));
        QCOMPARE(grid->item(0, 1)->data(Qt::AccessibleTextRole).toString(), QStringLiteral("Билет 2: не решался"));
        QVERIFY(!(grid->item(0, 2)->flags() & Qt::ItemIsEnabled)); // no third ticket
        // The window still fits a screen of 1024 by 768.
        QVERIFY2(w->width() <= 1024 && w->sizeHint().height() <= 740, qPrintable(QStringLiteral("%1x%2").arg(w->width()).arg(w->sizeHint().height())));
        clickCell(grid, 1);
    }, [&] { TestUtil::Child<QPushButton>(s, "studyBtn")->click(); });
    TTestingForm *t = f.App->TestingScreen();
    QCOMPARE(TestUtil::Child<QLabel>(t, "modeNameText")->text(), QStringLiteral("Билет с подсказкой"));
    QCOMPARE(f.App->Run.QuestionIndexOnScreen(), 20);
    f.Boxes.DefaultAnswer = mrCancel; // no review at the end
    for (int i = 0; i < 20; ++i) {
        AnswerFirst(t);
        TestUtil::Child<QPushButton>(t, "answerBtn")->click();
    }
    QCOMPARE(f.Visible(), QStringLiteral("SelectModeForm"));
    const QString date = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
    WithModal<TStudyModesWindow>([&](TStudyModesWindow *w) {
        auto *grid = TestUtil::Child<QTableWidget>(w, "ticketGrid");
        const QString said = QStringLiteral("Билет 2: сдан, ошибок 0 из 20, %1 (с подсказкой)").arg(date);
        QCOMPARE(grid->item(0, 1)->toolTip(), said);
        QCOMPARE(grid->item(0, 1)->data(Qt::AccessibleTextRole).toString(), said);
        QCOMPARE(grid->item(0, 1)->background().color(), Skin::ResultColour(TResultMeaning::Passed));
        QCOMPARE(grid->item(0, 0)->toolTip(), QStringLiteral("Билет 1: не решался"));
        TestUtil::Child<QComboBox>(w, "ticketGridMode")->setCurrentIndex(1); // «как экзамен»
        clickCell(grid, 0);
    }, [&] { TestUtil::Child<QPushButton>(s, "studyBtn")->click(); });
    QCOMPARE(f.Visible(), QStringLiteral("TestingForm"));
    QCOMPARE(TestUtil::Child<QLabel>(t, "modeNameText")->text(), QStringLiteral("Экзамен"));
    QCOMPARE(f.App->Run.QuestionIndexOnScreen(), 0);
    QCOMPARE(f.App->Plan.SessionQuestions.size(), 20);
}

// «Крупнее»: 100 % until chosen; a choice is kept at once in the settings' folder and said to
// take effect at the next start; the window opened again shows it. Without a settings' folder
// the window offers none and is as narrow as it was.
void TestStudyScreens::largerTextKeptForTheNextStart()
{
    TAppFixture f(TestUtil::BankXml(40, 2, 2));
    QTemporaryDir settings;
    TSelectModeForm *s = ToSelection(f);
    int narrow = 0;
    WithModal<TStudyModesWindow>([&](TStudyModesWindow *w) {
        QVERIFY(!w->findChild<QComboBox *>(QStringLiteral("scaleChoice")));
        narrow = w->height();
    }, [&] { TestUtil::Child<QPushButton>(s, "studyBtn")->click(); });
    f.App->Study.SetSettingsDir(settings.path());
    WithModal<TStudyModesWindow>([&](TStudyModesWindow *w) {
        auto *choice = TestUtil::Child<QComboBox>(w, "scaleChoice");
        QCOMPARE(choice->currentText(), QStringLiteral("100\u00A0%"));
        QCOMPARE(choice->count(), 3);
        // The offscreen platform's screen of 800 × 800 has no room for the testing screen at
        // 125 or 150 %: those are not offered.
        QCOMPARE(w->screen()->availableGeometry().size(), QSize(800, 800));
        const auto *items = qobject_cast<QStandardItemModel *>(choice->model());
        QVERIFY(items);
        QVERIFY(items->item(0)->isEnabled());
        for (int i : {1, 2}) {
            QVERIFY(!items->item(i)->isEnabled());
            QCOMPARE(items->item(i)->toolTip(), QStringLiteral("В этом размере окно теста не поместится на экран"));
        }
        QVERIFY(TestUtil::Child<QLabel>(w, "scaleNote")->isHidden());
        QCOMPARE(w->height(), narrow); // the modes' column sets the height, with it or without
        choice->setCurrentIndex(2);
        emit choice->activated(2);
        QVERIFY(!TestUtil::Child<QLabel>(w, "scaleNote")->isHidden());
    }, [&] { TestUtil::Child<QPushButton>(s, "studyBtn")->click(); });
    QCOMPARE(ScaleSetting::Read(settings.path()), 150);
    WithModal<TStudyModesWindow>([&](TStudyModesWindow *w) {
        auto *choice = TestUtil::Child<QComboBox>(w, "scaleChoice");
        QCOMPARE(choice->currentText(), QStringLiteral("150\u00A0%"));
        QVERIFY(!TestUtil::Child<QLabel>(w, "scaleNote")->isHidden()); // this start still runs at 100 %
        choice->setCurrentIndex(0);
        emit choice->activated(0);
        QVERIFY(TestUtil::Child<QLabel>(w, "scaleNote")->isHidden());
    }, [&] { TestUtil::Child<QPushButton>(s, "studyBtn")->click(); });
    QCOMPARE(ScaleSetting::Read(settings.path()), 100);
    QVERIFY(f.Boxes.Take().isEmpty());
}

void TestStudyScreens::favouriteStarAndCtrlD()
{
    TAppFixture f(TestUtil::BankXml(20, 1, 1));
    TTestingForm *t = StartTest(f, false, false, false);
    auto *star = TestUtil::Child<QPushButton>(t, "favouriteBtn");
    QCOMPARE(star->accessibleName(), QStringLiteral("Избранное"));
    QVERIFY(!star->isChecked());
    QCOMPARE(star->text(), QStringLiteral("☆ В избранное"));
    const qint32 first = f.App->Run.QuestionIndexOnScreen();
    star->click();
    QVERIFY(star->isChecked());
    QCOMPARE(star->text(), QStringLiteral("★ В избранном"));
    QCOMPARE(f.App->Study.FavouriteQuestions(), QVector<qint32>{first});
    AnswerFirst(t);
    QVERIFY(!star->isChecked()); // the next question is not marked
    QTest::keyClick(t, Qt::Key_D, Qt::ControlModifier);
    const qint32 second = f.App->Run.QuestionIndexOnScreen();
    QVERIFY(star->isChecked());
    QTest::keyClick(t, Qt::Key_D, Qt::ControlModifier);
    QVERIFY(!star->isChecked());
    QCOMPARE(f.App->Study.FavouriteQuestions(), QVector<qint32>{first});
    QVERIFY(second != first);
}

void TestStudyScreens::favouritesPractice()
{
    TAppFixture f(TestUtil::BankXml(40, 2, 2));
    TSelectModeForm *s = ToSelection(f);
    for (const qint32 q : {3, 11, 30})
        QVERIFY(f.App->Study.SetFavourite(q, true));
    WithModal<TStudyModesWindow>([](TStudyModesWindow *w) {
        QCOMPARE(TestUtil::Child<QLabel>(w, "favouritesState")->text(), QStringLiteral("Отмечено: 3 вопроса"));
        TestUtil::Child<QPushButton>(w, "favouritesBtn")->click();
    }, [&] { TestUtil::Child<QPushButton>(s, "studyBtn")->click(); });
    TTestingForm *t = f.App->TestingScreen();
    QCOMPARE(TestUtil::Child<QLabel>(t, "modeNameText")->text(), QStringLiteral("Избранное"));
    QVector<qint32> asked = f.App->Run.Questions();
    std::sort(asked.begin(), asked.end());
    QCOMPARE(asked, (QVector<qint32>{3, 11, 30}));
    QVERIFY(TestUtil::Child<QLabel>(t, "qImage4")->isHidden()); // three places on the strip
    QVERIFY(TestUtil::Child<QPushButton>(t, "favouriteBtn")->isChecked());
}

void TestStudyScreens::favouritesUpToTwentyOrAll_data()
{
    QTest::addColumn<int>("choice"); // in favouritesCount: «до 20 вопросов», «все»
    QTest::addColumn<int>("asked");
    QTest::newRow("up to twenty") << 0 << 20;
    QTest::newRow("all") << 1 << 25;
}

// Twenty-five marked: twenty of them drawn, or all of them, each once; a practice longer than
// the strip shows it twenty at a time.
void TestStudyScreens::favouritesUpToTwentyOrAll()
{
    QFETCH(int, choice);
    QFETCH(int, asked);
    TAppFixture f(TestUtil::BankXml(40, 2, 2));
    TSelectModeForm *s = ToSelection(f);
    for (qint32 q = 10; q < 35; ++q)
        QVERIFY(f.App->Study.SetFavourite(q, true));
    WithModal<TStudyModesWindow>([choice](TStudyModesWindow *w) {
        TestUtil::Child<QComboBox>(w, "favouritesCount")->setCurrentIndex(choice);
        TestUtil::Child<QPushButton>(w, "favouritesBtn")->click();
    }, [&] { TestUtil::Child<QPushButton>(s, "studyBtn")->click(); });
    QVector<qint32> questions = f.App->Run.Questions();
    QCOMPARE(questions.size(), asked);
    std::sort(questions.begin(), questions.end());
    QVERIFY(std::adjacent_find(questions.begin(), questions.end()) == questions.end());
    QVERIFY(questions.first() >= 10 && questions.last() < 35);
    TTestingForm *t = f.App->TestingScreen();
    for (int n = 0; n < 20; ++n)
        AnswerFirst(t);
    if (asked == 25) {
        QCOMPARE(ProcessText(t), QStringLiteral("Вопрос 21 из 25 · ошибок 0"));
        QVERIFY(!TestUtil::Child<QLabel>(t, "qImage5")->isHidden());
        QVERIFY(TestUtil::Child<QLabel>(t, "qImage6")->isHidden()); // five places in the last block
    } else {
        QCOMPARE(f.Visible(), QStringLiteral("SelectModeForm"));
    }
}

void TestStudyScreens::searchPractisesTheQuestionFound()
{
    TAppFixture f(TestUtil::BankXml(40, 2, 2));
    TSelectModeForm *s = ToSelection(f);
    WithModal<TSearchWindow>([](TSearchWindow *w) {
        TestUtil::Child<QLineEdit>(w, "searchEdit")->setText(QStringLiteral("2 5"));
        QCOMPARE(TestUtil::Child<QListWidget>(w, "searchResults")->count(), 1);
        TestUtil::Child<QPushButton>(w, "practiseBtn")->click();
    }, [&] { QTest::keyClick(s, Qt::Key_F, Qt::ControlModifier); });
    QCOMPARE(f.Visible(), QStringLiteral("TestingForm"));
    TTestingForm *t = f.App->TestingScreen();
    QCOMPARE(TestUtil::Child<QLabel>(t, "modeNameText")->text(), QStringLiteral("Вопрос из поиска"));
    QCOMPARE(f.App->Run.Questions(), QVector<qint32>{24}); // ticket 2, question 5
    AnswerFirst(t);
    QCOMPARE(f.Boxes.Take(), (QStringList{QStringLiteral("msg: Правильных ответов: 1 из 1."),
                                         QStringLiteral("ask: Посмотреть разбор ответов?")}));
    QCOMPARE(f.Visible(), QStringLiteral("SelectModeForm"));
}

void TestStudyScreens::historyReviewOfTheLastTest()
{
    TAppFixture f(TestUtil::BankXml(40, 2, 2));
    TestUtil::StoreOneTest(f.HistoryDir());
    f.Start();
    TestUtil::Child<QPushButton>(f.App->StartForm, "toHistoryBtn")->click();
    THistoryForm *h = f.App->HistoryScreen();
    QCOMPARE(f.Visible(), QStringLiteral("HistoryForm"));
    auto *review = TestUtil::Child<QPushButton>(h, "reviewBtn");
    QVERIFY(!review->isEnabled()); // no test in this run yet
    TestUtil::Child<QPushButton>(h, "toExamBtn")->click();
    TTestingForm *t = StartTest(f, false, false, false);
    AnswerFirst(t);
    TestUtil::Child<QRadioButton>(t, "option", 1)->click(); // a wrong one
    TestUtil::Child<QPushButton>(t, "answerBtn")->click();
    f.Boxes.Yes();
    TestUtil::Child<QPushButton>(t, "cancelTestBtn")->click();
    QCOMPARE(f.Visible(), QStringLiteral("HistoryForm"));
    QVERIFY(review->isEnabled());
    WithModal<TReviewWindow>([](TReviewWindow *w) {
        QCOMPARE(TestUtil::Child<QListWidget>(w, "reviewList")->count(), 2);
    }, [&] { review->click(); });
}

void TestStudyScreens::clearedHistoryKeepsTheFavourites()
{
    TAppFixture f(TestUtil::BankXml(40, 2, 2));
    TestUtil::StoreOneTest(f.HistoryDir()); // a stored history, which «Очистить историю» clears
    TTestingForm *t = StartTest(f, false, false, false);
    TestUtil::Child<QPushButton>(t, "favouriteBtn")->click();
    AnswerFirst(t);
    f.App->Study.NewMarathon({}, [](qint32) { return 0; });
    f.Boxes.Yes();
    TestUtil::Child<QPushButton>(t, "cancelTestBtn")->click();
    THistoryForm *h = f.App->HistoryScreen();
    f.Boxes.Yes(); // «Очистить историю тестирований?»
    QVERIFY(TestUtil::Child<QPushButton>(h, "resetHistoryBtn")->isEnabled());
    TestUtil::Child<QPushButton>(h, "resetHistoryBtn")->click();
    QVERIFY(f.App->History.Tests().isEmpty());
    QCOMPARE(f.App->Study.FavouriteQuestions().size(), 1);
    // The stored tests alone: the marathon's place is the learning record's, and stays.
    QVERIFY(f.App->Study.SavedMarathon());
}

// A test with two wrong answers: the learning modes' window shows the readiness and offers the
// two to repeat; «Повторение» asks them.
void TestStudyScreens::repetitionOfTheMistakes()
{
    TAppFixture f(TestUtil::BankXml(40, 2, 2));
    TSelectModeForm *s = ToSelection(f);
    WithModal<TStudyModesWindow>([](TStudyModesWindow *w) {
        QVERIFY(!TestUtil::Child<QPushButton>(w, "repetitionBtn")->isEnabled());
        QCOMPARE(TestUtil::Child<QLabel>(w, "repetitionState")->text(), QStringLiteral("Сегодня повторять нечего"));
        // No answer yet: no figure, but what to do, and no topic never seen to repeat.
        const QString text = TestUtil::Child<QLabel>(w, "readinessText")->text();
        QVERIFY2(text.startsWith(QStringLiteral("Вероятность сдать экзамен сегодня: оценка пока ненадёжна — ответьте ещё на ")),
                 qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("\nпо 0 ответам на 0 вопросов из ")) && !text.contains(QStringLiteral("Повторите")),
                 qPrintable(text));
    }, [&] { TestUtil::Child<QPushButton>(s, "studyBtn")->click(); });
    TTestingForm *t = StartTest(f, false, false, false);
    QVector<qint32> wrong;
    for (int n = 0; n < 2; ++n) {
        wrong << f.App->Run.QuestionIndexOnScreen();
        TestUtil::Child<QRadioButton>(t, "option", 1)->click();
        TestUtil::Child<QPushButton>(t, "answerBtn")->click();
    }
    f.Boxes.Yes();
    TestUtil::Child<QPushButton>(t, "cancelTestBtn")->click();
    TestUtil::Child<QPushButton>(f.App->HistoryScreen(), "toExamBtn")->click();
    WithModal<TStudyModesWindow>([](TStudyModesWindow *w) {
        QCOMPARE(TestUtil::Child<QLabel>(w, "repetitionState")->text(), QStringLiteral("К повторению: 2 вопроса"));
        TestUtil::Child<QPushButton>(w, "repetitionBtn")->click();
    }, [&] { TestUtil::Child<QPushButton>(s, "studyBtn")->click(); });
    QCOMPARE(TestUtil::Child<QLabel>(t, "modeNameText")->text(), QStringLiteral("Повторение"));
    QVector<qint32> asked = f.App->Run.Questions();
    std::sort(asked.begin(), asked.end());
    std::sort(wrong.begin(), wrong.end());
    QCOMPARE(asked, wrong);
}

// A bank of 40 in which question 21 (ticket 2) is question 1 again, word for word: the pair is
// one question everywhere the learning modes count or ask, whichever copy was answered.
void TestStudyScreens::questionsTheBankHoldsTwice()
{
    QString xml = DecodeWindows1251(TestUtil::BankXml(40, 2, 2));
    xml.replace(QStringLiteral("Вопрос 21\n"), QStringLiteral("Вопрос 1\n"));
    xml.replace(QRegularExpression(QStringLiteral("ответ 21<")), QStringLiteral("ответ 1<"));
    TAppFixture f(TestUtil::Cp1251(xml));
    f.Start();
    QCOMPARE(f.App->Bank.Questions.size(), 40);
    QCOMPARE(f.App->Answers.Keys()[20], f.App->Answers.Keys()[0]);
    // The copy in ticket 2 answered wrong, and question 2.
    f.App->Answers.Record(f.App->Bank.Questions[20], false, TTestMode::KnowledgeCheck);
    f.App->Answers.Record(f.App->Bank.Questions[1], false, TTestMode::KnowledgeCheck);
    QVERIFY(f.App->Study.SetFavourite(20, true));
    QCOMPARE(f.App->Answers.OpenMistakes(), 2);

    TSelectModeForm *s = ToSelection(f);
    // The work on mistakes lists one mistake in category 1, and the progress counts 19 questions.
    QRadioButton *mistakes = TestUtil::Child<QRadioButton>(s, "modeMistakes");
    QTest::mouseClick(mistakes, Qt::LeftButton, {}, QPoint(8, mistakes->height() / 2));
    auto *list = TestUtil::Child<QListWidget>(s, "listingBox");
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->item(0)->text(), QStringLiteral("Категория 1 (1)"));
    const QVector<TCategoryProgress> progress = f.App->Answers.Progress();
    QCOMPARE(progress[0].Questions, 19);
    QCOMPARE(progress[0].OpenMistakes, 1);
    QCOMPARE(progress[0].NeverAnswered, 18);

    WithModal<TStudyModesWindow>([](TStudyModesWindow *w) {
        QCOMPARE(TestUtil::Child<QLabel>(w, "repetitionState")->text(), QStringLiteral("К повторению: 2 вопроса"));
        QCOMPARE(TestUtil::Child<QLabel>(w, "marathonState")->text(), QStringLiteral("39 вопросов (весь банк)"));
        QCOMPARE(TestUtil::Child<QLabel>(w, "favouritesState")->text(), QStringLiteral("Отмечено: 1 вопрос"));
        TestUtil::Child<QPushButton>(w, "repetitionBtn")->click();
    }, [&] { TestUtil::Child<QPushButton>(s, "studyBtn")->click(); });
    QVector<qint32> asked = f.App->Run.Questions();
    std::sort(asked.begin(), asked.end());
    QCOMPARE(asked, (QVector<qint32>{0, 1}));
    // The marathon and the favourites ask it once too.
    const TMarathonState marathon = f.App->Study.NewMarathon({}, [](qint32) { return 0; });
    QCOMPARE(marathon.Order.size(), 39);
    QVERIFY(!marathon.Order.contains(20));
    QCOMPARE(f.App->Study.FavouriteQuestions(), QVector<qint32>{0});
}

QTEST_MAIN(TestStudyScreens)
#include "tst_study_screens.moc"

// The application shell: start-up, the moves between screens, the ways out, and the boxes.

#include "ui/QtBoxes.h"
#include "ui/Skin.h"
#include "screens/Start.h"
#include "screens/History.h"
#include "screens/SelectMode.h"
#include "support/AppFixture.h"
#include "support/TestUtil.h"
#include "support/TestPlatform.h"
#include "screens/Testing.h"

#include <QCheckBox>
#include <QListWidget>
#include <QMessageBox>
#include <QScreen>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>

namespace {

QPushButton *Button(QWidget *screen, const char *name)
{
    auto *b = screen->findChild<QPushButton *>(QLatin1String(name));
    if (!b)
        qFatal("no button %s", name);
    return b;
}

// Ticks every item of the selection list and starts a test.
void StartTestFromSelection(TAppFixture &f)
{
    TSelectModeForm *s = f.App->SelectModeScreen();
    QTest::mouseClick(TestUtil::Child<TMouseUpCheckBox>(s, "selectAll"), Qt::LeftButton, {}, QPoint(5, TestUtil::Child<TMouseUpCheckBox>(s, "selectAll")->height() / 2));
    Button(s, "toExamBtn")->click();
}
} // namespace

class TestShell : public QObject {
    Q_OBJECT
private slots:
    void focusedButtonsKeepTheirCaptions_data();
    void focusedButtonsKeepTheirCaptions();
    void init();
    void cleanup();

    void startupWithoutHistory();
    void startupWithHistory();
    void startupMissingBank();
    void startupBrokenBank();
    void movesBetweenScreens();
    void historyFromStartLeadsToSelection();
    void exitQuestions_data();
    void exitQuestions();
    void systemCloseOfStartScreenAsksNothing();
    void everyControlHasItsName();

    void askYesNoOnRealDialog_data();
    void askYesNoOnRealDialog();
    void messageAndErrorBoxes();
    void checkBoxesShowTheirWholeText();
    void boxesCentredWhateverTheirText_data();
    void boxesCentredWhateverTheirText();
    void applicationTitle();

private:
    QByteArray m_bank;
};

void TestShell::init()
{
    m_bank = TestUtil::BankXml(40, 2, 2);
}

void TestShell::cleanup()
{
    // No box or window may be left open by a test.
    QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
}

void TestShell::startupWithoutHistory()
{
    TAppFixture f(m_bank);
    f.Start();
    QCOMPARE(f.Visible(), QStringLiteral("StartForm"));
    QVERIFY(f.Boxes.Log.isEmpty());
    QVERIFY(!TestUtil::Child<QPushButton>(f.App->StartForm, "toHistoryBtn")->isEnabled());
    QCOMPARE(f.App->Bank.Questions.size(), 40);
    QCOMPARE(f.App->StartForm->windowTitle(), QStringLiteral("Автошкола Маво: Экзамен ПДД"));
    QCOMPARE(f.App->StartForm->size(), QSize(800, 600));
    QVERIFY(f.App->StartForm->windowFlags() & Qt::FramelessWindowHint);
    // The data directory is made by the first load.
    QVERIFY(QFileInfo(f.HistoryDir()).isDir());
}

void TestShell::startupWithHistory()
{
    TAppFixture f(m_bank);
    TestUtil::StoreOneTest(f.HistoryDir());
    f.Start();
    QVERIFY(TestUtil::Child<QPushButton>(f.App->StartForm, "toHistoryBtn")->isEnabled());
    QVERIFY(f.App->History.HistoryExists());
    QCOMPARE(f.App->History.Tests().size(), 1);
}

void TestShell::startupMissingBank()
{
    TAppFixture f;
    TestUtil::StoreOneTest(f.HistoryDir());
    f.Start();
    const QString path = QDir::toNativeSeparators(QDir(f.WorkDir()).absoluteFilePath(QStringLiteral("examdata.xml")));
    QCOMPARE(f.Boxes.Log, QStringList{QStringLiteral("error: Cannot open file \"%1\". %2.").arg(path, TestPlatform::MissingFileReason(path))});
    // The start screen is shown all the same; the history was not read, and "Моя история"
    // keeps its enabled state.
    QCOMPARE(f.Visible(), QStringLiteral("StartForm"));
    QVERIFY(TestUtil::Child<QPushButton>(f.App->StartForm, "toHistoryBtn")->isEnabled());
    QVERIFY(f.App->History.Tests().isEmpty());
    QCOMPARE(f.App->Bank.Questions.size(), 0);
    // Every screen exists.
    QVERIFY(f.App->SelectModeScreen() && f.App->TestingScreen() && f.App->HistoryScreen());
}

void TestShell::startupBrokenBank()
{
    TAppFixture f(TestUtil::Cp1251(QStringLiteral("<EXAMDATA><CATEGORIESLIST><CATEGORY id=\"x\">A</CATEGORY>"
                                                  "</CATEGORIESLIST></EXAMDATA>")));
    f.Start();
    QCOMPARE(f.Boxes.Log, QStringList{QStringLiteral("error: 'x' is not a valid integer value.")});
    QCOMPARE(f.Visible(), QStringLiteral("StartForm"));
    QVERIFY(TestUtil::Child<QPushButton>(f.App->StartForm, "toHistoryBtn")->isEnabled());
}

void TestShell::movesBetweenScreens()
{
    TAppFixture f(m_bank);
    TestUtil::StoreOneTest(f.HistoryDir());
    f.Start();
    TestUtil::Child<QPushButton>(f.App->StartForm, "proceedBtn")->click();
    QCOMPARE(f.Visible(), QStringLiteral("SelectModeForm"));
    Button(f.App->SelectModeScreen(), "toHistoryBtn")->click();
    QCOMPARE(f.Visible(), QStringLiteral("HistoryForm"));
    Button(f.App->HistoryScreen(), "toExamBtn")->click();
    QCOMPARE(f.Visible(), QStringLiteral("SelectModeForm"));
    StartTestFromSelection(f);
    QCOMPARE(f.Visible(), QStringLiteral("TestingForm"));
    f.Boxes.Yes();
    Button(f.App->TestingScreen(), "cancelTestBtn")->click();
    QCOMPARE(f.Visible(), QStringLiteral("HistoryForm"));
    QCOMPARE(f.Boxes.Log, QStringList{QStringLiteral("ask: Вы уверены, что хотите преврать тестирование? "
                                                     "Экзамен будет считаться не сданным.")});
}

void TestShell::historyFromStartLeadsToSelection()
{
    TAppFixture f(m_bank);
    TestUtil::StoreOneTest(f.HistoryDir());
    f.Start();
    TestUtil::Child<QPushButton>(f.App->StartForm, "toHistoryBtn")->click();
    QCOMPARE(f.Visible(), QStringLiteral("HistoryForm"));
    Button(f.App->HistoryScreen(), "toExamBtn")->click();
    QCOMPARE(f.Visible(), QStringLiteral("SelectModeForm"));
    QVERIFY(!f.App->StartForm->isVisible());
}

void TestShell::exitQuestions_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<bool>("closeBox"); // the title bar's close box, else "Выход"
    QTest::addColumn<bool>("yes");
    for (const char *screen : {"StartForm", "SelectModeForm", "TestingForm", "HistoryForm"}) {
        for (bool closeBox : {false, true}) {
            if (closeBox && QByteArray(screen) == "StartForm")
                continue; // the start screen has no close box
            for (bool yes : {false, true})
                QTest::addRow("%s %s %s", screen, closeBox ? "close box" : "Выход", yes ? "Да" : "Нет")
                    << QString::fromLatin1(screen) << closeBox << yes;
        }
    }
}

void TestShell::exitQuestions()
{
    QFETCH(QString, screen);
    QFETCH(bool, closeBox);
    QFETCH(bool, yes);
    TAppFixture f(m_bank);
    TestUtil::StoreOneTest(f.HistoryDir());
    f.Start();
    QWidget *target = f.App->StartForm;
    if (screen != QStringLiteral("StartForm")) {
        TestUtil::Child<QPushButton>(f.App->StartForm, "proceedBtn")->click();
        target = f.App->SelectModeScreen();
        if (screen == QStringLiteral("TestingForm")) {
            StartTestFromSelection(f);
            target = f.App->TestingScreen();
        } else if (screen == QStringLiteral("HistoryForm")) {
            Button(f.App->SelectModeScreen(), "toHistoryBtn")->click();
            target = f.App->HistoryScreen();
        }
    }
    QCOMPARE(f.Visible(), screen);
    f.Boxes.Log.clear();
    if (yes)
        f.Boxes.Yes();
    else
        f.Boxes.No();
    if (closeBox)
        target->close();
    else
        Button(target, "exitBtn")->click();
    QCOMPARE(f.Boxes.Log, QStringList{QStringLiteral("ask: Завершить программу?")});
    QCOMPARE(f.App->Closing(), yes);
    if (yes) {
        QVERIFY(!f.App->StartForm->isVisible());
        QCOMPARE(f.Visible(), QString());
    } else {
        QCOMPARE(f.Visible(), screen);
    }
}

void TestShell::systemCloseOfStartScreenAsksNothing()
{
    TAppFixture f(m_bank);
    f.Start();
    f.App->StartForm->close();
    QVERIFY(f.Boxes.Log.isEmpty());
    QVERIFY(f.App->Closing());
}

void TestShell::everyControlHasItsName()
{
    TAppFixture f(m_bank);
    f.Start();
    const QList<QPair<QWidget *, QStringList>> expected = {
        {f.App->StartForm, {QStringLiteral("bgImage"), QStringLiteral("introText"), QStringLiteral("introSignature"),
                            QStringLiteral("gotoSiteLabel"), QStringLiteral("proceedBtn"), QStringLiteral("exitBtn"),
                            QStringLiteral("toHistoryBtn")}},
        {f.App->SelectModeScreen(), {QStringLiteral("modeText"), QStringLiteral("listingText"),
                                 QStringLiteral("catQuestionsCounter"), QStringLiteral("modeCheck"),
                                 QStringLiteral("modeExam"), QStringLiteral("listingBox"), QStringLiteral("selectAll"),
                                 QStringLiteral("settingsBox"), QStringLiteral("settingComments"),
                                 QStringLiteral("settingTiming"), QStringLiteral("toExamBtn"),
                                 QStringLiteral("toHistoryBtn"), QStringLiteral("exitBtn")}},
        {f.App->TestingScreen(), {QStringLiteral("questionImage"), QStringLiteral("infoText"), QStringLiteral("processText"),
                              QStringLiteral("timerText"), QStringLiteral("modeNameText"), QStringLiteral("qImage1"),
                              QStringLiteral("qImage20"), QStringLiteral("qLabel20"), QStringLiteral("questionText"),
                              QStringLiteral("option1"), QStringLiteral("option4"), QStringLiteral("optionBG4"),
                              QStringLiteral("answerBtn"), QStringLiteral("cancelTestBtn"),
                              QStringLiteral("settingComments")}},
        {f.App->HistoryScreen(), {QStringLiteral("historyTitleText"), QStringLiteral("catTitle"), QStringLiteral("cardTitle"),
                              QStringLiteral("noDataText"), QStringLiteral("resultsGridCat"),
                              QStringLiteral("resultsGridCard"), QStringLiteral("resetHistoryBtn"),
                              QStringLiteral("legendRedText")}},
    };
    for (const auto &[screen, names] : expected)
        for (const QString &name : names)
            QVERIFY2(screen->findChild<QWidget *>(name), qPrintable(screen->objectName() + QLatin1Char('.') + name));
    QCOMPARE(f.App->SelectModeScreen()->windowTitle(), QStringLiteral("SelectModeForm"));
    QCOMPARE(f.App->TestingScreen()->windowTitle(), QStringLiteral("TestingForm"));
    QCOMPARE(f.App->HistoryScreen()->windowTitle(), QStringLiteral("HistoryForm"));
    QCOMPARE(f.App->SelectModeScreen()->size(), QSize(800, 600));
    QCOMPARE(f.App->TestingScreen()->size(), QSize(1000, 700));
    QCOMPARE(f.App->HistoryScreen()->size(), QSize(1000, 700));
    for (QWidget *w : {static_cast<QWidget *>(f.App->SelectModeScreen()), static_cast<QWidget *>(f.App->TestingScreen()),
                       static_cast<QWidget *>(f.App->HistoryScreen())}) {
        QVERIFY(w->windowFlags() & Qt::WindowCloseButtonHint);
        // A dialog-type window: window managers draw no minimise or maximise button on it.
        QCOMPARE(w->windowType(), Qt::Dialog);
        QVERIFY(!(w->windowFlags() & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(w->windowFlags() & Qt::WindowMaximizeButtonHint));
        QCOMPARE(w->minimumSize(), w->maximumSize());
    }
}

void TestShell::checkBoxesShowTheirWholeText()
{
    // Check boxes and radio buttons keep the widths of the layout; their texts must fit them.
    TAppFixture f(m_bank);
    f.Start();
    for (QWidget *screen : {static_cast<QWidget *>(f.App->StartForm), static_cast<QWidget *>(f.App->SelectModeScreen()),
                            static_cast<QWidget *>(f.App->TestingScreen()), static_cast<QWidget *>(f.App->HistoryScreen())}) {
        for (QAbstractButton *box : screen->findChildren<QAbstractButton *>()) {
            if (!qobject_cast<QCheckBox *>(box) && !qobject_cast<QRadioButton *>(box))
                continue;
            if (box->objectName().startsWith(QLatin1String("option")))
                continue; // the answer options take the width of their text
            box->ensurePolished();
            QVERIFY2(box->sizeHint().width() <= box->width(),
                     qPrintable(QStringLiteral("%1.%2: %3 px of text in %4 px")
                                    .arg(screen->objectName(), box->objectName())
                                    .arg(box->sizeHint().width())
                                    .arg(box->width())));
        }
    }
}

void TestShell::askYesNoOnRealDialog_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("noByDefault"); // the question where "Да" loses the learner's work
    QTest::newRow("Enter at once") << QStringLiteral("enter") << 6 << false;
    QTest::newRow("button Да") << QStringLiteral("yes") << 6 << false;
    QTest::newRow("button Нет") << QStringLiteral("no") << 2 << false;
    QTest::newRow("Escape") << QStringLiteral("escape") << 2 << false;
    QTest::newRow("close box") << QStringLiteral("close") << 2 << false;
    QTest::newRow("no by default, Enter at once") << QStringLiteral("enter") << 2 << true;
    QTest::newRow("no by default, button Да") << QStringLiteral("yes") << 6 << true;
    QTest::newRow("no by default, Escape") << QStringLiteral("escape") << 2 << true;
}

void TestShell::askYesNoOnRealDialog()
{
    QFETCH(QString, action);
    QFETCH(int, result);
    QFETCH(bool, noByDefault);
    TQtBoxes boxes;
    QStringList seen;
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        QList<QAbstractButton *> buttons = box->buttons();
        for (QAbstractButton *b : buttons)
            seen << b->text();
        seen << box->windowTitle() << box->text() << QString::number(box->icon());
        QCOMPARE(box->defaultButton(), box->button(noByDefault ? QMessageBox::Cancel : QMessageBox::Yes));
        if (action == QStringLiteral("enter"))
            QTest::keyClick(box, Qt::Key_Return);
        else if (action == QStringLiteral("escape"))
            QTest::keyClick(box, Qt::Key_Escape);
        else if (action == QStringLiteral("yes"))
            box->button(QMessageBox::Yes)->click();
        else if (action == QStringLiteral("no"))
            box->button(QMessageBox::Cancel)->click();
        else
            box->close();
    });
    QCOMPARE(noByDefault ? boxes.AskYesNoDefaultNo(QStringLiteral("Завершить программу?"))
                         : boxes.AskYesNo(QStringLiteral("Завершить программу?")),
             result);
    QVERIFY(seen.contains(QStringLiteral("Да")));
    QVERIFY(seen.contains(QStringLiteral("Нет")));
    QVERIFY(seen.contains(ApplicationTitle()));
    QVERIFY(seen.contains(QStringLiteral("Завершить программу?")));
    QCOMPARE(seen.last(), QString::number(QMessageBox::NoIcon));
}

void TestShell::messageAndErrorBoxes()
{
    TQtBoxes boxes;
    QString text;
    QString title;
    auto closeNext = [&](int key) {
        QTimer::singleShot(0, [&, key] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            QVERIFY(box);
            text = box->text();
            title = box->windowTitle();
            QTest::keyClick(box, static_cast<Qt::Key>(key));
        });
    };
    closeNext(Qt::Key_Escape);
    boxes.ShowMessage(QStringLiteral("Экзамен сдан!"));
    QCOMPARE(text, QStringLiteral("Экзамен сдан!"));
    QCOMPARE(title, ApplicationTitle());
    closeNext(Qt::Key_Return);
    boxes.ShowError(QStringLiteral("'x' is not a valid integer value"));
    QCOMPARE(text, QStringLiteral("'x' is not a valid integer value."));
}

void TestShell::boxesCentredWhateverTheirText_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    const QString explanation = QStringLiteral("Неверный ответ! ")
        + QStringLiteral("Водитель обязан уступить дорогу транспортным средствам, приближающимся справа, ").repeated(6);
    QTest::newRow("short question") << QStringLiteral("ask") << QStringLiteral("Завершить программу?");
    QTest::newRow("short message") << QStringLiteral("message") << QStringLiteral("Экзамен сдан!");
    QTest::newRow("long explanation") << QStringLiteral("message") << explanation;
    QTest::newRow("long error") << QStringLiteral("error") << explanation;
}

void TestShell::boxesCentredWhateverTheirText()
{
    QFETCH(QString, kind);
    QFETCH(QString, text);
    TQtBoxes boxes;
    QRect frame;
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        frame = box->frameGeometry();
        QTest::keyClick(box, Qt::Key_Escape);
    });
    if (kind == QLatin1String("ask"))
        boxes.AskYesNo(text);
    else if (kind == QLatin1String("message"))
        boxes.ShowMessage(text);
    else
        boxes.ShowError(text);
    const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
    QVERIFY2((frame.center() - centre).manhattanLength() <= 2,
             qPrintable(QStringLiteral("box %1,%2 %3x%4, screen centre %5,%6")
                            .arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())
                            .arg(centre.x()).arg(centre.y())));
}

void TestShell::applicationTitle()
{
    // The program file's name without extension, first letter capitalised, the rest lower.
    QCOMPARE(ApplicationTitle(), QStringLiteral("Tst_shell"));
}

// The darkest columns of a button's picture inside its border: where its caption's strokes are.
static QVector<int> DarkColumns(const QImage &image)
{
    QVector<int> columns;
    for (int x = 4; x < image.width() - 4; ++x) {
        for (int y = 4; y < image.height() - 4; ++y) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() < 0x70 && c.green() < 0x58 && c.blue() < 0x30) {
                columns << x;
                break;
            }
        }
    }
    return columns;
}

// In the skin, a button of the history screen keeps its whole caption when it has the focus and
// its wider focus border.
void TestShell::focusedButtonsKeepTheirCaptions_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("Очистить историю") << QStringLiteral("resetHistoryBtn");
    QTest::newRow("Выход") << QStringLiteral("exitBtn");
}

void TestShell::focusedButtonsKeepTheirCaptions()
{
    QFETCH(QString, button);
    TAppFixture f(m_bank);
    TestUtil::StoreOneTest(f.HistoryDir());
    f.Start();
    TestUtil::Child<QPushButton>(f.App->StartForm, "toHistoryBtn")->click();
    THistoryForm *h = f.App->HistoryScreen();
    QVERIFY(QTest::qWaitForWindowExposed(h));
    // The focus is drawn only in the active window.
    h->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(h));
    QPushButton *b = TestUtil::Child<QPushButton>(h, button);
    QVERIFY(b->isEnabled());
    TestUtil::Child<QPushButton>(h, "toExamBtn")->setFocus(Qt::TabFocusReason);
    QVERIFY(!b->hasFocus());
    const QVector<int> plain = DarkColumns(b->grab().toImage());
    b->setFocus(Qt::TabFocusReason);
    QVERIFY(b->hasFocus());
    const QVector<int> focused = DarkColumns(b->grab().toImage());
    QVERIFY(!plain.isEmpty());
    // The same strokes, at most moved by the border's pixel: nothing of the caption is cut.
    QCOMPARE(focused.size(), plain.size());
    QCOMPARE(focused.last() - focused.first(), plain.last() - plain.first());
    QVERIFY(qAbs(focused.first() - plain.first()) <= 1);
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    Skin::Apply(app);
    TestShell t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_shell.moc"

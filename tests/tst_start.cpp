// The start screen: "Моя история" by the stored history and by start-up failures, the focus
// and tab rules, and the link to the school's site.

#include "ui/FirstPaint.h"
#include "ui/ShadowedPicture.h"
#include "ui/Skin.h"
#include "ui/Widgets.h"
#include "screens/Start.h"
#include "screens/SelectMode.h"
#include "support/AppFixture.h"
#include "support/TestUtil.h"

#include <QDesktopServices>
#include <QPushButton>
#include <QtTest>

class TUrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> Urls;
public slots:
    void open(const QUrl &url) { Urls << url; }
};

class TestStart : public QObject {
    Q_OBJECT
private slots:
    void historyButton_data();
    void historyButton();
    void focusAndEnter();
    void tabOrder_data();
    void tabOrder();
    void introduction();
    void siteLink();
    void shadowedTextsDrawnOnce();
    void afterThePaintOfAWindowUnderItsPicture();
};

namespace {

void ShowAndActivate(TAppFixture &f)
{
    f.Start();
    QApplication::setActiveWindow(f.App->StartForm);
    QVERIFY(QTest::qWaitForWindowActive(f.App->StartForm));
}
} // namespace

void TestStart::historyButton_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("errorShown");
    QTest::newRow("no stored history") << QStringLiteral("none") << false << false;
    QTest::newRow("a stored history") << QStringLiteral("stored") << true << false;
    QTest::newRow("an empty summary file") << QStringLiteral("empty summary") << true << false;
    QTest::newRow("bank missing: history not read, button as designed") << QStringLiteral("no bank") << true << true;
    QTest::newRow("history unreadable: button as designed") << QStringLiteral("bad history") << true << true;
}

void TestStart::historyButton()
{
    QFETCH(QString, situation);
    QFETCH(bool, enabled);
    QFETCH(bool, errorShown);
    TAppFixture f(situation == QStringLiteral("no bank") ? QByteArray() : TestUtil::BankXml(20, 1, 1));
    if (situation == QStringLiteral("stored") || situation == QStringLiteral("no bank"))
        TestUtil::StoreOneTest(f.HistoryDir());
    if (situation == QStringLiteral("empty summary"))
        QVERIFY(TestUtil::WriteFile(f.HistoryDir() + QStringLiteral("/mavohist.mav"), QByteArray("")));
    if (situation == QStringLiteral("bad history"))
        QVERIFY(TestUtil::WriteFile(f.HistoryDir(), QByteArray("a file where the folder belongs")));
    f.Start();
    QCOMPARE(TestUtil::Child<QPushButton>(f.App->StartForm, "toHistoryBtn")->isEnabled(), enabled);
    QCOMPARE(!f.Boxes.Log.isEmpty(), errorShown);
    if (errorShown) {
        QCOMPARE(f.Boxes.Log.size(), 1);
        QVERIFY(f.Boxes.Log.first().startsWith(QStringLiteral("error: ")));
    }
    QCOMPARE(f.Visible(), QStringLiteral("StartForm"));
}

void TestStart::focusAndEnter()
{
    TAppFixture f(TestUtil::BankXml(20, 1, 1));
    ShowAndActivate(f);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(TestUtil::Child<QPushButton>(f.App->StartForm, "proceedBtn")));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(f.Visible(), QStringLiteral("SelectModeForm"));
}

void TestStart::tabOrder_data()
{
    QTest::addColumn<bool>("history");
    QTest::addColumn<QStringList>("order");
    QTest::newRow("with history") << true
                                  << QStringList{QStringLiteral("exitBtn"), QStringLiteral("toHistoryBtn"),
                                                 QStringLiteral("proceedBtn")};
    QTest::newRow("without history: Моя история is skipped")
        << false << QStringList{QStringLiteral("exitBtn"), QStringLiteral("proceedBtn"), QStringLiteral("exitBtn")};
}

void TestStart::tabOrder()
{
    QFETCH(bool, history);
    QFETCH(QStringList, order);
    TAppFixture f(TestUtil::BankXml(20, 1, 1));
    if (history)
        TestUtil::StoreOneTest(f.HistoryDir());
    ShowAndActivate(f);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(TestUtil::Child<QPushButton>(f.App->StartForm, "proceedBtn")));
    QStringList seen;
    for (int i = 0; i < order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        seen << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(seen, order);
    // Enter presses the button that has the focus: here "Выход", which asks first.
    while (QApplication::focusWidget() != TestUtil::Child<QPushButton>(f.App->StartForm, "exitBtn"))
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    f.Boxes.No();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(f.Boxes.Log, QStringList{QStringLiteral("ask: Завершить программу?")});
    QVERIFY(!f.App->Closing());
}

void TestStart::introduction()
{
    TAppFixture f(TestUtil::BankXml(20, 1, 1));
    f.Start();
    const QStringList lines = TestUtil::Child<QLabel>(f.App->StartForm, "introText")->text().split(QStringLiteral("\r\n"));
    QCOMPARE(lines.size(), 10);
    QCOMPARE(lines[0], QStringLiteral("Программа \"Автошкола Маво - Экзамен ПДД\" позволит Вам"));
    QVERIFY(lines[3].isEmpty());
    QVERIFY(lines[8].isEmpty());
    QCOMPARE(lines[9], QStringLiteral("Будьте уверены в себе! Желаем удачи!"));
    QCOMPARE(TestUtil::Child<QLabel>(f.App->StartForm, "introSignature")->text(), QStringLiteral("Автошкола \"Маво\""));
    QCOMPARE(TestUtil::Child<QLabel>(f.App->StartForm, "introText")->geometry(), QRect(48, 168, 661, 199));
    QCOMPARE(TestUtil::Child<QPushButton>(f.App->StartForm, "proceedBtn")->geometry(), QRect(405, 515, 124, 33));
    QCOMPARE(TestUtil::Child<QPushButton>(f.App->StartForm, "exitBtn")->geometry(), QRect(684, 515, 92, 33));
    QCOMPARE(TestUtil::Child<QPushButton>(f.App->StartForm, "toHistoryBtn")->geometry(), QRect(543, 515, 129, 33));
    for (QPushButton *b : {TestUtil::Child<QPushButton>(f.App->StartForm, "proceedBtn"), TestUtil::Child<QPushButton>(f.App->StartForm, "exitBtn"), TestUtil::Child<QPushButton>(f.App->StartForm, "toHistoryBtn")}) {
        QCOMPARE(b->cursor().shape(), Qt::PointingHandCursor);
        QVERIFY(!b->icon().isNull());
    }
}

void TestStart::siteLink()
{
    TUrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    TAppFixture f(TestUtil::BankXml(20, 1, 1));
    f.Start();
    TLinkLabel *link = TestUtil::Child<TLinkLabel>(f.App->StartForm, "gotoSiteLabel");
    // A bare host name is shown; the site opens in the browser on the left button only.
    QCOMPARE(link->text(), QStringLiteral("mavo.example"));
    QCOMPARE(link->geometry(), QRect(580, 426, 129, 16));
    QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(link, Qt::RightButton);
    QVERIFY(catcher.Urls.isEmpty());
    QTest::mouseClick(link, Qt::LeftButton);
    QCOMPARE(catcher.Urls, QList<QUrl>{QUrl(QStringLiteral("https://mavo.example/"))});
    QVERIFY(!link->font().underline());
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(link, &enter);
    QVERIFY(link->font().underline());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(link, &leave);
    QVERIFY(!link->font().underline());
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
}

namespace {
// The pixels of a window as it paints itself, in the screen's format.
QImage Painted(QWidget &window)
{
    return window.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

qsizetype PixelsApart(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return -1;
    qsizetype n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}
} // namespace

// The start screen's texts drawn once into its background give the very pixels that labels with
// drop-shadow effects over the background give, and their labels then paint nothing over them.
void TestStart::shadowedTextsDrawnOnce()
{
    const QString picture = TStartForm::BackgroundPicture;
    const std::vector<Controls::TShadowedText> texts = {
        {"introText", QRect(48, 168, 661, 199), TStartForm::IntroText(), Skin::Font(16, true), Skin::TextBrown,
         Qt::white, 5, Qt::AlignLeft | Qt::AlignTop},
        {"introSignature", QRect(509, 392, 208, 32), QStringLiteral("Автошкола \"Маво\""), Skin::Font(19, true),
         Skin::TextBrown, Qt::white, 5},
        {"darkOnLight", QRect(20, 20, 300, 60), QStringLiteral("Тень потемнее, размытие поменьше"), Skin::Font(13),
         Qt::white, QColor(0x46, 0x34, 0x13), 3, Qt::AlignCenter},
    };
    QWidget withEffects;
    withEffects.resize(800, 600);
    Controls::Background(&withEffects, withEffects.rect(), picture);
    for (const Controls::TShadowedText &text : texts)
        Controls::ShadowLabel(&withEffects, text);

    const QImage drawn = Controls::DrawIntoPicture(picture, texts).get();
    QCOMPARE(PixelsApart(drawn, Painted(withEffects)), qsizetype(0));

    QWidget drawnOnce;
    drawnOnce.resize(800, 600);
    Controls::Background(&drawnOnce, drawnOnce.rect(), Controls::DrawIntoPicture(picture, texts));
    for (const Controls::TShadowedText &text : texts) {
        QLabel *label = Controls::TextInPicture(&drawnOnce, text);
        QCOMPARE(label->text(), text.Text);
        QCOMPARE(label->geometry(), text.Geometry);
    }
    QCOMPARE(PixelsApart(drawn, Painted(drawnOnce)), qsizetype(0));
}

// The work that waits for a window's paint (the icon, the answer's writing, the next question's
// layout) runs after it even when an opaque background leaves the window itself nothing to
// paint, and once only.
void TestStart::afterThePaintOfAWindowUnderItsPicture()
{
    QWidget window;
    window.resize(800, 600);
    Controls::Background(&window, window.rect(), TStartForm::BackgroundPicture);
    int runs = 0;
    FirstPaint::After(&window, [&runs] { ++runs; });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_COMPARE(runs, 1);
    window.repaint();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCOMPARE(runs, 1);
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    Skin::Apply(app);
    TestStart t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_start.moc"

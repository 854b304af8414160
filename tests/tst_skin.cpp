// How the skin draws controls: a disabled check box or radio button greyed, as a disabled
// button is, its text and its well; an enabled one in the skin's dark brown on a light well.

#include "screens/SelectMode.h"
#include "screens/Start.h"
#include "support/AppFixture.h"
#include "support/TestUtil.h"
#include "ui/Skin.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

namespace {
// The darkest shade a control is drawn with (the largest of the three channels of its darkest
// pixel): its text's colour, unless a check mark is darker.
int DarkestShade(QWidget *w)
{
    const QImage image = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int darkest = 255;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            darkest = std::min(darkest, std::max({c.red(), c.green(), c.blue()}));
        }
    return darkest;
}

// Whether a control has pixels of its well's ground exactly (the middle of its indicator).
bool HasGround(QWidget *w, const QColor &ground)
{
    const QImage image = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).rgb() == ground.rgb())
                return true;
    return false;
}

// The skin's text brown reaches 0x46; its greyed brown is no darker than 0x9C.
constexpr int kBrownAtMost = 0x50;
constexpr int kGreyedAtLeast = 0x90;
} // namespace

class TestSkin : public QObject {
    Q_OBJECT
private slots:
    void disabledChoicesAreGreyed_data();
    void disabledChoicesAreGreyed();
    void selectionScreenSettings_data();
    void selectionScreenSettings();
};

void TestSkin::disabledChoicesAreGreyed_data()
{
    QTest::addColumn<bool>("radio");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("check box, enabled") << false << true;
    QTest::newRow("check box, disabled") << false << false;
    QTest::newRow("radio button, enabled") << true << true;
    QTest::newRow("radio button, disabled") << true << false;
}

void TestSkin::disabledChoicesAreGreyed()
{
    QFETCH(bool, radio);
    QFETCH(bool, enabled);
    QWidget window;
    window.resize(300, 60);
    QAbstractButton *button = radio ? static_cast<QAbstractButton *>(new QRadioButton(QStringLiteral("Учитывать время"), &window))
                                    : new QCheckBox(QStringLiteral("Учитывать время"), &window);
    button->setFont(Skin::Font(12, true));
    button->setGeometry(10, 10, 250, 24);
    button->setEnabled(enabled);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const int darkest = DarkestShade(button);
    if (enabled)
        QVERIFY2(darkest <= kBrownAtMost, qPrintable(QString::number(darkest, 16)));
    else
        QVERIFY2(darkest >= kGreyedAtLeast, qPrintable(QString::number(darkest, 16)));
    QCOMPARE(HasGround(button, Skin::DisabledGround), !enabled);
}

// The selection screen's «Доп. вопросы за ошибки» is off in the knowledge check and on in the
// exam; «Учитывать время» is off in the work on mistakes: each drawn as it works.
void TestSkin::selectionScreenSettings_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("setting");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("extra questions, knowledge check") << "modeCheck" << "settingExtra" << false;
    QTest::newRow("extra questions, exam") << "modeExam" << "settingExtra" << true;
    QTest::newRow("time, knowledge check") << "modeCheck" << "settingTiming" << true;
    QTest::newRow("time, mistakes") << "modeMistakes" << "settingTiming" << false;
}

void TestSkin::selectionScreenSettings()
{
    QFETCH(QString, mode);
    QFETCH(QString, setting);
    QFETCH(bool, enabled);
    TAppFixture f(TestUtil::BankXml(40, 2, 2));
    f.Start();
    TestUtil::Child<QPushButton>(f.App->StartForm, "proceedBtn")->click();
    TSelectModeForm *s = f.App->SelectModeScreen();
    QVERIFY(QTest::qWaitForWindowExposed(s));
    auto *radio = TestUtil::Child<QRadioButton>(s, mode);
    QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(8, radio->height() / 2));
    auto *box = TestUtil::Child<QCheckBox>(s, setting);
    QCOMPARE(box->isEnabled(), enabled);
    const int darkest = DarkestShade(box);
    if (enabled)
        QVERIFY2(darkest <= kBrownAtMost, qPrintable(QString::number(darkest, 16)));
    else
        QVERIFY2(darkest >= kGreyedAtLeast, qPrintable(QString::number(darkest, 16)));
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    Skin::Apply(app);
    TestSkin t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_skin.moc"

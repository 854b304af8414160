// The question's picture at its own size: opened by a click on the picture or by the key Z,
// fitted to the screen, closed by Escape and by the next question, with the countdown running.

#include "screens/SelectMode.h"
#include "screens/Start.h"
#include "screens/Testing.h"
#include "support/AppFixture.h"
#include "support/TestUtil.h"
#include "ui/PictureWindow.h"
#include "ui/Skin.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QtTest>

class TestPictureWindow : public QObject {
    Q_OBJECT
private slots:
    void opens_data();
    void opens();
    void closesAndLetsTheCountdownRun();
};

namespace {
// Every question of a 20-question bank gets the same picture file: a solid picture of size,
// or bytes that are no picture (broken), or none.
void WritePictures(const TAppFixture &f, const QString &kind, QSize size)
{
    const QString folder = f.WorkDir() + QStringLiteral("/pictures");
    QVERIFY(QDir().mkpath(folder));
    for (int id = 1; id <= 20; ++id) {
        const QString path = folder + QStringLiteral("/%1.jpg").arg(id);
        if (kind == QStringLiteral("broken")) {
            QVERIFY(TestUtil::WriteFile(path, QByteArray("\xff\xd8\xff\xe0 not really a picture")));
        } else if (kind == QStringLiteral("picture")) {
            QImage image(size, QImage::Format_RGB32);
            image.fill(Qt::darkGreen);
            QVERIFY(image.save(path, "JPG"));
        }
    }
}

TPictureWindow *Shown(TTestingForm *t)
{
    auto *window = t->findChild<TPictureWindow *>(QStringLiteral("pictureWindow"));
    return window && window->isVisible() ? window : nullptr;
}
} // namespace

void TestPictureWindow::opens_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("byKey"); // the key Z, else a click on the picture
    QTest::addColumn<QSize>("shown"); // empty: no window; 1 × 1: fitted to the screen
    QTest::newRow("larger than its box, by Z") << QStringLiteral("picture") << QSize(600, 300) << true << QSize(600, 300);
    QTest::newRow("larger than its box, by a click") << QStringLiteral("picture") << QSize(600, 300) << false
                                                     << QSize(600, 300);
    QTest::newRow("larger than the screen") << QStringLiteral("picture") << QSize(4000, 2000) << true << QSize(1, 1);
    QTest::newRow("no picture") << QStringLiteral("none") << QSize() << true << QSize();
    QTest::newRow("a file that is no picture") << QStringLiteral("broken") << QSize() << false << QSize();
}

void TestPictureWindow::opens()
{
    QFETCH(QString, kind);
    QFETCH(QSize, size);
    QFETCH(bool, byKey);
    QFETCH(QSize, shown);
    TAppFixture f(TestUtil::BankXml(20, 1, 1));
    WritePictures(f, kind, size);
    TTestingForm *t = StartTest(f, false);
    QLabel *picture = TestUtil::Child<QLabel>(t, "questionImage");
    if (byKey)
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : t, Qt::Key_Z);
    else
        QTest::mouseClick(picture, Qt::LeftButton, {}, picture->rect().center());
    TPictureWindow *window = Shown(t);
    QCOMPARE(window != nullptr, !shown.isEmpty());
    QVERIFY(f.Boxes.Log.isEmpty());
    if (!window)
        return;
    const QSize got = TestUtil::Child<QLabel>(window, "fullPicture")->pixmap().size();
    if (shown != QSize(1, 1)) {
        QCOMPARE(got, shown);
        QVERIFY(picture->pixmap().width() < got.width()); // the box shows it smaller
    } else {
        // Fitted to the screen, in the picture's proportions.
        const QSize room = t->screen()->availableGeometry().size();
        QVERIFY2(got.width() <= room.width() && got.height() <= room.height(), qPrintable(QStringLiteral("%1×%2").arg(got.width()).arg(got.height())));
        QCOMPARE(got.width() / 2, got.height());
    }
    QCOMPARE(TestUtil::Child<QLabel>(window, "fullPicture")->accessibleName(), QStringLiteral("Рисунок к вопросу в полный размер"));
}

void TestPictureWindow::closesAndLetsTheCountdownRun()
{
    TAppFixture f(TestUtil::BankXml(20, 1, 1));
    WritePictures(f, QStringLiteral("picture"), QSize(600, 300));
    TTestingForm *t = StartTest(f, false, true);
    auto *countdown = t->findChild<QTimer *>(QStringLiteral("countdownTimer"));
    QVERIFY(countdown && countdown->isActive());

    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : t, Qt::Key_Z);
    TPictureWindow *window = Shown(t);
    QVERIFY(window);
    QVERIFY(countdown->isActive());
    QTest::keyClick(window, Qt::Key_Escape);
    QVERIFY(!Shown(t));
    QVERIFY(countdown->isActive());

    // The next question closes a window that shows the last one's picture.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : t, Qt::Key_Z);
    QVERIFY(Shown(t));
    QRadioButton *first = TestUtil::Child<QRadioButton>(t, "option1");
    QTest::mouseClick(first, Qt::LeftButton, {}, QPoint(6, first->height() / 2));
    QTest::mouseClick(TestUtil::Child<QPushButton>(t, "answerBtn"), Qt::LeftButton);
    QVERIFY(!Shown(t));
    QVERIFY(f.Boxes.Log.size() <= 1); // the first answer may be wrong: its explanation
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    Skin::Apply(app);
    TestPictureWindow t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_picture_window.moc"

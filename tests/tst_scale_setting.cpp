// «Крупнее» without a window: the size kept in the study file and read back at the next start,
// what a start gives Qt for it (nothing at all at 100 %, nothing over the environment's own
// setting), and the size a start runs with.

#include "records/ScaleSetting.h"
#include "records/StudyRecord.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

class TestScaleSetting : public QObject {
    Q_OBJECT
private slots:
    void keptAndReadBack_data();
    void keptAndReadBack();
    void damagedValueReadsAsDefault();
    void factorForAStart_data();
    void factorForAStart();
    void sizeInEffect_data();
    void sizeInEffect();
    void fitsTheScreen_data();
    void fitsTheScreen();
};

void TestScaleSetting::keptAndReadBack_data()
{
    QTest::addColumn<QVector<int>>("written"); // in turn
    QTest::addColumn<bool>("lastKept");
    QTest::addColumn<int>("read");
    QTest::newRow("never set") << QVector<int>{} << true << 100;
    QTest::newRow("125") << QVector<int>{125} << true << 125;
    QTest::newRow("150") << QVector<int>{150} << true << 150;
    QTest::newRow("back to 100") << QVector<int>{150, 100} << true << 100;
    QTest::newRow("not a choice") << QVector<int>{125, 110} << false << 125;
    QTest::newRow("not a choice, first") << QVector<int>{200} << false << 100;
}

void TestScaleSetting::keptAndReadBack()
{
    QFETCH(QVector<int>, written);
    QFETCH(bool, lastKept);
    QFETCH(int, read);
    QTemporaryDir dir;
    bool kept = true;
    for (int percent : written)
        kept = ScaleSetting::Write(dir.path(), percent);
    QCOMPARE(kept, lastKept);
    // Read as the next start does, through a record of its own.
    QCOMPARE(ScaleSetting::Read(dir.path()), read);
    // The other contents of the study file are untouched by it.
    TStudyRecord record(dir.path());
    QVERIFY(record.Favourites().isEmpty());
    QVERIFY(!record.Marathon());
}

void TestScaleSetting::damagedValueReadsAsDefault()
{
    QTemporaryDir dir;
    QVERIFY(ScaleSetting::Write(dir.path(), 150));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
        db.setDatabaseName(dir.filePath(TStudyRecord::FileName()));
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("UPDATE settings SET value = 'много'")));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("raw"));
    QCOMPARE(ScaleSetting::Read(dir.path()), 100);
}

void TestScaleSetting::factorForAStart_data()
{
    QTest::addColumn<int>("percent");
    QTest::addColumn<QByteArray>("environment");
    QTest::addColumn<QByteArray>("factor");
    QTest::newRow("100: nothing set") << 100 << QByteArray() << QByteArray();
    QTest::newRow("125") << 125 << QByteArray() << QByteArray("1.25");
    QTest::newRow("150") << 150 << QByteArray() << QByteArray("1.5");
    QTest::newRow("the environment's own stands") << 150 << QByteArray("2") << QByteArray();
    QTest::newRow("not a choice") << 110 << QByteArray() << QByteArray();
}

void TestScaleSetting::factorForAStart()
{
    QFETCH(int, percent);
    QFETCH(QByteArray, environment);
    QFETCH(QByteArray, factor);
    QCOMPARE(ScaleSetting::FactorFor(percent, environment), factor);
}

void TestScaleSetting::sizeInEffect_data()
{
    QTest::addColumn<QByteArray>("environment");
    QTest::addColumn<int>("percent");
    QTest::newRow("unset") << QByteArray() << 100;
    QTest::newRow("1.25") << QByteArray("1.25") << 125;
    QTest::newRow("1.5") << QByteArray("1.5") << 150;
    QTest::newRow("not a number") << QByteArray("x") << 100;
}

void TestScaleSetting::sizeInEffect()
{
    QFETCH(QByteArray, environment);
    QFETCH(int, percent);
    QCOMPARE(ScaleSetting::InEffect(environment), percent);
}

void TestScaleSetting::fitsTheScreen_data()
{
    // The testing screen, 1000 × 700 at 100 %, on the room a screen leaves (its frame and title
    // bar taken off), in the pixels of the start the room is measured at.
    QTest::addColumn<int>("percent");
    QTest::addColumn<int>("percentNow");
    QTest::addColumn<QSize>("room");
    QTest::addColumn<bool>("fits");
    QTest::newRow("1920×1200: 150") << 150 << 100 << QSize(1912, 1120) << true;
    QTest::newRow("1920×1080: 150 is too high") << 150 << 100 << QSize(1912, 1000) << false;
    QTest::newRow("1920×1080: 125") << 125 << 100 << QSize(1912, 1000) << true;
    QTest::newRow("1366×768: 125 is too high") << 125 << 100 << QSize(1358, 688) << false;
    QTest::newRow("1366×768: 100 always") << 100 << 100 << QSize(1358, 688) << true;
    QTest::newRow("just the window") << 150 << 100 << QSize(1500, 1050) << true;
    QTest::newRow("a pixel short") << 150 << 100 << QSize(1500, 1049) << false;
    QTest::newRow("1920×1200 running at 150: 125") << 125 << 150 << QSize(1272, 720) << true;
    QTest::newRow("1920×1200 running at 150: 150") << 150 << 150 << QSize(1272, 720) << true;
    QTest::newRow("1920×1080 running at 150: 150") << 150 << 150 << QSize(1272, 640) << false;
    QTest::newRow("1920×1080 running at 150: 125") << 125 << 150 << QSize(1272, 640) << true;
    // The system's own 150 % leaves 1280 × 720 of Qt's pixels at 100 %.
    QTest::newRow("system at 150 %: 125") << 125 << 100 << QSize(1272, 640) << false;
}

void TestScaleSetting::fitsTheScreen()
{
    QFETCH(int, percent);
    QFETCH(int, percentNow);
    QFETCH(QSize, room);
    QFETCH(bool, fits);
    QCOMPARE(ScaleSetting::Fits(percent, percentNow, QSize(1000, 700), room), fits);
}

QTEST_GUILESS_MAIN(TestScaleSetting)
#include "tst_scale_setting.moc"

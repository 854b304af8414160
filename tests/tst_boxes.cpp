/*
 * Checks which message endings make ErrorBoxText append a full stop, with one table row per kind
 * of last character.
 */
#include "core/Boxes.h"
#include <QtTest>

class TestBoxes : public QObject {
    Q_OBJECT
private slots:
    // Qt Test finds the rows by the _data suffix, so both names must change together.
    void errorBoxFullStop_data();
    void errorBoxFullStop();
};

void TestBoxes::errorBoxFullStop_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("ends in full stop") << QStringLiteral("Файл повреждён.") << QStringLiteral("Файл повреждён.");
    QTest::newRow("ends in letter") << QStringLiteral("'x' is not a valid integer value") << QStringLiteral("'x' is not a valid integer value.");
    QTest::newRow("ends in digit") << QStringLiteral("code 5") << QStringLiteral("code 5.");
    QTest::newRow("ends in blank") << QStringLiteral("text ") << QStringLiteral("text ");
    QTest::newRow("ends in parenthesis") << QStringLiteral("error (disk)") << QStringLiteral("error (disk)");
    QTest::newRow("ends in quote") << QStringLiteral("file \"a\"") << QStringLiteral("file \"a\"");
    QTest::newRow("ends in apostrophe") << QStringLiteral("file 'a'") << QStringLiteral("file 'a'");
    // A slash does get the stop, unlike a blank, parenthesis or quote, so the rule is not simply
    // "after letters and digits".
    QTest::newRow("ends in slash") << QStringLiteral("dir/") << QStringLiteral("dir/.");
    // Nothing is appended to an empty message; QCOMPARE treats null and empty strings as equal.
    QTest::newRow("empty") << QString() << QString();
}

void TestBoxes::errorBoxFullStop()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(ErrorBoxText(message), shown);
}

QTEST_GUILESS_MAIN(TestBoxes)
#include "tst_boxes.moc"

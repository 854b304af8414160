// The exam rules on their own: which wrong answer fails a test, and which block an error adds
// under the exam with added questions.
#include "exam/ExamRules.h"

#include <QtTest>

class TestExamRules : public QObject {
    Q_OBJECT

private slots:
    void wrongAnswers_data();
    void wrongAnswers();
    void startForgetsTheLastTest();
};

// "3,8" → the wrong answers of a test at questions 3 and 8, in that order.
static QVector<qint32> Numbers(const QString &list)
{
    QVector<qint32> numbers;
    for (const QString &n : list.split(QLatin1Char(','), Qt::SkipEmptyParts))
        numbers << n.toInt();
    return numbers;
}

void TestExamRules::wrongAnswers_data()
{
    QTest::addColumn<QString>("errorsAt");   // questions answered wrong, in order
    QTest::addColumn<QString>("addedBlocks"); // the block each answer adds, -1 for none
    QTest::addColumn<bool>("fails");          // the last one fails at once
    QTest::addColumn<QString>("failText");
    QTest::addColumn<QString>("blockErrors");
    QTest::addColumn<TFailRule>("failRule");

    const QString noFail;
    const QString twoInBlock = QStringLiteral("Экзамен не сдан! Две ошибки в одном блоке!");
    const QString inAdded = QStringLiteral("Экзамен не сдан! Ошибка в дополнительном вопросе!");
    QTest::newRow("one error in block 1") << "3" << "0" << false << noFail << "1,0,0,0" << TFailRule::None;
    QTest::newRow("block edges: 5 is block 1, 6 block 2") << "5,6" << "0,1" << false << noFail << "1,1,0,0" << TFailRule::None;
    QTest::newRow("the last place of block 4") << "20" << "3" << false << noFail << "0,0,0,1" << TFailRule::None;
    QTest::newRow("two errors in block 2") << "7,9" << "1,-1" << true << twoInBlock << "0,2,0,0" << TFailRule::TwoErrorsInBlock;
    QTest::newRow("an error in an added question") << "12,21" << "2,-1" << true << inAdded << "0,0,1,0" << TFailRule::ErrorInAddedQuestion;
    QTest::newRow("a third error in a third block adds nothing")
        << "1,6,11" << "0,1,-1" << false << noFail << "1,1,1,0" << TFailRule::None;
}

void TestExamRules::wrongAnswers()
{
    QFETCH(QString, errorsAt);
    QFETCH(QString, addedBlocks);
    QFETCH(bool, fails);
    QFETCH(QString, failText);
    QFETCH(QString, blockErrors);
    QFETCH(TFailRule, failRule);

    TExamRules rules;
    rules.Start(true);
    QVERIFY(rules.AddedQuestionsRule());
    const QVector<qint32> at = Numbers(errorsAt);
    const QVector<qint32> added = Numbers(addedBlocks);
    QVector<qint32> got;
    TExamRules::TWrongAnswer last;
    for (qsizetype k = 0; k < at.size(); ++k) {
        last = rules.WrongAnswer(at[k], qint32(k + 1));
        got << last.AddBlock;
        if (k + 1 < at.size())
            QVERIFY2(!last.Fails, "only the last answer of a row may fail");
    }
    QCOMPARE(got, added);
    QCOMPARE(last.Fails, fails);
    QCOMPARE(rules.FailText(), failText);
    QCOMPARE(rules.FailRule(), failRule);
    QCOMPARE(QVector<qint32>(rules.BlockErrors().begin(), rules.BlockErrors().end()), Numbers(blockErrors));
    // The usual rule: three errors fail, two do not.
    QVERIFY(!TExamRules::TooManyErrors(2));
    QVERIFY(TExamRules::TooManyErrors(3));
}

void TestExamRules::startForgetsTheLastTest()
{
    TExamRules rules;
    rules.Start(true);
    rules.WrongAnswer(2, 1);
    rules.WrongAnswer(4, 2);
    QVERIFY(!rules.FailText().isEmpty());
    rules.Start(false);
    QVERIFY(!rules.AddedQuestionsRule());
    QVERIFY(rules.FailText().isEmpty());
    QCOMPARE(rules.FailRule(), TFailRule::None);
    QCOMPARE(rules.BlockErrors()[0], 0);
}

QTEST_GUILESS_MAIN(TestExamRules)
#include "tst_exam_rules.moc"

// Threads of the program's own (std::async, as the start-up's readers of the bank and of the
// start screen's picture are) end cleanly after work that leaves per-thread state in Qt: a
// regular expression matched (Qt keeps a JIT stack per thread), a picture read through Qt's
// image plugins (whose loader matches the plugins' file names). A thread that ended badly
// takes the whole test program down.

#include <QImageReader>
#include <QRegularExpression>
#include <QtTest>

#include <functional>
#include <future>

using TWork = std::function<bool()>;
Q_DECLARE_METATYPE(TWork)

class TestThreadEnd : public QObject {
    Q_OBJECT
private slots:
    void threadsEnd_data();
    void threadsEnd();
};

void TestThreadEnd::threadsEnd_data()
{
    QTest::addColumn<TWork>("work");
    QTest::newRow("regular expression") << TWork([] {
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("(\\d+)-(\\d+)")).match(QStringLiteral("Билет 12-34"));
        return m.hasMatch() && m.captured(2) == QStringLiteral("34");
    });
    QTest::newRow("regular expression with a deep match") << TWork([] {
        const QString text = QString(3000, QLatin1Char('a')) + QLatin1Char('c');
        return QRegularExpression(QStringLiteral("^(a|b)*c$")).match(text).hasMatch();
    });
    QTest::newRow("picture through a plugin") << TWork([] {
        QImageReader reader(QStringLiteral(MAVO_SOURCE_DIR "/demo/pictures/12.jpg"), QByteArrayLiteral("jpeg"));
        reader.setAutoDetectImageFormat(false);
        return !reader.read().isNull();
    });
}

void TestThreadEnd::threadsEnd()
{
    QFETCH(TWork, work);
    for (int i = 0; i < 40; ++i)
        QVERIFY(std::async(std::launch::async, work).get());
}

QTEST_GUILESS_MAIN(TestThreadEnd)
#include "tst_thread_end.moc"

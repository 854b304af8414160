// The programs' words on a redirected output: each of the three programs (the trainer, the
// bank tool, the school's tool), given a word with Russian letters on its command line, says
// back exactly that word in its message, as UTF-8 with LF line ends, the same bytes on every
// system (Windows included, whose programs would otherwise write the ANSI code page, «?» for
// what it lacks, and CR LF).

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

constexpr int kProcessMs = 60000; // a generous bound for a sanitizer build or Wine on a busy machine

} // namespace

class TestConsoleOutput : public QObject {
    Q_OBJECT
private slots:
    void wordsBackAsUtf8_data();
    void wordsBackAsUtf8();
};

void TestConsoleOutput::wordsBackAsUtf8_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("err"); // the whole of the standard error

    const QString trainer = QStringLiteral(MAVO_BINARY);
    const QString bankTool = QStringLiteral(MAVO_BANK_TOOL);
    const QString schoolTool = QStringLiteral(MAVO_SCHOOL_TOOL);
    QTest::newRow("mavoexam, a folder that is not there")
        << trainer << QStringList{QStringLiteral("--bank"), QStringLiteral("Нет такой папки ёЁ")} << 2
        << QByteArray("mavoexam: папка «Нет такой папки ёЁ» не найдена.\nСправка: mavoexam --help\n");
    QTest::newRow("mavoexam-bank, an unknown command")
        << bankTool << QStringList{QStringLiteral("проверить")} << 2
        << QByteArray("mavoexam-bank: неизвестная команда «проверить».\nСправка: mavoexam-bank --help\n");
    QTest::newRow("mavoexam-school, an unknown command")
        << schoolTool << QStringList{QStringLiteral("отчёт")} << 2
        << QByteArray("mavoexam-school: неизвестная команда «отчёт»\nСправка: mavoexam-school --help\n");
    QTest::newRow("mavoexam-school, a word the ANSI code page lacks")
        << schoolTool << QStringList{QStringLiteral("Ωmega")} << 2
        << QByteArray("mavoexam-school: неизвестная команда «Ωmega»\nСправка: mavoexam-school --help\n");
}

void TestConsoleOutput::wordsBackAsUtf8()
{
    QFETCH(QString, program);
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QByteArray, err);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.remove(QStringLiteral("MAVOEXAM_SCHOOL"));
    env.remove(QStringLiteral("MAVOEXAM_DATA"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path()); // Qt's runtime folder (0700), so that it says nothing of one
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(dir.path());
    process.start(program, args);
    QVERIFY2(process.waitForFinished(kProcessMs), qPrintable(program));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.readAllStandardError(), err);
    QCOMPARE(process.exitCode(), status);
}

QTEST_GUILESS_MAIN(TestConsoleOutput)
#include "tst_console_output.moc"

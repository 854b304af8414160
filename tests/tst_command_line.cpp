// The real program's command line: --help, --version and --bank, run as a separate process.
//
// Whatever ends the program at once must work without a display: those runs get a platform
// plugin that does not exist, so the program would die if it created its application object.
// A run that starts the trainer on a bank folder is known to have read the bank when the
// history folder appears, since the history is read only after the bank has loaded; its
// working directory is an empty folder, where it would find no bank of its own.

#include "app/Progress.h"
#include "bank/BankFolder.h"
#include "bank/ExamBank.h"
#include "records/AnswerLog.h"
#include "records/HistoryStore.h"
#include "support/TestUtil.h"
#include "support/TestPlatform.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

namespace {

constexpr int kFinishMs = 30000;   // a generous bound for a sanitizer build on a busy machine
constexpr QFileDevice::Permissions kOwnerOnly{QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ExeOwner};

// The version written in CMakeLists.txt, which --version must show.
QString ProjectVersion()
{
    const QString text = QString::fromUtf8(TestUtil::ReadFile(QStringLiteral(MAVO_SOURCE_DIR "/CMakeLists.txt")));
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral(R"(project\(mavoexam VERSION ([0-9.]+))")).match(text);
    return m.hasMatch() ? m.captured(1) : QString();
}

// Arguments from UTF-8 words.
QStringList Args(std::initializer_list<const char *> words)
{
    QStringList list;
    for (const char *word : words)
        list << QString::fromUtf8(word);
    return list;
}

struct TRun {
    int status = -1;
    QString out, err;
};
} // namespace

class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void endsAtOnce_data();
    void endsAtOnce();
    void unreadableFolder();
    void startsOnBankFolder_data();
    void startsOnBankFolder();
    void progressFromTheRecord();

private:
    // A process of the program in `workDir`, with its history under the temporary folder.
    void Prepare(QProcess &process, const QString &workDir, bool display);
    TRun RunToEnd(const QStringList &args, bool display);
    // Replaces @ at the start of an argument with the temporary folder.
    QStringList Expand(const QStringList &args) const;

    QTemporaryDir m_tmp;
    QString m_empty;
};

void TestCommandLine::initTestCase()
{
    QVERIFY(m_tmp.isValid());
    const QString bank = m_tmp.filePath(QStringLiteral("bank"));
    QVERIFY(QDir().mkpath(bank));
    QVERIFY(QFile::copy(QStringLiteral(MAVO_SOURCE_DIR "/demo/examdata.xml"),
                        bank + QStringLiteral("/examdata.xml")));
    QVERIFY(TestUtil::WriteFile(m_tmp.filePath(QStringLiteral("file")), "not a folder"));
    const QString run = m_tmp.filePath(QStringLiteral("run"));   // Qt's runtime folder: 0700, or Qt complains
    QVERIFY(QDir().mkpath(run));
    QVERIFY(QFile::setPermissions(run, kOwnerOnly));
    m_empty = m_tmp.filePath(QStringLiteral("empty"));
    QVERIFY(QDir().mkpath(m_empty));
    QVERIFY(!ProjectVersion().isEmpty());
}

void TestCommandLine::Prepare(QProcess &process, const QString &workDir, bool display)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), m_tmp.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_tmp.filePath(QStringLiteral("run")));
    // Without a display, a platform plugin that does not exist: an application object would die.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"),
               display ? QStringLiteral("offscreen") : QStringLiteral("no-such-platform"));
    if (!display) {
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    }
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(workDir);
    process.setProgram(QStringLiteral(MAVO_BINARY));
}

TRun TestCommandLine::RunToEnd(const QStringList &args, bool display)
{
    QProcess process;
    Prepare(process, m_empty, display);
    process.setArguments(args);
    process.start();
    TRun run;
    if (!process.waitForFinished(kFinishMs)) {
        process.kill();
        process.waitForFinished();
        run.err = QStringLiteral("(did not end)");
        return run;
    }
    if (process.exitStatus() == QProcess::NormalExit)
        run.status = process.exitCode();
    // The programs write UTF-8 to a pipe (Qt's local encoding on Unix; on Windows, core/Console.h).
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

QStringList TestCommandLine::Expand(const QStringList &args) const
{
    QStringList result;
    for (const QString &arg : args)
        result << (arg.startsWith(QLatin1Char('@')) ? m_tmp.path() + arg.mid(1) : arg);
    return result;
}

void TestCommandLine::endsAtOnce_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("display");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");   // a pattern for the whole of stdout
    QTest::addColumn<QString>("err");   // a pattern for the whole of stderr

    const QString help = QStringLiteral(R"(Использование: mavoexam \[--bank ПАПКА\]\n(.*\n)+)");
    const QString version = QStringLiteral("mavoexam %1\n").arg(QRegularExpression::escape(ProjectVersion()));
    const auto refusal = [](const char *problem) {
        return QStringLiteral("mavoexam: %1\\.\nСправка: mavoexam --help\n").arg(QString::fromUtf8(problem));
    };
    const QString none;
    const QString noFolder = refusal("после --bank укажите папку с банком вопросов");

    QTest::newRow("--help") << Args({"--help"}) << false << 0 << help << none;
    QTest::newRow("-h") << Args({"-h"}) << false << 0 << help << none;
    QTest::newRow("--help after a missing folder")
        << Args({"--bank", "@/none", "--help"}) << false << 0 << help << none;
    QTest::newRow("--version") << Args({"--version"}) << false << 0 << version << none;
    QTest::newRow("-v") << Args({"-v"}) << false << 0 << version << none;
    QTest::newRow("--bank, missing folder")
        << Args({"--bank", "@/none"}) << false << 2 << none << refusal("папка «.+/none» не найдена");
    QTest::newRow("--bank, a file") << Args({"--bank", "@/file"}) << false << 2 << none
                                    << refusal("«.+/file» — не папка");
    QTest::newRow("--bank, the last of two is missing")
        << Args({"--bank", "@/bank", "--bank", "@/none"}) << false << 2 << none
        << refusal("папка «.+/none» не найдена");
    QTest::newRow("--bank without a folder") << Args({"--bank"}) << false << 2 << none << noFolder;
    QTest::newRow("--bank with an empty name") << Args({"--bank", ""}) << false << 2 << none << noFolder;
    const QString strayFolder = refusal(R"(лишний аргумент «.+/bank» \(папку с банком вопросов задаёт --bank\))");
    // A mistake is told the same with or without a display; one that only the application
    // object can tell apart (a stray word after a Qt option) needs the display.
    for (const bool display : {false, true}) {
        const char *where = display ? ", display" : ", no display";
        QTest::addRow("unknown option%s", where) << Args({"--bnak", "@/bank"}) << display << 2 << none
                                                 << refusal("неизвестный параметр «--bnak»");
        QTest::addRow("unknown letter%s", where) << Args({"-x"}) << display << 2 << none
                                                 << refusal("неизвестный параметр «-x»");
        QTest::addRow("unknown option after a Qt one%s", where)
            << Args({"-reverse", "--unknown-option"}) << display << 2 << none
            << refusal("неизвестный параметр «--unknown-option»");
        QTest::addRow("folder without --bank%s", where) << Args({"@/bank"}) << display << 2 << none << strayFolder;
    }
    QTest::newRow("folder after a Qt option") << Args({"-reverse", "@/bank"}) << true << 2 << none << strayFolder;
    QTest::newRow("--json alone") << Args({"--json"}) << false << 2 << none
                                  << refusal("--json задаётся только вместе с --progress");
    QTest::newRow("--progress, no bank") << Args({"--progress"}) << false << 1 << none
                                         << QStringLiteral("mavoexam: банк вопросов не прочитан: .+\n");
}

void TestCommandLine::endsAtOnce()
{
    QFETCH(QStringList, args);
    QFETCH(bool, display);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);
    const TRun run = RunToEnd(Expand(args), display);
    QCOMPARE(run.status, status);
    const auto whole = [](const QString &pattern) {
        return QRegularExpression(QRegularExpression::anchoredPattern(pattern));
    };
    QVERIFY2(whole(out).match(run.out).hasMatch(), qPrintable(run.out));
    QVERIFY2(whole(err).match(run.err).hasMatch(), qPrintable(run.err));
}

void TestCommandLine::unreadableFolder()
{
    if (!TestPlatform::FolderPermissions)
        QSKIP("a folder is closed by its ACL on Windows, which QFile::setPermissions does not change");
    const QString locked = m_tmp.filePath(QStringLiteral("locked"));
    QVERIFY(QDir().mkpath(locked));
    QVERIFY(QFile::setPermissions(locked, QFileDevice::Permissions()));
    const auto unlock = qScopeGuard([&] { QFile::setPermissions(locked, kOwnerOnly); });
    if (QFileInfo(locked).isReadable())
        QSKIP("This user reads folders whatever their permissions (root)");
    const TRun run = RunToEnd({QStringLiteral("--bank"), locked}, false);
    QCOMPARE(run.status, 2);
    QCOMPARE(run.err,
             QStringLiteral("mavoexam: нет доступа к папке «%1».\nСправка: mavoexam --help\n").arg(locked));
}

void TestCommandLine::startsOnBankFolder_data()
{
    QTest::addColumn<QString>("workDir");   // empty: a folder without a bank
    QTest::addColumn<QStringList>("args");

    QTest::newRow("absolute folder") << QString() << Args({"--bank", "@/bank"});
    QTest::newRow("relative folder") << QStringLiteral("@") << Args({"--bank", "bank"});
    QTest::newRow("the last --bank counts") << QString() << Args({"--bank", "@/none", "--bank", "@/bank"});
    // Qt's own options are Qt's: -reverse is no row of one-letter options holding -v.
    QTest::newRow("with Qt's -reverse") << QStringLiteral("@/bank") << Args({"-reverse"});
}

void TestCommandLine::startsOnBankFolder()
{
    QFETCH(QString, workDir);
    QFETCH(QStringList, args);
    if (!TestPlatform::MovableHistory)
        QSKIP("the history folder is fixed on Windows (C:\\MavoData\\): the test may neither move nor empty it");

    const QString historyDir = m_tmp.filePath(QStringLiteral("data/MavoData"));
    QVERIFY(QDir(historyDir).removeRecursively());
    QProcess process;
    Prepare(process, workDir.isEmpty() ? m_empty : Expand({workDir}).constFirst(), true);
    process.setArguments(Expand(args));
    process.start();
    QVERIFY(process.waitForStarted(kFinishMs));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(historyDir).isDir() || process.state() == QProcess::NotRunning, kFinishMs);
    const bool running = process.state() == QProcess::Running;
    process.kill();
    process.waitForFinished(kFinishMs);
    const QString err = QString::fromUtf8(process.readAllStandardError());
    QVERIFY2(running, qPrintable(QStringLiteral("the program ended: ") + err));
    QVERIFY2(!err.contains(QStringLiteral("mavoexam:")), qPrintable(err));
}

// The readiness from a data folder given to it (the program gives it its own): with no record
// of answers yet, said and done; from a record (as JSON, read back); a record that cannot be
// read: the reason, status 1.
void TestCommandLine::progressFromTheRecord()
{
    const QString bankDir = m_tmp.filePath(QStringLiteral("bank"));
    QTemporaryDir data;
    QVERIFY(data.isValid());
    const QString historyDir = data.filePath(QStringLiteral("MavoData"));
    const TBankFolder folder(bankDir);
    const auto progress = [&](bool json) {
        return ProgressReport(folder, historyDir, json, QDateTime::currentMSecsSinceEpoch());
    };
    TProgressReport run = progress(false);
    QCOMPARE(run.Status, 0);
    QCOMPARE(run.Out, QStringLiteral("Записанных ответов пока нет: решите хотя бы один тест.\n"));
    QCOMPARE(run.Err, QString());
    run = progress(true);
    QCOMPARE(run.Status, 0);
    QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern(QStringLiteral(R"(\{\s*"record": false\s*\}\s*)")))
                 .match(run.Out)
                 .hasMatch(),
             qPrintable(run.Out));
    QCOMPARE(run.Err, QString());
    {
        TExamBank bank;
        bank.LoadExamData(bankDir + QStringLiteral("/examdata.xml"));
        TAnswerLog log(bank, folder, historyDir);
        for (int q = 0; q < 10; ++q)
            QVERIFY(log.Record(bank.Questions[q], q != 3, TTestMode::KnowledgeCheck).isEmpty());
    }
    run = progress(true);
    QCOMPARE(run.Status, 0);
    const QJsonObject json = QJsonDocument::fromJson(run.Out.toUtf8()).object();
    QVERIFY2(json.value(QStringLiteral("record")).toBool(), qPrintable(run.Out));
    QCOMPARE(json.value(QStringLiteral("answered")).toInt(), 10);
    QCOMPARE(json.value(QStringLiteral("open_mistakes")).toInt(), 1);
    const double pass = json.value(QStringLiteral("pass")).toObject().value(QStringLiteral("three_errors")).toDouble(-1);
    QVERIFY2(pass >= 0 && pass < 0.5, qPrintable(run.Out)); // 10 of 60 answered: far from ready
    run = progress(false);
    QCOMPARE(run.Status, 0);
    // 10 of 60 answered: not yet told as a figure; the mistake of today is to repeat today.
    QVERIFY2(run.Out.startsWith(QStringLiteral("Вероятность сдать экзамен сегодня: оценка пока ненадёжна — ответьте ещё на 10 вопросов\n"
                                               "  по 10 ответам на 10 вопросов из 60\n")),
             qPrintable(run.Out));
    QVERIFY2(run.Out.contains(QStringLiteral("Отвечено вопросов: 10 из 60; к повторению сегодня: 1; открытых ошибок: 1")),
             qPrintable(run.Out));
    QCOMPARE(json.value(QStringLiteral("reliable")).toBool(true), false);
    QCOMPARE(json.value(QStringLiteral("to_answer")).toInt(), 10);
    QCOMPARE(json.value(QStringLiteral("answers")).toInt(), 10);

    QVERIFY(QDir(historyDir).removeRecursively());
    QVERIFY(TestUtil::WriteFile(historyDir + QStringLiteral("/mavoanswers.sqlite"), QByteArray(8192, 'x')));
    run = progress(false);
    QCOMPARE(run.Status, 1);
    QVERIFY2(run.Err.startsWith(QStringLiteral("mavoexam: ")) && run.Out.isEmpty(), qPrintable(run.Err + run.Out));
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_command_line.moc"

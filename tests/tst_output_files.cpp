// The files the tools write for the user (mavoexam-school's reports and portfolios, the files
// of a bank that mavoexam-bank makes), through the one helper in core: a link planted at the
// name is never followed (its target stays as it was), a device, a FIFO, a socket or a folder
// is never replaced, and the file is written whole or not at all. Then the real
// mavoexam-school against a throwaway server, each output over each planted thing.

#include "core/FileWrite.h"
#include "support/PgCluster.h"
#include "support/Planting.h"
#include "support/TestPlatform.h"
#include "support/TestUtil.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

QString ToolPath()
{
#ifdef MAVO_SCHOOL_TOOL
    return QStringLiteral(MAVO_SCHOOL_TOOL);
#else
    return QFileInfo(QStringLiteral(MAVO_BINARY)).absolutePath() + QStringLiteral("/mavoexam-school");
#endif
}

// Where Make cannot plant.
constexpr char kCannotPlant[] = "this system does not let the test make it (a device needs root; Windows has no links "
                                "that its file calls follow, no devices, FIFOs or sockets at a name)";

using Planting::Kind;
using Planting::Make;

// The kind of path after a planting, and the link's target for a link.
QString Planted(const QString &what)
{
    if (what == u"link"_s || what == u"dangling link"_s)
        return u"link"_s;
    return what;
}

// Every planting, with the refusal the helper gives.
void PlantingsTable()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<int>("status");
    QTest::newRow("a link to another file") << u"link"_s << int(TWriteStatus::Link);
    QTest::newRow("a link to nothing") << u"dangling link"_s << int(TWriteStatus::Link);
    QTest::newRow("a device") << u"device"_s << int(TWriteStatus::NotRegular);
    QTest::newRow("a FIFO") << u"fifo"_s << int(TWriteStatus::NotRegular);
    QTest::newRow("a socket") << u"socket"_s << int(TWriteStatus::NotRegular);
    QTest::newRow("a folder") << u"folder"_s << int(TWriteStatus::NotRegular);
}

struct TRun {
    int Status = -1;
    QByteArray Out, Err;
};

} // namespace

class TestOutputFiles : public QObject {
    Q_OBJECT

    std::unique_ptr<TPgCluster> m_cluster;

    TRun School(const QStringList &args)
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        const QHash<QString, QString> pg = m_cluster->Environment();
        for (auto it = pg.cbegin(); it != pg.cend(); ++it)
            env.insert(it.key(), it.value());
        env.insert(u"PGDATABASE"_s, u"school"_s);
        env.remove(u"MAVOEXAM_DATA"_s);
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        env.insert(u"LC_ALL"_s, u"C.UTF-8"_s);
        process.setProcessEnvironment(env);
        process.start(ToolPath(), args);
        TRun run;
        if (!process.waitForFinished(120000))
            return run;
        run.Status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.Out = process.readAllStandardOutput();
        run.Err = process.readAllStandardError();
        return run;
    }

private slots:
    // A regular file at the name is replaced whole and keeps its permissions; a new one is
    // made; nothing is left beside it.
    void writesWhole()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"report.csv"_s);
        QVERIFY(WriteWholeFile(path, "first"));
        QCOMPARE(TestUtil::ReadFile(path), QByteArray("first"));
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
        QVERIFY(WriteWholeFile(path, "second"));
        QCOMPARE(TestUtil::ReadFile(path), QByteArray("second"));
        if (const int mode = Planting::Mode(path); mode >= 0) // Windows keeps an access list instead
            QCOMPARE(mode, 0640);
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
                 QStringList{u"report.csv"_s});
        // A folder that is not there.
        const TFileWrite missing = WriteWholeFile(dir.filePath(u"no/such.csv"_s), "x");
        QCOMPARE(missing.Status, TWriteStatus::Failed);
        QVERIFY(!missing.Reason().isEmpty());
    }

    // Something planted at the name: refused with its own words, the planted thing and a
    // link's target as they were, no file made anywhere.
    void refusesPlanted_data() { PlantingsTable(); }
    void refusesPlanted()
    {
        QFETCH(QString, what);
        QFETCH(int, status);
        QTemporaryDir dir;
        const QString victim = dir.filePath(u"victim"_s), path = dir.filePath(u"report.csv"_s);
        QVERIFY(TestUtil::WriteFile(victim, "precious"));
        if (!Make(what, path, victim))
            QSKIP(kCannotPlant);
        const TFileWrite written = WriteWholeFile(path, "report");
        QCOMPARE(int(written.Status), status);
        QVERIFY(!written.Reason().isEmpty());
        QCOMPARE(Kind(path), Planted(what));
        QCOMPARE(TestUtil::ReadFile(victim), QByteArray("precious"));
        QCOMPARE(Kind(victim + u".missing"_s), u"none"_s);
        QCOMPARE(
            QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System).size(),
            2);
    }

    // A write that fails half-way (here the file size limit, as a full disk would): the old
    // file stays whole, a new one is not made, no temporary file is left.
    void failedWriteLeavesTheOld_data()
    {
        QTest::addColumn<bool>("existed");
        QTest::newRow("over an old file") << true;
        QTest::newRow("a new file") << false;
    }
    void failedWriteLeavesTheOld()
    {
        QFETCH(bool, existed);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"portfolio.pdf"_s);
        if (existed)
            QVERIFY(TestUtil::WriteFile(path, "the old portfolio"));
        if (!TestPlatform::FileSizeLimit)
            QSKIP(TestPlatform::NoFileSizeLimit);
        TFileWrite written;
        QVERIFY(Planting::WithFileSizeLimit(4096, [&] { written = WriteWholeFile(path, QByteArray(64 * 1024, 'x')); }));
        QCOMPARE(written.Status, TWriteStatus::Failed);
        QVERIFY(!written.Reason().isEmpty());
        const QStringList left =
            QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        if (existed) {
            QCOMPARE(left, QStringList{u"portfolio.pdf"_s});
            QCOMPARE(TestUtil::ReadFile(path), QByteArray("the old portfolio"));
        } else {
            QVERIFY2(left.isEmpty(), qPrintable(left.join(u' ')));
        }
    }

    void initTestCase()
    {
#ifndef MAVO_NO_SCHOOL_TOOL // else the tool's part skips
        m_cluster = std::make_unique<TPgCluster>();
        if (m_cluster->Usable())
            QVERIFY(!m_cluster->AddLearner(u"anna"_s, u"Анна Петрова"_s).isEmpty());
#endif
    }
    void cleanupTestCase() { m_cluster.reset(); }

    // mavoexam-school's outputs over each planting: refused with the reason, exit status 1, the
    // planted thing and a link's target untouched; a regular file is written (status 0).
    void schoolToolOutputs_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QStringList>("args"); // FILE stands for the output's name
        const QList<QPair<const char *, QStringList>> commands{
            {"report --csv", {u"report"_s, u"--csv"_s, u"FILE"_s}},
            {"report --html", {u"report"_s, u"--html"_s, u"FILE"_s}},
            {"portfolio --pdf", {u"portfolio"_s, u"anna"_s, u"--pdf"_s, u"FILE"_s}},
        };
        for (const auto &[name, args] : commands)
            for (const char *what : {"link", "dangling link", "device", "fifo", "file"})
                QTest::addRow("%s over a %s", name, what) << QString::fromLatin1(what) << args;
    }
    void schoolToolOutputs()
    {
        QFETCH(QString, what);
        QFETCH(QStringList, args);
#ifdef MAVO_NO_SCHOOL_TOOL
        QSKIP("mavoexam-school is not built for this system");
#endif
        if (!m_cluster->Usable())
            QSKIP(qUtf8Printable(m_cluster->Why()));
        QTemporaryDir dir;
        const QString victim = dir.filePath(u"victim"_s), path = dir.filePath(u"out"_s);
        QVERIFY(TestUtil::WriteFile(victim, "precious"));
        if (what == u"file"_s)
            QVERIFY(TestUtil::WriteFile(path, "an older report"));
        else if (!Make(what, path, victim))
            QSKIP(kCannotPlant);
        args.replace(args.indexOf(u"FILE"_s), path);
        const TRun run = School(args);
        QCOMPARE(TestUtil::ReadFile(victim), QByteArray("precious"));
        QCOMPARE(Kind(victim + u".missing"_s), u"none"_s);
        if (what == u"file"_s) {
            QVERIFY2(run.Status == 0, run.Err.constData());
            QCOMPARE(Kind(path), u"file"_s);
            QVERIFY(TestUtil::ReadFile(path) != "an older report");
        } else {
            QCOMPARE(run.Status, 1);
            const QString err = QString::fromUtf8(run.Err);
            const QString said = u"mavoexam-school: не удалось записать «%1»: "_s.arg(path);
            QVERIFY2(err.startsWith(said) || err.contains(u'\n' + said), qPrintable(err));
            QVERIFY2(err.contains(what.endsWith(u"link"_s) ? u"символическая ссылка"_s : u"не обычный файл"_s),
                     qPrintable(err));
            QVERIFY(run.Out.isEmpty());
            QCOMPARE(Kind(path), Planted(what));
        }
        QCOMPARE(
            QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System).size(),
            2);
    }
};

QTEST_GUILESS_MAIN(TestOutputFiles)
#include "tst_output_files.moc"

#include "core/Errors.h"
#include "bank/BankFolder.h"
#include "bank/ExamBank.h"
#include "support/BankDump.h"
#include "support/TestUtil.h"

#include <QtTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace BankDump;
using namespace Qt::StringLiterals;

namespace {

// The system's reason for not opening a file, as QFile words it (and as the messages carry it).
QString OpenFailure(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString() : file.errorString();
}

} // namespace

class TestBankFiles : public QObject {
    Q_OBJECT
private slots:
    void missingFile();
    void unopenableFile();
    void irregularFiles_data();
    void irregularFiles();
    void readsFromBankFolder();
};

void TestBankFiles::missingFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.path() + u"/нет/examdata.xml"_s;
    TExamBank bank;
    bank.Categories.resize(1);
    try {
        bank.LoadExamData(dir.path() + u"/нет/../нет/./examdata.xml"_s);
        QFAIL("no error raised");
    } catch (const TMavoError &e) {
        QCOMPARE(e.message(), u"Cannot open file \"%1\". %2"_s.arg(QDir::toNativeSeparators(path), OpenFailure(path)));
    }
    QCOMPARE(Dump(bank), u"counts 0 1 0\nC 0 \"\" []"_s);
}

void TestBankFiles::unopenableFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.path() + u"/examdata.xml"_s;
    QVERIFY(QDir().mkpath(path));
    TExamBank bank;
    try {
        bank.LoadExamData(path);
        QFAIL("no error raised");
    } catch (const TMavoError &e) {
        const QString prefix = u"Cannot open file \"%1\". "_s.arg(QDir::toNativeSeparators(path));
        QVERIFY2(e.message().startsWith(prefix), qPrintable(e.message()));
        const QString reason = e.message().mid(prefix.size());
        QVERIFY2(!reason.isEmpty() && !reason.endsWith(u'.') && !reason.endsWith(u' '), qPrintable(e.message()));
    }
    QCOMPARE(Dump(bank), u"counts 0 0 0"_s);
}

void TestBankFiles::irregularFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("FIFO without a writer") << u"fifo"_s << u"это не обычный файл"_s;
    QTest::newRow("link to an endless device") << u"zero"_s << u"это не обычный файл"_s;
    QTest::newRow("sparse file of 300 MB") << u"huge"_s << u"файл больше 256 МБ"_s;
}

void TestBankFiles::irregularFiles()
{
#ifndef Q_OS_UNIX
    QSKIP("FIFOs and /dev/zero are a Unix matter");
#else
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.path() + u"/examdata.xml"_s;
    if (kind == u"fifo"_s) {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == u"zero"_s) {
        QVERIFY(QFile::link(u"/dev/zero"_s, path));
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(qint64(300) << 20));
    }
    // Any of these would block the start for ever or eat the memory if it were read.
    TExamBank bank;
    try {
        bank.LoadExamData(path);
        QFAIL("no error raised");
    } catch (const TMavoError &e) {
        QCOMPARE(e.message(), u"Cannot open file \"%1\". %2"_s.arg(QDir::toNativeSeparators(path), reason));
    }
    QCOMPARE(Dump(bank), u"counts 0 0 0"_s);
#endif
}

void TestBankFiles::readsFromBankFolder()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const TBankFolder folder(dir.path());
    const QString expectedPath = QDir::toNativeSeparators(dir.path() + u"/examdata.xml"_s);

    TExamBank bank;
    try {
        bank.LoadExamData(folder.BankFile());
        QFAIL("no error raised");
    } catch (const TMavoError &e) {
        QCOMPARE(e.message(), u"Cannot open file \"%1\". %2"_s.arg(expectedPath, OpenFailure(expectedPath)));
    }

    QVERIFY(QFile::copy(TestUtil::Fixture(u"bank/example.xml"_s), dir.path() + u"/examdata.xml"_s));
    bank.LoadExamData(folder.BankFile());
    QCOMPARE(bank.Questions.size(), 2);
    QCOMPARE(bank.Cards.at(0).QuestionIndexes, QVector<qint32>({0, 1}));
}

QTEST_GUILESS_MAIN(TestBankFiles)
#include "tst_bank_files.moc"

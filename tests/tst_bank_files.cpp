/*
 * Checks how a bank file is opened and read: which message a failed load raises, what it leaves in
 * the bank, and whether loading ahead gives the same result as loading in place. Each test builds
 * its own temporary folder, puts a good, bad or missing examdata.xml there and loads it into a
 * TExamBank. Failures are caught as TMavoError and their text compared with the path in native
 * separators plus a reason. The bank is then usually dumped to text, so one string comparison
 * covers its whole state.
 */
#include "core/Errors.h"
#include "bank/BankFolder.h"
#include "bank/BankLoad.h"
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
// The system's reason, as the message gives it: without a full stop of its own (Windows ends
// its reasons with one).
QString OpenFailure(const QString &path)
{
    QFile file(path);
    // A path that does open gives an empty reason, so callers use this only for paths that must
    // fail.
    QString reason = file.open(QIODevice::ReadOnly) ? QString() : file.errorString();
    while (reason.endsWith(QLatin1Char('.')))
        reason.chop(1);
    return reason;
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
    void loadedAheadAsInPlace_data();
    void loadedAheadAsInPlace();
};

void TestBankFiles::missingFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.path() + u"/нет/examdata.xml"_s;
    TExamBank bank;
    // One blank category is put in beforehand: the dump must still show it after the failure, so a
    // load that cannot open its file leaves the bank's old content alone.
    bank.Categories.resize(1);
    try {
        // The detour through ".." and "." must be gone from the message, which names the plain
        // path.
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
    // A folder stands where the file should be: the path exists but cannot be read as a file.
    QVERIFY(QDir().mkpath(path));
    TExamBank bank;
    try {
        bank.LoadExamData(path);
        QFAIL("no error raised");
    } catch (const TMavoError &e) {
        const QString prefix = u"Cannot open file \"%1\". "_s.arg(QDir::toNativeSeparators(path));
        QVERIFY2(e.message().startsWith(prefix), qPrintable(e.message()));
        const QString reason = e.message().mid(prefix.size());
        // The wording of the reason is left open here; it must only be there and not end in a full
        // stop or blank.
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
        // Mode 0600 lets the owner read and write, so the refusal comes from the kind of file and
        // not from its permissions.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == u"zero"_s) {
        // The loader has to judge what the link leads to, while the message still names the link's
        // own path.
        QVERIFY(QFile::link(u"/dev/zero"_s, path));
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // 300 << 20 is 314,572,800 bytes, above the limit of 256 MB (268,435,456); resizing
        // without writing keeps the file sparse where the file system allows it.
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

    // The file appears after the folder object was made and after a failed load; the same folder
    // and bank must then load it normally.
    QVERIFY(QFile::copy(TestUtil::Fixture(u"bank/example.xml"_s), dir.path() + u"/examdata.xml"_s));
    bank.LoadExamData(folder.BankFile());
    QCOMPARE(bank.Questions.size(), 2);
    QCOMPARE(bank.Cards.at(0).QuestionIndexes, QVector<qint32>({0, 1}));
}

void TestBankFiles::loadedAheadAsInPlace_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: the example bank; "-": no file at all
    QTest::addColumn<QString>("error");
    QTest::newRow("whole bank") << QByteArray() << u"none"_s;
    QTest::newRow("missing file") << QByteArray("-") << u"Cannot open file"_s;
    // Both lists before the questions are complete when the id "x" fails, so this row also
    // compares what a load broken off midway leaves in the bank.
    QTest::newRow("no integer after two lists")
        << QByteArray("<EXAMDATA><CATEGORIESLIST><CATEGORY id=\"1\">A</CATEGORY></CATEGORIESLIST>"
                      "<CARDSLIST><CARD id=\"1\">B</CARD></CARDSLIST><QUESTIONSLIST>"
                      "<QUESTION id=\"x\" cat=\"1\" card=\"1\">Q<ANSWER correct=\"YES\">a</ANSWER></QUESTION>"
                      "</QUESTIONSLIST></EXAMDATA>")
        << u"'x' is not a valid integer value"_s;
}

// The bank read on a thread of its own during start-up gives the start screen the same lists
// and the same error as reading it there.
void TestBankFiles::loadedAheadAsInPlace()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, error);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.path() + u"/examdata.xml"_s;
    if (content.isEmpty()) {
        QVERIFY(QFile::copy(TestUtil::Fixture(u"bank/example.xml"_s), path));
    } else if (content != "-") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    // Runs one way of loading on a fresh bank and returns the dump followed by the error, or
    // "none". The dump is taken after a failure too, so partly filled banks are compared as well.
    const auto load = [](const std::function<void(TExamBank &)> &how) {
        TExamBank bank;
        QString error = u"none"_s;
        try {
            how(bank);
        } catch (const TMavoError &e) {
            error = e.message();
        }
        return Dump(bank) + u"\n"_s + error;
    };
    const QString inPlace = load([&](TExamBank &bank) { bank.LoadExamData(path); });
    TBankLoad ahead(path);
    // An error met while loading ahead has to come out of Into as a TMavoError, or this comparison
    // would not see it.
    QCOMPARE(load([&](TExamBank &bank) { ahead.Into(bank); }), inPlace);
    // Equal results could both be wrong, so the error text is also checked against the row, at the
    // start of a line.
    QVERIFY2(inPlace.contains(u"\n"_s + error), qPrintable(inPlace));
}

QTEST_GUILESS_MAIN(TestBankFiles)
#include "tst_bank_files.moc"

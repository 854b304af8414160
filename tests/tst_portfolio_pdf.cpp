// The learner's portfolio as the school's tool draws it: on the platform and with the fonts that
// mavoexam-school takes for a PDF when nothing is set (not the tests' own), the PDF carries its
// text — fonts embedded, with the map from their glyphs back to the letters — and not boxes
// drawn where the letters should be (what Qt draws when it finds no font: Windows' offscreen
// platform knows no fonts until it is given a folder of them). And on Windows the platform it
// takes is one that the installed folder carries (qwindows.dll), or the installed tool could
// not start its drawing at all.

#include "schooltool/Portfolio.h"
#include "schooltool/System.h"
#include "support/TestPlatform.h"

#include <QGuiApplication>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The streams of a PDF, inflated where Qt compressed them.
QVector<QByteArray> Streams(const QByteArray &pdf)
{
    QVector<QByteArray> streams;
    static const QRegularExpression start(QStringLiteral("stream\r?\n"));
    qsizetype at = 0;
    while ((at = pdf.indexOf("stream", at)) >= 0) {
        const QRegularExpressionMatch m = start.match(QString::fromLatin1(pdf.mid(at, 8)));
        if (!m.hasMatch() || (at > 2 && pdf.mid(at - 3, 3) == "end")) {
            at += 6;
            continue;
        }
        const qsizetype begin = at + m.capturedLength();
        const qsizetype end = pdf.indexOf("endstream", begin);
        if (end < 0)
            break;
        const QByteArray raw = pdf.mid(begin, end - begin);
        // Qt's compressed streams are zlib's (its header's first byte 0x78). qUncompress wants
        // the size first: a generous one, which it shrinks to what there is.
        QByteArray inflated;
        if (raw.startsWith('\x78'))
            inflated = qUncompress(QByteArray("\x00\x40\x00\x00", 4) + raw);
        streams << (inflated.isEmpty() ? raw : inflated);
        at = end + 9;
    }
    return streams;
}

// The characters that the fonts' maps back to the letters (/ToUnicode) name: every 4-digit
// hexadecimal word of a map read as a UTF-16 unit. (The glyphs' own numbers are small, far from
// the Cyrillic letters' units.)
QSet<QChar> MappedLetters(const QVector<QByteArray> &streams)
{
    QSet<QChar> letters;
    static const QRegularExpression word(QStringLiteral("<([0-9A-Fa-f]{4})>"));
    for (const QByteArray &stream : streams) {
        if (!stream.contains("begincmap"))
            continue;
        auto words = word.globalMatch(QString::fromLatin1(stream));
        while (words.hasNext())
            letters.insert(QChar(char16_t(words.next().captured(1).toUShort(nullptr, 16))));
    }
    return letters;
}

} // namespace

class TestPortfolioPdf : public QObject {
    Q_OBJECT
private slots:
    void textInThePdf();
};

void TestPortfolioPdf::textInThePdf()
{
    if constexpr (TestPlatform::Windows)
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("windows")); // platforms/qwindows.dll
    SchoolReport::TPortfolio portfolio;
    portfolio.Learner.Login = QStringLiteral("zhenya");
    portfolio.Learner.Name = QStringLiteral("Щукина Юлия Эдуардовна");
    portfolio.Learner.Group = QStringLiteral("Вечерняя");
    portfolio.Learner.Answers = 40;
    portfolio.Learner.Right = 31;
    portfolio.Database = QStringLiteral("school на db.example");
    const QDateTime made(QDate(2026, 12, 20), QTime(18, 30));

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("portfolio.pdf"));
    QString problem;
    QVERIFY2(Portfolio::WritePdf(portfolio, false, made, path, problem), qPrintable(problem));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray pdf = file.readAll();
    QVERIFY(pdf.startsWith("%PDF-"));

    QVERIFY2(pdf.contains("/FontFile2"), "no font is embedded: the letters were drawn as boxes");
    const QSet<QChar> letters = MappedLetters(Streams(pdf));
    const QString shown = QStringLiteral("Портфолио ученика: ") + portfolio.Learner.Name + portfolio.Learner.Group;
    QString missing;
    for (const QChar c : shown)
        if (!c.isSpace() && !letters.contains(c) && !missing.contains(c))
            missing += c;
    QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("letters not in the PDF's text: ") + missing));
}

int main(int argc, char **argv)
{
    // The way mavoexam-school makes its PDF, not the tests' offscreen platform and fonts.
    qunsetenv("QT_QPA_PLATFORM");
    qunsetenv("QT_QPA_FONTDIR");
    ToolSystem::PrepareDrawing();
    QGuiApplication app(argc, argv);
    TestPortfolioPdf test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_portfolio_pdf.moc"

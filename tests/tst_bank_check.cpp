// The bank check of mavoexam-bank: a table of small banks with one fault each, built here in a
// temporary folder, each with the findings it must give (kind and place) and the exit status;
// the command line; and the real bank beside the repository, every finding of which must be
// a fault that the bank really has.

#include "bank/BankFolder.h"
#include "banktool/BankCheck.h"
#include "banktool/JsonImport.h"
#include "support/TestUtil.h"
#include "support/TestPlatform.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// A valid bank, one element to a line: line 1 the declaration, lines 4-5 the two categories,
// from line 8 one card per 20 questions, then the question list; question n alternates
// between the categories, is on card (n - 1) / 20 + 1 and stands on its own line.
QStringList BaseLines(int questions)
{
    QStringList l;
    l << QStringLiteral("<?xml version=\"1.0\" encoding=\"windows-1251\"?>") << QStringLiteral("<EXAMDATA>")
      << QStringLiteral("<CATEGORIESLIST>") << QStringLiteral("<CATEGORY id=\"1\">Знаки</CATEGORY>")
      << QStringLiteral("<CATEGORY id=\"2\">Разметка</CATEGORY>") << QStringLiteral("</CATEGORIESLIST>")
      << QStringLiteral("<CARDSLIST>");
    // Adding 19 before the division rounds up: 40 questions give 59 / 20 = 2 cards, and 19 give 38
    // / 20 = 1 card that is one question short.
    for (int c = 1; c <= (questions + 19) / 20; ++c)
        l << QStringLiteral("<CARD id=\"%1\">Билет %1</CARD>").arg(c);
    l << QStringLiteral("</CARDSLIST>") << QStringLiteral("<QUESTIONSLIST>");
    // Question 5 gets category 4 % 2 + 1 = 1 and card 4 / 20 + 1 = 1; question 21 is the first on
    // card 2. Both %1 marks, in the id and in the text, are filled by the first arg(n).
    for (int n = 1; n <= questions; ++n)
        l << QStringLiteral("<QUESTION id=\"%1\" cat=\"%2\" card=\"%3\">Вопрос %1<ANSWER correct=\"YES\">Да</ANSWER>"
                            "<ANSWER>Нет</ANSWER><COMMENT>Пояснение</COMMENT></QUESTION>")
                 .arg(n)
                 .arg((n - 1) % 2 + 1)
                 .arg((n - 1) / 20 + 1);
    l << QStringLiteral("</QUESTIONSLIST>") << QStringLiteral("</EXAMDATA>");
    return l;
}

// Encodes a one-colour picture in memory; only its format and size matter to the tests. RGB32 is
// used because JPEG has no transparency.
QByteArray Jpeg(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(40, 120, 200));
    QByteArray bytes;
    // The buffer writes into bytes through a pointer, so bytes must be declared first and outlive
    // it.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "jpeg").write(image);
    return bytes;
}

// Gives a sound image of another format. The table stores it under a .jpg name, so a check that
// went by the extension alone would miss the fault.
QByteArray Png(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "png").write(image);
    return bytes;
}

// Turns the table's kind column into file content. An unknown kind is not reported: it falls
// through to the plain text at the end, so a misspelt kind in a row silently becomes "text".
QByteArray PictureBytes(const QString &kind)
{
    if (kind == QLatin1String("jpeg"))
        return Jpeg(400, 150);
    // One pixel over the limit in width and low in height, so that the width alone must bring the
    // finding; "tall" does the same for the height. Both are computed from the constants and
    // follow them if they change.
    if (kind == QLatin1String("large"))
        return Jpeg(PictureOversize * TBankFolder::PictureBoxWidth + 1, 100);
    if (kind == QLatin1String("tall"))
        return Jpeg(300, PictureOversize * TBankFolder::PictureBoxHeight + 1);
    if (kind == QLatin1String("png"))
        return Png(100, 50);
    if (kind == QLatin1String("broken")) // a JPEG's start and nothing a decoder can use
        return QByteArray("\xFF\xD8\xFF\xE0") + QByteArray(64, '\x55');
    // Has no image signature at all, unlike "broken", which starts as a JPEG does; the two must
    // give different findings, picture-not-image and picture-broken.
    return QByteArray("these are not the pixels you are looking for\n");
}

// A finding as the table writes it: its kind and its place.
QString Brief(const TFinding &f)
{
    // Findings on a picture carry no line, so the file's path is their place: "picture-broken
    // pictures/5.jpg".
    if (f.File != QLatin1String("examdata.xml"))
        return f.Code + QLatin1Char(' ') + f.File;
    if (f.Line == 0)
        return f.Code;
    return QStringLiteral("%1 %2:%3").arg(f.Code).arg(f.Line).arg(f.Column);
}

int CountOf(const QByteArray &text, const QByteArray &what)
{
    // For "<ANSWER" this counts opening tags only, as the slash in "</ANSWER>" keeps closing tags
    // from matching.
    return int(text.count(what));
}

// Russian words up to about chars characters, ending with a full word.
QString Words(int chars)
{
    const QString phrase = QStringLiteral("Водитель должен убедиться в безопасности манёвра и не создавать помех "
                                          "другим участникам движения, пешеходам и встречным транспортным средствам. ");
    // The phrase ends with a space, so its copies join into separate words. It has 144 characters:
    // Words(400) repeats it 400 / 144 + 1 = 3 times, 432 characters, and cuts that to 400.
    QString text = phrase.repeated(chars / int(phrase.size()) + 1).left(chars);
    // Drops the last, perhaps cut, word, so the result is a little shorter than asked. The sizes
    // in the table are therefore upper bounds, not exact lengths.
    return text.left(text.lastIndexOf(QLatin1Char(' '))).trimmed();
}

} // namespace

// Qt Test runs each private slot as a test and takes its rows from the slot of the same name
// ending in _data, so the two names must change together. Tests share no state: those that need a
// bank of their own build it in a new temporary folder.
class TestBankCheck : public QObject {
    Q_OBJECT

private slots:
    void faults_data();
    void faults();
    void lineFormat();
    void commandLine_data();
    void commandLine();
    void helpFollowsLocale_data();
    void helpFollowsLocale();
    void realBank();
};

// Each row changes as little as it can, yet some faults bring a second finding. A card needs 20
// questions and card 1 has exactly 20, so whatever keeps question 5 off it leaves 19 and adds
// "card-small 8:1". A wrong category does not, since the question stays on its card.
void TestBankCheck::faults_data()
{
    QTest::addColumn<int>("questions");     // size of the base bank
    // An empty TO deletes the text, as in the row "cat missing". The separator means that neither
    // FROM nor TO may contain "|".
    QTest::addColumn<QStringList>("edits"); // "LINE|FROM|TO": the first FROM on that line becomes TO
    QTest::addColumn<QString>("file");      // examdata.xml: "" the edited base, "none", "empty", "folder"
    QTest::addColumn<QString>("picture");   // a file under pictures/, "" for none, "NAME/" a folder
    QTest::addColumn<QString>("kind");      // its content: jpeg, large, tall, png, broken, text
    // Written as Brief() writes them and in the order of the report, because faults() compares the
    // whole lists: a finding that is extra, repeated or out of order fails the row.
    QTest::addColumn<QStringList>("expected");
    // 1 as soon as one finding is an error; 0 for a clean bank and also for one with warnings
    // only, such as text-unfit or picture-large.
    QTest::addColumn<int>("status");
    // Counts files named for a question that the bank files, whatever they contain: 5.jpg counts
    // as 1 even when it is broken or a folder, while 41.jpg and 5.JPG count as 0. If question 5
    // itself is not filed, its picture is an orphan and is not counted either.
    QTest::addColumn<int>("pictures");      // the summary's count

    // Question n of the 40-question base is on line 11 + n; "<QUESTION id=\"" is 14
    // characters, so its id value begins in column 15, its cat value in 23, its card value in 32.
    const QString none;
    // An empty list leaves the base as it is. The empty string none means the default of its
    // column: the edited base for file, no picture for picture.
    const QStringList noEdit;
    // Returns a pointer because a lambda's deduced return type drops the reference, and the row
    // object cannot be copied; hence the star before every call.
    const auto row = [](const char *name) { return &QTest::newRow(name); };
    *row("clean") << 40 << noEdit << none << none << none << QStringList() << 0 << 0;
    *row("id no integer") << 40 << QStringList{u"16|id=\"5\"|id=\"5x\""_s} << none << none << none
                          << QStringList{u"load-error 16:15"_s} << 1 << 0;
    *row("cat missing") << 40 << QStringList{u"16|cat=\"1\"|"_s} << none << none << none
                        << QStringList{u"load-error 16:1"_s} << 1 << 0;
    *row("ids swapped") << 40 << QStringList{u"16|id=\"5\"|id=\"6\""_s, u"17|id=\"6\"|id=\"5\""_s} << none << none << none
                        << QStringList{u"card-small 8:1"_s, u"id-sequence 16:15"_s, u"id-sequence 17:15"_s} << 1 << 0;
    *row("id past the list") << 40 << QStringList{u"16|id=\"5\"|id=\"41\""_s} << none << none << none
                             << QStringList{u"card-small 8:1"_s, u"id-range 16:15"_s} << 1 << 0;
    *row("id zero") << 40 << QStringList{u"16|id=\"5\"|id=\"0\""_s} << none << none << none
                    << QStringList{u"card-small 8:1"_s, u"id-range 16:15"_s} << 1 << 0;
    *row("id repeated") << 40 << QStringList{u"16|id=\"5\"|id=\"6\""_s} << none << none << none
                        << QStringList{u"card-small 8:1"_s, u"id-duplicate 16:15"_s} << 1 << 0;
    *row("id with a leading zero") << 40 << QStringList{u"16|id=\"5\"|id=\"05\""_s} << none << none << none
                                   << QStringList() << 0 << 0;
    *row("element no question") << 40 << QStringList{u"16|QUESTION|ITEM"_s, u"16|QUESTION|ITEM"_s} << none << none << none
                                << QStringList{u"card-small 8:1"_s, u"not-question 16:1"_s} << 1 << 0;
    *row("cat past list") << 40 << QStringList{u"16|cat=\"1\"|cat=\"3\""_s} << none << none << none
                          << QStringList{u"cat-range 16:23"_s} << 1 << 0;
    *row("card past list") << 40 << QStringList{u"16|card=\"1\"|card=\"3\""_s} << none << none << none
                           << QStringList{u"card-small 8:1"_s, u"card-range 16:32"_s} << 1 << 0;
    *row("card moved") << 40 << QStringList{u"16|card=\"1\"|card=\"2\""_s} << none << none << none
                       << QStringList{u"card-small 8:1"_s} << 1 << 0;
    *row("no answer marked") << 40 << QStringList{u"16|<ANSWER correct=\"YES\">|<ANSWER>"_s} << none << none << none
                             << QStringList{u"no-correct 16:1"_s} << 1 << 0;
    *row("two answers marked") << 40 << QStringList{u"16|<ANSWER>Нет|<ANSWER correct=\"yes\">Нет"_s} << none << none << none
                               << QStringList{u"several-correct 16:1"_s} << 1 << 0;
    *row("no answers") << 40 << QStringList{u"16|<ANSWER correct=\"YES\">Да</ANSWER><ANSWER>Нет</ANSWER>|"_s} << none << none
                       << none << QStringList{u"no-answers 16:1"_s} << 1 << 0;
    *row("five answers") << 40 << QStringList{u"16|<COMMENT>|<ANSWER>3</ANSWER><ANSWER>4</ANSWER><ANSWER>5</ANSWER><COMMENT>"_s}
                         << none << none << none << QStringList() << 0 << 0;
    *row("six answers") << 40
                        << QStringList{u"16|<COMMENT>|<ANSWER>3</ANSWER><ANSWER>4</ANSWER><ANSWER>5</ANSWER><ANSWER>6</ANSWER><COMMENT>"_s}
                        << none << none << none << QStringList{u"too-many-answers 16:1"_s} << 1 << 0;
    *row("fifth answer right") << 40
                               << QStringList{u"16|<ANSWER correct=\"YES\">Да</ANSWER><ANSWER>Нет</ANSWER>|<ANSWER>1</ANSWER>"
                                              u"<ANSWER>2</ANSWER><ANSWER>3</ANSWER><ANSWER>4</ANSWER><ANSWER correct=\"YES\">5</ANSWER>"_s}
                               << none << none << none << QStringList() << 0 << 0;
    *row("sixth answer right") << 40
                               << QStringList{u"16|<ANSWER correct=\"YES\">Да</ANSWER><ANSWER>Нет</ANSWER>|<ANSWER>1</ANSWER><ANSWER>2</ANSWER>"
                                              u"<ANSWER>3</ANSWER><ANSWER>4</ANSWER><ANSWER>5</ANSWER><ANSWER correct=\"YES\">6</ANSWER>"_s}
                               << none << none << none << QStringList{u"correct-hidden 16:1"_s} << 1 << 0;
    // The texts against the screen: a warning only for what even the smallest font cannot
    // show; a question beside its picture has half the width.
    *row("question in a smaller font") << 40 << QStringList{u"16|>Вопрос 5<|>"_s + Words(400) + u"<"_s} << none << none << none
                                       << QStringList() << 0 << 0;
    *row("question too long for its box") << 40 << QStringList{u"16|>Вопрос 5<|>"_s + Words(1500) + u"<"_s} << none << none
                                          << none << QStringList{u"text-unfit 16:1"_s} << 0 << 0;
    *row("question too long beside its picture") << 40 << QStringList{u"16|>Вопрос 5<|>"_s + Words(600) + u"<"_s} << none
                                                 << u"5.jpg"_s << u"jpeg"_s << QStringList{u"text-unfit 16:1"_s} << 0 << 1;
    *row("long answers that wrap") << 40 << QStringList{u"16|>Да<|>"_s + Words(450) + u"<"_s, u"16|>Нет<|>"_s + Words(450) + u"<"_s}
                                   << none << none << none << QStringList() << 0 << 0;
    *row("answers too long for the screen")
        << 40 << QStringList{u"16|<COMMENT>|<ANSWER>"_s + Words(480) + u"</ANSWER><ANSWER>"_s + Words(480) + u"</ANSWER><ANSWER>"_s
                             + Words(480) + u"</ANSWER><COMMENT>"_s, u"16|>Да<|>"_s + Words(480) + u"<"_s,
                             u"16|>Нет<|>"_s + Words(480) + u"<"_s}
        << none << none << none << QStringList{u"answers-unfit 16:1"_s} << 0 << 0;
    *row("empty text") << 40 << QStringList{u"16|>Вопрос 5<|> \t <"_s} << none << none << none
                       << QStringList{u"empty-text 16:1"_s} << 1 << 0;
    *row("empty answer") << 40 << QStringList{u"16|>Нет<|><"_s} << none << none << none
                         << QStringList{u"empty-answer 16:1"_s} << 0 << 0;
    *row("category empty") << 40 << QStringList{u"5|</CATEGORY>|</CATEGORY><CATEGORY id=\"3\">Пустая</CATEGORY>"_s} << none
                           << none << none << QStringList{u"category-empty 5:37"_s} << 0 << 0;
    *row("card empty") << 40 << QStringList{u"9|</CARD>|</CARD><CARD id=\"3\">Билет 3</CARD>"_s} << none << none << none
                       << QStringList{u"card-empty 9:28"_s} << 1 << 0;
    *row("card unnamed") << 40 << QStringList{u"8|>Билет 1<|><"_s} << none << none << none
                         << QStringList{u"card-no-name 8:1"_s} << 0 << 0;
    *row("element no category") << 40 << QStringList{u"5|CATEGORY|KATEGORY"_s, u"5|CATEGORY|KATEGORY"_s} << none << none << none
                                << QStringList{u"not-category 5:1"_s} << 1 << 0;
    *row("too few questions") << 19 << noEdit << none << none << none << QStringList{u"card-small 8:1"_s, u"total-small"_s} << 1 << 0;
    *row("no bank file") << 40 << noEdit << u"none"_s << none << none << QStringList{u"unreadable"_s} << 1 << 0;
    *row("bank file a folder") << 40 << noEdit << u"folder"_s << none << none << QStringList{u"unreadable"_s} << 1 << 0;
    *row("empty bank file") << 40 << noEdit << u"empty"_s << none << none << QStringList{u"no-root"_s, u"total-small"_s} << 1 << 0;

    *row("picture fine") << 40 << noEdit << none << u"5.jpg"_s << u"jpeg"_s << QStringList() << 0 << 1;
    *row("picture png") << 40 << noEdit << none << u"5.jpg"_s << u"png"_s << QStringList{u"picture-not-jpeg pictures/5.jpg"_s} << 1 << 1;
    *row("picture text") << 40 << noEdit << none << u"5.jpg"_s << u"text"_s << QStringList{u"picture-not-image pictures/5.jpg"_s} << 1 << 1;
    *row("picture broken") << 40 << noEdit << none << u"5.jpg"_s << u"broken"_s << QStringList{u"picture-broken pictures/5.jpg"_s} << 1 << 1;
    *row("picture wide") << 40 << noEdit << none << u"5.jpg"_s << u"large"_s << QStringList{u"picture-large pictures/5.jpg"_s} << 0 << 1;
    *row("picture tall") << 40 << noEdit << none << u"5.jpg"_s << u"tall"_s << QStringList{u"picture-large pictures/5.jpg"_s} << 0 << 1;
    *row("picture of no question") << 40 << noEdit << none << u"41.jpg"_s << u"jpeg"_s
                                   << QStringList{u"picture-orphan pictures/41.jpg"_s} << 0 << 0;
    *row("picture of an unfiled question") << 40 << QStringList{u"16|id=\"5\"|id=\"6\""_s} << none << u"5.jpg"_s << u"jpeg"_s
                                           << QStringList{u"card-small 8:1"_s, u"id-duplicate 16:15"_s, u"picture-orphan pictures/5.jpg"_s}
                                           << 1 << 0;
    *row("picture named otherwise") << 40 << noEdit << none << u"5.JPG"_s << u"jpeg"_s << QStringList{u"picture-name pictures/5.JPG"_s}
                                    << 0 << 0;
    *row("picture a folder") << 40 << noEdit << none << u"5.jpg/"_s << none << QStringList{u"picture-unreadable pictures/5.jpg"_s}
                             << 1 << 1;
}

// Builds the bank of one row on disk, then checks it in this process through CheckBank(), without
// the command-line tool.
void TestBankCheck::faults()
{
    QFETCH(int, questions);
    QFETCH(QStringList, edits);
    QFETCH(QString, file);
    QFETCH(QString, picture);
    QFETCH(QString, kind);
    QFETCH(QStringList, expected);
    QFETCH(int, status);
    QFETCH(int, pictures);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QStringList lines = BaseLines(questions);
    // The edits run in order, each on the result of those before it. This is how "element no
    // question" renames both tags: the first edit changes the opening QUESTION and the second
    // finds the closing one.
    for (const QString &edit : edits) {
        // split() keeps empty parts, so "16|cat=\"1\"|" still gives three parts, the last one
        // empty.
        const QStringList parts = edit.split(u'|');
        // A reference into the list, so the edit changes the bank itself; the table counts lines
        // from 1 and the list from 0.
        QString &line = lines[parts[0].toInt() - 1];
        // Stops a row whose FROM no longer matches the base. Without it indexOf() below would give
        // -1 and the row would test an unedited bank.
        QVERIFY2(line.contains(parts[1]), qPrintable(edit));
        // Replaces by position because replacing by text would change every occurrence on the
        // line.
        line.replace(line.indexOf(parts[1]), parts[1].size(), parts[2]);
    }
    const QString bankFile = dir.filePath(QStringLiteral("examdata.xml"));
    // "none" matches no branch here, so no examdata.xml is written and the folder stays without a
    // bank.
    if (file.isEmpty())
        QVERIFY(TestUtil::WriteFile(bankFile, TestUtil::Cp1251(lines.join(u'\n'))));
    else if (file == QLatin1String("empty"))
        QVERIFY(TestUtil::WriteFile(bankFile, QByteArray()));
    else if (file == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(bankFile));
    // The trailing slash creates a folder with a picture's name, which the check can list but not
    // read as a file.
    if (picture.endsWith(u'/'))
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("pictures/") + picture)));
    else if (!picture.isEmpty())
        QVERIFY(TestUtil::WriteFile(dir.filePath(QStringLiteral("pictures/") + picture), PictureBytes(kind)));

    // The language may change only the wording: kinds, places, counts and status must be the same
    // in both.
    for (TLanguage language : {TLanguage::Russian, TLanguage::English}) {
        const TCheckResult result = CheckBank(dir.path(), language);
        QStringList found;
        for (const TFinding &f : result.Findings) {
            found << Brief(f);
            QVERIFY(!f.Message.isEmpty());
        }
        QCOMPARE(found, expected);
        QCOMPARE(result.ExitStatus(), status);
        QCOMPARE(result.Pictures, pictures);
        const QStringList report = CheckReportLines(result, language);
        // Even a clean bank reports one line, the summary.
        QCOMPARE(report.size(), expected.size() + 1); // one line each and the summary
    }
}

void TestBankCheck::lineFormat()
{
    // Pins the full wording, which the table leaves out, on a bank with three findings: a repeated
    // id, the card it leaves short, and a picture of no question.
    QTemporaryDir dir;
    QStringList lines = BaseLines(40);
    lines[15].replace(QStringLiteral("id=\"5\""), QStringLiteral("id=\"6\""));
    QVERIFY(TestUtil::WriteFile(dir.filePath(QStringLiteral("examdata.xml")), TestUtil::Cp1251(lines.join(u'\n'))));
    QVERIFY(TestUtil::WriteFile(dir.filePath(QStringLiteral("pictures/77.jpg")), Jpeg(10, 10)));

    const QStringList ru = CheckReportLines(CheckBank(dir.path(), TLanguage::Russian), TLanguage::Russian);
    // Two errors, one warning and the summary. The counts in the summary follow from that: 39 of
    // 40 questions are filed, and no picture is counted, as 77 belongs to no question.
    QCOMPARE(ru.size(), 4);
    QCOMPARE(ru[0], QStringLiteral("examdata.xml:8:1: ошибка: в билете «Билет 1» 19 вопросов, а нужно не менее 20: "
                                   "экзамен по нему не начнётся"));
    QCOMPARE(ru[1], QStringLiteral("examdata.xml:16:15: ошибка: номер id=\"6\" уже есть у вопроса 6: тренажёр не покажет этот вопрос"));
    QCOMPARE(ru[2], QStringLiteral("pictures/77.jpg: предупреждение: вопроса 77 в банке нет: тренажёр этот рисунок не покажет"));
    QCOMPARE(ru[3], QStringLiteral("Вопросов: 39 из 40, категорий: 2, билетов: 2, рисунков: 0. "
                                   "Проблем: 3 (ошибок: 2, предупреждений: 1)."));

    const QStringList en = CheckReportLines(CheckBank(dir.path(), TLanguage::English), TLanguage::English);
    QCOMPARE(en[1], QStringLiteral("examdata.xml:16:15: error: the number id=\"6\" already belongs to question 6: "
                                   "the trainer never shows this question"));
    QCOMPARE(en[3], QStringLiteral("Questions: 39 of 40, categories: 2, cards: 2, pictures: 0. "
                                   "Problems: 3 (errors: 2, warnings: 1)."));
}

// The exit status has three values: 0 for a bank without errors, 1 for a bank with errors, 2 for a
// command line that cannot be carried out.
void TestBankCheck::commandLine_data()
{
    QTest::addColumn<QStringList>("args");  // "BANK" stands for a clean bank, "BROKEN" for one with a fault
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("output");    // a line that stdout or stderr must hold

    // A check reports in Russian even though commandLine() sets the C locale; only --english
    // changes that. The help is different and follows the locale.
    QTest::newRow("clean") << QStringList{u"check"_s, u"BANK"_s} << 0 << u"Вопросов: 40, категорий: 2, билетов: 2, рисунков: 0. "
                                                                  u"Проблем: 0 (ошибок: 0, предупреждений: 0). Тренажёр загрузит банк целиком."_s;
    QTest::newRow("english") << QStringList{u"--english"_s, u"check"_s, u"BANK"_s} << 0
                             << u"Questions: 40, categories: 2, cards: 2, pictures: 0. Problems: 0 (errors: 0, warnings: 0). "
                                u"The trainer loads the whole bank."_s;
    QTest::newRow("broken") << QStringList{u"check"_s, u"BROKEN"_s} << 1 << u"examdata.xml:16:23: ошибка: cat=\"9\" указывает за список "
                                                                     u"категорий (их 2): вопрос 5 не попадёт ни в одну категорию"_s;
    // No such folder is made, and the message must repeat the name as it was typed.
    QTest::newRow("no folder") << QStringList{u"check"_s, u"NOWHERE"_s} << 2 << u"mavoexam-bank: папка «NOWHERE» не найдена."_s;
    QTest::newRow("stray") << QStringList{u"check"_s, u"BANK"_s, u"BANK"_s} << 2 << u"mavoexam-bank: лишний аргумент «BANK»."_s;
    QTest::newRow("unknown option") << QStringList{u"check"_s, u"--fast"_s} << 2 << u"mavoexam-bank: неизвестный параметр «--fast»."_s;
    QTest::newRow("no command") << QStringList() << 2 << u"mavoexam-bank: укажите команду: check или import-json."_s;
    QTest::newRow("import without out") << QStringList{u"import-json"_s, u"BANK"_s} << 2
                                        << u"mavoexam-bank: import-json ждёт ИСТОЧНИК и ПАПКУ."_s;
    // BANK exists but holds only examdata.xml, so the import finds no ticket to read and stops
    // with status 2.
    QTest::newRow("import no tickets") << QStringList{u"import-json"_s, u"BANK"_s, u"OUT"_s} << 2
                                       << u"mavoexam-bank: в «BANK» нет файлов билетов (*.json или questions/A_B/tickets/*.json)."_s;
    QTest::newRow("version") << QStringList{u"--version"_s} << 0 << u"mavoexam-bank 1.0"_s;
}

// Runs the built tool as a separate process, so that argument parsing, output encoding and exit
// code are tested as a user meets them.
void TestBankCheck::commandLine()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, output);

    QTemporaryDir dir;
    QStringList broken = BaseLines(40);
    broken[15].replace(QStringLiteral("cat=\"1\""), QStringLiteral("cat=\"9\""));
    QVERIFY(TestUtil::WriteFile(dir.filePath(QStringLiteral("BANK/examdata.xml")), TestUtil::Cp1251(BaseLines(40).join(u'\n'))));
    QVERIFY(TestUtil::WriteFile(dir.filePath(QStringLiteral("BROKEN/examdata.xml")), TestUtil::Cp1251(broken.join(u'\n'))));

    QProcess tool;
    // Lets the rows use bare names such as BANK, and keeps the temporary path, which differs on
    // each run, out of the expected messages.
    tool.setWorkingDirectory(dir.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // LC_ALL outranks the other locale variables, so the result does not depend on the settings of
    // the machine that runs the test.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    tool.setProcessEnvironment(env);
    // MAVO_BANK_TOOL must be defined by the build as a string literal, since QStringLiteral
    // accepts nothing else.
    tool.start(QStringLiteral(MAVO_BANK_TOOL), args);
    // Also fails when the tool could not be started, not only when it runs longer than a minute.
    QVERIFY(tool.waitForFinished(60000));
    const QString out = QString::fromUtf8(tool.readAllStandardOutput());
    const QString err = QString::fromUtf8(tool.readAllStandardError());
    // Must come before the exit code is compared, because that code means nothing after a crash.
    QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
    // Compares whole lines, so text added before or after the expected line fails the row. Either
    // stream will do, as reports and complaints may go to different ones; on failure both are
    // printed.
    QVERIFY2(out.split(u'\n').contains(output) || err.split(u'\n').contains(output), qPrintable(out + err));
    QCOMPARE(tool.exitCode(), status);
}

// --help in the language of the locale: Russian under a Russian one, English under any other;
// --english gives English under any.
void TestBankCheck::helpFollowsLocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("firstLine");
    // Only the first line of the help is compared, so each of these words must stand alone on it.
    const QString russian = QStringLiteral("Использование:");
    const QString english = QStringLiteral("Usage:");
    QTest::newRow("Russian") << u"ru_RU.UTF-8"_s << QStringList{u"--help"_s} << russian;
    QTest::newRow("C") << u"C.UTF-8"_s << QStringList{u"--help"_s} << english;
    QTest::newRow("English") << u"en_GB.UTF-8"_s << QStringList{u"-h"_s} << english;
    QTest::newRow("Russian, --english") << u"ru_RU.UTF-8"_s << QStringList{u"--help"_s, u"--english"_s} << english;
}

void TestBankCheck::helpFollowsLocale()
{
    QFETCH(QString, locale);
    QFETCH(QStringList, args);
    QFETCH(QString, firstLine);
    // On Windows the tool speaks the language of the user's Windows, which LC_ALL does not
    // change: the rows of that language run, the others cannot.
    if (!TestPlatform::LanguageFromLocale
        && locale.startsWith(QLatin1String("ru")) != (QLocale::system().language() == QLocale::Russian))
        QSKIP(qPrintable(QStringLiteral("the tool's language on Windows is that of the user's Windows (here %1), which LC_ALL does not change")
                             .arg(QLocale::system().name())));
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // LANGUAGE can override LC_ALL in the choice of a program's language, so it has to go; with
    // the other two removed as well, LC_ALL alone decides.
    for (const char *name : {"LANGUAGE", "LC_MESSAGES", "LANG"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("LC_ALL"), locale);
    tool.setProcessEnvironment(env);
    tool.start(QStringLiteral(MAVO_BANK_TOOL), args);
    QVERIFY(tool.waitForFinished(60000));
    QCOMPARE(tool.exitCode(), 0);
    // Reads standard output only: help that was asked for is a result, not a complaint, and so its
    // status is 0 too.
    QCOMPARE(QString::fromUtf8(tool.readAllStandardOutput()).section(u'\n', 0, 0), firstLine);
}

// The real bank: every finding must be a fault the bank really has, told from the file and
// the pictures themselves: a question with more answers than the screen shows, a picture far
// larger than the picture box. Anything else fails (its texts all fit the screen).
void TestBankCheck::realBank()
{
    // An empty path means that the bank is not there; the test is then skipped, not failed, so the
    // suite can run without it.
    const QString real = TestUtil::RealBankDir();
    if (real.isEmpty())
        QSKIP("no real question bank: ../shared/data/real-bank/examdata.xml is missing beside the repository");
    const TCheckResult result = CheckBank(real, TLanguage::Russian);
    // Checked before the counts, so that a bank that failed to load is reported as that and not as
    // a wrong number.
    QVERIFY(result.Loaded);
    QCOMPARE(result.Questions, 800);
    // Equal to the number of filed questions, so no entry was dropped for a bad or repeated id.
    // The figures agree with each other: 40 cards of 20 questions make 800.
    QCOMPARE(result.QuestionEntries, 800);
    QCOMPARE(result.Categories, 26);
    QCOMPARE(result.Cards, 40);
    QCOMPARE(result.Pictures, 548);
    // Kept as raw bytes, not decoded text, because Offset is used below as a byte position in the
    // file.
    const QByteArray bytes = TestUtil::ReadFile(real + QStringLiteral("/examdata.xml"));
    for (const TFinding &f : result.Findings) {
        const QString line = FindingLine(f, TLanguage::Russian);
        if (f.Code == QLatin1String("too-many-answers")) {
            // Shows that the finding points at the opening tag of a question, which the count
            // below depends on.
            QVERIFY2(bytes.mid(f.Offset, 9) == "<QUESTION", qPrintable(line));
            // Questions do not nest, so the first closing tag after the offset ends this very
            // question and the answers of the next one are not counted.
            const qsizetype end = bytes.indexOf("</QUESTION>", f.Offset);
            // The limit itself is allowed: five answers pass in the table above and the sixth
            // brings the finding.
            QVERIFY2(CountOf(bytes.mid(f.Offset, end - f.Offset), "<ANSWER") > TBankFolder::ShownAnswers, qPrintable(line));
        } else if (f.Code == QLatin1String("picture-large")) {
            // File is relative to the bank folder. The reader takes the size from the picture's
            // header, so hundreds of pictures need not be decoded.
            const QSize size = QImageReader(real + QLatin1Char('/') + f.File).size();
            // The same strict limit that the "large" and "tall" pictures exceed by one pixel; one
            // side over it is enough.
            QVERIFY2(size.width() > PictureOversize * TBankFolder::PictureBoxWidth || size.height() > PictureOversize * TBankFolder::PictureBoxHeight,
                     qPrintable(line));
        } else {
            // QFAIL leaves the test at once, so only the first unexpected finding is shown. A new
            // kind of finding that is true of this bank needs its own branch above, with proof
            // from the file.
            QFAIL(qPrintable(QStringLiteral("not a fault the real bank has: ") + line));
        }
        // Logs each confirmed finding. The line is passed as an argument and not as the format, so
        // a percent sign in it does no harm.
        qInfo("%s", qPrintable(line));
    }
}

// Creates the application object before any test runs; with Qt GUI linked it is a GUI one, which
// working with fonts requires. The moc include below is needed because the Q_OBJECT class is
// defined in a source file and not in a header.
QTEST_MAIN(TestBankCheck)
#include "tst_bank_check.moc"

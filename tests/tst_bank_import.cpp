// The importer of mavoexam-bank: the character mapping to Windows-1251, the topic order, a
// small made-up set with every awkward case, and the published set beside the repository
// (../shared/data/open-json): tickets 1 and 2 with their pictures, and all 40 tickets without
// pictures. The written bank is read back with the trainer's own reader and compared, question
// by question, with the JSON files read here.

#include "bank/BankFolder.h"
#include "bank/ExamBank.h"
#include "bank/Windows1251.h"
#include "banktool/BankCheck.h"
#include "banktool/Cp1251Text.h"
#include "banktool/JsonImport.h"
#include "support/TestUtil.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

QString OpenJsonDir()
{
    const QString dir = QStringLiteral(MAVO_SHARED_DATA "/open-json");
    return QFileInfo::exists(dir + u"/questions/A_B/tickets/Билет 1.json"_s) ? dir : QString();
}

QString TicketFile(const QString &root, int n)
{
    return root + u"/questions/A_B/tickets/Билет %1.json"_s.arg(n);
}

QJsonArray ReadTicket(const QString &path)
{
    return QJsonDocument::fromJson(TestUtil::ReadFile(path)).array();
}

// The trainer's reader trims texts of the characters of code 0 to 32.
QString Trim(const QString &text)
{
    qsizetype b = 0, e = text.size();
    while (b < e && text[b].unicode() <= 32)
        ++b;
    while (e > b && text[e - 1].unicode() <= 32)
        --e;
    return text.sliced(b, e - b);
}

struct TExpected {
    QString Text;
    QStringList Answers;
    int Correct = -1;
    QString Comment;
    QString Topic;
    QString Image;
};

// A published question as the bank must hold it: texts mapped and trimmed, and beyond five
// answers the last wrong ones left out.
TExpected Expect(const QJsonObject &q, TCp1251Text &mapping)
{
    TExpected e;
    e.Text = Trim(mapping.Map(q[u"question"_s].toString()));
    e.Comment = Trim(mapping.Map(q[u"answer_tip"_s].toString()));
    e.Topic = Trim(mapping.Map(q[u"topic"_s].toArray().first().toString()));
    e.Image = q[u"image"_s].toString();
    QList<bool> right;
    for (const QJsonValue &a : q[u"answers"_s].toArray()) {
        e.Answers << Trim(mapping.Map(a[u"answer_text"_s].toString()));
        right << a[u"is_correct"_s].toBool();
    }
    for (qsizetype k = e.Answers.size() - 1; e.Answers.size() > TBankFolder::ShownAnswers && k >= 0; --k) {
        if (!right[k]) {
            e.Answers.removeAt(k);
            right.removeAt(k);
        }
    }
    e.Correct = int(right.indexOf(true));
    return e;
}

// Compares the bank with the published tickets, question by question; the expected questions
// in bank order are left in all.
void CompareWithTickets(const TExamBank &bank, const QString &root, int tickets, QVector<TExpected> &all)
{
    TCp1251Text mapping;
    QCOMPARE(bank.Cards.size(), tickets);
    for (int t = 1; t <= tickets; ++t) {
        const QJsonArray questions = ReadTicket(TicketFile(root, t));
        for (const QJsonValue &q : questions)
            all << Expect(q.toObject(), mapping);
        QCOMPARE(bank.Cards[t - 1].Name, u"Билет %1"_s.arg(t));
        QCOMPARE(bank.Cards[t - 1].QuestionIndexes.size(), questions.size());
    }
    QCOMPARE(bank.Questions.size(), all.size());
    for (qsizetype i = 0; i < all.size(); ++i) {
        const TQuestion &got = bank.Questions[i];
        const TExpected &want = all[i];
        const QByteArray where = "question " + QByteArray::number(i + 1);
        QVERIFY2(got.Id == i + 1, where);
        QVERIFY2(got.CardId == i / 20 + 1, where);
        QVERIFY2(got.CategoryId >= 1 && got.CategoryId <= bank.Categories.size(), where);
        QVERIFY2(bank.Categories[got.CategoryId - 1].Name == want.Topic, where);
        QVERIFY2(got.Text == want.Text, where);
        QVERIFY2(QStringList(got.Answers.begin(), got.Answers.end()) == want.Answers, where);
        QVERIFY2(got.CorrectAnswer == want.Correct, where);
        QVERIFY2(got.Comment == want.Comment, where);
    }
}

QByteArray Json(const QJsonArray &questions)
{
    return QJsonDocument(questions).toJson();
}

QJsonObject Question(const QString &text, const QStringList &answers, int correct, const QString &topic, const QString &image)
{
    QJsonArray list;
    for (qsizetype k = 0; k < answers.size(); ++k)
        list.append(QJsonObject{{u"answer_text"_s, answers[k]}, {u"is_correct"_s, k == correct}});
    return QJsonObject{{u"question"_s, text},     {u"answers"_s, list},  {u"answer_tip"_s, u"Пояснение"_s},
                       {u"topic"_s, QJsonArray{topic}}, {u"image"_s, image}, {u"ticket_number"_s, QString()}};
}

bool IsBad(const QImage &a, const QImage &b)
{
    // The mean difference of the channels, out of 255: a picture and its own JPEG differ by a
    // few units, two different pictures by tens.
    qint64 sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += qAbs(qRed(p) - qRed(q)) + qAbs(qGreen(p) - qGreen(q)) + qAbs(qBlue(p) - qBlue(q));
        }
    return sum / (3 * qint64(a.width()) * a.height()) > 12;
}

// Imports src into out in Russian, with the demo bank's images.
bool ImportWithDemoImages(const QString &src, const QString &out, TImportReport &report, QString &error)
{
    TImportOptions options;
    options.Source = src;
    options.Output = out;
    options.ImagesDir = QStringLiteral(MAVO_SOURCE_DIR "/demo/images");
    return ImportJson(options, TLanguage::Russian, report, error);
}

} // namespace

class TestBankImport : public QObject {
    Q_OBJECT

private slots:
    void mapping_data();
    void mapping();
    void topicSections_data();
    void topicSections();
    void madeUpSet();
    void outputNotEmpty();
    void twoTicketsWithPictures();
    void allTicketsWithoutPictures();
};

void TestBankImport::mapping_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("mapped");
    QTest::addColumn<QString>("report"); // "U+XXXX×N→R" for each replaced character, in order

    QTest::newRow("Russian text as it is") << u"Ёж, «ёлка» — №5 … ‘а’ „б“"_s << u"Ёж, «ёлка» — №5 … ‘а’ „б“"_s << QString();
    QTest::newRow("decomposed ё and й composed") << u"е\u0308ж и\u0306"_s << u"ёж й"_s << QString();
    QTest::newRow("stress accent dropped") << u"за\u0301мок за\u0301мка"_s << u"замок замка"_s << u"U+0301×2→"_s;
    QTest::newRow("quotes the code page lacks") << u"\u201Fа\u201F \u2033б\u2033"_s << u"“а“ \"б\""_s
                                               << u"U+201F×2→“ U+2033×2→\""_s;
    QTest::newRow("dashes and minus") << u"1\u20122 a\u2011b \u22125 \u2015"_s << u"1–2 a-b -5 —"_s
                                      << u"U+2012×1→– U+2011×1→- U+2212×1→- U+2015×1→—"_s;
    QTest::newRow("spaces") << u"5\u202Fкм 10\u2009м\u200B"_s << u"5\u00A0км 10 м"_s
                            << u"U+202F×1→\u00A0 U+2009×1→  U+200B×1→"_s;
    QTest::newRow("Latin letters with accents") << u"café Škoda"_s << u"cafe Skoda"_s << u"U+00E9×1→e U+0160×1→S"_s;
    QTest::newRow("signs") << u"3×4 ½ ≤ 5"_s << u"3x4 1/2 <= 5"_s << u"U+00D7×1→x U+00BD×1→1/2 U+2264×1→<="_s;
    QTest::newRow("nothing near") << u"знак 😀"_s << u"знак ?"_s << u"U+1F600×1→?!"_s;
}

void TestBankImport::mapping()
{
    QFETCH(QString, text);
    QFETCH(QString, mapped);
    QFETCH(QString, report);

    TCp1251Text mapping;
    const QString got = mapping.Map(text);
    QCOMPARE(got, mapped);
    QStringList told;
    for (const TMappedCharacter &m : mapping.Mapped())
        told << CodePointName(m.Character) + u"×"_s + QString::number(m.Count) + u"→"_s + m.Replacement
                    + (m.Equivalent ? QString() : u"!"_s);
    QCOMPARE(told.join(u' '), report);
    // Whatever was mapped, the code page holds all of it, with no "?" that was not reported.
    const QByteArray bytes = TCp1251Text::Encode(got);
    QCOMPARE(DecodeWindows1251(bytes), got);
}

void TestBankImport::topicSections_data()
{
    QTest::addColumn<QString>("topic");
    QTest::addColumn<int>("section");
    QTest::newRow("first section") << u"Общие положения"_s << 1;
    QTest::newRow("signs after the special signals") << u"Дорожные знаки"_s << 4;
    QTest::newRow("letter case and blanks") << u"  проезд   ПЕРЕКРЁСТКОВ "_s << 13;
    QTest::newRow("beyond the rules, last") << u"Ответственность водителя"_s << 26;
    QTest::newRow("a leading number") << u"12. Остановка и стоянка (часть)"_s << 12;
    QTest::newRow("a number alone") << u"2 Общие обязанности"_s << 2;
    QTest::newRow("unknown") << u"Разное"_s << 0;
    QTest::newRow("a number inside") << u"Знаки 3.1 и 3.2"_s << 0;
}

void TestBankImport::topicSections()
{
    QFETCH(QString, topic);
    QFETCH(int, section);
    QCOMPARE(TopicSection(topic), section);
}

// Made-up tickets with everything awkward: texts with "<", "&", "]]>" and characters that
// Windows-1251 lacks; six answers with the sixth right, five with the fifth right; topics
// known, numbered and unknown;
// tickets 1, 2 and 10 (in that order, not the order of their names); a PNG with transparency
// under its right folder while the data says "tmp/…"; the "no image" placeholder; a picture
// that is nowhere.
void TestBankImport::madeUpSet()
{
    QTemporaryDir dir;
    const QString src = dir.filePath(u"src"_s), out = dir.filePath(u"out"_s);
    const QString tickets = src + u"/questions/A_B/tickets"_s;
    QVERIFY(TestUtil::WriteFile(tickets + u"/Билет 10.json"_s,
                                Json({Question(u"Третий"_s, {u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5 верно"_s}, 4,
                                               u"Дорожные знаки"_s, u""_s)})));
    QVERIFY(TestUtil::WriteFile(tickets + u"/Билет 2.json"_s,
                                Json({Question(u"Второй"_s, {u"Да"_s, u"Нет"_s}, 1, u"Разное"_s, u"./images/no_image.jpg"_s),
                                      Question(u"Второй-б"_s, {u"Да"_s, u"Нет"_s}, 1, u"1. Общие положения"_s,
                                               u"./tmp/images/A_B/gone.jpg"_s)})));
    QVERIFY(TestUtil::WriteFile(tickets + u"/Билет 1.json"_s,
                                Json({Question(u"  Знак «Стоп» & <разметка> ]]> \u201Fкавычки\u201F за\u0301мок  "_s,
                                               {u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6 & <верно>"_s}, 5, u"Дорожные знаки"_s,
                                               u"./tmp/images/A_B/pic.jpg"_s)})));
    QImage picture(920, 352, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    for (int y = 0; y < 352; ++y)
        for (int x = 0; x < 460; ++x)
            picture.setPixel(x, y, qRgb(200, 30, 30));
    QDir().mkpath(src + u"/images/A_B"_s);
    QVERIFY(QImageWriter(src + u"/images/A_B/pic.jpg"_s, "png").write(picture)); // a PNG named .jpg

    TImportReport report;
    QString error;
    QVERIFY2(ImportWithDemoImages(src, out, report, error), qPrintable(error));

    // Well-formed XML for any XML tool, too.
    QXmlStreamReader xml(DecodeWindows1251(TestUtil::ReadFile(out + u"/examdata.xml"_s)));
    while (!xml.atEnd())
        xml.readNext();
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));

    TExamBank bank;
    bank.LoadExamData(out + u"/examdata.xml"_s);
    QCOMPARE(bank.Questions.size(), 4);
    const TQuestion &first = bank.Questions[0];
    QCOMPARE(first.Text, u"Знак «Стоп» & <разметка> ]] > “кавычки“ замок"_s);
    QCOMPARE(QStringList(first.Answers.begin(), first.Answers.end()),
             (QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"6 & <верно>"_s}));
    QCOMPARE(first.CorrectAnswer, 4);
    // Five answers are all kept, the fifth right.
    const TQuestion &last = bank.Questions[3];
    QCOMPARE(QStringList(last.Answers.begin(), last.Answers.end()), (QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5 верно"_s}));
    QCOMPARE(last.CorrectAnswer, 4);
    QStringList cards, categories;
    for (const TCard &c : bank.Cards)
        cards << c.Name;
    for (const TCategory &c : bank.Categories)
        categories << c.Name;
    QCOMPARE(cards, (QStringList{u"Билет 1"_s, u"Билет 2"_s, u"Билет 10"_s}));
    QCOMPARE(categories, (QStringList{u"1. Общие положения"_s, u"Дорожные знаки"_s, u"Разное"_s}));
    QCOMPARE(bank.Questions[1].CategoryId, 3);
    QCOMPARE(bank.Questions[2].CategoryId, 1);
    QCOMPARE(bank.Questions[3].CardId, 3);

    QCOMPARE(report.Questions, 4);
    QCOMPARE(report.PicturesWritten, 1);
    QCOMPARE(report.PicturesFromOtherFormat, 1);
    QCOMPARE(report.PicturesScaled, 1);
    QCOMPARE(report.NoPicture, 2); // the placeholder and the empty name
    QCOMPARE(report.MissingPictures.size(), 1);
    QCOMPARE(report.MissingPictures[0].Where, u"билет 2, вопрос 2"_s);
    QCOMPARE(report.Changes.size(), 1);
    QVERIFY(report.Changes[0].Message.contains(u"«5»"_s));
    QCOMPARE(report.Characters.size(), 2);
    QCOMPARE(uint(report.Characters[0].Character), 0x201Fu);
    QCOMPARE(report.Characters[0].Count, qint64(2));
    QCOMPARE(report.Characters[1].Replacement, QString());
    const QStringList lines = ImportReportLines(report, TLanguage::Russian);
    QVERIFY2(lines.contains(u"  «‟» (U+201F), 2 раза → «“»"_s), qPrintable(lines.join(u'\n')));
    QVERIFY2(lines.contains(u"  «◌\u0301» (U+0301), 1 раз → убран"_s), qPrintable(lines.join(u'\n')));

    // The picture: a JPEG fitted into the box, its transparent half white.
    QImageReader reader(out + u"/pictures/1.jpg"_s);
    QCOMPARE(reader.format(), QByteArray("jpeg"));
    const QImage written = reader.read();
    QCOMPARE(written.size(), QSize(TBankFolder::PictureBoxWidth, TBankFolder::PictureBoxHeight));
    QVERIFY(qRed(written.pixel(100, 80)) > 180 && qGreen(written.pixel(100, 80)) < 70);
    QVERIFY(qGreen(written.pixel(400, 80)) > 240 && qBlue(written.pixel(400, 80)) > 240);
    QVERIFY(QFileInfo::exists(out + u"/images/warning.png"_s));
    QCOMPARE(QDir(out + u"/pictures"_s).entryList(QDir::Files).size(), 1);
}

void TestBankImport::outputNotEmpty()
{
    QTemporaryDir dir;
    QVERIFY(TestUtil::WriteFile(dir.filePath(u"src/Билет 1.json"_s), Json({Question(u"В"_s, {u"Да"_s}, 0, u"Т"_s, u""_s)})));
    QVERIFY(TestUtil::WriteFile(dir.filePath(u"out/notes.txt"_s), "mine"));
    TImportReport report;
    QString error;
    TImportOptions options;
    options.Source = dir.filePath(u"src"_s);
    options.Output = dir.filePath(u"out"_s);
    QVERIFY(!ImportJson(options, TLanguage::Russian, report, error));
    QVERIFY(error.contains(u"не пустая папка"_s));
    QCOMPARE(QDir(dir.filePath(u"out"_s)).entryList(QDir::Files), QStringList{u"notes.txt"_s});
    QCOMPARE(TestUtil::ReadFile(dir.filePath(u"out/notes.txt"_s)), QByteArray("mine"));
}

void TestBankImport::twoTicketsWithPictures()
{
    const QString root = OpenJsonDir();
    if (root.isEmpty())
        QSKIP("no published set: ../shared/data/open-json/questions/A_B/tickets is missing beside the repository");
    QTemporaryDir dir;
    const QString src = dir.filePath(u"src"_s), out = dir.filePath(u"out"_s);
    for (int t : {1, 2}) {
        QVERIFY(QDir().mkpath(src + u"/questions/A_B/tickets"_s));
        QVERIFY(QFile::copy(TicketFile(root, t), TicketFile(src, t)));
    }
    QVERIFY(QDir().mkpath(src + u"/images/A_B"_s));
    const QDir images(root + u"/images/A_B"_s);
    for (const QString &name : images.entryList(QDir::Files))
        QVERIFY(QFile::copy(images.filePath(name), src + u"/images/A_B/"_s + name));

    TImportReport report;
    QString error;
    QVERIFY2(ImportWithDemoImages(src, out, report, error), qPrintable(error));

    TExamBank bank;
    bank.LoadExamData(out + u"/examdata.xml"_s);
    QVector<TExpected> expected;
    CompareWithTickets(bank, src, 2, expected);
    if (QTest::currentTestFailed())
        return;

    int withPicture = 0, converted = 0;
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const QString written = out + u"/pictures/%1.jpg"_s.arg(i + 1);
        const QByteArray where = "question " + QByteArray::number(i + 1);
        if (expected[i].Image.endsWith(u"no_image.jpg"_s)) {
            QVERIFY2(!QFileInfo::exists(written), where);
            continue;
        }
        ++withPicture;
        const QString source = images.filePath(QFileInfo(expected[i].Image).fileName());
        QImageReader sourceReader(source);
        const QImage original = sourceReader.read();
        if (original.isNull())
            QSKIP("Qt reads no WebP here: install qt6-image-formats-plugins");
        if (!TestUtil::ReadFile(source).startsWith("\xFF\xD8\xFF")) // judged by content: WebP named .jpg
            ++converted;
        QImageReader reader(written);
        QVERIFY2(reader.format() == "jpeg", where);
        const QImage picture = reader.read();
        QVERIFY2(picture.width() <= TBankFolder::PictureBoxWidth && picture.height() <= TBankFolder::PictureBoxHeight, where);
        QVERIFY2(picture.width() == TBankFolder::PictureBoxWidth || picture.height() == TBankFolder::PictureBoxHeight, where);
        const QImage shrunk = original.scaled(picture.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QVERIFY2(qAbs(double(original.width()) / original.height() - double(picture.width()) / picture.height()) < 0.05, where);
        QVERIFY2(!IsBad(shrunk.convertToFormat(QImage::Format_RGB32), picture.convertToFormat(QImage::Format_RGB32)), where);
    }
    QCOMPARE(report.PicturesWritten, withPicture);
    QCOMPARE(report.PicturesFromOtherFormat, converted);
    QCOMPARE(report.NoPicture, int(expected.size()) - withPicture);
    QCOMPARE(report.MissingPictures.size(), 0);

    const TCheckResult check = CheckBank(out, TLanguage::Russian);
    QVERIFY2(check.Findings.isEmpty(), qPrintable(CheckReportLines(check, TLanguage::Russian).join(u'\n')));
    QCOMPARE(check.ExitStatus(), 0);
    QCOMPARE(check.Questions, 40);
    QCOMPARE(check.Pictures, withPicture);
}

void TestBankImport::allTicketsWithoutPictures()
{
    const QString root = OpenJsonDir();
    if (root.isEmpty())
        QSKIP("no published set: ../shared/data/open-json/questions/A_B/tickets is missing beside the repository");
    QTemporaryDir dir;
    const QString out = dir.filePath(u"out"_s);
    TImportReport report;
    QString error;
    TImportOptions options;
    options.Source = root;
    options.Output = out;
    options.Pictures = false;
    QVERIFY2(ImportJson(options, TLanguage::English, report, error), qPrintable(error));
    QCOMPARE(report.Tickets, 40);
    QCOMPARE(report.Questions, 800);
    QCOMPARE(report.PicturesWritten, 0);

    TExamBank bank;
    bank.LoadExamData(out + u"/examdata.xml"_s);
    QVector<TExpected> expected;
    CompareWithTickets(bank, root, 40, expected);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(bank.Categories.size(), 26);

    // Every question with more answers than the screen shows is told, and nothing else was
    // changed; questions of five answers keep them all.
    int beyondShown = 0, five = 0;
    for (int t = 1; t <= 40; ++t)
        for (const QJsonValue &q : ReadTicket(TicketFile(root, t))) {
            beyondShown += q[u"answers"_s].toArray().size() > TBankFolder::ShownAnswers;
            five += q[u"answers"_s].toArray().size() == 5;
        }
    QCOMPARE(report.Changes.size(), beyondShown);
    QVERIFY(five > 0);
    QCOMPARE(std::count_if(bank.Questions.begin(), bank.Questions.end(), [](const TQuestion &q) { return q.Answers.size() == 5; }),
             five);

    // The topics in the order of the rules' sections: the same order as the converted bank
    // beside it, which was made by other means.
    const QString real = TestUtil::RealBankDir();
    if (!real.isEmpty()) {
        TExamBank other;
        other.LoadExamData(real + u"/examdata.xml"_s);
        QCOMPARE(other.Categories.size(), bank.Categories.size());
        for (qsizetype i = 0; i < bank.Categories.size(); ++i)
            QCOMPARE(bank.Categories[i].Name, other.Categories[i].Name);
    }

    const TCheckResult check = CheckBank(out, TLanguage::English);
    QVERIFY2(check.Findings.isEmpty(), qPrintable(CheckReportLines(check, TLanguage::English).join(u'\n')));
    QCOMPARE(check.ExitStatus(), 0);
    QCOMPARE(check.Questions, 800);
    QCOMPARE(check.Cards, 40);
    for (const TCard &card : bank.Cards)
        QCOMPARE(card.QuestionIndexes.size(), 20);
}

QTEST_MAIN(TestBankImport)
#include "tst_bank_import.moc"

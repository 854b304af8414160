// The importer of mavoexam-bank: the character mapping to Windows-1251, the topic order, a
// small made-up set with every awkward case, and the published set beside the repository
// (../shared/data/open-json): tickets 1 and 2 with their pictures, and all 40 tickets without
// pictures. The written bank is read back with the trainer's own reader and compared, question
// by question, with the JSON files read here. Then what bounds and guards the import: its caps,
// links out of the set, images/ and the bank folder nested, the report's lists cut, and the
// tool's exit status and last line, with what a failed write leaves behind.

#include "bank/BankFolder.h"
#include "bank/ExamBank.h"
#include "bank/Windows1251.h"
#include "banktool/BankCheck.h"
#include "banktool/BankUpdate.h"
#include "banktool/Cp1251Text.h"
#include "banktool/JsonImport.h"
#include "core/FileWrite.h"
#include "support/TestUtil.h"
#include "support/TestPlatform.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QSet>
#include <QImageReader>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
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

// A ticket file of `count` questions "Вопрос N" with two answers, the first right, all under
// one topic and without pictures.
QByteArray PlainTicket(int first, int count, const QString &topic = u"Общие положения"_s)
{
    QJsonArray questions;
    for (int i = 0; i < count; ++i)
        questions.append(Question(u"Вопрос %1"_s.arg(first + i), {u"Да"_s, u"Нет"_s}, 0, topic, u"./images/no_image.jpg"_s));
    return QJsonDocument(questions).toJson(QJsonDocument::Compact);
}

// A made-up set that stands at (or just past) one of the importer's caps: `kind` names the cap,
// `n` how much of it the set holds.
bool WriteCapSet(const QString &src, const QString &kind, int n)
{
    const QString tickets = src + u"/questions/A_B/tickets/"_s;
    if (kind == u"answers") { // one question of n answers, the first right, and 19 plain ones
        QStringList answers;
        for (int k = 0; k < n; ++k)
            answers << u"Ответ %1"_s.arg(k + 1);
        QJsonArray questions{Question(u"Много ответов"_s, answers, 0, u"Общие положения"_s, QString())};
        for (const QJsonValue &q : QJsonDocument::fromJson(PlainTicket(2, 19)).array())
            questions.append(q);
        return TestUtil::WriteFile(tickets + u"Билет 1.json"_s, Json(questions));
    }
    if (kind == u"topics" || kind == u"questions") { // n questions, 20 to a ticket, each with a topic of its own or all with one
        for (int first = 0, t = 1; first < n; first += 20, ++t) {
            QJsonArray questions;
            for (int i = first; i < n && i < first + 20; ++i)
                questions.append(Question(u"Вопрос %1"_s.arg(i + 1), {u"Да"_s, u"Нет"_s}, 0,
                                          kind == u"topics" ? u"Тема %1"_s.arg(i + 1) : u"Общие положения"_s, QString()));
            if (!TestUtil::WriteFile(tickets + u"Билет %1.json"_s.arg(t), QJsonDocument(questions).toJson(QJsonDocument::Compact)))
                return false;
        }
        return true;
    }
    if (kind == u"files") { // n ticket files of one question
        for (int t = 1; t <= n; ++t)
            if (!TestUtil::WriteFile(tickets + u"Билет %1.json"_s.arg(t), PlainTicket(t, 1)))
                return false;
        return true;
    }
    if (kind == u"megabytes") { // two tickets of n/2 MB together, mostly blanks
        for (int t = 1; t <= 2; ++t) {
            QByteArray json = PlainTicket(t, 1);
            json.insert(json.size() - 1, QByteArray(qsizetype(n) * 1024 * 1024 / 2 - json.size(), ' '));
            if (!TestUtil::WriteFile(tickets + u"Билет %1.json"_s.arg(t), json))
                return false;
        }
        return true;
    }
    if (kind == u"elements") { // a ticket whose first question carries an unknown array of n zeros
        QByteArray extra = "\"extra\":[0";
        extra.reserve(qsizetype(n) * 2 + 16);
        for (int i = 1; i < n; ++i)
            extra += ",0";
        extra += "],";
        QByteArray json = PlainTicket(1, 20);
        json.insert(2, extra); // after "[{"
        return TestUtil::WriteFile(tickets + u"Билет 1.json"_s, json);
    }
    return false;
}

// A picture that no JPEG encoder packs small: noise of the picture box's size.
QImage NoisePicture()
{
    QImage picture(TBankFolder::PictureBoxWidth, TBankFolder::PictureBoxHeight, QImage::Format_RGB32);
    quint32 seed = 12345;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            picture.setPixel(x, y, seed >> 8);
        }
    return picture;
}

// A set of one ticket of 20 questions; `named` of them name a picture "p<N>.png" under
// images/A_B, of which the first `present` exist.
bool WritePictureSet(const QString &src, int named, int present)
{
    QJsonArray questions;
    for (int i = 0; i < 20; ++i)
        questions.append(Question(u"Вопрос %1"_s.arg(i + 1), {u"Да"_s, u"Нет"_s}, 0, u"Общие положения"_s,
                                  i < named ? u"./tmp/images/A_B/p%1.png"_s.arg(i + 1) : u"./images/no_image.jpg"_s));
    if (!TestUtil::WriteFile(src + u"/questions/A_B/tickets/Билет 1.json"_s, Json(questions)) || !QDir().mkpath(src + u"/images/A_B"_s))
        return false;
    for (int i = 0; i < present; ++i)
        if (!NoisePicture().save(src + u"/images/A_B/p%1.png"_s.arg(i + 1), "png"))
            return false;
    return true;
}

// The last line that a run of the tool printed on that stream.
QString LastLine(const QByteArray &output)
{
    const QStringList lines = QString::fromUtf8(output).split(u'\n', Qt::SkipEmptyParts);
    return lines.isEmpty() ? QString() : lines.last();
}

// Runs mavoexam-bank in `dir` with C.UTF-8 messages; the shell command runs it when given
// ("$0" is the tool, "$@" the arguments).
struct TRun {
    int Status = -1;
    QByteArray Out;
    QByteArray Err;
};
TRun RunTool(const QString &dir, const QStringList &args, const QString &shell = QString())
{
    QProcess tool;
    tool.setWorkingDirectory(dir);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"LC_ALL"_s, u"C.UTF-8"_s);
    tool.setProcessEnvironment(env);
    if (shell.isEmpty())
        tool.start(QStringLiteral(MAVO_BANK_TOOL), args);
    else
        tool.start(u"bash"_s, QStringList{u"-c"_s, shell, QStringLiteral(MAVO_BANK_TOOL)} + args);
    TRun run;
    if (!tool.waitForFinished(300000) || tool.exitStatus() != QProcess::NormalExit)
        return run;
    run.Status = tool.exitCode();
    run.Out = tool.readAllStandardOutput();
    run.Err = tool.readAllStandardError();
    return run;
}

// What a folder holds, its subfolders with "/", sorted.
QStringList Entries(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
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
    void caps_data();
    void caps();
    void links_data();
    void links();
    void imagesIntoItself_data();
    void imagesIntoItself();
    void reportLists_data();
    void reportLists();
    void commandLine_data();
    void commandLine();
    void failedWriteRemoved_data();
    void failedWriteRemoved();
    void update();
    void updateThroughLink_data();
    void updateThroughLink();
    void swapKeepsTheBank_data();
    void swapKeepsTheBank();
    void swapKilled_data();
    void swapKilled();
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

// The caps the importer decides on before any work, each at its limit (taken) and one past it
// (refused with a message that names the cap, nothing written): answers to a question, topics,
// questions, ticket files, the ticket files' size together and the JSON elements in them.
void TestBankImport::caps_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("told"); // what the refusal says; empty: the set is taken

    QTest::newRow("20 answers") << u"answers"_s << 20 << QString();
    QTest::newRow("21 answers") << u"answers"_s << 21 << u"билет 1, вопрос 1: 21 ответ, а импорт берёт вопросы не больше чем с 20 ответами"_s;
    QTest::newRow("1000 topics") << u"topics"_s << 1000 << QString();
    QTest::newRow("1001 topics") << u"topics"_s << 1001 << u"больше 1000 тем"_s;
    QTest::newRow("10000 questions") << u"questions"_s << 10000 << QString();
    QTest::newRow("10001 questions") << u"questions"_s << 10001 << u"больше 10000 вопросов"_s;
    QTest::newRow("1000 ticket files") << u"files"_s << 1000 << QString();
    QTest::newRow("1001 ticket files") << u"files"_s << 1001 << u"больше 1000 файлов билетов"_s;
    QTest::newRow("15 MB of tickets") << u"megabytes"_s << 15 << QString();
    QTest::newRow("17 MB of tickets") << u"megabytes"_s << 17 << u"больше 16 МБ"_s;
    QTest::newRow("900 000 elements") << u"elements"_s << 900000 << QString();
    QTest::newRow("1 100 000 elements") << u"elements"_s << 1100000 << u"больше 1000000 элементов JSON"_s;
}

void TestBankImport::caps()
{
    QFETCH(QString, kind);
    QFETCH(int, n);
    QFETCH(QString, told);

    QTemporaryDir dir;
    const QString src = dir.filePath(u"src"_s), out = dir.filePath(u"out"_s);
    QVERIFY(WriteCapSet(src, kind, n));
    TImportReport report;
    QString error;
    TImportOptions options;
    options.Source = src;
    options.Output = out;
    const bool taken = ImportJson(options, TLanguage::Russian, report, error);
    if (told.isEmpty()) {
        QVERIFY2(taken, qPrintable(error));
        QVERIFY(QFileInfo::exists(out + u"/examdata.xml"_s));
        if (kind == u"answers") { // the fifteen answers beyond five are told in one note
            QCOMPARE(report.Changes.size(), 1);
            QVERIFY2(report.Changes[0].Message.startsWith(u"20 ответов"_s), qPrintable(report.Changes[0].Message));
        }
        if (kind == u"topics")
            QCOMPARE(report.Categories, n);
        if (kind == u"questions")
            QCOMPARE(report.Questions, n);
        if (kind == u"files")
            QCOMPARE(report.Tickets, n);
        return;
    }
    QVERIFY(!taken);
    QVERIFY2(error.contains(told), qPrintable(error));
    QVERIFY2(!QFileInfo::exists(out), "the refused set left an output folder");
}

// Symbolic links inside the set that lead out of it are not followed, like "../" in a picture's
// path: a ticket file or the folder of the tickets refuses the set, a picture counts as not
// found. Links that stay inside the set are followed.
void TestBankImport::links_data()
{
    QTest::addColumn<QString>("link");   // under src
    QTest::addColumn<QString>("target"); // "outside/…" under the temporary folder, else under src
    QTest::addColumn<bool>("taken");
    QTest::addColumn<int>("written");    // pictures written when taken

    QTest::newRow("ticket file leads outside") << u"questions/A_B/tickets/Билет 2.json"_s << u"outside/Билет 2.json"_s << false << 0;
    QTest::newRow("tickets folder leads outside") << u"questions/A_B/tickets"_s << u"outside/tickets"_s << false << 0;
    QTest::newRow("picture leads outside") << u"images/A_B/p1.png"_s << u"outside/p1.png"_s << true << 0;
    QTest::newRow("picture folder leads outside") << u"images/A_B"_s << u"outside/A_B"_s << true << 0;
    QTest::newRow("picture leads inside") << u"images/A_B/p1.png"_s << u"kept/p1.png"_s << true << 1;
}

void TestBankImport::links()
{
    if (!TestPlatform::FileLinks)
        QSKIP(TestPlatform::NoFileLinks);
    QFETCH(QString, link);
    QFETCH(QString, target);
    QFETCH(bool, taken);
    QFETCH(int, written);

    QTemporaryDir dir;
    const QString src = dir.filePath(u"src"_s), out = dir.filePath(u"out"_s);
    // The set as it would be without links: two tickets of 20 questions, the first naming p1.png.
    QVERIFY(WritePictureSet(src, 1, 1));
    QVERIFY(TestUtil::WriteFile(src + u"/questions/A_B/tickets/Билет 2.json"_s, PlainTicket(21, 20)));
    // What the link names is moved to its target, and the link made in its place.
    const QString from = src + u'/' + link;
    const QString to = target.startsWith(u"outside/"_s) ? dir.filePath(target) : src + u'/' + target;
    QVERIFY(QDir().mkpath(QFileInfo(to).absolutePath()));
    QVERIFY(QDir().rename(from, to));
    QVERIFY(QFile::link(to, from));

    TImportReport report;
    QString error;
    const bool ok = ImportWithDemoImages(src, out, report, error);
    QCOMPARE(ok, taken);
    if (!taken) {
        QVERIFY2(error.contains(u"ссылка"_s) && error.contains(QFileInfo(link).fileName()), qPrintable(error));
        QVERIFY(!QFileInfo::exists(out));
        return;
    }
    QCOMPARE(report.PicturesWritten, written);
    QCOMPARE(report.MissingPictures.size(), 1 - written);
    QCOMPARE(QFileInfo::exists(out + u"/pictures/1.jpg"_s), written == 1);
}

// images/ is never copied into itself: the images folder and the bank folder nested one in the
// other (or the same), also through links, are refused before anything is written.
void TestBankImport::imagesIntoItself_data()
{
    QTest::addColumn<QString>("images"); // under the temporary folder
    QTest::addColumn<QString>("out");
    QTest::addColumn<bool>("taken");

    QTest::newRow("images is the bank folder") << u"out"_s << u"out"_s << false;
    QTest::newRow("bank folder inside images") << u"img"_s << u"img/bank"_s << false;
    QTest::newRow("bank folder deep inside images") << u"img"_s << u"img/a/b/bank"_s << false;
    QTest::newRow("bank folder inside images through a link") << u"img"_s << u"imglink/bank"_s << false;
    QTest::newRow("images through a link to the bank folder") << u"outlink"_s << u"out"_s << false;
    QTest::newRow("images beside the bank folder") << u"img"_s << u"out"_s << true;
    QTest::newRow("a name that only begins the same") << u"img"_s << u"img2"_s << true;
}

void TestBankImport::imagesIntoItself()
{
    QFETCH(QString, images);
    QFETCH(QString, out);
    QFETCH(bool, taken);
    if (!TestPlatform::FileLinks && QByteArray(QTest::currentDataTag()).contains("through a link"))
        QSKIP(TestPlatform::NoFileLinks);

    QTemporaryDir dir;
    const QString src = dir.filePath(u"src"_s);
    QVERIFY(TestUtil::WriteFile(src + u"/Билет 1.json"_s, PlainTicket(1, 20)));
    QVERIFY(QDir().mkpath(dir.filePath(u"out"_s))); // an empty bank folder made beforehand
    QVERIFY(TestUtil::WriteFile(dir.filePath(u"img/warning.png"_s), TestUtil::ReadFile(QStringLiteral(MAVO_SOURCE_DIR "/demo/images/warning.png"))));
    QVERIFY(QFile::link(dir.filePath(u"img"_s), dir.filePath(u"imglink"_s)));
    QVERIFY(QFile::link(dir.filePath(u"out"_s), dir.filePath(u"outlink"_s)));

    TImportOptions options;
    options.Source = src;
    options.Output = dir.filePath(out);
    options.ImagesDir = dir.filePath(images);
    TImportReport report;
    QString error;
    const bool ok = ImportJson(options, TLanguage::Russian, report, error);
    QCOMPARE(ok, taken);
    if (taken) {
        QCOMPARE(Entries(dir.filePath(out) + u"/images"_s), QStringList{u"warning.png"_s});
        return;
    }
    QVERIFY2(error.contains(u"сама в себя"_s), qPrintable(error));
    QCOMPARE(Entries(dir.filePath(u"out"_s)), QStringList());
    QCOMPARE(Entries(dir.filePath(u"img"_s)), QStringList{u"warning.png"_s});
}

// Every list of the report stops after ten lines with "… and N more", in the tool's language,
// and a text quoted in a line is cut to a readable length.
void TestBankImport::reportLists_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<bool>("english");
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QString>("more");

    QTest::newRow("pictures not found") << u"missing"_s << false << u"Не найдены рисунки:"_s << u"  … и ещё 20"_s;
    QTest::newRow("unreadable pictures") << u"unreadable"_s << true << u"Unreadable pictures:"_s << u"  … and 20 more"_s;
    QTest::newRow("changes") << u"changes"_s << false << u"Изменено при импорте:"_s << u"  … и ещё 20"_s;
    QTest::newRow("changes in English") << u"changes"_s << true << u"Changed while importing:"_s << u"  … and 20 more"_s;
    QTest::newRow("characters") << u"characters"_s << false << u"Символов, которых нет в Windows-1251, заменено: 30."_s << u"  … и ещё 20"_s;
}

void TestBankImport::reportLists()
{
    QFETCH(QString, list);
    QFETCH(bool, english);
    QFETCH(QString, heading);
    QFETCH(QString, more);

    TImportReport report;
    for (int i = 0; i < 30; ++i) {
        // Each note quotes a text of a megabyte.
        const TImportNote note{u"билет 1, вопрос %1"_s.arg(i + 1), u"текст %1 "_s.arg(i + 1) + QString(1024 * 1024, u'ж')};
        if (list == u"missing")
            report.MissingPictures.append(note);
        else if (list == u"unreadable")
            report.UnreadablePictures.append(note);
        else if (list == u"changes")
            report.Changes.append(note);
        else
            report.Characters.append(TMappedCharacter{char32_t(0x4E00 + i), u"?"_s, false, 1});
    }
    const QStringList lines = ImportReportLines(report, english ? TLanguage::English : TLanguage::Russian);
    const qsizetype at = lines.indexOf(heading);
    QVERIFY2(at >= 0, qPrintable(lines.join(u'\n').left(2000)));
    QVERIFY(at + 11 < lines.size());
    for (qsizetype i = at + 1; i <= at + 10; ++i) {
        QVERIFY2(lines[i].startsWith(u"  "_s) && !lines[i].startsWith(u"  …"_s), qPrintable(lines[i].left(200)));
        QVERIFY2(lines[i].size() <= 300, qPrintable(lines[i].left(200)));
    }
    QCOMPARE(lines[at + 11], more);
    for (const QString &line : lines)
        QVERIFY2(line.size() <= 300, qPrintable(line.left(200)));
}

// The tool's exit status and last line: 0 for a bank written whole with every picture, 1 for a
// bank written without some of the pictures the data names or with errors its check finds, 2
// when nothing is written; a refusal leaves the folders as they were.
void TestBankImport::commandLine_data()
{
    QTest::addColumn<QString>("set");       // "pictures N M": N questions name a picture, M of them exist; "open": the published set; "none"
    QTest::addColumn<QStringList>("args");  // run in the temporary folder; src, out and img are folders there
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("last");      // the last line printed (stdout, or stderr when nothing is written)
    QTest::addColumn<QStringList>("outAfter"); // what out holds afterwards; "-" alone: there is no out

    const QStringList bank{u"examdata.xml"_s, u"images"_s, u"pictures"_s};
    QTest::newRow("every picture") << u"pictures 3 3"_s << QStringList{u"import-json"_s, u"src"_s, u"out"_s} << 0
                                   << u"Итог: банк записан целиком."_s << bank;
    QTest::newRow("pictures missing") << u"pictures 3 1"_s << QStringList{u"import-json"_s, u"src"_s, u"out"_s} << 1
                                      << u"Итог: банк записан, но без 2 из 3 рисунков, названных в данных: 2 не найдены."_s << bank;
    QTest::newRow("pictures missing, in English")
        << u"pictures 3 1"_s << QStringList{u"--english"_s, u"import-json"_s, u"src"_s, u"out"_s} << 1
        << u"Result: the bank is written, but without 2 of the 3 pictures the data names: 2 not found."_s << bank;
    QTest::newRow("pictures left out on purpose") << u"pictures 3 1"_s << QStringList{u"import-json"_s, u"src"_s, u"out"_s, u"--no-pictures"_s}
                                                  << 0 << u"Итог: банк записан целиком, без рисунков (--no-pictures)."_s << bank;
    QTest::newRow("check finds errors") << u"small"_s << QStringList{u"import-json"_s, u"src"_s, u"out"_s} << 1
                                        << u"Итог: банк записан, но проверка нашла в нём ошибок: 2."_s << bank;
    QTest::newRow("no tickets") << u"none"_s << QStringList{u"import-json"_s, u"src"_s, u"out"_s} << 2
                                << u"mavoexam-bank: в «src» нет файлов билетов (*.json или questions/A_B/tickets/*.json)."_s
                                << QStringList{u"-"_s};
    QTest::newRow("images is the bank folder")
        << u"pictures 3 3"_s << QStringList{u"import-json"_s, u"src"_s, u"img"_s, u"--images"_s, u"img"_s} << 2
        << u"mavoexam-bank: папка images «img» и папка банка «img» — одна и та же или одна внутри другой: images/ скопировалась бы сама в себя."_s
        << QStringList{u"-"_s};
    QTest::newRow("published set, pictures of two tickets")
        << u"open"_s << QStringList{u"import-json"_s, u"src"_s, u"out"_s} << 1
        << u"Итог: банк записан, но без 518 из 548 рисунков, названных в данных: 518 не найдены."_s << bank;
}

void TestBankImport::commandLine()
{
    QFETCH(QString, set);
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, last);
    QFETCH(QStringList, outAfter);

    QTemporaryDir dir;
    const QString src = dir.filePath(u"src"_s);
    QVERIFY(QDir().mkpath(dir.filePath(u"img"_s)));
    if (set.startsWith(u"pictures "_s))
        QVERIFY(WritePictureSet(src, set.section(u' ', 1, 1).toInt(), set.section(u' ', 2, 2).toInt()));
    else if (set == u"small")
        QVERIFY(TestUtil::WriteFile(src + u"/Билет 1.json"_s, PlainTicket(1, 1)));
    else if (set == u"open") {
        const QString root = OpenJsonDir();
        if (root.isEmpty())
            QSKIP("no published set: ../shared/data/open-json/questions/A_B/tickets is missing beside the repository");
        if (!TestPlatform::FileLinks)
            QSKIP(TestPlatform::NoFileLinks);
        QVERIFY(QFile::link(root, src));
    } else
        QVERIFY(QDir().mkpath(src));

    const TRun run = RunTool(dir.path(), args);
    QCOMPARE(run.Status, status);
    const QString got = LastLine(status == 2 ? run.Err : run.Out);
    QVERIFY2(got == last, qPrintable(u"last line: "_s + got + u"\nstdout:\n"_s + QString::fromUtf8(run.Out.right(3000))
                                     + u"\nstderr:\n"_s + QString::fromUtf8(run.Err.right(3000))));
    if (outAfter == QStringList{u"-"_s})
        QVERIFY(!QFileInfo::exists(dir.filePath(u"out"_s)));
    else
        QCOMPARE(Entries(dir.filePath(u"out"_s)), outAfter);
    QCOMPARE(Entries(dir.filePath(u"img"_s)), QStringList());
}

// A failure after the first file is written (here a file-size limit on the process, as a full
// disk would be) removes what the import wrote, and only that: a bank folder it made goes with
// the folders made for it, one that was there before stays, empty as it was, and the last line
// says which.
void TestBankImport::failedWriteRemoved_data()
{
    QTest::addColumn<QString>("out");
    QTest::addColumn<bool>("existed");
    QTest::addColumn<QString>("last");

    QTest::newRow("a new folder") << u"out"_s << false << u"Банк не записан: папка «out», начатая импортом, удалена."_s;
    QTest::newRow("new folders in a new folder") << u"a/b/out"_s << false
                                                << u"Банк не записан: папка «a/b/out», начатая импортом, удалена."_s;
    QTest::newRow("an empty folder made before") << u"out"_s << true
                                                << u"Банк не записан: записанное удалено, папка «out» пуста, как была до импорта."_s;
}

void TestBankImport::failedWriteRemoved()
{
    if (!TestPlatform::FileSizeLimit)
        QSKIP(TestPlatform::NoFileSizeLimit);
    QFETCH(QString, out);
    QFETCH(bool, existed);
    QFETCH(QString, last);

    QTemporaryDir dir;
    const QString src = dir.filePath(u"src"_s);
    QVERIFY(WritePictureSet(src, 1, 1));
    if (existed)
        QVERIFY(QDir().mkpath(dir.filePath(out)));
    const QStringList before = Entries(dir.path());

    // 16 KB a file: examdata.xml of one ticket fits, the noise picture's JPEG does not.
    const TRun run = RunTool(dir.path(), {u"import-json"_s, u"src"_s, out}, u"ulimit -f 16 && trap '' XFSZ && exec \"$0\" \"$@\""_s);
    QCOMPARE(run.Status, 2);
    QVERIFY2(run.Err.contains("рисунок"), run.Err.constData());
    QVERIFY2(LastLine(run.Err) == last, run.Err.constData());
    QCOMPARE(Entries(dir.path()), before);
    if (existed)
        QCOMPARE(Entries(dir.filePath(out)), QStringList());
}

namespace {

// One ticket file of a release: `count` questions "Вопрос <ticket>.<n>" (text[n] instead where
// given), with the picture "t<ticket>q<n>.png" for the places in `pictures`, its pixels mirrored
// for those in `mirrored`.
bool WriteTicket(const QString &src, int ticket, int count, const QHash<int, QString> &text = {},
                 const QSet<int> &pictures = {}, const QSet<int> &mirrored = {})
{
    QJsonArray questions;
    for (int n = 1; n <= count; ++n) {
        const QString picture = u"t%1q%2.png"_s.arg(ticket).arg(n);
        questions.append(Question(text.value(n, u"Вопрос %1.%2"_s.arg(ticket).arg(n)), {u"Да"_s, u"Нет"_s}, 0,
                                  u"Общие положения"_s,
                                  pictures.contains(n) ? u"./images/A_B/"_s + picture : u"./images/no_image.jpg"_s));
        if (pictures.contains(n)) {
            const QImage noise = NoisePicture();
            if (!QDir().mkpath(src + u"/images/A_B"_s) ||
                !(mirrored.contains(n) ? noise.mirrored(true, false) : noise).save(src + u"/images/A_B/"_s + picture, "png"))
                return false;
        }
    }
    return TestUtil::WriteFile(src + u"/questions/A_B/tickets/Билет %1.json"_s.arg(ticket), Json(questions));
}

} // namespace

// A new release of the set brought into an existing bank: what changed is told by ticket and
// place, the new bank takes the old one's place, and nothing is left beside it; a release that
// does not check clean leaves the old bank as it was.
void TestBankImport::update()
{
    QTemporaryDir dir;
    QVERIFY(QDir().mkpath(dir.filePath(u"img"_s)));
    const QString first = dir.filePath(u"first"_s), second = dir.filePath(u"second"_s), broken = dir.filePath(u"broken"_s);
    QVERIFY(WriteTicket(first, 1, 20, {}, {2, 3}));
    QVERIFY(WriteTicket(first, 2, 21));
    // The second release: a text changed, a picture changed, a question added to ticket 1, the
    // last one of ticket 2 removed.
    QVERIFY(WriteTicket(second, 1, 21, {{2, u"Вопрос 1.2 в новой редакции"_s}}, {2, 3}, {3}));
    QVERIFY(WriteTicket(second, 2, 20));
    QVERIFY(WriteTicket(broken, 1, 5));

    const QStringList images{u"--images"_s, u"img"_s};
    QCOMPARE(RunTool(dir.path(), QStringList{u"import-json"_s, u"first"_s, u"out"_s} + images).Status, 0);
    const QByteArray before = TestUtil::ReadFile(dir.filePath(u"out/examdata.xml"_s));

    const TRun run = RunTool(dir.path(), QStringList{u"import-json"_s, u"second"_s, u"out"_s, u"--update"_s} + images);
    const QString out = QString::fromUtf8(run.Out);
    QVERIFY2(run.Status == 0, qPrintable(out + QString::fromUtf8(run.Err)));
    for (const QString &line : {u"Изменения: добавлено 1, убрано 1, изменён текст у 1, рисунок у 1; без изменений 38."_s,
                                u"  билет 1, вопрос 2: изменён текст"_s, u"  билет 1, вопрос 3: изменён рисунок"_s,
                                u"  билет 1, вопрос 21: добавлен"_s, u"  билет 2, вопрос 21: убран"_s})
        QVERIFY2(out.split(u'\n').contains(line), qPrintable(line + u"\n---\n"_s + out));
    QVERIFY(out.contains(u"(3) остаются за прежними версиями"_s));
    QCOMPARE(LastLine(run.Out), u"Банк в «out» обновлён."_s);
    QVERIFY(TestUtil::ReadFile(dir.filePath(u"out/examdata.xml"_s)) != before);
    QVERIFY(TestUtil::ReadFile(dir.filePath(u"out/examdata.xml"_s)).contains(TestUtil::Cp1251(u"в новой редакции"_s)));
    QStringList left = QDir(dir.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QCOMPARE(left, (QStringList{u"broken"_s, u"first"_s, u"img"_s, u"out"_s, u"second"_s}));

    // A release that does not check clean (a ticket of 5 questions): the bank stays as it was.
    const QByteArray updated = TestUtil::ReadFile(dir.filePath(u"out/examdata.xml"_s));
    const TRun refused = RunTool(dir.path(), QStringList{u"import-json"_s, u"broken"_s, u"out"_s, u"--update"_s} + images);
    QCOMPARE(refused.Status, 1);
    QCOMPARE(LastLine(refused.Out), u"Банк в «out» не обновлён: новый выпуск проверен не чисто; он удалён."_s);
    QCOMPARE(TestUtil::ReadFile(dir.filePath(u"out/examdata.xml"_s)), updated);
    left = QDir(dir.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QCOMPARE(left, (QStringList{u"broken"_s, u"first"_s, u"img"_s, u"out"_s, u"second"_s}));

    // No bank to update.
    QCOMPARE(RunTool(dir.path(), QStringList{u"import-json"_s, u"second"_s, u"img"_s, u"--update"_s} + images).Status, 2);
}

namespace {

// Two releases of a small set beside each other in dir: first/ and second/ (a text changed in
// ticket 1), with an empty img/.
bool TwoReleases(const QString &dir)
{
    return QDir().mkpath(dir + u"/img"_s) && WriteTicket(dir + u"/first"_s, 1, 20) && WriteTicket(dir + u"/first"_s, 2, 20) &&
           WriteTicket(dir + u"/second"_s, 1, 20, {{2, u"Вопрос 1.2 в новой редакции"_s}}) &&
           WriteTicket(dir + u"/second"_s, 2, 20);
}

bool IsNewRelease(const QString &bank)
{
    return TestUtil::ReadFile(bank + u"/examdata.xml"_s).contains(TestUtil::Cp1251(u"в новой редакции"_s));
}

// Whether the system here swaps two folders in one step.
bool ExchangeWorks(const QString &dir)
{
    const QString a = dir + u"/probe-a"_s, b = dir + u"/probe-b"_s;
    bool supported = false;
    QString error;
    const bool done = QDir().mkpath(a) && QDir().mkpath(b) && ExchangePaths(a, b, supported, error);
    QDir(a).removeRecursively();
    QDir(b).removeRecursively();
    return done;
}

} // namespace

// A bank folder named by a link (as a school keeps one bank under /srv and links to it): the
// update replaces the bank in the folder the link names, the link stays and names it, and
// nothing is left beside either.
void TestBankImport::updateThroughLink_data()
{
    QTest::addColumn<QString>("named");
    QTest::addColumn<bool>("twoLinks");
    QTest::newRow("link") << u"out"_s << false;
    QTest::newRow("link with a slash") << u"out/"_s << false;
    QTest::newRow("link to a link") << u"out"_s << true;
}

void TestBankImport::updateThroughLink()
{
    if (!TestPlatform::FileLinks)
        QSKIP(TestPlatform::NoFileLinks);
    QFETCH(QString, named);
    QFETCH(bool, twoLinks);
    QTemporaryDir dir;
    QVERIFY(TwoReleases(dir.path()));
    QVERIFY(QDir().mkpath(dir.filePath(u"srv"_s)));
    const QStringList images{u"--images"_s, u"img"_s};
    QCOMPARE(RunTool(dir.path(), QStringList{u"import-json"_s, u"first"_s, u"srv/bank"_s} + images).Status, 0);
    const QByteArray before = TestUtil::ReadFile(dir.filePath(u"srv/bank/examdata.xml"_s));
    QVERIFY(!before.isEmpty());
    if (twoLinks) {
        QVERIFY(QFile::link(u"srv/bank"_s, dir.filePath(u"hop"_s)));
        QVERIFY(QFile::link(u"hop"_s, dir.filePath(u"out"_s)));
    } else {
        QVERIFY(QFile::link(u"srv/bank"_s, dir.filePath(u"out"_s)));
    }
    const QStringList top = Entries(dir.path());

    const TRun run = RunTool(dir.path(), QStringList{u"import-json"_s, u"second"_s, named, u"--update"_s} + images);
    QVERIFY2(run.Status == 0, (run.Out + run.Err).constData());
    QVERIFY(QFileInfo(dir.filePath(u"out"_s)).isSymLink());
    QCOMPARE(QFileInfo(dir.filePath(u"out"_s)).canonicalFilePath(), QFileInfo(dir.filePath(u"srv/bank"_s)).canonicalFilePath());
    QVERIFY(IsNewRelease(dir.filePath(u"srv/bank"_s)));
    QVERIFY(TestUtil::ReadFile(dir.filePath(u"srv/bank/examdata.xml"_s)) != before);
    QCOMPARE(Entries(dir.filePath(u"srv/bank"_s)), (QStringList{u"examdata.xml"_s, u"images"_s, u"pictures"_s}));
    QCOMPARE(Entries(dir.filePath(u"srv"_s)), QStringList{u"bank"_s});
    QCOMPARE(Entries(dir.path()), top);
}

// Each step of the swap, looked at as it is taken: where the system swaps in one step, the
// bank's name holds a whole bank, the old or the new, at every step; with two renames the name
// is free between them, and RecoverSwap puts the old bank back.
void TestBankImport::swapKeepsTheBank_data()
{
    QTest::addColumn<bool>("exchange");
    QTest::addColumn<QStringList>("seen"); // the bank's name after each step: old, new or none
    QTest::newRow("one step") << true << QStringList{u"Exchanged new"_s, u"OldRemoved new"_s};
    QTest::newRow("two renames") << false << QStringList{u"MovedAside none"_s, u"MovedIn new"_s, u"OldRemoved new"_s};
}

void TestBankImport::swapKeepsTheBank()
{
    QFETCH(bool, exchange);
    QFETCH(QStringList, seen);
    QTemporaryDir dir;
    if (exchange && !ExchangeWorks(dir.path()))
        QSKIP("this file system does not swap folders in one step (RENAME_EXCHANGE)");
    const QString bank = dir.filePath(u"bank"_s), fresh = dir.filePath(u"bank.update-1"_s);
    QVERIFY(QDir().mkpath(bank + u"/pictures"_s) && QDir().mkpath(fresh + u"/pictures"_s));
    QVERIFY(TestUtil::WriteFile(bank + u"/examdata.xml"_s, "old"));
    QVERIFY(TestUtil::WriteFile(bank + u"/pictures/1.jpg"_s, "old picture"));
    QVERIFY(TestUtil::WriteFile(fresh + u"/examdata.xml"_s, "new"));
    const auto state = [&] {
        if (!QFileInfo(bank).isDir())
            return u"none"_s;
        return QString::fromLatin1(TestUtil::ReadFile(bank + u"/examdata.xml"_s));
    };
    static const QMap<TSwapStep, QString> names{{TSwapStep::Exchanged, u"Exchanged"_s},
                                                 {TSwapStep::MovedAside, u"MovedAside"_s},
                                                 {TSwapStep::MovedIn, u"MovedIn"_s},
                                                 {TSwapStep::OldRemoved, u"OldRemoved"_s}};
    QStringList steps;
    QString restored;
    TSwapSeam seam;
    seam.Exchange = exchange;
    seam.After = [&](TSwapStep step) {
        steps << names.value(step) + u' ' + state();
        if (step == TSwapStep::MovedAside) {
            // Were the program stopped here, the next update would find the old bank aside.
            QVERIFY(RecoverSwap(bank, restored));
            QCOMPARE(state(), u"old"_s);
            QVERIFY(QDir().rename(bank, restored));
        }
    };
    QString error;
    QVERIFY2(SwapIn(fresh, bank, error, seam), qPrintable(error));
    QCOMPARE(steps, seen);
    QCOMPARE(Entries(dir.path()), QStringList{u"bank"_s});
    QCOMPARE(Entries(bank), (QStringList{u"examdata.xml"_s, u"pictures"_s}));
    QVERIFY(!QFile::exists(bank + u"/pictures/1.jpg"_s));
    QVERIFY(!RecoverSwap(bank, restored)); // nothing to put right
}

// The tool killed in the middle of the swap (SIGKILL, as kill -9 or a power cut): a bank by the
// bank's name, whole, at every step where the system swaps in one step; with two renames the
// next update finds the old bank aside, puts it back and updates it.
void TestBankImport::swapKilled_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("step");
    QTest::addColumn<QString>("left"); // the bank's name after the kill: old, new or none
    QTest::addColumn<bool>("link");    // the bank is named by a link to its folder
    QTest::newRow("one step, killed after it") << u"exchange"_s << u"exchanged"_s << u"new"_s << false;
    QTest::newRow("one step, killed after the old one is removed") << u"exchange"_s << u"removed"_s << u"new"_s << false;
    QTest::newRow("two renames, killed between them") << u"renames"_s << u"aside"_s << u"none"_s << false;
    QTest::newRow("two renames, killed after both") << u"renames"_s << u"in"_s << u"new"_s << false;
    QTest::newRow("one step through a link") << u"exchange"_s << u"exchanged"_s << u"new"_s << true;
    QTest::newRow("two renames through a link, killed between them") << u"renames"_s << u"aside"_s << u"none"_s << true;
}

void TestBankImport::swapKilled()
{
    QFETCH(QString, mode);
    QFETCH(QString, step);
    QFETCH(QString, left);
    QFETCH(bool, link);
    QTemporaryDir dir;
    if (mode == u"exchange"_s && !ExchangeWorks(dir.path()))
        QSKIP("this file system does not swap folders in one step (RENAME_EXCHANGE)");
    if (link && !TestPlatform::FileLinks)
        QSKIP(TestPlatform::NoFileLinks);
    QVERIFY(TwoReleases(dir.path()));
    const QStringList images{u"--images"_s, u"img"_s};
    const QString folder = link ? u"srv/bank"_s : u"bank"_s;
    QCOMPARE(RunTool(dir.path(), QStringList{u"import-json"_s, u"first"_s, folder} + images).Status, 0);
    QCOMPARE(RunTool(dir.path(), QStringList{u"import-json"_s, u"second"_s, folder + u".update-12345678"_s} + images).Status, 0);
    if (link)
        QVERIFY(QFile::link(folder, dir.filePath(u"bank"_s)));
    const QString bank = dir.filePath(folder);

    QProcess worker;
    worker.start(QStringLiteral(MAVO_BANK_SWAP_WORKER), {bank + u".update-12345678"_s, bank, step, mode});
    QVERIFY(worker.waitForFinished(60000));
    // Killed at the step: by its signal, or where there is none with the status a kill gives.
    if constexpr (TestPlatform::Windows)
        QCOMPARE(worker.exitCode(), TestPlatform::KilledExitCode);
    else
        QCOMPARE(worker.exitStatus(), QProcess::CrashExit);
    const QString seen = !QFileInfo(bank).isDir() ? u"none"_s : IsNewRelease(bank) ? u"new"_s : u"old"_s;
    QCOMPARE(seen, left);
    if (seen != u"none"_s)
        QCOMPARE(Entries(bank), (QStringList{u"examdata.xml"_s, u"images"_s, u"pictures"_s}));

    // The next update puts right what the kill left and brings the bank up to the release.
    const TRun run = RunTool(dir.path(), QStringList{u"import-json"_s, u"second"_s, u"bank"_s, u"--update"_s} + images);
    QVERIFY2(run.Status == 0, (run.Out + run.Err).constData());
    QCOMPARE(QString::fromUtf8(run.Out).contains(u"Прежнее обновление банка «bank» было прервано; банк возвращён на место"_s),
             left == u"none"_s);
    QVERIFY(IsNewRelease(bank));
    QCOMPARE(QFileInfo(dir.filePath(u"bank"_s)).isSymLink(), link);
}

QTEST_MAIN(TestBankImport)
#include "tst_bank_import.moc"

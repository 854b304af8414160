// The bundled demo bank (demo/examdata.xml) and its pictures (demo/pictures/<Id>.jpg).
//
// The bank is read here with a general XML parser, independently of the program's reader,
// and checked against the rules the program relies on without checking them itself: ids in
// file order, category and card numbers in range, one marked answer, answers before the
// comment, the writing rules of the file, and enough questions for both test modes. The last
// test then loads the same file with the program's own reader and compares the results.

#include "bank/ExamBank.h"
#include "bank/Windows1251.h"
#include "core/Errors.h"
#include "support/TestUtil.h"

#include <QDir>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <QtTest>

#include <algorithm>

namespace {

QString DemoDir()
{
    return QStringLiteral(MAVO_SOURCE_DIR "/demo");
}
QString BankPath()
{
    return DemoDir() + QStringLiteral("/examdata.xml");
}
QString PicturesDir()
{
    return DemoDir() + QStringLiteral("/pictures");
}

// Size of the box in which the testing screen shows a question picture.
constexpr int kPictureWidth = 460;
constexpr int kPictureHeight = 176;

// What a mode needs: an exam takes one whole card, a knowledge check draws 20 questions.
constexpr int kQuestionsPerCard = 20;
constexpr int kMinCards = 3;
constexpr int kMinCategories = 6;
constexpr int kMinQuestionsPerCategory = 3;
constexpr int kMinPictures = 8;

struct Group {
    QString id;
    QString name;
};

struct Question {
    QString id, cat, card;       // attributes as written
    QString text;                // character data before the first child
    QStringList answers;
    QStringList correct;         // the `correct` attribute of each answer, empty when absent
    QStringList comments;
    QStringList children;        // element names of all children, in order
};

struct Bank {
    int questionLists = 0, categoryLists = 0, cardLists = 0;
    QVector<Group> categories, cards;
    QVector<Question> questions;
    QStringList strayChildren;   // children of a list that are not of the list's kind
    QString error;
};

// By the platform's decoder where Qt has one (ICU); else (Qt for Windows) by the program's own
// table, which tst_bank_decoder holds to ICU's, with 0x98, the one byte the code page leaves
// undefined, as the error.
QString Decode(const QByteArray &bytes, bool *ok = nullptr)
{
    QStringDecoder decoder("windows-1251");
    if (!decoder.isValid()) {
        if (ok)
            *ok = !bytes.contains(char(0x98));
        return DecodeWindows1251(bytes);
    }
    const QString text = decoder(bytes);
    if (ok)
        *ok = !decoder.hasError();
    return text;
}

void ReadGroups(QXmlStreamReader &r, QLatin1String kind, QVector<Group> &into, QStringList &stray)
{
    while (r.readNextStartElement()) {
        if (r.name() == kind) {
            const QString id = r.attributes().value(QLatin1String("id")).toString();
            into.append({id, r.readElementText(QXmlStreamReader::IncludeChildElements).trimmed()});
        } else {
            stray << r.name().toString();
            r.skipCurrentElement();
        }
    }
}

Question ReadQuestion(QXmlStreamReader &r)
{
    Question q;
    const QXmlStreamAttributes a = r.attributes();
    q.id = a.value(QLatin1String("id")).toString();
    q.cat = a.value(QLatin1String("cat")).toString();
    q.card = a.value(QLatin1String("card")).toString();
    bool inText = true;
    while (!r.atEnd()) {
        switch (r.readNext()) {
        case QXmlStreamReader::Characters:
            if (inText)
                q.text += r.text();
            break;
        case QXmlStreamReader::StartElement: {
            inText = false;
            const QString name = r.name().toString();
            q.children << name;
            if (name == QLatin1String("ANSWER")) {
                q.correct << r.attributes().value(QLatin1String("correct")).toString();
                q.answers << r.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
            } else if (name == QLatin1String("COMMENT")) {
                q.comments << r.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
            } else {
                r.skipCurrentElement();
            }
            break;
        }
        case QXmlStreamReader::EndElement:
            q.text = q.text.trimmed();
            return q;
        default:
            break;
        }
    }
    return q;
}

Bank ParseBank(const QByteArray &bytes)
{
    Bank bank;
    QXmlStreamReader r(Decode(bytes));
    if (r.readNextStartElement()) {
        while (r.readNextStartElement()) {
            if (r.name() == QLatin1String("CATEGORIESLIST")) {
                ++bank.categoryLists;
                ReadGroups(r, QLatin1String("CATEGORY"), bank.categories, bank.strayChildren);
            } else if (r.name() == QLatin1String("CARDSLIST")) {
                ++bank.cardLists;
                ReadGroups(r, QLatin1String("CARD"), bank.cards, bank.strayChildren);
            } else if (r.name() == QLatin1String("QUESTIONSLIST")) {
                ++bank.questionLists;
                while (r.readNextStartElement()) {
                    if (r.name() == QLatin1String("QUESTION")) {
                        bank.questions.append(ReadQuestion(r));
                    } else {
                        bank.strayChildren << r.name().toString();
                        r.skipCurrentElement();
                    }
                }
            } else {
                r.skipCurrentElement();
            }
        }
    }
    if (r.hasError())
        bank.error = QStringLiteral("line %1: %2").arg(r.lineNumber()).arg(r.errorString());
    return bank;
}

const Bank &Demo()
{
    static const Bank bank = ParseBank(TestUtil::ReadFile(BankPath()));
    return bank;
}

int Number(const QString &attribute)
{
    bool ok = false;
    const int n = attribute.toInt(&ok);
    return ok ? n : -1;
}

// Ids of the questions that have a picture file, and the file names that do not name one.
QSet<int> PictureIds(QStringList *others = nullptr)
{
    QSet<int> ids;
    static const QRegularExpression name(QStringLiteral("^([1-9][0-9]*)\\.jpg$"));
    const QStringList files = QDir(PicturesDir()).entryList(QDir::Files | QDir::Hidden);
    for (const QString &file : files) {
        const QRegularExpressionMatch m = name.match(file);
        if (m.hasMatch())
            ids.insert(m.captured(1).toInt());
        else if (others)
            *others << file;
    }
    return ids;
}

} // namespace

class TestDemoBank : public QObject {
    Q_OBJECT
private slots:
    void fileIsWindows1251();
    void writingRules();
    void listsAndNumbering();
    void question_data();
    void question();
    void enoughForBothModes();
    void picturesBelongToQuestions();
    void picture_data();
    void picture();
    void questionsAboutAPictureHaveOne();
    void programReaderAgrees();
};

void TestDemoBank::fileIsWindows1251()
{
    const QByteArray bytes = TestUtil::ReadFile(BankPath());
    QVERIFY2(!bytes.isEmpty(), qPrintable(BankPath()));
    QVERIFY2(!bytes.startsWith("\xEF\xBB\xBF"), "the file starts with a UTF-8 byte order mark");

    bool ok = false;
    const QString text = Decode(bytes, &ok);
    QVERIFY2(ok && !text.contains(QChar::ReplacementCharacter), "bytes that Windows-1251 does not define");
    QCOMPARE(TestUtil::Cp1251(text), bytes);

    // Russian text saved as UTF-8 by mistake would still decode as Windows-1251 (into
    // nonsense); real Windows-1251 Cyrillic is not valid UTF-8.
    QVERIFY2(QString::fromUtf8(bytes).contains(QChar::ReplacementCharacter),
             "the file reads as valid UTF-8: it was not converted to Windows-1251");
    QVERIFY(text.contains(QStringLiteral("Дорожные знаки")));

    if (text.startsWith(QLatin1String("<?xml"))) {
        const QString declaration = text.left(text.indexOf(QLatin1String("?>")));
        QVERIFY2(declaration.contains(QLatin1String("encoding=\"windows-1251\"")), qPrintable(declaration));
    }
    QVERIFY2(Demo().error.isEmpty(), qPrintable(Demo().error));
}

// The writing rules keep the file readable by the program's strict reader, and keep the
// program and a general parser reading the same texts.
void TestDemoBank::writingRules()
{
    const QString text = Decode(TestUtil::ReadFile(BankPath()));

    // Entities are decoded by general parsers but kept as written in the program's texts.
    QVERIFY2(!text.contains(u'&'), "entity references in the bank");
    QVERIFY2(!text.contains(QLatin1String("<!DOCTYPE")), "a document type declaration");
    QVERIFY2(text.lastIndexOf(QLatin1String("<?")) <= 0, "a processing instruction after the start");
    static const QRegularExpression twoComments(QStringLiteral("-->\\s*<!--"));
    QVERIFY2(!text.contains(twoComments), "two comments in a row");

    // Every start tag: the name, then attributes each after a single blank, values in double
    // quotes without ">", and only the attributes the element has.
    const QHash<QString, QStringList> allowed = {
        {QStringLiteral("QUESTION"), {QStringLiteral("id"), QStringLiteral("cat"), QStringLiteral("card")}},
        {QStringLiteral("ANSWER"), {QStringLiteral("correct")}},
        {QStringLiteral("CATEGORY"), {QStringLiteral("id")}},
        {QStringLiteral("CARD"), {QStringLiteral("id")}},
    };
    static const QRegularExpression tag(QStringLiteral("<([A-Za-z][A-Za-z0-9_]*)([^>]*)>"));
    static const QRegularExpression attributes(QStringLiteral("^(?: [a-z]+=\"[^\"<>]*\")*/?$"));
    static const QRegularExpression attribute(QStringLiteral(" ([a-z]+)=\"([^\"]*)\""));
    int tags = 0;
    for (auto it = tag.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString name = m.captured(1), rest = m.captured(2);
        ++tags;
        QVERIFY2(name == name.toUpper(), qPrintable(m.captured()));
        QVERIFY2(attributes.match(rest).hasMatch(), qPrintable(QStringLiteral("badly written tag: ") + m.captured()));
        QStringList seen;
        for (auto a = attribute.globalMatch(rest); a.hasNext();) {
            const QString attr = a.next().captured(1);
            QVERIFY2(allowed.value(name).contains(attr), qPrintable(QStringLiteral("unexpected attribute: ") + m.captured()));
            QVERIFY2(!seen.contains(attr), qPrintable(QStringLiteral("repeated attribute: ") + m.captured()));
            seen << attr;
        }
        // The numbers a question, category or card is found by are never left out.
        if (name != QLatin1String("ANSWER")) {
            QStringList required = allowed.value(name);
            seen.sort();
            required.sort();
            QVERIFY2(seen == required, qPrintable(QStringLiteral("missing attribute: ") + m.captured()));
        }
    }
    QVERIFY(tags > 100);
}

void TestDemoBank::listsAndNumbering()
{
    const Bank &bank = Demo();
    QCOMPARE(bank.questionLists, 1);
    QCOMPARE(bank.categoryLists, 1);
    QCOMPARE(bank.cardLists, 1);
    QVERIFY2(bank.strayChildren.isEmpty(), qPrintable(bank.strayChildren.join(u' ')));

    const auto checkGroups = [](const QVector<Group> &groups, const char *what) {
        QSet<QString> names;
        for (int i = 0; i < groups.size(); ++i) {
            const QString where = QStringLiteral("%1 %2").arg(QLatin1String(what)).arg(i + 1);
            if (groups[i].id != QString::number(i + 1))
                return where + QStringLiteral(": id \"") + groups[i].id + u'"';
            if (groups[i].name.isEmpty())
                return where + QStringLiteral(": no name");
            if (names.contains(groups[i].name))
                return where + QStringLiteral(": a second ") + groups[i].name;
            names.insert(groups[i].name);
        }
        return QString();
    };
    QString fault = checkGroups(bank.categories, "category");
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    fault = checkGroups(bank.cards, "card");
    QVERIFY2(fault.isEmpty(), qPrintable(fault));

    for (int i = 0; i < bank.questions.size(); ++i) {
        const Question &q = bank.questions[i];
        const QString where = QStringLiteral("question at position %1").arg(i);
        QVERIFY2(q.id == QString::number(i + 1), qPrintable(where + QStringLiteral(": id ") + q.id));
        const int cat = Number(q.cat), card = Number(q.card);
        QVERIFY2(cat >= 1 && cat <= bank.categories.size(), qPrintable(where + QStringLiteral(": cat ") + q.cat));
        QVERIFY2(card >= 1 && card <= bank.cards.size(), qPrintable(where + QStringLiteral(": card ") + q.card));
    }
}

void TestDemoBank::question_data()
{
    QTest::addColumn<int>("position");
    for (int i = 0; i < Demo().questions.size(); ++i)
        QTest::addRow("question %d", i + 1) << i;
}

void TestDemoBank::question()
{
    QFETCH(int, position);
    const Question &q = Demo().questions.at(position);

    QVERIFY(!q.text.isEmpty());
    QVERIFY2(q.answers.size() >= 2 && q.answers.size() <= 4, qPrintable(QString::number(q.answers.size())));
    QVERIFY2(!q.answers.contains(QString()), "an empty answer");
    QCOMPARE(QSet<QString>(q.answers.begin(), q.answers.end()).size(), q.answers.size());

    // Exactly one answer marked, and marked the way every reader understands.
    QCOMPARE(q.correct.count(QStringLiteral("YES")), 1);
    QCOMPARE(q.correct.count(QString()), q.answers.size() - 1);

    QCOMPARE(q.comments.size(), 1);
    QVERIFY(!q.comments.first().isEmpty());
    QVERIFY(q.comments.first() != q.answers.at(q.correct.indexOf(QStringLiteral("YES"))));

    // The answers come first: their positions in the file are their positions on screen.
    QStringList expected(q.answers.size(), QStringLiteral("ANSWER"));
    expected << QStringLiteral("COMMENT");
    QCOMPARE(q.children, expected);
}

void TestDemoBank::enoughForBothModes()
{
    const Bank &bank = Demo();
    QHash<int, int> perCard, perCategory;
    QHash<int, int> correctAt;
    for (const Question &q : bank.questions) {
        ++perCard[Number(q.card)];
        ++perCategory[Number(q.cat)];
        ++correctAt[int(q.correct.indexOf(QStringLiteral("YES")))];
    }

    QVERIFY2(bank.cards.size() >= kMinCards, qPrintable(QString::number(bank.cards.size())));
    for (int card = 1; card <= bank.cards.size(); ++card)
        QVERIFY2(perCard.value(card) == kQuestionsPerCard,
                 qPrintable(QStringLiteral("card %1 has %2 questions").arg(card).arg(perCard.value(card))));

    QVERIFY2(bank.categories.size() >= kMinCategories, qPrintable(QString::number(bank.categories.size())));
    QList<int> sizes;
    for (int cat = 1; cat <= bank.categories.size(); ++cat) {
        QVERIFY2(perCategory.value(cat) >= kMinQuestionsPerCategory,
                 qPrintable(QStringLiteral("category %1 has %2 questions").arg(cat).arg(perCategory.value(cat))));
        sizes << perCategory.value(cat);
    }
    // A knowledge check over two ticked categories must be possible.
    std::sort(sizes.begin(), sizes.end(), std::greater<int>());
    QVERIFY2(sizes.size() >= 2 && sizes[0] + sizes[1] >= kQuestionsPerCard,
             qPrintable(QStringLiteral("largest categories: %1 and %2").arg(sizes.value(0)).arg(sizes.value(1))));
    QVERIFY(bank.questions.size() >= kMinCards * kQuestionsPerCard);

    // The right answer does not give itself away by always standing in the same place.
    for (auto it = correctAt.cbegin(); it != correctAt.cend(); ++it)
        QVERIFY2(it.value() * 2 <= bank.questions.size(),
                 qPrintable(QStringLiteral("answer %1 is right in %2 questions").arg(it.key() + 1).arg(it.value())));
}

void TestDemoBank::picturesBelongToQuestions()
{
    QStringList others;
    const QSet<int> ids = PictureIds(&others);
    QVERIFY2(others.isEmpty(), qPrintable(QStringLiteral("not a question picture: ") + others.join(QStringLiteral(", "))));
    QVERIFY2(ids.size() >= kMinPictures, qPrintable(QString::number(ids.size())));
    for (const int id : ids)
        QVERIFY2(id <= Demo().questions.size(), qPrintable(QStringLiteral("%1.jpg has no question").arg(id)));
}

void TestDemoBank::picture_data()
{
    QTest::addColumn<int>("id");
    QList<int> ids = PictureIds().values();
    std::sort(ids.begin(), ids.end());
    for (const int id : ids)
        QTest::addRow("%d.jpg", id) << id;
}

void TestDemoBank::picture()
{
    QFETCH(int, id);
    QImageReader reader(PicturesDir() + QStringLiteral("/%1.jpg").arg(id));
    reader.setDecideFormatFromContent(true);
    QCOMPARE(reader.format(), QByteArray("jpeg"));
    const QImage image = reader.read();
    QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));

    // It fits the picture box and has the box's proportions, so it is not distorted there.
    QVERIFY2(image.width() <= kPictureWidth && image.height() <= kPictureHeight,
             qPrintable(QStringLiteral("%1 x %2").arg(image.width()).arg(image.height())));
    const double aspect = double(image.width()) / image.height();
    QVERIFY2(qAbs(aspect / (double(kPictureWidth) / kPictureHeight) - 1.0) < 0.02, qPrintable(QString::number(aspect)));

    // A light picture: the mean brightness of its border and of the whole.
    const auto grey = [&image](int x, int y) { return qGray(image.pixel(x, y)); };
    qint64 whole = 0, border = 0, borderCount = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const int g = grey(x, y);
            whole += g;
            if (x < 4 || y < 4 || x >= image.width() - 4 || y >= image.height() - 4) {
                border += g;
                ++borderCount;
            }
        }
    QVERIFY2(whole / (qint64(image.width()) * image.height()) >= 140, "a dark picture");
    QVERIFY2(border / borderCount >= 150, "a dark background");
}

// A question that speaks of "this sign" or of the red car needs its picture.
void TestDemoBank::questionsAboutAPictureHaveOne()
{
    const QStringList pointers = {QStringLiteral("этот знак"), QStringLiteral("этого знака"),
                                  QStringLiteral("красный автомобиль"), QStringLiteral("синему автомобилю"),
                                  QStringLiteral("на этом участке")};
    const QSet<int> ids = PictureIds();
    for (const Question &q : Demo().questions) {
        for (const QString &pointer : pointers) {
            if (q.text.contains(pointer, Qt::CaseInsensitive))
                QVERIFY2(ids.contains(Number(q.id)), qPrintable(QStringLiteral("question %1 has no picture").arg(q.id)));
        }
    }
}

// Reads the same file with the program's reader (TExamBank::LoadExamData in bank/mavoXML)
// and compares what both found.
void TestDemoBank::programReaderAgrees()
{
    const Bank &expected = Demo();
    TExamBank bank;
    try {
        bank.LoadExamData(BankPath());
    } catch (const TMavoError &e) {
        QFAIL(qPrintable(e.message()));
    }

    QCOMPARE(bank.Questions.size(), expected.questions.size());
    QCOMPARE(bank.Categories.size(), expected.categories.size());
    QCOMPARE(bank.Cards.size(), expected.cards.size());
    QCOMPARE(bank.Questions.size(), expected.questions.size());
    QCOMPARE(bank.Categories.size(), expected.categories.size());
    QCOMPARE(bank.Cards.size(), expected.cards.size());

    QVector<QVector<qint32>> byCategory(expected.categories.size()), byCard(expected.cards.size());
    for (int i = 0; i < expected.questions.size(); ++i) {
        const Question &want = expected.questions[i];
        const TQuestion &got = bank.Questions[i];
        const QByteArray where = QByteArray("question ") + QByteArray::number(i + 1);
        QVERIFY2(got.Id == Number(want.id), where.constData());
        QVERIFY2(got.CategoryId == Number(want.cat), where.constData());
        QVERIFY2(got.CardId == Number(want.card), where.constData());
        QVERIFY2(got.Text == want.text, where.constData());
        QVERIFY2(got.Answers == QVector<QString>(want.answers.begin(), want.answers.end()), where.constData());
        QVERIFY2(got.CorrectAnswer == want.correct.indexOf(QStringLiteral("YES")), where.constData());
        QVERIFY2(got.Comment == want.comments.value(0), where.constData());
        const int cat = Number(want.cat), card = Number(want.card);
        QVERIFY2(cat >= 1 && cat <= byCategory.size() && card >= 1 && card <= byCard.size(), where.constData());
        byCategory[cat - 1] << i;
        byCard[card - 1] << i;
    }
    for (int i = 0; i < expected.categories.size(); ++i) {
        QCOMPARE(bank.Categories[i].Name, expected.categories[i].name);
        QCOMPARE(bank.Categories[i].QuestionIndexes, byCategory[i]);
    }
    for (int i = 0; i < expected.cards.size(); ++i) {
        QCOMPARE(bank.Cards[i].Name, expected.cards[i].name);
        QCOMPARE(bank.Cards[i].QuestionIndexes, byCard[i]);
    }
}

QTEST_MAIN(TestDemoBank)
#include "tst_demo_bank.moc"

// Every question of a bank on the testing screen, in the program's own skin and fonts: the
// real bank, the demo bank and a made-up bank of long texts. Each text, at the size the screen
// chose, fits its place by the widgets' own metrics and shows whole; no answer bar leaves the
// window or reaches the buttons; and the bank check warns of exactly the questions whose texts
// the screen has to scroll, so that the two measure alike.

#include "bank/BankFolder.h"
#include "bank/ExamBank.h"
#include "bank/TextFit.h"
#include "banktool/BankCheck.h"
#include "screens/SelectMode.h"
#include "screens/Start.h"
#include "screens/Testing.h"
#include "support/AppFixture.h"
#include "support/TestUtil.h"
#include "ui/OptionBar.h"
#include "ui/Skin.h"

#include <QCheckBox>
#include <QImage>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QtTest>

namespace {

// Russian words up to about chars characters, ending with a full word.
QString Words(int chars)
{
    const QString phrase = QStringLiteral("Водитель должен убедиться в безопасности манёвра и не создавать помех "
                                          "другим участникам движения, пешеходам и встречным транспортным средствам. ");
    QString text = phrase.repeated(chars / int(phrase.size()) + 1).left(chars);
    return text.left(text.lastIndexOf(QLatin1Char(' '))).trimmed();
}

struct TMadeUp {
    QString Text;
    QStringList Answers;
    bool Picture = false;
};

// A bank of one card with texts of every length: short ones, ones that need a smaller font,
// ones that wrap, and ones too long even for the smallest font.
QByteArray MadeUpBank(const QVector<TMadeUp> &questions)
{
    QString x = QStringLiteral("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<EXAMDATA>\n<CATEGORIESLIST>\n"
                               "<CATEGORY id=\"1\">Разное</CATEGORY>\n</CATEGORIESLIST>\n<CARDSLIST>\n"
                               "<CARD id=\"1\">Билет 1</CARD>\n</CARDSLIST>\n<QUESTIONSLIST>\n");
    for (int i = 1; i <= questions.size(); ++i) {
        const TMadeUp &q = questions[i - 1];
        x += QStringLiteral("<QUESTION id=\"%1\" cat=\"1\" card=\"1\">%2\n").arg(i).arg(q.Text.toHtmlEscaped());
        for (int a = 0; a < q.Answers.size(); ++a)
            x += QStringLiteral("<ANSWER%1>%2</ANSWER>\n")
                     .arg(a == 0 ? QStringLiteral(" correct=\"YES\"") : QString(), q.Answers[a].toHtmlEscaped());
        x += QStringLiteral("<COMMENT>Пояснение</COMMENT>\n</QUESTION>\n");
    }
    x += QStringLiteral("</QUESTIONSLIST>\n</EXAMDATA>\n");
    return TestUtil::Cp1251(x);
}

// The longest run of words that a word-wrapped label in the screens' font lays out within
// width × height: a text just short of not fitting.
QString LongestFitting(int px, bool bold, int width, int height)
{
    QLabel probe;
    probe.setWordWrap(true);
    probe.setFont(Skin::Font(px, bold));
    QString text;
    for (const QString &word : Words(3000).split(QLatin1Char(' '))) {
        const QString longer = text.isEmpty() ? word : text + QLatin1Char(' ') + word;
        probe.setText(longer);
        if (probe.heightForWidth(width) > height)
            break;
        text = longer;
    }
    return text;
}

// The height a word-wrapped label in the screens' font gives lines lines.
int LinesHeight(int px, bool bold, int lines)
{
    QLabel probe(QStringLiteral("Водитель\n").repeated(lines).trimmed());
    probe.setWordWrap(true);
    probe.setFont(Skin::Font(px, bold));
    return probe.heightForWidth(1000);
}

// The same text with one word more.
QString OneWordMore(const QString &text)
{
    return text + QStringLiteral(" водитель");
}

QVector<TMadeUp> MadeUpQuestions()
{
    const QStringList shortAnswers{QStringLiteral("Разрешено"), QStringLiteral("Запрещено"),
                                   QStringLiteral("Разрешено только днём")};
    QVector<TMadeUp> q(20, TMadeUp{QStringLiteral("Разрешено ли Вам движение?"), shortAnswers, false});
    q[1] = {Words(400), shortAnswers, false};              // a smaller font
    q[2] = {Words(400), shortAnswers, true};               // scrolls beside a picture
    q[3] = {Words(1500), shortAnswers, false};             // scrolls
    q[4] = {Words(60), QStringList(5, Words(480)), false}; // answers scroll
    q[5] = {Words(60), {Words(450), Words(450)}, true};    // wrapped answers
    q[6] = {Words(60), QStringList(5, Words(190)), false}; // answers in a smaller font
    q[7] = {Words(60), {QStringLiteral("Знаки «А» & «Б»"), Words(300) + QStringLiteral(" & ") + Words(200)}, false};
    q[8] = {Words(60), QStringList(5, QStringLiteral("90 км/ч")), true}; // five answers
    // Just within and just beyond the smallest sizes: the question box beside a picture holds
    // four lines of 11 px; five bars of two lines of 10 px fit above the buttons, and one more
    // line does not.
    const QString question = LongestFitting(TextFit::QuestionSmallestPx, true, TextFit::QuestionWidth,
                                            TextFit::QuestionHeight);
    const QString twoLines = LongestFitting(TextFit::AnswerSmallestPx, false, TextFit::AnswerTextWidth,
                                            LinesHeight(TextFit::AnswerSmallestPx, false, 2));
    q[9] = {question, shortAnswers, true};
    q[10] = {OneWordMore(question), shortAnswers, true};
    q[11] = {Words(60), QStringList(5, twoLines), false};
    q[12] = {Words(60), QStringList(4, twoLines) << OneWordMore(twoLines), false};
    return q;
}

QRect InWindow(const QWidget *w)
{
    return QRect(w->mapTo(w->window(), QPoint()), w->size());
}

// The question ids of which the check of the folder has a finding of that kind.
QSet<qint32> Warned(const TCheckResult &check, const TBankSourceMap &map, const QString &code)
{
    QSet<qint32> ids;
    for (const TFinding &f : check.Findings)
        if (f.Code == code)
            ids.insert(qint32(map.QuestionOffsets.indexOf(f.Offset)) + 1);
    return ids;
}
} // namespace

class TestScreenFit : public QObject {
    Q_OBJECT
private slots:
    void everyQuestionFits_data();
    void everyQuestionFits();
};

void TestScreenFit::everyQuestionFits_data()
{
    QTest::addColumn<QString>("bank"); // real, demo or made-up
    QTest::addColumn<bool>("allFit");  // every text fits without scrolling
    QTest::newRow("real bank") << QStringLiteral("real") << true;
    QTest::newRow("demo bank") << QStringLiteral("demo") << true;
    QTest::newRow("made-up long texts") << QStringLiteral("made-up") << false;
}

void TestScreenFit::everyQuestionFits()
{
    QFETCH(QString, bank);
    QFETCH(bool, allFit);
    QByteArray bytes;
    QString pictures;
    if (bank == QLatin1String("real")) {
        const QString real = TestUtil::RealBankDir();
        if (real.isEmpty())
            QSKIP("no real question bank: ../shared/data/real-bank/examdata.xml is missing beside the repository");
        bytes = TestUtil::ReadFile(real + QStringLiteral("/examdata.xml"));
        pictures = real + QStringLiteral("/pictures");
    } else if (bank == QLatin1String("demo")) {
        bytes = TestUtil::ReadFile(QStringLiteral(MAVO_SOURCE_DIR "/demo/examdata.xml"));
        pictures = QStringLiteral(MAVO_SOURCE_DIR "/demo/pictures");
    } else {
        bytes = MadeUpBank(MadeUpQuestions());
    }
    QVERIFY(!bytes.isEmpty());
    TAppFixture f(bytes);
    if (!pictures.isEmpty())
        QVERIFY(QFile::link(pictures, f.WorkDir() + QStringLiteral("/pictures")));
    if (bank == QLatin1String("made-up")) {
        const QVector<TMadeUp> made = MadeUpQuestions();
        QImage picture(200, 100, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        QDir().mkpath(f.WorkDir() + QStringLiteral("/pictures"));
        for (int i = 0; i < made.size(); ++i)
            if (made[i].Picture)
                QVERIFY(picture.save(f.WorkDir() + QStringLiteral("/pictures/%1.jpg").arg(i + 1), "JPG"));
    }
    TTestingForm *t = StartTest(f, true);
    QCOMPARE(f.Visible(), QStringLiteral("TestingForm"));

    // The check of the same folder, with the place of each question in the file.
    TExamBank loaded;
    TBankSourceMap map;
    loaded.LoadExamDataFromBytes(bytes, &map);
    const TCheckResult check = CheckBank(f.WorkDir(), TLanguage::English);
    const QSet<qint32> textWarned = Warned(check, map, QStringLiteral("text-unfit"));
    const QSet<qint32> answersWarned = Warned(check, map, QStringLiteral("answers-unfit"));

    auto *label = TestUtil::Child<QLabel>(t, "questionText");
    auto *questionArea = TestUtil::Child<QScrollArea>(t, "questionArea");
    auto *answerArea = TestUtil::Child<QScrollArea>(t, "answerArea");
    const TBankFolder &folder = f.App->Folder;
    QStringList faults;
    int smallerQuestions = 0, scrolledQuestions = 0, smallerAnswers = 0, scrolledAnswers = 0, wrapped = 0, five = 0;
    int lowestBar = 0;
    for (const TQuestion &q : f.App->Bank.Questions) {
        TQuestionView view;
        view.QuestionText = ShownText(q.Text, TBankFolder::MaxShownQuestionChars);
        for (int k = 0; k < MaxOptions && k < q.Answers.size(); ++k)
            view.Options << ShownText(q.Answers[k], TBankFolder::MaxShownOptionChars);
        if (QFileInfo(folder.PictureFile(q.Id)).isFile())
            view.PicturePath = folder.PictureFile(q.Id);
        t->ShowQuestionView(view);
        const QString where = QStringLiteral("question %1: ").arg(q.Id);

        // The question text: its box in place, its font within the steps, the whole text in the
        // label as the label lays it out, scrolling only at the smallest size.
        const int width = view.PicturePath.isEmpty() ? TextFit::QuestionWideWidth : TextFit::QuestionWidth;
        const int px = label->font().pixelSize();
        const bool textScrolls = label->height() > questionArea->viewport()->height();
        if (questionArea->geometry() != QRect(48, 299, width, 61))
            faults << where + QStringLiteral("the question box moved");
        if (label->text() != view.QuestionText)
            faults << where + QStringLiteral("the question text is not all there");
        if (px < TextFit::QuestionSmallestPx || px > TextFit::QuestionLargestPx
            || (textScrolls && px != TextFit::QuestionSmallestPx))
            faults << where + QStringLiteral("question text at %1 px").arg(px);
        if (label->heightForWidth(label->width()) > label->height()
            || label->fontMetrics()
                    .boundingRect(QRect(0, 0, label->width(), 10000), Qt::TextWordWrap, label->text())
                    .width()
                > label->width())
            faults << where + QStringLiteral("the question text does not fit its label at %1 px").arg(px);
        smallerQuestions += px < TextFit::QuestionLargestPx;
        scrolledQuestions += textScrolls;

        // The answers: each whole on its bar, the bars one under another above the buttons.
        const bool answersScroll = answerArea->widget()->height() > answerArea->viewport()->height();
        QRect previous;
        for (int k = 0; k < MaxOptions; ++k) {
            auto *radio = TestUtil::Child<QRadioButton>(t, "option", k);
            auto *bar = TestUtil::Child<QLabel>(t, "optionBG", k);
            const bool shown = k < view.Options.size();
            if (radio->isVisible() != shown || bar->isVisible() != shown)
                faults << where + QStringLiteral("option %1 shown wrongly").arg(k + 1);
            if (!shown)
                continue;
            const QString text = view.Options[k];
            const QStringList lines = radio->text().split(QLatin1Char('\n'));
            const QRect b = InWindow(bar), o = InWindow(radio);
            // Every word there, in order (a line ends at a space or at a line break of the bank's).
            if (QString(radio->text()).replace(QStringLiteral("&&"), QStringLiteral("&")).simplified()
                    != text.simplified()
                || radio->accessibleName() != text)
                faults << where + QStringLiteral("answer %1 is not all there").arg(k + 1);
            for (const QString &line : lines)
                if (radio->fontMetrics().horizontalAdvance(
                        QString(line).replace(QStringLiteral("&&"), QStringLiteral("&")))
                    > TextFit::AnswerTextWidth)
                    faults << where + QStringLiteral("a line of answer %1 is too wide").arg(k + 1);
            if (radio->height() < radio->sizeHint().height() || radio->width() < radio->sizeHint().width())
                faults << where + QStringLiteral("answer %1 is cut").arg(k + 1);
            if (!b.contains(o) || o.right() > 48 + Controls::OptionBarWidth - 8 - TextFit::BarHeight / 2)
                faults << where
                        + QStringLiteral("answer %1 leaves its bar: %2 on %3")
                              .arg(k + 1)
                              .arg(QDebug::toString(o), QDebug::toString(b));
            if (previous.isValid() && b.top() != previous.bottom() + 1 + TextFit::BarGap)
                faults << where + QStringLiteral("bar %1 does not follow the one above").arg(k + 1);
            if (!answersScroll && (b.bottom() >= TextFit::AnswersBottom || !t->rect().contains(b)))
                faults << where
                        + QStringLiteral("bar %1 leaves its place (%2 to %3)").arg(k + 1).arg(b.top()).arg(b.bottom());
            if (b.height() > TextFit::BarHeight)
                ++wrapped;
            if (!answersScroll)
                lowestBar = std::max(lowestBar, b.bottom() + 1);
            previous = b;
        }
        const int answerPx = TestUtil::Child<QRadioButton>(t, "option1")->font().pixelSize();
        if (!view.Options.isEmpty()
            && (answerPx < TextFit::AnswerSmallestPx || answerPx > TextFit::AnswerLargestPx
                || (answersScroll && answerPx != TextFit::AnswerSmallestPx)))
            faults << where + QStringLiteral("answers at %1 px").arg(answerPx);
        smallerAnswers += !view.Options.isEmpty() && answerPx < TextFit::AnswerLargestPx;
        scrolledAnswers += answersScroll;
        five += view.Options.size() == 5;

        // The check warns of exactly what the screen scrolls.
        if (textWarned.contains(q.Id) != textScrolls)
            faults << where + QStringLiteral("the check and the screen differ on the question text");
        if (answersWarned.contains(q.Id) != answersScroll)
            faults << where + QStringLiteral("the check and the screen differ on the answers");
        if (allFit && (textScrolls || answersScroll))
            faults << where + QStringLiteral("scrolls");
    }
    qInfo("%s: %lld questions; question text smaller than %d px: %d, scrolled: %d; answers smaller than %d px: %d, "
          "scrolled: %d; answers on more than one line: %d; questions of five answers: %d; lowest bar ends at %d",
          qPrintable(bank), qlonglong(f.App->Bank.Questions.size()), TextFit::QuestionLargestPx, smallerQuestions,
          scrolledQuestions, TextFit::AnswerLargestPx, smallerAnswers, scrolledAnswers, wrapped, five, lowestBar);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.mid(0, 20).join(QLatin1Char('\n'))));
    if (!allFit) {
        // The made-up bank has texts of every kind, so the comparison above meant something.
        QVERIFY(smallerQuestions > 0 && scrolledQuestions > 0 && smallerAnswers > 0 && scrolledAnswers > 0
                && wrapped > 0);
    }
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    Skin::Apply(app);
    TestScreenFit t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_screen_fit.moc"

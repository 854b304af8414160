// The testing screen through its widgets: the strip, the options, the question picture, the
// keyboard, the info and process lines, the countdown's caption, and leaving the program; how
// long texts fit: answers wrapped on taller bars, a fifth answer, the question's font sizes.

#include "bank/TextFit.h"
#include "ui/OptionBar.h"
#include "ui/Skin.h"
#include "screens/Start.h"
#include "screens/History.h"
#include "screens/SelectMode.h"
#include "support/AppFixture.h"
#include "support/TestPlatform.h"
#include "support/TestUtil.h"
#include "screens/Testing.h"

#include <QCheckBox>
#include <QImage>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QtTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {

// Whether a picture has pixels of a colour (the solid middle of a glyph keeps it exactly,
// give or take rounding).
bool PaintsColour(const QImage &image, const QColor &colour)
{
    // Dropping the alpha channel leaves three channels to compare. The difference is summed over
    // red, green and blue, so a pixel 2 off in each channel (sum 6) still counts as a match, while
    // 2, 2 and 3 off (sum 7) does not.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x) {
            const QColor c = rgb.pixelColor(x, y);
            if (qAbs(c.red() - colour.red()) + qAbs(c.green() - colour.green()) + qAbs(c.blue() - colour.blue()) <= 6)
                return true;
        }
    return false;
}
// The paths start with "images/" for two uses: State() cuts that prefix off, and the test with
// files of its own joins the whole path to the work folder.
const QString kCurrent = QStringLiteral("images/questions/qbg_current.png");
const QString kNew = QStringLiteral("images/questions/qbg_new.png");
const QString kPassed = QStringLiteral("images/questions/qbg_passed.png");
const QString kFailed = QStringLiteral("images/questions/qbg_failed.png");
const QString kProcessInfo = QStringLiteral("images/process_info.png");
const QString kWarning = QStringLiteral("images/warning.png");

// The picture the testing screen shows for a file under the bank folder's images/ (path:
// "images/…"), whether from that file or built in.
QPixmap State(const TAppFixture &f, const QString &path)
{
    // The prefix is 7 characters long, so "images/questions/qbg_new.png" is passed on as
    // "questions/qbg_new.png". A path that doesn't start with "images/" would lose its first 7
    // characters all the same.
    return TTestingForm::StatePicture(f.App->Folder, path.mid(int(qstrlen("images/"))));
}

// One question of a bank made for a test. A default one is complete as it stands: three answers
// with made-up texts, the first of them right, so a test sets just the fields it is about.
struct TBankQuestion {
    // Counts only while AnswerTexts is empty. 0 gives a question with no answers at all, which the
    // options test uses.
    int Answers = 3;
    QString Text; // empty: "Вопрос <id>"
    QStringList AnswerTexts; // when given, the answers themselves; else "Ответ <id>.<k>"
    int Right = 1;           // the right answer, from 1
};

// A bank with one card ("Билет 1") holding every question, so that an exam asks them in file
// order; question i (from 1) has Id i, category (i - 1) % 2 + 1, its first answer right unless
// it says otherwise.
QByteArray Bank(const QVector<TBankQuestion> &questions)
{
    // The XML declares windows-1251, so the string must leave this function in that encoding; the
    // last line sees to it. Texts are put in without escaping, so a caller has to pass ones that
    // can stand inside an XML element.
    QString x = QStringLiteral("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<EXAMDATA>\n<CATEGORIESLIST>\n"
                               "<CATEGORY id=\"1\">Знаки</CATEGORY>\n<CATEGORY id=\"2\">Разметка</CATEGORY>\n"
                               "</CATEGORIESLIST>\n<CARDSLIST>\n<CARD id=\"1\">Билет 1</CARD>\n</CARDSLIST>\n"
                               "<QUESTIONSLIST>\n");
    // Counting from 1 gives the Id directly, and the category alternates: question 1 gets 1,
    // question 2 gets 2, question 3 gets 1 again.
    for (int i = 1; i <= questions.size(); ++i) {
        const TBankQuestion &q = questions[i - 1];
        // The question's text goes in with the last arg(), so a percent marker inside the text
        // could not be filled by a later one.
        x += QStringLiteral("<QUESTION id=\"%1\" cat=\"%2\" card=\"1\">%3\n")
                 .arg(i)
                 .arg((i - 1) % 2 + 1)
                 .arg(q.Text.isEmpty() ? QStringLiteral("Вопрос %1").arg(i) : q.Text);
        // Given answer texts win over the count: with three texts and Answers left at any value,
        // three answers are written.
        const int answers = q.AnswerTexts.isEmpty() ? q.Answers : int(q.AnswerTexts.size());
        for (int a = 1; a <= answers; ++a) {
            const QString text = q.AnswerTexts.isEmpty() ? QStringLiteral("Ответ %1.%2").arg(i).arg(a) : q.AnswerTexts[a - 1];
            // Right is compared with the 1-based answer number. A value outside the answers
            // written leaves the question with none marked as correct.
            x += (a == q.Right ? QStringLiteral("<ANSWER correct=\"YES\">%1</ANSWER>\n") : QStringLiteral("<ANSWER>%1</ANSWER>\n"))
                     .arg(text);
        }
        x += QStringLiteral("<COMMENT>Пояснение %1</COMMENT>\n</QUESTION>\n").arg(i);
    }
    x += QStringLiteral("</QUESTIONSLIST>\n</EXAMDATA>\n");
    return TestUtil::Cp1251(x);
}

QByteArray Bank(int questions)
{
    // The vector fills itself with default questions, so Bank(20) is twenty questions of three
    // answers each, with the first right. That is why Answer(t, 1) is a right answer and Answer(t,
    // 2) a wrong one in tests that change nothing.
    return Bank(QVector<TBankQuestion>(questions));
}

// Russian words up to about chars characters, ending with a full word.
QString Words(int chars)
{
    // The phrase ends with a space, so its repeats don't run the last word of one into the first
    // word of the next.
    const QString phrase = QStringLiteral("Водитель должен убедиться в безопасности манёвра и не создавать помех "
                                          "другим участникам движения, пешеходам и встречным транспортным средствам. ");
    // One repeat more than the division gives makes the text longer than chars before the cut, so
    // the cut never comes up short.
    QString text = phrase.repeated(chars / int(phrase.size()) + 1).left(chars);
    // The cut may fall inside a word, so everything from the last space on is dropped and the
    // result is usually a little shorter than chars. With no space in the cut text, lastIndexOf
    // gives -1 and left(-1) keeps it all, so chars should cover at least one word and its space.
    return text.left(text.lastIndexOf(QLatin1Char(' '))).trimmed();
}

// A control's place in its window.
QRect InWindow(const QWidget *w)
{
    // geometry() is relative to the parent, and the bars and options do not sit directly in the
    // window. Mapping the corner to the window lets their places be compared with fixed screen
    // positions and with one another.
    return QRect(w->mapTo(w->window(), QPoint()), w->size());
}

// What an option shows, as one line: its lines joined, "&&" read as "&".
QString Unwrapped(const QString &shown)
{
    // replace() changes the string it is called on, hence the copy. Qt reads a single "&" in a
    // button's text as a shortcut marker, so a real one is shown by doubling it, and that doubling
    // has to be undone before comparing with the bank's text.
    return QString(shown).replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QStringLiteral("&&"), QStringLiteral("&"));
}

// The controls that the keyboard visits, in the order it visits them from the first option.
QStringList FocusOrder(TTestingForm *t, const QStringList &names)
{
    // Walks Qt's focus chain, which links all widgets of the window, and notes just the wanted
    // names in the order they turn up.
    QStringList order;
    QWidget *w = TestUtil::Child<QWidget>(t, "option1");
    // The chain is a ring, so a name that is missing from it would never end the walk. The limit
    // of 200 steps ends it instead, and the shorter list then fails the caller's comparison rather
    // than hanging the test.
    for (int n = 0; n < 200 && order.size() < names.size(); ++n, w = w->nextInFocusChain())
        if (names.contains(w->objectName()) && !order.contains(w->objectName()))
            order << w->objectName();
    return order;
}

QImage Image(const QPixmap &p)
{
    // QImage equality also depends on the pixel format, so both sides of a comparison are brought
    // to the same one here. A null pixmap gives a null image, and two null images are equal, which
    // matters where a picture might be missing.
    return p.toImage().convertToFormat(QImage::Format_ARGB32);
}

QImage Solid(QSize size, QColor colour)
{
    // A new QImage has undefined pixels until it is filled, so the fill is needed for the pictures
    // to be the same on every run.
    QImage img(size, QImage::Format_ARGB32);
    img.fill(colour);
    return img;
}

void Choose(TTestingForm *t, int k)
{
    // Options are numbered from 1 in the tests, as on the keyboard, while the index passed to
    // Child() starts at 0.
    QRadioButton *o = TestUtil::Child<QRadioButton>(t, "option", k - 1);
    // A radio button reacts to clicks on its indicator and its text, not on bare space beside
    // them. The click therefore goes near the left edge at mid height; the default, the widget's
    // centre, could miss a short answer in a wide option.
    QTest::mouseClick(o, Qt::LeftButton, {}, QPoint(6, o->height() / 2));
}

void Answer(TTestingForm *t, int k)
{
    // The choice has to come first, because the answer button is disabled until an option is
    // chosen and a click on a disabled button does nothing. By the time this function returns, the
    // screen has gone on to the next question, or a box has been answered and logged.
    Choose(t, k);
    QTest::mouseClick(TestUtil::Child<QPushButton>(t, "answerBtn"), Qt::LeftButton);
}

// Presses a key where the keyboard's focus is, as a real key press would arrive.
void Press(TTestingForm *t, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    // The focus may be nowhere, or in another window. The key then goes to the form itself, so
    // that it is still delivered to the screen under test.
    QWidget *target = QApplication::focusWidget();
    QTest::keyClick(target && target->window() == t ? target : t, key, mods);
}

QStringList StoredFiles(const TAppFixture &f)
{
    // A folder that doesn't exist gives an empty list as well, so an empty result means that
    // nothing was stored, with or without the folder.
    return QDir(f.HistoryDir()).entryList({QStringLiteral("*.mav")}, QDir::Files);
}
} // namespace

// The chosen option (1-based), 0 for none.
int Chosen(TTestingForm *t)
{
    // Looks at hidden options too, so a choice left on one that the question doesn't show would be
    // reported rather than missed.
    for (int k = 1; k <= MaxOptions; ++k)
        if (TestUtil::Child<QRadioButton>(t, "option", k - 1)->isChecked())
            return k;
    return 0;
}

class TestTestingScreen : public QObject {
    Q_OBJECT
private slots:
    void cleanup();

    void arrowKeysChooseAndFrame_data();
    void arrowKeysChooseAndFrame();
    void firstArrowChoosesFromAnyControl_data();
    void firstArrowChoosesFromAnyControl();
    void wholeBarChoosesItsOption_data();
    void wholeBarChoosesItsOption();
    void practiceMarksTheRightAnswer();

    void stripAtTheStart();
    void stripAfterARightAndAWrongAnswer();
    void optionsFollowTheAnswers_data();
    void optionsFollowTheAnswers();
    void questionPicture_data();
    void questionPicture();
    void questionTextFontDependsOnlyOnItsOwnWidth();
    void questionTextSizes_data();
    void questionTextSizes();
    void hugeQuestionTextIsCutAndScrolls();
    void wrappedAnswer();
    void fiveAnswers();
    void tallBarDrawnLikeThePicture();
    void statePicturesFromFilesOrBuiltIn_data();
    void statePicturesFromFilesOrBuiltIn();
    void answerButtonAndEnter();
    void digitKeysChooseOptions_data();
    void digitKeysChooseOptions();
    void infoLine_data();
    void infoLine();
    void processLineAfterGoingOnAndNextTest();
    void timerCaption_data();
    void timerCaption();
    void timeOutContinuedShowsTheQuestionAfresh();
    void leavingTheProgramMidTestStoresNothing_data();
    void leavingTheProgramMidTestStoresNothing();
};

void TestTestingScreen::cleanup()
{
    // Qt Test calls this after every test function and every data row. A box still open at that
    // point would take the input of the tests that follow, so the failure is reported with the
    // test that left it.
    QVERIFY(QApplication::activeModalWidget() == nullptr);
}

void TestTestingScreen::stripAtTheStart()
{
    TAppFixture f(Bank(20));
    TTestingForm *t = StartTest(f, true);
    QCOMPARE(f.Visible(), QStringLiteral("TestingForm"));
    // Index 0 is the strip's first place. The picture and the accessible name are both checked,
    // since the state is told to sighted users by one and to screen readers by the other.
    QCOMPARE(Image(TestUtil::Child<QLabel>(t, "qImage", 0)->pixmap()), Image(State(f, kCurrent)));
    QCOMPARE(TestUtil::Child<QLabel>(t, "qImage", 0)->accessibleName(), QStringLiteral("Вопрос 1: текущий"));
    // The first place is the current question, so the loop over the untouched ones starts at 2; n
    // is the number shown, n - 1 the index.
    for (int n = 2; n <= StripPlaces; ++n) {
        QCOMPARE(Image(TestUtil::Child<QLabel>(t, "qImage", n - 1)->pixmap()), Image(State(f, kNew)));
        QCOMPARE(TestUtil::Child<QLabel>(t, "qImage", n - 1)->accessibleName(), QStringLiteral("Вопрос %1: без ответа").arg(n));
        QCOMPARE(TestUtil::Child<QLabel>(t, "qLabel", n - 1)->text(), QString::number(n));
    }
    QCOMPARE(TestUtil::Child<QLabel>(t, "processText")->text(), QStringLiteral("Идет тестирование: вопрос 1 из 20"));
    QCOMPARE(Image(TestUtil::Child<QLabel>(t, "iconProcess")->pixmap()), Image(State(f, kProcessInfo)));
    QCOMPARE(TestUtil::Child<QLabel>(t, "modeNameText")->text(), QStringLiteral("Экзамен"));
    QCOMPARE(TestUtil::Child<QLabel>(t, "questionText")->text(), QStringLiteral("Вопрос 1"));
    QVERIFY(TestUtil::Child<QCheckBox>(t, "settingComments")->isChecked());
    // The log holds every box that was asked or shown, so an empty one means that the test started
    // without a question or an error.
    QVERIFY(f.Boxes.Log.isEmpty());
}

void TestTestingScreen::stripAfterARightAndAWrongAnswer()
{
    TAppFixture f(Bank(20));
    TTestingForm *t = StartTest(f, true);
    Answer(t, 1);
    QCOMPARE(Image(TestUtil::Child<QLabel>(t, "qImage", 0)->pixmap()), Image(State(f, kPassed)));
    QCOMPARE(Image(TestUtil::Child<QLabel>(t, "qImage", 1)->pixmap()), Image(State(f, kCurrent)));
    Answer(t, 3);
    // The whole log is compared, not just its last entry, so this also shows that the right answer
    // before it raised no box. The explanation is that of question 2, the one just answered,
    // though the screen has moved on to question 3.
    QCOMPARE(f.Boxes.Log, QStringList{QStringLiteral("msg: Вы дали неправильный ответ. Пояснение 2")});

    const QStringList names = {QStringLiteral("Вопрос 1: верно"), QStringLiteral("Вопрос 2: неверно"),
                               QStringLiteral("Вопрос 3: текущий"), QStringLiteral("Вопрос 4: без ответа")};
    // Runs parallel to names: the same index gives the state's wording and its picture for one
    // place of the strip.
    const QStringList pictures = {kPassed, kFailed, kCurrent, kNew};
    for (int n = 1; n <= 4; ++n) {
        QCOMPARE(TestUtil::Child<QLabel>(t, "qImage", n - 1)->accessibleName(), names[n - 1]);
        QCOMPARE(Image(TestUtil::Child<QLabel>(t, "qImage", n - 1)->pixmap()), Image(State(f, pictures[n - 1])));
    }
    // The four state pictures differ, so the comparisons above tell the states apart.
    QVERIFY(Image(State(f, kPassed)) != Image(State(f, kFailed)));
    QVERIFY(Image(State(f, kCurrent)) != Image(State(f, kNew)));
    QVERIFY(Image(State(f, kPassed)) != Image(State(f, kNew)));
    QCOMPARE(TestUtil::Child<QLabel>(t, "processText")->text(), QStringLiteral("Идет тестирование: вопрос 3 из 20"));
}

void TestTestingScreen::optionsFollowTheAnswers_data()
{
    // The rows go below and above the three answers of the question before, so options have to be
    // both hidden and brought back between questions; the last row leaves nothing to choose from.
    QTest::addColumn<int>("answers");
    QTest::newRow("two answers") << 2;
    QTest::newRow("three answers") << 3;
    QTest::newRow("four answers") << 4;
    QTest::newRow("five answers") << 5;
    QTest::newRow("six answers") << 6;
    QTest::newRow("no answer") << 0;
}

void TestTestingScreen::optionsFollowTheAnswers()
{
    QFETCH(int, answers);
    QVector<TBankQuestion> questions(20);
    // Changing the second question rather than the first puts the check on the change from one
    // question to the next, where leftovers could show.
    questions[1].Answers = answers; // the second question; the first one has three
    TAppFixture f(Bank(questions));
    TTestingForm *t = StartTest(f, true);
    // The first answer is the right one, so this raises the wrong-answer box. The log is cleared
    // next, to leave only what the second question causes.
    Answer(t, 3); // option 3 was checked before the question changes
    f.Boxes.Log.clear();

    // A question may have more answers than the screen has options. The surplus is not shown, so
    // the expected number is the lower of the two.
    const int shown = qMin(answers, MaxOptions);
    for (int k = 1; k <= MaxOptions; ++k) {
        QRadioButton *o = TestUtil::Child<QRadioButton>(t, "option", k - 1);
        QCOMPARE(o->isVisible(), k <= shown);
        QCOMPARE(TestUtil::Child<QLabel>(t, "optionBG", k - 1)->isVisible(), k <= shown);
        QVERIFY(!o->isChecked());
        // A hidden option must have lost its text as well. With two answers, option 3 last held
        // "Ответ 1.3", and that must not stay behind.
        QCOMPARE(o->text(), k <= shown ? QStringLiteral("Ответ 2.%1").arg(k) : QString());
    }
    // The choice made for the first question must not count for this one, so the button is
    // disabled again whatever number of answers there is.
    QVERIFY(!TestUtil::Child<QPushButton>(t, "answerBtn")->isEnabled());
    if (shown == 0) {
        // Nothing can be answered; the test can still be ended.
        Press(t, Qt::Key_1);
        Press(t, Qt::Key_Return);
        // Neither the digit nor Enter moved the test on, so it still stands at the second
        // question.
        QCOMPARE(f.App->Run.CurrentQuestionNo, 2);
        QVERIFY(!TestUtil::Child<QPushButton>(t, "answerBtn")->isEnabled());
        // The reply has to be ready before the click: click() returns only after the box it opens
        // has been answered.
        f.Boxes.Yes();
        TestUtil::Child<QPushButton>(t, "cancelTestBtn")->click();
        QCOMPARE(f.Visible(), QStringLiteral("HistoryForm"));
    }
    // With no answers the one box is the confirmation of ending the test, and its wording says
    // that the exam counts as failed. In the other rows moving to the question raised nothing.
    QCOMPARE(f.Boxes.Log, shown == 0 ? QStringList{QStringLiteral("ask: Вы уверены, что хотите преврать тестирование? "
                                                                 "Экзамен будет считаться не сданным.")}
                                     : QStringList());
}

void TestTestingScreen::questionPicture_data()
{
    QTest::addColumn<QString>("file");       // what pictures/1.jpg holds: none, jpeg, big, broken
    QTest::addColumn<int>("textWidth");
    // QSize() is invalid, not 0 by 0, and isValid() is what the test asks to tell the rows apart.
    QTest::addColumn<QSize>("pictureSize"); // empty: no picture shown

    // Without a picture the text takes the full 935 pixels, from x = 48 to 983, which is also
    // where the picture's box ends (523 + 460). With one it gets 469 and ends at 517, 6 pixels
    // before the box.
    QTest::newRow("no picture file") << QStringLiteral("none") << 935 << QSize();
    // Smaller than the box of 460 by 176, so it is shown at its own size and not enlarged.
    QTest::newRow("small picture") << QStringLiteral("jpeg") << 469 << QSize(200, 100);
    // The file holds 1000 by 500 pixels. Fitting the width of 460 would make it 230 high, too much
    // for 176, so the height decides: 176 / 500 = 0.352, which gives 352 by 176.
    QTest::newRow("big picture, scaled down") << QStringLiteral("big") << 469 << QSize(352, 176);
    // The file exists, so the text stays narrow, and a picture as large as the whole box is shown
    // in place of the unreadable one.
    QTest::newRow("file that is no picture") << QStringLiteral("broken") << 469 << QSize(460, 176);
}

void TestTestingScreen::questionPicture()
{
    QFETCH(QString, file);
    QFETCH(int, textWidth);
    QFETCH(QSize, pictureSize);
    TAppFixture f(Bank(20));
    const QString path = f.WorkDir() + QStringLiteral("/pictures/1.jpg");
    QDir().mkpath(f.WorkDir() + QStringLiteral("/pictures"));
    if (file == QStringLiteral("jpeg"))
        QVERIFY(Solid(QSize(200, 100), Qt::darkGreen).save(path, "JPG"));
    else if (file == QStringLiteral("big"))
        QVERIFY(Solid(QSize(1000, 500), Qt::darkGreen).save(path, "JPG"));
    else if (file == QStringLiteral("broken"))
        QVERIFY(TestUtil::WriteFile(path, QByteArray("\xff\xd8\xff\xe0 not really a picture")));
    // The second question has a picture, the third has none.
    QVERIFY(Solid(QSize(300, 150), Qt::darkRed).save(f.WorkDir() + QStringLiteral("/pictures/2.jpg"), "JPG"));

    TTestingForm *t = StartTest(f, true);
    QCOMPARE(TestUtil::Child<QLabel>(t, "questionText")->width(), textWidth);
    QCOMPARE(TestUtil::Child<QLabel>(t, "questionImage")->isVisible(), pictureSize.isValid());
    if (pictureSize.isValid()) {
        const auto *image = TestUtil::Child<QLabel>(t, "questionImage");
        QCOMPARE(image->pixmap().deviceIndependentSize().toSize(), pictureSize);
        // Scaled down, it has the pixels the box has on the screen: at 150 % (the test run
        // again with QT_SCALE_FACTOR=1.5) half as many again, not the layout's stretched.
        if (file == QStringLiteral("big"))
            QCOMPARE(image->pixmap().size(), (QSizeF(pictureSize) * image->devicePixelRatioF()).toSize());
        QCOMPARE(image->geometry(), QRect(523, 217, 460, 176));
    }
    QVERIFY(f.Boxes.Log.isEmpty());

    // Each question sets the width afresh.
    Answer(t, 1);
    QCOMPARE(TestUtil::Child<QLabel>(t, "questionText")->width(), 469);
    QVERIFY(TestUtil::Child<QLabel>(t, "questionImage")->isVisible());
    QCOMPARE(TestUtil::Child<QLabel>(t, "questionImage")->pixmap().size(), QSize(300, 150));
    Answer(t, 1);
    QCOMPARE(TestUtil::Child<QLabel>(t, "questionText")->width(), 935);
    QVERIFY(!TestUtil::Child<QLabel>(t, "questionImage")->isVisible());
    QVERIFY(f.Boxes.Log.isEmpty());
}

void TestTestingScreen::questionTextFontDependsOnlyOnItsOwnWidth()
{
    // A text that needs four lines or more beside a picture and fits across the full width.
    const QString longText = QStringLiteral(
        "Какие из перечисленных знаков и указателей разрешают водителю легкового автомобиля "
        "продолжить движение по правой полосе в прямом направлении, если на перекрёстке "
        "установлен светофор с дополнительной секцией, а впереди идущее транспортное средство "
        "остановилось перед стоп-линией?");
    // The same text stands at three places, so any difference in font size comes from the room it
    // has or from what was shown before it, not from the words.
    QVector<TBankQuestion> questions(20);
    questions[1].Text = longText; // after a question with a picture
    questions[3].Text = longText; // after a question without one
    questions[4].Text = longText; // with a picture of its own
    TAppFixture f(Bank(questions));
    QDir().mkpath(f.WorkDir() + QStringLiteral("/pictures"));
    // Ids 1 and 5 belong to questions[0] and questions[4]. The second question thus follows one
    // with a picture, the fourth follows one without, and the fifth has its own.
    for (int id : {1, 5})
        QVERIFY(Solid(QSize(100, 100), Qt::darkGreen).save(f.WorkDir() + QStringLiteral("/pictures/%1.jpg").arg(id), "JPG"));

    TTestingForm *t = StartTest(f, true);
    QList<int> sizes;
    for (int n = 1; n <= 5; ++n) {
        // Read before answering, because Answer() brings up the next question and its font. The
        // answers are right ones, so no box interrupts the five steps.
        sizes << TestUtil::Child<QLabel>(t, "questionText")->font().pixelSize();
        Answer(t, 1);
    }
    // The same text across the full width gets the same font whatever stood there before,
    // and a larger one than beside a picture.
    QCOMPARE(sizes[1], sizes[3]);
    // Index 4 is the text beside its own picture, at about half the width, so the same words need
    // more lines and a smaller font to fit the same height.
    QVERIFY2(sizes[4] < sizes[3], qPrintable(QStringLiteral("font sizes %1, %2").arg(sizes[4]).arg(sizes[3])));
}

void TestTestingScreen::questionTextSizes_data()
{
    QTest::addColumn<int>("chars");      // the question's length
    QTest::addColumn<bool>("picture");
    QTest::addColumn<QString>("expect"); // largest: 15 px; smaller: 11 to 14 px; scrolls: 11 px and a scroll bar

    QTest::newRow("short, beside a picture") << 60 << true << QStringLiteral("largest");
    QTest::newRow("short, across the width") << 60 << false << QStringLiteral("largest");
    // Lengths in the screens' font (longer where it is narrower).
    const int fourLines = TestPlatform::NarrowScreenFont ? 260 : 200;
    const int longAcross = TestPlatform::NarrowScreenFont ? 520 : 400;
    QTest::newRow("four lines beside a picture") << fourLines << true << QStringLiteral("smaller");
    QTest::newRow("long, across the width") << longAcross << false << QStringLiteral("smaller");
    QTest::newRow("too long beside a picture") << 700 << true << QStringLiteral("scrolls");
    QTest::newRow("too long even across the width") << 1500 << false << QStringLiteral("scrolls");
}

void TestTestingScreen::questionTextSizes()
{
    QFETCH(int, chars);
    QFETCH(bool, picture);
    QFETCH(QString, expect);
    QVector<TBankQuestion> questions(20);
    questions[0].Text = Words(chars);
    TAppFixture f(Bank(questions));
    if (picture) {
        QDir().mkpath(f.WorkDir() + QStringLiteral("/pictures"));
        QVERIFY(Solid(QSize(100, 100), Qt::darkGreen).save(f.WorkDir() + QStringLiteral("/pictures/1.jpg"), "JPG"));
    }
    TTestingForm *t = StartTest(f, true);
    auto *label = TestUtil::Child<QLabel>(t, "questionText");
    auto *area = TestUtil::Child<QScrollArea>(t, "questionArea");
    // These are the two widths that a question's text can have: beside a picture and without one.
    const int width = picture ? 469 : 935;
    QCOMPARE(label->text(), questions[0].Text);
    // The box around the text is 61 pixels high whether the text is short or has to scroll; only
    // what is inside it changes.
    QCOMPARE(area->geometry(), QRect(48, 299, width, 61));
    const int px = label->font().pixelSize();
    if (expect == QLatin1String("largest"))
        QCOMPARE(px, 15);
    else if (expect == QLatin1String("smaller"))
        QVERIFY2(px >= 11 && px < 15, qPrintable(QString::number(px)));
    else
        QCOMPARE(px, 11);

    // The whole text fits the label, measured as the label itself lays it out.
    QVERIFY(label->heightForWidth(label->width()) <= label->height());
    // Scrolling is the last resort: it is expected together with the smallest font, 11 pixels, and
    // never in the other two outcomes.
    const bool scrolls = expect == QLatin1String("scrolls");
    QCOMPARE(area->verticalScrollBar()->isVisible(), scrolls);
    if (scrolls) {
        // The label grows past the visible 61 pixels while the box does not, and the difference is
        // what can be scrolled.
        QVERIFY(label->height() > 61);
        // The scroll bar takes its width from the label, so the two together fill the box exactly.
        // A label left at full width would have the ends of its lines under the bar.
        QCOMPARE(label->width() + area->verticalScrollBar()->width(), width);
    } else {
        QCOMPARE(label->size(), QSize(width, 61));
    }
    // One size larger would not have fitted.
    if (px < 15) {
        const QFont chosen = label->font();
        QFont larger = chosen;
        larger.setPixelSize(px + 1);
        label->setFont(larger);
        // Measured at the full width, without a scroll bar, since a larger font would have been
        // taken only if the text then fitted without scrolling. The label's own font is put back
        // before the check, because a failing check leaves the function at once.
        const int need = label->heightForWidth(width);
        label->setFont(chosen);
        QVERIFY2(need > 61, qPrintable(QStringLiteral("%1 px would take %2 px").arg(px + 1).arg(need)));
    }
}

void TestTestingScreen::hugeQuestionTextIsCutAndScrolls()
{
    // A broken bank with a question of two million characters: the screen lays out only what
    // it can ever show (fitting the whole text takes seconds, a minute and more at 50 MB), and
    // that scrolls in the box.
    QVector<TBankQuestion> questions(20);
    // The phrase has 21 characters with its closing space, so 100000 repeats make 2.1 million.
    questions[0].Text = QStringLiteral("Очень длинный вопрос ").repeated(100000);
    TAppFixture f(Bank(questions));
    TTestingForm *t = StartTest(f, true);
    auto *label = TestUtil::Child<QLabel>(t, "questionText");
    QCOMPARE(label->text(), ShownText(questions[0].Text, TBankFolder::MaxShownQuestionChars));
    // One more than the limit, because the ellipsis that marks the cut is added after the
    // characters kept.
    QCOMPARE(label->text().size(), TBankFolder::MaxShownQuestionChars + 1);
    QVERIFY(label->text().endsWith(QChar(0x2026)));
    QVERIFY(label->heightForWidth(label->width()) <= label->height());
    QVERIFY(TestUtil::Child<QScrollArea>(t, "questionArea")->verticalScrollBar()->isVisible());
    QCOMPARE(TestUtil::Child<QScrollArea>(t, "questionArea")->geometry(), QRect(48, 299, 935, 61));
}

void TestTestingScreen::wrappedAnswer()
{
    // Long enough for at least three lines. It stands between two short answers, so that the bar
    // above it can be checked to stay put and the one below it to move down.
    const QString longAnswer = Words(400);
    QVector<TBankQuestion> questions(20);
    questions[0].AnswerTexts = QStringList{QStringLiteral("Короткий ответ"), longAnswer, QStringLiteral("Ещё один короткий ответ")};
    questions[0].Right = 2;
    TAppFixture f(Bank(questions));
    TTestingForm *t = StartTest(f, true);
    // The screen uses the same widgets for every question, so the pointers taken here are still
    // good for the second question at the end of the test.
    std::array<QLabel *, 3> bars{};
    std::array<QRadioButton *, 3> options{};
    for (int k = 0; k < 3; ++k) {
        bars[k] = TestUtil::Child<QLabel>(t, "optionBG", k);
        options[k] = TestUtil::Child<QRadioButton>(t, "option", k);
        QVERIFY(bars[k]->isVisible());
        // The accessible name is the answer as the bank has it, without the line breaks put in for
        // display or doubled ampersands, so that a screen reader reads it as one sentence.
        QCOMPARE(options[k]->accessibleName(), questions[0].AnswerTexts[k]);
        QCOMPARE(Unwrapped(options[k]->text()), questions[0].AnswerTexts[k]);
        QVERIFY(options[k]->toolTip().isEmpty());
    }

    // The first answer, of one line, stands where it always has, on the bar picture itself.
    QCOMPARE(InWindow(bars[0]), QRect(48, 408, 952, 30));
    // The option starts 52 pixels right of its bar's left edge and 4 below its top.
    QCOMPARE(InWindow(options[0]).topLeft(), QPoint(100, 412));
    QCOMPARE(Image(bars[0]->pixmap()), Image(Controls::ResourcePixmap(QStringLiteral(":/pictures/option_bar.png"))));
    QCOMPARE(options[0]->font().pixelSize(), 12);

    // The long one is on lines of at most the bar's text width, on a taller bar, whole.
    const QStringList lines = options[1]->text().split(QLatin1Char('\n'));
    QVERIFY2(lines.size() >= 3, qPrintable(options[1]->text()));
    for (const QString &line : lines)
        QVERIFY2(QFontMetrics(options[1]->font()).horizontalAdvance(line) <= TextFit::AnswerTextWidth, qPrintable(line));
    QVERIFY(bars[1]->height() > TextFit::BarHeight);
    QVERIFY(bars[1]->height() >= int(lines.size()) * QFontMetrics(options[1]->font()).lineSpacing());

    // The bars follow one another with the same gap and stay above the buttons; each option is
    // on its bar, short of its rounded end, and inside the window.
    for (int k = 0; k < 3; ++k) {
        const QRect bar = InWindow(bars[k]);
        const QRect option = InWindow(options[k]);
        // QRect::bottom() is the last row inside the rectangle, hence the 1: the first bar, with
        // top 408 and height 30, has its bottom at 437, and the next may start at 438 plus the
        // gap.
        if (k > 0)
            QCOMPARE(bar.top(), InWindow(bars[k - 1]).bottom() + 1 + TextFit::BarGap);
        QVERIFY(bar.bottom() < TextFit::AnswersBottom);
        QVERIFY2(bar.contains(option), qPrintable(QStringLiteral("option %1 leaves its bar").arg(k + 1)));
        QVERIFY(option.right() <= 48 + Controls::OptionBarWidth - 8 - TextFit::BarHeight / 2);
        QVERIFY(t->rect().contains(bar));
    }
    // With bars of one line the third would start at 480. It has to be lower, pushed down by the
    // taller second bar.
    QVERIFY(InWindow(bars[2]).top() > 408 + 2 * 36);
    QVERIFY(!TestUtil::Child<QScrollArea>(t, "answerArea")->verticalScrollBar()->isVisible());

    // Mouse and keys choose the wrapped answer as any other.
    Choose(t, 2);
    // SelectedOption counts from 1, like the keys, and 0 stands for no choice.
    QCOMPARE(f.App->Run.SelectedOption, 2);
    Press(t, Qt::Key_3);
    QVERIFY(options[2]->isChecked());
    QVERIFY(!options[1]->isChecked());
    // The choice moves back to the right answer, so Enter is tested on the wrapped option, and the
    // empty log below shows that it was accepted as right.
    Press(t, Qt::Key_2);
    Press(t, Qt::Key_Return);
    QCOMPARE(f.App->Run.CurrentQuestionNo, 2);
    QVERIFY(f.Boxes.Log.isEmpty()); // the right one

    // The next question's answers are of one line again: their bars as they always were.
    for (int k = 0; k < 3; ++k)
        QCOMPARE(InWindow(bars[k]), QRect(48, 408 + 36 * k, 952, 30));
}

void TestTestingScreen::fiveAnswers()
{
    // The fifth answer is made the right one, so that a silent change to the next question proves
    // that it was recorded as answer 5. The second question has four, to check that the fifth
    // option goes away again.
    QVector<TBankQuestion> questions(20);
    questions[0].Answers = 5;
    questions[0].Right = 5;
    questions[1].Answers = 4;
    TAppFixture f(Bank(questions));
    TTestingForm *t = StartTest(f, true);
    for (int k = 0; k < 5; ++k) {
        // One-line bars follow at steps of 36: 408, 444, 480, 516 and 552. The fifth thus ends at
        // 581, and the check after the loop makes sure that this is above the buttons.
        QCOMPARE(InWindow(TestUtil::Child<QLabel>(t, "optionBG", k)), QRect(48, 408 + 36 * k, 952, 30));
        QCOMPARE(InWindow(TestUtil::Child<QRadioButton>(t, "option", k)).topLeft(), QPoint(100, 412 + 36 * k));
        QVERIFY(TestUtil::Child<QRadioButton>(t, "option", k)->isVisible());
        QCOMPARE(TestUtil::Child<QRadioButton>(t, "option", k)->accessibleName(), QStringLiteral("Ответ 1.%1").arg(k + 1));
    }
    QVERIFY(InWindow(TestUtil::Child<QLabel>(t, "optionBG", 4)).bottom() < TextFit::AnswersBottom);
    // The names passed in only say which controls to look for; the order of the result comes from
    // the walk along the focus chain. The order expected is the options from top to bottom, then
    // the buttons, then the setting.
    QCOMPARE(FocusOrder(t, {QStringLiteral("option1"), QStringLiteral("option2"), QStringLiteral("option3"),
                            QStringLiteral("option4"), QStringLiteral("option5"), QStringLiteral("answerBtn"),
                            QStringLiteral("exitBtn"), QStringLiteral("cancelTestBtn"), QStringLiteral("settingComments")}),
             (QStringList{QStringLiteral("option1"), QStringLiteral("option2"), QStringLiteral("option3"),
                          QStringLiteral("option4"), QStringLiteral("option5"), QStringLiteral("answerBtn"),
                          QStringLiteral("exitBtn"), QStringLiteral("cancelTestBtn"), QStringLiteral("settingComments")}));

    // Key 5 chooses the fifth, which is right here.
    Press(t, Qt::Key_5);
    QVERIFY(TestUtil::Child<QRadioButton>(t, "option", 4)->isChecked());
    QCOMPARE(f.App->Run.SelectedOption, 5);
    Press(t, Qt::Key_Return);
    QCOMPARE(f.App->Run.CurrentQuestionNo, 2);
    QVERIFY(f.Boxes.Log.isEmpty());
    QCOMPARE(Image(TestUtil::Child<QLabel>(t, "qImage", 0)->pixmap()), Image(State(f, kPassed)));

    // Four answers: no fifth bar, and key 5 chooses nothing.
    QVERIFY(!TestUtil::Child<QRadioButton>(t, "option", 4)->isVisible());
    QVERIFY(!TestUtil::Child<QLabel>(t, "optionBG", 4)->isVisible());
    Press(t, Qt::Key_5);
    // 0 here shows two things: the 5 chosen for the last question was reset, and the key didn't
    // choose the option that is now hidden.
    QCOMPARE(f.App->Run.SelectedOption, 0);
    QVERIFY(!TestUtil::Child<QPushButton>(t, "answerBtn")->isEnabled());
}

void TestTestingScreen::tallBarDrawnLikeThePicture()
{
    // A taller bar is the picture's own drawing: drawn one line high it is the picture, give
    // or take rounding.
    const QImage picture = Image(Controls::ResourcePixmap(QStringLiteral(":/pictures/option_bar.png")));
    const QImage drawn = Controls::DrawOptionBar(TextFit::BarHeight, 1.0).convertToFormat(QImage::Format_ARGB32);
    // The sizes have to agree before the loops below, which read both images at the same
    // coordinates.
    QCOMPARE(drawn.size(), picture.size());
    // The largest difference found in any channel of any pixel, transparency included. It may be 2
    // at most, so one badly wrong pixel fails the test even if the rest match.
    int worst = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb a = picture.pixel(x, y), b = drawn.pixel(x, y);
            worst = std::max({worst, qAbs(qRed(a) - qRed(b)), qAbs(qGreen(a) - qGreen(b)), qAbs(qBlue(a) - qBlue(b)),
                              qAbs(qAlpha(a) - qAlpha(b))});
        }
    QVERIFY2(worst <= 2, qPrintable(QString::number(worst)));
    // Taller, it keeps the picture's ends: its top and bottom rows are the picture's.
    const QImage tall = Controls::DrawOptionBar(70, 1.0).convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(tall.size(), QSize(952, 70));
    // Compared with the drawn bar rather than the picture, so the two rows must be exactly equal,
    // with no allowance for rounding.
    QCOMPARE(tall.copy(0, 0, 952, 1), drawn.copy(0, 0, 952, 1));
}

void TestTestingScreen::statePicturesFromFilesOrBuiltIn_data()
{
    QTest::addColumn<QString>("files"); // none, pictures, broken
    QTest::newRow("no images folder") << QStringLiteral("none");
    QTest::newRow("pictures of their own") << QStringLiteral("pictures");
    QTest::newRow("unreadable files") << QStringLiteral("broken");
#ifdef Q_OS_UNIX
    // Opening a FIFO to read normally waits for a writer, so a screen that simply opened the file
    // would hang here. It is expected to fall back to the built-in picture as with an unreadable
    // file.
    QTest::newRow("FIFOs that nobody writes") << QStringLiteral("fifo");
#endif
}

void TestTestingScreen::statePicturesFromFilesOrBuiltIn()
{
    QFETCH(QString, files);
    TAppFixture f(Bank(20));
    // Each file gets its own colour, so a picture shown in the wrong place can't pass for the
    // right one.
    const QList<QPair<QString, QColor>> own = {{kCurrent, Qt::red}, {kNew, Qt::blue}, {kPassed, Qt::green},
                                               {kProcessInfo, Qt::yellow}, {kWarning, Qt::magenta}};
    for (const auto &[path, colour] : own) {
        const QString full = f.WorkDir() + QLatin1Char('/') + path;
        QDir().mkpath(QFileInfo(full).absolutePath());
        if (files == QStringLiteral("pictures"))
            QVERIFY(Solid(QSize(path.contains(QStringLiteral("qbg")) ? 28 : 24, path.contains(QStringLiteral("qbg")) ? 50 : 24),
                          colour)
                        .save(full, "PNG"));
        else if (files == QStringLiteral("broken"))
            QVERIFY(TestUtil::WriteFile(full, QByteArray("\x89PNG broken")));
#ifdef Q_OS_UNIX
        else if (files == QStringLiteral("fifo"))
            QCOMPARE(::mkfifo(QFile::encodeName(full).constData(), 0600), 0);
#endif
    }
    // Gives what the screen should show: the bank folder's file when it is readable, else the
    // built-in picture found by the bare file name, so "images/questions/qbg_new.png" becomes
    // ":/pictures/qbg_new.png".
    auto expected = [&](const QString &path) {
        if (files == QStringLiteral("pictures")) {
            QImage img;
            // Loaded from the file itself, apart from the screen's own way of reading it, so the
            // comparison doesn't lean on the code under test.
            img.load(f.WorkDir() + QLatin1Char('/') + path);
            return img.convertToFormat(QImage::Format_ARGB32);
        }
        return Image(QPixmap(QStringLiteral(":/pictures/") + QFileInfo(path).fileName()));
    };

    TTestingForm *t = StartTest(f, true);
    // A wrong resource name would give a null image, which equals any other null image, and the
    // comparisons below could pass with no picture at all.
    QVERIFY(!expected(kCurrent).isNull());
    QCOMPARE(Image(TestUtil::Child<QLabel>(t, "qImage", 0)->pixmap()), expected(kCurrent));
    QCOMPARE(Image(TestUtil::Child<QLabel>(t, "qImage", 1)->pixmap()), expected(kNew));
    QCOMPARE(Image(TestUtil::Child<QLabel>(t, "iconProcess")->pixmap()), expected(kProcessInfo));
    Answer(t, 1);
    QCOMPARE(Image(TestUtil::Child<QLabel>(t, "qImage", 0)->pixmap()), expected(kPassed));
    // Three wrong answers and going on: the warning icon.
    f.Boxes.Yes();
    // The first answer was right, so these are the second to fourth questions. The third mistake
    // makes the program ask whether to go on, and the reply set above lets it.
    for (int i = 0; i < 3; ++i)
        Answer(t, 2);
    QCOMPARE(Image(TestUtil::Child<QLabel>(t, "iconProcess")->pixmap()), expected(kWarning));
    // Falling back to the built-in pictures is silent; the log has other entries, from the wrong
    // answers, so it is filtered for errors.
    QCOMPARE(f.Boxes.Log.filter(QStringLiteral("error:")), QStringList());
}

void TestTestingScreen::answerButtonAndEnter()
{
    TAppFixture f(Bank(20));
    TTestingForm *t = StartTest(f, true);
    // Keys go to the widget with the focus, so the Enter presses below say something about the
    // screen only if its window is the active one.
    QVERIFY(t->isActiveWindow());
    // A reference, not a copy: the checks below read the run as it changes with each answer.
    TTestRun &run = f.App->Run;

    // No option yet: Enter does nothing.
    QVERIFY(!TestUtil::Child<QPushButton>(t, "answerBtn")->isEnabled());
    Press(t, Qt::Key_Return);
    // The keypad's Enter has a key code of its own, different from the main one, so each has to be
    // tried.
    Press(t, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(run.CurrentQuestionNo, 1);
    QVERIFY(f.Boxes.Log.isEmpty());

    // Choosing by key, answering by Enter.
    Press(t, Qt::Key_2);
    QVERIFY(TestUtil::Child<QRadioButton>(t, "option", 1)->isChecked());
    QVERIFY(TestUtil::Child<QPushButton>(t, "answerBtn")->isEnabled());
    Press(t, Qt::Key_Return);
    QCOMPARE(run.CurrentQuestionNo, 2);
    QCOMPARE(f.Boxes.Log, QStringList{QStringLiteral("msg: Вы дали неправильный ответ. Пояснение 1")});
    QVERIFY(!TestUtil::Child<QPushButton>(t, "answerBtn")->isEnabled());
    // A second Enter right after answering, as from a key pressed twice, must not answer the new
    // question unseen.
    Press(t, Qt::Key_Return);
    QCOMPARE(run.CurrentQuestionNo, 2);

    // Answering with the mouse; the next question again waits for a choice.
    Answer(t, 1);
    QCOMPARE(run.CurrentQuestionNo, 3);
    QVERIFY(!TestUtil::Child<QPushButton>(t, "answerBtn")->isEnabled());
    Press(t, Qt::Key_Return);
    Press(t, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(run.CurrentQuestionNo, 3);
    // Still the one entry from the first question: the right answer to the second added none, nor
    // did the ignored Enter presses.
    QCOMPARE(f.Boxes.Log, QStringList{QStringLiteral("msg: Вы дали неправильный ответ. Пояснение 1")});
    QCOMPARE(f.Visible(), QStringLiteral("TestingForm"));

    // Once chosen, the button stays enabled while the choice moves.
    Choose(t, 1);
    Choose(t, 3);
    QVERIFY(TestUtil::Child<QPushButton>(t, "answerBtn")->isEnabled());
    QVERIFY(!TestUtil::Child<QRadioButton>(t, "option", 0)->isChecked());
    QVERIFY(TestUtil::Child<QRadioButton>(t, "option", 2)->isChecked());
    QCOMPARE(run.SelectedOption, 3);
}

void TestTestingScreen::digitKeysChooseOptions_data()
{
    QTest::addColumn<int>("answers");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<bool>("keypad");
    // Rows with 0 press a key that has no option to choose: a digit above the number of answers, 0
    // itself, or 6, since a sixth answer has no option on the screen. Such a key must leave
    // everything as it was.
    QTest::addColumn<int>("chosen"); // 0: none

    QTest::newRow("1") << 4 << QStringLiteral("1") << false << 1;
    QTest::newRow("2") << 4 << QStringLiteral("2") << false << 2;
    QTest::newRow("3") << 4 << QStringLiteral("3") << false << 3;
    QTest::newRow("4") << 4 << QStringLiteral("4") << false << 4;
    // The later key wins; the choice moves instead of adding up.
    QTest::newRow("1 then 3") << 4 << QStringLiteral("13") << false << 3;
    QTest::newRow("4 of three options") << 3 << QStringLiteral("4") << false << 0;
    QTest::newRow("3 of two options") << 2 << QStringLiteral("3") << false << 0;
    QTest::newRow("5") << 4 << QStringLiteral("5") << false << 0;
    QTest::newRow("5 of five options") << 5 << QStringLiteral("5") << false << 5;
    QTest::newRow("5 of five on the keypad") << 5 << QStringLiteral("5") << true << 5;
    QTest::newRow("6 of six answers") << 6 << QStringLiteral("6") << false << 0;
    QTest::newRow("0") << 4 << QStringLiteral("0") << false << 0;
    QTest::newRow("2 on the keypad") << 4 << QStringLiteral("2") << true << 2;
}

void TestTestingScreen::digitKeysChooseOptions()
{
    QFETCH(int, answers);
    QFETCH(QString, keys);
    QFETCH(bool, keypad);
    QFETCH(int, chosen);
    QVector<TBankQuestion> questions(20);
    questions[0].Answers = answers;
    TAppFixture f(Bank(questions));
    TTestingForm *t = StartTest(f, true);
    QVERIFY(t->isActiveWindow());
    // Qt's codes for the digit keys follow one another, so "3" becomes Key_0 + 3, which is Key_3.
    for (QChar c : keys)
        Press(t, static_cast<Qt::Key>(Qt::Key_0 + c.digitValue()), keypad ? Qt::KeypadModifier : Qt::NoModifier);
    for (int k = 1; k <= MaxOptions; ++k)
        QCOMPARE(TestUtil::Child<QRadioButton>(t, "option", k - 1)->isChecked(), k == chosen);
    QCOMPARE(f.App->Run.SelectedOption, chosen);
    QCOMPARE(TestUtil::Child<QPushButton>(t, "answerBtn")->isEnabled(), chosen > 0);
    QVERIFY(f.Boxes.Log.isEmpty());
}

void TestTestingScreen::infoLine_data()
{
    QTest::addColumn<bool>("exam");
    QTest::newRow("exam") << true;
    QTest::newRow("knowledge check") << false;
}

void TestTestingScreen::infoLine()
{
    QFETCH(bool, exam);
    TAppFixture f(Bank(20));
    TTestingForm *t = StartTest(f, exam);
    const TTestRun &run = f.App->Run;
    for (int n = 1; n <= 3; ++n) {
        QCOMPARE(run.CurrentQuestionNo, n);
        // SessionQuestions holds places in the bank's question list, in the order asked. Going
        // through it makes the test independent of that order, which need not be the file's in a
        // knowledge check.
        const TQuestion &q = f.App->Bank.Questions[f.App->Plan.SessionQuestions[n - 1]];
        const QString category = q.CategoryId == 1 ? QStringLiteral("Знаки") : QStringLiteral("Разметка");
        // An exam names the card and a knowledge check the question's category, which alternates
        // in this bank, so the line has to be refreshed with each question.
        QCOMPARE(TestUtil::Child<QLabel>(t, "infoText")->text(), exam ? QStringLiteral("Билет 1") : QStringLiteral("Категория: ") + category);
        QCOMPARE(TestUtil::Child<QLabel>(t, "questionText")->text(), QStringLiteral("Вопрос %1").arg(q.Id));
        Answer(t, 1);
    }
    QCOMPARE(TestUtil::Child<QLabel>(t, "modeNameText")->text(), exam ? QStringLiteral("Экзамен") : QStringLiteral("Проверка знаний"));
}

void TestTestingScreen::processLineAfterGoingOnAndNextTest()
{
    TAppFixture f(Bank(20));
    TTestingForm *t = StartTest(f, true);
    // This reply is for the question that follows the third mistake, whether to continue the test.
    f.Boxes.Yes();
    for (int i = 0; i < 3; ++i)
        Answer(t, 2);
    const QString continued = QStringLiteral("Экзамен не сдан! Тестирование было продолжено, несмотря на ошибки.");
    QCOMPARE(TestUtil::Child<QLabel>(t, "processText")->text(), continued);
    QCOMPARE(Image(TestUtil::Child<QLabel>(t, "iconProcess")->pixmap()), Image(State(f, kWarning)));
    QVERIFY(Image(State(f, kWarning)) != Image(State(f, kProcessInfo)));
    Answer(t, 1);
    // A right answer doesn't bring the ordinary line back: the notice stays for the rest of the
    // test. The strip still marks the answer as right, at the fourth place.
    QCOMPARE(TestUtil::Child<QLabel>(t, "processText")->text(), continued);
    QCOMPARE(Image(TestUtil::Child<QLabel>(t, "qImage", 3)->pixmap()), Image(State(f, kPassed)));

    // "Завершить тест": the history screen, whose showing stores the test.
    f.Boxes.Yes();
    TestUtil::Child<QPushButton>(t, "cancelTestBtn")->click();
    QCOMPARE(f.Visible(), QStringLiteral("HistoryForm"));
    QCOMPARE(f.App->History.Tests().size(), 1);
    // Four answers were given, three wrong and one right, and all of them count, including the one
    // after the exam was already failed.
    QCOMPARE(f.App->History.Tests()[0].Status, 4);
    QCOMPARE(f.App->History.Tests()[0].AnsweredCount, 4);
    QVERIFY(StoredFiles(f).contains(QStringLiteral("mavohist.mav")));

    // The next test starts with the info icon and the question number again.
    f.App->HistoryScreen()->findChild<QPushButton *>(QStringLiteral("toExamBtn"))->click();
    QCOMPARE(f.Visible(), QStringLiteral("SelectModeForm"));
    t = StartTest(f, true);
    QCOMPARE(f.Visible(), QStringLiteral("TestingForm"));
    QCOMPARE(TestUtil::Child<QLabel>(t, "processText")->text(), QStringLiteral("Идет тестирование: вопрос 1 из 20"));
    QCOMPARE(Image(TestUtil::Child<QLabel>(t, "iconProcess")->pixmap()), Image(State(f, kProcessInfo)));
    // The fourth place was marked as right in the last test, so this shows that the strip was
    // cleared for the new one.
    QCOMPARE(Image(TestUtil::Child<QLabel>(t, "qImage", 3)->pixmap()), Image(State(f, kNew)));
}

void TestTestingScreen::timerCaption_data()
{
    QTest::addColumn<bool>("timed");
    QTest::newRow("time counted") << true;
    QTest::newRow("time not counted") << false;
}

void TestTestingScreen::timerCaption()
{
    QFETCH(bool, timed);
    TAppFixture f(Bank(20));
    TTestingForm *t = StartTest(f, true, timed);
    // Before the first tick a timed test shows the caption without a time.
    QCOMPARE(TestUtil::Child<QLabel>(t, "timerText")->text(), timed ? QStringLiteral("Оставшееся время: ") : QStringLiteral("Время: не учитывается"));
    QCOMPARE(TestUtil::Child<QLabel>(t, "timerText")->isEnabled(), timed);
    QCOMPARE(TestUtil::Child<QLabel>(t, "iconTimer")->isEnabled(), timed);
    // The caption is painted greyed when time is not counted, not only switched off.
    const QImage caption = TestUtil::Child<QLabel>(t, "timerText")->grab().toImage();
    // The two colours are checked as opposites: the caption has the normal one when time counts
    // and the greyed one when not, never both.
    QCOMPARE(PaintsColour(caption, Skin::TextBrown), timed);
    QCOMPARE(PaintsColour(caption, Skin::DisabledText), !timed);
    QCOMPARE(TestUtil::Child<QTimer>(t, "countdownTimer")->isActive(), timed);
    // In milliseconds, so one tick a second; the interval stays 0 when time is not counted.
    QCOMPARE(TestUtil::Child<QTimer>(t, "countdownTimer")->interval(), timed ? 1000 : 0);

    // Calling the tick directly saves waiting a second. The caption then goes from 20 minutes to
    // 19:59, while without counting a tick must change nothing.
    t->raiseTimer();
    QCOMPARE(TestUtil::Child<QLabel>(t, "timerText")->text(), timed ? QStringLiteral("Оставшееся время: [ 19:59 ]") : QStringLiteral("Время: не учитывается"));
    // The label is resized with its text, so the time added at the end is not cut off.
    QCOMPARE(TestUtil::Child<QLabel>(t, "timerText")->width(), TestUtil::Child<QLabel>(t, "timerText")->sizeHint().width());

    // "Выход", "Нет": the timer is stopped while the question is open and runs again after it
    // only if it ran before.
    bool activeWhileOpen = true;
    f.Boxes.OnBox = [&](const QString &) { activeWhileOpen = TestUtil::Child<QTimer>(t, "countdownTimer")->isActive(); };
    f.Boxes.No();
    TestUtil::Child<QPushButton>(t, "exitBtn")->click();
    // The callback is taken off before the next box, which belongs to ending the test and must not
    // overwrite the value.
    f.Boxes.OnBox = nullptr;
    QVERIFY(!activeWhileOpen);
    QCOMPARE(TestUtil::Child<QTimer>(t, "countdownTimer")->isActive(), timed);
    QCOMPARE(f.Visible(), QStringLiteral("TestingForm"));

    // The end of the test stops it for good.
    f.Boxes.Yes();
    TestUtil::Child<QPushButton>(t, "cancelTestBtn")->click();
    QVERIFY(!TestUtil::Child<QTimer>(t, "countdownTimer")->isActive());
    // An interval of 0 tells an ended countdown from a paused one, which is inactive as well but
    // keeps its interval.
    QCOMPARE(TestUtil::Child<QTimer>(t, "countdownTimer")->interval(), 0);
}

void TestTestingScreen::timeOutContinuedShowsTheQuestionAfresh()
{
    TAppFixture f(Bank(20));
    TTestingForm *t = StartTest(f, true, true);
    Answer(t, 1);
    // Chosen but not answered, so that the time runs out with an open choice that has to be
    // dropped.
    Choose(t, 2);
    QVERIFY(TestUtil::Child<QPushButton>(t, "answerBtn")->isEnabled());
    f.Boxes.Yes();
    // One call for each second of the test, so the last one brings the time to zero and opens the
    // two boxes inside the loop.
    for (int i = 0; i < TExamRules::TestSeconds; ++i)
        t->raiseTimer();
    QCOMPARE(f.Boxes.Log, (QStringList{QStringLiteral("msg: Экзамен не сдан! Время истекло!"),
                                       QStringLiteral("ask: Продолжить тестирование, несмотря на истекшее время?")}));
    QCOMPARE(TestUtil::Child<QLabel>(t, "timerText")->text(), QStringLiteral("Оставшееся время: [ 00:00 ]"));
    QVERIFY(!TestUtil::Child<QTimer>(t, "countdownTimer")->isActive());
    // Index 1 is option 2, chosen before the time ran out. The same question is still open, now
    // without a choice: running out of time neither answers it nor skips it.
    QVERIFY(!TestUtil::Child<QRadioButton>(t, "option", 1)->isChecked());
    QVERIFY(!TestUtil::Child<QPushButton>(t, "answerBtn")->isEnabled());
    QCOMPARE(TestUtil::Child<QLabel>(t, "questionText")->text(), QStringLiteral("Вопрос 2"));
    QCOMPARE(TestUtil::Child<QLabel>(t, "processText")->text(),
             QStringLiteral("Экзамен не сдан! Тестирование было продолжено, несмотря на истекшее время."));
    QCOMPARE(Image(TestUtil::Child<QLabel>(t, "iconProcess")->pixmap()), Image(State(f, kWarning)));
    QCOMPARE(Image(TestUtil::Child<QLabel>(t, "qImage", 1)->pixmap()), Image(State(f, kCurrent)));
}

void TestTestingScreen::leavingTheProgramMidTestStoresNothing_data()
{
    QTest::addColumn<bool>("closeBox");
    QTest::newRow("Выход") << false;
    QTest::newRow("close box") << true;
}

void TestTestingScreen::leavingTheProgramMidTestStoresNothing()
{
    QFETCH(bool, closeBox);
    TAppFixture f(Bank(20));
    TTestingForm *t = StartTest(f, true, true);
    Answer(t, 1);
    Answer(t, 2);
    // Drops the wrong-answer message, so that only the question about leaving is left to compare.
    f.Boxes.Log.clear();
    f.Boxes.Yes();
    // Both ways out must ask the same question and have the same effect, so everything after this
    // is shared.
    if (closeBox)
        t->close();
    else
        TestUtil::Child<QPushButton>(t, "exitBtn")->click();
    QCOMPARE(f.Boxes.Log, QStringList{QStringLiteral("ask: Завершить программу?")});
    QVERIFY(f.App->Closing());
    // No screen is left visible once the program is closing.
    QCOMPARE(f.Visible(), QString());
    QVERIFY(!TestUtil::Child<QTimer>(t, "countdownTimer")->isActive());
    QCOMPARE(StoredFiles(f), QStringList());
    // The test's record stays the run's as it was, never ended and never handed to the history.
    QVERIFY(f.App->History.Tests().isEmpty());
    QCOMPARE(f.App->Run.Record().Status, 0);
    // Both answers, one right and one wrong, are still in the run's record, so the empty history
    // isn't due to an empty test.
    QCOMPARE(f.App->Run.Record().AnsweredCount, 2);
}

// The arrow keys move the choice round the options shown, as a radio group does; the option
// that the keyboard brought the focus to has a frame around its bar, a click or a new question
// none.
void TestTestingScreen::arrowKeysChooseAndFrame_data()
{
    QTest::addColumn<int>("answers");
    QTest::addColumn<int>("start"); // chosen with its digit key
    QTest::addColumn<QString>("keys"); // d: down, u: up, r: right, l: left
    QTest::addColumn<int>("chosen");
    // The data gives the start, the keys and the choice they should lead to. From 3 of 4, two
    // steps left go by way of 2 to 1; from 2 of 2, up gives 1 and down brings back 2.
    QTest::newRow("down from the first") << 3 << 1 << "d" << 2;
    QTest::newRow("right from the second") << 3 << 2 << "r" << 3;
    QTest::newRow("down past the last goes round") << 3 << 3 << "d" << 1;
    QTest::newRow("up from the first goes round") << 3 << 1 << "u" << 3;
    QTest::newRow("left twice") << 4 << 3 << "ll" << 1;
    // Also the one row that ends beyond the third option, which the next question with its three
    // answers doesn't have, so it covers the case where the focus has to move.
    QTest::newRow("five answers, down to the fifth") << 5 << 4 << "d" << 5;
    QTest::newRow("two answers, up and down") << 2 << 2 << "ud" << 2;
}

void TestTestingScreen::arrowKeysChooseAndFrame()
{
    QFETCH(int, answers);
    QFETCH(int, start);
    QFETCH(QString, keys);
    QFETCH(int, chosen);
    QVector<TBankQuestion> questions(20);
    questions[0].Answers = answers;
    TAppFixture f(Bank(questions));
    TTestingForm *t = StartTest(f, true);
    QLabel *frame = TestUtil::Child<QLabel>(t, "optionFocusFrame");
    QVERIFY(!frame->isVisible()); // the first option has the focus, unframed
    // The start is chosen by key and not by mouse, because only the keyboard brings up the frame.
    Press(t, Qt::Key(Qt::Key_0 + start));
    QCOMPARE(Chosen(t), start);
    QVERIFY(frame->isVisible());
    for (QChar c : keys) {
        const Qt::Key key = c == u'd' ? Qt::Key_Down : c == u'u' ? Qt::Key_Up : c == u'r' ? Qt::Key_Right : Qt::Key_Left;
        Press(t, key);
    }
    QCOMPARE(Chosen(t), chosen);
    // The focus moves along with the choice, so the next arrow key starts from the option just
    // chosen.
    QCOMPARE(QApplication::focusWidget(), TestUtil::Child<QRadioButton>(t, "option", chosen - 1));
    QVERIFY(TestUtil::Child<QPushButton>(t, "answerBtn")->isEnabled());
    // The frame is round the chosen option's bar, inside it.
    const QRect bar = TestUtil::Child<QLabel>(t, "optionBG", chosen - 1)->geometry();
    QVERIFY(frame->isVisible());
    // The rectangles are compared as geometry() gives them, which makes sense only while the
    // frame, the bar and the option share a parent.
    QVERIFY(bar.contains(frame->geometry()));
    QVERIFY(frame->geometry().intersects(TestUtil::Child<QRadioButton>(t, "option", chosen - 1)->geometry()));
    // Answered with Enter: the keyboard stays on its option when the next question has it,
    // framed round that option's bar; else the first option takes it, unframed.
    Press(t, Qt::Key_Return);
    // Lets events still waiting after the change of question be handled before the focus is
    // checked.
    QCoreApplication::processEvents();
    // The second question has the default three answers, so an option up to 3 is still there to
    // keep the focus.
    if (chosen <= 3) {
        QCOMPARE(QApplication::focusWidget(), TestUtil::Child<QRadioButton>(t, "option", chosen - 1));
        QVERIFY(frame->isVisible());
        QVERIFY(TestUtil::Child<QLabel>(t, "optionBG", chosen - 1)->geometry().contains(frame->geometry()));
    } else {
        QCOMPARE(QApplication::focusWidget(), TestUtil::Child<QRadioButton>(t, "option", 0));
        QVERIFY(!frame->isVisible());
    }
    // A click chooses without a frame.
    Choose(t, 2);
    QVERIFY(!frame->isVisible());
}

// On a fresh question the first arrow chooses the first option (up: the last), wherever the
// keyboard is on the screen; the next arrow goes on from the option chosen.
void TestTestingScreen::firstArrowChoosesFromAnyControl_data()
{
    QTest::addColumn<QString>("focus"); // the control that holds the keyboard
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::newRow("first option, down") << "option1" << int(Qt::Key_Down) << 1 << 2;
    QTest::newRow("first option, up") << "option1" << int(Qt::Key_Up) << 3 << 2;
    QTest::newRow("favourites' star, down") << "favouriteBtn" << int(Qt::Key_Down) << 1 << 2;
    QTest::newRow("favourites' star, right") << "favouriteBtn" << int(Qt::Key_Right) << 1 << 2;
    QTest::newRow("comments box, down") << "settingComments" << int(Qt::Key_Down) << 1 << 2;
    QTest::newRow("exit button, left") << "exitBtn" << int(Qt::Key_Left) << 3 << 2;
    QTest::newRow("the screen itself, down") << "TestingForm" << int(Qt::Key_Down) << 1 << 2;
}

void TestTestingScreen::firstArrowChoosesFromAnyControl()
{
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(int, first);
    QFETCH(int, second);
    TAppFixture f(Bank(QVector<TBankQuestion>(20)));
    TTestingForm *t = StartTest(f, true);
    QWidget *holder = focus == t->objectName() ? t : TestUtil::Child<QWidget>(t, focus.toLatin1().constData());
    QVERIFY(holder->isVisible());
    holder->setFocus(Qt::MouseFocusReason);
    QCOMPARE(QApplication::focusWidget(), holder);
    QCOMPARE(Chosen(t), 0);
    Press(t, Qt::Key(key));
    QCOMPARE(Chosen(t), first);
    QCOMPARE(QApplication::focusWidget(), TestUtil::Child<QRadioButton>(t, "option", first - 1));
    QVERIFY(TestUtil::Child<QPushButton>(t, "answerBtn")->isEnabled());
    Press(t, first == 1 ? Qt::Key_Down : Qt::Key_Up);
    QCOMPARE(Chosen(t), second);
}

// A click anywhere on an answer's bar, its badge and its empty right part included, chooses
// that answer, as a click on the answer's text does.
void TestTestingScreen::wholeBarChoosesItsOption_data()
{
    QTest::addColumn<int>("k");
    QTest::addColumn<int>("x"); // on the bar, from its left
    QTest::newRow("the badge of the first") << 1 << 15;
    QTest::newRow("the right end of the second") << 2 << 930;
    QTest::newRow("the middle of the third") << 3 << 600;
}

void TestTestingScreen::wholeBarChoosesItsOption()
{
    QFETCH(int, k);
    QFETCH(int, x);
    TAppFixture f(Bank(QVector<TBankQuestion>(20)));
    TTestingForm *t = StartTest(f, true);
    QLabel *bar = TestUtil::Child<QLabel>(t, "optionBG", k - 1);
    const QPoint at(x, bar->height() / 2);
    // What is under the pointer there is the bar, not the answer's own control.
    QCOMPARE(bar->parentWidget()->childAt(bar->mapToParent(at)), bar);
    QTest::mouseClick(bar, Qt::LeftButton, {}, at);
    QCOMPARE(Chosen(t), k);
    QCOMPARE(f.App->Run.SelectedOption, k);
    QVERIFY(TestUtil::Child<QPushButton>(t, "answerBtn")->isEnabled());
    QVERIFY(!TestUtil::Child<QLabel>(t, "optionFocusFrame")->isVisible());
}

// In the work on mistakes the right answer's bar is framed while its explanation is open.
void TestTestingScreen::practiceMarksTheRightAnswer()
{
    QVector<TBankQuestion> questions(20);
    // The right answer is not the one clicked below, so a frame round the chosen bar would be told
    // apart from one round the right bar.
    questions[0].Right = 3;
    TAppFixture f(Bank(questions));
    // The screens are gone through by hand here, as this test needs a mode other than the two that
    // StartTest() is used for in this file.
    f.Start();
    // The mode is about questions answered wrongly before, so one mistake has to be on record
    // before the screen for choosing a mode is opened.
    f.App->Answers.Record(f.App->Bank.Questions[0], false, TTestMode::KnowledgeCheck);
    TestUtil::Child<QPushButton>(f.App->StartForm, "proceedBtn")->click();
    TSelectModeForm *s = f.App->SelectModeScreen();
    QRadioButton *mistakes = TestUtil::Child<QRadioButton>(s, "modeMistakes");
    QTest::mouseClick(mistakes, Qt::LeftButton, {}, QPoint(8, mistakes->height() / 2));
    QTest::mouseClick(TestUtil::Child<TMouseUpCheckBox>(s, "selectAll"), Qt::LeftButton, {},
                      QPoint(5, TestUtil::Child<TMouseUpCheckBox>(s, "selectAll")->height() / 2));
    TestUtil::Child<QPushButton>(s, "toExamBtn")->click();
    QCoreApplication::processEvents();
    TTestingForm *t = f.App->TestingScreen();
    QVERIFY(t->isVisible());

    // Filled in while the box is open. Answer() returns only after the box has closed and the mark
    // is gone, so the mark can't be examined afterwards.
    QRect markWhileOpen;
    bool shownWhileOpen = false;
    f.Boxes.OnBox = [&](const QString &text) {
        if (!text.contains(QStringLiteral("Правильный ответ")))
            return; // the practice's result, after the explanation
        // findChild gives null when there is no mark. The flag then stays false and fails the
        // check below, instead of the callback crashing inside an open box.
        if (QLabel *mark = t->findChild<QLabel *>(QStringLiteral("rightAnswerMark"))) {
            shownWhileOpen = mark->isVisible();
            markWhileOpen = mark->geometry();
        }
    };
    f.Boxes.Log.clear();
    Answer(t, 1);
    QVERIFY(shownWhileOpen);
    QLabel *bar = TestUtil::Child<QLabel>(t, "optionBG", 2);
    // The bar's own geometry is relative to its parent, so it is mapped to the form before it is
    // compared with the mark, which has to enclose it.
    const QRect barOnScreen(bar->mapTo(t, QPoint()), bar->size());
    QVERIFY(markWhileOpen.contains(barOnScreen));
    // value(0) gives an empty string for an empty log, so a missing box fails this check rather
    // than reading past the end of the list.
    QVERIFY(f.Boxes.Log.value(0).contains(QStringLiteral("Правильный ответ — 3: ")));
    QVERIFY(TestUtil::Child<QLabel>(t, "rightAnswerMark")->isHidden()); // gone with the box
}

// Makes the application object that widgets need and runs the slots in the order they are
// declared. The include after it brings in the code that moc generates for a Q_OBJECT class
// defined in a .cpp file; without it the program would not link.
QTEST_MAIN(TestTestingScreen)
#include "tst_testing_screen.moc"

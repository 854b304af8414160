/*
 * Draws a running test on a fixed 1000 by 700 layout and hands what the learner does to the run.
 * Control goes both ways: a click or a timer tick calls a TTestRun method, and the run calls back
 * through ITestScreen, with a TQuestionView when a question is to be shown. The next question's
 * picture and text layout are prepared ahead, in m_ahead and m_nextLayout, and are used only if
 * they match the question that then arrives; otherwise the same work is done on the spot.
 * BoxedPicture is the one piece that runs on another thread, so it touches no widget.
 */
#include "screens/Testing.h"

#include "bank/TextFit.h"
#include "core/Boxes.h"
#include "ui/OptionBar.h"
#include "screens/TestingLayout.h"
#include "ui/FirstPaint.h"
#include "ui/PictureWindow.h"
#include "ui/Skin.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QRadioButton>
#include <QScrollArea>
#include <QScreen>
#include <QScrollBar>
#include <QTextLayout>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace {
// StripFile picks from this by fixed index, so the order new, current, passed, failed must stay.
// StatePicture also looks up the bare file name among the built-in pictures, so renaming an entry
// means renaming its resource too.
const QString kStripFiles[] = {
    QStringLiteral("questions/qbg_new.png"),
    QStringLiteral("questions/qbg_current.png"),
    QStringLiteral("questions/qbg_passed.png"),
    QStringLiteral("questions/qbg_failed.png"),
};
const QString kProcessInfo = QStringLiteral("process_info.png");
const QString kWarning = QStringLiteral("warning.png");

const QString &StripFile(TStripState s)
{
    // There is no default label, so a compiler that warns about unhandled enumerators can point
    // out a state added later. New, and a value outside the enumeration, fall through to the last
    // return, which keeps the returned reference valid.
    switch (s) {
    case TStripState::Current: return kStripFiles[1];
    case TStripState::Passed: return kStripFiles[2];
    case TStripState::Failed: return kStripFiles[3];
    case TStripState::New: break;
    }
    return kStripFiles[0];
}

QString StripStateName(TStripState s)
{
    switch (s) {
    case TStripState::Current: return QStringLiteral("текущий");
    case TStripState::Passed: return QStringLiteral("верно");
    case TStripState::Failed: return QStringLiteral("неверно");
    case TStripState::New: break;
    }
    return QStringLiteral("без ответа");
}

// A question picture as the picture box shows it: read, and scaled down into the box when it
// is larger. With the windows made larger (ratio device pixels to a pixel of the layout) it is
// scaled into as many pixels as the box has on the screen: scaled to the layout's pixels, it
// would be stretched again as it is drawn, and blurred. Null when the file cannot be read. Any
// thread may call it.
QImage BoxedPicture(const QString &path, const QSize &box, qreal ratio)
{
    QImage image = Controls::LoadImage(path);
    // A picture that already fits the box is returned at its own size, never enlarged; a null one
    // goes back to the caller, which has to test for it.
    if (image.isNull() || (image.width() <= box.width() && image.height() <= box.height()))
        return image;
    // The tighter side decides. A 1000 x 440 picture for a 460 x 176 box at ratio 1 becomes 400 x
    // 176; at ratio 1.5 the target is 690 x 264 and the picture becomes 600 x 264.
    image = image.scaled(box * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // Marks those 600 x 264 pixels as 400 x 176 of the layout. Without it the label would take the
    // picture for a larger one than its box.
    image.setDevicePixelRatio(ratio);
    return image;
}

// Lefts and widths of the number labels, each centred over its strip place.
constexpr int kLabelLefts[StripPlaces] = {52, 87, 121, 155, 189, 223, 257, 291, 325, 354,
                                          389, 422, 456, 490, 524, 558, 592, 626, 660, 694};

// The answer bars' place: from TextFit::AnswersTop to TextFit::AnswersBottom, 48 px from the
// left, as wide as a bar.
const QRect kAnswerArea(48, TextFit::AnswersTop, Controls::OptionBarWidth, TextFit::AnswersBottom - TextFit::AnswersTop);
// Wraps content in a frameless, see-through scroll area, which takes ownership of it. The area
// does not resize its content (widgetResizable stays off), so whoever changes the content must
// also set its size, as FitQuestionText does.
QScrollArea *PlainScrollArea(QWidget *parent, const char *name, const QRect &geometry, QWidget *content)
{
    auto *area = new QScrollArea(parent);
    area->setObjectName(QLatin1String(name));
    area->setGeometry(geometry);
    area->setFrameShape(QFrame::NoFrame);
    area->setFocusPolicy(Qt::NoFocus);
    area->setAutoFillBackground(false);
    area->viewport()->setAutoFillBackground(false);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->setWidget(content);
    // Has to follow setWidget(), which turns the content's background filling on; set earlier, it
    // would be undone and the content would hide the screen's background.
    content->setAutoFillBackground(false);
    return area;
}
} // namespace

QPixmap TTestingForm::StatePicture(const TBankFolder &folder, const QString &relativePath)
{
    QPixmap pixmap = Controls::LoadPixmap(folder.ImageFile(relativePath));
    // Only the last part of the path counts here: "questions/qbg_new.png" falls back to
    // ":/pictures/qbg_new.png".
    if (pixmap.isNull())
        pixmap = Controls::ResourcePixmap(QStringLiteral(":/pictures/") + QFileInfo(relativePath).fileName());
    return pixmap;
}

// Builds the controls at fixed places, then the tab order, the event filters and the signals, and
// registers with the run at the end. The run, the bank folder and the boxes are kept by reference
// and must outlive the screen.
TTestingForm::TTestingForm(TTestRun &run, const TBankFolder &folder, IBoxes &boxes, QWidget *mainWindow)
    : TScreen(boxes, QStringLiteral("TestingForm"), QSize(1000, 700), mainWindow), m_run(run), m_folder(folder)
{
    setObjectName(QStringLiteral("TestingForm"));
    const QColor brown = Skin::TextBrown;
    // Comes first because Qt stacks later siblings above earlier ones; made after the others, the
    // background would cover them.
    bgImage = Controls::Background(this, QRect(0, 0, 1000, 700), QStringLiteral(":/pictures/testing_bg.jpg"));
    questionImage = Controls::Picture(this, "questionImage", QRect(523, 217, 460, 176), QString(),
                                      QStringLiteral("Рисунок к вопросу"));
    questionImage->setAlignment(Qt::AlignCenter);
    questionImage->setCursor(Qt::PointingHandCursor);
    questionImage->setToolTip(QStringLiteral("Рисунок в полный размер: щелчок или клавиша Z"));
    questionImage->setAccessibleDescription(QStringLiteral("Щелчок или клавиша Z открывает рисунок в полный размер"));
    // A QLabel has no clicked signal, so the mouse reaches the picture through eventFilter.
    questionImage->installEventFilter(this);
    iconInfo = Controls::Picture(this, "iconInfo", QRect(46, 217, 24, 24), QStringLiteral(":/pictures/icon_info.png"));
    infoText = Controls::Label(this, "infoText", QRect(79, 217, 438, 40), QString(), Skin::Font(13, true), brown);
    infoText->setWordWrap(true);
    infoText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    iconProcess = Controls::Picture(this, "iconProcess", QRect(46, 255, 24, 24), QString());
    processText = Controls::Label(this, "processText", QRect(79, 257, 433, 36), QString(), Skin::Font(13, true), brown);
    processText->setWordWrap(true);
    processText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    iconTimer = Controls::Picture(this, "iconTimer", QRect(735, 180, 24, 24), QStringLiteral(":/pictures/icon_timer.png"),
                                  QStringLiteral("Часы"));
    timerText = Controls::Label(this, "timerText", QRect(760, 180, 165, 24), QString(), Skin::Font(15, true), brown);
    addedText = Controls::Label(this, "addedText", QRect(737, 156, 250, 22), QString(), Skin::Font(12, true), brown);
    addedText->setTextFormat(Qt::RichText);
    addedText->hide();
    modeNameText = Controls::Label(this, "modeNameText", QRect(380, 112, 248, 29), QString(), Skin::Font(19, true), brown);
    modeNameText->setAlignment(Qt::AlignCenter);

    for (int n = 1; n <= StripPlaces; ++n) {
        const QByteArray imageName = "qImage" + QByteArray::number(n);
        const QByteArray labelName = "qLabel" + QByteArray::number(n);
        // Places are 34 px apart and 28 px wide: place 1 starts at 46 and place 20 at 46 + 34 * 19
        // = 692. The number label is made after its picture so that it lies on top of it.
        qImage[n - 1] = Controls::Picture(this, imageName.constData(), QRect(46 + 34 * (n - 1), 157, 28, 50), QString());
        const int width = n < 10 ? 14 : 22;
        qLabel[n - 1] = Controls::Label(this, labelName.constData(), QRect(kLabelLefts[n - 1], 182, width, 22),
                                        QString::number(n), Skin::Font(13, true), brown);
        qLabel[n - 1]->setAlignment(Qt::AlignCenter);
    }

    iconQuestion = Controls::Picture(this, "iconQuestion", QRect(10, 295, 32, 32), QStringLiteral(":/pictures/icon_question.png"));
    // Placed at 0, 0 because the scroll area below becomes its parent; the position on the screen
    // belongs to questionArea.
    questionText = Controls::Label(this, "questionText", QRect(0, 0, TextFit::QuestionWidth, TextFit::QuestionHeight),
                                   QString(), Skin::Font(TextFit::QuestionLargestPx, true), brown);
    questionText->setWordWrap(true);
    questionText->setAccessibleDescription(QStringLiteral("Текст вопроса"));
    questionText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    questionArea = PlainScrollArea(this, "questionArea",
                                   QRect(TextFit::QuestionLeft, TextFit::QuestionTop, TextFit::QuestionWidth,
                                         TextFit::QuestionHeight),
                                   questionText);
    iconReply = Controls::Picture(this, "iconReply", QRect(10, 370, 32, 32), QStringLiteral(":/pictures/icon_reply.png"));
    replyText = Controls::Label(this, "replyText", QRect(48, 374, 146, 24), QStringLiteral("Варианты ответа:"),
                                Skin::Font(15, true), brown);

    answerList = new QWidget(this);
    answerList->setObjectName(QStringLiteral("answerList"));
    answerList->resize(kAnswerArea.size());
    answerArea = PlainScrollArea(this, "answerArea", kAnswerArea, answerList);
    answerArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    for (int k = 1; k <= MaxOptions; ++k) {
        const QByteArray bgName = "optionBG" + QByteArray::number(k);
        const QByteArray name = "option" + QByteArray::number(k);
        const int top = (TextFit::BarHeight + TextFit::BarGap) * (k - 1);
        optionBG[k - 1] = Controls::Picture(answerList, bgName.constData(),
                                            QRect(0, top, Controls::OptionBarWidth, TextFit::BarHeight),
                                            QStringLiteral(":/pictures/option_bar.png"));
        // The radio buttons share one parent, and Qt makes such siblings exclusive: checking one
        // unchecks the others. Giving each its own bar as parent would break that.
        auto *radio = new QRadioButton(answerList);
        radio->setObjectName(QLatin1String(name));
        radio->move(TestingLayout::OptionLeft, top + TestingLayout::OptionTop);
        radio->setFont(Skin::Font(TextFit::AnswerLargestPx));
        radio->setCursor(Qt::PointingHandCursor);
        radio->setProperty("answerOption", true); // white on the option bar: see the skin
        option[k - 1] = radio;
        radio->installEventFilter(this);
        // k is captured by value and counts from 1, while the arrays count from 0. The clicked
        // signal is used because setChecked() from code does not emit it, so setting an option
        // from code is not reported to the run as a choice.
        Controls::OnSignal(radio, &QRadioButton::clicked, this, m_boxes, [this, k] { optionClick(k); });
    }
    // Drawn over the bars, under the options' own controls.
    m_focusFrame = new QLabel(answerList);
    m_focusFrame->setObjectName(QStringLiteral("optionFocusFrame"));
    // The frame covers a whole bar; without this attribute it would take the clicks meant for what
    // lies beneath it.
    m_focusFrame->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_focusFrame->setStyleSheet(QStringLiteral("border: 2px solid %1; border-radius: 9px; background: transparent;")
                                    .arg(Skin::Cream.name()));
    m_focusFrame->hide();

    answerBtn = Controls::PictureButton(this, "answerBtn", QRect(473, 615, 179, 33), QStringLiteral("Ответить на вопрос"),
                                        QStringLiteral(":/pictures/btn_answer.png"), 20);
    exitBtn = Controls::PictureButton(this, "exitBtn", QRect(900, 615, 92, 33), QStringLiteral("Выход"),
                                      QStringLiteral(":/pictures/btn_exit.png"), 20);
    cancelTestBtn = Controls::PictureButton(this, "cancelTestBtn", QRect(735, 615, 151, 33), QStringLiteral("Завершить тест"),
                                            QStringLiteral(":/pictures/btn_canceltest.png"), 20);
    SetDefaultButton(answerBtn);
    settingComments = new QCheckBox(QStringLiteral("Комментрировать ошибки"), this);
    settingComments->setObjectName(QStringLiteral("settingComments"));
    settingComments->setGeometry(257, 375, 194, 20);
    settingComments->setFont(Skin::Font(12, true));
    settingComments->setChecked(true);
    settingComments->setCursor(Qt::PointingHandCursor);

    countdownTimer = new QTimer(this);
    countdownTimer->setObjectName(QStringLiteral("countdownTimer"));
    countdownTimer->setInterval(0);
    // A coarse timer may be off by up to 5%, that is 50 ms on the 1000 ms interval, so a tick is
    // not an exact second.
    countdownTimer->setTimerType(Qt::CoarseTimer);

    // setTabOrder() links only two widgets at a time, so the chain is built strictly from front to
    // back: the options, then answer, exit, cancel and the comments box.
    for (int k = 1; k < MaxOptions; ++k)
        setTabOrder(option[k - 1], option[k]);
    setTabOrder(option[MaxOptions - 1], answerBtn);
    setTabOrder(answerBtn, exitBtn);
    setTabOrder(exitBtn, cancelTestBtn);
    setTabOrder(cancelTestBtn, settingComments);
    // Must come before the loop that installs the event filters: that loop uses favouriteBtn,
    // which has no initialiser of its own.
    MakeFavouriteStar();
    // The bars are labels as well, so a click beside the radio button's own text is seen only
    // through the event filter.
    for (QLabel *bar : optionBG) {
        bar->setCursor(Qt::PointingHandCursor);
        bar->installEventFilter(this);
    }
    // The arrows choose an option also from the buttons and the check boxes.
    for (QWidget *w : std::initializer_list<QWidget *>{answerBtn, exitBtn, cancelTestBtn, settingComments, favouriteBtn})
        w->installEventFilter(this);

    Controls::OnSignal(answerBtn, &QPushButton::clicked, this, boxes, [this] { answerBtnClick(); });
    Controls::OnSignal(exitBtn, &QPushButton::clicked, this, boxes, [this] { exitBtnClick(); });
    Controls::OnSignal(cancelTestBtn, &QPushButton::clicked, this, boxes, [this] { cancelTestBtnClick(); });
    Controls::OnSignal(settingComments, &QCheckBox::clicked, this, boxes, [this] { settingCommentsClick(); });
    Controls::OnSignal(countdownTimer, &QTimer::timeout, this, boxes, [this] { raiseTimer(); });

    // Kept last: once the run has the screen it can call the ITestScreen methods, and these use
    // the controls made above.
    m_run.SetScreen(this);
}

TTestingForm::~TTestingForm()
{
    // The run outlives the screen and must not keep a pointer to it. After this the members are
    // destroyed, and m_ahead, which comes from std::async, waits there for a picture still being
    // read.
    m_run.SetScreen(nullptr);
}

// The reference points into the hash and may go stale at the next insertion, so use it at once, as
// the callers here do with setPixmap(). A null picture is stored too, so a failed lookup is not
// repeated during the test.
const QPixmap &TTestingForm::CachedPicture(const QString &relativePath)
{
    auto it = m_pictures.find(relativePath);
    if (it == m_pictures.end())
        it = m_pictures.insert(relativePath, StatePicture(m_folder, relativePath));
    return *it;
}

void TTestingForm::FormShow()
{
    // The state pictures are read afresh for every test, then kept while it runs.
    m_pictures.clear();
    // The cache is emptied before this call, so that pictures asked for while the test starts are
    // already the fresh ones.
    m_run.StartTest();
}

bool TTestingForm::FormCloseQuery()
{
    return m_run.AskExit();
}

void TTestingForm::FormClose()
{
    // The countdown stops before the close is announced, so no tick reaches the run after the
    // learner has left.
    m_run.StopCountdown();
    emit closeRequested();
}

void TTestingForm::answerBtnClick()
{
    m_run.AnswerQuestion();
}

void TTestingForm::cancelTestBtnClick()
{
    m_run.CancelTest();
}

void TTestingForm::exitBtnClick()
{
    // Asks through the same AskExit as closing the window does in FormCloseQuery; a refusal leaves
    // the test as it was.
    if (m_run.AskExit())
        emit closeRequested();
}

void TTestingForm::settingCommentsClick()
{
    // Qt toggles the box before it emits clicked, so isChecked() is already the new setting.
    m_run.SetCommentErrors(settingComments->isChecked());
}

void TTestingForm::optionClick(int k)
{
    m_run.ChooseOption(k);
}

void TTestingForm::raiseTimer()
{
    m_run.Tick();
}

void TTestingForm::ShowModeName(const QString &name)
{
    modeNameText->setText(name);
    iconProcess->setPixmap(CachedPicture(kProcessInfo));
    iconProcess->setAccessibleName(QStringLiteral("Информация"));
}

// Fills the screen for one question. The order matters: the old picture window closes first, the
// options are laid out before the focus is decided, the current picture is taken before the next
// one is read ahead, and the next layout is measured last.
void TTestingForm::ShowQuestionView(const TQuestionView &view)
{
    ClosePictureWindow(); // it showed the last question's picture
    // Only the places that change are set, so that only they are painted again. A practice
    // run of fewer questions shows only its own places.
    ShowStrip(view);
    infoText->setText(view.InfoText);
    const bool picture = !view.PicturePath.isEmpty();
    // The layout prepared earlier is taken only if the question text, the presence of a picture
    // and the options are all the same. If the learner went to another question instead, the
    // comparison fails and the texts are measured now.
    const TTextLayout layout = m_nextLayout && m_nextLayout->QuestionText == view.QuestionText
                                       && m_nextLayout->Picture == picture && m_nextLayout->Options == view.Options
                                   ? *std::move(m_nextLayout)
                                   : LayOut(view.QuestionText, picture, view.Options);
    // Needed on both paths: a moved-from optional still counts as holding a value, and a layout
    // that did not match is of no more use.
    m_nextLayout.reset();
    // Read before ShowOptions, because hiding the widget that has the focus makes Qt move the
    // focus elsewhere.
    QWidget *const hadFocus = focusWidget();
    ShowOptions(layout);
    // A new question takes the keyboard back to its options when it was on the answer button
    // (about to be switched off) or on an option that is gone.
    if (!hadFocus || hadFocus == answerBtn || (IsOption(hadFocus) && hadFocus->isHidden()))
        FocusFirstOption();
    // The keyboard's frame follows its option's bar, which the new answers may have moved.
    if (m_focusFrame->isVisible())
        ShowFocusFrame(m_focusFrame->property("option").toInt());
    // The picture decides the text's width, and the width its font.
    ShowPicture(view.PicturePath);
    FitQuestionText(layout);
    settingComments->setChecked(view.CommentsChecked);
    processText->setText(view.ProcessText);
    if (view.WarningIcon) {
        iconProcess->setPixmap(CachedPicture(kWarning));
        iconProcess->setAccessibleName(QStringLiteral("Предупреждение"));
    }
    ShowAdded(view.Added);
    ShowFavourite();
    // Must stay after ShowPicture, which may still need the picture in m_ahead. Called earlier, it
    // would replace that picture with the next one, and the current one would be read again on the
    // GUI thread.
    ReadAhead(view.NextPicturePath);
    // The lambda takes copies of the texts, since view is a reference that may be gone by the time
    // the work runs.
    if (!view.NextQuestionText.isEmpty()) {
        // Once the question is on view, while the learner reads it.
        AfterRepaint([this, text = view.NextQuestionText, picture = !view.NextPicturePath.isEmpty(),
                      options = view.NextOptions] { m_nextLayout = LayOut(text, picture, options); });
    }
}

void TTestingForm::ShowStrip(const TQuestionView &view)
{
    for (int n = 0; n < StripPlaces; ++n) {
        qImage[n]->setVisible(n < view.StripInUse);
        qLabel[n]->setVisible(n < view.StripInUse);
        // A place is skipped only if its state is the same and it already has a picture. The
        // second test matters at first use: m_stripShown starts out zero-initialised, which can
        // equal the wanted state while the label is still empty.
        if (m_stripShown[n] == view.Strip[n] && !qImage[n]->pixmap().isNull())
            continue;
        m_stripShown[n] = view.Strip[n];
        qImage[n]->setPixmap(CachedPicture(StripFile(view.Strip[n])));
        qImage[n]->setAccessibleName(QStringLiteral("Вопрос %1: %2").arg(n + 1).arg(StripStateName(view.Strip[n])));
    }
}

void TTestingForm::ShowAdded(const QVector<TStripState> &added)
{
    addedText->setVisible(!added.isEmpty());
    if (added.isEmpty())
        return;
    // "Доп.:" and a numbered cell per added question, coloured as the strip's places are.
    QString html = QStringLiteral("Доп.:");
    QStringList spoken;
    for (int k = 0; k < added.size(); ++k) {
        const TStripState state = added[k];
        const QColor fill = state == TStripState::Passed  ? Skin::ResultColour(TResultMeaning::Passed)
                          : state == TStripState::Failed  ? Skin::ResultColour(TResultMeaning::Failed)
                          : state == TStripState::Current ? Skin::ResultColour(TResultMeaning::Current)
                                                          : Skin::GridGround;
        // The first cell of each block, where k is a multiple of BlockSize, gets two spaces before
        // it and the others one, so the blocks stand apart.
        html += QStringLiteral("%1<span style=\"background-color:%2\">&nbsp;%3&nbsp;</span>")
                    .arg(k % TExamRules::BlockSize == 0 ? QStringLiteral("&nbsp;&nbsp;") : QStringLiteral("&nbsp;"),
                         fill.name())
                    .arg(k + 1);
        // Colour alone says nothing to a screen reader, so each state is also put into words, as
        // in "1: верно, 2: текущий".
        spoken << QStringLiteral("%1: %2").arg(k + 1).arg(StripStateName(state));
    }
    addedText->setText(html);
    addedText->setAccessibleName(QStringLiteral("Дополнительные вопросы. ") + spoken.join(QStringLiteral(", ")));
}

void TTestingForm::ReadAhead(const QString &path)
{
    // A path equal to m_aheadPath is already being read or waits to be used. ShowPicture clears
    // m_aheadPath when it takes the picture, so the same file can be read ahead again later.
    if (path.isEmpty() || path == m_aheadPath)
        return;
    if (m_ahead.valid())
        m_ahead.wait(); // one reading at a time; an unused one is dropped once done
    m_aheadPath = path;
    // The size and the pixel ratio are read from the widget here, on the GUI thread, and handed
    // over as values. The result is a QImage, which may be made on another thread; ShowPicture
    // turns it into a QPixmap on the GUI thread.
    m_ahead = std::async(std::launch::async, BoxedPicture, path, questionImage->size(),
                         questionImage->devicePixelRatioF());
}

// Puts the measured font and width into effect. The font and the text are set before the size is
// worked out, because heightForWidth() depends on both.
void TTestingForm::FitQuestionText(const TTextLayout &layout)
{
    // The text keeps its box and gets a smaller font rather than being cut; a text too long
    // even for the smallest scrolls in the box.
    const TextFit::TQuestionFit &fit = layout.QuestionFit;
    const QString &text = layout.QuestionText;
    questionArea->resize(fit.Width, TextFit::QuestionHeight);
    questionText->setFont(Skin::Font(fit.PixelSize, true));
    questionText->setText(text);
    QSize size(fit.Width, TextFit::QuestionHeight);
    if (!fit.Fits) {
        // The vertical bar takes room from the text, so the lines are wrapped in what is left:
        // with a width of 470 and a bar of 16 px, at 454.
        size.rwidth() -= questionArea->verticalScrollBar()->sizeHint().width();
        const QSize need = TestingLayout::MeasureText(text, fit.PixelSize, true, size.width());
        // The result is never smaller than the box. It grows in height for all the lines, and in
        // width if something in the text cannot be broken to fit; the area then scrolls sideways
        // too.
        size = size.expandedTo(QSize(need.width(), questionText->heightForWidth(size.width())));
    }
    questionText->resize(size);
    // Otherwise a long question would open at the place where the previous one was left.
    questionArea->verticalScrollBar()->setValue(0);
}

void TTestingForm::ShowPicture(const QString &path)
{
    // Kept for questionImageClick, which reads the file again at full size; an empty path there
    // means there is nothing to open.
    m_picturePath = path;
    if (path.isEmpty()) {
        questionImage->hide();
        questionImage->clear();
        return;
    }
    const QSize box = questionImage->size();
    QImage image;
    if (m_ahead.valid() && path == m_aheadPath) {
        // get() waits if the reading is not finished, and leaves the future invalid, so it can be
        // called only once for each reading. The path is cleared with it to keep the two in step.
        image = m_ahead.get();
        m_aheadPath.clear();
    } else {
        image = BoxedPicture(path, box, questionImage->devicePixelRatioF());
    }
    QPixmap picture = QPixmap::fromImage(std::move(image)); // no copy of the pixels
    if (picture.isNull()) {
        // The file is there but cannot be read: a quiet frame instead of the picture.
        picture = QPixmap(box);
        // The pixels of a new QPixmap are undefined until they are filled.
        picture.fill(Qt::transparent);
        QPainter p(&picture);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Skin::DeepBrown, 1, Qt::DashLine));
        p.setBrush(QColor(0xF5, 0xE9, 0xC8, 200));
        // A 1 px pen is centred on its path, so the half-pixel inset keeps the line inside: in a
        // 460 px wide box the path runs from 0.5 to 459.5 and the line covers 0 to 460.
        p.drawRoundedRect(QRectF(0.5, 0.5, box.width() - 1, box.height() - 1), 8, 8);
        p.setPen(Skin::TextBrown);
        p.setFont(Skin::Font(13, true));
        p.drawText(picture.rect(), Qt::AlignCenter, QStringLiteral("Рисунок недоступен"));
    }
    questionImage->setPixmap(picture);
    questionImage->show();
}

void TTestingForm::SetAnswerEnabled(bool enabled)
{
    // Switching off the focused button would pass the focus on to "Выход", and the next Enter
    // would press it.
    if (!enabled && focusWidget() == answerBtn)
        FocusFirstOption();
    answerBtn->setEnabled(enabled);
}

void TTestingForm::ShowTimer(const QString &caption, bool enabled)
{
    timerText->setText(caption);
    // The label follows the caption's length from its fixed left edge, so a caption wider than the
    // initial 165 px is not cut.
    timerText->adjustSize();
    timerText->setEnabled(enabled);
    iconTimer->setEnabled(enabled);
}

void TTestingForm::SetCountdownTimer(bool running)
{
    if (running) {
        // Set before start(): the timer rests at interval 0, at which it would fire continuously.
        // Calling this while it runs restarts it, so the next tick is a full second away.
        countdownTimer->setInterval(1000);
        countdownTimer->start();
    } else {
        countdownTimer->stop();
        countdownTimer->setInterval(0);
    }
}

// Runs work once the screen has been painted. Works queued before that paint share one FirstPaint
// callback and run in the order they came.
void TTestingForm::AfterRepaint(std::function<void()> work)
{
    // A hidden screen has no repaint to wait for, so the work runs at once, inside the caller and
    // without Guarded.
    if (!isVisible()) {
        work();
        return;
    }
    m_afterRepaint.push_back(std::move(work));
    // Only the first work in an empty queue asks for the callback; later ones join the queue that
    // is already waiting.
    if (m_afterRepaint.size() > 1)
        return;
    FirstPaint::After(this, [this] {
        // The queue is emptied before the works run. A work that calls AfterRepaint again
        // therefore starts a new queue with its own callback, and does not change the vector being
        // walked.
        for (const auto &work : std::exchange(m_afterRepaint, {}))
            Guarded(m_boxes, work);
    });
}

void TTestingForm::questionImageClick()
{
    // Loaded from the file again because the label may hold only the copy scaled down to its box.
    const QPixmap picture = m_picturePath.isEmpty() ? QPixmap() : Controls::LoadPixmap(m_picturePath);
    if (picture.isNull())
        return;
    // The window is made on first use and then reused. m_pictureWindow is a QPointer, so if the
    // window has been deleted it reads as null and a new one is made.
    if (!m_pictureWindow)
        m_pictureWindow = new TPictureWindow(this);
    const QScreen *screen = this->screen();
    m_pictureWindow->ShowPicture(picture, screen ? screen->availableGeometry().size() : picture.size());
}

void TTestingForm::ClosePictureWindow()
{
    if (m_pictureWindow)
        m_pictureWindow->close();
}

void TTestingForm::LeaveToHistory()
{
    // The picture is in a window of its own and would otherwise stay open over the next screen;
    // LeaveToSelection closes it for the same reason.
    ClosePictureWindow();
    emit moveRequested(TScreenId::History);
}

void TTestingForm::LeaveToSelection()
{
    ClosePictureWindow();
    emit moveRequested(TScreenId::SelectMode);
}

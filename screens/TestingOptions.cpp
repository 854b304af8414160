// The testing screen's answer options: their layout on bars that grow with their texts, the
// keyboard among them (digits, arrows, the focus frame) and the right answer's mark.
#include "screens/Testing.h"

#include "bank/TextFit.h"
#include "core/Boxes.h"
#include "screens/TestingLayout.h"
#include "ui/OptionBar.h"
#include "ui/Skin.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextLayout>

#include <algorithm>

namespace {
// An answer as its option shows it: broken into lines of at most width pixels where a
// word-wrapped label breaks them (so MeasureText tells its size), one line under the other,
// and "&" doubled so that a button shows it as itself.
QString OptionLines(const QString &text, const QFont &font, int width)
{
    QString plain = text;
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    plain.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(plain, font);
    QTextOption wrap;
    wrap.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(wrap);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        QString part = plain.mid(line.textStart(), line.textLength());
        while (!part.isEmpty() && part.back().isSpace())
            part.chop(1);
        lines << part;
    }
    layout.endLayout();
    return lines.join(QLatin1Char('\n')).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// A scroll area that shows its widget on the screen's own ground, without a frame, and never
// takes the keyboard: the keys go on to the options and the screen.
} // namespace

QSize TestingLayout::MeasureText(const QString &text, int pixelSize, bool bold, int width)
{
    return QFontMetrics(Skin::Font(pixelSize, bold))
        .boundingRect(QRect(0, 0, width, 1000), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text)
        .size();
}

TTestingForm::TTextLayout TTestingForm::LayOut(const QString &questionText, bool picture, const QStringList &options)
{
    TTextLayout layout{questionText, picture, options, TextFit::FitQuestion(questionText, picture, TestingLayout::MeasureText),
                       TextFit::FitAnswers(options, TestingLayout::MeasureText), {}};
    const QFont font = Skin::Font(layout.AnswersFit.PixelSize);
    for (const QString &answer : options)
        layout.OptionLines << OptionLines(answer, font, TextFit::AnswerTextWidth);
    return layout;
}

void TTestingForm::ShowOptions(const TTextLayout &layout)
{
    const QStringList &answers = layout.Options;
    const TextFit::TAnswersFit &fit = layout.AnswersFit;
    const QFont font = Skin::Font(fit.PixelSize);
    int top = 0;
    for (int k = 0; k < MaxOptions; ++k) {
        QRadioButton *radio = option[k];
        QLabel *bar = optionBG[k];
        const bool shown = k < answers.size();
        radio->setAutoExclusive(false);
        radio->setChecked(false);
        radio->setAutoExclusive(true);
        const QString text = shown ? answers[k] : QString();
        if (radio->font() != font)
            radio->setFont(font);
        radio->setText(shown ? layout.OptionLines[k] : QString());
        radio->setAccessibleName(text);
        radio->adjustSize();
        const int height = shown ? fit.BarHeights[k] : TextFit::BarHeight;
        if (bar->height() != height) {
            bar->setPixmap(Controls::OptionBar(height, devicePixelRatioF()));
            bar->resize(Controls::OptionBarWidth, height);
        }
        bar->move(0, top);
        // A bar of one line as it has always been; on a taller one the lines in its middle.
        radio->move(TestingLayout::OptionLeft, height == TextFit::BarHeight ? top + TestingLayout::OptionTop : top + (height - radio->height()) / 2);
        radio->setVisible(shown);
        bar->setVisible(shown);
        if (shown)
            top += height + TextFit::BarGap;
    }
    // Taller than its place only when even the smallest font is too large: then it scrolls.
    answerList->resize(answerArea->width() - (fit.Fits ? 0 : answerArea->verticalScrollBar()->sizeHint().width()),
                       std::max(answerArea->height(), top - TextFit::BarGap));
    answerArea->verticalScrollBar()->setValue(0);
}

bool TTestingForm::IsOption(const QWidget *w) const
{
    return std::find(option.begin(), option.end(), w) != option.end();
}

void TTestingForm::FocusFirstOption()
{
    for (QRadioButton *radio : option) {
        if (!radio->isHidden()) {
            radio->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    // No option to choose: the screen itself, where Enter finds the answer button off.
    setFocus(Qt::OtherFocusReason);
}

void TTestingForm::MarkRightAnswer(int k)
{
    // A frame in the colour of a right answer around the option's bar, over everything else.
    if (!m_rightMark) {
        m_rightMark = new QLabel(this);
        m_rightMark->setObjectName(QStringLiteral("rightAnswerMark"));
        m_rightMark->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_rightMark->setStyleSheet(QStringLiteral("border: 3px solid %1; border-radius: 10px; background: transparent;")
                                       .arg(Skin::ResultColour(TResultMeaning::Passed).darker(130).name()));
    }
    const bool shown = k >= 1 && k <= MaxOptions && optionBG[k - 1]->isVisible();
    if (shown) {
        QLabel *bar = optionBG[k - 1];
        answerArea->ensureWidgetVisible(bar, 0, 0);
        m_rightMark->setGeometry(QRect(bar->mapTo(this, QPoint()), bar->size()).adjusted(-3, -3, 3, 3));
        m_rightMark->setAccessibleName(QStringLiteral("Правильный ответ: %1").arg(k));
        m_rightMark->raise();
    }
    m_rightMark->setVisible(shown);
}

bool TTestingForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == questionImage) {
        if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton
            && questionImage->rect().contains(static_cast<QMouseEvent *>(event)->position().toPoint()))
            Guarded(m_boxes, [this] { questionImageClick(); });
        return TScreen::eventFilter(watched, event);
    }
    if (const auto bar = std::find(optionBG.begin(), optionBG.end(), watched); bar != optionBG.end()) {
        // The whole bar is its option: a click beside the answer's text chooses it too.
        const int k = static_cast<int>(bar - optionBG.begin()) + 1;
        if (event->type() == QEvent::MouseButtonRelease) {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() == Qt::LeftButton && optionBG[k - 1]->rect().contains(mouse->position().toPoint()))
                Guarded(m_boxes, [this, k] { ChooseOption(k, Qt::MouseFocusReason); });
        }
        return TScreen::eventFilter(watched, event);
    }
    const auto it = std::find(option.begin(), option.end(), watched);
    if (it == option.end()) {
        // The arrows choose among the options wherever the keyboard is on the screen.
        if (event->type() == QEvent::KeyPress && watched->isWidgetType() && isAncestorOf(static_cast<QWidget *>(watched))) {
            const auto *key = static_cast<QKeyEvent *>(event);
            const int step = ArrowStep(*key);
            if (step != 0) {
                Guarded(m_boxes, [this, step] { ChooseByArrow(step); });
                return true;
            }
        }
        return TScreen::eventFilter(watched, event);
    }
    const int k = static_cast<int>(it - option.begin()) + 1;
    // Once a ticket with hints has shown the right answer, the choice stays as it was answered.
    if (m_run.AwaitingNext()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            return true;
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Space || key == Qt::Key_Select)
                return true;
            break;
        }
        default:
            break;
        }
    }
    switch (event->type()) {
    case QEvent::FocusIn: {
        // Only the keyboard's focus is framed: a click shows its choice by the mark, and a new
        // question's first option takes the focus without a frame.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason)
            ShowFocusFrame(k);
        break;
    }
    case QEvent::FocusOut:
    case QEvent::MouseButtonPress:
        ShowFocusFrame(0);
        break;
    case QEvent::Hide:
        if (m_focusFrame->isVisible() && m_focusFrame->property("option").toInt() == k)
            ShowFocusFrame(0);
        break;
    case QEvent::KeyPress: {
        const int step = ArrowStep(*static_cast<QKeyEvent *>(event));
        if (step != 0) {
            Guarded(m_boxes, [this, step] { ChooseByArrow(step); });
            return true;
        }
        break;
    }
    default:
        break;
    }
    return TScreen::eventFilter(watched, event);
}

int TTestingForm::ArrowStep(const QKeyEvent &key)
{
    if ((key.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return 0;
    switch (key.key()) {
    case Qt::Key_Down:
    case Qt::Key_Right: return 1;
    case Qt::Key_Up:
    case Qt::Key_Left: return -1;
    default: return 0;
    }
}

void TTestingForm::ChooseByArrow(int step)
{
    // From the option chosen, round the list as a radio group goes; with none chosen yet, the
    // first arrow down chooses the first option and the first arrow up the last.
    int from = 0;
    for (int k = 1; k <= MaxOptions; ++k) {
        if (option[k - 1]->isChecked() && !option[k - 1]->isHidden())
            from = k;
    }
    if (from == 0)
        from = step > 0 ? 0 : MaxOptions + 1;
    for (int n = 1; n <= MaxOptions; ++n) {
        const int k = ((from - 1 + step * n) % MaxOptions + MaxOptions) % MaxOptions + 1;
        if (option[k - 1]->isHidden())
            continue;
        ChooseOption(k, Qt::ShortcutFocusReason);
        return;
    }
}

void TTestingForm::ChooseOption(int k, Qt::FocusReason reason)
{
    // A ticket with hints keeps the answer given while its right answer is shown.
    if (m_run.AwaitingNext() || k < 1 || k > MaxOptions || option[k - 1]->isHidden())
        return;
    answerArea->ensureWidgetVisible(option[k - 1], 0, 0);
    option[k - 1]->setFocus(reason);
    ShowFocusFrame(reason == Qt::ShortcutFocusReason ? k : 0);
    option[k - 1]->click();
}

void TTestingForm::ShowFocusFrame(int k)
{
    const bool shown = k >= 1 && k <= MaxOptions && !optionBG[k - 1]->isHidden();
    if (shown) {
        m_focusFrame->setGeometry(optionBG[k - 1]->geometry().adjusted(2, 2, -2, -2));
        m_focusFrame->setProperty("option", k);
        m_focusFrame->stackUnder(option[k - 1]);
    }
    m_focusFrame->setVisible(shown);
}

void TTestingForm::keyPressEvent(QKeyEvent *event)
{
    // Z, or the key where Z is on a Russian keyboard (Я): the picture at its own size.
    if ((event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier
        && (event->key() == Qt::Key_Z || event->key() == 0x042F)) {
        questionImageClick();
        return;
    }
    // Keys 1 to 5, on the main keyboard or the keypad, choose the options shown.
    const int k = event->key() - Qt::Key_1 + 1;
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && k >= 1 && k <= MaxOptions && option[k - 1]->isVisible()) {
        ChooseOption(k, Qt::ShortcutFocusReason);
        return;
    }
    if (const int step = ArrowStep(*event); step != 0) {
        ChooseByArrow(step);
        return;
    }
    TScreen::keyPressEvent(event);
}

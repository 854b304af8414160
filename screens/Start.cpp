/*
 * Builds the fixed-size frameless opening window and, as the last step of its constructor, fills
 * the question bank and the history it was given by reference. The window shows no other screen
 * itself: the button clicks end in signals, and whoever is connected to them acts. Leaving by the
 * exit button passes through a question first, while a close event goes straight to closed(). The
 * two school lines stay unmade until a text for them arrives.
 */
#include "screens/Start.h"

#include "bank/BankFolder.h"
#include "bank/BankLoad.h"
#include "bank/ExamBank.h"
#include "core/Boxes.h"
#include "ui/Skin.h"
#include "ui/ShadowedPicture.h"
#include "ui/Widgets.h"
#include "records/HistoryStore.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QMouseEvent>
#include <QPushButton>
#include <QUrl>

#include <utility>

const char *const TStartForm::SiteHost = "mavo.example";
const QString TStartForm::BackgroundPicture = QStringLiteral(":/pictures/start_bg.jpg");

// The host is the text on show; the full address goes to the tooltip and to m_url for the click.
// SetHover(false) at the end gives the resting look by the same path that the mouse events use
// later.
TLinkLabel::TLinkLabel(const QString &host, const QString &url, QWidget *parent)
    : QLabel(host, parent), m_url(url)
{
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_TranslucentBackground);
    setToolTip(url);
    setAccessibleName(host);
    setAccessibleDescription(QStringLiteral("Открыть сайт автошколы в браузере"));
    SetHover(false);
}

void TLinkLabel::SetHover(bool hover)
{
    // The font is built anew on both changes, so the underline follows the flag and cannot be left
    // over from the hover before.
    QFont f = Skin::Font(13, true);
    f.setUnderline(hover);
    setFont(f);
    setStyleSheet(Skin::LinkStyle(hover));
}

void TLinkLabel::enterEvent(QEnterEvent *event)
{
    SetHover(true);
    QLabel::enterEvent(event);
}

void TLinkLabel::leaveEvent(QEvent *event)
{
    SetHover(false);
    QLabel::leaveEvent(event);
}

void TLinkLabel::mousePressEvent(QMouseEvent *event)
{
    // The signal goes out before the browser is asked, so a listener hears of the click whatever
    // openUrl returns. Other buttons keep QLabel's own handling.
    if (event->button() == Qt::LeftButton) {
        emit opened(m_url);
        QDesktopServices::openUrl(QUrl(m_url));
        event->accept();
        return;
    }
    QLabel::mousePressEvent(event);
}

QString TStartForm::IntroText()
{
    // The empty strings become blank lines between the paragraphs: ten entries are joined by nine
    // line breaks.
    const QStringList lines = {
        QStringLiteral("Программа \"Автошкола Маво - Экзамен ПДД\" позволит Вам"),
        QStringLiteral("самостоятельно проверить знания, необходимые для сдачи теоретического"),
        QStringLiteral("экзамена в ГИБДД."),
        QString(),
        QStringLiteral("Вы экзаменуетесь точно так же, как и в экзаменационном классе ГИБДД."),
        QStringLiteral("Кроме того, революционная разработка Автошколы \"Маво\" предоставляет"),
        QStringLiteral("возможность отслеживать историю Ваших тестирований - и определять,"),
        QStringLiteral("на какие вопросы и билеты Вам необходимо обратить особенное внимание."),
        QString(),
        QStringLiteral("Будьте уверены в себе! Желаем удачи!"),
    };
    return lines.join(QStringLiteral("\r\n"));
}

// The bank, folder, history and boxes are kept as references, so they must outlive the window.
// preloaded may be null; FormCreate then reads the bank from the folder's file.
TStartForm::TStartForm(TExamBank &bank, const TBankFolder &folder, THistoryStore &history, IBoxes &boxes,
                       TBankLoad *preloaded)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), m_bank(bank), m_folder(folder), m_history(history),
      m_boxes(boxes), m_preloaded(preloaded)
{
    setObjectName(QStringLiteral("StartForm"));
    setWindowTitle(QStringLiteral("Автошкола Маво: Экзамен ПДД"));
    setFixedSize(800, 600);
    setFont(Skin::Font(13));
    Controls::CentreOnScreen(*this);

    const QColor white(Qt::white);
    // The order counts: below, index 0 is the introduction and index 1 the signature, in both
    // branches.
    const std::vector<Controls::TShadowedText> texts = {
        {"introText", QRect(48, 168, 661, 199), IntroText(), Skin::Font(16, true), Skin::TextBrown, white, 5,
         Qt::AlignLeft | Qt::AlignTop},
        {"introSignature", QRect(509, 392, 208, 32), QStringLiteral("Автошкола \"Маво\""), Skin::Font(19, true),
         Skin::TextBrown, white, 5},
    };
    // The texts never change: their shadows are drawn once, into the background, while the
    // rest of the window is set up.
    if (Controls::CanDrawIntoPicture()) {
        bgImage = Controls::Background(this, rect(), Controls::DrawIntoPicture(BackgroundPicture, texts));
        introText = Controls::TextInPicture(this, texts[0]);
        introSignature = Controls::TextInPicture(this, texts[1]);
    } else {
        // As in the other branch, the background is made before the texts: Qt stacks later
        // children above earlier ones.
        bgImage = Controls::Background(this, rect(), BackgroundPicture);
        introText = Controls::ShadowLabel(this, texts[0]);
        introSignature = Controls::ShadowLabel(this, texts[1]);
    }
    gotoSiteLabel = new TLinkLabel(QLatin1String(SiteHost), QStringLiteral("https://") + QLatin1String(SiteHost) + QStringLiteral("/"), this);
    gotoSiteLabel->setObjectName(QStringLiteral("gotoSiteLabel"));
    gotoSiteLabel->setGeometry(580, 426, 129, 16);

    proceedBtn = Controls::PictureButton(this, "proceedBtn", QRect(405, 515, 124, 33), QStringLiteral("Продолжить"),
                                         QStringLiteral(":/pictures/btn_proceed.png"), 17);
    exitBtn = Controls::PictureButton(this, "exitBtn", QRect(684, 515, 92, 33), QStringLiteral("Выход"),
                                      QStringLiteral(":/pictures/btn_exit.png"), 20);
    toHistoryBtn = Controls::PictureButton(this, "toHistoryBtn", QRect(543, 515, 129, 33), QStringLiteral("Моя история"),
                                           QStringLiteral(":/pictures/btn_history.png"), 20);
    // The Tab key goes from proceed to exit and then to history, which is not the order on the
    // screen: there the history button stands between the other two.
    setTabOrder(proceedBtn, exitBtn);
    setTabOrder(exitBtn, toHistoryBtn);
    // The casts give the list one element type, as a braced list cannot mix QLabel and TLinkLabel
    // pointers.
    for (QWidget *w : {static_cast<QWidget *>(introText), static_cast<QWidget *>(introSignature),
                       static_cast<QWidget *>(gotoSiteLabel), static_cast<QWidget *>(bgImage)})
        w->setFocusPolicy(Qt::NoFocus);

    Controls::OnSignal(proceedBtn, &QPushButton::clicked, this, m_boxes, [this] { proceedBtnClick(); });
    Controls::OnSignal(toHistoryBtn, &QPushButton::clicked, this, m_boxes, [this] { toHistoryBtnClick(); });
    Controls::OnSignal(exitBtn, &QPushButton::clicked, this, m_boxes, [this] { exitBtnClick(); });

    // The last step of creating the window; an error ends it and goes to the error box.
    Guarded(m_boxes, [this] { FormCreate(); });
}

// Runs under Guarded in the constructor. If reading the bank throws, the history is not read and
// the history button's state is not set.
void TStartForm::FormCreate()
{
    // The exchange clears m_preloaded before Into runs, so the pointer is used once and is not
    // kept even if Into throws.
    if (m_preloaded)
        std::exchange(m_preloaded, nullptr)->Into(m_bank);
    else
        m_bank.LoadExamData(m_folder.BankFile());
    m_history.LoadHistory();
    toHistoryBtn->setEnabled(m_history.HistoryExists());
}

namespace {
// A quiet line of the school's on the introduction's plate, made when first needed.
void SetQuietLine(QWidget *parent, QLabel *&line, const char *name, const QRect &geometry, const QString &text)
{
    // The pointer comes by reference, so a label made here stays in the caller's member. An empty
    // text makes no label; once there is one, an empty text hides it and a later text shows the
    // same label again.
    if (!line && text.isEmpty())
        return;
    if (!line) {
        line = Controls::Label(parent, name, geometry, QString(), Skin::Font(12, true), Skin::DeepBrown);
        line->setFocusPolicy(Qt::NoFocus);
    }
    line->setText(text);
    // The explicit show is needed because Qt does not show a child that is added to a window
    // already on the screen.
    line->setVisible(!text.isEmpty());
}
} // namespace

void TStartForm::SetSchoolLogin(const QString &login)
{
    // An empty login must stay an empty text: with the prefix added it would no longer count as
    // empty, and the line would be shown without a name.
    SetQuietLine(this, schoolLogin, "schoolLogin", QRect(48, 398, 440, 20),
                 login.isEmpty() ? QString() : QStringLiteral("Вход: ") + login);
}

void TStartForm::SetSchoolNotice(const QString &text)
{
    SetQuietLine(this, schoolNotice, "schoolNotice", QRect(48, 425, 520, 18), text);
}

void TStartForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Set at every show, so the focus is back on the proceed button when the learner returns to
    // this window.
    proceedBtn->setFocus(Qt::OtherFocusReason);
}

void TStartForm::proceedBtnClick()
{
    emit moveRequested(TScreenId::SelectMode);
}

void TStartForm::toHistoryBtnClick()
{
    emit moveRequested(TScreenId::History);
}

void TStartForm::exitBtnClick()
{
    if (m_boxes.ConfirmExit())
        emit closeRequested();
}

void TStartForm::closeEvent(QCloseEvent *event)
{
    // The main window has no close question: a system close ends the program at once.
    event->accept();
    // The question of exitBtnClick is not asked on this path.
    emit closed();
}

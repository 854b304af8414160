#include "screens/SchoolLogin.h"

#include "ui/Skin.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

#include <utility>

namespace {
constexpr int WindowWidth = 420;
const QColor ProblemColour{0x8A, 0x2B, 0x0E};

QLineEdit *Field(QWidget *parent, const char *name, const QString &accessible)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setAccessibleName(accessible);
    edit->setFont(Skin::Font(14));
    edit->setStyleSheet(QStringLiteral("QLineEdit { color: %1; background: #FFF9E8; border: 1px solid #8C6A2A;"
                                       " border-radius: 6px; padding: 4px 8px; }"
                                       " QLineEdit:focus { border: 2px solid #6E4A12; padding: 3px 7px; }"
                                       " QLineEdit:disabled { color: %2; background: #F3EAD0; border-color: #B8A57A; }")
                            .arg(Skin::TextBrown.name(), Skin::DisabledText.name()));
    return edit;
}

QLabel *Caption(QWidget *parent, const QString &text, QWidget *buddy)
{
    auto *label = new QLabel(text, parent);
    label->setFont(Skin::Font(13, true));
    label->setStyleSheet(Skin::LabelStyle(Skin::TextBrown));
    label->setBuddy(buddy);
    return label;
}

QPushButton *Button(QWidget *parent, const char *name, const QString &text)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setFont(Skin::Font(13, true));
    button->setMinimumSize(110, 32);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}
} // namespace

// The answer of a check, filled by its thread; the thread itself, while it runs.
struct TSchoolLoginDialog::TPending {
    TCheck Result;
    QPointer<QThread> Thread;
};

TSchoolLoginDialog::TSchoolLoginDialog(const QString &place, TChecker check, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_check(std::move(check))
{
    setObjectName(QStringLiteral("schoolLoginWindow"));
    setWindowTitle(QStringLiteral("Вход в автошколу"));
    setStyleSheet(QStringLiteral("QDialog#schoolLoginWindow { background: #F5E9C8; }"));

    auto *heading = new QLabel(QStringLiteral("Вход в автошколу"), this);
    heading->setObjectName(QStringLiteral("loginHeading"));
    heading->setFont(Skin::Font(17, true));
    heading->setStyleSheet(Skin::LabelStyle(Skin::TextBrown));
    auto *where = new QLabel(QStringLiteral("Сервер автошколы: %1").arg(place), this);
    where->setObjectName(QStringLiteral("schoolPlace"));
    where->setFont(Skin::Font(12));
    where->setStyleSheet(Skin::LabelStyle(Skin::DeepBrown));
    where->setWordWrap(true);

    auto *plate = new QFrame(this);
    plate->setObjectName(QStringLiteral("loginPlate"));
    plate->setStyleSheet(QStringLiteral("#loginPlate { background: #FBF4DE; border: 1px solid #C4AD6B; border-radius: 8px; }"));
    m_login = Field(plate, "loginEdit", QStringLiteral("Логин"));
    m_password = Field(plate, "passwordEdit", QStringLiteral("Пароль"));
    m_password->setEchoMode(QLineEdit::Password);
    m_remember = new QCheckBox(QStringLiteral("Запомнить пароль"), plate);
    m_remember->setObjectName(QStringLiteral("rememberPassword"));
    m_remember->setFont(Skin::Font(12, true));
    m_remember->setCursor(Qt::PointingHandCursor);
    m_remember->setToolTip(QStringLiteral("Пароль хранится в связке ключей системы, а не в файле"));
    m_remember->hide();
    auto *form = new QFormLayout(plate);
    form->setContentsMargins(14, 12, 14, 12);
    form->setHorizontalSpacing(12);
    form->setVerticalSpacing(8);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->addRow(Caption(plate, QStringLiteral("Логин:"), m_login), m_login);
    form->addRow(Caption(plate, QStringLiteral("Пароль:"), m_password), m_password);
    form->addRow(QString(), m_remember);

    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("loginMessage"));
    m_message->setFont(Skin::Font(12));
    m_message->setWordWrap(true);
    m_message->hide();

    m_without = Button(this, "withoutLoginBtn", QStringLiteral("Без входа"));
    m_without->setToolTip(QStringLiteral("Заниматься без автошколы: ответы остаются только на этом компьютере"));
    m_enter = Button(this, "loginBtn", QStringLiteral("Войти"));
    m_enter->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_without);
    buttons->addSpacing(8);
    buttons->addWidget(m_enter);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 16, 18, 14);
    layout->setSpacing(8);
    layout->addWidget(heading);
    layout->addWidget(where);
    layout->addSpacing(4);
    layout->addWidget(plate);
    layout->addWidget(m_message);
    layout->addSpacing(4);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    where->setFixedWidth(WindowWidth - 36);
    m_message->setFixedWidth(WindowWidth - 36);

    setTabOrder(m_login, m_password);
    setTabOrder(m_password, m_remember);
    setTabOrder(m_remember, m_enter);
    setTabOrder(m_enter, m_without);
    connect(m_enter, &QPushButton::clicked, this, [this] { LogIn(); });
    connect(m_without, &QPushButton::clicked, this, &TSchoolLoginDialog::reject);
    m_login->setFocus(Qt::OtherFocusReason);
}

TSchoolLoginDialog::~TSchoolLoginDialog()
{
    // A check still under way ends before the window goes; its answer is dropped.
    if (m_pending && m_pending->Thread)
        m_pending->Thread->wait();
}

void TSchoolLoginDialog::SetKeyring(bool available)
{
    m_remember->setVisible(available);
}

void TSchoolLoginDialog::Prefill(const QString &login, const QString &password)
{
    m_login->setText(login);
    m_password->setText(password);
    m_remember->setChecked(!password.isEmpty());
    (login.isEmpty() ? m_login : m_password)->setFocus(Qt::OtherFocusReason);
}

QString TSchoolLoginDialog::Login() const
{
    return m_login->text().trimmed().toLower();
}

QString TSchoolLoginDialog::Password() const
{
    return m_password->text();
}

bool TSchoolLoginDialog::Remember() const
{
    // Asked after the window has closed: what was shown, not what is on view now.
    return !m_remember->isHidden() && m_remember->isChecked();
}

void TSchoolLoginDialog::Say(const QString &text, bool problem)
{
    m_message->setStyleSheet(Skin::LabelStyle(problem ? ProblemColour : Skin::DeepBrown));
    m_message->setText(text);
    m_message->setVisible(!text.isEmpty());
}

void TSchoolLoginDialog::SetBusy(bool busy)
{
    m_busy = busy;
    for (QWidget *w : {static_cast<QWidget *>(m_login), static_cast<QWidget *>(m_password),
                       static_cast<QWidget *>(m_remember), static_cast<QWidget *>(m_enter),
                       static_cast<QWidget *>(m_without)})
        w->setEnabled(!busy);
    setCursor(busy ? Qt::BusyCursor : Qt::ArrowCursor);
}

void TSchoolLoginDialog::LogIn()
{
    if (m_busy)
        return;
    const QString login = Login();
    const QString password = Password();
    if (login.isEmpty() || password.isEmpty()) {
        Say(login.isEmpty() ? QStringLiteral("Введите логин, который выдала автошкола.") : QStringLiteral("Введите пароль."),
            true);
        (login.isEmpty() ? m_login : m_password)->setFocus(Qt::OtherFocusReason);
        return;
    }
    SetBusy(true);
    Say(QStringLiteral("Проверяю…"), false);
    auto pending = std::make_shared<TPending>();
    m_pending = pending;
    QThread *thread = QThread::create([pending, check = m_check, login, password] {
        pending->Result = check ? check(login, password) : TCheck{};
    });
    pending->Thread = thread;
    connect(thread, &QThread::finished, this, [this, pending] {
        if (pending == m_pending)
            Ended(pending->Result);
    });
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

void TSchoolLoginDialog::Ended(const TCheck &check)
{
    SetBusy(false);
    if (check.Verdict == TVerdict::Refused) {
        Say(check.Words, true);
        m_password->selectAll();
        m_password->setFocus(Qt::OtherFocusReason);
    } else {
        m_checked = check.Verdict == TVerdict::Accepted;
        Say(QString(), false);
        accept();
    }
    emit checkEnded();
}

void TSchoolLoginDialog::reject()
{
    if (!m_busy)
        QDialog::reject();
}

void TSchoolLoginDialog::closeEvent(QCloseEvent *event)
{
    if (m_busy)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

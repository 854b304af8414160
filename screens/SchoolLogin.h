#pragma once
// The learner's login to the driving school, before the start screen: the login and password,
// checked against the school's server off the GUI thread. A wrong password keeps the window open
// with the server's words; a server that cannot be reached lets the learner in all the same
// (the answers are kept and sent later). «Без входа» or Escape: no school for this run.

#include <QDialog>

#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TSchoolLoginDialog : public QDialog {
    Q_OBJECT
public:
    // What the server said of a login.
    enum class TVerdict {
        Accepted,    // the login and password are right
        Unreachable, // the server could not say: the learner goes in, unchecked
        Refused,     // a wrong login or password, or a server that is not the school's
    };
    struct TCheck {
        TVerdict Verdict = TVerdict::Unreachable;
        QString Words; // why, for the learner
    };
    // Checks a login and password; runs on a thread of its own, so it may block.
    using TChecker = std::function<TCheck(const QString &login, const QString &password)>;

    // place: where the school's server is, in words («school.example.ru»).
    TSchoolLoginDialog(const QString &place, TChecker check, QWidget *parent = nullptr);
    ~TSchoolLoginDialog() override;

    // Shows «Запомнить пароль» (there is a keyring to keep the password in).
    void SetKeyring(bool available);
    // Fills in the last login used, and its kept password (which ticks «Запомнить пароль»).
    void Prefill(const QString &login, const QString &password = QString());

    // After the window was accepted: the login (in lower case, as the school makes them), its
    // password, and whether the server checked them or could not be reached.
    QString Login() const;
    QString Password() const;
    bool Checked() const { return m_checked; }
    bool Remember() const;
    // A check is under way.
    bool Busy() const { return m_busy; }

public slots:
    void reject() override;

signals:
    // The check of the login has ended (for tests: what the window did is to be seen now).
    void checkEnded();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void LogIn();
    void Ended(const TCheck &check);
    void SetBusy(bool busy);
    void Say(const QString &text, bool problem);

    TChecker m_check;
    QLineEdit *m_login;
    QLineEdit *m_password;
    QCheckBox *m_remember;
    QLabel *m_message;
    QPushButton *m_enter;
    QPushButton *m_without;
    bool m_busy = false;
    bool m_checked = false;
    // The running check's answer box, shared with its thread: the window may go first.
    struct TPending;
    std::shared_ptr<TPending> m_pending;
};

#pragma once
// The start screen: the introduction on a full-window picture, and the ways on.

#include "ui/Widgets.h"

#include <QLabel>
#include <QWidget>

class IBoxes;
class QPushButton;
class TBankFolder;
class TExamBank;
class THistoryStore;

// A link label: white bold, underlined yellow while the mouse is over it; the left mouse
// button opens the address in the default browser.
class TLinkLabel : public QLabel {
    Q_OBJECT
public:
    TLinkLabel(const QString &host, const QString &url, QWidget *parent);

signals:
    void opened(const QString &url);

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void SetHover(bool hover);
    QString m_url;
};

class TBankLoad;

class TStartForm : public QWidget {
    Q_OBJECT
public:
    // Creating the window reads the question bank and the history. With preloaded, the bank
    // is the one that it has been reading since the program started.
    TStartForm(TExamBank &bank, const TBankFolder &folder, THistoryStore &history, IBoxes &boxes,
               TBankLoad *preloaded = nullptr);

    static QString IntroText();
    // The window's background picture.
    static const QString BackgroundPicture;
    static const char *const SiteHost;

    // For a school: the login in use, and a notice while the school's server cannot be reached,
    // each a quiet line under the introduction (empty: the line is not shown).
    void SetSchoolLogin(const QString &login);
    void SetSchoolNotice(const QString &text);

    void proceedBtnClick();
    void toHistoryBtnClick();
    void exitBtnClick();

signals:
    // The learner asked for another screen.
    void moveRequested(TScreenId to);
    // The learner confirmed that the program ends.
    void closeRequested();
    // The main window has closed: the program ends.
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // The controls, named as the layout names them; tests find them by object name.
    QLabel *bgImage;
    QLabel *introText;
    QLabel *introSignature;
    TLinkLabel *gotoSiteLabel;
    QPushButton *proceedBtn;
    QPushButton *exitBtn;
    QPushButton *toHistoryBtn;
    // Made only for a school.
    QLabel *schoolLogin = nullptr;
    QLabel *schoolNotice = nullptr;

    // The start-up data work: the question bank, then the history.
    void FormCreate();
    TExamBank &m_bank;
    const TBankFolder &m_folder;
    THistoryStore &m_history;
    IBoxes &m_boxes;
    TBankLoad *m_preloaded;
};

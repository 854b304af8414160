#pragma once
// The testing screen: the question on screen with its options and picture, the 20-place
// strip, the info and process lines, the countdown's caption, and the buttons of a test.

#include "ui/Widgets.h"
#include "bank/BankFolder.h"
#include "exam/TestRun.h"
#include "bank/TextFit.h"

#include <QHash>
#include <QImage>
#include <future>
#include <QPixmap>
#include <QPointer>
#include <array>
#include <functional>
#include <optional>
#include <vector>

class QCheckBox;
class QRadioButton;
class QScrollArea;
class QTimer;
class TPictureWindow;
class TStudy;

class TTestingForm : public TScreen, public ITestScreen {
    Q_OBJECT
public:
    TTestingForm(TTestRun &run, const TBankFolder &folder, IBoxes &boxes, QWidget *mainWindow);
    ~TTestingForm() override;

    void answerBtnClick();
    void cancelTestBtnClick();
    void exitBtnClick();
    void settingCommentsClick();
    void optionClick(int k);
    void raiseTimer();
    // A click on the question's picture, or the key Z: the picture at its own size, in a window
    // of its own (nothing when the question has no picture that can be read).
    void questionImageClick();
    // The star, or Ctrl+D: marks the question on screen as a favourite, or unmarks it.
    void favouriteBtnClick();
    // The favourites' star works once the study is given.
    void SetStudy(TStudy *study);

    // ITestScreen
    void ShowModeName(const QString &name) override;
    void ShowQuestionView(const TQuestionView &view) override;
    void SetAnswerEnabled(bool enabled) override;
    void ShowTimer(const QString &caption, bool enabled) override;
    void SetCountdownTimer(bool running) override;
    void LeaveToHistory() override;
    void LeaveToSelection() override;
    void MarkRightAnswer(int k) override;
    void AfterRepaint(std::function<void()> work) override;
    void ShowReview() override;
    void ShowProgress(const TQuestionView &view) override;

    // The picture of a strip state or of the process icon: the file under the bank folder's
    // images/ (relativePath: "warning.png", "questions/qbg_new.png"…), or the built-in drawing
    // when the file is missing or cannot be read.
    static QPixmap StatePicture(const TBankFolder &folder, const QString &relativePath);

protected:
    void FormShow() override;
    bool FormCloseQuery() override;
    void FormClose() override;
    void keyPressEvent(QKeyEvent *event) override;
    // The options' keyboard: the arrow keys choose the next or the previous one, and an option
    // that the keyboard brought the focus to has a frame around its bar.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The controls, named as the layout names them; tests find them by object name.
    QLabel *bgImage;
    QLabel *questionImage;
    QLabel *iconInfo;
    QLabel *infoText;
    QLabel *iconProcess;
    QLabel *processText;
    QLabel *iconTimer;
    QLabel *timerText;
    QLabel *addedText; // the added questions of the extra-questions exam, over the timer
    QLabel *modeNameText;
    std::array<QLabel *, StripPlaces> qImage{};
    std::array<QLabel *, StripPlaces> qLabel{};
    QLabel *iconQuestion;
    QScrollArea *questionArea; // the question text's box; it scrolls only a text too long for it
    QLabel *questionText;
    QLabel *iconReply;
    QLabel *replyText;
    QScrollArea *answerArea; // the answer bars' place; it scrolls only answers too long for it
    QWidget *answerList;     // the bars, one under the other
    std::array<QLabel *, MaxOptions> optionBG{};
    std::array<QRadioButton *, MaxOptions> option{};
    QPushButton *answerBtn;
    QPushButton *exitBtn;
    QPushButton *cancelTestBtn;
    QCheckBox *settingComments;
    QTimer *countdownTimer;

    QPushButton *favouriteBtn; // the star of the favourites, in free space right of the comments box
    TStudy *m_study = nullptr;
    // The star as the question on screen is marked.
    void ShowFavourite();
    void MakeFavouriteStar();
    void ShowStrip(const TQuestionView &view);

    void ShowPicture(const QString &path);
    void ShowAdded(const QVector<TStripState> &added);
    // Starts reading the picture at path (the next question's) on another thread.
    void ReadAhead(const QString &path);
    // How a question's texts are laid out on the screen (bank/TextFit.h): the work of
    // measuring them, done for the next question while the learner reads the one on screen.
    struct TTextLayout {
        QString QuestionText; // what it is for
        bool Picture = false;
        QStringList Options;
        TextFit::TQuestionFit QuestionFit;
        TextFit::TAnswersFit AnswersFit;
        QStringList OptionLines; // each answer broken into its lines in the fitted font
    };
    static TTextLayout LayOut(const QString &questionText, bool picture, const QStringList &options);
    std::optional<TTextLayout> m_nextLayout;
    QString m_picturePath;                    // the question's picture file; empty: none
    QPointer<TPictureWindow> m_pictureWindow; // the picture at its own size, while it is open
    void ClosePictureWindow();
    // The question text in the largest font that fits its box, scrolling when even the
    // smallest does not.
    void FitQuestionText(const TTextLayout &layout);
    // The options of the question: the answers wrapped onto as many lines as they need, their
    // bars as high as their lines and one under the other, all in the largest font that fits.
    void ShowOptions(const TTextLayout &layout);
    bool IsOption(const QWidget *w) const;
    // Gives the keyboard to the first option shown, or to the screen when none is.
    void FocusFirstOption();
    // A state picture, read once per test.
    const QPixmap &CachedPicture(const QString &relativePath);

    TTestRun &m_run;
    const TBankFolder &m_folder;
    QLabel *m_rightMark = nullptr; // the right answer's frame in practice, made on first use
    QLabel *m_focusFrame = nullptr; // the frame of the option that has the keyboard's focus
    void ShowFocusFrame(int k);     // around option k (1-based); 0 hides it
    // The arrow keys' step through the options: 1 down or right, -1 up or left, 0 another key.
    static int ArrowStep(const QKeyEvent &key);
    void ChooseByArrow(int step);
    // Chooses option k as a click on it does, the keyboard's choice framed.
    void ChooseOption(int k, Qt::FocusReason reason);
    QHash<QString, QPixmap> m_pictures;
    std::array<TStripState, StripPlaces> m_stripShown{}; // what each strip place shows now
    // The next question's picture, read and scaled on another thread while the learner reads
    // the question on screen.
    QString m_aheadPath;
    std::future<QImage> m_ahead;
    // What waits for the next repaint (AfterRepaint), run one after the other.
    std::vector<std::function<void()>> m_afterRepaint;
};

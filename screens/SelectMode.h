#pragma once
// The mode selection screen: the mode, the categories or cards to draw from, the two
// settings, and "Тестирование".

#include "ui/Widgets.h"
#include "records/AnswerLog.h"
#include "exam/Selection.h"

#include <QCheckBox>

class QGroupBox;
class TExamBank;
class THistoryStore;
class TTestPlan;
class TStudy;
class QListWidget;
class QListWidgetItem;
class QRadioButton;

// A check box that reports a mouse button released over it, after the click toggled it. A
// click anywhere on the box toggles it, caption or not, so that every release it reports
// follows a toggle.
// The data role of a listing item that holds the end of its text that must stay in sight.
inline constexpr int ListingSuffixRole = Qt::UserRole + 1;

class TMouseUpCheckBox : public QCheckBox {
    Q_OBJECT
public:
    using QCheckBox::QCheckBox;
signals:
    void mouseUp();

protected:
    bool hitButton(const QPoint &pos) const override;
    void mouseReleaseEvent(QMouseEvent *event) override;
};

class TSelectModeForm : public TScreen {
    Q_OBJECT
public:
    TSelectModeForm(const TExamBank &bank, const THistoryStore &history, TTestPlan &plan, TAnswerLog &answers,
                    IBoxes &boxes, QWidget *mainWindow);

    // The learning modes (their button, the search's Ctrl+F) work once the study is given.
    void SetStudy(TStudy *study) { m_study = study; }

    const TSelection &Selection() const { return m_sel; }
    qint32 SelectedCount() const { return m_sel.SelectedCount; }

    // For a school: a notice while the school's server cannot be reached, a quiet line under
    // the panels (empty: not shown).
    void SetSchoolNotice(const QString &text);

    void ApplyMode();
    void FillListing();
    void UpdateSelectAll();
    void ShowSelectedCount();

    void modeCheckClick();
    void modeExamClick();
    void modeMistakesClick();
    void listingItemClick(QListWidgetItem *item);
    void selectAllMouseUp();
    void settingCommentsClick();
    void settingTimingClick();
    void settingExtraClick();
    void toExamBtnClick();
    void studyBtnClick();
    // Ctrl+F: the search over the bank's questions.
    void OpenSearch();
    // The categories ticked in the list while it lists categories (ids), for a new marathon.
    QVector<qint32> TickedCategoryIds() const;
    void toHistoryBtnClick();
    void exitBtnClick();

protected:
    void FormShow() override;

private:
    // The controls, named as the layout names them; tests find them by object name.
    QLabel *bgImage;
    QLabel *modeText;
    QLabel *listingText;
    QLabel *catQuestionsCounter;
    QRadioButton *modeCheck;
    QRadioButton *modeExam;
    QRadioButton *modeMistakes; // the work on mistakes
    QLabel *noMistakesText;     // over the empty list of that mode
    QListWidget *listingBox;
    TMouseUpCheckBox *selectAll;
    QGroupBox *settingsBox;
    QCheckBox *settingComments;
    QCheckBox *settingTiming;
    QCheckBox *settingExtra; // extra questions for errors, in the exam mode only
    QPushButton *toExamBtn;
    QPushButton *toHistoryBtn;
    QPushButton *exitBtn;
    QPushButton *studyBtn; // the learning modes' window
    QLabel *schoolNotice = nullptr; // made only for a school

    void SyncItems();
    const TExamBank &m_bank;
    const THistoryStore &m_history;
    TTestPlan &m_plan;
    TAnswerLog &m_answers;
    TStudy *m_study = nullptr;
    void ShowRecordProblem();
    qint32 ListCount() const;
    TSelection m_sel;
};

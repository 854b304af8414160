#pragma once
// The learning modes' window, opened from the mode selection screen: the marathon, a ticket with
// hints, the favourites and the search. It prepares the test plan for the mode the learner
// starts; the selection screen then opens the testing screen.

#include "records/StudyRecord.h"

#include <QDialog>
#include <QVector>
#include <optional>

class IBoxes;
class QComboBox;
class QFrame;
class QVBoxLayout;
class TTicketGrid;
class QLabel;
class QPushButton;
class TExamBank;
class TStudy;
class TTestPlan;

class TStudyModesWindow : public QDialog {
    Q_OBJECT
public:
    // categoryIds: the categories ticked on the selection screen, over which a new marathon runs
    // (empty: the whole bank).
    TStudyModesWindow(const TExamBank &bank, TStudy &study, TTestPlan &plan, QVector<qint32> categoryIds, IBoxes &boxes,
                      QWidget *parent);

    // What the learner did: started a mode (the plan holds it), asked for the search, or
    // nothing.
    enum class TOutcome { None, Started, Search };
    TOutcome Outcome() const { return m_outcome; }

    void repetitionClick();
    void statsClick();
    void marathonGoOnClick();
    void marathonNewClick();
    void ticketClick();
    // A ticket of the grid: with hints, or as an exam, as «Начать» under it says.
    void ticketGridClick(int card);
    // «Крупнее»: keeps the size chosen, for the next start.
    void scaleChosen();
    void favouritesClick();
    void searchClick();
    // «Стереть записанные ответы…»: asks, «Нет» by default, then erases the record of answers.
    void eraseAnswersClick();
    static QString EraseAnswersQuestion();

    // «800 вопросов (весь банк)», or the place of the marathon kept.
    QString MarathonText(const std::optional<TMarathonState> &saved) const;

private:
    void Refresh();
    void Start();
    void StartTicket(int card);
    void StartExam(int card);
    QFrame *TicketsPlate();
    QFrame *ScalePlate();
    void FitScreen(QWidget *content, QVBoxLayout *modes, QWidget *rightColumn);
    // The room the screen leaves for a window, its frame and title bar taken off.
    QSize ScreenRoom() const;

    const TExamBank &m_bank;
    TStudy &m_study;
    TTestPlan &m_plan;
    QVector<qint32> m_categoryIds;
    IBoxes &m_boxes;
    TOutcome m_outcome = TOutcome::None;

    QLabel *readinessText;
    QLabel *repetitionState;
    QPushButton *repetitionBtn;
    QPushButton *statsBtn;
    QVector<qint32> m_repetition; // the questions of «Повторение» now
    QLabel *marathonState;
    QPushButton *marathonGoOnBtn;
    QPushButton *marathonNewBtn;
    QComboBox *ticketChoice;
    QPushButton *ticketBtn;
    QLabel *favouritesState;
    QComboBox *favouritesCount;
    QPushButton *favouritesBtn;
    QPushButton *searchBtn;
    QPushButton *eraseAnswersBtn;
    QComboBox *ticketGridMode = nullptr;
    TTicketGrid *ticketGrid = nullptr;
    int m_gridCard = -1;
    QComboBox *scaleChoice = nullptr;
    QLabel *scaleNote = nullptr;
    int m_scaleShown = 100;   // the size kept when the window opened
    int m_scaleAtStart = 100; // the size this start of the program runs with
};

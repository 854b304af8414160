#pragma once
// The application object: owns the state of every unit and the screens for the whole run, runs
// the start-up sequence and the moves between screens. The screens know nothing of it: each
// takes the core objects it shows and signals what the learner asked for; this object connects
// those signals.

#include "bank/BankFolder.h"
#include "bank/ExamBank.h"
#include "exam/TestPlan.h"
#include "exam/Study.h"
#include "exam/TestRun.h"
#include "records/AnswerLog.h"
#include "records/HistoryStore.h"
#include "school/SchoolConnection.h"
#include "ui/Widgets.h"

#include <memory>

class IBoxes;
class TBankLoad;
class QWidget;
class TStartForm;
class TSelectModeForm;
class TTestingForm;
class THistoryForm;
class TSchoolSync;

class TMavoApp {
public:
    // boxes: how the program speaks to the learner; folder: the bank folder; historyDir: the
    // history's data directory.
    TMavoApp(IBoxes &boxes, TBankFolder folder, const QString &historyDir);
    ~TMavoApp();
    TMavoApp(const TMavoApp &) = delete;
    TMavoApp &operator=(const TMavoApp &) = delete;

    // Creates the start screen (its creation reads the question bank, or takes it from
    // preloaded, and the history) and shows it. The other screens are created when they are
    // first shown.
    void Start(TBankLoad *preloaded = nullptr);

    IBoxes &Boxes() { return m_boxes; }

    // For a school, before Start: the answers are kept to be sent, and a worker sends them to
    // the school's server under this login (from the history directory, the login's own).
    // While the server cannot be reached, the start and selection screens say so.
    void SetSchool(const TSchoolLogin &login);
    TSchoolSync *School() { return m_sync.get(); }
    static const QString NoConnectionNotice;

    const TBankFolder Folder;
    TExamBank Bank;
    THistoryStore History;
    TAnswerLog Answers; // every answer, for the work on mistakes
    TStudy Study;       // the learning modes: favourites, the marathon
    TTestPlan Plan;
    TTestRun Run;

    TStartForm *StartForm = nullptr;
    // The secondary screens, each created on first use.
    TSelectModeForm *SelectModeScreen();
    TTestingForm *TestingScreen();
    THistoryForm *HistoryScreen();
    // The screen of that kind, created on first use.
    TScreen *Screen(TScreenId id);

    // Hides one screen, then shows (and centres) the next, whose show handler prepares it.
    void Move(QWidget *from, QWidget *to);
    // Closes the start screen, which ends the program.
    void CloseApplication();
    // Brings the screen in view forward, restored when minimised, and gives it the focus (or to
    // the box open over it): a later start of the program asks for it.
    void RaiseShown();
    // Called when the main window has closed: the program ends.
    void MainWindowClosed();
    // True once the program is ending.
    bool Closing() const { return m_closing; }

private:
    // Connects a screen's requests to the moves and the end of the program.
    void Connect(TScreen *screen);
    void SetSchoolNotice(const QString &text);

    IBoxes &m_boxes;
    std::unique_ptr<TStartForm> m_startForm;
    TSelectModeForm *m_selectModeForm = nullptr;
    TTestingForm *m_testingForm = nullptr;
    THistoryForm *m_historyForm = nullptr;
    bool m_closing = false;
    QString m_dataDir;
    std::unique_ptr<TSchoolSync> m_sync; // for a school only
    QString m_schoolLogin;
    QString m_schoolNotice;
};

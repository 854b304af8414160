#pragma once
// The application object: owns the state of every unit and the four screens for the whole
// run, runs the start-up sequence and the moves between screens.

#include "bank/mavoXML.h"
#include "history/mavoHistory.h"
#include "setup/TestPlan.h"
#include "testing/TestRun.h"

#include <memory>

class IBoxes;
class QWidget;
class TStartForm;
class TSelectModeForm;
class TTestingForm;
class THistoryForm;

class TMavoApp {
public:
    // boxes: how the program speaks to the learner; historyDir: the history's data directory.
    TMavoApp(IBoxes &boxes, const QString &historyDir);
    ~TMavoApp();
    TMavoApp(const TMavoApp &) = delete;
    TMavoApp &operator=(const TMavoApp &) = delete;

    // Creates the four screens in order (the start screen's creation reads the question bank
    // and the history) and shows the start screen.
    void Start();

    IBoxes &Boxes() { return m_boxes; }

    TExamBank Bank;
    THistoryStore History;
    TTestPlan Plan;
    TTestRun Run;

    TStartForm *StartForm = nullptr;
    TSelectModeForm *SelectModeForm = nullptr;
    TTestingForm *TestingForm = nullptr;
    THistoryForm *HistoryForm = nullptr;

    // Hides one screen, then shows (and centres) the next, whose show handler prepares it.
    void Move(QWidget *from, QWidget *to);
    // Closes the start screen, which ends the program.
    void CloseApplication();
    // "Выход": asks "Завершить программу?" and ends the program on "Да".
    void ExitOnConfirm();
    // Called when the main window has closed: the program ends.
    void MainWindowClosed();
    // True once the program is ending.
    bool Closing() const { return m_closing; }

private:
    IBoxes &m_boxes;
    std::unique_ptr<TStartForm> m_startForm;
    bool m_closing = false;
};

#include "app/Application.h"

#include "app/Boxes.h"
#include "app/Start.h"
#include "app/Widgets.h"
#include "history/History.h"
#include "setup/SelectMode.h"
#include "testing/Testing.h"

#include <QCoreApplication>

TMavoApp::TMavoApp(IBoxes &boxes, const QString &historyDir)
    : History(historyDir), Run(Bank, Plan, History, boxes), m_boxes(boxes)
{
}

TMavoApp::~TMavoApp()
{
    m_closing = true;
    // The secondary screens are children of the start screen and go with it.
    m_startForm.reset();
}

void TMavoApp::Start()
{
    m_startForm = std::make_unique<TStartForm>(*this);
    StartForm = m_startForm.get();
    SelectModeForm = new TSelectModeForm(*this, StartForm);
    TestingForm = new TTestingForm(*this, StartForm);
    HistoryForm = new THistoryForm(*this, StartForm);
    StartForm->show();
    StartForm->activateWindow();
}

void TMavoApp::Move(QWidget *from, QWidget *to)
{
    if (from)
        from->hide();
    Ui::CentreOnScreen(*to);
    to->show();
    to->activateWindow();
}

void TMavoApp::CloseApplication()
{
    if (StartForm)
        StartForm->close();
    else
        MainWindowClosed();
}

void TMavoApp::ExitOnConfirm()
{
    if (m_boxes.ConfirmExit())
        CloseApplication();
}

void TMavoApp::MainWindowClosed()
{
    m_closing = true;
    Run.StopCountdown();
    if (SelectModeForm)
        SelectModeForm->hide();
    if (TestingForm)
        TestingForm->hide();
    if (HistoryForm)
        HistoryForm->hide();
    QCoreApplication::quit();
}

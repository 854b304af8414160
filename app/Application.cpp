#include "app/Application.h"

#include "core/Boxes.h"
#include "screens/Start.h"
#include "ui/Widgets.h"
#include "screens/History.h"
#include "screens/SelectMode.h"
#include "screens/Testing.h"
#include "school/SchoolSync.h"
#include "ui/LongWork.h"

#include <QApplication>

TMavoApp::TMavoApp(IBoxes &boxes, TBankFolder folder, const QString &historyDir)
    : Folder(std::move(folder)), History(historyDir), Answers(Bank, Folder, historyDir),
      Study(Bank, [this]() -> const QVector<QByteArray> & { return Answers.Keys(); }, historyDir), Run(Bank, Folder, Plan, History, boxes), m_boxes(boxes),
      m_dataDir(historyDir)
{
    Run.SetAnswerLog(&Answers);
    Run.SetStudy(&Study);
    Study.SetMemories([this](const QVector<QByteArray> &keys) { return Answers.Store().Memories(keys); });
    Study.SetAnswersPerDay([this](qint64 offset) { return Answers.Store().AnswersPerDay(offset); });
    Study.SetEraseAnswers([this] {
        Answers.Clear();
        return Answers.TakeProblem();
    });
    Study.SetHistoryTests([this] { return History.Tests(); });
    Study.SetRecallChecks([this](qint64 beforeDay) { return Answers.Store().RecallChecks(beforeDay); });
    // Upgrading or clearing a big record of answers takes seconds: off the GUI thread, with a
    // box over the screen in view.
    Answers.Store().RunLong = [](const QString &what, const std::function<void()> &work) {
        RunWithProgress(what, work, QApplication::activeWindow());
    };
}

const QString TMavoApp::NoConnectionNotice = QStringLiteral("Нет связи с автошколой — ответы сохранены и будут отправлены");

TMavoApp::~TMavoApp()
{
    m_closing = true;
    // The sending stops first (it waits for a batch under way), while the screens are still there.
    Answers.Store().Recorded = nullptr;
    m_sync.reset();
    // The secondary screens are children of the start screen and go with it.
    m_startForm.reset();
}

void TMavoApp::Start(TBankLoad *preloaded)
{
    m_startForm = std::make_unique<TStartForm>(Bank, Folder, History, m_boxes, preloaded);
    StartForm = m_startForm.get();
    QObject::connect(StartForm, &TStartForm::moveRequested, StartForm,
                     [this](TScreenId to) { Move(StartForm, Screen(to)); });
    QObject::connect(StartForm, &TStartForm::closeRequested, StartForm, [this] { CloseApplication(); });
    QObject::connect(StartForm, &TStartForm::closed, StartForm, [this] { MainWindowClosed(); });
    if (m_sync)
        StartForm->SetSchoolLogin(m_schoolLogin);
    StartForm->show();
    StartForm->activateWindow();
    if (m_sync)
        m_sync->Start();
}

void TMavoApp::SetSchool(const TSchoolLogin &login)
{
    Answers.Store().SetSchool(true);
    m_schoolLogin = login.User;
    m_sync = std::make_unique<TSchoolSync>(m_dataDir, login);
    TSchoolSync *sync = m_sync.get();
    Answers.Store().Recorded = [sync] { sync->Poke(); };
    QObject::connect(sync, &TSchoolSync::stateChanged, sync, [this](bool connected, const QString &) {
        SetSchoolNotice(connected ? QString() : NoConnectionNotice);
    });
}

void TMavoApp::SetSchoolNotice(const QString &text)
{
    m_schoolNotice = text;
    if (StartForm)
        StartForm->SetSchoolNotice(text);
    if (m_selectModeForm)
        m_selectModeForm->SetSchoolNotice(text);
}

void TMavoApp::Connect(TScreen *screen)
{
    QObject::connect(screen, &TScreen::moveRequested, screen, [this, screen](TScreenId to) { Move(screen, Screen(to)); });
    QObject::connect(screen, &TScreen::closeRequested, screen, [this] { CloseApplication(); });
}

TSelectModeForm *TMavoApp::SelectModeScreen()
{
    if (!m_selectModeForm) {
        m_selectModeForm = new TSelectModeForm(Bank, History, Plan, Answers, m_boxes, StartForm);
        m_selectModeForm->SetStudy(&Study);
        m_selectModeForm->SetSchoolNotice(m_schoolNotice);
        Connect(m_selectModeForm);
    }
    return m_selectModeForm;
}

TTestingForm *TMavoApp::TestingScreen()
{
    if (!m_testingForm) {
        m_testingForm = new TTestingForm(Run, Folder, m_boxes, StartForm);
        m_testingForm->SetStudy(&Study);
        Connect(m_testingForm);
    }
    return m_testingForm;
}

THistoryForm *TMavoApp::HistoryScreen()
{
    if (!m_historyForm) {
        m_historyForm = new THistoryForm(History, Answers, Bank, m_boxes, StartForm);
        m_historyForm->SetStudy(&Study, &Run, &Folder);
        Connect(m_historyForm);
        // Each show of the history saves it, with the test that has just ended.
        QObject::connect(m_historyForm, &THistoryForm::shown, m_historyForm,
                         [this] { Guarded(m_boxes, [this] { History.SaveHistory(); }); });
    }
    return m_historyForm;
}

TScreen *TMavoApp::Screen(TScreenId id)
{
    switch (id) {
    case TScreenId::SelectMode: return SelectModeScreen();
    case TScreenId::Testing: return TestingScreen();
    case TScreenId::History: break;
    }
    return HistoryScreen();
}

void TMavoApp::Move(QWidget *from, QWidget *to)
{
    if (from)
        from->hide();
    Controls::CentreOnScreen(*to);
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

void TMavoApp::RaiseShown()
{
    if (m_closing)
        return;
    for (QWidget *screen : {static_cast<QWidget *>(m_testingForm), static_cast<QWidget *>(m_historyForm),
                            static_cast<QWidget *>(m_selectModeForm), static_cast<QWidget *>(StartForm)}) {
        if (!screen || !screen->isVisible())
            continue;
        if (screen->isMinimized())
            screen->setWindowState((screen->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
        screen->raise();
        screen->activateWindow();
        break;
    }
    if (QWidget *box = QApplication::activeModalWidget()) {
        box->raise();
        box->activateWindow();
    }
}

void TMavoApp::MainWindowClosed()
{
    m_closing = true;
    Run.StopCountdown();
    for (TScreen *screen : {static_cast<TScreen *>(m_selectModeForm), static_cast<TScreen *>(m_testingForm),
                            static_cast<TScreen *>(m_historyForm)}) {
        if (screen) {
            screen->PrepareForEnd();
            screen->hide();
        }
    }
    QCoreApplication::quit();
}

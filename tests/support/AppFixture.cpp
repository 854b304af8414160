#include "support/AppFixture.h"

#include "screens/Start.h"
#include "screens/History.h"
#include "screens/SelectMode.h"
#include "support/TestUtil.h"
#include "screens/Testing.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QTest>

TAppFixture::TAppFixture(const QByteArray &bank)
{
    if (!bank.isNull())
        TestUtil::WriteFile(m_work.path() + QStringLiteral("/examdata.xml"), bank);
    App = std::make_unique<TMavoApp>(Boxes, TBankFolder(m_work.path()), HistoryDir());
}

TAppFixture::~TAppFixture()
{
    App.reset();
}

void TAppFixture::Start()
{
    App->Start();
}

QString TAppFixture::Visible() const
{
    QStringList shown;
    const QList<QWidget *> screens = {App->StartForm, App->SelectModeScreen(), App->TestingScreen(), App->HistoryScreen()};
    for (QWidget *w : screens)
        if (w && w->isVisible())
            shown << w->objectName();
    return shown.join(QLatin1Char(','));
}

TTestingForm *StartTest(TAppFixture &f, bool exam, bool timed, bool comments)
{
    if (!f.App->StartForm)
        f.Start();
    if (f.App->StartForm->isVisible())
        TestUtil::Child<QPushButton>(f.App->StartForm, "proceedBtn")->click();
    TSelectModeForm *s = f.App->SelectModeScreen();
    if (exam)
        QTest::mouseClick(TestUtil::Child<QRadioButton>(s, "modeExam"), Qt::LeftButton, {}, QPoint(8, TestUtil::Child<QRadioButton>(s, "modeExam")->height() / 2));
    if (timed)
        QTest::mouseClick(TestUtil::Child<QCheckBox>(s, "settingTiming"), Qt::LeftButton, {}, QPoint(8, TestUtil::Child<QCheckBox>(s, "settingTiming")->height() / 2));
    if (!comments)
        QTest::mouseClick(TestUtil::Child<QCheckBox>(s, "settingComments"), Qt::LeftButton, {}, QPoint(8, TestUtil::Child<QCheckBox>(s, "settingComments")->height() / 2));
    QTest::mouseClick(TestUtil::Child<TMouseUpCheckBox>(s, "selectAll"), Qt::LeftButton, {}, QPoint(5, TestUtil::Child<TMouseUpCheckBox>(s, "selectAll")->height() / 2));
    TestUtil::Child<QPushButton>(s, "toExamBtn")->click();
    // The platform activates the shown screen through its event queue; keys go where the
    // focus is only in the active window.
    QCoreApplication::processEvents();
    return f.App->TestingScreen();
}

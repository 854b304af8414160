#include "support/AppFixture.h"

#include "screens/Start.h"
#include "screens/History.h"
#include "screens/SelectMode.h"
#include "support/TestUtil.h"
#include "screens/Testing.h"

#include <QStringList>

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

#include "support/AppFixture.h"

#include "app/Start.h"
#include "history/History.h"
#include "setup/SelectMode.h"
#include "support/TestUtil.h"
#include "testing/Testing.h"

#include <QStringList>

TAppFixture::TAppFixture(const QByteArray &bank) : m_oldDir(QDir::currentPath())
{
    if (!bank.isNull())
        TestUtil::WriteFile(m_work.path() + QStringLiteral("/examdata.xml"), bank);
    QDir::setCurrent(m_work.path());
    App = std::make_unique<TMavoApp>(Boxes, HistoryDir());
}

TAppFixture::~TAppFixture()
{
    App.reset();
    QDir::setCurrent(m_oldDir);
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

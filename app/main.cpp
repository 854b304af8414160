// Автошкола Маво: Экзамен ПДД. Starts the trainer in the working directory, which holds
// examdata.xml, pictures/ and images/.

#include "app/Application.h"
#include "app/QtBoxes.h"
#include "app/Skin.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/pictures/app_icon.png")));
    Skin::Apply(app);

    TQtBoxes boxes;
    TMavoApp mavo(boxes, THistoryStore::DefaultDataDirectory());
    mavo.Start();
    return QApplication::exec();
}

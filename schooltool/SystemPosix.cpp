/*
 * Defaults drawing to Qt's offscreen platform and adds nothing to the help.
 */
#include "schooltool/System.h"

#include <QtGlobal>

namespace ToolSystem {

void PrepareDrawing()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

QString HelpNote()
{
    return {};
}

} // namespace ToolSystem

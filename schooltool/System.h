#pragma once
// What mavoexam-school does in each system's own way (SystemPosix.cpp, SystemWindows.cpp).

#include <QString>

namespace ToolSystem {

// Before the application object of a command that draws without a screen (the PDF portfolio):
// a platform that needs no screen and has the system's fonts, without which the PDF would have
// no text. On Linux Qt's offscreen platform, unless QT_QPA_PLATFORM chooses another, so that it
// runs from cron or over ssh (it finds the fonts through fontconfig). On Windows Qt's own
// "windows" platform, which opens no window either; an offscreen platform chosen there is
// given the system's Fonts folder (it reads its fonts from a folder).
void PrepareDrawing();

// The lines that --help adds on this system about where libpq's own files are; empty on Linux,
// whose help names them. Ends with a line break when not empty.
QString HelpNote();

} // namespace ToolSystem

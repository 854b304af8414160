#pragma once
// What mavoexam-school does in each system's own way (SystemPosix.cpp, SystemWindows.cpp).

#include <QString>

namespace ToolSystem {

// Before the application object of a command that draws without a screen (the PDF portfolio):
// Qt's offscreen platform, unless QT_QPA_PLATFORM chooses another, so that it runs from cron,
// the task scheduler or over ssh; and with the system's fonts, without which the PDF would
// have no text (on Linux the offscreen platform finds them through fontconfig; on Windows it
// reads a folder of fonts: the system's Fonts folder, unless QT_QPA_FONTDIR names one).
void PrepareDrawing();

// The lines that --help adds on this system about where libpq's own files are; empty on Linux,
// whose help names them. Ends with a line break when not empty.
QString HelpNote();

} // namespace ToolSystem

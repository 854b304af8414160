#pragma once
// The program's words on the standard output and the standard error (--help, --version,
// --progress, the command line's mistakes), in characters the learner's console shows right.
// On Linux: the locale's encoding, as every program there writes. On Windows: a console is
// written in UTF-16 (whatever its code page), a redirected output in UTF-8; the trainer, a
// program without a console window of its own, writes to the console of the command prompt it
// was started from.

#include <QString>
#include <QStringList>

#include <cstdio>

namespace Console {

// stream: stdout or stderr.
void Print(FILE *stream, const QString &text);

// What a program's --help says of its output where the system's consoles need a word on it
// (Windows: the console shows the letters as they are, a redirected output is UTF-8); empty
// elsewhere, where the help says nothing of it. english: in English, else in Russian. Ends with
// a line break when not empty.
QString OutputNote(bool english = false);

// The program's arguments as the system gave them: on Windows the command line's own UTF-16
// (argv holds them in the ANSI code page, which may lack a folder's letters).
QStringList Arguments(int argc, char **argv);

} // namespace Console

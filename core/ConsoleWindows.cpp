#include "core/Console.h"

#include <QByteArray>

#include <windows.h>
#include <shellapi.h>

namespace Console {

namespace {

// The handle that the words go to: the one the program was given (a console, a file, a pipe),
// or, for a program without a console of its own started from a command prompt, that prompt's
// console, attached once.
HANDLE Target(FILE *stream)
{
    const DWORD which = stream == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE;
    HANDLE handle = ::GetStdHandle(which);
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE)
        return handle;
    static const bool attached = ::AttachConsole(ATTACH_PARENT_PROCESS) != 0;
    if (!attached)
        return INVALID_HANDLE_VALUE;
    static const HANDLE console = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    return console;
}

} // namespace

void Print(FILE *stream, const QString &text)
{
    std::fflush(stream); // whatever the C library holds goes first
    const HANDLE handle = Target(stream);
    if (handle == INVALID_HANDLE_VALUE)
        return;
    DWORD mode = 0;
    if (::GetConsoleMode(handle, &mode)) {
        // A console shows UTF-16 as it is, whatever its code page.
        const auto *units = reinterpret_cast<const wchar_t *>(text.utf16());
        qsizetype left = text.size();
        while (left > 0) {
            DWORD written = 0;
            const DWORD chunk = DWORD(qMin<qsizetype>(left, 16384));
            if (!::WriteConsoleW(handle, units, chunk, &written, nullptr) || written == 0)
                return;
            units += written;
            left -= written;
        }
        return;
    }
    // A file or a pipe: UTF-8, as a script reading it expects.
    const QByteArray bytes = text.toUtf8();
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        DWORD written = 0;
        if (!::WriteFile(handle, data, DWORD(qMin<qsizetype>(left, 1 << 20)), &written, nullptr) || written == 0)
            return;
        data += written;
        left -= written;
    }
}

QString OutputNote(bool english)
{
    return english ? QStringLiteral("Output: a console window shows the letters as they are, whatever its code page;\n"
                                    "output redirected to a file or a pipe (> or |) is UTF-8.\n")
                   : QStringLiteral("Вывод: в окне командной строки русские буквы видны как есть, при любой кодовой\n"
                                    "странице; вывод, перенаправленный в файл или канал (> или |), — в UTF-8.\n");
}

QStringList Arguments(int argc, char **argv)
{
    int count = 0;
    wchar_t **words = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    QStringList args;
    if (!words || count != argc) {
        // Not the command line the C library read (it cannot be told apart): argv as it is.
        for (int i = 0; i < argc; ++i)
            args << QString::fromLocal8Bit(argv[i]);
    } else {
        for (int i = 0; i < count; ++i)
            args << QString::fromWCharArray(words[i]);
    }
    if (words)
        ::LocalFree(words);
    return args;
}

} // namespace Console

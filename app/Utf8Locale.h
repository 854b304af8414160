#pragma once
// The window system is told texts in the character set of the C library's locale: on X, the
// window's title (WM_NAME) goes through Xlib's locale, and under the plain C or POSIX locale (a
// desktop or a container started without LANG) the Russian title reaches the window manager
// and every tool that reads it as mojibake. Qt itself takes every 8-bit text as UTF-8.

namespace Utf8Locale {

// Takes the environment's locale, as a program does, and where its character set is not UTF-8
// keeps everything of it but the character set, which becomes UTF-8 (C.UTF-8 when the locale
// has no UTF-8 form). After the application object is made, since Qt sets the locale from the
// environment as it starts, and before any window is shown. Nothing to do on Windows.
void Use();

} // namespace Utf8Locale

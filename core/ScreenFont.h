#pragma once
// The font family the screens are laid out for, chosen among the installed ones. The skin sets
// it on every screen; the bank check measures the texts of a bank with it. Qt Core only: the
// caller asks its own font database.

#include <QString>
#include <QStringList>
#include <functional>

// The screens are laid out for Tahoma. On Windows it is there. Elsewhere DejaVu Sans
// Condensed stands in: its widths are close to Tahoma's, and unlike Wine's copy of Tahoma it
// has a proper bold face. Wine's Tahoma is the next choice, then any sans.
// families: the installed families (asked again after a font file is added); addFontFile: adds
// a font file to the font database when it is there.
inline QString ChooseScreenFamily(const std::function<QStringList()> &families,
                                  const std::function<void(const QString &file)> &addFontFile)
{
#ifdef Q_OS_WIN
    Q_UNUSED(families);
    Q_UNUSED(addFontFile);
    return QStringLiteral("Tahoma");
#else
    const QStringList installed = families();
    if (installed.contains(QStringLiteral("DejaVu Sans Condensed")))
        return QStringLiteral("DejaVu Sans Condensed");
    if (!installed.contains(QStringLiteral("Tahoma"))) {
        for (const char *file : {"/usr/share/wine/fonts/tahoma.ttf", "/usr/share/wine/fonts/tahomabd.ttf"})
            addFontFile(QString::fromLatin1(file));
    }
    return families().contains(QStringLiteral("Tahoma")) ? QStringLiteral("Tahoma") : QStringLiteral("DejaVu Sans");
#endif
}

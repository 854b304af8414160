#include "banktool/Language.h"

QString Counted(TLanguage language, qint64 n, const QString &one, const QString &few, const QString &many,
                const QString &englishOne, const QString &englishMany)
{
    if (language == TLanguage::English)
        return QStringLiteral("%1 %2").arg(n).arg(n == 1 ? englishOne : englishMany);
    const qint64 tens = n % 100;
    const qint64 units = n % 10;
    const QString &word = tens >= 11 && tens <= 14 ? many : units == 1 ? one : units >= 2 && units <= 4 ? few : many;
    return QStringLiteral("%1 %2").arg(n).arg(word);
}

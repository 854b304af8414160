#pragma once
// The language of the bank tool's messages: Russian, the program's own, unless --english asks
// for English.

#include <QString>

enum class TLanguage { Russian, English };

inline QString Tr(TLanguage language, const QString &russian, const QString &english)
{
    return language == TLanguage::English ? english : russian;
}

// "1 вопрос", "2 вопроса", "5 вопросов"; in English the second form is the plural.
QString Counted(TLanguage language, qint64 n, const QString &one, const QString &few, const QString &many,
                const QString &englishOne, const QString &englishMany);

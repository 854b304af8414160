#pragma once
// Texts for the bank file, which is Windows-1251: every character that the code page cannot
// hold is replaced by its nearest equivalent, and each replacement is counted so that the
// importer can tell what it changed. Nothing becomes a silent "?".

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringView>
#include <QVector>

struct TMappedCharacter {
    char32_t Character = 0;
    QString Replacement;    // empty when the character is dropped (a combining accent, a zero-width space)
    bool Equivalent = true; // false when nothing near exists and "?" stands in its place
    qint64 Count = 0;
};

class TCp1251Text {
public:
    TCp1251Text();

    // The text in the characters of Windows-1251: composed first (NFC, so that "е" with a
    // combining diaeresis is the one letter "ё"), then each character outside the code page
    // replaced. Counts every replacement.
    QString Map(QStringView text);

    // The replacements made so far, in the order each character was first met.
    const QVector<TMappedCharacter> &Mapped() const { return m_mapped; }

    // True when Windows-1251 holds the character (the controls other than tab, line feed and
    // carriage return are counted as not held: they have no place in a text).
    static bool Holds(char32_t c);

    // The text, already mapped, as Windows-1251 bytes.
    static QByteArray Encode(QStringView text);

    // The replacement chosen for one character outside the code page; equivalent is false
    // when only "?" remains.
    static QString Replacement(char32_t c, bool *equivalent);

private:
    QVector<TMappedCharacter> m_mapped;
    QHash<char32_t, qsizetype> m_index; // a character's place in m_mapped
};

// "U+201F" for a character.
QString CodePointName(char32_t c);

#pragma once
// The bank file's code page.

#include <QByteArrayView>
#include <QByteArray>
#include <QString>
#include <QStringView>

// The bank file's bytes as text: Windows-1251, one character a byte, decoded by a table that
// gives exactly what the platform's decoder gives (0x98, unassigned in that code page, becomes
// U+0098), with no byte order mark or encoding declaration interpreted.
QString DecodeWindows1251(QByteArrayView bytes);

// Text as Windows-1251 bytes by the same table, the exact inverse of the decoder: every
// character the decoder gives becomes its byte again; a character the code page lacks (the
// caller maps those first) becomes "?", one for each character.
QByteArray EncodeWindows1251(QStringView text);

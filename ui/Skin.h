#pragma once
// The program's one warm golden skin: colours, fonts, the style sheet and the palette.

#include <QColor>
#include <QFont>
#include <QString>

class QApplication;

namespace Skin {
inline const QColor TextBrown{0x46, 0x34, 0x13};
inline const QColor Golden{0xC4, 0xAD, 0x6B};
inline const QColor LightGolden{0xD2, 0xB7, 0x7D};
inline const QColor Cream{0xF5, 0xE9, 0xC8};
inline const QColor DeepBrown{0x8C, 0x6A, 0x2A};
inline const QColor Green{0x86, 0xFA, 0x95};
inline const QColor Yellow{0xF7, 0xDE, 0x98};
inline const QColor Red{0xF0, 0x8D, 0x8E};
inline const QColor Orange{0xFF, 0xA5, 0x5D};
// Text of anything disabled: a greyed brown.
inline const QColor DisabledText{0x9C, 0x8F, 0x72};

// Chooses the font family (Tahoma or its stand-in), sets the palette and the style sheet on
// the application. Call once, after the application object exists.
void Apply(QApplication &app);

// Tahoma (or its stand-in) with a character height in pixels.
QFont Font(int pixelSize, bool bold = false);
} // namespace Skin

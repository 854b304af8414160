#pragma once
// The program's one warm golden skin: colours, fonts, the style sheet and the palette.

#include "core/ExamStatus.h"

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
// The colours of the history tables, by what a cell means: green, yellow, red, and orange for
// the cell with the keyboard focus.
QColor ResultColour(TResultMeaning meaning);
// The history tables' ground beyond the cells, their lines, and the fill of the corner cell.
inline const QColor GridGround{0xFB, 0xF4, 0xDE};
inline const QColor GridLine = DeepBrown;
inline const QColor GridCorner{0xE4, 0xCC, 0x8E};
// Text of anything disabled: a greyed brown.
inline const QColor DisabledText{0x9C, 0x8F, 0x72};
// Ground of a disabled control's well (a check box's, a radio button's).
inline const QColor DisabledGround{0xEF, 0xE6, 0xCC};

// The style of a label in a colour of its own (the program's style sheet colours every widget
// text brown): transparent, greyed while disabled.
QString LabelStyle(const QColor &color);
// The start screen's link: white, yellow while the mouse is over it.
QString LinkStyle(bool hover);
// A notice on a plate of its own, so that its lines read as one (the history screen's).
QString NoticeStyle();

// Starts reading the system's font configuration on another thread, so that the font
// database that Apply fills finds it read. Call first thing, before the application object.
void BeginFonts();
// Makes the pictures compiled into the program readable (":/pictures/…"). Apply does it too.
void RegisterPictures();
// Chooses the font family (Tahoma or its stand-in), sets the palette and the style sheet on
// the application. Call once, after the application object exists.
void Apply(QApplication &app);

// Tahoma (or its stand-in) with a character height in pixels.
QFont Font(int pixelSize, bool bold = false);
} // namespace Skin

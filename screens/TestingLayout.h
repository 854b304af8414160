#pragma once
// What the testing screen's two files share of its answers' layout.

#include <QSize>
#include <QString>

namespace TestingLayout {
// An option's place on its bar: 52 px from the bar's left end; on a bar of one line 4 px below
// its top.
inline constexpr int OptionLeft = 52;
inline constexpr int OptionTop = 4;

// A text's size as a word-wrapped label lays it out in the screens' font (TextFit::TMeasure).
QSize MeasureText(const QString &text, int pixelSize, bool bold, int width);
} // namespace TestingLayout

#pragma once
// The answer bar of the testing screen at any height: the skin's picture for an answer of one
// line, and for a longer answer the same bar drawn taller, with its rounded ends, its relief
// and its badge, so that the lines stay on the bar.

#include <QImage>
#include <QPixmap>

namespace Controls {
// The width of the bar picture; the bar itself ends 8 px before it, in line with the buttons.
inline constexpr int OptionBarWidth = 952;
// The bar picture (":/pictures/option_bar.png") when height is its own, else the bar drawn
// that high, at the device pixel ratio given.
QPixmap OptionBar(int height, qreal devicePixelRatio);
// The bar drawn height pixels high (logical), scale times as many device pixels, on a
// transparent ground: the drawing the bar picture was made with, for any height.
QImage DrawOptionBar(int height, qreal scale);
} // namespace Controls

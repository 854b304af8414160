#pragma once
// Texts with a soft drop shadow drawn once into a screen's background picture, on another
// thread, instead of by a drop-shadow effect on their labels at every repaint. The pixels are
// those the effect gives: the same text drawn the same way, the same blur, in the same order.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>

#include <future>
#include <vector>

class QLabel;
class QWidget;

namespace Controls {

// A text as a label with a drop-shadow effect (Controls::ShadowLabel) shows it.
struct TShadowedText {
    const char *Name;   // the label's object name
    QRect Geometry;     // the label's place on the window
    QString Text;
    QFont Font;
    QColor Color;
    QColor Shadow;
    qreal Blur;
    Qt::Alignment Alignment = Qt::AlignLeft | Qt::AlignVCenter;
};

// Whether the texts can go into the picture: on a screen of one device pixel per pixel, where
// the picture is drawn as it is. Elsewhere the labels keep their effects.
bool CanDrawIntoPicture();

// The picture compiled into the program at path (read ahead with PreloadResource if it was)
// with the texts drawn onto it at their places, made on another thread. Call after the skin
// has chosen the fonts.
std::future<QImage> DrawIntoPicture(const QString &path, const std::vector<TShadowedText> &texts);

// The label of such a text: it has the text, for the accessibility tree and for its size, but
// paints nothing, because the picture under it shows it.
QLabel *TextInPicture(QWidget *parent, const TShadowedText &text);

// The label of such a text with its own drop-shadow effect.
QLabel *ShadowLabel(QWidget *parent, const TShadowedText &text);

} // namespace Controls

// Shared palette and drawing helpers of the skin picture generator.
#pragma once

#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QString>

#include <functional>
#include <vector>

namespace skinart {

// The golden palette. Every colour of the skin is one of these or a mix of them.
namespace pal {
inline const QColor ink{0x46, 0x34, 0x13};        // text, dark brown
inline const QColor outline{0x55, 0x3F, 0x17};    // outline of the pictures
inline const QColor gold{0xC4, 0xAD, 0x6B};       // ground
inline const QColor lightGold{0xD2, 0xB7, 0x7D};  // light ground
inline const QColor cream{0xF5, 0xE9, 0xC8};      // window ground
inline const QColor deep{0x8C, 0x6A, 0x2A};       // borders
inline const QColor paleCream{0xFC, 0xF6, 0xE6};  // highlights
inline const QColor green{0x86, 0xFA, 0x95};      // history: good
inline const QColor yellow{0xF7, 0xDE, 0x98};     // history: middling
inline const QColor red{0xF0, 0x8D, 0x8E};        // history: poor
inline const QColor orange{0xFF, 0xA5, 0x5D};     // history: accent
// Accents for pictograms: warm and deep enough to read at 20 pixels.
inline const QColor brick{0xC8, 0x45, 0x36};
inline const QColor brickDark{0x7C, 0x22, 0x17};
inline const QColor leaf{0x58, 0xA6, 0x3E};
inline const QColor leafDark{0x2E, 0x5E, 0x1C};
}  // namespace pal

QColor mix(const QColor &a, const QColor &b, qreal t);
QColor withAlpha(QColor c, qreal alpha);

// Vertical gradient between two heights.
QLinearGradient vgrad(qreal y0, qreal y1, const QColor &top, const QColor &bottom);
// The soft golden fill of the pictograms, spread over the given height.
QLinearGradient goldFill(qreal y0, qreal y1);
// The cream paper fill (sheets, faces, cards).
QLinearGradient paperFill(qreal y0, qreal y1);
QPen outlinePen(qreal width = 1.0, const QColor &c = pal::outline);

// Road-sign emblems shared by the icons and the backgrounds.
void triangleSign(QPainter &p, QPointF centre, qreal side, bool learnerLetter);
void roundSign(QPainter &p, QPointF centre, qreal radius);
void steeringWheel(QPainter &p, QPointF centre, qreal radius, const QColor &rim,
                   const QColor &rimLight, const QColor &line, qreal lineWidth);
// The capital Cyrillic letter of the learner-car sign, as a filled outline.
QPainterPath learnerLetter(QRectF box);

// A picture drawn in logical pixels; the generator renders it at 1x and 2x.
using Drawing = std::function<void(QPainter &)>;

struct Picture {
    QString name;       // file name without extension
    QSize size;         // logical size
    Drawing draw;
    bool demoToo = false;  // also a run-time picture of the demo working directory
    QString demoDir{};     // folder under demo/ for it
};

std::vector<Picture> pictograms();  // buttons and icons
std::vector<Picture> statePictures();  // strip places, swatches, option bar, signs, app icon

struct Backdrop {
    QString name;
    QSize size;
    std::function<void(QImage &)> draw;
};
std::vector<Backdrop> backdrops();

// Renders a picture at the given scale into a transparent image.
QImage render(const Picture &pic, int scale);

}  // namespace skinart

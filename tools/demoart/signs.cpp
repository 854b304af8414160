// Road signs. Proportions follow the usual sign layout: a thin white edge around every face,
// a red border of about a tenth of the face on prohibitory and warning signs, and pictograms
// and numerals in the middle third.
#include "demoart.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainterPath>
#include <QPolygonF>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace demoart {

namespace {

constexpr qreal kPi = 3.14159265358979323846;

QColor c(QRgb rgb)
{
    return QColor::fromRgba(rgb);
}

// Corners of a regular polygon with the given inradius; the first corner lies at
// `firstDeg` degrees (0 = right, 90 = down, as on the screen).
QPolygonF regular(QPointF centre, int corners, qreal firstDeg, qreal inradius)
{
    const qreal circum = inradius / std::cos(kPi / corners);
    QPolygonF poly;
    for (int i = 0; i < corners; ++i) {
        const qreal a = (firstDeg + 360.0 * i / corners) * kPi / 180.0;
        poly << QPointF(centre.x() + circum * std::cos(a), centre.y() + circum * std::sin(a));
    }
    return poly;
}

// Fills a regular polygon with rounded corners: the polygon shrunk by the corner radius,
// drawn with a round-joined pen twice as wide as that radius.
void roundedRegular(QPainter &p, QPointF centre, int corners, qreal firstDeg, qreal inradius,
                    qreal cornerRadius, const QColor &fill)
{
    const qreal r = std::clamp(cornerRadius, 0.0, inradius * 0.9);
    p.save();
    p.setBrush(fill);
    if (r < 0.05) {
        p.setPen(Qt::NoPen);
        p.drawPolygon(regular(centre, corners, firstDeg, inradius));
    } else {
        p.setPen(QPen(fill, 2 * r, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolygon(regular(centre, corners, firstDeg, inradius - r));
    }
    p.restore();
}

void disc(QPainter &p, QPointF centre, qreal radius, const QColor &fill)
{
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(centre, radius, radius);
    p.restore();
}

// A round sign face: white edge, red ring, inner field. Returns the radius of the field.
qreal roundFace(QPainter &p, QPointF centre, qreal diameter, const QColor &field)
{
    const qreal r = diameter / 2;
    const qreal edge = diameter * 0.012;
    const qreal ring = diameter * 0.105;
    disc(p, centre, r, c(colour::signWhite));
    disc(p, centre, r - edge, c(colour::signRed));
    disc(p, centre, r - edge - ring, field);
    return r - edge - ring;
}

// A thin outline around a whole sign, so that white faces stand out from a light sky.
void outlineCircle(QPainter &p, QPointF centre, qreal radius)
{
    p.save();
    p.setPen(QPen(QColor(0, 0, 0, 60), std::max<qreal>(0.8, radius * 0.012)));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(centre, radius, radius);
    p.restore();
}

// Rear view of a car, filling `box`, as on the overtaking signs: body, cabin with a light
// rear window, and the two wheels below.
void carRear(QPainter &p, const QRectF &box, const QColor &body)
{
    const qreal w = box.width(), h = box.height(), x = box.left(), y = box.top();
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(body);
    // Wheels first, the body covers their tops.
    p.drawRoundedRect(QRectF(x + 0.07 * w, y + 0.70 * h, 0.22 * w, 0.30 * h), 0.04 * w, 0.04 * w);
    p.drawRoundedRect(QRectF(x + 0.71 * w, y + 0.70 * h, 0.22 * w, 0.30 * h), 0.04 * w, 0.04 * w);
    // Cabin: a trapezoid with rounded upper corners.
    QPainterPath cabin;
    cabin.moveTo(x + 0.06 * w, y + 0.48 * h);
    cabin.lineTo(x + 0.15 * w, y + 0.10 * h);
    cabin.quadTo(x + 0.17 * w, y, x + 0.27 * w, y);
    cabin.lineTo(x + 0.73 * w, y);
    cabin.quadTo(x + 0.83 * w, y, x + 0.85 * w, y + 0.10 * h);
    cabin.lineTo(x + 0.94 * w, y + 0.48 * h);
    cabin.closeSubpath();
    p.drawPath(cabin);
    // Body.
    p.drawRoundedRect(QRectF(x, y + 0.40 * h, w, 0.40 * h), 0.08 * w, 0.08 * w);
    // Rear window.
    QPainterPath glass;
    glass.moveTo(x + 0.17 * w, y + 0.40 * h);
    glass.lineTo(x + 0.24 * w, y + 0.12 * h);
    glass.lineTo(x + 0.76 * w, y + 0.12 * h);
    glass.lineTo(x + 0.83 * w, y + 0.40 * h);
    glass.closeSubpath();
    p.setBrush(c(colour::signWhite));
    p.drawPath(glass);
    p.restore();
}

} // namespace

QPainterPath fittedText(const QString &text, const QRectF &box, bool condensed)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setPixelSize(100);
    if (condensed)
        font.setStretch(QFont::Condensed);
    QPainterPath path;
    path.addText(0, 0, font, text);
    const QRectF b = path.boundingRect();
    const qreal sy = box.height() / b.height();
    const qreal sx = std::min(sy, box.width() / b.width());
    QTransform t;
    t.translate(box.center().x(), box.center().y());
    t.scale(sx, sy);
    t.translate(-b.center().x(), -b.center().y());
    return t.map(path);
}

// 2.4 «Уступите дорогу»: a triangle pointing down, red border, white field.
void signGiveWay(QPainter &p, QPointF centre, qreal size)
{
    const qreal side = size / std::sqrt(3.0) * 2.0;
    const qreal in = side / (2.0 * std::sqrt(3.0));
    // The incentre of a triangle pointing down lies a third of the height below the top edge.
    const QPointF ic(centre.x(), centre.y() - size / 2 + in);
    roundedRegular(p, ic, 3, 90, in + 0.6, side * 0.065 + 0.6, QColor(0, 0, 0, 60));
    roundedRegular(p, ic, 3, 90, in, side * 0.065, c(colour::signWhite));
    roundedRegular(p, ic, 3, 90, in - side * 0.012, side * 0.055, c(colour::signRed));
    roundedRegular(p, ic, 3, 90, in - side * 0.012 - side * 0.095, side * 0.025, c(colour::signWhite));
}

// 2.5 «Движение без остановки запрещено»: a red octagon with the word STOP.
void signStop(QPainter &p, QPointF centre, qreal size)
{
    const qreal in = size / 2;
    roundedRegular(p, centre, 8, 22.5, in + 0.6, size * 0.03 + 0.6, QColor(0, 0, 0, 60));
    roundedRegular(p, centre, 8, 22.5, in, size * 0.03, c(colour::signWhite));
    roundedRegular(p, centre, 8, 22.5, in - size * 0.03, size * 0.02, c(colour::signRed));
    const QRectF box(centre.x() - size * 0.37, centre.y() - size * 0.135, size * 0.74, size * 0.27);
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(c(colour::signWhite));
    p.drawPath(fittedText(QStringLiteral("STOP"), box, true));
    p.restore();
}

// 2.1 «Главная дорога»: a white square standing on a corner with a black edge line and a
// yellow square in the middle.
void signMainRoad(QPainter &p, QPointF centre, qreal size)
{
    // `size` is the diagonal; the inradius of the square is half its side.
    const qreal in = size / 2 / std::sqrt(2.0);
    roundedRegular(p, centre, 4, 0, in + 0.6, size * 0.03 + 0.6, QColor(0, 0, 0, 60));
    roundedRegular(p, centre, 4, 0, in, size * 0.03, c(colour::signWhite));
    roundedRegular(p, centre, 4, 0, in - size * 0.012, size * 0.025, c(colour::signBlack));
    roundedRegular(p, centre, 4, 0, in - size * 0.024, size * 0.02, c(colour::signWhite));
    roundedRegular(p, centre, 4, 0, in * 0.60, size * 0.012, c(colour::signYellow));
}

// 3.1 «Въезд запрещён»: a red disc with a white horizontal bar.
void signNoEntry(QPainter &p, QPointF centre, qreal size)
{
    const qreal r = size / 2;
    disc(p, centre, r, c(colour::signWhite));
    disc(p, centre, r - size * 0.012, c(colour::signRed));
    outlineCircle(p, centre, r);
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(c(colour::signWhite));
    p.drawRect(QRectF(centre.x() - size * 0.36, centre.y() - size * 0.085, size * 0.72, size * 0.17));
    p.restore();
}

// 3.20 «Обгон запрещён»: two cars seen from behind, the left one red, the right one black.
void signNoOvertaking(QPainter &p, QPointF centre, qreal size)
{
    roundFace(p, centre, size, c(colour::signWhite));
    outlineCircle(p, centre, size / 2);
    const qreal w = size * 0.27, h = size * 0.30, gap = size * 0.035;
    const qreal top = centre.y() - h / 2;
    carRear(p, QRectF(centre.x() - gap / 2 - w, top, w, h), c(colour::signRed));
    carRear(p, QRectF(centre.x() + gap / 2, top, w, h), c(colour::signBlack));
}

// 3.24 «Ограничение максимальной скорости»: black numerals on a white field.
void signSpeedLimit(QPainter &p, QPointF centre, qreal size, int kmh)
{
    roundFace(p, centre, size, c(colour::signWhite));
    outlineCircle(p, centre, size / 2);
    const QRectF box(centre.x() - size * 0.31, centre.y() - size * 0.19, size * 0.62, size * 0.38);
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(c(colour::signBlack));
    p.drawPath(fittedText(QString::number(kmh), box, true));
    p.restore();
}

// 3.27 «Остановка запрещена»: a blue field, red ring and a red cross.
void signNoStopping(QPainter &p, QPointF centre, qreal size)
{
    const qreal field = roundFace(p, centre, size, c(colour::signBlue));
    outlineCircle(p, centre, size / 2);
    p.save();
    QPainterPath clip;
    clip.addEllipse(centre, field + 0.5, field + 0.5);
    p.setClipPath(clip);
    p.setPen(QPen(c(colour::signRed), size * 0.105, Qt::SolidLine, Qt::FlatCap));
    const qreal d = field + 2;
    p.drawLine(QPointF(centre.x() - d, centre.y() - d), QPointF(centre.x() + d, centre.y() + d));
    p.drawLine(QPointF(centre.x() - d, centre.y() + d), QPointF(centre.x() + d, centre.y() - d));
    p.restore();
}

// 5.19.1 «Пешеходный переход»: a blue square, a white triangle and a pedestrian walking to
// the left over the stripes of a crossing.
void signCrossing(QPainter &p, QPointF centre, qreal size)
{
    const qreal s = size;
    const QRectF face(centre.x() - s / 2, centre.y() - s / 2, s, s);
    p.save();
    p.setPen(QPen(QColor(0, 0, 0, 60), 1.2));
    p.setBrush(c(colour::signWhite));
    p.drawRoundedRect(face, s * 0.06, s * 0.06);
    p.setPen(Qt::NoPen);
    p.setBrush(c(colour::signBlue));
    const qreal e = s * 0.018;
    p.drawRoundedRect(face.adjusted(e, e, -e, -e), s * 0.05, s * 0.05);

    // The white triangle, its corners slightly rounded.
    const qreal side = s * 0.86;
    const qreal th = side * std::sqrt(3.0) / 2;
    const qreal apexY = centre.y() - th / 2 - s * 0.01;
    const QPointF ic(centre.x(), apexY + th * 2 / 3);
    roundedRegular(p, ic, 3, -90, side / (2 * std::sqrt(3.0)), s * 0.03, c(colour::signWhite));

    // Pictogram in unit coordinates: x from the left of a box, y down from its top.
    const qreal boxH = s * 0.47;
    const qreal baseY = apexY + th - s * 0.075;            // lower edge of the stripes
    const QPointF o(centre.x() - boxH * 0.5, baseY - s * 0.02 - boxH);
    const auto at = [&](qreal x, qreal y) { return QPointF(o.x() + x * boxH, o.y() + y * boxH); };

    // Stripes of the crossing under the feet.
    p.setBrush(c(colour::signBlack));
    const qreal stripeH = s * 0.05, stripeW = s * 0.075, step = s * 0.118;
    for (int i = -2; i <= 2; ++i) {
        const qreal cx = centre.x() + i * step;
        QPolygonF stripe;
        stripe << QPointF(cx - stripeW / 2 + s * 0.02, baseY - stripeH) << QPointF(cx + stripeW / 2 + s * 0.02, baseY - stripeH)
               << QPointF(cx + stripeW / 2, baseY) << QPointF(cx - stripeW / 2, baseY);
        p.drawPolygon(stripe);
    }

    // The walker, leaning into his stride to the left: head, body, arms and legs.
    const qreal limb = boxH * 0.10;
    p.drawEllipse(at(0.42, 0.09), boxH * 0.095, boxH * 0.095);
    p.setPen(QPen(c(colour::signBlack), boxH * 0.17, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(at(0.46, 0.26), at(0.53, 0.52));
    p.setPen(QPen(c(colour::signBlack), limb, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF() << at(0.44, 0.27) << at(0.33, 0.42) << at(0.26, 0.53));  // front arm
    p.drawPolyline(QPolygonF() << at(0.50, 0.27) << at(0.63, 0.40) << at(0.73, 0.48));  // back arm
    p.drawPolyline(QPolygonF() << at(0.51, 0.56) << at(0.38, 0.75) << at(0.25, 0.94)
                               << at(0.17, 0.94));                                      // front leg
    p.drawPolyline(QPolygonF() << at(0.55, 0.56) << at(0.64, 0.76) << at(0.76, 0.92)); // back leg
    p.restore();
}

void signPicture(QPainter &p, void (*drawSign)(QPainter &, QPointF, qreal), qreal size)
{
    // Sky, and a strip of verge at the bottom.
    QLinearGradient sky(0, 0, 0, kHeight);
    sky.setColorAt(0.0, QColor(0xE3, 0xEE, 0xF7));
    sky.setColorAt(1.0, QColor(0xF6, 0xF9, 0xFC));
    p.fillRect(QRectF(0, 0, kWidth, kHeight), sky);
    p.fillRect(QRectF(0, kHeight - 12, kWidth, 12), QColor(0xD5, 0xE2, 0xC0));

    // The post, behind the sign.
    const QPointF centre(kWidth / 2.0, kHeight / 2.0 - 4);
    QLinearGradient metal(centre.x() - 4, 0, centre.x() + 4, 0);
    metal.setColorAt(0.0, QColor(0x8A, 0x8F, 0x95));
    metal.setColorAt(0.5, QColor(0xC9, 0xCD, 0xD2));
    metal.setColorAt(1.0, QColor(0x7A, 0x7F, 0x85));
    p.fillRect(QRectF(centre.x() - 4, centre.y(), 8, kHeight - centre.y() - 4), metal);

    drawSign(p, centre, size);
}

} // namespace demoart

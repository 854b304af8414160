// Junction and road sketches seen from above. North is up and traffic keeps to the right,
// so a car going east uses the lower half of a horizontal road and a car going north the
// right half of a vertical one. The learner's car is red; every car carries an arrow that
// shows where it is going.
#include "demoart.h"

#include <QPainterPath>
#include <QPolygonF>

#include <cmath>

namespace demoart {

namespace {

constexpr qreal kPi = 3.14159265358979323846;

QColor c(QRgb rgb)
{
    return QColor::fromRgba(rgb);
}

// The crossroads every junction sketch shares.
constexpr qreal kRoadTop = 60, kRoadBottom = 116;    // horizontal road
constexpr qreal kRoadLeft = 202, kRoadRight = 258;   // vertical road
constexpr qreal kMidX = (kRoadLeft + kRoadRight) / 2, kMidY = (kRoadTop + kRoadBottom) / 2;
constexpr qreal kEastY = kMidY + 14, kWestY = kMidY - 14;    // lane centres
constexpr qreal kNorthX = kMidX + 14, kSouthX = kMidX - 14;
constexpr qreal kFillet = 12;                                // curb radius at the corners

void dashedLine(QPainter &p, QPointF a, QPointF b, qreal dash, qreal gap)
{
    p.save();
    QPen pen(c(colour::marking), 2, Qt::CustomDashLine, Qt::FlatCap);
    pen.setDashPattern({dash / 2, gap / 2});
    p.setPen(pen);
    p.drawLine(a, b);
    p.restore();
}

void solidLine(QPainter &p, QPointF a, QPointF b, qreal width = 2)
{
    p.save();
    p.setPen(QPen(c(colour::marking), width, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(a, b);
    p.restore();
}

// Grass, the horizontal road and the arms of the vertical road that are wanted, with
// rounded curbs at the corners and dashed centre lines outside the junction.
void crossroads(QPainter &p, bool north, bool south)
{
    p.fillRect(QRectF(0, 0, kWidth, kHeight), c(colour::grass));
    p.setPen(Qt::NoPen);
    p.setBrush(c(colour::asphalt));
    p.drawRect(QRectF(0, kRoadTop, kWidth, kRoadBottom - kRoadTop));
    const qreal f = kFillet;
    if (north) {
        p.drawRect(QRectF(kRoadLeft, 0, kRoadRight - kRoadLeft, kRoadTop));
        p.drawRect(QRectF(kRoadLeft - f, kRoadTop - f, f, f));
        p.drawRect(QRectF(kRoadRight, kRoadTop - f, f, f));
    }
    if (south) {
        p.drawRect(QRectF(kRoadLeft, kRoadBottom, kRoadRight - kRoadLeft, kHeight - kRoadBottom));
        p.drawRect(QRectF(kRoadLeft - f, kRoadBottom, f, f));
        p.drawRect(QRectF(kRoadRight, kRoadBottom, f, f));
    }
    p.setBrush(c(colour::grass));
    if (north) {
        p.drawEllipse(QPointF(kRoadLeft - f, kRoadTop - f), f, f);
        p.drawEllipse(QPointF(kRoadRight + f, kRoadTop - f), f, f);
    }
    if (south) {
        p.drawEllipse(QPointF(kRoadLeft - f, kRoadBottom + f), f, f);
        p.drawEllipse(QPointF(kRoadRight + f, kRoadBottom + f), f, f);
    }
    // Centre lines stop short of the junction.
    dashedLine(p, QPointF(0, kMidY), QPointF(kRoadLeft - f - 4, kMidY), 12, 12);
    dashedLine(p, QPointF(kRoadRight + f + 4, kMidY), QPointF(kWidth, kMidY), 12, 12);
    if (north)
        dashedLine(p, QPointF(kMidX, 0), QPointF(kMidX, kRoadTop - f - 4), 12, 12);
    if (south)
        dashedLine(p, QPointF(kMidX, kRoadBottom + f + 4), QPointF(kMidX, kHeight), 12, 12);
}

// A straight road across the picture, two lanes, with edge lines.
void straightRoad(QPainter &p, qreal top, qreal bottom)
{
    p.fillRect(QRectF(0, 0, kWidth, kHeight), c(colour::grass));
    p.fillRect(QRectF(0, top, kWidth, bottom - top), c(colour::asphalt));
    solidLine(p, QPointF(0, top + 4), QPointF(kWidth, top + 4), 1.6);
    solidLine(p, QPointF(0, bottom - 4), QPointF(kWidth, bottom - 4), 1.6);
}

// A car seen from above, centred at `centre`, its nose towards `heading` degrees
// (0 = north, 90 = east, 180 = south, 270 = west).
void car(QPainter &p, QPointF centre, qreal heading, QRgb body, bool leftSignal = false)
{
    constexpr qreal w = 18, l = 32;
    const QColor paint = c(body);
    p.save();
    p.translate(centre);
    p.rotate(heading);
    // Shadow.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 45));
    p.drawRoundedRect(QRectF(-w / 2 + 1.5, -l / 2 + 2, w, l), 4, 4);
    // Body.
    p.setPen(QPen(paint.darker(150), 1));
    p.setBrush(paint);
    p.drawRoundedRect(QRectF(-w / 2, -l / 2, w, l), 4.5, 4.5);
    // Glass: windscreen in front, rear window behind, roof between.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x2B, 0x36, 0x42));
    QPolygonF windscreen;
    windscreen << QPointF(-7, -7) << QPointF(7, -7) << QPointF(6, -2) << QPointF(-6, -2);
    p.drawPolygon(windscreen);
    QPolygonF rear;
    rear << QPointF(-6, 8) << QPointF(6, 8) << QPointF(7, 11) << QPointF(-7, 11);
    p.drawPolygon(rear);
    p.setBrush(paint.lighter(115));
    p.drawRect(QRectF(-6, -2, 12, 10));
    // Headlights.
    p.setBrush(QColor(0xFF, 0xF4, 0xC2));
    p.drawEllipse(QPointF(-5.5, -l / 2 + 1.8), 2, 1.3);
    p.drawEllipse(QPointF(5.5, -l / 2 + 1.8), 2, 1.3);
    if (leftSignal) {
        // Lit left indicators, front and rear, with a glow.
        for (const QPointF at : {QPointF(-w / 2 + 1.5, -l / 2 + 2), QPointF(-w / 2 + 1.5, l / 2 - 2)}) {
            p.setBrush(QColor(0xFF, 0x9F, 0x1A, 90));
            p.drawEllipse(at, 7, 7);
            p.setBrush(QColor(0xFF, 0x8C, 0x00));
            p.drawEllipse(at, 3, 3);
            p.setPen(QPen(QColor(0xFF, 0x8C, 0x00), 1.4, Qt::SolidLine, Qt::RoundCap));
            for (const qreal deg : {155.0, 180.0, 205.0}) {
                const qreal a = deg * kPi / 180.0;
                const QPointF dir(std::cos(a), std::sin(a));
                p.drawLine(at + dir * 6, at + dir * 10);
            }
            p.setPen(Qt::NoPen);
        }
    }
    p.restore();
}

// A lorry seen from above: cab in front, load body behind.
void truck(QPainter &p, QPointF centre, qreal heading)
{
    constexpr qreal w = 21, l = 58, cab = 14;
    p.save();
    p.translate(centre);
    p.rotate(heading);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 45));
    p.drawRect(QRectF(-w / 2 + 1.5, -l / 2 + 2, w, l));
    p.setPen(QPen(c(colour::truckBody).darker(140), 1));
    p.setBrush(c(colour::truckBody));
    p.drawRect(QRectF(-w / 2, -l / 2 + cab + 2, w, l - cab - 2));
    p.setPen(QPen(c(colour::truckCab).darker(150), 1));
    p.setBrush(c(colour::truckCab));
    p.drawRoundedRect(QRectF(-w / 2 + 1, -l / 2, w - 2, cab), 3, 3);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x2B, 0x36, 0x42));
    p.drawRect(QRectF(-w / 2 + 3, -l / 2 + 2.5, w - 6, 4));
    p.restore();
}

// An arrow along `path`, its head at the end.
void arrow(QPainter &p, const QPainterPath &path, QRgb colourRgb, bool dashed = false)
{
    const QColor col = c(colourRgb).darker(dashed ? 100 : 110);
    p.save();
    QPen pen(col, 3, dashed ? Qt::DashLine : Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin);
    if (dashed)
        pen.setDashPattern({2.5, 1.8});
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // Stop the shaft under the head, so that its end does not show through the point.
    const qreal len = path.length();
    QPainterPath shaft;
    const int steps = 64;
    const qreal stop = std::max<qreal>(0.0, (len - 6) / len);
    for (int i = 0; i <= steps; ++i) {
        const QPointF pt = path.pointAtPercent(path.percentAtLength(stop * len * i / steps));
        if (i == 0)
            shaft.moveTo(pt);
        else
            shaft.lineTo(pt);
    }
    p.drawPath(shaft);
    const QPointF tip = path.pointAtPercent(1);
    const qreal a = path.angleAtPercent(1) * kPi / 180.0;
    const QPointF dir(std::cos(a), -std::sin(a));
    const QPointF side(-dir.y(), dir.x());
    QPolygonF head;
    head << tip << tip - dir * 11 + side * 6 << tip - dir * 11 - side * 6;
    p.setPen(Qt::NoPen);
    p.setBrush(col);
    p.drawPolygon(head);
    p.restore();
}

QPainterPath line(QPointF a, QPointF b)
{
    QPainterPath path(a);
    path.lineTo(b);
    return path;
}

// A traffic light as seen by the driver who faces it: `lit` is 0 red, 1 yellow, 2 green.
// With `rightArrow`, an extra section to the right of the green lamp shows a lit green arrow.
void trafficLight(QPainter &p, QPointF topLeft, int lit, bool rightArrow = false)
{
    constexpr qreal w = 14, h = 40, r = 4.6;
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x6B, 0x6E, 0x72));
    p.drawRect(QRectF(topLeft.x() + w / 2 - 1.5, topLeft.y() + h, 3, 8));  // post
    p.setBrush(QColor(0x26, 0x28, 0x2B));
    p.drawRoundedRect(QRectF(topLeft, QSizeF(w, h)), 3, 3);
    const QColor on[3] = {QColor(0xFF, 0x2A, 0x1F), QColor(0xFF, 0xC8, 0x1A), QColor(0x2F, 0xE0, 0x5A)};
    const QColor off[3] = {QColor(0x5A, 0x2A, 0x28), QColor(0x5A, 0x4C, 0x24), QColor(0x23, 0x4D, 0x2E)};
    for (int i = 0; i < 3; ++i) {
        const QPointF at(topLeft.x() + w / 2, topLeft.y() + 7 + i * 13);
        if (i == lit) {
            p.setBrush(QColor(on[i].red(), on[i].green(), on[i].blue(), 80));
            p.drawEllipse(at, r + 3, r + 3);
        }
        p.setBrush(i == lit ? on[i] : off[i]);
        p.drawEllipse(at, r, r);
    }
    if (rightArrow) {
        const QRectF box(topLeft.x() + w, topLeft.y() + h - 14, 13, 13);
        p.setBrush(QColor(0x26, 0x28, 0x2B));
        p.drawRoundedRect(box, 3, 3);
        const QPointF m = box.center();
        p.setBrush(QColor(0x2F, 0xE0, 0x5A));
        QPolygonF a;
        a << m + QPointF(-4.5, -1.3) << m + QPointF(0.5, -1.3) << m + QPointF(0.5, -4) << m + QPointF(4.8, 0)
          << m + QPointF(0.5, 4) << m + QPointF(0.5, 1.3) << m + QPointF(-4.5, 1.3);
        p.drawPolygon(a);
    }
    p.restore();
}

// A small sign on a short post standing at the roadside, its foot at `foot`.
void roadsideSign(QPainter &p, QPointF foot, void (*drawSign)(QPainter &, QPointF, qreal), qreal size)
{
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x6B, 0x6E, 0x72));
    p.drawRect(QRectF(foot.x() - 1.2, foot.y() - 14, 2.4, 14));
    p.restore();
    drawSign(p, QPointF(foot.x(), foot.y() - 14 - size / 2), size);
}

// A pedestrian as a small standing figure, its feet at `feet`.
void pedestrian(QPainter &p, QPointF feet)
{
    const QColor coat(0xE0, 0x6A, 0x12), dark(0x3A, 0x2C, 0x22);
    const qreal x = feet.x(), y = feet.y();
    p.save();
    p.setPen(QPen(dark, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(x - 2.2, y - 9), QPointF(x - 3, y));      // legs
    p.drawLine(QPointF(x + 2.2, y - 9), QPointF(x + 3, y));
    p.setPen(QPen(coat.darker(130), 2.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(x - 4.5, y - 18), QPointF(x - 6.5, y - 10)); // arms
    p.drawLine(QPointF(x + 4.5, y - 18), QPointF(x + 6.5, y - 10));
    p.setPen(QPen(coat.darker(140), 1));
    p.setBrush(coat);
    p.drawRoundedRect(QRectF(x - 5, y - 20, 10, 12), 3, 3);      // coat
    p.setBrush(QColor(0xF0, 0xC8, 0xA0));
    p.drawEllipse(QPointF(x, y - 24), 4, 4);                      // head
    p.restore();
}

// The red car turns right from the south while the blue one comes from the left, straight on.
void rightTurnAcrossOncoming(QPainter &p)
{
    QPainterPath right(QPointF(kNorthX, 134));
    right.lineTo(kNorthX, kEastY + 20);
    right.quadTo(kNorthX, kEastY + 4, kNorthX + 16, kEastY + 4);
    right.lineTo(340, kEastY + 4);
    // The blue arrow runs a little higher in the same lane, so that both stay visible.
    arrow(p, line(QPointF(108, kEastY - 4), QPointF(400, kEastY - 4)), colour::other);
    arrow(p, right, colour::learner);
    car(p, QPointF(kNorthX, 152), 0, colour::learner);
    car(p, QPointF(88, kEastY), 90, colour::other);
}

} // namespace

void sceneEqualCrossroads(QPainter &p)
{
    crossroads(p, true, true);
    // Red from the south goes straight; blue comes from the right, green from the left.
    arrow(p, line(QPointF(kNorthX, 132), QPointF(kNorthX, 20)), colour::learner);
    arrow(p, line(QPointF(332, kWestY), QPointF(150, kWestY)), colour::other);
    arrow(p, line(QPointF(128, kEastY), QPointF(310, kEastY)), colour::third);
    car(p, QPointF(kNorthX, 152), 0, colour::learner);
    car(p, QPointF(352, kWestY), 270, colour::other);
    car(p, QPointF(108, kEastY), 90, colour::third);
}

void sceneLeftTurnOnGreen(QPainter &p)
{
    crossroads(p, true, true);
    QPainterPath left(QPointF(kNorthX, 134));
    left.lineTo(kNorthX, kWestY + 22);
    left.quadTo(kNorthX, kWestY, kNorthX - 22, kWestY);
    left.lineTo(150, kWestY);
    arrow(p, line(QPointF(kSouthX, 42), QPointF(kSouthX, 150)), colour::other);
    arrow(p, left, colour::learner);
    car(p, QPointF(kNorthX, 152), 0, colour::learner);
    car(p, QPointF(kSouthX, 22), 180, colour::other);
    trafficLight(p, QPointF(kRoadRight + 22, kRoadBottom + 6), 2);
}

void sceneSecondaryRoadRight(QPainter &p)
{
    crossroads(p, false, true);
    rightTurnAcrossOncoming(p);
    roadsideSign(p, QPointF(kRoadRight + 24, kHeight - 6), signGiveWay, 26);
}

void sceneRightArrow(QPainter &p)
{
    crossroads(p, true, true);
    rightTurnAcrossOncoming(p);
    trafficLight(p, QPointF(kRoadRight + 22, kRoadBottom + 6), 0, true);
}

void sceneSolidLineTruck(QPainter &p)
{
    constexpr qreal top = 50, bottom = 126, mid = (top + bottom) / 2;
    straightRoad(p, top, bottom);
    solidLine(p, QPointF(0, mid), QPointF(kWidth, mid), 2.2);
    const qreal lane = mid + (bottom - mid) / 2, oncoming = top + (mid - top) / 2;
    QPainterPath pass(QPointF(124, lane));
    pass.cubicTo(150, lane, 150, oncoming, 185, oncoming);
    pass.lineTo(285, oncoming);
    pass.cubicTo(320, oncoming, 320, lane, 350, lane);
    arrow(p, pass, colour::learner, true);
    truck(p, QPointF(240, lane), 90);
    car(p, QPointF(100, lane), 90, colour::learner);
}

void sceneLeftSignalAhead(QPainter &p)
{
    constexpr qreal top = 50, bottom = 126, mid = (top + bottom) / 2;
    straightRoad(p, top, bottom);
    dashedLine(p, QPointF(0, mid), QPointF(kWidth, mid), 12, 36);
    const qreal lane = mid + (bottom - mid) / 2, oncoming = top + (mid - top) / 2;
    QPainterPath pass(QPointF(124, lane));
    pass.cubicTo(150, lane, 150, oncoming, 185, oncoming);
    pass.lineTo(265, oncoming);
    pass.cubicTo(300, oncoming, 300, lane, 330, lane);
    arrow(p, pass, colour::learner, true);
    car(p, QPointF(230, lane), 90, colour::other, true);
    car(p, QPointF(100, lane), 90, colour::learner);
}

void scenePedestrianCrossing(QPainter &p)
{
    constexpr qreal top = 50, bottom = 126, mid = (top + bottom) / 2;
    constexpr qreal walk = 18;                      // pavement width
    constexpr qreal zebraLeft = 262, zebraRight = 300;
    p.fillRect(QRectF(0, 0, kWidth, kHeight), c(colour::grass));
    p.fillRect(QRectF(0, top - walk, kWidth, walk), c(colour::pavement));
    p.fillRect(QRectF(0, bottom, kWidth, walk), c(colour::pavement));
    p.fillRect(QRectF(0, top, kWidth, bottom - top), c(colour::asphalt));
    p.fillRect(QRectF(0, top - 1, kWidth, 1.5), QColor(0xB9, 0xB4, 0xA8));   // curbs
    p.fillRect(QRectF(0, bottom - 0.5, kWidth, 1.5), QColor(0xB9, 0xB4, 0xA8));
    dashedLine(p, QPointF(0, mid), QPointF(zebraLeft - 20, mid), 12, 24);
    dashedLine(p, QPointF(zebraRight + 20, mid), QPointF(kWidth, mid), 12, 24);
    // Zebra: bars along the road, across the whole carriageway.
    p.setPen(Qt::NoPen);
    p.setBrush(c(colour::marking));
    for (qreal y = top + 3; y + 5 <= bottom - 2; y += 10)
        p.drawRect(QRectF(zebraLeft, y, zebraRight - zebraLeft, 5));

    const qreal lane = mid + (bottom - mid) / 2;
    arrow(p, line(QPointF(124, lane), QPointF(238, lane)), colour::learner);
    car(p, QPointF(100, lane), 90, colour::learner);
    // The pedestrian has just stepped off the near pavement and walks across.
    arrow(p, line(QPointF(zebraLeft + 32, bottom - 14), QPointF(zebraLeft + 32, top + 14)), 0xFFE06A12);
    pedestrian(p, QPointF(zebraLeft + 19, bottom - 6));
    // Sign 5.19.1 on the right-hand side at the near edge of the crossing.
    roadsideSign(p, QPointF(zebraLeft - 8, kHeight - 8), signCrossing, 24);
}

} // namespace demoart

#pragma once
// Drawing helpers of the demo question pictures: road signs drawn to their real proportions
// and colours, and junction sketches seen from above.

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QPointF>
#include <QRgb>
#include <QString>

namespace demoart {

// Every question picture has this size: the testing screen centres it in a box of this size.
constexpr int kWidth = 460;
constexpr int kHeight = 176;

// Film colours of road signs and the colours of the sketches.
namespace colour {
constexpr QRgb signRed = 0xFFD21F26;
constexpr QRgb signBlue = 0xFF0A5AA8;
constexpr QRgb signYellow = 0xFFFFC91F;
constexpr QRgb signBlack = 0xFF1B1B1B;
constexpr QRgb signWhite = 0xFFFFFFFF;

constexpr QRgb grass = 0xFFDCE7C9;
constexpr QRgb asphalt = 0xFF8C9096;
constexpr QRgb pavement = 0xFFE4E0D6;
constexpr QRgb marking = 0xFFFAFAF7;

constexpr QRgb learner = 0xFFD8262C;   // the learner's car is always red
constexpr QRgb other = 0xFF2C67C7;     // blue
constexpr QRgb third = 0xFF2E9B4A;     // green
constexpr QRgb truckCab = 0xFF6F7F5A;
constexpr QRgb truckBody = 0xFFC9BFA3;
} // namespace colour

// ---- Road signs (signs.cpp). `centre` is the centre of the sign face; `size` its height
// (the diameter of a round sign, the height of a triangle, the side of a square).
void signGiveWay(QPainter &p, QPointF centre, qreal size);          // 2.4
void signStop(QPainter &p, QPointF centre, qreal size);             // 2.5
void signMainRoad(QPainter &p, QPointF centre, qreal size);         // 2.1
void signNoEntry(QPainter &p, QPointF centre, qreal size);          // 3.1
void signNoOvertaking(QPainter &p, QPointF centre, qreal size);     // 3.20
void signSpeedLimit(QPainter &p, QPointF centre, qreal size, int kmh); // 3.24
void signNoStopping(QPainter &p, QPointF centre, qreal size);       // 3.27
void signCrossing(QPainter &p, QPointF centre, qreal size);         // 5.19.1

// A sign on its post in front of a light sky: the whole picture of a sign question.
// `drawSign` draws the face centred at the given point with the given size.
void signPicture(QPainter &p, void (*drawSign)(QPainter &, QPointF, qreal), qreal size);

// ---- Sketches seen from above (scenes.cpp). North is up; traffic keeps to the right.
void sceneEqualCrossroads(QPainter &p);     // three cars at a crossroads without signs
void sceneLeftTurnOnGreen(QPainter &p);     // left turn on green, an oncoming car goes straight
void sceneSecondaryRoadRight(QPainter &p);  // right turn from a road with sign 2.4
void sceneRightArrow(QPainter &p);          // right turn on the green arrow of an extra section
void sceneSolidLineTruck(QPainter &p);      // a truck ahead, solid centre line
void sceneLeftSignalAhead(QPainter &p);     // the car ahead signals a left turn
void scenePedestrianCrossing(QPainter &p);  // a pedestrian steps onto an uncontrolled crossing

// ---- Shared pieces (signs.cpp).
// Text as a path, scaled to the given height and centred in `box`; narrowed when wider than it.
QPainterPath fittedText(const QString &text, const QRectF &box, bool condensed);

} // namespace demoart

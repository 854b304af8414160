// Button pictures and screen icons. Coordinates are logical pixels; outlines of one
// pixel sit on half pixels so that they stay sharp at 1x and at 2x.
#include "skinart.h"

#include <cmath>
#include <numbers>

namespace skinart {

namespace {

using std::numbers::pi;

QPointF polar(QPointF c, qreal r, qreal degrees)
{
    const qreal a = degrees * pi / 180.0;
    return {c.x() + r * std::cos(a), c.y() - r * std::sin(a)};
}

// An arrow pointing right: shaft from x0 to the head, head tip at x1.
QPainterPath rightArrow(qreal x0, qreal x1, qreal cy, qreal shaftHalf, qreal headHalf, qreal headLen)
{
    QPainterPath a;
    a.moveTo(x0, cy - shaftHalf);
    a.lineTo(x1 - headLen, cy - shaftHalf);
    a.lineTo(x1 - headLen, cy - headHalf);
    a.lineTo(x1, cy);
    a.lineTo(x1 - headLen, cy + headHalf);
    a.lineTo(x1 - headLen, cy + shaftHalf);
    a.lineTo(x0, cy + shaftHalf);
    a.closeSubpath();
    return a;
}

void proceed(QPainter &p)
{
    const QPointF c(8.5, 8.5);
    p.setPen(outlinePen());
    p.setBrush(goldFill(1, 16));
    p.drawEllipse(c, 7.5, 7.5);
    // A soft highlight on the upper half of the disc.
    p.setPen(Qt::NoPen);
    p.setBrush(vgrad(1.5, 8, withAlpha(Qt::white, 0.55), withAlpha(Qt::white, 0.0)));
    p.drawEllipse(QRectF(3, 1.8, 11, 6.5));
    p.setBrush(pal::ink);
    p.setPen(outlinePen(0.6, pal::ink));
    p.drawPath(rightArrow(4.0, 13.5, 8.5, 1.5, 4.2, 4.6));
}

void exitDoor(QPainter &p)
{
    // The door.
    p.setPen(outlinePen());
    p.setBrush(goldFill(2, 19));
    p.drawRoundedRect(QRectF(2.5, 1.5, 10, 17), 1.2, 1.2);
    p.setPen(outlinePen(1.0, withAlpha(pal::deep, 0.7)));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(4.5, 3.5, 6, 5));
    p.setPen(Qt::NoPen);
    p.setBrush(pal::ink);
    p.drawEllipse(QPointF(5.2, 11.5), 0.95, 0.95);
    // The way out.
    const QPainterPath arrow = rightArrow(7.5, 19.0, 12.5, 1.6, 4.6, 5.2);
    p.setPen(outlinePen(1.0, pal::brickDark));
    p.setBrush(vgrad(8, 17, QColor(0xEE, 0x72, 0x5F), QColor(0xB3, 0x32, 0x24)));
    p.drawPath(arrow);
}

void history(QPainter &p)
{
    const QPointF c(11.0, 10.0);
    const qreal r = 7.0;
    const QRectF box(c.x() - r, c.y() - r, 2 * r, 2 * r);
    // The turning-back arrow around the clock.
    QPainterPath arc;
    arc.arcMoveTo(box, 195);
    arc.arcTo(box, 195, -285);
    p.setBrush(Qt::NoBrush);
    p.setPen(outlinePen(3.2, pal::outline));
    p.drawPath(arc);
    p.setPen(outlinePen(1.4, QColor(0xEE, 0x9A, 0x3E)));
    p.drawPath(arc);
    // Arrow head at the start of the arc, pointing back (anticlockwise).
    const QPointF tip = polar(c, r, 195);
    QPainterPath head;
    head.moveTo(tip + QPointF(-2.9, -2.0));
    head.lineTo(tip + QPointF(2.9, -2.0));
    head.lineTo(tip + QPointF(0.0, 3.4));
    head.closeSubpath();
    p.setPen(outlinePen(1.0, pal::outline));
    p.setBrush(QColor(0xEE, 0x9A, 0x3E));
    p.drawPath(head);
    // The clock face.
    p.setPen(outlinePen());
    p.setBrush(paperFill(5, 15.5));
    p.drawEllipse(c, 5.0, 5.0);
    p.setPen(outlinePen(1.3, pal::ink));
    p.drawLine(c, QPointF(c.x(), c.y() - 3.2));
    p.drawLine(c, QPointF(c.x() + 2.4, c.y() + 1.0));
}

void toExam(QPainter &p)
{
    // Clipboard with a checklist.
    p.setPen(outlinePen());
    p.setBrush(goldFill(2, 19));
    p.drawRoundedRect(QRectF(3.5, 2.5, 13, 16), 1.8, 1.8);
    p.setBrush(paperFill(4, 17));
    p.setPen(outlinePen(1.0, withAlpha(pal::deep, 0.8)));
    p.drawRect(QRectF(5.5, 4.5, 9, 12.5));
    p.setPen(outlinePen());
    p.setBrush(vgrad(1, 5, QColor(0xA8, 0x83, 0x3C), QColor(0x6C, 0x50, 0x1D)));
    p.drawRoundedRect(QRectF(7.5, 1.5, 5, 3), 1, 1);
    for (int i = 0; i < 3; ++i) {
        const qreal y = 7.5 + i * 3.5;
        QPainterPath tick;
        tick.moveTo(6.6, y);
        tick.lineTo(7.6, y + 1.0);
        tick.lineTo(9.4, y - 1.2);
        p.setBrush(Qt::NoBrush);
        p.setPen(i < 2 ? outlinePen(1.2, pal::leafDark) : QPen(withAlpha(pal::deep, 0.8), 1.0));
        if (i < 2)
            p.drawPath(tick);
        else
            p.drawRect(QRectF(6.5, y - 1.5, 3, 3));
        p.setPen(outlinePen(1.0, withAlpha(pal::ink, 0.75)));
        p.drawLine(QPointF(10.8, y), QPointF(13.2, y));
    }
}

void answer(QPainter &p)
{
    QPainterPath tick;
    tick.moveTo(3.6, 10.6);
    tick.lineTo(8.0, 15.0);
    tick.lineTo(16.6, 4.6);
    p.setBrush(Qt::NoBrush);
    QPen dark = outlinePen(4.6, pal::leafDark);
    p.setPen(dark);
    p.drawPath(tick);
    QPen light = outlinePen(2.6, QColor(0x6F, 0xBF, 0x4E));
    light.setBrush(vgrad(4, 15, QColor(0x9B, 0xDB, 0x6E), QColor(0x4F, 0x9A, 0x34)));
    p.setPen(light);
    p.drawPath(tick);
}

void cancelTest(QPainter &p)
{
    // Chequered finishing flag.
    p.setPen(outlinePen());
    p.setBrush(vgrad(2, 19, QColor(0xA8, 0x83, 0x3C), QColor(0x6C, 0x50, 0x1D)));
    p.drawRect(QRectF(3.0, 2.5, 1.8, 16.5));
    p.setBrush(goldFill(0.5, 3.5));
    p.drawEllipse(QPointF(3.9, 2.2), 1.4, 1.4);
    const QRectF flag(5.0, 3.5, 12, 9);
    p.setPen(Qt::NoPen);
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 4; ++col) {
            const bool dark = (row + col) % 2 == 0;
            p.setBrush(dark ? pal::ink : QColor(0xFF, 0xF8, 0xE6));
            p.drawRect(QRectF(flag.left() + col * 3, flag.top() + row * 3, 3, 3));
        }
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(outlinePen(1.0, pal::ink));
    p.drawRect(flag.adjusted(-0.5, -0.5, 0.5, 0.5));
}

void newTest(QPainter &p)
{
    // Sheet with a folded corner.
    QPainterPath sheet;
    sheet.moveTo(3.5, 2.5);
    sheet.lineTo(13.5, 2.5);
    sheet.lineTo(17.5, 6.5);
    sheet.lineTo(17.5, 20.5);
    sheet.lineTo(3.5, 20.5);
    sheet.closeSubpath();
    p.setPen(outlinePen());
    p.setBrush(paperFill(2, 21));
    p.drawPath(sheet);
    QPainterPath fold;
    fold.moveTo(13.5, 2.5);
    fold.lineTo(13.5, 6.5);
    fold.lineTo(17.5, 6.5);
    p.setBrush(QColor(0xE2, 0xCA, 0x8A));
    p.drawPath(fold);
    p.setPen(outlinePen(1.0, withAlpha(pal::deep, 0.7)));
    for (int i = 0; i < 4; ++i) {
        const qreal y = 8.5 + i * 3;
        p.drawLine(QPointF(6, y), QPointF(i == 0 ? 11 : 14.5, y));
    }
    // The "new" badge.
    const QPointF c(17.5, 17.5);
    p.setPen(outlinePen(1.0, pal::leafDark));
    p.setBrush(vgrad(12, 23, QColor(0x9B, 0xDB, 0x6E), QColor(0x3F, 0x8A, 0x2C)));
    p.drawEllipse(c, 5.5, 5.5);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xFF, 0xFC, 0xF0));
    p.drawRect(QRectF(c.x() - 3.2, c.y() - 1.0, 6.4, 2.0));
    p.drawRect(QRectF(c.x() - 1.0, c.y() - 3.2, 2.0, 6.4));
}

void reset(QPainter &p)
{
    // Waste bin.
    p.setPen(outlinePen());
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(8.5, 2.5, 5, 3), 1, 1);
    QPainterPath body;
    body.moveTo(5.0, 7.5);
    body.lineTo(17.0, 7.5);
    body.lineTo(15.8, 19.5);
    body.lineTo(6.2, 19.5);
    body.closeSubpath();
    p.setBrush(goldFill(7, 20));
    p.drawPath(body);
    p.setPen(outlinePen(1.0, withAlpha(pal::deep, 0.85)));
    for (qreal x : {8.5, 11.0, 13.5})
        p.drawLine(QPointF(x, 10), QPointF(x, 17));
    p.setPen(outlinePen());
    p.setBrush(vgrad(4, 8, QColor(0xF0, 0xDC, 0xA0), QColor(0xB0, 0x8E, 0x48)));
    p.drawRoundedRect(QRectF(3.5, 4.5, 15, 3), 1.2, 1.2);
}

void iconInfo(QPainter &p)
{
    // An information plate: brown like the road signs for sights.
    p.setPen(outlinePen(1.0, QColor(0x3A, 0x2A, 0x0E)));
    p.setBrush(vgrad(2, 22, QColor(0xA8, 0x84, 0x3E), QColor(0x6B, 0x4D, 0x1A)));
    p.drawRoundedRect(QRectF(2.5, 2.5, 19, 19), 3.5, 3.5);
    p.setPen(outlinePen(1.0, withAlpha(pal::cream, 0.85)));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(4.5, 4.5, 15, 15), 2, 2);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xFF, 0xF8, 0xE4));
    p.drawEllipse(QPointF(12, 8.2), 1.5, 1.5);
    p.drawRect(QRectF(11, 10.5, 2, 6));
    p.drawRect(QRectF(10, 10.5, 3, 1.2));
    p.drawRect(QRectF(9.5, 15.5, 5, 1.5));
}

void iconTimer(QPainter &p)
{
    const QPointF c(12, 13.5);
    // Crown and side button.
    p.setPen(outlinePen());
    p.setBrush(goldFill(1, 5));
    p.drawRect(QRectF(10.5, 2.5, 3, 2.5));
    p.drawRoundedRect(QRectF(9.0, 1.5, 6, 2), 0.8, 0.8);
    p.save();
    p.translate(c);
    p.rotate(45);
    p.drawRect(QRectF(-1.2, -10.8, 2.4, 2.4));
    p.restore();
    // Case and face.
    p.setBrush(goldFill(4.5, 22.5));
    p.drawEllipse(c, 9, 9);
    p.setBrush(paperFill(6.5, 20.5));
    p.setPen(outlinePen(1.0, withAlpha(pal::deep, 0.9)));
    p.drawEllipse(c, 6.8, 6.8);
    p.setPen(outlinePen(1.0, pal::ink));
    for (int i = 0; i < 4; ++i) {
        const qreal a = i * 90;
        p.drawLine(polar(c, 6.2, a), polar(c, 4.8, a));
    }
    p.setPen(outlinePen(1.5, QColor(0xB3, 0x32, 0x24)));
    p.drawLine(c, polar(c, 4.6, 50));
    p.setPen(outlinePen(1.5, pal::ink));
    p.drawLine(c, polar(c, 3.2, 160));
    p.setPen(Qt::NoPen);
    p.setBrush(pal::ink);
    p.drawEllipse(c, 1.2, 1.2);
}

void iconQuestion(QPainter &p)
{
    const QPointF c(16, 16);
    p.setPen(outlinePen());
    p.setBrush(goldFill(1.5, 30.5));
    p.drawEllipse(c, 14.5, 14.5);
    p.setPen(outlinePen(1.0, withAlpha(Qt::white, 0.55)));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, 12.8, 12.8);
    // The question mark.
    QPainterPath q;
    q.arcMoveTo(QRectF(11.2, 7.0, 9.6, 9.0), 165);
    q.arcTo(QRectF(11.2, 7.0, 9.6, 9.0), 165, -235);
    q.quadTo(QPointF(16.0, 16.6), QPointF(16.0, 19.2));
    p.setPen(outlinePen(3.2, pal::ink));
    p.drawPath(q);
    p.setPen(Qt::NoPen);
    p.setBrush(pal::ink);
    p.drawEllipse(QPointF(16, 23.6), 2.0, 2.0);
}

void iconReply(QPainter &p)
{
    p.setPen(outlinePen());
    p.setBrush(paperFill(3, 29));
    p.drawRoundedRect(QRectF(3.5, 3.5, 25, 25), 3, 3);
    for (int i = 0; i < 3; ++i) {
        const qreal y = 9.5 + i * 6.5;
        const bool chosen = i == 1;
        p.setPen(outlinePen(1.0, pal::outline));
        p.setBrush(chosen ? QBrush(goldFill(y - 3, y + 3)) : QBrush(QColor(0xFF, 0xFC, 0xF3)));
        p.drawEllipse(QPointF(9.5, y), 2.6, 2.6);
        if (chosen) {
            p.setPen(Qt::NoPen);
            p.setBrush(pal::ink);
            p.drawEllipse(QPointF(9.5, y), 1.2, 1.2);
        }
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(chosen ? pal::ink : pal::deep, chosen ? 0.9 : 0.6));
        p.drawRoundedRect(QRectF(14, y - 1, i == 2 ? 9 : 11, 2), 1, 1);
    }
}

void iconCat(QPainter &p)
{
    // A folder of categories with a road sign standing in it.
    QPainterPath back;
    back.moveTo(2.5, 8.5);
    back.lineTo(10.5, 8.5);
    back.lineTo(12.5, 10.5);
    back.lineTo(29.5, 10.5);
    back.lineTo(29.5, 28.5);
    back.lineTo(2.5, 28.5);
    back.closeSubpath();
    p.setPen(outlinePen());
    p.setBrush(vgrad(8, 29, QColor(0xC9, 0xA7, 0x5C), QColor(0x93, 0x71, 0x30)));
    p.drawPath(back);
    // A sheet and the sign behind the front flap.
    p.setBrush(paperFill(12, 20));
    p.drawRect(QRectF(5.5, 12.5, 12, 8));
    triangleSign(p, QPointF(20.5, 11.6), 17.0, false);
    p.setPen(Qt::NoPen);
    p.setBrush(pal::ink);
    p.drawRect(QRectF(19.7, 7.2, 1.6, 4.6));
    p.drawEllipse(QPointF(20.5, 13.4), 1.0, 1.0);
    QPainterPath front;
    front.moveTo(2.5, 15.5);
    front.lineTo(29.5, 15.5);
    front.lineTo(29.5, 28.5);
    front.lineTo(2.5, 28.5);
    front.closeSubpath();
    p.setPen(outlinePen());
    p.setBrush(goldFill(15, 29));
    p.drawPath(front);
    p.setPen(outlinePen(1.0, withAlpha(Qt::white, 0.6)));
    p.drawLine(QPointF(3.5, 16.8), QPointF(28.5, 16.8));
    // A label holder on the flap.
    p.setPen(outlinePen(1.0, withAlpha(pal::deep, 0.9)));
    p.setBrush(withAlpha(QColor(0xFF, 0xF8, 0xE4), 0.85));
    p.drawRoundedRect(QRectF(11.5, 20.5, 9, 4), 1, 1);
}

void iconCard(QPainter &p)
{
    // An examination card: a ticket with notches and a tear line.
    QPainterPath ticket;
    ticket.addRoundedRect(QRectF(2.5, 6.5, 27, 19), 2, 2);
    QPainterPath notches;
    notches.addEllipse(QPointF(2.5, 16), 2.6, 2.6);
    notches.addEllipse(QPointF(29.5, 16), 2.6, 2.6);
    ticket = ticket.subtracted(notches);
    p.setPen(outlinePen());
    p.setBrush(goldFill(6, 26));
    p.drawPath(ticket);
    QPen dash(withAlpha(pal::deep, 0.9), 1.0);
    dash.setDashPattern({1.5, 1.5});
    p.setPen(dash);
    p.drawLine(QPointF(22.5, 8.0), QPointF(22.5, 24.5));
    p.setPen(Qt::NoPen);
    p.setBrush(paperFill(9, 23));
    p.drawRoundedRect(QRectF(6, 9, 13.5, 14), 1.2, 1.2);
    p.setBrush(withAlpha(pal::ink, 0.85));
    p.drawRect(QRectF(8, 11.5, 7, 1.5));
    p.setBrush(withAlpha(pal::deep, 0.7));
    p.drawRect(QRectF(8, 15, 9.5, 1.2));
    p.drawRect(QRectF(8, 18, 8, 1.2));
    // A star on the stub.
    QPainterPath star;
    const QPointF sc(26.2, 16.0);
    for (int i = 0; i < 10; ++i) {
        const qreal r = i % 2 == 0 ? 2.6 : 1.1;
        const QPointF pt = polar(sc, r, 90 + i * 36);
        if (i == 0)
            star.moveTo(pt);
        else
            star.lineTo(pt);
    }
    star.closeSubpath();
    p.setBrush(pal::ink);
    p.drawPath(star);
}

}  // namespace

std::vector<Picture> pictograms()
{
    return {
        {QStringLiteral("btn_proceed"), {17, 17}, proceed},
        {QStringLiteral("btn_exit"), {20, 20}, exitDoor},
        {QStringLiteral("btn_history"), {20, 20}, history},
        {QStringLiteral("btn_toexam"), {20, 20}, toExam},
        {QStringLiteral("btn_answer"), {20, 20}, answer},
        {QStringLiteral("btn_canceltest"), {20, 20}, cancelTest},
        {QStringLiteral("btn_newtest"), {24, 24}, newTest},
        {QStringLiteral("btn_reset"), {22, 22}, reset},
        {QStringLiteral("icon_info"), {24, 24}, iconInfo},
        {QStringLiteral("icon_timer"), {24, 24}, iconTimer},
        {QStringLiteral("icon_question"), {32, 32}, iconQuestion},
        {QStringLiteral("icon_reply"), {32, 32}, iconReply},
        {QStringLiteral("icon_cat"), {32, 32}, iconCat},
        {QStringLiteral("icon_card"), {32, 32}, iconCard},
    };
}

}  // namespace skinart

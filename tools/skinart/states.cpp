// Strip places, legend swatches, the option bar, the process signs and the application icon.
#include "skinart.h"

#include "ui/OptionBar.h"

#include <cmath>

namespace skinart {

namespace {

// A place of the 20-question strip: a small card with a coloured cap carrying the
// state symbol and a light body under the question number.
struct PlaceLook {
    QColor capTop, capBottom;
    QColor bodyTop, bodyBottom;
    QColor border;
    qreal borderWidth;
};

constexpr qreal kCapHeight = 20.0;

void placeCard(QPainter &p, const PlaceLook &look)
{
    const qreal inset = look.borderWidth / 2;
    const QRectF outer(inset, inset, 28 - 2 * inset, 50 - 2 * inset);
    QPainterPath card;
    card.addRoundedRect(outer, 4, 4);
    QPainterPath capArea;
    capArea.addRect(QRectF(0, 0, 28, kCapHeight));
    p.setPen(Qt::NoPen);
    p.setBrush(vgrad(0, 50, look.bodyTop, look.bodyBottom));
    p.drawPath(card);
    p.setBrush(vgrad(0, kCapHeight, look.capTop, look.capBottom));
    p.drawPath(card.intersected(capArea));
    // Gloss on the cap and the dividing line.
    p.setBrush(vgrad(0, 9, withAlpha(Qt::white, 0.55), withAlpha(Qt::white, 0.0)));
    QPainterPath glossArea;
    glossArea.addRect(QRectF(0, 0, 28, 9));
    p.drawPath(card.intersected(glossArea));
    p.setPen(QPen(withAlpha(look.border, 0.55), 1.0));
    p.drawLine(QPointF(2, kCapHeight + 0.5), QPointF(26, kCapHeight + 0.5));
    p.setPen(QPen(look.border, look.borderWidth));
    p.setBrush(Qt::NoBrush);
    p.drawPath(card);
}

void placeNew(QPainter &p)
{
    placeCard(p, {QColor(0xEC, 0xDB, 0xA8), QColor(0xD9, 0xC0, 0x82), QColor(0xFE, 0xF9, 0xEC),
                  QColor(0xF3, 0xE6, 0xC4), pal::deep, 1.0});
    // An empty slot waiting for an answer.
    p.setPen(QPen(pal::deep, 1.2));
    p.setBrush(withAlpha(Qt::white, 0.6));
    p.drawEllipse(QPointF(14, 10.5), 3.6, 3.6);
}

void placeCurrent(QPainter &p)
{
    placeCard(p, {QColor(0xFF, 0xC4, 0x86), QColor(0xF2, 0x91, 0x3E), QColor(0xFF, 0xF4, 0xE0),
                  QColor(0xFF, 0xDC, 0xAE), QColor(0xA8, 0x54, 0x12), 2.0});
    // Inner glow along the border.
    p.setPen(QPen(withAlpha(QColor(0xFF, 0xE9, 0xA8), 0.9), 1.0));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(2.5, 2.5, 23, 45), 2.5, 2.5);
    // Pointer to the question on screen.
    QPainterPath arrow;
    arrow.moveTo(8.0, 6.5);
    arrow.lineTo(20.0, 6.5);
    arrow.lineTo(14.0, 14.5);
    arrow.closeSubpath();
    p.setPen(outlinePen(1.0, QColor(0x5A, 0x2A, 0x06)));
    p.setBrush(vgrad(6, 15, QColor(0x8E, 0x4A, 0x12), QColor(0x5E, 0x2E, 0x08)));
    p.drawPath(arrow);
}

void placePassed(QPainter &p)
{
    placeCard(p, {QColor(0xB8, 0xFD, 0xC0), QColor(0x7A, 0xEE, 0x8A), QColor(0xF1, 0xFE, 0xF0),
                  QColor(0xCF, 0xF8, 0xD2), QColor(0x3C, 0x86, 0x45), 1.0});
    QPainterPath tick;
    tick.moveTo(9.0, 10.8);
    tick.lineTo(12.6, 14.2);
    tick.lineTo(19.2, 6.6);
    p.setBrush(Qt::NoBrush);
    p.setPen(outlinePen(2.4, QColor(0x1F, 0x62, 0x2B)));
    p.drawPath(tick);
}

void placeFailed(QPainter &p)
{
    placeCard(p, {QColor(0xF8, 0xB4, 0xB2), QColor(0xEC, 0x82, 0x83), QColor(0xFE, 0xF2, 0xEE),
                  QColor(0xFA, 0xD6, 0xD2), QColor(0xA8, 0x3E, 0x38), 1.0});
    p.setPen(outlinePen(2.4, QColor(0x8E, 0x1E, 0x1A)));
    p.drawLine(QPointF(10.3, 6.8), QPointF(17.7, 14.2));
    p.drawLine(QPointF(17.7, 6.8), QPointF(10.3, 14.2));
}

// A legend swatch: the exact history colour with a slight sheen and a darker rim.
Drawing swatch(QColor c)
{
    return [c](QPainter &p) {
        const QRectF r(0.5, 0.5, 19, 19);
        QLinearGradient g(0, 0, 0, 20);
        g.setColorAt(0.0, mix(c, Qt::white, 0.35));
        g.setColorAt(0.45, c);
        g.setColorAt(1.0, mix(c, Qt::black, 0.08));
        p.setBrush(g);
        p.setPen(QPen(mix(c, QColor(0x46, 0x20, 0x08), 0.55), 1.0));
        p.drawRoundedRect(r, 3.5, 3.5);
        p.setPen(QPen(withAlpha(Qt::white, 0.5), 1.0));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(1.5, 1.5, 17, 17), 2.5, 2.5);
    };
}

void optionBar(QPainter &p)
{
    // The bar ends with a rounded cap 8 px before the picture's right edge, in line with the
    // buttons below it, so that it never looks cut off by the window. Drawn by the testing
    // screen's own bar painter, which draws the taller bars of longer answers the same way.
    const qreal scale = p.transform().m11();
    p.save();
    p.resetTransform();
    QImage bar = Controls::DrawOptionBar(30, scale);
    bar.setDevicePixelRatio(1.0); // drawn pixel for pixel on the untransformed painter
    p.drawImage(QPointF(0, 0), bar);
    p.restore();
}

void processInfo(QPainter &p)
{
    const QPointF c(12, 12);
    p.setPen(outlinePen(1.0, QColor(0x4A, 0x35, 0x10)));
    p.setBrush(vgrad(1.5, 22.5, QColor(0xD9, 0xB9, 0x6C), QColor(0x8C, 0x6A, 0x2A)));
    p.drawEllipse(c, 10.5, 10.5);
    p.setPen(QPen(withAlpha(QColor(0xFF, 0xF4, 0xD6), 0.55), 1.0));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, 9.0, 9.0);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xFF, 0xFA, 0xEA));
    p.drawEllipse(QPointF(12, 7.4), 1.6, 1.6);
    p.drawRect(QRectF(11, 10, 2, 7));
    p.drawRect(QRectF(10, 10, 2, 1.2));
    p.drawRect(QRectF(9.5, 16, 5, 1.5));
}

void warning(QPainter &p)
{
    triangleSign(p, QPointF(12, 14.0), 21.5, false);
    QPainterPath bang;
    bang.moveTo(10.9, 8.6);
    bang.lineTo(13.1, 8.6);
    bang.lineTo(12.6, 15.0);
    bang.lineTo(11.4, 15.0);
    bang.closeSubpath();
    p.setPen(outlinePen(0.6, pal::ink));
    p.setBrush(pal::ink);
    p.drawPath(bang);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(12, 17.3), 1.25, 1.25);
}

// The application icon, designed on a 256 grid.
void appIcon(QPainter &p, qreal size)
{
    p.save();
    p.scale(size / 256.0, size / 256.0);
    const bool small = size < 100;
    const QRectF tile(8, 8, 240, 240);
    QPainterPath tilePath;
    tilePath.addRoundedRect(tile, 48, 48);

    // Golden ground with a light sky.
    QLinearGradient ground(0, 8, 0, 248);
    ground.setColorAt(0.0, QColor(0xFB, 0xEE, 0xC6));
    ground.setColorAt(0.585, QColor(0xEA, 0xD4, 0x96));
    ground.setColorAt(0.595, QColor(0xD8, 0xBE, 0x7C));
    ground.setColorAt(1.0, QColor(0xB8, 0x98, 0x52));
    p.setPen(Qt::NoPen);
    p.setBrush(ground);
    p.drawPath(tilePath);

    p.save();
    p.setClipPath(tilePath);
    // The road running to the horizon.
    const qreal horizon = 150;
    QPainterPath road;
    road.moveTo(122, horizon);
    road.lineTo(134, horizon);
    road.lineTo(236, 252);
    road.lineTo(20, 252);
    road.closeSubpath();
    p.setBrush(vgrad(horizon, 252, QColor(0xA8, 0x8B, 0x55), QColor(0x7A, 0x5E, 0x2C)));
    p.drawPath(road);
    p.setPen(QPen(QColor(0xF8, 0xEC, 0xCB), small ? 5 : 3));
    p.drawLine(QPointF(123.5, horizon + 1), QPointF(36, 252));
    p.drawLine(QPointF(132.5, horizon + 1), QPointF(220, 252));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xF8, 0xEC, 0xCB));
    // Centre dashes, longer and wider as they come closer.
    const qreal dashes[][2] = {{164, 174}, {186, 202}, {218, 248}};
    for (const auto &d : dashes) {
        const qreal w0 = 1.0 + (d[0] - horizon) * 0.05;
        const qreal w1 = 1.0 + (d[1] - horizon) * 0.05;
        QPainterPath dash;
        dash.moveTo(128 - w0, d[0]);
        dash.lineTo(128 + w0, d[0]);
        dash.lineTo(128 + w1, d[1]);
        dash.lineTo(128 - w1, d[1]);
        dash.closeSubpath();
        p.drawPath(dash);
    }
    p.restore();

    // The learner-car sign ahead.
    triangleSign(p, QPointF(128, 116), 152, true);

    // Rim of the tile.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(withAlpha(Qt::white, 0.55), small ? 6 : 4));
    p.drawRoundedRect(tile.adjusted(6, 6, -6, -6), 42, 42);
    p.setPen(QPen(pal::deep, small ? 8 : 5));
    p.drawPath(tilePath);
    p.restore();
}

}  // namespace

std::vector<Picture> statePictures()
{
    const QString questions = QStringLiteral("images/questions");
    const QString images = QStringLiteral("images");
    return {
        {QStringLiteral("qbg_new"), {28, 50}, placeNew, true, questions},
        {QStringLiteral("qbg_current"), {28, 50}, placeCurrent, true, questions},
        {QStringLiteral("qbg_passed"), {28, 50}, placePassed, true, questions},
        {QStringLiteral("qbg_failed"), {28, 50}, placeFailed, true, questions},
        {QStringLiteral("process_info"), {24, 24}, processInfo, true, images},
        {QStringLiteral("warning"), {24, 24}, warning, true, images},
        {QStringLiteral("legend_red"), {20, 20}, swatch(pal::red)},
        {QStringLiteral("legend_yellow"), {20, 20}, swatch(pal::yellow)},
        {QStringLiteral("legend_green"), {20, 20}, swatch(pal::green)},
        {QStringLiteral("option_bar"), {952, 30}, optionBar},
        {QStringLiteral("app_icon"), {256, 256}, [](QPainter &p) { appIcon(p, 256); }},
        {QStringLiteral("app_icon_48"), {48, 48}, [](QPainter &p) { appIcon(p, 48); }},
    };
}

}  // namespace skinart

// Palette helpers, the shared emblems and the renderer.
#include "skinart.h"

#include <QFont>
#include <QFontDatabase>
#include <QTransform>

#include <cmath>

namespace skinart {

QColor mix(const QColor &a, const QColor &b, qreal t)
{
    const auto lerp = [t](int x, int y) { return int(std::lround(x + (y - x) * t)); };
    return QColor(lerp(a.red(), b.red()), lerp(a.green(), b.green()), lerp(a.blue(), b.blue()),
                  lerp(a.alpha(), b.alpha()));
}

QColor withAlpha(QColor c, qreal alpha)
{
    c.setAlphaF(float(alpha));
    return c;
}

QLinearGradient vgrad(qreal y0, qreal y1, const QColor &top, const QColor &bottom)
{
    QLinearGradient g(0, y0, 0, y1);
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    return g;
}

QLinearGradient goldFill(qreal y0, qreal y1)
{
    QLinearGradient g(0, y0, 0, y1);
    g.setColorAt(0.0, QColor(0xFB, 0xEE, 0xC4));
    g.setColorAt(0.45, QColor(0xE6, 0xCE, 0x8C));
    g.setColorAt(1.0, QColor(0xBF, 0x9F, 0x57));
    return g;
}

QLinearGradient paperFill(qreal y0, qreal y1)
{
    QLinearGradient g(0, y0, 0, y1);
    g.setColorAt(0.0, QColor(0xFF, 0xFB, 0xEF));
    g.setColorAt(1.0, QColor(0xF1, 0xE2, 0xBB));
    return g;
}

QPen outlinePen(qreal width, const QColor &c)
{
    QPen pen(c, width);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    return pen;
}

namespace {

// A closed polygon whose corners are rounded with the given radius.
QPainterPath roundedPolygon(const std::vector<QPointF> &pts, qreal radius)
{
    QPainterPath path;
    const size_t n = pts.size();
    for (size_t i = 0; i < n; ++i) {
        const QPointF prev = pts[(i + n - 1) % n];
        const QPointF cur = pts[i];
        const QPointF next = pts[(i + 1) % n];
        const QPointF a = cur - prev;
        const QPointF b = next - cur;
        const qreal la = std::hypot(a.x(), a.y());
        const qreal lb = std::hypot(b.x(), b.y());
        const QPointF p1 = cur - a / la * radius;
        const QPointF p2 = cur + b / lb * radius;
        if (i == 0)
            path.moveTo(p1);
        else
            path.lineTo(p1);
        path.quadTo(cur, p2);
    }
    path.closeSubpath();
    return path;
}

QPainterPath trianglePath(QPointF c, qreal side, qreal radius)
{
    const qreal h = side * std::sqrt(3.0) / 2;
    // The centre of the sign is its centroid.
    const std::vector<QPointF> pts{{c.x(), c.y() - h * 2 / 3},
                                   {c.x() + side / 2, c.y() + h / 3},
                                   {c.x() - side / 2, c.y() + h / 3}};
    return roundedPolygon(pts, radius);
}

}  // namespace

QPainterPath learnerLetter(QRectF box)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setPixelSize(100);
    QPainterPath glyph;
    glyph.addText(0, 0, font, QStringLiteral("\u0423"));
    const QRectF r = glyph.boundingRect();
    const qreal k = std::min(box.width() / r.width(), box.height() / r.height());
    QTransform t;
    t.translate(box.center().x(), box.center().y());
    t.scale(k, k);
    t.translate(-r.center().x(), -r.center().y());
    return t.map(glyph);
}

void triangleSign(QPainter &p, QPointF c, qreal side, bool withLetter)
{
    p.save();
    const qreal radius = side * 0.09;
    const QPainterPath outer = trianglePath(c, side, radius);
    const qreal border = side * 0.13;
    // The inner triangle is the outer one shrunk about the centroid by the border width.
    const qreal inradius = side / (2 * std::sqrt(3.0));
    const qreal innerSide = side * (inradius - border) / inradius;
    const QPainterPath inner = trianglePath(c, innerSide, radius * 0.6);
    const QRectF box = outer.boundingRect();
    p.setPen(outlinePen(std::max<qreal>(0.8, side * 0.03), pal::brickDark));
    QLinearGradient g = vgrad(box.top(), box.bottom(), QColor(0xE4, 0x5F, 0x4E), QColor(0xB8, 0x38, 0x2A));
    p.setBrush(g);
    p.drawPath(outer);
    p.setPen(Qt::NoPen);
    p.setBrush(vgrad(box.top(), box.bottom(), QColor(0xFF, 0xFE, 0xF7), QColor(0xF6, 0xEC, 0xD2)));
    p.drawPath(inner);
    if (withLetter) {
        const qreal lh = innerSide * 0.42;
        const QRectF lb(c.x() - lh / 2, c.y() - lh * 0.32, lh, lh);
        p.setBrush(pal::ink);
        p.drawPath(learnerLetter(lb));
    }
    p.restore();
}

void roundSign(QPainter &p, QPointF c, qreal r)
{
    p.save();
    p.setPen(outlinePen(std::max<qreal>(0.8, r * 0.06), pal::brickDark));
    p.setBrush(vgrad(c.y() - r, c.y() + r, QColor(0xE4, 0x5F, 0x4E), QColor(0xB8, 0x38, 0x2A)));
    p.drawEllipse(c, r, r);
    p.setPen(Qt::NoPen);
    p.setBrush(vgrad(c.y() - r, c.y() + r, QColor(0xFF, 0xFE, 0xF7), QColor(0xF6, 0xEC, 0xD2)));
    p.drawEllipse(c, r * 0.74, r * 0.74);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setPixelSize(100);
    QPainterPath digits;
    digits.addText(0, 0, font, QStringLiteral("40"));
    const QRectF b = digits.boundingRect();
    const qreal k = r * 0.78 / b.width();
    QTransform t;
    t.translate(c.x(), c.y());
    t.scale(k, k);
    t.translate(-b.center().x(), -b.center().y());
    p.setBrush(pal::ink);
    p.drawPath(t.map(digits));
    p.restore();
}

void steeringWheel(QPainter &p, QPointF c, qreal r, const QColor &rim, const QColor &rimLight,
                   const QColor &line, qreal lineWidth)
{
    QPainterPath ring;
    ring.addEllipse(c, r, r);
    QPainterPath hole;
    hole.addEllipse(c, r * 0.76, r * 0.76);
    ring = ring.subtracted(hole);

    QPainterPath hub;
    hub.addEllipse(c, r * 0.24, r * 0.24);
    // Three spokes: left, right and down, slightly tapered.
    QPainterPath spokes;
    const qreal w = r * 0.15;
    spokes.addRect(QRectF(c.x() - r * 0.8, c.y() - w * 0.6, r * 1.6, w * 1.4));
    QPainterPath down;
    down.moveTo(c.x() - w * 0.9, c.y());
    down.lineTo(c.x() + w * 0.9, c.y());
    down.lineTo(c.x() + w * 1.3, c.y() + r * 0.8);
    down.lineTo(c.x() - w * 1.3, c.y() + r * 0.8);
    down.closeSubpath();
    spokes = spokes.united(down);
    QPainterPath inside;
    inside.addEllipse(c, r * 0.78, r * 0.78);
    spokes = spokes.intersected(inside);
    const QPainterPath whole = ring.united(spokes).united(hub);

    p.save();
    p.setPen(lineWidth > 0 ? outlinePen(lineWidth, line) : QPen(Qt::NoPen));
    p.setBrush(vgrad(c.y() - r, c.y() + r, rimLight, rim));
    p.drawPath(whole);
    p.restore();
}

QImage render(const Picture &pic, int scale)
{
    QImage img(pic.size * scale, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.scale(scale, scale);
    pic.draw(p);
    p.end();
    return img;
}

}  // namespace skinart

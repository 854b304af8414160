// The four window backgrounds: light paper, a landscape band at the top, quiet panels
// where the windows put their text and controls, and a footer with a strip of road.
#include "skinart.h"

#include <QFont>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <random>

namespace skinart {

namespace {

constexpr qreal kBand = 100;      // bottom of the landscape band
constexpr qreal kHorizon = 64;    // horizon inside the band

// ---------------------------------------------------------------- paper

// Smooth value noise on a coarse grid, for the mottling of the paper.
class ValueNoise {
public:
    ValueNoise(int w, int h, int cell, unsigned seed) : cell_(cell), cols_(w / cell + 2), rows_(h / cell + 2)
    {
        std::mt19937 gen(seed);
        std::uniform_real_distribution<double> d(-1.0, 1.0);
        values_.resize(size_t(cols_) * size_t(rows_));
        for (double &v : values_)
            v = d(gen);
    }
    double at(int x, int y) const
    {
        const double fx = double(x) / cell_, fy = double(y) / cell_;
        const int ix = int(fx), iy = int(fy);
        const double tx = smooth(fx - ix), ty = smooth(fy - iy);
        const double a = v(ix, iy), b = v(ix + 1, iy), c = v(ix, iy + 1), d = v(ix + 1, iy + 1);
        return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
    }

private:
    static double smooth(double t) { return t * t * (3 - 2 * t); }
    double v(int x, int y) const { return values_[size_t(y) * size_t(cols_) + size_t(x)]; }
    int cell_, cols_, rows_;
    std::vector<double> values_;
};

void paper(QImage &img, unsigned seed)
{
    const int w = img.width(), h = img.height();
    {
        QPainter p(&img);
        QLinearGradient g(0, 0, 0, h);
        g.setColorAt(0.0, QColor(0xF7, 0xEE, 0xD3));
        g.setColorAt(1.0, QColor(0xF2, 0xE4, 0xC0));
        p.fillRect(img.rect(), g);
        // Warmer, slightly deeper corners.
        QRadialGradient v(w / 2.0, h / 2.0, std::hypot(w, h) / 2.0);
        v.setColorAt(0.6, withAlpha(pal::lightGold, 0.0));
        v.setColorAt(1.0, withAlpha(pal::lightGold, 0.35));
        p.fillRect(img.rect(), v);
    }
    const ValueNoise coarse(w, h, 90, seed);
    const ValueNoise fine(w, h, 14, seed + 1);
    std::mt19937 gen(seed + 2);
    std::uniform_real_distribution<double> grain(-1.0, 1.0);
    for (int y = 0; y < h; ++y) {
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const double n = coarse.at(x, y) * 2.6 + fine.at(x, y) * 1.1 + grain(gen) * 1.3;
            const QRgb c = line[x];
            const auto shade = [n](int v, double k) { return std::clamp(int(std::lround(v + n * k)), 0, 255); };
            line[x] = qRgb(shade(qRed(c), 1.0), shade(qGreen(c), 1.0), shade(qBlue(c), 1.3));
        }
    }
}

// ---------------------------------------------------------------- landscape band

struct Road {
    qreal baseX;       // centre where the road leaves the band at the bottom
    qreal baseWidth;   // width there
    qreal vanishX;     // where it meets the horizon
    qreal bend;        // sideways pull of the far part (positive bends right)
};

qreal bezier(qreal a, qreal b, qreal c, qreal d, qreal t)
{
    const qreal u = 1 - t;
    return u * u * u * a + 3 * u * u * t * b + 3 * u * t * t * c + t * t * t * d;
}

struct RoadGeometry {
    const Road &road;
    qreal baseY = kBand + 12;
    qreal y(qreal t) const { return baseY + (kHorizon + 0.5 - baseY) * t; }
    qreal x(qreal t) const
    {
        return bezier(road.baseX, road.baseX, road.vanishX + road.bend, road.vanishX, t);
    }
    qreal half(qreal t) const { return road.baseWidth / 2 * std::pow(1 - t, 1.15) + 0.4; }
};

// A strip along the road between two fractions of its half width (negative: left side).
QPainterPath roadStrip(const RoadGeometry &g, qreal f0, qreal f1, qreal t0, qreal t1)
{
    QPainterPath path;
    const int steps = 60;
    for (int i = 0; i <= steps; ++i) {
        const qreal t = t0 + (t1 - t0) * i / steps;
        const QPointF pt(g.x(t) + g.half(t) * f0, g.y(t));
        if (i == 0)
            path.moveTo(pt);
        else
            path.lineTo(pt);
    }
    for (int i = steps; i >= 0; --i) {
        const qreal t = t0 + (t1 - t0) * i / steps;
        path.lineTo(g.x(t) + g.half(t) * f1, g.y(t));
    }
    path.closeSubpath();
    return path;
}

void drawRoad(QPainter &p, const Road &road)
{
    const RoadGeometry g{road};
    const qreal tEnd = 0.995;
    // Verge, surface, edge lines, centre dashes.
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(QColor(0xC2, 0xA4, 0x63), 0.55));
    p.drawPath(roadStrip(g, -1.18, 1.18, 0, tEnd));
    p.setBrush(vgrad(kHorizon, kBand + 12, QColor(0xC4, 0xAB, 0x74), QColor(0xA6, 0x8A, 0x55)));
    p.drawPath(roadStrip(g, -1.0, 1.0, 0, tEnd));
    const QColor line(0xF7, 0xEC, 0xCC);
    p.setBrush(line);
    p.drawPath(roadStrip(g, -0.93, -0.86, 0, 0.97));
    p.drawPath(roadStrip(g, 0.86, 0.93, 0, 0.97));
    // Dashes at equal distances along the road: t = 1 - z0 / z.
    const qreal z0 = 1.0, period = 0.9;
    for (qreal z = z0; z < 40; z += period) {
        const qreal t0 = 1 - z0 / z;
        const qreal t1 = 1 - z0 / (z + period * 0.5);
        if (t0 > 0.96)
            break;
        p.drawPath(roadStrip(g, -0.035, 0.035, t0, std::min(t1, 0.97)));
    }
}

void tree(QPainter &p, qreal x, qreal groundY, qreal s)
{
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(QColor(0x9E, 0x80, 0x44), 0.35));
    p.drawEllipse(QPointF(x + s * 0.25, groundY), s * 0.55, s * 0.12);
    p.setBrush(QColor(0x8C, 0x6A, 0x2A));
    p.drawRect(QRectF(x - s * 0.05, groundY - s * 0.5, s * 0.1, s * 0.5));
    QLinearGradient crown(0, groundY - s * 1.5, 0, groundY - s * 0.35);
    crown.setColorAt(0, QColor(0xC9, 0xAF, 0x6A));
    crown.setColorAt(1, QColor(0xA9, 0x8B, 0x4B));
    p.setBrush(crown);
    p.drawEllipse(QPointF(x, groundY - s * 0.95), s * 0.42, s * 0.55);
    p.drawEllipse(QPointF(x - s * 0.25, groundY - s * 0.7), s * 0.3, s * 0.3);
    p.drawEllipse(QPointF(x + s * 0.27, groundY - s * 0.72), s * 0.3, s * 0.3);
    p.setBrush(withAlpha(QColor(0xF3, 0xE2, 0xB0), 0.35));
    p.drawEllipse(QPointF(x - s * 0.1, groundY - s * 1.12), s * 0.18, s * 0.22);
    p.restore();
}

void post(QPainter &p, qreal x, qreal top, qreal groundY, qreal width)
{
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(QColor(0x9E, 0x80, 0x44), 0.35));
    p.drawEllipse(QPointF(x + width, groundY), width * 2.2, width * 0.6);
    QLinearGradient g(x - width / 2, 0, x + width / 2, 0);
    g.setColorAt(0, QColor(0xA8, 0x8A, 0x50));
    g.setColorAt(1, QColor(0x72, 0x56, 0x22));
    p.setBrush(g);
    p.drawRect(QRectF(x - width / 2, top, width, groundY - top));
    p.restore();
}

void house(QPainter &p, qreal x, qreal groundY, qreal s)
{
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(QColor(0x9E, 0x80, 0x44), 0.3));
    p.drawEllipse(QPointF(x + s * 0.2, groundY), s * 0.75, s * 0.1);
    const QRectF walls(x - s * 0.45, groundY - s * 0.6, s * 0.9, s * 0.6);
    p.setBrush(vgrad(walls.top(), walls.bottom(), QColor(0xF3, 0xE5, 0xBE), QColor(0xDA, 0xC3, 0x8A)));
    p.drawRect(walls);
    QPainterPath roof;
    roof.moveTo(x - s * 0.58, groundY - s * 0.56);
    roof.lineTo(x - s * 0.3, groundY - s * 0.98);
    roof.lineTo(x + s * 0.3, groundY - s * 0.98);
    roof.lineTo(x + s * 0.58, groundY - s * 0.56);
    roof.closeSubpath();
    p.setBrush(vgrad(groundY - s, groundY - s * 0.55, QColor(0xB8, 0x86, 0x4E), QColor(0x94, 0x66, 0x34)));
    p.drawPath(roof);
    p.setBrush(withAlpha(QColor(0x7A, 0x5A, 0x22), 0.75));
    p.drawRect(QRectF(x - s * 0.26, groundY - s * 0.42, s * 0.18, s * 0.18));
    p.drawRect(QRectF(x + s * 0.08, groundY - s * 0.42, s * 0.18, s * 0.18));
    p.restore();
}

void bird(QPainter &p, QPointF c, qreal s)
{
    QPainterPath b;
    b.moveTo(c.x() - s, c.y());
    b.quadTo(c.x() - s * 0.5, c.y() - s * 0.7, c.x(), c.y());
    b.quadTo(c.x() + s * 0.5, c.y() - s * 0.7, c.x() + s, c.y());
    p.save();
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(withAlpha(QColor(0x8C, 0x6A, 0x2A), 0.55), 1.1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(b);
    p.restore();
}

// A round medallion with a steering wheel.
void emblem(QPainter &p, QPointF c, qreal r)
{
    p.save();
    p.setPen(Qt::NoPen);
    for (int i = 3; i >= 1; --i) {
        p.setBrush(withAlpha(QColor(0x6E, 0x52, 0x1E), 0.07));
        p.drawEllipse(c + QPointF(0, 2), r + i, r + i);
    }
    p.setPen(QPen(QColor(0x6E, 0x52, 0x1E), 1.5));
    p.setBrush(goldFill(c.y() - r, c.y() + r));
    p.drawEllipse(c, r, r);
    p.setPen(QPen(withAlpha(QColor(0x8C, 0x6A, 0x2A), 0.9), 1.0));
    p.setBrush(vgrad(c.y() - r, c.y() + r, QColor(0xFF, 0xFA, 0xEA), QColor(0xF0, 0xE0, 0xB6)));
    p.drawEllipse(c, r * 0.8, r * 0.8);
    steeringWheel(p, c, r * 0.64, QColor(0x6E, 0x52, 0x1E), QColor(0xB0, 0x8E, 0x48), QColor(0x4E, 0x39, 0x12), 1.0);
    p.restore();
}

struct BandScene {
    unsigned seed;
    qreal sunX;
    Road road;
    std::vector<QPointF> trees;   // x, size
    enum class Sign { None, Learner, Speed, Pointer } sign = Sign::None;
    qreal signX = 0;
    std::vector<QPointF> houses{};  // x, size
    std::vector<QPointF> birds{};
    bool emblem = false;   // a steering-wheel medallion at the left
};

QPainterPath hills(qreal w, qreal base, qreal amp, qreal period, qreal phase, qreal bottom)
{
    QPainterPath path;
    path.moveTo(0, bottom);
    for (qreal x = 0; x <= w; x += 4) {
        const qreal y = base - amp * (0.6 + 0.4 * std::sin(x / period + phase)) -
                        amp * 0.35 * std::sin(x / (period * 0.43) + phase * 1.7);
        path.lineTo(x, y);
    }
    path.lineTo(w, bottom);
    path.closeSubpath();
    return path;
}

// A brown direction plate on the signpost of the history screen.
void pointerPlate(QPainter &p, qreal x, qreal y, qreal w, bool right)
{
    QPainterPath plate;
    const qreal h = 9;
    if (right) {
        plate.moveTo(x, y);
        plate.lineTo(x + w - 5, y);
        plate.lineTo(x + w, y + h / 2);
        plate.lineTo(x + w - 5, y + h);
        plate.lineTo(x, y + h);
    } else {
        plate.moveTo(x + w, y);
        plate.lineTo(x + 5, y);
        plate.lineTo(x, y + h / 2);
        plate.lineTo(x + 5, y + h);
        plate.lineTo(x + w, y + h);
    }
    plate.closeSubpath();
    p.setPen(QPen(QColor(0x4E, 0x39, 0x12), 1.0));
    p.setBrush(vgrad(y, y + h, QColor(0x9C, 0x77, 0x35), QColor(0x74, 0x56, 0x20)));
    p.drawPath(plate);
    p.setPen(QPen(withAlpha(pal::cream, 0.8), 1.0));
    p.drawLine(QPointF(x + 6, y + h / 2), QPointF(x + w - 7, y + h / 2));
}

void band(QPainter &p, qreal w, const BandScene &s)
{
    p.save();
    p.setClipRect(QRectF(0, 0, w, kBand));
    // Sky with a low, soft sun.
    p.fillRect(QRectF(0, 0, w, kHorizon + 2), vgrad(0, kHorizon, QColor(0xE9, 0xD5, 0x9C), QColor(0xF8, 0xEE, 0xD2)));
    QRadialGradient sun(s.sunX, kHorizon - 8, 150);
    sun.setColorAt(0, withAlpha(QColor(0xFF, 0xFA, 0xE8), 0.95));
    sun.setColorAt(0.12, withAlpha(QColor(0xFF, 0xF6, 0xDC), 0.8));
    sun.setColorAt(1, withAlpha(QColor(0xFF, 0xF6, 0xDC), 0.0));
    p.fillRect(QRectF(0, 0, w, kHorizon + 2), sun);
    // Distant and near hills, then the fields.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xE2, 0xCE, 0x98));
    p.drawPath(hills(w, kHorizon + 1, 12, 70, s.seed * 0.7, kBand));
    p.setBrush(QColor(0xD8, 0xC0, 0x85));
    p.drawPath(hills(w, kHorizon + 3, 6, 48, s.seed * 1.3, kBand));
    p.setBrush(vgrad(kHorizon, kBand, QColor(0xDB, 0xC4, 0x8A), QColor(0xCF, 0xB4, 0x75)));
    p.drawRect(QRectF(0, kHorizon + 2, w, kBand - kHorizon));
    // Furrows of the fields, converging towards the vanishing point.
    p.setPen(QPen(withAlpha(QColor(0xB8, 0x9A, 0x58), 0.28), 1.0));
    for (int i = -30; i <= 30; ++i) {
        const qreal bx = s.road.vanishX + i * 42.0;
        p.drawLine(QPointF(s.road.vanishX + i * 6.0, kHorizon + 4), QPointF(bx * 1.0, kBand + 40));
    }
    p.setPen(Qt::NoPen);
    drawRoad(p, s.road);
    for (const QPointF &h : s.houses)
        house(p, h.x(), kHorizon + 3 + h.y() * 0.5, h.y());
    for (const QPointF &t : s.trees)
        tree(p, t.x(), kHorizon + 2 + t.y() * 0.9, t.y());
    for (const QPointF &b : s.birds)
        bird(p, b, 3.2);
    switch (s.sign) {
    case BandScene::Sign::Learner:
        post(p, s.signX, 40, 94, 3);
        triangleSign(p, QPointF(s.signX, 33), 36, true);
        break;
    case BandScene::Sign::Speed:
        post(p, s.signX, 40, 94, 3);
        roundSign(p, QPointF(s.signX, 32), 15);
        break;
    case BandScene::Sign::Pointer:
        post(p, s.signX, 24, 94, 3);
        pointerPlate(p, s.signX - 2, 28, 44, true);
        pointerPlate(p, s.signX - 40, 42, 42, false);
        pointerPlate(p, s.signX - 2, 56, 36, true);
        p.setPen(QPen(QColor(0x4E, 0x39, 0x12), 1.0));
        p.setBrush(goldFill(20, 26));
        p.drawRoundedRect(QRectF(s.signX - 3.5, 21.5, 7, 4), 1.5, 1.5);
        break;
    case BandScene::Sign::None:
        break;
    }
    if (s.emblem)
        emblem(p, QPointF(62, 50), 36);
    p.restore();

    // The edge of the band.
    p.fillRect(QRectF(0, kBand, w, 8), vgrad(kBand, kBand + 8, withAlpha(QColor(0x8C, 0x6A, 0x2A), 0.22),
                                               withAlpha(QColor(0x8C, 0x6A, 0x2A), 0.0)));
    p.fillRect(QRectF(0, kBand - 3, w, 3), vgrad(kBand - 3, kBand, QColor(0xA5, 0x84, 0x40), QColor(0x7E, 0x5E, 0x22)));
    p.fillRect(QRectF(0, kBand - 4, w, 1), withAlpha(QColor(0xF6, 0xE6, 0xB8), 0.7));
}

// ---------------------------------------------------------------- quiet zones and footer

void panel(QPainter &p, const QRectF &r, qreal radius = 10)
{
    p.save();
    p.setPen(Qt::NoPen);
    for (int i = 4; i >= 1; --i) {
        p.setBrush(withAlpha(QColor(0x8C, 0x6A, 0x2A), 0.025));
        p.drawRoundedRect(r.adjusted(-i, -i + 2, i, i + 2), radius + i, radius + i);
    }
    p.setBrush(vgrad(r.top(), r.bottom(), withAlpha(QColor(0xFE, 0xF9, 0xEA), 0.78),
                     withAlpha(QColor(0xFB, 0xF3, 0xDC), 0.72)));
    p.setPen(QPen(withAlpha(QColor(0xC4, 0xA8, 0x66), 0.75), 1.0));
    p.drawRoundedRect(r, radius, radius);
    p.setPen(QPen(withAlpha(Qt::white, 0.6), 1.0));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r.adjusted(1, 1, -1, -1), radius - 1, radius - 1);
    p.restore();
}

// A plaque under a window title: cream, framed, with small ornaments at the ends.
void plaque(QPainter &p, const QRectF &r)
{
    p.save();
    const qreal radius = r.height() / 2;
    p.setPen(Qt::NoPen);
    for (int i = 3; i >= 1; --i) {
        p.setBrush(withAlpha(QColor(0x8C, 0x6A, 0x2A), 0.05));
        p.drawRoundedRect(r.adjusted(-i, -i + 2, i, i + 2), radius + i, radius + i);
    }
    p.setBrush(vgrad(r.top(), r.bottom(), QColor(0xFE, 0xF8, 0xE6), QColor(0xF3, 0xE4, 0xBC)));
    p.setPen(QPen(QColor(0x9C, 0x7A, 0x38), 1.5));
    p.drawRoundedRect(r, radius, radius);
    p.setPen(QPen(withAlpha(QColor(0xC4, 0xA8, 0x66), 0.9), 1.0));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r.adjusted(3, 3, -3, -3), radius - 3, radius - 3);
    // Diamonds at both ends, outside the text.
    for (qreal x : {r.left() + radius * 0.75, r.right() - radius * 0.75}) {
        QPainterPath d;
        const qreal cy = r.center().y();
        d.moveTo(x, cy - 4);
        d.lineTo(x + 4, cy);
        d.lineTo(x, cy + 4);
        d.lineTo(x - 4, cy);
        d.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xB0, 0x8E, 0x48));
        p.drawPath(d);
    }
    p.restore();
}

// A small learner car, seen from the side, with the triangle on its roof.
void car(QPainter &p, qreal x, qreal groundY, qreal s)
{
    p.save();
    p.translate(x, groundY);
    p.scale(s, s);
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(QColor(0x3E, 0x2C, 0x0C), 0.25));
    p.drawEllipse(QPointF(50, 0), 52, 3.5);
    QPainterPath body;
    body.moveTo(2, -8);
    body.cubicTo(1, -16, 4, -19, 14, -20);
    body.lineTo(28, -21);
    body.cubicTo(34, -30, 40, -33, 50, -33);
    body.lineTo(66, -33);
    body.cubicTo(74, -33, 80, -27, 86, -21);
    body.lineTo(94, -20);
    body.cubicTo(99, -19, 101, -15, 100, -8);
    body.lineTo(98, -5);
    body.lineTo(4, -5);
    body.closeSubpath();
    p.setPen(QPen(QColor(0x4E, 0x39, 0x12), 1.2));
    p.setBrush(vgrad(-33, -5, QColor(0xF2, 0xDE, 0xA6), QColor(0xC0, 0x9C, 0x52)));
    p.drawPath(body);
    // Windows.
    QPainterPath glass;
    glass.moveTo(32, -21.5);
    glass.cubicTo(36, -28, 41, -30.5, 50, -30.5);
    glass.lineTo(56, -30.5);
    glass.lineTo(56, -21.5);
    glass.closeSubpath();
    glass.moveTo(59, -30.5);
    glass.lineTo(66, -30.5);
    glass.cubicTo(72, -30.5, 77, -26, 81, -21.5);
    glass.lineTo(59, -21.5);
    glass.closeSubpath();
    p.setPen(QPen(QColor(0x4E, 0x39, 0x12), 1.0));
    p.setBrush(vgrad(-31, -21, QColor(0xFB, 0xF3, 0xDC), QColor(0xD8, 0xC2, 0x8A)));
    p.drawPath(glass);
    // Door line, handle, lights.
    p.drawLine(QPointF(57.5, -21), QPointF(57.5, -7));
    p.drawLine(QPointF(48, -17), QPointF(52, -17));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xFF, 0xF4, 0xCF));
    p.drawRoundedRect(QRectF(94, -17, 5, 3), 1, 1);
    p.setBrush(QColor(0xD0, 0x52, 0x3E));
    p.drawRoundedRect(QRectF(2.5, -17, 3, 3), 1, 1);
    // Wheels.
    for (qreal wx : {22.0, 80.0}) {
        p.setPen(QPen(QColor(0x3E, 0x2C, 0x0C), 1.0));
        p.setBrush(QColor(0x4E, 0x39, 0x12));
        p.drawEllipse(QPointF(wx, -5), 8, 8);
        p.setBrush(goldFill(-9, -1));
        p.drawEllipse(QPointF(wx, -5), 3.8, 3.8);
    }
    p.restore();
    // The learner triangle on the roof, drawn unscaled so that it stays crisp.
    post(p, x + 57 * s, groundY - 38 * s, groundY - 33 * s, 2);
    triangleSign(p, QPointF(x + 57 * s, groundY - 42.5 * s), 14 * s, true);
}

void footer(QPainter &p, qreal w, qreal h, qreal top)
{
    p.save();
    const qreal roadTop = h - 30;
    p.setPen(Qt::NoPen);
    p.setBrush(vgrad(top, roadTop, withAlpha(QColor(0xE8, 0xD4, 0x9E), 0.55), withAlpha(QColor(0xDA, 0xC2, 0x86), 0.85)));
    p.drawRect(QRectF(0, top, w, roadTop - top));
    p.fillRect(QRectF(0, top, w, 1), withAlpha(QColor(0xB8, 0x98, 0x55), 0.7));
    p.fillRect(QRectF(0, top + 1, w, 1), withAlpha(Qt::white, 0.45));
    // Road with a kerb, edge line and a dashed lane line.
    p.fillRect(QRectF(0, roadTop, w, 4), vgrad(roadTop, roadTop + 4, QColor(0xC9, 0xAF, 0x72), QColor(0xA2, 0x85, 0x4A)));
    p.fillRect(QRectF(0, roadTop + 4, w, h - roadTop - 4),
               vgrad(roadTop + 4, h, QColor(0x9E, 0x84, 0x52), QColor(0x86, 0x6C, 0x3C)));
    p.fillRect(QRectF(0, roadTop + 6, w, 1.5), withAlpha(QColor(0xF4, 0xE6, 0xC0), 0.8));
    const qreal laneY = roadTop + 21;
    for (qreal x = -10; x < w; x += 46)
        p.fillRect(QRectF(x, laneY, 26, 2.5), withAlpha(QColor(0xF7, 0xEC, 0xCC), 0.9));
    p.restore();
}

void titleLettering(QPainter &p)
{
    QFont serif(QStringLiteral("DejaVu Serif"));
    serif.setBold(true);
    serif.setPixelSize(38);
    QPainterPath title;
    title.addText(34, 52, serif, QStringLiteral("Автошкола Маво"));
    QFont sans(QStringLiteral("DejaVu Sans"));
    sans.setBold(true);
    sans.setPixelSize(15);
    sans.setLetterSpacing(QFont::AbsoluteSpacing, 4.0);
    QPainterPath sub;
    sub.addText(38, 80, sans, QStringLiteral("ЭКЗАМЕН  ПДД"));

    p.save();
    // A soft light patch behind the lettering keeps it clear of the landscape.
    const QRectF tb = title.boundingRect().united(sub.boundingRect());
    QRadialGradient glow(QPointF(0, 0), 1.0);
    glow.setColorAt(0, withAlpha(QColor(0xFF, 0xF8, 0xE4), 0.8));
    glow.setColorAt(0.6, withAlpha(QColor(0xFF, 0xF8, 0xE4), 0.45));
    glow.setColorAt(1, withAlpha(QColor(0xFF, 0xF8, 0xE4), 0.0));
    p.setPen(Qt::NoPen);
    p.save();
    p.translate(tb.center());
    p.scale(tb.width() * 0.62, tb.height() * 0.95);
    p.setBrush(glow);
    p.drawEllipse(QPointF(0, 0), 1.0, 1.0);
    p.restore();
    for (const QPainterPath *path : {&title, &sub}) {
        p.setBrush(withAlpha(QColor(0x5A, 0x40, 0x12), 0.18));
        p.drawPath(path->translated(1.5, 2.0));
        p.setPen(QPen(withAlpha(QColor(0xFF, 0xF8, 0xE4), 0.95), 4.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(*path);
        p.setPen(Qt::NoPen);
    }
    const QRectF r = title.boundingRect();
    p.setBrush(vgrad(r.top(), r.bottom(), QColor(0x8C, 0x6A, 0x2A), QColor(0x46, 0x34, 0x13)));
    p.drawPath(title);
    p.setBrush(QColor(0x8C, 0x6A, 0x2A));
    p.drawPath(sub);
    p.restore();
}

// The brown plate under the web link of the start screen: white text reads on it.
void linkPlate(QPainter &p, const QRectF &r)
{
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(QColor(0x46, 0x34, 0x13), 0.18));
    p.drawRoundedRect(r.translated(1, 2), 5, 5);
    p.setPen(QPen(QColor(0x3E, 0x2C, 0x0C), 1.0));
    p.setBrush(vgrad(r.top(), r.bottom(), QColor(0x8A, 0x66, 0x28), QColor(0x63, 0x48, 0x17)));
    p.drawRoundedRect(r, 5, 5);
    p.setPen(QPen(withAlpha(pal::cream, 0.75), 1.0));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r.adjusted(2, 2, -2, -2), 3.5, 3.5);
    p.restore();
}

void grainOver(QImage &img, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> d(-1, 1);
    for (int y = 0; y < img.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const int n = d(gen);
            const QRgb c = line[x];
            line[x] = qRgb(std::clamp(qRed(c) + n, 0, 255), std::clamp(qGreen(c) + n, 0, 255),
                           std::clamp(qBlue(c) + n, 0, 255));
        }
    }
}

QPainter *begin(QImage &img, QPainter &p)
{
    p.begin(&img);
    p.setRenderHint(QPainter::Antialiasing);
    return &p;
}

// ---------------------------------------------------------------- the four screens

void startScreen(QImage &img)
{
    paper(img, 11);
    QPainter p;
    begin(img, p);
    BandScene s{11, 520, {655, 230, 560, -70}, {{455, 16}, {486, 11}, {720, 20}, {780, 14}, {610, 9}}};
    s.sign = BandScene::Sign::Learner;
    s.signX = 780 - 16;
    s.houses = {{595, 12}, {612, 9}};
    s.birds = {{470, 22}, {482, 18}};
    band(p, 800, s);
    titleLettering(p);
    panel(p, QRectF(26, 136, 748, 330), 12);
    linkPlate(p, QRectF(569, 421, 152, 26));
    footer(p, 800, 600, 496);
    car(p, 40, 585, 1.0);
    p.end();
    grainOver(img, 12);
}

void selectScreen(QImage &img)
{
    paper(img, 21);
    QPainter p;
    begin(img, p);
    BandScene s{21, 300, {250, 240, 400, 60}, {{140, 14}, {168, 10}, {500, 15}, {535, 10}, {770, 17}}};
    s.sign = BandScene::Sign::Speed;
    s.signX = 640;
    s.houses = {{700, 16}, {722, 12}, {445, 10}};
    s.emblem = true;
    s.birds = {{540, 20}, {553, 25}, {566, 19}};
    band(p, 800, s);
    panel(p, QRectF(10, 132, 298, 304), 10);
    panel(p, QRectF(372, 132, 420, 304), 10);
    footer(p, 800, 600, 496);
    car(p, 60, 585, 1.0);
    p.end();
    grainOver(img, 22);
}

void testingScreen(QImage &img)
{
    paper(img, 31);
    QPainter p;
    begin(img, p);
    BandScene s{31, 700, {640, 260, 760, -40}, {{880, 18}, {930, 12}, {480, 14}, {520, 10}, {980, 9}}};
    s.sign = BandScene::Sign::Speed;
    s.signX = 820;
    s.emblem = true;
    s.houses = {{300, 14}, {322, 10}};
    s.birds = {{590, 18}, {604, 23}};
    band(p, 1000, s);
    plaque(p, QRectF(364, 106, 280, 41));
    panel(p, QRectF(36, 150, 956, 62), 10);
    footer(p, 1000, 700, 598);
    car(p, 120, 685, 1.0);
    p.end();
    grainOver(img, 32);
}

void historyScreen(QImage &img)
{
    paper(img, 41);
    QPainter p;
    begin(img, p);
    BandScene s{41, 380, {280, 250, 480, 90}, {{150, 15}, {180, 11}, {620, 15}, {960, 18}, {660, 10}}};
    s.sign = BandScene::Sign::Pointer;
    s.signX = 820;
    s.houses = {{560, 13}, {578, 10}, {900, 15}};
    s.emblem = true;
    s.birds = {{260, 20}, {274, 15}, {288, 22}};
    band(p, 1000, s);
    plaque(p, QRectF(352, 106, 297, 41));
    panel(p, QRectF(3, 152, 484, 372), 10);
    panel(p, QRectF(513, 152, 484, 372), 10);
    footer(p, 1000, 700, 598);
    car(p, 200, 685, 1.0);
    p.end();
    grainOver(img, 42);
}

}  // namespace

std::vector<Backdrop> backdrops()
{
    return {
        {QStringLiteral("start_bg"), {800, 600}, startScreen},
        {QStringLiteral("select_bg"), {800, 600}, selectScreen},
        {QStringLiteral("testing_bg"), {1000, 700}, testingScreen},
        {QStringLiteral("history_bg"), {1000, 700}, historyScreen},
    };
}

}  // namespace skinart

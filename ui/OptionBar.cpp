#include "ui/OptionBar.h"

#include "ui/Widgets.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <algorithm>

namespace Controls {

namespace {
// The bar picture's own height: a bar of one line.
constexpr int kPictureHeight = 30;

QColor WithAlpha(QColor c, qreal alpha)
{
    c.setAlphaF(float(alpha));
    return c;
}

QPen OutlinePen(qreal width, const QColor &c)
{
    QPen pen(c, width);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    return pen;
}

// The bar, h high: a rounded end of the picture's radius at each corner (for one line the two
// halves of a round end), a dark golden body lit from above, and the badge with its chevron
// in the middle of the left end.
void PaintBar(QPainter &p, qreal h)
{
    const qreal w = OptionBarWidth - 8, r = kPictureHeight / 2.0, d = 2 * r - 1;
    QPainterPath bar;
    bar.moveTo(r, 0.5);
    bar.lineTo(w - r, 0.5);
    bar.arcTo(QRectF(w - 2 * r + 0.5, 0.5, d, d), 90, -90);
    bar.lineTo(w - 0.5, h - r);
    bar.arcTo(QRectF(w - 2 * r + 0.5, h - 2 * r + 0.5, d, d), 0, -90);
    bar.lineTo(r, h - 0.5);
    bar.arcTo(QRectF(0.5, h - 2 * r + 0.5, d, d), 270, -90);
    bar.lineTo(0.5, r);
    bar.arcTo(QRectF(0.5, 0.5, d, d), 180, -90);
    bar.closeSubpath();
    QLinearGradient across(0, 0, w, 0);
    across.setColorAt(0.0, QColor(0x7A, 0x5A, 0x20));
    across.setColorAt(0.5, QColor(0x8C, 0x6A, 0x2A));
    across.setColorAt(1.0, QColor(0x9A, 0x78, 0x36));
    p.setPen(Qt::NoPen);
    p.setBrush(across);
    p.drawPath(bar);
    // Rounded relief: light from above, shade below.
    QLinearGradient relief(0, 0, 0, h);
    relief.setColorAt(0.0, WithAlpha(QColor(0xFF, 0xEB, 0xB8), 0.30));
    relief.setColorAt(0.45, WithAlpha(QColor(0xFF, 0xEB, 0xB8), 0.04));
    relief.setColorAt(0.55, WithAlpha(Qt::black, 0.0));
    relief.setColorAt(1.0, WithAlpha(Qt::black, 0.16));
    p.setBrush(relief);
    p.drawPath(bar);
    p.setPen(QPen(WithAlpha(QColor(0xFF, 0xEE, 0xC2), 0.45), 1.0));
    p.drawLine(QPointF(r, 1.5), QPointF(w - r, 1.5));
    p.setPen(QPen(QColor(0x4E, 0x39, 0x12), 1.0));
    p.setBrush(Qt::NoBrush);
    p.drawPath(bar);
    // The badge.
    const QPointF c(15, h / 2);
    QLinearGradient gold(0, c.y() - 11, 0, c.y() + 11);
    gold.setColorAt(0.0, QColor(0xFB, 0xEE, 0xC4));
    gold.setColorAt(0.45, QColor(0xE6, 0xCE, 0x8C));
    gold.setColorAt(1.0, QColor(0xBF, 0x9F, 0x57));
    p.setPen(OutlinePen(1.0, QColor(0x4E, 0x39, 0x12)));
    p.setBrush(gold);
    p.drawEllipse(c, 10.5, 10.5);
    p.setPen(QPen(WithAlpha(Qt::white, 0.6), 1.0));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, 9.0, 9.0);
    QPainterPath chevron;
    chevron.moveTo(c.x() - 2.5, c.y() - 5.0);
    chevron.lineTo(c.x() + 2.5, c.y());
    chevron.lineTo(c.x() - 2.5, c.y() + 5.0);
    p.setPen(OutlinePen(2.2, QColor(0x46, 0x34, 0x13)));
    p.drawPath(chevron);
}
} // namespace

QImage DrawOptionBar(int height, qreal scale)
{
    const int h = std::max(height, kPictureHeight);
    QImage image(qCeil(OptionBarWidth * scale), qCeil(h * scale), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.scale(scale, scale);
    PaintBar(p, h);
    p.end();
    image.setDevicePixelRatio(scale);
    return image;
}

QPixmap OptionBar(int height, qreal devicePixelRatio)
{
    if (height <= kPictureHeight)
        return ResourcePixmap(QStringLiteral(":/pictures/option_bar.png"));
    return QPixmap::fromImage(DrawOptionBar(height, devicePixelRatio));
}

} // namespace Controls

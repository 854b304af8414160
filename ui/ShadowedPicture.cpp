#include "ui/ShadowedPicture.h"

#include "ui/Widgets.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QStyle>

// Qt's blur, the one its drop-shadow filter uses (exported by Qt Widgets for its own modules).
Q_DECL_IMPORT void qt_blurImage(QPainter *p, QImage &blurImage, qreal radius, bool quality, bool alphaOnly,
                                int transposed = 0);

namespace Controls {

namespace {

class TTextInPicture : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent *) override {}
};

// The label's drawing of its text, as QLabel does it for plain text in its whole rectangle.
int TextFlags(const TShadowedText &text)
{
    return int(text.Alignment) | Qt::TextExpandTabs | Qt::TextForceLeftToRight;
}

// What a drop-shadow effect of blur radius r and offset (1, 1) draws for a label at geometry:
// the label rendered alone into a transparent picture of the effect's bounds, its shadow
// blurred from that, then the shadow and the label at the bounds' corner.
void DrawShadowed(QImage &onto, const TShadowedText &text)
{
    const QPointF offset(1, 1);
    const qreal r = text.Blur;
    const QRectF source(text.Geometry);
    const QRect bounds = source.united(source.translated(offset).adjusted(-r, -r, r, r)).toAlignedRect();

    QImage label(bounds.size(), QImage::Format_ARGB32_Premultiplied);
    label.fill(Qt::transparent);
    {
        QPainter p(&label);
        p.setFont(text.Font);
        p.setPen(QPen(QBrush(text.Color), 1));
        p.drawText(QRect(text.Geometry.topLeft() - bounds.topLeft(), text.Geometry.size()), TextFlags(text),
                   text.Text);
    }

    QImage shadow(label.size(), QImage::Format_ARGB32_Premultiplied);
    shadow.fill(0);
    {
        QPainter p(&shadow);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(offset, label);
    }
    QImage blurred(shadow.size(), QImage::Format_ARGB32_Premultiplied);
    blurred.fill(0);
    {
        QPainter p(&blurred);
        qt_blurImage(&p, shadow, r, false, true);
    }
    {
        QPainter p(&blurred);
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(blurred.rect(), text.Shadow);
    }
    QPainter p(&onto);
    p.drawImage(QPointF(bounds.topLeft()), blurred);
    p.drawImage(QPointF(bounds.topLeft()), label, QRectF());
}

} // namespace

bool CanDrawIntoPicture()
{
    return qFuzzyCompare(qApp->devicePixelRatio(), 1.0);
}

std::future<QImage> DrawIntoPicture(const QString &path, const std::vector<TShadowedText> &texts)
{
    return std::async(std::launch::async, [picture = TakeResourceImage(path), texts]() mutable {
        QImage image = picture.get();
        if (image.format() != QImage::Format_RGB32)
            image.convertTo(QImage::Format_RGB32);
        for (const TShadowedText &text : texts)
            DrawShadowed(image, text);
        return image;
    });
}

namespace {
QLabel *Shaped(QLabel *label, const TShadowedText &text)
{
    Label(label, text.Name, text.Geometry, text.Text, text.Font, text.Color);
    label->setAlignment(text.Alignment);
    return label;
}
} // namespace

QLabel *TextInPicture(QWidget *parent, const TShadowedText &text)
{
    return Shaped(new TTextInPicture(parent), text);
}

QLabel *ShadowLabel(QWidget *parent, const TShadowedText &text)
{
    QLabel *label = ShadowLabel(parent, text.Name, text.Geometry, text.Text, text.Font, text.Color, text.Shadow, text.Blur);
    label->setAlignment(text.Alignment);
    return label;
}

} // namespace Controls

/*
 * Makes the controls the screens are built from, reads their pictures, and gives the secondary
 * windows their common closing and Enter key behaviour. A picture read ahead travels as a QImage,
 * which a worker thread may decode, and becomes a QPixmap on the GUI thread. PreloadResource files
 * the running read in a map by path; TakeResourceImage or ResourcePixmap takes it out, so one read
 * serves one caller. TScreen reports a confirmed end by closeRequested and leaves the ending
 * itself to the receiver.
 */
#include "ui/Widgets.h"

#include "core/Boxes.h"
#include "core/FileRead.h"
#include "ui/Skin.h"

#include <QBuffer>
#include <QCloseEvent>
#include <QFontMetrics>
#include <algorithm>
#include <QKeyEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QGraphicsDropShadowEffect>
#include <QApplication>
#include <QGuiApplication>
#include <QImageReader>
#include <QScreen>

#include <future>
#include <map>

namespace Controls {

QLabel *Label(QWidget *parent, const char *name, const QRect &geometry, const QString &text,
              const QFont &font, const QColor &color)
{
    return Label(new QLabel(parent), name, geometry, text, font, color);
}

QLabel *Label(QLabel *label, const char *name, const QRect &geometry, const QString &text, const QFont &font,
              const QColor &color)
{
    label->setText(text);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(geometry);
    label->setFont(font);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
    // The colour holds while the label is enabled; a disabled label greys like the rest.
    label->setStyleSheet(Skin::LabelStyle(color));
    return label;
}

QLabel *ShadowLabel(QWidget *parent, const char *name, const QRect &geometry, const QString &text,
                    const QFont &font, const QColor &color, const QColor &shadow, qreal blur)
{
    QLabel *label = Label(parent, name, geometry, text, font, color);
    auto *effect = new QGraphicsDropShadowEffect(label);
    effect->setColor(shadow);
    effect->setBlurRadius(blur);
    effect->setOffset(1, 1);
    label->setGraphicsEffect(effect);
    return label;
}

// Say maxWidth is 200 and the text takes 230 px at size 13, 212 at 12 and 196 at 11: the loop
// stops at 11 and the label becomes min(200, 196 + 2) = 198 wide. At minPixelSize it stops even if
// the text is still too wide. The font must be sized in pixels: in points pixelSize() is -1 and
// the loop does not start.
void FitToWidth(QLabel *label, int maxWidth, int minPixelSize)
{
    QFont font = label->font();
    int px = font.pixelSize();
    while (px > minPixelSize && QFontMetrics(font).horizontalAdvance(label->text()) > maxWidth) {
        font.setPixelSize(--px);
    }
    label->setFont(font);
    label->resize(std::min(maxWidth, QFontMetrics(font).horizontalAdvance(label->text()) + 2), label->height());
}

QString ElideKeepingSuffix(const QString &text, const QString &suffix, const QFontMetrics &metrics, int width)
{
    const QString whole = text + suffix;
    if (metrics.horizontalAdvance(whole) <= width)
        return whole;
    // With width 100, a suffix of 30 and a text of 120, 70 px are left for the text and its
    // ellipsis. A suffix of 110 leaves -10, and the suffix is returned alone.
    const int room = width - metrics.horizontalAdvance(suffix);
    return (room > 0 ? metrics.elidedText(text, Qt::ElideRight, room) : QString()) + suffix;
}

void CentreOnScreen(QWidget &window)
{
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame = window.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window.move(frame.topLeft());
    }
}

QImage LoadImage(const QString &path)
{
    // Read whole and capped first: a FIFO or a device named like a picture must not block.
    TFileRead file = ReadRegularFile(path, MaxPictureFileBytes);
    if (file.Status != TReadStatus::Ok)
        return QImage();
    // The buffer works on file.Bytes itself, not on a copy, so file has to outlive the reader.
    QBuffer buffer(&file.Bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    return reader.read();
}

QPixmap LoadPixmap(const QString &path)
{
    const QImage image = LoadImage(path);
    return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}

namespace {
QImage ReadResourceImage(const QString &path)
{
    // Whatever lacks a .png suffix is read as JPEG. With detection off, content that does not
    // match the suffix gives a null image.
    const bool png = path.endsWith(QLatin1String(".png"), Qt::CaseInsensitive);
    QImageReader reader(path, png ? QByteArrayLiteral("png") : QByteArrayLiteral("jpeg"));
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

// The pictures being read ahead, by path. Only the GUI thread uses it.
std::map<QString, std::future<QImage>> &Preloads()
{
    static std::map<QString, std::future<QImage>> preloads;
    return preloads;
}

} // namespace

void PreloadResource(const QString &path)
{
    // The read starts before emplace looks for the path. If an entry is there already, it stays,
    // and the new future is dropped, which waits for its read to end.
    Preloads().emplace(path, std::async(std::launch::async, ReadResourceImage, path));
}

std::future<QImage> TakeResourceImage(const QString &path)
{
    auto &preloads = Preloads();
    if (const auto it = preloads.find(path); it != preloads.end()) {
        // Moved out before the erase: destroying a future that still holds a std::async read would
        // wait for it here.
        std::future<QImage> image = std::move(it->second);
        preloads.erase(it);
        return image;
    }
    return std::async(std::launch::async, ReadResourceImage, path);
}

QPixmap ResourcePixmap(const QString &path)
{
    auto &preloads = Preloads();
    if (const auto it = preloads.find(path); it != preloads.end()) {
        // Waits for whatever is left of the read. The entry is then removed, so a later call for
        // the same path reads the picture anew.
        QImage image = it->second.get();
        preloads.erase(it);
        return QPixmap::fromImage(std::move(image));
    }
    return QPixmap::fromImage(ReadResourceImage(path));
}

QIcon ResourceIcon(const QString &path)
{
    if (qApp->devicePixelRatio() > 1.0)
        return QIcon(path);
    QIcon icon;
    icon.addPixmap(ResourcePixmap(path));
    return icon;
}

namespace {
// A picture of the skin as a label shows it. With the windows made larger (125, 150 %) it is
// drawn from its @2x variant into the screen's own pixels: the picture of 100 % would be
// stretched, and blurred.
QPixmap LabelPixmap(const QString &path)
{
    if (const qreal ratio = qApp->devicePixelRatio(); ratio > 1.0) {
        // The reader gives the size of the 100 % picture. At ratio 1.5 one of 200 x 100 is asked
        // for as 300 x 150 pixels and still takes up 200 x 100 in the layout.
        const QPixmap sharp = QIcon(path).pixmap(QImageReader(path).size(), ratio);
        if (!sharp.isNull())
            return sharp;
    }
    return ResourcePixmap(path);
}
} // namespace

QLabel *Picture(QWidget *parent, const char *name, const QRect &geometry, const QString &path,
                const QString &accessibleName)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(geometry);
    label->setAttribute(Qt::WA_TranslucentBackground);
    label->setProperty("picture", true); // no ground of its own: see the skin
    if (!path.isEmpty())
        label->setPixmap(LabelPixmap(path));
    if (!accessibleName.isEmpty())
        label->setAccessibleName(accessibleName);
    return label;
}

namespace {
// A picture of its own size with no transparency: it hides everything under it.
class TBackground : public QLabel {
public:
    TBackground(QWidget *parent, const QRect &geometry) : QLabel(parent)
    {
        setObjectName(QStringLiteral("bgImage"));
        setGeometry(geometry);
        // Qt no longer clears the area before painting, so paintEvent has to cover all of it: the
        // picture must be as large as geometry and have no alpha.
        setAttribute(Qt::WA_OpaquePaintEvent);
        setProperty("picture", true); // no ground of its own: see the skin
        setFocusPolicy(Qt::NoFocus);
    }
    QPixmap Picture;
    std::future<QImage> Pending;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        // Blocks the GUI thread until the picture is there. get() leaves Pending invalid, so later
        // paints go straight to Picture.
        if (Pending.valid())
            Picture = QPixmap::fromImage(Pending.get());
        // Rectangle by rectangle: a plain copy of each, where a clip of many rectangles would
        // make the painter go through the whole picture line by line.
        QPainter painter(this);
        // The source rectangle counts in the picture's own pixels: at ratio 2 the area of 30 x 40
        // at (10, 20) is taken from (20, 40) with 60 x 80.
        const qreal scale = Picture.devicePixelRatio();
        for (const QRect &rect : event->region())
            painter.drawPixmap(rect, Picture, QRectF(QPointF(rect.topLeft()) * scale, QSizeF(rect.size()) * scale));
    }
};
} // namespace

QLabel *Background(QWidget *parent, const QRect &geometry, const QString &path)
{
    const QPixmap picture = ResourcePixmap(path);
    // Such a picture would not match or fully cover the area of a TBackground, so an ordinary
    // label shows it. The empty path makes Picture leave the pixmap to this method.
    if (picture.deviceIndependentSize() != QSizeF(geometry.size()) || picture.hasAlphaChannel()) {
        QLabel *label = Picture(parent, "bgImage", geometry, QString());
        label->setPixmap(picture);
        return label;
    }
    auto *label = new TBackground(parent, geometry);
    label->Picture = picture;
    label->setPixmap(picture);
    return label;
}

QLabel *Background(QWidget *parent, const QRect &geometry, std::future<QImage> picture)
{
    auto *label = new TBackground(parent, geometry);
    label->Pending = std::move(picture);
    return label;
}

// Auto-default matters on a TScreen, which is no QDialog: without it a focused button that is not
// the default passes Enter on, and the screen presses its default button instead.
QPushButton *PictureButton(QWidget *parent, const char *name, const QRect &geometry, const QString &text,
                           const QString &iconPath, int iconSize)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(geometry);
    button->setFont(Skin::Font(13, true));
    button->setCursor(Qt::PointingHandCursor);
    button->setIcon(ResourceIcon(iconPath));
    button->setIconSize(QSize(iconSize, iconSize));
    // Enter presses the focused button.
    button->setAutoDefault(true);
    return button;
}

} // namespace Controls

// A dialog-type window: window managers give it a title bar with the close box only, no
// minimise or maximise buttons.
TScreen::TScreen(IBoxes &boxes, const QString &caption, const QSize &clientSize, QWidget *mainWindow)
    : QWidget(mainWindow, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                              | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_boxes(boxes)
{
    setWindowTitle(caption);
    setFixedSize(clientSize);
    setFont(Skin::Font(11));
    setAutoFillBackground(true);
}

bool TScreen::FormCloseQuery()
{
    return m_boxes.ConfirmExit();
}

void TScreen::FormClose()
{
    emit closeRequested();
}

// Asks through the boxes directly, so an override of FormCloseQuery has no say here. The window
// itself is not closed by this.
void TScreen::ExitOnConfirm()
{
    if (m_boxes.ConfirmExit())
        emit closeRequested();
}

void TScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, as when a minimised window is restored;
    // FormShow is for shows the program asked for.
    if (event->spontaneous())
        return;
    Guarded(m_boxes, [this] { FormShow(); });
}

void TScreen::closeEvent(QCloseEvent *event)
{
    if (m_ending) {
        event->accept();
        return;
    }
    // Starts as false, so the window closes only if FormCloseQuery returned true.
    bool allow = false;
    Guarded(m_boxes, [&] { allow = FormCloseQuery(); });
    if (!allow) {
        event->ignore();
        return;
    }
    event->accept();
    Guarded(m_boxes, [this] { FormClose(); });
}

// The button is not owned and must not be deleted while it is set here; null switches the Enter
// handling off.
void TScreen::SetDefaultButton(QPushButton *button)
{
    m_defaultButton = button;
    if (button)
        button->setDefault(true);
}

void TScreen::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // The Enter of the number pad carries KeypadModifier, so that is masked out; Enter with Shift
    // or Ctrl still does not press the button.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (enter && mods == Qt::NoModifier && m_defaultButton && m_defaultButton->isEnabled()
        && m_defaultButton->isVisible()) {
        m_defaultButton->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

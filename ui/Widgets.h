#pragma once
// Building blocks of the screens: controls placed at fixed positions in the skin, and the
// base of the three secondary windows.

#include "core/Boxes.h"

#include <QFontMetrics>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <future>

// The screens that the learner moves between after the start screen.
enum class TScreenId { SelectMode, Testing, History };

namespace Controls {
// A label at a fixed place. Transparent, in the given font and colour.
QLabel *Label(QWidget *parent, const char *name, const QRect &geometry, const QString &text,
              const QFont &font, const QColor &color);
// The same for a label already made (of a class of its own).
QLabel *Label(QLabel *label, const char *name, const QRect &geometry, const QString &text, const QFont &font,
              const QColor &color);
// A label with a soft drop shadow (glow) of the given colour and blur radius.
QLabel *ShadowLabel(QWidget *parent, const char *name, const QRect &geometry, const QString &text,
                    const QFont &font, const QColor &color, const QColor &shadow, qreal blur);
// A picture from the resources (or a file), shown at its place.
QLabel *Picture(QWidget *parent, const char *name, const QRect &geometry, const QString &path,
                const QString &accessibleName = QString());
// The screen's background picture (bgImage), filling geometry. It is drawn straight from the
// pixmap and only where the window is repainted, and it is opaque: nothing under it is painted.
QLabel *Background(QWidget *parent, const QRect &geometry, const QString &path);
// The same for a picture still being made (of geometry's size, with no transparency): the
// first paint waits for it.
QLabel *Background(QWidget *parent, const QRect &geometry, std::future<QImage> picture);
// A button with a picture at its left, bold Tahoma 13 px and a hand cursor.
QPushButton *PictureButton(QWidget *parent, const char *name, const QRect &geometry, const QString &text,
                           const QString &iconPath, int iconSize);
// Widens a one-line label up to maxWidth for its text, and where even that is too narrow
// makes the font smaller (down to minPixelSize) so that nothing is cut.
void FitToWidth(QLabel *label, int maxWidth, int minPixelSize);
// Runs handler, guarded, each time sender emits signal (its arguments are not used).
template <typename Sender, typename Signal, typename Handler>
void OnSignal(Sender *sender, Signal signal, QObject *context, IBoxes &boxes, Handler handler)
{
    QObject::connect(sender, signal, context, [&boxes, handler] { Guarded(boxes, handler); });
}
// text + suffix when it fits into width pixels; otherwise text cut with an ellipsis so that it
// fits together with the whole suffix (which is then all that shows when even that is too wide).
QString ElideKeepingSuffix(const QString &text, const QString &suffix, const QFontMetrics &metrics, int width);
// Puts a window (frame included) in the middle of the primary screen.
void CentreOnScreen(QWidget &window);
// The largest picture file that is read (a question picture is a few dozen kilobytes).
inline constexpr qint64 MaxPictureFileBytes = qint64(32) * 1024 * 1024;
// Loads a picture, judged by its content; a missing, broken, oversized or irregular file (a
// FIFO, a device) gives a null pixmap.
QPixmap LoadPixmap(const QString &path);
// The same as an image, which any thread may read.
QImage LoadImage(const QString &path);
// A picture compiled into the program (":/pictures/…", PNG or JPEG by its suffix), read with
// its format named: guessing it would load every image format plugin of the system first.
QPixmap ResourcePixmap(const QString &path);
// Starts reading such a picture on another thread; the next ResourcePixmap(path) or
// TakeResourceImage(path) takes it from there. For a big picture that the first window needs,
// read while the rest is set up.
void PreloadResource(const QString &path);
// The picture read ahead for path, or else one now being read on another thread.
std::future<QImage> TakeResourceImage(const QString &path);
// The same as an icon. With a device pixel ratio above 1 the icon is made from the file, so
// that its "@2x" picture is found.
QIcon ResourceIcon(const QString &path);
} // namespace Controls

// A secondary window: fixed client size, only a close box, centred when shown. Closing it
// asks "Завершить программу?" and ends the program on "Да". A screen knows only the core objects
// it shows and the boxes; it tells what the learner asked for by its signals.
class TScreen : public QWidget {
    Q_OBJECT
public:
    TScreen(IBoxes &boxes, const QString &caption, const QSize &clientSize, QWidget *mainWindow);

    // The button that Enter presses when the focused control does not take the key itself.
    void SetDefaultButton(QPushButton *button);
    // The program is ending: closing the window asks nothing any more.
    void PrepareForEnd() { m_ending = true; }

signals:
    // The learner asked for another screen.
    void moveRequested(TScreenId to);
    // The learner confirmed that the program ends.
    void closeRequested();

protected:
    // Show handler, run every time the screen is shown.
    virtual void FormShow() {}
    // Close query: true lets the window close.
    virtual bool FormCloseQuery();
    // The window has closed.
    virtual void FormClose();

    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

    // "Выход": asks "Завершить программу?" and, on "Да", asks for the end of the program.
    void ExitOnConfirm();

    IBoxes &m_boxes;
    QPushButton *m_defaultButton = nullptr;

private:
    bool m_ending = false;
};

#pragma once
// A question's picture at its own size, up to what the screen has room for, in a window of its
// own that Escape closes. It does not stop anything: a countdown keeps running.

#include <QDialog>
#include <QPixmap>

class QLabel;

class TPictureWindow : public QDialog {
    Q_OBJECT
public:
    explicit TPictureWindow(QWidget *parent);

    // Shows picture, scaled down to room when it is larger, and brings the window to the front.
    void ShowPicture(const QPixmap &picture, const QSize &room);
    // The picture as the window shows it in room.
    static QPixmap Fitted(const QPixmap &picture, const QSize &room);

private:
    QLabel *m_picture;
};

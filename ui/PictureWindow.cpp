#include "ui/PictureWindow.h"

#include <QLabel>
#include <QVBoxLayout>

TPictureWindow::TPictureWindow(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("pictureWindow"));
    setWindowTitle(QStringLiteral("Рисунок к вопросу"));
    setModal(false);
    m_picture = new QLabel(this);
    m_picture->setObjectName(QStringLiteral("fullPicture"));
    m_picture->setAlignment(Qt::AlignCenter);
    m_picture->setAccessibleName(QStringLiteral("Рисунок к вопросу в полный размер"));
    m_picture->setAccessibleDescription(QStringLiteral("Escape закрывает окно"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(m_picture);
}

QPixmap TPictureWindow::Fitted(const QPixmap &picture, const QSize &room)
{
    if (picture.width() <= room.width() && picture.height() <= room.height())
        return picture;
    return picture.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

void TPictureWindow::ShowPicture(const QPixmap &picture, const QSize &room)
{
    // The frame of 8 pixels on each side and the window's own frame take some of the room.
    const QPixmap shown = Fitted(picture, room - QSize(16, 16) - QSize(16, 48));
    m_picture->setPixmap(shown);
    setFixedSize(shown.size() + QSize(16, 16));
    show();
    raise();
    activateWindow();
}

// The anchor of the start-up benchmark: a bare Qt program that shows an 800 × 600 window, with
// the same first-paint report as the trainer.
#include "ui/FirstPaint.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(800, 600);
    FirstPaint::ReportOnFirstPaint(&window);
    window.show();
    return QApplication::exec();
}

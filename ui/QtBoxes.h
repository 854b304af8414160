#pragma once
// The real boxes, built on QMessageBox, in the program's skin.

#include "core/Boxes.h"

class QWidget;

// The application title: the program file's name without its extension, the first letter
// capitalised and every other letter in lower case ("mavoexam" gives "Mavoexam").
QString ApplicationTitle();

class TQtBoxes : public IBoxes {
public:
    int AskYesNo(const QString &text) override;
    int AskYesNoDefaultNo(const QString &text) override;
    void ShowMessage(const QString &text) override;
    void ShowError(const QString &message) override;
};

#include "app/Boxes.h"

bool IBoxes::ConfirmExit()
{
    return AskYesNo(QStringLiteral("Завершить программу?")) == mrYes;
}

/*
 * Asks the exit question through AskYesNo, so anything but "Да" means staying.
 */
#include "core/Boxes.h"

bool IBoxes::ConfirmExit()
{
    return AskYesNo(QStringLiteral("Завершить программу?")) == mrYes;
}

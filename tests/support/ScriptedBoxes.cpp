#include "support/ScriptedBoxes.h"

void TScriptedBoxes::Open(const QString &entry)
{
    Log << entry;
    if (OnBox)
        OnBox(entry);
}

int TScriptedBoxes::AskYesNo(const QString &text)
{
    Open(QStringLiteral("ask: ") + text);
    return Answers.isEmpty() ? DefaultAnswer : Answers.dequeue();
}

int TScriptedBoxes::AskYesNoDefaultNo(const QString &text)
{
    Open(QStringLiteral("ask, no by default: ") + text);
    return Answers.isEmpty() ? DefaultAnswer : Answers.dequeue();
}

void TScriptedBoxes::ShowMessage(const QString &text)
{
    Open(QStringLiteral("msg: ") + text);
}

void TScriptedBoxes::ShowError(const QString &message)
{
    Open(QStringLiteral("error: ") + ErrorBoxText(message));
}

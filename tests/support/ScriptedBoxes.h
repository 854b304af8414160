#pragma once
// A box implementation for tests: records every box shown and answers questions from a
// script. A hook can run while a box is "open" (to interleave timer ticks, say).

#include "core/Boxes.h"
#include <QQueue>
#include <QStringList>
#include <functional>

class TScriptedBoxes : public IBoxes {
public:
    // Log entries: "ask: <text>", "ask, no by default: <text>", "msg: <text>", "error: <box text>".
    QStringList Log;
    // Answers to questions, in order; when empty, DefaultAnswer is used.
    QQueue<int> Answers;
    int DefaultAnswer = mrCancel;
    // Called with the log entry each time a box opens, before it is answered.
    std::function<void(const QString &)> OnBox;

    int AskYesNo(const QString &text) override;
    int AskYesNoDefaultNo(const QString &text) override;
    void ShowMessage(const QString &text) override;
    void ShowError(const QString &message) override;

    void Yes(int times = 1) { for (int i = 0; i < times; ++i) Answers.enqueue(mrYes); }
    void No(int times = 1) { for (int i = 0; i < times; ++i) Answers.enqueue(mrCancel); }
    QStringList Take() { QStringList l = Log; Log.clear(); return l; }

private:
    void Open(const QString &entry);
};

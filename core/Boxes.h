#pragma once
// The three kinds of modal box through which the program speaks to the learner. The program
// uses the QMessageBox-based implementation (QtBoxes); tests use a scripted one.

#include <QString>

// Result codes of a question box, as the message dialogs return them.
enum TModalResult : int { mrCancel = 2, mrYes = 6 };

class IBoxes {
public:
    virtual ~IBoxes() = default;

    // A modal question with the buttons "Да" (Yes, default) and "Нет" (Cancel). Returns
    // mrYes for "Да" and mrCancel for everything else (Escape, the close box).
    virtual int AskYesNo(const QString &text) = 0;
    // The same question where "Да" would lose the learner's work: "Нет" is the default, so that
    // Enter keeps everything.
    virtual int AskYesNoDefaultNo(const QString &text) { return AskYesNo(text); }
    // A plain message with one "OK" button.
    virtual void ShowMessage(const QString &text) = 0;
    // The standard error box for an error's message (the full-stop rule is applied inside).
    virtual void ShowError(const QString &message) = 0;

    // "Завершить программу?": true on "Да".
    bool ConfirmExit();
};

// Runs one event handler body. An error that leaves it is shown in the error box, and the
// program goes on with the state the failed step left. No exception ever reaches Qt.
template <typename F>
void Guarded(IBoxes &boxes, F &&body);

#include "core/Errors.h"
#include <exception>

template <typename F>
void Guarded(IBoxes &boxes, F &&body)
{
    try {
        body();
    } catch (const TMavoError &e) {
        boxes.ShowError(e.message());
    } catch (const std::exception &e) {
        boxes.ShowError(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        boxes.ShowError(QStringLiteral("Неизвестная ошибка"));
    }
}

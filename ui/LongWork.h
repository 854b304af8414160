#pragma once
// Work that may take seconds (the record of answers upgraded or cleared), run so that the
// program shows a sign of life meanwhile.

#include <QString>

#include <functional>

class QWidget;

// Runs work on a thread of its own and returns once it is done. Work done within a tenth of a
// second shows nothing; longer work shows a box over parent (an application-modal progress
// dialog, "longWorkProgress", its bar moving to and fro) with what is being done. The box has
// no Cancel button and cannot be closed, by Escape or its close box: the work is one
// transaction that must end one way or the other. Meanwhile the learner's clicks and keys
// reach no other window. work must touch nothing that the GUI thread uses meanwhile.
void RunWithProgress(const QString &what, const std::function<void()> &work, QWidget *parent = nullptr);

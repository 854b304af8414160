#pragma once
// Watches the progress box of the record's long work in a whole program: the work is held
// until its box is on view, so that a test sees the box whatever the speed of the machine,
// and the box is tried with Escape and its close box before the work goes on. Header only.

#include "records/AnswerRecord.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QSemaphore>
#include <QStringList>
#include <QTimer>
#include <QtTest>

class TProgressProbe : public QObject {
public:
    // record: the program's own, whose RunLong it wraps for its lifetime.
    explicit TProgressProbe(TAnswerRecord &record) : m_record(record), m_real(record.RunLong)
    {
        record.RunLong = [this](const QString &what, const std::function<void()> &work) {
            Asked << what;
            if (!m_real) {
                work(); // no box can come: the work is not held
                return;
            }
            qApp->installEventFilter(this);
            // The work waits for the box; should none come, it goes on after a minute, and
            // Shown tells.
            m_real(what, [this, work] {
                m_seen.tryAcquire(1, 60000);
                work();
            });
            qApp->removeEventFilter(this);
        };
    }
    ~TProgressProbe() override { m_record.RunLong = m_real; }

    QStringList Asked;        // what each long work said it does
    QStringList Shown;        // the text of each progress box seen
    bool Cancellable = false; // a box had a button
    bool StayedOpen = true;   // every box stayed after Escape and its close box
    bool Modal = true;        // every box kept the learner off the other windows

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto *dialog = qobject_cast<QProgressDialog *>(watched))
                QTimer::singleShot(0, this, [this, box = QPointer<QProgressDialog>(dialog)] { Inspect(box); });
        }
        return false;
    }

private:
    void Inspect(QProgressDialog *dialog)
    {
        if (dialog) {
            Shown << dialog->labelText();
            Cancellable = Cancellable || dialog->findChild<QPushButton *>() != nullptr;
            Modal = Modal && dialog->windowModality() == Qt::ApplicationModal
                && QApplication::activeModalWidget() == dialog;
            QTest::keyClick(dialog, Qt::Key_Escape);
            dialog->close();
            StayedOpen = StayedOpen && dialog->isVisible();
        }
        m_seen.release();
    }

    TAnswerRecord &m_record;
    TAnswerRecord::TLongWork m_real;
    QSemaphore m_seen;
};

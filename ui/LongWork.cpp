#include "ui/LongWork.h"

#include "ui/QtBoxes.h"

#include <QCloseEvent>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QProgressDialog>
#include <QThread>

#include <memory>

namespace {

// A progress dialog that stays until the work ends.
class TBusyDialog : public QProgressDialog {
public:
    using QProgressDialog::QProgressDialog;

protected:
    void closeEvent(QCloseEvent *event) override { event->ignore(); }
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Escape)
            event->accept();
        else
            QProgressDialog::keyPressEvent(event);
    }
};

// How long work may take before the box shows.
constexpr int QuietMs = 100;

} // namespace

void RunWithProgress(const QString &what, const std::function<void()> &work, QWidget *parent)
{
    const std::unique_ptr<QThread> thread(QThread::create(work));
    QEventLoop loop;
    // Connected before the start, so that an end however early is not missed.
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    thread->start();
    if (thread->wait(QDeadlineTimer(QuietMs)))
        return;

    TBusyDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("longWorkProgress"));
    dialog.setWindowTitle(ApplicationTitle());
    dialog.setWindowFlag(Qt::WindowCloseButtonHint, false);
    dialog.setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    dialog.setLabelText(what);
    dialog.setCancelButton(nullptr);
    dialog.setRange(0, 0);
    dialog.setMinimumDuration(0);
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    if (!thread->isFinished())
        loop.exec();
    thread->wait();
}

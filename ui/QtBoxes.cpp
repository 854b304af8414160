#include "ui/QtBoxes.h"

#include "ui/Widgets.h"

#include <QApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>

QString ApplicationTitle()
{
    QString name = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    if (name.isEmpty())
        name = QCoreApplication::applicationName();
    if (name.isEmpty())
        return name;
    return name.left(1).toUpper() + name.mid(1).toLower();
}

namespace {

// A box that takes its place in the middle of the screen once it has its final size: a message
// box fits its width to the text only as it is shown, so a box placed before would stand with
// its left edge where a short box's would be.
class TCentredBox : public QMessageBox {
protected:
    void showEvent(QShowEvent *event) override
    {
        QMessageBox::showEvent(event);
        Controls::CentreOnScreen(*this);
    }
};

// A short question still gets a box of a comfortable width (the text keeps its wrapping).
void Centre(QMessageBox &box)
{
    if (auto *grid = qobject_cast<QGridLayout *>(box.layout()))
        grid->addItem(new QSpacerItem(320, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                      grid->columnCount());
}

void PrepareBox(QMessageBox &box, const QString &text)
{
    box.setWindowTitle(ApplicationTitle());
    box.setText(text);
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
}

} // namespace

namespace {
int Ask(const QString &text, bool yesByDefault)
{
    TCentredBox box;
    box.setObjectName(QStringLiteral("askYesNoBox"));
    PrepareBox(box, text);
    box.setIcon(QMessageBox::NoIcon);
    // Yes first, then Cancel: the captions "Да" and "Нет" go to the buttons in that order.
    QPushButton *yes = box.addButton(QMessageBox::Yes);
    QPushButton *cancel = box.addButton(QMessageBox::Cancel);
    yes->setText(QStringLiteral("Да"));
    yes->setObjectName(QStringLiteral("yesButton"));
    cancel->setText(QStringLiteral("Нет"));
    cancel->setObjectName(QStringLiteral("noButton"));
    box.setDefaultButton(yesByDefault ? yes : cancel);
    box.setEscapeButton(cancel);
    Centre(box);
    (yesByDefault ? yes : cancel)->setFocus();
    box.exec();
    return box.clickedButton() == yes ? mrYes : mrCancel;
}
} // namespace

int TQtBoxes::AskYesNo(const QString &text)
{
    return Ask(text, true);
}

int TQtBoxes::AskYesNoDefaultNo(const QString &text)
{
    return Ask(text, false);
}

namespace {
// A box with one "OK" button, which Enter, Escape and the close box all press.
void ShowOkBox(const char *name, const QString &text, QMessageBox::Icon icon)
{
    TCentredBox box;
    box.setObjectName(QLatin1String(name));
    PrepareBox(box, text);
    box.setIcon(icon);
    QPushButton *ok = box.addButton(QMessageBox::Ok);
    ok->setText(QStringLiteral("OK"));
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    Centre(box);
    box.exec();
}
} // namespace

void TQtBoxes::ShowMessage(const QString &text)
{
    ShowOkBox("messageBox", text, QMessageBox::NoIcon);
}

void TQtBoxes::ShowError(const QString &message)
{
    ShowOkBox("errorBox", ErrorBoxText(message), QMessageBox::Critical);
}

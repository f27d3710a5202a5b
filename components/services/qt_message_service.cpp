#include "components/services/qt_message_service.h"

#include <QApplication>
#include <QCursor>
#include <QMessageBox>

namespace tessary {

namespace {

QMessageBox::Icon ToQtIcon(TMsgIcon Icon)
{
    switch (Icon) {
    case TMsgIcon::Warning:
        return QMessageBox::Warning;
    case TMsgIcon::Error:
        return QMessageBox::Critical;
    case TMsgIcon::Confirmation:
        return QMessageBox::Question;
    case TMsgIcon::Information:
        break;
    }
    return QMessageBox::Information;
}

QMessageBox::StandardButtons ToQtButtons(TMsgButtons Buttons)
{
    switch (Buttons) {
    case TMsgButtons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case TMsgButtons::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case TMsgButtons::OK:
        break;
    }
    return QMessageBox::Ok;
}

// Whether a window of the program is kept above the others (a busy dialog is).
bool AWindowStaysOnTop()
{
    for (const QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
            return true;
    return false;
}

} // namespace

QWidget *MessageBoxOwner()
{
    // The window system may not have activated a dialog that was just shown: a box over the
    // active window could open under it, hidden, while that dialog's Cancel cannot be reached.
    if (QWidget *modal = QApplication::activeModalWidget(); modal && modal->isVisible())
        return modal;
    return QApplication::activeWindow();
}

TMsgResult TQtMessageService::Show(const TMessageRequest &Request)
{
    QMessageBox box(ToQtIcon(Request.Icon), Request.Title, Request.Text, ToQtButtons(Request.Buttons),
                    MessageBoxOwner());
    // Above a window that stays on top too, whatever the window manager does with owners.
    if (AWindowStaysOnTop())
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
    if (Request.Buttons == TMsgButtons::YesNo)
        box.setEscapeButton(QMessageBox::No);
    else if (Request.Buttons == TMsgButtons::YesNoCancel)
        box.setEscapeButton(QMessageBox::Cancel);
    // A box may come up while a long task shows the wait cursor; the user must see that
    // the box takes clicks.
    QApplication::setOverrideCursor(QCursor(Qt::ArrowCursor));
    const int chosen = box.exec();
    QApplication::restoreOverrideCursor();
    switch (chosen) {
    case QMessageBox::Yes:
        return TMsgResult::Yes;
    case QMessageBox::No:
        return TMsgResult::No;
    case QMessageBox::Cancel:
        return TMsgResult::Cancel;
    case QMessageBox::Ok:
        return TMsgResult::OK;
    default:
        return DismissAnswer(Request.Buttons);
    }
}

} // namespace tessary

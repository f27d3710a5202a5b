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

} // namespace

TMsgResult TQtMessageService::Show(const TMessageRequest &Request)
{
    QMessageBox box(ToQtIcon(Request.Icon), Request.Title, Request.Text, ToQtButtons(Request.Buttons),
                    QApplication::activeWindow());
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

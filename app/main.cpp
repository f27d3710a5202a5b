/*
 * Starts the Qt application in the Fusion style, installs the message service for the scope of
 * main, builds the comparison window from the user, all-users and program folders, and runs the
 * event loop.
 */
#include "app/main_window.h"
#include "components/services/message_service.h"
#include "components/services/qt_message_service.h"

#include <QApplication>
#include <QStyleFactory>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    tessary::TQtMessageService messages;
    tessary::TMessageServiceScope messageScope(messages);
    tessary::Tfrm_Compare window(tessary::MakeWorkbenchPaths(
        tessary::UserDocumentsFolder(), tessary::AllUsersFolder(), QCoreApplication::applicationDirPath()));
    window.show();
    window.activateWindow();
    return app.exec();
}

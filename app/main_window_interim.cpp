// Until the job file's reader and writer and the open dialogs are part of the program,
// the project and drawing commands say so instead of pretending to work.
#include "app/main_window.h"

#include "components/services/message_service.h"

namespace tessary {

void Tfrm_Compare::ApplyDrawingFolderToDialogs() {}

bool Tfrm_Compare::WriteJobFile(const QString &)
{
    ShowMessageBox(QStringLiteral("Save Project"),
                   QStringLiteral("Projects can not be saved by this build of Tessary yet."),
                   TMsgIcon::Error);
    return false;
}

void Tfrm_Compare::LoadJobGuarded(const QString &)
{
    ShowMessageBox(QStringLiteral("Open Project"),
                   QStringLiteral("Projects can not be opened by this build of Tessary yet."),
                   TMsgIcon::Error);
}

void Tfrm_Compare::LoadJob(const QString &fileName)
{
    WorkbenchStopPicking(*fWorkbench);
    TBusyFlagGuard busy(fBtnBusy);
    if (busy)
        LoadJobGuarded(fileName);
}

} // namespace tessary

// The project commands: new, open, save, save as and the recent projects.
#include "app/main_window.h"

#include "components/services/message_service.h"
#include "components/services/mru_file_list.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLabel>

namespace tessary {

namespace {
const QString kOpenFilter = QStringLiteral("Brennix Compare Project|*.tsjb");
const QString kSaveFilter = QStringLiteral("Brennix Compare Project |*.tsjb");

// The folder a project dialog starts in. The default project folder is made the first
// time a dialog needs it: a dialog pointed at a folder that does not exist starts
// somewhere else, and a new user's first project would land there.
QString ProjectDialogFolder(const QString &folder, const QString &defaultFolder)
{
    if (!defaultFolder.isEmpty() && QDir::cleanPath(folder) == QDir::cleanPath(defaultFolder))
        QDir().mkpath(defaultFolder);
    return folder;
}

// Our file dialogs take Qt's filter form: "description (masks)".
QString QtFilter(const QString &filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    return parts.size() >= 2 ? parts[0].trimmed() + QStringLiteral(" (") + parts[1] + QLatin1Char(')')
                             : filter;
}
} // namespace

void Tfrm_Compare::NewProject()
{
    WorkbenchNewProject(*fWorkbench);
    if (!fJobFileName.isEmpty()) {
        fMRUFileList1->InsertItem(0, fJobFileName);
        UpdateRecentMenu();
    }
    SetSideLoaded(sdOriginal, false);
    SetSideLoaded(sdRevised, false);
    const bool resize = actOptAllowResizing->isChecked();
    fDrawingInfoOriginal.Initialize(false, resize);
    fDrawingInfoNew.Initialize(true, resize);
    fJobFileName.clear();
    fJobName.clear();
    fJobChanged = false;
    fExcPt1 = TKVQRealPoint{-1, -1};
    fIncPt1 = TKVQRealPoint{-1, -1};
    ShowDrawingCaption(sdOriginal);
    ShowDrawingCaption(sdRevised);
    UpdateActions();
    actReset->setEnabled(false);
    actSaveComparison->setEnabled(false);
    actCompare->setEnabled(false);
    pnlMagOriginal->hide();
    pnlMagRevised->hide();
    ShowJobName();
}

bool Tfrm_Compare::SaveProject()
{
    if (fJobFileName.isEmpty())
        return SaveProjectAs();
    if (!WriteJobFile(fJobFileName))
        return false;
    fJobChanged = false;
    return true;
}

bool Tfrm_Compare::SaveProjectAs()
{
    const QString chosen =
        fChooser->SaveFileName(this, QStringLiteral("Save Compare Project"),
                               ProjectDialogFolder(fOpenProjectFolder, fDefaultJobPath), fOpenProjectFileName,
                               QtFilter(kSaveFilter), QStringLiteral("tsjb"));
    // A cancelled dialog keeps the job's name: nothing is written over a file the user
    // did not choose.
    if (chosen.isEmpty())
        return false;
    const QString previous = fJobFileName;
    fJobFileName = chosen;
    if (!SaveProject()) {
        fJobFileName = previous;
        return false;
    }
    fJobName = fJobFileName;
    ShowJobName();
    return true;
}

void Tfrm_Compare::OpenProject()
{
    TBusyFlagGuard busy(fBtnBusy);
    if (!busy)
        return;
    if (AskSaveChanges() == 2)
        return;
    if (!fJobFileName.isEmpty())
        fMRUFileList1->InsertItem(0, fJobFileName);
    const QString chosen = fChooser->OpenFileName(this, QStringLiteral("Open Compare Project"),
                                                  ProjectDialogFolder(fOpenProjectFolder, fDefaultJobPath),
                                                  QtFilter(kOpenFilter));
    if (chosen.isEmpty()) {
        UpdateRecentMenu();
        return;
    }
    fOpenProjectFileName = chosen;
    LoadJobGuarded(chosen);
    UpdateRecentMenu();
}

void Tfrm_Compare::RecentJobClick(int index)
{
    TBusyFlagGuard busy(fBtnBusy);
    if (!busy || index < 0 || index >= RecentProjects().size())
        return;
    if (AskSaveChanges() == 2)
        return;
    const QString entry = RecentProjects()[index];
    NewProject();
    fOpenProjectFileName = entry;
    // A project that cannot be read keeps its entry: the user may get it back.
    if (LoadJobGuarded(entry))
        fMRUFileList1->RemoveItem(entry);
    UpdateRecentMenu();
}

} // namespace tessary

// Save Comparison: the drawing that holds the marks, written as PDF, PNG or TIFF through a
// temporary file, so a failed or cancelled save leaves nothing behind and never spoils an
// older file. The writing runs behind the busy window, with progress and Cancel.
#include "app/workbench.h"

#include "app/compare_save.h"
#include "components/dialogs/busy_dialog.h"
#include "components/services/hourglass_cursor.h"
#include "components/services/message_service.h"
#include "components/viewer/lead_image.h"

#include <QFileInfo>

namespace tessary {

namespace {

// The dialog starts on TIFF: CMP stays in the list but cannot be written here.
constexpr int kStartFilter = 3;

TSaveDrawingResult WriteFailure(const QString &FileName, const QString &Reason)
{
    TSaveDrawingResult result;
    result.Title = QStringLiteral("Error Saving Drawing");
    result.Text = QStringLiteral("The drawing file could not be written:\n%1\n\n%2").arg(FileName, Reason);
    return result;
}

// The imaging layer writes beside the target and renames over it, so a failed save leaves
// nothing behind and never spoils an older file. Every failure names the file the user chose.
TSaveDrawingResult WriteDrawing(BITMAPHANDLE &Bitmap, const QString &FileName)
{
    const QFileInfo target(FileName);
    const QString folder = target.absolutePath();
    const QFileInfo folderInfo(folder);
    if (!folderInfo.exists())
        return WriteFailure(FileName, QStringLiteral("The folder %1 does not exist.").arg(folder));
    if (!folderInfo.isDir())
        return WriteFailure(FileName, QStringLiteral("%1 is not a folder.").arg(folder));
    return SaveDrawing(Bitmap, FileName);
}

// The imaging layer's status callback during a save: the busy window's bar follows the
// writer, and its Cancel stops it.
L_INT SaveProgress(L_INT Percent, void *UserData)
{
    auto &dlg = *static_cast<TBusyDialog *>(UserData);
    try {
        dlg.SetProgress(Percent);
    } catch (...) {
        return ERROR_USER_ABORT; // the writer is not built to be unwound
    }
    return dlg.Cancelled() ? ERROR_USER_ABORT : SUCCESS;
}

} // namespace

const QStringList &TWorkbench::SaveFilters()
{
    static const QStringList filters = {
        QStringLiteral("Adobe Portable Document (*.pdf)"),
        QStringLiteral("LEAD CMP (*.cmp)"),
        QStringLiteral("Portable Network Graphics (*.png)"),
        QStringLiteral("Tagged Image File (TIFF) (*.tif *.tiff)"),
    };
    return filters;
}

QString TWorkbench::FilterExtension(int FilterIndex)
{
    switch (FilterIndex) {
    case 0: return QStringLiteral(".pdf");
    case 1: return QStringLiteral(".cmp");
    case 2: return QStringLiteral(".png");
    default: return QStringLiteral(".tif");
    }
}

void TWorkbench::SaveComparisonExecute()
{
    if (!fResultShown || !fChooser)
        return;
    int filterIndex = kStartFilter;
    QString name = fChooser->SaveFileName(&F, QStringLiteral("Save Compare Result"),
                                          F.Record(sdRevised).fPath, SaveFilters(), filterIndex);
    if (name.isEmpty())
        return;
    if (LowerFileExt(name).isEmpty())
        name += FilterExtension(filterIndex);
    const QString ext = LowerFileExt(name);
    if (ext == QLatin1String(".pdf") &&
        ShowMessageBox(QStringLiteral("Saving to PDF"),
                       QStringLiteral("Saving in pdf format will create an very large output file. "
                                      "We do not recommend this. Do you want to continue?"),
                       TMsgIcon::Warning, TMsgButtons::YesNo) != TMsgResult::Yes)
        return;

    // A large sheet takes a while as any kind: the busy window shows how far the writer is
    // and lets the user stop it, which leaves no file behind and an older one as it was.
    TSaveDrawingResult result;
    TBusyDialog &dlg = *fBusyDialog;
    dlg.SetUpPercentTask(QStringLiteral("Saving Comparison"));
    dlg.OnExecute = [&](TdlgBusy *) {
        struct Finally {
            TBusyDialog &Dialog;
            STATUSCALLBACK OldCallback = nullptr;
            void *OldUserData = nullptr;
            ~Finally()
            {
                L_SetStatusCallBack(OldCallback, OldUserData, nullptr, nullptr);
                Dialog.CloseDialog();
            }
        } finally{dlg};
        dlg.SetStatusMessage(QFileInfo(name).fileName()); // the window clears it as it opens
        L_SetStatusCallBack(&SaveProgress, &dlg, &finally.OldCallback, &finally.OldUserData);
        THourglassCursor hourglass;
        // The side that holds the result, whichever option is checked by now.
        result = WriteDrawing(Image(fResultSide).BitmapHdl(), name);
    };
    dlg.Execute();
    if (!result.Ok && !dlg.Cancelled())
        ShowMessageBox(result.Title, result.Text, TMsgIcon::Error);
}

} // namespace tessary

// Writing the job to its file and reading it back into the workbench.
#include "app/main_window.h"

#include "app/job_file.h"
#include "components/services/hourglass_cursor.h"
#include "components/services/message_service.h"

#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QSlider>

namespace tessary {

// Builds a fresh snapshot on each call from the two drawing records, the exclude and include
// corners, both slider positions and which side shows the changes; WriteJobFile saves exactly
// this.
TJobData Tfrm_Compare::CurrentJob() const
{
    TJobData job;
    job.Original = fDrawingInfoOriginal;
    job.New = fDrawingInfoNew;
    job.ExcPt1 = fExcPt1;
    job.ExcPt2 = fExcPt2;
    job.IncPt1 = fIncPt1;
    job.IncPt2 = fIncPt2;
    job.ColorFilterSetting = tbColorFilter->value();
    job.PixelFilterSetting = tbPixelFilter->value();
    job.ChangesOnOriginal = actOptShowChangesOriginal->isChecked();
    return job;
}

// Returns true only when the writer comes back without throwing. The writer is named with its
// namespace because, inside this member, an unqualified WriteJobFile would find this member
// instead of the free function.
bool Tfrm_Compare::WriteJobFile(const QString &fileName)
{
    try {
        THourglassCursor hourglass;
        tessary::WriteJobFile(fileName, CurrentJob());
        return true;
    } catch (const std::exception &e) {
        // Nothing is written and the job stays marked changed.
        ShowMessageBox(QStringLiteral("Save Project"), QString::fromUtf8(e.what()), TMsgIcon::Error);
        return false;
    }
}

// Picking on the workbench is stopped before the busy check, so it stops even when the load is
// then dropped. A load started while the flag is already held does nothing, and the result of
// LoadJobGuarded is discarded here.
void Tfrm_Compare::LoadJob(const QString &fileName)
{
    WorkbenchStopPicking(*fWorkbench);
    TBusyFlagGuard busy(fBtnBusy);
    if (busy)
        LoadJobGuarded(fileName);
}

// Returns false only when the file cannot be read. A job refused for needing Acrobat still returns
// true after resetting to a new project, and RecentJobClick treats true as "drop the recent
// entry".
bool Tfrm_Compare::LoadJobGuarded(const QString &fileName)
{
    THourglassCursor hourglass;
    // The whole file is read before anything changes: a file that cannot be read or is
    // refused leaves the workbench as it was.
    TJobFileContents contents;
    try {
        contents = ReadJobFile(fileName);
    } catch (const std::exception &e) {
        ShowMessageBox(QStringLiteral("Open Project"), QString::fromUtf8(e.what()), TMsgIcon::Error);
        return false;
    }
    // The file name, the dialog folder and the shown name change as soon as the file is read,
    // before the drawings are checked or reopened.
    fJobFileName = fileName;
    fOpenProjectFolder = QFileInfo(fileName).absolutePath();
    fJobName = fileName;
    ShowJobName();

    // Both records are reset with the current resizing option before the file's records are
    // applied, so ApplyTo works on a freshly initialised record rather than on the previous job's.
    const bool resize = actOptAllowResizing->isChecked();
    fDrawingInfoOriginal.Initialize(false, resize);
    fDrawingInfoNew.Initialize(true, resize);
    // A region the file does not name is not set: a region left from the previous job
    // would silently narrow this job's comparison.
    const auto region = [](const std::optional<TJobRegion> &r, TKVQRealPoint &p1, TKVQRealPoint &p2) {
        if (r) {
            p1 = r->Pt1;
            p2 = r->Pt2;
        } else {
            // The corner (-1, -1) is the "no region" mark, the same value NewProject stores.
            p1 = TKVQRealPoint{-1, -1};
            p2 = TKVQRealPoint{-1, -1};
        }
    };
    region(contents.ExcludeRegion, fExcPt1, fExcPt2);
    region(contents.IncludeRegion, fIncPt1, fIncPt2);
    // A setting the file does not carry leaves the slider where it was. setValue fires the
    // slider's handler, which marks the job changed; the flag is cleared again at the end.
    if (contents.ColorFilterSetting)
        tbColorFilter->setValue(*contents.ColorFilterSetting);
    if (contents.PixelFilterSetting)
        tbPixelFilter->setValue(*contents.PixelFilterSetting);
    // The two actions are set to opposite states, so exactly one side is marked to show the
    // changes.
    if (contents.ChangesOnOriginal) {
        actOptShowChangesOriginal->setChecked(*contents.ChangesOnOriginal);
        actOptShowChangesRevised->setChecked(!*contents.ChangesOnOriginal);
    }
    contents.Original.ApplyTo(fDrawingInfoOriginal);
    contents.New.ApplyTo(fDrawingInfoNew);

    // This test must follow ApplyTo, because fUseAcrobat comes from the file's records.
    if ((fDrawingInfoOriginal.fUseAcrobat && !AcrobatAvailable(sdOriginal)) ||
        (fDrawingInfoNew.fUseAcrobat && !AcrobatAvailable(sdRevised))) {
        ShowMessageBox(QString(),
                       QStringLiteral("This project was created using Adobe Acrobat. Acrobat is not "
                                      "installed on this computer. Therefore, the project can not be "
                                      "opened."),
                       TMsgIcon::Error);
        // The name is cleared first because NewProject adds a non-empty fJobFileName to the recent
        // list, and a refused project would otherwise be listed there.
        fJobFileName.clear();
        NewProject();
        return true;
    }
    ShowStatus(QStringLiteral("Opening original drawing."));
    // The results are ignored; UpdateCompareAction below reads which sides actually ended up
    // loaded.
    ReopenDrawing(sdOriginal);
    ShowStatus(QStringLiteral("Opening new drawing."));
    ReopenDrawing(sdRevised);

    UpdateCompareAction();
    actReset->setEnabled(false);
    actSaveComparison->setEnabled(false);
    UpdateActions();
    ShowStatus(QString());
    // Cleared last, after the slider changes made above have set the flag.
    fJobChanged = false;
    return true;
}

} // namespace tessary

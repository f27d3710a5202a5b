// Shrinking a large raster in the dialog's image, behind the busy dialog.
#include "components/dialogs/busy_dialog.h"
#include "components/dialogs/dlg_shell_open_adv.h"
#include "components/dialogs/large_raster_resize.h"

namespace tessary {

// Shrinks the image by Multiplier and writes back the factor actually applied; a skipped plan
// reports 1.0, leaving the pixels as they are.
void TdlgShellOpenAdv::ResizeTIF(double &Multiplier)
{
    const TResizePlan quick = PlanResize(KVQLEADImage1->BitmapWidth(), KVQLEADImage1->BitmapHeight(),
                                         KVQLEADImage1->BitmapXRes(), Multiplier);
    if (quick.Skip) {
        Multiplier = 1.0;
        return;
    }
    // The factor reaches BusyDialogExecute through fResizeMult, and whatever that task leaves
    // there is read back once Execute returns.
    fResizeMult = Multiplier;
    // Cleared so that a cancel from an earlier resize is not reported for this one.
    FResizeCancelled = false;
    BusyDialog1->SetDialogCaption(QStringLiteral("Resizing Image"));
    BusyDialog1->SetProgressMax(100);
    BusyDialog1->SetCancelVisible(FShowResizeCancel);
    BusyDialog1->SetProgressVisible(true);
    BusyDialog1->SetProgress(0);
    BusyDialog1->SetStatusMessage(QString());
    BusyDialog1->Execute();
    Multiplier = fResizeMult;
}

void TdlgShellOpenAdv::BusyDialogExecute()
{
    // Closes the busy dialog on every way out of this task, early returns included.
    struct TCloser {
        TBusyDialog &busy;
        ~TCloser() { busy.CloseDialog(); }
    } closer{*BusyDialog1};
    TKVQLEADImage &img = *KVQLEADImage1;
    const int w = img.BitmapWidth(), h = img.BitmapHeight();
    const TResizePlan plan = PlanResize(w, h, img.BitmapXRes(), fResizeMult);
    // Until the pixels are scaled the drawing keeps its own size: a failure, a cancel or an
    // exception leaves the multiplier at 1.
    fResizeMult = plan.SameSize ? plan.Multiplier : 1.0;
    BusyDialog1->SetStatusMessage(ResizeStatusText(w, h, plan.NewWidth, plan.NewHeight));
    if (plan.SameSize)
        return;
    // Cancel counts only while the Cancel button is shown; FResizeCancelled records whether this
    // call asked to stop.
    img.OnProgress = [this](int percent, bool &cancel, void *) {
        BusyDialog1->SetProgress(percent);
        cancel = FShowResizeCancel && BusyDialog1->Cancelled();
        FResizeCancelled = cancel;
    };
    img.EnableProgressEvent = true;
    const bool sized = img.Size(plan.NewWidth, plan.NewHeight, SIZE_RESAMPLE);
    img.EnableProgressEvent = false;
    img.OnProgress = nullptr;
    // A failed or partial resample leaves fResizeMult at the 1.0 set above.
    if (!sized || img.BitmapWidth() != plan.NewWidth || img.BitmapHeight() != plan.NewHeight) {
        return;
    }
    fResizeMult = plan.Multiplier;
    // Resolution scales with the pixels, so the drawing keeps its physical size: 3000 pixels at
    // 300 dpi shrunk by 0.5 become 1500 at 150 dpi, still 10 inches.
    img.SetBitmapXRes(static_cast<int>(Round(img.BitmapXRes() * plan.Multiplier)));
    img.SetBitmapYRes(static_cast<int>(Round(img.BitmapYRes() * plan.Multiplier)));
}

} // namespace tessary

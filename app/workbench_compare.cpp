// Compare and Reset: the busy dialog, progress and cancel, the single-thread loop or the
// four workers with their reports queued to the main thread, and the hand-over of the
// result to the viewers.
#include "app/workbench.h"

#include "app/compare_setup.h"

#include "components/dialogs/busy_dialog.h"
#include "components/services/message_service.h"
#include "components/viewer/kvq_lead_viewer.h"
#include "components/viewer/lead_image.h"

#include <QAction>
#include <QMetaObject>
#include <QSlider>

#include <atomic>
#include <memory>
#include <thread>

namespace tessary {

TCompareSettings TWorkbench::CurrentCompareSettings() const
{
    TCompareSettings s;
    const TDrawingInfoCompare &o = F.Record(sdOriginal), &r = F.Record(sdRevised);
    s.OriginalAlign1 = o.fAlignPoint1;
    s.OriginalAlign2 = o.fAlignPoint2;
    s.RevisedAlign1 = r.fAlignPoint1;
    s.RevisedAlign2 = r.fAlignPoint2;
    s.fIncPt1 = F.fIncPt1;
    s.fIncPt2 = F.fIncPt2;
    s.fExcPt1 = F.fExcPt1;
    s.fExcPt2 = F.fExcPt2;
    s.fAdditionColor = F.fAdditionColor;
    s.fDeletionColor = F.fDeletionColor;
    s.FilterColor = F.tbColorFilter->value();
    s.FilterPixel = F.tbPixelFilter->value();
    s.ShowChangesOriginal = F.actOptShowChangesOriginal->isChecked();
    return s;
}

void TWorkbench::CompareExecute()
{
    // A side whose open was cancelled keeps its record, alignment included, but has no
    // bitmap any more.
    if (fComparing || !F.actCompare->isEnabled() || !F.SideLoaded(sdOriginal) || !F.SideLoaded(sdRevised))
        return;
    TBusyFlagGuard busy(F.fBtnBusy);
    if (!busy)
        return;
    if (F.actReset->isEnabled())
        ResetExecute();
    fComparing = true;
    fFinished = false;
    fResultShown = false;
    fLastResult = TCompareResult{};
    ++fGeneration;
    fEngine = std::make_unique<TCompareEngine>();
    // Only the side that will show the marks changes. The other side is untouched (the
    // Reset above put back any earlier result) and is only read, so it needs neither a
    // backup nor a restore: on an 8500 x 8500 sheet each is a 72 MB copy.
    const TSide shown = F.actOptShowChangesOriginal->isChecked() ? sdOriginal : sdRevised;
    for (TSide side : {sdOriginal, sdRevised})
        fCompareSides[side] = CompareSideOf(Image(side), side == shown);
    TBusyDialog &dlg = *fBusyDialog;
    dlg.SetProgressVisible(false);
    dlg.SetCancelVisible(true);
    dlg.SetProgress(0);
    dlg.SetDialogCaption(QStringLiteral("Comparing drawings"));
    dlg.OnExecute = [this](TdlgBusy *Sender) { ReportedStep([&] { CompareTask(Sender); }); };
    dlg.Execute();
    EndComparison();
}

void TWorkbench::EndComparison()
{
    // The dialog may have closed without the finish (a task that raised): stop and join
    // any workers and end the comparison without marks.
    if (!fFinished && fEngine) {
        fEngine->RequestStop();
        try {
            fLastResult = fEngine->FinishComparison();
        } catch (const std::exception &) {
        }
        fLastResult.Outcome = TCompareOutcome::Failed;
    }
    ++fGeneration; // late reports of this comparison are ignored
    fEngine.reset();
    fComparing = false;
    F.actReset->setEnabled(true);
    // Only a finished comparison has something to save.
    F.actSaveComparison->setEnabled(fResultShown);
    if (OnCompareEnded)
        OnCompareEnded();
    if (fCloseAfterCompare) {
        fCloseAfterCompare = false;
        QMetaObject::invokeMethod(&F, [this] { F.close(); }, Qt::QueuedConnection);
    }
}

// A step that raises ends the comparison and its message is shown once, under the
// comparison's own title: the busy dialog, which would show it under the program's name,
// never sees it, and a step run from a queued report cannot let it reach the event loop. The
// comparison's generation moves on before the box shows, so that reports still queued (the
// box's own loop delivers them) are ignored, and its workers are told to stop.
void TWorkbench::ReportedStep(const std::function<void()> &Step)
{
    try {
        Step();
    } catch (const std::exception &e) {
        ++fGeneration;
        if (fEngine)
            fEngine->RequestStop();
        ShowMessageBox(QString::fromUtf8(csCompareTitle), QString::fromUtf8(e.what()), TMsgIcon::Error);
        fBusyDialog->CloseDialog();
    }
}

void TWorkbench::CompareTask(TdlgBusy *)
{
    TBusyDialog &dlg = *fBusyDialog;
    TCompareEngine &engine = *fEngine;
    engine.OnStatus = [this, &dlg](const std::string &Text) {
        dlg.SetStatusMessage(QString::fromStdString(Text));
        if (OnCompareStatus)
            OnCompareStatus(dlg.StatusMessage());
        if (dlg.Cancelled())
            fEngine->RequestStop();
    };
    engine.OnProgressMax = [&dlg](int Max) {
        dlg.SetProgress(0);
        dlg.SetProgressMax(Max);
        dlg.SetProgressVisible(true);
    };
    engine.OnProgress = [this, &dlg](int Position) {
        dlg.SetProgress(Position);
        if (OnCompareRow)
            OnCompareRow(Position);
        if (dlg.Cancelled())
            fEngine->RequestStop();
    };
    if (!engine.PrepareComparison(fCompareSides[sdOriginal], fCompareSides[sdRevised],
                                  CurrentCompareSettings()) ||
        dlg.Cancelled()) {
        engine.RequestStop();
        FinishComparison();
        return;
    }
    const unsigned processors = Processors ? Processors() : std::thread::hardware_concurrency();
    fFourThreads = engine.UseFourThreads(processors);
    if (!fFourThreads) {
        engine.CompareSingleThread();
        FinishComparison();
        return;
    }
    // Workers only queue their reports; the dialog's modal loop delivers them here. A row
    // report is queued only when none is waiting: the one waiting carries every row finished
    // until it is handled. Four workers finish rows faster than the main thread could take
    // one report per row, and the end would wait for the last of them.
    const int generation = fGeneration;
    auto pending = std::make_shared<std::atomic<int>>(0);
    engine.OnWorkerRow = [this, generation, pending](int) {
        if (pending->fetch_add(1) != 0)
            return;
        QMetaObject::invokeMethod(
            this,
            [this, generation, pending] {
                if (generation == fGeneration)
                    ReportedStep([&] { WorkerRow(pending->exchange(0)); });
            },
            Qt::QueuedConnection);
    };
    // A worker's last rows may ride on a report another worker queues after this end.
    engine.OnWorkerEnd = [this, generation, pending](int) {
        QMetaObject::invokeMethod(
            this,
            [this, generation, pending] {
                if (generation != fGeneration)
                    return;
                ReportedStep([&] {
                    WorkerRow(pending->exchange(0));
                    WorkerEnd();
                });
            },
            Qt::QueuedConnection);
    };
    engine.StartWorkers();
}

void TWorkbench::WorkerRow(int Rows)
{
    if (Rows <= 0)
        return;
    // Runs inside the dialog's loop already: no events are processed from here.
    TBusyDialog &dlg = *fBusyDialog;
    dlg.SetProgress(std::min(dlg.Progress() + Rows, dlg.ProgressMax()));
    if (OnCompareRow)
        OnCompareRow(dlg.Progress());
    if (dlg.Cancelled())
        fEngine->RequestStop();
}

void TWorkbench::WorkerEnd()
{
    if (!fFinished && fEngine && fEngine->WorkerEnded())
        FinishComparison();
}

void TWorkbench::FinishComparison()
{
    if (fFinished)
        return;
    fFinished = true;
    TBusyDialog &dlg = *fBusyDialog;
    fLastResult = fEngine->FinishComparison();
    switch (fLastResult.Outcome) {
    case TCompareOutcome::Completed:
        fResultShown = true;
        fResultSide = F.actOptShowChangesOriginal->isChecked() ? sdOriginal : sdRevised;
        Viewer(fResultSide)->DrawingChanged();
        F.ShowStatus(QString::fromStdString(fLastResult.StatusText));
        break;
    case TCompareOutcome::Failed:
        ShowMessageBox(QString::fromStdString(fLastResult.Title),
                       QString::fromStdString(fLastResult.Text), TMsgIcon::Error);
        break;
    case TCompareOutcome::Cancelled:
        break;
    }
    dlg.CloseDialog();
}

void TWorkbench::ResetExecute()
{
    for (TSide side : {sdOriginal, sdRevised}) {
        // A side without a backup never showed a result: its picture stays valid and is
        // only repainted, not rebuilt from the whole sheet.
        if (Image(side).HasBackupBitmap() && Image(side).RestoreFromBackupBitmap())
            Viewer(side)->DrawingChanged();
        else
            InvalidateViewer(side);
    }
    fResultShown = false;
    F.actReset->setEnabled(false);
    F.actSaveComparison->setEnabled(false);
}

bool TWorkbench::HoldClose()
{
    if (!fComparing)
        return false;
    fCloseAfterCompare = true;
    fBusyDialog->SetCancelled(true);
    if (fEngine)
        fEngine->RequestStop();
    return true;
}

} // namespace tessary

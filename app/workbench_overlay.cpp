// What the window draws over its viewers, how it zooms and turns them, and Drawing Info.
#include "app/workbench.h"

#include "components/services/message_service.h"
#include "components/viewer/kvq_lead_viewer.h"
#include "components/viewer/kvq_viewer_mouse_if.h"
#include "components/viewer/lead_image.h"

#include <QAction>
#include <QFileInfo>
#include <QLocale>

namespace tessary {

namespace {
// Formats with two decimals in the default locale's notation, so 1.5 reads "1.50" or "1,50"
// depending on the locale.
QString Fixed2(double v)
{
    return QLocale().toString(v, 'f', 2);
}
// Fixed English words, independent of the locale, unlike the numbers that Fixed2 formats.
QString Bool(bool b)
{
    return b ? QStringLiteral("True") : QStringLiteral("False");
}
} // namespace

// Every mark goes through the side's draw engine onto the viewer's current draw canvas, so the
// canvas must be set before any drawing call.
void TWorkbench::DrawOverlay(TSide Side)
{
    const TDrawingInfoCompare &record = F.Record(Side);
    TKVQDirtDrawEngineComp &engine = DrawEngine(Side);
    engine.Canvas = Viewer(Side)->GetDrawCanvas();
    // Alignment marks need both the option and an aligned record; a side whose alignment was
    // cleared by a rotation or a new pick shows none.
    if (F.actOptShowAlignment->isChecked() && record.fAligned) {
        engine.AlignPointAt(record.fAlignPoint1, true);
        engine.AlignPointAt(record.fAlignPoint2, false);
        engine.ResetCanvas();
    }
    // Regions are picked on the original side only (BeginRegion works on sdOriginal), so they are
    // drawn only there.
    if (Side == sdOriginal && F.actOptShowRegions->isChecked()) {
        // One rule for "set" everywhere: the overlay shows exactly the regions the
        // comparison and the job file count.
        if (RegionSet(F.fIncPt1))
            engine.DrawRectangle(F.fIncPt1, F.fIncPt2, true);
        if (RegionSet(F.fExcPt1))
            engine.DrawRectangle(F.fExcPt1, F.fExcPt2, false);
    }
    // The first point of a pair being picked stays in sight until its pair is picked or
    // picking ends: the mark drawn when it was accepted goes with the next repaint.
    if (record.fTakeoffMode != tm_None && record.fTakeoffState == 1)
        engine.PointAt(record.fPointArray[0]);
}

// Unchecks the zoom-selection tool. It then rechecks the magnifier, whose visibility depends on
// the viewer's scale.
void TWorkbench::ViewerStatusChange(TSide Side)
{
    ZoomSelAction(Side)->setChecked(false);
    F.SetZoomSelection(Side);
    UpdateMagnifierPanel(Side);
}

// Alignment marks can appear on either side, so both viewers are repainted.
void TWorkbench::ShowAlignmentExecute()
{
    // The click has toggled the action.
    InvalidateViewer(sdOriginal);
    InvalidateViewer(sdRevised);
}

// Regions are drawn on the original side only, so only that viewer needs a repaint.
void TWorkbench::ShowRegionsExecute()
{
    InvalidateViewer(sdOriginal);
}

void TWorkbench::ZoomSelExecute(TSide Side)
{
    F.SetZoomSelection(Side);
    DrawEngine(Side).ResetCanvas();
}

// Painting is switched off while the viewer returns to full size. The local guard switches it back
// on when the scope ends, including when RestoreToFullSize throws.
void TWorkbench::ZoomMaxExecute(TSide Side)
{
    ZoomSelAction(Side)->setChecked(false);
    F.SetZoomSelection(Side);
    TKVQLEADViewer *viewer = Viewer(Side);
    struct Inhibit {
        TKVQLEADViewer *V;
        explicit Inhibit(TKVQLEADViewer *v) : V(v) { V->SetPaintInhibit(true); }
        ~Inhibit() { V->SetPaintInhibit(false); }
    } inhibit(viewer);
    viewer->RestoreToFullSize();
}

// The target takes the other side's zoom origin and scale unchanged, so both viewers show the same
// place in drawing coordinates at the same magnification.
void TWorkbench::ZoomMatchExecute(TSide Target)
{
    const TKVQLEADViewer *source = Viewer(Target == sdOriginal ? sdRevised : sdOriginal);
    const QPoint origin = source->GetZoomOrigin();
    Viewer(Target)->ZoomAt(origin.x(), origin.y(), source->GetScale());
}

// Wraps a rotation into 0..35999, the units that DrawingInfoText divides by 100. For example,
// -9000 % 36000 is -9000, which gives 27000, and 45000 gives 9000.
int TWorkbench::HandleRotation(int RotationIn)
{
    const int r = RotationIn % 36000;
    return r < 0 ? r + 36000 : r;
}

// The order matters: the shown result is reset, picking stops, and only then is the bitmap turned.
// The turned drawing then gets a new record rotation, drops its stale backup and loses its
// alignment.
void TWorkbench::RotateNew(int Angle)
{
    if (!F.SideLoaded(sdRevised))
        return;
    // A shown comparison goes first: the rotation turns the drawing, not its marks.
    if (F.actReset->isEnabled())
        ResetExecute();
    if (Picking(sdRevised))
        StopAllPicking();
    TKVQLEADViewer *viewer = Viewer(sdRevised);
    viewer->doRotate(Angle, WhiteColor);
    viewer->DrawingChanged();
    ZoomMaxExecute(sdRevised);
    TDrawingInfoCompare &record = F.Record(sdRevised);
    record.fRotation = HandleRotation(viewer->GetRotation());
    // The next comparison backs up the turned drawing, not the one before.
    Image(sdRevised).ReleaseBackupBitmap();
    // The old points lie elsewhere on the turned drawing: align again before comparing.
    record.fAligned = false;
    // With the alignment cleared, no point may stay selected for fine moves, or MovePtExecute
    // would shift points that no longer fit the drawing.
    F.actSelPt1New->setChecked(false);
    F.actSelPt2New->setChecked(false);
    F.UpdateCompareAction();
    F.UpdateActions();
    F.fJobChanged = true;
}

// Builds the text for one side. PDF files show the UseAcrobat flag and other files show Resize
// Drawing; the suffix test ignores case, so "plan.PDF" counts as PDF. The rotation is shown in
// whole units, for example 27000 becomes "270.00", and align points appear rounded only when the
// side is aligned.
QString TWorkbench::DrawingInfoText(const TDrawingInfoCompare &Record)
{
    QString t;
    t += QStringLiteral("  FileName: ") + Record.fFileName + QLatin1Char('\n');
    t += QStringLiteral("  Path: ") + Record.fPath + QLatin1Char('\n');
    t += QStringLiteral("  Page: ") + QString::number(Record.fPage) + QLatin1Char('\n');
    t += QStringLiteral("  Width: ") + QString::number(Record.fSizeX) + QLatin1Char('\n');
    t += QStringLiteral("  Height: ") + QString::number(Record.fSizeY) + QLatin1Char('\n');
    if (QFileInfo(Record.fFileName).suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0)
        t += QStringLiteral("  UseAcrobat: ") + Bool(Record.fUseAcrobat) + QLatin1Char('\n');
    else
        t += QStringLiteral("  Resize Drawing: ") + Bool(Record.fResizeDrawing) + QLatin1Char('\n');
    t += QStringLiteral("  Multiplier: ") + Fixed2(Record.fAcrobatMultiplier) + QLatin1Char('\n');
    t += QStringLiteral("  Rotation: ") + Fixed2(Record.fRotation / 100.0) + QLatin1Char('\n');
    if (Record.fAligned) {
        const auto point = [](const TKVQRealPoint &P) {
            return QStringLiteral("(%1, %2)").arg(Round(P.X)).arg(Round(P.Y));
        };
        t += QStringLiteral("  Align Point 1: ") + point(Record.fAlignPoint1) + QLatin1Char('\n');
        t += QStringLiteral("  Align Point 2: ") + point(Record.fAlignPoint2) + QLatin1Char('\n');
    }
    return t;
}

// Each side's text appears only when its drawing is loaded. The alignment block reads both records
// regardless, because a record keeps its points after its bitmap is gone.
QString TWorkbench::DrawingInfoBoxText() const
{
    QString t;
    if (F.SideLoaded(sdOriginal))
        t += QStringLiteral("Original Drawing:\n") + DrawingInfoText(F.Record(sdOriginal)) +
             QLatin1Char('\n');
    else
        t += QStringLiteral("Original drawing not loaded\n\n");
    if (F.SideLoaded(sdRevised))
        t += QStringLiteral("Revised Drawing:\n") + DrawingInfoText(F.Record(sdRevised));
    else
        t += QStringLiteral("Revised drawing not loaded\n\n");
    const TDrawingInfoCompare &o = F.Record(sdOriginal), &r = F.Record(sdRevised);
    if (o.fAligned && r.fAligned) {
        // CalcAlignment may throw eCompareException. Its message then replaces the factors and
        // offsets under the same heading instead of ending the box.
        try {
            const TCompareAlignment a =
                CalcAlignment(o.fAlignPoint1, o.fAlignPoint2, r.fAlignPoint1, r.fAlignPoint2);
            t += QStringLiteral("\nAlignment Information");
            t += QStringLiteral("\n  X Factor: ") + Fixed2(a.dFactorX);
            t += QStringLiteral("\n  Y Factor: ") + Fixed2(a.dFactorY);
            t += QStringLiteral("\n  X Offset: ") + Fixed2(a.dOffsetX);
            t += QStringLiteral("\n  Y Offset: ") + Fixed2(a.dOffsetY);
        } catch (const eCompareException &e) {
            t += QStringLiteral("\nAlignment Information\n  ") + QString::fromUtf8(e.what());
        }
    }
    return t;
}

void TWorkbench::DrawingInfoExecute()
{
    ShowMessageBox(QStringLiteral("Drawing Info"), DrawingInfoBoxText(), TMsgIcon::Information);
}

} // namespace tessary

// Picking alignment points and regions with the mouse, the point magnifiers and the fine
// adjustment of the revised drawing's points.
#include "app/workbench.h"

#include "components/services/message_service.h"
#include "components/viewer/kvq_lead_viewer.h"
#include "components/viewer/kvq_magnifier_comp.h"
#include "components/viewer/kvq_viewer_mouse_if.h"
#include "components/viewer/lead_image.h"

#include <QAction>
#include <QWidget>

#include <algorithm>

namespace tessary {

namespace {
// Shared by AcceptAlignment and MovePtExecute, so a refused pick and a refused move show the same
// box.
const QString kInvalidTitle = QStringLiteral("Invalid Alignment");
const QString kInvalidText =
    QStringLiteral("Alignment points can not be on a horizontal or vertical line.");

// Exact comparison of whole coordinates. For example, (10, 20) and (10, 500) share X and are
// refused, and two identical points are refused too.
bool OnOneLine(const TKVQRealPoint &A, const TKVQRealPoint &B)
{
    return A.X == B.X || A.Y == B.Y;
}
} // namespace

bool TWorkbench::Picking(TSide Side) const
{
    return F.Record(Side).fTakeoffMode != tm_None;
}

// Checking the action starts alignment picking and gives the magnifier the side's bitmap.
// Unchecking stops picking and takes the bitmap away again.
void TWorkbench::AlignExecute(TSide Side)
{
    // The action is a switch of its own: the click has toggled it already.
    QAction *align = Side == sdOriginal ? F.actAlignOriginal : F.actAlignNew;
    ZoomSelAction(Side)->setChecked(false);
    F.SetZoomSelection(Side);
    if (align->isChecked()) {
        BeginAlignment(Side);
        // The side is no longer aligned: its points cannot be selected or moved.
        F.UpdateActions();
        F.fJobChanged = true;
        // Holds the address of the image's bitmap handle for the magnifier. Every path that stops
        // picking sets it back to null.
        pBitmap[Side] = &Image(Side).BitmapHdl();
        Magnifier(Side)->SetpBitmap(pBitmap[Side]);
        UpdateMagnifierPanel(Side);
    } else {
        StopPicking(Side);
        F.UpdateCompareAction();
        F.UpdateActions();
        MagPanel(Side)->hide();
        pBitmap[Side] = nullptr;
        Magnifier(Side)->SetpBitmap(nullptr);
    }
}

// Returns without starting when another button action holds the busy flag. Otherwise fAligned is
// cleared first, so UpdateCompareAction sees an unaligned side.
void TWorkbench::BeginAlignment(TSide Side)
{
    TBusyFlagGuard busy(F.fBtnBusy);
    if (!busy)
        return;
    TDrawingInfoCompare &record = F.Record(Side);
    record.fAligned = false;
    record.fTakeoffMode = tm_Align;
    F.ShowStatus(QStringLiteral("Select the first alignment point."));
    F.UpdateCompareAction();
    InvalidateViewer(Side);
    StartPicking(Side);
}

// Puts the popup menu aside and enables the mouse interface.
void TWorkbench::StartPicking(TSide Side)
{
    TKVQLEADViewer *viewer = Viewer(Side);
    TKVQViewerMouseIF &mouse = MouseIF(Side);
    // A side that is picking already keeps the menu it put aside first.
    if (!mouse.Enabled())
        fViewerPopup[Side] = viewer->GetViewPopupMenu();
    viewer->SetViewPopupMenu(nullptr);
    F.Record(Side).fTakeoffState = 0;
    mouse.Origin = TKVQRealPoint{0, 0};
    mouse.Units = 1;
    F.SetZoomSelection(Side);
    SetMouseResolution(Side);
    mouse.SetMouseAction(osm_Draw);
    mouse.FirstPoint = true;
}

// Falls back to the screen's logical DPI, at least 1, for both axes when the viewer reports 0 in
// either. For example, 300 x 0 becomes 96 x 96 on a 96 DPI screen.
void TWorkbench::SetMouseResolution(TSide Side)
{
    TKVQLEADViewer *viewer = Viewer(Side);
    TKVQViewerMouseIF &mouse = MouseIF(Side);
    mouse.XRes = viewer->GetDpiX();
    mouse.YRes = viewer->GetDpiY();
    if (mouse.XRes == 0 || mouse.YRes == 0)
        mouse.XRes = mouse.YRes = std::max(1, viewer->logicalDpiX());
    mouse.SetEnabled(true);
}

// Reads the enabled state before disabling, so the popup menu is restored only when StartPicking
// saved one. The rubber band exists only for the original side's regions.
void TWorkbench::StopPicking(TSide Side)
{
    const bool wasPicking = MouseIF(Side).Enabled();
    if (Side == sdOriginal) {
        fRubberband.BandOff();
        fRubberband.SetEnabled(false);
    }
    F.ShowStatus(QString());
    TDrawingInfoCompare &record = F.Record(Side);
    record.fTakeoffMode = tm_None;
    record.fTakeoffState = 0;
    TKVQViewerMouseIF &mouse = MouseIF(Side);
    mouse.SetEnabled(false);
    mouse.LastButtonAction = 0;
    mouse.ResetButton();
    if (wasPicking)
        Viewer(Side)->SetViewPopupMenu(fViewerPopup[Side]);
    InvalidateViewer(Side);
}

// Handles a side that is picking or whose align action is still checked, so a checked switch with
// nothing in progress is unchecked as well.
void TWorkbench::StopAllPicking()
{
    for (TSide side : {sdOriginal, sdRevised}) {
        QAction *align = side == sdOriginal ? F.actAlignOriginal : F.actAlignNew;
        if (!Picking(side) && !align->isChecked())
            continue;
        align->setChecked(false);
        StopPicking(side);
        MagPanel(side)->hide();
        pBitmap[side] = nullptr;
        Magnifier(side)->SetpBitmap(nullptr);
    }
    F.UpdateCompareAction();
    F.UpdateActions();
}

// LastButtonAction is updated even when not picking. A report with the same button and no motion
// is dropped, so a held button adds one point, not many. Button 0 moves the cursor and the
// region's rubber band; button 1 adds a point; other buttons do nothing.
void TWorkbench::RouteMousePoint(TSide Side, int Button, TShiftState, int X, int Y, bool Moved)
{
    TKVQViewerMouseIF &mouse = MouseIF(Side);
    const int previous = mouse.LastButtonAction;
    mouse.LastButtonAction = Button;
    TDrawingInfoCompare &record = F.Record(Side);
    if (record.fTakeoffMode == tm_None)
        return;
    if (!Moved && Button == previous)
        return;
    if (Button == 0) {
        mouse.SetCursorXY(QPoint(X, Y));
        if (record.fTakeoffMode == tm_Region && record.fTakeoffState == 1)
            fRubberband.Rubberband(record.fPointArray[0], mouse.PointScreenToDrawing(QPoint(X, Y)),
                                   true);
    } else if (Button == 1) {
        AddPickedPoint(Side, X, Y);
    }
}

TKVQRealPoint TWorkbench::PickedPoint(TSide Side, int X, int Y) const
{
    const TKVQRealPoint P = MouseIF(Side).PointScreenToDrawing(QPoint(X, Y));
    // Kept inside the bitmap, so no picked point or corner ever reads (-1, -1).
    const double maxX = std::max(0, Image(Side).BitmapWidth() - 1);
    const double maxY = std::max(0, Image(Side).BitmapHeight() - 1);
    const auto whole = [](double v, double hi) {
        return std::isfinite(v) ? std::clamp(static_cast<double>(Round(std::clamp(v, -1.0, hi + 1))),
                                             0.0, hi)
                                : 0.0;
    };
    return TKVQRealPoint{whole(P.X, maxX), whole(P.Y, maxY)};
}

// Stores the point in slot fTakeoffState, which is 0 or 1. Answering No to the confirmation leaves
// the state as it is, so the next click overwrites the same slot. Only an accepted point is marked
// and advances the pick.
void TWorkbench::AddPickedPoint(TSide Side, int X, int Y)
{
    TKVQViewerMouseIF &mouse = MouseIF(Side);
    mouse.setOld(X, Y);
    TDrawingInfoCompare &record = F.Record(Side);
    const TKVQRealPoint P = PickedPoint(Side, X, Y);
    record.fPointArray[static_cast<std::size_t>(record.fTakeoffState)] = P;
    if (record.fTakeoffMode == tm_Align) {
        const TMsgResult answer = ShowMessageBox(
            QStringLiteral("Confirm Alignment Point"),
            QStringLiteral("Press Yes to accept the alignment point. Press No to try again."),
            TMsgIcon::Confirmation, TMsgButtons::YesNo);
        // The release went to the box: the button is up, whatever the interface last saw.
        mouse.ResetButton();
        mouse.LastButtonAction = 0;
        if (answer != TMsgResult::Yes)
            return;
    }
    DrawEngine(Side).Canvas = Viewer(Side)->GetDrawCanvas();
    DrawEngine(Side).PointAt(P);
    if (record.fTakeoffState == 0) {
        record.fTakeoffState = 1;
    } else if (record.fTakeoffMode == tm_Align) {
        AcceptAlignment(Side);
    } else if (record.fTakeoffMode == tm_Region) {
        StoreRegion();
    }
    // After a completed pair, picking has stopped and the mode is tm_None, so the prompt is empty
    // and the status line clears.
    ShowPickPrompt(Side);
}

// A refused pair keeps the old align points, but fAligned stays false from BeginAlignment. Either
// way, picking ends and the magnifier loses its bitmap.
void TWorkbench::AcceptAlignment(TSide Side)
{
    TDrawingInfoCompare &record = F.Record(Side);
    const TKVQRealPoint p0 = record.fPointArray[0], p1 = record.fPointArray[1];
    if (!OnOneLine(p0, p1)) {
        record.fAlignPoint1 = p0;
        record.fAlignPoint2 = p1;
        record.fAligned = true;
    } else {
        ShowMessageBox(kInvalidTitle, kInvalidText, TMsgIcon::Error);
    }
    StopPicking(Side);
    F.UpdateCompareAction();
    F.UpdateActions();
    MagPanel(record.fRevised ? sdRevised : sdOriginal)->hide();
    pBitmap[Side] = nullptr;
    Magnifier(Side)->SetpBitmap(nullptr);
}

// Returns an empty text when no pick is in progress.
QString TWorkbench::PickPrompt(const TDrawingInfoCompare &Record)
{
    switch (Record.fTakeoffMode) {
    case tm_Align:
        return Record.fTakeoffState == 0 ? QStringLiteral("Select the first alignment point.")
                                         : QStringLiteral("Select the second alignment point.");
    case tm_Region:
        return Record.fTakeoffState == 0
                   ? QStringLiteral("Select the first corner of the region.")
                   : QStringLiteral("Select the diagonally opposite corner of the region.");
    case tm_None:
        break;
    }
    return {};
}

void TWorkbench::ShowPickPrompt(TSide Side)
{
    F.ShowStatus(PickPrompt(F.Record(Side)));
}

// Switches the regions display on so the picked rectangle is visible, then marks the job changed.
void TWorkbench::RegionExecute(bool Include)
{
    F.actOptShowRegions->setChecked(true);
    BeginRegion(Include);
    F.fJobChanged = true;
}

// Returns at once when another button action holds the busy flag.
void TWorkbench::BeginRegion(bool Include)
{
    TBusyFlagGuard busy(F.fBtnBusy);
    if (!busy)
        return;
    fRubberband.SetCanvas(Viewer(sdOriginal)->GetDrawCanvas());
    fRegionInclude = Include;
    (Include ? F.fIncPt1 : F.fExcPt1) = TKVQRealPoint{-1, -1};
    fRubberband.SetLineColor(Include ? DrawEngine(sdOriginal).IncludeColor
                                     : DrawEngine(sdOriginal).ExcludeColor);
    F.actZoomSelOriginal->setChecked(false);
    F.SetZoomSelection(sdOriginal);
    F.Record(sdOriginal).fTakeoffMode = tm_Region;
    F.Record(sdOriginal).fTakeoffState = 0;
    ShowPickPrompt(sdOriginal);
    InvalidateViewer(sdOriginal);
    fRubberband.SetEnabled(true);
    StartPicking(sdOriginal);
}

// Orders the corners as top-left then bottom-right. For example, (50, 400) and (300, 20) become
// (50, 20) and (300, 400).
void TWorkbench::NormalizeRegion(TKVQRealPoint &P1, TKVQRealPoint &P2)
{
    const TKVQRealPoint a = P1, b = P2;
    P1 = TKVQRealPoint{std::min(a.X, b.X), std::min(a.Y, b.Y)};
    P2 = TKVQRealPoint{std::max(a.X, b.X), std::max(a.Y, b.Y)};
}

// fRegionInclude, set in BeginRegion, chooses whether the include or the exclude pair receives the
// two corners.
void TWorkbench::StoreRegion()
{
    const TDrawingInfoCompare &record = F.Record(sdOriginal);
    TKVQRealPoint &p1 = fRegionInclude ? F.fIncPt1 : F.fExcPt1;
    TKVQRealPoint &p2 = fRegionInclude ? F.fIncPt2 : F.fExcPt2;
    p1 = record.fPointArray[0];
    p2 = record.fPointArray[1];
    NormalizeRegion(p1, p2);
    StopPicking(sdOriginal);
}

// Only the first corner is reset; that alone marks the region as unset.
void TWorkbench::DeleteRegion(bool Include)
{
    (Include ? F.fIncPt1 : F.fExcPt1) = TKVQRealPoint{-1, -1};
    InvalidateViewer(sdOriginal);
    F.fJobChanged = true;
}

// Aligns each side on its whole sheet's corners. For example, an 8500 x 6000 sheet gets (0, 0) and
// (8499, 5999). No one-line check is made.
void TWorkbench::DefaultAlignment()
{
    for (TSide side : {sdOriginal, sdRevised}) {
        TDrawingInfoCompare &record = F.Record(side);
        record.fAlignPoint1 = TKVQRealPoint{0, 0};
        record.fAlignPoint2 = TKVQRealPoint{double(Viewer(side)->GetSizeX() - 1),
                                            double(Viewer(side)->GetSizeY() - 1)};
        record.fAligned = true;
        InvalidateViewer(side);
    }
    F.UpdateCompareAction();
    F.UpdateActions();
    // The alignment is part of the job.
    F.fJobChanged = true;
}

// When a point is selected, the revised viewer centres on it at a zoom of 100.
void TWorkbench::SelPtExecute(int Point)
{
    // The group has moved the check mark already.
    QAction *action = Point == 1 ? F.actSelPt1New : F.actSelPt2New;
    F.UpdateActions();
    if (action->isChecked()) {
        const TDrawingInfoCompare &record = F.Record(sdRevised);
        const TKVQRealPoint &P = Point == 1 ? record.fAlignPoint1 : record.fAlignPoint2;
        Viewer(sdRevised)->ZoomCenter(P.X, P.Y, 100);
    }
}

// Moves the selected revised point by one pixel: tag 0 up, 1 down, 2 left, 3 right. For example,
// point 1 at (100, 200) with point 2 at (101, 350) and tag 3 would reach X = 101, so the move is
// refused and the point stays.
void TWorkbench::MovePtExecute(int Tag)
{
    TDrawingInfoCompare &record = F.Record(sdRevised);
    TKVQRealPoint *point = F.actSelPt1New->isChecked()   ? &record.fAlignPoint1
                           : F.actSelPt2New->isChecked() ? &record.fAlignPoint2
                                                         : nullptr;
    if (!point)
        return;
    TKVQRealPoint moved = *point;
    switch (Tag) {
    case 0: moved.Y -= 1; break;
    case 1: moved.Y += 1; break;
    case 2: moved.X -= 1; break;
    case 3: moved.X += 1; break;
    default: return;
    }
    const TKVQRealPoint &other = point == &record.fAlignPoint1 ? record.fAlignPoint2
                                                                : record.fAlignPoint1;
    // A pair on one line cannot be mapped: refused as a picked pair is.
    if (OnOneLine(moved, other)) {
        ShowMessageBox(kInvalidTitle, kInvalidText, TMsgIcon::Error);
        return;
    }
    *point = moved;
    InvalidateViewer(sdRevised);
    F.fJobChanged = true;
}

// Takes the keyboard focus only when the viewer can accept it.
void TWorkbench::MouseEnter(TSide Side)
{
    TKVQLEADViewer *viewer = Viewer(Side);
    if (viewer->isEnabled() && viewer->isVisible() && viewer->focusPolicy() != Qt::NoFocus)
        viewer->setFocus();
    ShowPickPrompt(Side);
}

void TWorkbench::MouseMove(TSide Side, int X, int Y)
{
    if (MagPanel(Side)->isHidden())
        return;
    const TKVQRealPoint P = MouseIF(Side).PointScreenToDrawing(QPoint(X, Y));
    if (!std::isfinite(P.X) || !std::isfinite(P.Y))
        return;
    // The coordinates are clamped to ±1e6 before the int conversion, so a far-off position cannot
    // overflow it.
    Magnifier(Side)->SetCursor(QPoint(static_cast<int>(Round(std::clamp(P.X, -1e6, 1e6))),
                                       static_cast<int>(Round(std::clamp(P.Y, -1e6, 1e6)))));
    Magnifier(Side)->update();
}

// The panel shows only above a scale of 50 while the mouse interface is enabled, that is, during
// picking.
void TWorkbench::UpdateMagnifierPanel(TSide Side)
{
    QWidget *panel = MagPanel(Side);
    const bool show = Viewer(Side)->GetScale() > 50 && MouseIF(Side).Enabled();
    panel->setVisible(show);
    if (show)
        panel->raise();
}

} // namespace tessary

/*
 * Binds itself to the viewer's five mouse events and filters each before reporting it: by enabled
 * state, by Shift or Ctrl (which only turn the rubber band off), by a busy flag against re-entry,
 * and by repeated positions. A left press and release in draw action report button 1 and 0. Moves
 * report the tracked button and whether the mouse lies farther than MinimumMove from the point the
 * owner set with setOld. The exclusive-or cursor is erased by drawing it again, and its redraw is
 * registered with the viewer's canvas while it is shown.
 */
#include "components/viewer/kvq_viewer_mouse_if.h"

#include <algorithm>
#include <cmath>

namespace tessary {

namespace {
// Marks the interface busy for one handler call, so events raised while the owner's callback runs
// are dropped instead of nested; cleared on any exit.
struct BusyGuard {
    bool &Flag;
    explicit BusyGuard(bool &f) : Flag(f) { Flag = true; }
    ~BusyGuard() { Flag = false; }
};
} // namespace

TKVQViewerMouseIF::TKVQViewerMouseIF(QObject *Parent) : QObject(Parent) {}

TKVQViewerMouseIF::~TKVQViewerMouseIF()
{
    if (fViewer && fViewer->GetDrawCanvas())
        fViewer->GetDrawCanvas()->ClearTransient(this);
}

void TKVQViewerMouseIF::SetViewer(TKVQCustomViewer *Value)
{
    // The viewer's event slots are overwritten with handlers bound to this object; a null viewer
    // only clears the pointer.
    if (Value == fViewer)
        return;
    fViewer = Value;
    if (!fViewer)
        return;
    fViewer->OnMouseDown = [this](QObject *s, Qt::MouseButton b, TShiftState sh, int x, int y) {
        ViewerMouseDown(s, b, sh, x, y);
    };
    fViewer->OnMouseMove = [this](QObject *s, TShiftState sh, int x, int y) {
        ViewerMouseMove(s, sh, x, y);
    };
    fViewer->OnMouseUp = [this](QObject *s, Qt::MouseButton b, TShiftState sh, int x, int y) {
        ViewerMouseUp(s, b, sh, x, y);
    };
    fViewer->OnMouseEnter = [this](QObject *s) { ViewerMouseEnter(s); };
    fViewer->OnMouseExit = [this](QObject *s) { ViewerMouseExit(s); };
}

void TKVQViewerMouseIF::SetEnabled(bool Value)
{
    if (Value == fEnabled)
        return;
    fEnabled = Value;
    // After a switch, the first moves are measured from (-1, -1).
    fOld_X = -1;
    fOld_Y = -1;
    if (fViewer) {
        if (fEnabled)
            fViewer->SetTakeoffCursor(SelectionCursor || fCopyArea ? crNone : fTakeOffCursor);
        else
            fViewer->SetTakeoffCursor(crDefault);
        fViewer->SetViewPopupMenu(PopupMenu);
    }
    if (OnOpenChange)
        OnOpenChange(fEnabled, this);
}

void TKVQViewerMouseIF::SetMouseAction(TOSMouseAction Value)
{
    if (Value == fMouseAction)
        return;
    fMouseAction = Value;
    // A changed action drops any button still held from the old one.
    fButton = 0;
}

void TKVQViewerMouseIF::SetTakeOffCursor(TCursor Value)
{
    fTakeOffCursor = Value;
    if (fEnabled && !SelectionCursor && fViewer)
        fViewer->SetTakeoffCursor(Value);
}

double TKVQViewerMouseIF::Zoom() const
{
    const double scale = fViewer ? fViewer->GetScale() : 0.0;
    // Zoom is 100 divided by the viewer's scale, so scale 2 gives 50; it is 0 without a viewer or
    // at scale 0.
    return scale != 0.0 ? 100.0 / scale : 0.0;
}

void TKVQViewerMouseIF::setOld(int X, int Y)
{
    fOld_X = X;
    fOld_Y = Y;
}

TKVQRealPoint TKVQViewerMouseIF::PointScreenToDrawing(const QPoint &thePoint) const
{
    // Needs a viewer. Origin is subtracted here and added back in PointDrawingToScreen, so the two
    // stay inverse as far as the viewer's own conversions are.
    const TKVQRealPoint p = fViewer->PointScreenToDrawing(thePoint);
    return TKVQRealPoint{p.X - Origin.X, p.Y - Origin.Y};
}

QPoint TKVQViewerMouseIF::PointDrawingToScreen(const TKVQRealPoint &thePoint) const
{
    return QPoint(fViewer->XDrawingToScreen(thePoint.X + Origin.X),
                  fViewer->YDrawingToScreen(thePoint.Y + Origin.Y));
}

void TKVQViewerMouseIF::ViewerMouseDown(QObject *, Qt::MouseButton Button, TShiftState Shift, int X,
                                        int Y)
{
    if (!fEnabled)
        return;
    // Shift or Ctrl only takes the rubber band off, and this is checked before the busy flag, so
    // it works even during a nested call.
    if (Shift.Shift() || Shift.Ctrl()) {
        if (OnRubberBandOff)
            OnRubberBandOff(this);
        return;
    }
    if (fMouseBusy)
        return;
    BusyGuard guard(fMouseBusy);
    if (fMouseAction == osm_Draw && Button == Qt::LeftButton) {
        fButton = 1;
        if (OnMousePoint)
            OnMousePoint(1, Shift, X, Y, false, this);
    } else {
        fButton = 0;
    }
}

void TKVQViewerMouseIF::ViewerMouseMove(QObject *, TShiftState Shift, int X, int Y)
{
    if (!fEnabled || (X == fLast_X && Y == fLast_Y))
        return;
    fLast_X = X;
    fLast_Y = Y;
    // A release that went to a modal box opened from the press never reaches us: the
    // button held now is the truth.
    if (fButton == 1 && !Shift.Left())
        fButton = 0;
    // OnMouseMove sees every new position, Shift and Ctrl included; only OnMousePoint is filtered
    // below.
    if (OnMouseMove)
        OnMouseMove(this, Shift, X, Y);
    if (Shift.Shift() || Shift.Ctrl()) {
        if (OnRubberBandOff)
            OnRubberBandOff(this);
        return;
    }
    if (fMouseBusy)
        return;
    BusyGuard guard(fMouseBusy);
    // Distance is measured from the owner's reference point. With old (100, 100) and MinimumMove
    // 10, (106, 108) is exactly 10 and not moved, while (107, 108) is about 10.6 and moved. fOld
    // is not changed here.
    const double dx = fOld_X - X, dy = fOld_Y - Y;
    const bool moved = std::sqrt(dx * dx + dy * dy) > MinimumMove;
    if (OnMousePoint)
        OnMousePoint(fButton, Shift, X, Y, moved, this);
}

void TKVQViewerMouseIF::ViewerMouseUp(QObject *, Qt::MouseButton Button, TShiftState Shift, int X,
                                      int Y)
{
    // Only a left release in draw action is reported, to OnMousePoint and then OnMouseUp, both
    // with button 0; the busy flag does not block it.
    if (!fEnabled || fMouseAction != osm_Draw || Button != Qt::LeftButton)
        return;
    fButton = 0;
    if (OnMousePoint)
        OnMousePoint(0, Shift, X, Y, false, this);
    if (OnMouseUp)
        OnMouseUp(0, Shift, X, Y, false, this);
}

void TKVQViewerMouseIF::ViewerMouseEnter(QObject *)
{
    if (OnRubberBandOff)
        OnRubberBandOff(this);
    if (OnMouseEnter)
        OnMouseEnter(fViewer);
}

void TKVQViewerMouseIF::ViewerMouseExit(QObject *)
{
    if (OnRubberBandOff)
        OnRubberBandOff(this);
    if (OnMouseExit)
        OnMouseExit(fViewer);
}

void TKVQViewerMouseIF::SetZoomMode(TKVQZoomMode Value)
{
    if (Value == fZoomMode)
        return;
    fZoomMode = Value;
    // The cursor saved by the previous mode is put back before the new mode's cursor replaces it.
    if (fViewer)
        SetWidgetCursor(fViewer, fSavedCursor);
    TCursor id = crDefault;
    switch (Value) {
    case zm_In: id = crKVQCrossHair; break;
    case zm_Out: id = crKVQZoomOutMode; break;
    case zm_Pan: id = crKVQPanMode; break;
    case zm_Selection: id = crKVQSelectionMode; break;
    default: break;
    }
    if (id != crDefault) {
        fSavedCursor = fViewer ? WidgetCursor(fViewer) : crDefault;
        if (fViewer)
            SetWidgetCursor(fViewer, id);
        // The drawn cursor is erased while it is still visible, since SetCursorXY does nothing
        // once fCursorVisible is false.
        SetCursorXY(QPoint(-1, -1));
        fCursorVisible = false;
    } else {
        fCursorVisible = true;
    }
}

void TKVQViewerMouseIF::FreeCopyArea()
{
    fCopyAreaCursor.Cursor.clear();
    fCopyAreaCursor.Elevations.clear();
    fCopyAreaCursor.RealPoints.clear();
    fCopyAreaCursor.Allocated = false;
    fCopyAreaCursor.Count = 0;
}

void TKVQViewerMouseIF::SetCopyArea(bool Value)
{
    if (Value == fCopyArea)
        return;
    fCopyArea = Value;
    if (!Value)
        FreeCopyArea();
}

void TKVQViewerMouseIF::SetCursorXY(const QPoint &P)
{
    // An x of -1 means no cursor is shown.
    if (P == fCursor || !ShowCursor || !fCursorVisible)
        return;
    TKVQCanvas *canvas = fViewer ? fViewer->GetDrawCanvas() : nullptr;
    // Exclusive-or drawing: drawing at the old position erases it, then the new position is drawn.
    if (fCursor.x() != -1)
        DrawCursor(fCursor);
    if (P.x() != -1)
        DrawCursor(P);
    fCursor = P;
    if (canvas) {
        if (fCursor.x() != -1)
            canvas->SetTransient(this, [this] { DrawCursor(fCursor); });
        else
            canvas->ClearTransient(this);
    }
}

void TKVQViewerMouseIF::DrawCursor(const QPoint &P)
{
    if (!(SelectionCursor || fCopyArea) || !fViewer)
        return;
    TKVQCanvas *canvas = fViewer->GetDrawCanvas();
    if (!canvas)
        return;
    const TKVQPen saved = canvas->Pen;
    canvas->Pen = TKVQPen{0xFFFFFF, 1, psSolid, pmXor};
    // The outline is bounded by both Count and the vector's size, so a Count larger than the
    // filled points draws only those points.
    const int count = std::min<int>(fCopyAreaCursor.Count, static_cast<int>(fCopyAreaCursor.Cursor.size()));
    if (fCopyArea && fCopyAreaCursor.Allocated && count > 0) {
        const auto &c = fCopyAreaCursor.Cursor;
        canvas->MoveTo(P.x() + c[0].x(), P.y() + c[0].y());
        for (int i = 1; i < count; ++i)
            canvas->LineTo(P.x() + c[i].x(), P.y() + c[i].y());
        canvas->MoveTo(P.x(), P.y());
    } else if (SelectionCursor) {
        canvas->MoveTo(P.x() - 8, P.y() - 8);
        canvas->LineTo(P.x() + 8, P.y() - 8);
        canvas->LineTo(P.x() + 8, P.y() + 8);
        canvas->LineTo(P.x() - 8, P.y() + 8);
        canvas->LineTo(P.x() - 8, P.y() - 8);
        canvas->MoveTo(P.x(), P.y());
    }
    canvas->Pen = saved;
}

} // namespace tessary

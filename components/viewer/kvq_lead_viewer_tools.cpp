// The interactive half of the drawing viewer: the tool for the modifier keys held, the
// paint box's cursor, zoom clicks, the zoom rectangle, panning, the wheel, and the
// hand-over of every other mouse event to the owner.
#include "components/viewer/kvq_lead_viewer.h"

#include <QGuiApplication>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tessary {

namespace {

// Zoom click steps. The out factor is 1/1.2, so a right click undoes a left click, up to the
// rounding of the view to whole pixels.
constexpr double kZoomInFactor = 1.2;
constexpr double kZoomOutFactor = 0.8333333333333334;

// Maps a tool number to the paint box cursor: 1 and 4 zoom in, 2 zooms to a selection, and 3 and 5
// pan. Any other number, including the default 0, gives the takeoff cursor. The mouse handlers
// then branch on the cursor, not on the tool.
TCursor CursorOfTool(TTool Tool, TCursor Takeoff)
{
    switch (Tool) {
    case 1:
    case 4:
        return crKVQZoomIn;
    case 2:
        return crKVQZoomSelection;
    case 3:
    case 5:
        return crKVQHand;
    default:
        return Takeoff;
    }
}

// Sets the flag for a scope and clears it on exit, even by exception. It clears rather than
// restores, so it is only used where the flag was checked false just before.
struct FlagGuard {
    bool &Flag;
    explicit FlagGuard(bool &f) : Flag(f) { Flag = true; }
    ~FlagGuard() { Flag = false; }
};

// Rounds to the nearest integer in the current rounding mode (ties to even by default: 2.5 gives
// 2, -3.7 gives -4). NaN and infinities give 0, and the clamp keeps the cast to int in range.
int RoundStep(double v)
{
    if (!std::isfinite(v))
        return 0;
    return static_cast<int>(std::clamp(std::nearbyint(v), -1e9, 1e9));
}

} // namespace

// Only stores the tools; the cursor changes on the next UpdateToolCursor.
void TKVQLEADViewer::setAllTools(TTool newTool, TTool newToolShift, TTool newToolControl,
                                 TTool newToolControlShift)
{
    fTool = newTool;
    fToolShift = newToolShift;
    fToolControl = newToolControl;
    fToolControlShift = newToolControlShift;
}

// Shift+Ctrl picks fToolControlShift, Shift alone fToolShift, and Ctrl alone fToolControl. With
// fToolShift = 2, pressing Shift shows the zoom selection cursor and sets fMouseRect.
void TKVQLEADViewer::UpdateToolCursor(TShiftState Shift)
{
    TTool tool = fTool;
    if (Shift.Shift() && Shift.Ctrl())
        tool = fToolControlShift;
    else if (Shift.Shift())
        tool = fToolShift;
    else if (Shift.Ctrl())
        tool = fToolControl;
    const TCursor cursor = CursorOfTool(tool, fTakeoffCursor);
    // An unchanged cursor leaves fMouseRect and the owner alone, so a value set through
    // SetMouseRect lasts until the cursor next changes.
    if (WidgetCursor(fPaintBox) == cursor)
        return;
    SetWidgetCursor(fPaintBox, cursor);
    fMouseRect = tool == 2;
    if (OnUpdateCursor)
        OnUpdateCursor(cursor == fTakeoffCursor, this);
}

// A change of modifier keys only matters while the mouse is over the paint box.
void TKVQLEADViewer::KeyPressed(TShiftState Shift)
{
    if (MouseIsOver(fPaintBox))
        UpdateToolCursor(Shift);
}

// Ignored while a release is being handled or a rectangle drag is open. The zoom-in cursor's
// clicks act on release, so its presses reach no one.
void TKVQLEADViewer::PaintBoxMouseDown(Qt::MouseButton Button, TShiftState Shift, int X, int Y)
{
    if (fMousing || fRectZooming)
        return;
    UpdateToolCursor(Shift);
    const TCursor cursor = WidgetCursor(fPaintBox);
    // A pan remembers the press point; each pan step then moves the view by the distance from it.
    if (cursor == crKVQHand && Button == Qt::LeftButton) {
        fPanX = X;
        fPanY = Y;
        fPanning = true;
    } else if (fMouseRect && Button == Qt::LeftButton) {
        // The rectangle starts at zero size and is first drawn on the next move.
        fZoomX0 = fZoomX1 = X;
        fZoomY0 = fZoomY1 = Y;
        fRectDrawn = false;
        fRectZooming = true;
    } else if (cursor != crKVQZoomIn && OnMouseDown) {
        OnMouseDown(fPaintBox, Button, Shift, X, Y);
    }
}

void TKVQLEADViewer::PaintBoxMouseMove(TShiftState Shift, int X, int Y)
{
    if (fMousing)
        return;
    UpdateToolCursor(Shift);
    // A move to the same point after the cursor update does nothing more.
    if (X == fLastX && Y == fLastY)
        return;
    // The release of a pan can be lost (a window that took the mouse meanwhile); a move
    // without the button tells.
    if (fPanning && !Shift.Left()) {
        fTimPan->stop();
        fPanning = false;
    }
    const TCursor cursor = WidgetCursor(fPaintBox);
    // The pen is NotXor, so drawing the old rectangle again erases it before the new one is drawn.
    if (fRectZooming) {
        if (fRectDrawn)
            DrawZoomRectangle(false);
        fZoomX1 = X;
        fZoomY1 = Y;
        DrawZoomRectangle(true);
    } else if (cursor == crKVQHand && fPanning) {
        // Without continuous display, each move restarts a 150 ms timer. The pan then happens once
        // the mouse has rested that long.
        if (PanContDisplay) {
            PanTo(X, Y, fPanX, fPanY);
        } else {
            fPanX0 = X;
            fPanY0 = Y;
            fTimPan->stop();
            fTimPan->setInterval(150);
            fTimPan->start();
        }
    } else if (cursor != crKVQZoomIn && cursor != crKVQHand && OnMouseMove) {
        OnMouseMove(fPaintBox, Shift, X, Y);
    }
    // Recorded only when the move was handled, so the next identical move is skipped.
    fLastX = X;
    fLastY = Y;
}

void TKVQLEADViewer::PaintBoxMouseUp(Qt::MouseButton Button, TShiftState Shift, int X, int Y)
{
    if (fMousing)
        return;
    UpdateToolCursor(Shift);
    // fMousing stays set until the release is handled. Mouse events raised meanwhile, by a zoom or
    // the owner, are dropped by all three handlers.
    FlagGuard mousing(fMousing);
    const TCursor cursor = WidgetCursor(fPaintBox);
    // A drag ends with its button, whatever the keys made of the cursor meanwhile: a pan
    // or a rectangle left behind would act on every later move.
    if (Button == Qt::LeftButton && fPanning) {
        EndPan(X, Y);
    } else if (Button == Qt::LeftButton && fRectZooming) {
        ZoomToRectangle();
    } else if (cursor == crKVQZoomIn) {
        if (Button == Qt::LeftButton)
            ZoomBy(X, Y, kZoomInFactor);
        else if (Button == Qt::RightButton)
            ZoomBy(X, Y, kZoomOutFactor);
    } else if (cursor != crKVQHand && cursor != crKVQZoomSelection && OnMouseUp) {
        OnMouseUp(fPaintBox, Button, Shift, X, Y);
    }
}

void TKVQLEADViewer::EndPan(int X, int Y)
{
    // A pending timer step is cancelled; the final PanTo covers the distance from the last panned
    // point to the release.
    fTimPan->stop();
    fTimPan->setInterval(150);
    PanTo(X, Y, fPanX, fPanY);
    fPanning = false;
}

void TKVQLEADViewer::PaintBoxMouseEnter()
{
    if (OnMouseEnter)
        OnMouseEnter(fPaintBox);
}

void TKVQLEADViewer::PaintBoxMouseLeave()
{
    if (OnMouseExit)
        OnMouseExit(fPaintBox);
}

// After PanTo, fPanX equals fPanX0. The restarted timer's later ticks therefore do nothing until a
// move records a new point.
void TKVQLEADViewer::PanTimerTick()
{
    fTimPan->stop();
    fTimPan->setInterval(150);
    if (fPanning) {
        PanTo(fPanX0, fPanY0, fPanX, fPanY);
        fTimPan->start();
    }
}

void TKVQLEADViewer::ZoomBy(int X, int Y, double Factor)
{
    // Zoom in percent: at fZoom 0.5 (50%) and factor 1.2, it asks for 60.
    ZoomAtMouse(X, Y, fZoom * 100 * Factor);
}

// ZoomCenterScreen brings the point to the middle of the view, which the zoom rectangle
// needs; a click or a wheel step keeps the point where the mouse is.
void TKVQLEADViewer::ZoomAtMouse(int X, int Y, double Zoom)
{
    // An invalid zoom, or no current zoom, falls back to the full-size view.
    if (!std::isfinite(Zoom) || Zoom <= 0.0 || fZoom == 0.0) {
        RestoreToFullSize();
        return;
    }
    // Keeps drawing point dx under screen X. With X = 100, dx = 400 and Zoom = 200, z is 2, so the
    // left drawing edge A is 400 - 50 = 350 and the screen offset is 100 - 800 = -700.
    const double dx = XScreenToDrawing(X), dy = YScreenToDrawing(Y);
    const double z = Zoom / 100;
    ZoomTo(RoundStep(dx - X / z), RoundStep(dy - Y / z), X - RoundStep(dx * z), Y - RoundStep(dy * z), Zoom);
}

void TKVQLEADViewer::MoveDestRect(int DX, int DY)
{
    // Moves the image in screen pixels, pinned inside the paint box. With a box 800 wide, w = 300,
    // Left = 450 and DX = 100, Right would be 850, so Left becomes 500 and Right 800.
    const int w = fDestRect.Width(), h = fDestRect.Height();
    const int pbw = fPaintBox->width(), pbh = fPaintBox->height();
    fDestRect.Left = std::max(0, fDestRect.Left + DX);
    fDestRect.Right = fDestRect.Left + w;
    if (fDestRect.Right > pbw) {
        fDestRect.Right = pbw;
        fDestRect.Left = pbw - w;
    }
    fDestRect.Top = std::max(0, fDestRect.Top + DY);
    fDestRect.Bottom = fDestRect.Top + h;
    if (fDestRect.Bottom > pbh) {
        fDestRect.Bottom = pbh;
        fDestRect.Top = pbh - h;
    }
}

// Clamped at the left and top only: the view may pass the bitmap's right and bottom
// edges, where the painting shows the background.
void TKVQLEADViewer::MovePictureRect(int DX, int DY)
{
    // Deltas are in drawing pixels. A view wider than the bitmap is reset to the whole width, 0 to
    // BW() - 1.
    const int w = fPictureRect.Width(), h = fPictureRect.Height();
    fPictureRect.Left = std::max(0, fPictureRect.Left + DX);
    fPictureRect.Right = fPictureRect.Left + w;
    if (w > BW()) {
        fPictureRect.Left = 0;
        fPictureRect.Right = BW() - 1;
    }
    fPictureRect.Top = std::max(0, fPictureRect.Top + DY);
    fPictureRect.Bottom = fPictureRect.Top + h;
    if (h > BH()) {
        fPictureRect.Top = 0;
        fPictureRect.Bottom = BH() - 1;
    }
}

void TKVQLEADViewer::SetScrollPositionsFromView()
{
    // The scroll value is the left of a page centred on the view. With the picture from 1000 to
    // 1799 and a page step of 800, cx is 1399 and the value is 999.
    const bool whole = WholePicture();
    const int cx =
        whole ? (fDestRect.Left + fDestRect.Right) / 2 : (fPictureRect.Left + fPictureRect.Right) / 2;
    const int cy =
        whole ? (fDestRect.Top + fDestRect.Bottom) / 2 : (fPictureRect.Top + fPictureRect.Bottom) / 2;
    const bool old = fIgnoreScrollBar;
    // The flag keeps ScrollBarChange from moving the view again on these setValue calls. Restoring
    // the old value keeps nested callers' setting.
    fIgnoreScrollBar = true;
    fScrollBarH->setValue(std::max(0, cx - fScrollBarH->pageStep() / 2));
    fScrollBarV->setValue(std::max(0, cy - fScrollBarV->pageStep() / 2));
    fIgnoreScrollBar = old;
}

void TKVQLEADViewer::PanTo(int X, int Y, int X0, int Y0)
{
    // fPanInProgress blocks re-entry from handlers this pan triggers.
    if (fPanInProgress || (X == X0 && Y == Y0) || fZoom == 0.0)
        return;
    FlagGuard inProgress(fPanInProgress);
    // A panned view is no longer the fit, so a resize keeps it instead of refitting.
    fFitted = false;
    // A whole picture moves with the mouse. Otherwise the visible part moves the other way: a
    // 50-pixel drag right at zoom 2 moves Left by -25.
    if (WholePicture())
        MoveDestRect(X - X0, Y - Y0);
    else
        MovePictureRect(RoundStep((X0 - X) / fZoom), RoundStep((Y0 - Y) / fZoom));
    fPanX = X;
    fPanY = Y;
    SetScrollPositionsFromView();
    InvalidateBox();
    StatusChange();
}

void TKVQLEADViewer::ZoomToRectangle()
{
    if (fRectDrawn)
        DrawZoomRectangle(false);
    // The product is taken in long long, so large sides cannot overflow.
    const int w = std::abs(fZoomX1 - fZoomX0), h = std::abs(fZoomY1 - fZoomY0);
    if (static_cast<long long>(w) * h == 0)
        return;
    const int cx = (fZoomX0 + fZoomX1) / 2, cy = (fZoomY0 + fZoomY1) / 2;
    // Fills the box: at 100% in an 800x600 box, a 200x100 rectangle gives min(4, 6) * 100 = 400%,
    // centred on the rectangle.
    const double zoom =
        fZoom * 100 * std::min(double(fPaintBox->width()) / w, double(fPaintBox->height()) / h);
    ZoomCenterScreen(cx, cy, zoom);
    fRectZooming = false;
}

void TKVQLEADViewer::DrawZoomRectangle(bool Drawn)
{
    TKVQCanvas &c = fPaintBox->Canvas();
    const TKVQPen saved = c.Pen;
    // NotXor makes a second identical drawing restore the pixels underneath.
    c.Pen = TKVQPen{0, 1, psDash, pmNotXor};
    c.MoveTo(fZoomX0, fZoomY0);
    c.LineTo(fZoomX1, fZoomY0);
    c.LineTo(fZoomX1, fZoomY1);
    c.LineTo(fZoomX0, fZoomY1);
    c.LineTo(fZoomX0, fZoomY0);
    c.Pen = saved;
    fRectDrawn = Drawn;
    // Drawn again after a full repaint, so that the next erase meets it.
    if (Drawn)
        c.SetTransient(this, [this] {
            const bool drawn = fRectDrawn;
            DrawZoomRectangle(drawn);
        });
    else
        c.ClearTransient(this);
}

void TKVQLEADViewer::SetZoomRectangle(bool Value)
{
    TKVQCustomViewer::SetZoomRectangle(Value);
    // Switching the rectangle tool off mid-drag erases the rectangle and abandons the drag.
    if (!Value && fRectZooming) {
        if (fRectDrawn)
            DrawZoomRectangle(false);
        fRectZooming = false;
    }
}

bool TKVQLEADViewer::WheelInControl(QWidget *theControl, QPoint &MousePos) const
{
    // MousePos is in the parent's coordinates, like geometry(); on a hit it is made local to the
    // control.
    const QRect bounds = theControl->geometry();
    // Edges included: the bounds' right and bottom are one past the last pixel.
    if (MousePos.x() < bounds.left() || MousePos.y() < bounds.top() ||
        MousePos.x() > bounds.left() + bounds.width() || MousePos.y() > bounds.top() + bounds.height())
        return false;
    MousePos -= bounds.topLeft();
    return true;
}

// Over the paint box, zooms in 1.2 around the mouse. Over a visible scroll bar, steps it forward,
// clamped at its maximum.
void TKVQLEADViewer::WheelUp(QPoint MousePos)
{
    QPoint p = MousePos;
    if (WheelInControl(fPaintBox, p)) {
        ZoomAtMouse(p.x(), p.y(), fZoom * 100 * 1.2);
        return;
    }
    for (QScrollBar *bar : {fScrollBarH, fScrollBarV}) {
        p = MousePos;
        if (bar->isVisible() && WheelInControl(bar, p)) {
            const int pos = std::min(bar->value() + bar->singleStep(), bar->maximum());
            if (pos != bar->value())
                bar->setValue(pos);
            return;
        }
    }
}

void TKVQLEADViewer::WheelDown(QPoint MousePos)
{
    QPoint p = MousePos;
    if (WheelInControl(fPaintBox, p)) {
        // The mirror of WheelUp: zooms out by 1/1.2, or steps a scroll bar back to at least its
        // minimum.
        ZoomAtMouse(p.x(), p.y(), fZoom * 100 / 1.2);
        return;
    }
    for (QScrollBar *bar : {fScrollBarH, fScrollBarV}) {
        p = MousePos;
        if (bar->isVisible() && WheelInControl(bar, p)) {
            const int pos = std::max(bar->value() - bar->singleStep(), bar->minimum());
            if (pos != bar->value())
                bar->setValue(pos);
            return;
        }
    }
}

} // namespace tessary

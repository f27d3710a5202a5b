// Sits between one drawing viewer and its owner: takes over the viewer's mouse events,
// filters them (enabled state, Shift and Ctrl, re-entry, repeated positions) and reports
// them as mouse points in screen pixels with the button state and whether the mouse has
// left a small circle around a reference point. Converts points through the viewer with
// an origin offset of its own, shows a cursor per zoom mode, and can draw an exclusive-or
// cursor (a 16-pixel square or a copy-area outline) on the viewer's canvas.
#pragma once

#include "components/viewer/kvq_base_const.h"
#include "components/viewer/kvq_custom_viewer.h"

#include <QPoint>

#include <functional>
#include <vector>

class QMenu;

namespace tessary {

enum TKVQButtonType { Pellcast, Harrowby };

class TKVQViewerMouseIF;
using TMousePointEvent = std::function<void(int Button, TShiftState Shift, int X, int Y,
                                            bool Moved, QObject *Sender)>;
using TOnOpenChange = std::function<void(bool Open, TKVQViewerMouseIF *Sender)>;
using TMouseIFMoveEvent = std::function<void(TKVQViewerMouseIF *Sender, TShiftState Shift, int X, int Y)>;

// The outline drawn as the cursor while a copy area is placed. The owner fills it; the
// interface empties it when copy-area mode is switched off.
struct TCopyAreaCursor {
    bool Allocated = false;
    int Count = 0;
    std::vector<QPoint> Cursor;           // screen offsets from the cursor position
    std::vector<double> Elevations;       // carried for the owner
    TKVQRealPoint RealOrigin;             // carried for the owner
    std::vector<TKVQRealPoint> RealPoints; // carried for the owner
};

class TKVQViewerMouseIF : public QObject
{
    Q_OBJECT
public:
    explicit TKVQViewerMouseIF(QObject *Parent = nullptr);
    ~TKVQViewerMouseIF() override;

    TKVQCustomViewer *Viewer() const { return fViewer; }
    void SetViewer(TKVQCustomViewer *Value);
    bool Enabled() const { return fEnabled; }
    void SetEnabled(bool Value);
    TOSMouseAction MouseAction() const { return fMouseAction; }
    void SetMouseAction(TOSMouseAction Value);
    TKVQZoomMode ZoomMode() const { return fZoomMode; }
    void SetZoomMode(TKVQZoomMode Value);
    bool CopyArea() const { return fCopyArea; }
    void SetCopyArea(bool Value);
    TCopyAreaCursor *CopyAreaCursor() { return &fCopyAreaCursor; }
    QPoint CursorXY() const { return fCursor; }
    void SetCursorXY(const QPoint &P);
    TCursor TakeOffCursor() const { return fTakeOffCursor; }
    void SetTakeOffCursor(TCursor Value);
    int Button() const { return fButton; }
    bool MouseBusy() const { return fMouseBusy; }
    double Zoom() const;

    TKVQRealPoint PointScreenToDrawing(const QPoint &thePoint) const;
    QPoint PointDrawingToScreen(const TKVQRealPoint &thePoint) const;
    void ResetButton() { fButton = 0; }
    void setOld(int X, int Y);
    int Old_X() const { return fOld_X; }
    int Old_Y() const { return fOld_Y; }

    // ---- settings carried for the owner and plain switches -----------------------------
    TKVQButtonType ButtonType = Pellcast;
    bool SnapObject = false;
    int SnapAngleIndex = 0;
    int SnapGridIndex = 0;
    int Units = 0;
    bool FirstPoint = false;
    bool AllowTrace = false;
    bool SelectionCursor = false;
    bool ShowCursor = false;
    int MinimumMove = 10;
    int LastButtonAction = 0;
    TKVQRealPoint Origin;
    QMenu *PopupMenu = nullptr;
    double XRes = 0, YRes = 0;

    // ---- events -----------------------------------------------------------------------
    std::function<void(TKVQViewerMouseIF *Sender)> OnRubberBandOff;
    TMousePointEvent OnMousePoint;
    TMousePointEvent OnMouseUp;
    TMouseIFMoveEvent OnMouseMove;
    TOnOpenChange OnOpenChange;
    TNotifyEvent OnMouseEnter, OnMouseExit;

    // The handlers the viewer's events are bound to (public for the owner's tests).
    void ViewerMouseDown(QObject *Sender, Qt::MouseButton Button, TShiftState Shift, int X, int Y);
    void ViewerMouseMove(QObject *Sender, TShiftState Shift, int X, int Y);
    void ViewerMouseUp(QObject *Sender, Qt::MouseButton Button, TShiftState Shift, int X, int Y);
    void ViewerMouseEnter(QObject *Sender);
    void ViewerMouseExit(QObject *Sender);

private:
    void DrawCursor(const QPoint &P);
    void FreeCopyArea();

    TKVQCustomViewer *fViewer = nullptr;
    int fButton = 0;
    bool fMouseBusy = false;
    bool fEnabled = false;
    bool fCopyArea = false;
    TCopyAreaCursor fCopyAreaCursor;
    QPoint fCursor{-1, -1};
    TCursor fSavedCursor = crDefault;
    bool fCursorVisible = true;
    TKVQZoomMode fZoomMode = zm_None;
    int fOld_X = 0, fOld_Y = 0;
    int fLast_X = -1, fLast_Y = -1;
    TCursor fTakeOffCursor = crDefault;
    TOSMouseAction fMouseAction = osm_None;
};

} // namespace tessary

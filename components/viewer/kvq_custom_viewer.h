// The abstract drawing viewer: the interface the workbench and the viewer mouse interface
// use with any kind of drawing (state, zoom and origin, rotation, coordinate conversion,
// tools), the settings every viewer shares, and the status events.
#pragma once

#include "components/viewer/kvq_base_const.h"
#include "components/viewer/kvq_canvas.h"
#include "components/viewer/kvq_cursors.h"
#include "components/viewer/kvq_shift_state.h"

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>

class QKeyEvent;
class QMenu;

namespace tessary {

class TfrmMagPan_Base;

using TTool = int;

// A rectangle with exclusive right and bottom, as the viewers keep picture and destination.
struct TRect {
    // Right and Bottom are exclusive: Left 10 and Right 30 give Width 20, covering columns 10 to
    // 29. ToQRect keeps that width and height.
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    QRect ToQRect() const { return QRect(Left, Top, Width(), Height()); }
    friend bool operator==(const TRect &, const TRect &) = default;
};

// Z is carried but not used by the conversions declared here.
struct TFPoint {
    double X = 0, Y = 0, Z = 0;
};
struct TFRect {
    double Left = 0, Top = 0, Z1 = 0, Right = 0, Bottom = 0, Z2 = 0;
};

using TNotifyEvent = std::function<void(QObject *Sender)>;
using TMouseEvent =
    std::function<void(QObject *Sender, Qt::MouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(QObject *Sender, TShiftState Shift, int X, int Y)>;

// The keys held once a key event is through, the event's own key included.
TShiftState KeyShiftState(const QKeyEvent &Event);

// Every key press and release anywhere in the application reaches KeyPressed of the
// viewers under the mouse, so that their tool cursors follow Shift and Ctrl at once.
class TKVQCustomViewer : public QWidget
{
    Q_OBJECT
public:
    // The constructor takes click focus and registers the viewer with the application-wide key
    // filter. The destructor removes it, and the filter is deleted once its last viewer is gone.
    explicit TKVQCustomViewer(QWidget *Parent = nullptr);
    ~TKVQCustomViewer() override;

    // ---- events ---------------------------------------------------------------------
    TNotifyEvent OnDraw, OnStatusChange, OnSizeChange, OnMouseEnter, OnMouseExit, OnMouseLeave, OnPaint,
        OnResize;
    // Mouse events are given the button, the shift state and the position in the viewer's own
    // pixels.
    TMouseEvent OnMouseDown, OnMouseUp;
    TMouseMoveEvent OnMouseMove;

    // ---- plain settings -------------------------------------------------------------
    bool AddFileInfo = true;
    bool AllowShowHide = true;
    QString HelpFile;
    bool PanContDisplay = true;
    int SelectObject = 0;
    TTakeoffMode TakeoffMode = takeoff::tm_None;
    QString SubWindowCaption() const { return fSubWindowCaption; }
    QString ININame() const { return fININame; }
    QString RegistryKey() const { return fRegistryKey; }
    bool UseRegistry() const { return fUseRegistry; }
    QFont *Font() const { return fFont; }

    // SetPaintInhibit ignores a repeat of the current value. Clearing the flag repaints once
    // through RepaintViewer.
    bool PaintInhibit() const { return fPaintInhibit; }
    void SetPaintInhibit(bool Value);

    // ---- virtual interface ----------------------------------------------------------
    virtual int GetPaletteSize() const { return 255; }
    virtual int GetViewBufferID() const { return 0; }
    virtual bool GetSupportsObjectSnap() const { return false; }
    virtual bool GetSupportsZoomRectangle() const { return false; }
    virtual bool GetObjectSnap() const { return fObjectSnap; }
    virtual void SetObjectSnap(bool Value) { fObjectSnap = Value; }
    virtual bool GetZoomRectangle() const { return fZoomRectangle; }
    virtual void SetZoomRectangle(bool Value) { fZoomRectangle = Value; }
    virtual bool GetAllow_Anti_Aliasing() const { return false; }
    virtual bool GetAnti_Aliasing() const { return fAnti_Aliasing; }
    virtual void SetAnti_Aliasing(bool Value) { fAnti_Aliasing = Value; }
    virtual bool GetAllow_Dithering() const { return false; }
    virtual bool GetDithering() const { return fDithering; }
    virtual void SetDithering(bool Value) { fDithering = Value; }
    virtual bool GetAllow_Deskew() const { return false; }
    virtual bool GetAllow_Rotation() const { return false; }
    virtual int GetRotation() const { return 0; }
    virtual void SetRotation(int) {}
    virtual bool GetAllow_Save() const { return false; }
    virtual int GetColorCount() const { return fColorCount; }
    virtual void SetColorCount(int Value) { fColorCount = Value; }
    virtual void SetFont(QFont *Value) { fFont = Value; }
    virtual void SetSubWindowCaption(const QString &Value) { fSubWindowCaption = Value; }
    virtual void SetININame(const QString &Value) { fININame = Value; }
    virtual void SetRegistryKey(const QString &Value) { fRegistryKey = Value; }
    virtual void SetUseRegistry(bool Value) { fUseRegistry = Value; }
    virtual bool GetPanEnable() const { return true; }
    // Defaults to the whole widget's size; a viewer with scroll bars can override it with the size
    // of its drawing area.
    virtual QPoint GetViewerSize() const { return QPoint(width(), height()); }
    // Satellite windows: a viewer without them has none to show.
    virtual TfrmMagPan_Base *GetPanWindow() const { return nullptr; }
    virtual bool GetMagWindowVisible() const { return false; }
    virtual void SetMagWindowVisible(bool) {}
    virtual bool GetPanWindowVisible() const { return false; }
    virtual void SetPanWindowVisible(bool) {}
    virtual double GetMagWindowZoom() const { return 0.0; }
    virtual void SetMagWindowZoom(double) {}

    // A concrete viewer must supply its drawing's geometry, file, page and conversion answers from
    // here on.
    virtual TFRect GetDrawingRectangle() const = 0;
    virtual TKVQCanvas *GetDrawCanvas() = 0;
    virtual int GetDpiX() const = 0;
    virtual void SetDpiX(int Value) = 0;
    virtual int GetDpiY() const = 0;
    virtual void SetDpiY(int Value) = 0;
    virtual bool GetCADScaling() const = 0;
    virtual QString GetDrawingInfo() const = 0;
    virtual bool GetDrawingLoadError() const = 0;
    virtual bool GetDrawingLoaded() const = 0;
    virtual void SetDrawingLoaded(bool Value) = 0;
    virtual bool GetEnable_ScrollBars() const = 0;
    virtual QString GetFileName() const = 0;
    virtual void SetFileName(const QString &Value) = 0;
    virtual int GetLogicalHeight() const = 0;
    virtual int GetLogicalWidth() const = 0;
    virtual int GetOriginX() const = 0;
    virtual int GetOriginY() const = 0;
    virtual int GetPages() const = 0;
    virtual void SetPages(int Value) = 0;
    virtual int GetPageNo() const = 0;
    virtual void SetPageNo(int Value) = 0;
    virtual double GetScale() const = 0;
    virtual void SetScale(double Value) = 0;
    virtual int GetSizeX() const = 0;
    virtual int GetSizeY() const = 0;
    virtual bool GetViewScrollBars() const = 0;
    virtual void SetViewScrollBars(bool Value) = 0;
    virtual QMenu *GetViewPopupMenu() const = 0;
    virtual void SetViewPopupMenu(QMenu *Value) = 0;
    virtual TCursor GetTakeoffCursor() const = 0;
    virtual void SetTakeoffCursor(TCursor Value) = 0;
    // SetPaintInhibit(false) calls this to bring the view back after painting was held off.
    virtual void RepaintViewer() = 0;
    virtual QPoint GetZoomOrigin() const = 0;
    virtual TKVQRealPoint GetDrawingExtents() const = 0;
    virtual TKVQRealPoint GetDrawingOrigin() const = 0;
    virtual TRect GetPictureRect() const = 0;
    virtual QPoint GetPictureRectCenter() const = 0;
    virtual QPoint GetPoint(const TFPoint &P) const = 0;
    virtual void HideWindows() = 0;
    virtual void CloseWindows() = 0;
    virtual TKVQRealPoint PointScreenToDrawing(const QPoint &InPoint) const = 0;
    virtual void ReloadDrawing() = 0;
    virtual void RestoreWindows() = 0;
    // One tool each for no key, Shift, Ctrl and Ctrl with Shift.
    virtual void setAllTools(TTool newTool, TTool newToolShift, TTool newToolControl,
                             TTool newToolControlShift) = 0;
    virtual void setFileNamePaged(const QString &newFileName, int newPage) = 0;
    virtual void UpdatePanWindow() = 0;
    virtual void UpdateMagWindow(const TKVQRealPoint &fMagCenter) = 0;
    // The drawing-to-screen pair rounds to whole pixels, so a round trip through both returns a
    // value only to within one screen pixel.
    virtual int XDrawingToScreen(double X) const = 0;
    virtual int YDrawingToScreen(double Y) const = 0;
    virtual double XScreenToDrawing(int X) const = 0;
    virtual double YScreenToDrawing(int Y) const = 0;

    // A full repaint of the control: the drawing and the owner's overlays.
    virtual void Invalidate() { update(); }
    virtual void ChangeBuffer() {}
    // The base clears the message and reports no error.
    virtual bool Error(QString &ErrorMess);
    // The base returns the point unchanged: no snapping happens unless a subclass overrides this.
    virtual TKVQRealPoint GetObjectPoint(const TKVQRealPoint &InPoint) { return InPoint; }
    // The base moves the mouse pointer to where it already is. This produces a mouse move, so the
    // tool cursor is chosen again for the new Shift and Ctrl state.
    virtual void KeyPressed(TShiftState Shift);
    // The base returns Y unchanged.
    virtual int InvertY(int Y) const { return Y; }
    virtual void RegisterCallbacks() {}
    // The base calls UpdatePanWindow and then StatusChange, in that order.
    virtual void SizeChange();
    // Raises OnStatusChange only when a handler is set and fStatusQuiet is clear.
    virtual void StatusChange();
    virtual void Initialize() {}
    // The base only sets the rotation back to 0.
    virtual void ResetDrawing() { SetRotation(0); }
    virtual void ResetView() {}
    // The base does no fitting and only reports a size change.
    virtual void RestoreToFullSize() { SizeChange(); }
    // The base rotation and the four base zooms ignore their arguments and only call SizeChange.
    // Overrides do the real work and may then call the base.
    virtual void doRotate(int newRotation, TColor Color);
    virtual void ZoomAt(double OrgX, double OrgY, double newZoom);
    virtual void ZoomAtScreen(int OrgX, int OrgY, double newZoom);
    virtual void ZoomCenter(double CtrX, double CtrY, double Zoom);
    virtual void ZoomCenterScreen(int CtrX, int CtrY, double Zoom);

protected:
    // While set, SizeChange and StatusChange raise no OnStatusChange: a view that only
    // follows a resize of the viewer is no change of the user's (it raises OnResize).
    bool fStatusQuiet = false;
    // The mouse is over Widget or one of its children, not over a window in front of it.
    static bool MouseIsOver(const QWidget *Widget);
    // Both key handlers pass the event on to QWidget first, then report the shift state that holds
    // once the key is counted.
    void keyPressEvent(QKeyEvent *Event) override;
    void keyReleaseEvent(QKeyEvent *Event) override;

private:
    // Anti-aliasing is stored as on, yet GetAllow_Anti_Aliasing answers false in the base.
    bool fAnti_Aliasing = true;
    bool fDithering = false;
    bool fObjectSnap = false;
    bool fZoomRectangle = false;
    bool fPaintInhibit = false;
    int fColorCount = 0;
    // The pointer is stored as given, and SetFont replaces it without deleting the old one.
    QFont *fFont = nullptr;
    bool fUseRegistry = false;
    QString fRegistryKey, fININame, fSubWindowCaption;
};

} // namespace tessary

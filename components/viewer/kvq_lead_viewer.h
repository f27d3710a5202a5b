// The drawing viewer: shows the raster image of a TKVQLEADImage zoomed and panned inside
// a paint box with optional scroll bars, converts between drawing and screen pixels,
// zooms at or around a point or to fit, rotates the image behind the busy dialog, reports
// every change of view through OnStatusChange and lets its owner draw overlays after each
// paint (OnDraw on GetDrawCanvas). Its mouse tools (pan, zoom clicks, zoom rectangle,
// wheel) are in kvq_lead_viewer_tools.cpp.
#pragma once

#include "components/viewer/kvq_custom_viewer.h"
#include "components/viewer/kvq_paint_box.h"
#include "components/viewer/viewer_raster_cache.h"

#include <QPointer>

#include <memory>
#include <stdexcept>

class QScrollBar;
class QTimer;

namespace tessary {

class TKVQLEADImage;
class TBusyDialog;
class TdlgBusy;
class TKVQLMag;
class TKVQLPan;

class eLEADViewerException : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

using TOnUpdatePanWindowEvent = std::function<void(int Scale, const TRect &PanRect, QObject *Sender)>;
using TResetDrawingEvent = std::function<void(bool &result, QObject *Sender)>;
using TOnUpdateCursorEvent = std::function<void(bool IsTakeoffCursor, QObject *Sender)>;

class TKVQLEADViewer : public TKVQCustomViewer
{
    Q_OBJECT
public:
    explicit TKVQLEADViewer(QWidget *Parent = nullptr);
    ~TKVQLEADViewer() override;

    TOnUpdatePanWindowEvent OnUpdatePanWindow;
    TResetDrawingEvent OnResetDrawing;
    TOnUpdateCursorEvent OnUpdateCursor;

    TKVQLEADImage *LEADImage() const { return fLEADImage; }
    void SetLEADImage(TKVQLEADImage *Value) { fLEADImage = Value; }
    bool MouseRect() const { return fMouseRect; }
    void SetMouseRect(bool Value) { fMouseRect = Value; }
    int GetBitsPerPixel() const;
    QPoint GetCenter() const;
    TRect GetDrawingRect() const;
    TRect GetPanRect() const;
    TRect DestRect() const { return fDestRect; }
    TKVQPaintBox *PaintBox() const { return fPaintBox; }
    QScrollBar *ScrollBarH() const { return fScrollBarH; }
    QScrollBar *ScrollBarV() const { return fScrollBarV; }
    void Invalidate() override;
    // The bitmap's pixels changed in place (the viewer does not watch its image).
    void DrawingChanged();
    // Bytes held by the viewer's own caches (the reduced copies of the drawing).
    std::size_t CacheBytes() const;
    TBusyDialog *BusyDialog() const { return fBusyDialog.get(); }

    // ---- the base's interface -----------------------------------------------------------
    int GetPaletteSize() const override { return 8; }
    int GetViewBufferID() const override { return 1000; }
    bool GetAllow_Anti_Aliasing() const override { return true; }
    bool GetAllow_Dithering() const override { return true; }
    bool GetAllow_Deskew() const override { return true; }
    bool GetAllow_Rotation() const override { return true; }
    bool GetAllow_Save() const override { return true; }
    bool GetAnti_Aliasing() const override { return true; }
    bool GetDithering() const override { return true; }
    bool GetEnable_ScrollBars() const override { return true; }
    bool GetCADScaling() const override { return false; }
    bool GetDrawingLoadError() const override { return false; }
    int GetRotation() const override { return fRotation; }
    void SetRotation(int Value) override { fRotation = Value; }
    TFRect GetDrawingRectangle() const override;
    TKVQCanvas *GetDrawCanvas() override { return &fPaintBox->Canvas(); }
    int GetDpiX() const override;
    void SetDpiX(int Value) override;
    int GetDpiY() const override;
    void SetDpiY(int Value) override;
    QString GetDrawingInfo() const override;
    bool GetDrawingLoaded() const override { return fDrawingLoaded; }
    void SetDrawingLoaded(bool Value) override { fDrawingLoaded = Value; }
    QString GetFileName() const override;
    void SetFileName(const QString &) override;
    int GetLogicalHeight() const override;
    int GetLogicalWidth() const override;
    QPoint GetViewerSize() const override;
    int GetOriginX() const override { return fPictureRect.Left; }
    int GetOriginY() const override { return fPictureRect.Top; }
    int GetPages() const override;
    void SetPages(int) override;
    int GetPageNo() const override;
    void SetPageNo(int) override;
    double GetScale() const override { return fZoom * 100; }
    void SetScale(double) override;
    int GetSizeX() const override;
    int GetSizeY() const override;
    bool GetViewScrollBars() const override { return fViewScrollBars; }
    void SetViewScrollBars(bool Value) override;
    QMenu *GetViewPopupMenu() const override;
    void SetViewPopupMenu(QMenu *Value) override;
    TCursor GetTakeoffCursor() const override;
    void SetTakeoffCursor(TCursor Value) override { fTakeoffCursor = Value; }
    void RepaintViewer() override;
    QPoint GetZoomOrigin() const override { return QPoint(fPictureRect.Left, fPictureRect.Top); }
    TKVQRealPoint GetDrawingExtents() const override;
    TKVQRealPoint GetDrawingOrigin() const override;
    void SetUseRegistry(bool) override {}
    TRect GetPictureRect() const override { return fPictureRect; }
    QPoint GetPictureRectCenter() const override;
    QPoint GetPoint(const TFPoint &P) const override;
    void HideWindows() override;
    void CloseWindows() override {}
    void RestoreWindows() override;
    TKVQRealPoint PointScreenToDrawing(const QPoint &InPoint) const override;
    void ReloadDrawing() override;
    void ResetDrawing() override;
    void RestoreToFullSize() override;
    void doRotate(int newRotation, TColor Color) override;
    void setAllTools(TTool newTool, TTool newToolShift, TTool newToolControl,
                     TTool newToolControlShift) override;
    void setFileNamePaged(const QString &newFileName, int newPage) override;
    void UpdatePanWindow() override {}
    void UpdateMagWindow(const TKVQRealPoint &) override {}
    bool Error(QString &ErrorMess) override;
    void SetZoomRectangle(bool Value) override;
    void KeyPressed(TShiftState Shift) override;
    void ZoomAt(double OrgX, double OrgY, double newZoom) override;
    void ZoomAtScreen(int OrgX, int OrgY, double newZoom) override;
    void ZoomCenter(double CtrX, double CtrY, double Zoom) override;
    void ZoomCenterScreen(int CtrX, int CtrY, double Zoom) override;
    int XDrawingToScreen(double X) const override;
    int YDrawingToScreen(double Y) const override;
    double XScreenToDrawing(int X) const override;
    double YScreenToDrawing(int Y) const override;

    // ---- satellite windows --------------------------------------------------------------
    TKVQLMag *MagWindow() const;
    void SetMagWindow(TKVQLMag *Value);
    TKVQLPan *PanWindow() const;
    void SetPanWindow(TKVQLPan *Value);
    TfrmMagPan_Base *GetPanWindow() const override;
    bool GetMagWindowVisible() const override;
    void SetMagWindowVisible(bool Value) override;
    bool GetPanWindowVisible() const override;
    void SetPanWindowVisible(bool Value) override;
    double GetMagWindowZoom() const override;
    void SetMagWindowZoom(double) override;
    void SetSubWindowCaption(const QString &Value) override;
    void SetININame(const QString &Value) override;

    // ---- mouse tools --------------------------------------------------------------------
    void UpdateToolCursor(TShiftState Shift);
    void ZoomBy(int X, int Y, double Factor);
    // Zooms so that the drawing point under screen point (X, Y) stays under it, as far
    // as the bitmap's edges allow (zoom clicks and the wheel).
    void ZoomAtMouse(int X, int Y, double Zoom);
    void PanTo(int X, int Y, int X0, int Y0);
    void WheelUp(QPoint MousePos);
    void WheelDown(QPoint MousePos);
    bool WheelInControl(QWidget *theControl, QPoint &MousePos) const;
    bool Panning() const { return fPanning; }
    bool RectZooming() const { return fRectZooming; }
    bool RectDrawn() const { return fRectDrawn; }
    QTimer *PanTimer() const { return fTimPan; }

private:
    bool HasBitmap() const;
    int BW() const;
    int BH() const;
    bool WholePicture() const;
    // Invalidates the paint box unless painting is inhibited.
    void InvalidateBox();
    void SetPictureRect(int X, int Y, int W, int H);
    TRect PlaceDestRect(int X, int Y);
    void ZoomTo(int A, int B, int ScreenX, int ScreenY, double NewZoom);
    void UpdateScrollBars();
    void ScrollBarChange();
    void PaintBoxPaint();
    void ImagePanelResize();
    void FollowResize();
    void RotateExecute(TdlgBusy *Sender);

    void PaintBoxMouseDown(Qt::MouseButton Button, TShiftState Shift, int X, int Y);
    void PaintBoxMouseMove(TShiftState Shift, int X, int Y);
    void PaintBoxMouseUp(Qt::MouseButton Button, TShiftState Shift, int X, int Y);
    void PaintBoxMouseEnter();
    void PaintBoxMouseLeave();
    void PanTimerTick();
    // The last step of a pan and its end.
    void EndPan(int X, int Y);
    void MoveDestRect(int DX, int DY);
    void MovePictureRect(int DX, int DY);
    void ZoomToRectangle();
    void DrawZoomRectangle(bool Drawn);
    void SetScrollPositionsFromView();

    bool fViewScrollBars = false;
    bool fDrawingLoaded = false;
    QScrollBar *fScrollBarH = nullptr;
    QScrollBar *fScrollBarV = nullptr;
    TKVQLEADImage *fLEADImage = nullptr;
    TKVQPaintBox *fPaintBox = nullptr;
    int fRotation = 0;
    TRect fPictureRect;
    double fZoom = 0.0;
    // The zoom in percent the last zoom asked for. A resize asks for it again: the zoom shown
    // (fZoom) is rounded to whole pixels and would creep with every resize.
    double fZoomAsked = 0.0;
    // The top-left a resize asked for and the one it got: while nothing else moved the view,
    // the next resize asks for the same, so that the view does not creep either.
    struct TFollowedView {
        bool Valid = false;
        int AskedLeft = 0, AskedTop = 0, Left = 0, Top = 0;
    } fFollowed;
    bool fMousing = false;
    TTool fTool = 0, fToolShift = 0, fToolControl = 0, fToolControlShift = 0;
    TCursor fTakeoffCursor = crDefault;
    bool fMouseRect = false, fRectZooming = false, fPanning = false, fPanInProgress = false;
    int fZoomX0 = 0, fZoomY0 = 0, fZoomX1 = 0, fZoomY1 = 0;
    bool fRectDrawn = false;
    int fPanX = 0, fPanY = 0, fPanX0 = 0, fPanY0 = 0;
    bool fIgnoreScrollBar = false;
    TRect fDestRect;
    bool fResized = false;
    // The view is the fit (zoom -1 or 0) rather than a zoom the user chose.
    bool fFitted = false;
    int fLastX = -1, fLastY = -1;
    QTimer *fTimPan = nullptr;
    // The satellite components belong to the application's form: held weakly.
    QPointer<QObject> FMagWindow, FPanWindow;
    std::unique_ptr<TBusyDialog> fBusyDialog;
    bool fRotateOk = false;
    TViewerRasterCache fRaster;
    // The drawing as last rendered into the paint box, so that a repaint of an unchanged
    // view (overlays changed) only copies it.
    struct LayerKey {
        TRect Pic, Dest;
        QSize Size;
        QRgb Background = 0;
        const void *Data = nullptr;
        std::size_t Palette = 0;
        friend bool operator==(const LayerKey &, const LayerKey &) = default;
    };
    QImage fLayer;
    LayerKey fLayerKey;
    bool fLayerValid = false;
};

} // namespace tessary

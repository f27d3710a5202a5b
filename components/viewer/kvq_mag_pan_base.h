// The floating satellite windows of a drawing viewer (magnifier, pan window): a
// non-visual component that owns one window and creates it on demand, the window's form
// with its zoom track bar and placement saver, and the layer both raster windows share
// (drawing and picture rectangles, the image, the paint event).
#pragma once

#include "components/services/form_pos_saver.h"
#include "components/viewer/kvq_custom_viewer.h"
#include "components/viewer/kvq_paint_box.h"

#include <QFont>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <stdexcept>

class QFrame;
class QLabel;
class QPainter;
class QSlider;

namespace tessary {

class TKVQLEADImage;

// A window was opened without an event it cannot work without.
class eKVQMissingEvent : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Paints SrcRect of the drawing (drawing pixels) into DestRect of dc (paint-box pixels).
using TKVQMagPanPaintEvent =
    std::function<void(QPainter *dc, const TRect &SrcRect, const TRect &DestRect, QObject *Sender)>;
using TZoomNotifyEvent = std::function<void(int Zoom, QObject *Sender)>;
using TPanNotifyEvent = std::function<void(QPoint PanOrigin, QObject *Sender)>;

class TfrmMagPan_Base : public QWidget
{
public:
    explicit TfrmMagPan_Base(QWidget *Owner = nullptr);
    ~TfrmMagPan_Base() override;

    QFrame *Panel1 = nullptr;
    QLabel *Label1 = nullptr;
    QSlider *TrackBar1 = nullptr;
    std::unique_ptr<TFormPosSaver> FormPosSaver1;

    // The window manager closed the window (it has no close button of its own).
    std::function<void()> OnClosed;

    bool Busy() const { return fBusy; }
    void SetBusy(bool Value) { fBusy = Value; }
    bool HaveShown() const { return fHaveShown; }

    QString ININame() const { return FormPosSaver1->IniName(); }
    void SetININame(const QString &Value) { FormPosSaver1->SetIniName(Value); }
    QString RegKey() const { return FormPosSaver1->RegKey(); }
    void SetRegKey(const QString &Value) { FormPosSaver1->SetRegKey(Value); }
    TPosSaverHKEY RegRootKey() const { return FormPosSaver1->RegRootKey(); }
    void SetRegRootKey(TPosSaverHKEY Value) { FormPosSaver1->SetRegRootKey(Value); }
    bool UseRegistry() const { return FormPosSaver1->UseRegistry(); }
    void SetUseRegistry(bool Value) { FormPosSaver1->SetUseRegistry(Value); }
    bool ShowTrackBar() const;
    void SetShowTrackBar(bool Value);

    // The tick spacing the track bar gets from the panel's width.
    int TrackBarFrequency() const { return fFrequency; }
    // The area above the track-bar panel (the whole client area when the panel is hidden).
    QSize ContentSize() const;
    // Sets the client size so that the content area gets ContentW x ContentH.
    void SetContentSize(int ContentW, int ContentH);

protected:
    static constexpr int PanelHeight = 25;
    void showEvent(QShowEvent *Event) override;
    void closeEvent(QCloseEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    void Panel1Resize();
    // Places the content (the paint box of the raster windows) above the panel.
    virtual void LayoutContent() {}

private:
    void LayoutPanel();
    bool fBusy = false;
    bool fHaveShown = false;
    int fFrequency = 10;
};

class TKVQMagPan_Base : public QObject
{
public:
    explicit TKVQMagPan_Base(QObject *Owner = nullptr);
    ~TKVQMagPan_Base() override;

    QString Caption() const { return fCaption; }
    void SetCaption(const QString &Value) { fCaption = Value; }
    QFont *Font() const { return fFont; }
    void SetFont(QFont *Value) { fFont = Value; }
    QString ININame() const { return fININame; }
    void SetININame(const QString &Value) { fININame = Value; }
    QString RegKey() const { return fRegKey; }
    void SetRegKey(const QString &Value) { fRegKey = Value; }
    TPosSaverHKEY RegRootKey() const { return f_RegRootKey; }
    void SetRegRootKey(TPosSaverHKEY Value) { f_RegRootKey = Value; }
    bool UseRegistry() const { return fUseRegistry; }
    void SetUseRegistry(bool Value) { fUseRegistry = Value; }
    bool NormalCreate() const { return fNormalCreate; }
    void SetNormalCreate(bool Value) { fNormalCreate = Value; }
    QObject *PanWindowOwner() const { return fPanWindowOwner; }
    void SetPanWindowOwner(QObject *Value) { fPanWindowOwner = Value; }

    // The window's form; null while the window is closed.
    TfrmMagPan_Base *PanWindow() const { return fMagPan.data(); }
    bool Visible() const { return !fMagPan.isNull(); }
    void SetVisible(bool Value);
    bool HaveShown() const { return fMagPan && fMagPan->HaveShown(); }
    void Restore();

    virtual void OpenWindow();
    virtual void FreeWindow();

protected:
    // The parent a new form gets: the owner when it is a widget.
    QWidget *OwnerWidget() const;
    void ForgetWindow();
    // The form may be destroyed by its owner behind the component's back (it is a child
    // of the owner's widget), so the component holds it weakly.
    QPointer<TfrmMagPan_Base> fMagPan;

private:
    QString fRegKey;
    TPosSaverHKEY f_RegRootKey = _CURRENT_USER;
    QString fCaption;
    QString fININame;
    bool fUseRegistry = false;
    bool fNormalCreate = false;
    QFont *fFont = nullptr;
    QObject *fPanWindowOwner = nullptr;
};

// ---- the layer both raster windows share ---------------------------------------------

class TfrmLMagPan_Base : public TfrmMagPan_Base
{
public:
    explicit TfrmLMagPan_Base(QWidget *Owner = nullptr);

    TKVQPaintBox *PaintBox1 = nullptr;
    TKVQMagPanPaintEvent OnPaintDrawing;
    TZoomNotifyEvent OnZoom;

    TRect DrawingRect() const { return fDrawingRect; }
    virtual void setDrawingRect(const TRect &Value);
    TRect PictureRect() const { return fPictureRect; }
    void SetPictureRect(const TRect &Value);
    TKVQLEADImage *LEADImage() const { return fLEADImage; }
    void SetLEADImage(TKVQLEADImage *Value) { fLEADImage = Value; }
    double Scale() const { return fScale; }
    int Zoom() const;
    virtual void SetZoom(int Value);

    // Drawing pixels to paint-box pixels and back (through the drawing's area in the box,
    // which is the whole box unless a form places the drawing inside it).
    int XToBox(double X) const;
    int YToBox(double Y) const;
    int XFromBox(int X) const;
    int YFromBox(int Y) const;

protected:
    virtual void TrackBar1Change();
    void LayoutContent() override;
    // Calls OnPaintDrawing on the paint box's buffer; an exception from the owner's
    // painting is swallowed so that it cannot reach the event loop.
    void PaintDrawing(const TRect &Src, const TRect &Dest);
    void UpdateScaleFromRects();

    TRect fDrawingRect;
    TKVQLEADImage *fLEADImage = nullptr;
    TRect fPictureRect;
    double fScale = 0.0;
    // Horizontal scale and the top-left of the drawing's area in the box.
    double fScaleX = 0.0;
    QPoint fBoxOrigin;
    bool fZoomChange = false;
};

class TKVQLMagPan_Base : public TKVQMagPan_Base
{
public:
    explicit TKVQLMagPan_Base(QObject *Owner = nullptr);

    TRect DrawingRect() const { return fDrawingRect; }
    virtual void SetDrawingRect(const TRect &Value);
    TRect PictureRect() const { return fPictureRect; }
    void SetPictureRect(const TRect &Value);
    TKVQLEADImage *LEADImage() const { return fLEADImage; }
    void SetLEADImage(TKVQLEADImage *Value) { fLEADImage = Value; }
    const TKVQMagPanPaintEvent &OnPaintDrawing() const { return fOnPaintDrawing; }
    void SetOnPaintDrawing(TKVQMagPanPaintEvent Value);
    const TZoomNotifyEvent &OnZoom() const { return fOnZoom; }
    void SetOnZoom(TZoomNotifyEvent Value);

    void OpenWindow() override;

protected:
    TfrmLMagPan_Base *Form() const;

    TRect fDrawingRect;
    TRect fPictureRect;
    TKVQMagPanPaintEvent fOnPaintDrawing;
    TZoomNotifyEvent fOnZoom;
    TKVQLEADImage *fLEADImage = nullptr;
};

// Holds a Boolean guard set for the lifetime of the object.
class TFlagGuard
{
public:
    explicit TFlagGuard(bool &Flag) : fFlag(Flag), fOld(Flag) { fFlag = true; }
    ~TFlagGuard() { fFlag = fOld; }
    TFlagGuard(const TFlagGuard &) = delete;
    TFlagGuard &operator=(const TFlagGuard &) = delete;

private:
    bool &fFlag;
    bool fOld;
};

} // namespace tessary

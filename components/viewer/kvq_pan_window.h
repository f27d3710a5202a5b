// The pan window: the whole drawing with a rectangle around the part the viewer shows;
// dragging the rectangle pans the viewer (OnPan with the new centre).
#pragma once

#include "components/viewer/kvq_mag_pan_base.h"

#include <limits>

namespace tessary {

class TfrmLPan : public TfrmLMagPan_Base
{
public:
    explicit TfrmLPan(QWidget *Owner = nullptr);

    TPanNotifyEvent OnPan;
    TRect PanRect() const { return fPanRect; }
    void SetPanRect(const TRect &Value) { fPanRect = Value; }
    void setDrawingRect(const TRect &Value) override;
    void setPanRectZoom(const TRect &NewPanRect, int NewZoom);

    // The rectangle as drawn in the paint box; empty while none is shown.
    bool RectShown() const { return fPanRectLeft != NoRect; }
    QRect BoxRect() const;
    // Where the drawing is painted: the largest part of the paint box in the drawing's
    // proportions, centred (the box itself cannot always take them).
    QRect DrawingArea() const;
    bool Panning() const { return fPanning; }

protected:
    void LayoutContent() override;

private:
    static constexpr int NoRect = std::numeric_limits<int>::min();
    void FormResize();
    // Keeps the paint box in the drawing's proportions; true when it had a drawing to fit.
    bool FitToDrawing(bool Always);
    QSize FitToScreen(QSize Target, QSize Box) const;
    void KeepOnScreen();
    // Takes the drawing area of the box as it is now for the conversions and the drags.
    void MapDrawingArea();
    QRect AvailableArea() const;
    void DrawPanRect();
    void MovePanRect(int X, int Y);
    void PaintBoxPaint();

    bool fPanning = false;
    int fMouseButtons = 0;
    TRect fPanRect;
    int fPanRectLeft = NoRect, fPanRectTop = 0, fPanRectRight = 0, fPanRectBottom = 0;
    bool fResizing = false;
    QSize fFitted;
    QRect fArea;
};

class TKVQLPan : public TKVQLMagPan_Base
{
public:
    explicit TKVQLPan(QObject *Owner = nullptr);

    const TPanNotifyEvent &OnPan() const { return fOnPan; }
    void SetOnPan(TPanNotifyEvent Value);
    TRect PanRect() const;
    void SetPanRect(const TRect &Value);
    void SetPanRectZoom(const TRect &NewPanRect, int NewZoom);
    TfrmLPan *PanForm() const { return static_cast<TfrmLPan *>(fMagPan.data()); }

    void OpenWindow() override;

private:
    TPanNotifyEvent fOnPan;
    TRect fPanRect;
};

} // namespace tessary

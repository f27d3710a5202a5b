// The magnifier window: an enlarged part of the drawing around a point, with a cross
// hair on that point. Its zoom (the track bar, 1 to 200 percent) is kept in the window's
// settings under "Magnifier".
#pragma once

#include "components/viewer/kvq_mag_pan_base.h"

namespace tessary {

class TfrmLMag : public TfrmLMagPan_Base
{
public:
    static constexpr int kDefaultZoom = 100;
    explicit TfrmLMag(QWidget *Owner = nullptr);

    void SetZoom(int Value) override;
    TRect SrcRect() const { return fSrcRect; }
    TRect DestRect() const { return fDestRect; }
    bool PanInhibit() const { return fPanInhibit; }
    void SetPanInhibit(bool Value) { fPanInhibit = Value; }
    QPoint CursorOffset() const { return QPoint(fCursorOffsetX, fCursorOffsetY); }
    // The cross hair's position in the paint box.
    QPoint CrossHair() const;

protected:
    void TrackBar1Change() override;

private:
    void ComputeView();
    // One direction of the view: the source span and the cross hair's shift.
    void ComputeSpan(double Cursor, double Span, int DrawingSize, double Z, int &SrcLo, int &SrcHi,
                     int &DestHi, int &Offset) const;
    void PaintBoxPaint();
    void Restoring(TKVQSaver &Saver);
    void Saving(TKVQSaver &Saver);

    TRect fSrcRect;
    TRect fDestRect;
    bool fPanInhibit = false;
    double fCursorX = 0, fCursorY = 0;
    int fCursorOffsetX = 0, fCursorOffsetY = 0;
};

class TKVQLMag : public TKVQLMagPan_Base
{
public:
    explicit TKVQLMag(QObject *Owner = nullptr);
    TfrmLMag *MagForm() const { return static_cast<TfrmLMag *>(fMagPan.data()); }
    void OpenWindow() override;
};

} // namespace tessary

/*
 * Builds the magnifier window and its component. The zoom slider holds a percentage. From that
 * percentage and the cursor, ComputeView works out which part of the drawing to show and where it
 * lands in the paint box. The paint handler asks the owner's OnPaintDrawing to draw that part,
 * then draws a crosshair over the cursor. The zoom is saved and restored under "Magnifier". On
 * first open the component creates the form, then lets the base classes configure it, then shows
 * it.
 */
#include "components/viewer/kvq_magnifier_window.h"

#include <QSlider>

#include <algorithm>
#include <cmath>

namespace tessary {

TfrmLMag::TfrmLMag(QWidget *Owner) : TfrmLMagPan_Base(Owner)
{
    setObjectName(QStringLiteral("frmLMag"));
    setWindowTitle(QStringLiteral("LEAD Mag"));
    FormPosSaver1->SetIniSection(QStringLiteral("Mag Window"));
    // The saver callbacks are set before Loaded, so that stored settings can reach the track bar.
    FormPosSaver1->Restoring = [this](TKVQSaver &s) { Restoring(s); };
    FormPosSaver1->Saving = [this](TKVQSaver &s) { Saving(s); };
    FormPosSaver1->Loaded();
    PaintBox1->OnPaint = [this] { PaintBoxPaint(); };
    // The zoom a window without stored settings opens at; restored settings replace it.
    {
        // The guard keeps this setValue from reaching TrackBar1Change and the owner's OnZoom while
        // the form is still being built.
        TFlagGuard guard(fZoomChange);
        TrackBar1->setValue(kDefaultZoom);
    }
    resize(308, 224);
}

void TfrmLMag::SetZoom(int Value)
{
    // A call made from inside a track-bar change, such as an OnZoom handler setting the zoom back,
    // returns here without recomputing the view.
    if (fZoomChange)
        return;
    TfrmLMagPan_Base::SetZoom(Value);
    ComputeView();
    PaintBox1->Invalidate();
    PaintBox1->update();
}

void TfrmLMag::TrackBar1Change()
{
    if (fZoomChange)
        return;
    TfrmLMagPan_Base::TrackBar1Change();
    ComputeView();
    PaintBox1->Invalidate();
    PaintBox1->update();
}

void TfrmLMag::ComputeSpan(double Cursor, double Span, int DrawingSize, double Z, int &SrcLo, int &SrcHi,
                           int &DestHi, int &Offset) const
{
    // Example: cursor 10, span 50 at zoom 2 gives lo = −15, so Offset = −30 and lo becomes 0. The
    // crosshair then moves 30 pixels left so it stays on the cursor.
    long long lo = Round(Cursor - Span / 2);
    if (lo < 0) {
        Offset = static_cast<int>(Round(static_cast<double>(lo) * Z));
        lo = 0;
    }
    long long hi = Round(static_cast<double>(lo) + Span);
    // Example: a drawing 40 wide with a span of 50 shows columns 0 to 40, and DestHi shrinks from
    // 100 to 80.
    if (Round(Span) > DrawingSize) {
        // The whole drawing fits with room to spare: show all of it at the zoom asked
        // for, the destination shrinking to the drawing's size on screen.
        lo = 0;
        hi = DrawingSize;
        DestHi = static_cast<int>(std::min<long long>(DestHi, Round(DrawingSize * Z)));
    } else if (hi > DrawingSize) {
        // Example: cursor 90, span 50 and size 100 give hi = 115, so Offset = 30 and the source
        // becomes columns 50 to 100.
        Offset = static_cast<int>(Round(static_cast<double>(hi - DrawingSize) * Z));
        hi = DrawingSize;
        lo = DrawingSize - Round(Span);
    }
    SrcLo = static_cast<int>(lo);
    SrcHi = static_cast<int>(hi);
}

void TfrmLMag::ComputeView()
{
    const long long area = static_cast<long long>(fDrawingRect.Width()) * fDrawingRect.Height();
    // An empty drawing keeps the previous view unchanged.
    if (area <= 0)
        return;
    fCursorOffsetX = 0;
    fCursorOffsetY = 0;
    const QSize box = ContentSize();
    fDestRect = TRect{0, 0, box.width(), box.height()};
    // A slider value of 100 means 1:1; at 200, a 300-pixel box covers 150 drawing pixels.
    const double z = TrackBar1->value() / 100.0;
    const double w = box.width() / z;
    const double h = box.height() / z;
    ComputeSpan(fCursorX, w, fDrawingRect.Width(), z, fSrcRect.Left, fSrcRect.Right, fDestRect.Right,
                fCursorOffsetX);
    ComputeSpan(fCursorY, h, fDrawingRect.Height(), z, fSrcRect.Top, fSrcRect.Bottom, fDestRect.Bottom,
                fCursorOffsetY);
}

QPoint TfrmLMag::CrossHair() const
{
    return QPoint(fDestRect.Width() / 2 + fCursorOffsetX, fDestRect.Height() / 2 + fCursorOffsetY);
}

void TfrmLMag::PaintBoxPaint()
{
    // The owner's painting is skipped when there is no handler, the window is hidden or the source
    // is empty; the crosshair is still drawn.
    if (OnPaintDrawing && isVisible() && fSrcRect.Width() > 0 && fSrcRect.Height() > 0)
        PaintDrawing(fSrcRect, fDestRect);
    TKVQCanvas &c = PaintBox1->Canvas();
    c.Pen.Color = 0x0000FF;
    c.Pen.Mode = pmCopy;
    c.Pen.Style = psSolid;
    c.Pen.Width = 1;
    const QPoint x = CrossHair();
    c.MoveTo(x.x(), 0);
    c.LineTo(x.x(), height());
    c.MoveTo(0, x.y());
    c.LineTo(width(), x.y());
}

void TfrmLMag::Restoring(TKVQSaver &Saver)
{
    TFlagGuard guard(fZoomChange);
    // A stored zoom below 10 is raised to 10, and the guard keeps the restore from calling OnZoom.
    TrackBar1->setValue(std::max(10, Saver.restoreInteger(QStringLiteral("Magnifier"), kDefaultZoom)));
}

void TfrmLMag::Saving(TKVQSaver &Saver)
{
    Saver.saveInteger(QStringLiteral("Magnifier"), TrackBar1->value());
}

// ---- TKVQLMag ---------------------------------------------------------------------------

TKVQLMag::TKVQLMag(QObject *Owner) : TKVQLMagPan_Base(Owner) {}

void TKVQLMag::OpenWindow()
{
    // A form is created only when none exists, and its parent is the owner when the owner is a
    // widget.
    if (!fMagPan)
        fMagPan = new TfrmLMag(OwnerWidget());
    TKVQLMagPan_Base::OpenWindow();
    fMagPan->show();
}

} // namespace tessary

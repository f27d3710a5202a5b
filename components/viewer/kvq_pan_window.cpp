#include "components/viewer/kvq_pan_window.h"

#include <QScreen>
#include <QSlider>

#include <algorithm>
#include <cmath>

namespace tessary {

TfrmLPan::TfrmLPan(QWidget *Owner) : TfrmLMagPan_Base(Owner)
{
    setObjectName(QStringLiteral("frmLPan"));
    setWindowTitle(QStringLiteral("frmLPan"));
    FormPosSaver1->SetIniSection(QStringLiteral("Pan Window"));
    FormPosSaver1->Loaded();
    PaintBox1->OnPaint = [this] { PaintBoxPaint(); };
    PaintBox1->OnMouseDown = [this](Qt::MouseButton Button, TShiftState, int X, int Y) {
        if (Button != Qt::LeftButton)
            return;
        fMouseButtons = -1;
        MovePanRect(X, Y);
    };
    PaintBox1->OnMouseMove = [this](TShiftState, int X, int Y) {
        if (fMouseButtons == -1)
            MovePanRect(X, Y);
    };
    PaintBox1->OnMouseUp = [this](Qt::MouseButton, TShiftState, int, int) { fMouseButtons = 0; };
    resize(295, 195);
}

QRect TfrmLPan::BoxRect() const
{
    if (!RectShown())
        return QRect();
    return QRect(QPoint(fPanRectLeft, fPanRectTop), QPoint(fPanRectRight, fPanRectBottom));
}

void TfrmLPan::LayoutContent()
{
    TfrmLMagPan_Base::LayoutContent();
    if (PaintBox1)
        FormResize();
}

bool TfrmLPan::FitToDrawing(bool Always)
{
    const int dw = fDrawingRect.Width();
    const int dh = fDrawingRect.Height();
    if (dw == 0 || dh == 0)
        return false;
    const QSize box = ContentSize();
    const double a = static_cast<double>(box.width()) / dw;
    const double b = static_cast<double>(box.height()) / dh;
    QSize target = box;
    if (a < b)
        target.setWidth(static_cast<int>(Round(static_cast<double>(dw) * box.height() / dh)));
    else
        target.setHeight(static_cast<int>(Round(static_cast<double>(dh) * box.width() / dw)));
    target = FitToScreen(target, box);
    // The window system confirms our own resize later with a resize event of its own: the
    // box we fitted keeps the rectangle the viewer gave it meanwhile.
    if (!Always && target == box && box == fFitted)
        return false;
    TFlagGuard guard(fResizing);
    fPanRectLeft = NoRect;
    SetContentSize(target.width(), target.height());
    TfrmLMagPan_Base::LayoutContent();
    fFitted = ContentSize();
    KeepOnScreen();
    return true;
}

// A drawing far taller (or wider) than the box would make the window leave the screen,
// track bar and all: both sides shrink by one factor, so the box keeps the drawing's
// proportions.
QSize TfrmLPan::FitToScreen(QSize Target, QSize Box) const
{
    const QRect area = AvailableArea();
    if (area.isEmpty() || Target.isEmpty())
        return Target;
    // Decorations (known once shown) and the track-bar panel around the box.
    const QSize around = frameGeometry().size() - size() + (size() - Box);
    const double f = std::min(double(area.width() - around.width()) / Target.width(),
                              double(area.height() - around.height()) / Target.height());
    if (f >= 1.0)
        return Target;
    return QSize(std::max(1, static_cast<int>(std::floor(Target.width() * f))),
                 std::max(1, static_cast<int>(std::floor(Target.height() * f))));
}

void TfrmLPan::KeepOnScreen()
{
    const QRect area = AvailableArea();
    if (area.isEmpty() || !isVisible())
        return;
    const QRect frame = frameGeometry();
    const int x = std::max(area.left(), std::min(frame.left(), area.right() + 1 - frame.width()));
    const int y = std::max(area.top(), std::min(frame.top(), area.bottom() + 1 - frame.height()));
    if (x != frame.left() || y != frame.top())
        move(x, y);
}

QRect TfrmLPan::AvailableArea() const
{
    const QScreen *s = screen();
    return s ? s->availableGeometry() : QRect();
}

QRect TfrmLPan::DrawingArea() const
{
    const QSize box = ContentSize();
    const double dw = fDrawingRect.Width(), dh = fDrawingRect.Height();
    if (box.isEmpty() || !(dw > 0) || !(dh > 0))
        return QRect(QPoint(0, 0), box);
    const double s = std::min(box.width() / dw, box.height() / dh);
    const int w = std::clamp(static_cast<int>(Round(dw * s)), 1, box.width());
    const int h = std::clamp(static_cast<int>(Round(dh * s)), 1, box.height());
    return QRect((box.width() - w) / 2, (box.height() - h) / 2, w, h);
}

// Each axis gets its own scale from the area's whole pixels, so that the area's far edges
// are the drawing's far edges exactly.
void TfrmLPan::MapDrawingArea()
{
    fArea = DrawingArea();
    if (fDrawingRect.Width() == 0 || fDrawingRect.Height() == 0)
        return;
    fBoxOrigin = fArea.topLeft();
    fScaleX = static_cast<double>(fArea.width()) / fDrawingRect.Width();
    fScale = static_cast<double>(fArea.height()) / fDrawingRect.Height();
}

void TfrmLPan::FormResize()
{
    if (fResizing)
        return;
    if (FitToDrawing(false))
        PaintBox1->Invalidate();
}

void TfrmLPan::setDrawingRect(const TRect &Value)
{
    TfrmLMagPan_Base::setDrawingRect(Value);
    fDrawingRect = Value;
    fPictureRect = Value;
    if (!FitToDrawing(true))
        return;
    MapDrawingArea();
    fPanRectLeft = NoRect;
    PaintBox1->Invalidate();
    PaintBox1->update();
}

void TfrmLPan::setPanRectZoom(const TRect &NewPanRect, int NewZoom)
{
    if (fZoomChange || fDrawingRect.Height() == 0)
        return;
    TFlagGuard guard(fZoomChange);
    DrawPanRect(); // erase
    fPanRect = NewPanRect;
    TrackBar1->setValue(NewZoom);
    MapDrawingArea();
    // A view wider or taller than the drawing (or panned past its edge) is shown as far as
    // it covers the drawing, so that the rectangle never leaves the drawing.
    const QRect &a = fArea;
    const auto clampX = [&](int X) { return std::clamp(X, a.left(), a.left() + a.width()); };
    const auto clampY = [&](int Y) { return std::clamp(Y, a.top(), a.top() + a.height()); };
    fPanRectLeft = clampX(XToBox(fPanRect.Left));
    fPanRectTop = clampY(YToBox(fPanRect.Top));
    fPanRectRight = clampX(XToBox(fPanRect.Right));
    fPanRectBottom = clampY(YToBox(fPanRect.Bottom));
    DrawPanRect();
}

// Not-xor in blue: drawing the outline twice restores every pixel under it.
void TfrmLPan::DrawPanRect()
{
    if (!RectShown())
        return;
    TKVQCanvas &c = PaintBox1->Canvas();
    if (!c.Image() || c.Image()->isNull())
        return;
    c.Pen.Color = 0xFF0000;
    c.Pen.Mode = pmNotXor;
    c.Pen.Style = psSolid;
    c.Pen.Width = 1;
    c.MoveTo(fPanRectLeft, fPanRectTop);
    c.LineTo(fPanRectRight, fPanRectTop);
    c.LineTo(fPanRectRight, fPanRectBottom);
    c.LineTo(fPanRectLeft, fPanRectBottom);
    c.LineTo(fPanRectLeft, fPanRectTop);
}

void TfrmLPan::MovePanRect(int X, int Y)
{
    if (!RectShown())
        return;
    TFlagGuard guard(fPanning);
    const int w = fPanRectRight - fPanRectLeft;
    const int h = fPanRectBottom - fPanRectTop;
    DrawPanRect();
    // Kept on the drawing, not merely in the box around it.
    const QRect &a = fArea;
    fPanRectLeft = std::max(a.left(), X - w / 2);
    fPanRectTop = std::max(a.top(), Y - h / 2);
    fPanRectRight = std::min(fPanRectLeft + w, a.left() + a.width());
    fPanRectBottom = std::min(fPanRectTop + h, a.top() + a.height());
    fPanRectLeft = fPanRectRight - w;
    fPanRectTop = fPanRectBottom - h;
    DrawPanRect();
    fPanRect = TRect{XFromBox(fPanRectLeft), YFromBox(fPanRectTop), XFromBox(fPanRectRight),
                     YFromBox(fPanRectBottom)};
    if (OnPan)
        OnPan(QPoint((fPanRect.Left + fPanRect.Right) / 2, (fPanRect.Top + fPanRect.Bottom) / 2), this);
}

void TfrmLPan::PaintBoxPaint()
{
    const long long area = static_cast<long long>(fDrawingRect.Width()) * fDrawingRect.Height();
    if (OnPaintDrawing && isVisible() && area > 0) {
        const QRect a = DrawingArea();
        PaintDrawing(fDrawingRect, TRect{a.left(), a.top(), a.left() + a.width(), a.top() + a.height()});
    }
    DrawPanRect();
}

// ---- TKVQLPan ---------------------------------------------------------------------------

TKVQLPan::TKVQLPan(QObject *Owner) : TKVQLMagPan_Base(Owner) {}

void TKVQLPan::SetOnPan(TPanNotifyEvent Value)
{
    fOnPan = std::move(Value);
    if (PanForm())
        PanForm()->OnPan = fOnPan;
}

TRect TKVQLPan::PanRect() const
{
    return PanForm() ? PanForm()->PanRect() : fPanRect;
}

void TKVQLPan::SetPanRect(const TRect &Value)
{
    fPanRect = Value;
    if (PanForm())
        PanForm()->SetPanRect(Value);
}

void TKVQLPan::SetPanRectZoom(const TRect &NewPanRect, int NewZoom)
{
    if (PanForm())
        PanForm()->setPanRectZoom(NewPanRect, NewZoom);
}

void TKVQLPan::OpenWindow()
{
    if (!fOnPaintDrawing)
        throw eKVQMissingEvent("OnPaintDrawing not assigned");
    if (!fOnPan)
        throw eKVQMissingEvent("OnPan not assigned");
    if (fMagPan) {
        // A closed window is forgotten (closeEvent); one merely hidden by its owner's
        // code comes back when opened again.
        if (fMagPan->isHidden())
            fMagPan->show();
        return;
    }
    fMagPan = new TfrmLPan(OwnerWidget());
    TKVQLMagPan_Base::OpenWindow();
    PanForm()->SetPanRect(fPanRect);
    PanForm()->OnPan = fOnPan;
    fMagPan->show();
}

} // namespace tessary

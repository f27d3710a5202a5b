/*
 * Draws onto a borrowed QImage with a pen position, pen, brush and font kept between calls. Wide
 * copy-mode lines go through QPainter, while other lines are plotted pixel by pixel so that dashes
 * and XOR modes apply. Each drawing step reports what changed through OnChanged. Owners can
 * register transient redraw callbacks, which RedrawTransients replays.
 */
#include "components/viewer/kvq_canvas.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <cstdlib>

namespace tessary {

QColor ToQColor(TColor Color)
{
    return QColor(ColorRed(Color), ColorGreen(Color), ColorBlue(Color));
}

TColor FromQColor(const QColor &Color)
{
    return RGBColor(Color.red(), Color.green(), Color.blue());
}

namespace {

// On and off runs of the one-pixel dashed pens, in pixels, as the display drivers draw them.
const std::vector<int> &DashPattern(TPenStyle Style)
{
    static const std::vector<int> none;
    static const std::vector<int> dash{18, 6};
    static const std::vector<int> dot{3, 3};
    static const std::vector<int> dashDot{9, 6, 3, 6};
    static const std::vector<int> dashDotDot{9, 3, 3, 3, 3, 3};
    switch (Style) {
    case psDash: return dash;
    case psDot: return dot;
    case psDashDot: return dashDot;
    case psDashDotDot: return dashDotDot;
    default: return none;
    }
}

bool DashOn(const std::vector<int> &Pattern, int Phase)
{
    if (Pattern.empty())
        return true;
    int total = 0;
    for (int n : Pattern)
        total += n;
    // The phase keeps counting across segments, so it is folded into one period; with dash {18,
    // 6}, phase 30 gives 6, inside the 18-pixel on run.
    int p = Phase % total;
    for (std::size_t i = 0; i < Pattern.size(); ++i) {
        if (p < Pattern[i])
            return i % 2 == 0;
        p -= Pattern[i];
    }
    return true;
}

QPainter::CompositionMode ModeOf(TPenMode Mode)
{
    switch (Mode) {
    case pmXor: return QPainter::RasterOp_SourceXorDestination;
    case pmNotXor: return QPainter::RasterOp_NotSourceXorDestination;
    default: return QPainter::CompositionMode_SourceOver;
    }
}

} // namespace

TKVQCanvas::TKVQCanvas(QImage *Image) : fImage(Image)
{
    Font.setPointSize(8);
}

int TKVQCanvas::Width() const { return fImage ? fImage->width() : 0; }
int TKVQCanvas::Height() const { return fImage ? fImage->height() : 0; }

void TKVQCanvas::MoveTo(int X, int Y)
{
    fPenPos = QPoint(X, Y);
    // A new start restarts the pattern, so each polyline begins with an on run.
    fDashPhase = 0;
}

void TKVQCanvas::LineTo(int X, int Y)
{
    const QPoint from = fPenPos;
    // The position moves even when nothing is drawn, so the next LineTo starts here.
    fPenPos = QPoint(X, Y);
    if (!fImage || fImage->isNull() || Pen.Style == psClear || from == fPenPos)
        return;
    // Wide lines in XOR or NotXOR mode are plotted one pixel wide like thin ones, and wide
    // copy-mode lines ignore the dash style.
    if (Pen.Width > 1 && Pen.Mode == pmCopy) {
        Paint([&](QPainter &p) {
            QPen pen(ToQColor(Pen.Color), Pen.Width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
            p.setPen(pen);
            p.drawLine(from, fPenPos);
        });
        return;
    }
    PlotSegment(from.x(), from.y(), X, Y);
}

// Bresenham's line without its end pixel, dashed by the pen's pattern, whose phase runs
// on across consecutive LineTo calls.
void TKVQCanvas::PlotSegment(int X0, int Y0, int X1, int Y1)
{
    const auto &pattern = DashPattern(Pen.Style);
    QPolygon pts;
    // dy is kept negative and err tracks the distance from the ideal line; from (0,0) to (2,1)
    // this plots (0,0) and (1,1) and stops at (2,1) unplotted.
    const int dx = std::abs(X1 - X0), dy = -std::abs(Y1 - Y0);
    const int sx = X0 < X1 ? 1 : -1, sy = Y0 < Y1 ? 1 : -1;
    int err = dx + dy, x = X0, y = Y0;
    const QRect bounds = fImage->rect();
    while (x != X1 || y != Y1) {
        // Pixels outside the image are skipped but still advance the phase, so dashes stay aligned
        // when a line leaves the image.
        if (DashOn(pattern, fDashPhase) && bounds.contains(x, y))
            pts << QPoint(x, y);
        ++fDashPhase;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
    if (pts.isEmpty())
        return;
    {
        QPainter p(fImage);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setCompositionMode(ModeOf(Pen.Mode));
        // Width 0 is Qt's cosmetic one-pixel pen; the composition mode applies XOR or NotXOR per
        // point.
        p.setPen(QPen(ToQColor(Pen.Color), 0));
        p.drawPoints(pts);
    }
    // Only the points' bounding box is reported, where Paint reports the whole image.
    Changed(pts.boundingRect());
}

void TKVQCanvas::FillRect(const QRect &R)
{
    if (!fImage || Brush.Style == bsClear)
        return;
    Paint([&](QPainter &p) { p.fillRect(R, ToQColor(Brush.Color)); });
}

void TKVQCanvas::TextOut(int X, int Y, const QString &Text)
{
    if (!fImage)
        return;
    const QSize size = TextExtent(Text);
    const QRect box(X, Y, size.width(), size.height());
    Paint([&](QPainter &p) {
        // The box is sized by TextExtent, so a non-clear brush fills exactly the text's advance
        // and line height.
        if (Brush.Style != bsClear)
            p.fillRect(box, ToQColor(Brush.Color));
        p.setFont(Font);
        p.setPen(ToQColor(FontColor));
        p.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, Text);
    });
}

QSize TKVQCanvas::TextExtent(const QString &Text) const
{
    const QFontMetrics fm(Font);
    return QSize(fm.horizontalAdvance(Text), fm.height());
}

void TKVQCanvas::Paint(const std::function<void(QPainter &)> &Draw)
{
    if (!fImage || fImage->isNull())
        return;
    {
        QPainter p(fImage);
        p.setRenderHint(QPainter::Antialiasing, false);
        Draw(p);
    }
    Changed(fImage->rect());
}

void TKVQCanvas::Changed(const QRect &R)
{
    if (OnChanged)
        OnChanged(R);
}

void TKVQCanvas::SetTransient(const void *Owner, std::function<void()> Redraw)
{
    // One entry per owner: registering again replaces its redraw and keeps the entry's place in
    // the order.
    for (auto &t : fTransients)
        if (t.Owner == Owner) {
            t.Redraw = std::move(Redraw);
            return;
        }
    fTransients.push_back({Owner, std::move(Redraw)});
}

void TKVQCanvas::ClearTransient(const void *Owner)
{
    std::erase_if(fTransients, [Owner](const Transient &t) { return t.Owner == Owner; });
}

bool TKVQCanvas::HasTransient(const void *Owner) const
{
    return std::any_of(fTransients.begin(), fTransients.end(),
                       [Owner](const Transient &t) { return t.Owner == Owner; });
}

void TKVQCanvas::RedrawTransients()
{
    // The guard stops a redraw that calls RedrawTransients from starting the list over.
    if (fRedrawing)
        return;
    fRedrawing = true;
    // A copy: a redraw may register or clear marks.
    const auto marks = fTransients;
    for (const auto &t : marks)
        if (t.Redraw) {
            // Restoring the pen keeps one mark's pen changes from leaking into the next mark and
            // into later drawing.
            const TKVQPen saved = Pen;
            t.Redraw();
            Pen = saved;
        }
    fRedrawing = false;
}

} // namespace tessary

// Drawing a CAD layout with QPainter: colours, line weights, fills and texts as the file
// gives them. Block references too small to see are drawn as one dot instead of being
// expanded, so that a drawing of many tiny symbols stays quick.
#include "platform/cad_drawing.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QRect>

#include <algorithm>
#include <cmath>

namespace tessary {

namespace {

// How much a transformation enlarges lengths (the root of its area factor).
double LengthFactor(const QTransform &M)
{
    // Scaling by 2 on both axes has determinant 4, giving a factor of 2; fabs lets mirrored
    // transforms count too.
    return std::sqrt(std::fabs(M.determinant()));
}

class Renderer : public TCadWalker
{
public:
    // The font is fixed at 100 pixels and its cap height is measured once. Text later scales this
    // font so that its cap height matches the text's height.
    Renderer(const TCadDrawing &D, QPainter &P, const TCadView &V) : fD(D), fP(P), fV(V)
    {
        fFont.setFamily(QStringLiteral("Sans Serif"));
        fFont.setPixelSize(100);
        const QFontMetricsF fm(fFont);
        fCap = std::max(1.0, fm.capHeight());
    }

    void Path(const TCadPath &Path, const QTransform &M, const TCadResolved &R) override
    {
        // M is applied first and ToScreen second, in Qt's row-vector order.
        const QTransform full = M * fV.ToScreen;
        const QColor color = Color(R);
        // fPoints is one buffer reused across calls, to avoid an allocation for each path.
        fPoints.clear();
        fPoints.reserve(Path.Points.size());
        for (const QPointF &q : Path.Points)
            fPoints.push_back(full.map(q));
        if (fPoints.empty())
            return;
        // Breaks split the points into rings, and odd-even filling turns inner rings into holes.
        // Rings of fewer than two points are skipped.
        if (Path.Filled && fPoints.size() > 2) {
            QPainterPath area;
            area.setFillRule(Qt::OddEvenFill);
            std::size_t from = 0;
            for (std::size_t i = 0; i <= Path.Breaks.size(); ++i) {
                const std::size_t to = i < Path.Breaks.size() ? Path.Breaks[i] : fPoints.size();
                if (to > from + 1) {
                    area.moveTo(fPoints[from]);
                    for (std::size_t k = from + 1; k < to; ++k)
                        area.lineTo(fPoints[k]);
                    area.closeSubpath();
                }
                from = to;
            }
            // A 1-pixel outline keeps fills visible when their area is below a pixel.
            fP.setPen(Pen(color, 1));
            fP.setBrush(color);
            fP.drawPath(area);
            fP.setBrush(Qt::NoBrush);
            return;
        }
        double width = WeightPixels(R.Weight);
        if (Path.Width > 0)
            width = std::max(width, Path.Width * LengthFactor(full));
        fP.setPen(Pen(color, width));
        if (fPoints.size() == 1) {
            fP.drawPoint(fPoints[0]);
            return;
        }
        std::size_t from = 0;
        for (std::size_t i = 0; i <= Path.Breaks.size(); ++i) {
            const std::size_t to = i < Path.Breaks.size() ? Path.Breaks[i] : fPoints.size();
            // Each ring is the run [from, to); Breaks holds the index where the next ring starts.
            if (to > from) {
                if (Path.Closed)
                    fP.drawPolygon(fPoints.data() + from, int(to - from));
                else
                    fP.drawPolyline(fPoints.data() + from, int(to - from));
            }
            from = to;
        }
    }

    void Text(const TCadText &T, const QTransform &M, const TCadResolved &R) override
    {
        const QTransform full = M * fV.ToScreen;
        const double heightPx = T.Height * LengthFactor(full);
        // A NaN height fails the >= test, so it is skipped too.
        if (!(heightPx >= 1.5) || heightPx > 1e5)
            return; // too small to read at this size, or absurd
        const QStringList lines = T.Text.split('\n');
        // Example: a height of 2.5 with a cap height of 70 gives k of about 0.036, so the font's
        // cap maps onto 2.5 drawing units.
        const double k = T.Height / fCap; // drawing units per font unit
        const double lineStep = 1.667 * fCap;
        const double n = double(lines.size() - 1);
        double dy = 0;
        // dy moves the first baseline in font units, where y points down. Case 1 lifts the block
        // so the last line sits on the point; case 3 lowers it one cap height; case 2 centres it.
        switch (T.VAlign) {
        case 1:
            dy = -n * lineStep;
            break;
        case 2:
            dy = -(n * lineStep - fCap) / 2;
            break;
        case 3:
            dy = fCap;
            break;
        default:
            break;
        }
        // Font units (y down) to the text's own drawing coordinates, then to the screen.
        QTransform place;
        place.translate(T.Pos.x(), T.Pos.y());
        place.rotate(T.AngleDeg);
        // The negative y scale turns the font's downward y into the drawing's upward y.
        place.scale(T.WidthFactor * k, -k);
        fP.save();
        fP.setTransform(place * full);
        fP.setFont(fFont);
        fP.setPen(Color(R));
        const QFontMetricsF fm(fFont);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const double w = fm.horizontalAdvance(lines[i]);
            // HAlign 1 centres each line and 2 ends it at the point; any other value starts it
            // there.
            const double x = T.HAlign == 1 ? -w / 2 : T.HAlign == 2 ? -w : 0;
            fP.drawText(QPointF(x, dy + double(i) * lineStep), lines[i]);
        }
        fP.restore();
    }

    // The return value tells the walker whether to expand the block: not when its box is empty,
    // off screen or below a pixel, in which last case a dot stands in for it.
    bool Insert(const TCadBlock &B, const QTransform &M, const TCadResolved &R) override
    {
        if (B.Box.isNull())
            return false;
        const QRectF box = (M * fV.ToScreen).mapRect(B.Box);
        if (!box.intersects(fClip))
            return false;
        if (box.width() < 1 && box.height() < 1) {
            fP.setPen(Pen(Color(R), 1));
            fP.drawPoint(box.center());
            return false;
        }
        return true;
    }

    QRectF fClip;

private:
    QColor Color(const TCadResolved &R) const
    {
        // Colour 7 is white on a dark screen and black on paper; the preview is paper.
        if ((R.Color & 0xFFFFFF) == 0xFFFFFF)
            return Qt::black;
        return QColor::fromRgb(R.Color);
    }

    double WeightPixels(int Weight) const
    {
        // Weight is in hundredths of a millimetre. For example, 35 at 40 units per mm and scale
        // 0.1 gives 1.4 pixels, then it is clamped to 1 to 200.
        const double px = Weight / 100.0 * fD.UnitsPerMm * fV.Scale;
        return std::isfinite(px) ? std::clamp(px, 1.0, 200.0) : 1.0;
    }

    static QPen Pen(const QColor &C, double Width)
    {
        QPen pen(C);
        pen.setWidthF(Width);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        return pen;
    }

    const TCadDrawing &fD;
    QPainter &fP;
    const TCadView &fV;
    QFont fFont;
    double fCap = 70;
    std::vector<QPointF> fPoints;
};

} // namespace

// Rotates the layout's box about its centre, fits it into Target less kCadFitMargin on each side,
// and flips y so drawing y points up on screen.
TCadView FitCadLayout(const TCadDrawing &Drawing, int Layout, const QRect &Target, double RotationDeg)
{
    TCadView v;
    QRectF box;
    if (Layout >= 0 && Layout < int(Drawing.Layouts.size()))
        box = Drawing.Layouts[std::size_t(Layout)].Box;
    const QPointF c = box.center();
    QTransform turn;
    turn.translate(-c.x(), -c.y());
    turn *= QTransform().rotate(RotationDeg);
    v.Extents = box.isNull() ? QRectF() : turn.mapRect(box).translated(c);
    const double margin = kCadFitMargin;
    // A flat or empty box would divide by zero; the tiny floor avoids that.
    const double w = std::max(v.Extents.width(), 1e-9), h = std::max(v.Extents.height(), 1e-9);
    v.Scale = std::min((std::max(1, Target.width()) - 2 * margin) / w,
                       (std::max(1, Target.height()) - 2 * margin) / h);
    // An empty layout, or a target smaller than its margins, falls back to scale 1.
    if (!std::isfinite(v.Scale) || v.Scale <= 0 || box.isNull())
        v.Scale = 1;
    const QPointF t = QRectF(Target).center();
    // The box centre goes to the origin, is turned and scaled, and then lands on the target's
    // centre.
    v.ToScreen = turn * QTransform::fromScale(v.Scale, -v.Scale) * QTransform::fromTranslate(t.x(), t.y());
    return v;
}

void RenderCadLayout(const TCadDrawing &Drawing, int Layout, QPainter &Painter, const TCadView &View)
{
    // The painter's state is saved and restored, so the caller's pen, brush and hints come back
    // unchanged.
    Painter.save();
    Painter.setRenderHint(QPainter::Antialiasing, true);
    Painter.setBrush(Qt::NoBrush);
    Renderer r(Drawing, Painter, View);
    // The clip is the painter's window widened by 2 pixels, so blocks just at the edge are still
    // drawn.
    r.fClip = QRectF(Painter.window()).adjusted(-2, -2, 2, 2);
    WalkCadLayout(Drawing, Layout, r);
    Painter.restore();
}

} // namespace tessary

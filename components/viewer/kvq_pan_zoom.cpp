/*
 * Implements the overlay engines' drawing. Each mark, line, polygon, grid and label turns its
 * drawing points into screen pixels through OnDrawingToScreen, or through OnDeskewGridPoint for
 * grid points, and paints on the owner's canvas; with no canvas, nothing is painted. Methods that
 * need the conversion throw e_MissingEventException when its event is unassigned. Lines and
 * polygons leave their last vertex as the current point. The engine also converts between bitmap
 * and paint-box coordinates from its own zoom, origin and Pan.
 */
#include "components/viewer/kvq_pan_zoom.h"

#include "components/viewer/kvq_base_draw.h"

#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <limits>
#include <vector>

namespace tessary {

namespace {

// Round for screen positions: far-off points are held at the int range instead of
// overflowing.
int RoundPixel(double v)
{
    // A NaN or infinite coordinate maps to pixel 0.
    if (!std::isfinite(v))
        return 0;
    const double r = std::nearbyint(v);
    // The limits are half the int range, so a held value can still have Pan or a canvas size
    // subtracted without leaving int.
    constexpr double lo = std::numeric_limits<int>::min() / 2;
    constexpr double hi = std::numeric_limits<int>::max() / 2;
    return static_cast<int>(std::clamp(r, lo, hi));
}

} // namespace

void TKVQDirtDrawEngine_Base::SetZoom(double Value)
{
    if (Value == fZoom)
        return;
    fZoom = Value;
    // Out-of-range values are held at the nearest bound: with MaxZoom 8, SetZoom(0.005) stores
    // 0.01 and SetZoom(20) stores 8.
    if (Value < 0.01)
        fZoom = 0.01;
    if (Value > MaxZoom)
        fZoom = MaxZoom;
}

int TKVQDirtDrawEngine_Base::MarkSize() const
{
    switch (LineWidth) {
    case 1: return 6;
    case 2: return 8;
    default: return 10;
    }
}

void TKVQDirtDrawEngine::ResetCanvas()
{
    if (!Canvas)
        return;
    Canvas->Pen = TKVQPen{0, 1, psSolid, pmCopy};
    Canvas->Brush = TKVQBrush{0xFFFFFF, bsClear};
}

void TKVQDirtDrawEngine::CheckDrawingEvent() const
{
    if (!OnDrawingToScreen)
        throw e_MissingEventException((Name + QStringLiteral(" OnDrawingToScreen event not assigned."))
                                          .toStdString());
}

QPoint TKVQDirtDrawEngine::Convert(const TKVQRealPoint &P)
{
    QPoint s;
    // This calls the event unchecked, so callers run CheckDrawingEvent first; s starts at (0,0) if
    // the handler leaves it alone.
    OnDrawingToScreen(this, P, s);
    return s;
}

QPoint TKVQDirtDrawEngine::ConvertGrid(const TKVQRealPoint &P)
{
    QPoint s;
    OnDeskewGridPoint(this, P, s);
    return s;
}

void TKVQDirtDrawEngine::Draw(const std::function<void(QPainter &)> &DrawFn)
{
    if (Canvas)
        Canvas->Paint(DrawFn);
}

QString TKVQDirtDrawEngine::CellLabel(int Column, int Row)
{
    QString letters;
    // Bijective base 26: n counts columns from 1, and each step takes (n-1)%26 as the next letter
    // leftwards; column 26 gives n=27, then 'A', n=1, then 'A', so "AA".
    for (int n = Column + 1; n > 0; n = (n - 1) / 26)
        letters.prepend(QChar(u'A' + (n - 1) % 26));
    return letters + QString::number(Row + 1);
}

int TKVQDirtDrawEngine::DrawGrid(double)
{
    if (!OnDeskewGridPoint)
        throw e_MissingEventException((Name + QStringLiteral(" OnDeskewGridPoint event not assigned."))
                                          .toStdString());
    const double g = GridSize;
    // A spacing of 0 would divide by zero in the line counts below, so -1 is reported instead.
    if (g == 0.0)
        return -1;
    // Lines per axis: an extent of 95 with spacing 10 gives trunc(9.5)+1 = 10.
    const double nxd = std::trunc(CalculationExtent.X / g) + 1;
    const double nyd = std::trunc(CalculationExtent.Y / g) + 1;
    // Negated comparisons make a NaN count return 1 as well, before it could be cast to int.
    if (!(nxd <= 10000) || !(nyd <= 10000))
        return 1;
    if (!Canvas)
        return 0;
    const int nx = static_cast<int>(nxd), ny = static_cast<int>(nyd);
    const TKVQRealPoint co = CalculationOrigin, po = ProjectOrigin;
    // The frame runs from the project origin to one spacing beyond the project's far corner; grid
    // lines start at the calculation origin.
    const TKVQRealPoint f{ProjectExtent.X + po.X + g, ProjectExtent.Y + po.Y + g};
    TKVQCanvas &c = *Canvas;
    const TKVQPen savedPen = c.Pen;
    const TKVQBrush savedBrush = c.Brush;
    const TColor savedFontColor = c.FontColor;
    c.Pen = TKVQPen{GridColor, 1, psSolid, pmCopy};
    c.FontColor = GridColor;
    c.Font.setPointSize(10);
    c.Brush = TKVQBrush{0xFFFFFF, bsSolid};
    // moveTo only remembers the point and its screen position; lineTo draws from that remembered
    // screen point and then advances it, so each vertex is converted once.
    auto moveTo = [&](double x, double y) {
        fCurrentPoint = TKVQRealPoint{x, y};
        fCurrentPointScreen = ConvertGrid(fCurrentPoint);
    };
    auto lineTo = [&](double x, double y) {
        const QPoint s = ConvertGrid(TKVQRealPoint{x, y});
        c.MoveTo(fCurrentPointScreen.x(), fCurrentPointScreen.y());
        c.LineTo(s.x(), s.y());
        fCurrentPoint = TKVQRealPoint{x, y};
        fCurrentPointScreen = s;
    };
    moveTo(po.X, po.Y);
    lineTo(f.X, po.Y);
    lineTo(f.X, f.Y);
    lineTo(po.X, f.Y);
    lineTo(po.X, po.Y);
    for (int i = 0; i <= nx; ++i) {
        const double x = co.X + i * g;
        // Only lines strictly inside the frame are drawn; lines on its edges already come from the
        // outline.
        if (po.X < x && x < f.X) {
            moveTo(x, po.Y);
            lineTo(x, f.Y);
        }
    }
    for (int j = 0; j <= ny; ++j) {
        const double y = co.Y + j * g;
        if (po.Y < y && y < f.Y) {
            moveTo(po.X, y);
            lineTo(f.X - 1, y);
        }
    }
    // Labels sit at cell centres, half a spacing past the lines, and are counted by GridNumX and
    // GridNumY; each one is centred on its point using its text extent.
    for (int i = 0; i <= GridNumX; ++i) {
        const double x = co.X + i * g + g / 2;
        if (!(po.X < x && x < f.X))
            continue;
        for (int j = 0; j <= GridNumY; ++j) {
            const double y = co.Y + j * g + g / 2;
            if (!(po.Y < y && y < f.Y))
                continue;
            const QString label = CellLabel(i, j);
            const QPoint s = ConvertGrid(TKVQRealPoint{x, y});
            const QSize size = c.TextExtent(label);
            c.TextOut(s.x() - size.width() / 2, s.y() - size.height() / 2, label);
        }
    }
    c.Pen = savedPen;
    c.Brush = savedBrush;
    c.FontColor = savedFontColor;
    return 0;
}

int TKVQDirtDrawEngine::AlignRadius(const TKVQRealPoint &P, QPoint &S)
{
    S = Convert(P);
    // The radius is the screen distance to a point 30 drawing units to the right, so the symbol
    // follows the zoom: at 0.5 pixels per unit it is 15.
    const QPoint s2 = Convert(TKVQRealPoint{P.X + 30, P.Y});
    return std::max(3, s2.x() - S.x());
}

void TKVQDirtDrawEngine::AlignPointAt(const TKVQRealPoint &thePoint, bool First)
{
    CheckDrawingEvent();
    QPoint s;
    const int r = AlignRadius(thePoint, s);
    const TColor color = First ? RGBColor(255, 0, 0) : RGBColor(0, 0, 255);
    Draw([&](QPainter &p) {
        // The box is the 2r square around the point; the X runs corner to corner, and the pies
        // fill the top and bottom quarters between its arms.
        const QRect box(s.x() - r, s.y() - r, 2 * r, 2 * r);
        p.setPen(MakeGPPen(color, 1, 0));
        p.drawLine(s.x() - r, s.y() - r, s.x() + r, s.y() + r);
        p.drawLine(s.x() + r, s.y() - r, s.x() - r, s.y() + r);
        p.setPen(Qt::NoPen);
        p.setBrush(MakeGPSolidBrush(color, false));
        // Clockwise from 45 and from 225 degrees on screen; Qt counts the other way.
        p.drawPie(box, -45 * 16, -90 * 16);
        p.drawPie(box, -225 * 16, -90 * 16);
        p.setBrush(Qt::NoBrush);
        p.setPen(MakeGPPen(color, 1, 0));
        p.drawEllipse(box);
    });
}

void TKVQDirtDrawEngine::PointAt(const TKVQRealPoint &thePoint)
{
    CheckDrawingEvent();
    fCurrentPoint = thePoint;
    const QPoint s = Convert(thePoint);
    const int m = MarkSize();
    using Mark = void (*)(QPoint, int, int, QPainter *, const QPen &);
    std::vector<Mark> marks;
    // Combined styles draw the outline shape first and the cross or X over it; bwpsCustom leaves
    // the list empty, so nothing is drawn.
    switch (PointStyle) {
    case bwpsCross: marks = {DrawCrossMark}; break;
    case bwpsX: marks = {DrawXMark}; break;
    case bwpsBox: marks = {DrawBoxMark}; break;
    case bwpsCircle: marks = {DrawCircleMark}; break;
    case bwpsTriangle: marks = {DrawTriangleMark}; break;
    case bwpsDiamond: marks = {DrawDiamondMark}; break;
    case bwpsBoxCross: marks = {DrawBoxMark, DrawCrossMark}; break;
    case bwpsBoxX: marks = {DrawBoxMark, DrawXMark}; break;
    case bwpsCircleCross: marks = {DrawCircleMark, DrawCrossMark}; break;
    case bwpsCircleX: marks = {DrawCircleMark, DrawXMark}; break;
    case bwpsDiamondCross: marks = {DrawDiamondMark, DrawCrossMark}; break;
    case bwpsDiamondX: marks = {DrawDiamondMark, DrawXMark}; break;
    case bwpsCustom: break;
    }
    if (marks.empty())
        return;
    Draw([&](QPainter &p) {
        const QPen pen = MakeGPPen(LineColor, LineWidth, 0);
        for (Mark mark : marks)
            mark(s, m, m, &p, pen);
    });
}

void TKVQDirtDrawEngine::PolyLine(const TKVQRealPoint *pPoints, int Count)
{
    CheckDrawingEvent();
    // A null array or no points draws nothing and keeps the previous current point.
    if (!pPoints || Count < 1)
        return;
    QPolygon screen;
    for (int i = 0; i < Count; ++i)
        screen << Convert(pPoints[i]);
    fCurrentPoint = pPoints[Count - 1];
    fCurrentPointScreen = screen.back();
    Draw([&](QPainter &p) {
        p.setPen(MakeGPPen(LineColor, LineWidth, LineStyle));
        // A single point has no segment, so it is drawn as a dot.
        if (Count == 1)
            p.drawPoint(screen.front());
        else
            p.drawPolyline(screen);
    });
}

void TKVQDirtDrawEngine::Polygon(const TKVQRealPoint *pPoints, int Count, bool bNegative)
{
    CheckDrawingEvent();
    if (!pPoints || Count < 1)
        return;
    QPolygonF screen;
    for (int i = 0; i < Count; ++i)
        screen << QPointF(Convert(pPoints[i]));
    fCurrentPoint = pPoints[Count - 1];
    fCurrentPointScreen = screen.back().toPoint();
    Draw([&](QPainter &p) {
        // A fill needs three or more points. FillStyle 1 gives an outline only, 0 a solid brush,
        // and any other value a hatch of that style. Odd-even filling leaves alternate overlapping
        // parts empty.
        if (Count > 2 && FillStyle != 1) {
            p.setPen(Qt::NoPen);
            p.setBrush(FillStyle == 0 ? MakeGPSolidBrush(LineColor, bNegative)
                                      : MakeGPHatchBrush(LineColor, FillStyle, bNegative));
            p.drawPolygon(screen, Qt::OddEvenFill);
        }
        p.setBrush(Qt::NoBrush);
        p.setPen(MakeGPPen(LineColor, LineWidth, LineStyle));
        // The outline is drawn over the fill and closes back to the first vertex.
        p.drawPolygon(screen);
    });
}

void TKVQDirtDrawEngine::PrintElevation(const TKVQRealPoint &thePoint, const QString &theElevation)
{
    CheckDrawingEvent();
    if (!Canvas)
        return;
    TKVQCanvas &c = *Canvas;
    const TKVQPen savedPen = c.Pen;
    const TKVQBrush savedBrush = c.Brush;
    const TColor savedFontColor = c.FontColor;
    const int savedSize = c.Font.pointSize();
    c.FontColor = LineColor;
    // Elevations are written in 8-point text on white, 2 pixels right of and below the point; the
    // canvas state is then put back.
    c.Font.setPointSize(8);
    c.Brush.Color = 0xFFFFFF;
    const QPoint s = Convert(thePoint);
    c.TextOut(s.x() + 2, s.y() + 2, theElevation);
    c.FontColor = savedFontColor;
    c.Font.setPointSize(savedSize);
    c.Pen = savedPen;
    c.Brush = savedBrush;
}

QPoint TKVQDirtDrawEngine::BMPtoPBox(const TKVQRealPoint &inPoint) const
{
    // A zoom of 0 would divide by zero, so points only get rounded.
    if (fZoom == 0.0)
        return QPoint(RoundPixel(inPoint.X), RoundPixel(inPoint.Y));
    // Zoom is bitmap units per pixel: with origin (100,0), zoom 2 and Pan (0,0), bitmap x 150 maps
    // to pixel 25.
    return QPoint(RoundPixel((inPoint.X - fOrigin.X) / fZoom) - Pan.x(),
                  RoundPixel((inPoint.Y - fOrigin.Y) / fZoom) - Pan.y());
}

TKVQRealPoint TKVQDirtDrawEngine::PBoxtoBMP(const QPoint &inPoint) const
{
    // The inverse gives the pixel's centre and ignores Pan: pixel 25 at zoom 2 and origin 100
    // gives 25*2+1+100 = 151.
    return TKVQRealPoint{inPoint.x() * fZoom + fZoom / 2 + fOrigin.X,
                         inPoint.y() * fZoom + fZoom / 2 + fOrigin.Y};
}

void TKVQDirtDrawEngine::SetOrigin(const TKVQRealPoint &Value)
{
    // With the origin cleared, BMPtoPBox measures from the bitmap's corner, less Pan.
    fOrigin = TKVQRealPoint{};
    QPoint p = BMPtoPBox(Value);
    const QPoint q = BMPtoPBox(TKVQRealPoint{double(BitmapWidth), double(BitmapHeight)});
    // Stops the canvas from running past the bitmap's far edge: with Pan (0,0), a 1000-wide bitmap
    // at zoom 2 is 500 pixels, so with a 400-pixel canvas x stays within 0..100.
    p.setX(std::max(0, std::min(p.x(), q.x() - CanvasWidth)));
    p.setY(std::max(0, std::min(p.y(), q.y() - CanvasHeight)));
    // Back in bitmap units, rounded to whole units: pixel 100 at zoom 2 gives 200.
    fOrigin = TKVQRealPoint{double(RoundPixel(p.x() * fZoom)), double(RoundPixel(p.y() * fZoom))};
    fOldCenter = PBoxtoBMP(QPoint(CanvasWidth / 2, CanvasHeight / 2));
    if (OnOriginChange)
        OnOriginChange(this);
}

} // namespace tessary

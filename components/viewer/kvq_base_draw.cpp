#include "components/viewer/kvq_base_draw.h"

#include <QImage>
#include <QPainter>
#include <QPolygon>
#include <array>
#include <cstdlib>

namespace tessary {

TColor StyleTableColor(std::span<const TColor> Table, int Style, TColor Default)
{
    constexpr std::size_t kCustom = 8;
    const auto row = static_cast<std::size_t>(Style & 0x7F);
    return row == kCustom || row >= Table.size() ? Default : Table[row];
}

TColor StyleToBorderColor(int Style, TColor Default)
{
    static constexpr std::array<TColor, 20> kBorders = {
        RGBColor(0, 45, 150),    RGBColor(124, 124, 148), RGBColor(96, 128, 88),
        RGBColor(128, 128, 128), RGBColor(175, 210, 255), RGBColor(76, 83, 92),
        RGBColor(0, 0, 0),       RGBColor(0, 45, 150),    0,
        RGBColor(111, 112, 116), RGBColor(153, 222, 253), RGBColor(125, 162, 206),
        RGBColor(128, 128, 128), RGBColor(159, 178, 199), RGBColor(200, 205, 210),
        RGBColor(109, 109, 109), RGBColor(226, 227, 228), RGBColor(212, 212, 212),
        RGBColor(198, 198, 198), RGBColor(171, 171, 171)};
    return StyleTableColor(kBorders, Style, Default);
}

QColor OpaqueColor(TColor Color)
{
    return QColor(ColorRed(Color), ColorGreen(Color), ColorBlue(Color));
}

namespace {

// Marks are exact pixel shapes: no antialiasing, whatever the painter had before.
class MarkPen
{
public:
    MarkPen(QPainter *g, const QPen &pen) : fG(g)
    {
        fG->save();
        fG->setRenderHint(QPainter::Antialiasing, false);
        fG->setPen(pen);
        fG->setBrush(Qt::NoBrush);
    }
    ~MarkPen() { fG->restore(); }
    // A line from A to B that includes both end points, as thin lines do: a wide pen ends
    // flat, and the painter's flat end stops one pixel short of B, so the line is taken one
    // pixel further along its main axis.
    void Line(int X1, int Y1, int X2, int Y2) const
    {
        const QPen &pen = fG->pen();
        const int dx = X2 - X1, dy = Y2 - Y1, run = std::max(std::abs(dx), std::abs(dy));
        if (pen.widthF() <= 1 || pen.capStyle() != Qt::FlatCap || run == 0) {
            fG->drawLine(X1, Y1, X2, Y2);
            return;
        }
        fG->drawLine(QPointF(X1, Y1), QPointF(X2 + double(dx) / run, Y2 + double(dy) / run));
    }
    MarkPen(const MarkPen &) = delete;
    MarkPen &operator=(const MarkPen &) = delete;

private:
    QPainter *fG;
};

} // namespace

void DrawCrossMark(QPoint Center, int A, int B, QPainter *Graphics, const QPen &Pen)
{
    MarkPen guard(Graphics, Pen);
    const int X = Center.x(), Y = Center.y();
    guard.Line(X - A, Y, X + A + 1, Y);
    guard.Line(X, Y - B, X, Y + B + 1);
}

void DrawXMark(QPoint Center, int A, int B, QPainter *Graphics, const QPen &Pen)
{
    MarkPen guard(Graphics, Pen);
    const int X = Center.x(), Y = Center.y();
    guard.Line(X - A, Y - B, X + A + 1, Y + B + 1);
    guard.Line(X + A, Y - B, X - A - 1, Y + B + 1);
}

void DrawBoxMark(QPoint Center, int A, int B, QPainter *Graphics, const QPen &Pen)
{
    MarkPen guard(Graphics, Pen);
    Graphics->drawRect(QRectF(Center.x() - A, Center.y() - B, 2 * A, 2 * B));
}

void DrawCircleMark(QPoint Center, int A, int B, QPainter *Graphics, const QPen &Pen)
{
    MarkPen guard(Graphics, Pen);
    Graphics->drawEllipse(QRectF(Center.x() - A, Center.y() - B, 2 * A, 2 * B));
}

void DrawTriangleMark(QPoint Center, int A, int B, QPainter *Graphics, const QPen &Pen)
{
    MarkPen guard(Graphics, Pen);
    const int X = Center.x(), Y = Center.y();
    guard.Line(X, Y - B, X + A, Y + B);
    guard.Line(X + A, Y + B, X - A, Y + B);
    guard.Line(X - A, Y + B, X, Y - B);
}

void DrawDiamondMark(QPoint Center, int A, int B, QPainter *Graphics, const QPen &Pen)
{
    MarkPen guard(Graphics, Pen);
    const int X = Center.x(), Y = Center.y();
    guard.Line(X, Y + B, X + A, Y);
    guard.Line(X + A, Y, X, Y - B);
    guard.Line(X, Y - B, X - A, Y);
    guard.Line(X - A, Y, X, Y + B);
}

QPen MakeGPPen(TColor Color, int Width, int Style)
{
    QPen pen(OpaqueColor(Color));
    pen.setWidthF(static_cast<qreal>(Width));
    switch (Style) {
    case 1:
        pen.setDashPattern({6, 2, 6, 2});
        break;
    case 2:
        pen.setDashPattern({2, 2, 2, 2});
        break;
    case 3:
        pen.setDashPattern({6, 2, 2, 2});
        break;
    case 4:
        pen.setDashPattern({6, 2, 2, 2, 2, 2});
        break;
    default:
        pen.setStyle(Qt::SolidLine);
        break;
    }
    // Lines end where they are told to: a square cap would lengthen a wide line by its width
    // at both ends, and every dash of a pattern with it (shortening every gap by as much).
    // A line of one pixel includes both its end points all the same.
    if (Width > 1 || (Style >= 1 && Style <= 4))
        pen.setCapStyle(Qt::FlatCap);
    // Corners of a wide line are mitred, square corners filled to the point.
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

int HatchStyleFromFillStyle(int FillStyle)
{
    if (FillStyle == 0 || FillStyle == 1)
        return 0;
    if (FillStyle >= 2 && FillStyle <= 9)
        return FillStyle - 2;
    if (FillStyle == 255)
        return 8;
    return FillStyle - 1;
}

Qt::BrushStyle QtBrushStyleFromHatch(int HatchStyle)
{
    // Lines, crosses, then the percentage dot patterns by density (MakeGPHatchBrush draws
    // those with cells of their exact density); the ornamental styles beyond them fall back
    // to the nearest line family. The forward diagonals (2 and the
    // downward families) fall from the top left like "\", which is Qt's FDiagPattern.
    static constexpr std::array<Qt::BrushStyle, 18> kStyles = {
        Qt::HorPattern,       Qt::VerPattern,    Qt::FDiagPattern,  Qt::BDiagPattern,  Qt::CrossPattern,
        Qt::DiagCrossPattern, Qt::Dense7Pattern, Qt::Dense6Pattern, Qt::Dense6Pattern, Qt::Dense5Pattern,
        Qt::Dense5Pattern,    Qt::Dense4Pattern, Qt::Dense4Pattern, Qt::Dense3Pattern, Qt::Dense3Pattern,
        Qt::Dense2Pattern,    Qt::Dense2Pattern, Qt::Dense1Pattern};
    if (HatchStyle >= 0 && HatchStyle < static_cast<int>(kStyles.size()))
        return kStyles[static_cast<std::size_t>(HatchStyle)];
    switch (HatchStyle) {
    case 18:
    case 20:
    case 22:
    case 30:
        return Qt::FDiagPattern;
    case 19:
    case 21:
    case 23:
    case 31:
        return Qt::BDiagPattern;
    case 24:
    case 26:
    case 28:
    case 33:
        return Qt::VerPattern;
    case 43:
    case 48:
    case 41:
        return Qt::CrossPattern;
    case 38:
    case 44:
    case 46:
    case 51:
        return Qt::DiagCrossPattern;
    case 49:
    case 50:
    case 52:
        return Qt::Dense4Pattern;
    case 34:
    case 35:
    case 42:
    case 47:
        return Qt::Dense6Pattern;
    default:
        return Qt::HorPattern;
    }
}

int HatchPercent(int HatchStyle)
{
    // Hatch styles 6 to 17: 5, 10, 20, 25, 30, 40, 50, 60, 70, 75, 80 and 90 percent.
    static constexpr std::array<int, 12> kPercent = {5, 10, 20, 25, 30, 40, 50, 60, 70, 75, 80, 90};
    const int i = HatchStyle - 6;
    return i >= 0 && i < static_cast<int>(kPercent.size()) ? kPercent[static_cast<std::size_t>(i)] : 0;
}

namespace {

// An 8 x 8 cell whose ink covers Percent of it, the nearest of 64 pixels: the ordered-dither
// matrix spreads the ink evenly (25 percent is a dot in every other pixel of every other
// row, 50 percent a checkerboard). Qt's own dot patterns come in only seven densities, so
// 20, 25 and 30 percent would all draw as 12.5 or 37.5.
QImage PercentCell(const QColor &Ink, int Percent)
{
    static constexpr std::array<std::array<int, 8>, 8> kOrder = {{{0, 32, 8, 40, 2, 34, 10, 42},
                                                                  {48, 16, 56, 24, 50, 18, 58, 26},
                                                                  {12, 44, 4, 36, 14, 46, 6, 38},
                                                                  {60, 28, 52, 20, 62, 30, 54, 22},
                                                                  {3, 35, 11, 43, 1, 33, 9, 41},
                                                                  {51, 19, 59, 27, 49, 17, 57, 25},
                                                                  {15, 47, 7, 39, 13, 45, 5, 37},
                                                                  {63, 31, 55, 23, 61, 29, 53, 21}}};
    const int inked = (Percent * 64 + 50) / 100;
    QImage cell(8, 8, QImage::Format_ARGB32_Premultiplied);
    cell.fill(Qt::transparent);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            if (kOrder[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] < inked)
                cell.setPixel(x, y, Ink.rgba());
    return cell;
}

} // namespace

QBrush MakeGPHatchBrush(TColor Color, int FillStyle, bool White)
{
    const QColor fore = White ? QColor(255, 255, 255) : OpaqueColor(Color);
    const int hatch = HatchStyleFromFillStyle(FillStyle);
    if (const int percent = HatchPercent(hatch)) {
        QBrush brush(PercentCell(fore, percent));
        brush.setColor(fore);
        return brush;
    }
    return QBrush(fore, QtBrushStyleFromHatch(hatch));
}

QBrush MakeGPSolidBrush(TColor Color, bool White)
{
    return QBrush(White ? QColor(255, 255, 255) : OpaqueColor(Color), Qt::SolidPattern);
}

QPointF MakeGPPointF(int X, int Y)
{
    return QPointF(static_cast<float>(X), static_cast<float>(Y));
}

} // namespace tessary

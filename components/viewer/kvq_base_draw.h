// Stateless drawing routines shared by the viewers, the overlay engines and the styled
// controls: a border colour per component style, six point-mark outlines, and makers of
// pens, brushes and float points from TColor values.
#pragma once

#include "components/viewer/kvq_base_const.h"

#include <QBrush>
#include <QColor>
#include <QPen>
#include <QPoint>
#include <QPointF>

#include <span>

class QPainter;

namespace tessary {

// The row of a per-style colour table that a component style selects (its low seven bits);
// the custom style (8) and styles past the table's end give Default.
TColor StyleTableColor(std::span<const TColor> Table, int Style, TColor Default);

// The border colour of a component style; the custom style (8) and values above 19 give
// Default.
TColor StyleToBorderColor(int Style, TColor Default);

// The low three bytes as an opaque colour; the top byte (system colours) is ignored.
QColor OpaqueColor(TColor Color);

// Outlines of one point mark around Center, A and B being the half width and height. Lines
// include both end points, boxes span 2A + 1 by 2B + 1 pixels.
void DrawCrossMark(QPoint Center, int A, int B, QPainter *Graphics, const QPen &Pen);
void DrawXMark(QPoint Center, int A, int B, QPainter *Graphics, const QPen &Pen);
void DrawBoxMark(QPoint Center, int A, int B, QPainter *Graphics, const QPen &Pen);
void DrawCircleMark(QPoint Center, int A, int B, QPainter *Graphics, const QPen &Pen);
void DrawTriangleMark(QPoint Center, int A, int B, QPainter *Graphics, const QPen &Pen);
void DrawDiamondMark(QPoint Center, int A, int B, QPainter *Graphics, const QPen &Pen);

// Style is a pen-style ordinal: 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot; any other value
// gives a solid pen. Dash lengths are in pen widths.
QPen MakeGPPen(TColor Color, int Width, int Style);

// The hatch style number a fill style selects (0 horizontal ... 8 twenty-percent dots), and
// the Qt pattern that draws it.
int HatchStyleFromFillStyle(int FillStyle);
Qt::BrushStyle QtBrushStyleFromHatch(int HatchStyle);
// The ink of a percentage hatch style (6 to 17) in percent, 0 for the other styles.
int HatchPercent(int HatchStyle);
// The background of a hatch brush stays transparent: paint it with the painter's
// background mode left transparent.
QBrush MakeGPHatchBrush(TColor Color, int FillStyle, bool White);
QBrush MakeGPSolidBrush(TColor Color, bool White);
QPointF MakeGPPointF(int X, int Y);

} // namespace tessary

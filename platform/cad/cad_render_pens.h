// The pens a CAD preview draws with: a line's colour on paper, its width, ends and corners,
// and its line type's dashes at the picture's scale (internal to the CAD renderer).
#pragma once

#include "platform/cad/cad_drawing.h"

#include <QColor>
#include <QList>
#include <QPen>

namespace tessary::cadpen {

// The colour a line or text is drawn in; the drawing's foreground is black on the paper.
QColor Color(const TCadResolved &R);

// A pen Width pixels wide: round ends and corners, or the painter's quick cosmetic line at
// one pixel or less.
QPen Pen(const QColor &C, double Width);

// A plot's line attributes (ends, corners, miter limit) on a wide pen.
void ShapePen(QPen &Pen, const TCadLineShape &S);

// The line type's pattern in units of the pen's width; empty for a solid line, and for a
// pattern too fine to see at this size. Scale is how much the picture enlarges lengths.
QList<qreal> Dashes(const TCadDrawing &D, const TCadResolved &R, double Scale, double Width);

} // namespace tessary::cadpen

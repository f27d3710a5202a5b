// What the painter's rasteriser pays for a shape, so that a preview can count it before it
// draws (internal to the CAD renderer).
#pragma once

#include <QList>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>

namespace tessary::cadcost {

// What drawing costs beyond one unit a segment, letter, dot or reference: one unit for every
// so many pixels a line covers (its length times its width), letters cover, or a fill covers
// (filling spans is much quicker than stroking lines).
inline constexpr double kLinePixelsPerUnit = 1;
inline constexpr double kLetterPixelsPerUnit = 8;
inline constexpr double kFillPixelsPerUnit = 512;

// What filling Loops (in picture coordinates, already cut to Clip) costs, and whether the
// fill is smoothed: only when Smoothing and few edges cross each row.
struct TFillCost {
    double Work = 0;
    bool Smooth = false;
};
// A fill costs by the edges crossing rows, by its area and, Edged with a thin line, by that
// line's length; the smoothing rasteriser's time grows with the edges crossing each row, so a
// fill with many of them is drawn unsmoothed, which the work counts too.
TFillCost FillCost(const QList<QPolygonF> &Loops, const QRectF &Clip, bool Edged, bool Smoothing);

} // namespace tessary::cadcost

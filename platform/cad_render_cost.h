// What the painter's rasteriser pays for a shape, so that a preview can count it before it
// draws, and the clipping that keeps that cost to the picture's rows (internal to the CAD
// renderer).
#pragma once

#include <QPointF>
#include <QRectF>

#include <vector>

namespace tessary::cadcost {

// The part of the closed loop Points inside Rect, as a closed loop (Sutherland-Hodgman). A
// loop that leaves the rectangle gets edges along its border: the area inside the rectangle
// fills as before, even-odd or winding, and the rasteriser no longer walks the rows outside.
void ClipLoop(const QPointF *Points, std::size_t Count, const QRectF &Rect, std::vector<QPointF> &Out);

// Rows crossed by the edges of a closed loop, each edge counting the rows it spans and the
// one it starts on: what a scan converter walks.
double EdgeRows(const QPointF *Points, std::size_t Count);

} // namespace tessary::cadcost

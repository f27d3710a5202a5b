// What the painter's rasteriser pays for a shape, so that a preview can count it before it
// draws (internal to the CAD renderer).
#pragma once

#include <QPointF>

#include <cstddef>

namespace tessary::cadcost {

// Rows crossed by the edges of a closed loop, each edge counting the rows it spans and the
// one it starts on: what a scan converter walks.
double EdgeRows(const QPointF *Points, std::size_t Count);

} // namespace tessary::cadcost

/*
 * Estimates rasterising cost as the number of scanline rows that the edges of a closed loop span.
 */
#include "platform/cad_render_cost.h"

#include <cmath>

namespace tessary::cadcost {

double EdgeRows(const QPointF *Points, std::size_t Count)
{
    double rows = 0;
    for (std::size_t i = 0; i < Count; ++i) {
        const double dy = std::fabs(Points[(i + 1) % Count].y() - Points[i].y());
        // A NaN or infinite span counts as one row; an edge from y 2 to y 5 counts 4.
        rows += std::isfinite(dy) ? dy + 1 : 1;
    }
    return rows;
}

} // namespace tessary::cadcost

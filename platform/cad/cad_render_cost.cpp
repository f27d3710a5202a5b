#include "platform/cad/cad_render_cost.h"

#include <QLineF>

#include <cmath>

namespace tessary::cadcost {

namespace {

// A fill costs one unit for every row each of its edges crosses when smoothed, which it is
// only while few edges cross each row; unsmoothed, more, and more again the more edges cross
// each row (the scan converter sorts them).
constexpr double kSmoothCrossings = 64;
constexpr double kCoarseEdgeRowUnits = 2;

// Rows crossed by the edges of a closed loop, each edge counting the rows it spans and the
// one it starts on: what a scan converter walks.
double EdgeRows(const QPointF *Points, std::size_t Count)
{
    double rows = 0;
    for (std::size_t i = 0; i < Count; ++i) {
        const double dy = std::fabs(Points[(i + 1) % Count].y() - Points[i].y());
        rows += std::isfinite(dy) ? dy + 1 : 1;
    }
    return rows;
}

} // namespace

TFillCost FillCost(const QList<QPolygonF> &Loops, const QRectF &Clip, bool Edged, bool Smoothing)
{
    double edgeRows = 0, perimeter = 0;
    QRectF box;
    for (const QPolygonF &loop : Loops) {
        if (loop.size() < 2)
            continue;
        edgeRows += EdgeRows(loop.constData(), std::size_t(loop.size()));
        box = box.united(loop.boundingRect());
        if (Edged)
            for (qsizetype k = 0; k < loop.size(); ++k)
                perimeter += QLineF(loop[k], loop[(k + 1) % loop.size()]).length();
    }
    const QRectF shown = box.intersected(Clip);
    const double crossings = edgeRows / (shown.height() + 1);
    const bool smooth = Smoothing && crossings <= kSmoothCrossings;
    const double work = edgeRows * (smooth ? 1 : kCoarseEdgeRowUnits * (1 + crossings / 4000)) +
                        shown.width() * shown.height() / kFillPixelsPerUnit + perimeter / kLinePixelsPerUnit;
    return {work, smooth};
}

} // namespace tessary::cadcost

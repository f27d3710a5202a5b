#include "platform/cad_render_cost.h"

#include <cmath>

namespace tessary::cadcost {

namespace {

// Keeps the part of the loop In on the inner side of one border of the rectangle.
template <class Inside, class Cross>
void ClipSide(const std::vector<QPointF> &In, std::vector<QPointF> &Out, Inside IsInside, Cross Crossing)
{
    Out.clear();
    const std::size_t n = In.size();
    for (std::size_t i = 0; i < n; ++i) {
        const QPointF &a = In[i], &b = In[(i + 1) % n];
        const bool ia = IsInside(a), ib = IsInside(b);
        if (ia)
            Out.push_back(a);
        if (ia != ib)
            Out.push_back(Crossing(a, b));
    }
}

} // namespace

void ClipLoop(const QPointF *Points, std::size_t Count, const QRectF &Rect, std::vector<QPointF> &Out)
{
    std::vector<QPointF> a(Points, Points + Count), b;
    const double l = Rect.left(), r = Rect.right(), t = Rect.top(), bt = Rect.bottom();
    auto atX = [](double X) {
        return [X](const QPointF &P, const QPointF &Q) {
            return QPointF(X, P.y() + (Q.y() - P.y()) * (X - P.x()) / (Q.x() - P.x()));
        };
    };
    auto atY = [](double Y) {
        return [Y](const QPointF &P, const QPointF &Q) {
            return QPointF(P.x() + (Q.x() - P.x()) * (Y - P.y()) / (Q.y() - P.y()), Y);
        };
    };
    ClipSide(
        a, b, [l](const QPointF &P) { return P.x() >= l; }, atX(l));
    ClipSide(
        b, a, [r](const QPointF &P) { return P.x() <= r; }, atX(r));
    ClipSide(
        a, b, [t](const QPointF &P) { return P.y() >= t; }, atY(t));
    ClipSide(
        b, Out, [bt](const QPointF &P) { return P.y() <= bt; }, atY(bt));
}

double EdgeRows(const QPointF *Points, std::size_t Count)
{
    double rows = 0;
    for (std::size_t i = 0; i < Count; ++i) {
        const double dy = std::fabs(Points[(i + 1) % Count].y() - Points[i].y());
        rows += std::isfinite(dy) ? dy + 1 : 1;
    }
    return rows;
}

} // namespace tessary::cadcost

/*
 * Turns CAD curve descriptions into polylines by appending sampled points to a caller's vector:
 * rotated elliptical arcs, bulge arcs between two vertices, B-spline and NURBS curves by de Boor
 * evaluation, and Catmull-Rom curves through fit points. CadBulgePoints finds a circle centre and
 * passes the arc to CadArcPoints, keeping only the interior points so the caller's own vertices
 * are not repeated. Each function that rejects its input returns before appending anything.
 * CadCcwSweep stands apart and measures a counter-clockwise sweep in degrees.
 */
#include "platform/cad_geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tessary {

void CadArcPoints(std::vector<QPointF> &Out, QPointF C, double Rx, double Ry, double Rot, double A1,
                  double A2)
{
    const double sweep = A2 - A1;
    if (!std::isfinite(sweep))
        return;
    // One point every five degrees: smooth at preview sizes, few points for big files.
    const int steps = std::clamp(int(std::fabs(sweep) * 36 / std::numbers::pi), 4, 72);
    // Rot turns the ellipse's axes; each point is built on the unrotated axes and then rotated
    // about C.
    const double cr = std::cos(Rot), sr = std::sin(Rot);
    for (int i = 0; i <= steps; ++i) {
        // i reaches steps, so both A1 and A2 are emitted (steps + 1 points); a negative sweep runs
        // clockwise.
        const double a = A1 + sweep * i / steps;
        const double x = Rx * std::cos(a), y = Ry * std::sin(a);
        Out.emplace_back(C.x() + x * cr - y * sr, C.y() + x * sr + y * cr);
    }
}

void CadBulgePoints(std::vector<QPointF> &Out, QPointF A, QPointF B, double Bulge)
{
    if (!std::isfinite(Bulge) || std::fabs(Bulge) < 1e-9 || std::fabs(Bulge) > 1e9)
        return;
    // The sweep is four times the bulge's arctangent, so a bulge of 1 gives a half circle and a
    // negative bulge runs clockwise.
    const double sweep = 4 * std::atan(Bulge);
    const double chord = std::hypot(B.x() - A.x(), B.y() - A.y());
    if (chord <= 0)
        return;
    // This comes from chord = 2 r sin(sweep / 2); for bulge 1 the sweep is pi, so r is half the
    // chord.
    const double r = chord / (2 * std::sin(std::fabs(sweep) / 2));
    // The centre lies on the chord's left for a counter-clockwise bulge under a half turn.
    const QPointF mid = (A + B) / 2;
    const QPointF n(-(B.y() - A.y()) / chord, (B.x() - A.x()) / chord);
    // The offset from the midpoint is r cos(sweep / 2), written through the bulge. For bulge 1 it
    // is zero, so the centre is the midpoint; past a half turn it changes sign.
    const QPointF c = mid + n * (chord / 2 * (1 - Bulge * Bulge) / (2 * Bulge));
    const double a0 = std::atan2(A.y() - c.y(), A.x() - c.x());
    std::vector<QPointF> arc;
    CadArcPoints(arc, c, r, r, 0, a0, a0 + sweep);
    // The first and last arc points are A and B themselves, which the caller already holds.
    if (arc.size() > 2)
        Out.insert(Out.end(), arc.begin() + 1, arc.end() - 1);
}

bool CadSplinePoints(std::vector<QPointF> &Out, int Degree, const std::vector<double> &Knots,
                     const std::vector<QPointF> &Control, const std::vector<double> &Weights)
{
    const std::size_t n = Control.size();
    // n control points of degree p need exactly n + p + 1 knots, and at least p + 1 control
    // points.
    if (Degree < 1 || Degree > 25 || n < std::size_t(Degree) + 1 ||
        Knots.size() != n + std::size_t(Degree) + 1)
        return false;
    // Knots must not decrease; a NaN fails the >= test and rejects the curve.
    for (std::size_t i = 1; i < Knots.size(); ++i)
        if (!(Knots[i] >= Knots[i - 1]) || !std::isfinite(Knots[i]))
            return false;
    // Weights count only when there is exactly one per control point; otherwise every weight is 1
    // and the curve is polynomial.
    const bool rational = Weights.size() == n;
    const std::size_t p = std::size_t(Degree);
    std::vector<double> x(p + 1), y(p + 1), w(p + 1);
    // De Boor's algorithm over each span of non-zero length, a few points per span.
    auto eval = [&](std::size_t k, double t) {
        for (std::size_t j = 0; j <= p; ++j) {
            const std::size_t i = k - p + j;
            w[j] = rational ? Weights[i] : 1;
            x[j] = Control[i].x() * w[j];
            y[j] = Control[i].y() * w[j];
        }
        // j counts down so that x[j - 1] still holds the previous level's value when x[j] is
        // updated; a zero-length knot interval gives a = 0 instead of dividing by zero.
        for (std::size_t r = 1; r <= p; ++r)
            for (std::size_t j = p; j >= r; --j) {
                const std::size_t i = k - p + j;
                const double den = Knots[i + p + 1 - r] - Knots[i];
                const double a = den > 0 ? (t - Knots[i]) / den : 0;
                x[j] = (1 - a) * x[j - 1] + a * x[j];
                y[j] = (1 - a) * y[j - 1] + a * y[j];
                w[j] = (1 - a) * w[j - 1] + a * w[j];
            }
        if (w[p] != 0)
            Out.emplace_back(x[p] / w[p], y[p] / w[p]);
    };
    constexpr int kPerSpan = 8;
    bool any = false;
    // Only spans p to n - 1 lie inside the curve's domain.
    for (std::size_t k = p; k < n; ++k) {
        const double t0 = Knots[k], t1 = Knots[k + 1];
        if (!(t1 > t0))
            continue;
        // After the first span, s starts at 1, because this span's first point is the previous
        // span's last. For example, degree 3, four control points and knots 0,0,0,0,1,1,1,1 leave
        // one span and 9 points. The last sample uses t1 exactly, avoiding rounding.
        for (int s = any ? 1 : 0; s <= kPerSpan; ++s)
            eval(k, s == kPerSpan ? t1 : t0 + (t1 - t0) * s / kPerSpan);
        any = true;
    }
    return any;
}

void CadFitPoints(std::vector<QPointF> &Out, const std::vector<QPointF> &Fit, bool Closed)
{
    const std::size_t n = Fit.size();
    // With fewer than three points there is no curve to fit, so the points are copied unchanged.
    if (n < 3) {
        Out.insert(Out.end(), Fit.begin(), Fit.end());
        return;
    }
    // A closed curve wraps indices (-1 becomes n - 1). An open one clamps them, so the end
    // segments repeat their end point as the outer neighbour.
    auto at = [&](std::ptrdiff_t i) {
        if (Closed)
            return Fit[std::size_t((i + std::ptrdiff_t(n)) % std::ptrdiff_t(n))];
        return Fit[std::size_t(std::clamp<std::ptrdiff_t>(i, 0, std::ptrdiff_t(n) - 1))];
    };
    // A closed curve gets one more segment, from the last point back to the first.
    const std::size_t segments = Closed ? n : n - 1;
    constexpr int kPerSegment = 8;
    Out.push_back(Fit[0]);
    for (std::size_t s = 0; s < segments; ++s) {
        const QPointF p0 = at(std::ptrdiff_t(s) - 1), p1 = at(std::ptrdiff_t(s)),
                      p2 = at(std::ptrdiff_t(s) + 1), p3 = at(std::ptrdiff_t(s) + 2);
        // k starts at 1, so each segment adds 8 points and ends exactly on p2 (at t = 1 the
        // formula sums to p2). Fit[0] is therefore emitted only once.
        for (int k = 1; k <= kPerSegment; ++k) {
            const double t = double(k) / kPerSegment, t2 = t * t, t3 = t2 * t;
            Out.push_back(0.5 * ((2 * p1) + (-p0 + p2) * t + (2 * p0 - 5 * p1 + 4 * p2 - p3) * t2 +
                                 (-p0 + 3 * p1 - 3 * p2 + p3) * t3));
        }
    }
}

double CadCcwSweep(double A1, double A2)
{
    // The result lies in (0, 360]: equal angles give a full turn, and A1 = 350, A2 = 10 gives -340
    // + 360 = 20.
    double s = std::fmod(A2 - A1, 360.0);
    if (s <= 0)
        s += 360;
    return s;
}

} // namespace tessary

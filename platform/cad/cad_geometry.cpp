#include "platform/cad/cad_geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

namespace tessary {

namespace {

// The most a pattern may draw; a pattern finer than this is a grey the boundary stands for.
constexpr std::size_t kMaxPatternLines = 4000;
constexpr std::size_t kMaxPatternSegments = 200'000;
constexpr double kMaxPatternWork = 20e6;

// The diagonal of the box round Points (0 for none).
double BoxDiagonal(const std::vector<QPointF> &Points)
{
    double l = 1e300, r = -1e300, t = 1e300, b = -1e300;
    for (const QPointF &q : Points)
        l = std::min(l, q.x()), r = std::max(r, q.x()), t = std::min(t, q.y()), b = std::max(b, q.y());
    return Points.empty() ? 0 : std::hypot(r - l, b - t);
}

// The length of one repeat of a dash pattern (0 for a solid line).
double DashPeriod(const std::vector<double> &Dashes)
{
    double period = 0;
    for (double d : Dashes)
        period += std::fabs(d);
    return period;
}

// Where the line Origin + t Dir crosses the loops of Area (even-odd), as values of t.
std::vector<double> Crossings(const TCadPath &Area, QPointF Origin, QPointF Dir)
{
    const QPointF normal(-Dir.y(), Dir.x());
    std::vector<double> out;
    ForEachCadLoop(Area, [&](std::size_t From, std::size_t To) {
        for (std::size_t i = From; i < To; ++i) {
            const QPointF p = Area.Points[i], q = Area.Points[i + 1 < To ? i + 1 : From];
            const double hp = QPointF::dotProduct(p - Origin, normal),
                         hq = QPointF::dotProduct(q - Origin, normal);
            if ((hp > 0) == (hq > 0))
                continue;
            const QPointF at = p + (q - p) * (hp / (hp - hq));
            out.push_back(QPointF::dotProduct(at - Origin, Dir));
        }
    });
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

bool CadHatchLines(const TCadPath &Area, const std::vector<TCadHatchLine> &Lines, TCadPath &Out,
                   std::size_t &Budget)
{
    if (Area.Points.size() < 3)
        return true;
    // What the pattern would make, estimated before anything is made: lines across the
    // area times the dashes along each.
    const double size = BoxDiagonal(Area.Points);
    double estimate = 0;
    for (const TCadHatchLine &line : Lines) {
        const double a = line.AngleDeg * kCadDeg;
        const double spacing = std::fabs(-std::sin(a) * line.Offset.x() + std::cos(a) * line.Offset.y());
        const double period = DashPeriod(line.Dashes);
        const double dashes = period > 0 ? size / period * double(line.Dashes.size()) + 1 : 1;
        estimate += (spacing > 0 ? size / spacing + 1 : 1) * dashes;
    }
    const std::size_t allowed = std::min(Budget, kMaxPatternSegments);
    if (!(estimate <= double(allowed)))
        return false;
    std::size_t pieces = 0, steps = 0;
    // What was made is spent, whether the pattern is kept or not, and so are dashes that
    // fell in gaps.
    struct Spend {
        std::size_t &Budget, &Pieces, &Steps;
        ~Spend() { Budget -= std::min(Budget, std::max(Pieces, Steps / 4)); }
    } spend{Budget, pieces, steps};
    double work = 0; // boundary edges met by the pattern's lines
    auto piece = [&](QPointF A, QPointF B) {
        if (!Out.Points.empty())
            Out.Breaks.push_back(std::uint32_t(Out.Points.size()));
        Out.Points.push_back(A);
        Out.Points.push_back(B);
        return ++pieces <= allowed;
    };
    for (const TCadHatchLine &line : Lines) {
        const double a = line.AngleDeg * kCadDeg;
        const QPointF dir(std::cos(a), std::sin(a)), normal(-dir.y(), dir.x());
        const QPointF base = line.Base, offset = line.Offset;
        const double spacing = QPointF::dotProduct(offset, normal);
        if (!std::isfinite(a) || !std::isfinite(spacing) || !std::isfinite(QPointF::dotProduct(base, base)) ||
            std::fabs(spacing) < 1e-12)
            continue;
        double low = 1e300, high = -1e300;
        for (const QPointF &p : Area.Points) {
            const double h = QPointF::dotProduct(p - base, normal) / spacing;
            low = std::min(low, h), high = std::max(high, h);
        }
        work += (high - low + 1) * double(Area.Points.size());
        // Far from the pattern's base, counting lines one by one would not move the count.
        if (!(high - low <= double(kMaxPatternLines)) || work > kMaxPatternWork || std::fabs(low) > 1e12 ||
            std::fabs(high) > 1e12)
            return false;
        const double period = DashPeriod(line.Dashes);
        const bool dashed = std::isfinite(period) && period > 0;
        for (double n = std::ceil(low); n <= high; ++n) {
            const QPointF origin = base + offset * n;
            const std::vector<double> t = Crossings(Area, origin, dir);
            for (std::size_t i = 0; i + 1 < t.size(); i += 2) {
                if (!dashed) {
                    if (!piece(origin + dir * t[i], origin + dir * t[i + 1]))
                        return false;
                    continue;
                }
                // Dashes run from each line's own origin; a dot is drawn as a short dash.
                for (double at = std::floor(t[i] / period) * period; at < t[i + 1];) {
                    for (double d : line.Dashes) {
                        const double len = d == 0 ? period / 50 : std::fabs(d);
                        const double from = std::max(at, t[i]), to = std::min(at + len, t[i + 1]);
                        if (d >= 0 && to > from && !piece(origin + dir * from, origin + dir * to))
                            return false;
                        at += d == 0 ? 0 : len;
                        if (++steps > 4 * allowed)
                            return false;
                    }
                }
            }
        }
    }
    return true;
}

void CadArcPoints(std::vector<QPointF> &Out, QPointF C, double Rx, double Ry, double Rot, double A1,
                  double A2)
{
    const double sweep = A2 - A1;
    if (!std::isfinite(sweep))
        return;
    // One point every five degrees: smooth at preview sizes, few points for big files.
    const int steps = std::clamp(int(std::fabs(sweep) * 36 / std::numbers::pi), 4, 72);
    const double cr = std::cos(Rot), sr = std::sin(Rot);
    for (int i = 0; i <= steps; ++i) {
        const double a = A1 + sweep * i / steps;
        const double x = Rx * std::cos(a), y = Ry * std::sin(a);
        Out.emplace_back(C.x() + x * cr - y * sr, C.y() + x * sr + y * cr);
    }
}

namespace {

// The circle an arc between two polyline vertices lies on, and where it starts and how far
// it sweeps (radians); nothing for a straight segment.
struct TBulgeArc {
    QPointF Centre;
    double Radius = 0, Start = 0, Sweep = 0;
};

std::optional<TBulgeArc> BulgeArc(QPointF A, QPointF B, double Bulge)
{
    if (!std::isfinite(Bulge) || std::fabs(Bulge) < 1e-9 || std::fabs(Bulge) > 1e9)
        return std::nullopt;
    const double chord = std::hypot(B.x() - A.x(), B.y() - A.y());
    if (!(chord > 0) || !std::isfinite(chord))
        return std::nullopt;
    TBulgeArc arc;
    arc.Sweep = 4 * std::atan(Bulge);
    arc.Radius = chord / (2 * std::sin(std::fabs(arc.Sweep) / 2));
    // The centre lies on the chord's left for a counter-clockwise bulge under a half turn.
    const QPointF mid = (A + B) / 2;
    const QPointF n(-(B.y() - A.y()) / chord, (B.x() - A.x()) / chord);
    arc.Centre = mid + n * (chord / 2 * (1 - Bulge * Bulge) / (2 * Bulge));
    arc.Start = std::atan2(A.y() - arc.Centre.y(), A.x() - arc.Centre.x());
    return arc;
}

// A quarter of a pixel: finer than anything a picture shows.
constexpr double kFlatPixels = 0.25;
constexpr int kMostArcSteps = 1024;

} // namespace

void CadBulgePoints(std::vector<QPointF> &Out, QPointF A, QPointF B, double Bulge)
{
    const std::optional<TBulgeArc> a = BulgeArc(A, B, Bulge);
    if (!a)
        return;
    std::vector<QPointF> arc;
    CadArcPoints(arc, a->Centre, a->Radius, a->Radius, 0, a->Start, a->Start + a->Sweep);
    if (arc.size() > 2)
        Out.insert(Out.end(), arc.begin() + 1, arc.end() - 1);
}

void CadBulgePoints(std::vector<QPointF> &Out, QPointF A, QPointF B, double Bulge, double Scale)
{
    const std::optional<TBulgeArc> a = BulgeArc(A, B, Bulge);
    if (!a)
        return;
    // Each chord of an arc of radius r stands off it by r (1 - cos(step / 2)).
    const double r = a->Radius * Scale;
    if (!(r > kFlatPixels) || !std::isfinite(r))
        return;
    const double step = 2 * std::acos(1 - kFlatPixels / r);
    const int steps =
        int(std::clamp(std::ceil(std::fabs(a->Sweep) / std::max(step, 1e-9)), 1.0, double(kMostArcSteps)));
    for (int i = 1; i < steps; ++i) {
        const double t = a->Start + a->Sweep * i / steps;
        Out.emplace_back(a->Centre.x() + a->Radius * std::cos(t), a->Centre.y() + a->Radius * std::sin(t));
    }
}

QRectF CadBulgeBox(QPointF A, QPointF B, double Bulge)
{
    double l = std::min(A.x(), B.x()), r = std::max(A.x(), B.x()), t = std::min(A.y(), B.y()),
           b = std::max(A.y(), B.y());
    // Kept with a tiny size, so that a straight line or a point still has a place in a union.
    auto box = [&] { return QRectF(QPointF(l, t), QPointF(std::max(r, l + 1e-9), std::max(b, t + 1e-9))); };
    const std::optional<TBulgeArc> a = BulgeArc(A, B, Bulge);
    if (!a)
        return box();
    // The arc reaches out to its circle where it passes a quarter turn.
    const double from = std::min(a->Start, a->Start + a->Sweep), to = std::max(a->Start, a->Start + a->Sweep);
    const double quarter = std::numbers::pi / 2;
    for (double k = std::ceil(from / quarter); k * quarter <= to; ++k) {
        const int q = int(std::fmod(std::fmod(k, 4) + 4, 4));
        const QPointF p = a->Centre + QPointF(q == 0   ? a->Radius
                                              : q == 2 ? -a->Radius
                                                       : 0,
                                              q == 1   ? a->Radius
                                              : q == 3 ? -a->Radius
                                                       : 0);
        l = std::min(l, p.x()), r = std::max(r, p.x()), t = std::min(t, p.y()), b = std::max(b, p.y());
    }
    return box();
}

bool CadFlattenBulges(const TCadPath &Path, double Scale, std::size_t Most, std::vector<QPointF> &Out)
{
    const std::size_t n = Path.Points.size();
    Out.clear();
    for (std::size_t i = 0; i < n; ++i) {
        Out.push_back(Path.Points[i]);
        const bool last = i + 1 == n;
        if (i < Path.Bulges.size() && (!last || Path.Closed))
            CadBulgePoints(Out, Path.Points[i], Path.Points[last ? 0 : i + 1], Path.Bulges[i], Scale);
        if (Out.size() > Most)
            return false;
    }
    return true;
}

namespace {

// Splines are flattened until each piece lies within this share of the curve's size of the
// curve: finer than a preview's pixel at any size it fits.
constexpr double kFlatness = 1.0 / 2000;

// The deepest halving of one span: a curve of many spans gets fewer, so that no spline
// makes more than about 64 K points however many spans it has.
int MaxDepth(std::size_t Spans)
{
    int depth = 8;
    while (depth > 3 && (std::size_t(1) << depth) * Spans > 65536)
        --depth;
    return depth;
}

// Appends the points of F after T0 up to T1 (F(T0) = P0 is already out), halving each piece
// until its middle lies within Tolerance of its chord.
template <class F>
void Flatten(std::vector<QPointF> &Out, const F &Curve, double T0, QPointF P0, double T1, QPointF P1,
             double Tolerance, int Depth, int MaxDepth)
{
    const double tm = (T0 + T1) / 2;
    const QPointF pm = Curve(tm);
    const QPointF chord = P1 - P0;
    const double len = std::hypot(chord.x(), chord.y());
    const QPointF off = pm - (P0 + P1) / 2;
    const double dist =
        len > 0 ? std::fabs(off.x() * chord.y() - off.y() * chord.x()) / len : std::hypot(off.x(), off.y());
    // Two halvings at least: a curve can cross its chord in the middle of a span.
    if (Depth >= MaxDepth || (Depth >= 2 && !(dist > Tolerance))) {
        Out.push_back(P1);
        return;
    }
    Flatten(Out, Curve, T0, P0, tm, pm, Tolerance, Depth + 1, MaxDepth);
    Flatten(Out, Curve, tm, pm, T1, P1, Tolerance, Depth + 1, MaxDepth);
}

} // namespace

bool CadSplinePoints(std::vector<QPointF> &Out, int Degree, const std::vector<double> &Knots,
                     const std::vector<QPointF> &Control, const std::vector<double> &Weights)
{
    const std::size_t n = Control.size();
    if (Degree < 1 || Degree > 25 || n < std::size_t(Degree) + 1 ||
        Knots.size() != n + std::size_t(Degree) + 1)
        return false;
    for (std::size_t i = 1; i < Knots.size(); ++i)
        if (!(Knots[i] >= Knots[i - 1]) || !std::isfinite(Knots[i]))
            return false;
    const bool rational = Weights.size() == n;
    const std::size_t p = std::size_t(Degree);
    std::vector<double> x(p + 1), y(p + 1), w(p + 1);
    std::size_t span = p;
    // De Boor's algorithm within the current span.
    auto eval = [&](double t) {
        const std::size_t k = span;
        for (std::size_t j = 0; j <= p; ++j) {
            const std::size_t i = k - p + j;
            w[j] = rational ? Weights[i] : 1;
            x[j] = Control[i].x() * w[j];
            y[j] = Control[i].y() * w[j];
        }
        for (std::size_t r = 1; r <= p; ++r)
            for (std::size_t j = p; j >= r; --j) {
                const std::size_t i = k - p + j;
                const double den = Knots[i + p + 1 - r] - Knots[i];
                const double a = den > 0 ? (t - Knots[i]) / den : 0;
                x[j] = (1 - a) * x[j - 1] + a * x[j];
                y[j] = (1 - a) * y[j - 1] + a * y[j];
                w[j] = (1 - a) * w[j - 1] + a * w[j];
            }
        return w[p] != 0 ? QPointF(x[p] / w[p], y[p] / w[p]) : QPointF(x[p], y[p]);
    };
    const double tolerance = BoxDiagonal(Control) * kFlatness;
    const int depth = MaxDepth(n - p);
    bool any = false;
    for (; span < n; ++span) {
        const double t0 = Knots[span], t1 = Knots[span + 1];
        if (!(t1 > t0))
            continue;
        const QPointF first = eval(t0);
        if (!any)
            Out.push_back(first);
        const QPointF end = eval(t1);
        Flatten(Out, eval, t0, first, t1, end, tolerance, 0, depth);
        any = true;
    }
    return any;
}

void CadFitPoints(std::vector<QPointF> &Out, const std::vector<QPointF> &Fit, bool Closed)
{
    const std::size_t n = Fit.size();
    if (n < 3) {
        Out.insert(Out.end(), Fit.begin(), Fit.end());
        return;
    }
    auto at = [&](std::ptrdiff_t i) {
        if (Closed)
            return Fit[std::size_t((i + std::ptrdiff_t(n)) % std::ptrdiff_t(n))];
        return Fit[std::size_t(std::clamp<std::ptrdiff_t>(i, 0, std::ptrdiff_t(n) - 1))];
    };
    const std::size_t segments = Closed ? n : n - 1;
    const double tolerance = BoxDiagonal(Fit) * kFlatness;
    const int depth = MaxDepth(segments);
    Out.push_back(Fit[0]);
    for (std::size_t s = 0; s < segments; ++s) {
        const QPointF p0 = at(std::ptrdiff_t(s) - 1), p1 = at(std::ptrdiff_t(s)),
                      p2 = at(std::ptrdiff_t(s) + 1), p3 = at(std::ptrdiff_t(s) + 2);
        // Catmull-Rom through the fit points.
        auto curve = [&](double t) {
            const double t2 = t * t, t3 = t2 * t;
            return 0.5 * ((2 * p1) + (-p0 + p2) * t + (2 * p0 - 5 * p1 + 4 * p2 - p3) * t2 +
                          (-p0 + 3 * p1 - 3 * p2 + p3) * t3);
        };
        Flatten(Out, curve, 0, p1, 1, p2, tolerance, 0, depth);
    }
}

bool CadLineInside(QPointF A, QPointF D, const QRectF &Window, double &T0, double &T1)
{
    const double p[4] = {-D.x(), D.x(), -D.y(), D.y()};
    const double q[4] = {A.x() - Window.left(), Window.right() - A.x(), A.y() - Window.top(),
                         Window.bottom() - A.y()};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0)
            T0 = std::max(T0, t);
        else
            T1 = std::min(T1, t);
    }
    return T0 <= T1;
}

double CadCcwSweep(double A1, double A2)
{
    double s = std::fmod(A2 - A1, 360.0);
    if (s <= 0)
        s += 360;
    return s;
}

std::vector<QPointF> CadClipLoop(std::vector<QPointF> Loop, const QRectF &Window)
{
    auto side = [&](auto Inside, auto Cross) {
        std::vector<QPointF> out;
        for (std::size_t i = 0; i < Loop.size(); ++i) {
            const QPointF a = Loop[(i + Loop.size() - 1) % Loop.size()], b = Loop[i];
            if (Inside(b)) {
                if (!Inside(a))
                    out.push_back(Cross(a, b));
                out.push_back(b);
            } else if (Inside(a)) {
                out.push_back(Cross(a, b));
            }
        }
        Loop = std::move(out);
    };
    auto atX = [](double X) {
        return [X](QPointF a, QPointF b) {
            return QPointF(X, a.y() + (b.y() - a.y()) * (X - a.x()) / (b.x() - a.x()));
        };
    };
    auto atY = [](double Y) {
        return [Y](QPointF a, QPointF b) {
            return QPointF(a.x() + (b.x() - a.x()) * (Y - a.y()) / (b.y() - a.y()), Y);
        };
    };
    side([&](QPointF p) { return p.x() >= Window.left(); }, atX(Window.left()));
    side([&](QPointF p) { return p.x() <= Window.right(); }, atX(Window.right()));
    side([&](QPointF p) { return p.y() >= Window.top(); }, atY(Window.top()));
    side([&](QPointF p) { return p.y() <= Window.bottom(); }, atY(Window.bottom()));
    return Loop;
}

} // namespace tessary

/*
 * Turns HPGL/2 curves into points and keeps fill state. A Bezier curve gets a chord count from its
 * second differences, a three-point arc gets a centre and a signed sweep, and an arc gets its
 * points at a chord angle or through CadArcPoints. PatternInk reduces an RF pattern to the share
 * of its cells that hold ink, which THpglFill keeps per index until ShadePercent turns it into a
 * per cent.
 */
#include "platform/cad/cad_hpgl_curves.h"
#include "platform/cad/cad_geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tessary::hpgl {

namespace {

// No curve of a plot is drawn with more chords than this.
constexpr int kMostBezierSteps = 256;
// RF patterns are at most this many cells on a side.
constexpr double kMostPatternSide = 64;

} // namespace

void BezierPoints(std::vector<QPointF> &Out, QPointF P0, QPointF P1, QPointF P2, QPointF P3, double Tolerance)
{
    // Chords of a cubic at even steps of its parameter stand off it by at most 3/4 of its
    // largest second difference over the square of the steps.
    const QPointF d1 = P0 - 2 * P1 + P2, d2 = P1 - 2 * P2 + P3;
    const double most = std::max(std::hypot(d1.x(), d1.y()), std::hypot(d2.x(), d2.y()));
    // With most = 12 and Tolerance 1 this gives ceil(sqrt(9)) = 3 chords. The floor on Tolerance
    // keeps a zero tolerance from dividing by zero.
    double steps = std::ceil(std::sqrt(0.75 * most / std::max(Tolerance, 1e-9)));
    // A NaN or infinite count, which comes from control points that are not finite, takes the most
    // chords.
    if (!std::isfinite(steps))
        steps = kMostBezierSteps;
    // A straight curve gives 0 steps, which is raised to one chord, so only P3 is appended.
    const int n = int(std::clamp(steps, 1.0, double(kMostBezierSteps)));
    for (int i = 1; i <= n; ++i) {
        const double t = double(i) / n, s = 1 - t;
        Out.push_back(s * s * s * P0 + 3 * s * s * t * P1 + 3 * s * t * t * P2 + t * t * t * P3);
    }
}

bool ThreePointArc(QPointF Start, QPointF Mid, QPointF End, QPointF &Centre, double &SweepDeg)
{
    // When Start lies on End, the three points fix no circle, so Mid is taken as the far end of a
    // diameter; all three equal gives no circle.
    if (Start == End) {
        // The whole circle whose diameter runs from Start to Mid.
        if (Start == Mid)
            return false;
        Centre = (Start + Mid) / 2;
        SweepDeg = 360;
        return true;
    }
    const QPointF b = Mid - Start, c = End - Start;
    const double d = 2 * (b.x() * c.y() - b.y() * c.x());
    const double scale = std::max({std::fabs(b.x()), std::fabs(b.y()), std::fabs(c.x()), std::fabs(c.y())});
    // d is twice the cross product of b and c. Comparing it with the squared largest offset judges
    // collinearity the same way at any scale, and the negated test rejects NaN too.
    if (!(std::fabs(d) > 1e-12 * scale * scale))
        return false;
    const double bb = QPointF::dotProduct(b, b), cc = QPointF::dotProduct(c, c);
    Centre = Start + QPointF((c.y() * bb - b.y() * cc) / d, (b.x() * cc - c.x() * bb) / d);
    auto angle = [&](QPointF P) { return std::atan2(P.y() - Centre.y(), P.x() - Centre.x()); };
    const double turn = 2 * std::numbers::pi;
    // Counter-clockwise from Start: Mid comes before End on the arc, or after it.
    const double toEnd = std::fmod(angle(End) - angle(Start) + 2 * turn, turn);
    const double toMid = std::fmod(angle(Mid) - angle(Start) + 2 * turn, turn);
    // With Start at 0° and End at 180°, Mid at 90° gives +180°, while Mid at 270° gives 180 - 360
    // = -180°, the clockwise way.
    const double sweep = toMid <= toEnd ? toEnd : toEnd - turn;
    SweepDeg = sweep * 180 / std::numbers::pi;
    return std::isfinite(Centre.x()) && std::isfinite(Centre.y());
}

void ChordArcPoints(std::vector<QPointF> &Out, QPointF C, double Radius, double A0, double Sweep,
                    double ChordDeg)
{
    const double chord =
        std::clamp(std::fabs(ChordDeg), kLeastChordDeg, kMostChordDeg) * std::numbers::pi / 180;
    // The small subtraction keeps an exact multiple from gaining a chord through rounding: 90
    // degrees at 5 gives 18.
    const double steps = std::ceil(std::fabs(Sweep) / chord - 1e-9);
    if (!std::isfinite(steps))
        return;
    // A zero sweep still gives one chord of two equal points; n + 1 points are appended, the first
    // at A0.
    const int n = int(std::clamp(steps, 1.0, 720.0));
    for (int i = 0; i <= n; ++i) {
        const double a = A0 + Sweep * i / n;
        Out.emplace_back(C.x() + Radius * std::cos(a), C.y() + Radius * std::sin(a));
    }
}

void ArcPoints(std::vector<QPointF> &Out, QPointF C, double Radius, double A0, double Sweep,
               std::optional<double> ChordDeg)
{
    if (ChordDeg)
        ChordArcPoints(Out, C, Radius, A0, Sweep, *ChordDeg);
    else
        CadArcPoints(Out, C, Radius, Radius, 0, A0, A0 + Sweep);
}

std::optional<double> PatternInk(const std::vector<double> &V, int &Index)
{
    if (V.size() < 3 || !(V[0] >= 1 && V[0] <= 8))
        return std::nullopt;
    const double w = std::floor(V[1]), h = std::floor(V[2]);
    if (!(w >= 1 && w <= kMostPatternSide && h >= 1 && h <= kMostPatternSide))
        return std::nullopt;
    const std::size_t cells = std::size_t(w) * std::size_t(h);
    // A pattern that ends early is no pattern.
    if (V.size() < 3 + cells)
        return std::nullopt;
    // Only positive pen numbers count as ink, so a 2 by 2 pattern with one inked cell gives 0.25.
    const std::size_t inked = std::size_t(
        std::count_if(V.begin() + 3, V.begin() + 3 + std::ptrdiff_t(cells), [](double v) { return v > 0; }));
    Index = int(V[0]);
    return double(inked) / double(cells);
}

QRgb ShadedColor(QRgb Pen, double Percent)
{
    const double k = std::clamp(Percent, 0.0, 100.0) / 100;
    // Each channel moves from white toward the pen's by k: a black channel at 50 % gives 127.5,
    // rounded to 128. The result is opaque.
    auto mix = [&](int C) { return int(std::nearbyint(255 - (255 - C) * k)); };
    return qRgb(mix(qRed(Pen)), mix(qGreen(Pen)), mix(qBlue(Pen)));
}

void THpglFill::Defaults()
{
    const std::array<std::optional<double>, 8> patterns = Patterns;
    *this = THpglFill{};
    Patterns = patterns;
}

void THpglFill::Select(const std::vector<double> &V)
{
    Type = V.empty() ? 1 : int(std::clamp(V[0], 0.0, 100.0));
    const bool hatched = Type == 3 || Type == 4;
    Spacing = V.size() > 1 && hatched ? std::fabs(V[1]) : 0;
    Angle = V.size() > 2 && hatched ? V[2] : 0;
    if (Type == 10 && V.size() > 1)
        Shade = std::clamp(V[1], 0.0, 100.0);
    if (Type == 11 && V.size() > 1)
        Pattern = int(std::clamp(V[1], 1.0, 8.0));
}

void THpglFill::Define(const std::vector<double> &V)
{
    int index = 0;
    const std::optional<double> ink = PatternInk(V, index);
    // An empty RF clears every pattern; a malformed one changes none.
    if (V.empty())
        Patterns.fill(std::nullopt);
    else if (ink)
        Patterns[std::size_t(index - 1)] = ink;
}

std::optional<double> THpglFill::ShadePercent() const
{
    if (Type == 10)
        return Shade;
    // An index that was never defined gives no per cent; a share of 0.25 gives 25.
    const std::optional<double> ink = Type == 11 ? Patterns[std::size_t(Pattern - 1)] : std::nullopt;
    return ink ? std::optional<double>(*ink * 100) : std::nullopt;
}

} // namespace tessary::hpgl

// DXF hatches: their boundary loops (polylines, or edges of lines, arcs, elliptic arcs and
// splines), filled when solid, and otherwise drawn with the lines of the pattern the entity
// carries, cut to the boundary.
#include "platform/cad/cad_dxf_reader.h"
#include "platform/cad/cad_geometry.h"

#include <algorithm>
#include <cmath>

namespace tessary::dxf {

namespace {

// The codes each kind of hatch boundary edge is made of (1 line, 2 arc, 3 elliptic arc, 4 spline).
bool EdgeCode(int Type, int Code)
{
    // Types 1 to 3 each accept their own codes. Any other type takes the spline set, where 94 is
    // the degree, 95 and 96 are counts, 40 are knots, 42 are weights, 10/20 are control points and
    // 11/21 are fit points.
    switch (Type) {
    case 1:
        return Code == 10 || Code == 20 || Code == 11 || Code == 21;
    case 2:
        return Code == 10 || Code == 20 || Code == 40 || Code == 50 || Code == 51 || Code == 73;
    case 3:
        return Code == 10 || Code == 20 || Code == 11 || Code == 21 || Code == 40 || Code == 50 ||
               Code == 51 || Code == 73;
    default:
        return Code == 94 || Code == 73 || Code == 74 || Code == 95 || Code == 96 || Code == 40 ||
               Code == 10 || Code == 20 || Code == 42 || (Code >= 11 && Code <= 13) ||
               (Code >= 21 && Code <= 23);
    }
}

} // namespace

void Reader::GradientColor(std::span<const Pair> E, TCadStyle &S) const
{
    // A gradient (code 450 = 1) is shown in its first colour: the true colour (421) or the
    // colour number (63) before the second colour begins (463).
    const auto at = std::find_if(E.begin(), E.end(), [&](const Pair &p) { return p.Code == 450; });
    // Only a gradient flag of exactly 1 changes the style. Otherwise S keeps whatever colour it
    // came with.
    if (at == E.end() || Integer(*at) != 1)
        return;
    int colours = 0;
    // The scan starts at the 450 pair and stops at the second 463, so only values of the first
    // colour are read.
    for (auto p = at; p != E.end() && colours < 2; ++p) {
        if (p->Code == 463)
            ++colours;
        else if (p->Code == 421) {
            // Only the low 24 bits are kept as RGB, and the alpha is forced opaque.
            S.TrueColor = 0xFF000000u | QRgb(Integer(*p) & 0xFFFFFF);
            return;
        } else if (p->Code == 63 && Integer(*p) >= 1 && Integer(*p) <= 255) {
            S.Color = int(Integer(*p));
            S.TrueColor = 0;
        }
    }
}

void Reader::Hatch(std::span<const Pair> E, const TCadStyle &S, bool Mirrored)
{
    TCadPath path;
    path.Style = S;
    path.Closed = true;
    // k is one cursor shared by every stage below (flags, loops, edges, pattern), so each stage
    // resumes where the previous one stopped. Codes 70 that come after 91 are never read as the
    // fill flag.
    std::size_t k = 0, loops = 0;
    for (; k < E.size(); ++k) {
        if (E[k].Code == 70)
            path.Filled = Integer(E[k]) & 1;
        if (E[k].Code == 91) {
            loops = Announced(E[k], E.subspan(k + 1), 2, "hatch boundary loops");
            ++k;
            break;
        }
    }
    // seek stops on the matching pair without passing it and returns false once E is exhausted,
    // which ends the calling loop.
    auto seek = [&](int Code) {
        while (k < E.size() && E[k].Code != Code)
            ++k;
        return k < E.size();
    };
    // Each boundary loop begins at a 92 flag pair, and bit 2 of that flag marks a polyline loop
    // rather than an edge list.
    for (std::size_t l = 0; l < loops && seek(92); ++l) {
        const bool polyline = Integer(E[k++]) & 2;
        // start records where this loop's points begin, so a break can separate it from the
        // previous loop.
        const std::size_t start = path.Points.size();
        if (!seek(93))
            break;
        const std::size_t n =
            Announced(E[k], E.subspan(k + 1), 2, polyline ? "boundary vertices" : "boundary edges");
        ++k;
        if (polyline) {
            std::vector<QPointF> v;
            std::vector<double> b;
            // Vertices are read as runs of 10/20/42. Any other code, or a 10 beyond the announced
            // count n, ends the list. Each bulge defaults to 0.
            for (; k < E.size(); ++k) {
                const int c = E[k].Code;
                if (c == 10 && v.size() < n)
                    v.emplace_back(Real(E[k]), 0), b.push_back(0);
                else if (c == 20 && !v.empty())
                    v.back().setY(Real(E[k]));
                else if (c == 42 && !b.empty())
                    b.back() = Real(E[k]);
                else
                    break;
            }
            // Each vertex is followed by the bulge points towards the next vertex, wrapping from
            // the last vertex back to the first so the loop closes.
            for (std::size_t i = 0; i < v.size(); ++i) {
                path.Points.push_back(v[i]);
                CadBulgePoints(path.Points, v[i], v[(i + 1) % v.size()], b[i]);
            }
        } else {
            for (std::size_t e = 0; e < n && seek(72); ++e) {
                const int type = int(Integer(E[k++]));
                // The last slot defaults to 1 so that an arc or ellipse without code 73 runs
                // counterclockwise. For a spline it holds the degree from code 94 instead.
                double f[8] = {0, 0, 0, 0, 0, 0, 0, 1}; // x, y, x2/r, y2, ratio, start, end, ccw
                std::vector<double> knots, weights;
                std::vector<QPointF> control, fit;
                // An edge ends at the first code its type does not accept, which is normally the
                // next edge's 72.
                for (; k < E.size() && EdgeCode(type, E[k].Code); ++k) {
                    const Pair &p = E[k];
                    const double v = Real(p);
                    if (type == 4) {
                        if (p.Code == 95)
                            knots.reserve(Announced(p, E.subspan(k + 1), 1, "spline knots"));
                        else if (p.Code == 96)
                            control.reserve(Announced(p, E.subspan(k + 1), 2, "spline control points"));
                        else if (p.Code == 94)
                            f[7] = v;
                        else if (p.Code == 40)
                            knots.push_back(v);
                        else if (p.Code == 42)
                            weights.push_back(v);
                        else if (p.Code == 10)
                            control.emplace_back(v, 0);
                        else if (p.Code == 20 && !control.empty())
                            control.back().setY(v);
                        else if (p.Code == 11)
                            fit.emplace_back(v, 0);
                        else if (p.Code == 21 && !fit.empty())
                            fit.back().setY(v);
                        // Fit data: its count comes under code 97, which also counts a loop's sources.
                        if (k + 2 < E.size() && E[k + 1].Code == 97 && E[k + 2].Code == 11) {
                            // The cursor moves onto the 97 pair so the loop's ++k passes it. The
                            // 11 after it is then read as the first fit point.
                            ++k;
                            fit.reserve(Announced(E[k], E.subspan(k + 1), 2, "spline fit points"));
                        }
                        continue;
                    }
                    switch (p.Code) {
                    case 10:
                        f[0] = v;
                        break;
                    case 20:
                        f[1] = v;
                        break;
                    case 11:
                    case 40:
                        // Code 11 is the line's end x or the ellipse's major-axis x. Code 40 is
                        // the arc's radius, or the ellipse's minor-to-major ratio.
                        f[p.Code == 11 ? 2 : (type == 2 ? 2 : 4)] = v;
                        break;
                    case 21:
                        f[3] = v;
                        break;
                    case 50:
                        f[5] = v;
                        break;
                    case 51:
                        f[6] = v;
                        break;
                    case 73:
                        f[7] = v;
                        break;
                    default:
                        break;
                    }
                }
                // An edge with any non-finite value adds no points, but the loop carries on with
                // the next edge.
                if (!Finite({f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7]}))
                    continue;
                const QPointF c(f[0], f[1]);
                if (type == 1) {
                    path.Points.push_back(c);
                    path.Points.emplace_back(f[2], f[3]);
                } else if (type == 2 || type == 3) {
                    // The ellipse's major axis is the vector (f[2], f[3]). For (3, 4) with ratio
                    // 0.5, rx is 5, ry is 2.5 and rot is atan2(4, 3), about 53.13 degrees.
                    const double rx = type == 2 ? f[2] : std::hypot(f[2], f[3]);
                    const double ry = type == 2 ? f[2] : rx * f[4];
                    const double rot = type == 2 ? 0 : std::atan2(f[3], f[2]);
                    // A clockwise edge keeps its angles in the mirrored sense.
                    const double sweep = CadCcwSweep(f[5], f[6]);
                    // For a clockwise edge the start angle is negated and the sweep runs
                    // negatively. A start of 30 becomes -30, and the arc ends at -30 minus the
                    // sweep CadCcwSweep gives.
                    const double a1 = f[7] != 0 ? f[5] : -f[5];
                    CadArcPoints(path.Points, c, rx, ry, rot, a1 * kCadDeg,
                                 (a1 + (f[7] != 0 ? sweep : -sweep)) * kCadDeg);
                } else if (!CadSplinePoints(path.Points, int(f[7]), knots, control, weights)) {
                    if (fit.size() >= 2)
                        CadFitPoints(path.Points, fit, false);
                    else
                        path.Points.insert(path.Points.end(), control.begin(), control.end());
                }
            }
        }
        // The first loop needs no break, and a loop that added no points records none.
        if (start > 0 && path.Points.size() > start)
            path.Breaks.push_back(std::uint32_t(start));
    }
    // A single non-finite point discards the whole hatch, so nothing is added.
    for (const QPointF &q : path.Points)
        if (!Finite({q.x(), q.y()}))
            return;
    GradientColor(E, path.Style);
    // A pattern is drawn only for an unfilled hatch that still has a 78 pair after the cursor.
    if (!path.Filled && seek(78)) {
        // The pattern's lines as the entity carries them, already turned and scaled.
        std::vector<TCadHatchLine> lines(Announced(E[k], E.subspan(k + 1), 5, "hatch pattern lines"));
        ++k;
        for (TCadHatchLine &line : lines) {
            if (!seek(53))
                break;
            line.AngleDeg = Real(E[k++]);
            // Codes 43 and 44 are the base x and y, and 45 and 46 are the offset x and y. An odd
            // code sets x.
            for (; k < E.size() && E[k].Code >= 43 && E[k].Code <= 46; ++k) {
                const double v = Real(E[k]);
                QPointF &at = E[k].Code < 45 ? line.Base : line.Offset;
                E[k].Code % 2 ? at.setX(v) : at.setY(v);
            }
            if (k < E.size() && E[k].Code == 79) {
                line.Dashes.reserve(Announced(E[k], E.subspan(k + 1), 1, "pattern dashes"));
                for (++k; k < E.size() && E[k].Code == 49; ++k)
                    line.Dashes.push_back(Real(E[k]));
            }
        }
        TCadPath pattern;
        pattern.Style = S;
        // When the lines are cut successfully, only the pattern is added and the outline is
        // dropped. An empty result adds nothing at all. Otherwise the hatch falls through to draw
        // its boundary.
        if (!lines.empty() && CadHatchLines(path, lines, pattern, fPatternBudget)) {
            if (!pattern.Points.empty())
                AddPath(std::move(pattern), Mirrored);
            return;
        }
    }
    AddPath(std::move(path), Mirrored);
}

} // namespace tessary::dxf

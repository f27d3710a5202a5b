// DXF entities with more to them: texts, block references and dimensions, leaders,
// splines and hatches.
#include "platform/cad_dxf_reader.h"
#include "platform/cad_geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tessary::dxf {

namespace {

// Multiplying by kDeg turns degrees into radians; dividing turns radians back into degrees.
constexpr double kDeg = std::numbers::pi / 180;
constexpr int kMaxArray = 32767; // the file format's own limit for array rows and columns

// %%d, %%c, %%p and friends of single-line texts, and \U+XXXX characters.
QString TextCodes(const QString &S)
{
    QString out;
    out.reserve(S.size());
    for (qsizetype i = 0; i < S.size(); ++i) {
        // "%%" with a character after it: d, c and p become °, ⌀ and ±, a third % gives one %, u,
        // o and k vanish, and any other character is kept without the %%. The letter is lowered
        // first, so %%D works too, and a "%%" in the last two places is copied as is.
        if (S[i] == '%' && i + 2 < S.size() && S[i + 1] == '%') {
            const QChar c = S[i + 2].toLower();
            i += 2;
            if (c == 'd')
                out += QChar(0xB0);
            else if (c == 'c')
                out += QChar(0x2300);
            else if (c == 'p')
                out += QChar(0xB1);
            else if (c == '%')
                out += '%';
            else if (c != 'u' && c != 'o' && c != 'k')
                out += c;
            continue;
        }
        // Four hex digits must follow: "\U+0041" becomes "A" and all seven characters are skipped.
        // When the digits don't parse, the backslash is copied as text.
        if (S[i] == '\\' && i + 6 < S.size() && S[i + 1].toUpper() == 'U' && S[i + 2] == '+') {
            bool ok = false;
            const uint code = S.mid(i + 3, 4).toUInt(&ok, 16);
            if (ok) {
                out += QChar(char16_t(code));
                i += 6;
                continue;
            }
        }
        out += S[i];
    }
    return out;
}

// The words of a multi-line text without its formatting codes; \P breaks the line.
QString MTextPlain(const QString &S)
{
    QString out;
    out.reserve(S.size());
    for (qsizetype i = 0; i < S.size(); ++i) {
        const QChar c = S[i];
        // Braces only group formatting and are dropped; literal braces arrive escaped and are
        // handled below.
        if (c == '{' || c == '}')
            continue;
        // A backslash as the last character is kept.
        if (c != '\\' || i + 1 >= S.size()) {
            out += c;
            continue;
        }
        const QChar k = S[++i];
        switch (k.unicode()) {
        case 'P':
            out += '\n';
            break;
        case '~':
            out += ' ';
            break;
        case '\\':
        case '{':
        case '}':
            out += k;
            break;
        case 'S': { // stacked fraction up to ';': a^b, a/b, a#b shown as a/b
            // i is left on the ';' so the loop resumes past it, and with no ';' the rest of the
            // text is consumed: "\S1#2;" gives "1/2".
            const qsizetype end = S.indexOf(';', i + 1);
            QString frac = S.mid(i + 1, end < 0 ? -1 : end - i - 1);
            frac.replace('^', '/').replace('#', '/');
            out += frac;
            i = end < 0 ? S.size() : end;
            break;
        }
        // These switches take no value and leave nothing in the text.
        case 'L':
        case 'l':
        case 'O':
        case 'o':
        case 'K':
        case 'k':
        case 'N':
            break;
        case 'U':
            // Here i is on the 'U', and on success it moves to the last hex digit. On failure only
            // the backslash and U are dropped, and the "+..." remains as text.
            if (i + 5 < S.size() && S[i + 1] == '+') {
                bool ok = false;
                const uint code = S.mid(i + 2, 4).toUInt(&ok, 16);
                if (ok) {
                    out += QChar(char16_t(code));
                    i += 5;
                }
            }
            break;
        default: { // \f...; \H...; \C...; \A...; and the others carry a value up to ';'
            const qsizetype end = S.indexOf(';', i + 1);
            i = end < 0 ? S.size() : end;
            break;
        }
        }
    }
    // The plain result still goes through TextCodes, so %% codes inside a multi-line text are
    // decoded as well.
    return TextCodes(out);
}

} // namespace

void Reader::Text(std::span<const Pair> E, const TCadStyle &S, bool Attribute, bool Mirrored)
{
    TCadText t;
    t.Style = S;
    // x2 starts as NaN, so hasSecond below can tell whether a second alignment point (code 11) was
    // given.
    double x1 = 0, y1 = 0, x2 = NAN, y2 = 0, hj = 0, vj = 0, flags = 0;
    Reals(E, {{10, &x1},
              {20, &y1},
              {11, &x2},
              {21, &y2},
              {40, &t.Height},
              {50, &t.AngleDeg},
              {41, &t.WidthFactor},
              {72, &hj},
              {Attribute ? 74 : 73, &vj},
              {70, &flags}});
    for (const Pair &p : E)
        if (p.Code == 1)
            t.Text = TextCodes(String(p));
    if (Attribute && std::isfinite(flags) && (static_cast<long long>(flags) & 1))
        return; // an invisible attribute
    // A NaN becomes 0 and out-of-range codes are clamped, so a horizontal code of 7 becomes 5.
    const int h = std::isfinite(hj) ? int(std::clamp(hj, 0.0, 5.0)) : 0;
    const int v = std::isfinite(vj) ? int(std::clamp(vj, 0.0, 3.0)) : 0;
    const QPointF first(x1, y1), second(x2, y2);
    const bool hasSecond = !std::isnan(x2);
    // Aligned and fitted texts (3, 5) start at their first point; "middle" (4) is centred both ways.
    t.HAlign = h == 1 || h == 4 ? 1 : h == 2 ? 2 : 0;
    t.VAlign = h == 4 ? 2 : v;
    // Left-baseline texts (h 0, 3 or 5 with v 0) sit at the first point; every other alignment
    // uses the second point when there is one. For example, h = 1 with v = 0 gives HAlign 1,
    // VAlign 0 and the second point.
    t.Pos = (h == 0 || h == 3 || h == 5) && v == 0 ? first : hasSecond ? second : first;
    if (t.WidthFactor <= 0)
        t.WidthFactor = 1;
    if (t.Text.isEmpty() || t.Height <= 0 ||
        !Finite({t.Pos.x(), t.Pos.y(), t.Height, t.AngleDeg, t.WidthFactor}))
        return;
    // Reflects across the Y axis: X is negated and an angle a becomes 180 − a, so 30° becomes
    // 150°.
    if (Mirrored) {
        t.Pos.setX(-t.Pos.x());
        t.AngleDeg = 180 - t.AngleDeg;
    }
    Holder(fPaper).Texts.push_back(std::move(t));
}

void Reader::MText(std::span<const Pair> E, const TCadStyle &S)
{
    TCadText t;
    t.Style = S;
    QString raw, tail;
    // attach starts at 1, which gives HAlign 0 and VAlign 3.
    double dx = 0, dy = 0, x = 0, y = 0, attach = 1;
    Reals(E, {{10, &x}, {20, &y}, {40, &t.Height}, {50, &t.AngleDeg}, {11, &dx}, {21, &dy}, {71, &attach}});
    t.Pos = QPointF(x, y);
    // Code 3 pairs are chunks joined in file order, and the code 1 value goes after them; a later
    // code 1 replaces an earlier one.
    for (const Pair &p : E) {
        if (p.Code == 3)
            raw += String(p);
        else if (p.Code == 1)
            tail = String(p);
    }
    // A direction vector overrides the code 50 angle: (0, 1) gives 90°.
    if (Finite({dx, dy}) && (dx != 0 || dy != 0))
        t.AngleDeg = std::atan2(dy, dx) / kDeg;
    t.Text = MTextPlain(raw + tail);
    const int a = std::isfinite(attach) ? int(std::clamp(attach, 1.0, 9.0)) : 1;
    // Attachment points 1–9 run in rows of three: 1 gives HAlign 0 and VAlign 3, 5 gives 1 and 2,
    // and 9 gives 2 and 1.
    t.HAlign = (a - 1) % 3;
    t.VAlign = 3 - (a - 1) / 3; // top, middle, bottom rows
    // A text of only blanks or line breaks is dropped.
    if (t.Text.trimmed().isEmpty() || t.Height <= 0 || !Finite({t.Pos.x(), t.Pos.y(), t.Height, t.AngleDeg}))
        return;
    Holder(fPaper).Texts.push_back(std::move(t));
}

void Reader::Insert(std::span<const Pair> E, const TCadStyle &S, bool Dimension, bool Mirrored)
{
    TCadInsert i;
    i.Style = S;
    QString name;
    double x = 0, y = 0;
    for (const Pair &p : E) {
        if (p.Code == 2)
            name = String(p);
        // A dimension's block is drawn where it was made; only references are placed and arrayed.
        if (Dimension || (p.Code != 70 && p.Code != 71))
            continue;
        // A column (70) or row (71) count above 32767 stops the whole read with a Refused
        // exception naming the current line. A count below 1 becomes 1.
        const long long n = Integer(p);
        if (n > kMaxArray)
            throw Refused("The drawing cannot be previewed: a block reference announces an array of " +
                          std::to_string(n) + (p.Code == 70 ? " columns" : " rows") + " (near line " +
                          std::to_string(fLine) + ").");
        (p.Code == 70 ? i.Columns : i.Rows) = int(std::max(1LL, n));
    }
    // A dimension's block keeps the position, scale, angle and spacing that i starts with, since
    // its geometry is already in place.
    if (!Dimension) {
        Reals(E, {{10, &x},
                  {20, &y},
                  {41, &i.Sx},
                  {42, &i.Sy},
                  {50, &i.AngleDeg},
                  {44, &i.ColumnSpacing},
                  {45, &i.RowSpacing}});
        i.Pos = QPointF(x, y);
    }
    if (name.isEmpty() ||
        !Finite({i.Pos.x(), i.Pos.y(), i.Sx, i.Sy, i.AngleDeg, i.ColumnSpacing, i.RowSpacing}))
        return;
    if (i.Sx == 0)
        i.Sx = 1;
    if (i.Sy == 0)
        i.Sy = 1;
    // Reflects across the Y axis: the X position, the angle and the X scale change sign.
    if (Mirrored) {
        i.Pos.setX(-i.Pos.x());
        i.AngleDeg = -i.AngleDeg;
        i.Sx = -i.Sx;
    }
    i.Block = BlockIndex(name);
    Holder(fPaper).Inserts.push_back(i);
}

void Reader::Leader(std::span<const Pair> E, const TCadStyle &S)
{
    TCadPath path;
    path.Style = S;
    for (std::size_t k = 0; k < E.size(); ++k) {
        const Pair &p = E[k];
        // The announced count only reserves room; the points kept are the 10/20 pairs actually
        // present, and a 20 before any 10 is ignored.
        if (p.Code == 76)
            path.Points.reserve(Announced(p, E.subspan(k + 1), 2, "leader vertices"));
        else if (p.Code == 10)
            path.Points.emplace_back(Real(p), 0);
        else if (p.Code == 20 && !path.Points.empty())
            path.Points.back().setY(Real(p));
    }
    // One non-finite vertex drops the whole leader.
    for (const QPointF &q : path.Points)
        if (!Finite({q.x(), q.y()}))
            return;
    AddPath(std::move(path), false);
}

void Reader::Spline(std::span<const Pair> E, const TCadStyle &S)
{
    std::vector<double> knots, weights;
    std::vector<QPointF> control, fit;
    // Degree defaults to 3 and is clamped to 0–100.
    int degree = 3;
    long long flags = 0;
    for (std::size_t k = 0; k < E.size(); ++k) {
        const Pair &p = E[k];
        switch (p.Code) {
        case 70:
            flags = Integer(p);
            break;
        case 71:
            degree = int(std::clamp<long long>(Integer(p), 0, 100));
            break;
        case 72:
            knots.reserve(Announced(p, E.subspan(k + 1), 1, "spline knots"));
            break;
        case 73:
            control.reserve(Announced(p, E.subspan(k + 1), 2, "spline control points"));
            break;
        case 74:
            fit.reserve(Announced(p, E.subspan(k + 1), 2, "spline fit points"));
            break;
        case 40:
            knots.push_back(Real(p));
            break;
        case 41:
            weights.push_back(Real(p));
            break;
        case 10:
            control.emplace_back(Real(p), 0);
            break;
        case 20:
            if (!control.empty())
                control.back().setY(Real(p));
            break;
        case 11:
            fit.emplace_back(Real(p), 0);
            break;
        case 21:
            if (!fit.empty())
                fit.back().setY(Real(p));
            break;
        default:
            break;
        }
    }
    // Only control and fit points are checked here; knots and weights go to CadSplinePoints as
    // read.
    for (const std::vector<QPointF> *v : {&control, &fit})
        for (const QPointF &q : *v)
            if (!Finite({q.x(), q.y()}))
                return;
    TCadPath path;
    path.Style = S;
    // When CadSplinePoints gives no curve, two or more fit points are used instead, with bit 1 of
    // code 70 passed on; failing that, the control polygon itself is drawn.
    if (!CadSplinePoints(path.Points, degree, knots, control, weights)) {
        path.Points.clear();
        if (fit.size() >= 2)
            CadFitPoints(path.Points, fit, flags & 1);
        else
            path.Points = control;
    }
    AddPath(std::move(path), false);
}

namespace {

// The codes each kind of hatch boundary edge is made of (1 line, 2 arc, 3 elliptic arc, 4 spline).
bool EdgeCode(int Type, int Code)
{
    // Hatch reads an edge's pairs while this returns true, so the first code outside a type's set
    // ends that edge. Every type other than 1–3 is read as a spline.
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

void Reader::Hatch(std::span<const Pair> E, const TCadStyle &S, bool Mirrored)
{
    TCadPath path;
    path.Style = S;
    path.Closed = true;
    std::size_t k = 0, loops = 0;
    // Code 70 bit 1 sets Filled. The scan stops just past code 91, the loop count, so a code 70
    // after it is not seen.
    for (; k < E.size(); ++k) {
        if (E[k].Code == 70)
            path.Filled = Integer(E[k]) & 1;
        if (E[k].Code == 91) {
            loops = Announced(E[k], E.subspan(k + 1), 2, "hatch boundary loops");
            ++k;
            break;
        }
    }
    // seek moves the shared index k forward to the next pair with Code and reports whether one was
    // found; k never moves back, so loops and edges are read strictly in order.
    auto seek = [&](int Code) {
        while (k < E.size() && E[k].Code != Code)
            ++k;
        return k < E.size();
    };
    // Each loop starts at code 92, where bit 2 of the flags marks a polyline boundary; without it
    // the loop is a list of edges.
    for (std::size_t l = 0; l < loops && seek(92); ++l) {
        const bool polyline = Integer(E[k++]) & 2;
        // All loops go into one path; start marks where this loop's points begin, for Breaks
        // below.
        const std::size_t start = path.Points.size();
        if (!seek(93))
            break;
        const std::size_t n =
            Announced(E[k], E.subspan(k + 1), 2, polyline ? "boundary vertices" : "boundary edges");
        ++k;
        if (polyline) {
            std::vector<QPointF> v;
            std::vector<double> b;
            // 10 adds a vertex with bulge 0, 20 sets its y and 42 its bulge; any other code, or a
            // 10 beyond n vertices, ends the list.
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
            // Each vertex is followed by the bulge arc to the next, and (i + 1) % size closes the
            // loop: three vertices give 0→1, 1→2 and 2→0.
            for (std::size_t i = 0; i < v.size(); ++i) {
                path.Points.push_back(v[i]);
                CadBulgePoints(path.Points, v[i], v[(i + 1) % v.size()], b[i]);
            }
        } else {
            // Each edge starts at its code 72 type, and at most n edges are read.
            for (std::size_t e = 0; e < n && seek(72); ++e) {
                const int type = int(Integer(E[k++]));
                double f[8] = {0, 0, 0, 0, 0, 0, 0, 1}; // x, y, x2/r, y2, ratio, start, end, ccw
                std::vector<double> knots, weights;
                std::vector<QPointF> control, fit;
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
                            // A 97 is outside the spline edge's codes and would end the edge, so
                            // when an 11 follows, it is stepped over and its count reserves room
                            // for fit points; the loop's ++k then lands on the 11.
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
                        // Code 11 is a line's second point or an ellipse's major axis end. Code 40
                        // is an arc's radius (f[2]) or an ellipse's ratio (f[4]).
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
                // An edge with a non-finite value is skipped, and the loop's other edges stay.
                if (!Finite({f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7]}))
                    continue;
                const QPointF c(f[0], f[1]);
                if (type == 1) {
                    // Both ends of a line edge are added, so a point shared with the next edge
                    // appears twice.
                    path.Points.push_back(c);
                    path.Points.emplace_back(f[2], f[3]);
                } else if (type == 2 || type == 3) {
                    // An ellipse takes its radii from the major axis vector and the ratio, and its
                    // rotation from that vector's angle; an arc is a circle with no rotation.
                    const double rx = type == 2 ? f[2] : std::hypot(f[2], f[3]);
                    const double ry = type == 2 ? f[2] : rx * f[4];
                    const double rot = type == 2 ? 0 : std::atan2(f[3], f[2]);
                    // A clockwise edge keeps its angles in the mirrored sense.
                    const double sweep = CadCcwSweep(f[5], f[6]);
                    // With a ccw flag of 0 the start is negated and the sweep runs backward, so a
                    // start of 30° becomes -30°.
                    const double a1 = f[7] != 0 ? f[5] : -f[5];
                    CadArcPoints(path.Points, c, rx, ry, rot, a1 * kDeg,
                                 (a1 + (f[7] != 0 ? sweep : -sweep)) * kDeg);
                } else if (!CadSplinePoints(path.Points, int(f[7]), knots, control, weights)) {
                    if (fit.size() >= 2)
                        CadFitPoints(path.Points, fit, false);
                    else
                        path.Points.insert(path.Points.end(), control.begin(), control.end());
                }
            }
        }
        // A break is recorded for each later loop that added points; the first loop starts at 0
        // and needs none.
        if (start > 0 && path.Points.size() > start)
            path.Breaks.push_back(std::uint32_t(start));
    }
    // One non-finite point drops the whole hatch.
    for (const QPointF &q : path.Points)
        if (!Finite({q.x(), q.y()}))
            return;
    AddPath(std::move(path), Mirrored);
}

} // namespace tessary::dxf

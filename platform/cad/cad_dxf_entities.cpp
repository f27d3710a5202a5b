// DXF entities with more to them: texts, block references, dimensions and tables, leaders,
// splines, faces with hidden edges and lines without end (XLINE, RAY).
#include "platform/cad/cad_dxf_reader.h"
#include "platform/cad/cad_geometry.h"

#include <algorithm>
#include <cmath>

namespace tessary::dxf {

namespace {

constexpr int kMaxArray = 32767; // the file format's own limit for array rows and columns

// %%d, %%c, %%p and friends of single-line texts, and \U+XXXX characters.
QString TextCodes(const QString &S)
{
    QString out;
    out.reserve(S.size());
    for (qsizetype i = 0; i < S.size(); ++i) {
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
        if (c == '{' || c == '}')
            continue;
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
            const qsizetype end = S.indexOf(';', i + 1);
            QString frac = S.mid(i + 1, end < 0 ? -1 : end - i - 1);
            frac.replace('^', '/').replace('#', '/');
            out += frac;
            i = end < 0 ? S.size() : end;
            break;
        }
        case 'L':
        case 'l':
        case 'O':
        case 'o':
        case 'K':
        case 'k':
        case 'N':
            break;
        case 'U':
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
    return TextCodes(out);
}

} // namespace

void Reader::Text(std::span<const Pair> E, const TCadStyle &S, bool Attribute, bool Mirrored)
{
    TCadText t;
    t.Style = S;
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
    const int h = std::isfinite(hj) ? int(std::clamp(hj, 0.0, 5.0)) : 0;
    const int v = std::isfinite(vj) ? int(std::clamp(vj, 0.0, 3.0)) : 0;
    const QPointF first(x1, y1), second(x2, y2);
    const bool hasSecond = !std::isnan(x2);
    // "Middle" (4) is centred both ways.
    t.HAlign = h == 1 || h == 4 ? 1 : h == 2 ? 2 : 0;
    t.VAlign = h == 4 ? 2 : v;
    t.Pos = (h == 0 || h == 3 || h == 5) && v == 0 ? first : hasSecond ? second : first;
    if (!(t.WidthFactor > 0))
        t.WidthFactor = 1;
    if (t.Text.isEmpty() || !(t.Height > 0) ||
        !Finite({x1, y1, t.Pos.x(), t.Pos.y(), t.Height, t.AngleDeg, t.WidthFactor}))
        return;
    const QPointF span = second - first;
    if ((h == 3 || h == 5) && hasSecond && Finite({span.x(), span.y()}) && (span.x() != 0 || span.y() != 0)) {
        // Aligned (3) and fitted (5) texts run from their first point to their second: an
        // aligned text keeps its proportions, a fitted one its height.
        const double natural = CadTextAdvance(t.Text) * t.Height * t.WidthFactor;
        const double stretch = std::hypot(span.x(), span.y()) / natural;
        if (natural > 0 && std::isfinite(stretch)) {
            (h == 3 ? t.Height : t.WidthFactor) *= stretch;
            t.AngleDeg = std::atan2(span.y(), span.x()) / kCadDeg;
            t.Pos = first;
            t.VAlign = 0;
        }
        if (!Finite({t.Height, t.WidthFactor}) || !(t.Height > 0))
            return;
    }
    if (Mirrored) {
        // Its plane seen from below: the text reads backwards, as the plane's other entities
        // are mirrored.
        t.Pos.setX(-t.Pos.x());
        t.AngleDeg = -t.AngleDeg;
        t.Mirrored = true;
    }
    Holder(fPaper).Texts.push_back(std::move(t));
}

void Reader::MText(std::span<const Pair> E, const TCadStyle &S)
{
    TCadText t;
    t.Style = S;
    QString raw, tail;
    double dx = 0, dy = 0, x = 0, y = 0, attach = 1, width = 0;
    Reals(E, {{10, &x},
              {20, &y},
              {40, &t.Height},
              {41, &width},
              {50, &t.AngleDeg},
              {11, &dx},
              {21, &dy},
              {71, &attach}});
    t.Pos = QPointF(x, y);
    for (const Pair &p : E) {
        if (p.Code == 3)
            raw += String(p);
        else if (p.Code == 1)
            tail = String(p);
    }
    if (Finite({dx, dy}) && (dx != 0 || dy != 0))
        t.AngleDeg = std::atan2(dy, dx) / kCadDeg;
    t.Text = MTextPlain(raw + tail);
    const int a = std::isfinite(attach) ? int(std::clamp(attach, 1.0, 9.0)) : 1;
    t.HAlign = (a - 1) % 3;
    t.VAlign = 3 - (a - 1) / 3; // top, middle, bottom rows
    if (t.Text.trimmed().isEmpty() || !(t.Height > 0) ||
        !Finite({t.Pos.x(), t.Pos.y(), t.Height, t.AngleDeg}))
        return;
    // The reference rectangle's width is where the words wrap.
    if (Finite({width}) && width > 0)
        t.Text = CadWrapText(t.Text, width / t.Height);
    Holder(fPaper).Texts.push_back(std::move(t));
}

void Reader::Insert(std::span<const Pair> E, const TCadStyle &S, Reference Kind, bool Mirrored)
{
    TCadInsert i;
    i.Style = S;
    QString name;
    // A table's own data follow its reference part and reuse its codes: the first of each
    // counts. A dimension's block is drawn where it was made.
    bool haveName = false, haveX = false, haveY = false;
    double x = 0, y = 0;
    for (const Pair &p : E) {
        if (p.Code == 2 && (Kind != Reference::Table || !haveName))
            name = String(p), haveName = true;
        else if (p.Code == 10 && Kind == Reference::Table && !haveX)
            x = Real(p), haveX = true;
        else if (p.Code == 20 && Kind == Reference::Table && !haveY)
            y = Real(p), haveY = true;
        if (Kind != Reference::Insert || (p.Code != 70 && p.Code != 71))
            continue;
        const long long n = Integer(p);
        if (n > kMaxArray)
            throw Refused("The drawing cannot be previewed: a block reference announces an array of " +
                          std::to_string(n) + (p.Code == 70 ? " columns" : " rows") + " (near line " +
                          std::to_string(fLine) + ").");
        (p.Code == 70 ? i.Columns : i.Rows) = int(std::max(1LL, n));
    }
    if (Kind == Reference::Insert)
        Reals(E, {{10, &x},
                  {20, &y},
                  {41, &i.Sx},
                  {42, &i.Sy},
                  {50, &i.AngleDeg},
                  {44, &i.ColumnSpacing},
                  {45, &i.RowSpacing}});
    i.Pos = QPointF(x, y);
    if (name.isEmpty() ||
        !Finite({i.Pos.x(), i.Pos.y(), i.Sx, i.Sy, i.AngleDeg, i.ColumnSpacing, i.RowSpacing}))
        return;
    if (i.Sx == 0)
        i.Sx = 1;
    if (i.Sy == 0)
        i.Sy = 1;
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
    bool arrow = true; // a leader without its flag (71) has its arrowhead
    double size = fArrowSize;
    for (std::size_t k = 0; k < E.size(); ++k) {
        const Pair &p = E[k];
        if (p.Code == 76)
            path.Points.reserve(Announced(p, E.subspan(k + 1), 2, "leader vertices"));
        else if (p.Code == 10)
            path.Points.emplace_back(Real(p), 0);
        else if (p.Code == 20 && !path.Points.empty())
            path.Points.back().setY(Real(p));
        else if (p.Code == 71)
            arrow = Integer(p) == 1;
        else if (p.Code == 3)
            if (const auto it = fArrowByStyle.find(String(p).toUpper()); it != fArrowByStyle.end())
                size = it->second;
    }
    for (const QPointF &q : path.Points)
        if (!Finite({q.x(), q.y()}))
            return;
    // The arrowhead: a filled triangle as long as the dimension style's arrows, its point on
    // the first vertex, pointing away from the second.
    const QPointF d = path.Points.size() >= 2 ? path.Points[1] - path.Points[0] : QPointF();
    const double length = std::hypot(d.x(), d.y());
    if (arrow && length > 0 && size > 0) {
        const QPointF along = d / length * size, across(-along.y() / 6, along.x() / 6);
        const QPointF tip = path.Points[0];
        AddPath(TCadPath{{tip, tip + along + across, tip + along - across}, true, true, {}, 0, S}, false);
    }
    AddPath(std::move(path), false);
}

void Reader::Spline(std::span<const Pair> E, const TCadStyle &S)
{
    std::vector<double> knots, weights;
    std::vector<QPointF> control, fit;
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
    for (const std::vector<QPointF> *v : {&control, &fit})
        for (const QPointF &q : *v)
            if (!Finite({q.x(), q.y()}))
                return;
    TCadPath path;
    path.Style = S;
    if (!CadSplinePoints(path.Points, degree, knots, control, weights)) {
        path.Points.clear();
        if (fit.size() >= 2)
            CadFitPoints(path.Points, fit, flags & 1);
        else
            path.Points = control;
    }
    AddPath(std::move(path), false);
}

void Reader::Quad(std::span<const Pair> E, const TCadStyle &S, bool Filled, bool Mirrored)
{
    double x[4] = {0, 0, 0, 0}, y[4] = {0, 0, 0, 0};
    bool fourth = false;
    int hidden = 0;
    for (const Pair &p : E) {
        if (p.Code >= 10 && p.Code <= 13)
            x[p.Code - 10] = Real(p);
        else if (p.Code >= 20 && p.Code <= 23)
            y[p.Code - 20] = Real(p);
        else if (p.Code == 70 && !Filled)
            hidden = int(Integer(p) & 15); // a face's edges 1 to 4 that are not drawn
        fourth = fourth || p.Code == 13;
    }
    if (!fourth)
        x[3] = x[2], y[3] = y[2];
    if (!Finite({x[0], x[1], x[2], x[3], y[0], y[1], y[2], y[3]}))
        return;
    TCadPath p;
    p.Closed = hidden == 0;
    p.Filled = Filled;
    p.Style = S;
    if (hidden == 15)
        return;
    if (hidden) {
        // The visible edges in runs, starting after a hidden one so that a run round the
        // first corner stays one.
        int first = 0;
        while (!(hidden & (1 << first)))
            ++first;
        bool joined = false;
        for (int i = 1; i <= 4; ++i) {
            const int k = (first + i) % 4;
            if (hidden & (1 << k)) {
                joined = false;
                continue;
            }
            if (!joined) {
                if (!p.Points.empty())
                    p.Breaks.push_back(std::uint32_t(p.Points.size()));
                p.Points.emplace_back(x[k], y[k]);
            }
            p.Points.emplace_back(x[(k + 1) % 4], y[(k + 1) % 4]);
            joined = true;
        }
        return AddPath(std::move(p), Mirrored);
    }
    // Solids and traces list their corners in Z order: the outline goes 0, 1, 3, 2.
    static constexpr int kSolid[4] = {0, 1, 3, 2}, kFace[4] = {0, 1, 2, 3};
    for (int k : Filled ? kSolid : kFace)
        p.Points.emplace_back(x[k], y[k]);
    AddPath(std::move(p), Mirrored);
}

void Reader::Infinite(std::span<const Pair> E, const TCadStyle &S, bool Ray, bool Mirrored)
{
    double x = 0, y = 0, dx = 0, dy = 0;
    Reals(E, {{10, &x}, {20, &y}, {11, &dx}, {21, &dy}});
    if (!Finite({x, y, dx, dy}) || (dx == 0 && dy == 0))
        return;
    if (Mirrored)
        x = -x, dx = -dx;
    fInfinite.push_back({fBlock >= 0 ? fBlock
                         : fPaper    ? kPaperHolder
                                     : kModelHolder,
                         QPointF(x, y), QPointF(dx, dy), Ray, S});
}

void AddInfiniteLines(TCadDrawing &Drawing, const std::vector<InfiniteLine> &Lines)
{
    // Boxes as they are before any of the lines is added.
    std::vector<QRectF> boxes;
    for (const TCadBlock &b : Drawing.Blocks)
        boxes.push_back(b.Box);
    for (const TCadLayout &l : Drawing.Layouts)
        boxes.push_back(l.Box);
    const std::size_t blocks = Drawing.Blocks.size();
    for (const InfiniteLine &line : Lines) {
        // The paper layout is the second, when the file has one.
        const std::size_t at = line.Holder >= 0              ? std::size_t(line.Holder)
                               : line.Holder == kModelHolder ? blocks
                                                             : blocks + 1;
        if (at >= boxes.size())
            continue;
        TCadItems &items = at < blocks ? static_cast<TCadItems &>(Drawing.Blocks[at])
                                       : static_cast<TCadItems &>(Drawing.Layouts[at - blocks]);
        // The box with the line's own point; a holder of nothing else shows its line a unit
        // long either way.
        const QPointF b = line.Base;
        const QRectF held = boxes[at];
        const QRectF box =
            held.isNull() ? QRectF(b - QPointF(1, 1), b + QPointF(1, 1))
                          : QRectF(QPointF(std::min(held.left(), b.x()), std::min(held.top(), b.y())),
                                   QPointF(std::max(held.right(), b.x()), std::max(held.bottom(), b.y())));
        // Where the line enters and leaves the box; a ray starts at its point.
        double t0 = line.Ray ? 0 : -1e300, t1 = 1e300;
        if (!CadLineInside(line.Base, line.Dir, box, t0, t1) || std::fabs(t0) > 1e299 ||
            std::fabs(t1) > 1e299)
            continue;
        const QPointF d = line.Dir;
        items.Paths.push_back(
            TCadPath{{line.Base + d * t0, line.Base + d * t1}, false, false, {}, 0, line.Style});
    }
}

} // namespace tessary::dxf

// DXF polylines (LWPOLYLINE, and POLYLINE with its VERTEX entities): bulges become arcs,
// an even width is the path's own width, and segments whose width changes are drawn as
// the tapered shapes they are.
#include "platform/cad/cad_dxf_reader.h"
#include "platform/cad/cad_geometry.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace tessary::dxf {

void Reader::TaperedSegment(const PolyVertex &A, QPointF B, const TCadStyle &S, bool Mirrored)
{
    std::vector<QPointF> line{A.P};
    CadBulgePoints(line, A.P, B, A.Bulge);
    line.push_back(B);
    std::vector<double> along(line.size(), 0);
    for (std::size_t i = 1; i < line.size(); ++i)
        along[i] = along[i - 1] + std::hypot(line[i].x() - line[i - 1].x(), line[i].y() - line[i - 1].y());
    const double length = along.back();
    if (!(length > 0))
        return;
    // Each side of the centre line at half the width there, the width changing evenly along it.
    TCadPath shape;
    shape.Style = S;
    shape.Closed = true;
    shape.Filled = true;
    shape.Points.resize(2 * line.size());
    for (std::size_t i = 0; i < line.size(); ++i) {
        const QPointF d = line[std::min(i + 1, line.size() - 1)] - line[i > 0 ? i - 1 : 0];
        const double n = std::hypot(d.x(), d.y());
        const double half = (A.StartWidth + (A.EndWidth - A.StartWidth) * along[i] / length) / 2;
        const QPointF side = n > 0 ? QPointF(-d.y(), d.x()) * (half / n) : QPointF();
        shape.Points[i] = line[i] + side;
        shape.Points[2 * line.size() - 1 - i] = line[i] - side;
    }
    AddPath(std::move(shape), Mirrored);
}

void Reader::AddPolyline(const std::vector<PolyVertex> &V, bool Closed, const TCadStyle &S, bool Mirrored)
{
    if (V.empty())
        return;
    for (const PolyVertex &v : V)
        if (!Finite({v.P.x(), v.P.y(), v.Bulge, v.StartWidth, v.EndWidth}))
            return;
    const std::size_t segments = Closed ? V.size() : V.size() - 1;
    const bool even = std::all_of(V.begin(), V.end(), [&](const PolyVertex &v) {
        return v.StartWidth == V[0].StartWidth && v.EndWidth == V[0].StartWidth;
    });
    TCadPath path;
    path.Style = S;
    path.Width = V[0].StartWidth;
    path.Points.push_back(V[0].P);
    path.Bulges.push_back(0);
    // Arcs stay arcs: the renderer flattens them for the size they are drawn at.
    auto add = [&](TCadPath &&P) {
        if (std::all_of(P.Bulges.begin(), P.Bulges.end(), [](double b) { return b == 0; }))
            P.Bulges.clear();
        AddPath(std::move(P), Mirrored);
    };
    auto flush = [&](QPointF Next) {
        if (path.Points.size() > 1)
            add(std::move(path));
        path = TCadPath{};
        path.Style = S;
        path.Points.push_back(Next);
        path.Bulges.push_back(0);
    };
    for (std::size_t i = 0; i < segments; ++i) {
        const QPointF &b = V[(i + 1) % V.size()].P;
        // A polyline whose width changes (an arrow) is drawn one segment at a time.
        if (!even && V[i].StartWidth != V[i].EndWidth) {
            flush(b);
            TaperedSegment(V[i], b, S, Mirrored);
            continue;
        }
        if (!even && V[i].StartWidth != path.Width) {
            flush(V[i].P);
            path.Width = V[i].StartWidth;
        }
        path.Bulges.back() = V[i].Bulge;
        path.Points.push_back(b);
        path.Bulges.push_back(0);
    }
    if (!even) {
        flush({});
        return;
    }
    // The closing segment's bulge stays with the last point.
    if (Closed && path.Points.size() > 1) {
        path.Points.pop_back();
        path.Bulges.pop_back();
    }
    // Two points closed by arcs are a closed shape too (a circle drawn as two half arcs).
    const bool arcs = std::any_of(path.Bulges.begin(), path.Bulges.end(), [](double b) { return b != 0; });
    path.Closed = Closed && (V.size() > 2 || (arcs && path.Points.size() == 2));
    add(std::move(path));
}

void Reader::LwPolyline(std::span<const Pair> E, const TCadStyle &S, bool Mirrored)
{
    std::vector<PolyVertex> v;
    // What the entity holds is bounded as what it announces is, and reserved once.
    const auto held = std::count_if(E.begin(), E.end(), [](const Pair &p) { return p.Code == 10; });
    if (held > kCadMaxAnnounced)
        throw Refused("The drawing cannot be previewed: a polyline holds more than " +
                      std::to_string(kCadMaxAnnounced / 1'000'000) + " million vertices (near line " +
                      std::to_string(fLine) + ").");
    v.reserve(std::size_t(held));
    bool closed = false;
    double constant = 0;
    for (std::size_t k = 0; k < E.size(); ++k) {
        const Pair &p = E[k];
        switch (p.Code) {
        case 90:
            Announced(p, E.subspan(k + 1), 2, "polyline vertices");
            break;
        case 70:
            closed = Integer(p) & 1;
            break;
        case 43:
            // The constant width comes before the vertices and holds for all of them.
            constant = std::fabs(Real(p));
            for (PolyVertex &q : v)
                q.StartWidth = q.EndWidth = constant;
            break;
        case 10:
            v.push_back(PolyVertex{QPointF(Real(p), 0), 0, constant, constant});
            break;
        case 20:
            if (!v.empty())
                v.back().P.setY(Real(p));
            break;
        case 40:
            if (!v.empty())
                v.back().StartWidth = std::fabs(Real(p));
            break;
        case 41:
            if (!v.empty())
                v.back().EndWidth = std::fabs(Real(p));
            break;
        case 42:
            if (!v.empty())
                v.back().Bulge = Real(p);
            break;
        default:
            break;
        }
    }
    AddPolyline(v, closed, S, Mirrored);
}

void Reader::Polyline(std::span<const Pair> E, const TCadStyle &S, bool Mirrored)
{
    fInPolyline = true;
    fPolylineStyle = S;
    fPolylinePaper = fPaper;
    fPolylineMirrored = Mirrored;
    fPolylineClosed = false;
    fVertices.clear();
    fFaces.clear();
    fMeshFlags = 0;
    fMeshRows = fMeshColumns = 0;
    fDefaultStartWidth = fDefaultEndWidth = 0;
    for (const Pair &p : E)
        if (p.Code == 70) {
            const long long flags = Integer(p);
            fPolylineClosed = flags & 1;
            fMeshFlags = flags & (16 | 64) ? flags : 0;
        } else if (p.Code == 71 || p.Code == 72) {
            (p.Code == 71 ? fMeshRows : fMeshColumns) =
                int(std::clamp<long long>(Integer(p), 0, kCadMaxAnnounced));
        } else if (p.Code == 40 || p.Code == 41) {
            // Widths of vertices that give none of their own.
            (p.Code == 40 ? fDefaultStartWidth : fDefaultEndWidth) = std::fabs(Real(p));
        }
}

void Reader::Vertex(std::span<const Pair> E)
{
    if (!fInPolyline)
        return;
    double x = 0, y = 0, bulge = 0, w0 = fDefaultStartWidth, w1 = fDefaultEndWidth, flags = 0;
    Reals(E, {{10, &x}, {20, &y}, {42, &bulge}, {40, &w0}, {41, &w1}, {70, &flags}});
    if (!Finite({x, y, bulge, w0, w1, flags}))
        return;
    const long long f = static_cast<long long>(flags);
    if (fMeshFlags & 64) {
        // A polyface mesh's faces (128 without 64) name their vertices by number.
        if ((f & (128 | 64)) == 128) {
            std::array<long long, 4> face{};
            for (const Pair &p : E)
                if (p.Code >= 71 && p.Code <= 74)
                    face[std::size_t(p.Code - 71)] = Integer(p);
            fFaces.push_back(face);
            return;
        }
    } else if (!fMeshFlags && (f & 16)) {
        return; // frame points of a spline-fitted polyline are not on its outline
    }
    fVertices.push_back(PolyVertex{QPointF(x, y), bulge, std::fabs(w0), std::fabs(w1)});
}

void Reader::MeshEdges()
{
    TCadPath path;
    path.Style = fPolylineStyle;
    // Each run of edges one loop of the open path.
    auto begin = [&](QPointF P) {
        if (!path.Points.empty())
            path.Breaks.push_back(std::uint32_t(path.Points.size()));
        path.Points.push_back(P);
    };
    const std::size_t n = fVertices.size();
    if (fMeshFlags & 64) {
        for (const std::array<long long, 4> &face : fFaces) {
            std::size_t corners = 0;
            while (corners < 4 && face[corners] != 0)
                ++corners;
            bool joined = false;
            for (std::size_t i = 0; i < corners; ++i) {
                const long long a = face[i], b = std::llabs(face[(i + 1) % corners]);
                if (a < 0 || std::llabs(a) > (long long)n || b > (long long)n || corners < 2) {
                    joined = false;
                    continue;
                }
                if (!joined)
                    begin(fVertices[std::size_t(a - 1)].P);
                path.Points.push_back(fVertices[std::size_t(b - 1)].P);
                joined = true;
            }
        }
    } else {
        // Rows and columns of the grid; a count the vertices do not fill makes one row of them.
        std::size_t columns = std::size_t(fMeshColumns), rows = std::size_t(fMeshRows);
        if (columns == 0 || rows == 0 || rows * columns > n)
            columns = n, rows = n > 0 ? 1 : 0;
        auto line = [&](std::size_t Count, bool Closed, auto At) {
            if (Count < 2)
                return;
            begin(At(0));
            for (std::size_t i = 1; i < Count; ++i)
                path.Points.push_back(At(i));
            if (Closed && Count > 2)
                path.Points.push_back(At(0));
        };
        for (std::size_t r = 0; r < rows; ++r)
            line(columns, fMeshFlags & 32, [&](std::size_t i) { return fVertices[r * columns + i].P; });
        for (std::size_t c = 0; c < columns && rows > 1; ++c)
            line(rows, fMeshFlags & 1, [&](std::size_t i) { return fVertices[i * columns + c].P; });
    }
    AddPath(std::move(path), fPolylineMirrored);
}

void Reader::EndPolyline()
{
    if (!fInPolyline)
        return;
    fInPolyline = false;
    const bool paper = fPaper;
    fPaper = fPolylinePaper;
    if (fMeshFlags)
        MeshEdges();
    else
        AddPolyline(fVertices, fPolylineClosed, fPolylineStyle, fPolylineMirrored);
    fPaper = paper;
    fVertices.clear();
    fFaces.clear();
}

} // namespace tessary::dxf

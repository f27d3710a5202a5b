// DXF drawings through dxflib: lines, arcs, circles, ellipses, polylines (with bulges),
// traces and solids, and block references. Model-space entities make the layout "Model",
// paper-space ones "Layout1". Text, hatches and images are not drawn.
#include "platform/cad_drawing.h"

#include <dxflib/dl_creationadapter.h>
#include <dxflib/dl_dxf.h>

#include <QFile>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <map>
#include <memory>
#include <numbers>
#include <string>

namespace tessary {

namespace {

constexpr double kPi = std::numbers::pi;

// One block reference: its name, insertion point, X and Y scale, and a rotation in degrees as
// QTransform::rotate takes it.
struct Insert {
    std::string Name;
    double X = 0, Y = 0, Sx = 1, Sy = 1, AngleDeg = 0;
};

// Base is subtracted from every point before a reference's transform is applied; Inserts are
// nested references, expanded only when this block is placed.
struct Block {
    QPointF Base;
    std::vector<TCadPath> Paths;
    std::vector<Insert> Inserts;
};

// Collects dxflib callbacks. Between addBlock and endBlock, entities go into that block; elsewhere
// they go into Model or Paper by the current entity's paper-space attribute. A reference outside a
// block is expanded at once, so it finds only blocks defined earlier in the file, while references
// inside a block are resolved when that block is placed.
class DxfCollector : public DL_CreationAdapter
{
public:
    std::map<std::string, Block> Blocks;
    TCadLayout Model{QStringLiteral("Model"), {}};
    TCadLayout Paper{QStringLiteral("Layout1"), {}};
    bool TooLarge = false;

    void addBlock(const DL_BlockData &d) override
    {
        // A repeated block name reuses its entry: the base is replaced and new paths join the old
        // ones. std::map does not move its nodes, so the pointer stays valid while other blocks
        // are added.
        fBlock = &Blocks[d.name];
        fBlock->Base = QPointF(d.bpx, d.bpy);
    }
    void endBlock() override { fBlock = nullptr; }

    void addLine(const DL_LineData &d) override
    {
        if (!Finite({d.x1, d.y1, d.x2, d.y2}))
            return;
        Add(TCadPath{{QPointF(d.x1, d.y1), QPointF(d.x2, d.y2)}, false});
    }
    void addArc(const DL_ArcData &d) override
    {
        if (!Finite({d.cx, d.cy, d.radius, d.angle1, d.angle2}))
            return;
        const double a1 = std::fmod(d.angle1, 360.0);
        double a2 = std::fmod(d.angle2, 360.0);
        // fmod keeps the sign, so both angles lie in (-360, 360). One turn is added, or two when
        // one is not enough: 350 to 10 becomes 350 to 370 (20°), 300 to -100 becomes 300 to 620
        // (320°), and equal angles give a full circle.
        if (a2 <= a1)
            a2 += a2 + 360 <= a1 ? 720 : 360;
        Add(ArcPath(QPointF(d.cx, d.cy), d.radius, d.radius, 0, a1 * kPi / 180, a2 * kPi / 180));
    }
    void addCircle(const DL_CircleData &d) override
    {
        if (!Finite({d.cx, d.cy, d.radius}))
            return;
        TCadPath p = ArcPath(QPointF(d.cx, d.cy), d.radius, d.radius, 0, 0, 2 * kPi);
        p.Closed = true;
        Add(std::move(p));
    }
    void addEllipse(const DL_EllipseData &d) override
    {
        if (!Finite({d.cx, d.cy, d.mx, d.my, d.ratio, d.angle1, d.angle2}))
            return;
        // The major radius and the rotation both come from the axis vector (mx, my), and the minor
        // radius is major × ratio. The angles are parameters in radians, wrapped like an arc's.
        const double major = std::hypot(d.mx, d.my);
        const double a1 = std::fmod(d.angle1, 2 * kPi);
        double a2 = std::fmod(d.angle2, 2 * kPi);
        if (a2 <= a1)
            a2 += a2 + 2 * kPi <= a1 ? 4 * kPi : 2 * kPi;
        Add(ArcPath(QPointF(d.cx, d.cy), major, major * d.ratio, std::atan2(d.my, d.mx), a1, a2));
    }
    void addPolyline(const DL_PolylineData &d) override
    {
        EndPolyline();
        fPolyline = std::make_unique<TCadPath>();
        fPolyline->Closed = (d.flags & 1) != 0;
        fBulge = 0;
    }
    void addVertex(const DL_VertexData &d) override
    {
        if (!fPolyline || !Finite({d.x, d.y, d.bulge}))
            return;
        const QPointF p(d.x, d.y);
        // fBulge belongs to the previous vertex and shapes the segment from it to this one, so the
        // arc points go in before p.
        if (!fPolyline->Points.empty() && std::fabs(fBulge) > 1e-9)
            AppendBulge(*fPolyline, fPolyline->Points.back(), p, fBulge);
        Count(1);
        fPolyline->Points.push_back(p);
        fBulge = d.bulge;
    }
    void addTrace(const DL_TraceData &d) override { Quad(d.x, d.y); }
    void addSolid(const DL_SolidData &d) override { Quad(d.x, d.y); }
    void addInsert(const DL_InsertData &d) override
    {
        if (!Finite({d.ipx, d.ipy, d.sx, d.sy, d.angle}))
            return;
        // Inside a block the reference is kept for later; outside one it is expanded now, from the
        // identity transform at depth 0.
        Insert i{d.name, d.ipx, d.ipy, d.sx, d.sy, d.angle};
        if (fBlock)
            fBlock->Inserts.push_back(i);
        else
            Expand(i, QTransform(), 0, Target());
    }
    // EndPolyline does nothing when no polyline is pending, so both ends may call it.
    void endEntity() override { EndPolyline(); }
    void endSection() override { EndPolyline(); }

private:
    // Values a damaged file may hold that no drawing can: infinities, NaN, absurd sizes.
    static bool Finite(std::initializer_list<double> Values)
    {
        for (double v : Values)
            if (!std::isfinite(v) || std::fabs(v) > 1e15)
                return false;
        return true;
    }

    TCadLayout &Target() { return getAttributes().isInPaperSpace() ? Paper : Model; }

    void Count(std::size_t N)
    {
        fPoints += N;
        // The count runs over the whole file, copies made by block expansion included; once past
        // kCadMaxPoints it stays TooLarge, and ReadDxfFile then refuses the drawing.
        if (fPoints > kCadMaxPoints)
            TooLarge = true;
    }

    void Add(TCadPath P)
    {
        if (TooLarge)
            return;
        Count(P.Points.size());
        if (fBlock)
            fBlock->Paths.push_back(std::move(P));
        else
            Target().Paths.push_back(std::move(P));
    }

    void EndPolyline()
    {
        if (!fPolyline)
            return;
        // The last bulge of a closed polyline shapes the closing segment back to the first vertex.
        if (fPolyline->Closed && fPolyline->Points.size() > 1 && std::fabs(fBulge) > 1e-9)
            AppendBulge(*fPolyline, fPolyline->Points.back(), fPolyline->Points.front(), fBulge);
        std::unique_ptr<TCadPath> p = std::move(fPolyline);
        fPoints -= p->Points.size(); // Add counts them again
        Add(std::move(*p));
    }

    void Quad(const double *X, const double *Y)
    {
        if (!Finite({X[0], X[1], X[2], X[3], Y[0], Y[1], Y[2], Y[3]}))
            return;
        TCadPath p;
        p.Closed = true;
        // Solids list their corners in Z order: the outline goes 0, 1, 3, 2.
        for (int k : {0, 1, 3, 2})
            p.Points.emplace_back(X[k], Y[k]);
        Add(std::move(p));
    }

    static TCadPath ArcPath(QPointF C, double Rx, double Ry, double Rot, double A1, double A2)
    {
        TCadPath p;
        const double sweep = A2 - A1;
        // About one segment per 5° of sweep, kept between 4 and 720: a 10° arc is raised to the
        // minimum of 4 segments, 5 points.
        const int steps = std::clamp(static_cast<int>(std::fabs(sweep) * 180 / kPi / 5), 4, 720);
        const double cr = std::cos(Rot), sr = std::sin(Rot);
        for (int i = 0; i <= steps; ++i) {
            const double a = A1 + sweep * i / steps;
            const double x = Rx * std::cos(a), y = Ry * std::sin(a);
            p.Points.emplace_back(C.x() + x * cr - y * sr, C.y() + x * sr + y * cr);
        }
        return p;
    }

    // The arc between two polyline vertices whose bulge is tan(sweep / 4).
    void AppendBulge(TCadPath &P, QPointF A, QPointF B, double Bulge)
    {
        // For bulge 1 the sweep is π, a half circle, so r = chord / 2 and the offset below is 0,
        // putting the centre at the chord's midpoint. A negative bulge gives a clockwise sweep and
        // moves the centre to the other side. Bulge 0 would divide by zero, and both callers call
        // only for |bulge| > 1e-9.
        const double sweep = 4 * std::atan(Bulge);
        const double chord = std::hypot(B.x() - A.x(), B.y() - A.y());
        if (chord <= 0 || !std::isfinite(sweep))
            return;
        const double r = chord / (2 * std::sin(std::fabs(sweep) / 2));
        // The centre lies on the chord's left for a counter-clockwise bulge under a half turn.
        const QPointF mid = (A + B) / 2;
        const QPointF n(-(B.y() - A.y()) / chord, (B.x() - A.x()) / chord);
        const QPointF c = mid + n * (chord / 2 * (1 - Bulge * Bulge) / (2 * Bulge));
        const double a0 = std::atan2(A.y() - c.y(), A.x() - c.x());
        const TCadPath arc = ArcPath(c, r, r, 0, a0, a0 + sweep);
        Count(arc.Points.size());
        // Leave out both ends: the vertices themselves are in the polyline.
        if (arc.Points.size() > 2)
            P.Points.insert(P.Points.end(), arc.Points.begin() + 1, arc.Points.end() - 1);
    }

    void Expand(const Insert &I, const QTransform &Outer, int Depth, TCadLayout &Into)
    {
        const auto it = Blocks.find(I.Name);
        // Depth bounds nesting, blocks that refer to themselves included; it starts at 0, so at
        // most 17 levels are drawn.
        if (it == Blocks.end() || Depth > kCadMaxBlockDepth || TooLarge)
            return;
        const Block &b = it->second;
        QTransform t;
        // QTransform applies the last call first: a point is shifted by -Base, scaled, rotated,
        // then moved to the insertion point, and t * Outer adds the enclosing reference after
        // that. A zero scale is taken as 1.
        t.translate(I.X, I.Y);
        t.rotate(I.AngleDeg);
        t.scale(I.Sx == 0 ? 1 : I.Sx, I.Sy == 0 ? 1 : I.Sy);
        t.translate(-b.Base.x(), -b.Base.y());
        const QTransform full = t * Outer;
        for (const TCadPath &p : b.Paths) {
            // The count comes before the copy, so an expansion stops as soon as the limit is
            // passed.
            Count(p.Points.size());
            if (TooLarge)
                return;
            TCadPath q;
            q.Closed = p.Closed;
            q.Points.reserve(p.Points.size());
            for (const QPointF &pt : p.Points)
                q.Points.push_back(full.map(pt));
            Into.Paths.push_back(std::move(q));
        }
        for (const Insert &child : b.Inserts)
            Expand(child, full, Depth + 1, Into);
    }

    Block *fBlock = nullptr;
    // Built from addVertex calls; EndPolyline adds it to the drawing.
    std::unique_ptr<TCadPath> fPolyline;
    double fBulge = 0;
    std::size_t fPoints = 0;
};

} // namespace

TCadReadResult ReadDxfFile(const QString &FileName)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        return {std::nullopt, QStringLiteral("The file cannot be opened: ") + file.errorString()};
    // Only the first 4096 bytes are checked before the parser reads the file.
    const QByteArray head = file.read(4096);
    file.close();
    if (head.startsWith("AutoCAD Binary DXF"))
        return {std::nullopt, QStringLiteral("Binary DXF drawings cannot be read by this program. "
                                             "Save the drawing as ASCII DXF to preview it.")};
    // The parser takes any text for group codes and values: look for the first section.
    if (!head.contains("SECTION"))
        return {std::nullopt, QStringLiteral("The file cannot be read as a DXF drawing.")};
    DxfCollector collector;
    DL_Dxf dxf;
    bool ok = false;
    try {
        // dxflib opens the file itself, so the name is passed in the local file-name encoding; any
        // exception from parsing becomes the same failure message.
        ok = dxf.in(QFile::encodeName(FileName).toStdString(), &collector);
    } catch (const std::exception &) {
        ok = false;
    }
    if (!ok)
        return {std::nullopt, QStringLiteral("The file cannot be read as a DXF drawing.")};
    if (collector.TooLarge)
        return {std::nullopt, QStringLiteral("The drawing holds too many points to preview.")};
    TCadDrawing drawing;
    // Model is always layout 0, even when empty, and Paper is added only when it has paths, so
    // DefaultLayoutIndex stays 0.
    drawing.Layouts.push_back(std::move(collector.Model));
    if (!collector.Paper.IsEmpty())
        drawing.Layouts.push_back(std::move(collector.Paper));
    // Fails only when Model is empty and no Paper layout was added.
    if (drawing.Layouts[0].IsEmpty() && drawing.Layouts.size() == 1)
        return {std::nullopt, QStringLiteral("The DXF drawing holds nothing this program can draw.")};
    return {std::move(drawing), QString()};
}

} // namespace tessary

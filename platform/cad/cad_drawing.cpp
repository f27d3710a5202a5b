/*
 * Checks and measures a drawing's blocks and layouts, walks a layout with its references expanded
 * and styles resolved, and reads CAD files from disk. FinishCadDrawing orders the blocks so each
 * follows those it references, measures each block's Box and cost from the ones already done, then
 * sums the layouts' costs into Drawing.Cost. WalkCadLayout depends on those boxes: it passes over
 * references whose block has a null box and hands every path, text and array copy to a TCadWalker.
 * ReadCadFile picks the reader by extension and reads the file in cancellable pieces.
 */
#include "platform/cad/cad_drawing.h"
#include "platform/cad/cad_disposal.h"
#include "platform/cad/cad_geometry.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace tessary {

namespace {

// Nesting deeper than any real drawing; it bounds the recursion of the walk.
constexpr int kMaxBlockDepth = 64;

// Builds the 256-entry table: 0 to 9 fixed colours, 10 to 249 hue steps, 250 to 255 greys from
// dark to white.
std::array<QRgb, 256> MakeIndexColors()
{
    std::array<QRgb, 256> t{};
    const QRgb basic[10] = {qRgb(0, 0, 0),       qRgb(255, 0, 0),    qRgb(255, 255, 0), qRgb(0, 255, 0),
                            qRgb(0, 255, 255),   qRgb(0, 0, 255),    qRgb(255, 0, 255), qRgb(255, 255, 255),
                            qRgb(128, 128, 128), qRgb(192, 192, 192)};
    for (int i = 0; i < 10; ++i)
        t[i] = basic[i];
    // 10 to 249: 24 hues 15 degrees apart, each at five brightnesses, full and half saturated.
    const int levels[5] = {255, 165, 127, 76, 38};
    // For i = 20: hue 15, shade 0, so v = 255, low = 0, f = 0.25, up = 63.75, giving (255, 63, 0);
    // for i = 11, shade 1 gives low = 127.5 and (255, 127, 127).
    for (int i = 10; i < 250; ++i) {
        const int hue = (i - 10) / 10 * 15;
        const int shade = (i - 10) % 10;
        // Even shades are fully saturated (low 0), odd ones half (low v / 2); each pair shares one
        // of the five levels.
        const double v = levels[shade / 2];
        const double low = shade % 2 ? v / 2 : 0;
        const double f = (hue % 60) / 60.0;
        const double up = low + (v - low) * f, down = v - (v - low) * f;
        double r = 0, g = 0, b = 0;
        // Each 60-degree sector of the hue moves one component between low and v.
        switch (hue / 60) {
        case 0:
            r = v, g = up, b = low;
            break;
        case 1:
            r = down, g = v, b = low;
            break;
        case 2:
            r = low, g = v, b = up;
            break;
        case 3:
            r = low, g = down, b = v;
            break;
        case 4:
            r = up, g = low, b = v;
            break;
        default:
            r = v, g = low, b = down;
            break;
        }
        // The table's components are cut, not rounded.
        t[i] = qRgb(int(r), int(g), int(b));
    }
    const int greys[6] = {0x33, 0x50, 0x69, 0x82, 0xBE, 0xFF};
    for (int i = 0; i < 6; ++i)
        t[250 + i] = qRgb(greys[i], greys[i], greys[i]);
    return t;
}

// A null rectangle stands for nothing: the other is returned as it is, so an empty item does not
// stretch the box.
QRectF Unite(const QRectF &A, const QRectF &B)
{
    if (A.isNull())
        return B;
    if (B.isNull())
        return A;
    return A.united(B);
}

QRectF PointsBox(const std::vector<QPointF> &Points)
{
    // No points: a null rectangle, which Unite passes over.
    if (Points.empty())
        return {};
    double l = Points[0].x(), r = l, t = Points[0].y(), b = t;
    for (const QPointF &q : Points) {
        l = std::min(l, q.x());
        r = std::max(r, q.x());
        t = std::min(t, q.y());
        b = std::max(b, q.y());
    }
    // A single point or a straight line still has a place: keep it with a tiny size.
    return QRectF(QPointF(l, t), QPointF(std::max(r, l + 1e-9), std::max(b, t + 1e-9)));
}

// The box of every copy of an array reference, in the holder's coordinates.
QRectF InsertBox(const TCadInsert &I, const TCadBlock &B)
{
    // A block with nothing to draw gives no box, just as Walk passes such references over.
    if (B.Box.isNull())
        return {};
    const QRectF one = I.Transform(B.Base).mapRect(B.Box);
    if (I.Columns <= 1 && I.Rows <= 1)
        return one;
    QTransform turn;
    turn.rotate(I.AngleDeg);
    // The copies' offsets fill a parallelogram with corners at the origin, far, col and row; the
    // first copy moved to those four corners bounds every copy between them. Offsets are rotated
    // with the reference but not scaled, as in Walk::Visit.
    const QPointF far = turn.map(QPointF((I.Columns - 1) * I.ColumnSpacing, (I.Rows - 1) * I.RowSpacing));
    const QPointF col = turn.map(QPointF((I.Columns - 1) * I.ColumnSpacing, 0));
    const QPointF row = turn.map(QPointF(0, (I.Rows - 1) * I.RowSpacing));
    return one.united(one.translated(far)).united(one.translated(col)).united(one.translated(row));
}

// Caps a sum at one past the budget, the value that means over budget; every cost fed in is
// already capped, so A + B cannot overflow.
std::uint64_t SaturatingAdd(std::uint64_t A, std::uint64_t B)
{
    return std::min<std::uint64_t>(A + B, kCadExpansionBudget + 1);
}

// Box and cost of what a block or layout holds, its references' blocks already done.
void Measure(const TCadItems &Items, const std::vector<TCadBlock> &Blocks,
             const std::vector<std::uint64_t> &Costs, QRectF &Box, std::uint64_t &Cost)
{
    Box = {};
    Cost = 0;
    for (const TCadPath &p : Items.Paths) {
        // A polyline of its own width reaches half of it beyond its points.
        const double reach = std::isfinite(p.Width) && p.Width > 0 ? p.Width / 2 : 0;
        QRectF box = PointsBox(p.Points);
        // An arc costs the chords it takes at a size where each spans five degrees.
        std::size_t chords = 0;
        // A bulge on the last point counts only in a closed path; bulges beyond the points are
        // ignored.
        for (std::size_t k = 0; k < p.Bulges.size() && k < p.Points.size(); ++k)
            if (p.Bulges[k] != 0 && (k + 1 < p.Points.size() || p.Closed)) {
                box = box.united(CadBulgeBox(p.Points[k], p.Points[(k + 1) % p.Points.size()], p.Bulges[k]));
                // The sweep is 4·atan(bulge); divided into five-degree chords and clamped to
                // 4..72, minus the one segment the points already count. Bulge 1 is a half circle:
                // 36 chords, adding 35.
                chords += std::size_t(std::clamp(
                              std::fabs(std::atan(p.Bulges[k])) * 4 * 36 / std::numbers::pi, 4.0, 72.0)) -
                          1;
            }
        Box = Unite(Box, box.adjusted(-reach, -reach, reach, reach));
        // A path with no points still costs one.
        Cost = SaturatingAdd(Cost, std::max<std::size_t>(p.Points.size() + chords, 1));
    }
    for (const TCadText &t : Items.Texts) {
        Box = Unite(Box, CadTextBox(t));
        Cost = SaturatingAdd(Cost, 1);
    }
    for (const TCadInsert &i : Items.Inserts) {
        const TCadBlock &b = Blocks[std::size_t(i.Block)];
        Box = Unite(Box, InsertBox(i, b));
        const std::uint64_t copies =
            std::uint64_t(std::max(1, i.Columns)) * std::uint64_t(std::max(1, i.Rows));
        // The block's cost is ready, as FinishCadDrawing measures blocks in order; one more counts
        // the reference itself.
        const std::uint64_t each = SaturatingAdd(Costs[std::size_t(i.Block)], 1);
        // The division guards the product: a 1000 by 1000 array of a block costing 19 gives each
        // 20, and 1,000,000 copies are not over 20,000,000 / 20, so it costs exactly the budget.
        Cost = SaturatingAdd(Cost,
                             copies > kCadExpansionBudget / each ? kCadExpansionBudget + 1 : copies * each);
    }
}

// Puts a name between typographic double quotation marks for the messages.
QString Quoted(const QString &S)
{
    return QStringLiteral("\u201C") + S + QStringLiteral("\u201D");
}

// Orders the blocks so that every block comes after those it references; an error when
// a block references itself, directly or through others, or nesting goes too deep.
QString OrderBlocks(const TCadDrawing &D, std::vector<int> &Order)
{
    const std::size_t n = D.Blocks.size();
    std::vector<char> state(n, 0); // 0 not seen, 1 on the path, 2 done
    std::vector<int> depth(n, 1);
    // An explicit stack of (block, next reference to look at) keeps the call stack flat however
    // long a chain of references is.
    std::vector<std::pair<int, std::size_t>> stack;
    for (std::size_t start = 0; start < n; ++start) {
        if (state[start])
            continue;
        stack.emplace_back(int(start), 0);
        state[start] = 1;
        while (!stack.empty()) {
            // These references into stack.back() are not used after emplace_back, which can
            // reallocate; the continue binds them afresh.
            auto &[block, next] = stack.back();
            const auto &inserts = D.Blocks[std::size_t(block)].Inserts;
            if (next < inserts.size()) {
                const int child = inserts[next++].Block;
                // A child still on the path closes a loop: for A, B, A the walk is at B when it
                // meets A, so the message names A through B.
                if (state[std::size_t(child)] == 1) {
                    const QString name = Quoted(D.Blocks[std::size_t(child)].Name);
                    if (child == block)
                        return QStringLiteral("The drawing cannot be previewed: block %1 inserts itself.")
                            .arg(name);
                    return QStringLiteral(
                               "The drawing cannot be previewed: block %1 inserts itself through block %2.")
                        .arg(name, Quoted(D.Blocks[std::size_t(block)].Name));
                }
                // A child already done is not walked again, so a block referenced from many places
                // is ordered once.
                if (state[std::size_t(child)] == 0) {
                    state[std::size_t(child)] = 1;
                    stack.emplace_back(child, 0);
                }
                continue;
            }
            // Every child is done here, so its depth is final: without references a block has
            // depth 1; for A, B, C, C gets 1, B 2, A 3.
            for (const TCadInsert &i : inserts)
                depth[std::size_t(block)] =
                    std::max(depth[std::size_t(block)], depth[std::size_t(i.Block)] + 1);
            if (depth[std::size_t(block)] > kMaxBlockDepth)
                return QStringLiteral(
                           "The drawing cannot be previewed: its blocks are nested more than %1 deep.")
                    .arg(kMaxBlockDepth);
            state[std::size_t(block)] = 2;
            // Pushed after its children, so that chain is ordered C, B, A.
            Order.push_back(block);
            stack.pop_back();
        }
    }
    return {};
}

// Expands one layout for a TCadWalker, holding the drawing and the walker by reference.
class Walk
{
public:
    Walk(const TCadDrawing &D, TCadWalker &W) : fD(D), fW(W) {}

    // Paths, then references, then texts; Done is asked before each path, text and array copy, and
    // returns at once when true. A reference's resolved style becomes the Parent of what its block
    // holds.
    void Visit(const TCadItems &Items, const QTransform &M, const TCadResolved &Parent, bool InBlock)
    {
        // Reused for every item: Resolve sets each of its fields before returning true.
        TCadResolved r;
        for (const TCadPath &p : Items.Paths) {
            if (fW.Done())
                return;
            if (Resolve(p.Style, Parent, InBlock, r))
                fW.Path(p, M, r);
        }
        for (const TCadInsert &i : Items.Inserts) {
            if (!Resolve(i.Style, Parent, InBlock, r))
                continue;
            const TCadBlock &b = fD.Blocks[std::size_t(i.Block)];
            // A block that holds nothing to draw shows nothing in any copy of an array, however
            // many: it is passed over as one.
            if (b.Box.isNull())
                continue;
            QTransform turn;
            turn.rotate(i.AngleDeg);
            for (int row = 0; row < std::max(1, i.Rows); ++row)
                for (int col = 0; col < std::max(1, i.Columns); ++col) {
                    if (fW.Done())
                        return;
                    const QPointF off = turn.map(QPointF(col * i.ColumnSpacing, row * i.RowSpacing));
                    // QTransform products apply left to right: the block's own transform, then
                    // this copy's offset, then the holder's M.
                    const QTransform m =
                        i.Transform(b.Base) * QTransform::fromTranslate(off.x(), off.y()) * M;
                    // Insert refuses one copy at a time; the array's other copies are still
                    // offered.
                    if (fW.Insert(b, m, r))
                        Visit(b, m, r, true);
                }
        }
        for (const TCadText &t : Items.Texts) {
            if (fW.Done())
                return;
            if (Resolve(t.Style, Parent, InBlock, r))
                fW.Text(t, M, r);
        }
    }

private:
    // Colour 7 becomes the foreground the renderer shows black on white, not the table's white.
    static QRgb IndexColor(int Index) { return Index == 7 ? kCadForeground : CadIndexColor(Index); }

    // False when the resolved layer is hidden, which drops the item and, for a reference, all its
    // block holds.
    bool Resolve(const TCadStyle &S, const TCadResolved &Parent, bool InBlock, TCadResolved &R) const
    {
        // What a block holds on layer 0 takes the layer of the reference.
        R.Layer = InBlock && S.Layer == 0 ? Parent.Layer : S.Layer;
        // A layer number out of range uses the first or last layer, while R.Layer keeps the number
        // itself for a block's layer-0 items.
        const TCadLayer &layer =
            fD.Layers[std::size_t(std::clamp<int>(R.Layer, 0, int(fD.Layers.size()) - 1))];
        if (!layer.Visible)
            return false;
        // A true colour wins; by block takes the parent's, which at the top of a layout is the
        // foreground.
        if (S.TrueColor)
            R.Color = S.TrueColor;
        else if (S.Color == kCadByLayer)
            R.Color = layer.TrueColor ? layer.TrueColor : IndexColor(layer.Color);
        else if (S.Color == kCadByBlock)
            R.Color = Parent.Color;
        else
            R.Color = IndexColor(S.Color);
        int w = S.Weight;
        if (w == kCadWeightByLayer)
            w = layer.Weight;
        // Tested after by layer, so a layer whose weight is by block takes the parent's; any
        // negative left, such as kCadWeightDefault, becomes kCadDefaultWeight.
        if (w == kCadWeightByBlock)
            w = Parent.Weight;
        R.Weight = w < 0 ? kCadDefaultWeight : w;
        R.LineType = S.LineType == kCadLineTypeByLayer   ? layer.LineType
                     : S.LineType == kCadLineTypeByBlock ? Parent.LineType
                                                         : S.LineType;
        // Scale and shape are the entity's own, never inherited.
        R.LineTypeScale = S.LineTypeScale;
        R.LineShape = S.LineShape;
        return true;
    }

    const TCadDrawing &fD;
    TCadWalker &fW;
};

} // namespace

// Qt applies these steps to a point in reverse: minus Base, scale, rotate, plus Pos. So the base
// point lands on Pos: with Base (1, 0) and Pos (10, 10), (1, 0) maps to (10, 10) at any scale and
// angle.
QTransform TCadInsert::Transform(QPointF Base) const
{
    QTransform t;
    t.translate(Pos.x(), Pos.y());
    t.rotate(AngleDeg);
    t.scale(Sx, Sy);
    t.translate(-Base.x(), -Base.y());
    return t;
}

QRgb CadIndexColor(int Index)
{
    static const std::array<QRgb, 256> table = MakeIndexColors();
    // The sign is dropped and the number clamped to 1..255: -5 gives entry 5, 0 entry 1, 300 entry
    // 255.
    return table[std::size_t(std::clamp(std::abs(Index), 1, 255))];
}

// Until this runs every block Box is null, so Walk expands no reference and a layout's Extents are
// empty.
QString FinishCadDrawing(TCadDrawing &Drawing)
{
    std::vector<int> order;
    const QString error = OrderBlocks(Drawing, order);
    if (!error.isEmpty())
        return error;
    std::vector<std::uint64_t> costs(Drawing.Blocks.size(), 0);
    for (int b : order)
        Measure(Drawing.Blocks[std::size_t(b)], Drawing.Blocks, costs, Drawing.Blocks[std::size_t(b)].Box,
                costs[std::size_t(b)]);
    // Only layouts add up: a block no layout reaches costs nothing, and one referenced n times
    // counts n times.
    Drawing.Cost = 0;
    for (TCadLayout &l : Drawing.Layouts) {
        std::uint64_t cost = 0;
        Measure(l, Drawing.Blocks, costs, l.Box, cost);
        Drawing.Cost = SaturatingAdd(Drawing.Cost, cost);
    }
    // Exactly the budget still passes; the message gives it in millions.
    if (Drawing.Cost > kCadExpansionBudget)
        return QStringLiteral("The drawing cannot be previewed: its block references expand to more than %1 "
                              "million segments and references.")
            .arg(kCadExpansionBudget / 1'000'000);
    return {};
}

void WalkCadLayout(const TCadDrawing &Drawing, int Layout, TCadWalker &Walker)
{
    if (Layout < 0 || Layout >= int(Drawing.Layouts.size()))
        return;
    // What is by block at the top of a layout gets the foreground and the default weight.
    TCadResolved top;
    top.Color = kCadForeground;
    top.Weight = kCadDefaultWeight;
    Walk(Drawing, Walker).Visit(Drawing.Layouts[std::size_t(Layout)], QTransform(), top, false);
}

int CadDefaultLayout(const TCadDrawing &Drawing)
{
    // The loop keeps the last match, so " Model " at index 3 after "model" at 1 gives 3; with no
    // match, DefaultLayoutIndex is returned as it is.
    int result = Drawing.DefaultLayoutIndex;
    for (std::size_t i = 0; i < Drawing.Layouts.size(); ++i)
        if (Drawing.Layouts[i].Name.trimmed().toLower() == QStringLiteral("model"))
            result = static_cast<int>(i);
    return result;
}

TCadReadResult ReadCadFile(const QString &FileName, const std::atomic<bool> *Cancel)
{
    // Only the extension, in any case, picks the reader: everything but dwg, dwf, dwfx and dxf
    // goes to ReadHpgl.
    const QString ext = QFileInfo(FileName).suffix().toLower();
    if (ext == QStringLiteral("dwg"))
        return {std::nullopt, QStringLiteral("DWG drawings cannot be read by this program. "
                                             "Save the drawing as DXF to preview it.")};
    if (ext == QStringLiteral("dwf") || ext == QStringLiteral("dwfx"))
        return {std::nullopt, QStringLiteral("DWF drawings cannot be read by this program.")};
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        return {std::nullopt, QStringLiteral("The file cannot be opened: ") + file.errorString()};
    // Checked before the buffer is allocated, so it is never larger than kCadMaxFileBytes.
    if (file.size() > kCadMaxFileBytes)
        return {std::nullopt, QStringLiteral("The file is too large to preview.")};
    // Read in pieces, so that a large file nobody waits for any more stops being read at once.
    QByteArray data(file.size(), Qt::Uninitialized);
    // 4 MiB per read, with Cancel asked before each piece.
    constexpr qint64 kPiece = 4 << 20;
    qint64 got = 0;
    while (got < data.size()) {
        if (Cancel && Cancel->load(std::memory_order_relaxed))
            return {std::nullopt, QStringLiteral("The reading was cancelled.")};
        const qint64 n = file.read(data.data() + got, std::min(kPiece, data.size() - got));
        if (n < 0)
            return {std::nullopt, QStringLiteral("The file cannot be read: ") + file.errorString()};
        // A file shorter than when it was opened ends here; truncate keeps what was read.
        if (n == 0)
            break;
        got += n;
    }
    data.truncate(got);
    TCadReadResult r = ext == QStringLiteral("dxf") ? ReadDxf(data, Cancel) : ReadHpgl(data, Cancel);
    // Cancelled as it ended: nobody takes the drawing, and freeing it would keep a newer read
    // waiting.
    if (r.Drawing && Cancel && Cancel->load(std::memory_order_relaxed)) {
        DisposeCadDrawing(std::move(*r.Drawing));
        return {std::nullopt, QStringLiteral("The reading was cancelled.")};
    }
    return r;
}

TCadReadResult ReadDxfFile(const QString &FileName)
{
    // Reads as DXF whatever the extension, all at once and without a cancel.
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        return {std::nullopt, QStringLiteral("The file cannot be opened: ") + file.errorString()};
    if (file.size() > kCadMaxFileBytes)
        return {std::nullopt, QStringLiteral("The file is too large to preview.")};
    return ReadDxf(file.readAll());
}

} // namespace tessary

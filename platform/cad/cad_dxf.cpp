// DXF drawings (ASCII): the sections, the layer table, blocks and the simple entities.
// Model-space entities make the layout "Model", paper-space ones "Layout1".
#include "platform/cad/cad_disposal.h"
#include "platform/cad/cad_dxf_reader.h"
#include "platform/cad/cad_geometry.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <numbers>

namespace tessary {

namespace dxf {

namespace {

// Strips spaces and tabs from both ends, and also a carriage return from the back, so a value on a
// CRLF line such as "SECTION\r" still compares equal to "SECTION". A leading carriage return is
// kept.
std::string_view Trimmed(std::string_view S)
{
    while (!S.empty() && (S.front() == ' ' || S.front() == '\t'))
        S.remove_prefix(1);
    while (!S.empty() && (S.back() == ' ' || S.back() == '\t' || S.back() == '\r'))
        S.remove_suffix(1);
    return S;
}

} // namespace

// Passes only when every value is finite and no larger than 1e15 in size; an empty list passes.
// For example, {3, -2} passes, while {3, 1e16} and {NAN} fail.
bool Finite(std::initializer_list<double> Values)
{
    // Values a damaged file may hold that no drawing can: infinities, NaN, absurd sizes.
    for (double v : Values)
        if (!std::isfinite(v) || std::fabs(v) > 1e15)
            return false;
    return true;
}

// Reads one group: a code line, then a value line. The Pair keeps only the code plus the offset
// and length of the value inside fData, so its text stays readable for as long as the data does. A
// pair pushed back by Entity is handed out first, so it is never read twice.
bool Reader::Next(Pair &P)
{
    if (fHavePending) {
        fHavePending = false;
        P = fPending;
        return true;
    }
    // Finds the next '\n' from fPos. The line runs up to it, and may still end in '\r', which
    // Trimmed removes. fPos moves past the newline. A last line without a newline ends at the end
    // of the data and leaves fPos one past it.
    auto line = [&](std::uint32_t &Start, std::uint32_t &Length) {
        if (fPos >= std::size_t(fData.size()))
            return false;
        const char *base = fData.constData();
        const void *nl = std::memchr(base + fPos, '\n', std::size_t(fData.size()) - fPos);
        const std::size_t end =
            nl ? std::size_t(static_cast<const char *>(nl) - base) : std::size_t(fData.size());
        Start = std::uint32_t(fPos);
        Length = std::uint32_t(end - fPos);
        fPos = end + 1;
        ++fLine;
        return true;
    };
    // A read nobody waits for any more ends here (the caller drops what it would give).
    if (fCancel && (fLine & 0x3FFF) == 0 && fCancel->load(std::memory_order_relaxed))
        throw Refused("The reading was cancelled.");
    std::uint32_t s = 0, n = 0;
    // Once the EOF pair has been returned, every later call returns false without touching the
    // data.
    if (fSawEof || !line(s, n))
        return false;
    const std::string_view code = Trimmed(std::string_view(fData.constData() + s, n));
    // A blank line at the very end of the file ends the reading quietly, instead of being refused
    // as a bad group code.
    if (code.empty() && fPos >= std::size_t(fData.size()))
        return false;
    int c = 0;
    const auto [end, ec] = std::from_chars(code.data(), code.data() + code.size(), c);
    // The whole trimmed line must be a number from 0 to 1071. "  10" is accepted; "10a", "-1" and
    // "2000" are refused, with the line number in the message.
    if (ec != std::errc() || end != code.data() + code.size() || c < 0 || c > 1071)
        throw Refused("The file cannot be read as a DXF drawing: line " + std::to_string(fLine) +
                      " should hold a group code.");
    // A file cut in the middle of a pair ends where its last whole pair does.
    if (!line(s, n))
        return false;
    P = Pair{c, s, n};
    fSawEof = c == 0 && Text(P) == "EOF";
    return true;
}

// Trimmed view into fData, meant for codes and keywords. Unlike String, it also drops the value's
// surrounding spaces.
std::string_view Reader::Text(const Pair &P) const
{
    return Trimmed(std::string_view(fData.constData() + P.Offset, P.Length));
}

// Drops only a trailing '\r', so leading and trailing spaces in names and texts are kept.
QString Reader::String(const Pair &P) const
{
    std::string_view t(fData.constData() + P.Offset, P.Length);
    if (!t.empty() && t.back() == '\r')
        t.remove_suffix(1);
    // The format keeps a value within 2049 characters; a longer one is cut, not carried.
    t = t.substr(0, 4096);
    const QByteArray bytes(t.data(), qsizetype(t.size()));
    const QString s = QString::fromUtf8(bytes);
    // Older files are in a Windows code page: take them as Latin-1 when they are not UTF-8.
    return s.contains(QChar::ReplacementCharacter) ? QString::fromLatin1(bytes) : s;
}

// std::from_chars does not accept a leading '+', so one is skipped first. Only the parse result is
// checked, not where it stopped, so "+2.5" gives 2.5, "1.5abc" gives 1.5, and "abc" or an empty
// value gives NaN.
double Reader::Real(const Pair &P) const
{
    const std::string_view t = Text(P);
    double v = std::numeric_limits<double>::quiet_NaN();
    const char *b = t.data();
    if (!t.empty() && *b == '+')
        ++b;
    const auto [end, ec] = std::from_chars(b, t.data() + t.size(), v);
    return ec == std::errc() ? v : std::numeric_limits<double>::quiet_NaN();
}

// Goes through Real, so "3.9" gives 3 (truncated towards zero) and "x" gives 0. Huge values are
// clamped to ±9e15 before the cast, so the cast cannot overflow.
long long Reader::Integer(const Pair &P) const
{
    const double v = Real(P);
    return std::isfinite(v) ? static_cast<long long>(std::clamp(v, -9e15, 9e15)) : 0;
}

// Each listed code writes into its target every time it occurs, so the last occurrence wins. A
// code that is absent leaves the caller's starting value, which callers use as the default.
void Reader::Reals(std::span<const Pair> E, std::initializer_list<std::pair<int, double *>> Fields) const
{
    for (const Pair &p : E)
        for (const auto &[code, value] : Fields)
            if (p.Code == code)
                *value = Real(p);
}

// Checks a count the entity declares against the pairs left after it. For example, 10 leader
// vertices at 2 pairs each need 20 pairs; with only 15 left the drawing is refused. This keeps a
// reserve() from running on a made-up count.
std::size_t Reader::Announced(const Pair &P, std::span<const Pair> Rest, int PairsPerItem,
                              const char *What) const
{
    const long long n = Integer(P);
    const std::size_t room = Rest.size() / std::size_t(PairsPerItem);
    if (n < 0 || n > kCadMaxAnnounced || std::size_t(n) > room)
        throw Refused("The drawing cannot be previewed: an entity announces " + std::to_string(n) + " " +
                      What + ", more than the file holds (near line " + std::to_string(fLine) + ").");
    return std::size_t(n);
}

// Collects one entity's pairs up to the next code 0, which is pushed back so the caller's Next
// sees it. The span views fPairs, so the next call to Entity overwrites it. The argument is not
// used.
std::span<const Pair> Reader::Entity(const Pair &)
{
    fPairs.clear();
    // Pieces of a multi-line text beyond what any preview shows are read past, not kept.
    constexpr std::size_t kMaxTextPieces = 64 * 1024;
    std::size_t pieces = 0;
    Pair p;
    while (Next(p)) {
        if (p.Code == 0) {
            fPending = p;
            fHavePending = true;
            return fPairs;
        }
        // Comments, handles, subclass markers and application data: nothing here draws them.
        if (p.Code == 5 || p.Code == 100 || p.Code == 102 || p.Code == 330 || p.Code == 360 || p.Code >= 999)
            continue;
        // Counts the bytes of code 3 pieces. The piece that pushes the total past 64 KiB, and
        // every piece after it, is dropped.
        if (p.Code == 3 && (pieces += p.Length) > kMaxTextPieces)
            continue;
        fPairs.push_back(p);
    }
    // The file ended inside this entity: what it would have said is unknown.
    fPairs.clear();
    fEntityCut = true;
    return fPairs;
}

// Checks the file first: a binary signature is refused, and so is a file whose first 4096 bytes
// hold no "SECTION". It then walks the top level and hands each SECTION, whose name is the
// following code 2, to Section.
TCadDrawing Reader::Read()
{
    if (fData.startsWith("AutoCAD Binary DXF"))
        throw Refused("Binary DXF drawings cannot be read by this program. Save the drawing as ASCII DXF to "
                      "preview it.");
    if (!fData.left(4096).contains("SECTION"))
        throw Refused("The file cannot be read as a DXF drawing.");
    fModel.Name = QStringLiteral("Model");
    fPaperLayout.Name = QStringLiteral("Layout1");
    fLayerByName[QStringLiteral("0")] = 0;
    Pair p;
    while (Next(p)) {
        if (p.Code != 0)
            continue;
        const std::string_view t = Text(p);
        Pair name;
        if (t == "SECTION" && Next(name) && name.Code == 2)
            Section(Text(name));
    }
    // Emits a polyline whose vertices were never closed by SEQEND.
    EndPolyline();
    // References to blocks the file never defines are left out.
    auto resolve = [&](TCadItems &Items) {
        std::erase_if(Items.Inserts,
                      [&](const TCadInsert &I) { return !fBlockDefined[std::size_t(I.Block)]; });
    };
    for (TCadBlock &b : fDrawing.Blocks)
        resolve(b);
    resolve(fModel);
    resolve(fPaperLayout);
    // The model layout is always first. The paper layout is added only when it holds something,
    // which is why AddInfiniteLines takes the second layout as paper space.
    fDrawing.Layouts.push_back(std::move(fModel));
    if (!fPaperLayout.IsEmpty())
        fDrawing.Layouts.push_back(std::move(fPaperLayout));
    // A $TILEMODE of 0 opens the paper layout by default, if there is one. Otherwise the model
    // layout opens.
    fDrawing.DefaultLayoutIndex = fTileMode == 0 && fDrawing.Layouts.size() > 1 ? 1 : 0;
    return std::move(fDrawing);
}

// HEADER, ENTITIES and BLOCKS have their own readers. Any other section is skipped pair by pair
// until ENDSEC. In TABLES, only LAYER, LTYPE and DIMSTYLE records are read; TABLE and ENDTAB
// markers, and the pairs that follow them, are passed over.
void Reader::Section(std::string_view Name)
{
    if (Name == "HEADER")
        return HeaderVariables();
    if (Name == "ENTITIES" || Name == "BLOCKS")
        return Entities(Name == "BLOCKS");
    Pair p;
    while (Next(p)) {
        if (p.Code != 0)
            continue;
        const std::string_view t = Text(p);
        if (t == "ENDSEC" || t == "EOF")
            return;
        if (Name != "TABLES" || (t != "LAYER" && t != "LTYPE" && t != "DIMSTYLE"))
            continue;
        const std::span<const Pair> e = Entity(p);
        if (fEntityCut)
            return;
        if (t == "LAYER")
            LayerEntry(e);
        else if (t == "LTYPE")
            LineTypeEntry(e);
        else
            DimStyleEntry(e);
    }
}

// A code 9 names a variable, and the pairs after it belong to that variable until the next code 9.
// The loop ends at the section's code 0, which it consumes.
void Reader::HeaderVariables()
{
    Pair p;
    std::string_view var;
    double arrow = fArrowSize, scale = 1;
    while (Next(p)) {
        if (p.Code == 0)
            break;
        // Zero, negative and non-finite values leave the earlier setting in place.
        const bool positive = Finite({Real(p)}) && Real(p) > 0;
        if (p.Code == 9)
            var = Text(p);
        else if (var == "$TILEMODE" && p.Code == 70)
            fTileMode = int(Integer(p));
        else if (var == "$LTSCALE" && p.Code == 40 && positive)
            fDrawing.LineTypeScale = Real(p);
        else if (var == "$DIMASZ" && p.Code == 40 && positive)
            arrow = Real(p);
        else if (var == "$DIMSCALE" && p.Code == 40 && positive)
            scale = Real(p);
    }
    // The two are combined after the loop, so $DIMASZ and $DIMSCALE may come in either order. For
    // example, an arrow of 0.18 with a scale of 10 gives 1.8.
    fArrowScale = scale;
    fArrowSize = arrow * scale;
}

// Style names are upper-cased, matching Leader's lookup of its code 3 style. Code 41 is the arrow
// size and code 40 its scale. For example, an arrow of 2.5 with scale 0 is stored as 2.5 times the
// header's $DIMSCALE.
void Reader::DimStyleEntry(std::span<const Pair> E)
{
    QString name;
    double arrow = NAN, scale = NAN;
    for (const Pair &p : E)
        if (p.Code == 2)
            name = String(p).toUpper();
    Reals(E, {{41, &arrow}, {40, &scale}});
    if (!Finite({arrow}) || arrow <= 0)
        return;
    // A scale of 0 is the viewport's: the drawing's own stands in.
    fArrowByStyle[name] = arrow * (Finite({scale}) && scale > 0 ? scale : fArrowScale);
}

// Fills a layer from its table record. For example, colour -3 becomes colour 3 with the layer
// hidden. Bit 1 of code 70 also hides the layer. The line type index is raised to at least
// kCadContinuous.
void Reader::LayerEntry(std::span<const Pair> E)
{
    TCadLayer l;
    for (const Pair &p : E) {
        switch (p.Code) {
        case 2:
            l.Name = String(p);
            break;
        case 62: {
            const long long c = Integer(p);
            l.Color = int(std::clamp<long long>(std::llabs(c), 1, 255));
            l.Visible = l.Visible && c >= 0; // a negative colour turns the layer off
            break;
        }
        case 70:
            l.Visible = l.Visible && (Integer(p) & 1) == 0;
            break; // frozen
        case 370:
            l.Weight = int(std::clamp<long long>(Integer(p), -3, 211));
            break;
        case 420:
            l.TrueColor = 0xFF000000u | QRgb(Integer(p) & 0xFFFFFF);
            break;
        case 6:
            l.LineType = std::max(kCadContinuous, LineTypeIndex(String(p)));
            break;
        default:
            break;
        }
    }
    // The record replaces whatever sits at the layer's index, including a default entry made
    // earlier when an entity named the layer. A duplicate record replaces the earlier one.
    const int i = LayerIndex(l.Name);
    fDrawing.Layers[std::size_t(i)] = l;
}

// Dash lengths (code 49) are kept in file order, and non-finite ones are skipped. Only names with
// an index above kCadContinuous store a pattern; CONTINUOUS, BYLAYER, BYBLOCK and an empty name
// keep none.
void Reader::LineTypeEntry(std::span<const Pair> E)
{
    QString name;
    std::vector<double> pattern;
    for (std::size_t k = 0; k < E.size(); ++k) {
        const Pair &p = E[k];
        if (p.Code == 2)
            name = String(p);
        else if (p.Code == 73)
            pattern.reserve(Announced(p, E.subspan(k + 1), 1, "line type dashes"));
        else if (p.Code == 49 && Finite({Real(p)}))
            pattern.push_back(Real(p));
    }
    const int i = LineTypeIndex(name);
    if (i > kCadContinuous)
        fDrawing.LineTypes[std::size_t(i)].Pattern = std::move(pattern);
}

// Looked up without regard to case; the spelling seen first is the one stored. An unknown name
// gets an entry with an empty pattern, which a later LTYPE record can fill.
int Reader::LineTypeIndex(const QString &Name)
{
    const QString upper = Name.toUpper();
    if (upper == QStringLiteral("BYLAYER"))
        return kCadLineTypeByLayer;
    if (upper == QStringLiteral("BYBLOCK"))
        return kCadLineTypeByBlock;
    if (upper == QStringLiteral("CONTINUOUS") || upper.isEmpty())
        return kCadContinuous;
    const auto [it, added] = fLineTypeByName.try_emplace(upper, int(fDrawing.LineTypes.size()));
    if (added)
        fDrawing.LineTypes.push_back(TCadLineType{Name, {}});
    return it->second;
}

// Unlike line types, layer names are matched exactly, with case.
int Reader::LayerIndex(const QString &Name)
{
    const auto [it, added] = fLayerByName.try_emplace(Name, int(fDrawing.Layers.size()));
    if (added)
        fDrawing.Layers.push_back(TCadLayer{Name});
    return it->second;
}

// Referencing a name that has not been seen adds an empty, undefined block. The ENTITIES section
// can therefore name blocks before or after BLOCKS defines them.
int Reader::BlockIndex(const QString &Name)
{
    const auto [it, added] = fBlockByName.try_emplace(Name, int(fDrawing.Blocks.size()));
    if (added) {
        fDrawing.Blocks.emplace_back();
        fDrawing.Blocks.back().Name = Name;
        fBlockDefined.push_back(false);
    }
    return it->second;
}

// BLOCK and ENDBLK are only recognised inside BLOCKS. fBlock, set from the name and reset to -1,
// routes everything in between to that block through Holder.
void Reader::Entities(bool InBlocks)
{
    Pair p;
    while (Next(p)) {
        if (p.Code != 0)
            continue;
        const std::string_view type = Text(p);
        if (type == "ENDSEC" || type == "EOF") {
            EndPolyline();
            return;
        }
        const std::span<const Pair> e = Entity(p);
        if (fEntityCut)
            break;
        // Each block boundary first emits any open polyline, so the polyline stays in the holder
        // its vertices belonged to.
        if (InBlocks && type == "BLOCK") {
            EndPolyline();
            QString name;
            QPointF base;
            for (const Pair &q : e) {
                if (q.Code == 2)
                    name = String(q);
                else if (q.Code == 10 && Finite({Real(q)}))
                    base.setX(Real(q));
                else if (q.Code == 20 && Finite({Real(q)}))
                    base.setY(Real(q));
            }
            fBlock = BlockIndex(name);
            fBlockDefined[std::size_t(fBlock)] = true;
            fDrawing.Blocks[std::size_t(fBlock)].Base = base;
        } else if (InBlocks && type == "ENDBLK") {
            EndPolyline();
            fBlock = -1;
        } else {
            Dispatch(type, e);
        }
    }
}

// Visible comes from code 60 (0 means shown), Paper from code 67 (1 means paper space), and
// Mirrored from a negative extrusion Z (code 230). Codes that are absent leave the defaults.
TCadStyle Reader::Style(std::span<const Pair> E, bool &Visible, bool &Paper, bool &Mirrored)
{
    TCadStyle s;
    Visible = true;
    Paper = false;
    Mirrored = false;
    for (const Pair &p : E) {
        switch (p.Code) {
        case 8:
            s.Layer = LayerIndex(String(p));
            break;
        case 62: {
            // Only 0 (by block) to 256 (by layer) are colour numbers; anything else (a file may
            // write -1) is the default colour.
            const double c = Real(p);
            // For example, 256 stays 256 (by layer), while 2.5 and -1 become 7.
            s.Color = c >= 0 && c <= 256 && c == std::floor(c) ? int(c) : 7;
            break;
        }
        case 420:
            s.TrueColor = 0xFF000000u | QRgb(Integer(p) & 0xFFFFFF);
            break;
        case 370:
            s.Weight = int(std::clamp<long long>(Integer(p), -3, 211));
            break;
        case 67:
            Paper = Integer(p) == 1;
            break;
        case 60:
            Visible = Integer(p) == 0;
            break;
        case 230:
            Mirrored = Real(p) < 0;
            break;
        case 6:
            s.LineType = LineTypeIndex(String(p));
            break;
        case 48:
            s.LineTypeScale = Finite({Real(p)}) && Real(p) > 0 ? Real(p) : 1;
            break;
        default:
            break;
        }
    }
    return s;
}

// VERTEX and SEQEND are handled before EndPolyline, so vertices collect into the open polyline.
// Every other entity closes that polyline first.
void Reader::Dispatch(std::string_view Type, std::span<const Pair> E)
{
    if (Type == "VERTEX")
        return Vertex(E);
    if (Type == "SEQEND")
        return EndPolyline();
    EndPolyline();
    bool visible = true, mirrored = false;
    // fPaper is overwritten by each entity other than a vertex. Later vertices therefore go to the
    // space of the polyline that opened them.
    const TCadStyle s = Style(E, visible, fPaper, mirrored);
    // Counted before the visibility check and before the type is matched, so hidden and unknown
    // entities also keep ReadDxf from reporting an empty drawing.
    ++fDrawing.Entities;
    if (!visible)
        return;
    if (Type == "LINE")
        Line(E, s);
    else if (Type == "CIRCLE" || Type == "ARC")
        Circle(E, s, Type == "ARC", mirrored);
    else if (Type == "ELLIPSE")
        Ellipse(E, s);
    else if (Type == "LWPOLYLINE")
        LwPolyline(E, s, mirrored);
    else if (Type == "POLYLINE")
        Polyline(E, s, mirrored);
    else if (Type == "SOLID" || Type == "TRACE" || Type == "3DFACE")
        Quad(E, s, Type != "3DFACE", mirrored);
    else if (Type == "XLINE" || Type == "RAY")
        Infinite(E, s, Type == "RAY", mirrored);
    else if (Type == "POINT")
        Point(E, s);
    else if (Type == "TEXT" || Type == "ATTRIB")
        Text(E, s, Type == "ATTRIB", mirrored);
    else if (Type == "MTEXT")
        MText(E, s);
    else if (Type == "INSERT" || Type == "DIMENSION" || Type == "ACAD_TABLE")
        Insert(E, s,
               Type == "INSERT"      ? Reference::Insert
               : Type == "DIMENSION" ? Reference::Dimension
                                     : Reference::Table,
               mirrored);
    else if (Type == "LEADER")
        Leader(E, s);
    else if (Type == "SPLINE")
        Spline(E, s);
    else if (Type == "HATCH")
        Hatch(E, s, mirrored);
}

// Inside a block definition, everything goes to that block, whatever its paper-space flag says.
TCadItems &Reader::Holder(bool Paper)
{
    if (fBlock >= 0)
        return fDrawing.Blocks[std::size_t(fBlock)];
    return Paper ? fPaperLayout : fModel;
}

// Paths without points are dropped here, so the drawing functions may pass one along unchecked.
void Reader::AddPath(TCadPath P, bool Mirrored)
{
    if (P.Points.empty())
        return;
    // Entities drawn from below (extrusion towards -Z) see their plane mirrored.
    if (Mirrored) {
        for (QPointF &q : P.Points)
            q.setX(-q.x());
        for (double &b : P.Bulges)
            b = -b; // a mirror turns arcs the other way
    }
    Holder(fPaper).Paths.push_back(std::move(P));
}

// Missing coordinates default to 0, so a line with only its first point runs from there to the
// origin.
void Reader::Line(std::span<const Pair> E, const TCadStyle &S)
{
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    Reals(E, {{10, &x1}, {20, &y1}, {11, &x2}, {21, &y2}});
    if (!Finite({x1, y1, x2, y2}))
        return;
    AddPath(TCadPath{{QPointF(x1, y1), QPointF(x2, y2)}, false, false, {}, 0, S}, false);
}

// For example, an arc from 0° to 90° gives points at 0°, 45° and 90°, each half with bulge
// tan(11.25°) ≈ 0.199. A full circle gives two opposite points with bulge 1 each, which is a half
// circle apiece. Radii of 0 or below are dropped.
void Reader::Circle(std::span<const Pair> E, const TCadStyle &S, bool Arc, bool Mirrored)
{
    double cx = 0, cy = 0, r = 0, a1 = 0, a2 = 360;
    Reals(E, {{10, &cx}, {20, &cy}, {40, &r}, {50, &a1}, {51, &a2}});
    if (!Finite({cx, cy, r, a1, a2}) || r <= 0)
        return;
    // Arcs of a polyline, which the renderer flattens for the size it draws them at: a circle
    // two half circles, an arc two halves of itself (no bulge then comes near a whole turn).
    TCadPath path;
    path.Style = S;
    const QPointF c(cx, cy);
    auto at = [&](double Deg) { return c + QPointF(std::cos(Deg * kCadDeg), std::sin(Deg * kCadDeg)) * r; };
    const double sweep = Arc ? CadCcwSweep(a1, a2) : 360;
    if (sweep >= 360) {
        path.Points = {at(a1), at(a1 + 180)};
        path.Bulges = {1, 1};
        path.Closed = true;
    } else {
        path.Points = {at(a1), at(a1 + sweep / 2), at(a1 + sweep)};
        const double bulge = std::tan(sweep / 8 * kCadDeg);
        path.Bulges = {bulge, bulge, 0};
    }
    AddPath(std::move(path), Mirrored);
}

// Codes 11/21 give the major axis as a vector from the centre, and ratio is minor over major.
// Codes 41/42 are parameters in radians, with 0 to a full turn as the default.
void Reader::Ellipse(std::span<const Pair> E, const TCadStyle &S)
{
    double cx = 0, cy = 0, mx = 1, my = 0, ratio = 1, a1 = 0, a2 = 2 * std::numbers::pi;
    Reals(E, {{10, &cx}, {20, &cy}, {11, &mx}, {21, &my}, {40, &ratio}, {41, &a1}, {42, &a2}});
    if (!Finite({cx, cy, mx, my, ratio, a1, a2}))
        return;
    const double major = std::hypot(mx, my);
    // For example, 0 to 2π gives a fmod of 0, which becomes 2π. π to π/2 gives -π/2, which becomes
    // 3π/2.
    double sweep = std::fmod(a2 - a1, 2 * std::numbers::pi);
    if (sweep <= 1e-12)
        sweep += 2 * std::numbers::pi;
    TCadPath path;
    path.Style = S;
    CadArcPoints(path.Points, QPointF(cx, cy), major, major * ratio, std::atan2(my, mx), a1, a1 + sweep);
    AddPath(std::move(path), false);
}

// A point is stored as a path with a single point.
void Reader::Point(std::span<const Pair> E, const TCadStyle &S)
{
    double x = 0, y = 0;
    Reals(E, {{10, &x}, {20, &y}});
    if (Finite({x, y}))
        AddPath(TCadPath{{QPointF(x, y)}, false, false, {}, 0, S}, false);
}

} // namespace dxf

// Refuses oversized data before parsing anything. A refusal, including a cancelled read, and an
// allocation failure both become an error text. The third result field warns when the file was cut
// short but still produced a drawing.
TCadReadResult ReadDxf(const QByteArray &Data, const std::atomic<bool> *Cancel)
{
    if (Data.size() > kCadMaxFileBytes)
        return {std::nullopt, QStringLiteral("The file is too large to preview.")};
    TCadDrawing drawing;
    bool endedEarly = false;
    std::vector<dxf::InfiniteLine> infinite;
    dxf::Reader reader(Data, Cancel);
    try {
        drawing = reader.Read();
        endedEarly = reader.EndedEarly();
        infinite = reader.InfiniteLines();
    } catch (const dxf::Refused &e) {
        // A newer read waits for this worker: what this one read is freed away from it.
        if (Cancel && Cancel->load(std::memory_order_relaxed))
            DisposeCadDrawing(reader.TakeRead());
        return {std::nullopt, QString::fromStdString(e.what())};
    } catch (const std::bad_alloc &) {
        return {std::nullopt, QStringLiteral("The drawing is too large to preview.")};
    }
    // The message distinguishes a file cut before its first entity from one that ends properly
    // with nothing drawable.
    if (drawing.Entities == 0)
        return {std::nullopt, endedEarly
                                  ? QStringLiteral("The DXF drawing ends early, before anything this "
                                                   "program can draw.")
                                  : QStringLiteral("The DXF drawing holds nothing this program can draw.")};
    // An empty string means success. The second call takes in the lines just added, clipped to the
    // boxes that the first call produced.
    QString error = FinishCadDrawing(drawing);
    // Lines without end reach across what their layout or block shows, known only now.
    if (error.isEmpty() && !infinite.empty()) {
        dxf::AddInfiniteLines(drawing, infinite);
        error = FinishCadDrawing(drawing);
    }
    if (!error.isEmpty())
        return {std::nullopt, error};
    return {std::move(drawing), QString(),
            endedEarly
                ? QStringLiteral("The file ends early: the preview shows what was read before its end.")
                : QString()};
}

} // namespace tessary

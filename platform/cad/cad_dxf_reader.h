// Our DXF reader (internal to the CAD preview): a tokenizer over the file's group codes and
// values, and handlers that turn each entity into the drawing model. Counts that a file
// announces are checked against what it holds before anything is reserved for them.
#pragma once

#include "platform/cad/cad_drawing.h"
#include "platform/cad/cad_geometry.h"

#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace tessary::dxf {

// One group code and its value (a range of the file's bytes).
struct Pair {
    int Code = 0;
    std::uint32_t Offset = 0, Length = 0;
};

// A line without end (XLINE) or with one end (RAY): drawn across what its holder shows once
// that is known. Holder is a block's index, or one of these.
inline constexpr int kModelHolder = -1, kPaperHolder = -2;
struct InfiniteLine {
    int Holder = kModelHolder;
    QPointF Base, Dir;
    bool Ray = false;
    TCadStyle Style;
};
// Adds each line, cut to the box of what its holder showed before (its own point included).
void AddInfiniteLines(TCadDrawing &Drawing, const std::vector<InfiniteLine> &Lines);

// Ends the reading with a message the user can read.
struct Refused : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Reader
{
public:
    explicit Reader(const QByteArray &Data, const std::atomic<bool> *Cancel = nullptr)
        : fData(Data), fCancel(Cancel)
    {
    }
    TCadDrawing Read();
    // The file stopped before its end marker: the drawing holds what came before.
    bool EndedEarly() const { return !fSawEof; }
    const std::vector<InfiniteLine> &InfiniteLines() const { return fInfinite; }
    // What a read that stopped holds, to be freed.
    TCadDrawing TakeRead()
    {
        fDrawing.Layouts.push_back(std::move(fModel));
        fDrawing.Layouts.push_back(std::move(fPaperLayout));
        return std::move(fDrawing);
    }

    // ---- values of pairs ----
    std::string_view Text(const Pair &P) const;
    QString String(const Pair &P) const;
    double Real(const Pair &P) const; // NaN when not a number
    long long Integer(const Pair &P) const;
    // Reads the real values of the listed group codes into their variables (the last wins).
    void Reals(std::span<const Pair> E, std::initializer_list<std::pair<int, double *>> Fields) const;

    // Refuses an entity's announced count that is absurd or more than its pairs can hold.
    std::size_t Announced(const Pair &P, std::span<const Pair> Rest, int PairsPerItem,
                          const char *What) const;

private:
    bool Next(Pair &P);
    void Section(std::string_view Name);
    void LayerEntry(std::span<const Pair> E);
    void LineTypeEntry(std::span<const Pair> E);
    void DimStyleEntry(std::span<const Pair> E);
    int LineTypeIndex(const QString &Name);
    void HeaderVariables();
    // Reads the pairs of the entity that begins with the pair just read (code 0).
    std::span<const Pair> Entity(const Pair &Head);
    void Entities(bool InBlocks);
    void Dispatch(std::string_view Type, std::span<const Pair> E);

    // entity handlers
    TCadStyle Style(std::span<const Pair> E, bool &Visible, bool &Paper, bool &Mirrored);
    TCadItems &Holder(bool Paper);
    void AddPath(TCadPath P, bool Mirrored);
    // A polyline's vertex: its bulge and its widths where the segment it starts begins and ends.
    struct PolyVertex {
        QPointF P;
        double Bulge = 0, StartWidth = 0, EndWidth = 0;
    };
    void AddPolyline(const std::vector<PolyVertex> &V, bool Closed, const TCadStyle &S, bool Mirrored);
    void TaperedSegment(const PolyVertex &A, QPointF B, const TCadStyle &S, bool Mirrored);
    void Line(std::span<const Pair> E, const TCadStyle &S);
    void Circle(std::span<const Pair> E, const TCadStyle &S, bool Arc, bool Mirrored);
    void Ellipse(std::span<const Pair> E, const TCadStyle &S);
    void LwPolyline(std::span<const Pair> E, const TCadStyle &S, bool Mirrored);
    void Polyline(std::span<const Pair> E, const TCadStyle &S, bool Mirrored);
    void Vertex(std::span<const Pair> E);
    void EndPolyline();
    void MeshEdges();
    void Quad(std::span<const Pair> E, const TCadStyle &S, bool Filled, bool Mirrored);
    void Infinite(std::span<const Pair> E, const TCadStyle &S, bool Ray, bool Mirrored);
    void Point(std::span<const Pair> E, const TCadStyle &S);
    void Text(std::span<const Pair> E, const TCadStyle &S, bool Attribute, bool Mirrored);
    void MText(std::span<const Pair> E, const TCadStyle &S);
    // What refers to a block: a reference placed, scaled, turned and arrayed; a dimension,
    // whose block is drawn where it was made; a table, whose block is placed at its corner.
    enum class Reference { Insert, Dimension, Table };
    void Insert(std::span<const Pair> E, const TCadStyle &S, Reference Kind, bool Mirrored);
    void Leader(std::span<const Pair> E, const TCadStyle &S);
    void Spline(std::span<const Pair> E, const TCadStyle &S);
    void Hatch(std::span<const Pair> E, const TCadStyle &S, bool Mirrored);
    void GradientColor(std::span<const Pair> E, TCadStyle &S) const;

    int LayerIndex(const QString &Name);
    int BlockIndex(const QString &Name);

    const QByteArray &fData;
    const std::atomic<bool> *fCancel = nullptr;
    std::size_t fPos = 0;
    std::size_t fLine = 0;
    bool fSawEof = false;
    bool fEntityCut = false; // the file ended inside the last entity
    TCadDrawing fDrawing;
    TCadLayout fModel, fPaperLayout;
    std::map<QString, int> fLayerByName, fBlockByName, fLineTypeByName;
    std::vector<bool> fBlockDefined;
    int fBlock = -1; // the block being defined, or -1
    std::vector<Pair> fPairs;
    Pair fPending;
    bool fHavePending = false;
    // An open POLYLINE waiting for its vertices.
    bool fInPolyline = false, fPolylinePaper = false, fPolylineMirrored = false;
    bool fPaper = false; // of the entity being read
    TCadStyle fPolylineStyle;
    bool fPolylineClosed = false;
    std::vector<PolyVertex> fVertices;
    // A mesh (POLYLINE flag 16: Rows by Columns vertices, closed either way by flags 1 and
    // 32) or a polyface mesh (flag 64: vertices, then faces of up to four of them, an edge
    // hidden where its first vertex's number is negative).
    long long fMeshFlags = 0;
    int fMeshRows = 0, fMeshColumns = 0;
    std::vector<std::array<long long, 4>> fFaces;
    double fDefaultStartWidth = 0, fDefaultEndWidth = 0; // of the open POLYLINE
    int fTileMode = 1;
    // Arrowheads: the header's size ($DIMASZ times $DIMSCALE) and each dimension style's.
    double fArrowSize = 0.18, fArrowScale = 1;
    std::map<QString, double> fArrowByStyle;
    std::size_t fPatternBudget = kCadPatternBudget; // pieces the hatch patterns may still make
    std::vector<InfiniteLine> fInfinite;
};

bool Finite(std::initializer_list<double> Values);

} // namespace tessary::dxf

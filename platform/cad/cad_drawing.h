// Vector drawings read from CAD files for the open dialog's preview: DXF and HPGL/2 plot
// files, both read by our own code. A drawing is a set of layouts and blocks, each holding
// polylines (curves flattened when read), fills, texts and block references in drawing
// units with Y pointing up. Block references stay references: they are expanded only
// while drawing, so a file's memory stays in proportion to its size.
#pragma once

#include <QByteArray>
#include <QPointF>
#include <QRectF>
#include <QRgb>
#include <QString>
#include <QTransform>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

class QFont;
class QPainter;
class QRect;

namespace tessary {

// Colour numbers with a meaning of their own; 1 to 255 index the standard colour table.
inline constexpr int kCadByBlock = 0;
inline constexpr int kCadByLayer = 256;
// Line weights in hundredths of a millimetre, or one of these.
inline constexpr int kCadWeightByLayer = -1;
inline constexpr int kCadWeightByBlock = -2;
inline constexpr int kCadWeightDefault = -3;
inline constexpr int kCadDefaultWeight = 25;
// Line types: an index of the drawing's list, or one of these.
inline constexpr int kCadLineTypeByLayer = -1;
inline constexpr int kCadLineTypeByBlock = -2;
inline constexpr int kCadContinuous = 0;

struct TCadStyle {
    int Color = kCadByLayer;
    // A colour the file gives as red, green and blue; used when not zero.
    QRgb TrueColor = 0;
    int Weight = kCadWeightByLayer;
    int Layer = 0;
    // Index of the drawing's line types, or one of the kCadLineType values.
    int LineType = kCadLineTypeByLayer;
    double LineTypeScale = 1;
    // Index of the drawing's line shapes (0: the renderer's own).
    int LineShape = 0;
};

struct TCadLayer {
    QString Name;
    int Color = 7;
    QRgb TrueColor = 0;
    int Weight = kCadWeightDefault;
    bool Visible = true;
    int LineType = kCadContinuous;
};

// A dash pattern in drawing units: dashes positive, gaps negative, dots zero.
struct TCadLineType {
    QString Name;
    std::vector<double> Pattern;
};

// How a line wider than a pixel ends and turns its corners (a plot's line attributes, in
// their numbers). Mitred corners reaching beyond the miter limit are cut there; mitred and
// bevelled ones are bevelled then.
enum TCadLineEnd : std::uint8_t { leButt = 1, leSquare, leTriangle, leRound };
enum TCadLineJoin : std::uint8_t { ljMitre = 1, ljMitreBevel, ljTriangle, ljRound, ljBevel, ljNone };
struct TCadLineShape {
    TCadLineEnd End = leRound;
    TCadLineJoin Join = ljRound;
    // The longest a mitred corner may be, from its inner to its outer corner, in widths.
    double MiterLimit = 5;
    bool operator==(const TCadLineShape &) const = default;
};

// The bulges of a path: what a vector holds, kept behind one pointer, so that the countless
// paths without arcs (lines of a large drawing) pay eight bytes for them rather than a
// vector's twenty-four.
class TCadBulges
{
public:
    TCadBulges() = default;
    TCadBulges(const TCadBulges &O) : fV(O.fV ? std::make_unique<std::vector<double>>(*O.fV) : nullptr) {}
    TCadBulges(TCadBulges &&) noexcept = default;
    TCadBulges &operator=(const TCadBulges &O)
    {
        if (this != &O)
            fV = O.fV ? std::make_unique<std::vector<double>>(*O.fV) : nullptr;
        return *this;
    }
    TCadBulges &operator=(TCadBulges &&) noexcept = default;
    TCadBulges &operator=(std::initializer_list<double> L)
    {
        fV = std::make_unique<std::vector<double>>(L);
        return *this;
    }
    bool empty() const { return !fV || fV->empty(); }
    std::size_t size() const { return fV ? fV->size() : 0; }
    double operator[](std::size_t I) const { return (*fV)[I]; }
    double &operator[](std::size_t I) { return (*fV)[I]; }
    double &back() { return fV->back(); }
    void push_back(double B)
    {
        if (!fV)
            fV = std::make_unique<std::vector<double>>();
        fV->push_back(B);
    }
    void pop_back() { fV->pop_back(); }
    void clear() { fV.reset(); }
    double *begin() { return fV ? fV->data() : nullptr; }
    double *end() { return fV ? fV->data() + fV->size() : nullptr; }
    const double *begin() const { return fV ? fV->data() : nullptr; }
    const double *end() const { return fV ? fV->data() + fV->size() : nullptr; }

private:
    std::unique_ptr<std::vector<double>> fV;
};

struct TCadPath {
    std::vector<QPointF> Points;
    bool Closed = false;
    // Filled with its colour; Breaks are the indices where further loops of the fill begin.
    bool Filled = false;
    std::vector<std::uint32_t> Breaks;
    // A polyline's own width in drawing units (0: drawn by its line weight).
    double Width = 0;
    TCadStyle Style;
    // Empty, or one per point: the bulge (tangent of a quarter of the sweep, positive
    // counter-clockwise) of the arc from that point to the next, the last point's closing
    // a closed path. Only a path of one loop has them; the renderer flattens them for the
    // size they are drawn at.
    TCadBulges Bulges;
};

// Calls Do(From, To) for the index range of each loop of Path (fills and hatch boundaries
// have several); a break past the points ends the last loop there.
template <class F> void ForEachCadLoop(const TCadPath &Path, F Do)
{
    const std::size_t n = Path.Points.size();
    std::size_t from = 0;
    for (std::size_t i = 0; i <= Path.Breaks.size(); ++i) {
        const std::size_t to = i < Path.Breaks.size() ? std::min<std::size_t>(Path.Breaks[i], n) : n;
        if (to > from)
            Do(from, to);
        from = std::max(from, to);
    }
}

struct TCadText {
    QString Text; // lines separated by '\n'
    QPointF Pos;
    double Height = 1;
    double AngleDeg = 0;
    double WidthFactor = 1;
    int HAlign = 0; // 0 left, 1 centre, 2 right
    int VAlign = 0; // 0 baseline, 1 bottom (the lowest descender), 2 middle, 3 top
    // Seen from below: read backwards, as in a mirror (the letters turned about the text's
    // own vertical axis through its point).
    bool Mirrored = false;
    // Drawn only inside this rectangle of its holder's coordinates; a null one: everywhere.
    QRectF Clip;
    TCadStyle Style;
};

struct TCadInsert {
    int Block = -1;
    QPointF Pos;
    double Sx = 1, Sy = 1, AngleDeg = 0;
    int Columns = 1, Rows = 1;
    double ColumnSpacing = 0, RowSpacing = 0;
    TCadStyle Style;
    // The block's coordinates in the coordinates of what holds the reference (one copy
    // of an array).
    QTransform Transform(QPointF Base) const;
};

struct TCadItems {
    std::vector<TCadPath> Paths;
    std::vector<TCadText> Texts;
    std::vector<TCadInsert> Inserts;
    bool IsEmpty() const { return Paths.empty() && Texts.empty() && Inserts.empty(); }
};

struct TCadBlock : TCadItems {
    QString Name;
    QPointF Base;
    QRectF Box; // in the block's own coordinates, filled in by FinishCadDrawing
};

struct TCadLayout : TCadItems {
    QString Name;
    QRectF Box; // filled in by FinishCadDrawing
    // The box around everything the layout shows; an empty rectangle when it shows nothing.
    QRectF Extents() const { return Box; }
};

struct TCadDrawing {
    std::vector<TCadLayout> Layouts;
    std::vector<TCadBlock> Blocks;
    std::vector<TCadLayer> Layers{TCadLayer{QStringLiteral("0")}};
    // Index 0 is the continuous line.
    std::vector<TCadLineType> LineTypes{TCadLineType{QStringLiteral("CONTINUOUS"), {}}};
    double LineTypeScale = 1;
    // Index 0 is the renderer's own: round ends and corners.
    std::vector<TCadLineShape> LineShapes{TCadLineShape{}};
    int DefaultLayoutIndex = 0;
    // What drawing every layout costs: segments and texts drawn plus references expanded.
    std::uint64_t Cost = 0;
    // The number of entities read (references count once).
    std::size_t Entities = 0;
};

// A drawing, or why there is none (a message the user can read). Warning says what the
// drawing shown lacks (a file that ends early, for example).
struct TCadReadResult {
    std::optional<TCadDrawing> Drawing;
    QString Error;
    QString Warning;
};

// Limits that keep a damaged or hostile file from hanging the program or exhausting memory.
// The budget counts every block reference expanded and every segment and text drawn.
inline constexpr std::uint64_t kCadExpansionBudget = 20'000'000;
// The most items (vertices, knots, loops, ...) one entity may announce.
inline constexpr std::int64_t kCadMaxAnnounced = 10'000'000;
inline constexpr qint64 kCadMaxFileBytes = 512LL * 1024 * 1024;

// Reads the file by its extension: .dxf, the HPGL/2 plot extensions; DWG and DWF files
// get a message that they cannot be read. A read on a worker thread ends soon after Cancel
// is set (with no drawing).
TCadReadResult ReadCadFile(const QString &FileName, const std::atomic<bool> *Cancel = nullptr);
TCadReadResult ReadDxfFile(const QString &FileName);
TCadReadResult ReadDxf(const QByteArray &Data, const std::atomic<bool> *Cancel = nullptr);
TCadReadResult ReadHpgl(const QByteArray &Data, const std::atomic<bool> *Cancel = nullptr);

// Checks the block references (a block inserting itself, directly or through others, and
// the expansion budget) and computes the boxes and the cost. An empty string when the
// drawing can be shown, else the reason it cannot.
QString FinishCadDrawing(TCadDrawing &Drawing);

// The default layout of the preview: the last layout named "model" (blanks trimmed, any
// case), else the file's own default.
int CadDefaultLayout(const TCadDrawing &Drawing);

// The colour of a colour number of the standard 256-entry table (7 is white: the
// renderer shows it black on its white background).
QRgb CadIndexColor(int Index);

// The colour that is white on a dark screen and black on paper (colour number 7, and what
// nothing else colours); a colour the file gives as red, green and blue is drawn as given.
inline constexpr QRgb kCadForeground = 0x00FFFFFF;

// Calls the visitors for every path and text a layout shows, block references expanded,
// with the transformation to drawing coordinates and the colour and weight resolved
// (by layer and by block). OnInsert may refuse a reference (for example one too small
// to see): it is then not expanded.
struct TCadResolved {
    QRgb Color = kCadForeground;
    int Weight = kCadDefaultWeight; // hundredths of a millimetre
    int Layer = 0;
    int LineType = kCadContinuous;
    double LineTypeScale = 1; // the entity's own, the drawing's applied by the renderer
    int LineShape = 0;
};
struct TCadWalker {
    virtual ~TCadWalker() = default;
    virtual void Path(const TCadPath &, const QTransform &, const TCadResolved &) {}
    virtual void Text(const TCadText &, const QTransform &, const TCadResolved &) {}
    virtual bool Insert(const TCadBlock &, const QTransform &, const TCadResolved &) { return true; }
    // True when the walker wants nothing more: the walk ends there.
    virtual bool Done() const { return false; }
};
void WalkCadLayout(const TCadDrawing &Drawing, int Layout, TCadWalker &Walker);

// How a layout is placed in a target rectangle: fitted with its proportions kept and
// centred, turned by Rotation degrees about the centre of its extents.
// The blank border a fitted drawing keeps on every side, in pixels.
inline constexpr int kCadFitMargin = 4;
struct TCadView {
    QTransform ToScreen; // drawing coordinates to pixels
    QRectF Extents;      // of the turned drawing, in drawing units
    double Scale = 1;    // pixels per drawing unit
};
TCadView FitCadLayout(const TCadDrawing &Drawing, int Layout, const QRect &Target, double RotationDeg = 0);

// What one picture of a preview may cost, in units of work: every segment, letter, dot and
// block reference walked is one unit, and what the rasteriser pays for it adds to that (a
// line by its length times its width, a letter by its area; a fill, an outlined letter or a
// wide line by the rows its outline's edges cross; see cad_render.cpp). A shape that costs
// more than is left is drawn in part or simpler, and the picture is then not whole. A
// picture also stops at a time limit, so that whatever the file holds it is drawn well within
// a second; what was drawn by then is shown with a note (CadCutShortNote).
inline constexpr std::uint64_t kCadDrawBudget = 2'000'000;
inline constexpr int kCadDrawTimeLimitMs = 350;
// Texts drawn smaller than this many pixels, or beyond the characters a preview draws in
// letters, are shown as a line where their words stand.
inline constexpr double kCadSmallestLetters = 4;
inline constexpr std::uint64_t kCadLetterBudget = 100'000;

// Line weights are widths on paper, not in the drawing: the preview draws them in pixels
// whatever its scale, the default weight one pixel wide and heavier ones in proportion
// (rounded to whole pixels), up to this many pixels.
inline constexpr double kCadMaxWeightPixels = 8;
double CadWeightPixels(int Weight);

// The preview's font for texts at a size in pixels: what is drawn in it is measured in it.
QFont CadTextFont(int Pixels);
// No preview shows more of one line of text than this many letters: the rest is neither
// measured nor drawn.
inline constexpr qsizetype kCadLineLetters = 2000;

// Text is measured in the preview's own font, so that the boxes the reader computes hold
// what the renderer draws. Widths are in units of the text's height (its capitals' height).
double CadTextAdvance(const QString &Line);
// How far letters reach below the baseline, in units of the text's height.
double CadTextDescent();
// The text broken into lines (at blanks where it can) that are at most Width heights wide.
QString CadWrapText(const QString &Text, double Width);
// The box of a text in its holder's coordinates.
QRectF CadTextBox(const TCadText &T);
// Text lines are this many heights apart.
inline constexpr double kCadLineSpacing = 1.667;
// How far the first baseline of a text of Lines lines lies above its point by its vertical
// alignment, in heights (the text's own Y pointing up): "bottom" puts the lowest descender
// of the last line on the point.
double CadTextRaise(int VAlign, qsizetype Lines);
// Where a line Width wide starts from its text's point by the horizontal alignment.
double CadLineStart(int HAlign, double Width);

// The limits of one picture; a picture drawn on a worker thread is stopped early by Cancel.
struct TCadDrawLimits {
    std::uint64_t Budget = kCadDrawBudget;
    int TimeLimitMs = kCadDrawTimeLimitMs; // none when negative
    const std::atomic<bool> *Cancel = nullptr;
};
// How a picture went: whole, or stopped by the budget, the time limit or a cancel, and the
// work it spent (in the units of the budget).
struct TCadDrawResult {
    bool Whole = true;
    bool Cancelled = false;
    std::uint64_t Work = 0;
};
// Draws a layout through View on the painter's white background: colour 7 in black, line
// weights in pixels (CadWeightPixels), widths the drawing gives in its own units scaled
// with it.
TCadDrawResult RenderCadLayout(const TCadDrawing &Drawing, int Layout, QPainter &Painter,
                               const TCadView &View, const TCadDrawLimits &Limits = {});

// The note below a picture that its budget or time limit stopped, as a file that ends early
// has its own.
QString CadCutShortNote();

} // namespace tessary

// HPGL/2 plot files: pen moves (PU, PD, PA, PR and encoded polylines PE), circles, arcs
// (also through three points), Bezier curves, rectangles and wedges (edged and filled),
// polygons (PM, FP, EP, circles in them) with solid, hatched, shaded and patterned fills (FT,
// AC, RF), labels and symbols (LB, SM, SI, SR, DI, DR), pens (NP, SP, PW, WU, PC, TR), line
// types and attributes (LT, UL, LA), user scaling (IN, DF, IP, SC), the plot's rotation (RO)
// and its window (IW). Unknown instructions are skipped, as a plotter does, quoted strings
// with them; PCL around the plot is passed over. What a plot draws that is not drawn here
// (tick marks, raster rows) makes the picture say it is not whole.
#include "platform/cad/cad_disposal.h"
#include "platform/cad/cad_drawing.h"
#include "platform/cad/cad_geometry.h"
#include "platform/cad/cad_hpgl_curves.h"
#include "platform/cad/cad_hpgl_labels.h"
#include "platform/cad/cad_hpgl_lines.h"
#include "platform/cad/cad_hpgl_parts.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <numbers>
#include <optional>

namespace tessary {

namespace {

constexpr double kDefaultPenMm = 0.35;
constexpr double kDefaultPenRelative = 0.1;  // per cent of the P1-P2 diagonal
// P1 and P2 as the plotter starts, in plotter units.
constexpr QPointF kDefaultP1(0, 0), kDefaultP2(10000, 7500);
// The most points a plot may hold: more than any preview shows, and refused before the
// points of a hostile file fill memory.
constexpr std::size_t kMaxPlotPoints = 4'000'000;
// What one instruction's numbers are read in: pen moves go on in pieces of this many.
constexpr std::size_t kNumbersAtOnce = 1'000'000;

class HpglReader
{
public:
    HpglReader(const QByteArray &Data, const std::atomic<bool> *Cancel) : fData(Data), fCancel(Cancel)
    {
        Initialize();
        // A plot wrapped in PCL starts in PCL; the plot begins at the switch to HP-GL/2.
        fInPcl = Data.contains("\x1b%") && Data.left(2) == "\x1b"
                                                           "E";
    }

    // IN: the plotter as it starts: its default palette of 8 pens, P1 and P2, no rotation,
    // and the defaults of DF.
    void Initialize()
    {
        EndPath(); // in the pen it was drawn with
        const QRgb colors[8] = {qRgb(255, 255, 255), qRgb(0, 0, 0),   qRgb(255, 0, 0),   qRgb(0, 255, 0),
                                qRgb(255, 255, 0),   qRgb(0, 0, 255), qRgb(255, 0, 255), qRgb(0, 255, 255)};
        for (std::size_t i = 0; i < fPens.size(); ++i)
            fPens[i] = {i < 8 ? colors[i] : qRgb(0, 0, 0), kDefaultPenMm};
        fPenCount = 8;
        fRelativeWidths = false;
        fP1 = kDefaultP1, fP2 = kDefaultP2;
        fRotation = QTransform();
        fRotationDeg = 0;
        fDown = false;
        fPen = QPointF();
        fPenNumber = PenIndex(fPenNumber);
        Defaults();
    }

    // DF: scaling, labels, line type, fill type and polygon mode as they start.
    void Defaults()
    {
        EndPath();
        fAbsolute = true;
        fUserToPlot = QTransform();
        fUserScale = 1;
        fLabelTerminator = 0x03;
        fLabels.Defaults();
        fWindow.reset();
        fLineType = kCadContinuous;
        fUserTypes.Defaults();
        fShapes.Set({});
        fFill.Defaults();
        fSymbol = 0;
        fPolygonMode = false;
        fTransparent = true;
    }

    TCadReadResult Read()
    {
        TCadLayout layout;
        layout.Name = QStringLiteral("Model");
        fLayout = &layout;
        std::size_t steps = 0;
        while (fPos < fData.size() && !fTooLarge) {
            // A read nobody waits for any more ends here (the caller drops what it gives).
            if (fCancel && (++steps & 0x3FFF) == 0 && fCancel->load(std::memory_order_relaxed)) {
                TCadDrawing read; // freed away from the newer read that waits for this worker
                read.Layouts.push_back(std::move(layout));
                DisposeCadDrawing(std::move(read));
                return {std::nullopt, QStringLiteral("The reading was cancelled.")};
            }
            const unsigned char c = static_cast<unsigned char>(fData[fPos]);
            if (c == 0x1B) {
                Escape();
                continue;
            }
            if (fInPcl || !std::isalpha(c) || fPos + 1 >= fData.size() ||
                !std::isalpha(static_cast<unsigned char>(fData[fPos + 1]))) {
                ++fPos;
                continue;
            }
            const char a = static_cast<char>(std::toupper(c));
            const char b = static_cast<char>(std::toupper(static_cast<unsigned char>(fData[fPos + 1])));
            fPos += 2;
            Instruction(a, b);
        }
        EndPath();
        if (fTooLarge)
            return {std::nullopt, QStringLiteral("The plot file holds too many points to preview.")};
        if (!fSawInstruction)
            return {std::nullopt, QStringLiteral("The file is not an HPGL/2 plot file.")};
        if (layout.IsEmpty())
            return {std::nullopt, QStringLiteral("The plot file holds nothing to draw.")};
        QString warning;
        if (!fLeftOut.isEmpty())
            warning = QStringLiteral("The preview leaves out what the plot draws with %1.")
                          .arg(fLeftOut.join(", "));
        TCadDrawing drawing;
        drawing.LineTypes = std::move(fLineTypes);
        drawing.LineShapes = std::move(fShapes.List);
        drawing.Entities = fEntities;
        drawing.Layouts.push_back(std::move(layout));
        const QString error = FinishCadDrawing(drawing);
        if (!error.isEmpty())
            return {std::nullopt, error};
        return {std::move(drawing), QString(), warning};
    }

private:
    struct Pen {
        QRgb Color;
        double Width; // millimetres, or per cent of the P1-P2 diagonal (WU1)
    };

    void Escape()
    {
        const qsizetype at = fPos;
        hpgl::SkipEscape(fData, fPos, fInPcl);
        // Raster rows sent in PCL (ESC*b#W) are ink the preview does not draw.
        const QByteArray seq = fData.mid(at + 1, fPos - at - 1);
        if (seq.startsWith("*b") && (seq.endsWith('W') || seq.endsWith('V')))
            LeftOut(QStringLiteral("raster data"));
    }

    // What the plot draws that the preview does not: the picture then says it is not whole.
    void LeftOut(const QString &What)
    {
        if (!fLeftOut.contains(What))
            fLeftOut << What;
    }

    bool Number(double &V) { return hpgl::ReadNumber(fData, fPos, V); }

    std::vector<double> Numbers()
    {
        std::vector<double> v;
        double x = 0;
        while (v.size() < kNumbersAtOnce && Number(x))
            v.push_back(x);
        return v;
    }

    void SkipToTerminator() { hpgl::SkipParameters(fData, fPos); }

    // Text up to the label terminator (LB, and the texts of WD and BL that are not drawn).
    QString TerminatedText()
    {
        const qsizetype start = fPos;
        const qsizetype end = fData.indexOf(fLabelTerminator, fPos);
        fPos = end < 0 ? fData.size() : end + 1;
        return QString::fromLatin1(fData.mid(start, (end < 0 ? fData.size() : end) - start));
    }

    QPointF Plot(const QPointF &User) const { return fRotation.map(fUserToPlot.map(User)); }

    bool Count(std::size_t N)
    {
        fPointCount += N;
        fTooLarge = fTooLarge || fPointCount > kMaxPlotPoints;
        return !fTooLarge;
    }

    TCadStyle PenStyle() const
    {
        const Pen &p = fPens[std::size_t(fPenNumber)];
        TCadStyle s;
        // White paints white where it is drawn at all (TR0): it covers what lies below.
        s.TrueColor = 0xFF000000u | p.Color;
        // A width in millimetres is a line weight; one relative to the plot is its geometry.
        s.Weight = fRelativeWidths ? kCadDefaultWeight : int(std::clamp(p.Width * 100, 0.0, 1000.0));
        s.LineType = fLineType;
        s.LineShape = fShapes.Index;
        return s;
    }

    // A pen's width in plotter units when the plot gives widths relative to P1-P2 (WU1).
    double PenGeometryWidth() const
    {
        if (!fRelativeWidths)
            return 0;
        return fPens[std::size_t(fPenNumber)].Width / 100 * Diagonal();
    }

    // Pen numbers past the palette wrap round pens 1 to N - 1, as the plotter's own do:
    // only pen 0 itself selects the white pen 0.
    int PenIndex(double N) const
    {
        if (!(N >= 0) || N > 1e9)
            return 0;
        const int n = int(std::floor(N));
        return n < fPenCount ? n : 1 + (n - 1) % (fPenCount - 1);
    }

    double Diagonal() const { return std::hypot(fP2.x() - fP1.x(), fP2.y() - fP1.y()); }

    // In transparency mode (TR1, as the plotter starts) white changes nothing it is drawn
    // over: a white pen draws nothing.
    bool Invisible() const
    {
        return fTransparent && (fPens[std::size_t(fPenNumber)].Color & 0xFFFFFF) == 0xFFFFFF;
    }

    void AddPath(TCadPath P)
    {
        if (Invisible())
            return;
        if (fWindow) {
            P = hpgl::ClipToWindow(P, *fWindow);
            if (P.Points.empty())
                return;
        }
        P.Style = PenStyle();
        P.Width = PenGeometryWidth();
        ++fEntities;
        fLayout->Paths.push_back(std::move(P));
    }

    void EndPath()
    {
        if (fPath.Points.size() >= 2 || (fPath.Points.size() == 1 && fPenDownDot))
            AddPath(std::move(fPath));
        fPath = TCadPath{};
        fPenDownDot = false;
    }

    void PenDown()
    {
        if (fPath.Points.empty() && Count(1))
            fPath.Points.push_back(Plot(fPen));
        fDown = true;
    }

    void MoveTo(const QPointF &P)
    {
        if (fPolygonMode) {
            // Polygon mode records the outline for FP and EP instead of drawing it: EP edges
            // only what was drawn with the pen down, FP fills between every vertex however the
            // pen went there.
            // After a circle the pen rests at its centre, which is no vertex: the next loop
            // begins where the pen goes.
            if (fLoopClosed && !fPolygonFill.Points.empty())
                fPolygonFill.Breaks.push_back(std::uint32_t(fPolygonFill.Points.size()));
            if (Count(1))
                fPolygonFill.Points.push_back(Plot(P));
            fFillLastUp = !fDown;
            if (!fDown || fPolygon.Points.empty() || fLoopClosed) {
                fLoopClosed = false;
                if (!fPolygon.Points.empty())
                    fPolygon.Breaks.push_back(std::uint32_t(fPolygon.Points.size()));
                if (Count(1))
                    fPolygon.Points.push_back(Plot(fDown ? fPen : P));
            }
            if (fDown && Count(1))
                fPolygon.Points.push_back(Plot(P));
            fPen = P;
            return;
        }
        if (fDown) {
            PenDown();
            if (Count(1))
                fPath.Points.push_back(Plot(P));
        } else {
            EndPath();
        }
        fPen = P;
    }

    void Moves(const std::vector<double> &V, bool Relative)
    {
        for (std::size_t i = 0; i + 1 < V.size(); i += 2) {
            MoveTo(Relative ? fPen + QPointF(V[i], V[i + 1]) : QPointF(V[i], V[i + 1]));
            if (fSymbol && !fPolygonMode)
                AddLabel(QString(QChar::fromLatin1(fSymbol)), true);
        }
    }

    // An arc from the pen about Centre; the chord angle a plot gives, else the plotter's own.
    void Arc(const QPointF &Centre, double SweepDeg, std::optional<double> ChordDeg = std::nullopt)
    {
        const double r = std::hypot(fPen.x() - Centre.x(), fPen.y() - Centre.y());
        const double a0 = std::atan2(fPen.y() - Centre.y(), fPen.x() - Centre.x());
        const double sweep = std::clamp(SweepDeg, -360.0, 360.0) * std::numbers::pi / 180;
        std::vector<QPointF> pts;
        hpgl::ArcPoints(pts, Centre, r, a0, sweep, ChordDeg);
        for (std::size_t i = 1; i < pts.size(); ++i)
            MoveTo(pts[i]);
    }

    // BZ, BR: cubic curves from the pen, three points each (control, control, end); BR's
    // points are relative to each curve's start. Drawn within a thousandth of the plot's size
    // (P1 to P2) of the curve, finer than a pixel of a preview, but no finer than a plotter
    // unit: half a million small curves stay within the points a plot may hold.
    void Beziers(bool Relative)
    {
        if (fDown && !fPolygonMode)
            PenDown();
        const double tolerance = std::max(1.0, Diagonal() / 1000) / std::max(fUserScale, 1e-9);
        std::vector<QPointF> pts;
        std::vector<double> v; // numbers of a curve cut by a piece wait for the next
        for (;;) {
            const std::vector<double> more = Numbers();
            v.insert(v.end(), more.begin(), more.end());
            std::size_t i = 0;
            for (; i + 5 < v.size() && !fTooLarge; i += 6) {
                const QPointF o = Relative ? fPen : QPointF();
                pts.clear();
                hpgl::BezierPoints(pts, fPen, o + QPointF(v[i], v[i + 1]), o + QPointF(v[i + 2], v[i + 3]),
                                   o + QPointF(v[i + 4], v[i + 5]), tolerance);
                for (const QPointF &q : pts)
                    MoveTo(q);
            }
            v.erase(v.begin(), v.begin() + std::ptrdiff_t(i));
            if (more.size() < kNumbersAtOnce || fTooLarge)
                return;
        }
    }

    // AT, RT: an arc from the pen through one point to another (relative to the pen for RT),
    // with its chord angle; three points on a line make a line.
    void ThreePointArc(const std::vector<double> &V, bool Relative)
    {
        const QPointF o = Relative ? fPen : QPointF();
        const QPointF mid = o + QPointF(V[0], V[1]), end = o + QPointF(V[2], V[3]);
        if (fDown && !fPolygonMode)
            PenDown();
        QPointF centre;
        double sweep = 0;
        if (!hpgl::ThreePointArc(fPen, mid, end, centre, sweep)) {
            MoveTo(end);
            return;
        }
        Arc(centre, sweep, Optional(V, 4));
        fPen = end; // where the plot says, not where the chords ended
    }

    void Closed(std::vector<QPointF> Points, bool Filled = false)
    {
        EndPath();
        if (!Count(Points.size()))
            return;
        TCadPath p;
        p.Closed = true;
        for (QPointF &q : Points)
            q = Plot(q);
        p.Points = std::move(Points);
        if (Filled)
            return Fill(std::move(p));
        AddPath(std::move(p));
    }

    // A filled area by the fill type: solid (1, 2), parallel lines (3) or crossed lines (4)
    // FT gives the spacing of in user units and the angle of, shading (10) or a user pattern
    // (11); others fill solid.
    void Fill(TCadPath Area)
    {
        // Shading, and a user pattern, whose cells are far finer than a preview's pixels: both
        // are the pen's colour at their share of ink.
        if (const std::optional<double> shade = fFill.ShadePercent()) {
            if (*shade <= 0)
                return;
            Area.Filled = true;
            const std::size_t before = fLayout->Paths.size();
            AddPath(std::move(Area));
            if (fLayout->Paths.size() > before)
                fLayout->Paths.back().Style.TrueColor =
                    0xFF000000u | hpgl::ShadedColor(fPens[std::size_t(fPenNumber)].Color, *shade);
            return;
        }
        if (fFill.Type != 3 && fFill.Type != 4) {
            Area.Filled = true;
            return AddPath(std::move(Area));
        }
        if (fWindow)
            Area = hpgl::ClipToWindow(Area, *fWindow, true);
        const double spacing = fFill.Spacing > 0 ? fFill.Spacing * fUserScale : Diagonal() / 100;
        // The angle is the user's: a scaling that flips an axis mirrors it.
        double angle = fFill.Angle;
        if (fUserToPlot.m11() < 0)
            angle = 180 - angle;
        if (fUserToPlot.m22() < 0)
            angle = -angle;
        const std::vector<TCadHatchLine> lines =
            hpgl::FillLines(fFill.Type, spacing, angle + fRotationDeg, fFill.Anchor);
        TCadPath hatch;
        if (!CadHatchLines(Area, lines, hatch, fPatternBudget) || !Count(hatch.Points.size())) {
            Area.Filled = true; // finer than the preview shows: it looks filled
            return AddPath(std::move(Area));
        }
        if (!hatch.Points.empty())
            AddPath(std::move(hatch));
    }

    bool Encoded(double &V) { return hpgl::EncodedNumber(fData, fPos, fBase32, fFractionBits, V); }

    void EncodedPolyline()
    {
        fSawInstruction = true;
        fBase32 = false;
        fFractionBits = 0;
        bool up = false, absolute = false;
        const bool wasDown = fDown;
        while (fPos < fData.size() && !fTooLarge) {
            const char c = fData[fPos];
            double x = 0, y = 0;
            if (c == ';' || c == 0x1B)
                break;
            if (c == '<' || c == '=' || c == '7' || c == '>' || c == ':') {
                ++fPos;
                if (c == '<')
                    up = true;
                else if (c == '=')
                    absolute = true;
                else if (c == '7')
                    fBase32 = true;
                else if (Encoded(x) && c == '>')
                    fFractionBits = int(std::clamp(x, 0.0, 26.0));
                else if (c == ':')
                    SelectPen(x);
                continue;
            }
            if (!Encoded(x) || !Encoded(y)) {
                ++fPos;
                continue;
            }
            fDown = !up;
            MoveTo(absolute ? QPointF(x, y) : fPen + QPointF(x, y));
            up = absolute = false;
        }
        fDown = wasDown || fDown;
        fFractionBits = 0;
    }

    void SelectPen(double N)
    {
        EndPath();
        fPenNumber = PenIndex(N);
    }

    void Label()
    {
        fSawInstruction = true;
        QString text = TerminatedText();
        text.remove('\r');
        text.replace('\n', ' ');
        EndPath();
        AddLabel(text, false);
    }

    // A label at the pen: from there, or centred on it (SM's symbols).
    void AddLabel(const QString &text, bool Centred)
    {
        if (text.trimmed().isEmpty() || Invisible())
            return;
        std::optional<TCadText> label = fLabels.Label(text, Centred, Plot(fPen), fP1, fP2, fRotationDeg);
        if (!label)
            return;
        TCadText &t = *label;
        if (fWindow) {
            t.Clip = *fWindow;
            if (!CadTextBox(t).isValid())
                return;
        }
        t.Style = PenStyle();
        ++fEntities;
        fLayout->Texts.push_back(std::move(t));
    }

    // IW: what follows is drawn only inside the window (corners in user units); none: everywhere.
    void Window(const std::vector<double> &V)
    {
        EndPath();
        fWindow.reset();
        if (V.size() >= 4)
            fWindow = QRectF(Plot(QPointF(V[0], V[1])), Plot(QPointF(V[2], V[3]))).normalized();
    }

    // CI in polygon mode: the circle is a loop of the polygon of its own; the pen stays at
    // its centre, and what is drawn next begins another loop.
    void PolygonCircle(const std::vector<QPointF> &Circle)
    {
        if (Circle.empty() || !Count(2 * Circle.size() + 1))
            return;
        // The pen went to the circle's centre only to draw it: a move there with the pen up
        // is no vertex of the fill.
        if (fFillLastUp && !fLoopClosed && !fPolygonFill.Points.empty() &&
            (fPolygonFill.Breaks.empty() || fPolygonFill.Breaks.back() < fPolygonFill.Points.size()))
            fPolygonFill.Points.pop_back();
        for (TCadPath *buffer : {&fPolygon, &fPolygonFill}) {
            // A loop that holds only the pen's place (PM0, PM1, a move) gives way to the circle.
            const std::size_t begun = buffer->Breaks.empty() ? 0 : buffer->Breaks.back();
            if (buffer->Points.size() == begun + 1) {
                buffer->Points.pop_back();
                if (!buffer->Breaks.empty())
                    buffer->Breaks.pop_back();
            }
            if (!buffer->Points.empty() && (buffer->Breaks.empty() || buffer->Breaks.back() < buffer->Points.size()))
                buffer->Breaks.push_back(std::uint32_t(buffer->Points.size()));
            for (const QPointF &q : Circle)
                buffer->Points.push_back(Plot(q));
        }
        // The edge is a closed run of its own.
        fPolygon.Points.push_back(Plot(Circle.front()));
        fFillLastUp = false;
        fLoopClosed = true;
    }

    void Scale(const std::vector<double> &V)
    {
        fUserToPlot = QTransform();
        fUserScale = 1;
        hpgl::Scaling(V, fP1, fP2, fUserToPlot, fUserScale);
    }

    // RO: the plot turned a quarter, half or three quarters counter-clockwise.
    void Rotate(const std::vector<double> &V)
    {
        EndPath();
        const double deg = V.empty() ? 0 : V[0];
        fRotationDeg = deg == 90 || deg == 180 || deg == 270 ? deg : 0;
        fRotation = QTransform().rotate(fRotationDeg);
    }

    // Pen moves of PU, PD, PA and PR, read in pieces so that no number of them is lost.
    void MoveInstruction(bool Relative)
    {
        for (;;) {
            const std::vector<double> v = Numbers();
            Moves(v, Relative);
            if (v.size() < kNumbersAtOnce || fTooLarge)
                return;
        }
    }

    void Instruction(char A, char B)
    {
        const int code = A * 256 + B;
        auto is = [&](const char *m) { return code == m[0] * 256 + m[1]; };
        if (is("LB"))
            return Label();
        if (is("PE"))
            return EncodedPolyline();
        if (is("WD") || is("BL")) {
            TerminatedText(); // shown on a plotter's panel or kept for later: not drawn
            return;
        }
        if (is("DT") || is("SM")) {
            // One character of their own, a letter as likely as not; SM without one ends
            // symbol mode.
            if (is("SM"))
                fSymbol = 0;
            if (fPos < fData.size() && fData[fPos] != ';') {
                if (is("DT"))
                    fLabelTerminator = fData[fPos];
                else if (static_cast<unsigned char>(fData[fPos]) > 32)
                    fSymbol = fData[fPos];
                ++fPos;
            }
            SkipToTerminator();
            return;
        }
        if (is("BZ") || is("BR")) {
            fSawInstruction = true;
            Beziers(is("BR"));
            return SkipToTerminator();
        }
        if (is("PU") || is("PD")) {
            fSawInstruction = true;
            const bool down = is("PD");
            fDown = down;
            if (!down)
                EndPath();
            // PD without coordinates puts a dot where the pen is; a polygon's outline has none.
            if (down && !fPolygonMode && !HasNumber()) {
                PenDown();
                fPenDownDot = true;
            }
            MoveInstruction(!fAbsolute);
            return SkipToTerminator();
        }
        if (is("PA") || is("PR")) {
            fSawInstruction = true;
            fAbsolute = is("PA");
            MoveInstruction(!fAbsolute);
            return SkipToTerminator();
        }
        const std::vector<double> v = Numbers();
        bool known = true;
        // FP fills every vertex of the polygon buffer, EP edges what was drawn with the pen down.
        const TCadPath *polygon = is("FP") ? &fPolygonFill : is("EP") ? &fPolygon : nullptr;
        if (is("IN")) {
            Initialize();
        } else if (is("DF")) {
            Defaults();
        } else if (is("SP")) {
            SelectPen(v.empty() ? 0 : v[0]);
        } else if (is("NP")) {
            // The palette's size: a power of two, at least two pens.
            int n = 2;
            while (!v.empty() && n < int(fPens.size()) && n < v[0])
                n *= 2;
            EndPath();
            fPenCount = v.empty() ? 8 : n;
            fPenNumber = PenIndex(fPenNumber);
        } else if (is("WU")) {
            EndPath();
            fRelativeWidths = !v.empty() && v[0] == 1;
            for (Pen &p : fPens)
                p.Width = fRelativeWidths ? kDefaultPenRelative : kDefaultPenMm;
        } else if (is("PW")) {
            const double w = v.empty() ? (fRelativeWidths ? kDefaultPenRelative : kDefaultPenMm)
                                       : std::clamp(v[0], 0.0, fRelativeWidths ? 100.0 : 10.0);
            EndPath();
            if (v.size() >= 2)
                fPens[std::size_t(PenIndex(v[1]))].Width = w;
            else
                for (Pen &p : fPens)
                    p.Width = w;
        } else if (is("PC") && v.size() >= 4) {
            EndPath();
            fPens[std::size_t(PenIndex(v[0]))].Color =
                qRgb(int(std::clamp(v[1], 0.0, 255.0)), int(std::clamp(v[2], 0.0, 255.0)),
                     int(std::clamp(v[3], 0.0, 255.0)));
        } else if (is("IP")) {
            if (v.size() >= 4)
                fP1 = QPointF(v[0], v[1]), fP2 = QPointF(v[2], v[3]);
            else if (v.size() >= 2)
                fP2 += QPointF(v[0], v[1]) - fP1, fP1 = QPointF(v[0], v[1]);
            else
                fP1 = kDefaultP1, fP2 = kDefaultP2;
        } else if (is("SC")) {
            Scale(v);
        } else if (is("RO")) {
            Rotate(v);
        } else if (is("SI") || is("SR")) {
            fLabels.CharSize(v, is("SR"));
        } else if (is("DI") || is("DR")) {
            fLabels.Direction(v, is("DR"));
        } else if (is("IW")) {
            Window(v);
        } else if (is("CI") && !v.empty()) {
            std::vector<QPointF> c;
            hpgl::ArcPoints(c, fPen, std::fabs(v[0]), 0, 2 * std::numbers::pi, Optional(v, 1));
            c.pop_back();
            if (fPolygonMode)
                PolygonCircle(c);
            else
                Closed(std::move(c));
        } else if ((is("AA") || is("AR")) && v.size() >= 3) {
            const QPointF c = is("AA") ? QPointF(v[0], v[1]) : fPen + QPointF(v[0], v[1]);
            if (fDown && !fPolygonMode)
                PenDown();
            Arc(c, v[2], Optional(v, 3));
        } else if ((is("AT") || is("RT")) && v.size() >= 4) {
            ThreePointArc(v, is("RT"));
        } else if ((is("EA") || is("RA") || is("ER") || is("RR")) && v.size() >= 2) {
            const QPointF corner = is("EA") || is("RA") ? QPointF(v[0], v[1]) : fPen + QPointF(v[0], v[1]);
            Closed({fPen, QPointF(corner.x(), fPen.y()), corner, QPointF(fPen.x(), corner.y())},
                   is("RA") || is("RR"));
        } else if ((is("WG") || is("EW")) && v.size() >= 3) {
            // A wedge: from the pen out along the start angle, round the sweep, and back.
            std::vector<QPointF> w{fPen};
            const double r = std::fabs(v[0]), a0 = v[1] * std::numbers::pi / 180;
            const double sweep = std::clamp(v[2], -360.0, 360.0) * std::numbers::pi / 180;
            hpgl::ArcPoints(w, fPen, r, a0, sweep, Optional(v, 3));
            Closed(std::move(w), is("WG"));
        } else if (is("LT")) {
            EndPath();
            fLineType = fUserTypes.Select(v, Diagonal(), fLineTypes);
        } else if (is("UL")) {
            fUserTypes.Define(v);
        } else if (is("LA")) {
            EndPath();
            fShapes.Set(v);
        } else if (is("FT")) {
            fFill.Select(v);
        } else if (is("AC")) {
            // In the units of the moment; none: the plotter's own origin.
            fFill.Anchor = v.size() >= 2 ? Plot(QPointF(v[0], v[1])) : QPointF();
        } else if (is("RF")) {
            fFill.Define(v);
        } else if (is("XT") || is("YT") || is("PB") || is("UC")) {
            // Tick marks, a buffered label and user-drawn characters: ink not drawn here.
            const char name[3] = {A, B, 0};
            LeftOut(QString::fromLatin1(name));
        } else if (is("TR")) {
            EndPath();
            fTransparent = v.empty() || v[0] != 0;
        } else if (is("PM")) {
            PolygonMode(v.empty() ? 0 : int(std::clamp(v[0], -1.0, 3.0)));
        } else if (polygon && polygon->Points.size() >= 2 && Count(polygon->Points.size())) {
            // Two points make a polygon too: plot writers edge every polyline this way.
            EndPath();
            TCadPath p = *polygon;
            // The edge is its pen-down runs as they are, closed where the plotter closed them.
            p.Closed = polygon == &fPolygonFill;
            if (!p.Closed && p.Breaks.empty() && p.Points.size() > 3 && p.Points.back() == p.Points.front()) {
                p.Points.pop_back(); // one run round to its start
                p.Closed = true;
            }
            if (polygon == &fPolygonFill)
                Fill(std::move(p));
            else
                AddPath(std::move(p));
        } else {
            known = polygon != nullptr;
        }
        fSawInstruction = fSawInstruction || known;
        SkipToTerminator();
    }

    // PM1 and PM2 close a subpolygon whose last vertex is not its first with a point on the
    // first; it is edged when the pen came down to the last vertex (the run goes on), and a
    // subpolygon of two vertices needs none.
    void CloseSubpolygon()
    {
        if (!fPolygonMode || fLoopClosed || fPolygonFill.Points.empty())
            return;
        const std::size_t begun = fPolygonFill.Breaks.empty() ? 0 : fPolygonFill.Breaks.back();
        if (begun + 2 >= fPolygonFill.Points.size())
            return;
        const QPointF first = fPolygonFill.Points[begun];
        if (fPolygonFill.Points.back() == first || fFillLastUp || !Count(1))
            return;
        fPolygon.Points.push_back(first);
    }

    void PolygonMode(int Mode)
    {
        EndPath();
        if (Mode == 1 || Mode == 2)
            CloseSubpolygon();
        const bool afterCircle = fLoopClosed;
        fLoopClosed = false;
        fFillLastUp = false;
        if (Mode == 0) {
            fPolygonMode = true;
            fPolygon = TCadPath{};
            fPolygonFill = TCadPath{};
            // The pen's place starts the outline.
            if (Count(2)) {
                fPolygon.Points.push_back(Plot(fPen));
                fPolygonFill.Points.push_back(Plot(fPen));
            }
        } else if (Mode == 1 && !fPolygon.Points.empty()) {
            // The subpolygon ends: the next begins at the pen's place (for the fill, not at a
            // circle's centre).
            for (TCadPath *buffer : {&fPolygon, &fPolygonFill}) {
                buffer->Breaks.push_back(std::uint32_t(buffer->Points.size()));
                if ((buffer == &fPolygon || !afterCircle) && Count(1))
                    buffer->Points.push_back(Plot(fPen));
            }
        } else if (Mode == 2) {
            fPolygonMode = false;
        }
    }

    static std::optional<double> Optional(const std::vector<double> &V, std::size_t I)
    {
        return I < V.size() ? std::optional<double>(V[I]) : std::nullopt;
    }

    // Whether a number follows (after blanks and commas) without reading it.
    bool HasNumber()
    {
        const qsizetype at = fPos;
        double x = 0;
        const bool yes = Number(x);
        fPos = at;
        return yes;
    }

    const QByteArray &fData;
    const std::atomic<bool> *fCancel = nullptr;
    qsizetype fPos = 0;
    TCadLayout *fLayout = nullptr;
    TCadPath fPath;
    QPointF fPen; // in user units
    QTransform fUserToPlot;
    QPointF fP1 = kDefaultP1, fP2 = kDefaultP2;
    std::array<Pen, 256> fPens{};
    bool fDown = false;
    bool fAbsolute = true;
    bool fPenDownDot = false;
    bool fInPcl = false;
    bool fBase32 = false;
    bool fPolygonMode = false;
    bool fLoopClosed = false; // the polygon's last loop is whole (a circle)
    int fLineType = kCadContinuous;
    std::vector<TCadLineType> fLineTypes{TCadLineType{QStringLiteral("CONTINUOUS"), {}}};
    hpgl::THpglLineTypes fUserTypes;                  // UL
    hpgl::THpglLineShapes fShapes;                    // LA
    TCadPath fPolygon;     // in plotter units, broken where the pen went up (EP)
    TCadPath fPolygonFill; // every vertex, broken only between subpolygons (FP)
    bool fFillLastUp = false; // the fill's last vertex was reached with the pen up
    int fFractionBits = 0;
    int fPenNumber = 1;
    int fPenCount = 8;
    bool fRelativeWidths = false; // WU1
    QTransform fRotation;         // RO
    double fRotationDeg = 0;
    double fUserScale = 1; // plotter units per user unit
    hpgl::THpglFill fFill;
    char fSymbol = 0; // SM
    QStringList fLeftOut;
    bool fTransparent = true;                       // TR
    std::size_t fPatternBudget = kCadPatternBudget; // pieces hatched fills may still make
    char fLabelTerminator = 0x03;
    hpgl::THpglLabels fLabels; // SI, SR, DI, DR
    std::optional<QRectF> fWindow; // IW, in plotter units
    std::size_t fPointCount = 0;
    std::size_t fEntities = 0;
    bool fTooLarge = false;
    bool fSawInstruction = false;
};

} // namespace

TCadReadResult ReadHpgl(const QByteArray &Data, const std::atomic<bool> *Cancel)
{
    return HpglReader(Data, Cancel).Read();
}

} // namespace tessary

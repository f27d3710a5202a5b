// HPGL/2 plot files: pen moves (PU, PD, PA, PR and encoded polylines PE), circles, arcs,
// rectangles and wedges (edged and filled), polygons (PM, FP, EP), labels (LB), pens (SP,
// PW, PC), line types (LT) and user scaling (IN, IP, SC). Unknown instructions are skipped,
// as a plotter does; PCL around the plot is passed over.
#include "platform/cad_drawing.h"
#include "platform/cad_geometry.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <numbers>

namespace tessary {

namespace {

// Forty plotter units make a millimetre. This sets the drawing's UnitsPerMm and converts LT
// lengths given in millimetres and label heights.
constexpr double kUnitsPerMm = 40; // plotter units
// This width applies to every pen at start and is restored by PW when it has no number.
constexpr double kDefaultPenMm = 0.35;

// Scans the bytes once, keeping the pen position, pen table, scaling and polygon buffer as state.
// Instructions append paths and texts to the layout that Read creates on its own stack, so each
// reader serves one Read call.
class HpglReader
{
public:
    explicit HpglReader(const QByteArray &Data) : fData(Data)
    {
        // Pens 0 to 7 take this table, and pens 8 to 255 are black; every pen starts at the
        // default width.
        const QRgb colors[8] = {qRgb(255, 255, 255), qRgb(0, 0, 0),   qRgb(255, 0, 0),   qRgb(0, 255, 0),
                                qRgb(255, 255, 0),   qRgb(0, 0, 255), qRgb(255, 0, 255), qRgb(0, 255, 255)};
        for (std::size_t i = 0; i < fPens.size(); ++i)
            fPens[i] = {i < 8 ? colors[i] : qRgb(0, 0, 0), kDefaultPenMm};
        // A plot wrapped in PCL starts in PCL; the plot begins at the switch to HP-GL/2.
        fInPcl = Data.contains("\x1b%") && Data.left(2) == "\x1b"
                                                           "E";
    }

    TCadReadResult Read()
    {
        TCadLayout layout;
        layout.Name = QStringLiteral("Model");
        fLayout = &layout;
        // Each step reads either an escape sequence or one two-letter mnemonic; the loop stops
        // early once the point budget is exceeded.
        while (fPos < fData.size() && !fTooLarge) {
            const unsigned char c = static_cast<unsigned char>(fData[fPos]);
            if (c == 0x1B) {
                Escape();
                continue;
            }
            // Separators, terminators, stray numbers and all bytes inside PCL are skipped one at a
            // time until two letters meet.
            if (fInPcl || !std::isalpha(c) || fPos + 1 >= fData.size() ||
                !std::isalpha(static_cast<unsigned char>(fData[fPos + 1]))) {
                ++fPos;
                continue;
            }
            // Mnemonics are matched without regard to case.
            const char a = static_cast<char>(std::toupper(c));
            const char b = static_cast<char>(std::toupper(static_cast<unsigned char>(fData[fPos + 1])));
            fPos += 2;
            Instruction(a, b);
        }
        // The polyline still open at the end of the data is kept.
        EndPath();
        // The errors are checked in order: too many points, then no recognised instruction, then
        // nothing drawn.
        if (fTooLarge)
            return {std::nullopt, QStringLiteral("The plot file holds too many points to preview.")};
        if (!fSawInstruction)
            return {std::nullopt, QStringLiteral("The file is not an HPGL/2 plot file.")};
        if (layout.IsEmpty())
            return {std::nullopt, QStringLiteral("The plot file holds nothing to draw.")};
        TCadDrawing drawing;
        drawing.UnitsPerMm = kUnitsPerMm;
        drawing.LineTypes = std::move(fLineTypes);
        drawing.Entities = fEntities;
        drawing.Layouts.push_back(std::move(layout));
        // FinishCadDrawing can still reject the drawing, and its message is returned as the error.
        const QString error = FinishCadDrawing(drawing);
        if (!error.isEmpty())
            return {std::nullopt, error};
        return {std::move(drawing), QString()};
    }

private:
    struct Pen {
        QRgb Color;
        double WidthMm;
    };

    // PCL escape sequences end at their first capital; ESC%nB enters HP-GL/2, ESC%nA leaves it.
    void Escape()
    {
        ++fPos;
        // Only a percent sign directly after ESC can switch modes; for example, in ESC%1B the '1'
        // is skipped and 'B' enters HP-GL/2.
        const bool percent = fPos < fData.size() && fData[fPos] == '%';
        while (fPos < fData.size()) {
            const unsigned char c = static_cast<unsigned char>(fData[fPos++]);
            if (c >= 'A' && c <= 'Z') {
                if (percent && (c == 'A' || c == 'B'))
                    fInPcl = c == 'A';
                break;
            }
        }
    }

    // Reads one number after any separators. On failure it rewinds to just past those separators,
    // so the letter or ';' that ended the parameters stays for the caller.
    bool Number(double &V)
    {
        while (fPos < fData.size() && (fData[fPos] == ' ' || fData[fPos] == ',' || fData[fPos] == '\r' ||
                                       fData[fPos] == '\n' || fData[fPos] == '\t'))
            ++fPos;
        const qsizetype start = fPos;
        if (fPos < fData.size() && (fData[fPos] == '-' || fData[fPos] == '+'))
            ++fPos;
        while (fPos < fData.size() &&
               (std::isdigit(static_cast<unsigned char>(fData[fPos])) || fData[fPos] == '.'))
            ++fPos;
        bool ok = false;
        const double v = fData.mid(start, fPos - start).toDouble(&ok);
        if (!ok || !std::isfinite(v) || std::fabs(v) > 1e12) {
            fPos = start;
            return false;
        }
        V = v;
        return true;
    }

    std::vector<double> Numbers()
    {
        std::vector<double> v;
        double x = 0;
        // At most a million numbers are read for one instruction; the rest are left for
        // SkipToTerminator.
        while (v.size() < 1'000'000 && Number(x))
            v.push_back(x);
        return v;
    }

    // Stopping at a letter lets the next mnemonic be found even when ';' is missing. The ';'
    // itself is left for the main loop, which skips it.
    void SkipToTerminator()
    {
        while (fPos < fData.size() && fData[fPos] != ';' && fData[fPos] != 0x1B &&
               !std::isalpha(static_cast<unsigned char>(fData[fPos])))
            ++fPos;
    }

    // Until SC sets a scale, user units are plotter units.
    QPointF Plot(const QPointF &User) const { return fUserToPlot.map(User); }

    // Every point is counted against kCadExpansionBudget. Once the total passes it, fTooLarge
    // stays set, later points are refused and Read stops.
    bool Count(std::size_t N)
    {
        fPointCount += N;
        fTooLarge = fTooLarge || fPointCount > kCadExpansionBudget;
        return !fTooLarge;
    }

    TCadStyle PenStyle() const
    {
        // Pen -1, which SelectPen allows, reads as pen 0 here.
        const Pen &p = fPens[std::size_t(std::clamp(fPenNumber, 0, int(fPens.size()) - 1))];
        TCadStyle s;
        s.TrueColor = 0xFF000000u | p.Color;
        // Weight is in hundredths of a millimetre, so 0.35 mm gives 35; it is capped at 1000.
        s.Weight = int(std::clamp(p.WidthMm * 100, 0.0, 1000.0));
        s.LineType = fLineType;
        return s;
    }

    // LT type[,length[,mode]]: the plotter's fixed patterns, in per cent of the pattern's
    // length (by default 4 % of the P1-P2 diagonal; mode 1 gives it in millimetres).
    void LineType(const std::vector<double> &V)
    {
        // The open polyline is closed first, so it keeps the old pattern.
        EndPath();
        // The nine rows are indexed by type 0 to 8. In each row the absolute values sum to 100 per
        // cent of the pattern length.
        static const std::vector<double> kPatterns[9] = {{0, -100},
                                                         {0, -100},
                                                         {50, -50},
                                                         {70, -30},
                                                         {80, -10, 0, -10},
                                                         {70, -10, 10, -10},
                                                         {50, -10, 10, -10, 10, -10},
                                                         {70, -10, 0, -10, 0, -10},
                                                         {50, -10, 0, -10, 10, -10, 0, -10}};
        if (V.empty()) {
            fLineType = kCadContinuous;
            return;
        }
        // A negative type uses the pattern of its absolute value, and types above 8 use 8.
        const int type = int(std::clamp(std::fabs(V[0]), 0.0, 8.0));
        const double diagonal = std::hypot(fP2.x() - fP1.x(), fP2.y() - fP1.y());
        const double length = V.size() > 1 && V[1] > 0 ? std::min(V[1], 1e6) : 4;
        // By default the P1-P2 diagonal of 10000 by 7500 units is 12500, so the length is 500
        // units and type 2 becomes 250, -250. In mode 1 a length of 4 gives 160 units.
        const double units = V.size() > 2 && V[2] == 1 ? length * kUnitsPerMm : length / 100 * diagonal;
        TCadLineType t{QStringLiteral("LT%1").arg(type), {}};
        for (double percent : kPatterns[type])
            t.Pattern.push_back(percent / 100 * units);
        // Plots switch among a few patterns: keep each once.
        for (std::size_t i = 1; i < fLineTypes.size(); ++i)
            if (fLineTypes[i].Pattern == t.Pattern) {
                fLineType = int(i);
                return;
            }
        // The new type's index equals its position after push_back.
        fLineType = int(fLineTypes.size());
        fLineTypes.push_back(std::move(t));
    }

    void AddPath(TCadPath P)
    {
        // Every path takes the pen, width and line type in force when it is stored.
        P.Style = PenStyle();
        ++fEntities;
        fLayout->Paths.push_back(std::move(P));
    }

    void EndPath()
    {
        // A one-point path survives only after a PD without coordinates, as a dot.
        if (fPath.Points.size() >= 2 || (fPath.Points.size() == 1 && fPenDownDot))
            AddPath(std::move(fPath));
        fPath = TCadPath{};
        fPenDownDot = false;
    }

    void PenDown()
    {
        // The path starts at the pen's current position, and only once per path.
        if (fPath.Points.empty() && Count(1))
            fPath.Points.push_back(Plot(fPen));
        fDown = true;
    }

    void MoveTo(const QPointF &P)
    {
        if (fPolygonMode) {
            // Polygon mode records the outline for FP and EP instead of drawing it.
            if (!fDown || fPolygon.Points.empty()) {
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
        // Pen 0 draws nothing, so with it, or with the pen up, a move just ends the polyline and
        // carries the pen along.
        if (fDown && fPenNumber != 0) {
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
        // A trailing odd coordinate is ignored. Relative moves build on each other because fPen is
        // updated by every MoveTo.
        for (std::size_t i = 0; i + 1 < V.size(); i += 2)
            MoveTo(Relative ? fPen + QPointF(V[i], V[i + 1]) : QPointF(V[i], V[i + 1]));
    }

    // The radius and start angle come from the pen's place relative to Centre, so the arc always
    // starts at the pen.
    void Arc(const QPointF &Centre, double SweepDeg)
    {
        const double r = std::hypot(fPen.x() - Centre.x(), fPen.y() - Centre.y());
        const double a0 = std::atan2(fPen.y() - Centre.y(), fPen.x() - Centre.x());
        const double sweep = std::clamp(SweepDeg, -360.0, 360.0) * std::numbers::pi / 180;
        std::vector<QPointF> pts;
        CadArcPoints(pts, Centre, r, r, 0, a0, a0 + sweep);
        // The first arc point is the pen itself. The remaining points go through MoveTo, so pen
        // state and polygon mode decide what is drawn, and the pen ends on the arc's end.
        for (std::size_t i = 1; i < pts.size(); ++i)
            MoveTo(pts[i]);
    }

    void Closed(std::vector<QPointF> Points, bool Filled = false)
    {
        EndPath();
        // The points are counted against the budget before pen 0 is checked.
        if (!Count(Points.size()) || fPenNumber == 0)
            return;
        TCadPath p;
        p.Closed = true;
        p.Filled = Filled;
        for (QPointF &q : Points)
            q = Plot(q);
        p.Points = std::move(Points);
        AddPath(std::move(p));
    }

    // One number of an encoded polyline: base-64 or base-32 digits, least significant first,
    // the last one marked; the sign is the lowest bit.
    bool Encoded(double &V)
    {
        // At most 11 digits are read. For example, in base 64 the single terminator byte 196 is
        // digit 5; the low bit is 1, so the value is -(5 >> 1) = -2 before the fraction bits
        // divide it.
        std::uint64_t value = 0, scale = 1;
        for (int digits = 0; fPos < fData.size() && digits < 11;) {
            const int c = static_cast<unsigned char>(fData[fPos]);
            int digit = -1;
            bool last = false;
            // In base 32 a byte's digit is taken modulo 32, and bytes from 95 up end the number.
            if (fBase32 && c >= 63 && c <= 126)
                digit = (c - 63) % 32, last = c >= 95;
            else if (!fBase32 && c >= 63 && c <= 126)
                digit = c - 63;
            else if (!fBase32 && c >= 191 && c <= 254)
                digit = c - 191, last = true;
            else if (c < 32) {
                ++fPos; // line breaks inside the data
                continue;
            } else
                return false;
            ++fPos;
            ++digits;
            value += std::uint64_t(digit) * scale;
            scale *= fBase32 ? 32 : 64;
            if (last) {
                const double magnitude = double(value >> 1);
                V = (value & 1 ? -magnitude : magnitude) / double(1ULL << fFractionBits);
                return true;
            }
        }
        // Data that runs out before a final digit yields no number.
        return false;
    }

    void EncodedPolyline()
    {
        fSawInstruction = true;
        fBase32 = false;
        fFractionBits = 0;
        // up and absolute apply to the next coordinate pair only and are cleared after it.
        bool up = false, absolute = false;
        const bool wasDown = fDown;
        while (fPos < fData.size() && !fTooLarge) {
            const char c = fData[fPos];
            double x = 0, y = 0;
            if (c == ';' || c == 0x1B)
                break;
            // Each flag byte changes state for what follows; '>' and ':' read one encoded number
            // as their argument.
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
            // A byte that cannot start a number is skipped, so the data resynchronises.
            if (!Encoded(x) || !Encoded(y)) {
                ++fPos;
                continue;
            }
            // The pen is down for a pair unless '<' came just before it.
            fDown = !up;
            MoveTo(absolute ? QPointF(x, y) : fPen + QPointF(x, y));
            up = absolute = false;
        }
        // The pen stays down after PE if it was down before, or if the last pair was drawn.
        fDown = wasDown || fDown;
        fFractionBits = 0;
    }

    void SelectPen(double N)
    {
        EndPath();
        // The clamp keeps the pen number within -1 to 255. The open path is ended so that it keeps
        // the old pen's style.
        fPenNumber = int(std::clamp(N, -1.0, double(fPens.size() - 1)));
    }

    void Label()
    {
        fSawInstruction = true;
        const qsizetype start = fPos;
        // The text runs to the terminator, which is consumed. Without a terminator it runs to the
        // end of the data.
        while (fPos < fData.size() && fData[fPos] != fLabelTerminator)
            ++fPos;
        QString text = QString::fromLatin1(fData.mid(start, fPos - start));
        ++fPos;
        text.remove('\r');
        text.replace('\n', ' ');
        EndPath();
        // Blank labels and labels under pen 0 are dropped.
        if (text.trimmed().isEmpty() || fPenNumber == 0)
            return;
        TCadText t;
        t.Text = text;
        t.Pos = Plot(fPen);
        // Example: the default 0.269 cm gives 0.269 × 40 × 10 = 107.6 plotter units.
        t.Height = fCharHeight * kUnitsPerMm * 10; // centimetres
        t.AngleDeg = fDirectionDeg;
        t.Style = PenStyle();
        ++fEntities;
        fLayout->Texts.push_back(std::move(t));
    }

    void Scale(const std::vector<double> &V)
    {
        // Any SC, even with too few or unusable numbers, first resets to plotter units.
        fUserToPlot = QTransform();
        if (V.size() < 4)
            return;
        const double type = V.size() > 4 ? V[4] : 0;
        const double px = fP2.x() - fP1.x(), py = fP2.y() - fP1.y();
        double sx = 1, sy = 1;
        if (type == 2) { // point factor: xmin, xfactor, ymin, yfactor
            sx = V[1], sy = V[3];
        } else {
            if (V[1] == V[0] || V[3] == V[2])
                return;
            // Example: P1 (0,0), P2 (10000,7500) and SC 0,100,0,100 give sx 100 and sy 75.
            // Isotropic scaling uses 75 for both, keeping the sign of sx.
            sx = px / (V[1] - V[0]), sy = py / (V[3] - V[2]);
            if (type == 1) // isotropic
                sx = sy = std::copysign(std::min(std::fabs(sx), std::fabs(sy)), sx);
        }
        if (!std::isfinite(sx) || !std::isfinite(sy) || sx == 0 || sy == 0)
            return;
        const double xmin = V[0], ymin = V[2];
        // User xmin, ymin maps onto P1.
        fUserToPlot = QTransform(sx, 0, 0, sy, fP1.x() - xmin * sx, fP1.y() - ymin * sy);
    }

    void Instruction(char A, char B)
    {
        // Both letters packed into one int let each mnemonic be matched with a single comparison.
        const int code = A * 256 + B;
        auto is = [&](const char *m) { return code == m[0] * 256 + m[1]; };
        if (is("LB"))
            return Label();
        if (is("PE"))
            return EncodedPolyline();
        // The byte after DT becomes the label terminator, unless it is ';'.
        if (is("DT")) {
            if (fPos < fData.size() && fData[fPos] != ';')
                fLabelTerminator = fData[fPos++];
            SkipToTerminator();
            return;
        }
        // Every other instruction reads its numbers first and then skips to its terminator.
        const std::vector<double> v = Numbers();
        bool known = true;
        // This resets pen position, scaling, label terminator, direction and line type. The pen
        // table, P1 and P2 and polygon mode are kept.
        if (is("IN") || is("DF")) {
            EndPath();
            fAbsolute = true;
            fDown = false;
            fPen = QPointF();
            fUserToPlot = QTransform();
            fLabelTerminator = 0x03;
            fDirectionDeg = 0;
            fLineType = kCadContinuous;
        } else if (is("PU")) {
            fDown = false;
            EndPath();
            Moves(v, !fAbsolute);
        } else if (is("PD")) {
            fDown = true;
            // A bare PD with a visible pen leaves a dot, even if no move follows.
            if (v.empty() && fPenNumber != 0) {
                PenDown();
                fPenDownDot = true;
            }
            // After PR, PD coordinates are relative as well.
            Moves(v, !fAbsolute);
        } else if (is("PA")) {
            fAbsolute = true;
            Moves(v, false);
        } else if (is("PR")) {
            fAbsolute = false;
            Moves(v, true);
        } else if (is("SP")) {
            SelectPen(v.empty() ? 0 : v[0]);
        } else if (is("PW")) {
            // Widths are clamped to 0 to 10 mm. With a second number only that pen changes;
            // otherwise every pen does.
            const double w = v.empty() ? kDefaultPenMm : std::clamp(v[0], 0.0, 10.0);
            EndPath();
            if (v.size() >= 2)
                fPens[std::size_t(std::clamp(v[1], 0.0, double(fPens.size() - 1)))].WidthMm = w;
            else
                for (Pen &p : fPens)
                    p.WidthMm = w;
        } else if (is("PC") && v.size() >= 4) {
            EndPath();
            fPens[std::size_t(std::clamp(v[0], 0.0, double(fPens.size() - 1)))].Color =
                qRgb(int(std::clamp(v[1], 0.0, 255.0)), int(std::clamp(v[2], 0.0, 255.0)),
                     int(std::clamp(v[3], 0.0, 255.0)));
        } else if (is("IP")) {
            // With only two numbers, P1 moves there and P2 moves by the same offset, keeping the
            // frame's size.
            if (v.size() >= 4)
                fP1 = QPointF(v[0], v[1]), fP2 = QPointF(v[2], v[3]);
            else if (v.size() >= 2)
                fP2 += QPointF(v[0], v[1]) - fP1, fP1 = QPointF(v[0], v[1]);
        } else if (is("SC")) {
            Scale(v);
        } else if (is("SI") && v.size() >= 2) {
            fCharHeight = std::clamp(std::fabs(v[1]), 0.001, 100.0);
        } else if (is("DI")) {
            // The run and rise give the label angle, so DI 0,1 gives 90 degrees; a zero vector
            // gives 0.
            fDirectionDeg = v.size() >= 2 && (v[0] != 0 || v[1] != 0)
                                ? std::atan2(v[1], v[0]) * 180 / std::numbers::pi
                                : 0;
        } else if (is("CI") && !v.empty()) {
            std::vector<QPointF> c;
            // The full circle around the pen gives 72 steps. pop_back removes the last point,
            // which repeats the first, because the path is closed anyway.
            CadArcPoints(c, fPen, std::fabs(v[0]), std::fabs(v[0]), 0, 0, 2 * std::numbers::pi);
            c.pop_back();
            Closed(std::move(c));
        } else if ((is("AA") || is("AR")) && v.size() >= 3) {
            // AA gives the centre in absolute units, AR relative to the pen.
            const QPointF c = is("AA") ? QPointF(v[0], v[1]) : fPen + QPointF(v[0], v[1]);
            if (fPenNumber != 0 && fDown)
                PenDown();
            Arc(c, v[2]);
        } else if ((is("EA") || is("RA") || is("ER") || is("RR")) && v.size() >= 2) {
            // The rectangle spans from the pen to the opposite corner. RA and RR fill it; EA and
            // ER only edge it.
            const QPointF corner = is("EA") || is("RA") ? QPointF(v[0], v[1]) : fPen + QPointF(v[0], v[1]);
            Closed({fPen, QPointF(corner.x(), fPen.y()), corner, QPointF(fPen.x(), corner.y())},
                   is("RA") || is("RR"));
        } else if ((is("WG") || is("EW")) && v.size() >= 3) {
            // A wedge: from the pen out along the start angle, round the sweep, and back.
            std::vector<QPointF> w{fPen};
            // The radius sign is dropped. The points run pen, arc start through arc end, and the
            // closed path returns to the pen. WG fills the wedge; EW edges it.
            const double r = std::fabs(v[0]), a0 = v[1] * std::numbers::pi / 180;
            CadArcPoints(w, fPen, r, r, 0, a0, a0 + std::clamp(v[2], -360.0, 360.0) * std::numbers::pi / 180);
            Closed(std::move(w), is("WG"));
        } else if (is("LT")) {
            LineType(v);
        } else if (is("PM")) {
            // Mode 0 opens a polygon, 1 closes the current ring and starts another at the pen, and
            // 2 ends recording.
            const int mode = v.empty() ? 0 : int(v[0]);
            EndPath();
            if (mode == 0) {
                fPolygonMode = true;
                fPolygon = TCadPath{};
                // The pen's place starts the outline.
                if (Count(1))
                    fPolygon.Points.push_back(Plot(fPen));
            } else if (mode == 1 && !fPolygon.Points.empty()) {
                fPolygon.Breaks.push_back(std::uint32_t(fPolygon.Points.size()));
                if (Count(1))
                    fPolygon.Points.push_back(Plot(fPen));
            } else if (mode == 2) {
                fPolygonMode = false;
            }
        } else if ((is("FP") || is("EP")) && fPolygon.Points.size() > 2 && fPenNumber != 0 &&
                   Count(fPolygon.Points.size())) {
            EndPath();
            TCadPath p = fPolygon;
            p.Closed = true;
            p.Filled = is("FP");
            AddPath(std::move(p));
        } else {
            known = false;
        }
        // A file counts as HPGL once any instruction is recognised.
        fSawInstruction = fSawInstruction || known;
        SkipToTerminator();
    }

    // This references the caller's array, which must outlive the reader.
    const QByteArray &fData;
    qsizetype fPos = 0;
    TCadLayout *fLayout = nullptr;
    TCadPath fPath;
    QPointF fPen; // in user units
    QTransform fUserToPlot;
    QPointF fP1{0, 0}, fP2{10000, 7500};
    // Pen numbers index this table after clamping, so numbers beyond 255 fall on pen 255.
    std::array<Pen, 256> fPens{};
    bool fDown = false;
    bool fAbsolute = true;
    bool fPenDownDot = false;
    bool fInPcl = false;
    bool fBase32 = false;
    bool fPolygonMode = false;
    int fLineType = kCadContinuous;
    std::vector<TCadLineType> fLineTypes{TCadLineType{QStringLiteral("CONTINUOUS"), {}}};
    TCadPath fPolygon; // in plotter units
    int fFractionBits = 0;
    // Pen 1 is selected at the start.
    int fPenNumber = 1;
    char fLabelTerminator = 0x03;
    double fCharHeight = 0.269; // centimetres
    double fDirectionDeg = 0;
    std::size_t fPointCount = 0;
    std::size_t fEntities = 0;
    bool fTooLarge = false;
    bool fSawInstruction = false;
};

} // namespace

TCadReadResult ReadHpgl(const QByteArray &Data)
{
    return HpglReader(Data).Read();
}

} // namespace tessary

/*
 * Low-level HPGL/2 reading and geometry. ReadNumber and SkipParameters move a cursor through the
 * byte stream, SkipEscape steps over PCL escapes and tracks whether HP-GL/2 is active, and
 * EncodedNumber decodes the digits of encoded polylines. Scaling turns SC's numbers into a
 * transform from user units to plot units, ClipToWindow cuts paths to a window, and FillLines
 * gives the lines of a hatched fill. The readers take Pos by reference and leave it past what they
 * consumed, so calls chain over one buffer.
 */
#include "platform/cad/cad_hpgl_parts.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace tessary::hpgl {

bool ReadNumber(const QByteArray &Data, qsizetype &Pos, double &V)
{
    qsizetype at = Pos;
    // Spaces, commas, tabs and line breaks all separate numbers, so any run of them is skipped.
    while (at < Data.size() &&
           (Data[at] == ' ' || Data[at] == ',' || Data[at] == '\r' || Data[at] == '\n' || Data[at] == '\t'))
        ++at;
    const qsizetype start = at;
    if (at < Data.size() && (Data[at] == '-' || Data[at] == '+'))
        ++at;
    while (at < Data.size() && (std::isdigit(static_cast<unsigned char>(Data[at])) || Data[at] == '.'))
        ++at;
    // A leading '+' is stepped over because std::from_chars accepts only '-'.
    const char *first = Data.constData() + start + (start < at && Data[start] == '+' ? 1 : 0);
    const char *last = Data.constData() + at;
    double v = 0;
    const auto [end, ec] = std::from_chars(first, last, v);
    // Text such as "1.2.3" fails because from_chars stops at the second dot, and magnitudes beyond
    // 1e12 are refused. On failure Pos is left after the separators, on the text that did not
    // read.
    if (first == last || ec != std::errc() || end != last || !std::isfinite(v) || std::fabs(v) > 1e12) {
        Pos = start;
        return false;
    }
    V = v;
    Pos = at;
    return true;
}

void SkipParameters(const QByteArray &Data, qsizetype &Pos)
{
    while (Pos < Data.size() && Data[Pos] != ';' && Data[Pos] != 0x1B &&
           !std::isalpha(static_cast<unsigned char>(Data[Pos]))) {
        if (Data[Pos++] != '"')
            continue;
        // An unclosed quote runs to the end of the data.
        const qsizetype end = Data.indexOf('"', Pos);
        Pos = end < 0 ? Data.size() : end + 1;
    }
}

void SkipEscape(const QByteArray &Data, qsizetype &Pos, bool &InPcl)
{
    ++Pos;
    const bool percent = Pos < Data.size() && Data[Pos] == '%';
    while (Pos < Data.size()) {
        const unsigned char c = static_cast<unsigned char>(Data[Pos++]);
        // The first capital ends the sequence and is consumed. Only ESC% sequences change InPcl:
        // ESC%1B sets it false and ESC%0A sets it true. With no capital, the skip runs to the end
        // of the data.
        if (c >= 'A' && c <= 'Z') {
            if (percent && (c == 'A' || c == 'B'))
                InPcl = c == 'A';
            break;
        }
    }
}

bool Scaling(const std::vector<double> &V, QPointF P1, QPointF P2, QTransform &UserToPlot, double &UserScale)
{
    if (V.size() < 4)
        return false;
    const double type = V.size() > 4 ? V[4] : 0;
    const double px = P2.x() - P1.x(), py = P2.y() - P1.y();
    double sx = 1, sy = 1, dx = 0, dy = 0;
    // Point factors map xmin and ymin to P1 and scale by the factors as given.
    if (type == 2) { // point factor: xmin, xfactor, ymin, yfactor
        sx = V[1], sy = V[3];
    } else {
        // A user range of zero width would divide by zero.
        if (V[1] == V[0] || V[3] == V[2])
            return false;
        sx = px / (V[1] - V[0]), sy = py / (V[3] - V[2]);
        if (type == 1) {
            // Isotropic: one scale, the room left over shared by left and bottom (per cent
            // of it, by default half on each side).
            const double s = std::min(std::fabs(sx), std::fabs(sy));
            const double left = V.size() > 5 ? std::clamp(V[5], 0.0, 100.0) : 50;
            const double bottom = V.size() > 6 ? std::clamp(V[6], 0.0, 100.0) : 50;
            sx = std::copysign(s, sx), sy = std::copysign(s, sy);
            // For example, P1 (0,0), P2 (1000,500) and SC 0,100,0,100,1 give sx 10 and sy 5, so s
            // = 5. That leaves x 500 units to spare, and the default 50 % puts 250 of them on the
            // left; y has none to spare.
            dx = (px - sx * (V[1] - V[0])) * left / 100;
            dy = (py - sy * (V[3] - V[2])) * bottom / 100;
        }
    }
    if (!std::isfinite(sx) || !std::isfinite(sy) || sx == 0 || sy == 0 || !std::isfinite(dx + dy))
        return false;
    // Each axis maps its minimum, V[0] or V[2], to P1 plus the isotropic shift.
    UserToPlot = QTransform(sx, 0, 0, sy, P1.x() + dx - V[0] * sx, P1.y() + dy - V[2] * sy);
    // The geometric mean of the two axis scales, as one factor for lengths.
    UserScale = std::sqrt(std::fabs(sx * sy));
    return true;
}

bool EncodedNumber(const QByteArray &Data, qsizetype &Pos, bool Base32, int FractionBits, double &V)
{
    std::uint64_t value = 0, scale = 1;
    // At most 11 digits are read; a longer number fails.
    for (int digits = 0; Pos < Data.size() && digits < 11;) {
        const int c = static_cast<unsigned char>(Data[Pos]);
        int digit = -1;
        bool last = false;
        // Base-32 digits are 63 to 126 taken mod 32, with 95 and up ending the number. Base-64
        // digits are 63 to 126, with 191 to 254 for the last digit.
        if (Base32 && c >= 63 && c <= 126)
            digit = (c - 63) % 32, last = c >= 95;
        else if (!Base32 && c >= 63 && c <= 126)
            digit = c - 63;
        else if (!Base32 && c >= 191 && c <= 254)
            digit = c - 191, last = true;
        else if (c < 32) {
            ++Pos; // line breaks inside the data
            continue;
        } else
            return false;
        ++Pos;
        ++digits;
        value += std::uint64_t(digit) * scale;
        scale *= Base32 ? 32 : 64;
        if (last) {
            // For example, in base 64 the final character 195 is digit 4, so value 4 gives +2, and
            // 196 gives -2; the result is then divided by 2 to the power FractionBits.
            const double magnitude = double(value >> 1);
            V = (value & 1 ? -magnitude : magnitude) / double(1ULL << FractionBits);
            return true;
        }
    }
    return false;
}

TCadPath ClipToWindow(const TCadPath &P, const QRectF &Window, bool Area)
{
    const bool inside = std::all_of(P.Points.begin(), P.Points.end(), [&](QPointF q) {
        return q.x() >= Window.left() && q.x() <= Window.right() && q.y() >= Window.top() &&
               q.y() <= Window.bottom();
    });
    // A path that lies wholly inside is returned unchanged, breaks and all.
    if (inside)
        return P;
    TCadPath out;
    out.Style = P.Style;
    out.Width = P.Width;
    out.Filled = P.Filled;
    // Marks a break before each piece after the first.
    auto begin = [&] {
        if (!out.Points.empty())
            out.Breaks.push_back(std::uint32_t(out.Points.size()));
    };
    // Areas are cut loop by loop and stay closed; a loop cut to fewer than three points is
    // dropped.
    if ((P.Filled || Area) && P.Points.size() > 2) {
        out.Closed = true;
        ForEachCadLoop(P, [&](std::size_t From, std::size_t To) {
            std::vector<QPointF> loop = CadClipLoop(
                std::vector<QPointF>(P.Points.begin() + qsizetype(From), P.Points.begin() + qsizetype(To)),
                Window);
            if (loop.size() < 3)
                return;
            begin();
            out.Points.insert(out.Points.end(), loop.begin(), loop.end());
        });
        return out;
    }
    out.Filled = false;
    ForEachCadLoop(P, [&](std::size_t From, std::size_t To) {
        // A loop of one point is a dot, kept only when the window holds it.
        if (To == From + 1) {
            if (Window.contains(P.Points[From])) {
                begin();
                out.Points.push_back(P.Points[From]);
            }
            return;
        }
        // A closed loop of three or more points also clips its closing segment, whose far end
        // wraps back to From.
        const std::size_t segments = P.Closed && To > From + 2 ? To - From : To - From - 1;
        bool joined = false; // the last piece ends where this segment begins
        for (std::size_t k = 0; k < segments; ++k) {
            const QPointF a = P.Points[From + k], b = P.Points[From + (k + 1) % (To - From)];
            double t0 = 0, t1 = 1;
            if (!CadLineInside(a, b - a, Window, t0, t1)) {
                joined = false;
                continue;
            }
            // A segment entering at its start, right after one that reached its own end, continues
            // the same piece; otherwise a new piece begins at the entry point.
            if (!joined || t0 > 0) {
                begin();
                out.Points.push_back(a + (b - a) * t0);
            }
            out.Points.push_back(a + (b - a) * t1);
            joined = t1 >= 1;
        }
    });
    return out;
}

std::vector<TCadHatchLine> FillLines(int Type, double Spacing, double AngleDeg, QPointF Anchor)
{
    std::vector<TCadHatchLine> lines;
    // Type 4 gives two sets of lines, the second turned 90 degrees; every other type gives one.
    for (int i = 0; i < (Type == 4 ? 2 : 1); ++i) {
        const double deg = AngleDeg + 90 * i, a = deg * std::numbers::pi / 180;
        // Neighbouring lines are a step of Spacing apart along the normal (-sin, cos) to the
        // direction at deg.
        lines.push_back({deg, Anchor, QPointF(-std::sin(a), std::cos(a)) * Spacing, {}});
    }
    return lines;
}

} // namespace tessary::hpgl

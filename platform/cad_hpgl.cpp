// HPGL/2 plot files: pen moves (PU, PD, PA, PR), circles, arcs and rectangles. Labels and
// fills are not drawn; unknown instructions are skipped, as a plotter does.
#include "platform/cad_drawing.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>

namespace tessary {

namespace {

class HpglReader
{
public:
    explicit HpglReader(const QByteArray &Data) : fData(Data) {}

    TCadReadResult Read()
    {
        TCadLayout layout;
        layout.Name = QStringLiteral("Model");
        fLayout = &layout;
        while (fPos < fData.size() && !fTooLarge) {
            const unsigned char c = static_cast<unsigned char>(fData[fPos]);
            if (c == 0x1B) {
                SkipEscape();
                continue;
            }
            if (!std::isalpha(c) || fPos + 1 >= fData.size() ||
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
        TCadDrawing drawing;
        drawing.Layouts.push_back(std::move(layout));
        return {std::move(drawing), QString()};
    }

private:
    // PCL and PJL wrappers around the plot: an escape sequence ends at its first capital.
    void SkipEscape()
    {
        ++fPos;
        while (fPos < fData.size()) {
            const unsigned char c = static_cast<unsigned char>(fData[fPos++]);
            if (c >= 'A' && c <= 'Z')
                break;
        }
    }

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
        while (v.size() < 1'000'000 && Number(x))
            v.push_back(x);
        return v;
    }

    void SkipToTerminator()
    {
        while (fPos < fData.size() && fData[fPos] != ';' &&
               !std::isalpha(static_cast<unsigned char>(fData[fPos])))
            ++fPos;
    }

    void AddPoint(const QPointF &P)
    {
        if (++fPointCount > kCadMaxPoints) {
            fTooLarge = true;
            return;
        }
        fPath.Points.push_back(P);
    }

    void EndPath()
    {
        if (fPath.Points.size() >= 2 || (fPath.Points.size() == 1 && fPenDownDot))
            fLayout->Paths.push_back(std::move(fPath));
        fPath = TCadPath{};
        fPenDownDot = false;
    }

    void PenDown()
    {
        if (fPath.Points.empty())
            AddPoint(fPen);
        fDown = true;
    }

    void MoveTo(const QPointF &P)
    {
        if (fDown && fPenNumber != 0) {
            PenDown();
            AddPoint(P);
        } else {
            EndPath();
        }
        fPen = P;
    }

    void Moves(const std::vector<double> &V, bool Relative)
    {
        for (std::size_t i = 0; i + 1 < V.size(); i += 2) {
            const QPointF p = Relative ? fPen + QPointF(V[i], V[i + 1]) : QPointF(V[i], V[i + 1]);
            MoveTo(p);
        }
    }

    void Arc(const QPointF &Centre, double SweepDeg)
    {
        const double r = std::hypot(fPen.x() - Centre.x(), fPen.y() - Centre.y());
        const double a0 = std::atan2(fPen.y() - Centre.y(), fPen.x() - Centre.x());
        const double sweepDeg = std::clamp(SweepDeg, -360.0, 360.0);
        const double sweep = sweepDeg * std::numbers::pi / 180;
        const int steps = std::max(2, static_cast<int>(std::fabs(sweepDeg) / 5));
        for (int i = 1; i <= steps; ++i) {
            const double a = a0 + sweep * i / steps;
            MoveTo(Centre + QPointF(r * std::cos(a), r * std::sin(a)));
        }
    }

    void Circle(double R)
    {
        EndPath();
        TCadPath c;
        c.Closed = true;
        for (int i = 0; i < 72 && !fTooLarge; ++i) {
            const double a = i * std::numbers::pi / 36;
            if (++fPointCount > kCadMaxPoints)
                fTooLarge = true;
            c.Points.push_back(fPen + QPointF(R * std::cos(a), R * std::sin(a)));
        }
        fLayout->Paths.push_back(std::move(c));
    }

    void Rect(const QPointF &Corner)
    {
        EndPath();
        TCadPath r;
        r.Closed = true;
        r.Points = {fPen, QPointF(Corner.x(), fPen.y()), Corner, QPointF(fPen.x(), Corner.y())};
        fPointCount += 4;
        fTooLarge = fPointCount > kCadMaxPoints;
        fLayout->Paths.push_back(std::move(r));
    }

    void Instruction(char A, char B)
    {
        const int code = A * 256 + B;
        auto is = [&](const char *m) { return code == m[0] * 256 + m[1]; };
        if (is("LB")) {
            // Label text runs to the label terminator.
            fSawInstruction = true;
            while (fPos < fData.size() && fData[fPos] != fLabelTerminator)
                ++fPos;
            ++fPos;
            return;
        }
        if (is("DT")) {
            if (fPos < fData.size() && fData[fPos] != ';')
                fLabelTerminator = fData[fPos++];
            SkipToTerminator();
            return;
        }
        if (is("PE")) {
            // Encoded polylines are not decoded: skip their data to the terminator.
            while (fPos < fData.size() && fData[fPos] != ';')
                ++fPos;
            fSawInstruction = true;
            return;
        }
        const std::vector<double> v = Numbers();
        if (is("IN") || is("DF")) {
            fSawInstruction = true;
            EndPath();
            fAbsolute = true;
            fDown = false;
            fPen = QPointF();
        } else if (is("PU")) {
            fSawInstruction = true;
            fDown = false;
            EndPath();
            Moves(v, !fAbsolute);
        } else if (is("PD")) {
            fSawInstruction = true;
            fDown = true;
            if (v.empty() && fPenNumber != 0) {
                PenDown();
                fPenDownDot = true;
            }
            Moves(v, !fAbsolute);
        } else if (is("PA")) {
            fSawInstruction = true;
            fAbsolute = true;
            Moves(v, false);
        } else if (is("PR")) {
            fSawInstruction = true;
            fAbsolute = false;
            Moves(v, true);
        } else if (is("SP")) {
            fSawInstruction = true;
            EndPath();
            fPenNumber = v.empty() ? 0 : static_cast<int>(std::clamp(v[0], -1.0, 1024.0));
        } else if (is("CI") && !v.empty()) {
            fSawInstruction = true;
            Circle(std::fabs(v[0]));
        } else if ((is("AA") || is("AR")) && v.size() >= 3) {
            fSawInstruction = true;
            const QPointF c = is("AA") ? QPointF(v[0], v[1]) : fPen + QPointF(v[0], v[1]);
            if (fPenNumber != 0 && fDown)
                PenDown();
            Arc(c, v[2]);
        } else if ((is("EA") || is("RA")) && v.size() >= 2) {
            fSawInstruction = true;
            Rect(QPointF(v[0], v[1]));
        } else if ((is("ER") || is("RR")) && v.size() >= 2) {
            fSawInstruction = true;
            Rect(fPen + QPointF(v[0], v[1]));
        }
        SkipToTerminator();
    }

    const QByteArray &fData;
    qsizetype fPos = 0;
    TCadLayout *fLayout = nullptr;
    TCadPath fPath;
    QPointF fPen;
    bool fDown = false;
    bool fAbsolute = true;
    bool fPenDownDot = false;
    int fPenNumber = 1;
    char fLabelTerminator = 0x03;
    std::size_t fPointCount = 0;
    bool fTooLarge = false;
    bool fSawInstruction = false;
};

} // namespace

TCadReadResult ReadHpgl(const QByteArray &Data)
{
    return HpglReader(Data).Read();
}

} // namespace tessary

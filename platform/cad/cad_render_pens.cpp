#include "platform/cad/cad_render_pens.h"

#include <algorithm>
#include <cmath>

namespace tessary {

double CadWeightPixels(int Weight)
{
    // Whole pixels: a line of one and a half pixels is only a blurred one.
    const double px = std::nearbyint(double(std::max(Weight, 0)) / kCadDefaultWeight);
    return std::clamp(px, 1.0, kCadMaxWeightPixels);
}

namespace cadpen {

QColor Color(const TCadResolved &R)
{
    // The preview is paper: what is white on a dark screen is black on it.
    if (R.Color == kCadForeground)
        return Qt::black;
    return QColor::fromRgb(R.Color);
}

QPen Pen(const QColor &C, double Width)
{
    QPen pen(C);
    // One pixel or less: the painter's quick cosmetic lines.
    if (Width <= 1) {
        pen.setWidth(0);
        return pen;
    }
    pen.setWidthF(Width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

// The painter has no triangular ends or corners: round ones reach as far. A mitre too long
// is cut (or bevelled) where the plot's limit, the miter's length from its inner corner in
// widths, begins; the painter counts its limit along the outer edge past the corner, in
// widths, and for its second kind of mitre as the plot does.
void ShapePen(QPen &Pen, const TCadLineShape &S)
{
    static constexpr Qt::PenCapStyle kCaps[] = {Qt::FlatCap, Qt::SquareCap, Qt::RoundCap, Qt::RoundCap};
    static constexpr Qt::PenJoinStyle kJoins[] = {Qt::MiterJoin, Qt::SvgMiterJoin, Qt::RoundJoin,
                                                  Qt::RoundJoin, Qt::BevelJoin,    Qt::BevelJoin};
    Pen.setCapStyle(kCaps[std::clamp(int(S.End), 1, 4) - 1]);
    Pen.setJoinStyle(kJoins[std::clamp(int(S.Join), 1, 6) - 1]);
    const double limit = std::max(S.MiterLimit, 1.0);
    Pen.setMiterLimit(S.Join == ljMitre ? std::sqrt(limit * limit - 1) / 2 : limit);
}

QList<qreal> Dashes(const TCadDrawing &D, const TCadResolved &R, double Scale, double Width)
{
    if (R.LineType <= kCadContinuous || R.LineType >= int(D.LineTypes.size()))
        return {};
    const std::vector<double> &pattern = D.LineTypes[std::size_t(R.LineType)].Pattern;
    const double unit = D.LineTypeScale * R.LineTypeScale * Scale / std::max(Width, 1.0);
    double total = 0;
    for (double d : pattern)
        total += std::fabs(d);
    if (pattern.size() < 2 || !std::isfinite(unit) || total * unit * std::max(Width, 1.0) < 4)
        return {};
    // Qt wants dash, gap, dash, gap...: runs of one kind are joined, dots drawn short.
    QList<qreal> out;
    for (double d : pattern) {
        const bool isDash = d >= 0;
        const double len = d == 0 ? 0.5 : std::fabs(d) * unit;
        if (isDash == (out.size() % 2 == 0))
            out.append(len);
        else if (out.isEmpty())
            out.append({0.0, len});
        else
            out.back() += len;
    }
    if (out.size() % 2)
        out.append(0.0);
    if (out.size() > 64)
        return {};
    return out;
}

} // namespace cadpen

} // namespace tessary

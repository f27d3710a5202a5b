#include "platform/cad/cad_hpgl_labels.h"

#include "platform/cad/cad_hpgl_parts.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tessary::hpgl {

namespace {

// A letter's width and height in centimetres (SI) or in per cent of P2 - P1 (SR).
constexpr double kDefaultCharWidth = 0.187, kDefaultCharHeight = 0.269;
constexpr double kDefaultRelWidth = 0.75, kDefaultRelHeight = 1.5;
// A letter and the room after it take one and a half letter widths.
constexpr double kCharPitch = 1.5;

} // namespace

void THpglLabels::Defaults()
{
    fDirection = QPointF(1, 0);
    fRelativeDirection = false;
    fCharSize = QSizeF(kDefaultCharWidth, kDefaultCharHeight);
    fRelativeSize = false;
}

void THpglLabels::CharSize(const std::vector<double> &V, bool Relative)
{
    fRelativeSize = Relative;
    fCharSize = Relative ? QSizeF(kDefaultRelWidth, kDefaultRelHeight)
                         : QSizeF(kDefaultCharWidth, kDefaultCharHeight);
    if (V.size() >= 2)
        fCharSize =
            QSizeF(std::clamp(std::fabs(V[0]), 0.001, 100.0), std::clamp(std::fabs(V[1]), 0.001, 100.0));
}

void THpglLabels::Direction(const std::vector<double> &V, bool Relative)
{
    fRelativeDirection = Relative;
    fDirection = V.size() >= 2 && (V[0] != 0 || V[1] != 0) ? QPointF(V[0], V[1]) : QPointF(1, 0);
}

std::optional<TCadText> THpglLabels::Label(const QString &Text, bool Centred, QPointF Pos, QPointF P1,
                                           QPointF P2, double RotationDeg) const
{
    TCadText t;
    if (Centred)
        t.HAlign = 1, t.VAlign = 2;
    t.Text = Text;
    t.Pos = Pos;
    // SR sizes and DR directions follow P1 and P2 as they are when the label is drawn.
    const QPointF span = P2 - P1;
    const QSizeF size = fRelativeSize ? QSizeF(fCharSize.width() / 100 * std::fabs(span.x()),
                                               fCharSize.height() / 100 * std::fabs(span.y()))
                                      : fCharSize * (kUnitsPerMm * 10);
    const QPointF direction =
        fRelativeDirection ? QPointF(fDirection.x() * span.x(), fDirection.y() * span.y()) : fDirection;
    t.Height = size.height();
    t.AngleDeg =
        (direction.isNull() ? 0 : std::atan2(direction.y(), direction.x()) * 180 / std::numbers::pi) + RotationDeg;
    // Every letter takes the pitch its width gives it, whatever the preview's font makes of it.
    const double natural = CadTextAdvance(Text) * t.Height;
    t.WidthFactor =
        natural > 0 ? double(std::min(Text.size(), kCadLineLetters)) * kCharPitch * size.width() / natural : 1;
    if (!(t.Height > 0) || !(t.WidthFactor > 0) || !std::isfinite(t.Height * t.WidthFactor))
        return std::nullopt;
    return t;
}

} // namespace tessary::hpgl

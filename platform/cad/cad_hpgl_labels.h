// How HPGL/2 sets its labels: letter sizes (SI, SR), the direction they run in (DI, DR),
// and a label's place, height, angle and letter pitch from them.
#pragma once

#include "platform/cad/cad_drawing.h"

#include <QPointF>
#include <QSizeF>
#include <QString>

#include <optional>
#include <vector>

namespace tessary::hpgl {

class THpglLabels
{
public:
    THpglLabels() { Defaults(); }
    // IN, DF: letters of the plotter's own size, running along the x axis.
    void Defaults();
    // SI, SR: letter sizes in centimetres or per cent of P2 - P1; none gives the default.
    void CharSize(const std::vector<double> &V, bool Relative);
    // DI, DR: the labels' direction as run and rise, in plotter units or per cent of P2 - P1.
    void Direction(const std::vector<double> &V, bool Relative);
    // Text at Pos (in the drawing), from there or centred on it (SM's symbols), with the
    // sizes and direction set, P1 and P2 as they are when the label is drawn, and the plot
    // turned by RotationDeg; none when the label shows nothing or its size makes no text.
    std::optional<TCadText> Label(const QString &Text, bool Centred, QPointF Pos, QPointF P1, QPointF P2,
                                  double RotationDeg) const;

private:
    QSizeF fCharSize;  // centimetres, or per cent (SR)
    bool fRelativeSize = false;
    QPointF fDirection; // run and rise, or per cent of P2 - P1 (DR)
    bool fRelativeDirection = false;
};

} // namespace tessary::hpgl

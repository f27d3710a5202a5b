// How HPGL/2 draws its lines: the dash patterns of LT, the plotter's own or those UL defines,
// and the ends, corners and miter limit LA gives wide pens.
#pragma once

#include "platform/cad/cad_drawing.h"

#include <array>
#include <vector>

namespace tessary::hpgl {

// The eight line types a plot may draw with: the plotter's own patterns unless UL defines
// others, in per cent of the pattern's length (dashes and gaps taking turns).
class THpglLineTypes
{
public:
    // UL index,dash,gap,...: a pattern of its own for LT index (and -index); the index
    // alone gives the type back its own pattern, no numbers every type.
    void Define(const std::vector<double> &V);
    // IN, DF: the plotter's own patterns.
    void Defaults() { fUser = {}; }
    // LT type,length,mode: the pattern in plotter units. Its length is per cent of the P1-P2
    // Diagonal (4 % by default), or millimetres in mode 1.
    std::vector<double> Pattern(const std::vector<double> &V, double Diagonal) const;
    // LT: the index in Types of the pattern it selects (added when new), continuous for none.
    int Select(const std::vector<double> &V, double Diagonal, std::vector<TCadLineType> &Types) const;

private:
    std::array<std::vector<double>, 8> fUser{};
};

// The line attributes a plotter starts with.
inline constexpr TCadLineShape kHpglLineShape{leButt, ljMitre, 5};

// The line attributes wide pens are drawn with (LA), and the shapes of the drawing they make.
struct THpglLineShapes {
    TCadLineShape Current = kHpglLineShape;
    std::vector<TCadLineShape> List{TCadLineShape{}};
    int Index = 0; // of Current in List

    // LA kind,value,...: line ends (1), corners (2) and the miter limit (3); no numbers: the
    // plotter's own, butt ends and mitred corners of limit 5.
    void Set(const std::vector<double> &V);
};

} // namespace tessary::hpgl

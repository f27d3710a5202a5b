#include "platform/cad/cad_hpgl_lines.h"

#include "platform/cad/cad_hpgl_parts.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace tessary::hpgl {

namespace {

// Per cent of a pattern: dashes positive, gaps negative, dots zero.
const std::vector<double> kPatterns[9] = {{0, -100},
                                          {0, -100},
                                          {50, -50},
                                          {70, -30},
                                          {80, -10, 0, -10},
                                          {70, -10, 10, -10},
                                          {50, -10, 10, -10, 10, -10},
                                          {70, -10, 0, -10, 0, -10},
                                          {50, -10, 0, -10, 10, -10, 0, -10}};

// UL takes at most this many dashes and gaps.
constexpr std::size_t kMostUserParts = 20;

// The index of Item in List, added at the end when List holds none like it: plots switch
// among a few line types and shapes, kept once each.
template <class T, class Same> int IndexOnce(std::vector<T> &List, T Item, Same IsSame)
{
    for (std::size_t i = 1; i < List.size(); ++i)
        if (IsSame(List[i], Item))
            return int(i);
    List.push_back(std::move(Item));
    return int(List.size()) - 1;
}

} // namespace

void THpglLineTypes::Define(const std::vector<double> &V)
{
    if (V.empty()) {
        Defaults();
        return;
    }
    const double index = std::fabs(V[0]);
    if (index < 1 || index > 8 || index != std::floor(index))
        return; // a plotter refuses the instruction
    std::vector<double> &user = fUser[std::size_t(index) - 1];
    const std::size_t parts = std::min(V.size() - 1, kMostUserParts);
    double sum = 0;
    for (std::size_t i = 1; i <= parts; ++i) {
        if (V[i] < 0)
            return;
        sum += V[i];
    }
    if (parts == 0) {
        user.clear();
        return;
    }
    if (!(sum > 0))
        return;
    // The parts are shares of the pattern's length, whatever they add up to.
    user.clear();
    for (std::size_t i = 1; i <= parts; ++i) {
        const double percent = V[i] * 100 / sum;
        if (i % 2)
            user.push_back(percent); // a dash; none long makes a dot
        else if (percent > 0)
            user.push_back(-percent);
    }
}

std::vector<double> THpglLineTypes::Pattern(const std::vector<double> &V, double Diagonal) const
{
    if (V.empty())
        return {};
    const int type = int(std::clamp(std::fabs(V[0]), 0.0, 8.0));
    const double length = V.size() > 1 && V[1] > 0 ? std::min(V[1], 1e6) : 4;
    const double units = V.size() > 2 && V[2] == 1 ? length * kUnitsPerMm : length / 100 * Diagonal;
    const std::vector<double> &percents =
        type >= 1 && !fUser[std::size_t(type) - 1].empty() ? fUser[std::size_t(type) - 1] : kPatterns[type];
    std::vector<double> pattern;
    for (double percent : percents)
        pattern.push_back(percent / 100 * units);
    return pattern;
}

int THpglLineTypes::Select(const std::vector<double> &V, double Diagonal,
                           std::vector<TCadLineType> &Types) const
{
    if (V.empty())
        return kCadContinuous;
    const int type = int(std::clamp(std::fabs(V[0]), 0.0, 8.0));
    return IndexOnce(Types, TCadLineType{QStringLiteral("LT%1").arg(type), Pattern(V, Diagonal)},
                     [](const TCadLineType &A, const TCadLineType &B) { return A.Pattern == B.Pattern; });
}

void THpglLineShapes::Set(const std::vector<double> &V)
{
    if (V.empty())
        Current = kHpglLineShape;
    for (std::size_t i = 0; i + 1 < V.size(); i += 2) {
        const double value = V[i + 1];
        if (V[i] == 1)
            Current.End = TCadLineEnd(int(std::clamp(value, 1.0, 4.0)));
        else if (V[i] == 2)
            Current.Join = TCadLineJoin(int(std::clamp(value, 1.0, 6.0)));
        else if (V[i] == 3)
            Current.MiterLimit = std::clamp(value, 1.0, 32767.0);
    }
    Index = IndexOnce(List, Current, [](const TCadLineShape &A, const TCadLineShape &B) { return A == B; });
}

} // namespace tessary::hpgl

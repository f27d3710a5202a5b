// The curves and fills of HPGL/2 that need none of the reader's state: Bezier curves (BZ,
// BR), arcs through three points (AT, RT), arcs of a given chord angle (the last number of
// AA, AR, AT, RT and CI), shading at a percentage (FT10) and user patterns (RF, FT11).
#pragma once

#include <QPointF>
#include <QRgb>

#include <array>
#include <optional>
#include <vector>

namespace tessary::hpgl {

// The chord angle the plotter draws arcs and circles with unless told another, in degrees,
// and the range it keeps one given within.
inline constexpr double kDefaultChordDeg = 5;
inline constexpr double kLeastChordDeg = 0.5, kMostChordDeg = 180;

// Appends the points of the cubic Bezier curve from P0 (left out) to P3 with the control
// points P1 and P2, as many as keep it within Tolerance of its chords.
void BezierPoints(std::vector<QPointF> &Out, QPointF P0, QPointF P1, QPointF P2, QPointF P3,
                  double Tolerance);

// The circle through Start, Mid and End and the sweep in degrees from Start through Mid to
// End (counter-clockwise positive); false when the three lie on a line. End on Start makes
// the whole circle through Mid.
bool ThreePointArc(QPointF Start, QPointF Mid, QPointF End, QPointF &Centre, double &SweepDeg);

// Appends the points of the arc about C from angle A0 (radians, its own point included)
// through Sweep radians, each chord spanning at most ChordDeg degrees.
void ChordArcPoints(std::vector<QPointF> &Out, QPointF C, double Radius, double A0, double Sweep,
                    double ChordDeg);

// The same in chords of the plotter's own 5 degrees when no chord angle is given (72 to a
// circle, at least 4 to an arc).
void ArcPoints(std::vector<QPointF> &Out, QPointF C, double Radius, double A0, double Sweep,
               std::optional<double> ChordDeg);

// The share of a user pattern's cells (RF index, width, height, then a pen number per cell)
// that hold ink, and the pattern's index; nothing when the numbers make no pattern.
std::optional<double> PatternInk(const std::vector<double> &V, int &Index);

// A pen's colour laid over white at Percent of its strength, as shading draws it.
QRgb ShadedColor(QRgb Pen, double Percent);

// How areas are filled: FT's type and numbers, AC's anchor (in plotter units) and RF's
// patterns, as the share of their cells that hold ink.
struct THpglFill {
    int Type = 1;
    double Spacing = 0, Angle = 0; // of hatching (types 3 and 4), in user units and degrees
    double Shade = 0;              // per cent (type 10)
    int Pattern = 1;               // RF's index (type 11)
    QPointF Anchor;
    std::array<std::optional<double>, 8> Patterns{};

    // As the plotter starts (IN, DF), the patterns defined kept.
    void Defaults();
    // FT with its numbers.
    void Select(const std::vector<double> &V);
    // RF: defines a pattern; without numbers forgets them all.
    void Define(const std::vector<double> &V);
    // The per cent of the pen's colour shading or a user pattern fills with; none for the
    // others, and for a pattern never defined (a solid fill).
    std::optional<double> ShadePercent() const;
};

} // namespace tessary::hpgl

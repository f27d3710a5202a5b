// The curves and fills of HPGL/2 that need none of the reader's state: Bezier curves (BZ,
// BR), arcs through three points (AT, RT), arcs of a given chord angle (the last number of
// AA, AR, AT, RT and CI), shading at a percentage (FT10) and user patterns (RF, FT11).
#pragma once

#include <QPointF>
#include <QRgb>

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

// The share of a user pattern's cells (RF index, width, height, then a pen number per cell)
// that hold ink, and the pattern's index; nothing when the numbers make no pattern.
std::optional<double> PatternInk(const std::vector<double> &V, int &Index);

// A pen's colour laid over white at Percent of its strength, as shading draws it.
QRgb ShadedColor(QRgb Pen, double Percent);

} // namespace tessary::hpgl

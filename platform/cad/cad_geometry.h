// Curves of CAD files flattened to points: arcs, elliptic arcs, polyline bulges and
// B-splines. Every routine bounds the points it makes.
#pragma once

#include "platform/cad/cad_drawing.h"

#include <QPointF>
#include <QRectF>

#include <numbers>
#include <vector>

namespace tessary {

// Radians in a degree: files give angles in degrees, the curves here take radians.
inline constexpr double kCadDeg = std::numbers::pi / 180;

// Appends the points of an elliptic arc from parameter A1 to A2 (radians; A2 < A1 runs
// clockwise), the axes Rx and Ry turned by Rot radians about C. First point included.
void CadArcPoints(std::vector<QPointF> &Out, QPointF C, double Rx, double Ry, double Rot, double A1,
                  double A2);

// Appends the inner points of the arc between two polyline vertices whose bulge is
// tan(sweep / 4) (both vertices left out).
void CadBulgePoints(std::vector<QPointF> &Out, QPointF A, QPointF B, double Bulge);

// The same inner points, as many as keep the arc within a quarter of a pixel of its chords
// at Scale pixels per drawing unit.
void CadBulgePoints(std::vector<QPointF> &Out, QPointF A, QPointF B, double Bulge, double Scale);

// The box round the arc between two polyline vertices (both included).
QRectF CadBulgeBox(QPointF A, QPointF B, double Bulge);

// The points of a path with bulges, each arc flattened at Scale pixels per drawing unit (a
// closed path's closing arc included, its first point not repeated); no more than Most points.
// False when there would be more.
bool CadFlattenBulges(const TCadPath &Path, double Scale, std::size_t Most, std::vector<QPointF> &Out);

// The points of a B-spline of Degree over Knots (weights empty, or one per control
// point); false when the data do not make a spline.
bool CadSplinePoints(std::vector<QPointF> &Out, int Degree, const std::vector<double> &Knots,
                     const std::vector<QPointF> &Control, const std::vector<double> &Weights);

// A smooth curve through fit points (Catmull-Rom), for splines given only by them.
void CadFitPoints(std::vector<QPointF> &Out, const std::vector<QPointF> &Fit, bool Closed);

// One line family of a hatch pattern: lines at AngleDeg through Base, each next one moved
// by Offset, dashed by Dashes (dashes positive, gaps negative, dots zero; none: solid).
struct TCadHatchLine {
    double AngleDeg = 0;
    QPointF Base, Offset;
    std::vector<double> Dashes;
};

// Adds the pattern's lines inside the loops of Area (even-odd) to Out, each piece a loop of
// two points; false when the pattern is finer than a preview draws or would make more
// pieces than Budget allows (a drawing's patterns share one budget, spent as they are made).
bool CadHatchLines(const TCadPath &Area, const std::vector<TCadHatchLine> &Lines, TCadPath &Out,
                   std::size_t &Budget);
// The pieces all patterns of one drawing may make.
inline constexpr std::size_t kCadPatternBudget = 2'000'000;

// The part of the closed loop Loop inside Window, as a closed loop (Sutherland-Hodgman): a
// loop that leaves the window gets edges along its border, so that the area inside fills as
// before, even-odd or winding, and nothing outside is walked.
std::vector<QPointF> CadClipLoop(std::vector<QPointF> Loop, const QRectF &Window);

// Narrows the range T0 to T1 of the line A + t D to the part inside Window (Liang-Barsky);
// false when none of it is.
bool CadLineInside(QPointF A, QPointF D, const QRectF &Window, double &T0, double &T1);

// Sweep from A1 to A2 in degrees counter-clockwise, in (0, 360].
double CadCcwSweep(double A1, double A2);

} // namespace tessary

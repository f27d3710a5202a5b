// Parts of the HPGL/2 reader that need none of its state: reading numbers and skipping
// what is not read, user scaling, encoded numbers and the lines of
// hatched fills.
#pragma once

#include "platform/cad/cad_geometry.h"

#include <QByteArray>
#include <QPointF>
#include <QRectF>
#include <QTransform>

#include <vector>

namespace tessary::hpgl {

inline constexpr double kUnitsPerMm = 40; // plotter units

// A number at Pos after blanks and commas; Pos stays where it was when there is none (or
// one no plot can hold).
bool ReadNumber(const QByteArray &Data, qsizetype &Pos, double &V);

// Past the rest of an instruction's parameters, quoted strings whole: what a string says
// is never an instruction.
void SkipParameters(const QByteArray &Data, qsizetype &Pos);

// Past a PCL escape sequence at Pos (it ends at its first capital); ESC%nB enters HP-GL/2,
// ESC%nA leaves it for PCL.
void SkipEscape(const QByteArray &Data, qsizetype &Pos, bool &InPcl);

// SC: user units to plotter units over P1 and P2 (anisotropic, isotropic with the room left
// shared as the file says, or point factors), and plotter units per user unit. False (and
// nothing set) when the numbers make no scaling.
bool Scaling(const std::vector<double> &V, QPointF P1, QPointF P2, QTransform &UserToPlot, double &UserScale);

// One number of an encoded polyline at Pos: base-64 or base-32 digits, least significant
// first, the last one marked; the sign is the lowest bit.
bool EncodedNumber(const QByteArray &Data, qsizetype &Pos, bool Base32, int FractionBits, double &V);

// What of a path lies inside Window (IW): lines cut where they leave it, in pieces that are
// loops of an open path; areas (filled, or Area) cut to it loop by loop.
TCadPath ClipToWindow(const TCadPath &P, const QRectF &Window, bool Area = false);

// The lines of a hatched fill: parallel ones (type 3) or crossed ones (4), Spacing apart
// in plotter units, at AngleDeg, one of them through Anchor (AC).
std::vector<TCadHatchLine> FillLines(int Type, double Spacing, double AngleDeg, QPointF Anchor = {});

} // namespace tessary::hpgl

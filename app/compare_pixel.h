// The per-pixel rule of the drawing comparison and the small routines around it: alignment
// factors, mapping onto the revised drawing, regions, bounds, bands and the compare-time text.
// Everything here is pure; the row loop and the threads live in compare_kernel / compare_engine.
#pragma once

#include "components/viewer/kvq_base_const.h"

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace tessary {

// Raised for set-ups the comparison refuses before touching a pixel.
class eCompareException : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

constexpr TColor DefaultAdditionColor = 0x008000;
constexpr TColor DefaultDeletionColor = 0x0000FF;
constexpr TColor WhiteColor = 0xFFFFFF;

// Flags of ComparePixel.
constexpr std::uint8_t cpfRevisedWhite = 1;
constexpr std::uint8_t cpfOriginalWhite = 2;
constexpr std::uint8_t cpfEqual = 4;
constexpr std::uint8_t cpfAdded = 8;
constexpr std::uint8_t cpfDeleted = 16;

// True when the colours are equal; Flags as above. A component difference sum of exactly
// 32 x Filter is no change.
bool ComparePixel(TColor Revised, TColor Original, int Filter, std::uint8_t &Flags);

// Weights of the neighbourhood around a candidate pixel, [dY + 2][dX + 2]; they sum to 45.
constexpr int NeighbourWeights[5][5] = {
    {1, 1, 1, 1, 1}, {1, 3, 3, 3, 1}, {1, 3, 5, 3, 1}, {1, 3, 3, 3, 1}, {1, 1, 1, 1, 1}};

// A point (-1, -1) as first corner means "no region".
bool RegionSet(const TKVQRealPoint &Pt1);

struct TCompareAlignment {
    TKVQRealPoint OriginalPoint1; // point 1 of the original drawing
    TKVQRealPoint RevisedPoint1;  // point 1 of the revised drawing
    double dFactorX = 1.0;
    double dFactorY = 1.0;
    double dOffsetX = 0.0;
    double dOffsetY = 0.0;
};

// Factors from the two point pairs (point 1 of the original corresponds to point 1 of the
// revised drawing). Throws eCompareException when a factor is zero, infinite or not a number:
// such an alignment cannot map a pixel.
TCompareAlignment CalcAlignment(const TKVQRealPoint &OrigPt1, const TKVQRealPoint &OrigPt2,
                                const TKVQRealPoint &RevPt1, const TKVQRealPoint &RevPt2);

// The revised coordinate for one original coordinate on one axis, or -1 when it falls
// outside 0 .. Size - 1. The double is range-checked before it becomes an int.
int MapAxis(int V, double Origin1, double Factor, double Revised1, int Size);

// The revised pixel for an original pixel; False when it falls outside the revised drawing.
bool MapToRevised(const TCompareAlignment &A, int RevisedWidth, int RevisedHeight, int X, int Y, int &XR,
                  int &YR);

// True when an exclude region is set and (X, Y) lies inside it (corners inclusive).
bool InExcludeRegion(const TKVQRealPoint &ExcPt1, const TKVQRealPoint &ExcPt2, int X, int Y);

// Inclusive pixel bounds of the original drawing that are compared. Empty when Min > Max.
struct TCompareBounds {
    int MinX = 0, MaxX = -1, MinY = 0, MaxY = -1;
    bool Empty() const { return MinX > MaxX || MinY > MaxY; }
};

// Keeps a 2-pixel margin (the reach of the 5 x 5 window) inside both drawings and clips to
// the include region when one is set.
TCompareBounds CompareBounds(int OriginalWidth, int OriginalHeight, int RevisedWidth, int RevisedHeight,
                             const TKVQRealPoint &IncPt1, const TKVQRealPoint &IncPt2);

// Four workers when more than 100 rows follow the first and the machine has more than one
// processor.
bool UseFourThreads(const TCompareBounds &Bounds, unsigned Processors);

struct TRowBand {
    int First = 0, Last = -1;
};
// Band I (0..3) of four: equal heights, the remainder to the last.
TRowBand CompareBand(const TCompareBounds &Bounds, int I);

// "1:05.030 minutes", "2.500 seconds", "1:02:03.004 hours".
std::string CompareTimeText(std::chrono::milliseconds Elapsed);

} // namespace tessary

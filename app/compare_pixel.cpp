/*
 * Computes the per-pixel colour verdict and the geometry around it. CalcAlignment's factors feed
 * MapToRevised, which maps the row before the column and stops at the first axis outside the
 * revised drawing. CompareBounds and CompareBand decide which original rows ever reach it. Every
 * double that becomes an int is range-checked or clamped first, so a NaN, infinite or huge
 * coordinate gives -1 or a clipped bound rather than an out-of-range conversion.
 */
#include "app/compare_pixel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace tessary {

bool ComparePixel(TColor Revised, TColor Original, int Filter, std::uint8_t &Flags)
{
    // Only the low 24 bits are colour; whatever the top byte holds is ignored, both for equality
    // and for the white test.
    Revised &= 0xFFFFFF;
    Original &= 0xFFFFFF;
    if (Revised == Original) {
        Flags = Revised == WhiteColor ? cpfRevisedWhite | cpfOriginalWhite | cpfEqual : cpfEqual;
        return true;
    }
    // The colours differ here, so at most one of them can be white and the two white flags never
    // come together.
    Flags = Revised == WhiteColor ? cpfRevisedWhite : Original == WhiteColor ? cpfOriginalWhite : 0;
    const int dR = ColorRed(Original) - ColorRed(Revised);
    const int dG = ColorGreen(Original) - ColorGreen(Revised);
    const int dB = ColorBlue(Original) - ColorBlue(Revised);
    const int S = dR + dG + dB;
    const int D = std::abs(dR) + std::abs(dG) + std::abs(dB);
    // Example with Filter 5, so the limit is 160: original black against revised white gives each
    // difference -255, D = 765 and S = -765, hence cpfDeleted with cpfRevisedWhite. A step of 50
    // in every channel gives D = 150 and no mark.
    if (D > 32 * Filter)
        Flags |= S > 0 ? cpfAdded : cpfDeleted;
    return false;
}

bool RegionSet(const TKVQRealPoint &Pt1)
{
    return !(Pt1.X == -1 && Pt1.Y == -1);
}

namespace {

bool usableFactor(double f)
{
    return std::isfinite(f) && f != 0.0;
}

} // namespace

TCompareAlignment CalcAlignment(const TKVQRealPoint &OrigPt1, const TKVQRealPoint &OrigPt2,
                                const TKVQRealPoint &RevPt1, const TKVQRealPoint &RevPt2)
{
    TCompareAlignment a;
    a.OriginalPoint1 = OrigPt1;
    a.RevisedPoint1 = RevPt1;
    // Equal X or equal Y in the two points of one drawing divides by zero here, giving an infinite
    // or NaN factor that the check below rejects.
    a.dFactorX = (RevPt2.X - RevPt1.X) / (OrigPt2.X - OrigPt1.X);
    a.dFactorY = (RevPt2.Y - RevPt1.Y) / (OrigPt2.Y - OrigPt1.Y);
    a.dOffsetX = RevPt1.X - OrigPt1.X;
    a.dOffsetY = RevPt1.Y - OrigPt1.Y;
    const bool pointsFinite = std::isfinite(OrigPt1.X) && std::isfinite(OrigPt1.Y) &&
                              std::isfinite(RevPt1.X) && std::isfinite(RevPt1.Y);
    if (!pointsFinite || !usableFactor(a.dFactorX) || !usableFactor(a.dFactorY))
        throw eCompareException(
            "The alignment points do not define a usable alignment: the two points of each "
            "drawing must differ both horizontally and vertically. Please align the drawings "
            "again.");
    return a;
}

int MapAxis(int V, double Origin1, double Factor, double Revised1, int Size)
{
    // Example: V = 100, Origin1 = 10, Factor 2 and Revised1 = 20 give 200, which is kept when Size
    // exceeds 200.
    const double v = (static_cast<double>(V) - Origin1) * Factor + Revised1;
    // Also false for NaN; inside this range the rounded value fits an int.
    if (!(v >= -1.0 && v <= static_cast<double>(Size)))
        return -1;
    const int r = static_cast<int>(std::nearbyint(v));
    // Values near -1 or near Size can round to -1 or to Size; this second test turns both into -1.
    return r < 0 || r > Size - 1 ? -1 : r;
}

bool MapToRevised(const TCompareAlignment &A, int RevisedWidth, int RevisedHeight, int X, int Y, int &XR,
                  int &YR)
{
    YR = MapAxis(Y, A.OriginalPoint1.Y, A.dFactorY, A.RevisedPoint1.Y, RevisedHeight);
    // XR is left unwritten when the row misses, so callers read it only on True.
    if (YR < 0)
        return false;
    XR = MapAxis(X, A.OriginalPoint1.X, A.dFactorX, A.RevisedPoint1.X, RevisedWidth);
    return XR >= 0;
}

bool InExcludeRegion(const TKVQRealPoint &ExcPt1, const TKVQRealPoint &ExcPt2, int X, int Y)
{
    if (!RegionSet(ExcPt1))
        return false;
    // Only the first corner decides whether a region exists. With Pt1 beyond Pt2 on either axis,
    // no pixel matches.
    return ExcPt1.X <= X && X <= ExcPt2.X && ExcPt1.Y <= Y && Y <= ExcPt2.Y;
}

namespace {

// Round(max(lo, limitLo)) .. Round(min(hi, limitHi)) without letting a wild double become an int.
int clampRound(double v, int lo, int hi)
{
    if (std::isnan(v))
        return lo;
    return static_cast<int>(std::nearbyint(std::clamp(v, double(lo), double(hi))));
}

} // namespace

TCompareBounds CompareBounds(int OriginalWidth, int OriginalHeight, int RevisedWidth, int RevisedHeight,
                             const TKVQRealPoint &IncPt1, const TKVQRealPoint &IncPt2)
{
    TCompareBounds b;
    b.MinX = 2;
    b.MinY = 2;
    // Example: widths 100 and 120 give columns 2..97, keeping the 5 x 5 window inside the
    // 100-pixel drawing.
    b.MaxX = std::min(OriginalWidth, RevisedWidth) - 3;
    b.MaxY = std::min(OriginalHeight, RevisedHeight) - 3;
    if (RegionSet(IncPt1) && !b.Empty()) {
        // Example with outer columns 2..97: include X from 50.4 to 500.6 gives 50..97. An include
        // region ending at X = -10 gives MaxX = 1, below MinX, so the bounds are empty.
        const TCompareBounds outer = b;
        // An include corner beyond the limits clips to them (an empty range when the whole
        // region lies outside).
        b.MinX = clampRound(IncPt1.X, outer.MinX, outer.MaxX + 1);
        b.MaxX = clampRound(IncPt2.X, outer.MinX - 1, outer.MaxX);
        b.MinY = clampRound(IncPt1.Y, outer.MinY, outer.MaxY + 1);
        b.MaxY = clampRound(IncPt2.Y, outer.MinY - 1, outer.MaxY);
    }
    return b;
}

bool UseFourThreads(const TCompareBounds &Bounds, unsigned Processors)
{
    return Bounds.MaxY - Bounds.MinY > 100 && Processors > 1;
}

TRowBand CompareBand(const TCompareBounds &Bounds, int I)
{
    // Example: rows 2..104 are 103 rows and b = 25, giving bands 2..26, 27..51, 52..76 and
    // 77..104; the last band takes the three extra rows.
    const int rows = Bounds.MaxY - Bounds.MinY + 1;
    const int b = rows / 4;
    TRowBand band;
    band.First = Bounds.MinY + I * b;
    band.Last = I == 3 ? Bounds.MaxY : band.First + b - 1;
    return band;
}

std::string CompareTimeText(std::chrono::milliseconds Elapsed)
{
    // A negative duration prints as zero. Example: 59999 ms gives "59.999 seconds".
    long long ms = std::max<long long>(0, Elapsed.count());
    const long long h = ms / 3600000;
    ms %= 3600000;
    const long long m = ms / 60000;
    ms %= 60000;
    const long long s = ms / 1000;
    ms %= 1000;
    char buf[64];
    if (h != 0)
        std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld.%03lld hours", h, m, s, ms);
    else if (m != 0)
        std::snprintf(buf, sizeof buf, "%lld:%02lld.%03lld minutes", m, s, ms);
    else
        std::snprintf(buf, sizeof buf, "%lld.%03lld seconds", s, ms);
    return buf;
}

} // namespace tessary

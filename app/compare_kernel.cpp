/*
 * Classifies every pixel pair of an original and a revised 8-bit drawing and writes mark entries
 * into the comparison bitmap. The constructor precomputes a 256 by 256 class table over palette
 * indices, the column and row maps into the revised drawing, whether the column map is a plain
 * shift, and the clipped exclusion rectangle. RunRows walks original rows, and compareRow splits
 * each row around the exclusion. compareSegment finds pairs whose class is not none, and candidate
 * keeps those that confirmed accepts from their weighted 5 by 5 neighbourhood. Marks go to the
 * original position, to the mapped revised position, or into a deferred list that ApplyDeferred
 * writes later.
 */
#include "app/compare_kernel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace tessary {

namespace {

TColor paletteColor(const BITMAPHANDLE &b, int index)
{
    const RGBQUAD &q = b.pPalette[index];
    return RGBColor(q.rgbRed, q.rgbGreen, q.rgbBlue);
}

// Integer range [ceil(lo), floor(hi)] of a closed double range, clipped to [min, max]; empty
// (first > second) when nothing of it lies inside or a corner is not a number.
std::pair<int, int> integerRange(double lo, double hi, int min, int max)
{
    if (std::isnan(lo) || std::isnan(hi))
        return {1, 0};
    // Clamping to one past each bound before rounding keeps the int cast in range for huge inputs;
    // e.g. 2.3..7.8 gives {3, 7}, and 2.3..2.7 gives the empty {3, 2}.
    const double a = std::ceil(std::clamp(lo, double(min) - 1, double(max) + 1));
    const double b = std::floor(std::clamp(hi, double(min) - 1, double(max) + 1));
    return {static_cast<int>(a), static_cast<int>(b)};
}

// Calls F(i) for every i < n where the bytes differ; 64 equal bytes cost one test, and inside
// a block that differs only the differing words are looked at.
template <class F> void forEachDifferentByte(const std::uint8_t *o, const std::uint8_t *r, int n, F &&f)
{
    int i = 0;
    for (; i + 64 <= n; i += 64) {
        std::uint64_t a[8], b[8], x[8];
        std::memcpy(a, o + i, 64);
        std::memcpy(b, r + i, 64);
        std::uint64_t any = 0;
        for (int w = 0; w < 8; ++w)
            any |= x[w] = a[w] ^ b[w];
        if (any == 0)
            continue;
        for (int w = 0; w < 8; ++w)
            for (std::uint64_t d = x[w]; d != 0;) {
                // Each byte number is taken as its memory offset in the word, which holds for a
                // little-endian layout; e.g. d = 0x0000FF0000000100 reports byte 1, then byte 5.
                const int byte = __builtin_ctzll(d) / 8;
                f(i + w * 8 + byte);
                // The whole byte is cleared, so a byte differing in several bits is reported once.
                d &= ~(std::uint64_t(0xFF) << (byte * 8));
            }
    }
    // The last fewer than 64 bytes are compared one by one.
    for (; i < n; ++i)
        if (o[i] != r[i])
            f(i);
}

} // namespace

TCompareKernel::TCompareKernel(const BITMAPHANDLE &Original, const BITMAPHANDLE &Revised,
                               BITMAPHANDLE &Changes, const TCompareJob &Job, std::uint8_t AdditionIndex,
                               std::uint8_t DeletionIndex)
    : fOriginal(Original), fRevised(Revised), fChanges(Changes), fJob(Job), fAdditionIndex(AdditionIndex),
      fDeletionIndex(DeletionIndex), fClass(256 * 256)
{
    TColor orig[256], rev[256];
    for (int i = 0; i < 256; ++i) {
        orig[i] = paletteColor(Original, i);
        rev[i] = paletteColor(Revised, i);
    }
    for (int r = 0; r < 256; ++r)
        for (int o = 0; o < 256; ++o) {
            std::uint8_t flags = 0;
            ComparePixel(rev[r], orig[o], Job.FilterColor, flags);
            // The table index is (revised << 8) | original; when both flags are set, deletion
            // wins.
            fClass[(r << 8) | o] = (flags & cpfDeleted) ? kDeleted : (flags & cpfAdded) ? kAdded : kNone;
        }
    // Only when every equal index pair is kNone may equal bytes be skipped, which enables the
    // word-compare path in compareSegment.
    fDiagonalClean = true;
    for (int i = 0; i < 256; ++i)
        fDiagonalClean = fDiagonalClean && fClass[(i << 8) | i] == kNone;

    const TCompareBounds &b = Job.Bounds;
    const TCompareAlignment &a = Job.Alignment;
    if (b.Empty())
        return;
    fMapX.resize(static_cast<std::size_t>(b.MaxX - b.MinX + 1));
    // The valid column range starts empty, so with no mapped column fShiftOnly below ends false.
    fValidX0 = b.MaxX + 1;
    fValidX1 = b.MinX - 1;
    for (int X = b.MinX; X <= b.MaxX; ++X) {
        const int xr = MapAxis(X, a.OriginalPoint1.X, a.dFactorX, a.RevisedPoint1.X, Revised.Width);
        fMapX[X - b.MinX] = xr;
        // A negative mapped column has no counterpart in the revised drawing.
        if (xr >= 0) {
            fValidX0 = std::min(fValidX0, X);
            fValidX1 = std::max(fValidX1, X);
        }
    }
    // The mapping is monotonic, so its valid columns form one run; check the shift anyway.
    fShiftOnly = fValidX0 <= fValidX1;
    if (fShiftOnly) {
        // E.g. if the first valid column 10 maps to 13, the shift is 3, and every valid column X
        // must then map to X + 3.
        fShift = fMapX[fValidX0 - b.MinX] - fValidX0;
        for (int X = fValidX0; X <= fValidX1 && fShiftOnly; ++X)
            fShiftOnly = fMapX[X - b.MinX] == X + fShift;
    }
    fMapY.resize(static_cast<std::size_t>(b.MaxY - b.MinY + 1));
    for (int Y = b.MinY; Y <= b.MaxY; ++Y)
        fMapY[Y - b.MinY] = MapAxis(Y, a.OriginalPoint1.Y, a.dFactorY, a.RevisedPoint1.Y, Revised.Height);

    if (RegionSet(Job.ExcPt1)) {
        std::tie(fExcX0, fExcX1) = integerRange(Job.ExcPt1.X, Job.ExcPt2.X, b.MinX, b.MaxX);
        std::tie(fExcY0, fExcY1) = integerRange(Job.ExcPt1.Y, Job.ExcPt2.Y, b.MinY, b.MaxY);
        fHasExclude = fExcX0 <= fExcX1 && fExcY0 <= fExcY1;
    }
}

int TCompareKernel::MappedRow(int Y) const
{
    // Bounds empty in columns alone still have rows to walk, but no mapping was built for them.
    const TCompareBounds &b = fJob.Bounds;
    return b.Empty() || Y < b.MinY || Y > b.MaxY ? -1 : fMapY[static_cast<std::size_t>(Y - b.MinY)];
}

bool TCompareKernel::RunRows(int First, int Last, const std::atomic<bool> *Stop,
                             const std::function<void(int)> &OnRow, TMarkCounts &Counts,
                             std::vector<TDeferredMark> *Deferred) const
{
    std::vector<std::uint8_t> scratch(static_cast<std::size_t>(std::max(fOriginal.Width, 1)));
    // Counted locally: the counters of the four workers share a cache line.
    TMarkCounts counts;
    for (int Y = First; Y <= Last; ++Y) {
        compareRow(Y, scratch, counts, Deferred);
        // Copied after each row, so Counts holds the rows done when a stop returns early.
        Counts = counts;
        if (OnRow)
            OnRow(Y);
        // The stop is checked after the row; on the last row the run reports true even when
        // stopped.
        if (Stop && Stop->load(std::memory_order_relaxed) && Y < Last)
            return false;
    }
    return true;
}

void TCompareKernel::compareRow(int Y, std::vector<std::uint8_t> &Scratch, TMarkCounts &Counts,
                                std::vector<TDeferredMark> *Deferred) const
{
    const int YR = MappedRow(Y);
    if (YR < 0)
        return;
    // Columns outside the bounds or without a revised counterpart are never compared.
    const int A = std::max(fJob.Bounds.MinX, fValidX0);
    const int B = std::min(fJob.Bounds.MaxX, fValidX1);
    if (fHasExclude && Y >= fExcY0 && Y <= fExcY1) {
        // When the exclusion covers one side, that call gets A > B and returns at once.
        compareSegment(Y, YR, A, std::min(B, fExcX0 - 1), Scratch, Counts, Deferred);
        compareSegment(Y, YR, std::max(A, fExcX1 + 1), B, Scratch, Counts, Deferred);
    } else {
        compareSegment(Y, YR, A, B, Scratch, Counts, Deferred);
    }
}

void TCompareKernel::compareSegment(int Y, int YR, int A, int B, std::vector<std::uint8_t> &Scratch,
                                    TMarkCounts &Counts, std::vector<TDeferredMark> *Deferred) const
{
    if (A > B)
        return;
    const int n = B - A + 1;
    const std::uint8_t *o = L_BitmapRow(&fOriginal, Y) + A;
    const std::uint8_t *revRow = L_BitmapRow(&fRevised, YR);
    const std::uint8_t *r;
    const int minX = fJob.Bounds.MinX;
    if (fShiftOnly) {
        // With a plain shift the revised row is read in place, with no copy into Scratch.
        r = revRow + (A + fShift);
    } else {
        // Otherwise the mapped revised pixels are gathered so r[i] pairs with o[i]; Scratch holds
        // at least the original width.
        for (int i = 0; i < n; ++i)
            Scratch[static_cast<std::size_t>(i)] = revRow[fMapX[A + i - minX]];
        r = Scratch.data();
    }
    auto test = [&](int i) {
        if (cls(r[i], o[i]) == kNone)
            return;
        const int X = A + i;
        candidate(Y, X, YR, fShiftOnly ? X + fShift : fMapX[X - minX], Counts, Deferred);
    };
    if (fDiagonalClean) {
        forEachDifferentByte(o, r, n, test);
    } else {
        for (int i = 0; i < n; ++i)
            test(i);
    }
}

namespace {

struct Cell {
    int dy, dx, weight;
};

// The 24 cells around the centre, heaviest first: a sum past the filter stops early.
constexpr std::array<Cell, 24> cellsByWeight()
{
    std::array<Cell, 24> cells{};
    int n = 0;
    // Cells of weight 3 come before cells of weight 1, so the running sum crosses the filter as
    // early as it can.
    for (int w : {3, 1})
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                if ((dy || dx) && NeighbourWeights[dy + 2][dx + 2] == w)
                    cells[static_cast<std::size_t>(n++)] = {dy, dx, w};
    return cells;
}
constexpr std::array<Cell, 24> kCells = cellsByWeight();

} // namespace

bool TCompareKernel::confirmed(int Y, int X, int YR, int XR) const
{
    // The centre pair always counts; a cell outside the revised drawing counts as equal. The
    // bounds keep the original's cells inside the original drawing.
    int sum = NeighbourWeights[2][2];
    // When the centre weight alone exceeds FilterPixel, no neighbour is read.
    if (sum > fJob.FilterPixel)
        return true;
    // Interior centres have all 24 cells inside the revised drawing, so the per-cell test is
    // skipped.
    const bool interior = YR >= 2 && XR >= 2 && YR < fRevised.Height - 2 && XR < fRevised.Width - 2;
    for (const Cell &c : kCells) {
        const int ry = YR + c.dy, rx = XR + c.dx;
        if (!interior && (ry < 0 || rx < 0 || ry >= fRevised.Height || rx >= fRevised.Width))
            continue;
        // A cell counts only when its pair is not kNone, and the sum must exceed FilterPixel, not
        // just reach it.
        if (cls(L_BitmapRow(&fRevised, ry)[rx], L_BitmapRow(&fOriginal, Y + c.dy)[X + c.dx]) != kNone &&
            (sum += c.weight) > fJob.FilterPixel)
            return true;
    }
    return false;
}

void TCompareKernel::candidate(int Y, int X, int YR, int XR, TMarkCounts &Counts,
                               std::vector<TDeferredMark> *Deferred) const
{
    // The centre's class decides between a deletion and an addition mark.
    const std::uint8_t centre = cls(L_BitmapRow(&fRevised, YR)[XR], L_BitmapRow(&fOriginal, Y)[X]);
    if (!confirmed(Y, X, YR, XR))
        return;
    const bool deleted = centre == kDeleted;
    ++(deleted ? Counts.Deleted : Counts.Added);
    const std::uint8_t index = deleted ? fDeletionIndex : fAdditionIndex;
    // Showing the original, each worker writes only its own rows of Y, so no marks need deferring.
    if (fJob.ShowChangesOriginal) {
        L_BitmapRow(&fChanges, Y)[X] = index;
    } else if (Deferred && static_cast<std::size_t>(YR) < fShared.size() && fShared[YR]) {
        Deferred->push_back({YR, XR, index});
    } else {
        L_BitmapRow(&fChanges, YR)[XR] = index;
    }
}

void TCompareKernel::ApplyDeferred(const std::vector<TDeferredMark> &Marks) const
{
    // Marks are written in list order, so a later mark on the same pixel overwrites an earlier
    // one.
    for (const TDeferredMark &m : Marks)
        L_BitmapRow(&fChanges, m.Row)[m.Column] = m.Index;
}

} // namespace tessary

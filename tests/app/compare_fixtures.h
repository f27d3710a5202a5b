// Drawings for the comparison tests: ASCII art, generated line work, a side that keeps a
// backup the way the raster image model does, and a per-pixel reference of the rule that reads
// and writes colours one pixel at a time.
#pragma once

#include "app/compare_engine.h"
#include "platform/imaging/imaging.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

namespace tessary::testing {

// Makes palette index i the grey level i, so in these 8-bit drawings a pixel's byte is its grey
// value.
inline void GreyPalette(BITMAPHANDLE &b)
{
    for (int i = 0; i < 256; ++i)
        b.pPalette[i] = RGBQUAD{std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 0};
}

// '.' white, '#' black, 'g' mid grey (128), 'l' light grey (200); a grey palette.
inline BITMAPHANDLE Art(std::initializer_list<std::string> rows)
{
    BITMAPHANDLE b{};
    const int h = static_cast<int>(rows.size());
    // The width comes from the first row, and every row is read for that many characters.
    const int w = static_cast<int>(rows.begin()->size());
    EXPECT_EQ(L_CreateBitmap(&b, sizeof b, w, h, 8), SUCCESS);
    GreyPalette(b);
    int y = 0;
    for (const std::string &r : rows) {
        for (int x = 0; x < w; ++x)
            L_BitmapRow(&b, y)[x] = r[x] == '#' ? 0 : r[x] == 'g' ? 128 : r[x] == 'l' ? 200 : 255;
        ++y;
    }
    return b;
}

// Line work: white paper, horizontal and vertical black strokes covering about Ink of it.
inline BITMAPHANDLE LineWork(int w, int h, double ink, unsigned seed)
{
    BITMAPHANDLE b{};
    EXPECT_EQ(L_CreateBitmap(&b, sizeof b, w, h, 8), SUCCESS);
    GreyPalette(b);
    for (int y = 0; y < h; ++y)
        std::memset(L_BitmapRow(&b, y), 255, static_cast<std::size_t>(w));
    std::mt19937 rng(seed);
    long long inked = 0;
    // A 200×100 drawing at ink 0.05 stops after 1000 distinct black pixels.
    const long long target = static_cast<long long>(ink * w * h);
    while (inked < target) {
        const bool horizontal = rng() % 2;
        // Lengths run from 10 to 9 + max(11, w/4): for w = 200 that is 10..59.
        const int len = 10 + static_cast<int>(rng() % static_cast<unsigned>(std::max(11, w / 4)));
        const int thick = 1 + static_cast<int>(rng() % 3);
        const int x0 = static_cast<int>(rng() % static_cast<unsigned>(w));
        const int y0 = static_cast<int>(rng() % static_cast<unsigned>(h));
        for (int t = 0; t < thick; ++t)
            for (int i = 0; i < len; ++i) {
                const int x = horizontal ? x0 + i : x0 + t, y = horizontal ? y0 + t : y0 + i;
                // Pixels past the right or bottom edge are dropped, and pixels already black are
                // not counted again, so crossing strokes do not end the loop early.
                if (x < w && y < h && L_BitmapRow(&b, y)[x] != 0) {
                    L_BitmapRow(&b, y)[x] = 0;
                    ++inked;
                }
            }
    }
    return b;
}

// A copy with about Changed of the pixels flipped in small blobs.
inline BITMAPHANDLE Revise(const BITMAPHANDLE &src, double changed, unsigned seed)
{
    BITMAPHANDLE b{};
    EXPECT_EQ(L_CopyBitmap(&b, &src, sizeof b), SUCCESS);
    std::mt19937 rng(seed);
    // done counts cell writes, not real changes, so a blob in the paper's own colour still counts.
    // The true changed fraction is therefore at most Changed.
    const long long target = static_cast<long long>(changed * src.Width * src.Height);
    // The target is checked only between blobs, so a full 4×5 blob can overshoot it by up to 19
    // writes.
    for (long long done = 0; done < target;) {
        const int x0 = static_cast<int>(rng() % static_cast<unsigned>(src.Width));
        const int y0 = static_cast<int>(rng() % static_cast<unsigned>(src.Height));
        const std::uint8_t v = (rng() % 2) ? 0 : 255;
        for (int y = y0; y < std::min(src.Height, y0 + 4); ++y)
            for (int x = x0; x < std::min(src.Width, x0 + 5); ++x, ++done)
                L_BitmapRow(&b, y)[x] = v;
    }
    return b;
}

// Nearest-neighbour scaling by Factor, then a shift by (Dx, Dy) on white paper.
inline BITMAPHANDLE ScaleShift(const BITMAPHANDLE &src, double factor, int dx, int dy)
{
    BITMAPHANDLE b{};
    // The result keeps the source's size, so upscaled content is cropped and downscaled content
    // leaves white paper.
    EXPECT_EQ(L_CreateBitmap(&b, sizeof b, src.Width, src.Height, 8), SUCCESS);
    std::memcpy(b.pPalette, src.pPalette, 256 * sizeof(RGBQUAD));
    for (int y = 0; y < b.Height; ++y)
        for (int x = 0; x < b.Width; ++x) {
            // With factor 2 and dx 3, x = 3 and 4 read column 0, and x = 5 reads column 1.
            const int sx = static_cast<int>((x - dx) / factor), sy = static_cast<int>((y - dy) / factor);
            // Truncation toward zero turns x = dx − 1 with factor 2 into −0.5 → 0, so without the
            // x >= dx test column 0 would leak into the margin.
            const bool in = x >= dx && y >= dy && sx < src.Width && sy < src.Height;
            L_BitmapRow(&b, y)[x] = in ? L_BitmapRow(&src, sy)[sx] : 255;
        }
    return b;
}

// One side's image as the raster image model keeps it: the bitmap and a backup made once.
struct TestSide {
    BITMAPHANDLE bitmap{};
    BITMAPHANDLE backup{};
    // Lets a test check that repeated CreateBackupBitmap calls copy only once.
    int backups = 0;
    bool failBackup = false;

    explicit TestSide(BITMAPHANDLE b) : bitmap(b) {}
    ~TestSide()
    {
        L_FreeBitmap(&bitmap);
        L_FreeBitmap(&backup);
    }
    // The lambdas from Side capture this, so a TestSide must not move while they live. With the
    // copy deleted, no implicit move is generated either.
    TestSide(const TestSide &) = delete;

    TCompareSide Side()
    {
        TCompareSide s;
        s.Bitmap = &bitmap;
        // Later calls return true without copying, so the backup keeps the bitmap as it was at the
        // first call.
        s.CreateBackupBitmap = [this] {
            if (failBackup || !BitmapAllocated(bitmap))
                return false;
            if (BitmapAllocated(backup))
                return true;
            ++backups;
            return L_CopyBitmap(&backup, &bitmap, sizeof backup) == SUCCESS;
        };
        // The backup stays allocated after a restore, so restores can repeat.
        s.RestoreFromBackupBitmap = [this] {
            if (!BitmapAllocated(bitmap) || !BitmapAllocated(backup))
                return false;
            L_FreeBitmap(&bitmap);
            return L_CopyBitmap(&bitmap, &backup, sizeof bitmap) == SUCCESS;
        };
        return s;
    }
};

// Works only on 8-bit paletted bitmaps, since the byte at (row, col) is used as a palette index.
inline TColor PixelColor(const BITMAPHANDLE &b, int row, int col)
{
    const RGBQUAD &q = b.pPalette[L_BitmapRow(&b, row)[col]];
    return RGBColor(q.rgbRed, q.rgbGreen, q.rgbBlue);
}

// Row-major order, y × Width + x, is the layout ReferenceCompare writes its marks into.
inline std::vector<TColor> Colours(const BITMAPHANDLE &b)
{
    std::vector<TColor> out;
    out.reserve(static_cast<std::size_t>(b.Width) * static_cast<std::size_t>(b.Height));
    for (int y = 0; y < b.Height; ++y)
        for (int x = 0; x < b.Width; ++x)
            out.push_back(PixelColor(b, y, x));
    return out;
}

// The rule read straight: one colour read per cell, one colour written per mark.
inline std::vector<TColor> ReferenceCompare(const BITMAPHANDLE &O, const BITMAPHANDLE &R,
                                            const TCompareSettings &s)
{
    const TCompareAlignment a =
        CalcAlignment(s.OriginalAlign1, s.OriginalAlign2, s.RevisedAlign1, s.RevisedAlign2);
    const TCompareBounds b = CompareBounds(O.Width, O.Height, R.Width, R.Height, s.fIncPt1, s.fIncPt2);
    const BITMAPHANDLE &shown = s.ShowChangesOriginal ? O : R;
    std::vector<TColor> out = Colours(shown);
    auto inside = [](const BITMAPHANDLE &bm, int y, int x) {
        return y >= 0 && x >= 0 && y < bm.Height && x < bm.Width;
    };
    for (int Y = b.MinY; Y <= b.MaxY; ++Y)
        for (int X = b.MinX; X <= b.MaxX; ++X) {
            int XR = 0, YR = 0;
            if (InExcludeRegion(s.fExcPt1, s.fExcPt2, X, Y) ||
                !MapToRevised(a, R.Width, R.Height, X, Y, XR, YR))
                continue;
            std::uint8_t f = 0;
            // Equal colours return true. A cell that differs but has neither the added nor the
            // deleted flag is skipped too.
            if (ComparePixel(PixelColor(R, YR, XR), PixelColor(O, Y, X), s.FilterColor, f) ||
                !(f & (cpfAdded | cpfDeleted)))
                continue;
            int sum = 0;
            // Neighbours step one pixel on both sides and are not scaled by the alignment factor.
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx) {
                    // Neighbours outside either drawing add nothing, so cells near an edge score
                    // lower.
                    if (!inside(R, YR + dy, XR + dx) || !inside(O, Y + dy, X + dx))
                        continue;
                    std::uint8_t g = 0;
                    if (!ComparePixel(PixelColor(R, YR + dy, XR + dx), PixelColor(O, Y + dy, X + dx),
                                      s.FilterColor, g) &&
                        (g & (cpfAdded | cpfDeleted)))
                        sum += NeighbourWeights[dy + 2][dx + 2];
                }
            // The centre adds its own 5, so at FilterPixel 4 an isolated change is marked. At
            // FilterPixel 5 it needs a changed neighbour.
            if (sum <= s.FilterPixel)
                continue;
            const TColor mark = (f & cpfDeleted) ? s.fDeletionColor : s.fAdditionColor;
            // When several original cells map to one revised cell, the last one in row order wins.
            const int row = s.ShowChangesOriginal ? Y : YR, col = s.ShowChangesOriginal ? X : XR;
            out[static_cast<std::size_t>(row) * static_cast<std::size_t>(shown.Width) +
                static_cast<std::size_t>(col)] = mark;
        }
    return out;
}

// The same rule through the layer's single-pixel calls on a prepared copy of the shown side:
// one L_GetPixelColor per cell read, one L_PutPixelColor per mark.
inline BITMAPHANDLE ReferenceThroughPixelCalls(BITMAPHANDLE &O, BITMAPHANDLE &R, const TCompareSettings &s)
{
    const TCompareAlignment a =
        CalcAlignment(s.OriginalAlign1, s.OriginalAlign2, s.RevisedAlign1, s.RevisedAlign2);
    const TCompareBounds b = CompareBounds(O.Width, O.Height, R.Width, R.Height, s.fIncPt1, s.fIncPt2);
    BITMAPHANDLE out{};
    EXPECT_EQ(L_CopyBitmap(&out, s.ShowChangesOriginal ? &O : &R, sizeof out), SUCCESS);
    // Adds palette entries for both mark colours. The check below expects nColors to be exactly
    // two above the reported count.
    MakeMarkEntries(out, s.fDeletionColor, s.fAdditionColor);
    L_UINT n = 0;
    EXPECT_EQ(L_GetBitmapColorCount(&out, &n, 0), SUCCESS);
    EXPECT_EQ(out.nColors, n + 2);
    // Access precedes the pixel calls on all three bitmaps, and the releases come in reverse
    // order.
    L_AccessBitmap(&O);
    L_AccessBitmap(&R);
    L_AccessBitmap(&out);
    auto differs = [&](int ry, int rx, int oy, int ox) {
        if (ry < 0 || rx < 0 || ry >= R.Height || rx >= R.Width)
            return std::uint8_t(0);
        std::uint8_t f = 0;
        ComparePixel(L_GetPixelColor(&R, ry, rx), L_GetPixelColor(&O, oy, ox), s.FilterColor, f);
        return std::uint8_t(f & (cpfAdded | cpfDeleted));
    };
    for (int Y = b.MinY; Y <= b.MaxY; ++Y)
        for (int X = b.MinX; X <= b.MaxX; ++X) {
            int XR = 0, YR = 0;
            if (InExcludeRegion(s.fExcPt1, s.fExcPt2, X, Y) ||
                !MapToRevised(a, R.Width, R.Height, X, Y, XR, YR))
                continue;
            const std::uint8_t centre = differs(YR, XR, Y, X);
            if (!centre)
                continue;
            int sum = 0;
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx)
                    if (differs(YR + dy, XR + dx, Y + dy, X + dx))
                        sum += NeighbourWeights[dy + 2][dx + 2];
            if (sum > s.FilterPixel)
                L_PutPixelColor(&out, s.ShowChangesOriginal ? Y : YR, s.ShowChangesOriginal ? X : XR,
                                (centre & cpfDeleted) ? s.fDeletionColor : s.fAdditionColor);
        }
    L_ReleaseBitmap(&out);
    L_ReleaseBitmap(&R);
    L_ReleaseBitmap(&O);
    return out;
}

// Alignment that maps every pixel onto itself.
inline void IdentityAlign(TCompareSettings &s)
{
    // Identical point pairs give factors 1 and offsets 0.
    s.OriginalAlign1 = s.RevisedAlign1 = {0, 0};
    s.OriginalAlign2 = s.RevisedAlign2 = {10, 10};
}

struct CompareRun {
    TCompareResult result;
    std::vector<std::string> statuses;
    // Stays −1 if the engine never reports a maximum.
    int progressMax = -1;
    int rows = 0;
};

// Prepare, compare on one or four threads, finish.
inline CompareRun RunCompare(TestSide &o, TestSide &r, const TCompareSettings &s, int threads)
{
    CompareRun run;
    // The sides first, so that they outlive the engine that works on them.
    TCompareSide so = o.Side(), sr = r.Side();
    TCompareEngine e;
    e.OnStatus = [&](const std::string &t) { run.statuses.push_back(t); };
    e.OnProgressMax = [&](int m) { run.progressMax = m; };
    e.OnProgress = [&](int) { ++run.rows; };
    // Any thread count other than 4 runs single-threaded, and nothing is compared after a failed
    // preparation.
    if (e.PrepareComparison(so, sr, s)) {
        if (threads == 4)
            e.CompareFourThreadsBlocking();
        else
            e.CompareSingleThread();
    }
    run.result = e.FinishComparison();
    return run;
}

} // namespace tessary::testing

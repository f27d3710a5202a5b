/*
 * Unit tests for the comparison's standalone helpers, each driven by a small table of boundary
 * cases. They cover the per-pixel colour rule and its filter threshold, and the 5×5 neighbour
 * weights. They also cover alignment from two point pairs, including the pairs it refuses, and
 * mapping to revised cells with half-to-even rounding and a range check. The rest cover exclude
 * regions, compare bounds, the four-thread row split and the elapsed-time text.
 */
#include "app/compare_pixel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tessary;

TEST(ComparePixel, FlagsAndFilter)
{
    // D is the sum of the three channel differences: 0x0B0B0A against black gives 11 + 11 + 10 =
    // 32, which is not above the filter-1 threshold of 32, while 0x0B0B0B gives 33. At filter 20
    // the cases place the threshold at 640.
    const struct {
        TColor revised, original;
        int filter;
        bool equal;
        std::uint8_t flags;
    } cases[] = {
        {0xFFFFFF, 0xFFFFFF, 5, true, 7},       // equal white
        {0x000000, 0x000000, 5, true, 4},       // equal black
        {0x000000, 0xFFFFFF, 5, false, 2 | 8},  // ink only the revised has: added
        {0xFFFFFF, 0x000000, 5, false, 1 | 16}, // ink only the original has: deleted
        {0x808080, 0xFFFFFF, 20, false, 2},     // D = 381 < 641: no change at filter 20
        {0x000000, 0xFFFFFF, 20, false, 2 | 8}, // D = 765 > 640
        {0x202020, 0x000000, 1, false, 0 | 16}, // D = 96 > 32, S < 0: deleted
        {0x0B0B0A, 0x000000, 1, false, 0},      // D = 32 exactly: no change
        {0x0B0B0B, 0x000000, 1, false, 0 | 16}, // D = 33
        {0xFF0000, 0x0000FF, 1, false, 0 | 16}, // S = 0 counts as deleted
    };
    for (const auto &c : cases) {
        // Flags start with every bit set, so each case also shows that ComparePixel replaces all
        // of them rather than adding bits.
        std::uint8_t flags = 0xFF;
        EXPECT_EQ(ComparePixel(c.revised, c.original, c.filter, flags), c.equal) << std::hex << c.revised;
        EXPECT_EQ(flags, c.flags) << std::hex << c.revised << " " << c.original;
    }
}

TEST(ComparePixel, WeightsSumTo45)
{
    // The neighbourhood's weights, row dY = -2..2, column dX = -2..2: 1 on the outer ring,
    // 3 on the inner one, 5 in the middle.
    const int expected[5][5] = {
        {1, 1, 1, 1, 1}, {1, 3, 3, 3, 1}, {1, 3, 5, 3, 1}, {1, 3, 3, 3, 1}, {1, 1, 1, 1, 1},
    };
    // 16 outer cells × 1 + 8 inner cells × 3 + the centre's 5 = 45, the most a cell can collect.
    int sum = 0;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
            EXPECT_EQ(NeighbourWeights[dy + 2][dx + 2], expected[dy + 2][dx + 2])
                << "dY " << dy << " dX " << dx;
            sum += NeighbourWeights[dy + 2][dx + 2];
        }
    EXPECT_EQ(sum, 45);
}

TEST(CompareAlignment, FactorsAndOffsets)
{
    const TCompareAlignment a = CalcAlignment({10, 20}, {110, 220}, {15, 30}, {65, 130});
    // The expected values match (65 − 15) / (110 − 10) = 0.5 for the factor and 15 − 10 = 5 for
    // the offset, and likewise 0.5 and 10 in y.
    EXPECT_DOUBLE_EQ(a.dFactorX, 0.5);
    EXPECT_DOUBLE_EQ(a.dFactorY, 0.5);
    EXPECT_DOUBLE_EQ(a.dOffsetX, 5);
    EXPECT_DOUBLE_EQ(a.dOffsetY, 10);
}

TEST(CompareAlignment, UnusableFactorsAreRefused)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        TKVQRealPoint o1, o2, r1, r2;
    } cases[] = {
        {{0, 0}, {0, 10}, {0, 0}, {5, 10}},     // original points on one vertical line
        {{0, 0}, {10, 10}, {0, 0}, {10, 0}},    // revised points on one horizontal line: factor 0
        {{0, 0}, {0, 0}, {0, 0}, {0, 0}},       // one-pixel drawing aligned to corners
        {{nan, 0}, {10, 10}, {0, 0}, {10, 10}}, // from a damaged job file
        {{0, 0}, {10, 10}, {0, 0}, {inf, 10}},  {{0, 0}, {10, 10}, {0, inf}, {10, 10}},
    };
    // Each pair gives a zero span, a zero factor or a non-finite coordinate, and CalcAlignment
    // must throw rather than return an alignment.
    for (const auto &c : cases)
        EXPECT_THROW(CalcAlignment(c.o1, c.o2, c.r1, c.r2), eCompareException);
}

TEST(CompareAlignment, MapToRevisedRoundsHalvesToEvenAndChecksRange)
{
    TCompareAlignment a = CalcAlignment({0, 0}, {4, 4}, {0, 0}, {2, 2}); // factor 0.5
    int xr = -9, yr = -9;
    // With factor 0.5 and zero offset, x = 5 maps to 2.5 and y = 3 to 1.5, and both round to 2.
    ASSERT_TRUE(MapToRevised(a, 10, 10, 5, 3, xr, yr));
    EXPECT_EQ(xr, 2);                                     // 2.5 -> 2
    EXPECT_EQ(yr, 2);                                     // 1.5 -> 2
    EXPECT_FALSE(MapToRevised(a, 10, 10, 20, 0, xr, yr)); // column 10 is outside
    // 19 × 0.5 = 9.5 rounds to 10, which equals the height, so the cell is outside.
    EXPECT_FALSE(MapToRevised(a, 10, 10, 0, 19, xr, yr)); // 9.5 -> 10 outside
    EXPECT_TRUE(MapToRevised(a, 10, 10, 0, 17, xr, yr));  // 8.5 -> 8
    // Huge factors give doubles far beyond int: no conversion happens.
    a = CalcAlignment({0, 0}, {1, 1}, {0, 0}, {1e300, 1e300});
    EXPECT_FALSE(MapToRevised(a, 10, 10, 5, 5, xr, yr));
    EXPECT_EQ(MapAxis(3, 0, -1.0, 2, 10), -1);
    EXPECT_EQ(MapAxis(1, 0, -1.0, 2, 10), 1);
}

TEST(CompareRegions, ExcludeRegionInclusiveCorners)
{
    EXPECT_FALSE(InExcludeRegion({-1, -1}, {50, 50}, 0, 0));
    // Corners are compared as given: 2.5 admits X = 3 but not X = 2, the far corner (5, 6) is
    // inside, and (4, 7) fails on Y.
    EXPECT_TRUE(InExcludeRegion({2.5, 3}, {5, 6}, 3, 3));
    EXPECT_TRUE(InExcludeRegion({2.5, 3}, {5, 6}, 5, 6));
    EXPECT_FALSE(InExcludeRegion({2.5, 3}, {5, 6}, 2, 4));
    EXPECT_FALSE(InExcludeRegion({2.5, 3}, {5, 6}, 4, 7));
    EXPECT_TRUE(InExcludeRegion({-1, 0}, {1, 1}, 0, 0)); // only (-1, -1) means none
}

TEST(CompareRegions, BoundsKeepTheMarginInsideBothDrawings)
{
    const TKVQRealPoint none{-1, -1};
    const struct {
        int ow, oh, rw, rh;
        TKVQRealPoint i1, i2;
        TCompareBounds expected;
    } cases[] = {
        {100, 80, 100, 80, none, none, {2, 97, 2, 77}},
        {100, 80, 60, 50, none, none, {2, 57, 2, 47}},               // revised smaller
        {100, 80, 200, 300, none, none, {2, 97, 2, 77}},             // revised larger: the original limits
        {100, 80, 100, 80, {10.5, 0}, {500, 20.5}, {10, 97, 2, 20}}, // halves to even, clipped
        {100, 80, 100, 80, {11.5, 5}, {30, 6}, {12, 30, 5, 6}},
        {100, 80, 100, 80, {200, 200}, {300, 300}, {98, 97, 78, 77}}, // outside: empty
        {4, 4, 100, 100, none, none, {2, 1, 2, 1}},                   // too small to compare
    };
    for (const auto &c : cases) {
        // Include corners round half to even (10.5 → 10, 11.5 → 12) and are clipped to the margin.
        // A region outside gives MinX 98 > MaxX 97, which Empty reports.
        const TCompareBounds b = CompareBounds(c.ow, c.oh, c.rw, c.rh, c.i1, c.i2);
        EXPECT_EQ(b.MinX, c.expected.MinX) << c.ow << "x" << c.oh << " " << c.i1.X;
        EXPECT_EQ(b.MaxX, c.expected.MaxX) << c.ow << "x" << c.oh << " " << c.i1.X;
        EXPECT_EQ(b.MinY, c.expected.MinY) << c.ow << "x" << c.oh << " " << c.i1.X;
        EXPECT_EQ(b.MaxY, c.expected.MaxY) << c.ow << "x" << c.oh << " " << c.i1.X;
    }
    EXPECT_TRUE(CompareBounds(100, 80, 100, 80, {200, 200}, {300, 300}).Empty());
}

TEST(CompareBands, ThreadRuleAndFourBands)
{
    // Fields are MinX, MaxX, MinY, MaxY, so rows run 10..111.
    const TCompareBounds tall{2, 50, 10, 111}; // 102 rows
    EXPECT_TRUE(UseFourThreads(tall, 2));
    EXPECT_FALSE(UseFourThreads(tall, 1));
    // A span of exactly 100 rows stays single-threaded even with 8 allowed.
    EXPECT_FALSE(UseFourThreads(TCompareBounds{2, 50, 10, 110}, 8)); // difference 100
    // 102 rows / 4 = 25 per band, and the last band takes the remainder: 85..111 is 27 rows.
    const int first[] = {10, 35, 60, 85}, last[] = {34, 59, 84, 111};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(CompareBand(tall, i).First, first[i]) << i;
        EXPECT_EQ(CompareBand(tall, i).Last, last[i]) << i;
    }
}

TEST(CompareTime, TextHasFixedDigitsAfterALargerUnit)
{
    using std::chrono::milliseconds;
    const struct {
        long long ms;
        const char *text;
    } cases[] = {
        {65030, "1:05.030 minutes"}, {2500, "2.500 seconds"},        {30, "0.030 seconds"},
        {12345, "12.345 seconds"},   {3723004, "1:02:03.004 hours"}, {600000, "10:00.000 minutes"},
    };
    // Under a minute prints seconds, under an hour m:ss minutes, otherwise h:mm:ss hours, always
    // with three digits of milliseconds.
    for (const auto &c : cases)
        EXPECT_EQ(CompareTimeText(milliseconds(c.ms)), c.text);
}

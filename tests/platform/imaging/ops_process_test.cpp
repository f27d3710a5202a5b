/*
 * Tests the geometric and tonal operations (rotate, size, sharpen), their progress reports and
 * abort handling, and imaging_detail::ParallelRows, which splits rows into slices run on worker
 * threads. Most tests build two bitmaps the same way, change one and compare it pixel by pixel
 * with the untouched one through L_GetPixelColor or raw row bytes. Numbered gives every pixel its
 * own colour, so any pixel that lands in the wrong place is caught. Progress tests install a
 * StatusCallback that records each percentage and can refuse to go on.
 */
#include "ops_fixtures.h"
#include "platform/imaging/imaging_internal.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>

using namespace tessary;
using namespace tessary::test;

namespace {

const COLORREF kWhite = Rgb(255, 255, 255);

// Every pixel a different index: a 7 x 5 bitmap where (row, column) holds 1 + row * 7 + column.
BITMAPHANDLE Numbered(int bits = 8)
{
    std::vector<COLORREF> palette(256);
    for (int i = 0; i < 256; ++i)
        palette[static_cast<std::size_t>(i)] = Rgb(i, 255 - i, (i * 3) & 255);
    if (bits == 8)
        return MakeIndexed(7, 5, 8, palette, [](int y, int x) { return 1 + y * 7 + x; });
    // For 24 and 32 bits the same colours are written straight into the pixels.
    return MakeDirect(7, 5, bits,
                      [&](int y, int x) { return palette[static_cast<std::size_t>(1 + y * 7 + x)]; });
}

} // namespace

// Angles are in hundredths of a degree, and positive turns clockwise: for 9000, new (0, 0) comes
// from old (4, 0), the bottom-left pixel. -27000 matches 9000, 27000 matches -9000, and 36000
// leaves the bitmap as it was.
TEST(OpsRotate, QuarterAndHalfTurnsMoveEveryPixelExactly)
{
    const struct {
        L_INT angle;
        int width, height;
        // where the pixel at new (r, c) came from, in the old 7 x 5 bitmap
        std::function<std::pair<int, int>(int r, int c)> from;
    } cases[] = {
        {0, 7, 5,
         [](int r, int c) {
             return std::pair{r, c};
         }},
        {9000, 5, 7,
         [](int r, int c) {
             return std::pair{4 - c, r};
         }},
        {-27000, 5, 7,
         [](int r, int c) {
             return std::pair{4 - c, r};
         }},
        {-9000, 5, 7,
         [](int r, int c) {
             return std::pair{c, 6 - r};
         }},
        {27000, 5, 7,
         [](int r, int c) {
             return std::pair{c, 6 - r};
         }},
        {18000, 7, 5,
         [](int r, int c) {
             return std::pair{4 - r, 6 - c};
         }},
        {36000, 7, 5,
         [](int r, int c) {
             return std::pair{r, c};
         }},
    };
    for (int bits : {8, 24, 32})
        for (const auto &c : cases) {
            SCOPED_TRACE(testing::Message() << bits << " bits, angle " << c.angle);
            Owned old(Numbered(bits));
            Owned b(Numbered(bits));
            // Different X and Y resolutions show that a quarter turn swaps them.
            b->XResolution = 100;
            b->YResolution = 200;
            ASSERT_EQ(L_RotateBitmap(b.get(), c.angle, 1, kWhite), SUCCESS);
            ASSERT_EQ(b->Width, c.width);
            ASSERT_EQ(b->Height, c.height);
            EXPECT_EQ(b->BitsPerPixel, bits);
            // Only quarter turns change the width from 7.
            const bool quarter = c.width != 7;
            EXPECT_EQ(b->XResolution, quarter ? 200 : 100);
            for (int r = 0; r < c.height; ++r)
                for (int col = 0; col < c.width; ++col) {
                    const auto [fr, fc] = c.from(r, col);
                    ASSERT_EQ(L_GetPixelColor(b.get(), r, col), L_GetPixelColor(old.get(), fr, fc))
                        << r << "," << col;
                }
        }
}

TEST(OpsRotate, QuarterTurnsOfBlocksAndRaggedEdgesAreExact)
{
    // Sizes that are and are not multiples of the 8 x 8 blocks and the 64 x 64 tiles.
    for (const auto &[w, h] : {std::pair{37, 29}, std::pair{64, 72}, std::pair{131, 70}}) {
        auto value = [](int y, int x) { return (x * 7 + y * 13) & 255; };
        // The palette is left empty, since only the stored indices are compared.
        Owned old(MakeIndexed(w, h, 8, {}, value));
        for (L_INT angle : {9000, 27000}) {
            SCOPED_TRACE(testing::Message() << w << "x" << h << " by " << angle);
            Owned b(MakeIndexed(w, h, 8, {}, value));
            ASSERT_EQ(L_RotateBitmap(b.get(), angle, 1, 0), SUCCESS);
            ASSERT_EQ(b->Width, h);
            for (int r = 0; r < w; ++r)
                for (int c = 0; c < h; ++c) {
                    // For 9000, new (r, c) holds old row h - 1 - c, column r; for 27000, old row
                    // c, column w - 1 - r. In 37 x 29 the rotated bitmap is 29 wide and 37 tall.
                    const int expected = angle == 9000 ? value(h - 1 - c, r) : value(c, w - 1 - r);
                    ASSERT_EQ(L_BitmapRow(b.get(), r)[c], expected) << r << "," << c;
                }
        }
    }
}

TEST(OpsRotate, QuarterTurnOfOneBitIsExact)
{
    // A width of 13 leaves a partly used last byte in each row.
    Owned old(MakeIndexed(13, 6, 1, {kWhite, 0}, [](int y, int x) { return (x * 3 + y * 5) % 4 == 0; }));
    Owned b(MakeIndexed(13, 6, 1, {kWhite, 0}, [](int y, int x) { return (x * 3 + y * 5) % 4 == 0; }));
    ASSERT_EQ(L_RotateBitmap(b.get(), 9000, 1, kWhite), SUCCESS);
    ASSERT_EQ(b->Width, 6);
    ASSERT_EQ(b->Height, 13);
    EXPECT_EQ(b->BitsPerPixel, 1);
    for (int r = 0; r < 13; ++r)
        for (int c = 0; c < 6; ++c)
            ASSERT_EQ(L_GetPixelColor(b.get(), r, c), L_GetPixelColor(old.get(), 5 - c, r));
}

TEST(OpsRotate, FortyFiveDegreesGrowsTheBitmapAndFillsTheCorners)
{
    // A black 40 x 20 block on an 8-bit bitmap with a white and a red palette entry.
    Owned b(MakeIndexed(40, 20, 8, {0, kWhite, Rgb(255, 0, 0)}, [](int, int) { return 0; }));
    ASSERT_EQ(L_RotateBitmap(b.get(), 4500, 1, Rgb(250, 250, 250)), SUCCESS);
    // Rotating 40 x 20 by 45° needs (40 + 20) / √2 ≈ 42.43, so 43 on each side; the small offset
    // keeps an exact whole number from rounding up.
    const int expected = static_cast<int>(std::ceil(60 / std::sqrt(2.0) - 1e-6));
    EXPECT_EQ(b->Width, expected);
    EXPECT_EQ(b->Height, expected);
    // The palette holds only black, white and red, so the 250 grey fill becomes white.
    EXPECT_EQ(L_GetPixelColor(b.get(), 0, 0), kWhite); // the nearest palette colour to the fill
    EXPECT_EQ(L_GetPixelColor(b.get(), expected - 1, expected - 1), kWhite);
    EXPECT_EQ(L_GetPixelColor(b.get(), expected / 2, expected / 2), 0u);
    // The block keeps its area (nearest neighbour loses or doubles only a few edge pixels).
    int black = 0;
    for (int y = 0; y < b->Height; ++y)
        for (int x = 0; x < b->Width; ++x)
            black += L_GetPixelColor(b.get(), y, x) == 0;
    // 40 × 20 = 800 black pixels, within 40.
    EXPECT_NEAR(black, 800, 40);
    // Clockwise: the block's top-left corner moves to the top of the new bitmap.
    Owned c(MakeDirect(40, 20, 24, [](int y, int x) { return x < 4 && y < 4 ? Rgb(255, 0, 0) : 0u; }));
    ASSERT_EQ(L_RotateBitmap(c.get(), 4500, 1, kWhite), SUCCESS);
    int topRed = c->Height;
    for (int y = 0; y < c->Height; ++y)
        for (int x = 0; x < c->Width; ++x)
            if (L_GetPixelColor(c.get(), y, x) == Rgb(255, 0, 0))
                topRed = std::min(topRed, y);
    EXPECT_LT(topRed, 6);
}

TEST(OpsRotate, WithoutBitmapOrResizeFlag)
{
    BITMAPHANDLE none{};
    EXPECT_EQ(L_RotateBitmap(&none, 9000, 1, 0), ERROR_NO_BITMAP);
    // Without the resize flag the bitmap keeps its size.
    Owned b(Numbered());
    // A quarter turn with the resize flag off still succeeds but keeps 7 x 5.
    ASSERT_EQ(L_RotateBitmap(b.get(), 9000, 0, kWhite), SUCCESS);
    EXPECT_EQ(b->Width, 7);
    EXPECT_EQ(b->Height, 5);
}

TEST(OpsSize, HalvingAveragesGreyAndStaysGrey)
{
    // Palette entry 0 is black and 1 white; the left two columns are a checkerboard and the right
    // two all white.
    Owned b(MakeIndexed(4, 2, 8, {0, kWhite}, [](int y, int x) { return x < 2 ? (x + y) % 2 : 1; }));
    ASSERT_EQ(L_SizeBitmap(b.get(), 2, 1, SIZE_RESAMPLE), SUCCESS);
    ASSERT_EQ(b->Width, 2);
    ASSERT_EQ(b->Height, 1);
    EXPECT_EQ(b->BitsPerPixel, 8);
    EXPECT_NE(L_IsGrayScaleBitmap(b.get()), 0);
    // The left pixel averages two black and two white: 127.5, rounded to 128.
    EXPECT_EQ(L_GetPixelColor(b.get(), 0, 0), Rgb(128, 128, 128));
    EXPECT_EQ(L_GetPixelColor(b.get(), 0, 1), kWhite);

    // A 1-bit drawing becomes 8-bit grey.
    Owned one(MakeIndexed(4, 2, 1, {kWhite, 0}, [](int y, int x) { return x < 2 ? (x + y) % 2 : 1; }));
    ASSERT_EQ(L_SizeBitmap(one.get(), 2, 1, SIZE_RESAMPLE), SUCCESS);
    EXPECT_EQ(one->BitsPerPixel, 8);
    EXPECT_EQ(L_GetPixelColor(one.get(), 0, 0), Rgb(128, 128, 128));
    EXPECT_EQ(L_GetPixelColor(one.get(), 0, 1), 0u);
}

TEST(OpsSize, ColourPaletteIsAveragedInRgbAndReducedAgain)
{
    Owned b(MakeIndexed(2, 2, 8, {Rgb(255, 0, 0), Rgb(0, 0, 255)}, [](int, int x) { return x; }));
    ASSERT_EQ(L_SizeBitmap(b.get(), 1, 1, SIZE_RESAMPLE), SUCCESS);
    EXPECT_EQ(b->BitsPerPixel, 8);
    // Red and blue average per channel to (128, 0, 128), and the result stays 8 bits.
    EXPECT_EQ(L_GetPixelColor(b.get(), 0, 0), Rgb(128, 0, 128));
}

TEST(OpsSize, ThirdsWeighCoveredAreas)
{
    // Three columns 0, 90, 240 into two: each new pixel covers 1.5 old ones.
    Owned b(MakeIndexed(3, 1, 8, {0}, [](int, int x) { return x == 0 ? 0 : x == 1 ? 90 : 240; }));
    // Replaces the palette with a grey ramp, so index i is grey level i.
    for (int i = 0; i < 256; ++i)
        b->pPalette[i] = RGBQUAD{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i),
                                 static_cast<std::uint8_t>(i), 0};
    ASSERT_EQ(L_SizeBitmap(b.get(), 2, 1, SIZE_RESAMPLE), SUCCESS);
    // New pixel 0 covers old 0 and half of old 1: (0 + 0.5 × 90) / 1.5 = 30. New pixel 1 covers
    // half of old 1 and old 2: (45 + 240) / 1.5 = 190.
    EXPECT_NEAR(static_cast<int>(L_GetPixelColor(b.get(), 0, 0) & 255), 30, 1);
    EXPECT_NEAR(static_cast<int>(L_GetPixelColor(b.get(), 0, 1) & 255), 190, 1);
}

TEST(OpsSize, NearestKeepsDepthAndPalette)
{
    Owned old(Numbered());
    Owned b(Numbered());
    // Doubling with SIZE_NORMAL copies each old pixel to a 2 x 2 block, so new (r, c) is old (r /
    // 2, c / 2).
    ASSERT_EQ(L_SizeBitmap(b.get(), 14, 10, SIZE_NORMAL), SUCCESS);
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 14; ++c)
            ASSERT_EQ(L_GetPixelColor(b.get(), r, c), L_GetPixelColor(old.get(), r / 2, c / 2));
    Owned one(MakeIndexed(9, 3, 1, {kWhite, 0}, [](int, int x) { return x % 2; }));
    ASSERT_EQ(L_SizeBitmap(one.get(), 18, 3, SIZE_NORMAL), SUCCESS);
    EXPECT_EQ(one->BitsPerPixel, 1);
    // Old column 1 (black) becomes new columns 2 and 3, and old column 2 (white) starts at 4.
    EXPECT_EQ(L_GetPixelColor(one.get(), 0, 2), 0u);
    EXPECT_EQ(L_GetPixelColor(one.get(), 0, 3), 0u);
    EXPECT_EQ(L_GetPixelColor(one.get(), 0, 4), kWhite);
    // A zero width is refused.
    EXPECT_EQ(L_SizeBitmap(one.get(), 0, 3, SIZE_NORMAL), ERROR_INV_PARAMETER);
}

TEST(OpsSharpen, RaisesEdgesLeavesFlatAreasAndBlursWhenNegative)
{
    auto edge = [] {
        // Three columns at grey 100 beside three at 150, an edge between columns 2 and 3.
        BITMAPHANDLE b = MakeIndexed(6, 3, 8, {0}, [](int, int x) { return x < 3 ? 100 : 150; });
        for (int i = 0; i < 256; ++i)
            b.pPalette[i] = RGBQUAD{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i),
                                    static_cast<std::uint8_t>(i), 0};
        return b;
    };
    Owned s(edge());
    ASSERT_EQ(L_SharpenBitmap(s.get(), 750, 0), SUCCESS);
    // Column 0 has only level neighbours, so it keeps 100; the columns beside the edge overshoot
    // away from each other.
    EXPECT_EQ(L_GetPixelColor(s.get(), 1, 0) & 255, 100u);
    EXPECT_LT(L_GetPixelColor(s.get(), 1, 2) & 255, 100u);
    EXPECT_GT(L_GetPixelColor(s.get(), 1, 3) & 255, 150u);
    Owned blur(edge());
    ASSERT_EQ(L_SharpenBitmap(blur.get(), -1000, 0), SUCCESS);
    // A negative amount draws the two sides toward each other instead.
    EXPECT_GT(L_GetPixelColor(blur.get(), 1, 2) & 255, 100u);
    EXPECT_LT(L_GetPixelColor(blur.get(), 1, 3) & 255, 150u);
    // 1000 in size, as -1000 shows, is accepted; 1001 is refused.
    EXPECT_EQ(L_SharpenBitmap(blur.get(), 1001, 0), ERROR_INV_PARAMETER);
}

TEST(OpsProgress, AbortLeavesTheBitmapUnchanged)
{
    const struct {
        const char *name;
        std::function<L_INT(BITMAPHANDLE *)> op;
    } cases[] = {
        {"rotate 9000", [](BITMAPHANDLE *b) { return L_RotateBitmap(b, 9000, 1, 0); }},
        {"rotate 18000", [](BITMAPHANDLE *b) { return L_RotateBitmap(b, 18000, 1, 0); }},
        {"rotate 4500", [](BITMAPHANDLE *b) { return L_RotateBitmap(b, 4500, 1, 0); }},
        {"size", [](BITMAPHANDLE *b) { return L_SizeBitmap(b, 150, 90, SIZE_RESAMPLE); }},
        {"size nearest", [](BITMAPHANDLE *b) { return L_SizeBitmap(b, 150, 90, SIZE_NORMAL); }},
        {"sharpen", [](BITMAPHANDLE *b) { return L_SharpenBitmap(b, 500, 0); }},
        {"grey", [](BITMAPHANDLE *b) { return L_GrayScaleBitmap(b, 8); }},
        {"reduce",
         [](BITMAPHANDLE *b) {
             return L_ColorResBitmap(b, b, sizeof(*b), 8, 0, nullptr, nullptr, 0, nullptr, nullptr);
         }},
        {"to 24",
         [](BITMAPHANDLE *b) {
             return L_ColorResBitmap(b, b, sizeof(*b), 24, 0, nullptr, nullptr, 0, nullptr, nullptr);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Owned b(
            MakeIndexed(300, 200, 8, {0, kWhite, Rgb(255, 0, 0)}, [](int y, int x) { return (x * y) % 3; }));
        // A copy of the handle, kept to compare the data pointer, width and depth after the abort.
        const BITMAPHANDLE before = b.b;
        const auto colours = Colors(b.b);
        // Agrees to every report under 50 and refuses from 50 on.
        StatusCallback cancel([](L_INT percent) { return percent >= 50 ? ERROR_USER_ABORT : SUCCESS; });
        EXPECT_EQ(c.op(b.get()), ERROR_USER_ABORT);
        // After the abort the bitmap keeps its pixel buffer, size, depth and every colour.
        EXPECT_EQ(b->pData, before.pData);
        EXPECT_EQ(b->Width, before.Width);
        EXPECT_EQ(b->BitsPerPixel, before.BitsPerPixel);
        EXPECT_EQ(Colors(b.b), colours);
        // It stops at the first refusal.
        ASSERT_FALSE(cancel.seen.empty());
        EXPECT_GE(cancel.seen.back(), 50);
        // All reports before the last stayed under 50, so nothing was reported after the refusal.
        for (std::size_t i = 0; i + 1 < cancel.seen.size(); ++i)
            EXPECT_LT(cancel.seen[i], 50);
    }
}

TEST(OpsProgress, ReportsRisingPercentagesUpToAHundred)
{
    Owned b(Numbered());
    StatusCallback watch([](L_INT) { return SUCCESS; });
    // Grows 7 x 5 to 70 x 50 with resampling.
    ASSERT_EQ(L_SizeBitmap(b.get(), 70, 50, SIZE_RESAMPLE), SUCCESS);
    ASSERT_FALSE(watch.seen.empty());
    EXPECT_TRUE(std::is_sorted(watch.seen.begin(), watch.seen.end()));
    // Reports never go down, and the last one is 100.
    EXPECT_EQ(watch.seen.back(), 100);
}

// The layer splits large operations over worker threads; run under ThreadSanitizer too.
TEST(OpsImagingThreads, LargeOperationsGiveTheSameResultAsSmallSteps)
{
    // A checkerboard of 7 x 5 cells, 1000 x 700, with entry 0 black and 1 white.
    Owned b(MakeIndexed(1000, 700, 8, {0, kWhite}, [](int y, int x) { return (x / 7 + y / 5) % 2; }));
    Owned copy;
    ASSERT_EQ(L_CopyBitmap(copy.get(), b.get(), sizeof(BITMAPHANDLE)), SUCCESS);
    ASSERT_EQ(L_RotateBitmap(b.get(), 9000, 1, 0), SUCCESS);
    // Turning back by -9000 must give back every byte of every row.
    ASSERT_EQ(L_RotateBitmap(b.get(), -9000, 1, 0), SUCCESS);
    for (int y = 0; y < 700; ++y)
        ASSERT_EQ(std::memcmp(L_BitmapRow(b.get(), y), L_BitmapRow(copy.get(), y), 1000), 0);
    ASSERT_EQ(L_SizeBitmap(b.get(), 500, 350, SIZE_RESAMPLE), SUCCESS);
    // Turning the copy's indices into grey levels makes its bytes comparable with the halved
    // bitmap's grey output.
    ASSERT_EQ(L_GrayScaleBitmap(copy.get(), 8), SUCCESS);
    for (int y = 0; y < 350; y += 49)
        for (int x = 0; x < 500; x += 37) {
            int sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += L_BitmapRow(copy.get(), 2 * y + k / 2)[2 * x + k % 2];
            // Each halved pixel must equal the rounded mean of its 2 x 2 block: for 0, 255, 255, 0
            // that is (510 + 2) / 4 = 128. Only every 49th row and 37th column are checked.
            ASSERT_EQ(L_BitmapRow(b.get(), y)[x], (sum + 2) / 4);
        }
}

TEST(OpsImagingThreads, SlicesCoverEveryRowOnceAndAThrowingSliceStopsCleanly)
{
    // Atomic counters, since slices run at the same time on different threads.
    std::vector<std::atomic<int>> seen(1000);
    ASSERT_EQ(imaging_detail::ParallelRows(
                  1000,
                  [&](int first, int last) {
                      for (int y = first; y < last; ++y)
                          seen[static_cast<std::size_t>(y)].fetch_add(1);
                  },
                  0, 100),
              SUCCESS);
    for (const auto &s : seen)
        ASSERT_EQ(s.load(), 1);
    std::atomic<int> slices{0};
    EXPECT_EQ(imaging_detail::ParallelRows(
                  1000,
                  [&](int first, int) {
                      slices.fetch_add(1);
                      // Slices starting at row 400 or later throw; ParallelRows is expected to
                      // turn the exception into ERROR_NO_MEMORY and not let it escape.
                      if (first >= 400)
                          throw std::bad_alloc();
                  },
                  0, 100),
              ERROR_NO_MEMORY);
    EXPECT_LE(slices.load(), 25 + 4); // the 25 good slices, then one failing slice per worker at most
}

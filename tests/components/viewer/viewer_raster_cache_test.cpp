#include "components/viewer/viewer_raster_cache.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace tessary;

namespace {

// An 8-bit bitmap in a buffer of our own: every row has padding and more rows follow the
// last one, all holding the canary index, so a read outside the bitmap shows up.
struct GuardedBitmap {
    static constexpr std::uint8_t kCanary = 2;
    std::vector<std::uint8_t> data;
    std::vector<RGBQUAD> palette = std::vector<RGBQUAD>(256);
    BITMAPHANDLE bm{};
    GuardedBitmap(int w, int h, std::uint8_t fill)
    {
        const int bpl = (w + 16 + 3) / 4 * 4;
        data.assign(static_cast<std::size_t>(bpl) * (h + 8), kCanary);
        for (int y = 0; y < h; ++y)
            std::fill_n(data.begin() + static_cast<std::ptrdiff_t>(y) * bpl, w, fill);
        for (int i = 0; i < 256; ++i)
            palette[i] = RGBQUAD{std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 0};
        palette[0] = {0, 0, 0, 0};       // black ink
        palette[1] = {255, 255, 255, 0}; // paper
        palette[kCanary] = {0, 0, 255, 0}; // red: must never appear
        bm.uStructSize = sizeof(BITMAPHANDLE);
        bm.Width = w;
        bm.Height = h;
        bm.BitsPerPixel = 8;
        bm.BytesPerLine = bpl;
        bm.Flags = BITMAP_ALLOCATED;
        bm.nColors = 256;
        bm.pPalette = palette.data();
        bm.pData = data.data();
    }
    void Set(int x, int y, std::uint8_t v) { data[static_cast<std::size_t>(y) * bm.BytesPerLine + x] = v; }
};

int CountColor(const QImage &img, QRgb c)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += img.pixel(x, y) == c;
    return n;
}

} // namespace

TEST(ViewerRasterCache, AOnePixelLineStaysDarkWhenReduced)
{
    GuardedBitmap b(3000, 3000, 1);
    for (int y = 0; y < 3000; ++y)
        b.Set(1501, y, 0); // a vertical line
    for (int x = 0; x < 3000; ++x)
        b.Set(x, 777, 0); // a horizontal one
    TViewerRasterCache cache;
    for (int side : {300, 211, 97}) {
        QImage target(side, side, QImage::Format_RGB32);
        target.fill(Qt::gray);
        cache.Render(b.bm, QRect(0, 0, 3000, 3000), QRect(0, 0, side, side), target, qRgb(9, 9, 9));
        const int col = 1501 * side / 3000, row = 777 * side / 3000;
        for (int y = 0; y < side; ++y)
            ASSERT_EQ(target.pixel(col, y), qRgb(0, 0, 0)) << side << " row " << y;
        for (int x = 0; x < side; ++x)
            ASSERT_EQ(target.pixel(x, row), qRgb(0, 0, 0)) << side << " column " << x;
        // At most two pixels thick: the reduction darkens, it does not smear.
        EXPECT_LE(CountColor(target, qRgb(0, 0, 0)), 4 * side) << side;
        EXPECT_EQ(CountColor(target, qRgb(9, 9, 9)), 0) << side;
    }
    EXPECT_LT(cache.MemoryBytes(), std::size_t(3000) * 3000 / 2);
    EXPECT_GT(cache.LevelCount(), 2);
}

TEST(ViewerRasterCache, DarkestWinsWhateverThePaletteOrder)
{
    GuardedBitmap b(400, 400, 200);
    // Light paper at index 0, the ink at index 255 this time.
    b.palette[200] = {250, 250, 250, 0};
    b.palette[255] = {10, 10, 10, 0};
    b.Set(123, 45, 255);
    TViewerRasterCache cache;
    QImage target(40, 40, QImage::Format_RGB32);
    cache.Render(b.bm, QRect(0, 0, 400, 400), QRect(0, 0, 40, 40), target, 0);
    EXPECT_EQ(target.pixel(12, 4), qRgb(10, 10, 10));
    EXPECT_EQ(CountColor(target, qRgb(10, 10, 10)), 1);
}

TEST(ViewerRasterCache, OneToOneAndZoomedInShowThePixelsThemselves)
{
    GuardedBitmap b(50, 40, 1);
    b.Set(10, 20, 0);
    TViewerRasterCache cache;
    QImage target(50, 40, QImage::Format_RGB32);
    cache.Render(b.bm, QRect(0, 0, 50, 40), QRect(0, 0, 50, 40), target, 0);
    EXPECT_EQ(target.pixel(10, 20), qRgb(0, 0, 0));
    EXPECT_EQ(CountColor(target, qRgb(0, 0, 0)), 1);
    // Four screen pixels per bitmap pixel, the view starting at (8, 18).
    QImage zoomed(40, 40, QImage::Format_RGB32);
    cache.Render(b.bm, QRect(8, 18, 10, 10), QRect(0, 0, 40, 40), zoomed, 0);
    EXPECT_EQ(CountColor(zoomed, qRgb(0, 0, 0)), 16);
    EXPECT_EQ(zoomed.pixel(8, 8), qRgb(0, 0, 0));
    EXPECT_EQ(zoomed.pixel(11, 11), qRgb(0, 0, 0));
}

TEST(ViewerRasterCache, BeyondTheBitmapIsBackgroundAndNothingOutsideIsRead)
{
    GuardedBitmap b(100, 80, 1);
    const QRgb bg = qRgb(40, 50, 60);
    const QRgb canary = qRgb(255, 0, 0);
    const struct {
        QRect src, dest;
    } cases[] = {
        {QRect(60, 50, 80, 60), QRect(0, 0, 160, 120)},  // zoomed in past right and bottom
        {QRect(90, 70, 400, 300), QRect(0, 0, 100, 75)}, // zoomed out far past them
        {QRect(0, 0, 300, 300), QRect(5, 5, 33, 33)},    // reduced, odd sizes
        {QRect(99, 79, 1, 1), QRect(0, 0, 50, 50)},      // the last pixel only
    };
    for (const auto &c : cases) {
        TViewerRasterCache cache;
        QImage target(170, 130, QImage::Format_RGB32);
        target.fill(qRgb(1, 2, 3));
        cache.Render(b.bm, c.src, c.dest, target, bg);
        EXPECT_EQ(CountColor(target, canary), 0) << c.src.x() << "," << c.src.y();
        EXPECT_GT(CountColor(target, qRgb(255, 255, 255)), 0) << c.src.x() << "," << c.src.y() << " " << std::hex << target.pixel(c.dest.left(), c.dest.top());
        // Outside the destination nothing was touched.
        EXPECT_EQ(target.pixel(169, 129), qRgb(1, 2, 3));
        if (c.src.right() >= 100) {
            EXPECT_EQ(target.pixel(c.dest.right(), c.dest.bottom()), bg);
        }
    }
}

TEST(ViewerRasterCache, ANewPaletteOrBitmapStartsAfresh)
{
    GuardedBitmap b(300, 300, 1);
    TViewerRasterCache cache;
    QImage target(30, 30, QImage::Format_RGB32);
    cache.Render(b.bm, QRect(0, 0, 300, 300), QRect(0, 0, 30, 30), target, 0);
    EXPECT_EQ(target.pixel(3, 3), qRgb(255, 255, 255));
    b.palette[1] = {0, 255, 0, 0};
    cache.Render(b.bm, QRect(0, 0, 300, 300), QRect(0, 0, 30, 30), target, 0);
    EXPECT_EQ(target.pixel(3, 3), qRgb(0, 255, 0));
    cache.Reset();
    EXPECT_EQ(cache.MemoryBytes(), 0u);
}

TEST(ViewerRasterCache, PixelColoursOfEveryDepth)
{
    std::vector<std::uint8_t> row{0x80, 0x00, 0x00, 0x00};
    std::vector<RGBQUAD> pal(256, RGBQUAD{0, 0, 0, 0});
    pal[1] = {255, 255, 255, 0};
    BITMAPHANDLE bm{};
    bm.Width = 2;
    bm.Height = 1;
    bm.BytesPerLine = 4;
    bm.pData = row.data();
    bm.pPalette = pal.data();
    bm.BitsPerPixel = 1;
    EXPECT_EQ(ViewerPixelColor(bm, 0, 0), 0xFFFFFFu);
    EXPECT_EQ(ViewerPixelColor(bm, 0, 1), 0u);
    bm.BitsPerPixel = 24;
    row = {0x10, 0x20, 0x30, 0};
    bm.pData = row.data();
    EXPECT_EQ(ViewerPixelColor(bm, 0, 0), 0x102030u) << "blue, green, red in memory";
}

// The reduced copies are built in bands of rows on several threads and skip runs of paper:
// odd sizes put the band and edge rows where an off-by-one would show. At exactly half size
// every screen pixel is the darkest of its two by two bitmap pixels, and every further
// reduction matches one thread's.
TEST(ViewerRasterCacheThreads, ReducedCopiesMatchASingleThread)
{
    constexpr int W = 2101, H = 2301;
    GuardedBitmap b(W, H, 1);
    const std::uint8_t inks[] = {0, 3, 4, 5};
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (y % 100 == 7 || (x * 7 + y * 13 + x * y) % 53 < 2)
                b.Set(x, y, inks[(x + 3 * y) % 4]);
    const auto grey = [&](int x, int y) {
        const std::uint8_t v = b.data[static_cast<std::size_t>(y) * b.bm.BytesPerLine + x];
        return v == 1 ? 255 : v;
    };
    TViewerRasterCache single, four;
    single.SetThreads(1);
    four.SetThreads(4);
    QImage half((W + 1) / 2, (H + 1) / 2, QImage::Format_RGB32);
    four.Render(b.bm, QRect(0, 0, 2 * half.width(), 2 * half.height()), half.rect(), half, qRgb(9, 9, 9));
    int wrong = 0;
    for (int y = 0; y < half.height(); ++y)
        for (int x = 0; x < half.width(); ++x) {
            const int x1 = std::min(2 * x + 1, W - 1), y1 = std::min(2 * y + 1, H - 1);
            const int v = std::min({grey(2 * x, 2 * y), grey(x1, 2 * y), grey(2 * x, y1), grey(x1, y1)});
            wrong += half.pixel(x, y) != qRgb(v, v, v);
        }
    EXPECT_EQ(wrong, 0);
    for (const int side : {1000, 500, 250, 120, 70}) {
        QImage one(side, side, QImage::Format_RGB32), many(side, side, QImage::Format_RGB32);
        single.Render(b.bm, QRect(0, 0, W, H), QRect(0, 0, side, side), one, qRgb(9, 9, 9));
        four.Render(b.bm, QRect(0, 0, W, H), QRect(0, 0, side, side), many, qRgb(9, 9, 9));
        EXPECT_TRUE(one == many) << "side " << side;
        EXPECT_EQ(CountColor(many, qRgb(255, 0, 0)), 0) << "side " << side;
    }
    EXPECT_EQ(four.LevelCount(), single.LevelCount());
    EXPECT_GE(four.LevelCount(), 4);
}

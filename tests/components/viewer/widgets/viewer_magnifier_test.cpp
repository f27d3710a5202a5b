/*
 * Tests TKVQMagnifier_Comp on a small hand-made 8-bit grey BITMAPHANDLE. After SetpBitmap and
 * SetCursor, PaintTo draws into a 78 x 78 image an 11 x 11 grid of cells around the cursor pixel,
 * with a frame, grid lines and diagonals. Cells are sampled away from the lines to check which
 * bitmap pixel each shows and that pixels off the bitmap come out white. Without a bitmap, PaintTo
 * returns false and leaves the image as it was.
 */
#include "components/viewer/kvq_magnifier_comp.h"

#include <QImage>

#include <gtest/gtest.h>

#include <vector>

using namespace tessary;

namespace {

// A 20 x 20 bitmap whose pixel (x, y) has grey value 10 x + y + 20 and whose row padding
// and following rows hold black, so a read outside the bitmap would show.
struct Bitmap {
    // 24 x 30 bytes, all zero to start; only the first 20 bytes of the first 20 rows are filled
    // below.
    std::vector<std::uint8_t> data = std::vector<std::uint8_t>(24 * 30, 0);
    std::vector<RGBQUAD> palette = std::vector<RGBQUAD>(256);
    BITMAPHANDLE bm{};
    Bitmap()
    {
        // Entry i is grey i, so a pixel's index is also the grey it shows. The largest index used,
        // 10 x 19 + 19 + 20 = 229, fits in a byte.
        for (int i = 0; i < 256; ++i)
            palette[i] = RGBQUAD{std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 0};
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x)
                data[y * 24 + x] = std::uint8_t(10 * x + y + 20);
        bm.uStructSize = sizeof(BITMAPHANDLE);
        bm.Width = 20;
        bm.Height = 20;
        bm.BitsPerPixel = 8;
        // Must match the 24-byte row stride used to fill data above.
        bm.BytesPerLine = 24;
        bm.Flags = BITMAP_ALLOCATED;
        bm.pPalette = palette.data();
        bm.pData = data.data();
    }
};

// The colour shown inside cell (c, r), away from the grid and the diagonals.
QRgb Cell(const QImage &img, int c, int r)
{
    // Cell c starts at x = 7c. Since 7c + 2 never equals 7r + 3, the sample point is never on the
    // image's main diagonal.
    return img.pixel(c * 7 + 2, r * 7 + 3);
}

} // namespace

TEST(ViewerMagnifier, CellsOutsideTheBitmapAreWhiteAtEveryEdge)
{
    Bitmap b;
    TKVQMagnifier_Comp mag;
    // 11 cells of 7 pixels plus one closing line give 78.
    EXPECT_EQ(mag.size(), QSize(78, 78));
    mag.SetpBitmap(&b.bm);
    const struct {
        QPoint cursor;
    } cases[] = {{{0, 0}}, {{19, 19}}, {{0, 19}}, {{19, 0}}, {{10, 10}}};
    for (const auto &k : cases) {
        mag.SetCursor(k.cursor);
        QImage img(78, 78, QImage::Format_RGB32);
        ASSERT_TRUE(mag.PaintTo(img));
        for (int c = 0; c < 11; ++c)
            for (int r = 0; r < 11; ++r) {
                // Cell (c, r) shows the bitmap pixel at the cursor plus (c - 5, r - 5), so cell
                // (5, 5) is the cursor itself. With the cursor at (0, 0), for example, every cell
                // with c or r below 5 is off the bitmap and white.
                const int x = k.cursor.x() + c - 5, y = k.cursor.y() + r - 5;
                const bool inside = x >= 0 && y >= 0 && x < 20 && y < 20;
                const int v = 10 * x + y + 20;
                EXPECT_EQ(Cell(img, c, r), inside ? qRgb(v, v, v) : qRgb(255, 255, 255))
                    << k.cursor.x() << "," << k.cursor.y() << " cell " << c << "," << r;
            }
    }
}

TEST(ViewerMagnifier, FrameGridAndDiagonals)
{
    Bitmap b;
    TKVQMagnifier_Comp mag;
    mag.SetpBitmap(&b.bm);
    mag.SetCursor({10, 10});
    QImage img(78, 78, QImage::Format_RGB32);
    ASSERT_TRUE(mag.PaintTo(img));
    EXPECT_EQ(img.pixel(40, 0), qRgb(0, 0, 0)) << "frame top";
    EXPECT_EQ(img.pixel(77, 40), qRgb(0, 0, 0)) << "frame right";
    EXPECT_EQ(img.pixel(0, 0), qRgb(255, 0, 0)) << "diagonal starts over the frame corner";
    EXPECT_EQ(img.pixel(38, 38), qRgb(255, 0, 0)) << "diagonals cross the centre cell";
    // Grid lines are silver xor the cell colour.
    const int v = 10 * 10 + 10 + 20;
    // x = 35 = 7 x 5 is the grid line at the left of cell 5, and y = 37 lies in row 5, whose
    // colour is v = 130. 130 xor 192 is 66 on each channel.
    EXPECT_EQ(img.pixel(35, 37), qRgb(v ^ 192, v ^ 192, v ^ 192));
}

TEST(ViewerMagnifier, WithoutABitmapNothingIsPainted)
{
    TKVQMagnifier_Comp mag;
    QImage img(78, 78, QImage::Format_RGB32);
    // The green fill makes any write by PaintTo visible.
    img.fill(Qt::green);
    EXPECT_FALSE(mag.PaintTo(img));
    EXPECT_EQ(img.pixel(5, 5), QColor(Qt::green).rgb());
}

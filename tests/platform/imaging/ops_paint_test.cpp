/*
 * Tests L_PaintDC painting bitmaps onto QImage canvases through a QPainter, then pixel get and
 * put, the display mode and conversion from the clipboard and from QImage. Each paint test draws
 * on a canvas filled with pure green, a colour none of its bitmaps use, so a pixel still green
 * afterwards shows where nothing was painted. The display mode persists from one L_SetDisplayMode
 * call to the next, so paint tests set it through DisplayModeScope and get the earlier mode back
 * when the scope ends. QImage::pixel takes (x, y), while the fixtures' pixel functions take (row,
 * column).
 */
#include "ops_fixtures.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

using namespace tessary;
using namespace tessary::test;

namespace {

const COLORREF kWhite = Rgb(255, 255, 255);
// Display mode bit that the shrink test turns on to get averaged output instead of the nearest
// pixel.
constexpr L_UINT kScaleToGrey = 0x400;

QImage Canvas(int w, int h)
{
    QImage canvas(w, h, QImage::Format_RGB32);
    canvas.fill(qRgb(0, 255, 0));
    return canvas;
}

// Restores the layer's display mode at the end of a test.
struct DisplayModeScope {
    // L_SetDisplayMode(mask, mode) returns the previous mode and changes only the bits in mask;
    // the all-ones mask replaces the whole mode, and the destructor puts the saved value back the
    // same way.
    explicit DisplayModeScope(L_UINT mode) : old(L_SetDisplayMode(0xFFFFFFFFu, mode)) {}
    ~DisplayModeScope() { L_SetDisplayMode(0xFFFFFFFFu, old); }
    L_UINT old;
};

} // namespace

// The 3 x 2 source is stretched to 6 x 4 at canvas (1, 1), two canvas pixels per source pixel.
// Source column 2 of row 1 covers canvas x 5..6, y 3..4, and the right and bottom edges are
// exclusive, so (7, 5) stays green.
TEST(OpsPaint, StretchCoversTheWholeBitmapWithItsLastRowAndColumn)
{
    DisplayModeScope mode(0);
    // 3 x 2: red corner top left, blue corner bottom right, white elsewhere.
    Owned b(MakeIndexed(3, 2, 8, {kWhite, Rgb(255, 0, 0), Rgb(0, 0, 255)}, [](int y, int x) {
        return x == 0 && y == 0 ? 1 : x == 2 && y == 1 ? 2 : 0;
    }));
    QImage canvas = Canvas(8, 6);
    QPainter p(&canvas);
    const RECT src{0, 0, 3, 2}, dst{1, 1, 7, 5};
    ASSERT_EQ(L_PaintDC(&p, b.get(), &src, nullptr, &dst, nullptr, SRCCOPY), SUCCESS);
    p.end();
    EXPECT_EQ(canvas.pixel(0, 0), qRgb(0, 255, 0)); // outside the destination
    EXPECT_EQ(canvas.pixel(1, 1), qRgb(255, 0, 0));
    EXPECT_EQ(canvas.pixel(2, 2), qRgb(255, 0, 0));
    // x 3 maps to source column (3 - 1) / 2 = 1 of row 0, which is white.
    EXPECT_EQ(canvas.pixel(3, 1), qRgb(255, 255, 255));
    EXPECT_EQ(canvas.pixel(5, 3), qRgb(0, 0, 255)); // the last column and row are painted
    EXPECT_EQ(canvas.pixel(6, 4), qRgb(0, 0, 255));
    EXPECT_EQ(canvas.pixel(7, 5), qRgb(0, 255, 0));
}

TEST(OpsPaint, ShrinkingAveragesWhenScaleToGreyIsOnElseTakesTheNearest)
{
    // A 1-bit checkerboard; index 0 is white and index 1 black. It is reused by the second and
    // third blocks.
    Owned b(MakeIndexed(4, 4, 1, {kWhite, 0}, [](int y, int x) { return (x + y) % 2; }));
    const RECT src{0, 0, 4, 4}, dst{0, 0, 2, 2};
    {
        // Grey 8 bits, colour 8 bits and 24 bits average the same way.
        DisplayModeScope mode(kScaleToGrey);
        Owned grey(MakeIndexed(4, 4, 8, {kWhite, 0}, [](int y, int x) { return (x + y) % 2; }));
        Owned colour(
            MakeIndexed(4, 4, 8, {kWhite, Rgb(255, 0, 0)}, [](int y, int x) { return (x + y) % 2; }));
        Owned direct(
            MakeDirect(4, 4, 24, [](int y, int x) { return (x + y) % 2 ? Rgb(0, 0, 255) : kWhite; }));
        QImage canvas = Canvas(6, 2);
        QPainter p(&canvas);
        // The three bitmaps are painted side by side on one canvas, each shrunk from 4 x 4 to 2 x
        // 2.
        const RECT d1{0, 0, 2, 2}, d2{2, 0, 4, 2}, d3{4, 0, 6, 2};
        ASSERT_EQ(L_PaintDC(&p, grey.get(), &src, nullptr, &d1, nullptr, SRCCOPY), SUCCESS);
        ASSERT_EQ(L_PaintDC(&p, colour.get(), &src, nullptr, &d2, nullptr, SRCCOPY), SUCCESS);
        ASSERT_EQ(L_PaintDC(&p, direct.get(), &src, nullptr, &d3, nullptr, SRCCOPY), SUCCESS);
        p.end();
        // Each canvas pixel covers a 2 x 2 block holding two of each colour: (255 + 0) / 2 =
        // 127.5, rounded to 128. With red the green and blue channels average the same way, giving
        // (255, 128, 128).
        EXPECT_EQ(canvas.pixel(1, 1), qRgb(128, 128, 128));
        EXPECT_EQ(canvas.pixel(3, 1), qRgb(255, 128, 128));
        EXPECT_EQ(canvas.pixel(5, 1), qRgb(128, 128, 255));
    }
    {
        DisplayModeScope mode(kScaleToGrey);
        QImage canvas = Canvas(2, 2);
        QPainter p(&canvas);
        ASSERT_EQ(L_PaintDC(&p, b.get(), &src, nullptr, &dst, nullptr, SRCCOPY), SUCCESS);
        p.end();
        // The 1-bit bitmap averages to the same grey as the 8-bit one.
        EXPECT_EQ(canvas.pixel(1, 1), qRgb(128, 128, 128));
    }
    {
        DisplayModeScope mode(0);
        QImage canvas = Canvas(2, 2);
        QPainter p(&canvas);
        ASSERT_EQ(L_PaintDC(&p, b.get(), &src, nullptr, &dst, nullptr, SRCCOPY), SUCCESS);
        p.end();
        const QRgb c = canvas.pixel(1, 1);
        // Without averaging, the canvas pixel takes one of the covered source pixels, and the test
        // accepts either colour.
        EXPECT_TRUE(c == qRgb(0, 0, 0) || c == qRgb(255, 255, 255));
    }
}

TEST(OpsPaint, ClipsLimitThePaintedArea)
{
    DisplayModeScope mode(0);
    Owned b(MakeDirect(10, 10, 24, [](int, int) { return Rgb(255, 0, 0); }));
    // The 10 x 10 bitmap is doubled to 20 x 20. dstClip is in canvas pixels, while srcClip is in
    // bitmap pixels: source 5..9 maps to canvas 10..19.
    const RECT src{0, 0, 10, 10}, dst{0, 0, 20, 20}, dstClip{0, 0, 5, 5}, srcClip{5, 5, 10, 10};
    QImage canvas = Canvas(20, 20);
    QPainter p(&canvas);
    ASSERT_EQ(L_PaintDC(&p, b.get(), &src, nullptr, &dst, &dstClip, SRCCOPY), SUCCESS);
    ASSERT_EQ(L_PaintDC(&p, b.get(), &src, &srcClip, &dst, nullptr, SRCCOPY), SUCCESS);
    p.end();
    // The first call paints only canvas 0..4 and the second only 10..19, so the 5..9 square stays
    // green.
    EXPECT_EQ(canvas.pixel(4, 4), qRgb(255, 0, 0));
    EXPECT_EQ(canvas.pixel(5, 5), qRgb(0, 255, 0));
    EXPECT_EQ(canvas.pixel(9, 9), qRgb(0, 255, 0));
    EXPECT_EQ(canvas.pixel(10, 10), qRgb(255, 0, 0));
    EXPECT_EQ(canvas.pixel(19, 19), qRgb(255, 0, 0));
}

TEST(OpsPaint, HugeZoomBuildsOnlyTheVisiblePart)
{
    DisplayModeScope mode(0);
    // 4 x 4 at 100000 %: the destination is 4000 pixels wide, the canvas 30.
    Owned b(MakeIndexed(4, 4, 8, {kWhite, 0}, [](int y, int x) { return x == 0 && y == 0; }));
    // Each source pixel spans 1000 canvas pixels, so source column 0 covers x -985..14 and column
    // 1 starts at -985 + 1000 = 15.
    const RECT src{0, 0, 4, 4}, dst{-985, -985, 3015, 3015};
    QImage canvas = Canvas(30, 30);
    QPainter p(&canvas);
    ASSERT_EQ(L_PaintDC(&p, b.get(), &src, nullptr, &dst, nullptr, SRCCOPY), SUCCESS);
    p.end();
    EXPECT_EQ(canvas.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(canvas.pixel(14, 14), qRgb(0, 0, 0));
    EXPECT_EQ(canvas.pixel(15, 15), qRgb(255, 255, 255));
}

TEST(OpsPaint, SourcePastTheBitmapPaintsOnlyTheBitmap)
{
    DisplayModeScope mode(0);
    // A view scrolled past the sheet's top left: source (-2, -2) .. (4, 4) of a 4 x 4 bitmap.
    Owned b(MakeIndexed(4, 4, 8, {Rgb(255, 0, 0)}, [](int, int) { return 0; }));
    // Six source pixels go to twelve canvas pixels, two each; bitmap column 0 sits at source -2 +
    // 2, so it starts at canvas 4 and columns 0..3 stay green.
    const RECT src{-2, -2, 4, 4}, dst{0, 0, 12, 12};
    QImage canvas = Canvas(12, 12);
    QPainter p(&canvas);
    ASSERT_EQ(L_PaintDC(&p, b.get(), &src, nullptr, &dst, nullptr, SRCCOPY), SUCCESS);
    p.end();
    EXPECT_EQ(canvas.pixel(3, 3), qRgb(0, 255, 0));
    EXPECT_EQ(canvas.pixel(4, 4), qRgb(255, 0, 0));
    EXPECT_EQ(canvas.pixel(11, 11), qRgb(255, 0, 0));
    // Column 3 is left of the bitmap, so it stays green even on the bottom row.
    EXPECT_EQ(canvas.pixel(3, 11), qRgb(0, 255, 0));
}

TEST(OpsPaint, ScaledPainterStillPaintsTheRightPlace)
{
    DisplayModeScope mode(0);
    Owned b(MakeIndexed(4, 4, 8, {kWhite, 0}, [](int y, int x) { return x == 3 && y == 3; }));
    // After the painter's scale 40000 logical pixels become 20 device pixels, so each source pixel
    // spans 5 device pixels.
    const RECT src{0, 0, 4, 4}, dst{0, 0, 40000, 40000}; // a huge zoom, scaled down by the painter
    QImage canvas = Canvas(20, 20);
    QPainter p(&canvas);
    p.translate(2, 0);
    p.scale(0.0005, 0.0005);
    ASSERT_EQ(L_PaintDC(&p, b.get(), &src, nullptr, &dst, nullptr, SRCCOPY), SUCCESS);
    p.end();
    // The painter's translation shifts everything right by 2, so device columns 0 and 1 are not
    // covered.
    EXPECT_EQ(canvas.pixel(0, 2), qRgb(0, 255, 0)); // moved right by two pixels
    EXPECT_EQ(canvas.pixel(2, 2), qRgb(255, 255, 255));
    // Source pixel (3, 3) spans logical 30000..40000, which is device 15..20 plus the shift of 2
    // horizontally; the canvas cuts it at 19.
    EXPECT_EQ(canvas.pixel(19, 19), qRgb(0, 0, 0));
    // The black source pixel covers device pixels 17 .. 21 by 15 .. 19.
    EXPECT_EQ(canvas.pixel(17, 15), qRgb(0, 0, 0));
    EXPECT_EQ(canvas.pixel(16, 15), qRgb(255, 255, 255));
    EXPECT_EQ(canvas.pixel(17, 14), qRgb(255, 255, 255));
}

TEST(OpsPaint, RefusesWhatCannotBePainted)
{
    Owned b(MakeIndexed(4, 4, 8, {kWhite}, [](int, int) { return 0; }));
    QImage canvas = Canvas(4, 4);
    QPainter p(&canvas);
    const RECT src{0, 0, 4, 4}, dst{0, 0, 4, 4};
    BITMAPHANDLE none{};
    EXPECT_EQ(L_PaintDC(&p, &none, &src, nullptr, &dst, nullptr, SRCCOPY), ERROR_NO_BITMAP);
    // A null painter is refused with a parameter error, not a missing bitmap.
    EXPECT_EQ(L_PaintDC(nullptr, b.get(), &src, nullptr, &dst, nullptr, SRCCOPY), ERROR_INV_PARAMETER);
    const RECT empty{2, 2, 2, 2};
    // A destination with zero width and height is accepted and paints nothing.
    EXPECT_EQ(L_PaintDC(&p, b.get(), &src, nullptr, &empty, nullptr, SRCCOPY), SUCCESS);
    EXPECT_EQ(L_CreatePaintPalette(&p, b.get()), 0u);
}

TEST(OpsPaint, DisplayModeKeepsTheBitsOutsideTheMask)
{
    // Sets the mode to 0x0F0, saving the earlier value to restore at the end.
    const L_UINT old = L_SetDisplayMode(0xFFFFFFFFu, 0x0F0);
    // Only the low four bits change, to 0xF, so the mode becomes 0x0FF while the call returns the
    // old 0x0F0.
    EXPECT_EQ(L_SetDisplayMode(0x00F, 0xFFF), 0x0F0u);
    EXPECT_EQ(L_SetDisplayMode(0xFFFFFFFFu, old), 0x0FFu);
}

TEST(OpsPixels, GetAndPutByRowThenColumn)
{
    Owned b(MakeIndexed(5, 3, 8, {kWhite, 0, Rgb(0, 0, 255)}, [](int, int) { return 0; }));
    // Writing needs L_AccessBitmap first; reading works without it.
    EXPECT_EQ(L_PutPixelColor(b.get(), 1, 4, 0), ERROR_NOT_ACCESSED);
    ASSERT_EQ(L_AccessBitmap(b.get()), SUCCESS);
    ASSERT_EQ(L_PutPixelColor(b.get(), 1, 4, Rgb(0, 0, 255)), SUCCESS);
    // An exact palette match is stored as its index: blue is entry 2.
    EXPECT_EQ(L_BitmapRow(b.get(), 1)[4], 2); // the palette entry of that colour
    ASSERT_EQ(L_PutPixelColor(b.get(), 2, 0, Rgb(10, 10, 10)), SUCCESS);
    // Rgb(10, 10, 10) is nearer black (entry 1) than white or blue.
    EXPECT_EQ(L_BitmapRow(b.get(), 2)[0], 1); // no exact entry: the nearest
    EXPECT_EQ(L_GetPixelColor(b.get(), 1, 4), Rgb(0, 0, 255));
    // Row 3 is past the last of the three rows; an out-of-range read returns 0, the same value as
    // black.
    EXPECT_EQ(L_PutPixelColor(b.get(), 3, 0, 0), ERROR_INV_PARAMETER);
    EXPECT_EQ(L_GetPixelColor(b.get(), -1, 0), 0u);
    ASSERT_EQ(L_ReleaseBitmap(b.get()), SUCCESS);

    Owned d(MakeDirect(2, 2, 32, [](int, int) { return 0u; }));
    L_AccessBitmap(d.get());
    ASSERT_EQ(L_PutPixelColor(d.get(), 1, 0, Rgb(1, 2, 3)), SUCCESS);
    EXPECT_EQ(L_GetPixelColor(d.get(), 1, 0), Rgb(1, 2, 3));
    EXPECT_EQ(L_BitmapRow(d.get(), 1)[0], 3); // stored blue, green, red
    L_ReleaseBitmap(d.get());

    Owned one(MakeIndexed(9, 1, 1, {kWhite, 0}, [](int, int) { return 0; }));
    L_AccessBitmap(one.get());
    // Column 8 is the first bit of the second byte in a 9-pixel 1-bit row; its neighbour in the
    // first byte must stay white.
    ASSERT_EQ(L_PutPixelColor(one.get(), 0, 8, 0), SUCCESS);
    EXPECT_EQ(L_GetPixelColor(one.get(), 0, 8), 0u);
    EXPECT_EQ(L_GetPixelColor(one.get(), 0, 7), kWhite);
    L_ReleaseBitmap(one.get());
}

TEST(OpsClipboard, ImageFromTheClipboardAndFromOtherRoads)
{
    // The system clipboard is shared, so it is cleared before and after use.
    QGuiApplication::clipboard()->clear();
    EXPECT_EQ(L_ClipboardReady(), 0);
    Owned none;
    EXPECT_EQ(L_CopyFromClipboard(nullptr, none.get(), sizeof(BITMAPHANDLE)), ERROR_CLIPBOARD_EMPTY);

    QImage colour(3, 2, QImage::Format_RGB32);
    colour.fill(qRgb(10, 20, 30));
    // setPixel takes (x, y), so this is row 1, column 2 in the bitmap's terms.
    colour.setPixel(2, 1, qRgb(200, 0, 0));
    QGuiApplication::clipboard()->setImage(colour);
    ASSERT_NE(L_ClipboardReady(), 0);
    Owned b;
    ASSERT_EQ(L_CopyFromClipboard(nullptr, b.get(), sizeof(BITMAPHANDLE)), SUCCESS);
    // A 32-bit RGB image arrives as a 24-bit bitmap.
    EXPECT_EQ(b->BitsPerPixel, 24);
    EXPECT_EQ(L_GetPixelColor(b.get(), 1, 2), Rgb(200, 0, 0));
    EXPECT_EQ(L_GetPixelColor(b.get(), 0, 0), Rgb(10, 20, 30));
    QGuiApplication::clipboard()->clear();

    QImage grey(4, 1, QImage::Format_Grayscale8);
    grey.fill(77);
    grey.setDotsPerMeterX(7874); // 200 dpi
    Owned g;
    ASSERT_EQ(L_ConvertFromImage(grey, g.get(), sizeof(BITMAPHANDLE)), SUCCESS);
    EXPECT_EQ(g->BitsPerPixel, 8);
    // 7874 dots per metre is 7874 × 0.0254 ≈ 199.99 dots per inch, stored as 200.
    EXPECT_EQ(g->XResolution, 200);
    EXPECT_EQ(L_GetPixelColor(g.get(), 0, 3), Rgb(77, 77, 77));
    Owned n;
    // An empty QImage is refused as having no bitmap.
    EXPECT_EQ(L_ConvertFromImage(QImage(), n.get(), sizeof(BITMAPHANDLE)), ERROR_NO_BITMAP);
}

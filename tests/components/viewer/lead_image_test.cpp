#include "components/viewer/lead_image.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

using namespace tessary;

namespace {

// A 24-bit drawing of w x h: white with a red pixel at (1, 1) and a blue one at the last
// row and column.
void MakeColourDrawing(TKVQLEADImage &img, int w, int h)
{
    BITMAPHANDLE &b = img.BitmapHdl();
    ASSERT_EQ(L_CreateBitmap(&b, sizeof(b), w, h, 24), SUCCESS);
    for (int y = 0; y < h; ++y)
        std::memset(L_BitmapRow(&b, y), 255, static_cast<std::size_t>(w) * 3);
    L_AccessBitmap(&b);
    L_PutPixelColor(&b, 1, 1, RGBColor(255, 0, 0));
    L_PutPixelColor(&b, h - 1, w - 1, RGBColor(0, 0, 255));
    L_ReleaseBitmap(&b);
}

} // namespace

TEST(LeadImage, NewImageHasNoBitmap)
{
    TKVQLEADImage img;
    EXPECT_FALSE(img.HasBitmap());
    EXPECT_EQ(img.BitmapWidth(), 0);
    EXPECT_EQ(img.BitmapHeight(), 0);
    EXPECT_EQ(img.BitmapBits(), 0);
    EXPECT_EQ(img.ColorCount(), 0);
    EXPECT_EQ(img.DisplayMode(), 5192);
    EXPECT_TRUE(img.Dithering);
    EXPECT_TRUE(img.AntiAliasing);
    EXPECT_TRUE(img.UseGDIPlus());
}

TEST(LeadImage, BitmapGetterWithoutBitmapGivesNoBitmap)
{
    TKVQLEADImage img;
    EXPECT_TRUE(img.Bitmap().isNull());
    EXPECT_EQ(img.LastError(), 2);
    EXPECT_EQ(img.ErrorMsg(), "No Bitmap");
}

TEST(LeadImage, PaintDCWithoutBitmapPaintsNothingAndFails)
{
    TKVQLEADImage img;
    QImage canvas(20, 20, QImage::Format_RGB32);
    canvas.fill(Qt::green);
    QPainter p(&canvas);
    EXPECT_FALSE(img.PaintDC(&p, RECT{0, 0, 10, 10}, RECT{0, 0, 20, 20}, RECT{0, 0, 20, 20}));
    p.end();
    EXPECT_EQ(canvas.pixel(5, 5), QColor(Qt::green).rgb());
}

TEST(LeadImage, ChangeTo8BitReducesAndReportsSuccess)
{
    TKVQLEADImage img;
    MakeColourDrawing(img, 9, 7);
    ASSERT_TRUE(img.ChangeTo8Bit());
    EXPECT_EQ(img.BitmapBits(), 8);
    EXPECT_EQ(img.LastError(), -1);
    EXPECT_EQ(img.ErrorMsg(), "Success");
    EXPECT_EQ(img.ColorCount(), 3);
    EXPECT_EQ(L_GetPixelColor(&img.BitmapHdl(), 1, 1), RGBColor(255, 0, 0));
    EXPECT_EQ(L_GetPixelColor(&img.BitmapHdl(), 6, 8), RGBColor(0, 0, 255));
    // An 8-bit image is left alone.
    ASSERT_TRUE(img.ChangeTo8Bit());
    EXPECT_EQ(img.ColorCount(), 3);
}

TEST(LeadImage, BackupIsMadeOnceAndRestoredRepeatedly)
{
    TKVQLEADImage img;
    EXPECT_FALSE(img.CreateBackupBitmap());
    MakeColourDrawing(img, 5, 4);
    ASSERT_TRUE(img.CreateBackupBitmap());
    ASSERT_TRUE(img.RotateBitmap(9000, RGBColor(255, 255, 255)));
    EXPECT_TRUE(img.CreateBackupBitmap()); // keeps the first backup
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(img.RestoreFromBackupBitmap());
        EXPECT_EQ(img.BitmapWidth(), 5);
        EXPECT_EQ(img.BitmapHeight(), 4);
        EXPECT_EQ(L_GetPixelColor(&img.BitmapHdl(), 1, 1), RGBColor(255, 0, 0));
        ASSERT_TRUE(img.RotateBitmap(18000, 0));
    }
    img.ReleaseBackupBitmap();
    EXPECT_FALSE(img.RestoreFromBackupBitmap());
    EXPECT_TRUE(img.HasBitmap());
}

namespace tessary {
struct TKVQLEADImageTestAccess {
    static BITMAPHANDLE &Backup(TKVQLEADImage &img) { return img.fhBackupBitmap; }
};
} // namespace tessary

TEST(LeadImage, RestoreKeepsTheDrawingWhenTheCopyFails)
{
    TKVQLEADImage img;
    MakeColourDrawing(img, 5, 4);
    ASSERT_TRUE(img.CreateBackupBitmap());
    ASSERT_TRUE(img.RotateBitmap(9000, 0));
    // A backup whose copy is refused (its record claims an impossible width).
    BITMAPHANDLE &backup = TKVQLEADImageTestAccess::Backup(img);
    const int width = backup.Width;
    backup.Width = -1;
    EXPECT_FALSE(img.RestoreFromBackupBitmap());
    backup.Width = width;
    ASSERT_TRUE(img.HasBitmap());
    EXPECT_EQ(img.BitmapWidth(), 4); // still the rotated drawing
    EXPECT_EQ(img.BitmapHeight(), 5);
    EXPECT_EQ(L_GetPixelColor(&img.BitmapHdl(), 1, 2), RGBColor(255, 0, 0));
}

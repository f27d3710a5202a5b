/*
 * Checks that TKVQLEADImage reads image files from disk into an 8-bit bitmap, whatever depth and
 * format they were stored in, and keeps their colours, resolution and page information. Each test
 * writes its inputs into the fixture's temporary directory, either as Qt images made by Drawing,
 * through the L_ layer directly, or through the multi-page TIFF fixture. It then loads them with
 * LoadFile, or with GetFileInfo followed by Load. The Info values describe the file as stored and
 * the Bitmap values describe the bitmap held after loading, so the tests check both.
 * ExpectSamePixels compares the loaded bitmap pixel by pixel with the Qt image that was saved.
 */
#include "components/viewer/lead_image.h"
#include "tests/support/file_fixtures.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using namespace tessary;

namespace {

class LeadImageLoad : public ::testing::Test
{
protected:
    // gtest builds a new fixture for each test, so every test writes into a fresh directory that
    // QTemporaryDir deletes along with it.
    QTemporaryDir dir;
    QString Path(const QString &name) const { return dir.filePath(name); }
};

// A drawing: white paper, a black frame, a red mark and a blue mark.
QImage Drawing(QImage::Format format, int w, int h)
{
    // Drawn in RGB32 first so that every format starts from the same picture; the marks need w of
    // at least 4 and h of at least 3.
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(qRgb(255, 255, 255));
    for (int x = 0; x < w; ++x) {
        image.setPixel(x, 0, qRgb(0, 0, 0));
        image.setPixel(x, h - 1, qRgb(0, 0, 0));
    }
    image.setPixel(3, 2, qRgb(255, 0, 0));
    image.setPixel(w - 2, h - 2, qRgb(0, 0, 255));
    // The converted image is what the tests save and compare against, so whatever a format does to
    // colours it cannot hold is already part of the expected result.
    return image.convertToFormat(format);
}

// The size asserts come first so the pixel loop never reads outside the loaded bitmap; a failed
// ASSERT here ends only this helper, not the calling test.
void ExpectSamePixels(TKVQLEADImage &img, const QImage &expected)
{
    ASSERT_EQ(img.BitmapWidth(), expected.width());
    ASSERT_EQ(img.BitmapHeight(), expected.height());
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x) {
            const QRgb e = expected.pixel(x, y);
            // L_GetPixelColor takes the row before the column, hence y then x; the streamed
            // coordinates name the first pixel that differs.
            ASSERT_EQ(L_GetPixelColor(&img.BitmapHdl(), y, x), RGBColor(qRed(e), qGreen(e), qBlue(e)))
                << x << "," << y;
        }
}

} // namespace

TEST_F(LeadImageLoad, EveryPageBecomesEightBitsWithItsColours)
{
    const struct {
        const char *file;
        QImage::Format format;
        bool grey;
        // The depth stored in the file, which InfoBits must report even though the bitmap held is
        // 8 bits.
        int bitsInFile;
    } cases[] = {
        {"grey.png", QImage::Format_Grayscale8, true, 8},
        {"colour.png", QImage::Format_RGB888, false, 24},
        {"mono.bmp", QImage::Format_Mono, true, 1},
        {"palette.png", QImage::Format_Indexed8, false, 8}, // reduced again, colours kept
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const QImage picture = Drawing(c.format, 17, 11);
        ASSERT_TRUE(picture.save(Path(c.file)));
        TKVQLEADImage img;
        ASSERT_TRUE(img.LoadFile(Path(c.file), 1)) << img.ErrorMsg().toStdString();
        EXPECT_EQ(img.LastError(), -1);
        EXPECT_EQ(img.BitmapBits(), 8);
        // The grey and bilevel files give a grey bitmap; the colour and palette files do not.
        EXPECT_EQ(img.IsGrayScaleBitmap() != 0, c.grey);
        EXPECT_EQ(img.InfoBits(), c.bitsInFile);
        EXPECT_EQ(img.InfoWidth(), 17);
        EXPECT_EQ(img.InfoTotalPages(), 1);
        ExpectSamePixels(img, picture);
    }
}

TEST_F(LeadImageLoad, TiffWithResolutionAndAWrongExtension)
{
    // Written through the layer at 24 bits: loaded back, reduced to 8 bits, colours kept.
    BITMAPHANDLE b{};
    ASSERT_EQ(L_CreateBitmap(&b, sizeof(b), 9, 6, 24), SUCCESS);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 9; ++x) {
            // Each pixel is stored blue, green, red, so the pixel at x = 2, y = 3 holds the bytes
            // 40, 200, 90 and reads back as RGBColor(90, 200, 40).
            std::uint8_t *p = L_BitmapRow(&b, y) + 3 * x;
            p[0] = static_cast<std::uint8_t>(x * 20);
            p[1] = 200;
            p[2] = static_cast<std::uint8_t>(y * 30);
        }
    // The resolution written into the TIFF, which must survive loading under either name.
    b.XResolution = 200;
    b.YResolution = 300;
    const QString tif = Path("sheet.tif");
    ASSERT_EQ(L_SaveFile(reinterpret_cast<const char16_t *>(tif.utf16()), &b, FILE_TIF, 24, 0, 0, nullptr),
              SUCCESS);
    ASSERT_TRUE(QFile::copy(tif, Path("sheet.png"))); // contents decide, not the name
    for (const QString &name : {tif, Path("sheet.png")}) {
        TKVQLEADImage img;
        ASSERT_TRUE(img.LoadFile(name, 1)) << img.ErrorMsg().toStdString();
        EXPECT_EQ(img.BitmapBits(), 8);
        EXPECT_EQ(img.BitmapXRes(), 200);
        EXPECT_EQ(img.BitmapYRes(), 300);
        // Nine blue values (0 to 160) times six red values (0 to 150), with green fixed, give 54
        // distinct colours. That is few enough for an 8-bit palette to keep every one, which is
        // why the exact pixel check below holds.
        EXPECT_EQ(img.ColorCount(), 54);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 9; ++x)
                ASSERT_EQ(L_GetPixelColor(&img.BitmapHdl(), y, x), RGBColor(y * 30, 200, x * 20));
    }
    // The layer's bitmap was created by this test, so the test frees it.
    L_FreeBitmap(&b);
}

TEST_F(LeadImageLoad, FailedLoadLeavesNoBitmap)
{
    ASSERT_TRUE(Drawing(QImage::Format_RGB888, 20, 20).save(Path("good.png")));
    QFile good(Path("good.png"));
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    QFile truncated(Path("truncated.png"));
    ASSERT_TRUE(truncated.open(QIODevice::WriteOnly));
    // Half the bytes of a valid PNG: the signature and header survive, but the image data ends
    // early.
    truncated.write(good.read(good.size() / 2));
    truncated.close();

    for (const QString &name : {Path("missing.png"), Path("truncated.png")}) {
        SCOPED_TRACE(name.toStdString());
        TKVQLEADImage img;
        // A good load comes first, so the check is that a failed load throws away the bitmap
        // already held, not merely that an empty image stays empty.
        ASSERT_TRUE(img.LoadFile(Path("good.png"), 1));
        ASSERT_TRUE(img.HasBitmap());
        EXPECT_FALSE(img.LoadFile(name, 1));
        EXPECT_FALSE(img.HasBitmap());
        EXPECT_EQ(img.BitmapWidth(), 0);
        EXPECT_EQ(img.BitmapBits(), 0);
        // A failure code, above both the -1 of success and the 2 reported when there is no bitmap.
        EXPECT_GT(img.LastError(), 1);
        EXPECT_NE(img.ErrorMsg(), "Success");
    }
    TKVQLEADImage img;
    // GetFileInfo works on a fresh image with no bitmap and fills the Info values from the file's
    // description.
    EXPECT_TRUE(img.GetFileInfo(Path("good.png"), 1));
    EXPECT_EQ(img.InfoWidth(), 20);
    EXPECT_EQ(img.InfoFormat(), FILE_PNG);
    EXPECT_FALSE(img.GetFileInfo(Path("missing.png"), 1));
}

TEST_F(LeadImageLoad, LoadAtGivenDepthStillEndsAtEightBits)
{
    const QImage picture = Drawing(QImage::Format_RGB888, 8, 8);
    ASSERT_TRUE(picture.save(Path("c.png")));
    TKVQLEADImage img;
    // Asks for 24 bits, page 1 of 1; the result is still reduced to 8 bits, and LoadOptions
    // records the page asked for.
    ASSERT_TRUE(img.Load(Path("c.png"), 24, 1, 1));
    EXPECT_EQ(img.BitmapBits(), 8);
    EXPECT_EQ(img.LoadOptions().PageNumber, 1);
    ExpectSamePixels(img, picture);
}

// A multi-page file whose first page is bilevel and whose later pages are grey and colour:
// each page is read at its own depth whichever was read before it, through both roads the
// callers take (LoadFile; GetFileInfo of the page, then Load at the depth it gives).
TEST_F(LeadImageLoad, EveryPageOfAMixedTiffLoadsAtItsOwnDepthInAnyOrder)
{
    const QString path = Path("mixed.tif");
    fixtures::WriteMixedTiff(path);
    // Pages are visited out of order and repeated, so each read follows either a page of another
    // depth or the same page again.
    const std::vector<int> order = {2, 1, 3, 3, 2};
    for (const bool loadFile : {true, false}) {
        // One image per road, reused for every page in the order, so any state one load leaves
        // behind would show up in the next.
        TKVQLEADImage img;
        for (const int page : order) {
            SCOPED_TRACE(testing::Message()
                         << (loadFile ? "LoadFile" : "GetFileInfo, Load") << " page " << page);
            const fixtures::MixedTiffPage &made =
                fixtures::MixedTiffPages()[static_cast<std::size_t>(page - 1)];
            if (loadFile) {
                ASSERT_TRUE(img.LoadFile(path, page)) << img.ErrorMsg().toStdString();
            } else {
                ASSERT_TRUE(img.GetFileInfo(path, page)) << img.ErrorMsg().toStdString();
                EXPECT_EQ(img.InfoBits(), made.bits);
                // This road needs GetFileInfo first: the depth and page count passed to Load are
                // the ones it has just read.
                ASSERT_TRUE(img.Load(path, img.InfoBits(), page, img.InfoTotalPages()))
                    << img.ErrorMsg().toStdString();
            }
            EXPECT_EQ(img.InfoBits(), made.bits);
            EXPECT_EQ(img.InfoTotalPages(), 3);
            EXPECT_EQ(img.BitmapBits(), 8);
            ASSERT_EQ(img.BitmapWidth(), made.width);
            ASSERT_EQ(img.BitmapHeight(), made.height);
            // The fixture counts the pixels that differ from what it wrote on that page; there
            // must be none.
            EXPECT_EQ(fixtures::MixedTiffWrongPixels(img.BitmapHdl(), page), 0);
        }
    }
}

// Pages whose headers announce more than the layer makes are refused before anything is
// allocated for them, in every codec; sizes that do not fit the file information are refused.
#include "tests/support/file_fixtures.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <tiffio.h>

#include <cmath>

using namespace tessary;
using namespace fixtures;

namespace {

TEST(OversizedPages, RefusedBeforeTheirPageIsAllocated)
{
    QTemporaryDir dir;
    const QString jpeg = dir.filePath("jpeg-65000.jpg"), tiff = dir.filePath("tiff-40000.tif"),
                  cals = dir.filePath("cals-65535.cal");
    QImage grey(8, 8, QImage::Format_Grayscale8);
    grey.fill(200);
    WriteBytes(jpeg, JpegAnnouncing(Encoded(grey, "jpeg"), 65000, 65000));
    WriteBytes(tiff, TiffAnnouncing(40000, 40000, COMPRESSION_NONE, QByteArray(1, '\0')));
    QByteArray calsHeader = QByteArray("rtype: 1").leftJustified(128, ' ') +
                            QByteArray("rpelcnt: 065535,065535").leftJustified(128, ' ') +
                            QByteArray("rdensty: 0300").leftJustified(128, ' ');
    WriteBytes(cals, calsHeader.leftJustified(2048, ' ') + QByteArray(16, '\0'));
    const QString data = QStringLiteral(TESSARY_TEST_DATA "/");
    const struct {
        QString path;
        L_INT infoRc;
    } cases[] = {
        // 35 bytes that hold one pixel of a 4.3-gigapixel screen.
        {data + "gif_screen_65535x65535_one_pixel.gif", SUCCESS},
        {data + "png_header_40000x40000.png", SUCCESS},
        // Bytes per line times height overflows 64 bits.
        {data + "bmp_header_2147483647_square.bmp", ERROR_IMAGE_TOO_LARGE},
        // The page size in pixels does not fit an int.
        {data + "eps_bounding_box_99999999999.eps", ERROR_IMAGE_TOO_LARGE},
        {jpeg, SUCCESS},
        {tiff, SUCCESS},
        {cals, SUCCESS},
    };
    for (const auto &c : cases) {
        const long before = PeakResidentKiB();
        FILEINFO info{};
        EXPECT_EQ(Info(c.path, &info), c.infoRc) << c.path.toStdString();
        if (c.infoRc == SUCCESS) {
            EXPECT_GT(static_cast<std::int64_t>(info.Width) * info.Height, kMaxPagePixels)
                << c.path.toStdString();
        }
        BITMAPHANDLE b{};
        EXPECT_EQ(Load(c.path, 0, &b), ERROR_IMAGE_TOO_LARGE) << c.path.toStdString();
        EXPECT_FALSE(BitmapAllocated(b));
        // Making even the smallest of these pages would have touched gigabytes.
        EXPECT_LT(PeakResidentKiB() - before, 64 * 1024) << c.path.toStdString();
    }
}

TEST(OversizedPages, LayerMakesNoBitmapBeyondItsCap)
{
    BITMAPHANDLE b{};
    const auto side = static_cast<L_INT>(std::sqrt(static_cast<double>(kMaxPagePixels))) + 1;
    EXPECT_EQ(L_CreateBitmap(&b, sizeof b, side, side, 1), ERROR_IMAGE_TOO_LARGE);
    EXPECT_EQ(L_CreateBitmap(&b, sizeof b, 65535, 65535, 8), ERROR_IMAGE_TOO_LARGE);
    EXPECT_FALSE(BitmapAllocated(b));
}

} // namespace

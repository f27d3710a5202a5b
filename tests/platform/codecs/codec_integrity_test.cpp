// What a header announces is checked against what the file can hold before a codec
// allocates for it; pages too large for the layer are named so; a progressive JPEG that
// stops between its scans is not a page; resolutions survive a save and a load.
#include "tests/support/file_fixtures.h"
#include "platform/imaging/imaging_codec.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <tiffio.h>

#include <ostream>

using namespace tessary;
using namespace fixtures;

namespace {

QImage Noise(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned n = static_cast<unsigned>(x * 7919 + y * 104729) * 2654435761u;
            image.setPixel(x, y, qRgb(static_cast<int>(n >> 24), static_cast<int>(n >> 16) & 255, x & 255));
        }
    return image;
}

// A small real JPEG whose frame header says width x height.
QByteArray SmallJpegAnnouncing(bool progressive, int width, int height)
{
    return JpegAnnouncing(progressive ? Encoded(Noise(16, 16), "jpeg", true)
                                      : Encoded(QImage(8, 8, QImage::Format_Grayscale8), "jpeg"),
                          width, height);
}

// 1,482 bytes of a 16-bit BMP under colour masks whose header says 1048640 x 32.
QByteArray Bmp16Announcing()
{
    QByteArray bmp("BM");
    for (const quint32 v : {1482u, 0u, 66u, 40u, 1048640u, 32u})
        PutLe32(bmp, v);
    PutLe16(bmp, 1);
    PutLe16(bmp, 16);
    for (const quint32 v : {3u, 0u, 2835u, 2835u, 0u, 0u, 0xF800u, 0x07E0u, 0x001Fu})
        PutLe32(bmp, v);
    return bmp + QByteArray(1482 - bmp.size(), '\x55');
}

// An empty zlib stream.
const QByteArray kNoPixels("\x78\x9C\x03\x00\x00\x00\x00\x01", 8);

// A PNG of width x height whose pixel data is one empty zlib stream.
QByteArray PngAnnouncing(quint32 width, quint32 height)
{
    QByteArray ihdr("IHDR");
    for (const quint32 v : {width, height})
        PutBe32(ihdr, v);
    ihdr += QByteArray("\x08\x02\x00\x00\x00", 5);
    return QByteArray("\x89PNG\r\n\x1A\n", 8) + PngChunk(ihdr) + PngChunk("IDAT" + kNoPixels) +
           PngChunk("IEND");
}

// A small PNG with a text chunk announcing 2 GiB, before or after the image data.
QByteArray PngWithHugeTextChunk(bool afterData)
{
    const QByteArray png = Encoded(Noise(8, 8), "png");
    const qsizetype at = afterData ? png.size() - 12 : 8 + 25; // before IEND, or after IHDR
    return png.left(at) + QByteArray("\x7F\xFF\xFF\xF0tEXtComment\0", 16) + png.mid(at);
}

struct Announced {
    const char *name;
    std::function<QByteArray()> bytes;
    L_INT infoRc, loadRc;
};

void PrintTo(const Announced &a, std::ostream *out)
{
    *out << a.name;
}

class AnnouncedSizes : public ::testing::TestWithParam<Announced>
{
};

// Each of these once made the layer allocate (and often touch) hundreds of megabytes to
// gigabytes, or named a page too large for the layer an invalid file.
TEST_P(AnnouncedSizes, AreRefusedBeforeAnythingIsAllocatedForThem)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QString::fromLatin1(GetParam().name));
    WriteBytes(path, GetParam().bytes());
    const long before = PeakResidentKiB() / 1024;
    FILEINFO info{};
    EXPECT_EQ(Info(path, &info), GetParam().infoRc);
    for (const L_INT bits : {0, 8}) {
        BITMAPHANDLE b{};
        EXPECT_EQ(Load(path, bits, &b), GetParam().loadRc);
        EXPECT_FALSE(BitmapAllocated(b));
    }
    EXPECT_LT(PeakResidentKiB() / 1024 - before, 64);
}

INSTANTIATE_TEST_SUITE_P(
    Headers, AnnouncedSizes,
    ::testing::Values(
        Announced{"JpegBaseline30000", [] { return SmallJpegAnnouncing(false, 30000, 30000); }, SUCCESS,
                  ERROR_FILE_FORMAT},
        Announced{"JpegProgressive30000", [] { return SmallJpegAnnouncing(true, 30000, 30000); }, SUCCESS,
                  ERROR_FILE_FORMAT},
        Announced{"Bmp16BitFields1048640x32", Bmp16Announcing, SUCCESS, ERROR_FILE_FORMAT},
        Announced{"TiffTile65536On16x16",
                  [] { return TiffAnnouncing(16, 16, COMPRESSION_ADOBE_DEFLATE, kNoPixels, 65536); }, SUCCESS,
                  ERROR_FILE_FORMAT},
        Announced{"TiffStripOfOneByte",
                  [] { return TiffAnnouncing(6000, 6000, COMPRESSION_NONE, QByteArray(1, '\0')); }, SUCCESS,
                  ERROR_FILE_FORMAT},
        Announced{"TiffWiderThan2To27",
                  [] { return TiffAnnouncing((1u << 27) + 1, 1, COMPRESSION_ADOBE_DEFLATE, kNoPixels); },
                  ERROR_IMAGE_TOO_LARGE, ERROR_IMAGE_TOO_LARGE},
        // libpng clears a row of the announced width before it reads one.
        Announced{"PngSevenRows134MillionWide", [] { return PngAnnouncing((1u << 27) - 1, 7); }, SUCCESS,
                  ERROR_FILE_FORMAT},
        Announced{"Png2To31Squared", [] { return PngAnnouncing(0x7FFFFFFF, 0x7FFFFFFF); },
                  ERROR_IMAGE_TOO_LARGE, ERROR_IMAGE_TOO_LARGE},
        // libpng allocates and clears a text chunk at the length it announces.
        Announced{"PngTextChunkOf2GiBBeforeTheData", [] { return PngWithHugeTextChunk(false); },
                  ERROR_FILE_FORMAT, ERROR_FILE_FORMAT},
        Announced{"PngTextChunkOf2GiBAfterTheData", [] { return PngWithHugeTextChunk(true); }, SUCCESS,
                  ERROR_FILE_FORMAT}),
    [](const ::testing::TestParamInfo<Announced> &row) { return std::string(row.param.name); });

// A progressive file whose end marker follows a complete scan draws no warning from libjpeg;
// the scans that never came leave their coefficients at zero.
TEST(JpegScans, AProgressiveFileEndingBetweenScansIsRefused)
{
    QTemporaryDir dir;
    const QByteArray whole = Encoded(Noise(96, 64), "jpeg", true);
    QList<qsizetype> scans;
    for (qsizetype at = whole.indexOf("\xFF\xDA"); at >= 0; at = whole.indexOf("\xFF\xDA", at + 2))
        scans.append(at);
    ASSERT_GE(scans.size(), 4);
    BITMAPHANDLE b{};
    WriteBytes(dir.filePath("whole.jpg"), whole);
    ASSERT_EQ(Load(dir.filePath("whole.jpg"), 0, &b), SUCCESS);
    L_FreeBitmap(&b);
    for (const qsizetype scan : {scans[1], scans[scans.size() / 2], scans.last()}) {
        SCOPED_TRACE(scan);
        WriteBytes(dir.filePath("cut.jpg"), whole.left(scan) + QByteArray("\xFF\xD9", 2));
        EXPECT_EQ(Load(dir.filePath("cut.jpg"), 0, &b), ERROR_FILE_FORMAT);
        EXPECT_FALSE(BitmapAllocated(b));
    }
}

// libtiff's RGBA reader once got a band of 64 rows of the page's width whatever its height:
// 4 GB for this one row. It loads, with its colours laid over white.
TEST(TiffBands, ARowSixteenMillionPixelsWideLoads)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("wide.tif");
    constexpr int kWide = 16000000;
    WriteTiff(path, {kWide, 1, 8, 4, PHOTOMETRIC_RGB, COMPRESSION_ADOBE_DEFLATE}, [](int, std::uint8_t *row) {
        for (int x = 0; x < kWide; ++x) {
            row[x * 4] = static_cast<std::uint8_t>(x / 1000 % 2 ? 0 : 255);
            row[x * 4 + 3] = 255;
        }
    });
    const long before = PeakResidentKiB() / 1024;
    BITMAPHANDLE b{};
    ASSERT_EQ(Load(path, 0, &b), SUCCESS);
    EXPECT_EQ(b.Width, kWide);
    EXPECT_EQ(RgbAt(b, 0, 0), 0x0000FFu);
    EXPECT_EQ(RgbAt(b, 1500, 0), 0u);
    EXPECT_EQ(RgbAt(b, kWide - 1, 0), 0u);
    L_FreeBitmap(&b);
    // The page itself is 48 MB; the strip and the band as much again.
    EXPECT_LT(PeakResidentKiB() / 1024 - before, 512);
}

// Resolutions stored per metre: 1 dpi is 39.37 per metre, which once came back as 0 and so
// as the 300 dpi assumed for files without one.
TEST(Resolutions, EveryWholeDpiSurvivesASaveAndALoad)
{
    QTemporaryDir dir;
    for (const L_INT dpi : {1, 2, 3, 72, 96, 150, 299, 300, 1200, 9600}) {
        for (const L_INT format : {FILE_PNG, FILE_TIF}) {
            SCOPED_TRACE(testing::Message() << dpi << " dpi, format " << format);
            BITMAPHANDLE b{};
            ASSERT_EQ(L_CreateBitmap(&b, sizeof b, 5, 3, 24), SUCCESS);
            b.XResolution = dpi;
            b.YResolution = dpi * 2;
            const QString path = dir.filePath("page");
            const std::u16string name = U16(path);
            ASSERT_EQ(L_SaveFile(name.c_str(), &b, format, 24, 0, 0, nullptr), SUCCESS);
            L_FreeBitmap(&b);
            ASSERT_EQ(Load(path, 0, &b), SUCCESS);
            EXPECT_EQ(b.XResolution, dpi);
            EXPECT_EQ(b.YResolution, dpi * 2);
            L_FreeBitmap(&b);
        }
    }
    // Read from a BMP that another program wrote at 1 dpi.
    QImage image(4, 4, QImage::Format_RGB888);
    image.fill(Qt::white);
    image.setDotsPerMeterX(39);
    image.setDotsPerMeterY(39);
    ASSERT_TRUE(image.save(dir.filePath("one.bmp"), "bmp"));
    BITMAPHANDLE b{};
    ASSERT_EQ(Load(dir.filePath("one.bmp"), 0, &b), SUCCESS);
    EXPECT_EQ(b.XResolution, 1);
    L_FreeBitmap(&b);
}

} // namespace

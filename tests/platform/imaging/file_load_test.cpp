// File information and page loading: TIFF layouts, depths, pages and the failures.
#include "tests/support/file_fixtures.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <tiffio.h>

using namespace tessary;
using namespace fixtures;

namespace {

// Ink lies on the two diagonals of a 40-pixel-wide page. (3, 3) is on the first and (3, 36) on the
// second, since 39 - 36 = 3. The first page is 30 rows tall, so the second diagonal runs only from
// x = 39 down to x = 10.
bool Diagonal(int x, int y)
{
    return x == y || x == 39 - y;
}
// Ink lies in the ten leftmost columns of every row, whatever the row; the second page of the G4
// file is drawn with it.
bool LeftBar(int x, int)
{
    return x < 10;
}

// Each test gets a fresh folder holding a two-page G4 TIFF, written in SetUp, and a bitmap b that
// TearDown frees. A test that ends with b loaded, or stops on a failed assertion before freeing
// it, still has its pixels released.
class FileLoad : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp skips the test body, so no test runs against paths in a folder
        // that was never made.
        ASSERT_TRUE(dir.isValid());
        g4 = dir.filePath("two-pages.tif");
        // Page 1 is 40 x 30 at 200 x 300 dpi with the diagonals, and page 2 is 64 x 20 at 100 dpi
        // with the left bar. The tests below check exactly these numbers.
        WriteG4Tiff(g4, {{40, 30, 200, 300, Diagonal}, {64, 20, 100, 100, LeftBar}});
    }
    void TearDown() override { L_FreeBitmap(&b); }
    QString Path(const char *name) const { return dir.filePath(name); }

    QTemporaryDir dir;
    QString g4;
    BITMAPHANDLE b{};
};

// Information is read per page. Size, resolution and page number follow the page asked for,
// TotalPages stays 2, and asking for page 3 of a two-page file gives the page error.
TEST_F(FileLoad, InfoOfEachPageOfTwoPageG4)
{
    FILEINFO info{};
    ASSERT_EQ(Info(g4, &info, 1), SUCCESS);
    EXPECT_EQ(info.Format, FILE_TIF_CCITT_G4);
    EXPECT_EQ(info.Width, 40);
    EXPECT_EQ(info.Height, 30);
    EXPECT_EQ(info.BitsPerPixel, 1);
    EXPECT_EQ(info.XResolution, 200);
    EXPECT_EQ(info.YResolution, 300);
    EXPECT_EQ(info.PageNumber, 1);
    EXPECT_EQ(info.TotalPages, 2);
    EXPECT_EQ(QString::fromUtf16(info.Name), g4);

    // The same record is reused, so every page-2 value must overwrite the one page 1 left there.
    ASSERT_EQ(Info(g4, &info, 2), SUCCESS);
    EXPECT_EQ(info.Width, 64);
    EXPECT_EQ(info.Height, 20);
    EXPECT_EQ(info.XResolution, 100);
    EXPECT_EQ(info.PageNumber, 2);
    EXPECT_EQ(Info(g4, &info, 3), ERROR_PAGE_NOT_FOUND);
}

// Loading page 2 must size the bitmap from that page, not from the first: 64 x 20 at 100 dpi, with
// ink only where x < 10.
TEST_F(FileLoad, SecondPageLoadsWithItsOwnSizeAndPixels)
{
    FILEINFO info{};
    ASSERT_EQ(Load(g4, 0, &b, 2, &info), SUCCESS);
    EXPECT_EQ(b.Width, 64);
    EXPECT_EQ(b.Height, 20);
    EXPECT_EQ(b.BitsPerPixel, 1);
    EXPECT_EQ(b.XResolution, 100);
    EXPECT_EQ(info.TotalPages, 2);
    // Each pixel must read black where LeftBar marks ink and white elsewhere. The first wrong
    // pixel stops the loop and reports its coordinates.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ(RgbAt(b, x, y), LeftBar(x, y) ? 0u : 0xFFFFFFu) << x << "," << y;
    // b is emptied first, so the failing load below starts from an empty record and the check that
    // nothing was allocated means something.
    L_FreeBitmap(&b);
    EXPECT_EQ(Load(g4, 0, &b, 3), ERROR_PAGE_NOT_FOUND);
    EXPECT_FALSE(BitmapAllocated(b));
}

// Asking for 0 bits gives the page's own depth, which is 1 here. Every other listed depth is
// honoured as asked, and the diagonal must read back black on white at each of them.
TEST_F(FileLoad, G4PageAtEveryRequestedDepth)
{
    const struct {
        L_INT asked, expected;
    } cases[] = {{0, 1}, {1, 1}, {4, 4}, {8, 8}, {24, 24}, {32, 32}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.asked);
        // b is freed at the end of each pass, so every load starts from an empty record.
        ASSERT_EQ(Load(g4, c.asked, &b), SUCCESS);
        EXPECT_EQ(b.BitsPerPixel, c.expected);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                ASSERT_EQ(RgbAt(b, x, y), Diagonal(x, y) ? 0u : 0xFFFFFFu) << x << "," << y;
        L_FreeBitmap(&b);
    }
}

// At 8 bits the bilevel page uses a grey ramp palette. Pixel (0, 0) lies on the diagonal and reads
// as ink; pixel (1, 0) does not, since 1 is neither 0 nor 39, and reads as paper.
TEST_F(FileLoad, BilevelPageAtEightBitsIsPlainGrey)
{
    ASSERT_EQ(Load(g4, 8, &b), SUCCESS);
    EXPECT_EQ(L_BitmapRow(&b, 0)[0], 0);   // ink is level 0
    EXPECT_EQ(L_BitmapRow(&b, 0)[1], 255); // paper is level 255
    // The palette must be the ramp in order, entry i at level i; only the red channel is checked.
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(b.pPalette[i].rgbRed, i);
}

// Each case is one TIFF layout to write and check. fill writes raw row y in the file's sample
// layout, expected gives the colour each pixel must read as, and ownBits is the depth a load at 0
// bits must produce.
struct LayoutCase {
    const char *name;
    TiffLayout layout;
    std::function<void(int y, std::uint8_t *row)> fill;
    std::function<COLORREF(int x, int y)> expected;
    L_INT ownBits;
};

TEST_F(FileLoad, TiffLayoutsLoadEveryPixel)
{
    const int w = 37, h = 21;
    // The TIFF colour map holds 16-bit values in three blocks of 256: red, then green, then blue.
    // Multiplying by 257 turns 8-bit level v into 16-bit 257v, so 255 becomes 65535. Index 10 must
    // read back as red 10, green 245 and blue 70.
    std::vector<std::uint16_t> map(3 * 256);
    for (int i = 0; i < 256; ++i) {
        map[i] = static_cast<std::uint16_t>(i * 257);
        map[256 + i] = static_cast<std::uint16_t>((255 - i) * 257);
        map[512 + i] = static_cast<std::uint16_t>((i * 7 % 256) * 257);
    }
    // COLORREF keeps red in the low byte, then green, then blue, so rgb(1, 2, 3) is 0x030201.
    auto rgb = [](int r, int g, int bl) { return static_cast<COLORREF>(r | (g << 8) | (bl << 16)); };
    // Three bytes per pixel in R, G, B order. With w = 37 and h = 21 the largest values are 216,
    // 220 and 56, so no channel wraps.
    auto fillRgb = [w](int y, std::uint8_t *row) {
        for (int x = 0; x < w; ++x) {
            row[x * 3] = static_cast<std::uint8_t>(x * 6);
            row[x * 3 + 1] = static_cast<std::uint8_t>(y * 11);
            row[x * 3 + 2] = static_cast<std::uint8_t>(x + y);
        }
    };
    auto expectRgb = [rgb](int x, int y) { return rgb(x * 6, y * 11, x + y); };
    const LayoutCase cases[] = {
        {"palette8-lzw",
         {w, h, 8, 1, PHOTOMETRIC_PALETTE, COMPRESSION_LZW, false, map},
         [](int y, std::uint8_t *row) {
             for (int x = 0; x < w; ++x)
                 row[x] = static_cast<std::uint8_t>(x * 7 + y);
         },
         [rgb](int x, int y) {
             // The & 255 matches the wrap of the uint8_t index written by fill. For x = 36 and y =
             // 20 the sum is 272, which is stored and read back as index 16.
             const int i = (x * 7 + y) & 255;
             return rgb(i, 255 - i, i * 7 % 256);
         },
         8},
        {"grey8-minisblack",
         {w, h, 8, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_ADOBE_DEFLATE},
         [](int y, std::uint8_t *row) {
             for (int x = 0; x < w; ++x)
                 row[x] = static_cast<std::uint8_t>(x * 5 + y);
         },
         [rgb](int x, int y) {
             const int v = (x * 5 + y) & 255;
             return rgb(v, v, v);
         },
         8},
        {"grey4-miniswhite",
         {w, h, 4, 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_PACKBITS},
         [](int y, std::uint8_t *row) {
             // Two 4-bit samples share a byte, with even x in the high nibble. Because |= builds
             // each byte from both halves, the row must start zeroed.
             for (int x = 0; x < w; ++x)
                 row[x / 2] |= static_cast<std::uint8_t>(((x + y) & 15) << ((x & 1) ? 0 : 4));
         },
         [rgb](int x, int y) {
             // In min-is-white, a 4-bit sample s shows as 255 - 17s, so s = 0 is white and s = 15
             // is black. For x + y = 20, s = 4 gives grey 187.
             const int v = 255 - ((x + y) & 15) * 17;
             return rgb(v, v, v);
         },
         4},
        {"bilevel-g4-tiled",
         {w, h, 1, 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX4, true},
         [](int y, std::uint8_t *row) {
             // One bit per pixel, most significant bit first, and a set bit is ink. Pixel (3, 1)
             // is set because 3 + 2 = 5, so byte 0 gets the mask 0x10.
             for (int x = 0; x < w; ++x)
                 if ((x + 2 * y) % 5 == 0)
                     row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
         },
         [rgb](int x, int y) { return (x + 2 * y) % 5 == 0 ? rgb(0, 0, 0) : rgb(255, 255, 255); },
         1},
        {"palette8-tiled",
         {w, h, 8, 1, PHOTOMETRIC_PALETTE, COMPRESSION_LZW, true, map},
         [](int y, std::uint8_t *row) {
             for (int x = 0; x < w; ++x)
                 row[x] = static_cast<std::uint8_t>(x * 3 + y);
         },
         [rgb](int x, int y) {
             const int i = (x * 3 + y) & 255;
             return rgb(i, 255 - i, i * 7 % 256);
         },
         8},
        {"rgb24-none", {w, h, 8, 3, PHOTOMETRIC_RGB, COMPRESSION_NONE}, fillRgb, expectRgb, 24},
        {"rgb24-tiled", {w, h, 8, 3, PHOTOMETRIC_RGB, COMPRESSION_LZW, true}, fillRgb, expectRgb, 24},
        {"rgba32-opaque",
         {w, h, 8, 4, PHOTOMETRIC_RGB, COMPRESSION_NONE},
         [](int y, std::uint8_t *row) {
             // Four samples with alpha 255 everywhere. The opaque page must load at 24 bits with
             // the same colours as the three-sample case.
             for (int x = 0; x < w; ++x) {
                 row[x * 4] = static_cast<std::uint8_t>(x * 6);
                 row[x * 4 + 1] = static_cast<std::uint8_t>(y * 11);
                 row[x * 4 + 2] = static_cast<std::uint8_t>(x + y);
                 row[x * 4 + 3] = 255;
             }
         },
         expectRgb,
         24},
        {"rgba32-transparent-is-white",
         {w, h, 8, 4, PHOTOMETRIC_RGB, COMPRESSION_NONE},
         [](int, std::uint8_t *row) {
             // Only the alpha byte is set, to 0 on every pixel. Whatever the colour bytes hold, a
             // fully transparent pixel must come out white.
             for (int x = 0; x < w; ++x)
                 row[x * 4 + 3] = 0;
         },
         [rgb](int, int) { return rgb(255, 255, 255); },
         24},
    };
    // Each case writes its own file, named after the case, and loads it at its own depth with
    // every pixel checked. It is then loaded once more at 8 bits.
    for (const LayoutCase &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = Path(c.name);
        WriteTiff(path, c.layout, c.fill);
        ASSERT_EQ(Load(path, 0, &b), SUCCESS);
        EXPECT_EQ(b.BitsPerPixel, c.ownBits);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                ASSERT_EQ(RgbAt(b, x, y), c.expected(x, y)) << x << "," << y;
        // Freed so the 8-bit load starts from an empty record.
        L_FreeBitmap(&b);
        // Asked for 8 bits, every page comes with 8 (colour pages reduced with a palette).
        ASSERT_EQ(Load(path, 8, &b), SUCCESS);
        EXPECT_EQ(b.BitsPerPixel, 8);
        L_FreeBitmap(&b);
    }
}

// Damaged and foreign files: each failure comes back as its own code and leaves b unallocated.
TEST_F(FileLoad, BadFilesGiveErrorCodes)
{
    WriteG4Tiff(Path("one-page.tif"), {{200, 300, 200, 200, Diagonal}});
    const QByteArray tiff = ReadBytes(Path("one-page.tif"));
    // The first 60 % of a valid file keeps its header but loses page data. The first 6 bytes are
    // fewer than the 8 of a TIFF header.
    WriteBytes(Path("truncated.tif"), tiff.left(tiff.size() * 6 / 10));
    WriteBytes(Path("header-only.tif"), tiff.left(6));
    WriteBytes(Path("empty.tif"), QByteArray());
    WriteBytes(Path("noise.tif"), QByteArray(500, '\x37'));
    // The bytes are written without the terminating zero that sizeof counts.
    const char design[] = "\x08\x09\xFE\x02 rest of a design file";
    WriteBytes(Path("plan.dgn"), QByteArray(design, sizeof design - 1));
    WriteBytes(Path("result.cmp"), QByteArray(64, '\x11'));
    WriteBytes(Path("sheet.cgm"), "BEGMF 'sheet'; MFVERSION 1;");
    WriteBytes(Path("house.pln"), QByteArray(64, '\x22'));
    WriteBytes(Path("part.drw"), QByteArray(64, '\x33'));
    const struct {
        const char *name;
        L_INT code;
    } cases[] = {
        {"truncated.tif", ERROR_FILE_FORMAT},     {"header-only.tif", ERROR_FILE_FORMAT},
        {"empty.tif", ERROR_FILE_FORMAT},         {"noise.tif", ERROR_FILE_FORMAT},
        {"missing.tif", ERROR_FILE_MISSING},      {"plan.dgn", ERROR_FORMAT_UNSUPPORTED},
        {"result.cmp", ERROR_FORMAT_UNSUPPORTED}, {"sheet.cgm", ERROR_FORMAT_UNSUPPORTED},
        {"house.pln", ERROR_FORMAT_UNSUPPORTED},  {"part.drw", ERROR_FORMAT_UNSUPPORTED},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Load(Path(c.name), 0, &b), c.code);
        EXPECT_FALSE(BitmapAllocated(b));
        if (c.code != ERROR_FILE_FORMAT) { // a truncated page may still describe itself
            // For every code other than the format error, Info must fail with the same code as
            // Load.
            FILEINFO info{};
            EXPECT_EQ(Info(Path(c.name), &info), c.code);
        }
    }
    EXPECT_STREQ(L_ErrorText(ERROR_FORMAT_UNSUPPORTED), "File format not supported on this system");
}

// The format is found from the bytes. A G4 TIFF copied under a .png name still reports G4 and
// loads page 1's width of 40.
TEST_F(FileLoad, ContentsDecideTheFormatNotTheExtension)
{
    QFile::copy(g4, Path("drawing.png"));
    FILEINFO info{};
    ASSERT_EQ(Load(Path("drawing.png"), 0, &b, 1, &info), SUCCESS);
    EXPECT_EQ(info.Format, FILE_TIF_CCITT_G4);
    EXPECT_EQ(b.Width, 40);
}

// The name must reach the file and come back unchanged in info.Name. Page 2 is asked for, so a
// width of 64 shows the right page was read.
TEST_F(FileLoad, NamesOutsideAsciiLoadAndAreKept)
{
    const QString name = dir.filePath(QString::fromUtf8("Grundri\u00df \u6771\u4eac.tif"));
    ASSERT_TRUE(QFile::copy(g4, name));
    FILEINFO info{};
    ASSERT_EQ(Load(name, 0, &b, 2, &info), SUCCESS);
    EXPECT_EQ(b.Width, 64);
    EXPECT_EQ(QString::fromUtf16(info.Name), name);
}

// Each bad argument has its own code. A record size of 100 or 12 gives the struct-size code, an
// empty name the file-name code, and 7 bits, which is none of the depths loaded above, the depth
// code.
TEST_F(FileLoad, BadArgumentsAreRefused)
{
    const std::u16string name = U16(g4);
    FILEINFO info{};
    EXPECT_EQ(L_FileInfo(name.c_str(), &info, 100, 0, nullptr), ERROR_STRUCT_SIZE);
    EXPECT_EQ(L_FileInfo(u"", &info, sizeof(info), 0, nullptr), ERROR_INV_FILENAME);
    EXPECT_EQ(L_LoadBitmap(name.c_str(), &b, sizeof(b), 7, ORDER_BGR, nullptr, nullptr),
              ERROR_BITS_PER_PIXEL);
    EXPECT_EQ(L_LoadBitmap(name.c_str(), &b, 12, 0, ORDER_BGR, nullptr, nullptr), ERROR_STRUCT_SIZE);
    // Without options the first page is read.
    ASSERT_EQ(L_LoadBitmap(name.c_str(), &b, sizeof(b), 0, ORDER_BGR, nullptr, nullptr), SUCCESS);
    // 40 is the width of page 1.
    EXPECT_EQ(b.Width, 40);
}

// A callback that returns the abort code once progress reaches 50 % stops the load of a 2000-row
// page with that code and leaves nothing allocated.
TEST_F(FileLoad, StatusCallbackAbortsALoad)
{
    WriteG4Tiff(Path("tall.tif"), {{16, 2000, 200, 200, Diagonal}});
    auto abortAtHalf = [](L_INT percent, void *) -> L_INT {
        return percent >= 50 ? ERROR_USER_ABORT : SUCCESS;
    };
    L_SetStatusCallBack(abortAtHalf, nullptr, nullptr, nullptr);
    const L_INT rc = Load(Path("tall.tif"), 0, &b);
    // The callback is set with a call that takes no load or bitmap, so it is cleared straight
    // after the load, before the checks; later loads in the run must not abort.
    L_SetStatusCallBack(nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(rc, ERROR_USER_ABORT);
    EXPECT_FALSE(BitmapAllocated(b));
}

} // namespace

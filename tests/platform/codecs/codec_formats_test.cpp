// Each readable format: PNG, JPEG, BMP, GIF, CALS and PDF, from fixtures made here.
#include "tests/support/file_fixtures.h"

#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace tessary;
using namespace fixtures;

namespace {

class CodecFormats : public ::testing::Test
{
protected:
    // Frees the shared bitmap after each test, so a test that stops early on a failed ASSERT still
    // releases what Load allocated.
    void TearDown() override { L_FreeBitmap(&b); }
    QString Path(const char *name) const { return dir.filePath(name); }

    QTemporaryDir dir;
    // One bitmap reused by every test; tests that load it more than once free it between loads so
    // each Load starts from an empty handle.
    BITMAPHANDLE b{};
};

// Builds the pattern in RGB32 and converts only at the end, so every format sees the same colours;
// for example pixel (10, 3) is red 50, green 21, blue 39 before conversion.
QImage Pattern(QImage::Format format, int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(x * 5 % 256, y * 7 % 256, (x + y) * 3 % 256));
    return format == QImage::Format_RGB32 ? image : image.convertToFormat(format);
}

// Packs red into the low byte, green into the next and blue into the third, the COLORREF layout
// RgbAt is compared against; qRgb(200, 80, 40) becomes 0x002850C8.
COLORREF Ref(QRgb c)
{
    return static_cast<COLORREF>(qRed(c) | (qGreen(c) << 8) | (qBlue(c) << 16));
}

// Returns the largest single-channel difference over the three low bytes, ignoring the top byte;
// 0x002850C8 against 0x002A50C0 differs by 8, 0 and 2, giving 8.
int Distance(COLORREF a, COLORREF c)
{
    int worst = 0;
    for (int s = 0; s < 24; s += 8)
        worst =
            std::max(worst, std::abs(static_cast<int>((a >> s) & 0xFF) - static_cast<int>((c >> s) & 0xFF)));
    return worst;
}

// Saved by Qt, read by the layer: every pixel within the format's tolerance.
TEST_F(CodecFormats, QtWrittenImagesLoadWithTheirColours)
{
    // Colour index 0 is white and 1 is black, so every pixel where (x + y) is a multiple of 3 is
    // black.
    QImage mono(29, 17, QImage::Format_Mono);
    mono.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 29; ++x)
            mono.setPixel(x, y, (x + y) % 3 == 0 ? 1 : 0);
    // Fully transparent except one opaque blue row at y = 5, which tests that alpha is flattened
    // and dropped: the case expects 24 bits, not 32.
    QImage argb(30, 20, QImage::Format_ARGB32);
    argb.fill(Qt::transparent);
    for (int x = 0; x < 30; ++x)
        argb.setPixel(x, 5, qRgba(0, 0, 255, 255));
    const struct {
        const char *file;
        const char *writer;
        QImage image;
        L_INT format, bits;
        // Largest per-channel error allowed for any pixel: 0 for the lossless formats, 60 and 40
        // for colour and grey JPEG.
        int tolerance;
    } cases[] = {
        {"colour.png", "png", Pattern(QImage::Format_RGB32, 41, 23), FILE_PNG, 24, 0},
        {"grey.png", "png", Pattern(QImage::Format_Grayscale8, 41, 23), FILE_PNG, 8, 0},
        {"palette.png", "png", Pattern(QImage::Format_Indexed8, 41, 23), FILE_PNG, 8, 0},
        {"mono.png", "png", mono, FILE_PNG, 1, 0},
        {"alpha.png", "png", argb, FILE_PNG, 24, 0},
        {"colour.jpg", "jpg", Pattern(QImage::Format_RGB32, 48, 32), FILE_JPEG, 24, 60},
        {"grey.jpg", "jpg", Pattern(QImage::Format_Grayscale8, 48, 32), FILE_JPEG, 8, 40},
        {"mono.bmp", "bmp", mono, FILE_BMP, 1, 0},
        {"colour.bmp", "bmp", Pattern(QImage::Format_RGB888, 41, 23), FILE_BMP, 24, 0},
        {"palette.bmp", "bmp", Pattern(QImage::Format_Indexed8, 41, 23), FILE_BMP, 8, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        // Quality 95 keeps the JPEG error within the tolerances above.
        ASSERT_TRUE(c.image.save(Path(c.file), c.writer, 95));
        FILEINFO info{};
        ASSERT_EQ(Info(Path(c.file), &info), SUCCESS);
        EXPECT_EQ(info.Format, c.format);
        EXPECT_EQ(info.Width, c.image.width());
        EXPECT_EQ(info.Height, c.image.height());
        EXPECT_EQ(info.BitsPerPixel, c.bits);
        // Loading with 0 keeps the file's own depth, which must match the bits the header
        // reported.
        ASSERT_EQ(Load(Path(c.file), 0, &b), SUCCESS);
        EXPECT_EQ(b.BitsPerPixel, c.bits);
        // Transparent pixels are laid over white.
        const QImage expected = c.image.hasAlphaChannel() ? [&] {
            QImage flat(c.image.size(), QImage::Format_RGB32);
            flat.fill(Qt::white);
            QPainter(&flat).drawImage(0, 0, c.image);
            return flat;
        }() : c.image.convertToFormat(QImage::Format_RGB32);
        int worst = 0;
        for (int y = 0; y < expected.height(); ++y)
            for (int x = 0; x < expected.width(); ++x)
                worst = std::max(worst, Distance(RgbAt(b, x, y), Ref(expected.pixel(x, y))));
        EXPECT_LE(worst, c.tolerance);
        // Freed inside the loop so the next case loads into an empty bitmap.
        L_FreeBitmap(&b);
    }
}

// 32-bit BMPs with explicit colour masks, bottom-up and top-down, as other programs write them.
TEST_F(CodecFormats, ThirtyTwoBitBmpWithMasks)
{
    for (const bool topDown : {false, true}) {
        SCOPED_TRACE(topDown);
        const int w = 5, h = 3;
        // Hand-built file: the 14-byte file header, the 40-byte info header and three 4-byte masks
        // make the pixel data start at offset 66.
        QByteArray bmp("BM");
        auto le32 = [&bmp](quint32 v) {
            for (int i = 0; i < 4; ++i)
                bmp += static_cast<char>((v >> (8 * i)) & 0xFF);
        };
        auto le16 = [&bmp](int v) {
            bmp += static_cast<char>(v & 0xFF);
            bmp += static_cast<char>(v >> 8);
        };
        le32(66 + w * h * 4);
        le32(0);
        le32(66);
        le32(40);
        le32(w);
        // A negative height marks the rows as stored top to bottom.
        le32(topDown ? static_cast<quint32>(-h) : h);
        le16(1);
        le16(32);
        // Compression 3 is BI_BITFIELDS, which makes the reader use the masks instead of a fixed
        // layout.
        le32(3); // colour masks follow the header
        le32(w * h * 4);
        // 3780 pixels per metre.
        le32(3780); // 96 dpi
        le32(3780);
        le32(0);
        le32(0);
        // Red, green and blue masks; with little-endian storage they pick the third, second and
        // first byte of each pixel.
        le32(0x00FF0000);
        le32(0x0000FF00);
        le32(0x000000FF);
        for (int i = 0; i < h; ++i) {
            // Bottom-up files store the last row first, so stored row i holds image row h - 1 - i;
            // either way row y gets green y * 80.
            const int y = topDown ? i : h - 1 - i;
            for (int x = 0; x < w; ++x) {
                // Each value fits a byte: at most 160 for blue (x = 4) and 160 for green (y = 2).
                bmp += static_cast<char>(x * 40); // blue
                bmp += static_cast<char>(y * 80); // green
                bmp += static_cast<char>(200);    // red
                bmp += '\0';
            }
        }
        WriteBytes(Path("masks.bmp"), bmp);
        ASSERT_EQ(Load(Path("masks.bmp"), 0, &b), SUCCESS);
        // The unused fourth byte is dropped, so the loaded image is 24-bit.
        EXPECT_EQ(b.BitsPerPixel, 24);
        EXPECT_EQ(b.XResolution, 96);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                ASSERT_EQ(RgbAt(b, x, y), static_cast<COLORREF>(200 | (y * 80) << 8 | (x * 40) << 16))
                    << x << "," << y;
        L_FreeBitmap(&b);
    }
}

TEST_F(CodecFormats, GifLoadsItsIndicesAndPalette)
{
    // Entry i is (i, 255 - i, i / 2), so every index maps to a distinct colour.
    std::vector<std::array<std::uint8_t, 3>> palette;
    for (int i = 0; i < 256; ++i)
        palette.push_back({static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                           static_cast<std::uint8_t>(i / 2)});
    const int w = 33, h = 19;
    std::vector<std::uint8_t> indices;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            indices.push_back(static_cast<std::uint8_t>(x * 5 + y * 3));
    WriteGif(Path("drawing.gif"), w, h, palette, indices);
    FILEINFO info{};
    // Asks for 24 bits on page 1, so the comparison checks that each index was looked up in the
    // palette.
    ASSERT_EQ(Load(Path("drawing.gif"), 24, &b, 1, &info), SUCCESS);
    EXPECT_EQ(info.Format, FILE_GIF);
    ASSERT_EQ(b.Width, w);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const auto &p = palette[indices[static_cast<size_t>(y * w + x)]];
            ASSERT_EQ(RgbAt(b, x, y), static_cast<COLORREF>(p[0] | (p[1] << 8) | (p[2] << 16)))
                << x << "," << y;
        }
}

// GIFs as a common tool writes them (growing code sizes, interlaced or not) keep every colour.
TEST_F(CodecFormats, GifFromAnotherWriterPlainAndInterlaced)
{
    QImage source(301, 203, QImage::Format_RGB32);
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x) {
            // Blocks of 7 by 5 pixels in only 64 colours, so the GIF palette can hold every colour
            // exactly and any wrong pixel counts.
            const int i = (x / 7 + y / 5 * 3) % 64;
            source.setPixel(x, y, qRgb(i * 4, i * 37 % 256, 255 - i * 4));
        }
    ASSERT_TRUE(source.save(Path("source.ppm"), "ppm"));
    const struct {
        const char *file;
        QStringList options;
    } cases[] = {{"plain.gif", {}},
                 {"interlaced.gif", {QStringLiteral("-interlace"), QStringLiteral("GIF")}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        // Runs the external ImageMagick convert tool; a missing tool gives a nonzero result and
        // fails the test here.
        ASSERT_EQ(QProcess::execute(QStringLiteral("convert"),
                                    QStringList{Path("source.ppm")} + c.options + QStringList{Path(c.file)}),
                  0);
        ASSERT_EQ(Load(Path(c.file), 0, &b), SUCCESS);
        EXPECT_EQ(b.BitsPerPixel, 8);
        ASSERT_EQ(b.Width, source.width());
        ASSERT_EQ(b.Height, source.height());
        int wrong = 0;
        for (int y = 0; y < source.height(); ++y)
            for (int x = 0; x < source.width(); ++x)
                wrong += RgbAt(b, x, y) != Ref(source.pixel(x, y));
        EXPECT_EQ(wrong, 0);
        L_FreeBitmap(&b);
        const QByteArray whole = ReadBytes(Path(c.file));
        // Half a GIF must fail rather than load with its lower part missing.
        WriteBytes(Path("cut.gif"), whole.left(whole.size() / 2));
        EXPECT_EQ(Load(Path("cut.gif"), 0, &b), ERROR_FILE_FORMAT);
    }
}

TEST_F(CodecFormats, CalsHeaderAndG4Body)
{
    // A checkerboard of 4-by-4 cells, true meaning ink.
    auto ink = [](int x, int y) { return (x / 4 + y / 4) % 2 == 0; };
    WriteCals(Path("sheet.cal"), 70, 45, 400, ink);
    FILEINFO info{};
    ASSERT_EQ(Info(Path("sheet.cal"), &info), SUCCESS);
    EXPECT_EQ(info.Format, FILE_CALS);
    EXPECT_EQ(info.Width, 70);
    EXPECT_EQ(info.Height, 45);
    EXPECT_EQ(info.XResolution, 400);
    EXPECT_EQ(info.BitsPerPixel, 1);
    ASSERT_EQ(Load(Path("sheet.cal"), 8, &b), SUCCESS);
    EXPECT_EQ(b.XResolution, 400);
    for (int y = 0; y < 45; ++y)
        for (int x = 0; x < 70; ++x)
            ASSERT_EQ(RgbAt(b, x, y), ink(x, y) ? 0u : 0xFFFFFFu) << x << "," << y;
    L_FreeBitmap(&b);

    // A body cut short must not load as a page with a blank bottom.
    const QByteArray whole = ReadBytes(Path("sheet.cal"));
    // The first 2048 bytes are treated as the CALS header; this cut keeps it whole and half of the
    // G4 body.
    WriteBytes(Path("cut.cal"), whole.left(2048 + (whole.size() - 2048) / 2));
    EXPECT_EQ(Load(Path("cut.cal"), 0, &b), ERROR_FILE_FORMAT);
    // 1000 bytes ends inside the header itself.
    WriteBytes(Path("header.cal"), whole.left(1000));
    EXPECT_EQ(Load(Path("header.cal"), 0, &b), ERROR_FILE_FORMAT);
}

TEST_F(CodecFormats, TruncatedImagesGiveErrorCodes)
{
    const QImage image = Pattern(QImage::Format_RGB32, 120, 90);
    const struct {
        const char *file;
        const char *writer;
    } cases[] = {{"cut.png", "png"}, {"cut.jpg", "jpg"}, {"cut.bmp", "bmp"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(image.save(Path(c.file), c.writer));
        const QByteArray whole = ReadBytes(Path(c.file));
        WriteBytes(Path(c.file), whole.left(whole.size() / 2));
        EXPECT_EQ(Load(Path(c.file), 0, &b), ERROR_FILE_FORMAT);
        // A failed load must leave no bitmap behind.
        EXPECT_FALSE(BitmapAllocated(b));
    }
}

TEST_F(CodecFormats, OnePageFormatsHaveNoSecondPage)
{
    const QImage image = Pattern(QImage::Format_RGB32, 24, 16);
    ASSERT_TRUE(image.save(Path("one.png"), "png"));
    ASSERT_TRUE(image.save(Path("one.jpg"), "jpg"));
    ASSERT_TRUE(image.save(Path("one.bmp"), "bmp"));
    // The smallest GIF: two pixels, black and white.
    WriteGif(Path("one.gif"), 2, 1, {{0, 0, 0}, {255, 255, 255}}, {0, 1});
    WriteCals(Path("one.cal"), 16, 8, 200, [](int x, int) { return x < 4; });
    for (const char *file : {"one.png", "one.jpg", "one.bmp", "one.gif", "one.cal"}) {
        SCOPED_TRACE(file);
        FILEINFO info{};
        // Page numbers start at 1; page 2 must be refused by both Info and Load.
        EXPECT_EQ(Info(Path(file), &info, 1), SUCCESS);
        EXPECT_EQ(Info(Path(file), &info, 2), ERROR_PAGE_NOT_FOUND);
        EXPECT_EQ(Load(Path(file), 0, &b, 2), ERROR_PAGE_NOT_FOUND);
        EXPECT_FALSE(BitmapAllocated(b));
    }
}

TEST_F(CodecFormats, PdfPagesRenderAtTheAskedResolution)
{
    {
        // The inner block ends the painter and then the writer, which finishes the PDF before Info
        // reads it.
        QPdfWriter writer(Path("sheet.pdf"));
        writer.setPageSize(QPageSize(QSizeF(4, 3), QPageSize::Inch));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        // At 72 units per inch painter coordinates are points, so the page is 288 by 216.
        writer.setResolution(72);
        QPainter p(&writer);
        p.fillRect(QRectF(0, 0, 144, 72), Qt::black); // top-left 2 x 1 inches
        writer.newPage();
        p.fillRect(QRectF(0, 0, 288, 216), Qt::red);
    }
    FILEINFO info{};
    ASSERT_EQ(Info(Path("sheet.pdf"), &info), SUCCESS);
    EXPECT_EQ(info.Format, FILE_PDF);
    EXPECT_EQ(info.TotalPages, 2);
    // Without a requested resolution pages are reported at 200 dpi: 4 inches gives 800 and 3
    // inches 600.
    EXPECT_EQ(info.Width, 800);
    EXPECT_EQ(info.Height, 600);
    EXPECT_EQ(info.XResolution, 200);

    // The last argument asks for 100 dpi, giving 400 by 300.
    ASSERT_EQ(Load(Path("sheet.pdf"), 0, &b, 1, &info, 100), SUCCESS);
    EXPECT_EQ(b.Width, 400);
    EXPECT_EQ(b.Height, 300);
    EXPECT_EQ(b.XResolution, 100);
    // (50, 50) is half an inch in, inside the black rectangle; (250, 50) is 2.5 inches across and
    // (50, 150) 1.5 inches down, both outside it.
    EXPECT_EQ(RgbAt(b, 50, 50), 0u);
    EXPECT_EQ(RgbAt(b, 250, 50), 0xFFFFFFu);
    EXPECT_EQ(RgbAt(b, 50, 150), 0xFFFFFFu);
    L_FreeBitmap(&b);
    // At 50 dpi page 2 is 200 by 150, and (100, 75) is its centre; red sits in the low byte, hence
    // 0x0000FF.
    ASSERT_EQ(Load(Path("sheet.pdf"), 0, &b, 2, nullptr, 50), SUCCESS);
    EXPECT_EQ(RgbAt(b, 100, 75), 0x0000FFu);
    L_FreeBitmap(&b);
    // The file has two pages, so page 3 must be refused.
    EXPECT_EQ(Load(Path("sheet.pdf"), 0, &b, 3), ERROR_PAGE_NOT_FOUND);
}

} // namespace

namespace {

// Damaged copies of a file: cut at several lengths and with bytes overwritten at several
// places; each must load or fail with an error code, and never leave a half-made bitmap.
TEST_F(CodecFormats, DamagedFilesLoadOrFailCleanly)
{
    const QImage image = Pattern(QImage::Format_RGB32, 64, 48);
    image.save(Path("seed.png"), "png");
    image.save(Path("seed.jpg"), "jpg");
    // The BMP seed is 8-bit indexed, so damage also hits its palette.
    image.convertToFormat(QImage::Format_Indexed8).save(Path("seed.bmp"), "bmp");
    auto ink = [](int x, int y) { return (x * y) % 7 == 0; };
    // Two pages, so damage may fall in the first page, the second or the directory between them.
    WriteG4Tiff(Path("seed.tif"), {{64, 48, 200, 200, ink}, {32, 16, 200, 200, ink}});
    WriteCals(Path("seed.cal"), 64, 48, 200, ink);
    WriteGif(Path("seed.gif"), 4, 4, {{0, 0, 0}, {255, 255, 255}}, std::vector<std::uint8_t>(16, 1));
    for (const char *seed : {"seed.png", "seed.jpg", "seed.bmp", "seed.tif", "seed.cal", "seed.gif"}) {
        const QByteArray whole = ReadBytes(Path(seed));
        std::vector<QByteArray> damaged;
        // Seven truncations, keeping 1/8 through 7/8 of the file.
        for (int cut = 1; cut < 8; ++cut)
            damaged.push_back(whole.left(whole.size() * cut / 8));
        for (int at = 0; at < 24; ++at) {
            QByteArray copy = whole;
            // Spreads 24 damage points over the file by stepping 7919 bytes at a time modulo its
            // size; for a 1000-byte file at = 1 hits byte 919 and sets byte 920 to 0xFF, while at
            // = 0 always damages the first byte.
            const qsizetype pos = (static_cast<qsizetype>(at) * 7919) % copy.size();
            copy[pos] = static_cast<char>(copy[pos] ^ 0x5A);
            copy[(pos + 1) % copy.size()] = static_cast<char>(0xFF);
            damaged.push_back(copy);
        }
        const QString path = Path("damaged");
        for (size_t i = 0; i < damaged.size(); ++i) {
            SCOPED_TRACE(testing::Message() << seed << " variant " << i);
            WriteBytes(path, damaged[i]);
            FILEINFO info{};
            const L_INT infoRc = Info(path, &info);
            // Any failure must be a negative code; positive values other than SUCCESS are
            // rejected.
            EXPECT_TRUE(infoRc == SUCCESS || infoRc < 0) << infoRc;
            const L_INT rc = Load(path, 8, &b);
            EXPECT_TRUE(rc == SUCCESS || rc < 0) << rc;
            // Success and an allocated bitmap must go together, so a failed load cannot leave
            // pixels behind.
            EXPECT_EQ(BitmapAllocated(b), rc == SUCCESS);
            L_FreeBitmap(&b);
        }
    }
}

} // namespace

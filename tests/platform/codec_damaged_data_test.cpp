// Files whose structure is whole but whose image data is damaged: a strip cut or zeroed
// inside, a fax strip garbled, byte counts halved, a header that lies about the samples, a
// pixel naming a colour beyond the palette, run-length codes that leave their row. The
// decoders say so, often while still reporting success; none of these may load as a page,
// while the same files undamaged, and their harmless variants, load as before.
#include "file_fixtures.h"
#include "platform/imaging_codec.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

using namespace tessary;
using namespace fixtures;

namespace {

// A table of cases, each named by its `name` in the test's name and its messages, each run
// in a folder of its own.
template <class Case> class CaseTable : public ::testing::TestWithParam<Case>
{
protected:
    QTemporaryDir dir;
};

template <class Case> auto PrintTo(const Case &c, std::ostream *out) -> decltype(void(*out << c.name))
{
    *out << c.name;
}

struct ByName {
    template <class Case> std::string operator()(const ::testing::TestParamInfo<Case> &row) const
    {
        return row.param.name;
    }
};

// A damaged file is refused as such at the page's own depth and at 8 bits, and leaves no page.
void ExpectRefused(const QString &path)
{
    for (const L_INT bits : {0, 8}) {
        SCOPED_TRACE(testing::Message() << "loaded at " << bits << " bits");
        BITMAPHANDLE b{};
        EXPECT_EQ(Load(path, bits, &b), ERROR_FILE_FORMAT);
        EXPECT_FALSE(BitmapAllocated(b));
        L_FreeBitmap(&b);
    }
}

// A file that holds loads at both depths; `wrong` counts the pixels not as they were made.
void ExpectLoads(const QString &path, const std::function<int(const BITMAPHANDLE &)> &wrong)
{
    for (const L_INT bits : {0, 8}) {
        SCOPED_TRACE(testing::Message() << "loaded at " << bits << " bits");
        BITMAPHANDLE b{};
        ASSERT_EQ(Load(path, bits, &b), SUCCESS);
        EXPECT_EQ(wrong(b), 0);
        L_FreeBitmap(&b);
    }
}

// Line work over a noisy ground, so that every strip holds data worth decoding.
int Grey(int x, int y)
{
    const unsigned n = static_cast<unsigned>(x * 7919 + y * 104729) * 2654435761u;
    return ((x + y) % 23 == 0 || x % 31 == 0) ? 0 : 120 + static_cast<int>(n >> 26);
}

quint32 Le(const QByteArray &b, qsizetype at, int bytes)
{
    quint32 v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | static_cast<quint8>(b[at + i]);
    return v;
}

void SetLe(QByteArray &b, qsizetype at, int bytes, quint32 v)
{
    for (int i = 0; i < bytes; ++i)
        b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// The values of one tag of the first directory of a little-endian TIFF, where they lie.
struct TagValues {
    qsizetype at = 0;
    int size = 0; // bytes per value: 2 (SHORT) or 4 (LONG)
    quint32 count = 0;
    quint32 Get(const QByteArray &tiff, quint32 i) const { return Le(tiff, at + i * size, size); }
    void Set(QByteArray &tiff, quint32 i, quint32 v) const { SetLe(tiff, at + i * size, size, v); }
};

std::optional<TagValues> FindTag(const QByteArray &tiff, quint16 tag)
{
    const quint32 ifd = Le(tiff, 4, 4);
    const int entries = static_cast<int>(Le(tiff, ifd, 2));
    for (int e = 0; e < entries; ++e) {
        const qsizetype at = ifd + 2 + e * 12;
        if (Le(tiff, at, 2) != tag)
            continue;
        TagValues v;
        v.size = Le(tiff, at + 2, 2) == TIFF_SHORT ? 2 : 4;
        v.count = Le(tiff, at + 4, 4);
        v.at = v.count * v.size > 4 ? Le(tiff, at + 8, 4) : at + 8;
        return v;
    }
    return std::nullopt;
}

TagValues Tag(const QByteArray &tiff, quint16 tag)
{
    EXPECT_TRUE(tiff.startsWith("II*")) << "a little-endian TIFF";
    const std::optional<TagValues> v = FindTag(tiff, tag);
    EXPECT_TRUE(v) << "no tag " << tag;
    return v.value_or(TagValues{});
}

// The strips (or tiles) of the first page: offset and length of each.
struct Blocks {
    TagValues offsets, counts;
};

Blocks BlocksOf(const QByteArray &tiff)
{
    const bool tiled = FindTag(tiff, TIFFTAG_TILEOFFSETS).has_value();
    Blocks b;
    b.offsets = Tag(tiff, tiled ? TIFFTAG_TILEOFFSETS : TIFFTAG_STRIPOFFSETS);
    b.counts = Tag(tiff, tiled ? TIFFTAG_TILEBYTECOUNTS : TIFFTAG_STRIPBYTECOUNTS);
    return b;
}

// Ways to damage the data of a block and leave the file's structure as it was.
using Damage = std::function<void(QByteArray &tiff)>;

// The block in the middle of the page.
quint32 Middle(const Blocks &b)
{
    return b.counts.count / 2;
}

Damage Shorten(int bytes)
{
    return [bytes](QByteArray &tiff) {
        const Blocks b = BlocksOf(tiff);
        const quint32 i = Middle(b);
        b.counts.Set(tiff, i, b.counts.Get(tiff, i) - static_cast<quint32>(bytes));
    };
}

Damage HalveEveryCount()
{
    return [](QByteArray &tiff) {
        const Blocks b = BlocksOf(tiff);
        for (quint32 i = 0; i < b.counts.count; ++i)
            b.counts.Set(tiff, i, b.counts.Get(tiff, i) / 2);
    };
}

// The middle half of the middle block overwritten: with zeros, or garbled by a pattern.
Damage Overwrite(bool zeros)
{
    return [zeros](QByteArray &tiff) {
        const Blocks b = BlocksOf(tiff);
        const quint32 i = Middle(b), offset = b.offsets.Get(tiff, i), size = b.counts.Get(tiff, i);
        for (quint32 at = offset + size / 4; at < offset + size * 3 / 4; ++at)
            tiff[at] = zeros ? '\0' : static_cast<char>(tiff[at] ^ static_cast<char>(0x5A + at * 13));
    };
}

Damage SamplesPerPixel(quint32 samples)
{
    return [samples](QByteArray &tiff) { Tag(tiff, TIFFTAG_SAMPLESPERPIXEL).Set(tiff, 0, samples); };
}

struct DamagedTiff {
    std::string name; // the road the page takes, the layout and the damage
    TiffLayout layout;
    Damage damage;
};

void PrintTo(const DamagedTiff &c, std::ostream *out)
{
    *out << c.name;
}

constexpr int kWidth = 181, kHeight = 123;

TiffLayout Layout(int bits, int samples, int photometric, int compression, bool tiled = false)
{
    const int scale = bits == 1 ? 4 : 1; // bilevel pages large enough for several fax strips
    return {kWidth * scale, kHeight * scale, bits, samples, photometric, compression, tiled, {}};
}

std::vector<DamagedTiff> DamagedTiffCases()
{
    const TiffLayout jpegRgb = Layout(8, 3, PHOTOMETRIC_RGB, COMPRESSION_JPEG);
    const TiffLayout jpegGrey = Layout(8, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_JPEG);
    const TiffLayout g3 = Layout(1, 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX3);
    const TiffLayout g4 = Layout(1, 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX4);
    const TiffLayout lzwGrey = Layout(8, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_LZW);
    return {
        // Scanline roads: indexed, bilevel straight to grey, RGB.
        {"ScanlineJpegRgbStripCut", jpegRgb, Shorten(200)},
        {"ScanlineJpegRgbStripZeroed", jpegRgb, Overwrite(true)},
        {"ScanlineJpegGreyStripCut", jpegGrey, Shorten(200)},
        {"ScanlineG3StripGarbled", g3, Overwrite(false)},
        {"ScanlineG3StripThreeBytesShort", g3, Shorten(3)},
        {"ScanlineG4StripGarbled", g4, Overwrite(false)},
        // libtiff ends each G4 strip with the three bytes of the end-of-block code.
        {"ScanlineG4StripThreeBytesShort", g4, Shorten(3 + 3)},
        {"ScanlineLzwGreyStripHalved", lzwGrey, HalveEveryCount()},
        {"ScanlineDeflateGreyStripCut", Layout(8, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_ADOBE_DEFLATE),
         Shorten(40)},
        {"ScanlinePackBitsGreyStripCut", Layout(8, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_PACKBITS),
         Shorten(40)},
        {"TiledLzwGreyTileShort", Layout(8, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_LZW, true), Shorten(40)},
        // The RGBA road: every other layout.
        {"RgbaLzwExtraSamplesHalved", Layout(8, 4, PHOTOMETRIC_RGB, COMPRESSION_LZW), HalveEveryCount()},
        {"RgbaTiledDeflateTileShort", Layout(8, 3, PHOTOMETRIC_RGB, COMPRESSION_ADOBE_DEFLATE, true),
         Shorten(40)},
        {"RgbaGrey16LzwGarbled", Layout(16, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_LZW), Overwrite(false)},
        {"RgbaTenSamplesOverOne", lzwGrey, SamplesPerPixel(10)},
    };
}

void FillRow(const TiffLayout &l, int y, std::uint8_t *row)
{
    for (int x = 0; x < l.width; ++x) {
        const int g = Grey(x, y);
        if (l.bitsPerSample == 1) {
            if (g < 150)
                row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        } else if (l.bitsPerSample == 16) {
            row[x * 2] = static_cast<std::uint8_t>(x);
            row[x * 2 + 1] = static_cast<std::uint8_t>(g);
        } else {
            for (int s = 0; s < l.samplesPerPixel; ++s)
                row[x * l.samplesPerPixel + s] = static_cast<std::uint8_t>(s == 3 ? 255 : g + s * 20);
        }
    }
}

using DamagedTiffs = CaseTable<DamagedTiff>;

TEST_P(DamagedTiffs, AreRefusedAsDamagedFiles)
{
    const DamagedTiff &c = GetParam();
    const QString path = dir.filePath("page.tif");
    WriteTiff(path, c.layout, [&c](int y, std::uint8_t *row) { FillRow(c.layout, y, row); });
    QByteArray tiff = ReadBytes(path);
    // The fixture loads whole, or its damage would prove nothing.
    BITMAPHANDLE b{};
    ASSERT_EQ(Load(path, 0, &b), SUCCESS);
    L_FreeBitmap(&b);
    c.damage(tiff);
    WriteBytes(path, tiff);
    ExpectRefused(path);
}

INSTANTIATE_TEST_SUITE_P(Layouts, DamagedTiffs, ::testing::ValuesIn(DamagedTiffCases()), ByName());

// A CALS body is decoded by libtiff behind tags of our own: damage in it is refused too.
TEST(DamagedCals, AGarbledBodyIsRefused)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("page.cal");
    WriteCals(path, kWidth * 4, kHeight * 4, 200, [](int x, int y) { return Grey(x, y) < 150; });
    BITMAPHANDLE b{};
    ASSERT_EQ(Load(path, 0, &b), SUCCESS);
    L_FreeBitmap(&b);
    QByteArray cals = ReadBytes(path);
    for (qsizetype at = 2048 + (cals.size() - 2048) / 3; at < 2048 + (cals.size() - 2048) / 2; ++at)
        cals[at] = static_cast<char>(cals[at] ^ 0x5A);
    WriteBytes(path, cals);
    ExpectRefused(path);
}

// What libtiff says about one file is that file's alone: a damaged page read on one thread
// over and over leaves the whole page read beside it on another loading every time.
TEST(TiffComplaintsThreads, ADamagedPageBesideAWholeOneRefusesOnlyItself)
{
    QTemporaryDir dir;
    const TiffLayout g3 = Layout(1, 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX3);
    const QString whole = dir.filePath("whole.tif"), damaged = dir.filePath("damaged.tif");
    WriteTiff(whole, g3, [&g3](int y, std::uint8_t *row) { FillRow(g3, y, row); });
    QByteArray tiff = ReadBytes(whole);
    Shorten(3)(tiff); // every read of it warns
    WriteBytes(damaged, tiff);
    std::atomic<int> wholeLoaded{0}, damagedLoaded{0};
    constexpr int kRounds = 40;
    const auto reader = [](const QString &path, std::atomic<int> &loaded) {
        for (int i = 0; i < kRounds; ++i) {
            BITMAPHANDLE b{};
            if (Load(path, 8, &b) == SUCCESS)
                ++loaded;
            L_FreeBitmap(&b);
        }
    };
    std::thread first(reader, std::cref(whole), std::ref(wholeLoaded));
    std::thread second(reader, std::cref(damaged), std::ref(damagedLoaded));
    first.join();
    second.join();
    EXPECT_EQ(wholeLoaded, kRounds);
    EXPECT_EQ(damagedLoaded, 0);
}

// An old-style JPEG TIFF as scanners once wrote it: the JPEG's header (up to its scan header)
// named by JPEGInterchangeFormat, its coded data as the one strip.
QByteArray OldStyleJpegTiff(const QByteArray &jpeg, int width, int height)
{
    qsizetype at = 2; // past SOI
    while (static_cast<quint8>(jpeg[at + 1]) != 0xDA)
        at += 2 + (static_cast<quint8>(jpeg[at + 2]) << 8 | static_cast<quint8>(jpeg[at + 3]));
    const quint32 header = static_cast<quint32>(
        at + 2 + (static_cast<quint8>(jpeg[at + 2]) << 8 | static_cast<quint8>(jpeg[at + 3])));
    const quint32 data = static_cast<quint32>(jpeg.size()) - header;
    const quint32 ifd = 8 + static_cast<quint32>(jpeg.size() + (jpeg.size() & 1));
    QByteArray tiff("II*\0", 4);
    PutLe32(tiff, ifd);
    tiff += jpeg + QByteArray(jpeg.size() & 1, '\0');
    const std::array<std::array<quint32, 3>, 12> entries = {{
        {TIFFTAG_IMAGEWIDTH, TIFF_LONG, static_cast<quint32>(width)},
        {TIFFTAG_IMAGELENGTH, TIFF_LONG, static_cast<quint32>(height)},
        {TIFFTAG_BITSPERSAMPLE, TIFF_SHORT, 8},
        {TIFFTAG_COMPRESSION, TIFF_SHORT, COMPRESSION_OJPEG},
        {TIFFTAG_PHOTOMETRIC, TIFF_SHORT, PHOTOMETRIC_YCBCR},
        {TIFFTAG_STRIPOFFSETS, TIFF_LONG, 8 + header},
        {TIFFTAG_SAMPLESPERPIXEL, TIFF_SHORT, 3},
        {TIFFTAG_ROWSPERSTRIP, TIFF_LONG, static_cast<quint32>(height)},
        {TIFFTAG_STRIPBYTECOUNTS, TIFF_LONG, data},
        {TIFFTAG_PLANARCONFIG, TIFF_SHORT, PLANARCONFIG_CONTIG},
        {TIFFTAG_JPEGIFOFFSET, TIFF_LONG, 8},
        {TIFFTAG_JPEGIFBYTECOUNT, TIFF_LONG, header},
    }};
    PutLe16(tiff, static_cast<int>(entries.size()));
    for (const auto &[tag, type, value] : entries) {
        PutLe16(tiff, static_cast<int>(tag));
        PutLe16(tiff, static_cast<int>(type));
        PutLe32(tiff, 1);
        PutLe32(tiff, value); // a SHORT sits in the low half
    }
    PutLe32(tiff, 0);
    return tiff;
}

// Some warnings while a page decodes say nothing about damage; such pages load.
TEST(HarmlessTiffWarnings, LeaveThePageLoading)
{
    QTemporaryDir dir;
    BITMAPHANDLE b{}, whole{};
    // The deprecated old-style JPEG scheme, which libtiff names on every read.
    QImage picture(64, 48, QImage::Format_RGB32);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            picture.setPixel(x, y, qRgb(x * 4, y * 5, 128 + x - y));
    const QByteArray jpeg = Encoded(picture, "jpeg");
    WriteBytes(dir.filePath("old.tif"), OldStyleJpegTiff(jpeg, 64, 48));
    WriteBytes(dir.filePath("new.jpg"), jpeg);
    ASSERT_EQ(Load(dir.filePath("old.tif"), 0, &b), SUCCESS);
    ASSERT_EQ(Load(dir.filePath("new.jpg"), 0, &whole), SUCCESS);
    // libtiff turns the YCbCr samples into RGB itself: close to libjpeg's colours, not equal.
    int largest = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            for (int shift = 0; shift < 24; shift += 8)
                largest = std::max(largest, std::abs(static_cast<int>((RgbAt(b, x, y) >> shift) & 255) -
                                                     static_cast<int>((RgbAt(whole, x, y) >> shift) & 255)));
    EXPECT_LE(largest, 8) << "the same JPEG data";
    L_FreeBitmap(&b);
    L_FreeBitmap(&whole);
    // A JPEG page of 20 rows in strips of 8 whose last strip is coded with all 8 rows.
    const TiffLayout rgb = {kWidth, 20, 8, 3, PHOTOMETRIC_RGB, COMPRESSION_JPEG, false, {}};
    const TiffLayout taller = {kWidth, 24, 8, 3, PHOTOMETRIC_RGB, COMPRESSION_JPEG, false, {}};
    WriteTiff(dir.filePath("page.tif"), rgb, [&rgb](int y, std::uint8_t *row) { FillRow(rgb, y, row); });
    WriteTiff(dir.filePath("taller.tif"), taller,
              [&taller](int y, std::uint8_t *row) { FillRow(taller, y, row); });
    QByteArray page = ReadBytes(dir.filePath("page.tif"));
    const QByteArray tallerPage = ReadBytes(dir.filePath("taller.tif"));
    const Blocks strips = BlocksOf(page), tallerStrips = BlocksOf(tallerPage);
    ASSERT_EQ(strips.counts.count, 3u);
    const QByteArray fullStrip =
        tallerPage.mid(tallerStrips.offsets.Get(tallerPage, 2), tallerStrips.counts.Get(tallerPage, 2));
    strips.offsets.Set(page, 2, static_cast<quint32>(page.size()));
    strips.counts.Set(page, 2, static_cast<quint32>(fullStrip.size()));
    WriteBytes(dir.filePath("full-last-strip.tif"), page + fullStrip);
    ASSERT_EQ(Load(dir.filePath("page.tif"), 0, &whole), SUCCESS);
    ASSERT_EQ(Load(dir.filePath("full-last-strip.tif"), 0, &b), SUCCESS);
    int differing = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < kWidth; ++x)
            differing += RgbAt(b, x, y) != RgbAt(whole, x, y);
    EXPECT_EQ(differing, 0) << "the strips before the last one are the same";
    L_FreeBitmap(&b);
    L_FreeBitmap(&whole);
}

// ---- PNG --------------------------------------------------------------------

constexpr int kPngWidth = 37, kPngHeight = 23;

using Indices = std::function<int(int x, int y)>;

COLORREF PaletteColour(int i)
{
    return static_cast<COLORREF>((i * 60 & 255) | (((255 - i * 60) & 255) << 8) | (40 << 16));
}

// The rows of a palette image as PNG filters them (filter 0 before each row), each pass of
// Adam7 after the other when interlaced.
QByteArray PngRows(int bits, const Indices &index, bool interlaced)
{
    struct Pass {
        int x, y, dx, dy;
    };
    const std::vector<Pass> passes =
        interlaced ? std::vector<Pass>{{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                       {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}}
                   : std::vector<Pass>{{0, 0, 1, 1}};
    QByteArray rows;
    for (const Pass &p : passes) {
        const int width = (kPngWidth - p.x + p.dx - 1) / p.dx;
        if (width <= 0)
            continue;
        for (int y = p.y; y < kPngHeight; y += p.dy) {
            QByteArray row((width * bits + 7) / 8 + 1, '\0');
            // The bits that pad the last byte are asked for too, as pixels past the width.
            for (int i = 0; i < (row.size() - 1) * 8 / bits; ++i) {
                const int bit = i * bits, v = index(p.x + i * p.dx, y);
                row[1 + bit / 8] = static_cast<char>(row[1 + bit / 8] | (v << (8 - bits - bit % 8)));
            }
            rows += row;
        }
    }
    return rows;
}

// A palette PNG whose PLTE holds `colours` entries; `afterData` are chunks between the image
// data and IEND, `afterEnd` whatever follows IEND.
QByteArray PalettePng(int bits, int colours, const Indices &index, bool interlaced,
                      const QByteArray &afterData = {}, const QByteArray &afterEnd = {})
{
    QByteArray ihdr("IHDR");
    for (const int v : {kPngWidth, kPngHeight})
        for (int s = 24; s >= 0; s -= 8)
            ihdr += static_cast<char>((v >> s) & 0xFF);
    ihdr += static_cast<char>(bits);
    ihdr += QByteArray("\x03\x00\x00", 3) + static_cast<char>(interlaced ? 1 : 0);
    QByteArray plte("PLTE");
    for (int i = 0; i < colours; ++i) {
        const COLORREF c = PaletteColour(i);
        plte += static_cast<char>(c & 0xFF);
        plte += static_cast<char>((c >> 8) & 0xFF);
        plte += static_cast<char>((c >> 16) & 0xFF);
    }
    const QByteArray data = qCompress(PngRows(bits, index, interlaced)).mid(4); // zlib, without Qt's prefix
    return QByteArray("\x89PNG\r\n\x1A\n", 8) + PngChunk(ihdr) + PngChunk(plte) + PngChunk("IDAT" + data) +
           afterData + PngChunk("IEND") + afterEnd;
}

struct PngCase {
    std::string name;
    std::function<QByteArray()> write;
    Indices index; // the pixels, where the file loads
};

void PrintTo(const PngCase &c, std::ostream *out)
{
    *out << c.name;
}

const Indices kUpTo15 = [](int x, int y) { return (x + y) % 16; };
const Indices kTwoColours = [](int x, int y) { return x < kPngWidth ? (x / 3 + y) % 2 : 0; };
// Indices inside the palette, whatever the padding bits say.
const Indices kPaddingBeyond = [](int x, int y) { return x < kPngWidth ? (x / 3 + y) % 2 : 15; };

std::vector<PngCase> PalettePastItsEnd()
{
    return {
        {"Depth4TwoColoursIndicesTo15", [] { return PalettePng(4, 2, kUpTo15, false); }, {}},
        {"Depth8TwoColoursIndicesTo15", [] { return PalettePng(8, 2, kUpTo15, false); }, {}},
        {"Depth4InterlacedTwoColoursIndicesTo15", [] { return PalettePng(4, 2, kUpTo15, true); }, {}},
        {"Depth1OneColourIndexOne", [] { return PalettePng(1, 1, kTwoColours, false); }, {}},
        {"Depth4OnlyTheLastPixelBeyond",
         [] {
             return PalettePng(
                 4, 2, [](int x, int y) { return x == kPngWidth - 1 && y == 7 ? 5 : kTwoColours(x, y); },
                 false);
         },
         {}},
        // One pixel names the entry just past the last.
        {"Depth2ThreeColoursOneIndexThree",
         [] {
             return PalettePng(
                 2, 3, [](int x, int y) { return x == 20 && y == 11 ? 3 : (x + y) % 3; }, false);
         },
         {}},
    };
}

std::vector<PngCase> PalettesThatHold()
{
    const QByteArray text = PngChunk(QByteArray("tEXtComment\0after the data", 26));
    return {
        // A palette shorter than the depth allows, every index inside it.
        {"Depth4TwoColours", [] { return PalettePng(4, 2, kTwoColours, false); }, kTwoColours},
        {"Depth4InterlacedTwoColours", [] { return PalettePng(4, 2, kTwoColours, true); }, kTwoColours},
        {"Depth4PaddingBitsBeyond", [] { return PalettePng(4, 2, kPaddingBeyond, false); }, kPaddingBeyond},
        {"Depth1PaddingBitsBeyond",
         [] {
             return PalettePng(
                 1, 1, [](int x, int) { return x < kPngWidth ? 0 : 1; }, false);
         },
         [](int, int) { return 0; }},
        {"TextChunkAfterTheData", [text] { return PalettePng(4, 16, kUpTo15, false, text); }, kUpTo15},
        {"ChunksAndBytesAfterTheEnd",
         [text] {
             return PalettePng(8, 16, kUpTo15, false, {}, text + PngChunk("IDATxyz") + "trailing bytes");
         },
         kUpTo15},
    };
}

using PalettePngs = CaseTable<PngCase>;

TEST_P(PalettePngs, LoadExactlyWhenEveryIndexIsInThePalette)
{
    const PngCase &c = GetParam();
    const QString path = dir.filePath("page.png");
    WriteBytes(path, c.write());
    if (!c.index) {
        ExpectRefused(path);
        return;
    }
    ExpectLoads(path, [&c](const BITMAPHANDLE &b) {
        int wrong = 0;
        for (int y = 0; y < kPngHeight; ++y)
            for (int x = 0; x < kPngWidth; ++x)
                wrong += RgbAt(b, x, y) != PaletteColour(c.index(x, y));
        return wrong;
    });
}

INSTANTIATE_TEST_SUITE_P(PastTheEnd, PalettePngs, ::testing::ValuesIn(PalettePastItsEnd()), ByName());
INSTANTIATE_TEST_SUITE_P(Holding, PalettePngs, ::testing::ValuesIn(PalettesThatHold()), ByName());

// ---- BMP, run-length encoded ------------------------------------------------

constexpr int kBmpWidth = 181, kBmpHeight = 20; // rows padded to 184 pixels at 8 bits, 184 at 4

// The codes of a run-length BMP.
struct RleCodes {
    bool fourBit = false;
    QByteArray bytes;
    // A byte of pixels of colour `index`: one at 8 bits, two at 4.
    char Pixels(int index) const { return static_cast<char>(fourBit ? index * 0x11 : index); }
    RleCodes &Run(int count, int index)
    {
        bytes += static_cast<char>(count);
        bytes += Pixels(index);
        return *this;
    }
    RleCodes &Escape(int code)
    {
        bytes += '\0';
        bytes += static_cast<char>(code);
        return *this;
    }
    RleCodes &EndOfLine() { return Escape(0); }
    RleCodes &EndOfBitmap() { return Escape(1); }
    RleCodes &Move(int right, int on)
    {
        Escape(2);
        bytes += static_cast<char>(right);
        bytes += static_cast<char>(on);
        return *this;
    }
    // `count` pixels stored as they are, padded to a 16-bit word.
    RleCodes &Stored(int count, int index)
    {
        Escape(count);
        const int size = fourBit ? (count + 1) / 2 : count;
        bytes += QByteArray(size + (size & 1), Pixels(index));
        return *this;
    }
};

// The value of every pixel of a row as the file stores it (rows count from the bottom).
int RowValue(int row, int x)
{
    return (row + x / 9) % 14 + 1;
}

// One row in runs of nine pixels, the last run `extra` pixels longer.
RleCodes &Row(RleCodes &codes, int row, int extra = 0)
{
    for (int x = 0; x < kBmpWidth; x += 9) {
        const int run = std::min(9, kBmpWidth - x);
        codes.Run(run + (x + run == kBmpWidth ? extra : 0), RowValue(row, x));
    }
    return codes.EndOfLine();
}

// Rows from..to-1 whole.
RleCodes Rows(int from, int to, RleCodes codes = {})
{
    for (int r = from; r < to; ++r)
        Row(codes, r);
    return codes;
}

QByteArray RleBmp(const RleCodes &codes)
{
    const bool fourBit = codes.fourBit;
    const int colours = fourBit ? 16 : 256;
    QByteArray bmp("BM");
    const quint32 offset = 54 + colours * 4;
    for (const quint32 v : {offset + static_cast<quint32>(codes.bytes.size()), 0u, offset, 40u,
                            static_cast<quint32>(kBmpWidth), static_cast<quint32>(kBmpHeight)})
        PutLe32(bmp, v);
    PutLe16(bmp, 1);
    PutLe16(bmp, fourBit ? 4 : 8);
    for (const quint32 v : {fourBit ? 2u : 1u, static_cast<quint32>(codes.bytes.size()), 2835u, 2835u,
                            static_cast<quint32>(colours), 0u})
        PutLe32(bmp, v);
    for (int i = 0; i < colours; ++i)
        PutLe32(bmp, static_cast<quint32>(PaletteColour(i) & 0xFF) << 16 | (PaletteColour(i) & 0xFF00) |
                         (PaletteColour(i) >> 16 & 0xFF));
    return bmp + codes.bytes;
}

struct BmpCase {
    std::string name;
    RleCodes codes;
    int wholeRows; // rows from the bottom that load exactly; -1 where the file is refused
};

void PrintTo(const BmpCase &c, std::ostream *out)
{
    *out << c.name;
}

std::vector<BmpCase> RleCases()
{
    const auto runPastRow = [](bool fourBit) {
        RleCodes codes = Rows(0, 5, RleCodes{fourBit, {}});
        Row(codes, 5).bytes.chop(2); // the row's end-of-line code taken back
        return codes.Run(10, 3).EndOfLine();
    };
    const RleCodes pastRow = runPastRow(false), fourBitPastRow = runPastRow(true);
    RleCodes longRuns = Rows(0, 5);
    for (int i = 0; i < 4; ++i)
        longRuns.Run(255, 7); // 1,020 pixels on a row of 181
    longRuns.EndOfLine();
    RleCodes stored = Rows(0, 5).Run(178, 2).Stored(8, 5).EndOfLine();
    RleCodes moveRight = Rows(0, 5).Run(100, 2).Move(100, 0).Run(2, 2).EndOfLine();
    RleCodes moveOn = Rows(0, 5).Move(0, 30).Run(2, 2).EndOfLine();
    RleCodes padded;
    for (int r = 0; r < kBmpHeight; ++r)
        Row(padded, r, 3);
    return {
        {"RunPastItsRow", Rows(6, kBmpHeight, pastRow).EndOfBitmap(), -1},
        {"RunsOf1020PixelsOnARowOf181", Rows(6, kBmpHeight, longRuns).EndOfBitmap(), -1},
        {"RunOnePixelPastThePadding",
         [] {
             RleCodes c;
             for (int r = 0; r < kBmpHeight; ++r)
                 Row(c, r, r == 9 ? 4 : 3);
             return c.EndOfBitmap();
         }(),
         -1},
        {"StoredPixelsPastTheRow", Rows(6, kBmpHeight, stored).EndOfBitmap(), -1},
        {"MovePastTheRow", Rows(6, kBmpHeight, moveRight).EndOfBitmap(), -1},
        {"MovePastThePage", moveOn.EndOfBitmap(), -1},
        {"RowsPastThePage", Rows(0, kBmpHeight + 3).EndOfBitmap(), -1},
        {"FourBitRunPastItsRow", Rows(6, kBmpHeight, fourBitPastRow).EndOfBitmap(), -1},
        // What loads as before: rows run into their padding as one writer stores them, a move
        // inside the page, a page whose codes end before its last row.
        {"RunsIntoThePadding", padded.EndOfBitmap(), kBmpHeight},
        {"MoveInsideThePage", Rows(0, 5).Run(90, 2).Move(40, 2).Run(2, 2).EndOfBitmap(), 5},
        {"EndBeforeTheLastRow", Rows(0, 12).EndOfBitmap(), 12},
        {"FourBitWhole", Rows(0, kBmpHeight, RleCodes{true, {}}).EndOfBitmap(), kBmpHeight},
    };
}

using RleBmps = CaseTable<BmpCase>;

TEST_P(RleBmps, CodesLeavingTheirRowOrThePageAreRefused)
{
    const BmpCase &c = GetParam();
    const QString path = dir.filePath("page.bmp");
    WriteBytes(path, RleBmp(c.codes));
    if (c.wholeRows < 0) {
        ExpectRefused(path);
        return;
    }
    ExpectLoads(path, [&c](const BITMAPHANDLE &b) {
        int wrong = 0;
        for (int r = 0; r < c.wholeRows; ++r)
            for (int x = 0; x < kBmpWidth; ++x)
                wrong += RgbAt(b, x, kBmpHeight - 1 - r) != PaletteColour(RowValue(r, x));
        return wrong;
    });
}

INSTANTIATE_TEST_SUITE_P(Codes, RleBmps, ::testing::ValuesIn(RleCases()), ByName());

} // namespace

// TIFF pages whose structure is whole but whose strips or tiles are damaged: cut or zeroed
// inside, garbled, their byte counts halved, a header that lies about the samples, on the
// scanline roads and the RGBA road alike, and a CALS body decoded behind tags of our own.
// libtiff says so, often while still reporting success; none of these may load as a page,
// while the same files undamaged, and pages that draw only harmless warnings, load.
#include "damaged_file_tables.h"
#include "tests/support/file_fixtures.h"
#include "platform/imaging/imaging_codec.h"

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
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

using namespace tessary;
using namespace fixtures;

namespace {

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

// Strip or tile i's bytes replaced by `bytes`, put at the end of the file.
void ReplaceBlock(QByteArray &tiff, quint32 i, const QByteArray &bytes)
{
    const Blocks b = BlocksOf(tiff);
    b.offsets.Set(tiff, i, static_cast<quint32>(tiff.size()));
    b.counts.Set(tiff, i, static_cast<quint32>(bytes.size()));
    tiff += bytes;
}

QByteArray BlockBytes(const QByteArray &tiff, quint32 i)
{
    const Blocks b = BlocksOf(tiff);
    return tiff.mid(b.offsets.Get(tiff, i), b.counts.Get(tiff, i));
}

Damage Then(Damage first, Damage second)
{
    return [first, second](QByteArray &tiff) {
        first(tiff);
        second(tiff);
    };
}

// Bytes as old-style LZW codes, as early writers stored them: packed from the low bit, the
// code width growing one code later than the LZW of the TIFF rules.
QByteArray OldStyleLzwCodes(const QByteArray &data)
{
    QByteArray out;
    quint32 bits = 0;
    int held = 0, width = 9;
    const auto put = [&](int code) {
        bits |= static_cast<quint32>(code) << held;
        for (held += width; held >= 8; held -= 8, bits >>= 8)
            out += static_cast<char>(bits & 0xFF);
    };
    std::map<std::pair<int, int>, int> table;
    int next = 258;
    const auto grow = [&] {
        if (next > (1 << width) && width < 12)
            ++width;
    };
    put(256); // clear
    int prefix = static_cast<quint8>(data[0]);
    for (qsizetype i = 1; i < data.size(); ++i) {
        const int c = static_cast<quint8>(data[i]);
        if (const auto known = table.find({prefix, c}); known != table.end()) {
            prefix = known->second;
            continue;
        }
        put(prefix);
        table[{prefix, c}] = next++;
        grow();
        if (next >= 4090) {
            put(256);
            table.clear();
            next = 258;
            width = 9;
        }
        prefix = c;
    }
    put(prefix);
    ++next;
    grow();
    put(257); // end of information
    if (held > 0)
        out += static_cast<char>(bits & 0xFF);
    return out;
}

void FillRow(const TiffLayout &l, int y, std::uint8_t *row);

// Every strip of a page written with `layout` encoded again as old-style LZW.
Damage OldStyleLzw(const TiffLayout &layout)
{
    return [layout](QByteArray &tiff) {
        const quint32 rowsPerStrip = Tag(tiff, TIFFTAG_ROWSPERSTRIP).Get(tiff, 0);
        const int rowBytes = (layout.width * layout.bitsPerSample * layout.samplesPerPixel + 7) / 8;
        for (quint32 i = 0; i < BlocksOf(tiff).counts.count; ++i) {
            QByteArray rows;
            for (int y = static_cast<int>(i * rowsPerStrip);
                 y < std::min(layout.height, static_cast<int>((i + 1) * rowsPerStrip)); ++y) {
                QByteArray row(rowBytes, '\0');
                FillRow(layout, y, reinterpret_cast<std::uint8_t *>(row.data()));
                rows += row;
            }
            ReplaceBlock(tiff, i, OldStyleLzwCodes(rows));
        }
        ASSERT_EQ(Tag(tiff, TIFFTAG_COMPRESSION).Get(tiff, 0), quint32{COMPRESSION_LZW});
    };
}

// A few bytes that are no marker put into the middle strip's JPEG stream before a marker:
// its end (where some writers leave them) or its scan.
Damage StrayBytesInJpegStrip(const char *marker, int count, bool fill = false)
{
    return [marker, count, fill](QByteArray &tiff) {
        const quint32 i = Middle(BlocksOf(tiff));
        QByteArray strip = BlockBytes(tiff, i);
        const qsizetype at = strip.lastIndexOf(QByteArray(marker, 2));
        ASSERT_GT(at, 0);
        QByteArray stray;
        for (int b = 0; b < count; ++b)
            stray += fill ? (b % 3 == 1 ? '\xFF' : '\0') : static_cast<char>(b * 37 % 251);
        strip.insert(at, stray);
        ReplaceBlock(tiff, i, strip);
    };
}

// The first quantization table of the file's JPEG tables zeroed.
Damage ZeroQuantizationTable()
{
    return [](QByteArray &tiff) { ASSERT_TRUE(ZeroFirstQuantizationTable(tiff)); };
}

struct DamagedTiff {
    std::string name; // the road the page takes, the layout and the damage
    TiffLayout layout;
    Damage damage;
    bool loads = false; // a harmless change: the page loads exactly as without it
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
        // Old-style LZW: libtiff names the scheme and decodes it whole; its damage is damage.
        {"ScanlineOldStyleLzwGrey", lzwGrey, OldStyleLzw(lzwGrey), true},
        {"ScanlineOldStyleLzwGreyGarbled", lzwGrey, Then(OldStyleLzw(lzwGrey), Overwrite(false))},
        {"ScanlineOldStyleLzwGreyStripShort", lzwGrey, Then(OldStyleLzw(lzwGrey), Shorten(40))},
        {"RgbaOldStyleLzwExtraSamples", Layout(8, 4, PHOTOMETRIC_RGB, COMPRESSION_LZW),
         OldStyleLzw(Layout(8, 4, PHOTOMETRIC_RGB, COMPRESSION_LZW)), true},
        // Stray bytes in a JPEG strip: after its last row harmless, before its scan damage.
        {"ScanlineJpegRgbFillBytesBeforeStripEnd", jpegRgb, StrayBytesInJpegStrip("\xFF\xD9", 5, true), true},
        {"ScanlineJpegGreyFillBytesBeforeStripEnd", jpegGrey, StrayBytesInJpegStrip("\xFF\xD9", 12, true),
         true},
        // No quantizer may be zero: a table of zeros loses every coefficient.
        {"ScanlineJpegRgbQuantizationTableZero", jpegRgb, ZeroQuantizationTable()},
        {"ScanlineJpegGreyQuantizationTableZero", jpegGrey, ZeroQuantizationTable()},
        // Garbled bytes there are what a damaged scan leaves, however few.
        {"ScanlineJpegRgbStrayBytesBeforeStripEnd", jpegRgb, StrayBytesInJpegStrip("\xFF\xD9", 5)},
        {"ScanlineJpegGreyStrayBytesBeforeStripEnd", jpegGrey, StrayBytesInJpegStrip("\xFF\xD9", 12)},
        {"ScanlineJpegRgbStrayBytesBeforeStripScan", jpegRgb, StrayBytesInJpegStrip("\xFF\xDA", 5)},
        {"ScanlineJpegRgbKilobyteBeforeStripEnd", jpegRgb, StrayBytesInJpegStrip("\xFF\xD9", 1024)},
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

TEST_P(DamagedTiffs, AreRefusedAndHarmlessChangesLoadExactly)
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
    const QString damaged = dir.filePath("damaged.tif");
    WriteBytes(damaged, tiff);
    if (c.loads)
        ExpectLoadsAlike(damaged, path);
    else
        ExpectRefused(damaged);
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

// Layouts that printers' drivers write and libtiff's RGBA reader cannot draw: RGB at 4 bits a
// sample (Ghostscript's tiff12nc device) and CMYK at 16 (tiff64nc). Each page shows known
// colours in bands of 20 columns.
struct PrinterLayout {
    std::string name;
    TiffLayout layout;
    std::vector<COLORREF> bands;
};

void PrintTo(const PrinterLayout &c, std::ostream *out)
{
    *out << c.name;
}

class PrinterLayouts : public CaseTable<PrinterLayout>
{
};

// The page's samples, as the band each pixel lies in asks for.
void FillPrinterRow(const PrinterLayout &c, int y, std::uint8_t *row)
{
    (void)y;
    const TiffLayout &l = c.layout;
    for (int x = 0; x < l.width; ++x) {
        const int band = x / 20 % static_cast<int>(c.bands.size());
        if (l.bitsPerSample == 4) {
            // Red, green, blue: 15 levels map to 0..255 in steps of 17.
            const COLORREF rgb = c.bands[static_cast<std::size_t>(band)];
            for (int s = 0; s < 3; ++s) {
                const int sample = x * 3 + s, v = static_cast<int>((rgb >> (8 * s)) & 0xFF) / 17;
                row[sample / 2] = static_cast<std::uint8_t>(row[sample / 2] | (sample % 2 ? v : v << 4));
            }
        } else {
            // Cyan, magenta, yellow, black at 16 bits: none, black, cyan, red, half black.
            static const std::uint16_t inks[][4] = {
                {0, 0, 0, 0}, {0, 0, 0, 65535}, {65535, 0, 0, 0}, {0, 65535, 65535, 0}, {0, 0, 0, 32896}};
            auto *samples = reinterpret_cast<std::uint16_t *>(row);
            for (int s = 0; s < 4; ++s)
                samples[x * 4 + s] = inks[band][s];
        }
    }
}

TEST_P(PrinterLayouts, AreReadWithTheirColours)
{
    const PrinterLayout &c = GetParam();
    const QString path = dir.filePath("printed.tif");
    WriteTiff(path, c.layout, [&c](int y, std::uint8_t *row) { FillPrinterRow(c, y, row); });
    BITMAPHANDLE b{};
    ASSERT_EQ(Load(path, 0, &b), SUCCESS);
    EXPECT_EQ(b.BitsPerPixel, 24);
    int wrong = 0;
    for (int y = 0; y < c.layout.height; ++y)
        for (int x = 0; x < c.layout.width; ++x)
            wrong += RgbAt(b, x, y) != c.bands[static_cast<std::size_t>(x / 20 % c.bands.size())];
    EXPECT_EQ(wrong, 0);
    L_FreeBitmap(&b);
}

INSTANTIATE_TEST_SUITE_P(
    Drivers, PrinterLayouts,
    ::testing::Values(
        PrinterLayout{"Rgb4Bits",
                      {kWidth, kHeight, 4, 3, PHOTOMETRIC_RGB, COMPRESSION_NONE, false, {}},
                      {0xFFFFFF, 0x000000, 0x0000FF, 0x00FF00, 0xFF0000, 0x443322}},
        PrinterLayout{"Rgb4BitsLzw",
                      {kWidth, kHeight, 4, 3, PHOTOMETRIC_RGB, COMPRESSION_LZW, false, {}},
                      {0xFFFFFF, 0x000000, 0x0000FF, 0x00FF00, 0xFF0000, 0x443322}},
        PrinterLayout{"Cmyk16Bits",
                      {kWidth, kHeight, 16, 4, PHOTOMETRIC_SEPARATED, COMPRESSION_NONE, false, {}},
                      {0xFFFFFF, 0x000000, 0xFFFF00, 0x0000FF, 0x7F7F7F}},
        PrinterLayout{"Cmyk16BitsDeflate",
                      {kWidth, kHeight, 16, 4, PHOTOMETRIC_SEPARATED, COMPRESSION_ADOBE_DEFLATE, false, {}},
                      {0xFFFFFF, 0x000000, 0xFFFF00, 0x0000FF, 0x7F7F7F}}),
    ByName());

// The same layouts in tiles, which the reader takes only through libtiff's RGBA reader: a
// valid file it cannot draw is not supported, not invalid.
TEST(PrinterLayoutsInTiles, AreNotSupportedRatherThanInvalid)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("tiled.tif");
    const PrinterLayout c{"Rgb4BitsTiled",
                          {kWidth, kHeight, 4, 3, PHOTOMETRIC_RGB, COMPRESSION_NONE, true, {}},
                          {0xFFFFFF, 0x000000}};
    WriteTiff(path, c.layout, [&c](int y, std::uint8_t *row) { FillPrinterRow(c, y, row); });
    for (const L_INT bits : {0, 8}) {
        BITMAPHANDLE b{};
        EXPECT_EQ(Load(path, bits, &b), ERROR_FORMAT_UNSUPPORTED);
        EXPECT_FALSE(BitmapAllocated(b));
    }
}

} // namespace

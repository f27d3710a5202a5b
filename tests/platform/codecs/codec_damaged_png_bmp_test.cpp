// PNG and BMP pages whose structure is whole but whose pixels are not: a palette index beyond
// the palette, run-length codes that leave their row or the page. None may load as a page;
// short palettes used within their entries, chunks after the image's end, rows run into
// their padding and moves inside the page load exactly as before.
#include "damaged_file_tables.h"
#include "tests/support/file_fixtures.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

using namespace tessary;
using namespace fixtures;

namespace {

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
// data and IEND, `afterEnd` whatever follows IEND, `afterRows` bytes the image data holds
// after its last row, deflated at `level` with the rows.
QByteArray PalettePng(int bits, int colours, const Indices &index, bool interlaced,
                      const QByteArray &afterData = {}, const QByteArray &afterEnd = {},
                      const QByteArray &afterRows = {}, int level = -1)
{
    QByteArray ihdr("IHDR");
    for (const int v : {kPngWidth, kPngHeight})
        PutBe32(ihdr, static_cast<quint32>(v));
    ihdr += static_cast<char>(bits);
    ihdr += QByteArray("\x03\x00\x00", 3) + static_cast<char>(interlaced ? 1 : 0);
    QByteArray plte("PLTE");
    for (int i = 0; i < colours; ++i) {
        const COLORREF c = PaletteColour(i);
        plte += static_cast<char>(c & 0xFF);
        plte += static_cast<char>((c >> 8) & 0xFF);
        plte += static_cast<char>((c >> 16) & 0xFF);
    }
    // zlib, without Qt's prefix
    const QByteArray data = qCompress(PngRows(bits, index, interlaced) + afterRows, level).mid(4);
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
        // Image data running on after the last row: libpng would inflate all of it, however
        // long, before it says there was too much.
        {"RowsRunningOnFor128KiB",
         [] { return PalettePng(4, 16, kUpTo15, false, {}, {}, QByteArray(128 * 1024, '\0'), 0); },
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
        // A few bytes more than the rows need, as some writers leave them.
        {"RowsRunningOnForFortyBytes",
         [] { return PalettePng(8, 16, kUpTo15, false, {}, {}, QByteArray(40, '\0')); }, kUpTo15},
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

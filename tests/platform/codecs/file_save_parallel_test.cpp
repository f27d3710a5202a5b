// Files written in pieces on several threads: the pieces join into valid files whose pixels
// are the bitmap's, the same on one thread and on four; joined deflate streams inflate to
// the joined data; palette rows deflated from their indices inflate to the rows' colours, as
// they are and as PNG rows, and to the indices themselves; PDF images read back in poppler.
#include "tests/support/file_fixtures.h"
#include "platform/imaging/imaging_codec.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <random>

using namespace tessary;
using namespace fixtures;

namespace {

// Bitmaps of every depth the layer holds, with repeated rows (line work), changing rows
// and noise, in sizes that make one piece, several pieces and a last piece of one row.
struct Case {
    const char *name;
    int width, height, bits;
};
const Case kCases[] = {
    {"one pixel", 1, 1, 8},
    {"one column", 1, 300, 8},
    {"line work", 3001, 1401, 8},
    {"rows too wide for the window to reach the row above", 10923, 200, 8},
    {"odd rows", 2999, 700, 8},
    {"bilevel", 2001, 1100, 1},
    {"sixteen colours", 777, 333, 4},
    {"true colour noise", 1500, 1399, 24},
    {"thirty-two bits", 901, 905, 32},
};

void Fill(BITMAPHANDLE *b, const Case &c)
{
    ASSERT_EQ(L_CreateBitmap(b, sizeof(BITMAPHANDLE), c.width, c.height, c.bits), SUCCESS);
    b->XResolution = 200;
    b->YResolution = 300;
    std::mt19937 rng(static_cast<unsigned>(c.width * 7 + c.bits));
    if (c.bits <= 8) {
        for (int i = 0; i < (1 << c.bits); ++i)
            b->pPalette[i] = RGBQUAD{static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng()),
                                     static_cast<std::uint8_t>(rng()), 0};
        b->nColors = static_cast<L_UINT>(1 << c.bits);
    }
    const std::size_t pixelBytes =
        (static_cast<std::size_t>(c.width) * static_cast<std::size_t>(c.bits) + 7) / 8;
    for (int y = 0; y < c.height; ++y) {
        std::uint8_t *row = L_BitmapRow(b, y);
        if (c.bits >= 24) { // noise: deflate keeps it in stored blocks
            for (std::size_t i = 0; i < pixelBytes; ++i)
                row[i] = static_cast<std::uint8_t>(rng());
        } else if (y > 0 && (y / 37) % 3 != 0) { // runs of rows that repeat the one above
            std::memcpy(row, L_BitmapRow(b, y - 1), pixelBytes);
        } else {
            for (std::size_t i = 0; i < pixelBytes; ++i)
                row[i] = (i + static_cast<std::size_t>(y)) % 13 == 0 ? static_cast<std::uint8_t>(rng()) : 0;
        }
    }
}

L_INT SaveOn(int threads, const QString &path, BITMAPHANDLE *b, L_INT format)
{
    const L_INT previous = L_SetWorkerThreads(threads);
    const L_INT rc = L_SaveFile(U16(path).c_str(), b, format, 24, 0, 1, nullptr);
    L_SetWorkerThreads(previous);
    return rc;
}

std::uint32_t Be32(const QByteArray &d, qsizetype at)
{
    const auto *p = reinterpret_cast<const std::uint8_t *>(d.constData() + at);
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

// The R, G, B rows that PNG rows of filtered data stand for (the writer uses None and Up);
// empty where a row has another filter type.
std::vector<std::uint8_t> Unfilter(const std::vector<std::uint8_t> &filtered, int width, int height)
{
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(height) * rowBytes);
    for (std::size_t y = 0; y < static_cast<std::size_t>(height); ++y) {
        const std::uint8_t filter = filtered[y * (rowBytes + 1)];
        if (filter != 0 && filter != 2)
            return {};
        for (std::size_t i = 0; i < rowBytes; ++i)
            rows[y * rowBytes + i] =
                static_cast<std::uint8_t>(filtered[y * (rowBytes + 1) + 1 + i] +
                                          (filter == 2 && y > 0 ? rows[(y - 1) * rowBytes + i] : 0));
    }
    return rows;
}

std::vector<std::uint8_t> RgbRows(const BITMAPHANDLE &b, int first, int end)
{
    const std::size_t rowBytes = static_cast<std::size_t>(b.Width) * 3;
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(end - first) * rowBytes + 1);
    for (int y = first; y < end; ++y)
        codec::RowToRGB(b, y, rows.data() + static_cast<std::size_t>(y - first) * rowBytes);
    rows.pop_back();
    return rows;
}

// Every chunk's CRC holds, and the IDAT chunks make one zlib stream whose Adler-32 holds and
// which inflates to exactly the bitmap's rows, filtered. A palette page's first row goes
// unfiltered: its rows were deflated from their indices.
void ExpectWholePngStream(const QString &path, const BITMAPHANDLE &src)
{
    const int width = src.Width, height = src.Height;
    const QByteArray file = ReadBytes(path);
    QByteArray idat;
    qsizetype at = 8;
    bool ended = false;
    while (at + 12 <= file.size() && !ended) {
        const qsizetype length = Be32(file, at);
        ASSERT_LE(at + 12 + length, file.size());
        const QByteArray type = file.mid(at + 4, 4);
        const auto crc = crc32(0, reinterpret_cast<const Bytef *>(file.constData() + at + 4),
                               static_cast<uInt>(length + 4));
        EXPECT_EQ(crc, Be32(file, at + 8 + length)) << type.constData();
        if (type == "IDAT")
            idat += file.mid(at + 8, length);
        ended = type == "IEND";
        at += 12 + length;
    }
    EXPECT_TRUE(ended);
    EXPECT_EQ(at, file.size());
    const std::size_t expected = static_cast<std::size_t>(height) * (static_cast<std::size_t>(width) * 3 + 1);
    std::vector<std::uint8_t> raw(expected + 1);
    uLongf size = static_cast<uLongf>(raw.size());
    ASSERT_EQ(uncompress(raw.data(), &size, reinterpret_cast<const Bytef *>(idat.constData()),
                         static_cast<uLong>(idat.size())),
              Z_OK);
    ASSERT_EQ(size, expected);
    raw.pop_back();
    EXPECT_TRUE(Unfilter(raw, width, height) == RgbRows(src, 0, height));
    if (src.BitsPerPixel == 8) {
        EXPECT_EQ(raw.front(), 0);
    }
}

TEST(FileSavePiecesThreads, OneAndFourThreadsWriteTheBitmapsPixels)
{
    QTemporaryDir dir;
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        BITMAPHANDLE src{};
        Fill(&src, c);
        for (L_INT format : {FILE_PNG, FILE_TIF}) {
            QByteArray decoded[2];
            for (int threads : {1, 4}) {
                SCOPED_TRACE(threads);
                const QString path = dir.filePath(QStringLiteral("%1-%2.%3")
                                                      .arg(threads)
                                                      .arg(c.bits)
                                                      .arg(format == FILE_PNG ? "png" : "tif"));
                ASSERT_EQ(SaveOn(threads, path, &src, format), SUCCESS);
                if (format == FILE_PNG)
                    ExpectWholePngStream(path, src);
                BITMAPHANDLE back{};
                ASSERT_EQ(Load(path, 24, &back), SUCCESS);
                ASSERT_EQ(back.Width, c.width);
                ASSERT_EQ(back.Height, c.height);
                EXPECT_EQ(back.XResolution, 200);
                EXPECT_EQ(back.YResolution, 300);
                EXPECT_EQ(DifferingPixels(back, src), 0);
                for (int y = 0; y < c.height; ++y)
                    decoded[threads == 4].append(reinterpret_cast<const char *>(L_BitmapRow(&back, y)),
                                                 c.width * 3);
                L_FreeBitmap(&back);
            }
            EXPECT_TRUE(decoded[0] == decoded[1]);
        }
        L_FreeBitmap(&src);
    }
}

// The top-left width x height pixels of the page pdftoppm renders at `dpi`, as R, G, B rows
// (it rounds a page's size in pixels up: a fraction of a pixel makes one more).
QByteArray PdftoppmPixels(const QString &path, int dpi, int width, int height)
{
    QProcess run;
    run.start(QStringLiteral("pdftoppm"),
              {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-W"), QString::number(width),
               QStringLiteral("-H"), QString::number(height), path});
    if (!run.waitForFinished(60000) || run.exitStatus() != QProcess::NormalExit || run.exitCode() != 0)
        return {};
    const QByteArray ppm = run.readAllStandardOutput();
    const QByteArray header =
        "P6\n" + QByteArray::number(width) + ' ' + QByteArray::number(height) + "\n255\n";
    return ppm.startsWith(header) ? ppm.mid(header.size()) : QByteArray("wrong header");
}

// A PDF of the case's bitmap at one page pixel per bitmap pixel, written on `threads`.
void SavePdf(const Case &c, int threads, const QString &path, BITMAPHANDLE *src)
{
    Fill(src, c);
    src->YResolution = src->XResolution;
    ASSERT_EQ(SaveOn(threads, path, src, FILE_PDF), SUCCESS);
}

// A PDF holds a palette page's indices under an indexed colour space, any other page's PNG
// rows under the PNG predictors: poppler reads back every pixel through the layer's loader,
// written on one thread and on four.
TEST(FileSavePiecesThreads, PdfImagesReadBackPixelForPixel)
{
    QTemporaryDir dir;
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        for (int threads : {1, 4}) {
            SCOPED_TRACE(threads);
            const QString path = dir.filePath(QStringLiteral("%1-%2.pdf").arg(threads).arg(c.bits));
            BITMAPHANDLE src{}, back{};
            SavePdf(c, threads, path, &src);
            FILEINFO info{};
            ASSERT_EQ(Load(path, 24, &back, 1, &info, src.XResolution), SUCCESS);
            ASSERT_EQ(back.Width, c.width);
            ASSERT_EQ(back.Height, c.height);
            EXPECT_EQ(DifferingPixels(back, src), 0);
            L_FreeBitmap(&back);
            L_FreeBitmap(&src);
        }
    }
}

// The same files read by another program: pdftoppm renders every pixel as it was. (Apart from
// the threaded suites: the sanitizer for threads misreads the workers' locks once a process
// has been started.)
TEST(FileSavePdf, PdftoppmReadsEveryPixel)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
        GTEST_SKIP() << "pdftoppm is not installed";
    QTemporaryDir dir;
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QStringLiteral("%1.pdf").arg(c.bits));
        BITMAPHANDLE src{};
        SavePdf(c, 4, path, &src);
        QByteArray expected;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const COLORREF rgb = RgbAt(src, x, y);
                for (int shift : {0, 8, 16})
                    expected.append(static_cast<char>(rgb >> shift & 0xFF));
            }
        EXPECT_TRUE(PdftoppmPixels(path, src.XResolution, c.width, c.height) == expected);
        L_FreeBitmap(&src);
    }
}

TEST(FileSavePiecesThreads, ACancelBetweenPiecesEndsEveryWorker)
{
    QTemporaryDir dir;
    BITMAPHANDLE b{};
    Fill(&b, Case{"line work", 3001, 4000, 8});
    auto cancel = [](L_INT percent, void *) -> L_INT { return percent >= 30 ? ERROR_USER_ABORT : SUCCESS; };
    L_SetStatusCallBack(cancel, nullptr, nullptr, nullptr);
    for (L_INT format : {FILE_PNG, FILE_TIF, FILE_PDF})
        EXPECT_EQ(SaveOn(4, dir.filePath(QStringLiteral("cancelled")), &b, format), ERROR_USER_ABORT);
    L_SetStatusCallBack(nullptr, nullptr, nullptr, nullptr);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("cancelled"))));
    L_FreeBitmap(&b);
}

// Raw inflate of a whole stream; empty on any error.
std::vector<std::uint8_t> Inflate(const std::vector<std::uint8_t> &stream, std::size_t expected)
{
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK)
        return {};
    std::vector<std::uint8_t> out(expected + 16);
    z.next_in = const_cast<Bytef *>(stream.data());
    z.avail_in = static_cast<uInt>(stream.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = inflate(&z, Z_FINISH);
    out.resize(z.total_out);
    const bool whole = rc == Z_STREAM_END && z.avail_in == 0;
    inflateEnd(&z);
    return whole ? out : std::vector<std::uint8_t>{};
}

TEST(DeflateJoin, JoinedPiecesInflateToTheJoinedData)
{
    std::mt19937 rng(5);
    // Pieces deflate into stored, fixed and dynamic blocks, and into several blocks.
    std::vector<std::vector<std::uint8_t>> pieces;
    pieces.push_back({});
    pieces.push_back({'a'});
    pieces.emplace_back(70000);
    for (auto &v : pieces.back())
        v = static_cast<std::uint8_t>(rng());
    pieces.emplace_back(QByteArrayLiteral("a short piece of text, a short piece").size());
    std::memcpy(pieces.back().data(), "a short piece of text, a short piece", pieces.back().size());
    pieces.emplace_back(900000);
    for (std::size_t i = 0; i < pieces.back().size(); ++i)
        pieces.back()[i] = i % 4099 < 40 ? static_cast<std::uint8_t>(rng() % 7) : 0;
    for (int level : {1, 3, 6, 12}) {
        SCOPED_TRACE(level);
        codec::Deflater deflater(level);
        std::vector<std::uint8_t> stream, joined;
        for (std::size_t p = 0; p < pieces.size(); ++p) {
            deflater.Raw(pieces[p].data(), pieces[p].size(), p + 1 == pieces.size(), stream);
            joined.insert(joined.end(), pieces[p].begin(), pieces[p].end());
        }
        EXPECT_TRUE(Inflate(stream, joined.size()) == joined);
    }
}

TEST(DeflateJoin, WhatIsNotOneWholeStreamIsRefused)
{
    codec::Deflater deflater(6);
    std::vector<std::uint8_t> data(5000);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(i * i % 251);
    std::vector<std::uint8_t> whole;
    deflater.Raw(data.data(), data.size(), true, whole);
    for (std::size_t cut : {std::size_t{1}, whole.size() / 2, whole.size() - 1}) {
        std::vector<std::uint8_t> truncated(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_FALSE(codec::MakeJoinable(truncated, 0)) << cut;
    }
    std::vector<std::uint8_t> followed = whole;
    followed.push_back(0x55);
    EXPECT_FALSE(codec::MakeJoinable(followed, 0));
    std::mt19937 rng(9);
    for (int i = 0; i < 200; ++i) { // noise: refused or joined, never read beyond its end
        std::vector<std::uint8_t> noise(1 + rng() % 300);
        for (auto &v : noise)
            v = static_cast<std::uint8_t>(rng());
        const std::size_t size = noise.size();
        if (codec::MakeJoinable(noise, 0)) {
            EXPECT_GE(noise.size(), size);
        }
    }
    std::vector<std::uint8_t> empty;
    EXPECT_FALSE(codec::MakeJoinable(empty, 0));
}

// Palette rows with what a drawing holds and what it rarely does: runs, lines that go on
// down the page, straight and slanted, single marks, noise, and colours so unevenly used
// that the codes must be kept short.
enum class Rows { Drawing, Noise, Skewed };

void FillPalette(BITMAPHANDLE *b, int width, int height, Rows rows)
{
    ASSERT_EQ(L_CreateBitmap(b, sizeof(BITMAPHANDLE), width, height, 8), SUCCESS);
    std::mt19937 rng(static_cast<unsigned>(width + height));
    for (int i = 0; i < 256; ++i)
        b->pPalette[i] = rows == Rows::Skewed
                             ? RGBQUAD{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i),
                                       static_cast<std::uint8_t>(i), 0}
                             : RGBQUAD{static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng()),
                                       static_cast<std::uint8_t>(rng()), 0};
    b->nColors = 256;
    // Colour k used fib(k) times, in random order: the Huffman code for that grows deeper
    // than the 15 bits a code may have.
    std::vector<std::uint8_t> skewed;
    for (int k = 1, f = 1, g = 1; k <= 22; ++k, std::swap(f, g), g += f)
        skewed.insert(skewed.end(), static_cast<std::size_t>(f), static_cast<std::uint8_t>(k));
    std::shuffle(skewed.begin(), skewed.end(), rng);
    for (int y = 0; y < height; ++y) {
        std::uint8_t *row = L_BitmapRow(b, y);
        for (int x = 0; x < width; ++x) {
            const std::size_t at =
                static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
            switch (rows) {
            case Rows::Drawing:
                row[x] = rng() % 700 == 0                      ? static_cast<std::uint8_t>(rng())
                         : x % 97 < 3 || (x + 2 * y) % 211 < 2 ? 0
                                                               : 200;
                break;
            case Rows::Noise:
                row[x] = static_cast<std::uint8_t>(rng());
                break;
            case Rows::Skewed:
                row[x] = at < skewed.size() ? skewed[at] : 0;
                break;
            }
        }
    }
}

TEST(PaletteDeflate, StreamsInflateToTheRowsColours)
{
    const struct {
        const char *name;
        int width, height;
        Rows rows;
        bool sizedLikeZlib; // a drawing large enough for the codes' headers not to count
    } cases[] = {
        {"one pixel", 1, 1, Rows::Drawing, false},
        {"one column", 1, 500, Rows::Drawing, false},
        {"drawing", 3001, 300, Rows::Drawing, true},
        {"noise over several blocks", 400, 400, Rows::Noise, false},
        {"skewed colours", 500, 93, Rows::Skewed, false},
        {"widest rows the window reaches above", 10922, 6, Rows::Drawing, false},
        {"rows whose pixel straight above is beyond the window", 10923, 6, Rows::Drawing, false},
        {"rows beyond the window", 10926, 6, Rows::Drawing, false},
        {"index rows beyond the window", 32769, 4, Rows::Drawing, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        BITMAPHANDLE b{};
        FillPalette(&b, c.width, c.height, c.rows);
        codec::PaletteDeflater deflater(b);
        const std::size_t rowBytes = static_cast<std::size_t>(c.width) * 3;
        // The whole page, and a run of rows from its middle as a strip of a file holds it.
        for (const auto &[first, end] : {std::pair{0, c.height}, std::pair{c.height / 3, c.height}}) {
            SCOPED_TRACE(first);
            const std::vector<std::uint8_t> expected = RgbRows(b, first, end);
            std::vector<std::uint8_t> stream{0x55}; // appended after what the buffer holds
            deflater.Zlib(first, end, stream);
            ASSERT_EQ(stream.front(), 0x55);
            std::vector<std::uint8_t> inflated(expected.size() + 16);
            uLongf size = static_cast<uLongf>(inflated.size());
            ASSERT_EQ(
                uncompress(inflated.data(), &size, stream.data() + 1, static_cast<uLong>(stream.size() - 1)),
                Z_OK);
            inflated.resize(size);
            EXPECT_TRUE(inflated == expected);
            // Speed must not cost size: within a tenth of what zlib's default level makes.
            if (c.sizedLikeZlib) {
                uLongf zlibSize = compressBound(static_cast<uLong>(expected.size()));
                std::vector<std::uint8_t> z(zlibSize);
                ASSERT_EQ(
                    compress2(z.data(), &zlibSize, expected.data(), static_cast<uLong>(expected.size()), 6),
                    Z_OK);
                EXPECT_LE(stream.size() - 1, zlibSize + zlibSize / 10);
            }
        }
        // As PNG rows, in pieces joined into one zlib stream as a file's IDAT chunks join them:
        // the pieces after the first copy from the rows before them.
        codec::PaletteDeflater png(b, codec::PaletteDeflater::Rows::PngUp);
        std::vector<std::uint8_t> stream{0x78, 0x9C};
        std::uint32_t adler = 1;
        for (const auto &[first, end] : {std::pair{0, c.height / 3}, std::pair{c.height / 3, c.height}}) {
            if (first == end)
                continue;
            const std::uint32_t check = png.Raw(first, end, end == c.height, stream);
            adler =
                codec::Adler32Combine(adler, check, static_cast<std::size_t>(end - first) * (rowBytes + 1));
        }
        for (int shift : {24, 16, 8, 0})
            stream.push_back(static_cast<std::uint8_t>(adler >> shift));
        const std::size_t filteredSize = static_cast<std::size_t>(c.height) * (rowBytes + 1);
        std::vector<std::uint8_t> filtered(filteredSize + 16);
        uLongf size = static_cast<uLongf>(filtered.size());
        ASSERT_EQ(uncompress(filtered.data(), &size, stream.data(), static_cast<uLong>(stream.size())), Z_OK);
        ASSERT_EQ(size, filteredSize);
        filtered.resize(size);
        EXPECT_TRUE(Unfilter(filtered, c.width, c.height) == RgbRows(b, 0, c.height));
        // As indices, a byte a pixel, whole and in joined pieces: what a PDF's indexed image holds.
        std::vector<std::uint8_t> indices;
        for (int y = 0; y < c.height; ++y)
            indices.insert(indices.end(), L_BitmapRow(&b, y), L_BitmapRow(&b, y) + c.width);
        codec::PaletteDeflater byIndex(b, codec::PaletteDeflater::Rows::Indices);
        std::vector<std::uint8_t> whole;
        byIndex.Zlib(0, c.height, whole);
        std::vector<std::uint8_t> joined{0x78, 0x9C};
        adler = 1;
        for (const auto &[first, end] : {std::pair{0, c.height / 3}, std::pair{c.height / 3, c.height}}) {
            if (first == end)
                continue;
            const std::uint32_t check = byIndex.Raw(first, end, end == c.height, joined);
            adler = codec::Adler32Combine(adler, check, static_cast<std::size_t>(end - first) * c.width);
        }
        for (int shift : {24, 16, 8, 0})
            joined.push_back(static_cast<std::uint8_t>(adler >> shift));
        for (const std::vector<std::uint8_t> *indexStream : {&whole, &joined}) {
            std::vector<std::uint8_t> inflated(indices.size() + 16);
            size = static_cast<uLongf>(inflated.size());
            ASSERT_EQ(uncompress(inflated.data(), &size, indexStream->data(),
                                 static_cast<uLong>(indexStream->size())),
                      Z_OK);
            inflated.resize(size);
            EXPECT_TRUE(inflated == indices);
        }
        L_FreeBitmap(&b);
    }
}

} // namespace

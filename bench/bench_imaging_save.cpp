// Saving an 8500 x 8500 8-bit comparison result at 24 bits as PNG, TIFF and PDF, on one
// and on four threads: the time, the process's CPU time, the file's size and the memory the
// save needs beyond the bitmap (the process's peak is reset through /proc/self/clear_refs
// before each save), which shows that no 24-bit copy of the page (206 MiB) is made.
// Two results: a regular grid of lines, and random line work with scattered marks as a real
// comparison leaves it. Beside them, in the same run, the references: the same rows
// written by libpng and libtiff at zlib's default level (6).
#include "platform/imaging/imaging.h"
#include "support.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <png.h>
#include <tiffio.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <random>
#include <string>
#include <vector>

using namespace tessary;

namespace {

constexpr int kSide = 8500;

void ResultPalette(BITMAPHANDLE &b)
{
    for (int i = 0; i < 254; ++i) {
        const auto v = static_cast<std::uint8_t>(i * 255 / 253);
        b.pPalette[i] = RGBQUAD{v, v, v, 0};
    }
    b.pPalette[254] = RGBQUAD{0, 0x80, 0, 0};
    b.pPalette[255] = RGBQUAD{0, 0, 0xFF, 0};
    b.nColors = 256;
    b.XResolution = b.YResolution = 300;
}

// A grid of lines in grey with added (green) and deleted (red) stretches.
BITMAPHANDLE GridResult()
{
    BITMAPHANDLE b{};
    L_CreateBitmap(&b, sizeof(b), kSide, kSide, 8);
    ResultPalette(b);
    for (int y = 0; y < kSide; ++y) {
        std::uint8_t *row = L_BitmapRow(&b, y);
        for (int x = 0; x < kSide; ++x) {
            const bool line = x % 425 < 3 || y % 425 < 3 || (x + y) % 1700 < 3;
            row[x] = line ? ((x / 900 + y / 700) % 5 == 0   ? 254
                             : (x / 700 + y / 900) % 7 == 0 ? 255
                                                            : 0)
                          : 253;
        }
    }
    return b;
}

// Random strokes covering a tenth of the sheet, and 1 % of the pixels marked in blobs of
// 5 x 4 (deleted where there was ink, added where there was paper).
BITMAPHANDLE LineWorkResult()
{
    BITMAPHANDLE b{};
    L_CreateBitmap(&b, sizeof(b), kSide, kSide, 8);
    ResultPalette(b);
    for (int y = 0; y < kSide; ++y)
        std::fill_n(L_BitmapRow(&b, y), kSide, std::uint8_t{253});
    std::mt19937 rng(1);
    bench::DrawLineWork(b, rng);
    bench::ForEachBlobPixel(b, rng, [&](int x, int y) {
        std::uint8_t &p = L_BitmapRow(&b, y)[x];
        p = p == 0 ? 255 : 254;
    });
    return b;
}

const BITMAPHANDLE &Result(int kind)
{
    static BITMAPHANDLE results[2]{};
    if (!BitmapAllocated(results[kind]))
        results[kind] = kind == 0 ? GridResult() : LineWorkResult();
    return results[kind];
}

double ProcessCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// Reads a "Name:   1234 kB" line of /proc/self/status, in MiB.
double StatusMiB(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(static_cast<qsizetype>(std::char_traits<char>::length(key)))
                       .trimmed()
                       .split(' ')
                       .first()
                       .toDouble() /
                   1024.0;
    return 0;
}

void ResetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// args: result (0 grid, 1 line work), threads (1 or 4)
void Save(benchmark::State &state, L_INT format, const char *name)
{
    BITMAPHANDLE bitmap =
        Result(static_cast<int>(state.range(0))); // shares the pixels: saving only reads them
    const L_INT previous = L_SetWorkerThreads(static_cast<L_INT>(state.range(1)));
    QTemporaryDir dir;
    const std::u16string file = dir.filePath(QString::fromLatin1(name)).toStdU16String();
    double extra = 0, cpu = 0;
    for (auto _ : state) {
        ResetPeak();
        const double before = StatusMiB("VmRSS:");
        const double cpu0 = ProcessCpuMs();
        if (L_SaveFile(file.c_str(), &bitmap, format, 24, 0, 1, nullptr) != SUCCESS)
            state.SkipWithError("save failed");
        cpu += ProcessCpuMs() - cpu0;
        extra = std::max(extra, StatusMiB("VmHWM:") - before);
    }
    L_SetWorkerThreads(previous);
    state.counters["cpu_ms"] = cpu / static_cast<double>(state.iterations());
    state.counters["extra_peak_MiB"] = extra;
    state.counters["file_MiB"] =
        static_cast<double>(QFile(QString::fromStdU16String(file)).size()) / (1024.0 * 1024.0);
}

void BM_SaveResultPng(benchmark::State &state)
{
    Save(state, FILE_PNG, "result.png");
}
void BM_SaveResultTiff(benchmark::State &state)
{
    Save(state, FILE_TIF, "result.tif");
}
void BM_SaveResultPdf(benchmark::State &state)
{
    Save(state, FILE_PDF, "result.pdf");
}

void RgbRow(const BITMAPHANDLE &b, int y, std::vector<std::uint8_t> &rgb)
{
    const std::uint8_t *src = L_BitmapRow(&b, y);
    for (int x = 0; x < b.Width; ++x) {
        const RGBQUAD &c = b.pPalette[src[x]];
        rgb[static_cast<std::size_t>(x) * 3] = c.rgbRed;
        rgb[static_cast<std::size_t>(x) * 3 + 1] = c.rgbGreen;
        rgb[static_cast<std::size_t>(x) * 3 + 2] = c.rgbBlue;
    }
}

// The reference: libpng at zlib's default level and strategy; arg 1 chooses the filter
// (0 libpng's adaptive choice among all five, 1 Up alone).
void BM_ReferencePngZlibLevel6(benchmark::State &state)
{
    const BITMAPHANDLE &b = Result(static_cast<int>(state.range(0)));
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("reference.png")));
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(b.Width) * 3);
    for (auto _ : state) {
        std::FILE *f = std::fopen(path.constData(), "wb");
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        if (setjmp(png_jmpbuf(png))) {
            state.SkipWithError("libpng failed");
            break;
        }
        png_init_io(png, f);
        png_set_IHDR(png, info, static_cast<png_uint_32>(b.Width), static_cast<png_uint_32>(b.Height), 8,
                     PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_set_compression_level(png, 6);
        if (state.range(1) == 1)
            png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
        png_write_info(png, info);
        for (int y = 0; y < b.Height; ++y) {
            RgbRow(b, y, rgb);
            png_write_row(png, rgb.data());
        }
        png_write_end(png, info);
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
    }
    state.counters["file_MiB"] =
        static_cast<double>(QFile(QString::fromLocal8Bit(path)).size()) / (1024.0 * 1024.0);
}

// The reference: libtiff's own Deflate at zlib's default level; arg 1 chooses the layout
// (0 the strips this program writes, without predictor; 1 one-row strips with the
// horizontal predictor, as the program wrote them before).
void BM_ReferenceTiffZlibLevel6(benchmark::State &state)
{
    const BITMAPHANDLE &b = Result(static_cast<int>(state.range(0)));
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("reference.tif")));
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(b.Width) * 3);
    for (auto _ : state) {
        TIFF *t = TIFFOpen(path.constData(), "w");
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, b.Width);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, b.Height);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
        TIFFSetField(t, TIFFTAG_ZIPQUALITY, 6);
        if (state.range(1) == 1) {
            TIFFSetField(t, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
            TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0));
        } else {
            TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, (2u << 20) / (static_cast<unsigned>(b.Width) * 3));
        }
        for (int y = 0; y < b.Height; ++y) {
            RgbRow(b, y, rgb);
            TIFFWriteScanline(t, rgb.data(), static_cast<uint32_t>(y), 0);
        }
        TIFFClose(t);
    }
    state.counters["file_MiB"] =
        static_cast<double>(QFile(QString::fromLocal8Bit(path)).size()) / (1024.0 * 1024.0);
}

void SaveArgs(benchmark::internal::Benchmark *b)
{
    b->ArgNames({"lineWork", "threads"});
    for (int kind : {0, 1})
        for (int threads : {1, 4})
            b->Args({kind, threads});
    b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
}

void ReferenceArgs(benchmark::internal::Benchmark *b)
{
    b->ArgNames({"lineWork", "layout"});
    for (int kind : {0, 1})
        for (int layout : {0, 1})
            b->Args({kind, layout});
    b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
}

BENCHMARK(BM_SaveResultPng)->Apply(SaveArgs);
BENCHMARK(BM_SaveResultTiff)->Apply(SaveArgs);
BENCHMARK(BM_SaveResultPdf)->Apply(SaveArgs);
BENCHMARK(BM_ReferencePngZlibLevel6)->Apply(ReferenceArgs);
BENCHMARK(BM_ReferenceTiffZlibLevel6)->Apply(ReferenceArgs);

} // namespace

BENCHMARK_MAIN();

// Saving an 8500 x 8500 8-bit comparison result at 24 bits as PNG, TIFF and PDF: the
// time, and the memory the save needs beyond the bitmap (the process's peak is reset
// through /proc/self/clear_refs before each save), which shows that rows are converted
// one at a time instead of through a 24-bit copy of the page (206 MiB).
#include "platform/imaging.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

using namespace tessary;

namespace {

constexpr int kSide = 8500;

// Line work in grey with added (green) and deleted (red) marks, as the comparison leaves it.
const BITMAPHANDLE &Result()
{
    static BITMAPHANDLE b{};
    if (BitmapAllocated(b))
        return b;
    L_CreateBitmap(&b, sizeof(b), kSide, kSide, 8);
    for (int i = 0; i < 254; ++i) {
        const auto v = static_cast<std::uint8_t>(i * 255 / 253);
        b.pPalette[i] = RGBQUAD{v, v, v, 0};
    }
    b.pPalette[254] = RGBQUAD{0, 0x80, 0, 0};
    b.pPalette[255] = RGBQUAD{0, 0, 0xFF, 0};
    b.nColors = 256;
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
    b.XResolution = b.YResolution = 300;
    return b;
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

void Save(benchmark::State &state, L_INT format, const char *name)
{
    BITMAPHANDLE bitmap = Result(); // shares the pixels: L_SaveFile only reads them
    QTemporaryDir dir;
    const std::u16string file = dir.filePath(QString::fromLatin1(name)).toStdU16String();
    double extra = 0;
    for (auto _ : state) {
        ResetPeak();
        const double before = StatusMiB("VmRSS:");
        if (L_SaveFile(file.c_str(), &bitmap, format, 24, 0, 1, nullptr) != SUCCESS)
            state.SkipWithError("save failed");
        extra = std::max(extra, StatusMiB("VmHWM:") - before);
    }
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

BENCHMARK(BM_SaveResultPng)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_SaveResultTiff)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_SaveResultPdf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

BENCHMARK_MAIN();

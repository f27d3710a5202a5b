// The comparison itself (preparation excluded) on 8500 x 8500 8-bit line work: about 10 % ink,
// 1 % of the pixels changed; once identity-aligned and once scaled by 0.98 and shifted.
// Then the whole road on the same pair saved as G4 TIFFs: `tessary-bench compare` (load both,
// compare on four threads, save a PNG) against ImageMagick's `compare -fuzz 10% -metric AE`
// in the same run, each as a child process.
#include "app/compare_engine.h"
#include "platform/imaging/imaging.h"
#include "support.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>
#include <vector>

using namespace tessary;

namespace {

// Every bitmap here is Size x Size at one byte per pixel, 72,250,000 bytes each.
constexpr int Size = 8500;

// Palette entry i is grey level i, so a pixel's byte is its brightness and 255 is white; every row
// starts white. A failed allocation aborts, since no benchmark can run without its drawings.
BITMAPHANDLE greyBitmap(int w, int h)
{
    BITMAPHANDLE b{};
    if (L_CreateBitmap(&b, sizeof b, w, h, 8) != SUCCESS)
        std::abort();
    for (int i = 0; i < 256; ++i)
        b.pPalette[i] = RGBQUAD{std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 0};
    for (int y = 0; y < h; ++y)
        std::memset(L_BitmapRow(&b, y), 255, static_cast<std::size_t>(w));
    return b;
}

// A fixed seed gives the same drawing on every run, so results stay comparable between runs.
BITMAPHANDLE lineWork(unsigned seed)
{
    BITMAPHANDLE b = greyBitmap(Size, Size);
    std::mt19937 rng(seed);
    bench::DrawLineWork(b, rng);
    return b;
}

// 1 % of the pixels inverted in blobs of 5 x 4.
BITMAPHANDLE revise(const BITMAPHANDLE &src, unsigned seed)
{
    BITMAPHANDLE b{};
    L_CopyBitmap(&b, &src, sizeof b);
    std::mt19937 rng(seed);
    // Each value is read from src, not b, so a pixel touched by two blobs is still inverted once
    // rather than flipped back.
    bench::ForEachBlobPixel(src, rng, [&](int x, int y) { L_BitmapRow(&b, y)[x] = 255 - L_BitmapRow(&src, y)[x]; });
    return b;
}

// Nearest-neighbour mapping: destination (x, y) reads source ((x - dx) / f, (y - dy) / f). With f
// = 0.98 and dx = 40, x = 8370 gives 8330 / 0.98 = 8500, past the source. So columns from 8370 and
// rows from 8355 stay white, as do the first dx columns and dy rows.
BITMAPHANDLE scaleShift(const BITMAPHANDLE &src, double f, int dx, int dy)
{
    BITMAPHANDLE b = greyBitmap(Size, Size);
    for (int y = dy; y < Size; ++y) {
        const int sy = static_cast<int>((y - dy) / f);
        // The source row grows with y, so once one row falls off the source, every later row does
        // too.
        if (sy >= Size)
            break;
        for (int x = dx; x < Size; ++x) {
            const int sx = static_cast<int>((x - dx) / f);
            if (sx >= Size)
                break;
            L_BitmapRow(&b, y)[x] = L_BitmapRow(&src, sy)[sx];
        }
    }
    return b;
}

struct Pair {
    BITMAPHANDLE original{}, revised{};
    TCompareSettings settings;
};

// Each kind is built on its first call and kept in a static for the life of the process, so every
// benchmark run reuses the same pixels. BitmapAllocated on the original tells a built pair from an
// empty one.
const Pair &pair(bool scaled)
{
    static Pair pairs[2];
    Pair &p = pairs[scaled];
    if (!BitmapAllocated(p.original)) {
        p.original = lineWork(1);
        BITMAPHANDLE rev = revise(p.original, 2);
        p.settings.OriginalAlign1 = {100, 100};
        p.settings.OriginalAlign2 = {8000, 8000};
        if (scaled) {
            p.revised = scaleShift(rev, 0.98, 40, 25);
            L_FreeBitmap(&rev);
            // The revised alignment points go through the same forward mapping as scaleShift:
            // (100, 100) becomes (138, 123) and (8000, 8000) becomes (7880, 7865).
            p.settings.RevisedAlign1 = {100 * 0.98 + 40, 100 * 0.98 + 25};
            p.settings.RevisedAlign2 = {8000 * 0.98 + 40, 8000 * 0.98 + 25};
        } else {
            // Unscaled, the revised drawing lines up with the original, so both sides use the same
            // points.
            p.revised = rev;
            p.settings.RevisedAlign1 = p.settings.OriginalAlign1;
            p.settings.RevisedAlign2 = p.settings.OriginalAlign2;
        }
        p.settings.FilterColor = 5;
        p.settings.FilterPixel = 6;
    }
    return p;
}

// Returns, in milliseconds, the CPU time used by whichever thread calls it.
double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// args: threads (1 or 4), scaled (0 or 1), show changes on original (1) or revised (0)
void BM_Compare(benchmark::State &state)
{
    const int threads = static_cast<int>(state.range(0));
    const Pair &p = pair(state.range(1) != 0);
    TCompareSettings s = p.settings;
    s.ShowChangesOriginal = state.range(2) != 0;
    BITMAPHANDLE o = p.original, r = p.revised; // shared pixels: the comparison only reads them
    TCompareSide so{&o, [] { return true; }, [] { return true; }};
    TCompareSide sr{&r, [] { return true; }, [] { return true; }};
    long long marks = 0;
    // CPU time of the busiest comparing thread: what the wall time would be on idle cores,
    // reported beside it because the benchmark machine is shared.
    double cpuTotal = 0;
    // One slot per band, each written by OnWorkerEnd with the band number as index; the largest
    // slot is the busiest band.
    std::array<double, 4> bandCpu{};
    for (auto _ : state) {
        TCompareEngine e;
        e.OnWorkerEnd = [&bandCpu](int band) { bandCpu[static_cast<std::size_t>(band)] = threadCpuMs(); };
        if (!e.PrepareComparison(so, sr, s)) {
            state.SkipWithError("prepare failed");
            break;
        }
        // Both clocks start after PrepareComparison, so preparation stays out of the timing.
        const double cpu0 = threadCpuMs();
        const auto t0 = std::chrono::steady_clock::now();
        if (threads == 4)
            e.CompareFourThreadsBlocking();
        else
            e.CompareSingleThread();
        const auto t1 = std::chrono::steady_clock::now();
        // With four threads, the busiest band's reading stands for the run; with one thread, the
        // time used on this thread since cpu0.
        cpuTotal += threads == 4 ? *std::max_element(bandCpu.begin(), bandCpu.end()) : threadCpuMs() - cpu0;
        // With UseManualTime only this span counts; the stop and finish steps below are left out.
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        // Keep the shared originals: take the result back out instead of finishing into them.
        e.RequestStop();
        // Only the last iteration's count is kept and reported.
        marks = e.FinishComparison().Counts.Marks();
    }
    state.counters["marks"] = static_cast<double>(marks);
    // Averaged over iterations, so the counter is per comparison.
    state.counters["busiest_thread_cpu_ms"] = cpuTotal / static_cast<double>(state.iterations());
}

// TESSARY_BENCH_KEEP_FIXTURES keeps the drawings for runs of tessary-bench by hand.
QTemporaryDir &fixtureDir()
{
    // Created on the first call and removed when the process ends, unless the environment variable
    // turns auto-removal off. The lambda runs once, so the note is printed once.
    static QTemporaryDir dir;
    static const bool kept = [] {
        if (qEnvironmentVariableIsSet("TESSARY_BENCH_KEEP_FIXTURES")) {
            dir.setAutoRemove(false);
            std::fprintf(stderr, "fixtures kept in %s\n", qPrintable(dir.path()));
        }
        return true;
    }();
    (void)kept;
    return dir;
}

// Pixels darker than 128 become set bits, most significant bit first; under MINISWHITE a set bit
// is black. Example: x = 10 lands in byte 1 with mask 0x80 >> 2 = 0x20. An 8500-wide row takes
// (8500 + 7) / 8 = 1063 bytes, and the whole image is one strip.
void writeG4(const BITMAPHANDLE &b, const QString &path)
{
    TIFF *t = TIFFOpen(QFile::encodeName(path).constData(), "w");
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, b.Width);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, b.Height);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, b.Height);
    TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(t, TIFFTAG_XRESOLUTION, 300.0f);
    TIFFSetField(t, TIFFTAG_YRESOLUTION, 300.0f);
    std::vector<std::uint8_t> row(static_cast<std::size_t>((b.Width + 7) / 8));
    for (int y = 0; y < b.Height; ++y) {
        std::fill(row.begin(), row.end(), 0);
        const std::uint8_t *src = L_BitmapRow(&b, y);
        for (int x = 0; x < b.Width; ++x)
            if (src[x] < 128)
                row[static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        TIFFWriteScanline(t, row.data(), static_cast<uint32_t>(y), 0);
    }
    TIFFClose(t);
}

// The identity pair as G4 TIFFs, and a policy that lets ImageMagick open sheets this large.
QString g4Path(bool revised)
{
    // Written once per process; both child-process benchmarks read the same files.
    static bool written = false;
    if (!written) {
        const Pair &p = pair(false);
        writeG4(p.original, fixtureDir().filePath("original.tif"));
        writeG4(p.revised, fixtureDir().filePath("revised.tif"));
        // BM_ImageMagickCompareAE points MAGICK_CONFIGURE_PATH at this folder so that ImageMagick
        // reads this policy.
        QFile policy(fixtureDir().filePath("policy.xml"));
        policy.open(QIODevice::WriteOnly);
        policy.write("<policymap>\n"
                     "  <policy domain=\"resource\" name=\"memory\" value=\"8GiB\"/>\n"
                     "  <policy domain=\"resource\" name=\"map\" value=\"16GiB\"/>\n"
                     "  <policy domain=\"resource\" name=\"width\" value=\"64KP\"/>\n"
                     "  <policy domain=\"resource\" name=\"height\" value=\"64KP\"/>\n"
                     "  <policy domain=\"resource\" name=\"area\" value=\"4GP\"/>\n"
                     "  <policy domain=\"resource\" name=\"disk\" value=\"32GiB\"/>\n"
                     "</policymap>\n");
        written = true;
    }
    return fixtureDir().filePath(revised ? "revised.tif" : "original.tif");
}

// Runs a child process, timing its whole life; false when it could not run.
bool runTimed(benchmark::State &state, const QString &program, const QStringList &args,
              const QProcessEnvironment &env, QByteArray &output)
{
    // The timed span includes process start-up. A run longer than 600000 ms (ten minutes) returns
    // false with its time still recorded. The output joins standard output and then standard
    // error, so callers can parse lines from either stream.
    QProcess run;
    run.setProcessEnvironment(env);
    const auto t0 = std::chrono::steady_clock::now();
    run.start(program, args);
    const bool ok = run.waitForFinished(600000);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    output = run.readAllStandardOutput() + run.readAllStandardError();
    return ok && run.exitStatus() == QProcess::NormalExit;
}

void BM_HarnessLoadCompareSavePng(benchmark::State &state)
{
    // Takes the running executable's own path and drops its last component, so the harness is
    // looked for beside this benchmark binary; /proc/self/exe ties this to Linux.
    const QString harness =
        QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(u'/', 0, -2) +
        QStringLiteral("/tessary-bench");
    const QStringList args = {
        QStringLiteral("compare"),   g4Path(false),      g4Path(true), fixtureDir().filePath("result.png"),
        QStringLiteral("--threads"), QStringLiteral("4")};
    QByteArray out;
    for (auto _ : state)
        if (!runTimed(state, harness, args, QProcessEnvironment::systemEnvironment(), out)) {
            state.SkipWithError("tessary-bench compare failed");
            return;
        }
    // out holds only the last run's output. A line "marks=1234 rest" yields mid(6, 10 - 6), which
    // is 1234; a peak_rss line gives its second space-separated field.
    for (const QByteArray &line : out.split('\n')) {
        if (line.startsWith("marks="))
            state.counters["marks"] = line.mid(6, line.indexOf(' ') - 6).toDouble();
        if (line.startsWith("peak_rss "))
            state.counters["peak_MiB"] = line.split(' ').value(1).toDouble();
    }
}

void BM_ImageMagickCompareAE(benchmark::State &state)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MAGICK_CONFIGURE_PATH"), fixtureDir().path());
    const QStringList args = {QStringLiteral("-fuzz"),
                              QStringLiteral("10%"),
                              QStringLiteral("-metric"),
                              QStringLiteral("AE"),
                              g4Path(false),
                              g4Path(true),
                              fixtureDir().filePath("magick.png")};
    QByteArray out;
    for (auto _ : state)
        if (!runTimed(state, QStringLiteral("compare"), args, env, out)) {
            state.SkipWithError("ImageMagick compare failed");
            return;
        }
    // With the AE metric, ImageMagick prints a count of differing pixels, where -fuzz 10% treats
    // close colours as equal. runTimed merged both streams, so the number is found whichever
    // stream it was written to.
    state.counters["marks"] = out.trimmed().toDouble();
}

} // namespace

// Fixed, small iteration counts, because each iteration launches a whole child process.
BENCHMARK(BM_HarnessLoadCompareSavePng)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ImageMagickCompareAE)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// All eight combinations of threads, scaled and onOriginal, each run for at least one second.
BENCHMARK(BM_Compare)
    ->ArgNames({"threads", "scaled", "onOriginal"})
    ->Args({1, 0, 1})
    ->Args({4, 0, 1})
    ->Args({1, 1, 1})
    ->Args({4, 1, 1})
    ->Args({1, 0, 0})
    ->Args({4, 0, 0})
    ->Args({1, 1, 0})
    ->Args({4, 1, 0})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);

BENCHMARK_MAIN();

// Loading drawings: an 8500 x 8500 CCITT G4 TIFF of line work into an 8-bit bitmap,
// timed against libtiff's own `tiffcp -c none` on the same file in the same run, an A1 PDF
// drawing rendered at 200 dpi, and a large vector plot (8214 x 4381 at 200 dpi, written by
// `tessary-bench plot-pdf`) on one and four threads against poppler's own
// `pdftoppm -r 200 -gray` of the same page. The peak memory of one load is measured in a
// child run of `tessary-bench load`, since a benchmark process keeps what earlier runs
// touched.
#include "components/viewer/lead_image.h"
#include "platform/imaging/imaging.h"
#include "suite_main.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace tessary;

namespace {

// Width and height of the G4 fixture in pixels; Ink draws its frame relative to this value.
constexpr int kSide = 8500;

// main passes this pointer's address to RunSuitesWithFixtures, and every fixture function
// dereferences it, so no fixture can be built before it is set.
QTemporaryDir *fixtureDir = nullptr;

// Line work: a frame, a grid, diagonals, circles and blocks of text-like glyphs.
bool Ink(int x, int y)
{
    if (x < 20 || y < 20 || x >= kSide - 20 || y >= kSide - 20)
        return true;
    if (x % 425 < 3 || y % 425 < 3)
        return true;
    if ((x - y + kSide) % 850 < 3 || (x + y) % 1700 < 3)
        return true;
    const int cx = x % 1275 - 637, cy = y % 1275 - 637;
    const int r2 = cx * cx + cy * cy;
    if (r2 > 400 * 400 && r2 < 403 * 403)
        return true;
    // Text appears only in even-numbered 600-pixel bands (y 0 to 599, 1200 to 1799, ...), and
    // never where x is 2000 to 2999 within each 3000-pixel span.
    if ((y / 600) % 2 != 0 || (x / 1000) % 3 == 2)
        return false; // outside the text blocks
    // Each glyph cell is 28 x 40 pixels, of which the top-left 20 x 28 is the glyph body.
    const int gx = x / 28, gy = y / 40, px = x % 28, py = y % 40;
    if (px >= 20 || py >= 28)
        return false; // between glyphs
    // The hash of the cell coordinates picks, bit by bit, which of six strokes the glyph has, so
    // each cell looks the same on every run.
    const std::uint32_t h =
        (static_cast<std::uint32_t>(gx) * 73856093u) ^ (static_cast<std::uint32_t>(gy) * 19349663u);
    const bool strokes[6] = {(h & 1) != 0, (h & 2) != 0,  (h & 4) != 0,
                             (h & 8) != 0, (h & 16) != 0, (h & 32) != 0};
    return (strokes[0] && px < 3) || (strokes[1] && px >= 17) || (strokes[2] && py < 3) ||
           (strokes[3] && py >= 13 && py < 16) || (strokes[4] && py >= 25) ||
           (strokes[5] && std::abs(px * 28 / 20 - py) < 3);
}

// Set only when G4Fixture writes the file; BM_LoadG4Into8BitBitmap calls G4Fixture before reading
// it.
double inkShare = 0;

// The path doubles as a written flag: empty means the file has not yet been made in this process.
// Bits are packed most significant first, a set bit is black under MINISWHITE, and the whole image
// goes into one strip.
QString G4Fixture()
{
    static QString path;
    if (!path.isEmpty())
        return path;
    path = fixtureDir->filePath("line-work-g4.tif");
    TIFF *t = TIFFOpen(QFile::encodeName(path).constData(), "w");
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, kSide);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, kSide);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, kSide);
    TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(t, TIFFTAG_XRESOLUTION, 300.0f);
    TIFFSetField(t, TIFFTAG_YRESOLUTION, 300.0f);
    std::vector<std::uint8_t> row((kSide + 7) / 8);
    std::int64_t ink = 0;
    for (int y = 0; y < kSide; ++y) {
        std::fill(row.begin(), row.end(), 0);
        for (int x = 0; x < kSide; ++x)
            if (Ink(x, y)) {
                row[static_cast<size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
                ++ink;
            }
        TIFFWriteScanline(t, row.data(), static_cast<uint32_t>(y), 0);
    }
    TIFFClose(t);
    // Percentage of all kSide * kSide pixels that are ink.
    inkShare = 100.0 * static_cast<double>(ink) / (double(kSide) * kSide);
    return path;
}

// An A1 sheet of line work and lettering, as a CAD program would print it.
QString PdfFixture()
{
    static QString path;
    if (!path.isEmpty())
        return path;
    path = fixtureDir->filePath("a1-drawing.pdf");
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A1));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    // Painter coordinates are then device units at 600 dpi, so the 472-unit grid spacing is about
    // 20 mm.
    writer.setResolution(600);
    QPainter p(&writer);
    const int w = writer.width(), h = writer.height();
    p.setPen(QPen(Qt::black, 8));
    p.drawRect(100, 100, w - 200, h - 200);
    for (int x = 0; x < w; x += 472)
        p.drawLine(x, 0, x, h);
    for (int y = 0; y < h; y += 472)
        p.drawLine(0, y, w, y);
    std::uint32_t seed = 12345;
    // A fixed seed makes every run draw the same 3000 lines, 400 circles and 1500 labels.
    auto next = [&seed](int range) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(range));
    };
    for (int i = 0; i < 3000; ++i)
        p.drawLine(next(w), next(h), next(w), next(h));
    for (int i = 0; i < 400; ++i) {
        const int r = 50 + next(600);
        p.drawEllipse(QPoint(next(w), next(h)), r, r);
    }
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(60);
    p.setFont(font);
    for (int i = 0; i < 1500; ++i)
        p.drawText(next(w), next(h), QStringLiteral("DETAIL %1 - SECTION A-A").arg(i));
    return path;
}

// The harness is expected in the same folder as this benchmark binary.
QString Harness()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/tessary-bench");
}

// After a failed run the path is cleared, so the next call tries again and each benchmark that
// uses it skips with an error.
QString PlotFixture()
{
    static QString path;
    if (path.isEmpty()) {
        path = fixtureDir->filePath("plot.pdf");
        if (QProcess::execute(Harness(), {QStringLiteral("plot-pdf"), path}) != 0)
            path.clear();
    }
    return path;
}

void BM_PdftoppmGreyPlot(benchmark::State &state)
{
    const QString file = PlotFixture();
    const QString out = fixtureDir->filePath("pdftoppm");
    for (auto _ : state)
        if (file.isEmpty() ||
            QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("200"),
                                                           QStringLiteral("-gray"), file, out}) != 0)
            state.SkipWithError("pdftoppm failed");
}

// arg: threads (1 or 4)
void BM_PdfPlotRasterImage(benchmark::State &state)
{
    const QString file = PlotFixture();
    // The previous worker-thread count is restored after the loop, so later benchmarks are not
    // affected by this one's setting.
    const L_INT previous = L_SetWorkerThreads(static_cast<L_INT>(state.range(0)));
    for (auto _ : state) {
        TKVQLEADImage image;
        if (file.isEmpty() || !image.LoadFile(file, 1))
            state.SkipWithError("LoadFile failed");
        state.counters["width"] = image.BitmapWidth();
        state.counters["height"] = image.BitmapHeight();
    }
    L_SetWorkerThreads(previous);
}

// Decompresses the G4 fixture with tiffcp as the outside reference for BM_LoadG4Into8BitBitmap;
// the output file is removed once the loop ends.
void BM_TiffcpNoCompression(benchmark::State &state)
{
    const QString in = G4Fixture();
    const QString out = fixtureDir->filePath("tiffcp-out.tif");
    for (auto _ : state) {
        const int rc = QProcess::execute(QStringLiteral("tiffcp"),
                                         {QStringLiteral("-c"), QStringLiteral("none"), in, out});
        if (rc != 0)
            state.SkipWithError("tiffcp failed");
    }
    QFile::remove(out);
}

void BM_LoadG4Into8BitBitmap(benchmark::State &state)
{
    const std::u16string name = G4Fixture().toStdU16String();
    for (auto _ : state) {
        BITMAPHANDLE b{};
        // Loads at 8 bits per pixel in BGR order. The bitmap is freed in each iteration, so memory
        // does not build up across iterations.
        if (L_LoadBitmap(name.c_str(), &b, sizeof(b), 8, ORDER_BGR, nullptr, nullptr) != SUCCESS)
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(b.pData);
        L_FreeBitmap(&b);
    }
    state.counters["ink_percent"] = inkShare;
}

// The program's own road: information, the page at its own depth, then the eight-bit rule.
void BM_LoadG4RasterImage(benchmark::State &state)
{
    const QString file = G4Fixture();
    for (auto _ : state) {
        TKVQLEADImage image;
        if (!image.LoadFile(file, 1))
            state.SkipWithError("LoadFile failed");
        benchmark::DoNotOptimize(image.BitmapHdl().pData);
    }
}

void BM_PdfA1At200DpiRasterImage(benchmark::State &state)
{
    const QString file = PdfFixture();
    for (auto _ : state) {
        TKVQLEADImage image;
        if (!image.LoadFile(file, 1))
            state.SkipWithError("LoadFile failed");
        state.counters["width"] = image.BitmapWidth();
        state.counters["height"] = image.BitmapHeight();
    }
}

// Peak memory of one load in a fresh process, against the 8-bit bitmap it produces.
void PeakMemoryOf(benchmark::State &state, const QString &file)
{
    const QString harness = Harness();
    for (auto _ : state) {
        QProcess run;
        run.start(harness, {QStringLiteral("load"), file, QStringLiteral("--threads"),
                            QString::number(state.range(0))});
        run.waitForFinished(600000);
        const QString output = QString::fromUtf8(run.readAllStandardOutput());
        if (run.exitCode() != 0) {
            state.SkipWithError("tessary-bench load failed");
            return;
        }
        const QStringList lines = output.split('\n');
        double peak = 0, w = 0, h = 0;
        for (const QString &line : lines) {
            if (line.startsWith(QLatin1String("peak_rss ")))
                peak = line.section(' ', 1, 1).toDouble();
            if (line.startsWith(QLatin1String("size="))) {
                // For "size=8500x8500 ...", the first field without its five-character prefix is
                // 8500x8500, which is then split at x.
                const QString size = line.section(' ', 0, 0).mid(5);
                w = size.section('x', 0, 0).toDouble();
                h = size.section('x', 1, 1).toDouble();
            }
        }
        const double bitmap = w * h / (1024.0 * 1024.0);
        state.counters["peak_rss_MiB"] = peak;
        state.counters["bitmap_8bit_MiB"] = bitmap;
        state.counters["peak_over_bitmap"] = bitmap > 0 ? peak / bitmap : 0;
    }
}

void BM_LoadG4PeakMemory(benchmark::State &state)
{
    PeakMemoryOf(state, G4Fixture());
}
void BM_PdfA1PeakMemory(benchmark::State &state)
{
    PeakMemoryOf(state, PdfFixture());
}
void BM_PdfPlotPeakMemory(benchmark::State &state)
{
    PeakMemoryOf(state, PlotFixture());
}

// The quick loads run for at least two seconds. The peak-memory benchmarks take one reading each,
// since every iteration is a fresh child process.
BENCHMARK(BM_TiffcpNoCompression)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_LoadG4Into8BitBitmap)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_LoadG4RasterImage)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_LoadG4PeakMemory)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_PdfA1At200DpiRasterImage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_PdfA1PeakMemory)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_PdftoppmGreyPlot)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_PdfPlotRasterImage)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);
BENCHMARK(BM_PdfPlotPeakMemory)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

} // namespace

// Uses QGuiApplication rather than QCoreApplication, since PdfFixture paints text through
// QPainter.
int main(int argc, char **argv)
{
    return tessary::bench::RunSuitesWithFixtures<QGuiApplication>(argc, argv, &fixtureDir);
}

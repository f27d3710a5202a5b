// Scanned pages delivered as PDF (8500 x 6000 at 200 dpi, written by `tessary-bench
// scan-pdf`): a CCITT G4 line-work scan, a photo-like JPEG (DCT) page and the same as Flate
// data, each loaded as the program loads a drawing (file information, the page at its own
// depth, the eight-bit rule) in a fresh `tessary-bench load` process on one and four threads,
// beside poppler's own `pdftoppm -r 200` of the page at the same depth (`-gray` for the line
// work); and the whole comparison road with two G4 sides (`tessary-bench compare`: load both,
// compare, save). Each iteration is one whole process, as a user would wait for it; the
// counters give that process's peak memory.
#include "suite_main.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

QTemporaryDir *fixtureDir = nullptr;

const char *const kKinds[] = {"g4", "dct", "flate"};

QString Harness()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/tessary-bench");
}

// The page of the kind given (0 g4, 1 dct, 2 flate); seed 1: the G4 page's revised side.
QString ScanFixture(int kind, int seed = 0)
{
    static QString paths[3][2];
    QString &path = paths[kind][seed];
    if (path.isEmpty()) {
        const QString file = fixtureDir->filePath(QStringLiteral("%1-%2.pdf").arg(kKinds[kind]).arg(seed));
        if (QProcess::execute(Harness(), {QStringLiteral("scan-pdf"), file, QStringLiteral("--kind"),
                                          QString::fromLatin1(kKinds[kind]), QStringLiteral("--seed"),
                                          QString::number(seed)}) == 0)
            path = file;
    }
    return path;
}

// Runs a tessary-bench command; its peak memory (the "peak_rss" line) goes to the counters.
bool RunHarness(benchmark::State &state, const QStringList &args)
{
    QProcess run;
    run.start(Harness(), args);
    if (!run.waitForFinished(600000) || run.exitCode() != 0)
        return false;
    const QStringList lines = QString::fromUtf8(run.readAllStandardOutput()).split(u'\n');
    for (const QString &line : lines)
        if (line.startsWith(QLatin1String("peak_rss ")))
            state.counters["peak_rss_MiB"] = line.section(u' ', 1, 1).toDouble();
    return true;
}

// arg: kind (0 g4, 1 dct, 2 flate)
void BM_PdftoppmScan(benchmark::State &state)
{
    const int kind = static_cast<int>(state.range(0));
    const QString file = ScanFixture(kind);
    QStringList args{QStringLiteral("-r"), QStringLiteral("200")};
    if (kind == 0)
        args << QStringLiteral("-gray");
    args << file << fixtureDir->filePath(QStringLiteral("pdftoppm"));
    for (auto _ : state)
        if (file.isEmpty() || QProcess::execute(QStringLiteral("pdftoppm"), args) != 0)
            state.SkipWithError("pdftoppm failed");
    for (const QString &out : QDir(fixtureDir->path()).entryList({QStringLiteral("pdftoppm*")}))
        QFile::remove(fixtureDir->filePath(out));
}

// args: kind (0 g4, 1 dct, 2 flate), threads (1 or 4)
void BM_LoadScanPdf(benchmark::State &state)
{
    const QString file = ScanFixture(static_cast<int>(state.range(0)));
    for (auto _ : state)
        if (file.isEmpty() || !RunHarness(state, {QStringLiteral("load"), file, QStringLiteral("--threads"),
                                                  QString::number(state.range(1))}))
            state.SkipWithError("tessary-bench load failed");
}

// arg: threads (1 or 4)
void BM_CompareScanPdfs(benchmark::State &state)
{
    const QString original = ScanFixture(0), revised = ScanFixture(0, 1);
    for (auto _ : state)
        if (original.isEmpty() || revised.isEmpty() ||
            !RunHarness(state, {QStringLiteral("compare"), original, revised,
                                fixtureDir->filePath(QStringLiteral("result.png")),
                                QStringLiteral("--threads"), QString::number(state.range(0))}))
            state.SkipWithError("tessary-bench compare failed");
}

BENCHMARK(BM_PdftoppmScan)
    ->ArgName("kind")
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(BM_LoadScanPdf)
    ->ArgNames({"kind", "threads"})
    ->ArgsProduct({{0, 1, 2}, {1, 4}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(BM_CompareScanPdfs)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    return tessary::bench::RunSuitesWithFixtures<QCoreApplication>(argc, argv, &fixtureDir);
}

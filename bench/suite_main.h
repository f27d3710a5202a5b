#pragma once
// The main() of every benchmark suite: the Qt application object (offscreen unless the caller
// chose a platform) outlives every benchmark, and Teardown runs while it still exists.
#include <QByteArray>
#include <QTemporaryDir>
#include <QtGlobal>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace tessary::bench {

template <class App, class Teardown> int RunSuites(int argc, char **argv, Teardown teardown)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    App app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    teardown();
    benchmark::Shutdown();
    return 0;
}

template <class App> int RunSuites(int argc, char **argv)
{
    return RunSuites<App>(argc, argv, [] {});
}

// A suite whose benchmarks write their drawings into one temporary folder, `*fixtures` while
// the suite runs; TESSARY_BENCH_KEEP_FIXTURES keeps it for runs of tessary-bench by hand.
template <class App> int RunSuitesWithFixtures(int argc, char **argv, QTemporaryDir **fixtures)
{
    QTemporaryDir dir;
    *fixtures = &dir;
    if (qEnvironmentVariableIsSet("TESSARY_BENCH_KEEP_FIXTURES")) {
        dir.setAutoRemove(false);
        std::fprintf(stderr, "fixtures kept in %s\n", qPrintable(dir.path()));
    }
    return RunSuites<App>(argc, argv, [fixtures] { *fixtures = nullptr; });
}

} // namespace tessary::bench

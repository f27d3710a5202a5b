#pragma once
// The main() of every benchmark suite: the Qt application object (offscreen unless the caller
// chose a platform) outlives every benchmark, and Teardown runs while it still exists.
#include <QByteArray>
#include <QtGlobal>

#include <benchmark/benchmark.h>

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

} // namespace tessary::bench

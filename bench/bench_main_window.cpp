// The main window's start: from creating the window to its first full paint with the
// settings read, as the program does after the application object exists.
#include "app/main_window.h"
#include "components/services/scripted_message_service.h"

#include <QApplication>
#include <QPixmap>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace tessary;

static void BM_MainWindowCreateShowPaint(benchmark::State &state)
{
    QTemporaryDir dir;
    const TWorkbenchPaths paths =
        MakeWorkbenchPaths(dir.path() + "/docs", dir.path() + "/shared", dir.path() + "/bin");
    TScriptedMessageService messages;
    TMessageServiceScope scope(messages);
    for (auto _ : state) {
        Tfrm_Compare window(paths);
        window.show();
        QApplication::processEvents();
        // A grab paints every child once, as the first expose does.
        const QPixmap shot = window.grab();
        benchmark::DoNotOptimize(shot.cacheKey());
        window.SetJobChanged(false);
        window.close();
    }
}
BENCHMARK(BM_MainWindowCreateShowPaint)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The main window's start: from creating the window to its first full paint with the
// settings read, as the program does after the application object exists.
#include "app/main_window.h"
#include "components/services/scripted_message_service.h"
#include "components/viewer/kvq_lead_viewer.h"
#include "tests/support/file_fixtures.h"
#include "suite_main.h"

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

// Answers the open dialog at once with one file, as a user who pressed OK.
class TAnswerRunner final : public TDrawingDialogRunner
{
public:
    QString File;
    bool Run(TdlgShellOpenAdv &, QString &fileName, int &page) override
    {
        fileName = File;
        page = 0;
        return true;
    }
};

// From the open dialog's OK to the drawing shown fitted: the load of an 8500 x 8500 G4
// page into the side, the hand-over to the viewer, the fit and the first paint.
static void BM_OpenG4SheetIntoSide(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString sheet = dir.path() + "/sheet.tif";
    // A drawing-like page: a grid of thin lines and a diagonal.
    fixtures::WriteG4Tiff(
        sheet, {{8500, 8500, 200, 200, [](int x, int y) { return x % 250 == 0 || y % 250 == 0 || x == y; }}});
    const TWorkbenchPaths paths =
        MakeWorkbenchPaths(dir.path() + "/docs", dir.path() + "/shared", dir.path() + "/bin");
    TScriptedMessageService messages;
    TMessageServiceScope scope(messages);
    Tfrm_Compare window(paths);
    TAnswerRunner runner;
    runner.File = sheet;
    window.SetDrawingDialogRunner(&runner);
    window.resize(1400, 900);
    window.show();
    QApplication::processEvents();
    for (auto _ : state) {
        window.actOpenOriginal->trigger();
        const QPixmap shown = window.LEADViewerOriginal->grab();
        benchmark::DoNotOptimize(shown.cacheKey());
        if (!window.SideLoaded(sdOriginal))
            state.SkipWithError("the sheet did not load");
    }
    window.SetJobChanged(false);
}
BENCHMARK(BM_OpenG4SheetIntoSide)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char **argv)
{
    return tessary::bench::RunSuites<QApplication>(argc, argv);
}

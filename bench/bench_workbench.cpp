// The workbench's Compare command on two 8500 x 8500 G4 sheets opened through the window:
// from pressing Compare to the result shown (backups, comparison copy, colour count, rows,
// hand-over and the repaint of both viewers), on four threads and on one; and how quickly
// the window answers while a comparison runs (event-loop gaps, Cancel to closed).
#include "app/compare_engine.h"
#include "app/main_window.h"
#include "app/workbench.h"
#include "components/dialogs/busy_dialog.h"
#include "components/dialogs/dlg_shell_open_adv.h"
#include "components/services/scripted_message_service.h"
#include "components/viewer/kvq_lead_viewer.h"
#include "components/viewer/lead_image.h"
#include "tests/support/file_fixtures.h"
#include "suite_main.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <memory>

using namespace tessary;

namespace {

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

constexpr int kSheet = 8500;

bool Grid(int x, int y)
{
    return x % 250 == 0 || y % 250 == 0 || x == y || (x + y) % 1700 == 0;
}
// The revised sheet: blocks added, a band of lines taken out.
bool Revised(int x, int y)
{
    if (y > 4000 && y < 4010)
        return false;
    return Grid(x, y) || ((x / 400) % 5 == 1 && (y / 400) % 7 == 2 && x % 400 < 120 && y % 400 < 60);
}

// One window with both sheets, aligned to the corners, kept for all runs of a suite.
struct TBench {
    QTemporaryDir Dir;
    TScriptedMessageService Messages;
    std::unique_ptr<TMessageServiceScope> Scope;
    std::unique_ptr<Tfrm_Compare> Window;
    TAnswerRunner Runner;

    TBench()
    {
        Scope = std::make_unique<TMessageServiceScope>(Messages);
        const QString a = Dir.path() + "/original.tif", b = Dir.path() + "/revised.tif";
        fixtures::WriteG4Tiff(a, {{kSheet, kSheet, 200, 200, Grid}});
        fixtures::WriteG4Tiff(b, {{kSheet, kSheet, 200, 200, Revised}});
        Window = std::make_unique<Tfrm_Compare>(
            MakeWorkbenchPaths(Dir.path() + "/docs", Dir.path() + "/shared", Dir.path() + "/bin"));
        Window->SetDrawingDialogRunner(&Runner);
        Window->resize(1400, 900);
        Window->show();
        QApplication::processEvents();
        Runner.File = a;
        Window->actOpenOriginal->trigger();
        Runner.File = b;
        Window->actOpenNew->trigger();
        Window->actDefaultAlignment->trigger();
    }
    ~TBench() { Window->SetJobChanged(false); }
    TWorkbench &WB() { return Window->Workbench(); }
    // Untouched drawings without backups: the next Compare makes them again.
    void Fresh()
    {
        if (Window->actReset->isEnabled())
            Window->actReset->trigger();
        for (TSide s : {sdOriginal, sdRevised})
            WB().Image(s).ReleaseBackupBitmap();
        QApplication::processEvents();
    }
};

std::unique_ptr<TBench> gBench;

TBench &Bench()
{
    if (!gBench)
        gBench = std::make_unique<TBench>();
    return *gBench;
}

void BM_CompareToShown(benchmark::State &state)
{
    TBench &b = Bench();
    const unsigned processors = static_cast<unsigned>(state.range(0));
    b.WB().Processors = [processors] { return processors; };
    b.WB().OnCompareRow = nullptr;
    // Where the time goes, summed over the runs: each status text's start, the end of
    // the comparison and the repaint.
    QElapsedTimer clock;
    std::map<QString, double> at;
    b.WB().OnCompareStatus = [&](const QString &s) { at[s] += clock.nsecsElapsed() / 1e6; };
    b.WB().OnCompareEnded = [&] { at[QStringLiteral("ended")] += clock.nsecsElapsed() / 1e6; };
    for (auto _ : state) {
        state.PauseTiming();
        b.Fresh();
        state.ResumeTiming();
        clock.start();
        b.Window->actCompare->trigger();
        // The result on screen: both viewers paint from their rebuilt caches.
        b.Window->LEADViewerOriginal->repaint();
        b.Window->LEADViewerNew->repaint();
        at[QStringLiteral("shown")] += clock.nsecsElapsed() / 1e6;
        if (b.WB().LastResult().Outcome != TCompareOutcome::Completed)
            state.SkipWithError("the comparison did not complete");
    }
    b.WB().OnCompareStatus = nullptr;
    b.WB().OnCompareEnded = nullptr;
    const double n = static_cast<double>(state.iterations());
    const std::pair<QString, const char *> steps[] = {{csBackupRevised, "t_backup_original_done_ms"},
                                                      {csCreateChanges, "t_backups_done_ms"},
                                                      {csComparing, "t_prepared_ms"},
                                                      {csCopyChanges, "t_rows_done_ms"},
                                                      {QStringLiteral("ended"), "t_ended_ms"},
                                                      {QStringLiteral("shown"), "t_shown_ms"}};
    for (const auto &[status, name] : steps)
        state.counters[name] = at[status] / n;
    state.counters["marks"] = static_cast<double>(b.WB().LastResult().Counts.Marks());
    state.counters["four_threads"] = b.WB().UsedFourThreads();
}
BENCHMARK(BM_CompareToShown)->Arg(8)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

// Compare pressed again while a result is shown (a filter moved, say): the comparison puts
// the drawing back from its backup first, then runs as above.
void BM_CompareAgainToShown(benchmark::State &state)
{
    TBench &b = Bench();
    b.WB().Processors = [] { return 8u; };
    b.WB().OnCompareRow = nullptr;
    b.Fresh();
    b.Window->actCompare->trigger(); // the result the first timed run starts from
    for (auto _ : state) {
        b.Window->actCompare->trigger();
        b.Window->LEADViewerOriginal->repaint();
        b.Window->LEADViewerNew->repaint();
        if (b.WB().LastResult().Outcome != TCompareOutcome::Completed)
            state.SkipWithError("the comparison did not complete");
    }
}
BENCHMARK(BM_CompareAgainToShown)->Unit(benchmark::kMillisecond)->Iterations(5);

// While the rows run: the longest gap between two ticks of a 5 ms timer on the main
// thread (a repaint waits at most that long), and the time from the Cancel click halfway
// through the rows to the comparison ended.
void BM_ResponsivenessWhileComparing(benchmark::State &state)
{
    TBench &b = Bench();
    const unsigned processors = static_cast<unsigned>(state.range(0));
    b.WB().Processors = [processors] { return processors; };
    double worstGap = 0, worstCancel = 0;
    for (auto _ : state) {
        b.Fresh();
        QElapsedTimer clock;
        qint64 lastTick = -1, maxGap = 0, cancelAt = -1, endedAt = -1;
        QTimer ticker;
        ticker.setInterval(5);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            if (lastTick >= 0)
                maxGap = std::max(maxGap, now - lastTick);
            lastTick = now;
        });
        b.WB().OnCompareStatus = [&](const QString &s) {
            if (s == csComparing) {
                lastTick = clock.nsecsElapsed();
                ticker.start();
            }
        };
        b.WB().OnCompareRow = [&](int progress) {
            if (cancelAt < 0 && progress >= kSheet / 4) {
                cancelAt = clock.nsecsElapsed();
                b.WB().BusyDialog().Dialog()->findChild<QPushButton *>("btnCancel")->click();
            }
        };
        b.WB().OnCompareEnded = [&] {
            endedAt = clock.nsecsElapsed();
            ticker.stop();
        };
        clock.start();
        b.Window->actCompare->trigger();
        b.WB().OnCompareStatus = nullptr;
        b.WB().OnCompareRow = nullptr;
        b.WB().OnCompareEnded = nullptr;
        if (cancelAt < 0 || b.WB().LastResult().Outcome != TCompareOutcome::Cancelled) {
            state.SkipWithError("the comparison was not cancelled");
            break;
        }
        worstGap = std::max(worstGap, maxGap / 1e6);
        worstCancel = std::max(worstCancel, (endedAt - cancelAt) / 1e6);
        state.SetIterationTime((endedAt - cancelAt) / 1e9);
    }
    state.counters["max_event_gap_ms"] = worstGap;
    state.counters["cancel_to_ended_ms"] = worstCancel;
}
BENCHMARK(BM_ResponsivenessWhileComparing)
    ->Arg(8)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    // The window goes before the application object.
    return tessary::bench::RunSuites<QApplication>(argc, argv, [] { gBench.reset(); });
}

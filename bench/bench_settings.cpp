// Settings saves and restores of the size the keyboard-shortcut editor writes: one saver
// with 150 keys in a file that holds two other sections. Every write goes through to the
// file, so a save costs one atomic file replacement per key.
#include "components/services/kvq_saver.h"

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace tessary;

namespace {

constexpr int Keys = 150;

void Fill(TKVQSaver &saver)
{
    saver.SetIniSection("Main");
    saver.Saving = [](TKVQSaver &s) {
        for (int i = 0; i < 20; ++i)
            s.saveInteger(QStringLiteral("Main Key %1").arg(i), i);
    };
    saver.Save();
    saver.SetIniSection("Project Files");
    saver.Saving = [](TKVQSaver &s) {
        for (int i = 0; i < 10; ++i)
            s.saveString(QStringLiteral("File%1").arg(i), QStringLiteral("/home/user/jobs/job%1.job").arg(i));
    };
    saver.Save();
    saver.SetIniSection("Keyboard Shortcuts");
}

void BM_SaveShortcuts(benchmark::State &state)
{
    QTemporaryDir dir(QDir::tempPath() + "/bench-settings-XXXXXX");
    TKVQSaver saver;
    saver.SetIniName(dir.filePath("tessary.ini"));
    Fill(saver);
    saver.Saving = [](TKVQSaver &s) {
        for (int i = 0; i < Keys; ++i)
            s.saveString(QStringLiteral("act%1").arg(i), QStringLiteral("Ctrl+Shift+%1").arg(i % 10));
    };
    for (auto _ : state)
        saver.Save();
    state.counters["keys"] = Keys;
}
BENCHMARK(BM_SaveShortcuts)->Unit(benchmark::kMillisecond);

void BM_RestoreShortcuts(benchmark::State &state)
{
    QTemporaryDir dir(QDir::tempPath() + "/bench-settings-XXXXXX");
    TKVQSaver saver;
    saver.SetIniName(dir.filePath("tessary.ini"));
    Fill(saver);
    saver.Saving = [](TKVQSaver &s) {
        for (int i = 0; i < Keys; ++i)
            s.saveString(QStringLiteral("act%1").arg(i), QStringLiteral("Ctrl+Shift+%1").arg(i % 10));
    };
    saver.Save();
    int found = 0;
    saver.Restoring = [&found](TKVQSaver &s) {
        for (int i = 0; i < Keys; ++i)
            found += !s.restoreString(QStringLiteral("act%1").arg(i), QString()).isEmpty();
    };
    for (auto _ : state)
        saver.Restore();
    benchmark::DoNotOptimize(found);
}
BENCHMARK(BM_RestoreShortcuts)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

// The open dialog's two costly steps: previewing a large G4 TIFF (and confirming it without a
// second read) and shrinking a large 8-bit raster with the automatic rule.
#include "components/dialogs/dlg_shell_open_adv.h"
#include "components/dialogs/jam_shell_list.h"
#include "components/dialogs/kvq_adv_edit.h"
#include "components/dialogs/preview_pane.h"
#include "suite_main.h"
#include "tests/components/dialogs/widgets/counting_dialog.h"
#include "tests/components/dialogs/widgets/open_dialog_fixture.h"
#include "tests/platform/pdf/slow_pdf_fixture.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <benchmark/benchmark.h>
#include <cstring>

using namespace tessary;
using testing_fixture::CountingDialog;

namespace {

// The preview is read on the dialog's reading thread and shown from the event loop.
void WaitForPreview(const TdlgShellOpenAdv &dlg)
{
    while (dlg.PreviewReading()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
}

// An 8500 x 8500 line drawing at 300 dpi, CCITT G4: a grid of thin lines.
QString MakeG4Sheet(const QTemporaryDir &dir)
{
    const QString raw = dir.filePath("raw.tif"), g4 = dir.filePath("sheet.tif");
    testing_fixture::TiffPage page{8500, 8500, 1, 300, 300, 255};
    if (!testing_fixture::WriteTiff(raw, {page}))
        return {};
    // Draw the grid into the uncompressed strip: every 100th row black, every 100th column black.
    QFile f(raw);
    if (!f.open(QIODevice::ReadWrite))
        return {};
    const int rowBytes = (8500 + 7) / 8;
    QByteArray row(rowBytes, char(0xFF));
    for (int x = 0; x < 8500; x += 100)
        row[x / 8] = static_cast<char>(row[x / 8] & ~(0x80 >> (x % 8)));
    const QByteArray black(rowBytes, char(0x00));
    f.seek(8);
    for (int y = 0; y < 8500; ++y)
        f.write(y % 100 == 0 ? black : row);
    f.close();
    if (QProcess::execute("tiffcp", {"-c", "g4", raw, g4}) != 0)
        return {};
    return g4;
}

void BM_PreviewG4SheetAndConfirm(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString sheet = MakeG4Sheet(dir);
    if (sheet.isEmpty()) {
        state.SkipWithError("could not make the G4 sheet (tiffcp)");
        return;
    }
    int confirmReads = 0;
    bool reloaded = true;
    for (auto _ : state) {
        state.PauseTiming();
        CountingDialog dlg;
        dlg.ShellList()->SetPath(dir.path());
        dlg.ShellList()->SetSelected(sheet);
        state.ResumeTiming();
        dlg.LoadPreview();
        WaitForPreview(dlg);
        // What the preview shows: the sheet reduced to the preview area.
        const QImage shown = ReduceForPreview(dlg.LeadImage().BitmapHdl(), QSize(220, 170));
        benchmark::DoNotOptimize(shown.constBits());
        state.PauseTiming();
        const int before = dlg.Reads();
        dlg.LoadLead(sheet, 1);
        confirmReads = dlg.Reads() - before;
        reloaded = dlg.Reloaded();
        state.ResumeTiming();
    }
    state.counters["reads_on_confirm"] = confirmReads;
    state.counters["reloaded_on_confirm"] = reloaded ? 1 : 0;
}
BENCHMARK(BM_PreviewG4SheetAndConfirm)->Unit(benchmark::kMillisecond)->Iterations(5);

// The window's thread while a page that draws for minutes is previewed: selecting it, a key
// typed into the file name box and Escape, which closes the dialog and stops the read.
void BM_KeysWhileASlowPdfPreviews(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString slow = dir.filePath("slow.pdf");
    if (!testing_fixture::WriteSlowPdf(slow, 4000000)) {
        state.SkipWithError("could not write the slow PDF");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto dlg = std::make_unique<TdlgShellOpenAdv>();
        dlg->SetEnableAcrobat(state.range(0) != 0);
        dlg->ShellList()->SetPath(dir.path());
        dlg->show();
        dlg->ShellList()->SetSelected(slow);
        state.ResumeTiming();
        dlg->LoadPreview();
        QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QCoreApplication::sendEvent(dlg->FileNameEdit(), &key);
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(dlg.get(), &escape);
        state.PauseTiming();
        if (dlg->isVisible())
            state.SkipWithError("Escape did not close the dialog");
        dlg.reset(); // waits for the stopped read
        state.ResumeTiming();
    }
}
// 0: the imaging layer's road for a PDF, 1: the page renderer's.
BENCHMARK(BM_KeysWhileASlowPdfPreviews)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ResizeAutomatic12000x9000(benchmark::State &state)
{
    double multiplier = 0;
    int width = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TdlgShellOpenAdv dlg;
        BITMAPHANDLE &b = dlg.LeadImage().BitmapHdl();
        L_CreateBitmap(&b, sizeof(BITMAPHANDLE), 12000, 9000, 8);
        b.XResolution = b.YResolution = 300;
        for (int i = 0; i < 256; ++i)
            b.pPalette[i] = RGBQUAD{std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 0};
        for (int y = 0; y < 9000; ++y)
            std::memset(L_BitmapRow(&b, y), (y % 50) ? 255 : 0, static_cast<std::size_t>(b.BytesPerLine));
        multiplier = -1.0;
        state.ResumeTiming();
        dlg.ResizeTIF(multiplier);
        state.PauseTiming();
        width = dlg.LeadImage().BitmapWidth();
        state.ResumeTiming();
    }
    state.counters["multiplier"] = multiplier;
    state.counters["new_width"] = width;
}
BENCHMARK(BM_ResizeAutomatic12000x9000)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    return tessary::bench::RunSuites<QApplication>(argc, argv);
}

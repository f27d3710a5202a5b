// The drawing viewer on an 8500 x 8500 8-bit sheet: repaints at fit-to-window and at
// 100 %, wheel zoom steps and scroll steps, each including the full paint of the paint
// box (the visible part of the drawing rendered, then the overlays) and its blit.
#include "components/viewer/kvq_lead_viewer.h"
#include "components/viewer/lead_image.h"
#include "suite_main.h"

#include <QApplication>
#include <QLayout>
#include <QScrollBar>
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

using namespace tessary;

namespace {

constexpr int kSheet = 8500;

// A line drawing: white paper, a one-pixel grid every 97 pixels and a frame.
struct Sheet {
    TKVQLEADImage image;
    Sheet()
    {
        BITMAPHANDLE &bm = image.BitmapHdl();
        L_CreateBitmap(&bm, sizeof(BITMAPHANDLE), kSheet, kSheet, 8);
        for (int i = 0; i < 256; ++i)
            bm.pPalette[i] = RGBQUAD{std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 0};
        for (int y = 0; y < kSheet; ++y) {
            std::uint8_t *row = L_BitmapRow(&bm, y);
            std::memset(row, 255, kSheet);
            if (y % 97 == 0 || y < 3 || y >= kSheet - 3)
                std::memset(row, 0, kSheet);
            else
                for (int x = 0; x < kSheet; x += 97)
                    row[x] = 0;
        }
    }
};

struct Fixture {
    static Fixture &Get()
    {
        static Fixture f;
        return f;
    }
    Sheet sheet;
    TKVQLEADViewer viewer;
    Fixture()
    {
        viewer.SetLEADImage(&sheet.image);
        viewer.SetViewScrollBars(true);
        viewer.resize(1616, 1016);
        viewer.show();
        viewer.layout()->activate();
        QApplication::processEvents();
        viewer.RestoreToFullSize();
        Paint(); // the first paint builds the reduced copies
    }
    void Paint() { viewer.PaintBox()->repaint(); }
};

void Report(benchmark::State &state, Fixture &f)
{
    state.counters["cache_MB"] = double(f.viewer.CacheBytes()) / 1e6;
    state.counters["sheet_MB"] = double(kSheet) * kSheet / 1e6;
    state.counters["box_w"] = f.viewer.PaintBox()->width();
    state.counters["box_h"] = f.viewer.PaintBox()->height();
}

} // namespace

static void BM_ViewerFirstPaintFit(benchmark::State &state)
{
    for (auto _ : state) {
        Sheet sheet;
        TKVQLEADViewer viewer;
        viewer.SetLEADImage(&sheet.image);
        viewer.resize(1600, 1000);
        viewer.show();
        viewer.layout()->activate();
        viewer.RestoreToFullSize();
        viewer.PaintBox()->repaint();
    }
}
BENCHMARK(BM_ViewerFirstPaintFit)->Unit(benchmark::kMillisecond)->Iterations(2);

static void BM_ViewerRepaintFit(benchmark::State &state)
{
    Fixture &f = Fixture::Get();
    f.viewer.RestoreToFullSize();
    f.Paint();
    for (auto _ : state) {
        f.viewer.RepaintViewer();
        f.Paint();
    }
    Report(state, f);
}
BENCHMARK(BM_ViewerRepaintFit)->Unit(benchmark::kMillisecond);

static void BM_ViewerRepaint100(benchmark::State &state)
{
    Fixture &f = Fixture::Get();
    f.viewer.ZoomCenter(4250, 4250, 100);
    f.Paint();
    for (auto _ : state) {
        f.viewer.RepaintViewer();
        f.Paint();
    }
    Report(state, f);
}
BENCHMARK(BM_ViewerRepaint100)->Unit(benchmark::kMillisecond);

// One wheel step in or out (alternating) at a point off the centre, painted.
static void BM_ViewerWheelStep(benchmark::State &state)
{
    Fixture &f = Fixture::Get();
    if (state.range(0) == 0)
        f.viewer.RestoreToFullSize();
    else
        f.viewer.ZoomCenter(4250, 4250, 100);
    f.Paint();
    const QPoint at(500, 400);
    bool in = true;
    for (auto _ : state) {
        if (in)
            f.viewer.WheelUp(at);
        else
            f.viewer.WheelDown(at);
        in = !in;
        f.Paint();
    }
    Report(state, f);
}
BENCHMARK(BM_ViewerWheelStep)->Arg(0)->Arg(100)->Unit(benchmark::kMillisecond);

// One scroll-bar step right or left (alternating) at 100 %, painted.
static void BM_ViewerScrollStep(benchmark::State &state)
{
    Fixture &f = Fixture::Get();
    f.viewer.ZoomCenter(4250, 4250, 100);
    f.Paint();
    QScrollBar *bar = f.viewer.ScrollBarH();
    bool right = true;
    for (auto _ : state) {
        bar->setValue(bar->value() + (right ? bar->singleStep() : -bar->singleStep()));
        right = !right;
        f.Paint();
    }
    Report(state, f);
}
BENCHMARK(BM_ViewerScrollStep)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return tessary::bench::RunSuites<QApplication>(argc, argv);
}

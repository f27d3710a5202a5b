// Speed of the imaging layer's whole-sheet operations on an 8500 x 8500 drawing.
#include "platform/imaging/imaging.h"
#include "suite_main.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <cstring>

using namespace tessary;

namespace {

constexpr int kSheet = 8500;

// Line work: a grid of thin lines and some text-sized blocks, white paper, black ink.
BITMAPHANDLE Sheet(int bits)
{
    BITMAPHANDLE b{};
    if (L_CreateBitmap(&b, sizeof(b), kSheet, kSheet, bits) != SUCCESS)
        std::abort();
    auto ink = [](int y, int x) {
        return x % 97 < 2 || y % 131 < 3 || ((x / 7) % 41 == 3 && (y / 11) % 29 == 5);
    };
    if (bits == 1) {
        b.pPalette[0] = RGBQUAD{255, 255, 255, 0};
        b.pPalette[1] = RGBQUAD{0, 0, 0, 0};
    } else if (bits == 8) {
        for (int i = 0; i < 256; ++i)
            b.pPalette[i] = RGBQUAD{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i),
                                    static_cast<std::uint8_t>(i), 0};
    }
    for (int y = 0; y < kSheet; ++y) {
        std::uint8_t *row = L_BitmapRow(&b, y);
        for (int x = 0; x < kSheet; ++x) {
            const bool on = ink(y, x);
            if (bits == 1) {
                if (on)
                    row[x >> 3] = static_cast<std::uint8_t>(row[x >> 3] | (0x80 >> (x & 7)));
            } else if (bits == 8) {
                row[x] = on ? 0 : 255;
            } else {
                // Colour line work with anti-aliased edges: many shades near the ink.
                std::uint8_t *p = row + 3 * x;
                const int shade = on ? 0 : 255 - ((x + y) % 97 < 4 ? (x * 7 + y * 3) % 200 : 0);
                p[0] = static_cast<std::uint8_t>(on && x % 3 == 0 ? 200 : shade);
                p[1] = static_cast<std::uint8_t>(shade);
                p[2] = static_cast<std::uint8_t>(on && y % 5 == 0 ? 220 : shade);
            }
        }
    }
    return b;
}

void BM_RotateQuarter8(benchmark::State &state)
{
    BITMAPHANDLE b = Sheet(8);
    for (auto _ : state)
        if (L_RotateBitmap(&b, 9000, 1, 0xFFFFFF) != SUCCESS)
            state.SkipWithError("rotate failed");
    L_FreeBitmap(&b);
}

void BM_RotateHalf8(benchmark::State &state)
{
    BITMAPHANDLE b = Sheet(8);
    for (auto _ : state)
        if (L_RotateBitmap(&b, 18000, 1, 0xFFFFFF) != SUCCESS)
            state.SkipWithError("rotate failed");
    L_FreeBitmap(&b);
}

// fn works on a fresh copy of the sheet each time; the copy is not timed.
template <typename Fn> void OnFreshCopy(benchmark::State &state, int bits, Fn fn)
{
    BITMAPHANDLE sheet = Sheet(bits);
    for (auto _ : state) {
        state.PauseTiming();
        BITMAPHANDLE work{};
        L_CopyBitmap(&work, &sheet, sizeof(work));
        state.ResumeTiming();
        if (fn(&work) != SUCCESS)
            state.SkipWithError("operation failed");
        state.PauseTiming();
        L_FreeBitmap(&work);
        state.ResumeTiming();
    }
    L_FreeBitmap(&sheet);
}

void BM_SizeHalf8(benchmark::State &state)
{
    OnFreshCopy(state, 8,
                [](BITMAPHANDLE *b) { return L_SizeBitmap(b, kSheet / 2, kSheet / 2, SIZE_RESAMPLE); });
}

void BM_GrayScale1To8(benchmark::State &state)
{
    OnFreshCopy(state, 1, [](BITMAPHANDLE *b) { return L_GrayScaleBitmap(b, 8); });
}

void BM_ColorRes24To8(benchmark::State &state)
{
    OnFreshCopy(state, 24, [](BITMAPHANDLE *b) {
        return L_ColorResBitmap(b, b, sizeof(*b), 8, CRF_FIXEDPALETTE, nullptr, nullptr, 0, nullptr, nullptr);
    });
}

void BM_PaintFit8(benchmark::State &state)
{
    BITMAPHANDLE b = Sheet(8);
    QImage screen(1000, 1000, QImage::Format_RGB32);
    const L_UINT old = L_SetDisplayMode(0xFFFFFFFFu, static_cast<L_UINT>(state.range(0)));
    const RECT src{0, 0, kSheet, kSheet}, dst{0, 0, 1000, 1000};
    for (auto _ : state) {
        QPainter p(&screen);
        if (L_PaintDC(&p, &b, &src, nullptr, &dst, nullptr, SRCCOPY) != SUCCESS)
            state.SkipWithError("paint failed");
    }
    L_SetDisplayMode(0xFFFFFFFFu, old);
    L_FreeBitmap(&b);
}

} // namespace

BENCHMARK(BM_RotateQuarter8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RotateHalf8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SizeHalf8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GrayScale1To8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ColorRes24To8)->Unit(benchmark::kMillisecond)->UseRealTime();
// 0: nearest pixel; 0x400: scale to grey (averaged).
BENCHMARK(BM_PaintFit8)->Arg(0)->Arg(0x400)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    return tessary::bench::RunSuites<QGuiApplication>(argc, argv);
}

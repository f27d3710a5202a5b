// Helpers the benchmark suites share.
#pragma once

#include "platform/imaging/imaging.h"

#include <random>

namespace tessary::bench {

// Inks (index 0) random horizontal and vertical strokes, 20 to 1519 pixels long and 1 to 4
// thick, into an 8-bit bitmap until a tenth of its pixels are ink: drawing-like line work.
void DrawLineWork(BITMAPHANDLE &Bitmap, std::mt19937 &Rng);

// Calls Change(x, y) for every pixel of 5 x 4 blobs at random places, 1 % of the bitmap in all.
template <class F> void ForEachBlobPixel(const BITMAPHANDLE &Bitmap, std::mt19937 &Rng, F &&Change)
{
    const long long pixels = static_cast<long long>(Bitmap.Width) * Bitmap.Height;
    for (long long done = 0; done < pixels / 100; done += 20) {
        const int x0 = static_cast<int>(Rng() % static_cast<unsigned>(Bitmap.Width - 5));
        const int y0 = static_cast<int>(Rng() % static_cast<unsigned>(Bitmap.Height - 4));
        for (int y = y0; y < y0 + 4; ++y)
            for (int x = x0; x < x0 + 5; ++x)
                Change(x, y);
    }
}

} // namespace tessary::bench

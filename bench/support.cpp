/*
 * Draws pseudo-random strokes into an 8-bit bitmap; the caller's generator alone decides every
 * stroke, so one seed always gives the same drawing.
 */
#include "support.h"

namespace tessary::bench {

void DrawLineWork(BITMAPHANDLE &Bitmap, std::mt19937 &Rng)
{
    const int w = Bitmap.Width, h = Bitmap.Height;
    // The count is taken in 64-bit arithmetic; for example, 2000 x 1000 pixels gives a target of
    // 200000 inked pixels.
    const long long target = static_cast<long long>(w) * h / 10;
    for (long long inked = 0; inked < target;) {
        const bool horizontal = Rng() % 2;
        const int len = 20 + static_cast<int>(Rng() % 1500), thick = 1 + static_cast<int>(Rng() % 4);
        const int x0 = static_cast<int>(Rng() % static_cast<unsigned>(w));
        const int y0 = static_cast<int>(Rng() % static_cast<unsigned>(h));
        for (int t = 0; t < thick; ++t)
            for (int i = 0; i < len; ++i) {
                const int x = horizontal ? x0 + i : x0 + t, y = horizontal ? y0 + t : y0 + i;
                // Only pixels that are not yet ink are counted, so overlapping strokes don't end
                // the loop early; stroke parts past the right or bottom edge are skipped.
                if (x < w && y < h && L_BitmapRow(&Bitmap, y)[x] != 0) {
                    L_BitmapRow(&Bitmap, y)[x] = 0;
                    ++inked;
                }
            }
    }
}

} // namespace tessary::bench

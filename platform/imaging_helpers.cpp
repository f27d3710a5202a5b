// Small helpers shared by the imaging layer's files.
#include "platform/imaging_internal.h"

#include <algorithm>
#include <thread>
#include <vector>

namespace tessary::imaging_detail {

// Returns the palette index with the least squared RGB distance to `color`, whose red component
// sits in the low byte. Ties keep the lower index, an exact match stops the search, and an empty
// palette gives 0.
int NearestPaletteIndex(const BITMAPHANDLE &b, COLORREF color)
{
    // A positive nColors limits the search. For example, a 256-entry palette with nColors 16
    // searches only entries 0 to 15.
    const int entries = std::min<int>(PaletteEntries(b), b.nColors > 0 ? static_cast<int>(b.nColors) : PaletteEntries(b));
    const int r = static_cast<int>(color & 0xFF), g = static_cast<int>((color >> 8) & 0xFF),
              bl = static_cast<int>((color >> 16) & 0xFF);
    int best = 0;
    int bestDistance = 1 << 30;
    for (int i = 0; i < entries; ++i) {
        const RGBQUAD &q = b.pPalette[i];
        const int dr = q.rgbRed - r, dg = q.rgbGreen - g, db = q.rgbBlue - bl;
        const int d = dr * dr + dg * dg + db * db;
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
            if (d == 0)
                break;
        }
    }
    return best;
}

void SetGreyPalette(BITMAPHANDLE &b)
{
    for (int i = 0; i < 256; ++i) {
        const auto v = static_cast<std::uint8_t>(i);
        b.pPalette[i] = RGBQUAD{v, v, v, 0};
    }
    b.nColors = 256;
}

// True only for an 8-bit bitmap whose entry i is (i, i, i) for all 256 entries, so that a byte can
// be read directly as a grey level.
bool HasIdentityGreyPalette(const BITMAPHANDLE &b)
{
    if (b.BitsPerPixel != 8 || !b.pPalette)
        return false;
    for (int i = 0; i < 256; ++i) {
        const RGBQUAD &q = b.pPalette[i];
        if (q.rgbRed != i || q.rgbGreen != i || q.rgbBlue != i)
            return false;
    }
    return true;
}

// `out` must hold Width * 3 bytes. For 32-bit rows the fourth byte of each pixel is dropped. For
// palette depths each index is looked up in the palette.
void RowToBGR(const BITMAPHANDLE &b, int y, std::uint8_t *out)
{
    const std::uint8_t *row = L_BitmapRow(&b, y);
    const int w = b.Width;
    if (b.BitsPerPixel == 24) {
        std::memcpy(out, row, static_cast<std::size_t>(w) * 3);
        return;
    }
    if (b.BitsPerPixel == 32) {
        for (int x = 0; x < w; ++x, row += 4, out += 3) {
            out[0] = row[0];
            out[1] = row[1];
            out[2] = row[2];
        }
        return;
    }
    for (int x = 0; x < w; ++x, out += 3) {
        const RGBQUAD &q = b.pPalette[IndexAt(row, b.BitsPerPixel, x)];
        out[0] = q.rgbBlue;
        out[1] = q.rgbGreen;
        out[2] = q.rgbRed;
    }
}

// Cuts the rows into slices of ceil(rows / 32) rows and shares each slice among at most min(4,
// hardware) threads. Progress is reported, and an abort checked, only after a slice completes.
// Example: 1000 rows give slices of 32 rows, each split into 2 parts of 16 rows.
L_INT ParallelRows(int rows, const std::function<void(int first, int last)> &body, int progressFrom,
                   int progressTo)
{
    if (rows <= 0)
        return SUCCESS;
    // hardware_concurrency may return 0, so at least one thread is assumed.
    const unsigned hw = std::max(1u, std::thread::hardware_concurrency());
    const int threads = static_cast<int>(std::min(4u, hw));
    constexpr int kSlices = 32;
    const int sliceRows = std::max(1, (rows + kSlices - 1) / kSlices);
    Progress progress(rows, progressFrom, progressTo);
    for (int start = 0; start < rows; start += sliceRows) {
        const int end = std::min(rows, start + sliceRows);
        const int n = end - start;
        // A part is given at least 16 rows, so a slice of under 32 rows runs whole on the calling
        // thread.
        const int parts = std::min(threads, std::max(1, n / 16));
        if (parts <= 1) {
            body(start, end);
        } else {
            std::vector<std::thread> workers;
            workers.reserve(static_cast<std::size_t>(parts - 1));
            const int step = (n + parts - 1) / parts;
            for (int p = 1; p < parts; ++p) {
                const int a = start + p * step, e = std::min(end, a + step);
                if (a >= e)
                    continue;
                try {
                    // `body` is captured by reference. This holds because every worker is joined
                    // before the slice ends.
                    workers.emplace_back([&body, a, e] { body(a, e); });
                } catch (...) {
                    body(a, e); // no thread to be had: the calling thread does this part
                }
            }
            body(start, std::min(end, start + step));
            for (auto &t : workers)
                t.join();
        }
        // On abort, the rows already written stay written, and the later slices are never run.
        if (progress.Step(end) == ERROR_USER_ABORT)
            return ERROR_USER_ABORT;
    }
    return SUCCESS;
}

} // namespace tessary::imaging_detail

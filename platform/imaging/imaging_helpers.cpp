// Small helpers shared by the imaging layer's files.
#include "platform/imaging/imaging_internal.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace tessary::imaging_detail {

// Used for palette bitmaps; pPalette must hold at least the entries searched.
int NearestPaletteIndex(const BITMAPHANDLE &b, COLORREF color)
{
    // The search covers nColors entries, capped at 2 to the depth, or all of them when nColors is
    // 0: a 4-bit bitmap with nColors 10 searches 10 entries, and with nColors 0 it searches 16.
    const int entries =
        std::min<int>(PaletteEntries(b), b.nColors > 0 ? static_cast<int>(b.nColors) : PaletteEntries(b));
    // A COLORREF holds red in the low byte, then green, then blue.
    const int r = static_cast<int>(color & 0xFF), g = static_cast<int>((color >> 8) & 0xFF),
              bl = static_cast<int>((color >> 16) & 0xFF);
    int best = 0;
    // Larger than any real distance, which is at most 3 * 255 * 255 = 195075, so entry 0 is always
    // taken first.
    int bestDistance = 1 << 30;
    for (int i = 0; i < entries; ++i) {
        const RGBQUAD &q = b.pPalette[i];
        const int dr = q.rgbRed - r, dg = q.rgbGreen - g, db = q.rgbBlue - bl;
        const int d = dr * dr + dg * dg + db * db;
        // Strict less-than keeps the lowest index on a tie; an exact match ends the search.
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
    // pPalette must already hold 256 entries; nColors is set to all of them.
    for (int i = 0; i < 256; ++i) {
        const auto v = static_cast<std::uint8_t>(i);
        b.pPalette[i] = RGBQUAD{v, v, v, 0};
    }
    b.nColors = 256;
}

bool HasIdentityGreyPalette(const BITMAPHANDLE &b)
{
    if (b.BitsPerPixel != 8 || !b.pPalette)
        return false;
    // All 256 entries are checked whatever nColors says; the reserved byte is not compared.
    for (int i = 0; i < 256; ++i) {
        const RGBQUAD &q = b.pPalette[i];
        if (q.rgbRed != i || q.rgbGreen != i || q.rgbBlue != i)
            return false;
    }
    return true;
}

// out must hold Width * 3 bytes. Pixels of 24 and 32 bits are stored blue first, so 24 bits copy
// straight and 32 bits drop the fourth byte.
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

namespace {
// 0 means automatic; 1 to 4 force that many workers.
std::atomic<int> workerSetting{0};
}

int ParallelWorkers()
{
    const int setting = workerSetting.load();
    if (setting > 0)
        return std::min(setting, 4);
    // The comparison's rule: four workers, but only when there is more than one processor.
    return std::thread::hardware_concurrency() > 1 ? 4 : 1;
}

} // namespace tessary::imaging_detail

namespace tessary {

L_INT L_SetWorkerThreads(L_INT count)
{
    // Out-of-range values are clamped to 0 to 4, so a negative value selects automatic. The
    // previous setting is returned, not the effective count.
    return imaging_detail::workerSetting.exchange(std::clamp(count, 0, 4));
}

L_INT L_WorkerThreads()
{
    return imaging_detail::ParallelWorkers();
}

} // namespace tessary

namespace tessary::imaging_detail {

L_INT ParallelRows(int rows, const std::function<void(int first, int last)> &body, int progressFrom,
                   int progressTo)
{
    return ParallelRowsIndexed(
        rows, [&body](int first, int last, int) { body(first, last); }, progressFrom, progressTo);
}

L_INT ParallelRowsIndexed(int rows, const std::function<void(int first, int last, int worker)> &body,
                          int progressFrom, int progressTo)
{
    if (rows <= 0)
        return SUCCESS;
    constexpr int kSlices = 64;
    // Aims at 64 slices of at least 8 rows. 3508 rows give 55 rows a slice and 64 slices, the last
    // holding 43 rows; 100 rows give 13 slices of 8 and a last one of 4.
    const int sliceRows = std::max(8, (rows + kSlices - 1) / kSlices);
    const int slices = (rows + sliceRows - 1) / sliceRows;
    // Never more threads than slices, so each thread has at least one slice to take.
    const int threads = std::min(ParallelWorkers(), slices);
    // Slices are taken from one counter, so no thread waits for another until the end.
    // Only the calling thread reports progress: the status callback belongs to it.
    std::atomic<int> next{0};
    std::atomic<int> done{0};
    std::atomic<bool> stop{false};
    std::atomic<bool> failed{false};
    // A slice that throws (out of memory) stops all of them; nothing escapes a thread.
    auto run = [&](int s, int worker) {
        try {
            const int first = s * sliceRows;
            body(first, std::min(rows, first + sliceRows), worker);
            // Only completed slices count, so progress never reports a slice that threw.
            done.fetch_add(1);
        } catch (...) {
            failed.store(true);
            stop.store(true);
        }
    };
    auto work = [&](int worker) {
        // stop is checked before each slice, so a slice already running finishes before its thread
        // ends.
        for (int s = next.fetch_add(1); s < slices && !stop.load(); s = next.fetch_add(1))
            run(s, worker);
    };
    std::vector<std::thread> workers;
    // The calling thread is worker 0, so started threads number from 1.
    for (int t = 1; t < threads; ++t) {
        try {
            workers.emplace_back(work, t);
        } catch (...) {
            break; // fewer threads: the others share the slices
        }
    }
    Progress progress(slices, progressFrom, progressTo);
    L_INT rc = SUCCESS;
    // The calling thread takes slices like the others and reports progress between them, counting
    // slices done by every thread.
    for (int s = next.fetch_add(1); s < slices && !stop.load(); s = next.fetch_add(1)) {
        run(s, 0);
        if (progressFrom >= 0 && progress.Step(done.load()) == ERROR_USER_ABORT) {
            stop.store(true);
            rc = ERROR_USER_ABORT;
            break;
        }
    }
    // Every thread is joined before returning, even on abort, because body and the counters are
    // captured by reference.
    for (auto &t : workers)
        t.join();
    // A thrown slice wins over an abort and is always reported as ERROR_NO_MEMORY, whatever was
    // thrown.
    if (failed.load())
        return ERROR_NO_MEMORY;
    // The last step reports progressTo; Step skips it when that percentage was already reported.
    if (rc == SUCCESS && progressFrom >= 0 && progress.Step(slices) == ERROR_USER_ABORT)
        rc = ERROR_USER_ABORT;
    return rc;
}

} // namespace tessary::imaging_detail

// The four-worker comparison. The suite name carries "Threads": CI runs it under
// ThreadSanitizer.
#include "app/compare_engine.h"
#include "compare_fixtures.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

using namespace tessary;
using namespace tessary::testing;

namespace {

std::vector<std::uint8_t> Pixels(const BITMAPHANDLE &b)
{
    std::vector<std::uint8_t> out;
    for (int y = 0; y < b.Height; ++y)
        out.insert(out.end(), L_BitmapRow(&b, y), L_BitmapRow(&b, y) + b.Width);
    out.insert(out.end(), reinterpret_cast<const std::uint8_t *>(b.pPalette),
               reinterpret_cast<const std::uint8_t *>(b.pPalette + 256));
    return out;
}

struct Pair {
    BITMAPHANDLE original, revised;
};

// Each run needs its own bitmap because the comparison draws its marks into it. The check uses
// EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions returning void.
BITMAPHANDLE Copy(const BITMAPHANDLE &b)
{
    BITMAPHANDLE c{};
    EXPECT_EQ(L_CopyBitmap(&c, &b, sizeof c), SUCCESS);
    return c;
}

// The main thread's side of the queued protocol: worker ends arrive in a queue that the
// main thread drains, as queued calls would.
struct EndQueue {
    // Guards ends; push and pop both lock it, because the worker threads push while the main
    // thread pops.
    std::mutex m;
    std::condition_variable cv;
    std::deque<int> ends;
    void push(int band)
    {
        std::lock_guard lock(m);
        ends.push_back(band);
        cv.notify_one();
    }
    int pop()
    {
        std::unique_lock lock(m);
        // The predicate copes with spurious wakeups and with ends pushed before pop starts
        // waiting; pop blocks until at least one band number is queued.
        cv.wait(lock, [&] { return !ends.empty(); });
        const int b = ends.front();
        ends.pop_front();
        return b;
    }
};

} // namespace

TEST(CompareEngineThreads, OneAndFourThreadsGiveIdenticalBitmaps)
{
    BITMAPHANDLE base = LineWork(260, 420, 0.1, 3);
    const struct {
        double factor;
        int dx, dy;
        double alignYSign; // -1: the revised points were picked bottom up
    } alignments[] = {{1.0, 0, 0, 1}, {0.98, 3, 5, 1}, {0.5, 0, 0, 1}, {1.3, -4, -6, 1}, {1.0, 0, 0, -1}};
    for (const auto &a : alignments)
        for (bool showOriginal : {true, false}) {
            BITMAPHANDLE rev0 = Revise(base, 0.01, 5);
            BITMAPHANDLE rev = ScaleShift(rev0, a.factor, a.dx, a.dy);
            L_FreeBitmap(&rev0);
            TCompareSettings s;
            s.OriginalAlign1 = {10, 20};
            s.OriginalAlign2 = {240, 400};
            // A negative sign swaps the revised y values: the first revised point gets y 400 and
            // the second gets y 20.
            const double y1 = a.alignYSign > 0 ? 20 : 400, y2 = a.alignYSign > 0 ? 400 : 20;
            s.RevisedAlign1 = {10 * a.factor + a.dx, y1 * a.factor + a.dy};
            s.RevisedAlign2 = {240 * a.factor + a.dx, y2 * a.factor + a.dy};
            s.ShowChangesOriginal = showOriginal;
            s.FilterPixel = 4;
            std::vector<std::uint8_t> results[2];
            long long marks[2] = {};
            for (int run = 0; run < 2; ++run) {
                // Fresh copies are made on each run so the four-thread run never sees the marks of
                // the single-thread run.
                TestSide o(Copy(base)), r(Copy(rev));
                const CompareRun res = RunCompare(o, r, s, run == 0 ? 1 : 4);
                ASSERT_EQ(res.result.Outcome, TCompareOutcome::Completed);
                results[run] = Pixels(showOriginal ? o.bitmap : r.bitmap);
                marks[run] = res.result.Counts.Marks();
            }
            // At least one mark is required, so that two equal results cannot both be empty.
            EXPECT_GT(marks[0], 0);
            EXPECT_EQ(marks[0], marks[1]) << a.factor << " " << showOriginal;
            EXPECT_TRUE(results[0] == results[1]) << a.factor << " " << a.alignYSign << " " << showOriginal;
            L_FreeBitmap(&rev);
        }
    L_FreeBitmap(&base);
}

TEST(CompareEngineThreads, QueuedEndsFinishOnceAfterTheFourthWorker)
{
    BITMAPHANDLE base = LineWork(120, 200, 0.1, 9);
    TestSide o(Copy(base)), r(Revise(base, 0.02, 4));
    TCompareSettings s;
    IdentityAlign(s);
    TCompareSide so = o.Side(), sr = r.Side();
    TCompareEngine e;
    EndQueue q;
    std::atomic<int> rows{0};
    // The counter is atomic because all four workers report rows concurrently.
    e.OnWorkerRow = [&](int) { rows.fetch_add(1); };
    e.OnWorkerEnd = [&](int band) { q.push(band); };
    ASSERT_TRUE(e.PrepareComparison(so, sr, s));
    ASSERT_TRUE(e.UseFourThreads(2));
    e.StartWorkers();
    int finished = 0;
    for (int i = 0; i < 4; ++i) {
        q.pop();
        // The bool is added as 0 or 1, so finished counts how many calls claimed to be the last.
        finished += e.WorkerEnded();
    }
    EXPECT_EQ(finished, 1);
    // The rows reported across all bands total the height less 4, which is 196 for 200.
    EXPECT_EQ(rows.load(), 200 - 4);
    const TCompareResult res = e.FinishComparison();
    EXPECT_EQ(res.Outcome, TCompareOutcome::Completed);
    EXPECT_GT(res.Counts.Marks(), 0);
    // An access count of 0 after FinishComparison shows that both bitmaps were released.
    EXPECT_EQ(o.bitmap.AccessCount, 0);
    EXPECT_EQ(r.bitmap.AccessCount, 0);
    L_FreeBitmap(&base);
}

TEST(CompareEngineThreads, StopAndWorkerFailureEndEveryWorker)
{
    for (bool failing : {false, true}) {
        BITMAPHANDLE base = LineWork(120, 400, 0.1, 9);
        TestSide o(Copy(base)), r(Revise(base, 0.02, 4));
        TCompareSettings s;
        IdentityAlign(s);
        TCompareSide so = o.Side(), sr = r.Side();
        TCompareEngine e;
        EndQueue q;
        std::atomic<int> rows{0};
        e.OnWorkerRow = [&](int) {
            // fetch_add returns the previous value, so only the call that sees 20 (the 21st row)
            // throws or requests the stop.
            if (rows.fetch_add(1) == 20) {
                if (failing)
                    throw std::runtime_error("worker broke");
                e.RequestStop();
            }
        };
        e.OnWorkerEnd = [&](int band) { q.push(band); };
        ASSERT_TRUE(e.PrepareComparison(so, sr, s));
        e.StartWorkers();
        bool last = false;
        // The loop always drains four ends. last keeps only the final WorkerEnded result, which
        // must be true.
        for (int i = 0; i < 4; ++i) {
            q.pop();
            last = e.WorkerEnded();
        }
        EXPECT_TRUE(last);
        // Fewer than 396 rows, the full 400 less 4, shows the workers ended early.
        EXPECT_LT(rows.load(), 396);
        const TCompareResult res = e.FinishComparison();
        EXPECT_EQ(res.Outcome, failing ? TCompareOutcome::Failed : TCompareOutcome::Cancelled);
        if (failing) {
            EXPECT_EQ(res.Text, "The comparison failed.\n\nworker broke");
        }
        // After a cancel or a failure, the original bitmap must again equal its backup.
        EXPECT_EQ(Pixels(o.bitmap), Pixels(o.backup));
        EXPECT_EQ(o.bitmap.AccessCount, 0);
        L_FreeBitmap(&base);
    }
}

TEST(CompareEngineThreads, MarksOnARevisedRowTwoBandsShareFollowRowOrder)
{
    // Original rows 103..106 all map to revised row 26 (factor 0.25); the first band ends at
    // row 105 (black: deleted against the grey revised row) and the second starts at row 106
    // (white: added). Row by row, the later row's mark stays.
    BITMAPHANDLE o0{}, r0{};
    ASSERT_EQ(L_CreateBitmap(&o0, sizeof o0, 40, 420, 8), SUCCESS);
    ASSERT_EQ(L_CreateBitmap(&r0, sizeof r0, 40, 420, 8), SUCCESS);
    GreyPalette(o0);
    GreyPalette(r0);
    for (int y = 0; y < 420; ++y) {
        std::memset(L_BitmapRow(&o0, y), 255, 40);
        std::memset(L_BitmapRow(&r0, y), 255, 40);
    }
    // A black run of 26 pixels from column 5 on original row 105, the first band's last row.
    std::memset(L_BitmapRow(&o0, 105) + 5, 0, 26);
    // A grey run over the same columns on revised row 26, the row that original rows 103 to 106
    // share.
    std::memset(L_BitmapRow(&r0, 26) + 5, 128, 26);
    TCompareSettings s;
    s.OriginalAlign1 = s.RevisedAlign1 = {0, 0};
    s.OriginalAlign2 = {10, 40};
    s.RevisedAlign2 = {10, 10};
    s.ShowChangesOriginal = false;
    s.FilterPixel = 4;
    std::vector<std::uint8_t> results[2];
    for (int run = 0; run < 2; ++run) {
        TestSide o(Copy(o0)), r(Copy(r0));
        TCompareSide so = o.Side(), sr = r.Side();
        TCompareEngine e;
        // The first band writes its last row only after the second has written its first.
        std::atomic<bool> secondStarted{false};
        // Only the first band's thread touches this counter, so a plain int is enough.
        int firstRows = 0;
        e.OnWorkerRow = [&](int band) {
            if (band == 1)
                secondStarted.store(true);
            // On its 103rd row, the first band waits up to about two seconds for the second band
            // to start. The limit keeps the test from hanging if the second band never runs.
            if (band == 0 && ++firstRows == 103)
                for (int i = 0; i < 2000 && !secondStarted.load(); ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };
        ASSERT_TRUE(e.PrepareComparison(so, sr, s));
        // The scenario depends on the first band ending exactly at row 105.
        ASSERT_EQ(e.Band(0).Last, 105);
        if (run == 0)
            e.CompareSingleThread();
        else
            e.CompareFourThreadsBlocking();
        ASSERT_EQ(e.FinishComparison().Outcome, TCompareOutcome::Completed);
        // Both run modes must leave the addition colour, the mark of the later row, on the shared
        // revised row.
        EXPECT_EQ(PixelColor(r.bitmap, 26, 10), DefaultAdditionColor) << run;
        results[run] = Pixels(r.bitmap);
    }
    EXPECT_TRUE(results[0] == results[1]);
    L_FreeBitmap(&o0);
    L_FreeBitmap(&r0);
}

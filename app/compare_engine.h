// The drawing comparison without any widget: the workbench drives it in three steps.
//
//   1. PrepareComparison (main thread): backups, comparison bitmap, palette entries, pixel
//      access. Status texts and the progress range go out through OnStatus / OnProgressMax;
//      after each status text a raised stop flag cancels.
//   2. Either CompareSingleThread on the calling thread (OnProgress after every row), or
//      StartWorkers: four std::thread workers, one band of rows each, that call OnWorkerRow
//      after every row and OnWorkerEnd once as their last act, both on the worker's thread.
//      The main thread answers each OnWorkerEnd (queued to it) with WorkerEnded(); the fourth
//      returns True.
//   3. FinishComparison, exactly once on every path (also after a failed or cancelled
//      preparation): puts the result into the shown side, or ends as cancelled or failed
//      and says what the workbench shows. The two sides given to PrepareComparison must
//      live until FinishComparison has returned; the engine keeps no pointer to them after.
//
// Nothing here shows a message: failures come back in TCompareResult with their box texts.
#pragma once

#include "app/compare_kernel.h"
#include "app/compare_pixel.h"
#include "platform/imaging/imaging.h"

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tessary {

// What the comparison needs of one side's raster image: its bitmap record and its backup
// operations (the image model's CreateBackupBitmap and RestoreFromBackupBitmap).
// ReplaceBitmap, when set, takes the result on the shown side in place of freeing the
// side's bitmap and assigning the result to it: a side whose backup is still to be made
// keeps the drawing it had as that backup, which spares a sheet-sized copy at the start.
struct TCompareSide {
    BITMAPHANDLE *Bitmap = nullptr;
    std::function<bool()> CreateBackupBitmap;
    std::function<bool()> RestoreFromBackupBitmap;
    std::function<void(BITMAPHANDLE &Result)> ReplaceBitmap;
};

// The set-up a comparison copies at its start.
struct TCompareSettings {
    TKVQRealPoint OriginalAlign1, OriginalAlign2; // alignment points of the original drawing
    TKVQRealPoint RevisedAlign1, RevisedAlign2;   // and of the revised drawing, in pick order
    TKVQRealPoint fIncPt1{-1, -1}, fIncPt2{-1, -1};
    TKVQRealPoint fExcPt1{-1, -1}, fExcPt2{-1, -1};
    TColor fAdditionColor = DefaultAdditionColor;
    TColor fDeletionColor = DefaultDeletionColor;
    int FilterColor = 5; // 1..20
    int FilterPixel = 5; // 1..20
    bool ShowChangesOriginal = true;
};

enum class TCompareOutcome { Completed, Cancelled, Failed };

struct TCompareResult {
    TCompareOutcome Outcome = TCompareOutcome::Failed;
    std::string Title;      // of the error box (empty for some boxes)
    std::string Text;       // of the error box when Failed
    std::string StatusText; // "Compare time: ..." when Completed
    TMarkCounts Counts;
};

// Status texts of the steps (also the step texts of error messages).
inline constexpr const char *csBackupOriginal = "Creating backup copy of original drawing.";
inline constexpr const char *csBackupRevised = "Creating backup copy of revised drawing.";
inline constexpr const char *csCreateChanges = "Creating comparison bitmap.";
inline constexpr const char *csFreePalette = "Freeing palette entries.";
inline constexpr const char *csCreatePalette = "Creating palette entries.";
inline constexpr const char *csComparing = "Comparing.";
inline constexpr const char *csCopyChanges = "Copying comparison bitmap.";
inline constexpr const char *csCompareTitle = "Drawing Comparison";

// "Error <code> occurred <step>." followed by two line breaks and the imaging layer's text.
std::string ImageErrorText(L_INT Code, const std::string &Step);

// Prepares the palette of the comparison bitmap for the two mark colours: the colours in use
// are moved to entries 0..N-1 (merging the closest ones when more than 254 remain), the
// deletion colour goes to entry N and the addition colour to N + 1. Returns the entries that
// writing each mark colour selects, as {deletion, addition}.
std::pair<std::uint8_t, std::uint8_t> MakeMarkEntries(BITMAPHANDLE &Changes, TColor DeletionColor,
                                                      TColor AdditionColor);

class TCompareEngine
{
public:
    static constexpr int WorkerCount = 4;

    TCompareEngine();
    ~TCompareEngine(); // stops and joins running workers, frees the comparison bitmap
    TCompareEngine(const TCompareEngine &) = delete;
    TCompareEngine &operator=(const TCompareEngine &) = delete;

    // Main thread.
    std::function<void(const std::string &Text)> OnStatus;
    std::function<void(int Max)> OnProgressMax; // range 0..Max, position 0, bar shown
    std::function<void(int Position)> OnProgress;
    // Worker threads: must not block on the main thread; OnWorkerEnd must not throw.
    std::function<void(int Band)> OnWorkerRow;
    std::function<void(int Band)> OnWorkerEnd;

    // Any thread. The stop flag is cleared by PrepareComparison.
    void RequestStop() { fStop.store(true); }
    bool StopRequested() const { return fStop.load(); }

    // False when cancelled or failed; FinishComparison then says which.
    bool PrepareComparison(TCompareSide &Original, TCompareSide &Revised, const TCompareSettings &Settings);
    // The thread rule for the prepared bounds and this machine's processors.
    bool UseFourThreads(unsigned Processors = std::thread::hardware_concurrency()) const;

    // Rows on the calling thread; False when stopped or failed.
    bool CompareSingleThread();
    // Starts the four workers and returns at once.
    void StartWorkers();
    // Main thread, once per OnWorkerEnd. True when the fourth worker has ended; the workers
    // are then joined and their held-back marks applied.
    bool WorkerEnded();
    // Convenience for callers without an event loop: four workers, joined before returning.
    bool CompareFourThreadsBlocking();

    TCompareResult FinishComparison();

    const TCompareBounds &Bounds() const { return fJob.Bounds; }
    const TCompareAlignment &Alignment() const { return fJob.Alignment; }
    TRowBand Band(int I) const { return CompareBand(fJob.Bounds, I); }

private:
    enum class State { Idle, Prepared, Ran, Finished };

    void fail(std::string Title, std::string Text);
    bool status(const char *Text);
    bool imageError(L_INT Code, const char *Step);
    void releaseAndFree();
    void joinWorkers();
    void runWorker(int I);

    State fState = State::Idle;
    std::atomic<bool> fStop{false};
    std::atomic<bool> fFailed{false};
    std::mutex fFailMutex;
    std::string fFailTitle, fFailText;

    TCompareSide *fOriginal = nullptr;
    TCompareSide *fRevised = nullptr;
    TCompareSettings fSettings;
    TCompareJob fJob;
    BITMAPHANDLE fChanges{};
    int fAccessed = 0; // how many of revised, original, changes hold pixel access
    std::unique_ptr<TCompareKernel> fKernel;
    std::chrono::steady_clock::time_point fTim0;

    std::array<std::thread, WorkerCount> fWorkers;
    std::array<TMarkCounts, WorkerCount> fBandCounts;
    std::array<std::vector<TDeferredMark>, WorkerCount> fDeferred;
    int fThreadsComplete = 0;
    TMarkCounts fCounts;
};

} // namespace tessary

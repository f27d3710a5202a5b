// The row loop of the drawing comparison. It works on palette indices: the per-pixel rule
// depends only on the two colours, so one 256 x 256 table per comparison answers it for every
// pair of indices, and the result equals reading every pixel's colour and writing every mark's
// colour one by one. Rows of one kernel may run on several threads at once.
#pragma once

#include "app/compare_pixel.h"
#include "platform/imaging/imaging.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

namespace tessary {

// What one comparison copies at its start; nothing is read from the caller later.
struct TCompareJob {
    TCompareAlignment Alignment;
    TCompareBounds Bounds;
    TKVQRealPoint ExcPt1{-1, -1};
    TKVQRealPoint ExcPt2{-1, -1};
    int FilterColor = 5;
    int FilterPixel = 5;
    bool ShowChangesOriginal = true;
};

struct TMarkCounts {
    long long Deleted = 0;
    long long Added = 0;
    long long Marks() const { return Deleted + Added; }
    TMarkCounts &operator+=(const TMarkCounts &o)
    {
        Deleted += o.Deleted;
        Added += o.Added;
        return *this;
    }
};

// A mark kept aside for a pixel that more than one worker may write.
struct TDeferredMark {
    int Row;
    int Column;
    std::uint8_t Index;
};

class TCompareKernel
{
public:
    // All three bitmaps have 8 bits per pixel. Changes is a copy of the original drawing
    // (ShowChangesOriginal) or of the revised one; AdditionIndex and DeletionIndex are the
    // palette entries of the two mark colours in it.
    TCompareKernel(const BITMAPHANDLE &Original, const BITMAPHANDLE &Revised, BITMAPHANDLE &Changes,
                   const TCompareJob &Job, std::uint8_t AdditionIndex, std::uint8_t DeletionIndex);

    // Compares original rows First..Last (inside the job's bounds). After each row calls
    // OnRow(Y) when assigned, then stops when Stop is raised. Marks on revised rows flagged
    // by SetSharedRevisedRows go to Deferred instead of the bitmap when Deferred is given.
    // Returns False when it stopped before Last.
    bool RunRows(int First, int Last, const std::atomic<bool> *Stop, const std::function<void(int)> &OnRow,
                 TMarkCounts &Counts, std::vector<TDeferredMark> *Deferred = nullptr) const;

    // Revised rows that the original rows of more than one band map to.
    void SetSharedRevisedRows(std::vector<bool> Shared) { fShared = std::move(Shared); }
    // The revised row an original row maps to, or -1.
    int MappedRow(int Y) const;
    void ApplyDeferred(const std::vector<TDeferredMark> &Marks) const;

private:
    enum : std::uint8_t { kNone = 0, kAdded = 1, kDeleted = 2 };

    void compareRow(int Y, std::vector<std::uint8_t> &Scratch, TMarkCounts &Counts,
                    std::vector<TDeferredMark> *Deferred) const;
    void compareSegment(int Y, int YR, int A, int B, std::vector<std::uint8_t> &Scratch, TMarkCounts &Counts,
                        std::vector<TDeferredMark> *Deferred) const;
    bool confirmed(int Y, int X, int YR, int XR) const;
    void candidate(int Y, int X, int YR, int XR, TMarkCounts &Counts,
                   std::vector<TDeferredMark> *Deferred) const;
    std::uint8_t cls(std::uint8_t r, std::uint8_t o) const { return fClass[(r << 8) | o]; }

    const BITMAPHANDLE &fOriginal;
    const BITMAPHANDLE &fRevised;
    BITMAPHANDLE &fChanges;
    TCompareJob fJob;
    std::uint8_t fAdditionIndex, fDeletionIndex;
    std::vector<std::uint8_t> fClass; // 256 x 256, [revised index][original index]
    bool fDiagonalClean = false;      // equal indices never differ: byte-equal runs are skipped
    std::vector<int> fMapX;           // revised column per original column MinX..MaxX, or -1
    std::vector<int> fMapY;           // revised row per original row MinY..MaxY, or -1
    int fValidX0 = 0, fValidX1 = -1;  // columns whose mapping is inside the revised drawing
    bool fShiftOnly = false;          // revised column = original column + fShift throughout
    int fShift = 0;
    bool fHasExclude = false;
    int fExcX0 = 0, fExcX1 = -1, fExcY0 = 0, fExcY1 = -1;
    std::vector<bool> fShared;
};

} // namespace tessary

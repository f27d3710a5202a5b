#include "app/compare_engine.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace tessary {

std::string ImageErrorText(L_INT Code, const std::string &Step)
{
    return "Error " + std::to_string(Code) + " occurred " + Step + ".\n\n" + L_ErrorText(Code);
}

namespace {

TColor entryColor(const RGBQUAD &q)
{
    return RGBColor(q.rgbRed, q.rgbGreen, q.rgbBlue);
}

RGBQUAD entryOf(TColor c)
{
    return RGBQUAD{static_cast<std::uint8_t>((c >> 16) & 0xFF), static_cast<std::uint8_t>((c >> 8) & 0xFF),
                   static_cast<std::uint8_t>(c & 0xFF), 0};
}

// The bands ForRowBands splits a bitmap into: up to four, when it is large enough to gain.
int rowBandCount(const BITMAPHANDLE &Bitmap)
{
    constexpr std::size_t kBytesPerThread = std::size_t{1} << 20;
    const std::size_t bytes =
        static_cast<std::size_t>(Bitmap.BytesPerLine) * static_cast<std::size_t>(Bitmap.Height);
    const int cores = static_cast<int>(L_WorkerThreads()); // the imaging layer's thread rule
    return std::clamp(std::min({cores, Bitmap.Height / 64, static_cast<int>(bytes / kBytesPerThread)}), 1, 4);
}

// Runs Work(FirstRow, EndRow, Band) on bands of the bitmap's rows, side by side on up to four
// threads when the bitmap is large enough to gain from them. Returns the number of bands.
template <class F> int ForRowBands(const BITMAPHANDLE &Bitmap, F &&Work)
{
    const int bands = rowBandCount(Bitmap);
    const auto first = [&](int b) {
        return static_cast<int>(static_cast<long long>(Bitmap.Height) * b / bands);
    };
    std::vector<std::thread> helpers;
    helpers.reserve(static_cast<std::size_t>(bands - 1));
    for (int b = 1; b < bands; ++b)
        helpers.emplace_back([&, b] { Work(first(b), first(b + 1), b); });
    Work(0, first(1), 0);
    for (std::thread &t : helpers)
        t.join();
    return bands;
}

// Filling a sheet-sized bitmap that was just allocated costs mostly the first touch of its
// pages: the kernel hands out each zeroed page on a fault of its own. Touching the pages on
// other threads while the source is scanned for its colours takes that cost off the road.
// The bitmap's bytes are zero and stay so; Join before the bitmap is written.
class TPageToucher
{
public:
    TPageToucher(const BITMAPHANDLE &Bitmap, bool Wanted)
    {
        const int bands = rowBandCount(Bitmap);
        if (!Wanted || bands < 2)
            return;
        std::uint8_t *data = Bitmap.pData;
        const std::size_t bytes =
            static_cast<std::size_t>(Bitmap.BytesPerLine) * static_cast<std::size_t>(Bitmap.Height);
        constexpr std::size_t kPage = 4096;
        try {
            for (int b = 0; b < bands; ++b)
                fThreads.emplace_back([data, bytes, b, bands] {
                    volatile std::uint8_t *p = data;
                    const std::size_t end =
                        bytes * static_cast<std::size_t>(b + 1) / static_cast<std::size_t>(bands);
                    for (std::size_t i =
                             bytes * static_cast<std::size_t>(b) / static_cast<std::size_t>(bands);
                         i < end; i += kPage)
                        p[i] = 0;
                });
        } catch (const std::system_error &) {
            // Without threads the pages are touched by the copy itself.
        }
    }
    ~TPageToucher() { Join(); }
    TPageToucher(const TPageToucher &) = delete;
    TPageToucher &operator=(const TPageToucher &) = delete;
    void Join()
    {
        for (std::thread &t : fThreads)
            t.join();
        fThreads.clear();
    }

private:
    std::vector<std::thread> fThreads;
};

int colourDistance(TColor a, TColor b)
{
    return std::abs(ColorRed(a) - ColorRed(b)) + std::abs(ColorGreen(a) - ColorGreen(b)) +
           std::abs(ColorBlue(a) - ColorBlue(b));
}

} // namespace

namespace {

// With a Source, Changes is a new bitmap of the Source's size whose rows are copied from the
// Source band by band just before they are remapped, while they are still in the cache.
std::pair<std::uint8_t, std::uint8_t> markEntries(BITMAPHANDLE &Changes, const BITMAPHANDLE *Source,
                                                  TColor DeletionColor, TColor AdditionColor,
                                                  TPageToucher *Toucher = nullptr)
{
    const BITMAPHANDLE &scanned = Source ? *Source : Changes;
    // Drawings are mostly long runs of paper: a word equal to the previous one adds nothing.
    bool bandUsed[4][256] = {};
    const int bands = ForRowBands(scanned, [&](int FirstRow, int EndRow, int Band) {
        bool *used = bandUsed[Band];
        for (int y = FirstRow; y < EndRow; ++y) {
            const std::uint8_t *row = L_BitmapRow(&scanned, y);
            std::uint64_t last = 0;
            int x = 0;
            if (scanned.Width >= 8) {
                std::memcpy(&last, row, 8);
                for (int k = 0; k < 8; ++k)
                    used[row[k]] = true;
            }
            for (; x + 8 <= scanned.Width; x += 8) {
                std::uint64_t w;
                std::memcpy(&w, row + x, 8);
                if (w == last)
                    continue;
                last = w;
                for (int k = 0; k < 8; ++k)
                    used[row[x + k]] = true;
            }
            for (; x < scanned.Width; ++x)
                used[row[x]] = true;
        }
    });
    if (Toucher)
        Toucher->Join();
    bool used[256] = {};
    for (int b = 0; b < bands; ++b)
        for (int i = 0; i < 256; ++i)
            used[i] = used[i] || bandUsed[b][i];
    // Distinct colours in use, in the order of their first entry. An entry that pixels use
    // keeps its colour, so writing the marks at N and N + 1 cannot recolour a pixel.
    std::vector<TColor> colours;
    int lut[256];
    for (int i = 0; i < 256; ++i) {
        lut[i] = -1;
        if (!used[i])
            continue;
        const TColor c = entryColor(Changes.pPalette[i]);
        const auto it = std::find(colours.begin(), colours.end(), c);
        lut[i] = static_cast<int>(it - colours.begin());
        if (it == colours.end())
            colours.push_back(c);
    }
    // More than 254 colours leave no two free entries: merge the closest pairs.
    while (colours.size() > 254) {
        std::size_t bi = 0, bj = 1;
        int best = 1 << 30;
        for (std::size_t i = 0; i < colours.size(); ++i)
            for (std::size_t j = i + 1; j < colours.size(); ++j)
                if (const int d = colourDistance(colours[i], colours[j]); d < best) {
                    best = d;
                    bi = i;
                    bj = j;
                }
        colours.erase(colours.begin() + static_cast<std::ptrdiff_t>(bj));
        for (int &v : lut) {
            if (v == static_cast<int>(bj))
                v = static_cast<int>(bi);
            else if (v > static_cast<int>(bj))
                --v;
        }
    }
    bool identity = true;
    std::uint8_t map[256];
    for (int i = 0; i < 256; ++i) {
        map[i] = static_cast<std::uint8_t>(lut[i] < 0 ? 0 : lut[i]);
        identity = identity && (lut[i] < 0 || lut[i] == i);
    }
    if (!identity || Source)
        ForRowBands(Changes, [&](int FirstRow, int EndRow, int) {
            for (int y = FirstRow; y < EndRow; ++y) {
                std::uint8_t *row = L_BitmapRow(&Changes, y);
                if (Source)
                    std::memcpy(row, L_BitmapRow(Source, y), static_cast<std::size_t>(Changes.BytesPerLine));
                if (identity)
                    continue;
                std::uint64_t lastIn = 0, lastOut = 0;
                bool haveLast = false;
                int x = 0;
                for (; x + 8 <= Changes.Width; x += 8) {
                    std::uint64_t w;
                    std::memcpy(&w, row + x, 8);
                    if (!(haveLast && w == lastIn)) {
                        lastIn = w;
                        for (int k = 0; k < 8; ++k)
                            row[x + k] = map[row[x + k]];
                        std::memcpy(&lastOut, row + x, 8);
                        haveLast = true;
                    } else {
                        std::memcpy(row + x, &lastOut, 8);
                    }
                }
                for (; x < Changes.Width; ++x)
                    row[x] = map[row[x]];
            }
        });
    const int n = static_cast<int>(colours.size());
    for (int i = 0; i < n; ++i)
        Changes.pPalette[i] = entryOf(colours[static_cast<std::size_t>(i)]);
    Changes.pPalette[n] = entryOf(DeletionColor);
    Changes.pPalette[n + 1] = entryOf(AdditionColor);
    Changes.nColors = static_cast<L_UINT>(n + 2);
    // Writing a colour selects the first entry that holds it.
    auto firstEntry = [&](TColor c) {
        for (int i = 0; i < n + 2; ++i)
            if (entryColor(Changes.pPalette[i]) == (c & 0xFFFFFF))
                return static_cast<std::uint8_t>(i);
        return static_cast<std::uint8_t>(n);
    };
    return {firstEntry(DeletionColor), firstEntry(AdditionColor)};
}

} // namespace

std::pair<std::uint8_t, std::uint8_t> MakeMarkEntries(BITMAPHANDLE &Changes, TColor DeletionColor,
                                                      TColor AdditionColor)
{
    return markEntries(Changes, nullptr, DeletionColor, AdditionColor);
}

TCompareEngine::TCompareEngine()
{
    fChanges.uStructSize = sizeof(BITMAPHANDLE);
}

TCompareEngine::~TCompareEngine()
{
    fStop.store(true);
    joinWorkers();
    releaseAndFree();
}

void TCompareEngine::fail(std::string Title, std::string Text)
{
    std::lock_guard lock(fFailMutex);
    if (!fFailed.load()) {
        fFailTitle = std::move(Title);
        fFailText = std::move(Text);
        fFailed.store(true);
    }
    fStop.store(true);
}

bool TCompareEngine::status(const char *Text)
{
    if (OnStatus)
        OnStatus(Text);
    return !fStop.load();
}

bool TCompareEngine::imageError(L_INT Code, const char *Step)
{
    if (Code == SUCCESS)
        return false;
    fail(csCompareTitle, ImageErrorText(Code, Step));
    return true;
}

bool TCompareEngine::PrepareComparison(TCompareSide &Original, TCompareSide &Revised,
                                       const TCompareSettings &Settings)
{
    if (fState != State::Idle)
        throw std::logic_error("A comparison engine runs one comparison.");
    fState = State::Prepared;
    fTim0 = std::chrono::steady_clock::now();
    fStop.store(false);
    fOriginal = &Original;
    fRevised = &Revised;
    fSettings = Settings;

    try {
        fJob.Alignment = CalcAlignment(Settings.OriginalAlign1, Settings.OriginalAlign2,
                                       Settings.RevisedAlign1, Settings.RevisedAlign2);
    } catch (const eCompareException &e) {
        fail(csCompareTitle, e.what());
        return false;
    }
    fJob.ExcPt1 = Settings.fExcPt1;
    fJob.ExcPt2 = Settings.fExcPt2;
    fJob.FilterColor = Settings.FilterColor;
    fJob.FilterPixel = Settings.FilterPixel;
    fJob.ShowChangesOriginal = Settings.ShowChangesOriginal;

    const auto backup = [this](TCompareSide &side, const char *step) {
        if (!status(step))
            return false;
        if (side.CreateBackupBitmap && side.CreateBackupBitmap())
            return true;
        const bool present = side.Bitmap && BitmapAllocated(*side.Bitmap);
        imageError(present ? FAILURE : ERROR_NO_BITMAP, step);
        return false;
    };
    if (!backup(Original, csBackupOriginal) || !backup(Revised, csBackupRevised))
        return false;
    for (TCompareSide *side : {&Original, &Revised})
        if (!side->Bitmap || !BitmapAllocated(*side->Bitmap))
            return !imageError(ERROR_NO_BITMAP, csCreateChanges);

    const BITMAPHANDLE &orig = *Original.Bitmap;
    const BITMAPHANDLE &rev = *Revised.Bitmap;
    fJob.Bounds =
        CompareBounds(orig.Width, orig.Height, rev.Width, rev.Height, Settings.fIncPt1, Settings.fIncPt2);

    if (!status(csCreateChanges))
        return false;
    if (orig.BitsPerPixel != 8 || rev.BitsPerPixel != 8)
        return !imageError(ERROR_BITS_PER_PIXEL, csCreateChanges);
    const BITMAPHANDLE &shown = Settings.ShowChangesOriginal ? orig : rev;
    // The copy takes the shown side's pixels and properties; its pixels are written in the
    // same pass that remaps them, rather than copied whole first and remapped after.
    if (imageError(
            L_CreateBitmap(&fChanges, sizeof(BITMAPHANDLE), shown.Width, shown.Height, shown.BitsPerPixel),
            csCreateChanges))
        return false;
    const bool sameRows = fChanges.BytesPerLine == shown.BytesPerLine && shown.pPalette;
    if (sameRows) {
        CopyBitmapProperties(fChanges, shown);
    } else {
        L_FreeBitmap(&fChanges);
        if (imageError(L_CopyBitmap(&fChanges, &shown, sizeof(BITMAPHANDLE)), csCreateChanges))
            return false;
    }
    TPageToucher toucher(fChanges, sameRows);
    const auto [deletionIndex, additionIndex] = markEntries(
        fChanges, sameRows ? &shown : nullptr, Settings.fDeletionColor, Settings.fAdditionColor, &toucher);

    if (!status(csComparing))
        return false;
    if (OnProgressMax)
        OnProgressMax(std::max(0, fJob.Bounds.MaxY - fJob.Bounds.MinY));
    if (fStop.load())
        return false;

    for (BITMAPHANDLE *b : {Revised.Bitmap, Original.Bitmap, &fChanges}) {
        if (L_AccessBitmap(b) != SUCCESS) {
            fail("", "Failed to lock bitmaps.");
            return false;
        }
        ++fAccessed;
    }
    try {
        fKernel = std::make_unique<TCompareKernel>(orig, rev, fChanges, fJob, additionIndex, deletionIndex);
    } catch (const std::exception &e) {
        fail(csCompareTitle, std::string("The comparison could not be prepared.\n\n") + e.what());
        return false;
    }
    return true;
}

bool TCompareEngine::UseFourThreads(unsigned Processors) const
{
    return tessary::UseFourThreads(fJob.Bounds, Processors);
}

bool TCompareEngine::CompareSingleThread()
{
    if (fState != State::Prepared || !fKernel || fStop.load())
        return false;
    fState = State::Ran;
    const int minY = fJob.Bounds.MinY;
    try {
        TMarkCounts counts;
        const bool done = fKernel->RunRows(
            minY, fJob.Bounds.MaxY, &fStop,
            [&](int Y) {
                if (OnProgress)
                    OnProgress(Y - minY);
            },
            counts);
        fCounts = counts;
        return done && !fStop.load();
    } catch (const std::exception &e) {
        fail(csCompareTitle, std::string("The comparison failed.\n\n") + e.what());
    } catch (...) {
        fail(csCompareTitle, "The comparison failed.");
    }
    return false;
}

void TCompareEngine::runWorker(int I)
{
    try {
        const TRowBand band = Band(I);
        fKernel->RunRows(
            band.First, band.Last, &fStop,
            [&](int) {
                if (OnWorkerRow)
                    OnWorkerRow(I);
            },
            fBandCounts[static_cast<std::size_t>(I)], &fDeferred[static_cast<std::size_t>(I)]);
    } catch (const std::exception &e) {
        fail(csCompareTitle, std::string("The comparison failed.\n\n") + e.what());
    } catch (...) {
        fail(csCompareTitle, "The comparison failed.");
    }
    if (OnWorkerEnd)
        OnWorkerEnd(I);
}

void TCompareEngine::StartWorkers()
{
    if (fState != State::Prepared || !fKernel)
        throw std::logic_error("StartWorkers needs a prepared comparison.");
    fState = State::Ran;
    fThreadsComplete = 0;
    if (!fJob.ShowChangesOriginal) {
        // A revised row that two bands map to is written after the workers, in band order,
        // so the result is the single-thread one.
        std::vector<int> owner(static_cast<std::size_t>(fRevised->Bitmap->Height), -1);
        std::vector<bool> shared(owner.size(), false);
        for (int i = 0; i < WorkerCount; ++i) {
            const TRowBand band = Band(i);
            for (int Y = band.First; Y <= band.Last; ++Y) {
                const int yr = fKernel->MappedRow(Y);
                if (yr < 0)
                    continue;
                int &o = owner[static_cast<std::size_t>(yr)];
                if (o >= 0 && o != i)
                    shared[static_cast<std::size_t>(yr)] = true;
                o = i;
            }
        }
        fKernel->SetSharedRevisedRows(std::move(shared));
    }
    for (int i = 0; i < WorkerCount; ++i)
        fWorkers[static_cast<std::size_t>(i)] = std::thread([this, i] { runWorker(i); });
}

void TCompareEngine::joinWorkers()
{
    for (std::thread &t : fWorkers)
        if (t.joinable())
            t.join();
}

bool TCompareEngine::WorkerEnded()
{
    if (++fThreadsComplete != WorkerCount)
        return false;
    joinWorkers();
    for (int i = 0; i < WorkerCount; ++i) {
        fKernel->ApplyDeferred(fDeferred[static_cast<std::size_t>(i)]);
        fCounts += fBandCounts[static_cast<std::size_t>(i)];
    }
    return true;
}

bool TCompareEngine::CompareFourThreadsBlocking()
{
    StartWorkers();
    joinWorkers();
    fThreadsComplete = WorkerCount - 1;
    WorkerEnded();
    return !fStop.load();
}

void TCompareEngine::releaseAndFree()
{
    // The sides are read only while they hold pixel access: after FinishComparison the
    // caller's sides may be gone, and no pointer to them is kept.
    if (fAccessed > 0) {
        BITMAPHANDLE *locked[] = {fRevised->Bitmap, fOriginal->Bitmap, &fChanges};
        for (int i = 0; i < fAccessed; ++i)
            L_ReleaseBitmap(locked[i]);
    }
    fAccessed = 0;
    fOriginal = fRevised = nullptr;
    fKernel.reset();
    if (BitmapAllocated(fChanges))
        L_FreeBitmap(&fChanges);
}

TCompareResult TCompareEngine::FinishComparison()
{
    if (fState == State::Finished || fState == State::Idle)
        throw std::logic_error("FinishComparison runs once after PrepareComparison.");
    const bool ran = fState == State::Ran;
    fState = State::Finished;
    // Only ever waits when the caller finishes before the fourth worker has reported its end.
    if (std::any_of(fWorkers.begin(), fWorkers.end(), [](const std::thread &t) { return t.joinable(); })) {
        fStop.store(true);
        joinWorkers();
    }
    TCompareResult result;
    result.Counts = fCounts;
    const bool failed = fFailed.load();
    if (!failed && ran)
        status(csCopyChanges);
    if (failed || fStop.load() || !ran) {
        releaseAndFree();
        std::lock_guard lock(fFailMutex);
        result.Outcome = failed ? TCompareOutcome::Failed : TCompareOutcome::Cancelled;
        result.Title = fFailTitle;
        result.Text = fFailText;
        return result;
    }

    // The comparison bitmap itself becomes the shown side's bitmap: nothing can fail after
    // the side's own bitmap is freed, so the side never ends up without one.
    TCompareSide &shown = fSettings.ShowChangesOriginal ? *fOriginal : *fRevised;
    TCompareSide &other = fSettings.ShowChangesOriginal ? *fRevised : *fOriginal;
    BITMAPHANDLE done = fChanges;
    done.AccessCount = 0;
    fChanges.Flags &= ~BITMAP_ALLOCATED;
    releaseAndFree();
    std::memset(&fChanges, 0, sizeof fChanges);
    fChanges.uStructSize = sizeof(BITMAPHANDLE);
    if (shown.ReplaceBitmap) {
        shown.ReplaceBitmap(done);
    } else {
        L_FreeBitmap(shown.Bitmap);
        *shown.Bitmap = done;
    }
    if (other.RestoreFromBackupBitmap)
        other.RestoreFromBackupBitmap();

    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - fTim0);
    result.Outcome = TCompareOutcome::Completed;
    result.StatusText = "Compare time: " + CompareTimeText(elapsed);
    return result;
}

} // namespace tessary

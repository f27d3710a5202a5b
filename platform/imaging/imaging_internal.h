// Helpers shared by the imaging layer's own files; not part of its interface.
#pragma once

#include "platform/imaging/imaging.h"

#include <cstdint>
#include <cstring>
#include <functional>

namespace tessary::imaging_detail {

constexpr L_UINT kHandleSize = sizeof(BITMAPHANDLE);

inline bool IsGreyEntry(const RGBQUAD &q)
{
    return q.rgbRed == q.rgbGreen && q.rgbGreen == q.rgbBlue;
}

// Luminance with integer weights summing to 256: a grey colour keeps its exact value.
inline std::uint8_t GreyOf(int r, int g, int b)
{
    return static_cast<std::uint8_t>((r * 77 + g * 150 + b * 29 + 128) >> 8);
}

inline int PaletteEntries(const BITMAPHANDLE &b)
{
    return 1 << b.BitsPerPixel;
}

// Palette index of pixel x of a row of 1, 4 or 8 bits; the leftmost pixel sits in the
// high bits of a byte.
inline int IndexAt(const std::uint8_t *row, int bits, int x)
{
    switch (bits) {
    case 1:
        return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4:
        return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F;
    default:
        return row[x];
    }
}

inline void SetIndexAt(std::uint8_t *row, int bits, int x, int index)
{
    switch (bits) {
    case 1: {
        const std::uint8_t mask = static_cast<std::uint8_t>(0x80 >> (x & 7));
        row[x >> 3] = static_cast<std::uint8_t>(index & 1 ? row[x >> 3] | mask : row[x >> 3] & ~mask);
        break;
    }
    case 4: {
        const int shift = (x & 1) ? 0 : 4;
        row[x >> 1] = static_cast<std::uint8_t>((row[x >> 1] & ~(0x0F << shift)) | ((index & 0x0F) << shift));
        break;
    }
    default:
        row[x] = static_cast<std::uint8_t>(index);
        break;
    }
}

inline COLORREF MakeColorRef(int r, int g, int b)
{
    return static_cast<COLORREF>(r | (g << 8) | (b << 16));
}

// The colour of pixel x of row y, any depth.
inline COLORREF ColorAt(const BITMAPHANDLE &b, const std::uint8_t *row, int x)
{
    if (b.BitsPerPixel <= 8) {
        const RGBQUAD &q = b.pPalette[IndexAt(row, b.BitsPerPixel, x)];
        return MakeColorRef(q.rgbRed, q.rgbGreen, q.rgbBlue);
    }
    const std::uint8_t *p = row + static_cast<std::ptrdiff_t>(x) * (b.BitsPerPixel / 8);
    return MakeColorRef(p[2], p[1], p[0]);
}

// The palette entry of a colour: an exact match among the entries in use, else the
// nearest one (squared distance, the lowest index on a tie).
int NearestPaletteIndex(const BITMAPHANDLE &b, COLORREF color);

// Writes the identity grey palette (entry i = i, i, i) over all 256 entries.
void SetGreyPalette(BITMAPHANDLE &b);
bool HasIdentityGreyPalette(const BITMAPHANDLE &b);

// Converts row y of any depth to B, G, R triples (width * 3 bytes).
void RowToBGR(const BITMAPHANDLE &b, int y, std::uint8_t *out);

// Reduces a bitmap of any depth to 8 bits with a palette of its own of at most maxColors
// entries (exact when it has no more distinct colours). The result is built in out; src is
// untouched. Progress runs from progressFrom to progressTo percent.
L_INT ReduceTo8(const BITMAPHANDLE &src, BITMAPHANDLE *out, int maxColors, int progressFrom, int progressTo);

// Conversions built in dst (src untouched): to 8-bit identity grey, or to 24/32 bits.
L_INT GreyTo8(const BITMAPHANDLE &src, BITMAPHANDLE &dst, int from, int to);
L_INT ExpandTo(const BITMAPHANDLE &src, BITMAPHANDLE &dst, int bits, int from, int to);

// The form that the channel-wise operations work on: an identity-grey 8-bit bitmap for a
// grey one, 24 bits for a colour palette one, else the bitmap itself. in points at src or
// at work (which the caller frees when allocated); colourPalette tells that the result
// must be reduced to 8 bits again.
L_INT WorkingBytes(const BITMAPHANDLE &src, BITMAPHANDLE &work, const BITMAPHANDLE *&in, bool &colourPalette,
                   int from, int to);

// Reports percentages for a loop of `total` steps within [from, to]; only calls the status
// callback when the percentage changes.
class Progress
{
public:
    Progress(std::int64_t total, int from = 0, int to = 100)
        : fTotal(total > 0 ? total : 1), fFrom(from), fTo(to)
    {
    }
    L_INT Step(std::int64_t done)
    {
        const int p = fFrom + static_cast<int>((done * (fTo - fFrom)) / fTotal);
        if (p == fLast)
            return SUCCESS;
        fLast = p;
        return L_ReportStatus(p);
    }

private:
    std::int64_t fTotal;
    int fFrom;
    int fTo;
    int fLast = -1;
};

// Runs body(first, last) over [0, rows) on a few threads, in slices between which progress
// is reported on the calling thread (the status callback is the caller's; a negative
// progressFrom reports nothing). Returns
// ERROR_USER_ABORT when the callback asks to stop; the slices done so far are then
// wasted, nothing else is touched.
L_INT ParallelRows(int rows, const std::function<void(int first, int last)> &body, int progressFrom,
                   int progressTo);
// The same, telling the body which worker (0 .. ParallelWorkers() - 1) runs it, so that
// each worker can keep its own sums; one worker never runs two slices at once.
L_INT ParallelRowsIndexed(int rows, const std::function<void(int first, int last, int worker)> &body,
                          int progressFrom, int progressTo);
int ParallelWorkers();

// Ends an operation that built fresh from src: when rc is not SUCCESS fresh is freed, else it
// takes src's resolution and view perspective. Returns rc.
inline L_INT FinishFrom(const BITMAPHANDLE &src, BITMAPHANDLE &fresh, L_INT rc)
{
    if (rc != SUCCESS) {
        L_FreeBitmap(&fresh);
        return rc;
    }
    fresh.XResolution = src.XResolution;
    fresh.YResolution = src.YResolution;
    fresh.ViewPerspective = src.ViewPerspective;
    return SUCCESS;
}

// Replaces *target by fresh, freeing the old pixels unless they are fresh's.
inline void ReplaceBitmap(BITMAPHANDLE *target, const BITMAPHANDLE &fresh)
{
    if (BitmapAllocated(*target) && target->pData != fresh.pData)
        L_FreeBitmap(target);
    *target = fresh;
}

} // namespace tessary::imaging_detail

// Colour reduction to 8 bits with a palette of the bitmap's own. No dithering: every pixel
// of one colour gets the same index, so two reductions of equal drawings agree pixel for
// pixel. A bitmap with few enough distinct colours keeps them exactly (palette sorted by
// colour value); one with more is reduced by median cut over a 5-5-5 bit histogram.
#include "platform/imaging/imaging_internal.h"

#include <algorithm>
#include <array>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

namespace tessary::imaging_detail {

namespace {

// A small open-addressing set of the distinct colours of a 24/32-bit bitmap; gives up
// (overflow) once more than `limit` colours were met.
class ExactColors
{
public:
    // Every slot starts as kEmpty, the marker for a free slot.
    explicit ExactColors(int limit) : fLimit(limit) { fKeys.fill(kEmpty); }
    bool Add(COLORREF c)
    {
        // Linear probing from the hash. The call returns true when c is already present or was
        // stored, and false only for a new colour once fLimit colours are held; in that case the
        // set is unchanged.
        std::size_t i = Hash(c);
        while (fKeys[i] != kEmpty) {
            if (fKeys[i] == c)
                return true;
            i = (i + 1) & kMask;
        }
        if (fCount >= fLimit)
            return false;
        fKeys[i] = c;
        ++fCount;
        return true;
    }
    // Valid only for a colour already added, and only after Number has set the values, since the
    // probe stops only at a matching key.
    int Find(COLORREF c) const
    {
        std::size_t i = Hash(c);
        while (fKeys[i] != c)
            i = (i + 1) & kMask;
        return fValues[i];
    }
    // Colours come out in slot order, not sorted. This is enough for merging sets.
    std::vector<COLORREF> Colors() const
    {
        std::vector<COLORREF> colors;
        for (COLORREF k : fKeys)
            if (k != kEmpty)
                colors.push_back(k);
        return colors;
    }
    // Numbers the colours in ascending order of their value; returns them in that order.
    std::vector<COLORREF> Number()
    {
        std::vector<COLORREF> colors;
        for (COLORREF k : fKeys)
            if (k != kEmpty)
                colors.push_back(k);
        // Sorting makes the numbering depend only on which colours occur, not on the order in
        // which they were met or on the worker that met them.
        std::sort(colors.begin(), colors.end());
        for (std::size_t n = 0; n < colors.size(); ++n) {
            std::size_t i = Hash(colors[n]);
            while (fKeys[i] != colors[n])
                i = (i + 1) & kMask;
            fValues[i] = static_cast<int>(n);
        }
        return colors;
    }

private:
    static constexpr std::size_t kSize = 1024;
    static constexpr std::size_t kMask = kSize - 1;
    static constexpr COLORREF kEmpty = 0xFFFFFFFFu;
    // Multiplicative hash: the product's bits from 16 up, masked to 10 bits, pick one of the 1024
    // slots.
    static std::size_t Hash(COLORREF c) { return ((c * 2654435761u) >> 16) & kMask; }
    std::array<COLORREF, kSize> fKeys{};
    std::array<int, kSize> fValues{};
    int fLimit;
    int fCount = 0;
};

// weight is the pixel count the entry stands for. box is set by PaletteFromBoxes to the palette
// index the entry ends in.
struct WeightedColor {
    int r, g, b;
    std::uint64_t weight;
    int box = 0;
    int tag = 0; // the histogram bin the entry stands for
};

// Half-open range of entries. MedianCut keeps every box contiguous by sorting only inside the box
// it splits.
struct Box {
    int first, last; // range in the entry list
};

int Channel(const WeightedColor &c, int axis)
{
    // Axis 0 is red, 1 is green and 2 is blue.
    return axis == 0 ? c.r : axis == 1 ? c.g : c.b;
}

// Splits the entries into at most `boxes` boxes: always the box with the widest channel
// range, at its weighted median along that channel. Ties go to the lower box and axis.
std::vector<Box> MedianCut(std::vector<WeightedColor> &entries, int boxes)
{
    // The list starts as one box holding every entry. Each round splits one box in two, so the
    // count grows by one per round.
    std::vector<Box> result{{0, static_cast<int>(entries.size())}};
    auto range = [&entries](const Box &bx, int &axis) {
        int lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
        for (int i = bx.first; i < bx.last; ++i)
            for (int a = 0; a < 3; ++a) {
                lo[a] = std::min(lo[a], Channel(entries[static_cast<std::size_t>(i)], a));
                hi[a] = std::max(hi[a], Channel(entries[static_cast<std::size_t>(i)], a));
            }
        axis = 0;
        // The strict > keeps the lower axis on a tie.
        for (int a = 1; a < 3; ++a)
            if (hi[a] - lo[a] > hi[axis] - lo[axis])
                axis = a;
        return hi[axis] - lo[axis];
    };
    while (static_cast<int>(result.size()) < boxes) {
        int best = -1, bestAxis = 0, bestRange = 0;
        for (std::size_t k = 0; k < result.size(); ++k) {
            // A box of one entry cannot be split.
            if (result[k].last - result[k].first < 2)
                continue;
            int axis = 0;
            const int r = range(result[k], axis);
            // The strict > keeps the earlier box on a tie. A box whose channels are all equal has
            // range 0 and is never chosen.
            if (r > bestRange) {
                bestRange = r;
                best = static_cast<int>(k);
                bestAxis = axis;
            }
        }
        // No box can be split, so fewer boxes than asked are returned.
        if (best < 0)
            break;
        Box &bx = result[static_cast<std::size_t>(best)];
        auto first = entries.begin() + bx.first, last = entries.begin() + bx.last;
        // Ties on the axis are broken by the whole colour value, so the order, and thus the split,
        // never depends on the entries' prior order.
        std::sort(first, last, [bestAxis](const WeightedColor &x, const WeightedColor &y) {
            const int cx = Channel(x, bestAxis), cy = Channel(y, bestAxis);
            if (cx != cy)
                return cx < cy;
            return MakeColorRef(x.r, x.g, x.b) < MakeColorRef(y.r, y.g, y.b);
        });
        std::uint64_t total = 0;
        for (auto it = first; it != last; ++it)
            total += it->weight;
        std::uint64_t run = 0;
        int split = bx.first + 1;
        // The split falls after the first entry at which the running weight reaches half the
        // total, and it stays between first+1 and last-1 so both halves are non-empty. For
        // example, weights 1,1,5,1 give runs 1, 2, 7 against a total of 8, so the split is 3:
        // {1,1,5} and {1}.
        for (int i = bx.first; i < bx.last - 1; ++i) {
            run += entries[static_cast<std::size_t>(i)].weight;
            split = i + 1;
            if (run * 2 >= total)
                break;
        }
        const Box upper{split, bx.last};
        // bx is shrunk before push_back, because push_back may move result's storage and leave the
        // reference bx dangling.
        bx.last = split;
        result.push_back(upper);
    }
    return result;
}

// Fills the palette of out from the boxes (weighted means) and marks each entry's box.
void PaletteFromBoxes(std::vector<WeightedColor> &entries, const std::vector<Box> &boxes, BITMAPHANDLE &out)
{
    for (std::size_t k = 0; k < boxes.size(); ++k) {
        std::uint64_t w = 0, r = 0, g = 0, b = 0;
        for (int i = boxes[k].first; i < boxes[k].last; ++i) {
            WeightedColor &e = entries[static_cast<std::size_t>(i)];
            // An entry of weight 0 counts as 1, so a non-empty box never divides by zero.
            const std::uint64_t ew = e.weight ? e.weight : 1;
            w += ew;
            r += ew * static_cast<std::uint64_t>(e.r);
            g += ew * static_cast<std::uint64_t>(e.g);
            b += ew * static_cast<std::uint64_t>(e.b);
            e.box = static_cast<int>(k);
        }
        // RGBQUAD is stored blue, green, red, reserved. Each channel is the weighted mean rounded
        // to nearest.
        out.pPalette[k] =
            RGBQUAD{static_cast<std::uint8_t>((b + w / 2) / w), static_cast<std::uint8_t>((g + w / 2) / w),
                    static_cast<std::uint8_t>((r + w / 2) / w), 0};
    }
    out.nColors = static_cast<L_UINT>(boxes.size());
}

void SetPaletteFromColors(BITMAPHANDLE &out, const std::vector<COLORREF> &colors)
{
    for (std::size_t i = 0; i < colors.size(); ++i) {
        const COLORREF c = colors[i];
        // In a COLORREF red is the low byte and blue sits in bits 16..23, so c >> 16 is blue and
        // goes first in the RGBQUAD.
        out.pPalette[i] = RGBQUAD{static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8),
                                  static_cast<std::uint8_t>(c), 0};
    }
    out.nColors = static_cast<L_UINT>(colors.size());
}

// Writes each row of out from the same row of src (rowFn(srcRow, outRow)), on the workers.
template <typename RowFn>
L_INT MapRows(const BITMAPHANDLE &src, BITMAPHANDLE &out, int from, int to, RowFn rowFn)
{
    // Output row y is always built from source row y, so workers handling different rows never
    // touch the same bytes.
    return ParallelRows(
        src.Height,
        [&](int first, int last) {
            for (int y = first; y < last; ++y)
                rowFn(L_BitmapRow(&src, y), L_BitmapRow(&out, y));
        },
        from, to);
}

// Palette bitmaps: at most 256 colours, so the work is on the palette, then one LUT pass.
L_INT ReducePalette(const BITMAPHANDLE &src, BITMAPHANDLE &out, int maxColors, int from, int to)
{
    const int bits = src.BitsPerPixel;
    // used counts the pixels of each index; only indices that occur take part in the palette.
    std::array<std::uint64_t, 256> used{};
    for (int y = 0; y < src.Height; ++y) {
        const std::uint8_t *row = L_BitmapRow(&src, y);
        if (bits == 8)
            for (int x = 0; x < src.Width; ++x)
                ++used[row[x]];
        else
            for (int x = 0; x < src.Width; ++x)
                ++used[static_cast<std::size_t>(IndexAt(row, bits, x))];
    }
    std::vector<COLORREF> colors;
    for (int i = 0; i < 256; ++i)
        if (used[static_cast<std::size_t>(i)]) {
            const RGBQUAD &q = src.pPalette[i];
            colors.push_back(MakeColorRef(q.rgbRed, q.rgbGreen, q.rgbBlue));
        }
    std::sort(colors.begin(), colors.end());
    // Two indices with the same colour merge into one colour, so the palette never repeats a
    // colour.
    colors.erase(std::unique(colors.begin(), colors.end()), colors.end());

    std::array<std::uint8_t, 256> lut{};
    auto colorOf = [&src](int i) {
        const RGBQUAD &q = src.pPalette[i];
        return MakeColorRef(q.rgbRed, q.rgbGreen, q.rgbBlue);
    };
    if (static_cast<int>(colors.size()) <= maxColors) {
        SetPaletteFromColors(out, colors);
        // Each used index finds its own colour's position in the sorted list, which is also its
        // new palette index. Unused indices get some position, but no pixel carries them.
        for (int i = 0; i < 256; ++i)
            lut[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(
                std::lower_bound(colors.begin(), colors.end(), colorOf(i)) - colors.begin());
    } else {
        std::vector<WeightedColor> entries;
        for (COLORREF c : colors) {
            // The weight of a colour is the sum of the counts of all used indices that share it.
            std::uint64_t w = 0;
            for (int i = 0; i < 256; ++i)
                if (used[static_cast<std::size_t>(i)] && colorOf(i) == c)
                    w += used[static_cast<std::size_t>(i)];
            entries.push_back({static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                               static_cast<int>((c >> 16) & 0xFF), w});
        }
        const auto boxes = MedianCut(entries, maxColors);
        PaletteFromBoxes(entries, boxes, out);
        // Indices whose colour is not among the entries are unused and keep lut 0.
        for (int i = 0; i < 256; ++i) {
            const COLORREF c = colorOf(i);
            for (const auto &e : entries)
                if (MakeColorRef(e.r, e.g, e.b) == c)
                    lut[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(e.box);
        }
    }
    return MapRows(src, out, from, to, [&](const std::uint8_t *row, std::uint8_t *dst) {
        for (int x = 0; x < src.Width; ++x)
            dst[x] = lut[static_cast<std::size_t>(bits == 8 ? row[x] : IndexAt(row, bits, x))];
    });
}

// Histogram bins: 5 bits per channel give 32768 bins.
constexpr int kBins = 1 << 15;
inline int BinOf(const std::uint8_t *bgr)
{
    // Works on a pixel's blue, green, red bytes. Red's top 5 bits go in bits 10..14, green's in
    // 5..9 and blue's in 0..4. For example, B 0x10, G 0x20, R 0xFF gives (31 << 10) | (4 << 5) | 2
    // = 31874.
    return ((bgr[2] >> 3) << 10) | ((bgr[1] >> 3) << 5) | (bgr[0] >> 3);
}

// Pixel count plus per-channel sums of one bin; the bin's mean colour is taken from them later.
struct BinSums {
    std::uint64_t count = 0, r = 0, g = 0, b = 0;
};

L_INT ReduceDirect(const BITMAPHANDLE &src, BITMAPHANDLE &out, int maxColors, int from, int to)
{
    const int step = src.BitsPerPixel / 8;
    // The from..to range is halved: the counting pass is given from..mid and the mapping pass
    // mid..to.
    const int mid = from + (to - from) / 2;
    // Each worker counts into its own histogram and colour set; they are merged after.
    const int workers = ParallelWorkers();
    // Each worker has its own histogram and colour set, so the counting pass needs no locking.
    std::vector<std::vector<BinSums>> partBins(static_cast<std::size_t>(workers),
                                               std::vector<BinSums>(kBins));
    std::vector<std::unique_ptr<ExactColors>> partExact;
    for (int w = 0; w < workers; ++w)
        partExact.push_back(std::make_unique<ExactColors>(maxColors));
    // A char per worker rather than vector<bool>, so each worker writes its own byte and no two
    // share a word of bits.
    std::vector<char> partOverflow(static_cast<std::size_t>(workers), 0);
    L_INT rc = ParallelRowsIndexed(
        src.Height,
        [&](int first, int last, int worker) {
            std::vector<BinSums> &bins = partBins[static_cast<std::size_t>(worker)];
            ExactColors &exact = *partExact[static_cast<std::size_t>(worker)];
            char &overflow = partOverflow[static_cast<std::size_t>(worker)];
            // Drawings run in long stretches of one colour: count runs, not pixels.
            auto flush = [&](COLORREF c, std::uint64_t run) {
                const int r = static_cast<int>(c & 0xFF), g = static_cast<int>((c >> 8) & 0xFF),
                          b = static_cast<int>((c >> 16) & 0xFF);
                // Same bin layout as BinOf, built from the COLORREF's red, green and blue.
                BinSums &s = bins[static_cast<std::size_t>(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3))];
                s.count += run;
                s.r += run * static_cast<std::uint64_t>(r);
                s.g += run * static_cast<std::uint64_t>(g);
                s.b += run * static_cast<std::uint64_t>(b);
                // Once a worker's set has overflowed it is no longer consulted; the result will be
                // median cut anyway.
                if (!overflow)
                    overflow = !exact.Add(c);
            };
            const int width = src.Width;
            for (int y = first; y < last; ++y) {
                const std::uint8_t *p = L_BitmapRow(&src, y);
                // The run starts with the row's first pixel, so that pixel counts as the first of
                // its run and not as a change.
                COLORREF lastColor = MakeColorRef(p[2], p[1], p[0]);
                std::uint64_t run = 0;
                for (int x = 0; x < width; ++x, p += step) {
                    const COLORREF c = MakeColorRef(p[2], p[1], p[0]);
                    if (c == lastColor) {
                        ++run;
                        continue;
                    }
                    flush(lastColor, run);
                    lastColor = c;
                    run = 1;
                }
                // The row's last run is counted here, since the loop counts a run only when the
                // colour changes.
                flush(lastColor, run);
            }
        },
        from, mid);
    if (rc != SUCCESS)
        return rc;
    // All histograms are summed into worker 0's.
    std::vector<BinSums> &bins = partBins[0];
    for (int w = 1; w < workers; ++w)
        for (std::size_t i = 0; i < bins.size(); ++i) {
            const BinSums &p = partBins[static_cast<std::size_t>(w)][i];
            bins[i].count += p.count;
            bins[i].r += p.r;
            bins[i].g += p.g;
            bins[i].b += p.b;
        }
    auto exact = std::make_unique<ExactColors>(maxColors);
    bool isExact = true;
    // The result stays exact only if no worker overflowed and the union of their colours still
    // fits in maxColors. The loop stops at the first failure.
    for (int w = 0; w < workers && isExact; ++w) {
        isExact = !partOverflow[static_cast<std::size_t>(w)];
        for (COLORREF c : partExact[static_cast<std::size_t>(w)]->Colors())
            isExact = isExact && exact->Add(c);
    }
    if (isExact) {
        // Number sorts the colours and numbers them in the same order the palette is written, so
        // palette entry n holds colour n.
        SetPaletteFromColors(out, exact->Number());
        const ExactColors &table = *exact;
        return MapRows(src, out, mid, to, [&](const std::uint8_t *p, std::uint8_t *dst) {
            // The start value is not a colour MakeColorRef is given here, so the first pixel
            // always looks up. Every pixel's colour was added during counting, so Find always
            // ends.
            COLORREF lastColor = 0xFFFFFFFFu;
            std::uint8_t lastIndex = 0;
            for (int x = 0; x < src.Width; ++x, p += step) {
                const COLORREF c = MakeColorRef(p[2], p[1], p[0]);
                if (c != lastColor) {
                    lastColor = c;
                    lastIndex = static_cast<std::uint8_t>(table.Find(c));
                }
                dst[x] = lastIndex;
            }
        });
    }
    std::vector<WeightedColor> entries;
    for (int i = 0; i < kBins; ++i) {
        const BinSums &s = bins[static_cast<std::size_t>(i)];
        if (!s.count)
            continue;
        // One entry per non-empty bin, at the bin's mean colour rounded to nearest. tag records
        // the bin so lut can be filled from it.
        entries.push_back({static_cast<int>((s.r + s.count / 2) / s.count),
                           static_cast<int>((s.g + s.count / 2) / s.count),
                           static_cast<int>((s.b + s.count / 2) / s.count), s.count, 0, i});
    }
    const auto boxes = MedianCut(entries, maxColors);
    PaletteFromBoxes(entries, boxes, out);
    // Pixels are mapped by bin, not by exact colour, so all pixels of one bin get one palette
    // index.
    std::vector<std::uint8_t> lut(kBins, 0);
    for (const auto &e : entries)
        lut[static_cast<std::size_t>(e.tag)] = static_cast<std::uint8_t>(e.box);
    // The width, step and table in locals: a byte written through dst could alias them, and
    // the compiler would read them again for every pixel.
    const std::uint8_t *const table = lut.data();
    const int width = src.Width;
    // pixelBytes is an integral_constant, so the pixel stride is a compile-time 3 or 4 in each
    // copy of the loop.
    auto mapRow = [table, width](const std::uint8_t *p, std::uint8_t *dst, auto pixelBytes) {
        for (int x = 0; x < width; ++x, p += pixelBytes)
            dst[x] = table[BinOf(p)];
    };
    if (step == 3)
        return MapRows(src, out, mid, to, [&](const std::uint8_t *p, std::uint8_t *dst) {
            mapRow(p, dst, std::integral_constant<int, 3>{});
        });
    return MapRows(src, out, mid, to, [&](const std::uint8_t *p, std::uint8_t *dst) {
        mapRow(p, dst, std::integral_constant<int, 4>{});
    });
}

} // namespace

L_INT ReduceTo8(const BITMAPHANDLE &src, BITMAPHANDLE *out, int maxColors, int progressFrom, int progressTo)
{
    BITMAPHANDLE fresh{};
    // The output is a new 8-bit bitmap of the source's size; src is only read.
    L_INT rc = L_CreateBitmap(&fresh, kHandleSize, src.Width, src.Height, 8);
    if (rc != SUCCESS)
        return rc;
    try {
        rc = src.BitsPerPixel <= 8 ? ReducePalette(src, fresh, maxColors, progressFrom, progressTo)
                                   : ReduceDirect(src, fresh, maxColors, progressFrom, progressTo);
    } catch (const std::bad_alloc &) {
        rc = ERROR_NO_MEMORY;
    }
    // *out is written only when FinishFrom returns SUCCESS.
    if ((rc = FinishFrom(src, fresh, rc)) == SUCCESS)
        *out = fresh;
    return rc;
}

} // namespace tessary::imaging_detail

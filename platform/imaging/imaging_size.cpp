// Resizing. With resampling every new pixel is the area-weighted mean of the old pixels it
// covers (a box filter in fixed point, separable: rows first, then columns); without it
// the nearest old pixel is taken. A grey bitmap stays grey; a colour palette bitmap is
// averaged in RGB and reduced to 8 bits again by the layer's one reduction rule.
#include "platform/imaging/imaging_internal.h"

#include <algorithm>
#include <array>
#include <new>
#include <vector>

namespace tessary {

using namespace imaging_detail;

namespace {

// If either bit is set, L_SizeBitmap takes the area-average path. If neither is set, it takes the
// nearest-pixel path.
constexpr L_UINT kResampleFlags = SIZE_RESAMPLE | 4; // bicubic asks for smoothing too
// Weights are in 1/256 units. A row weight times a column weight is therefore in 1/65536 units,
// which is why the result is shifted right by 16.
constexpr int kWeightOne = 256;

// For each new position, the old positions it covers and their weights (summing to 256).
struct Taps {
    // For new position j, `first[j]` is the first old index covered, `count[j]` is how many old
    // indices follow from there, and `offset[j]` is where their weights start in `weights`.
    std::vector<int> first, count;
    std::vector<std::uint16_t> weights; // count[j] weights per j, concatenated
    std::vector<int> offset;
};

// Example with 3 old pixels and 2 new ones. The boundaries are 0, 384 and 768. For j = 0, old
// pixels 0 and 1 get weights 256 * 256 / 384 = 170 and then 256 - 170 = 86. For j = 1, old pixels
// 1 and 2 get 128 * 256 / 384 = 85 and 171.
Taps MakeTaps(int oldSize, int newSize)
{
    Taps t;
    t.first.resize(static_cast<std::size_t>(newSize));
    t.count.resize(static_cast<std::size_t>(newSize));
    t.offset.resize(static_cast<std::size_t>(newSize));
    // Boundaries in 1/256 of an old pixel: new pixel j covers [b(j), b(j+1)).
    auto boundary = [&](std::int64_t j) { return j * oldSize * kWeightOne / newSize; };
    for (int j = 0; j < newSize; ++j) {
        // When enlarging hard, two boundaries can coincide. For example, 1 old pixel to 1000 new
        // ones gives boundary(1) = 256 / 1000 = 0. Forcing b1 to at least b0 + 1 keeps length
        // above zero for the division at 156.
        const std::int64_t b0 = boundary(j), b1 = std::max(boundary(j + 1), b0 + 1);
        const int i0 = static_cast<int>(b0 / kWeightOne);
        // The clamp keeps the last tap inside the old image.
        const int i1 = std::min(oldSize - 1, static_cast<int>((b1 - 1) / kWeightOne));
        const std::int64_t length = b1 - b0;
        t.first[static_cast<std::size_t>(j)] = i0;
        t.count[static_cast<std::size_t>(j)] = i1 - i0 + 1;
        t.offset[static_cast<std::size_t>(j)] = static_cast<int>(t.weights.size());
        int given = 0;
        for (int i = i0; i <= i1; ++i) {
            const std::int64_t lo = std::max<std::int64_t>(b0, std::int64_t(i) * kWeightOne);
            const std::int64_t hi = std::min<std::int64_t>(b1, std::int64_t(i + 1) * kWeightOne);
            // Truncation here can lose part of a unit on the earlier taps. The last tap takes up
            // whatever is lost.
            int w = static_cast<int>((hi - lo) * kWeightOne / length);
            if (i == i1)
                w = kWeightOne - given; // the weights sum to exactly one
            given += w;
            t.weights.push_back(static_cast<std::uint16_t>(w));
        }
    }
    return t;
}

// How the averaging reads a source row as N bytes per pixel: the row itself, or a palette
// row converted into the worker's buffer (grey levels or B, G, R), so that no converted
// copy of a whole sheet is ever made.
enum class RowSource { Direct, GreyLevels, PaletteColours };

// Each new row is built in two stages. First, every old row it covers is averaged across by tx
// into h. A horizontal sum is at most 256 * 255 = 65280, so it fits in 16 bits. Second, h is
// weighted by that row's wy into acc. acc stays at most 65280 * 256, which fits in 32 bits.
template <int N>
L_INT AreaAverage(const BITMAPHANDLE &src, BITMAPHANDLE &dst, RowSource source, int from, int to)
{
    // Maps a palette index to its grey level, taken from the red component. Indices beyond the
    // palette's entries map to 0.
    std::array<std::uint8_t, 256> level{};
    if (source == RowSource::GreyLevels)
        for (int i = 0; i < PaletteEntries(src); ++i)
            level[static_cast<std::size_t>(i)] = src.pPalette[i].rgbRed; // grey: red = green = blue
    // The converted forms need `buffer` to hold src.Width bytes for grey levels or src.Width * 3
    // for colours. Direct rows are returned without copying.
    auto fetch = [&](int y, std::uint8_t *buffer) -> const std::uint8_t * {
        switch (source) {
        case RowSource::Direct:
            return L_BitmapRow(&src, y);
        case RowSource::GreyLevels: {
            const std::uint8_t *row = L_BitmapRow(&src, y);
            for (int x = 0; x < src.Width; ++x)
                buffer[x] = level[static_cast<std::size_t>(IndexAt(row, src.BitsPerPixel, x))];
            return buffer;
        }
        default:
            RowToBGR(src, y, buffer);
            return buffer;
        }
    };
    const Taps tx = MakeTaps(src.Width, dst.Width);
    const Taps ty = MakeTaps(src.Height, dst.Height);
    const std::size_t rowValues = static_cast<std::size_t>(dst.Width) * N;
    return ParallelRows(
        dst.Height,
        [&](int first, int last) {
            // The buffers are allocated inside the lambda, so each worker has its own and none is
            // shared between threads.
            std::vector<std::uint16_t> h(rowValues);
            std::vector<std::uint32_t> acc(rowValues);
            std::vector<std::uint8_t> buffer(
                source == RowSource::Direct ? 0 : static_cast<std::size_t>(src.Width) * 3);
            for (int y = first; y < last; ++y) {
                std::fill(acc.begin(), acc.end(), 0u);
                const std::size_t yj = static_cast<std::size_t>(y);
                for (int k = 0; k < ty.count[yj]; ++k) {
                    const std::uint32_t wy = ty.weights[static_cast<std::size_t>(ty.offset[yj] + k)];
                    // An old row is converted again for every new row that covers it. No converted
                    // rows are kept between output rows.
                    const std::uint8_t *in = fetch(ty.first[yj] + k, buffer.data());
                    for (int x = 0; x < dst.Width; ++x) {
                        const std::size_t xj = static_cast<std::size_t>(x);
                        const std::uint16_t *w = &tx.weights[static_cast<std::size_t>(tx.offset[xj])];
                        const std::uint8_t *p = in + static_cast<std::ptrdiff_t>(tx.first[xj]) * N;
                        std::uint32_t sum[N] = {};
                        for (int t = 0; t < tx.count[xj]; ++t, p += N)
                            for (int ch = 0; ch < N; ++ch)
                                sum[ch] += w[t] * p[ch];
                        for (int ch = 0; ch < N; ++ch)
                            h[xj * N + static_cast<std::size_t>(ch)] = static_cast<std::uint16_t>(sum[ch]);
                    }
                    for (std::size_t v = 0; v < rowValues; ++v)
                        acc[v] += wy * h[v];
                }
                std::uint8_t *out = L_BitmapRow(&dst, y);
                for (std::size_t v = 0; v < rowValues; ++v)
                    out[v] = static_cast<std::uint8_t>((acc[v] + kWeightOne * kWeightOne / 2) >> 16);
            }
        },
        from, to);
}

// Copies the old pixel nearest to each new pixel's centre, keeping the depth and the palette
// indices as they are. The old column is floor((2x + 1) * oldW / (2 * newW)). For example, 3 old
// columns to 2 new ones gives x = 0 -> 0 and x = 1 -> 9 / 4 = 2.
L_INT Nearest(const BITMAPHANDLE &src, BITMAPHANDLE &dst)
{
    std::vector<int> column(static_cast<std::size_t>(dst.Width));
    for (int x = 0; x < dst.Width; ++x)
        column[static_cast<std::size_t>(x)] = static_cast<int>(
            (2 * static_cast<std::int64_t>(x) + 1) * src.Width / (2 * static_cast<std::int64_t>(dst.Width)));
    const int bits = src.BitsPerPixel, N = bits / 8;
    return ParallelRows(
        dst.Height,
        [&](int first, int last) {
            for (int y = first; y < last; ++y) {
                const int sy = static_cast<int>((2 * static_cast<std::int64_t>(y) + 1) * src.Height /
                                                (2 * static_cast<std::int64_t>(dst.Height)));
                const std::uint8_t *in = L_BitmapRow(&src, sy);
                std::uint8_t *out = L_BitmapRow(&dst, y);
                for (int x = 0; x < dst.Width; ++x) {
                    const int sx = column[static_cast<std::size_t>(x)];
                    // Depths under 8 bits pack several indices into each byte, so they are read
                    // and written one index at a time.
                    if (bits < 8)
                        SetIndexAt(out, bits, x, IndexAt(in, bits, sx));
                    else if (N == 1)
                        out[x] = in[sx];
                    else
                        std::memcpy(out + static_cast<std::ptrdiff_t>(x) * N,
                                    in + static_cast<std::ptrdiff_t>(sx) * N, static_cast<std::size_t>(N));
                }
            }
        },
        0, 100);
}

void CopyAttributes(const BITMAPHANDLE &from, BITMAPHANDLE &to)
{
    to.XResolution = from.XResolution;
    to.YResolution = from.YResolution;
    to.ViewPerspective = from.ViewPerspective;
}

// Non-palette bitmaps keep their depth. A grey palette bitmap becomes 8-bit grey, and is read
// directly when its palette is already the identity. A colour palette bitmap is averaged in 24
// bits (progress 0 to 80) and then reduced to 8 bits (80 to 100).
L_INT Resample(const BITMAPHANDLE &src, BITMAPHANDLE &result, int width, int height)
{
    const bool paletted = src.BitsPerPixel <= 8;
    const bool grey = paletted && L_IsGrayScaleBitmap(&src);
    const RowSource source = !paletted ? RowSource::Direct
                             : grey
                                 ? (HasIdentityGreyPalette(src) ? RowSource::Direct : RowSource::GreyLevels)
                                 : RowSource::PaletteColours;
    const int outBits = !paletted ? src.BitsPerPixel : grey ? 8 : 24;
    BITMAPHANDLE sized{};
    L_INT rc = L_CreateBitmap(&sized, kHandleSize, width, height, outBits);
    if (rc != SUCCESS)
        return rc;
    // The averaged bytes are grey levels, so the 8-bit output needs a palette in which index i
    // means level i.
    if (outBits == 8)
        SetGreyPalette(sized);
    const int to = paletted && !grey ? 80 : 100;
    switch (outBits) {
    case 8:
        rc = AreaAverage<1>(src, sized, source, 0, to);
        break;
    case 24:
        rc = AreaAverage<3>(src, sized, source, 0, to);
        break;
    default:
        rc = AreaAverage<4>(src, sized, source, 0, to);
        break;
    }
    if (rc == SUCCESS && paletted && !grey) {
        BITMAPHANDLE reduced{};
        // `reduced` replaces `sized` whether or not the reduction succeeds. The failure branch
        // below frees it if it was allocated.
        rc = ReduceTo8(sized, &reduced, 256, 80, 100);
        L_FreeBitmap(&sized);
        sized = reduced;
    }
    if (rc != SUCCESS) {
        if (BitmapAllocated(sized))
            L_FreeBitmap(&sized);
        return rc;
    }
    // `result` is written only on success.
    result = sized;
    return SUCCESS;
}

} // namespace

L_INT L_SizeBitmap(BITMAPHANDLE *bitmap, L_INT width, L_INT height, L_UINT flags)
{
    if (!bitmap || !BitmapAllocated(*bitmap))
        return ERROR_NO_BITMAP;
    if (width <= 0 || height <= 0)
        return ERROR_INV_PARAMETER;
    const BITMAPHANDLE &src = *bitmap;
    BITMAPHANDLE result{};
    L_INT rc;
    try {
        // Without either resample bit, the bitmap is resized by nearest pixel at its own depth.
        if (flags & kResampleFlags) {
            rc = Resample(src, result, width, height);
        } else {
            rc = L_CreateBitmap(&result, kHandleSize, width, height, src.BitsPerPixel);
            if (rc == SUCCESS) {
                // Nearest copies palette indices unchanged, so the new bitmap needs the same
                // palette to keep their meaning.
                if (src.pPalette)
                    std::memcpy(result.pPalette, src.pPalette, 256 * sizeof(RGBQUAD));
                result.nColors = src.nColors;
                rc = Nearest(src, result);
                // Nearest's failure is freed here. Resample frees its own bitmap on failure before
                // it returns.
                if (rc != SUCCESS)
                    L_FreeBitmap(&result);
            }
        }
    } catch (const std::bad_alloc &) {
        // A bad_alloc thrown from the nearest path can leave `result` allocated.
        if (BitmapAllocated(result))
            L_FreeBitmap(&result);
        rc = ERROR_NO_MEMORY;
    }
    if (rc != SUCCESS)
        return rc;
    CopyAttributes(src, result);
    ReplaceBitmap(bitmap, result);
    return SUCCESS;
}

} // namespace tessary

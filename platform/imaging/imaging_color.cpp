// Grey test and conversion, colour resolution, colour counts, palette writes and the view
// perspective.
#include "platform/imaging/imaging_internal.h"

#include <algorithm>
#include <array>
#include <memory>
#include <new>
#include <vector>

namespace tessary {

using namespace imaging_detail;

namespace {

// Which palette indices the pixels use.
std::array<bool, 256> UsedIndices(const BITMAPHANDLE &b)
{
    // Index bytes are read directly at 8 bits per pixel; other depths unpack each index through
    // IndexAt. Entries stay false for indices no pixel holds, so callers can skip unused palette
    // slots.
    std::array<bool, 256> used{};
    for (int y = 0; y < b.Height; ++y) {
        const std::uint8_t *row = L_BitmapRow(&b, y);
        if (b.BitsPerPixel == 8)
            for (int x = 0; x < b.Width; ++x)
                used[row[x]] = true;
        else
            for (int x = 0; x < b.Width; ++x)
                used[static_cast<std::size_t>(IndexAt(row, b.BitsPerPixel, x))] = true;
    }
    return used;
}

// Maps each palette index to its grey level; slots past PaletteEntries stay 0, and only indices a
// pixel can hold are ever looked up.
std::array<std::uint8_t, 256> GreyLut(const BITMAPHANDLE &b)
{
    std::array<std::uint8_t, 256> lut{};
    for (int i = 0; i < PaletteEntries(b); ++i) {
        const RGBQUAD &q = b.pPalette[i];
        lut[static_cast<std::size_t>(i)] = GreyOf(q.rgbRed, q.rgbGreen, q.rgbBlue);
    }
    return lut;
}

void GreyRows(const BITMAPHANDLE &src, BITMAPHANDLE &dst, const std::array<std::uint8_t, 256> &lut, int first,
              int last)
{
    const int w = src.Width;
    if (src.BitsPerPixel == 1) {
        // One table entry per source byte: its eight grey pixels as one 64-bit word.
        std::array<std::uint64_t, 256> expand{};
        // Bit 7 is the leftmost pixel: for v = 0x80, byte 0 gets lut[1] and bytes 1 to 7 get
        // lut[0].
        for (int v = 0; v < 256; ++v) {
            std::uint8_t bytes[8];
            for (int k = 0; k < 8; ++k)
                bytes[k] = lut[static_cast<std::size_t>((v >> (7 - k)) & 1)];
            std::memcpy(&expand[static_cast<std::size_t>(v)], bytes, 8);
        }
        // Only full source bytes use the table; for a width of 13, one byte gives pixels 0 to 7
        // and pixels 8 to 12 are unpacked one at a time below.
        const int whole = w / 8;
        for (int y = first; y < last; ++y) {
            const std::uint8_t *row = L_BitmapRow(&src, y);
            std::uint8_t *out = L_BitmapRow(&dst, y);
            for (int i = 0; i < whole; ++i)
                std::memcpy(out + 8 * i, &expand[row[i]], 8);
            for (int x = whole * 8; x < w; ++x)
                out[x] = lut[static_cast<std::size_t>(IndexAt(row, 1, x))];
        }
        return;
    }
    for (int y = first; y < last; ++y) {
        const std::uint8_t *row = L_BitmapRow(&src, y);
        std::uint8_t *out = L_BitmapRow(&dst, y);
        switch (src.BitsPerPixel) {
        case 4:
            for (int x = 0; x < w; ++x)
                out[x] = lut[static_cast<std::size_t>(IndexAt(row, 4, x))];
            break;
        case 8:
            for (int x = 0; x < w; ++x)
                out[x] = lut[row[x]];
            break;
        // Deeper pixels hold their bytes blue first, so row[2], row[1] and row[0] are passed as
        // red, green and blue; the palette table is not used here.
        default: {
            const int step = src.BitsPerPixel / 8;
            for (int x = 0; x < w; ++x, row += step)
                out[x] = GreyOf(row[2], row[1], row[0]);
        }
        }
    }
}

} // namespace

namespace imaging_detail {

// Creates dst at the requested depth and fills it from RowToBGR rows; ParallelRows gets from and
// to, and its result goes through FinishFrom.
L_INT ExpandTo(const BITMAPHANDLE &src, BITMAPHANDLE &dst, int bits, int from, int to)
{
    L_INT rc = L_CreateBitmap(&dst, kHandleSize, src.Width, src.Height, bits);
    if (rc != SUCCESS)
        return rc;
    const int step = bits / 8;
    rc = ParallelRows(
        src.Height,
        [&](int first, int last) {
            // Each worker chunk gets its own row buffer, so chunks running at once never share
            // scratch space.
            std::vector<std::uint8_t> bgr(static_cast<std::size_t>(src.Width) * 3);
            for (int y = first; y < last; ++y) {
                RowToBGR(src, y, bgr.data());
                std::uint8_t *out = L_BitmapRow(&dst, y);
                // Only the first three bytes of each pixel are written, so at 32 bits the fourth
                // byte keeps whatever L_CreateBitmap left there.
                for (int x = 0; x < src.Width; ++x, out += step) {
                    out[0] = bgr[static_cast<std::size_t>(x) * 3];
                    out[1] = bgr[static_cast<std::size_t>(x) * 3 + 1];
                    out[2] = bgr[static_cast<std::size_t>(x) * 3 + 2];
                }
            }
        },
        from, to);
    return FinishFrom(src, dst, rc);
}

L_INT GreyTo8(const BITMAPHANDLE &src, BITMAPHANDLE &dst, int from, int to)
{
    L_INT rc = L_CreateBitmap(&dst, kHandleSize, src.Width, src.Height, 8);
    if (rc != SUCCESS)
        return rc;
    SetGreyPalette(dst);
    // Only paletted sources need the table; deeper sources are converted from their pixel bytes in
    // GreyRows, so an all-zero table is never read.
    const auto lut = src.BitsPerPixel <= 8 ? GreyLut(src) : std::array<std::uint8_t, 256>{};
    rc = ParallelRows(
        src.Height, [&](int first, int last) { GreyRows(src, dst, lut, first, last); }, from, to);
    return FinishFrom(src, dst, rc);
}

// Points in at the bytes a caller should process, either src itself or a converted copy in work,
// and sets colourPalette when the palette holds colour. in is redirected only on success, so on
// failure it still names src.
L_INT WorkingBytes(const BITMAPHANDLE &src, BITMAPHANDLE &work, const BITMAPHANDLE *&in, bool &colourPalette,
                   int from, int to)
{
    in = &src;
    colourPalette = false;
    // Bitmaps above 8 bits are used as they are, with no copy.
    if (src.BitsPerPixel > 8)
        return SUCCESS;
    if (L_IsGrayScaleBitmap(&src)) {
        // An identity grey palette already makes each index equal its grey level, so no conversion
        // is needed.
        if (HasIdentityGreyPalette(src))
            return SUCCESS;
        const L_INT rc = GreyTo8(src, work, from, to);
        if (rc == SUCCESS)
            in = &work;
        return rc;
    }
    // A colour palette is expanded to 24-bit pixels so later code can read blue, green and red
    // bytes directly.
    colourPalette = true;
    const L_INT rc = ExpandTo(src, work, 24, from, to);
    if (rc == SUCCESS)
        in = &work;
    return rc;
}

} // namespace imaging_detail

L_INT L_IsGrayScaleBitmap(const BITMAPHANDLE *bitmap)
{
    if (!bitmap || !BitmapAllocated(*bitmap))
        return 0;
    const BITMAPHANDLE &b = *bitmap;
    // Paletted bitmaps are first judged by the palette alone; only if some entry is coloured are
    // the pixels scanned to see which entries they use.
    if (b.BitsPerPixel <= 8) {
        const int entries = PaletteEntries(b);
        bool allGrey = true;
        for (int i = 0; i < entries && allGrey; ++i)
            allGrey = IsGreyEntry(b.pPalette[i]);
        if (allGrey)
            return 1;
        // A colour entry that no pixel uses does not make the drawing coloured.
        const auto used = UsedIndices(b);
        for (int i = 0; i < entries; ++i)
            if (used[static_cast<std::size_t>(i)] && !IsGreyEntry(b.pPalette[i]))
                return 0;
        return 1;
    }
    // Deeper bitmaps are grey only when every pixel has equal blue, green and red; any fourth byte
    // is not compared.
    const int step = b.BitsPerPixel / 8;
    for (int y = 0; y < b.Height; ++y) {
        const std::uint8_t *p = L_BitmapRow(&b, y);
        for (int x = 0; x < b.Width; ++x, p += step)
            if (p[0] != p[1] || p[1] != p[2])
                return 0;
    }
    return 1;
}

L_INT L_GrayScaleBitmap(BITMAPHANDLE *bitmap, L_INT bitsPerPixel)
{
    if (!bitmap || !BitmapAllocated(*bitmap))
        return ERROR_NO_BITMAP;
    // Only 8-bit output is accepted; any other depth fails before the bitmap is touched.
    if (bitsPerPixel != 8)
        return ERROR_BITS_PER_PIXEL;
    if (HasIdentityGreyPalette(*bitmap)) { // already what the conversion would make
        // nColors is set to 256 even on this shortcut, so the result reports the same count as a
        // converted bitmap.
        bitmap->nColors = 256;
        return SUCCESS;
    }
    BITMAPHANDLE dst{};
    const L_INT rc = GreyTo8(*bitmap, dst, 0, 100);
    if (rc != SUCCESS)
        return rc;
    // The bitmap's contents are replaced only after a successful conversion, so on failure the
    // caller's bitmap is left as it was.
    ReplaceBitmap(bitmap, dst);
    return SUCCESS;
}

L_INT L_ColorResBitmap(BITMAPHANDLE *src, BITMAPHANDLE *dst, L_UINT structSize, L_INT bitsPerPixel,
                       L_UINT flags, const RGBQUAD *palette, void *hPalette, L_UINT colors, void *callback,
                       void *userData)
{
    (void)flags; // every reduction builds its own palette the same way
    (void)hPalette;
    (void)callback; // progress goes to the thread's status callback
    (void)userData;
    if (!src || !dst)
        return ERROR_INV_PARAMETER;
    if (structSize != kHandleSize)
        return ERROR_STRUCT_SIZE;
    if (!BitmapAllocated(*src))
        return ERROR_NO_BITMAP;
    if (palette || colors)
        return ERROR_INV_PARAMETER; // a palette given by the caller is not supported
    BITMAPHANDLE fresh{};
    L_INT rc;
    // Depth 7 asks ReduceTo8 for 128 colours and depth 8 for 256; 24 and 32 expand instead, and
    // every other depth fails before anything is built.
    switch (bitsPerPixel) {
    case 7:
    case 8:
        rc = ReduceTo8(*src, &fresh, bitsPerPixel == 7 ? 128 : 256, 0, 100);
        break;
    case 24:
    case 32:
        rc = ExpandTo(*src, fresh, bitsPerPixel, 0, 100);
        break;
    default:
        return ERROR_BITS_PER_PIXEL;
    }
    if (rc != SUCCESS)
        return rc;
    // In-place calls replace src's contents; otherwise the new handle is assigned straight into
    // dst.
    if (src == dst)
        ReplaceBitmap(dst, fresh);
    else
        *dst = fresh;
    return SUCCESS;
}

L_INT L_GetBitmapColorCount(const BITMAPHANDLE *bitmap, L_UINT *count, L_UINT flags)
{
    (void)flags;
    if (!bitmap || !count)
        return ERROR_INV_PARAMETER;
    if (!BitmapAllocated(*bitmap))
        return ERROR_NO_BITMAP;
    const BITMAPHANDLE &b = *bitmap;
    // Paletted bitmaps count distinct colours among the used entries, so two entries with the same
    // colour count once.
    if (b.BitsPerPixel <= 8) {
        const auto used = UsedIndices(b);
        std::vector<COLORREF> colors;
        for (int i = 0; i < PaletteEntries(b); ++i)
            if (used[static_cast<std::size_t>(i)]) {
                const RGBQUAD &q = b.pPalette[i];
                colors.push_back(MakeColorRef(q.rgbRed, q.rgbGreen, q.rgbBlue));
            }
        // Sorting puts duplicates next to each other so std::unique can drop them; the count is
        // the length left.
        std::sort(colors.begin(), colors.end());
        *count = static_cast<L_UINT>(std::unique(colors.begin(), colors.end()) - colors.begin());
        return SUCCESS;
    }
    std::unique_ptr<std::uint64_t[]> seen;
    try {
        // 2^18 words of 64 bits give 2^24 bits; if the allocation fails the function returns
        // ERROR_NO_MEMORY and count is left unset.
        seen = std::make_unique<std::uint64_t[]>(std::size_t(1) << 18); // one bit per 24-bit colour
    } catch (const std::bad_alloc &) {
        return ERROR_NO_MEMORY;
    }
    L_UINT n = 0;
    const int step = b.BitsPerPixel / 8;
    for (int y = 0; y < b.Height; ++y) {
        const std::uint8_t *p = L_BitmapRow(&b, y);
        for (int x = 0; x < b.Width; ++x, p += step) {
            const COLORREF c = MakeColorRef(p[2], p[1], p[0]);
            // The upper bits of the colour pick the word and the low six pick the bit; colour 65
            // uses word 1, bit 1.
            std::uint64_t &word = seen[c >> 6];
            const std::uint64_t bit = std::uint64_t(1) << (c & 63);
            // A colour is counted only the first time its bit is set, so repeats add nothing.
            if (!(word & bit)) {
                word |= bit;
                ++n;
            }
        }
    }
    *count = n;
    return SUCCESS;
}

L_INT L_PutBitmapColors(BITMAPHANDLE *bitmap, L_INT first, L_INT count, const RGBQUAD *colors)
{
    if (!bitmap || (!colors && count > 0))
        return ERROR_INV_PARAMETER;
    if (!BitmapAllocated(*bitmap))
        return ERROR_NO_BITMAP;
    if (bitmap->BitsPerPixel > 8)
        return ERROR_BITS_PER_PIXEL;
    // The written range must fit inside the existing palette; first = 250 with count = 10 fails
    // when there are 256 entries.
    if (first < 0 || count < 0 || first + count > PaletteEntries(*bitmap))
        return ERROR_INV_PARAMETER;
    std::memcpy(bitmap->pPalette + first, colors, static_cast<std::size_t>(count) * sizeof(RGBQUAD));
    // nColors can grow but never shrink: with 16 colours, writing 4 entries from index 20 makes it
    // 24.
    bitmap->nColors = std::max<L_UINT>(bitmap->nColors, static_cast<L_UINT>(first + count));
    return SUCCESS;
}

L_INT L_ChangeBitmapViewPerspective(BITMAPHANDLE *dst, const BITMAPHANDLE *src, L_UINT structSize,
                                    L_INT viewPerspective)
{
    if (!dst || !src)
        return ERROR_INV_PARAMETER;
    if (structSize != kHandleSize)
        return ERROR_STRUCT_SIZE;
    if (!BitmapAllocated(*src))
        return ERROR_NO_BITMAP;
    if (viewPerspective != TOP_LEFT && viewPerspective != BOTTOM_LEFT)
        return ERROR_INV_PARAMETER;
    // Rows are always stored top row first and read through L_BitmapRow, so the image
    // looks the same from either perspective; only the record says which was asked for.
    if (dst != src) {
        // A separate destination first gets a full copy of src; in place, only the perspective
        // field changes.
        const L_INT rc = L_CopyBitmap(dst, src, structSize);
        if (rc != SUCCESS)
            return rc;
    }
    dst->ViewPerspective = viewPerspective;
    return SUCCESS;
}

} // namespace tessary

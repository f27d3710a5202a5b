// Bitmap and row helpers shared by the codecs.
#include "platform/imaging/imaging_codec.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace tessary::codec {

L_INT CheckPageSize(std::int64_t width, std::int64_t height)
{
    if (width <= 0 || height <= 0)
        return SUCCESS; // the codec's own checks name what is wrong with such a page
    // Dividing instead of multiplying never forms width × height, so it cannot overflow, and for
    // positive sizes it is exact: height > floor(max / width) holds just when width × height >
    // max.
    return width > kMaxPagePixels || height > kMaxPagePixels / width ? ERROR_IMAGE_TOO_LARGE : SUCCESS;
}

bool PointsToPixels(double points, double dpi, L_INT *pixels)
{
    // A point is 1/72 inch, so 612 points at 300 dpi gives 612 × 300 / 72 = 2550 pixels, rounded
    // to the nearest.
    const double v = std::nearbyint(points * dpi / 72.0);
    // NaN, infinity and sizes beyond L_INT fail; zero, negative and sub-pixel results become one
    // pixel.
    if (!std::isfinite(v) || v > std::numeric_limits<L_INT>::max())
        return false;
    *pixels = v < 1 ? 1 : static_cast<L_INT>(v);
    return true;
}

L_INT DpiFromPerMetre(std::int64_t perMetre)
{
    if (perMetre <= 0)
        return 0;
    // An inch is 0.0254 metre: 11811 per metre gives 299.9994, rounded to 300. A tiny positive
    // density still gives at least 1.
    const double dpi = std::max(1.0, std::nearbyint(static_cast<double>(perMetre) * 0.0254));
    // A density above 100000 dpi reads as none (0), like a missing one.
    return dpi > 100000 ? 0 : static_cast<L_INT>(dpi);
}

std::uint32_t PerMetreFromDpi(L_INT dpi)
{
    if (dpi <= 0)
        return 0;
    // PNG's numbers stop at 2^31 - 1.
    return static_cast<std::uint32_t>(std::clamp(std::nearbyint(dpi / 0.0254), 1.0, 2147483647.0));
}

L_INT NewBitmap(BITMAPHANDLE *bitmap, L_INT width, L_INT height, L_INT bits, L_INT xres, L_INT yres)
{
    const L_INT rc = L_CreateBitmap(bitmap, sizeof(BITMAPHANDLE), width, height, bits);
    if (rc != SUCCESS)
        return rc;
    // Resolutions are set only when the bitmap was created; a failed create returns its code with
    // nothing else written.
    bitmap->XResolution = xres > 0 ? xres : kDefaultResolution;
    bitmap->YResolution = yres > 0 ? yres : kDefaultResolution;
    return SUCCESS;
}

void SetGreyPalette(BITMAPHANDLE *bitmap, L_INT count, bool inverted)
{
    // Nothing is changed without a palette or for a count outside 2 to 256.
    if (!bitmap->pPalette || count < 2 || count > 256)
        return;
    for (L_INT i = 0; i < count; ++i) {
        // Levels spread evenly from 0 to 255: with 16 entries each step is 255 / 15 = 17.
        // Inverted, index 0 is white.
        L_INT level = i * 255 / (count - 1);
        if (inverted)
            level = 255 - level;
        const auto v = static_cast<std::uint8_t>(level);
        bitmap->pPalette[i] = RGBQUAD{v, v, v, 0};
    }
    bitmap->nColors = static_cast<L_UINT>(count);
}

namespace {

inline L_INT IndexAt(const std::uint8_t *row, L_INT bits, L_INT x)
{
    switch (bits) {
    case 1:
        // Pixels are packed from the high bits down: at 1 bit x = 0 is bit 7 of byte 0; at 4 bits
        // an even x is the high nibble.
        return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4:
        return (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4);
    default:
        // Any other depth is read as one byte a pixel.
        return row[x];
    }
}

bool PaletteIsGrey(const BITMAPHANDLE &b)
{
    // A count of 0 stands for a full palette of 2^bits entries; at most 256 are checked.
    const L_UINT n = b.nColors ? b.nColors : (1u << b.BitsPerPixel);
    for (L_UINT i = 0; i < n && i < 256; ++i) {
        const RGBQUAD &c = b.pPalette[i];
        if (c.rgbRed != c.rgbGreen || c.rgbGreen != c.rgbBlue)
            return false;
    }
    return true;
}

// Writes one 8-bit row from a 1, 4 or 8-bit row; `map` turns an index into the output value.
void ExpandRow(const std::uint8_t *src, L_INT bits, L_INT width, const std::uint8_t *map, std::uint8_t *dst)
{
    if (bits == 1) {
        // At 1 bit only map[0] and map[1] are used, through a table built for this row.
        BitExpander(map[0], map[1]).Row(src, width, dst);
        return;
    }
    for (L_INT x = 0; x < width; ++x)
        dst[x] = map[IndexAt(src, bits, x)];
}

} // namespace

BitExpander::BitExpander(std::uint8_t zero, std::uint8_t one)
{
    for (int v = 0; v < 256; ++v) {
        std::uint8_t bytes[8];
        for (int b = 0; b < 8; ++b)
            bytes[b] = (v & (0x80 >> b)) ? one : zero;
        // Each byte value gets the eight output bytes its bits stand for, high bit first: 0xA0
        // gives one, zero, one, then five zeros.
        std::memcpy(&table[v], bytes, 8);
    }
}

void BitExpander::Row(const std::uint8_t *src, L_INT width, std::uint8_t *dst) const
{
    const L_INT whole = width / 8;
    for (L_INT i = 0; i < whole; ++i)
        std::memcpy(dst + i * 8, &table[src[i]], 8);
    // The last, partial source byte writes only its width % 8 pixels: a width of 13 takes 8 bytes
    // from byte 0 and 5 from byte 1, so nothing is written past the row.
    if (whole * 8 < width) {
        std::uint8_t tail[8];
        std::memcpy(tail, &table[src[whole]], 8);
        std::memcpy(dst + whole * 8, tail, static_cast<size_t>(width - whole * 8));
    }
}

void RowToRGB(const BITMAPHANDLE &b, L_INT row, std::uint8_t *rgb)
{
    const std::uint8_t *src = L_BitmapRow(&b, row);
    // True-colour rows are stored blue first and are turned round; a 32-bit row's fourth byte is
    // dropped. `rgb` must hold 3 × Width bytes.
    switch (b.BitsPerPixel) {
    case 24:
        for (L_INT x = 0; x < b.Width; ++x, src += 3, rgb += 3) {
            rgb[0] = src[2];
            rgb[1] = src[1];
            rgb[2] = src[0];
        }
        return;
    case 32:
        for (L_INT x = 0; x < b.Width; ++x, src += 4, rgb += 3) {
            rgb[0] = src[2];
            rgb[1] = src[1];
            rgb[2] = src[0];
        }
        return;
    default:
        for (L_INT x = 0; x < b.Width; ++x, rgb += 3) {
            const RGBQUAD &c = b.pPalette[IndexAt(src, b.BitsPerPixel, x)];
            rgb[0] = c.rgbRed;
            rgb[1] = c.rgbGreen;
            rgb[2] = c.rgbBlue;
        }
        return;
    }
}

RgbRows::RgbRows(const BITMAPHANDLE &bitmap) : b(bitmap)
{
    byTable = IsPaletteBitmap(b);
    if (!byTable)
        return;
    // Red lands in the low byte, then green and blue; all 256 palette entries are read.
    for (int i = 0; i < 256; ++i) {
        const RGBQUAD &c = b.pPalette[i];
        table[i] = static_cast<std::uint32_t>(c.rgbRed) | static_cast<std::uint32_t>(c.rgbGreen) << 8 |
                   static_cast<std::uint32_t>(c.rgbBlue) << 16;
    }
}

void RgbRows::Row(L_INT row, std::uint8_t *rgb) const
{
    if (!byTable) {
        RowToRGB(b, row, rgb);
        return;
    }
    // Four bytes a pixel, of which the next pixel overwrites the fourth.
    const std::uint8_t *src = L_BitmapRow(&b, row);
    // One source byte a pixel indexes the table, and the last pixel's fourth byte falls past 3 ×
    // Width, so the buffer needs one byte more.
    for (L_INT x = 0; x < b.Width; ++x, rgb += 3)
        std::memcpy(rgb, &table[src[x]], 4);
}

bool RgbRows::SameAsAbove(L_INT row) const
{
    // Bits beyond the last pixel may differ: the answer is then only a missed shortcut.
    const std::size_t bytes =
        (static_cast<std::size_t>(b.Width) * static_cast<std::size_t>(b.BitsPerPixel) + 7) / 8;
    // Row 0 has nothing above it and is never the same.
    return row > 0 && std::memcmp(L_BitmapRow(&b, row), L_BitmapRow(&b, row - 1), bytes) == 0;
}

namespace {

L_INT IndexedToEight(const BITMAPHANDLE &src, BITMAPHANDLE *dst)
{
    // A grey source becomes the canonical grey bitmap (index = level), so that the
    // grey test and grey conversion that follow have nothing left to do.
    std::uint8_t map[256];
    // With a grey palette each index maps to its grey level, so a 1-bit black-and-white palette
    // gives 0 and 255; other palettes keep their indices and are copied whole.
    if (PaletteIsGrey(src)) {
        for (int i = 0; i < 256; ++i)
            map[i] = src.pPalette[i].rgbRed;
        SetGreyPalette(dst, 256, false);
    } else {
        for (int i = 0; i < 256; ++i)
            map[i] = static_cast<std::uint8_t>(i);
        std::memcpy(dst->pPalette, src.pPalette, 256 * sizeof(RGBQUAD));
        dst->nColors = src.nColors;
    }
    for (L_INT y = 0; y < src.Height; ++y)
        ExpandRow(L_BitmapRow(&src, y), src.BitsPerPixel, src.Width, map, L_BitmapRow(dst, y));
    return SUCCESS;
}

void OneToFour(const BITMAPHANDLE &src, BITMAPHANDLE *dst)
{
    std::memcpy(dst->pPalette, src.pPalette, 256 * sizeof(RGBQUAD));
    dst->nColors = src.nColors;
    for (L_INT y = 0; y < src.Height; ++y) {
        const std::uint8_t *s = L_BitmapRow(&src, y);
        std::uint8_t *d = L_BitmapRow(dst, y);
        for (L_INT x = 0; x < src.Width; ++x) {
            const L_INT v = IndexAt(s, 1, x);
            // Bits are ORed into the destination, so its rows must start at zero; an even x fills
            // the high nibble.
            d[x >> 1] |= static_cast<std::uint8_t>((x & 1) ? v : v << 4);
        }
    }
}

void ToTrueColour(const BITMAPHANDLE &src, BITMAPHANDLE *dst)
{
    const L_INT step = dst->BitsPerPixel / 8;
    QByteArray buffer(src.Width * 3, Qt::Uninitialized);
    auto *rgb = reinterpret_cast<std::uint8_t *>(buffer.data());
    for (L_INT y = 0; y < src.Height; ++y) {
        RowToRGB(src, y, rgb);
        std::uint8_t *d = L_BitmapRow(dst, y);
        for (L_INT x = 0; x < src.Width; ++x, d += step) {
            // Each pixel is written blue first; a 32-bit destination's fourth byte is left as the
            // new bitmap holds it.
            d[0] = rgb[x * 3 + 2];
            d[1] = rgb[x * 3 + 1];
            d[2] = rgb[x * 3];
        }
    }
}

} // namespace

L_INT ConvertDepth(BITMAPHANDLE *src, L_INT bits)
{
    const L_INT from = src->BitsPerPixel;
    if (from == bits)
        return SUCCESS;
    const bool indexed = from <= 8;
    // Only widenings that lose nothing are done: any indexed depth to 8, 24 or 32 bits, 1 to 4
    // bits, and 24 and 32 bits between themselves.
    const bool lossless = (indexed && (bits == 8 || bits == 24 || bits == 32)) || (from == 1 && bits == 4) ||
                          (from == 24 && bits == 32) || (from == 32 && bits == 24);
    if (!lossless)
        return ERROR_BITS_PER_PIXEL;
    BITMAPHANDLE dst{};
    const L_INT rc = NewBitmap(&dst, src->Width, src->Height, bits, src->XResolution, src->YResolution);
    if (rc != SUCCESS)
        return rc;
    if (bits == 8)
        IndexedToEight(*src, &dst);
    else if (bits == 4)
        OneToFour(*src, &dst);
    else
        ToTrueColour(*src, &dst);
    // The source is freed only once its copy is complete; on any earlier failure it is left as it
    // was.
    L_FreeBitmap(src);
    *src = dst;
    return SUCCESS;
}

L_INT RowProgress::Row(L_INT row)
{
    // The product is taken in 64 bits. A status goes out only when the whole percent changes: with
    // 1000 rows, rows 0 to 9 give 0 and row 10 gives 1.
    const L_INT percent = static_cast<L_INT>(static_cast<std::int64_t>(row) * 100 / total);
    if (percent == lastPercent)
        return SUCCESS;
    lastPercent = percent;
    return L_ReportStatus(percent);
}

L_INT RenderXRes(const LOADFILEOPTION &options)
{
    // An option that is 0 or negative takes the default render resolution; the same holds for the
    // vertical one below.
    return options.XResolution > 0 ? options.XResolution : kDefaultRenderResolution;
}

L_INT RenderYRes(const LOADFILEOPTION &options)
{
    return options.YResolution > 0 ? options.YResolution : kDefaultRenderResolution;
}

} // namespace tessary::codec

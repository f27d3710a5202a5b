// Rotation in hundredths of a degree, clockwise. Quarter and half turns move pixels
// exactly, tile by tile so that both bitmaps are walked in cache-sized pieces; other angles
// map every new pixel back into the old bitmap (nearest neighbour) and fill what falls
// outside with the fill colour.
#include "platform/imaging/imaging_internal.h"

#include <algorithm>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tessary {

using namespace imaging_detail;

namespace {

// With this flag the new bitmap is sized to hold the whole turned image; without it the size stays
// the same.
constexpr L_UINT kRotateResize = 1;
// Tiles are 64 x 64 pixels.
constexpr int kTile = 64;

template <int N> inline void CopyPixel(std::uint8_t *dst, const std::uint8_t *src)
{
    if constexpr (N == 1)
        *dst = *src;
    else
        std::memcpy(dst, src, N);
}

// Quarter turns of byte-sized pixels: new(r, c) = old(H-1-c, r) clockwise, old(c, W-1-r)
// counter-clockwise.
#if defined(__SSE2__)
// Transposes an 8 x 8 block of bytes: in[k] is the k-th source row (8 bytes), out row j
// receives column j.
inline void Transpose8x8(const std::uint8_t *const in[8], std::uint8_t *const out[8])
{
    __m128i a[8];
    for (int k = 0; k < 8; ++k)
        a[k] = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(in[k]));
    const __m128i b0 = _mm_unpacklo_epi8(a[0], a[1]), b1 = _mm_unpacklo_epi8(a[2], a[3]);
    const __m128i b2 = _mm_unpacklo_epi8(a[4], a[5]), b3 = _mm_unpacklo_epi8(a[6], a[7]);
    const __m128i c0 = _mm_unpacklo_epi16(b0, b1), c1 = _mm_unpackhi_epi16(b0, b1);
    const __m128i c2 = _mm_unpacklo_epi16(b2, b3), c3 = _mm_unpackhi_epi16(b2, b3);
    // The three unpack stages interleave bytes, then 16-bit pairs, then 32-bit quads. Each d[j]
    // then holds output row 2j in its low 8 bytes and row 2j+1 in its high 8 bytes.
    const __m128i d[4] = {_mm_unpacklo_epi32(c0, c2), _mm_unpackhi_epi32(c0, c2), _mm_unpacklo_epi32(c1, c3),
                          _mm_unpackhi_epi32(c1, c3)};
    for (int j = 0; j < 4; ++j) {
        _mm_storel_epi64(reinterpret_cast<__m128i *>(out[2 * j]), d[j]);
        _mm_storel_epi64(reinterpret_cast<__m128i *>(out[2 * j + 1]), _mm_unpackhi_epi64(d[j], d[j]));
    }
}
#endif

// One tile of a quarter turn of 8-bit pixels, by 8 x 8 blocks where they fit.
inline void QuarterTile8(const BITMAPHANDLE &src, BITMAPHANDLE &dst, bool clockwise, int r0, int r1, int c0,
                         int c1)
{
    const int W = src.Width, H = src.Height;
    // Without SSE2, rEnd and cEnd stay at the tile's start, and the scalar loop below does the
    // whole tile.
    int rEnd = r0, cEnd = c0;
#if defined(__SSE2__)
    // Blocks cover the tile rounded down to multiples of 8 in each direction.
    rEnd = r0 + (r1 - r0) / 8 * 8;
    cEnd = c0 + (c1 - c0) / 8 * 8;
    for (int r = r0; r < rEnd; r += 8)
        for (int c = c0; c < cEnd; c += 8) {
            const std::uint8_t *in[8];
            std::uint8_t *out[8];
            for (int k = 0; k < 8; ++k) {
                if (clockwise) {
                    // Clockwise: byte j of source row H-1-(c+k), from column r, is new(r+j, c+k).
                    // The transpose sends it to out[j], which is destination row r+j.
                    in[k] = L_BitmapRow(&src, H - 1 - (c + k)) + r;
                    out[k] = L_BitmapRow(&dst, r + k) + c;
                } else {
                    // Counter-clockwise: the 8 source bytes start at column W-8-r, so byte j is
                    // new(r+7-j, c+k). The output rows are therefore given in reverse order.
                    in[k] = L_BitmapRow(&src, c + k) + (W - 8 - r);
                    out[k] = L_BitmapRow(&dst, r + 7 - k) + c;
                }
            }
            Transpose8x8(in, out);
        }
#endif
    // What the blocks left: the right strip of every row, then the rows below them.
    for (int r = r0; r < r1; ++r)
        for (int c = (r < rEnd ? cEnd : c0); c < c1; ++c)
            L_BitmapRow(&dst, r)[c] =
                clockwise ? L_BitmapRow(&src, H - 1 - c)[r] : L_BitmapRow(&src, c)[W - 1 - r];
}

template <int N> L_INT QuarterTurn(const BITMAPHANDLE &src, BITMAPHANDLE &dst, bool clockwise)
{
    const int W = src.Width, H = src.Height;
    return ParallelRows(
        dst.Height,
        [&](int first, int last) {
            // Destination rows are shared among workers. Each worker walks its rows in tiles, so
            // one tile reads a compact block of source rows and columns.
            for (int r0 = first; r0 < last; r0 += kTile) {
                const int r1 = std::min(last, r0 + kTile);
                for (int c0 = 0; c0 < dst.Width; c0 += kTile) {
                    const int c1 = std::min(dst.Width, c0 + kTile);
                    if constexpr (N == 1) {
                        QuarterTile8(src, dst, clockwise, r0, r1, c0, c1);
                        continue;
                    }
                    for (int r = r0; r < r1; ++r) {
                        std::uint8_t *out = L_BitmapRow(&dst, r) + static_cast<std::ptrdiff_t>(c0) * N;
                        if (clockwise) {
                            // Clockwise, destination column c of row r is source row H-1-c at
                            // column r. Moving one column right moves one source row up, which is
                            // BytesPerLine back.
                            const std::ptrdiff_t col = static_cast<std::ptrdiff_t>(r) * N;
                            const std::uint8_t *in = L_BitmapRow(&src, H - 1 - c0) + col;
                            for (int c = c0; c < c1; ++c, out += N, in -= src.BytesPerLine)
                                CopyPixel<N>(out, in);
                        } else {
                            // Counter-clockwise, destination column c of row r is source row c at
                            // column W-1-r. Moving one column right moves one source row down.
                            const std::ptrdiff_t col = static_cast<std::ptrdiff_t>(W - 1 - r) * N;
                            const std::uint8_t *in = L_BitmapRow(&src, c0) + col;
                            for (int c = c0; c < c1; ++c, out += N, in += src.BytesPerLine)
                                CopyPixel<N>(out, in);
                        }
                    }
                }
            }
        },
        0, 100);
}

template <int N> L_INT HalfTurn(const BITMAPHANDLE &src, BITMAPHANDLE &dst)
{
    const int W = src.Width, H = src.Height;
    return ParallelRows(
        H,
        [&](int first, int last) {
            for (int r = first; r < last; ++r) {
                // new(r, c) = old(H-1-r, W-1-c): the loop starts at the mirrored row's last pixel
                // and walks backward.
                const std::uint8_t *in =
                    L_BitmapRow(&src, H - 1 - r) + static_cast<std::ptrdiff_t>(W - 1) * N;
                std::uint8_t *out = L_BitmapRow(&dst, r);
                for (int c = 0; c < W; ++c, out += N, in -= N)
                    CopyPixel<N>(out, in);
            }
        },
        0, 100);
}

// Pixel value of the fill colour in the bitmap's own terms.
void FillValue(const BITMAPHANDLE &b, COLORREF fill, std::uint8_t value[4])
{
    // For palette bitmaps the fill is the nearest palette index, held in value[0].
    if (b.BitsPerPixel <= 8) {
        value[0] = static_cast<std::uint8_t>(NearestPaletteIndex(b, fill));
        return;
    }
    // Direct-colour pixels are stored blue, green, red, so blue (fill >> 16) comes first. value[3]
    // pads the fourth byte of 32-bit pixels.
    value[0] = static_cast<std::uint8_t>(fill >> 16);
    value[1] = static_cast<std::uint8_t>(fill >> 8);
    value[2] = static_cast<std::uint8_t>(fill);
    value[3] = 0;
}

// Any angle, any depth: inverse mapping from the new bitmap's pixel centres.
L_INT FreeTurn(const BITMAPHANDLE &src, BITMAPHANDLE &dst, double degrees, COLORREF fill)
{
    const double rad = degrees * 3.14159265358979323846 / 180.0;
    const double c = std::cos(rad), s = std::sin(rad);
    const double cxSrc = src.Width / 2.0, cySrc = src.Height / 2.0;
    const double cxDst = dst.Width / 2.0, cyDst = dst.Height / 2.0;
    std::uint8_t value[4];
    FillValue(src, fill, value);
    const int bits = src.BitsPerPixel;
    const int N = bits / 8;
    return ParallelRows(
        dst.Height,
        [&](int first, int last) {
            for (int y = first; y < last; ++y) {
                std::uint8_t *out = L_BitmapRow(&dst, y);
                // Offsets are taken from pixel centres, so a turn about the centre stays
                // symmetric.
                const double dy = y + 0.5 - cyDst;
                for (int x = 0; x < dst.Width; ++x) {
                    const double dx = x + 0.5 - cxDst;
                    // Each new pixel's offset is rotated back into the old bitmap. At 90 degrees
                    // (c 0, s 1) this gives sx = dy + cxSrc and sy = -dx + cySrc, so a pixel right
                    // of centre comes from above centre: a clockwise turn.
                    const double sx = dx * c + dy * s + cxSrc, sy = -dx * s + dy * c + cySrc;
                    const bool inside = sx >= 0 && sy >= 0 && sx < src.Width && sy < src.Height;
                    // The truncation equals floor because inside implies sx and sy are not
                    // negative.
                    const int ix = inside ? static_cast<int>(sx) : 0, iy = inside ? static_cast<int>(sy) : 0;
                    if (bits <= 8) {
                        // Depths below a byte go through IndexAt and SetIndexAt; outside pixels
                        // take the fill's palette index.
                        const int index = inside ? IndexAt(L_BitmapRow(&src, iy), bits, ix) : value[0];
                        SetIndexAt(out, bits, x, index);
                    } else if (inside) {
                        std::memcpy(out + static_cast<std::ptrdiff_t>(x) * N,
                                    L_BitmapRow(&src, iy) + static_cast<std::ptrdiff_t>(ix) * N,
                                    static_cast<std::size_t>(N));
                    } else {
                        std::memcpy(out + static_cast<std::ptrdiff_t>(x) * N, value,
                                    static_cast<std::size_t>(N));
                    }
                }
            }
        },
        0, 100);
}

template <template <int> class Op, typename... Args> L_INT ByPixelSize(int bytes, Args &&...args)
{
    // Picks the pixel size at run time, so the copy loops are compiled for a fixed 1, 3 or 4
    // bytes. Any size other than 1 or 3 is treated as 4.
    switch (bytes) {
    case 1:
        return Op<1>::Run(args...);
    case 3:
        return Op<3>::Run(args...);
    default:
        return Op<4>::Run(args...);
    }
}

template <int N> struct QuarterOp {
    static L_INT Run(const BITMAPHANDLE &s, BITMAPHANDLE &d, bool cw) { return QuarterTurn<N>(s, d, cw); }
};
template <int N> struct HalfOp {
    static L_INT Run(const BITMAPHANDLE &s, BITMAPHANDLE &d) { return HalfTurn<N>(s, d); }
};

} // namespace

L_INT L_RotateBitmap(BITMAPHANDLE *bitmap, L_INT angle, L_UINT flags, COLORREF fill)
{
    if (!bitmap || !BitmapAllocated(*bitmap))
        return ERROR_NO_BITMAP;
    // The angle is brought into [0, 36000) in hundredths of a degree. For example, -9000 becomes
    // 27000, a quarter turn counter-clockwise.
    const int a = ((angle % 36000) + 36000) % 36000;
    if (a == 0)
        return SUCCESS;
    const BITMAPHANDLE &src = *bitmap;
    const bool resize = (flags & kRotateResize) != 0;
    // Without resizing, the bitmap keeps its size, so an exact quarter turn fits only a square.
    // Other shapes go through FreeTurn inside the old size.
    const bool quarter = (a == 9000 || a == 27000) && (resize || src.Width == src.Height);
    const bool half = a == 18000;
    // Depths below a byte always go through FreeTurn, even for quarter and half turns.
    const bool bytePixels = src.BitsPerPixel >= 8;

    int newW = src.Width, newH = src.Height;
    if (quarter) {
        std::swap(newW, newH);
    } else if (resize && !half) {
        // The resized bitmap is the bounding box of the turned rectangle. For example, 100 x 50 at
        // 30 degrees gives ceil(86.6 + 25) = 112 by ceil(50 + 43.3) = 94.
        const double rad = a / 100.0 * 3.14159265358979323846 / 180.0;
        const double c = std::fabs(std::cos(rad)), s = std::fabs(std::sin(rad));
        // Subtracting 1e-6 keeps rounding noise, such as a cosine of about 6e-17 at 90 degrees,
        // from adding a whole pixel.
        const double w = std::ceil(src.Width * c + src.Height * s - 1e-6);
        const double h = std::ceil(src.Width * s + src.Height * c - 1e-6);
        // Written as !(...), so a NaN size fails too. Anything not below 1e9 is refused before it
        // is converted to int.
        if (!(w < 1e9 && h < 1e9))
            return ERROR_IMAGE_TOO_LARGE;
        newW = std::max(1, static_cast<int>(w));
        newH = std::max(1, static_cast<int>(h));
    }
    BITMAPHANDLE dst{};
    L_INT rc = L_CreateBitmap(&dst, kHandleSize, newW, newH, src.BitsPerPixel);
    if (rc != SUCCESS)
        return rc;
    // The full 256-entry palette is copied along with nColors, so the new bitmap's indices mean
    // the same colours.
    if (src.pPalette)
        std::memcpy(dst.pPalette, src.pPalette, 256 * sizeof(RGBQUAD));
    dst.nColors = src.nColors;
    if (quarter && bytePixels)
        rc = ByPixelSize<QuarterOp>(src.BitsPerPixel / 8, src, dst, a == 9000);
    else if (half && bytePixels)
        rc = ByPixelSize<HalfOp>(src.BitsPerPixel / 8, src, dst);
    else
        rc = FreeTurn(src, dst, a / 100.0, fill);
    // On failure the new bitmap is freed and the caller's bitmap is left as it was.
    if (rc != SUCCESS) {
        L_FreeBitmap(&dst);
        return rc;
    }
    // A quarter turn swaps the two resolutions with the two sides.
    dst.XResolution = quarter ? src.YResolution : src.XResolution;
    dst.YResolution = quarter ? src.XResolution : src.YResolution;
    dst.ViewPerspective = src.ViewPerspective;
    // The caller's bitmap is replaced only after the turn has succeeded.
    ReplaceBitmap(bitmap, dst);
    return SUCCESS;
}

} // namespace tessary

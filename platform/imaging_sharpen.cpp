// Sharpening: each channel moves away from (positive sharpness) or toward (negative) the
// mean of its 3 x 3 neighbourhood, by sharpness / 1000 of the difference. Grey bitmaps stay
// grey; a colour palette bitmap is worked in RGB and reduced to 8 bits again.
#include "platform/imaging_internal.h"

#include <algorithm>
#include <new>
#include <vector>

namespace tessary {

using namespace imaging_detail;

namespace {

// Progress for this step always spans 0 to 100, since this file does no conversion step with
// progress of its own.
template <int N>
L_INT SharpenBytes(const BITMAPHANDLE &src, BITMAPHANDLE &dst, int sharpness)
{
    const int W = src.Width, H = src.Height;
    return ParallelRows(
        H,
        [&](int first, int last) {
            for (int y = first; y < last; ++y) {
                // The edge rows stand in as their own missing neighbours. Likewise, the clamped
                // columns at 493 repeat the edge column.
                const std::uint8_t *rows[3] = {L_BitmapRow(&src, std::max(0, y - 1)), L_BitmapRow(&src, y),
                                               L_BitmapRow(&src, std::min(H - 1, y + 1))};
                std::uint8_t *out = L_BitmapRow(&dst, y);
                for (int x = 0; x < W; ++x) {
                    const int xs[3] = {std::max(0, x - 1), x, std::min(W - 1, x + 1)};
                    for (int ch = 0; ch < N; ++ch) {
                        int sum = 0;
                        for (const std::uint8_t *r : rows)
                            for (int k : xs)
                                sum += r[k * N + ch];
                        const int p = rows[1][x * N + ch];
                        // p + s/1000 * (p - sum/9), in integers: the 9000 keeps both divisions exact.
                        const long long v = p + (static_cast<long long>(sharpness) * (9 * p - sum)) / 9000;
                        // The clamp is needed because positive sharpness can push v past 255 or
                        // below 0.
                        out[x * N + ch] = static_cast<std::uint8_t>(std::clamp<long long>(v, 0, 255));
                    }
                }
            }
        },
        0, 100);
}

} // namespace

L_INT L_SharpenBitmap(BITMAPHANDLE *bitmap, L_INT sharpness, L_UINT flags)
{
    (void)flags;
    if (!bitmap || !BitmapAllocated(*bitmap))
        return ERROR_NO_BITMAP;
    // Values outside -1000 to 1000 are refused before anything is allocated.
    if (sharpness < -1000 || sharpness > 1000)
        return ERROR_INV_PARAMETER;
    if (sharpness == 0)
        return SUCCESS;
    const BITMAPHANDLE &src = *bitmap;
    BITMAPHANDLE work{};
    const BITMAPHANDLE *in = &src;
    const bool paletted = src.BitsPerPixel <= 8;
    const bool grey = paletted && L_IsGrayScaleBitmap(&src);
    L_INT rc = SUCCESS;
    try {
        // Every palette bitmap except an 8-bit identity grey one is copied. A grey copy is made
        // 8-bit grey; a colour copy is made 24-bit. Sharpening then reads the copy in place of the
        // source.
        if (paletted && !(grey && HasIdentityGreyPalette(src))) {
            rc = L_CopyBitmap(&work, &src, kHandleSize);
            if (rc == SUCCESS)
                rc = grey ? L_GrayScaleBitmap(&work, 8)
                          : L_ColorResBitmap(&work, &work, kHandleSize, 24, 0, nullptr, nullptr, 0, nullptr, nullptr);
            in = &work;
        }
        BITMAPHANDLE sharp{};
        if (rc == SUCCESS)
            rc = L_CreateBitmap(&sharp, kHandleSize, in->Width, in->Height, in->BitsPerPixel);
        if (rc == SUCCESS) {
            // Copying the palette keeps the grey levels of an 8-bit result.
            if (in->pPalette)
                std::memcpy(sharp.pPalette, in->pPalette, 256 * sizeof(RGBQUAD));
            sharp.nColors = in->nColors;
            switch (in->BitsPerPixel) {
            case 8: rc = SharpenBytes<1>(*in, sharp, sharpness); break;
            case 24: rc = SharpenBytes<3>(*in, sharp, sharpness); break;
            default: rc = SharpenBytes<4>(*in, sharp, sharpness); break;
            }
            // A colour palette source was sharpened in 24 bits, so it is brought back to 8 bits
            // with at most 256 colours.
            if (rc == SUCCESS && paletted && !grey) {
                BITMAPHANDLE reduced{};
                rc = ReduceTo8(sharp, &reduced, 256, 100, 100);
                L_FreeBitmap(&sharp);
                sharp = reduced;
            }
            // On failure, whichever bitmap `sharp` holds at that point is freed, whether the
            // sharpened one or the reduced one.
            if (rc != SUCCESS && BitmapAllocated(sharp))
                L_FreeBitmap(&sharp);
        }
        // The converted copy is freed whether or not sharpening succeeded.
        if (BitmapAllocated(work))
            L_FreeBitmap(&work);
        if (rc != SUCCESS)
            return rc;
        // The new bitmap starts without the source's resolutions and view perspective, so they are
        // copied over before it replaces the caller's bitmap.
        sharp.XResolution = src.XResolution;
        sharp.YResolution = src.YResolution;
        sharp.ViewPerspective = src.ViewPerspective;
        ReplaceBitmap(bitmap, sharp);
    } catch (const std::bad_alloc &) {
        // After a bad_alloc, the converted copy is freed and ERROR_NO_MEMORY is returned with the
        // caller's bitmap unchanged.
        if (BitmapAllocated(work))
            L_FreeBitmap(&work);
        return ERROR_NO_MEMORY;
    }
    return SUCCESS;
}

} // namespace tessary

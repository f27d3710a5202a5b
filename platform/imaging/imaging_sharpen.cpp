// Sharpening: each channel moves away from (positive sharpness) or toward (negative) the
// mean of its 3 x 3 neighbourhood, by sharpness / 1000 of the difference. Grey bitmaps stay
// grey; a colour palette bitmap is worked in RGB and reduced to 8 bits again.
#include "platform/imaging/imaging_internal.h"

#include <algorithm>
#include <new>
#include <vector>

namespace tessary {

using namespace imaging_detail;

namespace {

// Sharpens every one of the N bytes of each pixel on its own, reading src and writing a dst of the
// same size and layout. ParallelRows splits the rows among workers and reports progress from
// `from` to `to`. Each worker reads only src and writes only its own dst rows.
template <int N>
L_INT SharpenBytes(const BITMAPHANDLE &src, BITMAPHANDLE &dst, int sharpness, int from, int to)
{
    const int W = src.Width, H = src.Height;
    return ParallelRows(
        H,
        [&](int first, int last) {
            for (int y = first; y < last; ++y) {
                // At the top and bottom edges the clamped index repeats the edge row as its own
                // neighbour. With H equal to 1, all three pointers are row 0, so the neighbourhood
                // is that one row counted three times.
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
                        // The clamp is needed because v can leave the byte range. With p = 255,
                        // the other eight 0 and sharpness 1000, v = 255 + 2040000 / 9000 = 481,
                        // which is stored as 255.
                        out[x * N + ch] = static_cast<std::uint8_t>(std::clamp<long long>(v, 0, 255));
                    }
                }
            }
        },
        from, to);
}

} // namespace

L_INT L_SharpenBitmap(BITMAPHANDLE *bitmap, L_INT sharpness, L_UINT flags)
{
    (void)flags;
    if (!bitmap || !BitmapAllocated(*bitmap))
        return ERROR_NO_BITMAP;
    if (sharpness < -1000 || sharpness > 1000)
        return ERROR_INV_PARAMETER;
    // A sharpness of zero leaves the caller's bitmap untouched and allocates nothing.
    if (sharpness == 0)
        return SUCCESS;
    const BITMAPHANDLE &src = *bitmap;
    BITMAPHANDLE work{};
    BITMAPHANDLE sharp{};
    const BITMAPHANDLE *in = nullptr;
    bool colourPalette = false;
    L_INT rc = SUCCESS;
    try {
        // The later steps read `in` and `colourPalette` as this call sets them. The first 20
        // percent of progress is given to this step.
        rc = WorkingBytes(src, work, in, colourPalette, 0, 20);
        if (rc == SUCCESS)
            rc = L_CreateBitmap(&sharp, kHandleSize, in->Width, in->Height, in->BitsPerPixel);
        if (rc == SUCCESS) {
            // The palette is copied so that an 8-bit grey result keeps the same levels as the
            // bitmap it was sharpened from.
            if (in->pPalette)
                std::memcpy(sharp.pPalette, in->pPalette, 256 * sizeof(RGBQUAD));
            sharp.nColors = in->nColors;
            // For a colour palette bitmap, sharpening reports up to 80 percent and the reduction
            // at 86 takes 80 to 100. Otherwise sharpening runs all the way to 100.
            const int to = colourPalette ? 80 : 100;
            // Any depth other than 8 or 24 bits takes the 4-byte path.
            switch (in->BitsPerPixel) {
            case 8:
                rc = SharpenBytes<1>(*in, sharp, sharpness, 20, to);
                break;
            case 24:
                rc = SharpenBytes<3>(*in, sharp, sharpness, 20, to);
                break;
            default:
                rc = SharpenBytes<4>(*in, sharp, sharpness, 20, to);
                break;
            }
        }
        if (rc == SUCCESS && colourPalette) {
            BITMAPHANDLE reduced{};
            // `sharp` is freed and replaced by `reduced` even when the reduction fails. The check
            // at 95 then frees whatever `reduced` holds.
            rc = ReduceTo8(sharp, &reduced, 256, 80, 100);
            L_FreeBitmap(&sharp);
            sharp = reduced;
        }
    } catch (const std::bad_alloc &) {
        rc = ERROR_NO_MEMORY;
    }
    // `work` is freed on every path, after success and after failure alike.
    if (BitmapAllocated(work))
        L_FreeBitmap(&work);
    if (rc != SUCCESS) {
        if (BitmapAllocated(sharp))
            L_FreeBitmap(&sharp);
        return rc;
    }
    // `sharp` was created fresh, so the resolutions and view perspective have to be copied from
    // the source.
    sharp.XResolution = src.XResolution;
    sharp.YResolution = src.YResolution;
    sharp.ViewPerspective = src.ViewPerspective;
    ReplaceBitmap(bitmap, sharp);
    return SUCCESS;
}

} // namespace tessary

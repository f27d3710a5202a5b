// Bitmap records, copies, result texts, pixel access and the status callback.
#include "platform/imaging/imaging.h"
#include "platform/imaging/imaging_internal.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace tessary {

// Maps each result code of the layer to a fixed English text; any code not listed, including ones
// a caller invents, gets "Unknown error". The texts are string literals, so the pointer stays
// valid for the whole run and must not be freed.
const char *L_ErrorText(L_INT code)
{
    switch (code) {
    case SUCCESS: return "Success";
    case FAILURE: return "Failure";
    case ERROR_NO_MEMORY: return "Not enough memory available";
    case ERROR_NO_BITMAP: return "No Bitmap";
    case ERROR_FILE_MISSING: return "File not found";
    case ERROR_INV_FILENAME: return "Invalid file name";
    case ERROR_FILE_READ: return "Error reading from file";
    case ERROR_INV_PARAMETER: return "Invalid parameter passed";
    case ERROR_FILE_WRITE: return "Error writing to file";
    case ERROR_FILE_FORMAT: return "Invalid file format";
    case ERROR_FORMAT_UNSUPPORTED: return "File format not supported on this system";
    case ERROR_PAGE_NOT_FOUND: return "Page not found";
    case ERROR_BITS_PER_PIXEL: return "Bits per pixel not supported";
    case ERROR_IMAGE_TOO_LARGE: return "Image is too large";
    case ERROR_EXTERNAL_TOOL: return "The helper program for this format failed or is not installed";
    case ERROR_TOOL_TIMEOUT: return "The helper program for this format did not finish in time";
    case ERROR_RENDER_TIMEOUT:
        return "The page took too long to draw and was stopped";
    case ERROR_FILE_PASSWORD: return "The file is protected by a password";
    case ERROR_STRUCT_SIZE: return "Invalid structure size";
    case ERROR_NOT_ACCESSED: return "Bitmap is not accessed";
    case ERROR_CLIPBOARD_EMPTY: return "The clipboard holds no image";
    case ERROR_USER_ABORT: return "User Abort";
    default: return "Unknown error";
    }
}

namespace {

// Only these depths get a pixel layout and palette rule in L_CreateBitmap; 16 bits, 0 and negative
// values are refused there as ERROR_INV_PARAMETER.
bool validDepth(L_INT bits)
{
    return bits == 1 || bits == 4 || bits == 8 || bits == 24 || bits == 32;
}

} // namespace

L_INT L_CreateBitmap(BITMAPHANDLE *bitmap, L_UINT structSize, L_INT width, L_INT height,
                     L_INT bitsPerPixel)
{
    if (!bitmap)
        return ERROR_INV_PARAMETER;
    if (structSize != sizeof(BITMAPHANDLE))
        return ERROR_STRUCT_SIZE;
    if (width <= 0 || height <= 0 || !validDepth(bitsPerPixel))
        return ERROR_INV_PARAMETER;
    // Computed in 64 bits so that width times depth cannot overflow L_INT before the size checks
    // run.
    const std::int64_t bitsPerLine = static_cast<std::int64_t>(width) * bitsPerPixel;
    // Each row is padded up to a whole number of 32-bit words: 3 pixels at 24 bits are 72 bits,
    // (72 + 31) / 32 = 3 words, so 12 bytes instead of 9.
    const std::int64_t bytesPerLine = ((bitsPerLine + 31) / 32) * 4;
    const std::int64_t total = bytesPerLine * height;
    // Three limits: the pixel count, a row length that BytesPerLine can hold, and a total that is
    // at most four bytes per allowed pixel, so the padding of narrow rows cannot push a page past
    // that.
    if (static_cast<std::int64_t>(width) * height > kMaxPagePixels ||
        bytesPerLine > std::numeric_limits<L_INT>::max() || total > kMaxPagePixels * 4)
        return ERROR_IMAGE_TOO_LARGE;

    // calloc zeroes the pixels, so a fresh bitmap is all palette index 0, or black at 24 and 32
    // bits.
    auto *data = static_cast<std::uint8_t *>(std::calloc(static_cast<std::size_t>(total), 1));
    if (!data)
        return ERROR_NO_MEMORY;
    RGBQUAD *palette = nullptr;
    if (bitsPerPixel <= 8) {
        // The palette always has 256 entries whatever the depth, which CopyBitmapProperties relies
        // on when it copies 256 entries.
        palette = static_cast<RGBQUAD *>(std::calloc(256, sizeof(RGBQUAD)));
        if (!palette) {
            std::free(data);
            return ERROR_NO_MEMORY;
        }
    }
    // The record is cleared only after both allocations have succeeded, so a failure leaves
    // *bitmap untouched. On success, any pointers it held before are overwritten without being
    // freed.
    std::memset(bitmap, 0, sizeof(BITMAPHANDLE));
    bitmap->uStructSize = sizeof(BITMAPHANDLE);
    bitmap->Width = width;
    bitmap->Height = height;
    bitmap->BitsPerPixel = bitsPerPixel;
    bitmap->BytesPerLine = static_cast<L_INT>(bytesPerLine);
    bitmap->XResolution = 300;
    bitmap->YResolution = 300;
    bitmap->ViewPerspective = TOP_LEFT;
    bitmap->Order = ORDER_BGR;
    bitmap->Flags = BITMAP_ALLOCATED;
    // 2 to the depth for palette depths (4 bits give 16), 0 for 24 and 32 bits.
    bitmap->nColors = bitsPerPixel <= 8 ? (1u << bitsPerPixel) : 0;
    bitmap->pPalette = palette;
    bitmap->pData = data;
    return SUCCESS;
}

L_INT L_FreeBitmap(BITMAPHANDLE *bitmap)
{
    if (!bitmap)
        return ERROR_INV_PARAMETER;
    // Buffers are freed only when the record says it owns them; the pointers and flag are cleared
    // in every case, so a second call frees nothing.
    if (BitmapAllocated(*bitmap)) {
        std::free(bitmap->pData);
        std::free(bitmap->pPalette);
    }
    bitmap->pData = nullptr;
    bitmap->pPalette = nullptr;
    bitmap->Flags &= ~BITMAP_ALLOCATED;
    bitmap->AccessCount = 0;
    return SUCCESS;
}

void CopyBitmapProperties(BITMAPHANDLE &dst, const BITMAPHANDLE &src)
{
    // The palette is copied only when both bitmaps have one. Size, depth and pixels are left
    // alone, so the caller must have matched them.
    if (src.pPalette && dst.pPalette)
        std::memcpy(dst.pPalette, src.pPalette, 256 * sizeof(RGBQUAD));
    dst.XResolution = src.XResolution;
    dst.YResolution = src.YResolution;
    dst.ViewPerspective = src.ViewPerspective;
    dst.Order = src.Order;
    dst.nColors = src.nColors;
}

namespace {

// Copies src's pixels, palette and properties into dst, which has src's shape. A sheet is
// tens of megabytes: its rows (and any fresh pages they land on) are shared among the
// layer's workers.
L_INT copyBitmapContents(BITMAPHANDLE &dst, const BITMAPHANDLE &src)
{
    const auto rowBytes = static_cast<std::size_t>(src.BytesPerLine);
    // One memcpy per slice of rows, which needs rows first to last - 1 to lie one after another in
    // both bitmaps with the same BytesPerLine.
    const auto copyRows = [&](int first, int last) {
        std::memcpy(L_BitmapRow(&dst, first), L_BitmapRow(&src, first),
                    rowBytes * static_cast<std::size_t>(last - first));
    };
    // Below 4 MiB of pixels (4 << 20 bytes), starting threads costs more than the copy, so it runs
    // on the calling thread.
    constexpr std::size_t kWorthThreads = std::size_t{4} << 20;
    if (rowBytes * static_cast<std::size_t>(src.Height) < kWorthThreads)
        copyRows(0, src.Height);
    else if (const L_INT copied = imaging_detail::ParallelRows(src.Height, copyRows, -1, -1); copied != SUCCESS)
        return copied;
    CopyBitmapProperties(dst, src);
    return SUCCESS;
}

} // namespace

L_INT L_CopyBitmap(BITMAPHANDLE *dst, const BITMAPHANDLE *src, L_UINT structSize)
{
    if (!dst || !src)
        return ERROR_INV_PARAMETER;
    if (structSize != sizeof(BITMAPHANDLE))
        return ERROR_STRUCT_SIZE;
    if (!BitmapAllocated(*src))
        return ERROR_NO_BITMAP;
    // Build the copy aside so that dst == src, or a failure, leaves dst as it was.
    BITMAPHANDLE copy{};
    // The copy has src's shape, a zeroed palette and an access count of 0, whatever src's count
    // is.
    const L_INT rc = L_CreateBitmap(&copy, sizeof(copy), src->Width, src->Height, src->BitsPerPixel);
    if (rc != SUCCESS)
        return rc;
    if (const L_INT copied = copyBitmapContents(copy, *src); copied != SUCCESS) {
        L_FreeBitmap(&copy);
        return copied;
    }
    *dst = copy;
    return SUCCESS;
}

L_INT L_CopyBitmapInto(BITMAPHANDLE *dst, const BITMAPHANDLE *src)
{
    // dst == src is refused here, unlike L_CopyBitmap, because the pixels are written over dst's
    // own buffers.
    if (!dst || !src || dst == src)
        return ERROR_INV_PARAMETER;
    if (!BitmapAllocated(*dst) || !BitmapAllocated(*src))
        return ERROR_NO_BITMAP;
    // Both must have the same shape and row length, since the copy writes into dst's buffers as
    // they are. A dst still under L_AccessBitmap is refused.
    if (dst->Width != src->Width || dst->Height != src->Height || dst->BitsPerPixel != src->BitsPerPixel ||
        dst->BytesPerLine != src->BytesPerLine || dst->AccessCount != 0)
        return ERROR_INV_PARAMETER;
    return copyBitmapContents(*dst, *src);
}

L_INT L_CopyBitmap2(BITMAPHANDLE *dst, const BITMAPHANDLE *src, L_UINT structSize, L_UINT flags)
{
    (void)flags; // the only flag callers pass asks for the same full copy
    return L_CopyBitmap(dst, src, structSize);
}

// The access count only counts; it does not lock, and nothing here stops a second thread touching
// the bitmap.
L_INT L_AccessBitmap(BITMAPHANDLE *bitmap)
{
    if (!bitmap || !BitmapAllocated(*bitmap))
        return ERROR_NO_BITMAP;
    ++bitmap->AccessCount;
    return SUCCESS;
}

L_INT L_ReleaseBitmap(BITMAPHANDLE *bitmap)
{
    if (!bitmap || !BitmapAllocated(*bitmap))
        return ERROR_NO_BITMAP;
    // Releasing more often than accessing is refused, so the count never goes below zero.
    if (bitmap->AccessCount <= 0)
        return ERROR_NOT_ACCESSED;
    --bitmap->AccessCount;
    return SUCCESS;
}

namespace {
// The callback and its data are per thread, so a callback set on one thread is never called from
// another. This is why ParallelRows reports only on its calling thread.
thread_local STATUSCALLBACK tlsCallback = nullptr;
thread_local void *tlsUserData = nullptr;
} // namespace

// The previous pair comes back through the optional out pointers so that a caller can restore it
// afterwards; a null callback turns reporting off on this thread.
L_INT L_SetStatusCallBack(STATUSCALLBACK callback, void *userData, STATUSCALLBACK *oldCallback,
                          void **oldUserData)
{
    if (oldCallback)
        *oldCallback = tlsCallback;
    if (oldUserData)
        *oldUserData = tlsUserData;
    tlsCallback = callback;
    tlsUserData = userData;
    return SUCCESS;
}

L_INT L_ReportStatus(L_INT percent)
{
    if (!tlsCallback)
        return SUCCESS;
    const L_INT rc = tlsCallback(percent, tlsUserData);
    // Only ERROR_USER_ABORT passes through; every other value the callback returns counts as
    // SUCCESS.
    return rc == ERROR_USER_ABORT ? ERROR_USER_ABORT : SUCCESS;
}

} // namespace tessary

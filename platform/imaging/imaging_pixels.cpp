// Single pixels as COLORREF, addressed by row then column. Reads may run on several
// threads at once; writes of different rows of an 8-bit or deeper bitmap too.
#include "platform/imaging/imaging_internal.h"

namespace tessary {

using namespace imaging_detail;

namespace {
bool Inside(const BITMAPHANDLE *b, L_INT row, L_INT column)
{
    return row >= 0 && column >= 0 && row < b->Height && column < b->Width;
}
} // namespace

COLORREF L_GetPixelColor(const BITMAPHANDLE *bitmap, L_INT row, L_INT column)
{
    if (!bitmap || !BitmapAllocated(*bitmap) || !Inside(bitmap, row, column))
        return 0;
    return ColorAt(*bitmap, L_BitmapRow(bitmap, row), column);
}

L_INT L_PutPixelColor(BITMAPHANDLE *bitmap, L_INT row, L_INT column, COLORREF color)
{
    if (!bitmap || !BitmapAllocated(*bitmap))
        return ERROR_NO_BITMAP;
    if (bitmap->AccessCount <= 0)
        return ERROR_NOT_ACCESSED;
    if (!Inside(bitmap, row, column))
        return ERROR_INV_PARAMETER;
    std::uint8_t *line = L_BitmapRow(bitmap, row);
    if (bitmap->BitsPerPixel <= 8) {
        SetIndexAt(line, bitmap->BitsPerPixel, column, NearestPaletteIndex(*bitmap, color));
        return SUCCESS;
    }
    std::uint8_t *p = line + static_cast<std::ptrdiff_t>(column) * (bitmap->BitsPerPixel / 8);
    p[0] = static_cast<std::uint8_t>(color >> 16);
    p[1] = static_cast<std::uint8_t>(color >> 8);
    p[2] = static_cast<std::uint8_t>(color);
    return SUCCESS;
}

} // namespace tessary

// The loading calls of the raster image, apart from the rest so that code which only
// paints and processes does not pull in the file readers.
#include "components/viewer/lead_image.h"
#include "components/viewer/lead_image_progress.h"

#include <cstring>

namespace tessary {

namespace {
// 16: the page is reduced to 8 bits right after the load (the eight-bit rule).
constexpr L_UINT kLoadFlags = LOADFILE_EIGHT_BIT_NEXT;
static_assert(kLoadFlags == 16);
} // namespace

bool TKVQLEADImage::LoadFile(const QString &sFileName, int iPage)
{
    FreeBitmap();
    ResetLoadOptions();
    fLastError = L_GetDefaultLoadFileOption(&fLoadOptions, sizeof(LOADFILEOPTION));
    if (fLastError != SUCCESS)
        return false;
    fLoadOptions.Flags += kLoadFlags;
    // The page's own information: the pages of one file differ in depth (a bilevel first
    // page before grey or colour ones), and the page is loaded at the depth found here.
    fLoadOptions.PageNumber = iPage;
    ResetFileInfo();
    fLastError = L_FileInfo(reinterpret_cast<const char16_t *>(sFileName.utf16()), &fFileInfo,
                            sizeof(FILEINFO), FILEINFO_TOTALPAGES, &fLoadOptions);
    if (fLastError != SUCCESS)
        return false;
    return Load(sFileName, fFileInfo.BitsPerPixel, iPage, fFileInfo.TotalPages);
}

bool TKVQLEADImage::Load(const QString &sFileName, int iBitsPerPixel, int iPage, int iPages)
{
    FreeBitmap();
    std::memset(&fhBitmap, 0, sizeof(fhBitmap));
    fhBitmap.uStructSize = sizeof(BITMAPHANDLE);
    ResetLoadOptions();
    fLastError = L_GetDefaultLoadFileOption(&fLoadOptions, sizeof(LOADFILEOPTION));
    if (fLastError != SUCCESS)
        return false;
    fLoadOptions.Flags += kLoadFlags;
    fLoadOptions.PageNumber = iPage;
    ResetFileInfo();
    try {
        // A load can take long (a document rendered by a helper program): the progress
        // event hears it and can cancel it, as for the processing calls.
        ProgressBracket progress(*this);
        fLastError = L_LoadBitmap(reinterpret_cast<const char16_t *>(sFileName.utf16()), &fhBitmap,
                                  sizeof(BITMAPHANDLE), iBitsPerPixel, ORDER_BGR, &fLoadOptions, &fFileInfo);
    } catch (...) {
        FreeBitmap();
        fLastError = ERROR_LOAD_EXCEPTION;
        return false;
    }
    if (fLastError != SUCCESS) {
        FreeBitmap();
        return false;
    }
    // The page count found before the load stays known when the reader does not repeat it.
    if (fFileInfo.TotalPages <= 0)
        fFileInfo.TotalPages = iPages;
    if (EightBitRule())
        return true;
    // Every caller relies on an 8-bit drawing: a page that cannot be reduced is not kept.
    FreeBitmap();
    return false;
}

bool TKVQLEADImage::GetFileInfo(const QString &sName, int iPage)
{
    ResetFileInfo();
    LOADFILEOPTION page{};
    fLastError = L_GetDefaultLoadFileOption(&page, sizeof(LOADFILEOPTION));
    if (fLastError != SUCCESS)
        return false;
    // Another page of the same file may have another depth, size or resolution.
    page.PageNumber = iPage;
    fLastError = L_FileInfo(reinterpret_cast<const char16_t *>(sName.utf16()), &fFileInfo, sizeof(FILEINFO),
                            FILEINFO_TOTALPAGES, &page);
    return fLastError == SUCCESS;
}

} // namespace tessary

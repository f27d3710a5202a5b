// The imaging layer: Tessary's own raster library. Drawings are held in a
// BITMAPHANDLE (pixels in rows, top row first, plus a palette for 8 bits and
// below) and handled through the L_ calls below. Every call that reports an
// outcome returns SUCCESS (1) or an error code; L_ErrorText gives the text.
//
// The record is plain data: it may be zeroed, copied by value and passed by
// pointer. A copy by value shares the pixels; L_CopyBitmap makes an
// independent one. Pixels are freed only through L_FreeBitmap.
#pragma once

#include <cstddef>
#include <cstdint>

class QPainter;
class QImage;

namespace tessary {

using L_INT = int;
using L_UINT = unsigned int;
using COLORREF = std::uint32_t; // red in the low byte, then green, then blue

// ---- result codes --------------------------------------------------------
constexpr L_INT SUCCESS = 1;
constexpr L_INT FAILURE = 0;
constexpr L_INT ERROR_NO_MEMORY = -1;
constexpr L_INT ERROR_NO_BITMAP = -2;
constexpr L_INT ERROR_FILE_MISSING = -10;
constexpr L_INT ERROR_INV_FILENAME = -11;
constexpr L_INT ERROR_FILE_READ = -12;
constexpr L_INT ERROR_INV_PARAMETER = -13;
constexpr L_INT ERROR_FILE_WRITE = -14;
constexpr L_INT ERROR_FILE_FORMAT = -9;         // corrupt or unreadable contents
constexpr L_INT ERROR_FORMAT_UNSUPPORTED = -20; // no codec on this system reads or writes it
constexpr L_INT ERROR_PAGE_NOT_FOUND = -21;
constexpr L_INT ERROR_BITS_PER_PIXEL = -22;
constexpr L_INT ERROR_IMAGE_TOO_LARGE = -23;
constexpr L_INT ERROR_EXTERNAL_TOOL = -24; // a helper program failed or is missing
constexpr L_INT ERROR_STRUCT_SIZE = -25;
constexpr L_INT ERROR_NOT_ACCESSED = -26; // pixel call outside access/release
constexpr L_INT ERROR_CLIPBOARD_EMPTY = -27;
constexpr L_INT ERROR_TOOL_TIMEOUT = -30; // a helper program ran past its time limit
constexpr L_INT ERROR_RENDER_TIMEOUT = -31; // a document page took longer to draw than allowed
constexpr L_INT ERROR_FILE_PASSWORD = -32; // the file is encrypted and needs a password
constexpr L_INT ERROR_USER_ABORT = -100;
constexpr L_INT ERROR_LOAD_EXCEPTION = -284; // the program's own code: an exception inside a load

// Text for a result code; unknown codes and ERROR_LOAD_EXCEPTION give "Unknown error".
const char *L_ErrorText(L_INT code);

// ---- records ----------------------------------------------------------------
constexpr L_UINT BITMAP_ALLOCATED = 0x1; // bit 0 of Flags
constexpr L_INT TOP_LEFT = 1;            // the only view perspective pixels are stored in
constexpr L_INT BOTTOM_LEFT = 4;
constexpr L_INT ORDER_BGR = 1; // 24/32-bit pixels are stored B, G, R(, X)

struct RGBQUAD {
    std::uint8_t rgbBlue;
    std::uint8_t rgbGreen;
    std::uint8_t rgbRed;
    std::uint8_t rgbReserved;
};

struct RECT {
    L_INT left;
    L_INT top;
    L_INT right;  // exclusive
    L_INT bottom; // exclusive
};

struct BITMAPHANDLE {
    L_UINT uStructSize;
    L_INT Width;
    L_INT Height;
    L_INT BitsPerPixel; // 1, 4, 8, 24 or 32
    L_INT BytesPerLine; // a multiple of 4
    L_INT XResolution;  // dots per inch
    L_INT YResolution;
    L_INT ViewPerspective; // TOP_LEFT for every bitmap the layer makes
    L_INT Order;           // ORDER_BGR
    L_UINT Flags;          // BITMAP_ALLOCATED when pixels are owned
    L_UINT nColors;        // palette entries in use (0 above 8 bits)
    L_INT AccessCount;     // open L_AccessBitmap calls (nesting allowed)
    RGBQUAD *pPalette;     // 256 entries when BitsPerPixel <= 8, else null
    std::uint8_t *pData;   // Height * BytesPerLine bytes, top row first; at 1 and 4 bits the
                           // leftmost pixel sits in the high bits of its byte
};

inline bool BitmapAllocated(const BITMAPHANDLE &b)
{
    return (b.Flags & BITMAP_ALLOCATED) != 0;
}

constexpr L_INT MAX_FILENAME = 512;

// The largest page the layer makes, in pixels: A0 at 800 dpi fits. Every codec refuses a
// larger page with ERROR_IMAGE_TOO_LARGE before it allocates anything for it. The fuzz build
// lowers it so that fuzzing's memory limit holds; the codecs' limits on their libraries'
// buffers follow it.
#ifndef TESSARY_MAX_PAGE_PIXELS
#define TESSARY_MAX_PAGE_PIXELS 1000000000
#endif
constexpr std::int64_t kMaxPagePixels = TESSARY_MAX_PAGE_PIXELS;

struct FILEINFO {
    L_UINT uStructSize;
    L_INT Format;                // FILE_* below
    char16_t Name[MAX_FILENAME]; // UTF-16, zero-terminated when shorter
    L_INT Width;
    L_INT Height;
    L_INT BitsPerPixel;
    std::int64_t SizeMem; // bytes the page needs in memory at its own depth
    L_INT PageNumber;     // 1-based
    L_INT TotalPages;
    L_INT XResolution;
    L_INT YResolution;
    L_UINT Flags;
};

// LOADFILEOPTION.Flags: the caller reduces the page to 8 bits right after the load (the
// raster image's eight-bit rule), so a page whose every pixel is grey may come as an 8-bit
// grey bitmap whatever depth was asked, with the pixels that reduction would give.
constexpr L_UINT LOADFILE_EIGHT_BIT_NEXT = 0x10;

struct LOADFILEOPTION {
    L_UINT uStructSize;
    L_UINT Flags;
    L_INT PageNumber;  // 1-based; 0 is read as 1
    L_INT XResolution; // render resolution for vector/document pages (0: default 200)
    L_INT YResolution;
};

struct SAVEFILEOPTION {
    L_UINT uStructSize;
    L_UINT Flags; // SAVE_PDF_* bits
    L_INT PageNumber;
    L_INT Reserved;
};

// File format codes (FILEINFO.Format and L_SaveFile).
constexpr L_INT FILE_UNKNOWN = 0;
constexpr L_INT FILE_CMP = 5;
constexpr L_INT FILE_BMP = 6;
constexpr L_INT FILE_JPEG = 10;
constexpr L_INT FILE_TIF = 17;
constexpr L_INT FILE_TIF_CCITT_G3 = 18;
constexpr L_INT FILE_TIF_CCITT_G4 = 19;
constexpr L_INT FILE_CALS = 50;
constexpr L_INT FILE_GIF = 60;
constexpr L_INT FILE_PNG = 75;
constexpr L_INT FILE_WMF = 80;
constexpr L_INT FILE_EPS = 90;
constexpr L_INT FILE_PS = 91;
constexpr L_INT FILE_PDF = 146;

// Flags for L_FileInfo.
constexpr L_UINT FILEINFO_TOTALPAGES = 0x1;

// ---- files -----------------------------------------------------------------
L_INT L_FileInfo(const char16_t *fileName, FILEINFO *info, L_UINT structSize, L_UINT flags,
                 const LOADFILEOPTION *options);
L_INT L_GetDefaultLoadFileOption(LOADFILEOPTION *options, L_UINT structSize);
// Loads one page at bitsPerPixel (1, 4, 8, 24 or 0 = the page's own depth); order is ORDER_BGR.
L_INT L_LoadBitmap(const char16_t *fileName, BITMAPHANDLE *bitmap, L_UINT structSize, L_INT bitsPerPixel,
                   L_INT order, const LOADFILEOPTION *options, FILEINFO *info);
L_INT L_GetDefaultSaveFileOption(SAVEFILEOPTION *options, L_UINT structSize);
constexpr L_UINT SAVE_PDF_OPTION = 0x01000000;
// Saves at bitsPerPixel (24 for the result files). quality is the format's own factor.
L_INT L_SaveFile(const char16_t *fileName, BITMAPHANDLE *bitmap, L_INT format, L_INT bitsPerPixel,
                 L_INT quality, L_UINT flags, const SAVEFILEOPTION *options);

// ---- records and copies ----------------------------------------------------
// Allocates pixels (zeroed; palette zeroed) for a new bitmap; frees nothing first.
L_INT L_CreateBitmap(BITMAPHANDLE *bitmap, L_UINT structSize, L_INT width, L_INT height, L_INT bitsPerPixel);
L_INT L_CopyBitmap(BITMAPHANDLE *dst, const BITMAPHANDLE *src, L_UINT structSize);
L_INT L_CopyBitmap2(BITMAPHANDLE *dst, const BITMAPHANDLE *src, L_UINT structSize, L_UINT flags);
// Copies src's pixels, palette and properties into dst's own pixels, which stay dst's:
// ERROR_INV_PARAMETER unless both have the same size, depth and row length and dst is not
// accessed. Spares the allocation (and the first touch of fresh pages) of a new copy.
L_INT L_CopyBitmapInto(BITMAPHANDLE *dst, const BITMAPHANDLE *src);
// What a copy takes besides the pixels: the palette (when both have one), the resolution,
// the view perspective, the byte order and the number of colours.
void CopyBitmapProperties(BITMAPHANDLE &dst, const BITMAPHANDLE &src);
L_INT L_FreeBitmap(BITMAPHANDLE *bitmap);

// ---- colour ---------------------------------------------------------------
L_INT L_IsGrayScaleBitmap(const BITMAPHANDLE *bitmap); // non-zero: every used colour is grey
L_INT L_GrayScaleBitmap(BITMAPHANDLE *bitmap, L_INT bitsPerPixel);
constexpr L_UINT CRF_BYTEORDERBGR = 0x8;
constexpr L_UINT CRF_OPTIMIZEDPALETTE = 0x00010001;
constexpr L_UINT CRF_FIXEDPALETTE = 0x00010002;
// Colour resolution change: src and dst may be the same record. Reduction to 8 bits (or 7)
// builds a palette of its own, deterministically and without dithering.
L_INT L_ColorResBitmap(BITMAPHANDLE *src, BITMAPHANDLE *dst, L_UINT structSize, L_INT bitsPerPixel,
                       L_UINT flags, const RGBQUAD *palette, void *hPalette, L_UINT colors, void *callback,
                       void *userData);
L_INT L_GetBitmapColorCount(const BITMAPHANDLE *bitmap, L_UINT *count, L_UINT flags);
L_INT L_PutBitmapColors(BITMAPHANDLE *bitmap, L_INT first, L_INT count, const RGBQUAD *colors);
L_INT L_ChangeBitmapViewPerspective(BITMAPHANDLE *dst, const BITMAPHANDLE *src, L_UINT structSize,
                                    L_INT viewPerspective);

// ---- processing (report progress through the status callback) -------------
L_INT L_RotateBitmap(BITMAPHANDLE *bitmap, L_INT angle, L_UINT flags, COLORREF fill);
constexpr L_UINT SIZE_NORMAL = 0;
constexpr L_UINT SIZE_RESAMPLE = 2; // area averaging when reducing
L_INT L_SizeBitmap(BITMAPHANDLE *bitmap, L_INT width, L_INT height, L_UINT flags);
L_INT L_SharpenBitmap(BITMAPHANDLE *bitmap, L_INT sharpness, L_UINT flags);

// ---- pixels ------------------------------------------------------------------
L_INT L_AccessBitmap(BITMAPHANDLE *bitmap);
L_INT L_ReleaseBitmap(BITMAPHANDLE *bitmap);
COLORREF L_GetPixelColor(const BITMAPHANDLE *bitmap, L_INT row, L_INT column);
L_INT L_PutPixelColor(BITMAPHANDLE *bitmap, L_INT row, L_INT column, COLORREF color);
// Direct row access for the comparison threads: concurrent reads are safe.
inline std::uint8_t *L_BitmapRow(const BITMAPHANDLE *bitmap, L_INT row)
{
    return bitmap->pData + static_cast<std::ptrdiff_t>(row) * bitmap->BytesPerLine;
}

// ---- display -----------------------------------------------------------------
L_UINT L_SetDisplayMode(L_UINT mask, L_UINT mode); // returns the previous mode
using HPALETTE = std::uintptr_t;
HPALETTE L_CreatePaintPalette(QPainter *dc, const BITMAPHANDLE *bitmap); // 0 when none is needed
// Paints src (in bitmap pixels) stretched into dst (device pixels), clipped to clip when given.
L_INT L_PaintDC(QPainter *dc, const BITMAPHANDLE *bitmap, const RECT *src, const RECT *srcClip,
                const RECT *dst, const RECT *dstClip, L_UINT rop);
constexpr L_UINT SRCCOPY = 0x00CC0020;

// ---- clipboard ----------------------------------------------------------------
L_INT L_ClipboardReady();
L_INT L_CopyFromClipboard(void *hWnd, BITMAPHANDLE *bitmap, L_UINT structSize);
// Import of an image that came by another road (the PDF renderer): the image becomes an
// 8-bit bitmap when it is grey, else a 24-bit one.
L_INT L_ConvertFromImage(const QImage &image, BITMAPHANDLE *bitmap, L_UINT structSize);

// ---- progress --------------------------------------------------------------------
// The callback gets the percentage done and the user data; returning ERROR_USER_ABORT
// ends the operation with that code. It is per thread: a comparison worker never sees
// the main thread's callback.
using STATUSCALLBACK = L_INT (*)(L_INT percent, void *userData);
L_INT L_SetStatusCallBack(STATUSCALLBACK callback, void *userData, STATUSCALLBACK *oldCallback,
                          void **oldUserData);
// For the layer's own long loops: calls the installed callback, if any.
L_INT L_ReportStatus(L_INT percent);

// ---- time limits -----------------------------------------------------------------
// The time one document page may take to draw (PDF pages through the renderer), 30 s by
// default; past it the page is refused with ERROR_RENDER_TIMEOUT. 0 or less puts the default
// back. Returns the previous limit.
L_INT L_SetRenderTimeLimit(L_INT milliseconds);
L_INT L_RenderTimeLimit();

// ---- threads ---------------------------------------------------------------------
// Threads the layer's long operations (loading, saving, conversions) may use. 0 follows the
// machine: four workers when it has more than one processor, else one; 1 keeps every
// operation on the calling thread. Returns the previous setting.
L_INT L_SetWorkerThreads(L_INT count);
// The number of workers an operation started now would use (1 to 4).
L_INT L_WorkerThreads();

} // namespace tessary

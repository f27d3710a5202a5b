/*
 * Owns one imaging-layer bitmap handle and a backup handle, each freed on destruction if
 * allocated, with the image's file record and load options. Processing calls work on the main
 * handle in place and keep the layer's result in fLastError. The progress adapter turns the
 * owner's OnProgress event into the layer's continue or abort code. Display settings are kept here
 * and passed to L_SetDisplayMode, which takes no bitmap. Bitmap copies the pixels out into a
 * QImage.
 */
#include "components/viewer/lead_image.h"
#include "components/viewer/lead_image_progress.h"

#include <QPainter>
#include <cstring>

namespace tessary {

namespace {
constexpr L_UINT kHandleSize = sizeof(BITMAPHANDLE);

// Every handle starts empty with its own size field set, and the layer's calls are given the same
// size.
void ZeroHandle(BITMAPHANDLE &b)
{
    std::memset(&b, 0, sizeof(b));
    b.uStructSize = kHandleSize;
}

void FreeIfPresent(BITMAPHANDLE &b)
{
    if (BitmapAllocated(b))
        L_FreeBitmap(&b);
}
} // namespace

L_INT TKVQLEADImage::ProgressAdapter(L_INT percent, void *userData)
{
    auto *self = static_cast<TKVQLEADImage *>(userData);
    bool cancel = false;
    // The layer's loops are not built to be unwound: a failing handler cancels instead.
    try {
        if (self->OnProgress)
            self->OnProgress(percent, cancel, self);
    } catch (...) {
        cancel = true;
    }
    // Cancel, whether set by the handler or by a thrown exception, becomes the layer's abort code.
    return cancel ? ERROR_USER_ABORT : SUCCESS;
}

TKVQLEADImage::TKVQLEADImage()
{
    ZeroHandle(fhBitmap);
    ZeroHandle(fhBackupBitmap);
    ResetFileInfo();
    ResetLoadOptions();
    L_SetDisplayMode(0xFFFFFFFFu, static_cast<L_UINT>(fDisplayMode));
}

TKVQLEADImage::~TKVQLEADImage()
{
    FreeIfPresent(fhBitmap);
    FreeIfPresent(fhBackupBitmap);
}

void TKVQLEADImage::ResetFileInfo()
{
    std::memset(&fFileInfo, 0, sizeof(fFileInfo));
    fFileInfo.uStructSize = sizeof(FILEINFO);
}

void TKVQLEADImage::ResetLoadOptions()
{
    std::memset(&fLoadOptions, 0, sizeof(fLoadOptions));
    fLoadOptions.uStructSize = sizeof(LOADFILEOPTION);
}

bool TKVQLEADImage::EightBitRule()
{
    // A grayscale bitmap becomes 8-bit gray; any other is reduced to 8 bits with a fixed palette,
    // in place.
    if (L_IsGrayScaleBitmap(&fhBitmap) > 0)
        fLastError = L_GrayScaleBitmap(&fhBitmap, 8);
    else
        fLastError = L_ColorResBitmap(&fhBitmap, &fhBitmap, kHandleSize, 8, CRF_FIXEDPALETTE, nullptr,
                                      nullptr, 0, nullptr, nullptr);
    return fLastError == SUCCESS;
}

bool TKVQLEADImage::ChangeTo8Bit()
{
    // An 8-bit bitmap is already right and is left untouched.
    if (HasBitmap() && fhBitmap.BitsPerPixel == 8) {
        fLastError = SUCCESS;
        return true;
    }
    return EightBitRule();
}

bool TKVQLEADImage::ClipboardReady() const
{
    return L_ClipboardReady() != 0;
}

bool TKVQLEADImage::CopyFromClipboard(void *hWnd)
{
    // The old bitmap is freed first, so a failed copy leaves the image without one.
    FreeBitmap();
    ZeroHandle(fhBitmap);
    fLastError = L_CopyFromClipboard(hWnd, &fhBitmap, kHandleSize);
    return fLastError == SUCCESS;
}

bool TKVQLEADImage::CreateBackupBitmap()
{
    if (!HasBitmap())
        return false;
    // An existing backup is kept as it is, not refreshed from the current bitmap.
    if (HasBackupBitmap())
        return true;
    return L_CopyBitmap2(&fhBackupBitmap, &fhBitmap, kHandleSize, 1) == SUCCESS;
}

bool TKVQLEADImage::RestoreFromBackupBitmap()
{
    // Neither path touches the backup, so it can be restored again later; fLastError is not set.
    if (!HasBitmap() || !HasBackupBitmap())
        return false;
    // A bitmap of the backup's shape (the comparison shown on it) takes the backup's pixels
    // in place: its pages are already in use, where a new copy's would be fresh.
    if (L_CopyBitmapInto(&fhBitmap, &fhBackupBitmap) == SUCCESS)
        return true;
    // Copy first: when the copy fails the drawing that is shown stays.
    BITMAPHANDLE copy{};
    ZeroHandle(copy);
    if (L_CopyBitmap2(&copy, &fhBackupBitmap, kHandleSize, 1) != SUCCESS)
        return false;
    L_FreeBitmap(&fhBitmap);
    fhBitmap = copy;
    return true;
}

void TKVQLEADImage::ReleaseBackupBitmap()
{
    FreeIfPresent(fhBackupBitmap);
}

void TKVQLEADImage::ReplaceBitmapKeepingBackup(BITMAPHANDLE &NewBitmap)
{
    // The old handle moves to the backup as a plain struct copy, so from here on only the backup
    // owns it.
    if (HasBitmap() && !HasBackupBitmap())
        fhBackupBitmap = fhBitmap;
    else
        FreeIfPresent(fhBitmap);
    fhBitmap = NewBitmap;
    // Emptying the caller's handle keeps a later free on it from freeing the image's bitmap.
    ZeroHandle(NewBitmap);
}

void TKVQLEADImage::FreeBitmap()
{
    FreeIfPresent(fhBitmap);
}

void TKVQLEADImage::TakeOver(TKVQLEADImage &Source)
{
    if (&Source == this)
        return;
    FreeIfPresent(fhBitmap);
    fhBitmap = Source.fhBitmap;
    // Emptying Source's handle keeps its destructor from freeing what this image now owns.
    ZeroHandle(Source.fhBitmap);
    fFileInfo = Source.fFileInfo;
    fLoadOptions = Source.fLoadOptions;
    fLastError = Source.fLastError;
}

bool TKVQLEADImage::PaintDC(QPainter *dc, const RECT &rSrc, const RECT &rcDst, const RECT &rcDstClip)
{
    (void)rcDstClip; // the painter's own clip limits the painting
    if (!HasBitmap())
        return false;
    // The display mode is set on the layer, not on a bitmap, and every image sets it, so it is set
    // again before each paint.
    L_SetDisplayMode(0xFFFFFFFFu, static_cast<L_UINT>(fDisplayMode));
    // The paint palette is made once, on the first paint, and kept.
    if (!fPaletteMade) {
        fhPalette = L_CreatePaintPalette(dc, &fhBitmap);
        fPaletteMade = true;
    }
    fLastError = L_PaintDC(dc, &fhBitmap, &rSrc, &rSrc, &rcDst, &rcDst, SRCCOPY);
    return fLastError == SUCCESS;
}

bool TKVQLEADImage::RotateBitmap(int theAngle, TColor FillColor)
{
    ProgressBracket bracket(*this);
    // Only the low 24 bits of the fill colour are passed.
    fLastError = L_RotateBitmap(&fhBitmap, theAngle, 1, FillColor & 0xFFFFFFu);
    return fLastError == SUCCESS;
}

bool TKVQLEADImage::Size(int X, int Y, unsigned Resample)
{
    ProgressBracket bracket(*this);
    fLastError = L_SizeBitmap(&fhBitmap, X, Y, Resample);
    return fLastError == SUCCESS;
}

bool TKVQLEADImage::Sharpen(int iChange)
{
    ProgressBracket bracket(*this);
    fLastError = L_SharpenBitmap(&fhBitmap, iChange, 0);
    return fLastError == SUCCESS;
}

void TKVQLEADImage::UpdateDPI(int DPIX, int DPIY)
{
    fhBitmap.XResolution = DPIX;
    fhBitmap.YResolution = DPIY;
}

void TKVQLEADImage::UpdateFileInfo(const QString &Filename, int iPage, int iPageCount)
{
    SetFileName(Filename);
    fFileInfo.Width = BitmapWidth();
    fFileInfo.Height = BitmapHeight();
    fFileInfo.PageNumber = iPage;
    fFileInfo.TotalPages = iPageCount;
}

void TKVQLEADImage::SetBitmapXRes(int v)
{
    if (HasBitmap())
        fhBitmap.XResolution = v;
}

void TKVQLEADImage::SetBitmapYRes(int v)
{
    if (HasBitmap())
        fhBitmap.YResolution = v;
}

QImage TKVQLEADImage::Bitmap()
{
    fLastError = SUCCESS;
    if (!HasBitmap()) {
        fLastError = ERROR_NO_BITMAP;
        return QImage();
    }
    const BITMAPHANDLE &b = fhBitmap;
    QImage image;
    if (b.BitsPerPixel <= 8) {
        image = QImage(b.Width, b.Height, QImage::Format_Indexed8);
        if (image.isNull()) {
            fLastError = ERROR_NO_MEMORY;
            return QImage();
        }
        // The palette has 2 to the power of the bits per pixel entries, so 4 bits gives 16, and
        // each pixel is expanded into its own index byte.
        const int entries = 1 << b.BitsPerPixel;
        QList<QRgb> table(entries);
        for (int i = 0; i < entries; ++i)
            table[i] = qRgb(b.pPalette[i].rgbRed, b.pPalette[i].rgbGreen, b.pPalette[i].rgbBlue);
        image.setColorTable(table);
        for (int y = 0; y < b.Height; ++y) {
            const std::uint8_t *src = L_BitmapRow(&b, y);
            uchar *dst = image.scanLine(y);
            for (int x = 0; x < b.Width; ++x) {
                // 4-bit rows hold the left pixel in the high nibble, so x 0 shifts by 4 and x 1 by
                // 0; 1-bit rows start at the top bit, so x 0 takes bit 7.
                if (b.BitsPerPixel == 8)
                    dst[x] = src[x];
                else if (b.BitsPerPixel == 4)
                    dst[x] = (src[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F;
                else
                    dst[x] = (src[x >> 3] >> (7 - (x & 7))) & 1;
            }
        }
    } else {
        image = QImage(b.Width, b.Height, QImage::Format_RGB888);
        if (image.isNull()) {
            fLastError = ERROR_NO_MEMORY;
            return QImage();
        }
        // Wider pixels are read in blue, green, red order and written swapped into RGB888.
        const int step = b.BitsPerPixel / 8;
        for (int y = 0; y < b.Height; ++y) {
            const std::uint8_t *src = L_BitmapRow(&b, y);
            uchar *dst = image.scanLine(y);
            for (int x = 0; x < b.Width; ++x, src += step, dst += 3) {
                dst[0] = src[2];
                dst[1] = src[1];
                dst[2] = src[0];
            }
        }
    }
    // Dots per inch become dots per metre: 300 / 0.0254 is 11811.02, stored as 11811.
    image.setDotsPerMeterX(static_cast<int>(Round(b.XResolution / 0.0254)));
    image.setDotsPerMeterY(static_cast<int>(Round(b.YResolution / 0.0254)));
    return image;
}

int TKVQLEADImage::ColorCount() const
{
    if (!HasBitmap())
        return 0;
    L_UINT count = 0;
    if (L_GetBitmapColorCount(&fhBitmap, &count, 0) != SUCCESS)
        return 0;
    return static_cast<int>(count);
}

int TKVQLEADImage::IsGrayScaleBitmap() const
{
    return L_IsGrayScaleBitmap(&fhBitmap);
}

void TKVQLEADImage::SetViewPerspective(int v)
{
    if (HasBitmap() && v != fhBitmap.ViewPerspective)
        L_ChangeBitmapViewPerspective(&fhBitmap, &fhBitmap, kHandleSize, v);
}

void TKVQLEADImage::SetDisplayMode(int Value)
{
    // With UseGDIPlus, kDisplayModeGDIPlus is added to the given mode; SetUseGDIPlus itself
    // changes nothing until this runs again.
    fDisplayMode = fUseGDIPlus ? (Value | kDisplayModeGDIPlus) : Value;
    L_SetDisplayMode(0xFFFFFFFFu, static_cast<L_UINT>(fDisplayMode));
}

void TKVQLEADImage::SetUseGDIPlus(bool v)
{
    fUseGDIPlus = v;
}

void TKVQLEADImage::SetPaintDither(int v)
{
    fPaintDither = v;
    // Only the bit of value 8 is copied from v into the display mode; the layer sees it at the
    // next paint or SetDisplayMode.
    fDisplayMode = (fDisplayMode & ~8) | (v & 8);
}

QString TKVQLEADImage::FileName() const
{
    qsizetype n = 0;
    // The name ends at the first zero or at MAX_FILENAME units.
    while (n < MAX_FILENAME && fFileInfo.Name[n] != 0)
        ++n;
    return QString::fromUtf16(fFileInfo.Name, n);
}

void TKVQLEADImage::SetFileName(const QString &v)
{
    std::memset(fFileInfo.Name, 0, sizeof(fFileInfo.Name));
    qsizetype n = std::min<qsizetype>(v.size(), MAX_FILENAME);
    // When the cut would fall right after a high surrogate, that surrogate is dropped too, so no
    // half pair is stored.
    if (n < v.size() && n > 0 && v.at(n - 1).isHighSurrogate())
        --n;
    for (qsizetype i = 0; i < n; ++i)
        fFileInfo.Name[i] = v.at(i).unicode();
}

QString TKVQLEADImage::ErrorMsg() const
{
    return QString::fromUtf8(L_ErrorText(fLastError));
}

} // namespace tessary

// The raster image: one bitmap of the imaging layer, its backup, the file information of
// the last file read and the load options. It loads one page and always reduces it to 8
// bits per pixel, paints any part of itself through a QPainter, and rotates, resizes and
// sharpens with a progress event that can cancel. It never raises and shows nothing: each
// call that decides an outcome keeps the layer's code as LastError / ErrorMsg.
#pragma once

#include "components/viewer/kvq_base_const.h"
#include "platform/imaging/imaging.h"

#include <QImage>
#include <QString>
#include <functional>

class QPainter;

namespace tessary {

// Percent done, Cancel (false on entry; set it to stop), Sender (the image).
using TKVQLEADProgressEvent = std::function<void(int Percent, bool &Cancel, void *Sender)>;

class TKVQLEADImage
{
public:
    static constexpr int kDisplayModeDefault = 1096;
    static constexpr int kDisplayModeGDIPlus = 4096;

    TKVQLEADImage();
    ~TKVQLEADImage();
    TKVQLEADImage(const TKVQLEADImage &) = delete;
    TKVQLEADImage &operator=(const TKVQLEADImage &) = delete;

    // ---- loading --------------------------------------------------------------------
    bool LoadFile(const QString &sFileName, int iPage);
    bool Load(const QString &sFileName, int iBitsPerPixel, int iPage, int iPages);
    bool GetFileInfo(const QString &sName, int iPage);
    bool ChangeTo8Bit();
    bool ClipboardReady() const;
    bool CopyFromClipboard(void *hWnd = nullptr);

    // ---- backup ---------------------------------------------------------------------
    bool CreateBackupBitmap();
    bool RestoreFromBackupBitmap();
    void ReleaseBackupBitmap();
    void FreeBitmap();
    // Takes NewBitmap (the image owns it from here on; NewBitmap is left empty). The drawing
    // it replaces becomes the backup when there is none, without a copy; else it is freed.
    void ReplaceBitmapKeepingBackup(BITMAPHANDLE &NewBitmap);
    // Takes over Source's page: its bitmap, file information, load options and last result;
    // Source is left without a page. The backup bitmap and the display settings stay this
    // image's own. A page read on another thread becomes this image's this way.
    void TakeOver(TKVQLEADImage &Source);

    // ---- painting and processing ------------------------------------------------------
    // rSrc in bitmap pixels (right and bottom exclusive), rcDst in device pixels.
    bool PaintDC(QPainter *dc, const RECT &rSrc, const RECT &rcDst, const RECT &rcDstClip);
    bool RotateBitmap(int theAngle, TColor FillColor); // hundredths of a degree, clockwise
    bool Size(int X, int Y, unsigned Resample);
    bool Sharpen(int iChange);
    void UpdateDPI(int DPIX, int DPIY);
    void UpdateFileInfo(const QString &Filename, int iPage, int iPageCount);

    // ---- the bitmap -------------------------------------------------------------------
    bool HasBitmap() const { return BitmapAllocated(fhBitmap); }
    bool HasBackupBitmap() const { return BitmapAllocated(fhBackupBitmap); }
    BITMAPHANDLE &BitmapHdl() { return fhBitmap; }
    const BITMAPHANDLE &BitmapHdl() const { return fhBitmap; }
    int BitmapBits() const { return HasBitmap() ? fhBitmap.BitsPerPixel : 0; }
    int BitmapWidth() const { return HasBitmap() ? fhBitmap.Width : 0; }
    int BitmapHeight() const { return HasBitmap() ? fhBitmap.Height : 0; }
    int BitmapXRes() const { return HasBitmap() ? fhBitmap.XResolution : 0; }
    int BitmapYRes() const { return HasBitmap() ? fhBitmap.YResolution : 0; }
    void SetBitmapXRes(int v);
    void SetBitmapYRes(int v);
    // The whole image (Indexed8 with its palette for 8 bits and less); empty and last
    // error -2 without a bitmap.
    QImage Bitmap();
    int ColorCount() const;
    int IsGrayScaleBitmap() const;
    int ViewPerspective() const { return HasBitmap() ? fhBitmap.ViewPerspective : 0; }
    void SetViewPerspective(int v);

    // ---- display ----------------------------------------------------------------------
    int DisplayMode() const { return fDisplayMode; }
    void SetDisplayMode(int Value);
    int PaintDither() const { return fPaintDither; }
    void SetPaintDither(int v);

    // ---- file information -----------------------------------------------------------
    const FILEINFO &FileInfo() const { return fFileInfo; }
    const LOADFILEOPTION &LoadOptions() const { return fLoadOptions; }
    int InfoBits() const { return fFileInfo.BitsPerPixel; }
    int InfoFormat() const { return fFileInfo.Format; }
    int InfoWidth() const { return fFileInfo.Width; }
    int InfoHeight() const { return fFileInfo.Height; }
    std::int64_t InfoSizeMem() const { return fFileInfo.SizeMem; }
    int InfoTotalPages() const { return fFileInfo.TotalPages; }
    int InfoXRes() const { return fFileInfo.XResolution; }
    int InfoYRes() const { return fFileInfo.YResolution; }
    int Page() const { return fFileInfo.PageNumber; }
    void SetPage(int v) { fFileInfo.PageNumber = v; }
    QString FileName() const;
    // Kept as UTF-16; a name longer than the record holds is cut, never inside a
    // surrogate pair.
    void SetFileName(const QString &v);

    // ---- outcome ----------------------------------------------------------------------
    int LastError() const { return -fLastError; } // -1 after success
    QString ErrorMsg() const;

    // ---- stored properties ------------------------------------------------------------
    bool EnableProgressEvent = false;
    bool UseGDIPlus() const { return fUseGDIPlus; }
    void SetUseGDIPlus(bool v);
    bool Dithering = true;
    bool AntiAliasing = true;
    bool AutoRepaint = false;
    bool AutoSetRects = false;
    bool PaintScaling = false;
    int PaintPalette = 0;
    int PaintSizeMode = 0;
    int RasterizeViewMode = 0;
    bool Floater = false;

    TKVQLEADProgressEvent OnProgress;

private:
    friend struct TKVQLEADImageTestAccess; // lets tests break the backup on purpose
    class ProgressBracket;
    static L_INT ProgressAdapter(L_INT percent, void *userData);
    bool EightBitRule();
    void ResetFileInfo();
    void ResetLoadOptions();

    int fPaintDither = 0;
    L_INT fLastError = SUCCESS;
    bool fUseGDIPlus = true;
    FILEINFO fFileInfo{};
    LOADFILEOPTION fLoadOptions{};
    HPALETTE fhPalette = 0;
    bool fPaletteMade = false;
    BITMAPHANDLE fhBitmap{};
    BITMAPHANDLE fhBackupBitmap{};
    int fDisplayMode = kDisplayModeDefault | kDisplayModeGDIPlus;
};

} // namespace tessary

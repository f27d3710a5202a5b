#include "app/compare_setup.h"

namespace tessary {

TCompareSide CompareSideOf(TKVQLEADImage &Image, bool ShowsChanges)
{
    TCompareSide side;
    side.Bitmap = &Image.BitmapHdl();
    // Neither side is copied ahead: the shown side is only read until the result replaces its
    // bitmap, and keeps the drawing it had as its backup then. A comparison that ends early
    // leaves both drawings untouched and needs no backup.
    side.CreateBackupBitmap = [&Image] { return Image.HasBitmap(); };
    if (ShowsChanges) {
        side.RestoreFromBackupBitmap = [&Image] { return Image.RestoreFromBackupBitmap(); };
        side.ReplaceBitmap = [&Image](BITMAPHANDLE &Result) { Image.ReplaceBitmapKeepingBackup(Result); };
    } else {
        side.RestoreFromBackupBitmap = [] { return true; };
    }
    return side;
}

void SetAlignmentPoints(TCompareSettings &Settings, const TDrawingInfoCompare &Original,
                        const TDrawingInfoCompare &Revised)
{
    Settings.OriginalAlign1 = Original.fAlignPoint1;
    Settings.OriginalAlign2 = Original.fAlignPoint2;
    Settings.RevisedAlign1 = Revised.fAlignPoint1;
    Settings.RevisedAlign2 = Revised.fAlignPoint2;
}

} // namespace tessary

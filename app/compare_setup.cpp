#include "app/compare_setup.h"

namespace tessary {

TCompareSide CompareSideOf(TKVQLEADImage &Image, bool ShowsChanges)
{
    TCompareSide side;
    side.Bitmap = &Image.BitmapHdl();
    if (ShowsChanges) {
        // The side is only read until the result replaces its bitmap, so its backup is
        // taken then, by keeping the drawing instead of copying it beforehand. A comparison
        // that ends early leaves the drawing untouched and needs none.
        side.CreateBackupBitmap = [&Image] { return Image.HasBitmap(); };
        side.RestoreFromBackupBitmap = [&Image] { return Image.RestoreFromBackupBitmap(); };
        side.ReplaceBitmap = [&Image](BITMAPHANDLE &Result) { Image.ReplaceBitmapKeepingBackup(Result); };
    } else {
        side.CreateBackupBitmap = [&Image] { return Image.HasBitmap(); };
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

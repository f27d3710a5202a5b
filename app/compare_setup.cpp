#include "app/compare_setup.h"

namespace tessary {

TCompareSide CompareSideOf(TKVQLEADImage &Image, bool ShowsChanges)
{
    TCompareSide side;
    side.Bitmap = &Image.BitmapHdl();
    if (ShowsChanges) {
        side.CreateBackupBitmap = [&Image] { return Image.CreateBackupBitmap(); };
        side.RestoreFromBackupBitmap = [&Image] { return Image.RestoreFromBackupBitmap(); };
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

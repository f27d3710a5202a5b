// The comparison's view of the workbench's objects: a side from a raster image, the alignment
// points from the two drawing records.
#pragma once

#include "app/compare_engine.h"
#include "app/drawing_record.h"
#include "components/viewer/lead_image.h"

namespace tessary {

// The side refers to Image, which must outlive the comparison. Only the side that shows the
// changes is backed up and restored: the other is only read, and each is a sheet-sized copy.
TCompareSide CompareSideOf(TKVQLEADImage &Image, bool ShowsChanges = true);

// Point 1 of the original corresponds to point 1 of the revised drawing.
void SetAlignmentPoints(TCompareSettings &Settings, const TDrawingInfoCompare &Original,
                        const TDrawingInfoCompare &Revised);

} // namespace tessary

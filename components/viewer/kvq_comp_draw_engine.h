// The comparison workbench's overlay engine: its own alignment-point mark, the include
// and exclude region rectangles, and a switch that doubles the point-mark size.
#pragma once

#include "components/viewer/kvq_pan_zoom.h"

namespace tessary {

class TKVQDirtDrawEngineComp : public TKVQDirtDrawEngine
{
public:
    TColor IncludeColor = RGBColor(0, 128, 0);
    TColor ExcludeColor = RGBColor(255, 0, 0);
    bool BigAlign = false;

    int MarkSize() const override;
    void AlignPointAt(const TKVQRealPoint &thePoint, bool First) override;
    // A hatched rectangle between two drawing corners in the include or exclude colour;
    // that colour stays the engine's line colour afterwards.
    void DrawRectangle(const TKVQRealPoint &pt1, const TKVQRealPoint &pt2, bool Include);
};

} // namespace tessary

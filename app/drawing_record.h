// What the workbench knows about each side's drawing: where it came from, how it was
// loaded, aligned and rotated, and what the mouse is picking on it.
#pragma once

#include "components/viewer/kvq_base_const.h"

#include <QString>
#include <array>

namespace tessary {

// The workbench's own picking modes; the base unit's TTakeoffMode lives in its own scope.
enum TTakeoffModeComp { tm_None, tm_Align, tm_Region };

using TKVQScalePointArray = std::array<TKVQRealPoint, 3>;

// Copied by value: a worker thread's copy never changes under it.
struct TDrawingInfoCompare {
    QString fFileName; // without folder; empty = no drawing
    QString fPath;     // folder, ending in a separator
    int fPage = 0;
    TKVQRealPoint fAlignPoint1{};
    TKVQRealPoint fAlignPoint2{};
    bool fMultiPage = false;
    int fSizeX = 0;
    int fSizeY = 0;
    bool fAligned = false;
    int fRotation = 0; // hundredths of a degree
    bool fUseAcrobat = false;
    double fAcrobatMultiplier = -1.0; // -1: automatic at the next load
    bool fRevised = false;
    int fTakeoffState = 0;
    TTakeoffModeComp fTakeoffMode = tm_None;
    TKVQScalePointArray fPointArray{};
    bool fResizeDrawing = false;

    // Resets the drawing, keeping a picking step that is under way.
    void Initialize(bool revised, bool resizeDrawing)
    {
        fRevised = revised;
        fResizeDrawing = resizeDrawing;
        fFileName.clear();
        fPath.clear();
        fPage = 0;
        fAlignPoint1 = TKVQRealPoint{};
        fAlignPoint2 = TKVQRealPoint{};
        fMultiPage = false;
        fSizeX = 0;
        fSizeY = 0;
        fUseAcrobat = false;
        fAcrobatMultiplier = -1.0;
        fAligned = false;
        fRotation = 0;
    }
};

} // namespace tessary

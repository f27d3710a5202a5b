// How much a large raster is shrunk: the automatic rule keeps both sides within 8500 pixels,
// prefers the mildest step of a short table and never leaves more than 200 dots per inch.
#pragma once

#include <QString>

namespace tessary {

inline constexpr int kResizeSizeLimit = 8500;
inline constexpr int kResizeQuickLimit = 8499;
inline constexpr double kResizeMaxDpi = 200.0;

// The automatic multiplier for a bitmap of width x height at a horizontal resolution. A
// resolution of 0 (unknown) skips the dots-per-inch cap.
double AutomaticResizeMultiplier(int width, int height, int xRes);

struct TResizePlan {
    bool Skip = false;        // nothing to do: the multiplier is 1, or automatic and small enough
    double Multiplier = 1.0;  // the multiplier that will be used
    int NewWidth = 0;
    int NewHeight = 0;
    bool SameSize = false;    // the new size is the present one: no resize
};
// multiplier: 1 keeps, -1 is automatic, any other value is used as given.
TResizePlan PlanResize(int width, int height, int xRes, double multiplier);

QString ResizeStatusText(int width, int height, int newWidth, int newHeight);

} // namespace tessary

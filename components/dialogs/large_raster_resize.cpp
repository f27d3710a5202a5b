/*
 * Chooses and applies the shrink factor for a large raster. AutomaticResizeMultiplier tries a
 * table of steps, falls back to halving, then caps the factor by dots per inch. PlanResize turns a
 * requested multiplier into a new size or a skip, and ResizeStatusText words that change.
 */
#include "components/dialogs/large_raster_resize.h"

#include "components/viewer/kvq_base_const.h"

namespace tessary {

double AutomaticResizeMultiplier(int width, int height, int xRes)
{
    // The mildest step whose rounded sides both fit wins: 12000 x 9000 fails at 0.9 and 0.8 (9600
    // > 8500) and takes 0.7, giving 8400 x 6300.
    static constexpr double kSteps[] = {0.9, 0.8, 0.7, 0.6, 0.5, 0.4, 0.3};
    double mult = 0.0;
    for (double m : kSteps) {
        if (Round(height * m) <= kResizeSizeLimit && Round(width * m) <= kResizeSizeLimit) {
            mult = m;
            break;
        }
    }
    // No step fits, so halve until both sides fit: a width of 40000 goes to 20000, 10000 and 5000,
    // giving 0.125.
    if (mult == 0.0) {
        mult = 1.0;
        int w = width, h = height;
        while (h > kResizeSizeLimit || w > kResizeSizeLimit) {
            mult /= 2;
            w /= 2;
            h /= 2;
        }
    }
    // At 400 dpi the cap is 200 / 400 = 0.5, which replaces any larger factor; xRes 0 skips the
    // division.
    if (xRes > 0 && kResizeMaxDpi / xRes < mult)
        mult = kResizeMaxDpi / xRes;
    return mult;
}

TResizePlan PlanResize(int width, int height, int xRes, double multiplier)
{
    TResizePlan plan;
    if (multiplier == 1.0 ||
        (multiplier == -1.0 && height <= kResizeQuickLimit && width <= kResizeQuickLimit)) {
        plan.Skip = true;
        plan.NewWidth = width;
        plan.NewHeight = height;
        plan.SameSize = true;
        return plan;
    }
    plan.Multiplier = multiplier == -1.0 ? AutomaticResizeMultiplier(width, height, xRes) : multiplier;
    // When RoundChecked gives no value, that side keeps its present size.
    plan.NewWidth = static_cast<int>(RoundChecked(width * plan.Multiplier).value_or(width));
    plan.NewHeight = static_cast<int>(RoundChecked(height * plan.Multiplier).value_or(height));
    plan.SameSize = plan.NewWidth == width && plan.NewHeight == height;
    return plan;
}

QString ResizeStatusText(int width, int height, int newWidth, int newHeight)
{
    return QStringLiteral("Resizing image from %1 X %2\n to %3 X %4.")
        .arg(width)
        .arg(height)
        .arg(newWidth)
        .arg(newHeight);
}

} // namespace tessary

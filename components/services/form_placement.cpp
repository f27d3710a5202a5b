/*
 * Converts between stored window-state numbers and show commands, and keeps restored window
 * rectangles on the screen. All sums are done in 64 bits and brought back to int through one
 * clamp. ReadStoredBounds reads the four keys, replaces sizes of zero or less and passes the
 * result through ClampToDesktop. FitToScreen and CornerOffScreen then decide whether the window
 * shows where it was stored.
 */
#include "components/services/form_placement.h"

#include "components/services/kvq_saver.h"

#include <algorithm>
#include <limits>

namespace tessary {

std::optional<int> StoredStateForShowCmd(std::uint32_t showCmd)
{
    switch (showCmd) {
    case SW_SHOWNORMAL:
        return 0;
    case SW_SHOWMINIMIZED:
        return 1;
    case SW_SHOWMAXIMIZED:
        return 2;
    default:
        return std::nullopt;
    }
}

std::optional<std::uint32_t> ShowCmdForStoredState(int state)
{
    switch (state) {
    case 0:
        return SW_SHOWNORMAL;
    case 1:
        return SW_SHOWMINIMIZED;
    case 2:
        return SW_SHOWMAXIMIZED;
    default:
        return std::nullopt;
    }
}

namespace {

// Window arithmetic is done in 64 bits: two stored values of 32 bits cannot overflow it.
using Wide = std::int64_t;

// Any 64-bit result below or above the int range becomes the int minimum or maximum, so a sum of
// far-off values saturates instead of wrapping.
int Narrow(Wide v)
{
    return static_cast<int>(
        std::clamp<Wide>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace

void FitToScreen(TPlacementRect &normal, QSize screen)
{
    // Nothing moves while every edge lies within the screen; right and bottom may equal the screen
    // size because they lie one past the last pixel.
    if (normal.top >= 0 && normal.left >= 0 && normal.right <= screen.width() &&
        normal.bottom <= screen.height())
        return;
    const Wide h = std::min<Wide>(Wide{normal.bottom} - normal.top, screen.height());
    const Wide w = std::min<Wide>(Wide{normal.right} - normal.left, screen.width());
    // Example: a 1920x1080 screen and the rectangle {-100, 50, 700, 650} give w 800 and h 600, so
    // the result is {560, 240, 1360, 840}.
    const Wide left = (screen.width() - w) / 2;
    const Wide top = (screen.height() - h) / 2;
    normal = TPlacementRect{Narrow(left), Narrow(top), Narrow(left + w), Narrow(top + h)};
}

void FitToScreen(TFormBounds &form, QSize screen)
{
    // Unlike the rectangle form, this tests the corner and the size separately, so a window whose
    // corner and size fit but whose right edge passes the screen stays where it is.
    if (form.Top >= 0 && form.Left >= 0 && form.Top <= screen.height() && form.Left <= screen.width() &&
        form.Width <= screen.width() && form.Height <= screen.height())
        return;
    form.Height = std::min(form.Height, screen.height());
    form.Width = std::min(form.Width, screen.width());
    form.Left = Narrow((Wide{screen.width()} - form.Width) / 2);
    form.Top = Narrow((Wide{screen.height()} - form.Height) / 2);
}

TFormBounds ClampToDesktop(const TFormBounds &stored, const QRect &desktop, QSize screen)
{
    const QRect area = desktop.united(QRect(QPoint(0, 0), screen));
    // At least 1, so an empty area still gives ranges that hold a value.
    const Wide w = std::max(area.width(), 1);
    const Wide h = std::max(area.height(), 1);
    auto clamp = [](int v, Wide low, Wide high) { return Narrow(std::clamp<Wide>(v, low, high)); };
    // For an area of 0,0,1920,1080, Left is kept within -1920..3840 and Width within -3840..3840.
    return TFormBounds{clamp(stored.Left, area.left() - w, area.left() + 2 * w),
                       clamp(stored.Top, area.top() - h, area.top() + 2 * h),
                       clamp(stored.Width, -2 * w, 2 * w), clamp(stored.Height, -2 * h, 2 * h)};
}

TFormBounds ReadStoredBounds(TKVQSaver &saver, const TFormBounds &defaults, const TFormBounds &current,
                             const QRect &desktop, QSize screen)
{
    TFormBounds b;
    b.Top = saver.restoreInteger(QStringLiteral("Top"), defaults.Top);
    b.Left = saver.restoreInteger(QStringLiteral("Left"), defaults.Left);
    b.Width = saver.restoreInteger(QStringLiteral("Width"), defaults.Width);
    b.Height = saver.restoreInteger(QStringLiteral("Height"), defaults.Height);
    // Example: a stored Width of 0 with a default of 0 and a current width of 640 gives 640.
    if (b.Width <= 0)
        b.Width = defaults.Width > 0 ? defaults.Width : current.Width;
    if (b.Height <= 0)
        b.Height = defaults.Height > 0 ? defaults.Height : current.Height;
    return ClampToDesktop(b, desktop, screen);
}

TPlacementRect RectOfBounds(const TFormBounds &b)
{
    return TPlacementRect{b.Left, b.Top, Narrow(Wide{b.Left} + b.Width), Narrow(Wide{b.Top} + b.Height)};
}

TFormBounds BoundsOfRect(const TPlacementRect &r)
{
    return TFormBounds{r.left, r.top, Narrow(Wide{r.right} - r.left), Narrow(Wide{r.bottom} - r.top)};
}

bool CornerOffScreen(int left, int top, QSize screen)
{
    // A corner exactly on the right or bottom edge counts as on the screen, since the tests are
    // strict.
    return top < 0 || left < 0 || top > screen.height() || left > screen.width();
}

TPlacementPoint CenteredDefault(int width, int height, QSize screen, std::optional<QRect> mainForm,
                                bool mdiChild)
{
    Wide x = 0;
    Wide y = 0;
    if (mdiChild && mainForm) {
        y = (Wide{mainForm->height()} - height) / 2;
        x = (Wide{mainForm->width()} - width) / 2;
    } else if (mainForm) {
        y = mainForm->top() + (Wide{mainForm->height()} - height) / 2;
        x = mainForm->left() + (Wide{mainForm->width()} - width) / 2;
    } else {
        y = (Wide{screen.height()} - height) / 2;
        x = (Wide{screen.width()} - width) / 2;
    }
    // The cap comes before the floor, so a window wider than the screen goes to 0. Example: screen
    // width 1920, width 800 and a main form at left 1500, width 1000 give x 1600, capped to 1120.
    x = std::max<Wide>(std::min<Wide>(x, Wide{screen.width()} - width), 0);
    y = std::max<Wide>(std::min<Wide>(y, Wide{screen.height()} - height), 0);
    return TPlacementPoint{Narrow(x), Narrow(y)};
}

} // namespace tessary

#include "components/services/form_placement.h"

#include <algorithm>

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

void FitToScreen(TPlacementRect &normal, QSize screen)
{
    if (normal.top >= 0 && normal.left >= 0 && normal.right <= screen.width() &&
        normal.bottom <= screen.height())
        return;
    const int h = std::min(normal.bottom - normal.top, screen.height());
    const int w = std::min(normal.right - normal.left, screen.width());
    normal.left = (screen.width() - w) / 2;
    normal.right = normal.left + w;
    normal.top = (screen.height() - h) / 2;
    normal.bottom = normal.top + h;
}

void FitToScreen(TFormBounds &form, QSize screen)
{
    if (form.Top >= 0 && form.Left >= 0 && form.Top <= screen.height() && form.Left <= screen.width() &&
        form.Width <= screen.width() && form.Height <= screen.height())
        return;
    form.Height = std::min(form.Height, screen.height());
    form.Width = std::min(form.Width, screen.width());
    form.Left = (screen.width() - form.Width) / 2;
    form.Top = (screen.height() - form.Height) / 2;
}

bool CornerOffScreen(int left, int top, QSize screen)
{
    return top < 0 || left < 0 || top > screen.height() || left > screen.width();
}

TPlacementPoint CenteredDefault(int width, int height, QSize screen, std::optional<QRect> mainForm, bool mdiChild)
{
    TPlacementPoint p;
    if (mdiChild && mainForm) {
        p.y = (mainForm->height() - height) / 2;
        p.x = (mainForm->width() - width) / 2;
    } else if (mainForm) {
        p.y = mainForm->top() + (mainForm->height() - height) / 2;
        p.x = mainForm->left() + (mainForm->width() - width) / 2;
    } else {
        p.y = (screen.height() - height) / 2;
        p.x = (screen.width() - width) / 2;
    }
    if (p.x + width > screen.width())
        p.x = screen.width() - width;
    if (p.x < 0)
        p.x = 0;
    if (p.y + height > screen.height())
        p.y = screen.height() - height;
    if (p.y < 0)
        p.y = 0;
    return p;
}

} // namespace tessary

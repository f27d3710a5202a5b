// Window placement records and the rules that keep a restored window on the screen. Pure
// arithmetic, so the rules are checked without a display.
#pragma once

#include <QRect>
#include <QSize>

#include <cstdint>
#include <optional>

namespace tessary {

class TKVQSaver;

struct TPlacementPoint {
    int x = 0;
    int y = 0;
    friend bool operator==(const TPlacementPoint &, const TPlacementPoint &) = default;
};

// Left, top, right and bottom; right and bottom lie one past the last pixel.
struct TPlacementRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    friend bool operator==(const TPlacementRect &, const TPlacementRect &) = default;
};

inline constexpr std::uint32_t SW_SHOWNORMAL = 1;
inline constexpr std::uint32_t SW_SHOWMINIMIZED = 2;
inline constexpr std::uint32_t SW_SHOWMAXIMIZED = 3;
inline constexpr std::uint32_t kPlacementLength = 44;

struct WINDOWPLACEMENT {
    std::uint32_t length = 0;
    std::uint32_t flags = 0;
    std::uint32_t showCmd = 0;
    TPlacementPoint ptMinPosition;
    TPlacementPoint ptMaxPosition;
    TPlacementRect rcNormalPosition;
    friend bool operator==(const WINDOWPLACEMENT &, const WINDOWPLACEMENT &) = default;
};

enum TWindowState { wsNormal, wsMinimized, wsMaximized };

// Left, top, width and height of a form that is placed without a placement record.
struct TFormBounds {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    friend bool operator==(const TFormBounds &, const TFormBounds &) = default;
};

// The stored "WindowState" (0, 1, 2) for a show command; nothing for any other command.
std::optional<int> StoredStateForShowCmd(std::uint32_t showCmd);
// The show command for a stored state; nothing for a state other than 0, 1, 2.
std::optional<std::uint32_t> ShowCmdForStoredState(int state);

// Centres a window of the given rectangle in the screen when any part of it lies outside,
// shrinking it to the screen first. Any rectangle is taken, however far off.
void FitToScreen(TPlacementRect &normal, QSize screen);
void FitToScreen(TFormBounds &form, QSize screen);

// Bounds read from a settings store brought within reach of the desktop (the virtual
// desktop together with the screen placed on): a corner lies at most the desktop's own
// size beyond its edges, a size is at most twice the desktop's. A window that far off is
// off whichever way it is counted, so the rules above decide as on the stored values,
// and no sum of two values can overflow.
TFormBounds ClampToDesktop(const TFormBounds &stored, const QRect &desktop, QSize screen);
// The bounds a restore reads from the keys "Top", "Left", "Width" and "Height" of an open
// saver, a missing key giving the default's value. A stored width or height of zero or less
// would make the window vanish: it counts as missing, and so does such a default, in which
// case the current one stays. Whatever the store holds, the bounds stay within reach of the
// desktop (ClampToDesktop).
TFormBounds ReadStoredBounds(TKVQSaver &saver, const TFormBounds &defaults, const TFormBounds &current,
                             const QRect &desktop, QSize screen);

// The rectangle of bounds (right = left + width) and back, each value within the range of int.
TPlacementRect RectOfBounds(const TFormBounds &b);
TFormBounds BoundsOfRect(const TPlacementRect &r);

// True when a restored rectangle's corner lies off the screen (the key store's own test).
bool CornerOffScreen(int left, int top, QSize screen);

// The default position of a window that is centred: in the main form when one is given
// (mdiChild: relative to it, else in screen coordinates), else in the screen; then kept
// inside the screen.
TPlacementPoint CenteredDefault(int width, int height, QSize screen, std::optional<QRect> mainForm,
                                bool mdiChild);

} // namespace tessary

/*
 * Tests the pure placement functions that put saved forms back on a screen. FitToScreen works on
 * edge rectangles (TPlacementRect) and on left, top, width and height bounds (TFormBounds).
 * ClampToDesktop limits stored bounds, two functions convert between the shapes, CenteredDefault
 * gives first positions, and two more map show commands to stored window states and back. Each
 * function takes the screen size as an argument, so no window system is involved. The int-extreme
 * cases check that the arithmetic is done in 64 bits and that results come back within range.
 */
#include "components/services/form_placement.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

using namespace tessary;

namespace {

const QSize kScreen(1920, 1080);
using Wide = std::int64_t;

TEST(FormPlacement, FitToScreenWithPlacement)
{
    // A rectangle that leaves the screen is centred and keeps its size. In the odd-remainder case
    // the 501 x 301 rectangle gets left (1920 - 501) / 2 = 709, truncated from 709.5, and top
    // (1080 - 301) / 2 = 389. That gives right 1210 and bottom 690.
    const struct {
        const char *what;
        TPlacementRect in, out;
    } cases[] = {
        {"on screen stays", {100, 50, 900, 650}, {100, 50, 900, 650}},
        {"touching the edges stays", {0, 0, 1920, 1080}, {0, 0, 1920, 1080}},
        {"saved at left 2500 is centred", {2500, 100, 3300, 700}, {560, 240, 1360, 840}},
        {"larger than the screen fills it", {-50, -20, 2050, 1180}, {0, 0, 1920, 1080}},
        {"above the top is centred", {100, -1, 900, 599}, {560, 240, 1360, 840}},
        {"odd remainder truncates", {1500, 0, 2001, 301}, {709, 389, 1210, 690}},
    };
    for (const auto &c : cases) {
        TPlacementRect r = c.in;
        FitToScreen(r, kScreen);
        EXPECT_EQ(r, c.out) << c.what;
    }
}

// Edges from anywhere in the range of int: 64-bit arithmetic, the result on the screen.
TEST(FormPlacement, FitToScreenTakesAnyRectangle)
{
    constexpr int kMin = std::numeric_limits<int>::min();
    constexpr int kMax = std::numeric_limits<int>::max();
    const struct {
        const char *what;
        TPlacementRect in, out;
    } cases[] = {
        {"every edge at an end of int", {kMin, kMin, kMax, kMax}, {0, 0, 1920, 1080}},
        {"right and bottom at the top of int", {100, 100, kMax, kMax}, {0, 0, 1920, 1080}},
        {"left and top at the bottom of int", {kMin, kMin, kMin + 800, kMin + 600}, {560, 240, 1360, 840}},
    };
    for (const auto &c : cases) {
        TPlacementRect r = c.in;
        FitToScreen(r, kScreen);
        EXPECT_EQ(r, c.out) << c.what;
    }
    // Width kMin stays as it is, and the left edge is centred as (1920 - width) / 2 in 64 bits:
    // (1920 + 2147483648) / 2 = 1073742784, which fits an int. Height kMax is cut to 1080.
    TFormBounds b{kMin, kMax, kMin, kMax};
    FitToScreen(b, kScreen);
    EXPECT_EQ(b, (TFormBounds{static_cast<int>((1920 - Wide{kMin}) / 2), 0, kMin, 1080}));
}

TEST(FormPlacement, StoredBoundsAreClampedToTheDesktopsReach)
{
    constexpr int kMin = std::numeric_limits<int>::min();
    constexpr int kMax = std::numeric_limits<int>::max();
    // The desktop spans x -1920..1920 and y 0..1200.
    const QRect twoScreens(-1920, 0, 3840, 1200); // a second screen left of the first
    // The cases show the limits. Left stays within desktop left minus one desktop width to plus
    // two widths: -5760..5760 here. Top stays within -1200..2400, and width and height within plus
    // or minus twice the desktop size.
    const struct {
        const char *what;
        QRect desktop;
        TFormBounds in, out;
    } cases[] = {
        {"on the desktop stays", twoScreens, {-1800, 100, 800, 600}, {-1800, 100, 800, 600}},
        {"the ends of int",
         twoScreens,
         {kMax, kMin, kMax, kMin},
         {-1920 + 2 * 3840, -1200, 2 * 3840, -2 * 1200}},
        {"the other ends",
         twoScreens,
         {kMin, kMax, kMin, kMax},
         {-1920 - 3840, 2 * 1200, -2 * 3840, 2 * 1200}},
        // The screen placed on counts when the desktop is unknown or smaller.
        {"no desktop", QRect(), {kMax, kMax, kMax, kMax}, {2 * 1920, 2 * 1080, 2 * 1920, 2 * 1080}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ClampToDesktop(c.in, c.desktop, kScreen), c.out) << c.what;
    // Right is left plus width, and bottom is top plus height, each saturating at kMax instead of
    // wrapping.
    EXPECT_EQ(RectOfBounds({kMax, kMax, kMax, 10}), (TPlacementRect{kMax, kMax, kMax, kMax}));
    // Width would be kMax - kMin, which overflows an int, so it saturates at kMax.
    EXPECT_EQ(BoundsOfRect({kMin, 0, kMax, 10}), (TFormBounds{kMin, 0, kMax, 10}));
}

TEST(FormPlacement, FitToScreenWithoutPlacement)
{
    // For bounds, only the top-left corner and the size are checked. 1800 keeps its place even
    // though 1800 + 800 passes the right edge, while a negative left is centred: (1920 - 800) / 2
    // = 560.
    const struct {
        const char *what;
        TFormBounds in, out;
    } cases[] = {
        {"on screen stays", {100, 50, 800, 600}, {100, 50, 800, 600}},
        // Only the corner and the size are checked, as the form's own test has it.
        {"corner on screen, right edge beyond", {1800, 50, 800, 600}, {1800, 50, 800, 600}},
        {"corner beyond the right edge", {2500, 100, 800, 600}, {560, 240, 800, 600}},
        {"larger than the screen", {10, 10, 2000, 1200}, {0, 0, 1920, 1080}},
        {"negative left", {-5, 100, 800, 600}, {560, 240, 800, 600}},
    };
    for (const auto &c : cases) {
        TFormBounds b = c.in;
        FitToScreen(b, kScreen);
        EXPECT_EQ(b, c.out) << c.what;
    }
}

TEST(FormPlacement, CenteredDefaults)
{
    // Without a main form, 627 x 486 centres to 646, 297, with (1920 - 627) / 2 = 646.5 truncated.
    // In the main form at 100, 50, 1000 x 700, the point is 100 + 300, 50 + 200. An MDI child
    // drops the form's own offset. Near the right edge, 1800, 950 is clamped to 1920 - 400 = 1520
    // and 1080 - 300 = 780.
    const struct {
        const char *what;
        int width, height;
        std::optional<QRect> mainForm;
        bool mdiChild;
        TPlacementPoint expected;
    } cases[] = {
        {"in the screen", 627, 486, std::nullopt, false, {646, 297}},
        {"in the main form", 400, 300, QRect(100, 50, 1000, 700), false, {400, 250}},
        {"MDI child, relative to the main form", 400, 300, QRect(100, 50, 1000, 700), true, {300, 200}},
        {"main form near the right edge is clamped",
         400,
         300,
         QRect(1700, 900, 600, 400),
         false,
         {1520, 780}},
        {"larger than the screen goes to 0, 0", 2500, 1200, std::nullopt, false, {0, 0}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CenteredDefault(c.width, c.height, kScreen, c.mainForm, c.mdiChild), c.expected) << c.what;
}

TEST(FormPlacement, ShowCommandsAndStoredStates)
{
    // Show commands 1 to 3 map to stored states 0 to 2; every other command has no stored state.
    const struct {
        std::uint32_t cmd;
        std::optional<int> state;
    } toState[] = {{0, std::nullopt}, {1, 0}, {2, 1}, {3, 2}, {4, std::nullopt}, {7, std::nullopt}};
    for (const auto &c : toState)
        EXPECT_EQ(StoredStateForShowCmd(c.cmd), c.state) << c.cmd;
    const struct {
        int state;
        std::optional<std::uint32_t> cmd;
    } toCmd[] = {{-1, std::nullopt}, {0, 1u}, {1, 2u}, {2, 3u}, {3, std::nullopt}};
    for (const auto &c : toCmd)
        EXPECT_EQ(ShowCmdForStoredState(c.state), c.cmd) << c.state;
    // The corner counts as off screen only beyond 1920 or 1080, or below 0: exactly 1920, 1080 is
    // still on.
    EXPECT_TRUE(CornerOffScreen(1921, 0, kScreen));
    EXPECT_FALSE(CornerOffScreen(1920, 1080, kScreen));
    EXPECT_TRUE(CornerOffScreen(0, -1, kScreen));
}

} // namespace

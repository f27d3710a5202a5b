// The thirteen colour themes of the main window: their numbers (stored in the settings),
// menu captions and menu order, and the look of each on the Fusion style.
#pragma once

#include <QColor>
#include <QPalette>
#include <QString>

#include <span>
#include <vector>

namespace tessary {

struct TThemeDef {
    int Number;
    const char *Caption;
    // The base look, several themes share one family.
    QColor Window;        // form and status bar
    QColor Page;          // ribbon page background, also behind the drawings
    QColor Tab;           // ribbon tab bar
    QColor Button;        // buttons and their frames
    QColor ButtonEnd;     // the gradient end of the button colour
    QColor Highlight;     // selection in menus
    QColor Text;          // text on the form
    QColor RibbonCaption; // text of the ribbon's captions
    // Behind the group captions: dark where the caption text is light, so that it reads.
    QColor CaptionBand;
    bool Scenic;     // the ribbon's scenic look (Windows 7 and Office 2010)
    int DialogStyle; // the component style (TTMSStyle) the dialogs take
};

// One text of the window and what it is painted on, for every theme.
struct TThemeTextPair {
    const char *Role;
    QColor Text;
    QColor Back;
};

// The themes in the order of the theme menu.
std::span<const TThemeDef> ThemeMenu();
// The theme with that number, or nullptr for a number outside 0 to 12.
const TThemeDef *FindTheme(int number);

// The texts the theme paints: ribbon tabs, group and button captions, menus, status bar,
// caption lines and the tab bar.
std::vector<TThemeTextPair> ThemeTextPairs(const TThemeDef &theme);

QPalette ThemePalette(const TThemeDef &theme);
// The style sheet of the window for a theme: ribbon, menus, status bar, tab bar.
QString ThemeStyleSheet(const TThemeDef &theme);

} // namespace tessary

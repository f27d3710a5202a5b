/*
 * Keeps the thirteen colour themes in one fixed table and turns a chosen theme into what Qt paints
 * with. The table's order is the theme menu's order, while each entry's Number is the value the
 * settings store, so FindTheme looks a theme up by number and not by position. ThemePalette gives
 * the base palette, and ThemeStyleSheet paints the ribbon, menus, status bar and tab bar over it.
 * ThemeTextPairs lists the text and background pairs that the sheet and palette use, so it must
 * change together with them. Each result is built from the table entry on every call; nothing is
 * cached.
 */
#include "app/themes.h"

#include "components/dialogs/adv_form_styler.h"
#include "components/viewer/kvq_base_const.h"

namespace tessary {

namespace {

// Colours given as numbers with red in the low byte.
QColor Bgr(unsigned v)
{
    // Reads the number with red in the low byte, green in the middle and blue in the high byte:
    // Bgr(0xF0FBFF) gives red 0xFF, green 0xFB and blue 0xF0. A grey such as 0x808080 comes out
    // the same either way round.
    return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
}

// Entries give their fields in TThemeDef's order. Down the table the numbers run 5, 2, 7, 3, 4, 0,
// 1, 6, 12, 10, 11, 8, 9, with each of 0 to 12 once, so the first menu entry is theme 5. A new
// theme needs a number not yet used, or FindTheme returns the earlier entry.
const TThemeDef kThemes[] = {
    // number, caption, window, page, tab, button, button end, highlight, text, ribbon caption,
    // caption band, scenic, style of the dialogs
    {5, "Office XP", QColor(0xEC, 0xE9, 0xD8), QColor(0xF2, 0xF1, 0xE8), QColor(0xE0, 0xDF, 0xE3),
     QColor(0xC1, 0xD2, 0xEE), QColor(0x31, 0x6A, 0xC5), QColor(0xB6, 0xBD, 0xD2), Qt::black, Qt::black,
     QColor(0xE0, 0xDF, 0xE3), false, tsWindowsXP},
    {2, "Office 2003 Blue", QColor(0xC3, 0xDA, 0xF9), QColor(0xDD, 0xEC, 0xFE), QColor(0x9E, 0xBE, 0xF5),
     QColor(0xFF, 0xD3, 0x8C), QColor(0xFE, 0x91, 0x4E), QColor(0xFF, 0xEE, 0xC2), Qt::black, Bgr(0xF0FBFF),
     QColor(0x2A, 0x5A, 0xA8), false, tsOffice2003Blue},
    {7, "Office 2003 Classic", QColor(0xD4, 0xD0, 0xC8), QColor(0xF7, 0xF6, 0xF3), QColor(0xD4, 0xD0, 0xC8),
     QColor(0xB6, 0xBD, 0xD2), QColor(0x80, 0x80, 0x80), Bgr(0x808080), Qt::black, Qt::black,
     QColor(0xD4, 0xD0, 0xC8), false, tsOffice2003Classic},
    {3, "Office 2003 Olive", QColor(0xD9, 0xD9, 0xA7), QColor(0xF4, 0xF7, 0xDE), QColor(0xB0, 0xC2, 0x8C),
     QColor(0xFF, 0xD3, 0x8C), QColor(0xFE, 0x91, 0x4E), QColor(0xFF, 0xEE, 0xC2), Qt::black, Bgr(0xF0FBFF),
     QColor(0x5A, 0x70, 0x40), false, tsOffice2003Olive},
    {4, "Office 2003 Silver", QColor(0xE0, 0xDF, 0xE3), QColor(0xF3, 0xF3, 0xF7), QColor(0xC1, 0xC1, 0xD3),
     QColor(0xFF, 0xD3, 0x8C), QColor(0xFE, 0x91, 0x4E), QColor(0xFF, 0xEE, 0xC2), Qt::black, Qt::black,
     QColor(0xC1, 0xC1, 0xD3), false, tsOffice2003Silver},
    {0, "Office 2007 Luna", QColor(0xBF, 0xDB, 0xFF), QColor(0xDB, 0xE7, 0xF5), QColor(0xAD, 0xD1, 0xFF),
     QColor(0xFF, 0xE0, 0x9A), QColor(0xFF, 0xBA, 0x47), QColor(0xFF, 0xE8, 0xA6), QColor(0x15, 0x42, 0x8B),
     QColor(0x15, 0x42, 0x8B), QColor(0xAD, 0xD1, 0xFF), false, tsOffice2007Luna},
    {1, "Office 2007 Obsidian", QColor(0x53, 0x53, 0x53), QColor(0xD5, 0xD7, 0xDA), QColor(0x3A, 0x3A, 0x3A),
     QColor(0xFF, 0xE0, 0x9A), QColor(0xFF, 0xBA, 0x47), QColor(0xFF, 0xE8, 0xA6), Qt::black, Bgr(0xC0C0C0),
     QColor(0x3A, 0x3A, 0x3A), false, tsOffice2007Obsidian},
    {6, "Office 2007 Silver", QColor(0xD0, 0xD4, 0xDD), QColor(0xEE, 0xF0, 0xF3), QColor(0xBC, 0xC2, 0xCC),
     QColor(0xFF, 0xE0, 0x9A), QColor(0xFF, 0xBA, 0x47), QColor(0xFF, 0xE8, 0xA6), Qt::black,
     QColor(0x4C, 0x53, 0x5C), QColor(0xEE, 0xF0, 0xF3), false, tsOffice2007Silver},
    {12, "Office 2010 Black", QColor(0x44, 0x44, 0x44), QColor(0xCF, 0xCF, 0xCF), QColor(0x2C, 0x2C, 0x2C),
     QColor(0xFD, 0xE8, 0x9F), QColor(0xF8, 0xB6, 0x3C), QColor(0xFD, 0xE8, 0x9F), Qt::black, Bgr(0xC0C0C0),
     QColor(0x2C, 0x2C, 0x2C), true, tsOffice2010Black},
    {10, "Office 2010 Blue", QColor(0xCF, 0xDD, 0xEE), QColor(0xE4, 0xEC, 0xF7), QColor(0xB9, 0xD1, 0xEA),
     QColor(0xFD, 0xE8, 0x9F), QColor(0xF8, 0xB6, 0x3C), QColor(0xFD, 0xE8, 0x9F), Qt::black,
     QColor(0x1E, 0x39, 0x5B), QColor(0xB9, 0xD1, 0xEA), true, tsOffice2010Blue},
    {11, "Office 2010 Silver", QColor(0xE9, 0xED, 0xF1), QColor(0xF8, 0xF9, 0xFA), QColor(0xD7, 0xDC, 0xE2),
     QColor(0xFD, 0xE8, 0x9F), QColor(0xF8, 0xB6, 0x3C), QColor(0xFD, 0xE8, 0x9F), Qt::black,
     QColor(0x3B, 0x3B, 0x3B), QColor(0xD7, 0xDC, 0xE2), true, tsOffice2010Silver},
    {8, "Windows Vista", QColor(0xE9, 0xEC, 0xF0), QColor(0xF5, 0xF7, 0xFA), QColor(0xC2, 0xD3, 0xE6),
     QColor(0xE5, 0xF4, 0xFC), QColor(0x3C, 0x7F, 0xB1), QColor(0xCC, 0xE8, 0xFF), Qt::black, Qt::black,
     QColor(0xC2, 0xD3, 0xE6), false, tsWindowsVista},
    {9, "Windows 7", QColor(0xDF, 0xE9, 0xF5), QColor(0xF5, 0xF9, 0xFE), QColor(0xD7, 0xE4, 0xF2),
     QColor(0xE5, 0xF4, 0xFC), QColor(0x3C, 0x7F, 0xB1), QColor(0xCC, 0xE8, 0xFF), Qt::black, Bgr(0x404040),
     QColor(0xD7, 0xE4, 0xF2), true, tsWindows7},
};

// Gives the colour as a #rrggbb name for the style sheet and drops any alpha: QColor(0xEC, 0xE9,
// 0xD8) becomes #ece9d8.
QString Css(const QColor &c)
{
    return c.name();
}

} // namespace

// The span covers the whole static table, so it stays valid for the program's life and its order
// is the menu's.
std::span<const TThemeDef> ThemeMenu()
{
    return kThemes;
}

// Searches the thirteen entries in order and returns a pointer into the static table. An unknown
// number gives nullptr, which callers must check.
const TThemeDef *FindTheme(int number)
{
    for (const TThemeDef &t : kThemes)
        if (t.Number == number)
            return &t;
    return nullptr;
}

// Each pair is a text colour and the background the style sheet or palette puts it on, built from
// the same fields. The hot button's top half is black on Button and its bottom half black on
// Highlight because the hover gradient runs from Button to Highlight. The selection uses
// ButtonEnd, as the palette's Highlight does.
std::vector<TThemeTextPair> ThemeTextPairs(const TThemeDef &theme)
{
    // The style sheet below paints from these same colours.
    return {
        {"ribbon tab", ReadableText(theme.Tab), theme.Tab},
        {"selected ribbon tab", theme.Text, theme.Page},
        {"group caption", theme.RibbonCaption, theme.CaptionBand},
        {"button caption", Qt::black, theme.Page},
        {"hot button caption (top)", Qt::black, theme.Button},
        {"hot button caption (bottom)", Qt::black, theme.Highlight},
        {"menu item", Qt::black, theme.Page},
        {"selected menu item", Qt::black, theme.Highlight},
        {"status bar", ReadableText(theme.Window), theme.Window},
        {"caption line", theme.Text, theme.Page},
        {"help button", ReadableText(theme.Tab), theme.Tab},
        {"tab bar", ReadableText(theme.Tab), theme.Tab},
        {"selected tab bar item", theme.Text, theme.Page},
        {"selection", ReadableText(theme.ButtonEnd), theme.ButtonEnd},
    };
}

// Window and window text come from the theme, entry fields are black on white, and buttons sit on
// the page colour. The selection is ButtonEnd with the readable text for it, and tooltips keep one
// fixed pale yellow for every theme.
QPalette ThemePalette(const TThemeDef &theme)
{
    QPalette p;
    p.setColor(QPalette::Window, theme.Window);
    p.setColor(QPalette::WindowText, theme.Text);
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::AlternateBase, theme.Page);
    p.setColor(QPalette::Text, Qt::black);
    p.setColor(QPalette::Button, theme.Page);
    p.setColor(QPalette::ButtonText, Qt::black);
    p.setColor(QPalette::Highlight, theme.ButtonEnd);
    p.setColor(QPalette::HighlightedText, ReadableText(theme.ButtonEnd));
    p.setColor(QPalette::ToolTipBase, QColor(0xFF, 0xFF, 0xE1));
    p.setColor(QPalette::ToolTipText, Qt::black);
    return p;
}

QString ThemeStyleSheet(const TThemeDef &theme)
{
    // The eleven names fill the sheet's placeholders: %1 page, %2 tab, %3 button, %4 button end,
    // %5 window, %6 ribbon caption, %7 highlight, %8 text, %9 tab text, %10 caption band, %11
    // status text. The first arg call fills %1 to %7. The second then fills the lowest
    // placeholders left, %8 to %11, in order, so a new colour goes at the end of the second call
    // as %12.
    const QString page = Css(theme.Page), tab = Css(theme.Tab), button = Css(theme.Button),
                  end = Css(theme.ButtonEnd), window = Css(theme.Window), caption = Css(theme.RibbonCaption),
                  highlight = Css(theme.Highlight), text = Css(theme.Text), band = Css(theme.CaptionBand),
                  tabText = Css(ReadableText(theme.Tab)), statusText = Css(ReadableText(theme.Window));
    // The selected tab, of the ribbon and of the tab bar alike, joins the page below it:
    // page colour, a frame and bold text; the others sit on the tab band.
    return QStringLiteral("#Ribbon { background: %2; }"
                          "#RibbonTabs { background: %2; color: %9; }"
                          "#RibbonTabs::tab { background: %2; color: %9; padding: 4px 14px; border: none; }"
                          "#RibbonTabs::tab:selected { background: %1; color: %8;"
                          "  border: 1px solid %4; border-bottom: none; }"
                          "#RibbonHelp { color: %9; }"
                          "#RibbonPages, #RibbonPage { background: %1; }"
                          "#RibbonGroup { background: %1; border-right: 1px solid %4; }"
                          "#RibbonGroupCaption { color: %6; background: %10; }"
                          "#RibbonGroup QToolButton { background: transparent; border: 1px solid transparent;"
                          "  padding: 1px 3px; }"
                          "#RibbonGroup QToolButton[compact=\"true\"] { padding: 0px 1px; }"
                          // The drop-down's arrow sits in the right padding, clear of the caption.
                          "#RibbonGroup QToolButton#agbThemes { padding-right: 14px; }"
                          "#RibbonGroup QToolButton:hover { background: qlineargradient(x1:0, y1:0, x2:0,"
                          "  y2:1, stop:0 %3, stop:1 %7); border: 1px solid %4; }"
                          "#RibbonGroup QToolButton:checked { background: qlineargradient(x1:0, y1:0, x2:0,"
                          "  y2:1, stop:0 %7, stop:1 %3); border: 1px solid %4; }"
                          "QMenu { background: %1; border: 1px solid %4; }"
                          "QMenu::item:selected { background: %7; color: black; }"
                          "QStatusBar, QStatusBar QLabel { background: %5; color: %11; }"
                          "#pnlTabs { background: %1; }"
                          "#rgTabs QToolButton { background: %2; color: %9; border: 1px solid %4;"
                          "  border-bottom: none; padding: 2px 8px; }"
                          "#rgTabs QToolButton:checked { background: %1; color: %8; font-weight: bold; }")
        .arg(page, tab, button, end, window, caption, highlight)
        .arg(text, tabText, band, statusText);
}

} // namespace tessary

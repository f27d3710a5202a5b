// What each theme paints, measured on the painted pixels: the ribbon's help button and
// the dialogs the window runs (the about box, the shortcut editor and its capture dialog)
// take the window's theme, and their texts read against what lies behind them.
#include "main_window_fixture.h"

#include "app/ribbon.h"
#include "app/themes.h"
#include "components/dialogs/adv_form_styler.h"
#include "components/dialogs/adv_shortcut_editor.h"
#include "components/dialogs/bw_adv_abtbox.h"
#include "components/dialogs/dlg_adv_shortcut_change.h"
#include "components/dialogs/widgets/adv_base_modal_helper.h"
#include "components/viewer/kvq_base_draw.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

#include <algorithm>
#include <map>
#include <string>

using namespace tessary;
using tessary::test::MainWindowTest;
using tessary::test::WhenModal;

namespace {

// What the user sees of area within w: grabbed from its window, so that what w's parents
// paint behind it is there too, which a grab of a control that paints no background of its
// own would leave out.
QImage Painted(QWidget *w, QRect area)
{
    return w->window()->grab(area.translated(w->mapTo(w->window(), QPoint(0, 0)))).toImage();
}

// The strongest contrast a painted pixel has against the pixel at back: the text's own
// colour where its strokes cover whole pixels.
double PaintedTextContrast(const QImage &image, QPoint back)
{
    const QColor behind = image.pixelColor(back);
    double best = 1.0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            best = std::max(best, ContrastRatio(image.pixelColor(x, y), behind));
    return best;
}

double PaintedTextContrast(QWidget *w)
{
    return PaintedTextContrast(Painted(w, w->rect()), {1, 1});
}

QColor PaintedAt(QWidget *w, QPoint p)
{
    return w->grab().toImage().pixelColor(p);
}

// What one theme painted, noted while the dialogs were up.
struct TSeen {
    double HelpButton = 0, AboutLabel = 0, CaptureCaption = 0;
    QColor About, Editor, Capture;
    int CaptureStyle = -1;
};

} // namespace

TEST_F(MainWindowTest, EveryThemeReachesTheDialogsAndEveryPaintedTextReads)
{
    Tfrm_Compare &w = CreateShown();
    std::map<std::string, TSeen> seen;
    for (const TThemeDef &theme : ThemeMenu()) {
        TSeen &s = seen[theme.Caption];
        w.SetTheme(theme.Number);
        QApplication::processEvents();
        s.HelpButton = PaintedTextContrast(w.Ribbon()->HelpButton());

        WhenModal([&s](QWidget *modal) {
            if (auto *about = dynamic_cast<TBWAdvAbout_Dlg *>(modal)) {
                s.About = PaintedAt(about, {3, 3});
                s.AboutLabel = PaintedTextContrast(about->Label6);
            }
            modal->close();
        });
        w.actAbout->trigger();

        TdlgAdvShortcutEditor *editor = w.ShortcutEditor()->Form();
        WhenModal([&s, editor](QWidget *modal) {
            if (modal == editor) {
                s.Editor = PaintedAt(editor, {editor->width() / 2, editor->height() - 3});
                TdlgAdvShortcutChange *capture = editor->ShortcutChangeDialog();
                s.CaptureStyle = capture->Style();
                capture->show();
                QApplication::processEvents();
                s.Capture = PaintedAt(capture, {capture->width() - 3, capture->height() - 3});
                // The group's caption, above the controls it holds.
                QGroupBox *group = capture->GroupBox1;
                s.CaptureCaption = PaintedTextContrast(
                    Painted(group, {0, 0, group->width(), capture->HotKey->y()}), {group->width() - 3, 1});
                capture->hide();
            }
            modal->close();
        });
        w.actShortcuts->trigger();
    }

    for (const TThemeDef &theme : ThemeMenu()) {
        const TSeen &s = seen[theme.Caption];
        SCOPED_TRACE(theme.Caption);
        const QColor styleColour = OpaqueColor(StyleToPanelColor(theme.DialogStyle, 0));
        EXPECT_EQ(s.About, styleColour);
        EXPECT_EQ(s.Editor, styleColour);
        EXPECT_EQ(s.Capture, styleColour);
        EXPECT_EQ(s.CaptureStyle, theme.DialogStyle);
        for (auto [role, ratio] :
             {std::pair{"ribbon help button", s.HelpButton}, std::pair{"about box label", s.AboutLabel},
              std::pair{"capture dialog caption", s.CaptureCaption}})
            EXPECT_GE(ratio, 4.5) << role;
    }
}

// The dialogs take a theme's look by its style number: the border and the panel colour it
// gives must be those of the theme's own look, also for the two Office 2003 looks whose
// numbers the component styles keep the other way round.
TEST(ThemeStyles, EveryThemesDialogStyleGivesTheBorderAndPanelOfItsOwnLook)
{
    const std::map<std::string, QColor> borders = {
        {"Office 2003 Blue", QColor(0, 45, 150)},
        {"Office 2003 Olive", QColor(96, 128, 88)},
        {"Office 2003 Silver", QColor(124, 124, 148)},
        {"Office 2003 Classic", QColor(128, 128, 128)},
        {"Office 2007 Obsidian", QColor(76, 83, 92)},
    };
    for (const TThemeDef &theme : ThemeMenu()) {
        SCOPED_TRACE(theme.Caption);
        // The dialogs' panels sit where the window shows its page colour.
        EXPECT_EQ(OpaqueColor(StyleToPanelColor(theme.DialogStyle, 0)), theme.Page);
        const auto border = borders.find(theme.Caption);
        if (border != borders.end()) {
            EXPECT_EQ(OpaqueColor(StyleToBorderColor(theme.DialogStyle, 0)), border->second);
        }
    }
}

TEST_F(MainWindowTest, TheThemesDropDownsArrowLeavesItsCaptionWhole)
{
    Tfrm_Compare &w = CreateShown();
    w.Ribbon()->SetActivePage(1);
    QToolButton *button = w.agbThemes;
    QMenu *menu = button->menu();
    ASSERT_NE(menu, nullptr);
    for (const TThemeDef &theme : ThemeMenu()) {
        SCOPED_TRACE(theme.Caption);
        w.SetTheme(theme.Number);
        QApplication::processEvents();
        ASSERT_TRUE(button->isVisible());
        // The caption alone (the same button without its menu draws no arrow), and the arrow
        // as what the menu adds to it.
        const QImage withArrow = button->grab().toImage();
        button->setMenu(nullptr);
        const QImage caption = button->grab().toImage();
        button->setMenu(menu);
        ASSERT_EQ(withArrow.size(), caption.size());
        int captionRight = -1, arrowLeft = withArrow.width(), arrowPixels = 0;
        for (int y = 0; y < caption.height(); ++y)
            for (int x = 0; x < caption.width(); ++x) {
                if (qAlpha(caption.pixel(x, y)) != 0)
                    captionRight = std::max(captionRight, x);
                if (withArrow.pixel(x, y) != caption.pixel(x, y)) {
                    arrowLeft = std::min(arrowLeft, x);
                    ++arrowPixels;
                }
            }
        ASSERT_GT(arrowPixels, 0) << "the arrow shows";
        ASSERT_GE(captionRight, 0) << "the caption shows";
        EXPECT_LT(captionRight, arrowLeft) << "the arrow stands right of the caption's last letter";
        EXPECT_LT(arrowLeft, withArrow.width()) << "and inside the button";
    }
}

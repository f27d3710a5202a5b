/*
 * Checks the main window's construction, its action table, its settings round trips, the answers
 * to the save question, the two drawing views and their layout, the routing of wheel events,
 * themes, the rules that enable each command, context help and the drawing caption line. Each test
 * builds the window through the fixture's Create or CreateShown. Some tests feed RestoreSettings
 * and capture SaveSettings through in-memory TMapSettingsIO maps. Others close the window and read
 * the per-user settings file that paths names, checking at the same time that the all-users file
 * is only read. Several tests set loaded and aligned flags directly and then call the Update
 * methods instead of opening real drawings.
 */
#include "app/main_window_actions.h"
#include "app/ribbon.h"
#include "app/shortcut_codes.h"
#include "app/themes.h"
#include "components/dialogs/radio_group_panel.h"
#include "components/viewer/kvq_lead_viewer.h"
#include "main_window_fixture.h"
#include "../settings_map_io.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QSlider>
#include <QStatusBar>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

using namespace tessary;
using tessary::test::MainWindowTest;

TEST_F(MainWindowTest, FirstRunCreatesTheSettingsFileAndShowsSideBySide)
{
    // The first run creates an empty per-user settings file and never creates the all-users file.
    EXPECT_FALSE(QFileInfo::exists(paths.UserSettingsFile));
    Tfrm_Compare &w = Create();
    EXPECT_TRUE(QFileInfo(paths.UserSettingsFile).isFile());
    EXPECT_EQ(QFileInfo(paths.UserSettingsFile).size(), 0);
    EXPECT_FALSE(QFileInfo::exists(paths.AllUsersSettingsFile));
    EXPECT_EQ(w.windowTitle(), "Brennix Tessary");
    // 860 is also the narrowest width that the layout test resizes to.
    EXPECT_EQ(w.minimumSize(), QSize(860, 600));
    w.show();
    EXPECT_FALSE(w.TabbedView());
    EXPECT_TRUE(w.actOptDrawingSideBySide->isChecked());
    EXPECT_FALSE(w.actOptDrawingTabbed->isChecked());
    EXPECT_FALSE(w.JobChanged());
    EXPECT_EQ(w.Ribbon()->ActivePage(), 0);
    EXPECT_EQ(w.Ribbon()->PageCaption(0), "Main");
    EXPECT_EQ(w.Ribbon()->PageCaption(1), "Options");
    EXPECT_EQ(w.DefaultDrawingFilePath(), paths.DrawingsFolder);
    // Theme 0 is applied in full at the first activation.
    EXPECT_TRUE(w.styleSheet().isEmpty());
    // Activating the window applies theme 0 in full, filling the style sheet and the side
    // background.
    QApplication::setActiveWindow(&w);
    QApplication::processEvents();
    EXPECT_TRUE(w.isActiveWindow());
    EXPECT_FALSE(w.styleSheet().isEmpty());
    EXPECT_EQ(w.Theme(), 0);
    EXPECT_EQ(w.SideBackground(), FindTheme(0)->Page);
    EXPECT_FALSE(QFileInfo::exists(paths.AllUsersSettingsFile));
}

TEST_F(MainWindowTest, ActionTableInListOrderWithItsStates)
{
    Tfrm_Compare &w = Create();
    const auto table = ActionTable();
    // The window's actions follow ActionTable one for one: 51 entries, each with the table's name,
    // caption and shortcut.
    ASSERT_EQ(w.Actions().size(), table.size());
    ASSERT_EQ(table.size(), 51u);
    for (size_t i = 0; i < table.size(); ++i) {
        QAction *a = w.Actions()[i];
        EXPECT_EQ(a->objectName(), table[i].Name);
        EXPECT_EQ(a->text(), QString::fromUtf8(table[i].Caption)) << table[i].Name;
        EXPECT_EQ(a->shortcut(), QKeySequence(table[i].Shortcut)) << table[i].Name;
    }
    struct Row {
        QAction *action;
        const char *caption;
        int shortcutCode, helpContext, tag;
        bool enabled;
    };
    // Shortcut codes come from ShortcutToCode; the shortcut tests show that 0x4000 | 'Q' is Ctrl+Q
    // and 0x6000 | 'A' is Ctrl+Shift+A. Help and About carry tag -1, the point-move actions carry
    // tags 1 to 3, and some actions show their object name as their caption.
    const Row rows[] = {
        {w.actExit, "Exit", 32883, 0, 0, true},
        {w.actOpenOriginal, "Open...", 0x4000 | 'O', 1210, 0, true},
        {w.actOpenNew, "Open New...", 0x6000 | 'O', 1210, 0, true},
        {w.actCompare, "Compare", 0x74, 0, 0, false},
        {w.actSaveComparison, "Save...", 0x75, 0, 0, false},
        {w.actAlignNew, "Align", 0x6000 | 'A', 1250, 0, false},
        {w.actZoomMaxNew, "Fit to Window", 0x6000 | 'F', 1510, 0, false},
        {w.actReset, "Reset", 0x77, 0, 0, false},
        {w.actHelp, "Contents...", 0, 0, -1, true},
        {w.actAbout, "About...", 0, 0, -1, true},
        {w.actZoomMatchOriginal, "Zoom Match Revised", 0x4000 | 'M', 1270, 0, false},
        {w.actOptAdditionColor, "    Addition Color...", 0, 2100, 0, true},
        {w.actShortcuts, "Shortcuts", 49224, 0, 0, true},
        {w.actSelPt2New, "actSelPt2New", 0, 1570, 0, true},
        {w.actMovePtDown, "actMovePtDown", 0, 1580, 1, true},
        {w.actMovePtLeft, "actMovePtLeft", 0, 1580, 2, true},
        {w.actMovePtRight, "actMovePtRight", 0, 1580, 3, true},
        {w.actSizeTo1280, "SizeTo1280", 0xC000 | 'S', 0, 0, true},
    };
    for (const Row &r : rows) {
        EXPECT_EQ(r.action->text(), r.caption);
        EXPECT_EQ(ShortcutToCode(r.action->shortcut()), r.shortcutCode) << r.caption;
        EXPECT_EQ(Tfrm_Compare::ActionHelpContext(r.action), r.helpContext) << r.caption;
        EXPECT_EQ(Tfrm_Compare::ActionTag(r.action), r.tag) << r.caption;
        EXPECT_EQ(r.action->isEnabled(), r.enabled) << r.caption;
    }
}

TEST_F(MainWindowTest, ShortcutsStoredUnderKeysOfTheirOwnAndRestored)
{
    Tfrm_Compare &w = CreateShown();
    w.actAlignOriginal->setShortcut(QKeySequence("Ctrl+Q"));
    tessary::test::TMapSettingsIO user, allUsers;
    // Shortcuts are saved under the action caption plus " Shortcut", and the revised side's keys
    // get a "Revised" prefix.
    w.SaveSettings(user);
    const auto keys = user.Sections["Keyboard Shortcuts"];
    // Ctrl+Q is stored as the number 0x4000 | 'Q'.
    EXPECT_EQ(keys.value("Align Shortcut"), QString::number(0x4000 | 'Q'));
    EXPECT_EQ(keys.value("Revised Align Shortcut"), QString::number(0x6000 | 'A'));
    // 116 is 0x74, the Compare shortcut code from the table above.
    EXPECT_EQ(keys.value("Compare Shortcut"), "116");
    // A caption with leading spaces is used as it stands, and an action without a shortcut is
    // stored as 0.
    EXPECT_EQ(keys.value("    Addition Color... Shortcut"), "0");
    // Invisible ribbon shortcuts and the tagged -1 actions take no part.
    for (const char *absent : {"Main Shortcut", "Options Shortcut", "Shortcuts Shortcut",
                               "File Shortcut", "Contents... Shortcut", "About... Shortcut"})
        EXPECT_FALSE(keys.contains(absent)) << absent;

    window.reset();
    // A fresh window restores from the same map with an empty all-users map; the changed shortcut
    // returns, and so does the untouched revised default.
    Tfrm_Compare &again = Create();
    again.RestoreSettings(allUsers, user);
    EXPECT_EQ(again.actAlignOriginal->shortcut(), QKeySequence("Ctrl+Q"));
    EXPECT_EQ(again.actAlignNew->shortcut(), QKeySequence("Ctrl+Shift+A"));
}

TEST_F(MainWindowTest, SettingsRoundTripThroughTheWindow)
{
    Tfrm_Compare &w = CreateShown();
    tessary::test::TMapSettingsIO user, allUsers;
    // The drawings folder comes from the Folders section of the all-users settings.
    allUsers.Sections["Folders"]["Drawings"] = "/srv/drawings";
    user.Sections["Main"] = {{"Use Acrobat", "0"},         {"Addition Color", "255"},
                             {"Deletion Color", "65280"},  {"Color Filter Position", "21"},
                             {"Pixel Filter Position", "3"}, {"Show Scrollbars", "0"},
                             {"Show Alignment Points", "0"}, {"Show Regions", "0"},
                             {"Changes on Original", "0"},  {"Allow Resizing", "1"},
                             {"Tabbed Drawing View", "1"},  {"Last Job Path", "/jobs"},
                             {"Theme No", "9"}};
    user.Sections["Project Files"] = {{"Job Count", "2"}, {"Job 1", "/a.tsjb"}, {"Job 2", "/b.tsjb"}};
    w.RestoreSettings(allUsers, user);
    EXPECT_FALSE(w.actOptUseAcrobat->isChecked());
    EXPECT_EQ(w.AdditionColor(), 255u);
    EXPECT_EQ(w.DeletionColor(), 65280u);
    // The stored 21 is above the slider's maximum of 20 and comes back as 10; the later save
    // writes that 10.
    EXPECT_EQ(w.tbColorFilter->value(), 10);
    EXPECT_EQ(w.tbPixelFilter->value(), 3);
    // The value labels follow the sliders.
    EXPECT_EQ(w.lblPixelFilterValue->text(), "3");
    EXPECT_EQ(w.lblColorFilterValue->text(), "10");
    EXPECT_FALSE(w.actOptShowScrollbars->isChecked());
    EXPECT_FALSE(w.actOptShowAlignment->isChecked());
    EXPECT_FALSE(w.actOptShowRegions->isChecked());
    EXPECT_FALSE(w.actOptShowChangesOriginal->isChecked());
    // Changes on Original set to 0 checks the revised option instead.
    EXPECT_TRUE(w.actOptShowChangesRevised->isChecked());
    EXPECT_TRUE(w.actOptAllowResizing->isChecked());
    EXPECT_EQ(w.CustomDrawingFilePath(), "/srv/drawings");
    EXPECT_EQ(w.JobPath(), "/jobs");
    EXPECT_EQ(w.Theme(), 9);
    EXPECT_EQ(w.RecentProjects(), (QStringList{"/a.tsjb", "/b.tsjb"}));
    // Showing the tabbed view makes the saved view key come out as the restored 1.
    w.ShowTabbed();

    tessary::test::TMapSettingsIO saved;
    w.SaveSettings(saved);
    auto main = saved.Sections["Main"];
    // Every Main key is written back as it was read, except the color filter position, which is
    // saved as the corrected 10.
    for (const auto &[key, value] : user.Sections["Main"].toStdMap()) {
        if (key == "Color Filter Position")
            EXPECT_EQ(main.value(key), "10");
        else
            EXPECT_EQ(main.value(key), value) << key.toStdString();
    }
    // The drawings folder read from the all-users file is saved in the user's Main section, and
    // the user's Folders section stays empty.
    EXPECT_EQ(main.value("Drawing File Path"), "/srv/drawings");
    EXPECT_EQ(saved.Sections["Project Files"].value("Job Count"), "2");
    EXPECT_TRUE(saved.Sections["Folders"].isEmpty());
}

TEST_F(MainWindowTest, BusyFlagRefusesASecondLongCommand)
{
    Tfrm_Compare &w = CreateShown();
    chooser.Answers = {""};
    {
        // The first guard takes the flag and converts to true; a nested guard on the same flag is
        // refused and converts to false.
        TBusyFlagGuard outer(w.BtnBusyFlag());
        ASSERT_TRUE(static_cast<bool>(outer));
        {
            TBusyFlagGuard inner(w.BtnBusyFlag());
            EXPECT_FALSE(static_cast<bool>(inner));
        }
        EXPECT_TRUE(w.BtnBusy());
        // While the flag is held, Open Project does nothing, so no dialog is asked for.
        w.actOpenJob->trigger();
        EXPECT_EQ(chooser.Asked, 0);
    }
    // The guard releases the flag when it leaves scope; the command then runs and releases the
    // flag it took itself.
    EXPECT_FALSE(w.BtnBusy());
    w.actOpenJob->trigger();
    EXPECT_EQ(chooser.Asked, 1);
    EXPECT_FALSE(w.BtnBusy());
}

TEST_F(MainWindowTest, SaveChangesAnswers)
{
    Tfrm_Compare &w = CreateShown();
    // An unchanged job returns 1 without asking anything.
    EXPECT_EQ(w.AskSaveChanges(), 1);
    EXPECT_TRUE(messages.Shown().empty());

    w.SetJobChanged(true);
    messages.Answer(TMsgResult::No);
    // No returns 7 and Cancel returns 2, after a question with Yes, No and Cancel buttons.
    EXPECT_EQ(w.AskSaveChanges(), 7);
    ASSERT_EQ(messages.Shown().size(), 1u);
    EXPECT_EQ(messages.Shown()[0].Title, "Save Changes");
    EXPECT_EQ(messages.Shown()[0].Text, "Save changes to the current job?");
    EXPECT_EQ(messages.Shown()[0].Buttons, TMsgButtons::YesNoCancel);
    EXPECT_EQ(messages.Shown()[0].Icon, TMsgIcon::Confirmation);

    messages.Answer(TMsgResult::Cancel);
    EXPECT_EQ(w.AskSaveChanges(), 2);

    // Yes, then the Save As dialog is cancelled: nothing was saved, so it counts as Cancel.
    messages.Answer(TMsgResult::Yes);
    chooser.Answers = {""};
    // Yes followed by a cancelled Save As returns 2, the same result as Cancel, and the job stays
    // changed and unnamed.
    EXPECT_EQ(w.AskSaveChanges(), 2);
    EXPECT_EQ(chooser.Asked, 1);
    EXPECT_TRUE(w.JobChanged());
    EXPECT_TRUE(w.JobFileName().isEmpty());
}

TEST_F(MainWindowTest, ClosingAsksAndCancelKeepsTheWindowOpen)
{
    Tfrm_Compare &w = CreateShown();
    w.SetJobChanged(true);
    messages.Answer(TMsgResult::Cancel);
    // close() returns false and the window stays open after Cancel, and also after Yes when the
    // save dialog is cancelled; only No lets the window close.
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible());
    messages.Answer(TMsgResult::Yes);
    chooser.Answers = {""};
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible());
    messages.Answer(TMsgResult::No);
    EXPECT_TRUE(w.close());
}

TEST_F(MainWindowTest, TheTwoViewsAndTheTabSwitch)
{
    Tfrm_Compare &w = CreateShown();
    w.resize(1000, 700);
    QApplication::processEvents();
    w.ShowTabbed();
    EXPECT_TRUE(w.TabbedView());
    EXPECT_TRUE(w.actOptDrawingTabbed->isChecked());
    EXPECT_FALSE(w.actOptDrawingSideBySide->isChecked());
    // In the tabbed view both panels share one geometry, below a tab strip 27 pixels high.
    EXPECT_EQ(w.pnlOriginal->geometry(), w.pnlNew->geometry());
    EXPECT_EQ(w.pnlTabs->height(), 27);
    EXPECT_EQ(w.rgTabs->ItemIndex(), 0);
    // Finds which panel is in front by hit-testing the centre of the shared geometry.
    const auto front = [&] {
        return w.ClientArea()->childAt(w.pnlOriginal->geometry().center());
    };
    const auto inside = [](QWidget *child, QWidget *panel) {
        return child == panel || panel->isAncestorOf(child);
    };
    EXPECT_TRUE(inside(front(), w.pnlOriginal));
    // Clicking the second glow button selects Revised and brings the revised panel to the front.
    QTest::mouseClick(w.rgTabs->GlowButtons()[1], Qt::LeftButton);
    EXPECT_EQ(w.rgTabs->ItemIndex(), 1);
    EXPECT_TRUE(inside(front(), w.pnlNew));
    // Side by side and back: the original shows while the tab bar still says "Revised".
    w.ShowSideBySide();
    EXPECT_FALSE(w.TabbedView());
    w.ShowTabbed();
    // The tab index is still 1 after switching back, yet the original panel is the one in front.
    EXPECT_EQ(w.rgTabs->ItemIndex(), 1);
    EXPECT_TRUE(inside(front(), w.pnlOriginal));
    // The commands do the same.
    w.actOptDrawingSideBySide->trigger();
    EXPECT_FALSE(w.TabbedView());
    w.actOptDrawingTabbed->trigger();
    EXPECT_TRUE(w.TabbedView());
}

TEST_F(MainWindowTest, ResizingKeepsEqualWidths)
{
    Tfrm_Compare &w = CreateShown();
    // The width 1001 makes the client width odd. For a client width of 999, the original panel
    // gets 999 / 2 = 499 and the revised panel gets the remaining 500.
    for (const int width : {1000, 1001, 860, 1207}) {
        w.resize(width, 700);
        QApplication::processEvents();
        const int client = w.ClientArea()->width();
        EXPECT_EQ(w.pnlOriginal->width(), client / 2) << width;
        EXPECT_EQ(w.pnlNew->width(), client - client / 2) << width;
        EXPECT_EQ(w.pnlNew->x(), w.pnlOriginal->width());
        // The caption strip is 23 pixels high and each viewer starts right below it.
        EXPECT_EQ(w.Panel5->height(), 23);
        EXPECT_EQ(w.LEADViewerOriginal->y(), 23);
        EXPECT_EQ(w.StatusPanel0->width(), w.StatusPanel1->width());
    }
}

TEST_F(MainWindowTest, WheelGoesToTheViewerUnderThePointEdgesIncluded)
{
    Tfrm_Compare &w = CreateShown();
    w.resize(1000, 700);
    QApplication::processEvents();
    w.SetSideLoaded(sdOriginal, true);
    w.SetSideLoaded(sdRevised, true);
    const auto global = [&](QWidget *viewer, QPoint local) { return viewer->mapToGlobal(local); };
    QWidget *vo = w.LEADViewerOriginal, *vn = w.LEADViewerNew;
    struct Case {
        const char *name;
        QPoint point;
        int side;
        QPoint relative;
    };
    // A point exactly at the viewer's width or height still counts as inside, one pixel past what
    // QRect::contains accepts. A point in the caption above the viewer or outside the window gives
    // -1.
    const Case cases[] = {
        {"inside the original", global(vo, {10, 10}), sdOriginal, {10, 10}},
        {"original's right edge", global(vo, {vo->width(), 5}), sdOriginal, {vo->width(), 5}},
        {"original's bottom edge", global(vo, {5, vo->height()}), sdOriginal, {5, vo->height()}},
        {"inside the revised", global(vn, {3, 4}), sdRevised, {3, 4}},
        {"above the viewer, in the caption", global(vo, {10, -10}), -1, {}},
        {"outside the window", global(vn, {vn->width() + 50, 5}), -1, {}},
    };
    for (const Case &c : cases) {
        QPoint rel;
        // WheelTarget returns the side index and writes the point relative to that viewer.
        EXPECT_EQ(w.WheelTarget(c.point, &rel), c.side) << c.name;
        if (c.side >= 0) {
            EXPECT_EQ(rel, c.relative) << c.name;
        }
    }
    w.SetSideLoaded(sdOriginal, false);
    QPoint rel;
    // A side marked unloaded takes no wheel events, even for a point inside its viewer.
    EXPECT_EQ(w.WheelTarget(global(vo, {10, 10}), &rel), -1);
}

TEST_F(MainWindowTest, SetThemeAndTheThemeMenu)
{
    Tfrm_Compare &w = CreateShown();
    w.FormActivate();
    // The menu keeps its captions in its order, each item tagged with its number.
    QStringList captions;
    QList<int> numbers;
    for (QAction *item : w.apmThemes->actions()) {
        captions << item->text();
        numbers << item->data().toInt();
    }
    EXPECT_EQ(captions, (QStringList{"Office XP", "Office 2003 Blue", "Office 2003 Classic",
                                     "Office 2003 Olive", "Office 2003 Silver", "Office 2007 Luna",
                                     "Office 2007 Obsidian", "Office 2007 Silver", "Office 2010 Black",
                                     "Office 2010 Blue", "Office 2010 Silver", "Windows Vista",
                                     "Windows 7"}));
    // The menu order does not follow the theme numbers; each item keeps its number in data(), and
    // the first item carries 5.
    EXPECT_EQ(numbers, (QList<int>{5, 2, 7, 3, 4, 0, 1, 6, 12, 10, 11, 8, 9}));

    struct Case {
        int theme;
        QString appCaption;
        int tabsLeft;
    };
    // Themes 10 and 12 give the application button the caption File while the others leave it
    // blank; themes 10, 12 and 9 place the tabs at 100 and themes 2 and 0 at 90.
    for (const Case &c : {Case{10, "File", 100}, Case{12, "File", 100}, Case{9, "", 100},
                          Case{2, "", 90}, Case{0, "", 90}}) {
        w.SetTheme(c.theme);
        EXPECT_EQ(w.Theme(), c.theme);
        EXPECT_EQ(w.Ribbon()->ApplicationButton()->text(), c.appCaption) << c.theme;
        EXPECT_EQ(w.Ribbon()->TabsLeft(), c.tabsLeft) << c.theme;
        EXPECT_EQ(w.SideBackground(), FindTheme(c.theme)->Page) << c.theme;
        // The viewer's window colour follows the theme's page colour as well.
        EXPECT_EQ(w.LEADViewerOriginal->palette().color(QPalette::Window), FindTheme(c.theme)->Page);
    }
    // The same number again changes nothing; the next activation applies it in full.
    w.setStyleSheet(QString());
    // Setting the current theme number again changes nothing, so the cleared style sheet stays
    // empty until the next activation.
    w.SetTheme(0);
    EXPECT_TRUE(w.styleSheet().isEmpty());
    w.FormActivate();
    EXPECT_FALSE(w.styleSheet().isEmpty());
    // A number outside the menu is kept and changes no look.
    w.SetTheme(42);
    EXPECT_EQ(w.Theme(), 42);
    // An unknown number is stored, but the look stays as theme 0 set it.
    EXPECT_EQ(w.SideBackground(), FindTheme(0)->Page);
    // Opening the menu checks the current theme only.
    w.SetTheme(7);
    // Opening the menu checks the item whose number matches the current theme and unchecks every
    // other item.
    w.ThemeMenuAboutToShow();
    for (QAction *item : w.apmThemes->actions())
        EXPECT_EQ(item->isChecked(), item->data().toInt() == 7);
    w.apmThemes->actions()[0]->trigger();
    EXPECT_EQ(w.Theme(), 5);
}

TEST_F(MainWindowTest, EnablingRules)
{
    Tfrm_Compare &w = CreateShown();
    const std::vector<QAction *> originalSide{w.actZoomSelOriginal, w.actZoomMaxOriginal,
                                             w.actAlignOriginal, w.actIncludeRegion,
                                             w.actExcludeRegion, w.actDeleteInclude,
                                             w.actDeleteExclude};
    const std::vector<QAction *> revisedSide{w.actZoomSelNew, w.actZoomMaxNew, w.actAlignNew,
                                            w.actRotateNewCCW90, w.actRotateNewCW90,
                                            w.actRotateNew180};
    const std::vector<QAction *> both{w.actDefaultAlignment, w.actZoomMatchOriginal, w.actZoomMatchNew};
    struct Case {
        bool loadedO, loadedN, alignedO, alignedN;
    };
    // The six cases cover no drawing, one drawing, both drawings, both drawings aligned, and both
    // sides aligned with only the original loaded.
    for (const Case c : {Case{false, false, false, false}, Case{true, false, false, false},
                         Case{false, true, false, false}, Case{true, true, false, false},
                         Case{true, true, true, true}, Case{true, false, true, true}}) {
        w.SetSideLoaded(sdOriginal, c.loadedO);
        w.SetSideLoaded(sdRevised, c.loadedN);
        w.SetSideAligned(sdOriginal, c.alignedO);
        w.SetSideAligned(sdRevised, c.alignedN);
        w.UpdateActions();
        // Compare is refreshed by its own call, separate from UpdateActions.
        w.UpdateCompareAction();
        EXPECT_TRUE(w.actOpenOriginal->isEnabled());
        EXPECT_TRUE(w.actOpenNew->isEnabled());
        for (QAction *a : originalSide)
            EXPECT_EQ(a->isEnabled(), c.loadedO) << a->objectName().toStdString();
        for (QAction *a : revisedSide)
            EXPECT_EQ(a->isEnabled(), c.loadedN) << a->objectName().toStdString();
        for (QAction *a : both)
            EXPECT_EQ(a->isEnabled(), c.loadedO && c.loadedN) << a->objectName().toStdString();
        // Selecting a point needs both sides aligned and the revised drawing loaded; the
        // original's loaded flag plays no part.
        const bool select = c.alignedO && c.alignedN && c.loadedN;
        EXPECT_EQ(w.actSelPt1New->isEnabled(), select);
        // Compare needs both sides aligned and both holding a drawing.
        EXPECT_EQ(w.actCompare->isEnabled(), c.alignedO && c.alignedN && c.loadedO && c.loadedN);
        // The point-move commands stay off while no point selection is checked.
        EXPECT_FALSE(w.actMovePtUp->isEnabled());
    }
    w.actSelPt1New->setChecked(true);
    w.UpdateActions();
    // Checking the selection is not enough on its own: the move commands also need the revised
    // drawing loaded.
    EXPECT_FALSE(w.actMovePtUp->isEnabled()); // the revised side is not loaded in the last case
    w.SetSideLoaded(sdRevised, true);
    w.UpdateActions();
    for (QAction *a : {w.actMovePtUp, w.actMovePtDown, w.actMovePtLeft, w.actMovePtRight})
        EXPECT_TRUE(a->isEnabled());
}

TEST_F(MainWindowTest, ZoomSelectionGivesTheViewerItsTools)
{
    Tfrm_Compare &w = CreateShown();
    // The default tool set is {0, 1, 3, 1} on both sides.
    EXPECT_EQ(w.SideTools(sdOriginal), (std::array<int, 4>{0, 1, 3, 1}));
    EXPECT_EQ(w.SideTools(sdRevised), (std::array<int, 4>{0, 1, 3, 1}));
    w.SetSideLoaded(sdRevised, true);
    w.UpdateActions();
    // Zoom selection gives only the revised viewer the set {2, 0, 0, 0}, and a second trigger
    // restores the default.
    w.actZoomSelNew->trigger();
    EXPECT_EQ(w.SideTools(sdRevised), (std::array<int, 4>{2, 0, 0, 0}));
    EXPECT_EQ(w.SideTools(sdOriginal), (std::array<int, 4>{0, 1, 3, 1}));
    w.actZoomSelNew->trigger();
    EXPECT_EQ(w.SideTools(sdRevised), (std::array<int, 4>{0, 1, 3, 1}));
}

TEST_F(MainWindowTest, ContextHelpModeOpensTheTopicInsteadOfTheCommand)
{
    Tfrm_Compare &w = CreateShown();
    // An empty answer is queued so that a file dialog, if one were opened, would be cancelled.
    chooser.Answers = {""};
    w.Ribbon()->HelpButton()->click();
    // The help button enters help mode and sets the what's-this cursor.
    EXPECT_TRUE(w.HelpMode());
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WhatsThisCursor);
    w.actOpenOriginal->trigger();
    // The next command shows its help context, 1210 from the action table, instead of running; the
    // mode and the cursor then end.
    EXPECT_EQ(w.LastHelpContext(), 1210);
    EXPECT_FALSE(w.HelpMode());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // A check mark does not move in help mode.
    const bool regions = w.actOptShowRegions->isChecked();
    w.Ribbon()->HelpButton()->click();
    w.actOptShowRegions->trigger();
    EXPECT_EQ(w.actOptShowRegions->isChecked(), regions);
    EXPECT_EQ(w.LastHelpContext(), 2040);
    w.Ribbon()->HelpButton()->click();
    w.actOptDrawingTabbed->trigger();
    EXPECT_TRUE(w.actOptDrawingSideBySide->isChecked());
    EXPECT_FALSE(w.TabbedView());

    // The application button opens topic 900 and not its menu.
    w.Ribbon()->HelpButton()->click();
    w.Ribbon()->ApplicationButton()->click();
    // In help mode the application button shows topic 900 and leaves its menu closed.
    EXPECT_EQ(w.LastHelpContext(), 900);
    EXPECT_FALSE(w.Ribbon()->ApplicationMenu()->isVisible());

    // The help button toggles the mode back off.
    w.Ribbon()->HelpButton()->click();
    // The first click turns help mode on and the second turns it off.
    w.Ribbon()->HelpButton()->click();
    EXPECT_FALSE(w.HelpMode());
}

TEST_F(MainWindowTest, CtrlF1NeverOpensHelp)
{
    Tfrm_Compare &w = CreateShown();
    // -5 marks the last context, so any help that opens replaces it.
    w.OpenHelpContext(-5);
    QTest::keyClick(&w, Qt::Key_F1, Qt::ControlModifier);
    EXPECT_EQ(w.LastHelpContext(), -5);
    QTest::keyClick(&w, Qt::Key_F1);
    // Plain F1 opens help, while Ctrl+F1 left the marker in place.
    EXPECT_NE(w.LastHelpContext(), -5);
}

TEST_F(MainWindowTest, SmallCommands)
{
    Tfrm_Compare &w = CreateShown();
    w.actOptions->trigger();
    EXPECT_EQ(w.Ribbon()->ActivePage(), 1);
    w.actMain->trigger();
    EXPECT_EQ(w.Ribbon()->ActivePage(), 0);
    const bool scroll = w.actOptShowScrollbars->isChecked();
    w.actOptShowScrollbars->trigger();
    EXPECT_EQ(w.actOptShowScrollbars->isChecked(), !scroll);
    // Size To 1280 resizes the window to exactly 1280 by 1024.
    w.actSizeTo1280->trigger();
    EXPECT_EQ(w.size(), QSize(1280, 1024));
    // The popup menu minimises and restores the ribbon.
    QAction *minimize = w.Ribbon()->PopupMenu()->actions()[0];
    EXPECT_EQ(minimize->text(), "Minimize the ribbon");
    minimize->trigger();
    EXPECT_TRUE(w.Ribbon()->Collapsed());
    minimize->trigger();
    EXPECT_FALSE(w.Ribbon()->Collapsed());
    // Shortcuts runs the shortcut editor: enabled.
    EXPECT_TRUE(w.actAbout->isEnabled());
    EXPECT_TRUE(w.actShortcuts->isEnabled());
}

TEST_F(MainWindowTest, RibbonPagesGroupsAndApplicationMenu)
{
    Tfrm_Compare &w = Create();
    QStringList mainGroups, optionGroups;
    for (TRibbonGroup *g : w.Ribbon()->Groups(0))
        mainGroups << g->Caption();
    for (TRibbonGroup *g : w.Ribbon()->Groups(1))
        optionGroups << g->Caption();
    // The last group on the Main page has no caption.
    EXPECT_EQ(mainGroups, (QStringList{"Original", "Filter", "Compare", "Revised", ""}));
    EXPECT_EQ(optionGroups, (QStringList{"Drawing Load", "View", "Display", "Changes", "Setup"}));
    QStringList menu;
    for (QAction *a : w.Ribbon()->ApplicationMenu()->actions())
        if (!a->isSeparator())
            menu << a->text();
    // The Recent caption keeps its trailing space.
    EXPECT_EQ(menu, (QStringList{"Open Project...", "New Project", "Save Project",
                                 "Save Project As...", "Recent ", "About...", "Exit"}));
    // The color filter slider runs from 1 to 20.
    EXPECT_EQ(w.tbColorFilter->minimum(), 1);
    EXPECT_EQ(w.tbColorFilter->maximum(), 20);
    EXPECT_EQ(w.rgTabs->Items(), (QStringList{"Original", "Revised"}));
    EXPECT_EQ(w.rgTabs->size(), QSize(200, 27));
    // The button images come from the program's resources.
    for (QAction *a : {w.actOpenOriginal, w.actCompare, w.actMovePtUp, w.actOptDrawingTabbed})
        EXPECT_FALSE(a->icon().isNull()) << a->objectName().toStdString();
    // The icons load from resources and give 16 by 16 pixmaps.
    EXPECT_EQ(w.actOpenOriginal->icon().pixmap(16, 16).size(), QSize(16, 16));
    EXPECT_FALSE(w.Ribbon()->ApplicationButton()->icon().isNull());
}

TEST_F(MainWindowTest, SettingsPersistInTheUserFileAndTheAllUsersFileIsOnlyRead)
{
    QDir().mkpath(QFileInfo(paths.AllUsersSettingsFile).absolutePath());
    {
        QFile f(paths.AllUsersSettingsFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Folders]\r\nDrawings=/srv/shared drawings\r\n");
    }
    // The timestamp taken before the window runs shows later that the all-users file was never
    // rewritten.
    const QDateTime allUsersStamp = QFileInfo(paths.AllUsersSettingsFile).lastModified();
    {
        Tfrm_Compare &w = CreateShown();
        EXPECT_EQ(w.CustomDrawingFilePath(), "/srv/shared drawings");
        w.SetTheme(11);
        w.ShowTabbed();
        w.tbPixelFilter->setValue(17);
        w.actAlignOriginal->setShortcut(QKeySequence("Ctrl+Q"));
        w.SetJobChanged(false);
        // The job is marked unchanged so close() asks no question; the settings are written at
        // close.
        EXPECT_TRUE(w.close());
    }
    window.reset();
    QFile ini(paths.UserSettingsFile);
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(ini.readAll());
    // 24641 is 0x6000 | 'A', the untouched revised align default, which is written alongside the
    // changed keys.
    for (const char *line : {"[Main]", "Theme No=11", "Tabbed Drawing View=1", "Pixel Filter Position=17",
                             "Drawing File Path=/srv/shared drawings", "[Project Files]", "Job Count=0",
                             "[Keyboard Shortcuts]", "Revised Align Shortcut=24641"})
        EXPECT_TRUE(text.contains(line)) << line;
    EXPECT_EQ(QFileInfo(paths.AllUsersSettingsFile).lastModified(), allUsersStamp);

    // A new window reads back the theme, the view, the filter and both shortcuts from the per-user
    // file.
    Tfrm_Compare &again = CreateShown();
    EXPECT_EQ(again.Theme(), 11);
    EXPECT_TRUE(again.TabbedView());
    EXPECT_EQ(again.tbPixelFilter->value(), 17);
    EXPECT_EQ(again.actAlignOriginal->shortcut(), QKeySequence("Ctrl+Q"));
    EXPECT_EQ(again.actAlignNew->shortcut(), QKeySequence("Ctrl+Shift+A"));
}

TEST_F(MainWindowTest, AMissingAllUsersFileStaysMissingWhenItsFolderExists)
{
    const QString folder = QFileInfo(paths.AllUsersSettingsFile).absolutePath();
    // The folder exists but the file does not.
    ASSERT_TRUE(QDir().mkpath(folder));
    {
        Tfrm_Compare &w = CreateShown();
        EXPECT_EQ(w.DefaultDrawingFilePath(), paths.DrawingsFolder);
        EXPECT_FALSE(QFileInfo::exists(paths.AllUsersSettingsFile)) << "after the start";
        w.SetJobChanged(false);
        EXPECT_TRUE(w.close());
    }
    window.reset();
    EXPECT_TRUE(QFileInfo(paths.UserSettingsFile).size() > 0) << "the per-user file is written";
    EXPECT_FALSE(QFileInfo::exists(paths.AllUsersSettingsFile)) << "after the close";
    // Neither the start nor the close writes an all-users file or anything else into that folder.
    EXPECT_TRUE(QDir(folder).isEmpty());
}

TEST_F(MainWindowTest, AllowResizingChangesOnlyWithoutDrawings)
{
    Tfrm_Compare &w = CreateShown();
    const bool before = w.actOptAllowResizing->isChecked();
    // With no drawing loaded, the option toggles freely and nothing is shown.
    w.actOptAllowResizing->trigger();
    EXPECT_EQ(w.actOptAllowResizing->isChecked(), !before);
    EXPECT_TRUE(messages.Shown().empty());
    w.SetSideLoaded(sdRevised, true);
    // Once a side is loaded, the trigger leaves the check mark as it was and shows one warning.
    w.actOptAllowResizing->trigger();
    EXPECT_EQ(w.actOptAllowResizing->isChecked(), !before);
    ASSERT_EQ(messages.Shown().size(), 1u);
    EXPECT_EQ(messages.Shown()[0].Title, "");
    EXPECT_EQ(messages.Shown()[0].Text,
              "Once a drawing is loaded, this option can not be changed.\n\nTo change the option, "
              "first select New Project from the File Menu.");
    EXPECT_EQ(messages.Shown()[0].Icon, TMsgIcon::Warning);
}

TEST_F(MainWindowTest, FileAndExitCommands)
{
    Tfrm_Compare &w = CreateShown();
    w.actFile->trigger();
    EXPECT_TRUE(w.Ribbon()->ApplicationMenu()->isVisible());
    w.Ribbon()->ApplicationMenu()->hide();
    // The job was never changed, so Exit closes without a question.
    w.actExit->trigger();
    EXPECT_FALSE(w.isVisible());
}

TEST_F(MainWindowTest, CaptionLineNamesFolderFileAndPage)
{
    Tfrm_Compare &w = CreateShown();
    w.resize(1200, 700);
    QApplication::processEvents();
    TDrawingInfoCompare &r = w.Record(sdOriginal);
    // The side is marked loaded because the caption line is drawn only for a loaded side.
    w.SetSideLoaded(sdOriginal, true); // a side without a drawing shows no caption at all
    r.fPath = "/data/plans/";
    r.fFileName = "sheet.tif";
    r.fPage = 3;
    r.fMultiPage = true;
    // ", Page n" is added only for a multi-page drawing.
    w.ShowDrawingCaption(sdOriginal);
    EXPECT_EQ(w.lblOriginal->text(), "/data/plans/sheet.tif, Page 3");
    r.fMultiPage = false;
    r.fPath = "/data/plans"; // the delimiter is ensured
    w.ShowDrawingCaption(sdOriginal);
    EXPECT_EQ(w.lblOriginal->text(), "/data/plans/sheet.tif");
    // A folder path too long for the label is shortened after its first folder with "...", keeps
    // the file name at the end, and fits the label width minus 4.
    r.fPath = "/data/" + QString("very long folder name/").repeated(40);
    w.ShowDrawingCaption(sdOriginal);
    EXPECT_TRUE(w.lblOriginal->text().startsWith("/data/...")) << w.lblOriginal->text().toStdString();
    EXPECT_TRUE(w.lblOriginal->text().endsWith("/sheet.tif"));
    EXPECT_LE(w.lblOriginal->fontMetrics().horizontalAdvance(w.lblOriginal->text()),
              w.lblOriginal->width() - 4);
    r.fFileName.clear();
    // An empty file name gives an empty caption.
    w.ShowDrawingCaption(sdOriginal);
    EXPECT_TRUE(w.lblOriginal->text().isEmpty());
}

TEST_F(MainWindowTest, ASettingTheFileCannotHoldIsReportedAndEverythingElseIsSaved)
{
    QDir().mkpath(QFileInfo(paths.UserSettingsFile).absolutePath());
    {
        QFile f(paths.UserSettingsFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The per-user file starts with one recent project.
        f.write("[Project Files]\r\nJob Count=1\r\nJob 1=/old/one.tsjb\r\n");
    }
    // A folder name with a line break is legal here; the settings file cannot hold it.
    const QString odd = dir.path() + "/site\nplans";
    ASSERT_TRUE(QDir().mkpath(odd));
    {
        Tfrm_Compare &w = CreateShown();
        ASSERT_EQ(w.RecentProjects(), QStringList{"/old/one.tsjb"});
        chooser.Answers = {odd + "/site.tsjb"};
        w.actSaveJobAs->trigger();
        w.actNewJob->trigger(); // the saved job joins the recent projects
        // New Project pushed the saved job ahead of the old entry, so the list holds two.
        ASSERT_EQ(w.RecentProjects(), (QStringList{odd + "/site.tsjb", "/old/one.tsjb"}));
        w.SetTheme(11);
        w.actCompare->setShortcut(QKeySequence("F12"));
        messages.Clear();
        EXPECT_TRUE(w.close());
        ASSERT_EQ(messages.Shown().size(), 1u);
        EXPECT_EQ(messages.Shown()[0].Title, "Settings Not Saved");
        EXPECT_EQ(messages.Shown()[0].Icon, TMsgIcon::Warning);
        // The warning names the section, the key and the value, with the line break shown as a
        // return symbol between spaces.
        EXPECT_TRUE(messages.Shown()[0].Text.contains("Project Files, Job 1: " + dir.path() +
                                                      "/site \u23CE plans/site.tsjb"))
            << messages.Shown()[0].Text.toStdString();
    }
    window.reset();
    QFile ini(paths.UserSettingsFile);
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(ini.readAll());
    // The refused key keeps its old value; every other key, before and after it, is written.
    for (const char *line : {"Job 1=/old/one.tsjb", "Job 2=/old/one.tsjb", "Job Count=2", "Theme No=11",
                             "Compare Shortcut=123", "[Keyboard Shortcuts]"})
        EXPECT_TRUE(text.contains(line)) << line << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains("plans/site.tsjb"));
}

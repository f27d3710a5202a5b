// The window's face as the user meets it: the viewers' right-click menus, what each theme
// paints and whether its texts read, the ribbon at the design size, and the help pages.
#include "app/main_window_actions.h"
#include "app/ribbon.h"
#include "app/themes.h"
#include "components/dialogs/adv_form_styler.h"
#include "components/dialogs/dlg_shell_open_adv.h"
#include "components/dialogs/jam_shell_list.h"
#include "components/dialogs/radio_group_panel.h"
#include "components/viewer/kvq_lead_viewer.h"
#include "components/viewer/kvq_paint_box.h"
#include "platform/stores/help_service.h"
#include "workbench_fixture.h"

#include <QAbstractItemView>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include <set>
#include <vector>

using namespace tessary;
using tessary::test::MainWindowTest;
using tessary::test::WorkbenchTest;

namespace {

using WindowFaceTest = WorkbenchTest;

// What a right click on the viewer's drawing area brings up.
QMenu *RightClick(TKVQLEADViewer *viewer)
{
    // Sends a mouse context-menu event at the centre of the paint box, then returns whichever
    // top-level QMenu is visible, or nullptr if none is. The search runs after sendEvent returns,
    // so it only finds a menu that was shown without blocking.
    QWidget *box = viewer->PaintBox();
    const QPoint at(box->width() / 2, box->height() / 2);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, box->mapToGlobal(at));
    QApplication::sendEvent(box, &event);
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *menu = qobject_cast<QMenu *>(w); menu && menu->isVisible())
            return menu;
    return nullptr;
}

// The menu's items as the user reads them: captions, "-" for a separator, a sub-menu as
// its caption followed by its items in brackets.
QStringList Items(const QMenu *menu)
{
    QStringList items;
    for (QAction *a : menu->actions()) {
        if (a->isSeparator())
            items << "-";
        else if (a->menu())
            items << a->text() + " [" + Items(a->menu()).join(", ") + "]";
        else
            items << a->text();
    }
    return items;
}

// Flattens the menu into its commands in display order. It descends into sub-menus and leaves out
// separators and the sub-menu entries themselves. The tests compare this order.
std::vector<QAction *> Commands(const QMenu *menu)
{
    std::vector<QAction *> commands;
    for (QAction *a : menu->actions()) {
        if (a->menu()) {
            const auto sub = Commands(a->menu());
            commands.insert(commands.end(), sub.begin(), sub.end());
        } else if (!a->isSeparator())
            commands.push_back(a);
    }
    return commands;
}

// Reads one pixel from a fresh render of w, so it sees what the current style paints rather than
// the palette.
QColor PixelOf(QWidget *w, QPoint p)
{
    return w->grab().toImage().pixelColor(p);
}

} // namespace

// Each side's menu must be the viewer's own popup menu and show the expected captions. Its
// commands must be the main window's actions in the same order, so triggering an item runs that
// command.
TEST_F(WindowFaceTest, RightClickShowsEachViewersMenuBoundToItsCommands)
{
    Tfrm_Compare &w = OpenBoth();
    struct Case {
        TSide Side;
        QStringList Items;
        std::vector<QAction *> Commands;
    } const cases[] = {
        {sdOriginal,
         {"Align", "-", "Include Region", "Delete Include Region", "Exclude Region", "Delete Exclude Region",
          "-", "Zoom to Selection", "Fit to Window"},
         {w.actAlignOriginal, w.actIncludeRegion, w.actDeleteInclude, w.actExcludeRegion, w.actDeleteExclude,
          w.actZoomSelOriginal, w.actZoomMaxOriginal}},
        {sdRevised,
         {"Align", "-", "Rotate [CCW 90, 180, CW 90]", "-", "Zoom to Selection", "Fit to Window"},
         {w.actAlignNew, w.actRotateNewCCW90, w.actRotateNew180, w.actRotateNewCW90, w.actZoomSelNew,
          w.actZoomMaxNew}},
    };
    for (const Case &c : cases) {
        QMenu *menu = RightClick(Viewer(c.Side));
        ASSERT_NE(menu, nullptr) << "side " << c.Side;
        EXPECT_EQ(menu, Viewer(c.Side)->GetViewPopupMenu());
        EXPECT_EQ(Items(menu), c.Items);
        EXPECT_EQ(Commands(menu), c.Commands);
        menu->hide();
    }

    // An item runs its command: Align from the menu starts picking on that side, and the
    // menu is put aside until picking ends.
    w.PopNew->actions().first()->trigger();
    // PopNew's first item is Align. Triggering it puts the revised side into align picking, during
    // which a right click brings up no menu. A second trigger ends picking.
    EXPECT_EQ(w.Record(sdRevised).fTakeoffMode, tm_Align);
    EXPECT_EQ(RightClick(Viewer(sdRevised)), nullptr);
    w.PopNew->actions().first()->trigger();
    EXPECT_EQ(w.Record(sdRevised).fTakeoffMode, tm_None);
    QMenu *again = RightClick(Viewer(sdRevised));
    EXPECT_EQ(again, w.PopNew);
    if (again)
        again->hide();
    // Rotate from the sub-menu turns the revised drawing.
    QAction *ccw = Commands(w.PopNew)[1];
    ccw->trigger();
    EXPECT_EQ(w.Record(sdRevised).fRotation, 9000);
}

// At the design size, each theme's text and background pairs must reach a contrast ratio of at
// least 4.5, and sampled pixels must show the theme's colours.
TEST_F(MainWindowTest, EveryThemePaintsThePageColourAndEveryTextReads)
{
    Tfrm_Compare &w = CreateShown();
    w.resize(1206, 623);
    for (const TThemeDef &theme : ThemeMenu()) {
        const QString name = QString::fromUtf8(theme.Caption);
        w.SetTheme(theme.Number);
        QApplication::processEvents();
        // The table the style sheet paints from: every text against what lies behind it.
        for (const TThemeTextPair &pair : ThemeTextPairs(theme))
            EXPECT_GE(ContrastRatio(pair.Text, pair.Back), 4.5) << name.toStdString() << ": " << pair.Role;

        // What is painted: the area around the drawings, the caption band of the ribbon's
        // groups and the tab bar's items.
        for (TSide side : {sdOriginal, sdRevised}) {
            QWidget *box = w.Viewer(side)->PaintBox();
            // Pixels two in from opposite corners, clear of any frame, must both show the page
            // colour.
            EXPECT_EQ(PixelOf(box, {2, 2}), theme.Page) << name.toStdString();
            EXPECT_EQ(PixelOf(box, {box->width() - 3, box->height() - 3}), theme.Page);
        }
        // The static_cast gives the braced list a single element type.
        for (QWidget *panel : {static_cast<QWidget *>(w.Panel5), static_cast<QWidget *>(w.Panel6)})
            EXPECT_EQ(PixelOf(panel, {panel->width() - 2, 2}), theme.Page) << name.toStdString();
        // Only the first caption label found is checked: its band by pixel, its text colour by
        // palette.
        auto *caption = w.Ribbon()->findChild<QLabel *>("RibbonGroupCaption");
        ASSERT_NE(caption, nullptr);
        EXPECT_EQ(PixelOf(caption, {1, 1}), theme.CaptionBand) << name.toStdString();
        EXPECT_EQ(caption->palette().color(QPalette::WindowText), theme.RibbonCaption);
        // The open dialogs take the theme's style.
        for (TSide side : {sdOriginal, sdRevised})
            EXPECT_EQ(w.OpenDialog(side)->Style(), theme.DialogStyle) << name.toStdString();
    }
}

// In tabbed view rgTabs holds exactly two tool buttons. Under every theme, the checked one must
// paint the page colour and the other the tab colour.
TEST_F(MainWindowTest, TheSelectedTabOfTheTabbedViewJoinsThePage)
{
    Tfrm_Compare &w = CreateShown();
    w.ShowTabbed();
    for (const TThemeDef &theme : ThemeMenu()) {
        w.SetTheme(theme.Number);
        QApplication::processEvents();
        const QList<QToolButton *> items = w.rgTabs->findChildren<QToolButton *>();
        ASSERT_EQ(items.size(), 2);
        for (QToolButton *item : items) {
            const QColor expected = item->isChecked() ? theme.Page : theme.Tab;
            EXPECT_EQ(PixelOf(item, {3, 3}), expected) << theme.Caption << " " << item->text().toStdString();
        }
    }
}

TEST_F(MainWindowTest, AtTheDesignSizeTheRibbonShowsEveryCommand)
{
    Tfrm_Compare &w = CreateShown();
    w.resize(1206, 623);
    QApplication::processEvents();
    ASSERT_EQ(w.Ribbon()->width(), 1206);
    for (int page = 0; page < w.Ribbon()->PageCount(); ++page) {
        w.Ribbon()->SetActivePage(page);
        QApplication::processEvents();
        // Each group sits three parents below its page's scroll area. The cast yields nullptr if
        // that nesting changes.
        auto *scroll = qobject_cast<QScrollArea *>(
            w.Ribbon()->Groups(page).first()->parentWidget()->parentWidget()->parentWidget());
        ASSERT_NE(scroll, nullptr);
        const QRect visible = scroll->viewport()->rect();
        for (TRibbonGroup *group : w.Ribbon()->Groups(page))
            for (QToolButton *b : group->findChildren<QToolButton *>()) {
                // Each button's rectangle, mapped into viewport coordinates, must lie wholly
                // inside the viewport, so no command is clipped or scrolled out at 1206 wide.
                const QRect r(b->mapTo(scroll->viewport(), QPoint(0, 0)), b->size());
                const QString name = b->defaultAction() ? b->defaultAction()->objectName() : b->text();
                EXPECT_TRUE(visible.contains(r)) << name.toStdString() << " at " << r.x() << "," << r.y()
                                                 << " " << r.width() << "x" << r.height();
            }
    }

    // A wide window keeps the roomy look: three rows of buttons.
    w.resize(1900, 800);
    QApplication::processEvents();
    // Compact is false at 1900x800 and true again back at the design size, so the switch works
    // both ways.
    EXPECT_FALSE(w.Ribbon()->Compact());
    w.resize(1206, 623);
    QApplication::processEvents();
    EXPECT_TRUE(w.Ribbon()->Compact());
}

namespace {

// Swaps in an opener that records each page's file name and answers with Opens, and points help at
// the shipped folder. The destructor clears the folder and puts back the previous opener.
struct HelpRecorder {
    std::vector<std::string> Pages;
    bool Opens = true; // false: as without a browser
    THelpService::TOpener Old;
    HelpRecorder()
    {
        Old = THelpService::SetOpener([this](const QUrl &u) {
            Pages.push_back(QFileInfo(u.toLocalFile()).fileName().toStdString());
            return Opens;
        });
        THelpService::SetHelpFolder(TESSARY_HELP_DIR);
    }
    ~HelpRecorder()
    {
        THelpService::SetHelpFolder({});
        THelpService::SetOpener(Old);
    }
};

} // namespace

TEST_F(MainWindowTest, F1AndContentsOpenTheirPages)
{
    Tfrm_Compare &w = CreateShown();
    HelpRecorder help;

    // The contents command opens index.html.
    w.actHelp->trigger();
    ASSERT_EQ(help.Pages.size(), 1u);
    EXPECT_EQ(help.Pages.back(), "index.html");

    // F1 on a command's button opens that command's topic; elsewhere the contents.
    QToolButton *open = w.Ribbon()->Groups(0).first()->ButtonsFor(w.actOpenOriginal).first();
    open->setFocus();
    QTest::keyClick(open, Qt::Key_F1);
    EXPECT_EQ(help.Pages.back(), "1210.html");
    w.Viewer(sdOriginal)->PaintBox()->setFocus();
    QTest::keyClick(w.Viewer(sdOriginal)->PaintBox(), Qt::Key_F1);
    EXPECT_EQ(help.Pages.back(), "index.html");

    // F1 in the open dialog opens the dialog's page, whichever control has the focus.
    TdlgShellOpenAdv *dialog = w.OpenDialog(sdOriginal);
    dialog->show();
    // F1 goes to the shell list's current view rather than the dialog, showing that the dialog's
    // page applies whatever control holds the focus.
    QWidget *list = dialog->ShellList()->CurrentView();
    list->setFocus();
    QTest::keyClick(list, Qt::Key_F1);
    EXPECT_EQ(help.Pages.back(), "2200.html");
    const size_t before = help.Pages.size();
    // Ctrl+F1 must open nothing, so the count stays the same.
    QTest::keyClick(list, Qt::Key_F1, Qt::ControlModifier);
    EXPECT_EQ(help.Pages.size(), before) << "Ctrl+F1 is no help key";
    dialog->hide();

    // A page that does not open says so.
    EXPECT_TRUE(messages.Shown().empty());
    // Once the opener reports failure, one Help message names the page that failed.
    help.Opens = false;
    w.actHelp->trigger();
    ASSERT_EQ(messages.Shown().size(), 1u);
    EXPECT_EQ(messages.Shown()[0].Title, "Help");
    EXPECT_TRUE(messages.Shown()[0].Text.startsWith("The help page could not be opened:"));
    EXPECT_TRUE(messages.Shown()[0].Text.endsWith("index.html"));
}

TEST_F(MainWindowTest, EveryHelpContextHasAShippedPageAndEveryLinkLeadsToOne)
{
    Tfrm_Compare &w = Create();
    HelpRecorder help;
    // Contexts used outside the actions are listed by hand beside the contents context, and every
    // action with a nonzero context is added. Each must map to a page name.
    std::set<int> contexts{THelpService::ContentsContext, 900, 1210, 2200, 1200, 1710, 612};
    for (QAction *a : w.Actions())
        if (Tfrm_Compare::ActionHelpContext(a) != 0)
            contexts.insert(Tfrm_Compare::ActionHelpContext(a));
    for (int context : contexts)
        EXPECT_FALSE(THelpService::PageFor(context).isEmpty()) << "context " << context;

    const QDir folder(TESSARY_HELP_DIR);
    // Captures each href target up to a '#' or closing quote, so a link made only of a fragment
    // gives no match. Each target must exist relative to the help folder.
    const QRegularExpression link(QStringLiteral("href=\"([^\"#]+)\""));
    const QStringList pages = folder.entryList({"*.html"}, QDir::Files);
    // There must be at least one page for each distinct context.
    EXPECT_GE(pages.size(), static_cast<qsizetype>(contexts.size()));
    for (const QString &page : pages) {
        QFile f(folder.filePath(page));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        EXPECT_TRUE(text.contains("<title>")) << page.toStdString();
        for (const auto &m : link.globalMatch(text))
            EXPECT_TRUE(folder.exists(m.captured(1)))
                << page.toStdString() << " links to " << m.captured(1).toStdString();
    }
}

// Every page says in prose what its command or dialog does; no page offers CMP files, which
// the program can neither read nor write; the shortcut editor's page lists every default
// shortcut of the command table.
TEST(HelpPages, EveryPageExplainsItsTopicAndPromisesNothingTheProgramCannotDo)
{
    const QDir folder(TESSARY_HELP_DIR);
    const QStringList pages = folder.entryList({"*.html"}, QDir::Files);
    ASSERT_FALSE(pages.isEmpty());
    const QRegularExpression head(QStringLiteral("<head>.*</head>"),
                                  QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    const QRegularExpression sentenceEnd(QStringLiteral("[.:;!?](\\s|$)"));
    const QRegularExpression cmp(QStringLiteral("\\bCMP\\b"));
    const QRegularExpression refusal(QStringLiteral("\\b(cannot|neither|not)\\b"));
    for (const QString &page : pages) {
        QFile f(folder.filePath(page));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // Keeps only the body's visible text: the head and all tags are removed, &amp; is decoded
        // and whitespace is folded. The 400-character minimum therefore counts prose alone.
        const QString text = QString::fromUtf8(f.readAll())
                                 .remove(head)
                                 .remove(tag)
                                 .replace(QLatin1String("&amp;"), "&")
                                 .simplified();
        EXPECT_GE(text.size(), 400) << page.toStdString() << ": " << text.toStdString();
        // A sentence ends at . : ; ! or ? followed by a space or the end of the text. Any sentence
        // naming CMP as a whole word must also contain cannot, neither or not.
        for (const QString &sentence : text.split(sentenceEnd)) {
            if (sentence.contains(cmp)) {
                EXPECT_TRUE(sentence.contains(refusal))
                    << page.toStdString() << ": " << sentence.toStdString();
            }
        }
        // Only 1710.html goes on to the shortcut check.
        if (page != "1710.html")
            continue;
        for (const TActionDef &def : ActionTable()) {
            // Entries with an empty Shortcut string have no default and are skipped. Every other
            // shortcut text must appear verbatim on the page.
            if (*def.Shortcut) {
                EXPECT_TRUE(text.contains(QString::fromLatin1(def.Shortcut)))
                    << def.Name << " " << def.Shortcut;
            }
        }
    }
}

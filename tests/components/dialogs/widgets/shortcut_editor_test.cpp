/*
 * Tests the shortcut editor: which actions it lists in its key-value grid, how one row's shortcut
 * is changed through the capture dialog, which choices it refuses with a message box, and when the
 * changes reach the actions. The fixture builds six actions that differ in tag, visibility,
 * category and shortcut. It gives them to the editor along with a caption, an INI file in a
 * temporary folder, a section and a table of reserved shortcuts. Message boxes go to a scripted
 * service that records what would have been shown. ChangeTo selects a grid row, arms WhenModal to
 * drive the capture dialog, and then double-clicks the list. The actions themselves change only
 * when the editor form is accepted during Execute.
 */
#include "components/dialogs/adv_shortcut_editor.h"

#include "adv_base_modal_helper.h"
#include "components/dialogs/dlg_adv_shortcut_change.h"
#include "components/dialogs/kvq_key_value_grid.h"
#include "components/services/scripted_message_service.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

using namespace tessary;
using tessary::test::WhenModal;

namespace {

// Tag and category are stored as dynamic properties. In the listing test, Contents (tag -1) and
// Big (tag 1000, no keys) never appear in the grid, while tags 0 and 999 do.
QAction *MakeAction(QObject *owner, const char *caption, const char *keys, int tag = 0,
                    bool visible = true, const char *category = "Main")
{
    auto *a = new QAction(QString::fromLatin1(caption), owner);
    a->setShortcut(QKeySequence(QString::fromLatin1(keys)));
    a->setProperty("tag", tag);
    a->setProperty("category", QString::fromLatin1(category));
    a->setVisible(visible);
    return a;
}

// The nine shortcuts the workbench hands to the editor.
constexpr TShortCut kReserved[] = {112, 122, 16467, 16496, 32837, 32845, 32847, 32883, 49224};

// Member order matters. The actions are children of owner, which is declared first and so
// destroyed last, after the editor that refers to them. The scope is destroyed before the boxes it
// routes to.
struct ShortcutEditor : ::testing::Test {
    QObject owner;
    QTemporaryDir dir;
    TScriptedMessageService boxes;
    std::unique_ptr<TMessageServiceScope> scope = std::make_unique<TMessageServiceScope>(boxes);
    QAction *open = MakeAction(&owner, "Open...", "Ctrl+O", 0);
    QAction *compare = MakeAction(&owner, "&Compare", "F5", 999);
    QAction *save = MakeAction(&owner, "Save...", "F6", 0, true, "File");
    QAction *contents = MakeAction(&owner, "Contents...", "F1", -1);
    QAction *hidden = MakeAction(&owner, "Main", "Alt+M", 0, false);
    QAction *big = MakeAction(&owner, "Big", "", 1000);
    TAdvShortcutEditorDlg editor;

    ShortcutEditor()
    {
        // Shows its caption without the ampersand or trailing dots in the grid, so "&Compare" is
        // listed as Compare and "Open..." as Open.
        editor.SetActionList({open, compare, save, contents, hidden, big});
        editor.SetCaption(QStringLiteral("Shortcut Editor"));
        editor.SetINIFile(dir.filePath(QStringLiteral("user.ini")));
        editor.SetINISection(QStringLiteral("Shortcut Editor"));
        editor.SetUseRegistry(false);
        // Ten slots are filled but the size is set to 9. Ctrl+Q in slot 9 therefore lies outside
        // the counted part, and the duplicate test shows it is not refused.
        for (int i = 0; i < 9; ++i)
            editor.setUsedShortCuts(i, kReserved[i]);
        editor.setUsedShortCuts(9, TextToShortCut(QStringLiteral("Ctrl+Q")));
        editor.SetUsedShortCutsSize(9);
    }

    // One line per listed action, in the form name=shortcut text.
    QStringList GridLines() { return editor.Form()->vleShortCut->Strings().Lines(); }

    // Picks the row of name and presses keys in the capture dialog, then OK (or Cancel).
    void ChangeTo(const QString &name, Qt::Key key, Qt::KeyboardModifiers mods, bool ok = true)
    {
        TdlgAdvShortcutEditor *form = editor.Form();
        // The name is escaped so that any special characters in it are matched literally; only a
        // whole name followed by "=" counts.
        const int index = GridLines().indexOf(QRegularExpression(QRegularExpression::escape(name) + "=.*"));
        ASSERT_GE(index, 0) << name.toStdString();
        // Grid row 0 holds the Function and Shortcut headings, so line i of Strings is row i + 1.
        form->vleShortCut->SetRow(index + 1);
        TdlgAdvShortcutChange *capture = form->ShortcutChangeDialog();
        WhenModal(
            [capture, key, mods, ok](QWidget *) {
                // Key_unknown stands for clicking None instead of pressing a key.
                if (key == Qt::Key_unknown)
                    QTest::mouseClick(capture->btnNone, Qt::LeftButton);
                else
                    QTest::keyClick(capture->HotKey, key, mods);
                QTest::mouseClick(ok ? capture->btnOK : capture->btnCancel, Qt::LeftButton);
            },
            form->isVisible() ? form : nullptr);
        // The double-click opens the capture dialog. WhenModal must already be armed by then, or
        // nothing would close it.
        form->ListDblClick();
    }
};

} // namespace

// An editor with no actions returns true from Execute without ever showing its form.
TEST_F(ShortcutEditor, NothingToListShowsNothing)
{
    TAdvShortcutEditorDlg empty;
    EXPECT_TRUE(empty.Execute());
    EXPECT_FALSE(empty.Form()->isVisible());
}

TEST_F(ShortcutEditor, ListsTheCommandsThatTakePart)
{
    editor.Form()->ActionList = {open, compare, save, contents, hidden, big};
    editor.Form()->LoadShortcuts();
    // The lines are sorted by name, not by the order of the action list: Compare comes before Open
    // even though open was given first.
    EXPECT_EQ(GridLines(), (QStringList{"Compare=F5", "Open=Ctrl+O", "Save=F6"}));
    EXPECT_EQ(editor.Form()->vleShortCut->GetCellText(0, 0), QStringLiteral("Function"));
    EXPECT_EQ(editor.Form()->vleShortCut->GetCellText(1, 0), QStringLiteral("Shortcut"));

    editor.Form()->UseCategory = true;
    editor.Form()->ShowNotVisible = true;
    // With categories, names become "Category-Name" and sort on that text, so File-Save comes
    // first. ShowNotVisible adds the hidden action, Main-Main.
    editor.Form()->LoadShortcuts();
    EXPECT_EQ(GridLines(), (QStringList{"File-Save=F6", "Main-Compare=F5", "Main-Main=Alt+M",
                                        "Main-Open=Ctrl+O"}));
}

// Separators are skipped. A submenu's items are listed only when Recurse is set, after the
// top-level items, as "View->Tabs".
TEST_F(ShortcutEditor, MenusAreListedInOrderAndDescendedWithRecurse)
{
    QMenu menu;
    menu.addAction(MakeAction(&owner, "&Zoom", "Ctrl+Z"));
    menu.addSeparator();
    QMenu *sub = menu.addMenu(QStringLiteral("&View"));
    sub->addAction(MakeAction(&owner, "Tabs...", "F2"));
    TAdvShortcutEditorDlg ed;
    ed.SetShortcutMenu(&menu);
    ed.Form()->ShortcutMenu = &menu;
    ed.Form()->LoadShortcuts();
    EXPECT_EQ(ed.Form()->vleShortCut->Strings().Lines(), (QStringList{"Zoom=Ctrl+Z"}));
    ed.Form()->Recurse = true;
    ed.Form()->LoadShortcuts();
    EXPECT_EQ(ed.Form()->vleShortCut->Strings().Lines(), (QStringList{"Zoom=Ctrl+Z", "View->Tabs=F2"}));
}

TEST_F(ShortcutEditor, DuplicateAndReservedShortcutsAreRefused)
{
    TdlgAdvShortcutEditor *form = editor.Form();
    form->ActionList = {open, compare, save};
    // Zero-fills the whole table before the nine reserved values and Ctrl+Q are copied in.
    form->UsedShortCuts = {};
    std::copy(std::begin(kReserved), std::end(kReserved), form->UsedShortCuts.begin());
    form->UsedShortCuts[9] = TextToShortCut(QStringLiteral("Ctrl+Q"));
    form->UsedShortCutsSize = 9;
    form->LoadShortcuts();

    // Ctrl+O belongs to Open, so it counts as already used. Ctrl+S (16467) is the third reserved
    // entry, so it counts as reserved. Both refusals leave the grid unchanged.
    ChangeTo(QStringLiteral("Compare"), Qt::Key_O, Qt::ControlModifier);
    ChangeTo(QStringLiteral("Compare"), Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(boxes.Shown().size(), 2u);
    EXPECT_EQ(boxes.Shown()[0].Text, QStringLiteral("Ctrl+O is already used, please select another shortcut"));
    EXPECT_EQ(boxes.Shown()[1].Text,
              QStringLiteral("Ctrl+S is reserved for another use, please select a different shortcut"));
    EXPECT_EQ(boxes.Shown()[1].Icon, TMsgIcon::Warning);
    EXPECT_EQ(boxes.Shown()[1].Buttons, TMsgButtons::OK);
    EXPECT_TRUE(boxes.Shown()[1].Title.isEmpty());
    EXPECT_EQ(GridLines(), (QStringList{"Compare=F5", "Open=Ctrl+O", "Save=F6"}));

    // Beyond the count the table does not count; a shortcut given in this run is taken.
    ChangeTo(QStringLiteral("Compare"), Qt::Key_Q, Qt::ControlModifier);
    ChangeTo(QStringLiteral("Save"), Qt::Key_Q, Qt::ControlModifier);
    ASSERT_EQ(boxes.Shown().size(), 3u);
    EXPECT_EQ(boxes.Shown()[2].Text, QStringLiteral("Ctrl+Q is already used, please select another shortcut"));
    // Its own shortcut again, and no shortcut, are accepted; a cancelled capture changes nothing.
    ChangeTo(QStringLiteral("Open"), Qt::Key_O, Qt::ControlModifier);
    ChangeTo(QStringLiteral("Save"), Qt::Key_unknown, Qt::NoModifier);
    ChangeTo(QStringLiteral("Open"), Qt::Key_F9, Qt::NoModifier, false);
    EXPECT_EQ(boxes.Shown().size(), 3u);
    EXPECT_EQ(GridLines(), (QStringList{"Compare=Ctrl+Q", "Open=Ctrl+O", "Save="}));
    // Nothing reached the actions yet.
    EXPECT_EQ(compare->shortcut(), QKeySequence(QStringLiteral("F5")));
}

// Cancel runs first, so the OK pass still starts from the original shortcuts. Execute returns true
// either way, so only the actions show which button was pressed.
TEST_F(ShortcutEditor, OkWritesEveryShortcutBackAndCancelNone)
{
    for (const bool ok : {false, true}) {
        WhenModal([this, ok](QWidget *w) {
            TdlgAdvShortcutEditor *form = editor.Form();
            EXPECT_EQ(w, form);
            EXPECT_EQ(form->windowTitle(), QStringLiteral("Shortcut Editor"));
            ChangeTo(QStringLiteral("Compare"), Qt::Key_F8, Qt::NoModifier);
            ChangeTo(QStringLiteral("Save"), Qt::Key_unknown, Qt::NoModifier);
            QTest::mouseClick(ok ? form->btnOK : form->btnCancel, Qt::LeftButton);
        });
        EXPECT_TRUE(editor.Execute());
        EXPECT_EQ(compare->shortcut(), QKeySequence(ok ? QStringLiteral("F8") : QStringLiteral("F5")));
        EXPECT_EQ(save->shortcut(), ok ? QKeySequence() : QKeySequence(QStringLiteral("F6")));
        EXPECT_EQ(open->shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));
        EXPECT_EQ(contents->shortcut(), QKeySequence(QStringLiteral("F1"))); // not listed, untouched
    }
    // F8 and no shortcut clash with nothing, so no message box was needed in either pass.
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(ShortcutEditor, TheReservedTableKeepsToItsBounds)
{
    // The table has slots 0 to 255. Writes outside that range are ignored, and the size is clamped
    // to 0..256. Slot 2 still holds the fixture's 16467.
    editor.setUsedShortCuts(256, 0x41);
    editor.setUsedShortCuts(-1, 0x41);
    EXPECT_EQ(editor.UsedShortCuts(255), 0);
    EXPECT_EQ(editor.UsedShortCuts(2), 16467);
    editor.SetUsedShortCutsSize(1000);
    EXPECT_EQ(editor.UsedShortCutsSize(), 256);
    editor.SetUsedShortCutsSize(-3);
    EXPECT_EQ(editor.UsedShortCutsSize(), 0);
}

TEST_F(ShortcutEditor, FirstShowHasTheDefaultSize)
{
    QSize shown;
    WhenModal([&](QWidget *w) {
        shown = w->size();
        editor.Form()->reject();
    });
    editor.Execute();
    // The size on first show, when the fixture's fresh INI file holds no saved size yet.
    EXPECT_EQ(shown, QSize(367, 263));
}

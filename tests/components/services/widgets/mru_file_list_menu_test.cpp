/*
 * Tests for the menu that lists recently used files as numbered actions placed relative to an
 * anchor action. The fixture gives the list a File menu with "Open" and the anchor "Exit", turns
 * off automatic saving and caption shortening, and flushes deferred deletions after each test. The
 * tests cover where entries go, with or without a separator or submenu, and how rebuilds follow
 * setting changes. They also cover click reporting while the clicked action is rebuilt away, and
 * losing the anchor.
 */
#include "components/services/mru_file_list_menu.h"

#include <QCoreApplication>
#include <QMenu>

#include <gtest/gtest.h>

using namespace tessary;

// Puts PrintTo beside QString, where argument-dependent lookup finds it, so failing checks print
// QString values as quoted text.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

// Lists a menu's captions in order, with "-" for a separator.
QStringList Captions(const QMenu *menu)
{
    QStringList result;
    for (const QAction *a : menu->actions())
        result << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return result;
}

// Destroys every object queued with deleteLater, so a test can check when a menu action has really
// gone.
void DeleteLaterNow()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class MRUMenuTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        open = file.addAction("Open");
        anchor = file.addAction("Exit");
        // Automatic saving is off, and width 0 leaves captions unshortened; one test sets 120 to
        // shorten them.
        list.SetAutoSave(false);
        list.SetMaxCaptionWidth(0);
    }
    // Pending deletions run while the list and the menu still exist.
    void TearDown() override { DeleteLaterNow(); }
    QMenu file;
    QAction *open = nullptr;
    QAction *anchor = nullptr;
    TMRUFileListMenu list;
};

TEST_F(MRUMenuTest, EntriesGoAboveTheAnchorWithNumberedCaptions)
{
    list.SetFileMenu(anchor);
    EXPECT_EQ(Captions(&file), QStringList({"Open", "Exit"})) << "an empty list adds nothing";
    // The last added entry comes first: a.tif gets &1 and b.tif &2.
    list.AddItem("/d/b.tif");
    list.AddItem("/d/a.tif");
    EXPECT_EQ(Captions(&file), QStringList({"Open", "-", "&1 /d/a.tif", "&2 /d/b.tif", "Exit"}));
    EXPECT_EQ(list.ADDMenu(), &file);
    // Changing the separator setting rebuilds the entries at once.
    list.SetInsertSeparator(false);
    EXPECT_EQ(Captions(&file), QStringList({"Open", "&1 /d/a.tif", "&2 /d/b.tif", "Exit"}));
    // Only the menu entries go; the two file names stay in Items().
    list.RemoveAllItems();
    EXPECT_EQ(Captions(&file), QStringList({"Open", "Exit"}));
    EXPECT_EQ(list.Items().size(), 2);
}

TEST_F(MRUMenuTest, SubmenuModeRebuildsWithoutDuplicates)
{
    list.SetFileMenu(anchor);
    list.AddItem("/d/a.tif");
    list.SetSubmenuName("Recent");
    list.SetUseSubmenu(true);
    // Populating twice must still leave a single "Recent" submenu.
    list.PopulateMenu();
    list.PopulateMenu();
    EXPECT_EQ(Captions(&file), QStringList({"Open", "-", "Recent", "Exit"}));
    ASSERT_NE(list.ADDMenu(), nullptr);
    EXPECT_EQ(Captions(list.ADDMenu()), QStringList({"&1 /d/a.tif"}));
    // Back to plain mode: the submenu goes, the entries come beside the anchor.
    list.SetUseSubmenu(false);
    EXPECT_EQ(Captions(&file), QStringList({"Open", "-", "&1 /d/a.tif", "Exit"}));
}

TEST_F(MRUMenuTest, AnAnchorWithItsOwnItemsGetsTheEntriesAppended)
{
    QMenu reopen("Reopen");
    reopen.addAction("Clear list");
    // The anchor now has a submenu of its own, so the entries go into that submenu after a
    // separator, and the File menu keeps only its own actions.
    anchor->setMenu(&reopen);
    list.AddItem("/d/a.tif");
    list.SetFileMenu(anchor);
    EXPECT_EQ(Captions(&reopen), QStringList({"Clear list", "-", "&1 /d/a.tif"}));
    EXPECT_EQ(Captions(&file), QStringList({"Open", "Exit"}));
    // Detaches the local menu from the anchor before the menu goes out of scope.
    anchor->setMenu(nullptr);
}

TEST_F(MRUMenuTest, ShortenedCaptionsKeepTheFullCaption)
{
    list.SetFileMenu(anchor);
    const QString longName = "/very/long/folder/names/that/do/not/fit/in/the/menu/drawing.tif";
    list.AddItem(longName);
    list.SetMaxCaptionWidth(120);
    // Index 2 follows "Open" and the separator.
    auto *item = dynamic_cast<TMRUMenuItem *>(file.actions().at(2)); // after the separator
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->FullCaption, "&1 " + longName);
    EXPECT_EQ(item->ItemNumber, 1);
    EXPECT_TRUE(item->text().startsWith("/.../")) << item->text().toStdString();
    EXPECT_TRUE(item->text().endsWith("drawing.tif"));
    EXPECT_LT(item->text().size(), longName.size());
}

TEST_F(MRUMenuTest, ClickReportsTheEntryAndTheItemOutlivesItsHandler)
{
    list.SetFileMenu(anchor);
    list.AddItem("/d/b.tif");
    list.AddItem("/d/a.tif");
    // Index 3 follows "Open", the separator and "&1 /d/a.tif".
    QPointer<QAction> clicked = file.actions().at(3); // "&2 /d/b.tif"
    QString reported;
    QObject *sender = nullptr;
    bool aliveInHandler = false;
    list.OnMRUItemClick = [&](QObject *s, const QString &name) {
        reported = name;
        sender = s;
        aliveInHandler = !clicked.isNull();
        // With removal on click, b.tif leaves the list, so adding c.tif gives c.tif then a.tif.
        // The clicked action must survive this rebuild until deferred deletions run.
        list.AddItem("/d/c.tif"); // a typical handler opens the file and lists it again
    };
    clicked->trigger();
    EXPECT_EQ(reported, "/d/b.tif");
    EXPECT_EQ(sender, &list);
    EXPECT_TRUE(aliveInHandler);
    EXPECT_FALSE(clicked.isNull());
    EXPECT_EQ(list.Items(), QStringList({"/d/c.tif", "/d/a.tif"}));
    EXPECT_EQ(Captions(&file), QStringList({"Open", "-", "&1 /d/c.tif", "&2 /d/a.tif", "Exit"}));
    DeleteLaterNow();
    // Only now has the clicked action been destroyed.
    EXPECT_TRUE(clicked.isNull());
}

TEST_F(MRUMenuTest, WithoutRemoveOnClickTheItemIsTheSender)
{
    // The clicked entry then stays in the list, and the click reports the action itself as sender.
    list.SetRemoveOnClick(false);
    list.SetFileMenu(anchor);
    list.AddItem("/d/a.tif");
    QAction *item = file.actions().at(2);
    QObject *sender = nullptr;
    list.OnMRUItemClick = [&](QObject *s, const QString &) { sender = s; };
    item->trigger();
    EXPECT_EQ(sender, item);
    EXPECT_EQ(list.Items(), QStringList({"/d/a.tif"}));
}

TEST_F(MRUMenuTest, AnchorDestroyedLeavesNoMenu)
{
    list.SetFileMenu(anchor);
    list.AddItem("/d/a.tif");
    delete anchor;
    anchor = nullptr;
    EXPECT_EQ(list.FileMenu(), nullptr);
    // With no anchor nothing is added, and the old entry and its separator are gone from the File
    // menu.
    list.AddItem("/d/b.tif");
    EXPECT_EQ(Captions(&file), QStringList({"Open"}));
}

} // namespace

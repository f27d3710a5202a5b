/*
 * Tests TMRUFileList, a list of file names kept newest first and capped by Maximum. The tests
 * cover clicks on its entries, saving and loading of numbered values in KeyStore, and the
 * MinimizeName path shortener. OnPopulateMenu is counted to check how often the menu is rebuilt.
 * Store tests point KeyStore at a temporary folder and reset it afterwards.
 */
#include "components/services/mru_file_list.h"

#include "platform/stores/key_store.h"

#include <QTemporaryDir>

#include <algorithm>

#include <gtest/gtest.h>

using namespace tessary;

namespace {

// Exposes the protected ItemClick so a test can stand in for choosing a menu entry.
class ClickableList : public TMRUFileList
{
public:
    using TMRUFileList::ItemClick;
};

TEST(MRUFileList, AddAndInsert)
{
    const QStringList five = {"e", "d", "c", "b", "a"};
    // Traces: in a full list of five, InsertItem(5, "new") puts the name sixth, and trimming to
    // five drops it at once. InsertItem(3, "a") of a listed name moves it to the top, not to index
    // 3.
    const struct {
        const char *what;
        QStringList start;
        int maximum;
        std::function<void(TMRUFileList &)> op;
        QStringList expected;
    } cases[] = {
        {"six names keep the last five",
         {},
         5,
         [](TMRUFileList &l) {
             for (const char *n : {"a", "b", "c", "d", "e", "f"})
                 l.AddItem(n);
         },
         {"f", "e", "d", "c", "b"}},
        {"names that differ only in case are two files",
         {"/jobs/site.tsjb", "x"},
         5,
         [](TMRUFileList &l) { l.AddItem("/jobs/Site.tsjb"); },
         {"/jobs/Site.tsjb", "/jobs/site.tsjb", "x"}},
        {"moved to the top",
         {"x", "y", "/jobs/a"},
         5,
         [](TMRUFileList &l) { l.AddItem("/jobs/a"); },
         {"/jobs/a", "x", "y"}},
        {"insert of a listed name goes to the top",
         five,
         5,
         [](TMRUFileList &l) { l.InsertItem(3, "a"); },
         {"a", "e", "d", "c", "b"}},
        {"insert at the end of a full list is trimmed at once", five, 5,
         [](TMRUFileList &l) { l.InsertItem(5, "new"); }, five},
        {"insert in the middle",
         {"c", "b", "a"},
         5,
         [](TMRUFileList &l) { l.InsertItem(2, "new"); },
         {"c", "b", "new", "a"}},
        {"maximum 0 keeps the list empty", {}, 0, [](TMRUFileList &l) { l.AddItem("a"); }, {}},
        {"remove takes only the exact name",
         {"c", "B", "b", "a"},
         5,
         [](TMRUFileList &l) { l.RemoveItem("b"); },
         {"c", "B", "a"}},
    };
    for (const auto &c : cases) {
        TMRUFileList list;
        // Start lists are written newest first, so they are added from the back. For {"x", "y",
        // "/jobs/a"} the list ends with "x" on top.
        for (auto it = c.start.rbegin(); it != c.start.rend(); ++it)
            list.AddItem(*it);
        // The maximum is set after the start entries are in, so a lower maximum trims them before
        // the operation runs.
        list.SetMaximum(c.maximum);
        c.op(list);
        EXPECT_EQ(list.Items(), c.expected) << c.what;
    }
}

TEST(MRUFileList, InsertOutsideTheListRaises)
{
    TMRUFileList list;
    list.AddItem("a");
    // Valid indexes run from 0 to the item count, so 2 in a one-item list and -1 both throw.
    EXPECT_THROW(list.InsertItem(2, "b"), std::out_of_range);
    EXPECT_THROW(list.InsertItem(-1, "b"), std::out_of_range);
    EXPECT_NO_THROW(list.InsertItem(9, "a")); // a listed name is only moved
    EXPECT_EQ(list.Items(), QStringList({"a"}));
}

TEST(MRUFileList, MaximumAndRebuilds)
{
    TMRUFileList list;
    int rebuilds = 0;
    list.OnPopulateMenu = [&](TMRUFileList &) { ++rebuilds; };
    for (const char *n : {"a", "b", "c", "d", "e"})
        list.AddItem(n);
    // Each AddItem rebuilds the menu once.
    EXPECT_EQ(rebuilds, 5);
    list.SetMaximum(3);
    // Lowering the maximum drops the oldest entries, and raising it again does not bring them
    // back.
    EXPECT_EQ(list.Items(), QStringList({"e", "d", "c"}));
    list.SetMaximum(5);
    EXPECT_EQ(list.Items(), QStringList({"e", "d", "c"}));
    rebuilds = 0;
    list.RemoveItem("not listed");
    // Removing a name that is not listed rebuilds nothing.
    EXPECT_EQ(rebuilds, 0);
    list.SetMaximum(1000);
    // Maximum is capped at 255.
    EXPECT_EQ(list.Maximum(), 255);
}

TEST(MRUFileList, ClickTakesTheEntryAndRemovesIt)
{
    for (const bool removeOnClick : {true, false}) {
        ClickableList list;
        list.SetRemoveOnClick(removeOnClick);
        list.AddItem("a");
        list.AddItem("b");
        QObject item;
        QObject *sender = nullptr;
        QString name;
        list.OnMRUItemClick = [&](QObject *s, const QString &f) {
            sender = s;
            name = f;
        };
        // The list holds "b" then "a", and index 2 picks "a", so entries are numbered from 1 here.
        list.ItemClick(&item, 2);
        EXPECT_EQ(name, "a");
        // With RemoveOnClick, the handler's sender is the list and the entry is removed. Without
        // it, the sender is the clicked item and the list is unchanged.
        EXPECT_EQ(sender, removeOnClick ? static_cast<QObject *>(&list) : &item);
        EXPECT_EQ(list.Items(), removeOnClick ? QStringList({"b"}) : QStringList({"b", "a"}));
    }
}

class MRUFileListStore : public ::testing::Test
{
protected:
    void SetUp() override { KeyStore::SetFolderOverride(dir.path()); }
    void TearDown() override
    {
        KeyStore::Reset();
        KeyStore::SetFolderOverride(QString());
    }
    QTemporaryDir dir;
};

TEST_F(MRUFileListStore, SaveWritesNumberedValuesAfterErasingTheSection)
{
    HKEY key = 0;
    ASSERT_EQ(KeyStore::CreateKey(HKEY_CURRENT_USER, "Software\\Tessary\\MRU Items", KEY_ALL_ACCESS, &key),
              ERROR_SUCCESS);
    // The stale F7 value lets the test see Save clear the key before writing.
    KeyStore::SetValue(key, "F7", REG_SZ, KeyStore::StringData("old"));
    KeyStore::CloseKey(key);

    TMRUFileList list;
    list.SetAutoSave(false);
    // Save returns false before AutoSaveName is set and true after it, even with auto-save off.
    EXPECT_FALSE(list.Save());
    list.SetAutoSaveName("Software\\Tessary");
    list.AddItem("Y");
    list.AddItem("X");
    EXPECT_TRUE(list.Save());
    ASSERT_EQ(KeyStore::OpenKey(HKEY_CURRENT_USER, "Software\\Tessary\\MRU Items", KEY_READ, &key),
              ERROR_SUCCESS);
    QStringList names;
    KeyStore::EnumValues(key, &names);
    // Only F0 and F1 remain: F7 has been erased, and F0 holds the newest name, X.
    EXPECT_EQ(names, QStringList({"F0", "F1"}));
    QByteArray data;
    DWORD type = 0, size = 64;
    KeyStore::QueryValue(key, "F0", &type, &data, &size);
    EXPECT_EQ(KeyStore::TextOf(data), "X");
    KeyStore::CloseKey(key);
}

TEST_F(MRUFileListStore, LoadReadsEntriesByNumberUpToTheMaximum)
{
    HKEY key = 0;
    ASSERT_EQ(KeyStore::CreateKey(HKEY_CURRENT_USER, "Software\\Tessary\\MRU Items", KEY_ALL_ACCESS, &key),
              ERROR_SUCCESS);
    // Written in an order that neither text order nor numeric order matches.
    for (int i : {10, 2, 0, 11, 1, 9, 3, 4, 5, 6, 7, 8})
        KeyStore::SetValue(key, QStringLiteral("F%1").arg(i), REG_SZ,
                           KeyStore::StringData(QStringLiteral("file%1=x").arg(i)));
    // None of F12 (empty), F13 (a DWORD) or Other is loaded, so twelve entries is the most any
    // maximum gives.
    KeyStore::SetValue(key, "F12", REG_SZ, KeyStore::StringData(""));
    KeyStore::SetValue(key, "F13", REG_DWORD, KeyStore::DWordData(1));
    KeyStore::SetValue(key, "Other", REG_SZ, KeyStore::StringData("not an entry"));
    KeyStore::CloseKey(key);

    TMRUFileList list;
    list.SetAutoSave(false);
    EXPECT_FALSE(list.Load());
    list.SetAutoSaveName("Software\\Tessary");
    int rebuilds = 0;
    list.OnPopulateMenu = [&](TMRUFileList &) { ++rebuilds; };
    // Twelve entries stored: the list keeps the first Maximum of them, by number.
    for (int maximum : {255, 12, 5, 1, 0}) {
        list.SetMaximum(maximum);
        rebuilds = 0;
        // Each Load rebuilds the menu exactly once, even with maximum 0.
        EXPECT_TRUE(list.Load());
        QStringList expected;
        // Entries come back in numeric order: maximum 5 gives file0 to file4.
        for (int i = 0; i < std::min(maximum, 12); ++i)
            expected << QStringLiteral("file%1=x").arg(i);
        EXPECT_EQ(list.Items(), expected) << maximum;
        EXPECT_EQ(rebuilds, 1) << maximum;
    }
}

TEST_F(MRUFileListStore, AutoSaveLoadsOnceAndSavesOnDestruction)
{
    {
        // Destroying this list stores its items without an explicit Save call.
        TMRUFileList list;
        list.SetAutoSaveName("Software\\Tessary");
        list.AddItem("/a");
        list.AddItem("/b");
    }
    TMRUFileList again;
    again.SetAutoSaveName("Software\\Tessary");
    // Loaded reads the stored list on its first call only.
    again.Loaded();
    EXPECT_EQ(again.Items(), QStringList({"/b", "/a"}));
    again.AddItem("/c");
    again.Loaded(); // only once: the added entry stays
    EXPECT_EQ(again.Items().first(), "/c");
}

TEST(MinimizeName, ShortensLeadingFolders)
{
    // Width is measured in characters, so each case's width is a character count.
    const auto chars = [](const QString &s) { return static_cast<int>(s.size()); };
    // Folders after the drive or root are replaced by "..." one at a time. The 26-character C:
    // path is kept whole at 100, fits 25 after one folder goes, and shrinks to 20 characters at
    // 24. At 14 the drive goes too. A name without folders is returned whole even when too wide.
    const struct {
        const char *in;
        int width;
        const char *out;
    } cases[] = {
        {"C:\\Jobs\\2024\\Site\\plan.tif", 100, "C:\\Jobs\\2024\\Site\\plan.tif"},
        {"C:\\Jobs\\2024\\Site\\plan.tif", 25, "C:\\...\\2024\\Site\\plan.tif"},
        {"C:\\Jobs\\2024\\Site\\plan.tif", 24, "C:\\...\\Site\\plan.tif"},
        {"C:\\Jobs\\2024\\Site\\plan.tif", 15, "C:\\...\\plan.tif"},
        {"C:\\Jobs\\2024\\Site\\plan.tif", 14, "...\\plan.tif"},
        {"/home/u/drawings/a.pdf", 21, "/.../u/drawings/a.pdf"},
        {"/home/u/drawings/a.pdf", 20, "/.../drawings/a.pdf"},
        {"/home/u/drawings/a.pdf", 18, "/.../a.pdf"},
        {"plain-name-without-folder.tif", 5, "plain-name-without-folder.tif"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MinimizeName(c.in, c.width, chars).toStdString(), c.out) << c.in << " " << c.width;
}

} // namespace

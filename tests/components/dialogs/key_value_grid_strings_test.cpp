/*
 * Tests a list of "key=value" lines: how a line splits, when duplicate keys are refused, how item
 * properties follow their lines through reordering and copying, and which change notices reach the
 * handlers and the host control. TRecordingHost answers the list's questions from its public
 * fields and counts each notice, so a test sets a field and then checks a counter.
 */
#include "components/dialogs/kvq_value_list_strings.h"

#include <gtest/gtest.h>

using namespace tessary;

namespace {

// Records what the lines tell their control.
class TRecordingHost final : public TValueListHost
{
public:
    TKeyOptions Options = 0;
    bool EditUpdate = false;
    bool Editing = false;
    int Changing = 0, Refreshes = 0, Rereads = 0;

    TKeyOptions KeyOptions() const override { return Options; }
    bool InEditUpdate() const override { return EditUpdate; }
    void StringsChanging() override { ++Changing; }
    void Refresh() override { ++Refreshes; }
    void EditorReread() override { ++Rereads; }
    bool EditingCell() const override { return Editing; }
};

// Returns the message of an EValueListError thrown by f, or an empty string when f returns
// normally. Any other exception passes through.
std::string ErrorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const EValueListError &e) {
        return e.what();
    }
    return {};
}

} // namespace

TEST(KeyValueGridStrings, KeysAndValuesSplitAtTheFirstEqualsSign)
{
    const struct {
        const char *line, *key, *value;
    } cases[] = {{"a=1", "a", "1"}, {"c", "", "c"}, {"d=x=y", "d", "x=y"}, {"=v", "", "v"}, {"k=", "k", ""}};
    for (const auto &c : cases) {
        EXPECT_EQ(TKVQAdvValueListStrings::NameOf(QString::fromLatin1(c.line)), QString::fromLatin1(c.key));
        EXPECT_EQ(TKVQAdvValueListStrings::ValueOf(QString::fromLatin1(c.line)), QString::fromLatin1(c.value));
    }
}

TEST(KeyValueGridStrings, UniqueKeysAreEnforcedOnlyWhenAsked)
{
    TRecordingHost host;
    TKVQAdvValueListStrings list(&host);
    list.Add(QStringLiteral("a=1"));
    list.Add(QStringLiteral("a=2")); // no keyUnique: accepted
    EXPECT_EQ(list.Count(), 2);
    // Even without keyUnique, a key containing "=" is refused with an exception.
    EXPECT_EQ(ErrorOf([&] { list.KeyIsValid(QStringLiteral("x=y"), false); }),
              "Key may not contain equals sign (\"=\")");

    host.Options = keyUnique;
    // "A" clashes with the stored "a", so duplicates are found regardless of case. An empty key is
    // accepted.
    EXPECT_FALSE(list.KeyIsValid(QStringLiteral("A"), false));
    EXPECT_TRUE(list.KeyIsValid(QString(), false));
    EXPECT_EQ(ErrorOf([&] { list.Add(QStringLiteral("a=3")); }),
              "A key with the name of \"a\" already exists");
    EXPECT_EQ(list.Count(), 2);
    // A line may keep its own key when it is replaced, but not take another line's.
    list.Assign(QStringList{"a=1", "b=2"});
    list.Put(0, QStringLiteral("a=9"));
    EXPECT_EQ(ErrorOf([&] { list.Put(1, QStringLiteral("a=0")); }),
              "A key with the name of \"a\" already exists");
    EXPECT_EQ(list.Lines(), (QStringList{"a=9", "b=2"}));
}

TEST(KeyValueGridStrings, ARefusedAssignmentKeepsEveryLine)
{
    TRecordingHost host;
    host.Options = keyUnique;
    TKVQAdvValueListStrings list(&host);
    list.Assign(QStringList{"x=1", "y=2"});
    EXPECT_EQ(ErrorOf([&] { list.Assign(QStringList{"p=1", "q=2", "p=3"}); }),
              "A key with the name of \"p\" already exists");
    EXPECT_EQ(list.Lines(), (QStringList{"x=1", "y=2"}));
}

TEST(KeyValueGridStrings, ItemPropertiesTravelWithTheirLines)
{
    TKVQAdvValueListStrings list;
    list.Assign(QStringList{"c=3", "a=1", "b=2"});
    TKVQAdvItemProp readOnly;
    readOnly.SetReadOnly(true);
    readOnly.SetKeyDesc(QStringLiteral("locked"));
    list.PutItemProp(QStringLiteral("a"), readOnly);
    // This gives "c" a default property, which after the sort is non-null at index 2 but not
    // read-only.
    list.PutItemProp(0, TKVQAdvItemProp());
    EXPECT_EQ(ErrorOf([&] { list.PutItemProp(QStringLiteral("zz"), readOnly); }), "Key \"zz\" not found");
    EXPECT_EQ(list.LookupItemProp(QStringLiteral("zz"), false), nullptr);
    // An index out of range yields null even when the second argument is true.
    EXPECT_EQ(list.LookupItemProp(7, true), nullptr);

    list.Sort();
    ASSERT_EQ(list.Lines(), (QStringList{"a=1", "b=2", "c=3"}));
    ASSERT_NE(list.ItemProp(0), nullptr);
    EXPECT_TRUE(list.ItemProp(0)->ReadOnly());
    EXPECT_EQ(list.ItemProp(0)->KeyDesc(), QStringLiteral("locked"));
    EXPECT_EQ(list.ItemProp(1), nullptr);
    ASSERT_NE(list.ItemProp(2), nullptr);
    EXPECT_FALSE(list.ItemProp(2)->ReadOnly());

    list.Exchange(0, 2);
    EXPECT_TRUE(list.ItemProp(2)->ReadOnly());
    list.Insert(0, QStringLiteral("n=0"));
    // Insert shifts properties with their lines, so the read-only one moves from 2 to 3, and
    // Delete brings it back.
    EXPECT_EQ(list.ItemProp(0), nullptr);
    EXPECT_TRUE(list.ItemProp(3)->ReadOnly());
    list.Delete(0);
    EXPECT_TRUE(list.ItemProp(2)->ReadOnly());

    TKVQAdvValueListStrings copy;
    // Assign from another list copies the properties as well as the lines.
    copy.Assign(list);
    EXPECT_EQ(copy.Lines(), list.Lines());
    ASSERT_NE(copy.ItemProp(2), nullptr);
    EXPECT_TRUE(copy.ItemProp(2)->ReadOnly());
    list.Clear();
    EXPECT_EQ(list.ItemProp(0), nullptr);
}

TEST(KeyValueGridStrings, ChangesNotifyTheControlOutsideUpdates)
{
    TRecordingHost host;
    TKVQAdvValueListStrings list(&host);
    int changing = 0, changed = 0;
    list.OnChanging = [&] { ++changing; };
    list.OnChange = [&] { ++changed; };
    list.Add(QStringLiteral("a=1"));
    EXPECT_EQ(changing, 1);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(host.Changing, 1);
    EXPECT_EQ(host.Refreshes, 1);

    list.BeginUpdate();
    list.Add(QStringLiteral("b=1"));
    list.Add(QStringLiteral("c=1"));
    // Inside BeginUpdate no refresh happens. EndUpdate gives one refresh and one OnChange for both
    // adds.
    EXPECT_EQ(host.Refreshes, 1);
    list.EndUpdate();
    EXPECT_EQ(host.Refreshes, 2);
    EXPECT_EQ(changed, 2);

    host.EditUpdate = true; // an edit of a cell is under way: keep its editor open
    list.Delete(0);
    // With a cell edit under way the host is not told of the change, though OnChanging still
    // fires.
    EXPECT_EQ(host.Changing, 1);
    EXPECT_EQ(changing, 2);

    // Edit properties make an open cell editor re-read its text.
    host.Editing = true;
    // Here the lookup with true returns a property. Changing its maximum length while a cell is
    // being edited asks the host once to re-read its editor.
    list.LookupItemProp(0, true)->SetMaxLength(4);
    EXPECT_EQ(host.Rereads, 1);
}

/*
 * Checks TShortcutList, which turns a set of actions or a menu tree into "name=shortcut" lines for
 * a shortcut editor and decides whether one line may take a new key. LoadActions and LoadMenu fill
 * the list, and each load replaces what an earlier one put in. Change then edits one entry at a
 * time. It checks the key against the first slots of a reserved table and against every loaded
 * command, including those that got no line. CleanCaption makes the names, and ShortcutRefusalText
 * words a refusal.
 */
#include "components/dialogs/shortcut_list.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tessary;

namespace {

// The nine shortcuts the workbench keeps for itself.
TShortCutArray WorkbenchReserved()
{
    // Value-initialised, so every slot past the nine copied below keeps its value-initialised
    // value.
    TShortCutArray table{};
    // The Change tests expect Ctrl+S, Alt+M, Alt+O and Ctrl+Alt+H to be refused as reserved with
    // this table and a count of 9, so those keys must stay among these nine values.
    const TShortCut nine[] = {112, 122, 16467, 16496, 32837, 32845, 32847, 32883, 49224};
    std::copy(std::begin(nine), std::end(nine), table.begin());
    // Slot 9 holds a real key so the tests can show that a count of 9 leaves it out: an entry may
    // take it.
    table[9] = TextToShortCut(QStringLiteral("Ctrl+Q")); // beyond the count: not reserved
    return table;
}

// Fields are {caption, category, shortcut, tag, visible, source}; the last one is what
// Entry(...).Source reports back.
std::vector<TShortcutAction> SomeActions()
{
    // Each filter shows here: tags 0 and 999 are listed while -1 and 1000 are not, "Main" is
    // invisible, "&Compare" carries an accelerator that CleanCaption drops, and "Hidden" and
    // "Main" hold keys that stay taken though they get no line.
    return {
        {QStringLiteral("Open..."), QStringLiteral("File"), TextToShortCut(QStringLiteral("Ctrl+O")), 0, true,
         0},
        {QStringLiteral("&Compare"), QStringLiteral("Tools"), TextToShortCut(QStringLiteral("F5")), 0, true,
         1},
        {QStringLiteral("align"), QStringLiteral("Tools"), 0, 999, true, 2},
        {QStringLiteral("Contents..."), QStringLiteral("Help"), 0, -1, true, 3},
        {QStringLiteral("Hidden"), QStringLiteral("View"), TextToShortCut(QStringLiteral("Alt+F")), 1000,
         true, 4},
        {QStringLiteral("Main"), QStringLiteral("View"), TextToShortCut(QStringLiteral("Alt+M")), 0, false,
         5},
    };
}

} // namespace

// CleanCaption drops a single '&', turns "&&" into a literal '&', cuts everything from the first
// "..." on, and renames the cleaned caption "Start Takeoff" to "Stop Takeoff" only on an exact,
// case-sensitive match, so a lower-case or prefixed form is left alone.
TEST(ShortcutList, CleanCaptionTurnsCaptionsIntoNames)
{
    const struct {
        const char *caption, *name;
    } cases[] = {
        {"&Save As...", "Save As"},
        {"A&&B", "A&B"},
        {"Open... more...", "Open"},
        {"Start Takeoff", "Stop Takeoff"},
        {"&Start Takeoff...", "Stop Takeoff"},
        {"start Takeoff", "start Takeoff"},
        {"File-Start Takeoff", "File-Start Takeoff"},
        {"Plain", "Plain"},
    };
    // Streaming the caption into the failure message names the case that broke, since every case
    // runs through the same line.
    for (const auto &c : cases)
        EXPECT_EQ(CleanCaption(QString::fromLatin1(c.caption)), QString::fromLatin1(c.name)) << c.caption;
}

TEST(ShortcutList, ActionsAreFilteredByTagAndVisibilityAndSortedWithoutCase)
{
    TShortcutList list;
    // With both flags off, "Contents..." (tag -1), "Hidden" (tag 1000) and the invisible "Main"
    // are dropped. The rest sort ignoring case, so "align" comes before "Compare" although 'a'
    // follows 'C' in code order.
    list.LoadActions(SomeActions(), false, false);
    EXPECT_EQ(list.Lines(), (QStringList{"align=", "Compare=F5", "Open=Ctrl+O"}));
    EXPECT_EQ(list.Entry(0).Source, 2);
    EXPECT_EQ(list.Entry(2).ShortCut, TextToShortCut(QStringLiteral("Ctrl+O")));

    std::vector<TShortcutAction> actions = SomeActions();
    // With its category cleared, "Compare" gets no prefix while the others read "Category-Name".
    actions[1].Category.clear();
    // The second load replaces the first. With both flags set the invisible "Main" appears, and
    // the whole prefixed text decides the order, so "Compare" sorts before "File-Open". Tags -1
    // and 1000 still stay out.
    list.LoadActions(actions, true, true);
    EXPECT_EQ(list.Lines(),
              (QStringList{"Compare=F5", "File-Open=Ctrl+O", "Tools-align=", "View-Main=Alt+M"}));
}

TEST(ShortcutList, MenusKeepTheirOrderAndDescendOnlyWithRecurse)
{
    // Menu item fields are {caption, shortcut, visible, source, children}.
    std::vector<TShortcutMenuItem> menu = {
        {QStringLiteral("&Zoom"), TextToShortCut(QStringLiteral("Ctrl+Z")), true, 0, {}},
        {QStringLiteral("-"), 0, true, 1, {}},
        {QStringLiteral("&View"),
         0,
         true,
         2,
         {{QStringLiteral("Tabs..."), TextToShortCut(QStringLiteral("F2")), true, 3, {}},
          {QStringLiteral("Gone"), 0, false, 4, {}}}},
        {QStringLiteral("Apply"), 0, true, 5, {}},
    };
    TShortcutList list;
    // Without recursion the "-" separator, the sub-menu "View" and its children are all left out.
    // Lines keep menu order instead of sorting, so "Zoom" stays before "Apply".
    list.LoadMenu(menu, false);
    EXPECT_EQ(list.Lines(), (QStringList{"Zoom=Ctrl+Z", "Apply="}));
    // With recursion a visible child reads "Parent->Child", the sub-menu header still gets no
    // line, and the invisible "Gone" is skipped. Entry(1) is the child, whose source is 3.
    list.LoadMenu(menu, true);
    EXPECT_EQ(list.Lines(), (QStringList{"Zoom=Ctrl+Z", "View->Tabs=F2", "Apply="}));
    EXPECT_EQ(list.Entry(1).Source, 3);
}

TEST(ShortcutList, ChangesAreRefusedForDuplicatesAndReservedShortcuts)
{
    const TShortCutArray reserved = WorkbenchReserved();
    TShortcutList list;
    list.LoadActions(SomeActions(), false, false); // align=, Compare=F5, Open=Ctrl+O
    const TShortCut ctrlO = TextToShortCut(QStringLiteral("Ctrl+O"));
    const TShortCut ctrlS = TextToShortCut(QStringLiteral("Ctrl+S"));

    EXPECT_EQ(list.Change(0, ctrlO, reserved, 9), TShortcutChange::Duplicate);
    EXPECT_EQ(ShortcutRefusalText(TShortcutChange::Duplicate, ctrlO),
              QStringLiteral("Ctrl+O is already used, please select another shortcut"));
    // Ctrl+S belongs to no command but is among the first nine table values, so it is refused as
    // reserved.
    EXPECT_EQ(list.Change(0, ctrlS, reserved, 9), TShortcutChange::Reserved);
    EXPECT_EQ(ShortcutRefusalText(TShortcutChange::Reserved, ctrlS),
              QStringLiteral("Ctrl+S is reserved for another use, please select a different shortcut"));
    // Refused changes leave every line as it was.
    EXPECT_EQ(list.Lines(), (QStringList{"align=", "Compare=F5", "Open=Ctrl+O"}));

    // Beyond the count the table does not count; the entry's own shortcut is no duplicate.
    EXPECT_EQ(list.Change(0, reserved[9], reserved, 9), TShortcutChange::Accepted);
    EXPECT_EQ(list.Change(2, ctrlO, reserved, 9), TShortcutChange::Accepted);
    // A shortcut given earlier in the same run is taken.
    EXPECT_EQ(list.Change(1, reserved[9], reserved, 9), TShortcutChange::Duplicate);
    // No shortcut is never a duplicate, and it keeps the line.
    EXPECT_EQ(list.Change(1, 0, reserved, 9), TShortcutChange::Accepted);
    EXPECT_EQ(list.Change(2, 0, reserved, 9), TShortcutChange::Accepted);
    // Accepted changes rewrite their lines, and a removed shortcut leaves nothing after the '='.
    EXPECT_EQ(list.Lines(), (QStringList{"align=Ctrl+Q", "Compare=", "Open="}));
    EXPECT_EQ(list.Entry(1).ShortCut, 0);
}

TEST(ShortcutList, AnAcceptedChangeSortsAgainAndReservedCountsAreBounded)
{
    TShortCutArray reserved{}; // all zero: no shortcut is then reserved
    TShortcutList list;
    list.LoadActions(SomeActions(), false, false);
    // A count of 0 brings no table slot into play, so removing Compare's shortcut is accepted.
    EXPECT_EQ(list.Change(1, 0, reserved, 0), TShortcutChange::Accepted);
    // A count of 1 brings slot 0 into play, and it holds the same value as the empty shortcut
    // asked for, so the same request is now reserved.
    EXPECT_EQ(list.Change(1, 0, reserved, 1), TShortcutChange::Reserved);
    // A count beyond the table or below zero reads no entry outside it.
    EXPECT_EQ(list.Change(1, 0, reserved, 100000), TShortcutChange::Reserved);
    // A negative count acts like 0, while the huge count above acted like the whole table.
    EXPECT_EQ(list.Change(1, 0, reserved, -5), TShortcutChange::Accepted);

    std::vector<TShortcutMenuItem> menu = {{QStringLiteral("b"), 0, true, 0, {}},
                                           {QStringLiteral("A"), 0, true, 1, {}}};
    // Loading the menu replaces the action lines, and "b" and "A" stand in menu order.
    list.LoadMenu(menu, false);
    EXPECT_EQ(list.Lines(), (QStringList{"b=", "A="}));
    // After an accepted change the list sorts again ignoring case, even though it came from a
    // menu, so "A" moves ahead and the changed "b" ends up at index 1.
    EXPECT_EQ(list.Change(0, TextToShortCut(QStringLiteral("F3")), reserved, 0), TShortcutChange::Accepted);
    EXPECT_EQ(list.Lines(), (QStringList{"A=", "b=F3"}));
}

TEST(ShortcutList, ShortcutsOfCommandsLeftOutAreTaken)
{
    // An empty table with a count of 0 below means every refusal here comes from a command's key,
    // never from the table.
    const TShortCutArray none{};
    const auto key = [](const char *text) { return TextToShortCut(QString::fromLatin1(text)); };
    // "Gone" is invisible with F7, and "View" has a child "Tabs" on F2 that only recursion lists.
    const std::vector<TShortcutMenuItem> menu = {
        {QStringLiteral("Zoom"), key("Ctrl+Z"), true, 0, {}},
        {QStringLiteral("Gone"), key("F7"), false, 1, {}},
        {QStringLiteral("View"), 0, true, 2, {{QStringLiteral("Tabs"), key("F2"), true, 3, {}}}},
    };
    const struct {
        const char *what;
        std::function<void(TShortcutList &)> load;
        const char *key;
        TShortcutChange expected;
    } cases[] = {
        {"an invisible action", [](TShortcutList &l) { l.LoadActions(SomeActions(), false, false); }, "Alt+M",
         TShortcutChange::Duplicate},
        {"an action tagged out of range", [](TShortcutList &l) { l.LoadActions(SomeActions(), true, false); },
         "Alt+F", TShortcutChange::Duplicate},
        {"a key nobody has", [](TShortcutList &l) { l.LoadActions(SomeActions(), false, false); }, "Alt+G",
         TShortcutChange::Accepted},
        {"an invisible menu item", [&menu](TShortcutList &l) { l.LoadMenu(menu, true); }, "F7",
         TShortcutChange::Duplicate},
        {"an item of a sub-menu left out", [&menu](TShortcutList &l) { l.LoadMenu(menu, false); }, "F2",
         TShortcutChange::Duplicate},
        {"a reload forgets the previous source's commands",
         [&menu](TShortcutList &l) {
             l.LoadActions(SomeActions(), false, false);
             // The menu load replaces the actions, so Alt+M, held by the invisible "Main", is free
             // again.
             l.LoadMenu(menu, true);
         },
         "Alt+M", TShortcutChange::Accepted},
    };
    // A fresh list per case keeps one case's loads from reaching the next.
    for (const auto &c : cases) {
        TShortcutList list;
        c.load(list);
        const QStringList before = list.Lines();
        EXPECT_EQ(list.Change(0, key(c.key), none, 0), c.expected) << c.what;
        if (c.expected != TShortcutChange::Accepted) {
            EXPECT_EQ(list.Lines(), before) << c.what;
        }
    }
}

// The window keeps Alt+M, Alt+O and Ctrl+Alt+H for commands the editor does not list: the
// user is told they are reserved, not that some command already has them.
TEST(ShortcutList, ReservedKeysOfCommandsLeftOutAreRefusedAsReserved)
{
    const TShortCutArray reserved = WorkbenchReserved();
    const auto key = [](const char *text) { return TextToShortCut(QString::fromLatin1(text)); };
    // Only "Compare" (tag 0, visible) gets a line. "Main" and "Options" are dropped by tag -1,
    // "Help" by being invisible, and "Hidden" by tag 1000.
    std::vector<TShortcutAction> actions = {
        {QStringLiteral("Compare"), QString(), key("F5"), 0, true, 0},
        {QStringLiteral("Main"), QString(), key("Alt+M"), -1, true, 1},
        {QStringLiteral("Options"), QString(), key("Alt+O"), -1, true, 2},
        {QStringLiteral("Help"), QString(), key("Ctrl+Alt+H"), 0, false, 3},
        {QStringLiteral("Hidden"), QString(), key("Alt+F"), 1000, true, 4},
    };
    const struct {
        const char *key;
        TShortcutChange expected;
        const char *text;
    } cases[] = {
        {"Alt+M", TShortcutChange::Reserved,
         "Alt+M is reserved for another use, please select a different shortcut"},
        {"Alt+O", TShortcutChange::Reserved,
         "Alt+O is reserved for another use, please select a different shortcut"},
        {"Ctrl+Alt+H", TShortcutChange::Reserved,
         "Ctrl+Alt+H is reserved for another use, please select a different shortcut"},
        {"Alt+F", TShortcutChange::Duplicate, "Alt+F is already used, please select another shortcut"},
    };
    // Every key is held by a dropped command. The first three are also reserved and come back as
    // Reserved, so for such a key the table wins. Alt+F is not among the nine and comes back as a
    // duplicate.
    for (const auto &c : cases) {
        TShortcutList list;
        list.LoadActions(actions, false, false);
        ASSERT_EQ(list.Lines(), QStringList{"Compare=F5"});
        const TShortcutChange result = list.Change(0, key(c.key), reserved, 9);
        EXPECT_EQ(result, c.expected) << c.key;
        // The refusal text writes the key in its own text form, so the message names the same key
        // that was asked for.
        EXPECT_EQ(ShortcutRefusalText(result, key(c.key)), QString::fromLatin1(c.text)) << c.key;
        EXPECT_EQ(list.Lines(), QStringList{"Compare=F5"}) << c.key;
    }
}

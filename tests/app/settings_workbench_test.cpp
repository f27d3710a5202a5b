/*
 * Checks the workbench's settings layer against an in-memory store. The main options, the
 * all-users drawings folder, the recent-project list and the keyboard shortcuts are each saved to
 * or restored from a TMapSettingsIO, with the section chosen first, and the tests read back the
 * keys it recorded. Restoring must fall back to defaults or designed values when keys are missing
 * or out of range, and must bound how much it reads. The last tests check the shortcut code
 * conversions, the paths built from the documents, shared and program folders, and the creation of
 * an empty user settings file.
 */
#include "app/shortcut_codes.h"
#include "app/workbench_paths.h"
#include "app/workbench_settings.h"
#include "components/services/mru_file_list.h"
#include "settings_map_io.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tessary;
using tessary::test::TMapSettingsIO;

TEST(SettingsWorkbench, FirstRunDefaults)
{
    // With no keys stored, every field takes RestoreMainSettings' default. The second argument is
    // the only default the caller supplies, and it becomes DrawingFilePath unchanged.
    TMapSettingsIO io;
    io.setSection("Main");
    const TWorkbenchSettings s = RestoreMainSettings(io, "/shared/brennix/Tessary/Drawings");
    EXPECT_TRUE(s.UseAcrobat);
    EXPECT_EQ(s.AdditionColor, 0x008000u);
    EXPECT_EQ(s.DeletionColor, 0x0000FFu);
    EXPECT_EQ(s.ColorFilterPosition, 10);
    EXPECT_EQ(s.PixelFilterPosition, 10);
    EXPECT_TRUE(s.ShowScrollbars);
    EXPECT_TRUE(s.ShowAlignmentPoints);
    EXPECT_TRUE(s.ShowRegions);
    EXPECT_TRUE(s.ChangesOnOriginal);
    EXPECT_FALSE(s.AllowResizing);
    EXPECT_FALSE(s.TabbedDrawingView);
    EXPECT_EQ(s.DrawingFilePath, "/shared/brennix/Tessary/Drawings");
    EXPECT_EQ(s.LastJobPath, "");
    EXPECT_EQ(s.ThemeNo, 0);
}

TEST(SettingsWorkbench, SaveWritesEveryKeyInOrderAndReadsBack)
{
    TWorkbenchSettings s;
    s.UseAcrobat = false;
    s.AdditionColor = 0x123456;
    s.DeletionColor = 0x654321;
    s.ColorFilterPosition = 20;
    s.PixelFilterPosition = 1;
    s.ShowScrollbars = false;
    s.ShowAlignmentPoints = false;
    s.ShowRegions = false;
    s.ChangesOnOriginal = false;
    s.AllowResizing = true;
    s.TabbedDrawingView = true;
    s.DrawingFilePath = "/data/drawings";
    s.LastJobPath = "/data/jobs";
    s.ThemeNo = 12;
    // Every field differs from its first-run value, so a key that was not written or not read back
    // shows as a mismatch.
    TMapSettingsIO io;
    io.setSection("Main");
    SaveMainSettings(io, s);
    // The written order is not the struct's: Allow Resizing comes second, right after Use Acrobat.
    // The store records each key as section/key, hence the Main/ prefix built below.
    const QStringList order{"Use Acrobat", "Allow Resizing", "Addition Color", "Deletion Color",
                            "Color Filter Position", "Pixel Filter Position", "Show Scrollbars",
                            "Show Alignment Points", "Show Regions", "Changes on Original",
                            "Tabbed Drawing View", "Drawing File Path", "Last Job Path", "Theme No"};
    QStringList expected;
    for (const QString &k : order)
        expected << "Main/" + k;
    EXPECT_EQ(io.Written, expected);
    // The drawing-path default is ignored here because Drawing File Path was written above.
    const TWorkbenchSettings r = RestoreMainSettings(io, "unused");
    EXPECT_EQ(r.UseAcrobat, s.UseAcrobat);
    EXPECT_EQ(r.AdditionColor, s.AdditionColor);
    EXPECT_EQ(r.DeletionColor, s.DeletionColor);
    EXPECT_EQ(r.ColorFilterPosition, 20);
    EXPECT_EQ(r.PixelFilterPosition, 1);
    EXPECT_EQ(r.ShowScrollbars, false);
    EXPECT_EQ(r.ShowAlignmentPoints, false);
    EXPECT_EQ(r.ShowRegions, false);
    EXPECT_EQ(r.ChangesOnOriginal, false);
    EXPECT_EQ(r.AllowResizing, true);
    EXPECT_EQ(r.TabbedDrawingView, true);
    EXPECT_EQ(r.DrawingFilePath, "/data/drawings");
    EXPECT_EQ(r.LastJobPath, "/data/jobs");
    EXPECT_EQ(r.ThemeNo, 12);
}

TEST(SettingsWorkbench, FilterPositionsOutsideTheRangeStartInTheMiddle)
{
    struct Case {
        QString stored;
        int expected;
    };
    // Positions 1 to 20 are kept as stored. Anything outside that range, or text that is not a
    // number, restores as 10: "21" gives 10 while "20" gives 20, and "x" gives 10.
    for (const Case &c : {Case{"0", 10}, Case{"21", 10}, Case{"20", 20}, Case{"1", 1},
                          Case{"-5", 10}, Case{"x", 10}}) {
        TMapSettingsIO io;
        io.Sections["Main"]["Color Filter Position"] = c.stored;
        io.Sections["Main"]["Pixel Filter Position"] = c.stored;
        io.setSection("Main");
        const TWorkbenchSettings s = RestoreMainSettings(io, "");
        EXPECT_EQ(s.ColorFilterPosition, c.expected) << c.stored.toStdString();
        EXPECT_EQ(s.PixelFilterPosition, c.expected) << c.stored.toStdString();
    }
}

TEST(SettingsWorkbench, ThemeOutsideTheMenuIsKept)
{
    TMapSettingsIO io;
    // Unlike the filter positions, the theme number has no range check on restore, so 42 comes
    // back as 42.
    io.Sections["Main"]["Theme No"] = "42";
    io.setSection("Main");
    EXPECT_EQ(RestoreMainSettings(io, "").ThemeNo, 42);
}

TEST(SettingsWorkbench, AllUsersDrawingsFolder)
{
    TMapSettingsIO io;
    // RestoreAllUsersDrawings selects the Folders section itself, so the caller need not. A
    // missing Drawings key yields the fallback argument.
    EXPECT_EQ(RestoreAllUsersDrawings(io, "fallback"), "fallback");
    EXPECT_EQ(io.Section, "Folders");
    io.Sections["Folders"]["Drawings"] = "/srv/drawings";
    EXPECT_EQ(RestoreAllUsersDrawings(io, "fallback"), "/srv/drawings");
}

TEST(SettingsWorkbench, RecentProjectsRestore)
{
    struct Case {
        const char *name;
        QMap<QString, QString> keys;
        QStringList expected;
    };
    // Each case gives the raw keys of the Project Files section and the list expected after
    // restoring. Job Count bounds which Job n keys are read, and empty entries are skipped. At
    // most five are kept, a repeated name keeps only its first place, and names are compared
    // case-sensitively. Without Job Count nothing is read.
    const std::vector<Case> cases{
        {"second entry empty",
         {{"Job Count", "3"}, {"Job 1", "/a.tsjb"}, {"Job 3", "/c.tsjb"}},
         {"/a.tsjb", "/c.tsjb"}},
        {"seven entries keep five",
         {{"Job Count", "7"},
          {"Job 1", "/1"},
          {"Job 2", "/2"},
          {"Job 3", "/3"},
          {"Job 4", "/4"},
          {"Job 5", "/5"},
          {"Job 6", "/6"},
          {"Job 7", "/7"}},
         {"/1", "/2", "/3", "/4", "/5"}},
        {"a repeat moves to the top",
         {{"Job Count", "3"}, {"Job 1", "/a"}, {"Job 2", "/b"}, {"Job 3", "/a"}},
         {"/a", "/b"}},
        {"names that differ only in case are two projects",
         {{"Job Count", "2"}, {"Job 1", "/a"}, {"Job 2", "/A"}},
         {"/a", "/A"}},
        {"keys beyond the count are not read",
         {{"Job Count", "1"}, {"Job 1", "/a"}, {"Job 2", "/b"}},
         {"/a"}},
        {"no count", {{"Job 1", "/a"}}, {}},
    };
    for (const Case &c : cases) {
        TMapSettingsIO io;
        io.Sections["Project Files"] = c.keys;
        io.setSection("Project Files");
        TMRUFileList list;
        // Auto-save is off so that restoring into the list writes nothing back while the case
        // runs.
        list.SetAutoSave(false);
        RestoreRecentProjects(io, list);
        EXPECT_EQ(list.Items(), c.expected) << c.name;
    }
}

// A store that counts the reads, to prove that a huge count is not walked.
class TCountingIO final : public TSettingsIO {
public:
    int reads = 0;
    void setSection(const QString &) override {}
    QString restoreString(const QString &, const QString &def) override { ++reads; return def; }
    // Every integer read, Job Count included, answers two billion, and every string read answers
    // its default. Each Job entry therefore looks empty and the list stays empty, so only the
    // number of reads shows whether the loop was cut off.
    int restoreInteger(const QString &, int) override { return 2000000000; }
    bool restoreBool(const QString &, bool def) override { return def; }
    void saveString(const QString &, const QString &) override {}
    void saveInteger(const QString &, int) override {}
    void saveBool(const QString &, bool) override {}
};

TEST(SettingsWorkbench, RecentProjectsReadingIsBoundedWhateverTheCount)
{
    TCountingIO io;
    TMRUFileList list;
    list.SetAutoSave(false);
    RestoreRecentProjects(io, list);
    EXPECT_TRUE(list.Items().isEmpty());
    // RecentProjectsReadBound caps the string reads however large the stored count is.
    EXPECT_LE(io.reads, RecentProjectsReadBound);
}

TEST(SettingsWorkbench, RecentProjectsSaveNewestFirst)
{
    TMRUFileList list;
    list.SetAutoSave(false);
    // Inserting at 0 puts the newest name first, so after seven inserts the list starts with /7.
    for (const QString name : {"/1", "/2", "/3", "/4", "/5", "/6", "/7"})
        list.InsertItem(0, name);
    TMapSettingsIO io;
    io.setSection("Project Files");
    SaveRecentProjects(io, list.Items());
    // Only five entries are saved, newest as Job 1: /7 through /3, so no Job 6 key exists.
    EXPECT_EQ(io.Sections["Project Files"]["Job Count"], "5");
    EXPECT_EQ(io.Sections["Project Files"]["Job 1"], "/7");
    EXPECT_EQ(io.Sections["Project Files"]["Job 5"], "/3");
    EXPECT_FALSE(io.Sections["Project Files"].contains("Job 6"));
}

TEST(SettingsWorkbench, TwinActionsGetKeysOfTheirOwn)
{
    // Key names are the action caption plus " Shortcut". An entry whose caption was already seen
    // gets "Revised " in front, so the two Align entries save under different keys. Leading spaces
    // in a caption are kept.
    const std::vector<TShortcutEntry> entries{{"Open...", 0}, {"Align", 0}, {"Align", 0},
                                              {"Zoom to Selection", 0}, {"Zoom to Selection", 0},
                                              {"    Addition Color...", 0}};
    EXPECT_EQ(ShortcutKeyNames(entries),
              (QStringList{"Open... Shortcut", "Align Shortcut", "Revised Align Shortcut",
                           "Zoom to Selection Shortcut", "Revised Zoom to Selection Shortcut",
                           "    Addition Color... Shortcut"}));
}

TEST(SettingsWorkbench, ShortcutsRoundTripWithoutSharing)
{
    // Restoring starts from the designed codes and replaces only those the store holds. The Ctrl+Q
    // given to the first Align therefore comes back, while the other two return their saved
    // values, which equal the design.
    const int ctrlQ = scCtrl | 'Q', ctrlA = scCtrl | 'A', ctrlShiftA = scCtrl | scShift | 'A';
    std::vector<TShortcutEntry> designed{{"Align", ctrlA}, {"Align", ctrlShiftA}, {"Compare", 0x74}};
    // The user gave the original side's Align Ctrl+Q.
    std::vector<TShortcutEntry> current = designed;
    current[0].Shortcut = ctrlQ;
    TMapSettingsIO io;
    io.setSection("Keyboard Shortcuts");
    SaveShortcuts(io, current);
    std::vector<TShortcutEntry> restored = designed;
    RestoreShortcuts(io, restored);
    EXPECT_EQ(restored[0].Shortcut, ctrlQ);
    EXPECT_EQ(restored[1].Shortcut, ctrlShiftA);
    EXPECT_EQ(restored[2].Shortcut, 0x74);
}

TEST(SettingsWorkbench, StoredShortcutsThatWouldBeSharedAreRefused)
{
    struct Case {
        const char *name;
        QMap<QString, QString> stored;
        std::vector<int> expected;
    };
    // Entries are restored in order, and a code already taken by an earlier entry is refused. The
    // entry then falls back to its designed code, or to 0 if that is taken too. A stored "0"
    // clears a shortcut outright.
    const int f5 = 0x74, f6 = 0x75;
    const std::vector<Case> cases{
        {"missing keys keep the design", {}, {f5, f6}},
        {"0 clears", {{"Compare Shortcut", "0"}}, {0, f6}},
        // Compare takes F6 first; Save... can keep neither F6 nor its design (F6): none.
        {"a file that gives both the same",
         {{"Compare Shortcut", QString::number(f6)}, {"Save... Shortcut", QString::number(f6)}},
         {f6, 0}},
        {"a later value equal to an earlier one falls back to the design",
         {{"Save... Shortcut", QString::number(f5)}}, {f5, f6}},
    };
    // In the last case Save... asks for F5, which Compare kept from its design, so Save... falls
    // back to its own designed F6.
    for (const Case &c : cases) {
        std::vector<TShortcutEntry> entries{{"Compare", f5}, {"Save...", f6}};
        TMapSettingsIO io;
        io.Sections["Keyboard Shortcuts"] = c.stored;
        io.setSection("Keyboard Shortcuts");
        RestoreShortcuts(io, entries);
        EXPECT_EQ(entries[0].Shortcut, c.expected[0]) << c.name;
        EXPECT_EQ(entries[1].Shortcut, c.expected[1]) << c.name;
    }
}

TEST(SettingsWorkbench, ShortcutCodes)
{
    struct Case {
        QString sequence;
        int code;
    };
    // The codes hold the key in the low bits with the modifiers added above it. Ctrl+S is 16467,
    // that is 16384 plus 83 for 'S'; Alt+E is 32768 plus 69; Ctrl+Alt+H adds both, 49152 plus 72.
    // An empty sequence is code 0, and each case is checked in both directions.
    for (const Case &c : {Case{"F1", 112}, Case{"F11", 122}, Case{"Ctrl+S", 16467},
                          Case{"Ctrl+F1", 16496}, Case{"Alt+E", 32837}, Case{"Alt+M", 32845},
                          Case{"Alt+O", 32847}, Case{"Alt+F4", 32883}, Case{"Ctrl+Alt+H", 49224},
                          Case{"Ctrl+Shift+O", 0x6000 | 'O'}, Case{"", 0}}) {
        EXPECT_EQ(ShortcutToCode(QKeySequence(c.sequence)), c.code) << c.sequence.toStdString();
        EXPECT_EQ(CodeToShortcut(c.code), QKeySequence(c.sequence)) << c.sequence.toStdString();
    }
    // Converting back does not fail on codes it cannot map: -1 and 0x0107 both yield an empty
    // sequence.
    EXPECT_TRUE(CodeToShortcut(-1).isEmpty());
    EXPECT_TRUE(CodeToShortcut(0x0107).isEmpty());
}

TEST(SettingsWorkbench, PathsAndTheAllUsersOverride)
{
    // A trailing slash on the documents folder does not double up. The user settings file and the
    // default job path, which ends in a slash, sit under brennix/Tessary in the documents folder.
    // The all-users settings file, the drawing-files fallback and the drawings folder sit under
    // the shared folder. The program folder appears in none of these five.
    const TWorkbenchPaths p = MakeWorkbenchPaths("/home/u/Documents/", "/srv/shared", "/opt/tessary");
    EXPECT_EQ(p.UserSettingsFile, "/home/u/Documents/brennix/Tessary/Tessary.ini");
    EXPECT_EQ(p.AllUsersSettingsFile, "/srv/shared/brennix/Tessary/Tessary.ini");
    EXPECT_EQ(p.DefaultJobPath, "/home/u/Documents/brennix/Tessary/Jobs/");
    EXPECT_EQ(p.DrawingFilesFallback, "/srv/shared/brennix/Tessary/Drawing Files");
    EXPECT_EQ(p.DrawingsFolder, "/srv/shared/brennix/Tessary/Drawings");

    QTemporaryDir dir;
    // AllUsersFolder follows the variable at the time of the call, so setting and unsetting it
    // changes the answer. When it is unset, the function still yields a non-empty folder of its
    // own.
    qputenv(kAllUsersFolderVariable, dir.path().toUtf8());
    EXPECT_EQ(AllUsersFolder(), dir.path());
    qunsetenv(kAllUsersFolderVariable);
    EXPECT_NE(AllUsersFolder(), dir.path());
    EXPECT_FALSE(AllUsersFolder().isEmpty());
}

TEST(SettingsWorkbench, MissingUserSettingsFileIsCreatedEmpty)
{
    QTemporaryDir dir;
    const QString file = dir.path() + "/docs/brennix/Tessary/Tessary.ini";
    // The docs/brennix/Tessary folders do not exist in the fresh temporary folder, so
    // EnsureUserSettingsFile must create them before writing a zero-length file.
    EXPECT_TRUE(EnsureUserSettingsFile(file));
    EXPECT_TRUE(QFileInfo(file).isFile());
    EXPECT_EQ(QFileInfo(file).size(), 0);
}

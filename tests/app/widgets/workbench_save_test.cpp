// Save Comparison: each file kind written and read back, the side that holds the result,
// the dialog's start entry and default extension, the PDF question, progress and Cancel, and
// no partial files.
#include "workbench_fixture.h"

#include "tests/components/dialogs/widgets/file_list_columns_check.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QTimer>
#include <QTreeView>

#include <deque>

using namespace tessary;
using tessary::test::ColorAt;
using tessary::test::WorkbenchTest;

namespace {

// Stands in for the save dialog. Each call records the title, folder, filters and offered filter
// index, then answers with the next queued name and filter entry, or with an empty string once the
// queue is empty.
class TScriptedComparisonChooser final : public TComparisonFileChooser {
public:
    std::deque<std::pair<QString, int>> Answers; // name and chosen filter entry
    // Asked lets a test prove that no dialog was shown. StartIndex keeps the entry the caller
    // proposed, before the scripted answer overwrites it.
    int Asked = 0, StartIndex = -1;
    QString Title, Folder;
    QStringList Filters;
    QString SaveFileName(QWidget *, const QString &title, const QString &folder,
                         const QStringList &filters, int &FilterIndex) override
    {
        ++Asked;
        Title = title;
        Folder = folder;
        Filters = filters;
        StartIndex = FilterIndex;
        if (Answers.empty())
            return {};
        auto [name, index] = Answers.front();
        Answers.pop_front();
        // FilterIndex goes both in and out. Writing the queued entry back tells the caller which
        // kind was picked, and that kind decides the extension of a name typed without one.
        FilterIndex = index;
        return name;
    }
};

class WorkbenchSaveTest : public WorkbenchTest {
protected:
    // Every test starts here. Both drawings are opened, the scripted chooser is installed, the
    // side that shows changes is chosen and one comparison runs with default alignment. It must
    // complete so that a result exists to save.
    void Compared(bool onOriginal)
    {
        Tfrm_Compare &w = OpenBoth();
        // Installed before any save is triggered, so every save below asks this chooser.
        WB().SetComparisonFileChooser(&files);
        (onOriginal ? w.actOptShowChangesOriginal : w.actOptShowChangesRevised)->trigger();
        w.actDefaultAlignment->trigger();
        Compare(1);
        ASSERT_EQ(WB().LastResult().Outcome, TCompareOutcome::Completed);
    }
    // The file's pixels equal the shown side's colours, and the marks are there.
    void ExpectFileShows(const QString &file, TSide side)
    {
        // The file is read back at 24 bits so each pixel compares as an RGB colour with the side's
        // bitmap. The sizes are asserted first because the loop walks the file's dimensions over
        // both bitmaps.
        BITMAPHANDLE b{};
        ASSERT_EQ(fixtures::Load(file, 24, &b), SUCCESS) << file.toStdString();
        const BITMAPHANDLE &shown = WB().Image(side).BitmapHdl();
        ASSERT_EQ(b.Width, shown.Width);
        ASSERT_EQ(b.Height, shown.Height);
        long long differ = 0, marks = 0;
        for (int y = 0; y < b.Height; ++y)
            for (int x = 0; x < b.Width; ++x) {
                const TColor c = fixtures::RgbAt(b, x, y);
                differ += c != ColorAt(shown, x, y);
                // A pixel in the addition or deletion colour counts as a mark. The total must
                // equal the result's mark count, so the file keeps every mark and gains none.
                marks += c == window->AdditionColor() || c == window->DeletionColor();
            }
        L_FreeBitmap(&b);
        EXPECT_EQ(differ, 0);
        EXPECT_EQ(marks, WB().LastResult().Counts.Marks());
    }
    // Hidden files are listed too, so a dot-named temporary left behind would change the snapshot
    // that tests compare before and after a save.
    QStringList FolderEntries() const
    {
        return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    TScriptedComparisonChooser files;
};

TEST_F(WorkbenchSaveTest, EachKindIsWrittenAndReadsBackWithTheMarks)
{
    Compared(true);
    // The names typed without an extension show that filter entry 2 is the PNG kind and entry 3
    // the TIFF kind. A given extension is written in its own case.
    struct Case {
        const char *Name;
        int Filter;
        const char *Written;
    } const cases[] = {
        {"result.png", 2, "result.png"},
        {"result.tif", 3, "result.tif"},
        {"result.TIFF", 3, "result.TIFF"}, // the kind ignores case
        {"typed", 2, "typed.png"},         // no extension: the chosen kind's
        {"typed", 3, "typed.tif"},
    };
    for (const Case &c : cases) {
        files.Answers.push_back({dir.path() + "/" + c.Name, c.Filter});
        window->actSaveComparison->trigger();
        EXPECT_TRUE(messages.Shown().empty()) << c.Name;
        ExpectFileShows(dir.path() + "/" + c.Written, sdOriginal);
    }
    // Checked after the loop, these reflect only the last of the five calls: four filter entries,
    // .cmp listed in entry 1, and TIFF proposed as the start.
    EXPECT_EQ(files.Title, "Save Compare Result");
    EXPECT_EQ(files.StartIndex, 3) << "starts on TIFF";
    EXPECT_EQ(files.Filters.size(), 4);
    EXPECT_TRUE(files.Filters[1].contains("*.cmp"));
    EXPECT_EQ(QDir(files.Folder), QDir(dir.path()));
}

TEST_F(WorkbenchSaveTest, PdfAsksFirstAndNoWritesNothing)
{
    Compared(true);
    const QString pdf = dir.path() + "/result.pdf";
    files.Answers.push_back({pdf, 0});
    // The reply is queued before the trigger because the question is asked while the save runs. A
    // No must leave no file at all.
    messages.Answer(TMsgResult::No);
    window->actSaveComparison->trigger();
    ASSERT_EQ(messages.Shown().size(), 1u);
    EXPECT_EQ(messages.Shown()[0].Title, "Saving to PDF");
    EXPECT_EQ(messages.Shown()[0].Icon, TMsgIcon::Warning);
    EXPECT_FALSE(QFile::exists(pdf));

    files.Answers.push_back({pdf, 0});
    messages.Answer(TMsgResult::Yes);
    window->actSaveComparison->trigger();
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.read(5) == "%PDF-");
}

// Every kind is written behind the busy window, whose bar follows the writer to its end; a
// Cancel pressed while it writes ends the save with no message, no file and an older file
// kept.
TEST_F(WorkbenchSaveTest, TheSaveShowsItsProgressAndCanBeCancelled)
{
    Compared(true);
    TBusyDialog &busy = WB().BusyDialog();
    for (const char *name : {"progress.pdf", "progress.png", "progress.tif"}) {
        SCOPED_TRACE(name);
        const QString file = dir.path() + "/" + name;
        messages.Clear();
        // Only the PDF pass asks the question. For PNG and TIFF the queued Yes goes unused and is
        // cleared on the next pass.
        messages.Answer(TMsgResult::Yes); // the PDF question
        files.Answers.push_back({file, 0});
        window->actSaveComparison->trigger();
        EXPECT_EQ(busy.DialogCaption(), "Saving Comparison");
        // The busy window shows the bare file name without its folder. After a finished save its
        // bar stands at its maximum of 100.
        EXPECT_EQ(busy.StatusMessage(), name);
        EXPECT_EQ(busy.ProgressMax(), 100);
        EXPECT_EQ(busy.Progress(), 100);
        ExpectFileShows(file, sdOriginal);

        // Replacing the fresh file with five known bytes lets the cancelled save below prove that
        // it left an existing file untouched.
        QFile older(file);
        ASSERT_TRUE(older.open(QIODevice::WriteOnly));
        older.write("older");
        older.close();
        const QStringList before = FolderEntries();
        messages.Clear();
        messages.Answer(TMsgResult::Yes);
        files.Answers.push_back({file, 0});
        // A zero-delay timer fires only once an event loop runs, so the cancel flag is set while
        // the save is under way, not before it starts.
        QTimer::singleShot(0, window.get(), [&busy] { busy.SetCancelled(true); });
        window->actSaveComparison->trigger();
        EXPECT_LT(busy.Progress(), 100);
        // The PDF pass may still show its question, so only a box with any other title fails.
        for (const TMessageRequest &box : messages.Shown())
            EXPECT_EQ(box.Title, "Saving to PDF") << "no box for a cancel";
        EXPECT_EQ(FolderEntries(), before) << "no temporary left";
        ASSERT_TRUE(older.open(QIODevice::ReadOnly));
        EXPECT_EQ(older.readAll(), "older");
        older.close();
    }
}

// The result is made on the revised side, and then the original option is checked. The saved file
// must still match the revised side.
TEST_F(WorkbenchSaveTest, TheSideHoldingTheResultIsSavedWhateverIsCheckedNow)
{
    Compared(false);
    window->actOptShowChangesOriginal->trigger();
    files.Answers.push_back({dir.path() + "/revised-result.png", 2});
    window->actSaveComparison->trigger();
    ExpectFileShows(dir.path() + "/revised-result.png", sdRevised);
}

TEST_F(WorkbenchSaveTest, AFailedSaveLeavesNoFileAndKeepsAnOlderOne)
{
    Compared(true);
    const QStringList before = FolderEntries();
    struct Case {
        const char *Name;
        const char *Title;
    } const cases[] = {
        {"result.cmp", "Error Saving Drawing"},   // listed, but cannot be written here
        {"result.tsjb", "Unable to Save Drawing"}, // not a drawing kind at all
    };
    for (const Case &c : cases) {
        messages.Clear();
        // Filter entry 1 is given for both cases. The .cmp kind is listed there but is expected to
        // fail, while .tsjb is no drawing kind, and each gives its own error title.
        files.Answers.push_back({dir.path() + "/" + c.Name, 1});
        window->actSaveComparison->trigger();
        ASSERT_EQ(messages.Shown().size(), 1u) << c.Name;
        EXPECT_EQ(messages.Shown()[0].Title, c.Title);
        EXPECT_EQ(messages.Shown()[0].Icon, TMsgIcon::Error);
        EXPECT_FALSE(messages.Shown()[0].Text.contains("XXXX")) << "names the user's file";
        EXPECT_EQ(FolderEntries(), before) << "no partial or temporary file";
    }
    // An older file under the same name survives a failed save.
    const QString old = dir.path() + "/result.cmp";
    QFile f(old);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("old");
    f.close();
    messages.Clear();
    files.Answers.push_back({old, 1});
    window->actSaveComparison->trigger();
    ASSERT_EQ(messages.Shown().size(), 1u);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "old");
}

TEST_F(WorkbenchSaveTest, AFileThatCannotBeWrittenIsNamedWithTheReason)
{
    Compared(true);
    QFile plain(dir.path() + "/plain.txt");
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    // A folder named taken.tif occupies the target path, so the writer meets a directory where the
    // file should go.
    ASSERT_TRUE(QDir(dir.path()).mkdir("taken.tif"));
    const QString cases[] = {
        dir.path() + "/plain.txt/result.tif", // a folder that is a file: even root cannot write
        dir.path() + "/missing/result.png",   // a folder that is not there
        dir.path() + "/taken.tif",            // a folder where the file should go
    };
    for (const QString &name : cases) {
        SCOPED_TRACE(name.toStdString());
        messages.Clear();
        files.Answers.push_back({name, 3});
        window->actSaveComparison->trigger();
        ASSERT_EQ(messages.Shown().size(), 1u);
        const TMessageRequest &box = messages.Shown()[0];
        EXPECT_EQ(box.Title, "Error Saving Drawing");
        EXPECT_EQ(box.Icon, TMsgIcon::Error);
        EXPECT_EQ(box.Text.count(name), 1) << box.Text.toStdString();
        // The reason is whatever follows the first blank line. For a text "name\n\nreason" this
        // gives "reason", which must not be empty.
        const QString reason = box.Text.section("\n\n", 1).trimmed();
        EXPECT_FALSE(reason.isEmpty()) << box.Text.toStdString();
        // The whole text may be at most 199 characters longer than the path.
        EXPECT_LT(box.Text.size(), name.size() + 200) << box.Text.toStdString();
    }
}

// Save follows the result. It is on after a compare, off after Reset, on again after comparing
// anew, and off once the side holding the result gets a new drawing.
TEST_F(WorkbenchSaveTest, SaveIsOfferedOnlyWhileAResultIsShown)
{
    Compared(true);
    EXPECT_TRUE(window->actSaveComparison->isEnabled());
    window->actReset->trigger();
    EXPECT_FALSE(window->actSaveComparison->isEnabled());
    window->actSaveComparison->trigger(); // a disabled action runs nothing
    EXPECT_EQ(files.Asked, 0);
    Compare(1);
    EXPECT_TRUE(window->actSaveComparison->isEnabled());
    // A new drawing on the side that holds the result takes its marks away.
    Open(sdOriginal, original);
    EXPECT_FALSE(window->actSaveComparison->isEnabled());
}

} // namespace

namespace {

// The real dialog appears when the chooser is cleared. Because trigger blocks inside it, a 20 ms
// timer inspects the active modal dialog, checks the file list's columns once the tree view is
// visible, and rejects the dialog so that trigger returns.
TEST_F(WorkbenchSaveTest, TheSaveDialogShowsItsColumnsWhole)
{
    // The platform's own dialog, as it first opens on the drawings' folder.
    Compared(true);
    WB().SetComparisonFileChooser(nullptr);
    ::testing::AssertionResult readable = ::testing::AssertionFailure() << "no dialog appeared";
    bool seen = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        seen = true;
        auto *tree = dialog->findChild<QTreeView *>("treeView");
        if (!tree || !tree->isVisible())
            return;
        // The rows and their details come from the model's reader thread.
        readable = testing_fixture::ColumnsReadable(*tree);
        // Ticks are counted only once the tree is visible. After more than 250 ticks of 20 ms,
        // about five seconds, the poll gives up and closes the dialog anyway.
        if (readable || poll.property("ticks").toInt() > 250) {
            dialog->reject();
            return;
        }
        poll.setProperty("ticks", poll.property("ticks").toInt() + 1);
    });
    poll.start(20);
    window->actSaveComparison->trigger();
    poll.stop();
    EXPECT_TRUE(seen);
    EXPECT_TRUE(readable) << readable.message();
    EXPECT_TRUE(messages.Shown().empty());
}

} // namespace

/*
 * Drives the main comparison window through its project commands and checks what a job file keeps,
 * how unsaved changes are guarded before a job is replaced or the window closes, and how the
 * recent-projects menu orders, names and opens its entries. Each test builds the window through
 * the fixture. The fixture's chooser answers each file dialog from its Answers list, where an
 * empty answer acts as Cancel, and counts the dialogs in Asked. Its messages object answers each
 * question with the result set by Answer and records every message in Shown. FillJob gives both
 * sides, both regions, both filters and the changes side values a reload can be compared against.
 */
#include "app/job_file.h"
#include "components/services/mru_file_list.h"
#include "main_window_fixture.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QSlider>
#include <QTest>
#include <QToolTip>

using namespace tessary;
using tessary::test::MainWindowTest;

namespace {

// Fills every saved part of a job with values that stand out, such as page 3, a fractional align
// point of 800.5 and a multiplier of 1.5, so a round trip shows that each field was both written
// and read back.
void FillJob(Tfrm_Compare &w)
{
    TDrawingInfoCompare &o = w.Record(sdOriginal);
    o.fPath = "/plans/";
    o.fFileName = "a.tif";
    o.fPage = 3;
    o.fAligned = true;
    o.fAlignPoint1 = {10, 20};
    o.fAlignPoint2 = {800.5, 900};
    TDrawingInfoCompare &n = w.Record(sdRevised);
    n.fPath = "/plans/";
    n.fFileName = "b.pdf";
    n.fAligned = true;
    n.fRotation = 9000;
    n.fAcrobatMultiplier = 1.5;
    n.fUseAcrobat = true;
    n.fAlignPoint1 = {11, 21};
    n.fAlignPoint2 = {801, 903};
    // The false call sets the exclude region and the true call sets the include region; after a
    // reload, ExcPt1 reads {5, 6} and IncPt2 reads {1000, 2000}.
    w.SetRegion(false, {5, 6}, {50, 60});
    w.SetRegion(true, {1, 2}, {1000, 2000});
    // The later tests expect these filter values to survive New Project and a reload without the
    // filter keys.
    w.tbColorFilter->setValue(15);
    w.tbPixelFilter->setValue(4);
    // Only the revised option is checked here; after a reload the original option reads unchecked,
    // so the two options act as a pair.
    w.actOptShowChangesRevised->setChecked(true);
}

} // namespace

TEST_F(MainWindowTest, SaveAsThenReopenReproducesTheJob)
{
    Tfrm_Compare &w = CreateShown();
    FillJob(w);
    // The job is marked changed first so the test can see the save clear the flag.
    w.SetJobChanged(true);
    // The blank in the file name checks that a path with a space comes back whole as both the file
    // name and the job name.
    const QString file = dir.path() + "/job one.tsjb";
    chooser.Answers = {file};
    w.actSaveJobAs->trigger();
    EXPECT_EQ(w.JobFileName(), file);
    // The job name is the full path, not just the file name.
    EXPECT_EQ(w.JobName(), file);
    EXPECT_FALSE(w.JobChanged());
    ASSERT_TRUE(QFileInfo(file).isFile());

    // A new project forgets everything but the filters and the changes side.
    w.actNewJob->trigger();
    EXPECT_TRUE(w.Record(sdOriginal).fFileName.isEmpty());
    // {-1, -1} is the point that an unset region reads as.
    EXPECT_EQ(w.ExcPt1(), (TKVQRealPoint{-1, -1}));
    // New Project puts the job it leaves at the top of the recent projects.
    EXPECT_EQ(w.RecentProjects().value(0), file);

    // LoadJob is called directly, so no save question or file dialog comes in between.
    w.LoadJob(file);
    EXPECT_EQ(w.JobFileName(), file);
    const TDrawingInfoCompare &o = w.Record(sdOriginal);
    EXPECT_EQ(o.fPath, "/plans/");
    EXPECT_EQ(o.fFileName, "a.tif");
    EXPECT_EQ(o.fPage, 3);
    EXPECT_TRUE(o.fAligned);
    EXPECT_EQ(o.fAlignPoint2, (TKVQRealPoint{800.5, 900}));
    const TDrawingInfoCompare &n = w.Record(sdRevised);
    EXPECT_EQ(n.fFileName, "b.pdf");
    EXPECT_EQ(n.fRotation, 9000);
    EXPECT_EQ(n.fAcrobatMultiplier, 1.5);
    EXPECT_TRUE(n.fUseAcrobat);
    // FillJob never sets fRevised; it comes from loading the record into the revised side.
    EXPECT_TRUE(n.fRevised);
    EXPECT_EQ(n.fAlignPoint1, (TKVQRealPoint{11, 21}));
    EXPECT_EQ(w.ExcPt1(), (TKVQRealPoint{5, 6}));
    EXPECT_EQ(w.ExcPt2(), (TKVQRealPoint{50, 60}));
    EXPECT_EQ(w.IncPt2(), (TKVQRealPoint{1000, 2000}));
    EXPECT_EQ(w.tbColorFilter->value(), 15);
    EXPECT_EQ(w.tbPixelFilter->value(), 4);
    EXPECT_TRUE(w.actOptShowChangesRevised->isChecked());
    EXPECT_FALSE(w.actOptShowChangesOriginal->isChecked());
    EXPECT_FALSE(w.JobChanged());
    // A loaded job starts with no comparison: Reset and Save comparison are off, and the first
    // status panel is blank.
    EXPECT_FALSE(w.actReset->isEnabled());
    EXPECT_FALSE(w.actSaveComparison->isEnabled());
    EXPECT_TRUE(w.StatusPanel0->text().isEmpty());
}

TEST_F(MainWindowTest, CancelledSaveAsKeepsTheNameAndSaveWithoutNameAsks)
{
    Tfrm_Compare &w = CreateShown();
    // Save Project without a name runs Save As.
    chooser.Answers = {""};
    w.SetJobChanged(true);
    w.actSaveJob->trigger();
    // Save Project asks exactly once; the cancel leaves the job unnamed and still changed.
    EXPECT_EQ(chooser.Asked, 1);
    EXPECT_TRUE(w.JobFileName().isEmpty());
    EXPECT_TRUE(w.JobChanged());

    const QString first = dir.path() + "/first.tsjb";
    chooser.Answers = {first};
    w.actSaveJob->trigger();
    EXPECT_EQ(w.JobFileName(), first);

    // A cancelled Save As keeps the job's previous name.
    chooser.Answers = {""};
    w.actSaveJobAs->trigger();
    EXPECT_EQ(w.JobFileName(), first);
    EXPECT_EQ(w.JobName(), first);

    // Save Project with a name writes without asking.
    w.SetJobChanged(true);
    // The dialog count is recorded so the test can show that Save Project on a named job writes
    // without opening the dialog.
    const int asked = chooser.Asked;
    w.actSaveJob->trigger();
    EXPECT_EQ(chooser.Asked, asked);
    EXPECT_FALSE(w.JobChanged());
}

TEST_F(MainWindowTest, SaveChangesYesSavesThenCloses)
{
    Tfrm_Compare &w = CreateShown();
    w.SetJobChanged(true);
    const QString file = dir.path() + "/closing.tsjb";
    // Answering Yes to the close question leads to Save As, whose queued answer names the file;
    // the close then goes ahead.
    messages.Answer(TMsgResult::Yes);
    chooser.Answers = {file};
    EXPECT_TRUE(w.close());
    EXPECT_TRUE(QFileInfo(file).isFile());
    // The open job goes to the top of the recent projects written at close.
    QFile ini(paths.UserSettingsFile);
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(ini.readAll());
    EXPECT_TRUE(text.contains("Job Count=1")) << text.toStdString();
    EXPECT_TRUE(text.contains("Job 1=" + file));
}

TEST_F(MainWindowTest, SaveThatFailsCountsAsCancel)
{
    Tfrm_Compare &w = CreateShown();
    w.SetJobChanged(true);
    messages.Answer(TMsgResult::Yes);
    // The folder does not exist, so the write fails after the name has been chosen.
    chooser.Answers = {dir.path() + "/no such folder/job.tsjb"};
    // A failed write gives 2, the same result that Cancel gives, so the caller does not discard
    // the job; the job stays unnamed and changed.
    EXPECT_EQ(w.AskSaveChanges(), 2);
    EXPECT_TRUE(w.JobChanged());
    EXPECT_TRUE(w.JobFileName().isEmpty());
    ASSERT_EQ(messages.Shown().size(), 2u); // the question, then the write error
    EXPECT_EQ(messages.Shown()[1].Icon, TMsgIcon::Error);
}

// Cancel at the save question leaves the job as it was; No discards it without saving.
TEST_F(MainWindowTest, NewProjectAsksFirst)
{
    Tfrm_Compare &w = CreateShown();
    FillJob(w);
    w.SetJobChanged(true);
    messages.Answer(TMsgResult::Cancel);
    w.actNewJob->trigger();
    EXPECT_EQ(w.Record(sdOriginal).fFileName, "a.tif");
    EXPECT_TRUE(w.JobChanged());
    messages.Answer(TMsgResult::No);
    w.actNewJob->trigger();
    EXPECT_TRUE(w.Record(sdOriginal).fFileName.isEmpty());
    EXPECT_FALSE(w.JobChanged());
    // The filters and the changes side stay.
    EXPECT_EQ(w.tbColorFilter->value(), 15);
    EXPECT_TRUE(w.actOptShowChangesRevised->isChecked());
}

TEST_F(MainWindowTest, AJobThatCannotBeReadChangesNothing)
{
    Tfrm_Compare &w = CreateShown();
    FillJob(w);
    const TDrawingInfoCompare before = w.Record(sdOriginal);
    struct Case {
        const char *name;
        QByteArray content; // empty: no file at all
    };
    // The cases are a file that does not exist, a multiplier the loader refuses, and a coordinate
    // given as nan.
    for (const Case &c : {Case{"missing", {}},
                          Case{"bad multiplier", "OriginalFile=/x.tif\t0\r\nOriginalFileMultiplier=7\r\n"},
                          Case{"bad coordinate", "ExcludeRegion=nan\t0\t1\t1\r\n"}}) {
        const QString file = dir.path() + "/" + c.name + ".tsjb";
        // An empty content means no file is written, which gives the missing-file case.
        if (!c.content.isEmpty()) {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.content);
        }
        // The message log is cleared on each pass so the count of one belongs to this case alone.
        messages.Clear();
        w.LoadJob(file);
        // Each failure shows exactly one message and leaves the record, the regions and the job
        // name untouched: a load either takes the whole file or none of it.
        EXPECT_EQ(messages.Shown().size(), 1u) << c.name;
        EXPECT_EQ(w.Record(sdOriginal).fFileName, before.fFileName) << c.name;
        EXPECT_EQ(w.ExcPt1(), (TKVQRealPoint{5, 6})) << c.name;
        EXPECT_TRUE(w.JobFileName().isEmpty()) << c.name;
        // The busy flag is released on the failure path as well.
        EXPECT_FALSE(w.BtnBusy());
    }
}

TEST_F(MainWindowTest, AMissingRegionKeyResetsThatRegion)
{
    Tfrm_Compare &w = CreateShown();
    FillJob(w);
    const QString file = dir.path() + "/regions.tsjb";
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file holds only an include region and a pixel filter key; it has no exclude region key
    // and no color filter key.
    f.write("IncludeRegion=3\t4\t30\t40\r\nPixelFilterSetting=15\r\n");
    f.close();
    w.LoadJob(file);
    // The missing exclude key resets that region to {-1, -1} instead of keeping the {5, 6} that
    // FillJob set.
    EXPECT_EQ(w.ExcPt1(), (TKVQRealPoint{-1, -1}));
    EXPECT_EQ(w.IncPt1(), (TKVQRealPoint{3, 4}));
    EXPECT_EQ(w.IncPt2(), (TKVQRealPoint{30, 40}));
    // The filter keys count only when present.
    EXPECT_EQ(w.tbColorFilter->value(), 15);
    // The pixel filter moves from 4 to the file's 15, while the color filter keeps FillJob's 15
    // because its key is absent.
    EXPECT_EQ(w.tbPixelFilter->value(), 15);
}

// A new user's first project dialog starts in the default project folder, which is made
// for it.
TEST_F(MainWindowTest, ProjectDialogsMakeTheDefaultProjectFolderTheFirstTimeTheyNeedIt)
{
    // A pointer to the window's action member lets both commands run the same body.
    struct Case {
        const char *Command;
        QAction *Tfrm_Compare::*Action;
    } const cases[] = {{"Save Project As", &Tfrm_Compare::actSaveJobAs},
                       {"Open Project", &Tfrm_Compare::actOpenJob}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Command);
        // The folder is removed before each pass so each command meets it missing on a fresh
        // window.
        ASSERT_TRUE(QDir(paths.DefaultJobPath).removeRecursively());
        Tfrm_Compare &w = CreateShown();
        ASSERT_FALSE(QFileInfo::exists(paths.DefaultJobPath));
        // The dialog is cancelled, yet the folder has already been created and was offered as the
        // starting folder.
        chooser.Answers = {""};
        (w.*c.Action)->trigger();
        EXPECT_EQ(QDir::cleanPath(chooser.LastFolder), QDir::cleanPath(paths.DefaultJobPath));
        EXPECT_TRUE(QFileInfo(paths.DefaultJobPath).isDir());
        // Destroying the window lets the next pass build a new one through CreateShown.
        window.reset();
    }
}

TEST_F(MainWindowTest, OpenProjectAndRecentProjects)
{
    Tfrm_Compare &w = CreateShown();
    QStringList files;
    // Seven jobs are saved under the names p1 to p7, which is more than the recent list keeps.
    for (int i = 1; i <= 7; ++i) {
        const QString file = dir.path() + QString("/p%1.tsjb").arg(i);
        files << file;
        w.SetJobChanged(true);
        chooser.Answers = {file};
        w.actSaveJobAs->trigger();
        w.NewProject(); // puts the job at the top of the recent projects
    }
    // Five at most, newest first.
    EXPECT_EQ(w.RecentProjects(), (QStringList{files[6], files[5], files[4], files[3], files[2]}));
    // The menu caption is the file name without its folder or its .tsjb suffix.
    ASSERT_EQ(w.mnuRecent->actions().size(), 5);
    EXPECT_EQ(w.mnuRecent->actions()[0]->text(), "p7");

    // Open Project: the save question first; Cancel does nothing.
    w.SetJobChanged(true);
    messages.Answer(TMsgResult::Cancel);
    w.actOpenJob->trigger();
    // The count is still 7 from the seven Save As dialogs: Cancel at the save question stops Open
    // Project before any file dialog opens.
    EXPECT_EQ(chooser.Asked, 7);
    messages.Answer(TMsgResult::No);
    chooser.Answers = {files[0]};
    w.actOpenJob->trigger();
    EXPECT_EQ(w.JobFileName(), files[0]);
    EXPECT_FALSE(w.JobChanged());

    // A recent project: the open job goes to the top, the clicked one leaves the list.
    w.mnuRecent->actions()[1]->trigger(); // p6
    // Lets any work queued by the menu click run before the checks.
    QTest::qWait(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(w.JobFileName(), files[5]);
    // p1 was open when p6 was clicked, so p1 moves to the top of the list.
    EXPECT_EQ(w.RecentProjects().value(0), files[0]);
    EXPECT_FALSE(w.RecentProjects().contains(files[5]));
}

TEST_F(MainWindowTest, RecentProjectsOfOneNameAreToldApartByTheTipTheMenuShows)
{
    Tfrm_Compare &w = CreateShown();
    const QStringList files = {dir.path() + "/site a/job1.tsjb", dir.path() + "/site b/job1.tsjb"};
    for (const QString &file : files) {
        // The folder is made first because Save As does not create missing folders, as the
        // failed-save test shows.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
        w.SetJobChanged(true);
        chooser.Answers = {file};
        w.actSaveJobAs->trigger();
        w.NewProject();
    }
    // The newest entry comes first, so the menu's item 0 is the file in site b.
    ASSERT_EQ(w.RecentProjects(), (QStringList{files[1], files[0]}));
    QMenu *menu = w.mnuRecent;
    // The menu is shown so that actionGeometry gives real item positions for the hover events.
    menu->popup(w.mapToGlobal(QPoint(40, 40)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    for (int i = 0; i < 2; ++i) {
        QAction *item = menu->actions()[i];
        EXPECT_EQ(item->text(), "job1");
        const QPoint at = menu->actionGeometry(item).center();
        // A tooltip event sent at the centre of each item makes the menu show that item's tip.
        QHelpEvent hover(QEvent::ToolTip, at, menu->mapToGlobal(at));
        QApplication::sendEvent(menu, &hover);
        EXPECT_TRUE(QToolTip::isVisible()) << i;
        // Item i holds files[1 - i] because the list is newest first.
        EXPECT_EQ(QToolTip::text(), files[1 - i]) << i;
    }
    QToolTip::hideText();
    menu->hide();
}

TEST_F(MainWindowTest, RecentTitleWithoutDotIsEmpty)
{
    Tfrm_Compare &w = CreateShown();
    // A path whose name has no dot gets an empty caption, while the tip still carries the full
    // path.
    w.MRUFileList1().InsertItem(0, "/jobs/plain");
    w.UpdateRecentMenu();
    ASSERT_EQ(w.mnuRecent->actions().size(), 1);
    EXPECT_EQ(w.mnuRecent->actions()[0]->text(), "");
    EXPECT_EQ(w.mnuRecent->actions()[0]->toolTip(), "/jobs/plain");
}

TEST_F(MainWindowTest, RecentProjectsThatDifferOnlyInCaseAreTwoFiles)
{
    Tfrm_Compare &w = CreateShown();
    const QStringList files = {dir.path() + "/site.tsjb", dir.path() + "/Site.tsjb"};
    for (int i = 0; i < files.size(); ++i) {
        // Each job saves a different color filter value, 3 or 4, so the reload shows which of the
        // two files was opened.
        w.tbColorFilter->setValue(3 + i); // tells the two jobs apart once reloaded
        w.SetJobChanged(true);
        chooser.Answers = {files[i]};
        w.actSaveJobAs->trigger();
        w.NewProject();
    }
    ASSERT_EQ(w.RecentProjects(), (QStringList{files[1], files[0]}));
    // Item 1 is the lower-case site.tsjb; opening it brings back filter 3 and takes that entry out
    // of the list.
    w.mnuRecent->actions()[1]->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(w.JobFileName(), files[0]);
    EXPECT_EQ(w.tbColorFilter->value(), 3);
    // The job open before the click was a new, unnamed project, so nothing took the clicked
    // entry's place.
    EXPECT_EQ(w.RecentProjects(), (QStringList{files[1]}));

    // A project whose file has gone keeps its entry after the failed click.
    ASSERT_TRUE(QFile::remove(files[1]));
    messages.Clear();
    w.mnuRecent->actions()[0]->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(messages.Shown().size(), 1u);
    EXPECT_TRUE(w.RecentProjects().contains(files[1]));
    EXPECT_FALSE(w.BtnBusy());
}

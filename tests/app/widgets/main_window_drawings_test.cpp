/*
 * Drives the main window's drawing commands end to end. Small PNG, JPEG, BMP, TIFF and PDF files
 * are written into the test's temporary folder, and the side's open dialog is answered by a
 * runner. Each test then checks the side's record, its viewer, its label and the messages shown.
 * TScriptedDrawingRunner::Run, defined here, takes answers from the front of its queue,
 * TPreviewThenEscape drives the real dialog through a preview and an Escape, and TThrowingRunner
 * makes the dialog step fail. Other tests cover refused kinds, the filter offered, cancelled
 * opens, job reloading, shortcuts, wheel zoom and resizing of large rasters.
 */
#include "components/dialogs/dlg_shell_open_adv.h"
#include "components/dialogs/jam_shell_list.h"
#include "components/viewer/kvq_lead_viewer.h"
#include "components/viewer/kvq_paint_box.h"
#include "main_window_fixture.h"
#include "tests/support/file_fixtures.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTest>
#include <QWheelEvent>

#include <functional>
#include <stdexcept>

using namespace tessary;
using tessary::test::MainWindowTest;

// Notes what the dialog was offered before answering, so tests can check the title and filter even
// when the answer cancels.
bool tessary::test::TScriptedDrawingRunner::Run(TdlgShellOpenAdv &dialog, QString &fileName, int &page)
{
    ++Asked;
    LastFilter = dialog.Filter();
    LastFilterIndex = dialog.FilterIndex();
    LastTitle = dialog.windowTitle();
    // An empty queue and an empty name both cancel. The empty answer is still consumed, so the
    // next trigger takes the next answer.
    if (Answers.empty() || Answers.front().first.isEmpty()) {
        if (!Answers.empty())
            Answers.pop_front();
        return false;
    }
    fileName = Answers.front().first;
    page = Answers.front().second;
    Answers.pop_front();
    return true;
}

namespace {

// The diagonal line gives the image visible ink, so a drawing shown differs from an empty viewer.
// QImage::save picks the format from the path's suffix.
QString WriteRaster(const QString &path, int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setPen(Qt::black);
    p.drawLine(0, 0, w - 1, h - 1);
    p.end();
    EXPECT_TRUE(image.save(path)) << path.toStdString();
    return path;
}

QString WritePdf(const QString &path)
{
    // A6 at 72 dots per inch keeps the single page small, and the line is the page's only content.
    QPdfWriter pdf(path);
    pdf.setPageSize(QPageSize(QPageSize::A6));
    pdf.setResolution(72);
    QPainter p(&pdf);
    p.drawLine(10, 10, 200, 300);
    p.end();
    return path;
}

// Only the file name matters to the test that uses this; the bytes are not a drawing of any kind.
QString WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

} // namespace

TEST_F(MainWindowTest, OpeningEachKindIntoEachSide)
{
    const QString png = WriteRaster(dir.path() + "/plan.png", 300, 200);
    const QString jpg = WriteRaster(dir.path() + "/plan.jpg", 120, 80);
    const QString bmp = WriteRaster(dir.path() + "/plan.bmp", 64, 48);
    const QString tif = dir.path() + "/plan.tif";
    // Each entry describes one page. Its first value is the width, as the multi-page test below
    // shows with fSizeX 80 for its third page, and the ink function marks the diagonal.
    fixtures::WriteG4Tiff(tif, {{100, 150, 200, 200, [](int x, int y) { return x == y; }}});
    const QString pdf = WritePdf(dir.path() + "/plan.pdf");
    struct Case {
        QString file;
        bool loads;
    };
    const Case cases[] = {{png, true}, {jpg, true}, {bmp, true}, {tif, true}, {pdf, true}};
    Tfrm_Compare &w = CreateShown();
    // Every file is opened into the Original side and then into the Revised side. After each open,
    // the record must name the file, carry fRevised only for the Revised side, be unaligned and
    // match the viewer's width.
    for (const TSide side : {sdOriginal, sdRevised}) {
        for (const Case &c : cases) {
            // Cleared for each case, so the final check sees only the messages from this open.
            messages.Clear();
            drawings.Answers = {{c.file, 0}};
            (side == sdOriginal ? w.actOpenOriginal : w.actOpenNew)->trigger();
            EXPECT_EQ(w.SideLoaded(side), c.loads) << c.file.toStdString();
            EXPECT_EQ(drawings.LastTitle, "Open Drawing File");
            const TDrawingInfoCompare &r = w.Record(side);
            EXPECT_EQ(r.fPath + r.fFileName, c.file);
            EXPECT_EQ(r.fRevised, side == sdRevised);
            EXPECT_FALSE(r.fAligned);
            EXPECT_GT(r.fSizeX, 0) << c.file.toStdString();
            EXPECT_EQ(r.fSizeX, w.Viewer(side)->GetSizeX());
            EXPECT_TRUE(w.JobChanged());
            EXPECT_FALSE(w.BtnBusy());
            EXPECT_EQ((side == sdOriginal ? w.lblOriginal : w.lblNew)->text(), c.file);
            EXPECT_TRUE(messages.Shown().empty()) << messages.Shown().front().Text.toStdString();
        }
    }
    // Once both sides hold drawings, Default Alignment is enabled.
    EXPECT_TRUE(w.actDefaultAlignment->isEnabled());
}

TEST_F(MainWindowTest, AMultiPageTiffOpensAtItsPage)
{
    const QString tif = dir.path() + "/pages.tif";
    const fixtures::Ink diagonal = [](int x, int y) { return x == y; };
    // Three pages of different widths. Asking for page 3 must load the third page, 80 pixels wide,
    // which shows that pages count from 1; the label then ends in ", Page 3".
    fixtures::WriteG4Tiff(tif, {{40, 30, 200, 200, diagonal}, {64, 20, 200, 200, diagonal},
                                {80, 50, 200, 200, diagonal}});
    Tfrm_Compare &w = CreateShown();
    drawings.Answers = {{tif, 3}};
    w.actOpenOriginal->trigger();
    ASSERT_TRUE(w.SideLoaded(sdOriginal));
    EXPECT_EQ(w.Record(sdOriginal).fPage, 3);
    EXPECT_TRUE(w.Record(sdOriginal).fMultiPage);
    EXPECT_EQ(w.Record(sdOriginal).fSizeX, 80);
    EXPECT_TRUE(w.lblOriginal->text().endsWith("pages.tif, Page 3")) << w.lblOriginal->text().toStdString();
}

TEST_F(MainWindowTest, CadKindsAreRefused)
{
    Tfrm_Compare &w = CreateShown();
    // Each CAD suffix is refused with exactly one Unknown File Type message naming the suffix. The
    // record stays empty and the job is not marked changed.
    for (const char *name : {"plan.dwg", "plan.dxf", "plan.dwf"}) {
        const QString file = WriteBytes(dir.path() + "/" + name, "not a raster");
        messages.Clear();
        drawings.Answers = {{file, 0}};
        w.actOpenOriginal->trigger();
        EXPECT_FALSE(w.SideLoaded(sdOriginal));
        ASSERT_EQ(messages.Shown().size(), 1u) << name;
        EXPECT_EQ(messages.Shown()[0].Title, "Unknown File Type");
        EXPECT_EQ(messages.Shown()[0].Text,
                  QString("The file type you have selected (.%1) can not be used in Brennix Tessary.")
                      .arg(QFileInfo(name).suffix()));
        EXPECT_TRUE(w.Record(sdOriginal).fFileName.isEmpty());
        EXPECT_FALSE(w.JobChanged());
    }
}

TEST_F(MainWindowTest, TheFilterFollowsTheOtherSidesFile)
{
    Tfrm_Compare &w = CreateShown();
    // The empty answer cancels, so only the offered filter is observed. With no other drawing
    // open, the Revised dialog starts at index 8, a filter beginning LEAD CMP.
    drawings.Answers = {{"", 0}};
    w.actOpenNew->trigger();
    EXPECT_EQ(drawings.LastFilterIndex, 8);
    EXPECT_TRUE(drawings.LastFilter.startsWith("LEAD CMP")) << drawings.LastFilter.toStdString();
    const QString pdf = WritePdf(dir.path() + "/a.pdf");
    // The PDF opens into the Original side, then the empty answer cancels the Revised dialog. That
    // dialog now starts at the PDF filter, index 0, and its filter leaves out JPEG.
    drawings.Answers = {{pdf, 0}, {"", 0}};
    w.actOpenOriginal->trigger();
    w.actOpenNew->trigger();
    EXPECT_EQ(drawings.LastFilterIndex, 0);
    EXPECT_TRUE(drawings.LastFilter.startsWith("Portable Document")) << drawings.LastFilter.toStdString();
    EXPECT_FALSE(drawings.LastFilter.contains("JPEG"));
}

namespace {

// What the Original side's viewer draws (its scroll bars left out).
QImage Picture(const Tfrm_Compare &w)
{
    // grab renders the paint box alone, so pictures can be compared pixel for pixel without the
    // scroll bars.
    return w.Viewer(sdOriginal)->PaintBox()->grab().toImage();
}

// Previews a file in the side's open dialog, as a click on it would, then leaves the dialog
// with Escape.
class TPreviewThenEscape final : public TDrawingDialogRunner
{
public:
    QString File;
    std::function<void()> WhilePreviewed;
    bool Previewed = false;
    bool Left = false;
    bool Run(TdlgShellOpenAdv &dialog, QString &, int &) override
    {
        // The dialog is shown and the file is selected in its shell list as a click would do it;
        // LoadPreview then starts reading.
        dialog.show();
        dialog.ShellList()->SetPath(QFileInfo(File).path());
        dialog.ShellList()->SetSelected(File);
        dialog.LoadPreview();
        // Reading may finish later, so this waits up to 20000 ms for it. A bitmap width of 120
        // confirms that the preview holds other.png, which is written 120 wide below.
        Previewed = QTest::qWaitFor([&] { return !dialog.PreviewReading(); }, 20000) &&
                    dialog.LeadImage().BitmapWidth() == 120;
        if (WhilePreviewed)
            WhilePreviewed();
        // Escape closes the dialog. Returning false answers the window as a cancel, as an empty
        // name does for the scripted runner.
        QTest::keyClick(&dialog, Qt::Key_Escape);
        Left = !dialog.isVisible();
        return false;
    }
};

} // namespace

// The side's open dialog previews into the image the side shows: the side, released when
// Open began, shows nothing of a file previewed and then not opened, neither while the
// dialog is up nor after it was left; the side is as empty as before its first drawing.
TEST_F(MainWindowTest, ACancelledOpenShowsNothingOfTheFilePreviewed)
{
    const QString first = WriteRaster(dir.path() + "/first.png", 300, 200);
    const QString other = WriteRaster(dir.path() + "/other.png", 120, 90);
    Tfrm_Compare &w = CreateShown();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // Captured before any drawing is opened, as the reference picture of an empty side.
    const QImage empty = Picture(w);
    drawings.Answers = {{first, 0}};
    w.actOpenOriginal->trigger();
    ASSERT_TRUE(w.SideLoaded(sdOriginal));
    ASSERT_NE(Picture(w), empty);

    TPreviewThenEscape escape;
    escape.File = other;
    QImage whileUp;
    escape.WhilePreviewed = [&] { whileUp = Picture(w); };
    w.SetDrawingDialogRunner(&escape);
    // Cancelled after the preview. whileUp is captured while the dialog still shows other.png, and
    // both it and the picture afterwards must equal the empty reference.
    w.actOpenOriginal->trigger();
    ASSERT_TRUE(escape.Previewed);
    ASSERT_TRUE(escape.Left);
    EXPECT_EQ(whileUp, empty);
    EXPECT_FALSE(w.SideLoaded(sdOriginal));
    EXPECT_EQ(w.Viewer(sdOriginal)->GetSizeX(), 0);
    EXPECT_EQ(Picture(w), empty);
    EXPECT_TRUE(w.lblOriginal->text().isEmpty());
    EXPECT_FALSE(w.actZoomMaxOriginal->isEnabled());

    // Opened, the same file shows.
    w.SetDrawingDialogRunner(&drawings);
    // Puts the scripted runner back; the local TPreviewThenEscape lives only until the test ends.
    drawings.Answers = {{other, 0}};
    w.actOpenOriginal->trigger();
    ASSERT_TRUE(w.SideLoaded(sdOriginal));
    EXPECT_EQ(w.Viewer(sdOriginal)->GetSizeX(), 120);
    EXPECT_NE(Picture(w), empty);
    EXPECT_EQ(w.lblOriginal->text(), other);
}

TEST_F(MainWindowTest, ACancelledOpenLeavesTheSideEmptyAndCompareOff)
{
    Tfrm_Compare &w = CreateShown();
    const QString a = WriteRaster(dir.path() + "/a.png", 200, 100);
    const QString b = WriteRaster(dir.path() + "/b.png", 200, 100);
    drawings.Answers = {{a, 0}, {b, 0}};
    w.actOpenOriginal->trigger();
    w.actOpenNew->trigger();
    // Alignment is set by hand rather than through the align commands, so Compare can be enabled
    // with just two loaded sides. The changed flag is then cleared, so the test can see that the
    // cancelled open does not set it.
    w.actDefaultAlignment->setEnabled(true);
    w.SetSideAligned(sdOriginal, true);
    w.SetSideAligned(sdRevised, true);
    w.UpdateCompareAction();
    ASSERT_TRUE(w.actCompare->isEnabled());
    w.SetJobChanged(false);
    drawings.Answers = {{"", 0}};
    w.actOpenNew->trigger();
    EXPECT_FALSE(w.SideLoaded(sdRevised));
    EXPECT_EQ(w.Record(sdRevised).fFileName, "b.png"); // the record keeps its values
    EXPECT_FALSE(w.actCompare->isEnabled());
    EXPECT_FALSE(w.JobChanged());
    EXPECT_FALSE(w.actAlignNew->isEnabled());
    // With neither side holding a drawing, Allow Resizing can be switched again.
    drawings.Answers = {{"", 0}};
    // Cancelling the Original side too leaves no side loaded. Only then may Allow Resizing be
    // switched, and it switches with no message.
    w.actOpenOriginal->trigger();
    messages.Clear();
    const bool resize = w.actOptAllowResizing->isChecked();
    w.actOptAllowResizing->trigger();
    EXPECT_NE(w.actOptAllowResizing->isChecked(), resize);
    EXPECT_TRUE(messages.Shown().empty());
}

TEST_F(MainWindowTest, AllowResizingGoesIntoBothRecordsWhileNoDrawingIsLoaded)
{
    Tfrm_Compare &w = CreateShown();
    // Toggled twice, so both the on and the off state are checked against each side's
    // fResizeDrawing.
    for (int i = 0; i < 2; ++i) {
        w.actOptAllowResizing->trigger();
        const bool on = w.actOptAllowResizing->isChecked();
        EXPECT_EQ(w.Record(sdOriginal).fResizeDrawing, on);
        EXPECT_EQ(w.Record(sdRevised).fResizeDrawing, on);
    }
}

TEST_F(MainWindowTest, BusyOpenDoesNothing)
{
    Tfrm_Compare &w = CreateShown();
    drawings.Answers = {{WriteRaster(dir.path() + "/a.png", 20, 20), 0}};
    // The guard holds the busy flag for this scope, so the open returns without asking the dialog
    // at all.
    TBusyFlagGuard busy(w.BtnBusyFlag());
    w.actOpenOriginal->trigger();
    EXPECT_EQ(drawings.Asked, 0);
    EXPECT_FALSE(w.SideLoaded(sdOriginal));
}

TEST_F(MainWindowTest, ReopeningAJobLoadsBothDrawings)
{
    Tfrm_Compare &w = CreateShown();
    const QString a = WriteRaster(dir.path() + "/a.png", 200, 100);
    const QString b = WriteRaster(dir.path() + "/b.png", 100, 200);
    drawings.Answers = {{a, 0}, {b, 0}};
    w.actOpenOriginal->trigger();
    w.actOpenNew->trigger();
    // The rotation is set on the record before saving, so the job file stores it and LoadJob must
    // apply it to the viewer.
    w.Record(sdRevised).fRotation = 9000;
    const QString job = dir.path() + "/job.tsjb";
    // The chooser answers Save Job As with this path. NewProject then empties both sides before
    // the job is loaded back.
    chooser.Answers = {job};
    w.actSaveJobAs->trigger();
    w.NewProject();
    EXPECT_FALSE(w.SideLoaded(sdOriginal));
    EXPECT_TRUE(w.lblOriginal->text().isEmpty());
    w.LoadJob(job);
    EXPECT_TRUE(w.SideLoaded(sdOriginal));
    EXPECT_TRUE(w.SideLoaded(sdRevised));
    EXPECT_EQ(w.lblNew->text(), b);
    // Turned once by the stored angle: the 100 x 200 drawing lies 200 x 100.
    EXPECT_EQ(w.Viewer(sdRevised)->GetSizeX(), 200);
    EXPECT_EQ(w.Viewer(sdRevised)->GetRotation(), 9000);
    // Loading a job that was just saved leaves it unchanged.
    EXPECT_FALSE(w.JobChanged());
}

TEST_F(MainWindowTest, OpenShortcutsReachTheirSides)
{
    Tfrm_Compare &w = CreateShown();
    QApplication::setActiveWindow(&w);
    drawings.Answers = {{"", 0}, {"", 0}};
    // Ctrl+O and Ctrl+Shift+O each reach an open command, counted by Asked. Both answers are
    // empty, so nothing opens.
    QTest::keyClick(&w, Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(drawings.Asked, 1);
    QTest::keyClick(&w, Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(drawings.Asked, 2);
}

namespace {
class TThrowingRunner final : public TDrawingDialogRunner {
public:
    // An exception from the dialog step must be caught by the window and turned into one File Open
    // Error message. Both the busy flag and the override cursor must be released.
    bool Run(TdlgShellOpenAdv &, QString &, int &) override { throw std::runtime_error("no display"); }
};
} // namespace

TEST_F(MainWindowTest, ADialogThatFailsSaysFileOpenError)
{
    Tfrm_Compare &w = CreateShown();
    TThrowingRunner runner;
    w.SetDrawingDialogRunner(&runner);
    w.actOpenOriginal->trigger();
    ASSERT_EQ(messages.Shown().size(), 1u);
    EXPECT_EQ(messages.Shown()[0].Title, "File Open Error");
    EXPECT_TRUE(messages.Shown()[0].Text.startsWith(
        "A file open error occurred in the BrowseDrawingFile method of Tessary.\n\nFile: "));
    EXPECT_FALSE(w.SideLoaded(sdOriginal));
    EXPECT_FALSE(w.BtnBusy());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(MainWindowTest, AWheelStepZoomsTheViewerUnderThePoint)
{
    Tfrm_Compare &w = CreateShown();
    w.resize(1000, 700);
    QApplication::processEvents();
    const QString a = WriteRaster(dir.path() + "/a.png", 2000, 1500);
    // The same file goes into both sides, so each viewer has a drawing, and the Revised scale
    // serves as a control.
    drawings.Answers = {{a, 0}, {a, 0}};
    w.actOpenOriginal->trigger();
    w.actOpenNew->trigger();
    QApplication::processEvents();
    TKVQLEADViewer *original = w.Viewer(sdOriginal), *revised = w.Viewer(sdRevised);
    const double before = original->GetScale(), other = revised->GetScale();
    // The event reaches whatever control lies under the point; the window routes it.
    QWidget *target = original->childAt(original->rect().center()) ? original->childAt(original->rect().center())
                                                                    : original;
    const QPointF local = target->mapFrom(original, original->rect().center());
    // A delta of +120 is one notch away from the user. Only the viewer under the point may zoom
    // in; the Revised viewer's scale must stay as it was.
    QWheelEvent wheel(local, target->mapToGlobal(local), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &wheel);
    EXPECT_GT(original->GetScale(), before);
    EXPECT_EQ(revised->GetScale(), other);
}

TEST_F(MainWindowTest, LargeRastersAreReducedOnlyWhenResizingIsAllowed)
{
    const QString wide = dir.path() + "/wide.tif";
    // 8501 pixels wide, with ink in every column whose index is a multiple of 100.
    fixtures::WriteG4Tiff(wide, {{8501, 100, 200, 200, [](int x, int) { return x % 100 == 0; }}});
    for (const bool allow : {false, true}) {
        Tfrm_Compare &w = CreateShown();
        // Each pass has a fresh window with Allow Resizing set before the open. Off keeps all 8501
        // columns; on reduces the width and sets a positive fAcrobatMultiplier and fResizeDrawing.
        w.actOptAllowResizing->setChecked(allow);
        drawings.Answers = {{wide, 0}};
        w.actOpenOriginal->trigger();
        ASSERT_TRUE(w.SideLoaded(sdOriginal)) << allow;
        if (allow) {
            EXPECT_LT(w.Record(sdOriginal).fSizeX, 8501);
            EXPECT_GT(w.Record(sdOriginal).fAcrobatMultiplier, 0.0);
            EXPECT_TRUE(w.Record(sdOriginal).fResizeDrawing);
        } else {
            EXPECT_EQ(w.Record(sdOriginal).fSizeX, 8501);
        }
        // The changed flag is cleared before the window is destroyed, so the reset closes a window
        // with no changed job.
        w.SetJobChanged(false);
        window.reset();
    }
}

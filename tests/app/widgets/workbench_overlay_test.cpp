// Rotation of the revised drawing, Drawing Info, zoom commands and the enabling of every
// drawing command through a user's session.
#include "workbench_fixture.h"

#include <QLocale>
#include <QMouseEvent>

using namespace tessary;
using tessary::test::TDrawingPair;
using tessary::test::WorkbenchTest;

namespace {

using WorkbenchOverlayTest = WorkbenchTest;

// HandleRotation wraps any angle in hundredths of a degree into 0..35999, negatives included. For
// example, -9000 becomes 27000, 72005 becomes 5 and -1 becomes 35999.
TEST(WorkbenchHandleRotation, BringsAnyAngleIntoOneTurn)
{
    // The two extreme cases check that the full int range wraps without overflow. INT_MAX leaves
    // 11647. INT_MIN is written as -2147483647 - 1 because the literal 2147483648 does not fit in
    // an int, and it is expected to give 36000 - 11648 = 24352.
    const std::pair<int, int> cases[] = {
        {0, 0},         {9000, 9000},      {35999, 35999},   {36000, 0},
        {-9000, 27000}, {-36000, 0},       {72000 + 5, 5},   {-1, 35999},
        {45000, 9000},  {2147483647, 2147483647 % 36000}, {-2147483647 - 1, 36000 - 2147483648LL % 36000},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(TWorkbench::HandleRotation(in), out) << in;
}

// DrawingInfoText prints one indented line per field. Rotation is shown in degrees (27000 becomes
// 270.00) and the multiplier with two decimals. The align points are shown as whole numbers, so
// 8000.6 prints as 8001 and 10.5 as 10. The align lines appear only for the aligned record.
TEST(WorkbenchDrawingInfoText, ListsEveryLineOfTheRecord)
{
    // The C locale fixes the decimal point so the expected strings compare exactly.
    QLocale::setDefault(QLocale::c());
    TDrawingInfoCompare raster;
    raster.Initialize(false, true);
    raster.fFileName = "plan.tif";
    raster.fPath = "/drawings/";
    raster.fPage = 2;
    raster.fSizeX = 8500;
    raster.fSizeY = 6000;
    raster.fRotation = 27000;
    raster.fAcrobatMultiplier = 0.5;
    raster.fAligned = true;
    raster.fAlignPoint1 = {10.5, 20.4};
    raster.fAlignPoint2 = {8000.6, 5000};
    // A record initialised as a PDF shows a UseAcrobat line where the raster shows Resize Drawing.
    // With nothing else set it prints page 0, size 0 x 0 and multiplier -1.00.
    TDrawingInfoCompare pdf;
    pdf.Initialize(true, false);
    pdf.fFileName = "plan.PDF";
    pdf.fPath = "/d/";
    pdf.fUseAcrobat = true;
    const std::pair<const TDrawingInfoCompare *, const char *> cases[] = {
        {&raster, "  FileName: plan.tif\n  Path: /drawings/\n  Page: 2\n  Width: 8500\n  Height: 6000\n"
                  "  Resize Drawing: True\n  Multiplier: 0.50\n  Rotation: 270.00\n"
                  "  Align Point 1: (10, 20)\n  Align Point 2: (8001, 5000)\n"},
        {&pdf, "  FileName: plan.PDF\n  Path: /d/\n  Page: 0\n  Width: 0\n  Height: 0\n"
               "  UseAcrobat: True\n  Multiplier: -1.00\n  Rotation: 0.00\n"},
    };
    for (const auto &[record, text] : cases)
        EXPECT_EQ(TWorkbench::DrawingInfoText(*record), QString(text));
}

// With nothing loaded, the box text names each missing drawing in place of its record.
TEST_F(WorkbenchOverlayTest, DrawingInfoBoxNamesMissingDrawingsAndTheAlignment)
{
    QLocale::setDefault(QLocale::c());
    Tfrm_Compare &w = CreateShown();
    w.resize(1200, 800);
    EXPECT_EQ(WB().DrawingInfoBoxText(), "Original drawing not loaded\n\nRevised drawing not loaded\n\n");
    Open(sdOriginal, original);
    Open(sdRevised, revised);
    w.actDefaultAlignment->trigger();
    // Default alignment puts the original's points on its corners (0, 0) and (419, 319). The
    // revised span is 2 * 419 by 319, so the factors are 838 / 419 = 2 and 319 / 319 = 1, and the
    // offsets are the revised first point (10, 20).
    w.Record(sdRevised).fAlignPoint1 = {10, 20};
    w.Record(sdRevised).fAlignPoint2 = {10 + 2 * 419.0, 20 + 319.0};
    w.actDrawingInfo->trigger();
    ASSERT_EQ(messages.Shown().size(), 1u);
    const TMessageRequest &box = messages.Shown()[0];
    EXPECT_EQ(box.Title, "Drawing Info");
    EXPECT_EQ(box.Icon, TMsgIcon::Information);
    EXPECT_TRUE(box.Text.startsWith("Original Drawing:\n  FileName: original.tif\n"));
    EXPECT_TRUE(box.Text.contains("\nRevised Drawing:\n  FileName: revised.tif\n"));
    EXPECT_TRUE(box.Text.endsWith("\nAlignment Information\n  X Factor: 2.00\n  Y Factor: 1.00\n"
                                  "  X Offset: 10.00\n  Y Offset: 20.00"))
        << box.Text.toStdString();
}

// Each counter-clockwise quarter turn adds 9000 and each clockwise turn subtracts 9000, wrapping
// through HandleRotation. Turning clears only the revised side's alignment, which disables Compare
// and point selection and marks the job changed.
TEST_F(WorkbenchOverlayTest, RotationsAddUpAndClearTheRevisedAlignment)
{
    Tfrm_Compare &w = OpenBoth();
    w.actDefaultAlignment->trigger();
    ASSERT_TRUE(w.actCompare->isEnabled());
    // The job-changed flag is cleared first so the later check proves the rotation set it.
    w.SetJobChanged(false);
    w.actRotateNewCCW90->trigger();
    EXPECT_EQ(w.Record(sdRevised).fRotation, 9000);
    // A quarter turn swaps the sides, so the viewer width becomes the sheet height of 320.
    EXPECT_EQ(Viewer(sdRevised)->GetSizeX(), TDrawingPair::H);
    EXPECT_FALSE(w.Record(sdRevised).fAligned) << "the old points lie elsewhere now";
    EXPECT_TRUE(w.Record(sdOriginal).fAligned);
    EXPECT_FALSE(w.actCompare->isEnabled());
    EXPECT_FALSE(w.actSelPt1New->isEnabled());
    EXPECT_TRUE(w.JobChanged());
    // Traced: 9000 goes CCW to 18000, CW to 9000, then CW to 0.
    w.actRotateNewCCW90->trigger();
    w.actRotateNewCW90->trigger();
    w.actRotateNewCW90->trigger();
    EXPECT_EQ(w.Record(sdRevised).fRotation, 0);
    // A clockwise turn from 0 wraps to 27000 rather than -9000.
    w.actRotateNewCW90->trigger();
    EXPECT_EQ(w.Record(sdRevised).fRotation, 27000);
    // Traced: 27000 goes CW to 18000, CW to 9000, then CCW back to 18000.
    w.actRotateNewCW90->trigger();
    w.actRotateNewCW90->trigger();
    w.actRotateNewCCW90->trigger();
    EXPECT_EQ(w.Record(sdRevised).fRotation, 18000);
    // 18000 plus the half turn is 36000, which wraps to 0.
    w.actRotateNew180->trigger();
    EXPECT_EQ(w.Record(sdRevised).fRotation, 0);
}

// Rotating while a result is shown drops the result and disables Reset and Save. It also discards
// the backup, so the next comparison starts from the turned drawing.
TEST_F(WorkbenchOverlayTest, RotatingAfterAComparisonResetsItAndBacksUpTheTurnedDrawing)
{
    Tfrm_Compare &w = OpenBoth();
    w.actOptShowChangesRevised->trigger();
    w.actDefaultAlignment->trigger();
    Compare(1);
    ASSERT_TRUE(WB().ResultShown());
    ASSERT_TRUE(WB().Image(sdRevised).HasBackupBitmap());
    w.actRotateNew180->trigger();
    EXPECT_FALSE(WB().ResultShown());
    EXPECT_FALSE(w.actReset->isEnabled());
    EXPECT_FALSE(w.actSaveComparison->isEnabled());
    EXPECT_FALSE(WB().Image(sdRevised).HasBackupBitmap());
    // The turned drawing has no marks: the block added at the top left is now at the
    // bottom right, in black.
    const BITMAPHANDLE &b = WB().Image(sdRevised).BitmapHdl();
    // The block covers x 100..119 and y 100..109. A half turn maps it to x 300..319 and y
    // 210..219, so (318, 218) lies one pixel inside its far corner.
    const int x = TDrawingPair::W - 1 - TDrawingPair::AddX0 - 1, y = TDrawingPair::H - 1 - TDrawingPair::AddY0 - 1;
    EXPECT_EQ(tessary::test::ColorAt(b, x, y), 0u);
    // Aligned again, the next comparison backs up and compares the turned drawing.
    w.actDefaultAlignment->trigger();
    // The comparison needs a fresh alignment because the rotation cleared it.
    Compare(1);
    EXPECT_EQ(WB().LastResult().Outcome, TCompareOutcome::Completed);
    w.actReset->trigger();
    // Reset restores the backup made by the second comparison, so that backup is the turned,
    // unmarked drawing.
    EXPECT_EQ(tessary::test::ColorAt(WB().Image(sdRevised).BitmapHdl(), x, y), 0u);
}

// Zoom Match copies the scale and the zoom origin from the other side. Zoom to Max ends a pending
// zoom selection, puts tool 0 back, and fits the whole drawing from the origin.
TEST_F(WorkbenchOverlayTest, ZoomMatchAndFitToWindow)
{
    Tfrm_Compare &w = OpenBoth();
    Viewer(sdOriginal)->ZoomAt(40, 30, 250);
    w.actZoomMatchNew->trigger();
    EXPECT_DOUBLE_EQ(Viewer(sdRevised)->GetScale(), Viewer(sdOriginal)->GetScale());
    EXPECT_EQ(Viewer(sdRevised)->GetZoomOrigin(), Viewer(sdOriginal)->GetZoomOrigin());
    w.actZoomSelNew->trigger();
    EXPECT_TRUE(w.actZoomSelNew->isChecked());
    EXPECT_EQ(w.SideTools(sdRevised)[0], 2);
    w.actZoomMaxNew->trigger();
    EXPECT_FALSE(w.actZoomSelNew->isChecked());
    EXPECT_EQ(w.SideTools(sdRevised)[0], 0);
    EXPECT_EQ(Viewer(sdRevised)->GetZoomOrigin(), QPoint(0, 0));
    // Fitting 420 x 320 into a half of a 1200 x 800 window gives a scale well below the 250 set
    // before.
    EXPECT_LT(Viewer(sdRevised)->GetScale(), 250);
    Viewer(sdRevised)->ZoomAt(10, 10, 300);
    w.actZoomMatchOriginal->trigger();
    EXPECT_DOUBLE_EQ(Viewer(sdOriginal)->GetScale(), Viewer(sdRevised)->GetScale());
}

// Each step must really resize the revised viewer. The zoomed original must stay within 1 % of
// 250, and both zoom-to-selection actions must stay checked with the rectangle tool (2) in place.
TEST_F(WorkbenchOverlayTest, ZoomToSelectionOutlivesResizesAndEndsWithTheRectangle)
{
    Tfrm_Compare &w = OpenBoth();
    // The original side zoomed in (its view follows a resize at the same zoom), the revised
    // side fitted (it fits again).
    Viewer(sdOriginal)->ZoomAt(40, 30, 250);
    w.actZoomSelOriginal->trigger();
    w.actZoomSelNew->trigger();
    const auto expectSelecting = [&](const char *step) {
        for (TSide side : {sdOriginal, sdRevised}) {
            QAction *zoomSel = side == sdOriginal ? w.actZoomSelOriginal : w.actZoomSelNew;
            EXPECT_TRUE(zoomSel->isChecked()) << step << ", side " << side;
            EXPECT_EQ(w.SideTools(side)[0], 2) << step << ", side " << side << ": the rectangle tool";
        }
    };
    expectSelecting("checked");
    // The steps run in order, and each one changes the viewer size relative to the step before it.
    const struct {
        const char *name;
        std::function<void()> step;
    } steps[] = {
        {"larger", [&] { w.resize(1400, 900); }},  {"smaller", [&] { w.resize(1000, 700); }},
        {"tabbed", [&] { w.ShowTabbed(); }},       {"side by side", [&] { w.ShowSideBySide(); }},
        {"maximised", [&] { w.showMaximized(); }},
    };
    for (const auto &s : steps) {
        const QSize before = Viewer(sdRevised)->PaintBox()->size();
        s.step();
        QApplication::processEvents();
        EXPECT_NE(Viewer(sdRevised)->PaintBox()->size(), before) << s.name << ": the viewer was resized";
        EXPECT_NEAR(Viewer(sdOriginal)->GetScale(), 250, 2.5) << s.name << ": the view followed at its zoom";
        expectSelecting(s.name);
    }
    // A finished rectangle ends the selection on its side only.
    QWidget *box = Viewer(sdRevised)->PaintBox();
    const QPoint from(40, 40), to(140, 120);
    QTest::mouseMove(box, from);
    QTest::mousePress(box, Qt::LeftButton, {}, from);
    // The drag is sent by hand so that the move event carries the left button as held between the
    // press and the release.
    QMouseEvent drag(QEvent::MouseMove, to, box->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(box, &drag);
    QTest::mouseRelease(box, Qt::LeftButton, {}, to);
    // The finished rectangle resets the revised side's tool to 0, while the original side stays in
    // selection.
    EXPECT_FALSE(w.actZoomSelNew->isChecked());
    EXPECT_EQ(w.SideTools(sdRevised)[0], 0);
    EXPECT_TRUE(w.actZoomSelOriginal->isChecked());
}

// The table gives, after each cumulative step, the expected enabled state of each group of
// commands. The open commands must stay enabled throughout.
TEST_F(WorkbenchOverlayTest, EnablingOfEachCommandThroughASession)
{
    Tfrm_Compare &w = CreateShown();
    w.resize(1200, 800);
    const std::vector<QAction *> originalCmds = {w.actZoomSelOriginal, w.actZoomMaxOriginal, w.actAlignOriginal,
                                             w.actIncludeRegion,   w.actExcludeRegion,   w.actDeleteInclude,
                                             w.actDeleteExclude};
    const std::vector<QAction *> revisedCmds = {w.actZoomSelNew, w.actZoomMaxNew, w.actAlignNew,
                                            w.actRotateNewCCW90, w.actRotateNewCW90, w.actRotateNew180};
    const std::vector<QAction *> both = {w.actDefaultAlignment, w.actZoomMatchOriginal, w.actZoomMatchNew};
    const std::vector<QAction *> select = {w.actSelPt1New, w.actSelPt2New};
    const std::vector<QAction *> move = {w.actMovePtUp, w.actMovePtDown, w.actMovePtLeft, w.actMovePtRight};
    const std::vector<QAction *> compare = {w.actCompare};
    const std::vector<QAction *> result = {w.actReset, w.actSaveComparison};
    struct Step {
        const char *Name;
        std::function<void()> Do;
        bool Original, Revised, Both, Select, Move, Compare, Result;
    };
    // The groups are, in order: the original-side commands, the revised-side commands, commands
    // needing both drawings, point selection, point moves, Compare, and the result commands. After
    // Reset, Compare stays enabled while Reset and Save turn off. Starting a new alignment on the
    // revised side turns off selection, moves and Compare. A new project turns everything off
    // again.
    const Step steps[] = {
        {"fresh", [] {}, false, false, false, false, false, false, false},
        {"original open", [&] { Open(sdOriginal, original); }, true, false, false, false, false, false, false},
        {"both open", [&] { Open(sdRevised, revised); }, true, true, true, false, false, false, false},
        {"aligned", [&] { w.actDefaultAlignment->trigger(); }, true, true, true, true, false, true, false},
        {"point 1 selected", [&] { w.actSelPt1New->trigger(); }, true, true, true, true, true, true, false},
        {"compared", [&] { Compare(1); }, true, true, true, true, true, true, true},
        {"reset", [&] { w.actReset->trigger(); }, true, true, true, true, true, true, false},
        {"revised re-aligning", [&] { w.actAlignNew->trigger(); }, true, true, true, false, false, false, false},
        {"new project", [&] { w.NewProject(); }, false, false, false, false, false, false, false},
    };
    const auto expect = [](const std::vector<QAction *> &actions, bool on, const char *step) {
        for (QAction *a : actions)
            EXPECT_EQ(a->isEnabled(), on) << step << ": " << a->objectName().toStdString();
    };
    for (const Step &s : steps) {
        s.Do();
        expect(originalCmds, s.Original, s.Name);
        expect(revisedCmds, s.Revised, s.Name);
        expect(both, s.Both, s.Name);
        expect(select, s.Select, s.Name);
        expect(move, s.Move, s.Name);
        expect(compare, s.Compare, s.Name);
        expect(result, s.Result, s.Name);
        EXPECT_TRUE(w.actOpenOriginal->isEnabled() && w.actOpenNew->isEnabled());
    }
}

} // namespace

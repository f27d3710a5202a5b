// Picking alignment points and regions with the mouse: prompts, confirmations, refusals,
// regions, the fine adjustment of the revised points and what stops picking.
#include "workbench_fixture.h"

#include <QLabel>
#include <QMenu>

using namespace tessary;
using tessary::test::WorkbenchTest;

namespace {

using WorkbenchPickingTest = WorkbenchTest;

// The prompt depends only on the mode and the state. The None mode gives an empty text for every
// state.
TEST(WorkbenchPickPrompt, ByModeAndState)
{
    struct Case {
        TTakeoffModeComp Mode;
        int State;
        const char *Prompt;
    } const cases[] = {
        {tm_None, 0, ""},
        {tm_None, 1, ""},
        {tm_Align, 0, "Select the first alignment point."},
        {tm_Align, 1, "Select the second alignment point."},
        {tm_Region, 0, "Select the first corner of the region."},
        {tm_Region, 1, "Select the diagonally opposite corner of the region."},
    };
    for (const Case &c : cases) {
        TDrawingInfoCompare r;
        r.fTakeoffMode = c.Mode;
        r.fTakeoffState = c.State;
        EXPECT_EQ(TWorkbench::PickPrompt(r), QString(c.Prompt)) << c.Mode << "/" << c.State;
    }
}

// Two points sharing an X or a Y are refused after both confirmations, with a third, error box.
// Either way picking ends and the status line is emptied.
TEST_F(WorkbenchPickingTest, PairsOnOneLineAreRefused)
{
    struct Case {
        TKVQRealPoint P1, P2;
        bool Accepted;
    } const cases[] = {
        {{40, 40}, {300, 250}, true},
        {{300, 250}, {40, 40}, true}, // the opposite order is a pair too
        {{40, 40}, {40, 250}, false}, // one vertical line
        {{40, 40}, {300, 40}, false}, // one horizontal line
    };
    Tfrm_Compare &w = OpenBoth();
    for (const Case &c : cases) {
        // The shown-message log is cleared per case so the counts below cover only this case's
        // picks.
        messages.Clear();
        AlignByPicking(sdOriginal, c.P1, c.P2);
        const TDrawingInfoCompare &r = w.Record(sdOriginal);
        EXPECT_EQ(r.fAligned, c.Accepted);
        EXPECT_EQ(r.fTakeoffMode, tm_None) << "picking ends either way";
        EXPECT_EQ(w.StatusPanel0->text(), QString());
        const auto &shown = messages.Shown();
        ASSERT_GE(shown.size(), 2u);
        EXPECT_EQ(shown[0].Title, "Confirm Alignment Point");
        EXPECT_EQ(shown[0].Text, "Press Yes to accept the alignment point. Press No to try again.");
        EXPECT_EQ(shown[0].Buttons, TMsgButtons::YesNo);
        if (c.Accepted) {
            EXPECT_EQ(shown.size(), 2u);
            EXPECT_NEAR(r.fAlignPoint1.X, c.P1.X, 1);
            EXPECT_NEAR(r.fAlignPoint2.Y, c.P2.Y, 1);
            // Clicked points are stored as whole pixels even though the screen-to-drawing mapping
            // can give fractions.
            EXPECT_EQ(r.fAlignPoint1.X, std::nearbyint(r.fAlignPoint1.X)) << "whole pixels";
        } else {
            ASSERT_EQ(shown.size(), 3u);
            EXPECT_EQ(shown[2].Title, "Invalid Alignment");
            EXPECT_EQ(shown[2].Text, "Alignment points can not be on a horizontal or vertical line.");
            EXPECT_EQ(shown[2].Icon, TMsgIcon::Error);
        }
        // The next Align ends picking; the one after starts a new alignment.
        w.actAlignOriginal->trigger();
        EXPECT_FALSE(w.actAlignOriginal->isChecked());
    }
}

// Answering No leaves the state at 0 with the same prompt. The Yes on the next click stores the
// point in fPointArray[0] and moves to state 1 with the second prompt.
TEST_F(WorkbenchPickingTest, NoToTheConfirmationPicksThePointAgain)
{
    Tfrm_Compare &w = OpenBoth();
    w.actAlignNew->trigger();
    EXPECT_EQ(w.StatusPanel0->text(), "Select the first alignment point.");
    // Compare is disabled as soon as the revised side starts picking.
    EXPECT_FALSE(w.actCompare->isEnabled());
    messages.Answer(TMsgResult::No);
    ClickDrawing(sdRevised, {50, 60});
    EXPECT_EQ(w.Record(sdRevised).fTakeoffState, 0);
    EXPECT_EQ(w.StatusPanel0->text(), "Select the first alignment point.");
    messages.Answer(TMsgResult::Yes);
    ClickDrawing(sdRevised, {52, 62});
    EXPECT_EQ(w.Record(sdRevised).fTakeoffState, 1);
    EXPECT_EQ(w.StatusPanel0->text(), "Select the second alignment point.");
    EXPECT_NEAR(w.Record(sdRevised).fPointArray[0].X, 52, 1);
}

// Only a press counts as a pick. A later move reporting the left button held must not add a second
// point, so the state stays 1 and no second confirmation appears.
TEST_F(WorkbenchPickingTest, AMoveAfterTheConfirmationPicksNothing)
{
    Tfrm_Compare &w = OpenBoth();
    w.actAlignOriginal->trigger();
    messages.Answer(TMsgResult::Yes);
    // The release went to the confirmation box: the viewer sees the press only, then a
    // move far away with the button state still reporting held.
    const QPoint s = WB().MouseIF(sdOriginal).PointDrawingToScreen({40, 40});
    QWidget *box = Viewer(sdOriginal)->PaintBox();
    QTest::mousePress(box, Qt::LeftButton, {}, s);
    ASSERT_EQ(w.Record(sdOriginal).fTakeoffState, 1);
    // The move is fed straight to the mouse interface, 80 by 60 pixels away, with the left button
    // in the shift state.
    WB().MouseIF(sdOriginal).ViewerMouseMove(box, TShiftState{{}, Qt::LeftButton}, s.x() + 80, s.y() + 60);
    EXPECT_EQ(w.Record(sdOriginal).fTakeoffState, 1);
    EXPECT_EQ(w.Record(sdOriginal).fTakeoffMode, tm_Align);
    EXPECT_EQ(messages.Shown().size(), 1u) << "no second point was confirmed";
    EXPECT_FALSE(w.Record(sdOriginal).fAligned);
}

// The first point is drawn in the line colour on each repaint while the second point is being
// picked, and the mark goes away when picking ends.
TEST_F(WorkbenchPickingTest, TheFirstAlignmentPointStaysShownUntilPickingEnds)
{
    Tfrm_Compare &w = OpenBoth();
    TKVQPaintBox *box = Viewer(sdRevised)->PaintBox();
    // (200, 150) is paper: 200 % 60 is 20 and 150 % 70 is 10, so no grid stroke passes there.
    const TKVQRealPoint p1{200, 150}; // paper, away from every stroke
    const auto shownAtP1 = [&] {
        Viewer(sdRevised)->Invalidate();
        box->PaintNow();
        return box->Buffer().pixel(WB().MouseIF(sdRevised).PointDrawingToScreen(p1));
    };
    const QRgb paper = shownAtP1();
    const QRgb mark = ToQColor(WB().DrawEngine(sdRevised).LineColor).rgb();
    // The check below can only tell the mark apart if the line colour differs from paper.
    ASSERT_NE(paper, mark);
    w.actAlignNew->trigger();
    messages.Answer(TMsgResult::Yes);
    ClickDrawing(sdRevised, p1);
    ASSERT_EQ(w.Record(sdRevised).fTakeoffState, 1);
    EXPECT_EQ(shownAtP1(), mark) << "a repaint while the second point is picked keeps it";
    w.actAlignNew->trigger(); // picking ends without a pair
    EXPECT_EQ(shownAtP1(), paper);
}

// While a side picks, its viewer has no popup menu. Ending the pick, by triggering Align again or
// by finishing a region, gives back that side's own menu.
TEST_F(WorkbenchPickingTest, EachSideGetsBackItsOwnPopupMenu)
{
    Tfrm_Compare &w = OpenBoth();
    ASSERT_NE(w.PopOriginal, nullptr);
    ASSERT_NE(w.PopNew, nullptr);
    ASSERT_EQ(Viewer(sdOriginal)->GetViewPopupMenu(), w.PopOriginal);
    ASSERT_EQ(Viewer(sdRevised)->GetViewPopupMenu(), w.PopNew);
    w.actAlignOriginal->trigger();
    w.actAlignNew->trigger();
    EXPECT_EQ(Viewer(sdOriginal)->GetViewPopupMenu(), nullptr);
    EXPECT_EQ(Viewer(sdRevised)->GetViewPopupMenu(), nullptr);
    w.actAlignOriginal->trigger();
    w.actAlignNew->trigger();
    EXPECT_EQ(Viewer(sdOriginal)->GetViewPopupMenu(), w.PopOriginal);
    EXPECT_EQ(Viewer(sdRevised)->GetViewPopupMenu(), w.PopNew);

    // A region picked to its end gives the menu back too.
    w.actIncludeRegion->trigger();
    EXPECT_EQ(Viewer(sdOriginal)->GetViewPopupMenu(), nullptr);
    ClickDrawing(sdOriginal, {20, 20});
    ClickDrawing(sdOriginal, {120, 90});
    EXPECT_EQ(w.Record(sdOriginal).fTakeoffMode, tm_None);
    EXPECT_EQ(Viewer(sdOriginal)->GetViewPopupMenu(), w.PopOriginal);
}

// With point 1 selected, each move shifts it by one pixel. A move that would give it point 2's X
// or Y is refused with an Invalid Alignment box and leaves the point where it was.
TEST_F(WorkbenchPickingTest, MovingARevisedPointOntoTheOtherPointsLineIsRefused)
{
    Tfrm_Compare &w = OpenBoth();
    w.actDefaultAlignment->trigger();
    TDrawingInfoCompare &r = w.Record(sdRevised);
    r.fAlignPoint1 = {10, 20};
    r.fAlignPoint2 = {11, 300};
    // Move commands stay disabled until a point is selected.
    EXPECT_FALSE(w.actMovePtRight->isEnabled());
    w.actSelPt1New->trigger();
    ASSERT_TRUE(w.actMovePtRight->isEnabled());
    w.SetJobChanged(false);
    // Traced from (10, 20): up gives (10, 19), down (10, 20), left (9, 20) and right (10, 20). A
    // second right would reach X 11, point 2's X, so it is refused.
    struct Case {
        QAction *Move;
        TKVQRealPoint Expected;
        bool Refused;
    } const cases[] = {
        {w.actMovePtUp, {10, 19}, false},
        {w.actMovePtDown, {10, 20}, false},
        {w.actMovePtLeft, {9, 20}, false},
        {w.actMovePtRight, {10, 20}, false},
        {w.actMovePtRight, {10, 20}, true}, // onto X = 11 of point 2
    };
    for (const Case &c : cases) {
        messages.Clear();
        c.Move->trigger();
        EXPECT_EQ(r.fAlignPoint1.X, c.Expected.X);
        EXPECT_EQ(r.fAlignPoint1.Y, c.Expected.Y);
        ASSERT_EQ(messages.Shown().size(), c.Refused ? 1u : 0u);
        if (c.Refused) {
            EXPECT_EQ(messages.Shown()[0].Title, "Invalid Alignment");
        }
    }
    EXPECT_TRUE(w.JobChanged());
    // Point 2 moves when it is selected.
    w.actSelPt2New->trigger();
    w.actMovePtDown->trigger();
    // Only the selected point 2 moves, from Y 300 to 301, and point 1 keeps Y 20.
    EXPECT_EQ(r.fAlignPoint2.Y, 301);
    EXPECT_EQ(r.fAlignPoint1.Y, 20);
}

// Default alignment puts every side's points on the corners (0, 0) and (W - 1, H - 1), which
// enables Compare.
TEST_F(WorkbenchPickingTest, AlignToCornersAlignsBothSidesAndMarksTheJobChanged)
{
    Tfrm_Compare &w = OpenBoth();
    w.SetJobChanged(false);
    w.actDefaultAlignment->trigger();
    for (TSide s : {sdOriginal, sdRevised}) {
        EXPECT_TRUE(w.Record(s).fAligned);
        EXPECT_EQ(w.Record(s).fAlignPoint1.X, 0);
        EXPECT_EQ(w.Record(s).fAlignPoint2.X, tessary::test::TDrawingPair::W - 1);
        EXPECT_EQ(w.Record(s).fAlignPoint2.Y, tessary::test::TDrawingPair::H - 1);
    }
    EXPECT_TRUE(w.actCompare->isEnabled());
    EXPECT_TRUE(w.JobChanged());
}

TEST_F(WorkbenchPickingTest, OpeningNewProjectAndAJobStopPicking)
{
    Tfrm_Compare &w = OpenBoth();
    // Picking counts as active if any of three things holds: a takeoff mode, an enabled mouse
    // interface, or a checked Align action.
    const auto picking = [&](TSide s) {
        return w.Record(s).fTakeoffMode != tm_None || WB().MouseIF(s).Enabled() ||
               (s == sdOriginal ? w.actAlignOriginal : w.actAlignNew)->isChecked();
    };
    w.actAlignOriginal->trigger();
    ASSERT_TRUE(picking(sdOriginal));
    Open(sdRevised, revised);
    EXPECT_FALSE(picking(sdOriginal));

    w.actIncludeRegion->trigger();
    ASSERT_TRUE(picking(sdOriginal));
    // Loading a job stops picking even when the job file does not exist.
    w.LoadJob(dir.path() + "/missing.tsjb");
    EXPECT_FALSE(picking(sdOriginal));

    w.actAlignNew->trigger();
    ASSERT_TRUE(picking(sdRevised));
    w.NewProject();
    EXPECT_FALSE(picking(sdRevised));
    // A new project also empties the prompt on the status line.
    EXPECT_EQ(w.StatusPanel0->text(), QString());
}

// Starting a region turns Show Regions back on and marks the job changed. The two corners are
// stored with the smaller X and Y first: clicks at (300, 250) then (60, 40) give (60, 40) to (300,
// 250).
TEST_F(WorkbenchPickingTest, RegionsArePickedNormalisedKeptInsideAndDeleted)
{
    Tfrm_Compare &w = OpenBoth();
    w.actOptShowRegions->setChecked(false);
    w.SetJobChanged(false);
    w.actIncludeRegion->trigger();
    EXPECT_TRUE(w.actOptShowRegions->isChecked());
    EXPECT_TRUE(w.JobChanged());
    EXPECT_EQ(w.StatusPanel0->text(), "Select the first corner of the region.");
    ClickDrawing(sdOriginal, {300, 250});
    EXPECT_EQ(w.StatusPanel0->text(), "Select the diagonally opposite corner of the region.");
    ClickDrawing(sdOriginal, {60, 40});
    EXPECT_TRUE(messages.Shown().empty()) << "region corners need no confirmation";
    EXPECT_NEAR(w.IncPt1().X, 60, 1);
    EXPECT_NEAR(w.IncPt1().Y, 40, 1);
    EXPECT_NEAR(w.IncPt2().X, 300, 1);
    EXPECT_NEAR(w.IncPt2().Y, 250, 1);
    EXPECT_EQ(w.Record(sdOriginal).fTakeoffMode, tm_None);

    // A corner clicked beyond the drawing's top left is kept inside: it is (0, 0), never
    // the (-1, -1) that means "no region".
    w.actExcludeRegion->trigger();
    // (-3, -3) lies outside the drawing, so the corner is clamped to (0, 0). The value (-1, -1) is
    // the one RegionSet treats as unset.
    const QPoint outside = WB().MouseIF(sdOriginal).PointDrawingToScreen({-3, -3});
    QTest::mouseClick(Viewer(sdOriginal)->PaintBox(), Qt::LeftButton, {}, outside);
    ClickDrawing(sdOriginal, {100, 100});
    EXPECT_EQ(w.ExcPt1().X, 0);
    EXPECT_EQ(w.ExcPt1().Y, 0);
    EXPECT_TRUE(RegionSet(w.ExcPt1()));

    w.SetJobChanged(false);
    // Each delete clears only its own region and marks the job changed.
    w.actDeleteInclude->trigger();
    EXPECT_FALSE(RegionSet(w.IncPt1()));
    EXPECT_TRUE(RegionSet(w.ExcPt1()));
    w.actDeleteExclude->trigger();
    EXPECT_FALSE(RegionSet(w.ExcPt1()));
    EXPECT_TRUE(w.JobChanged());
}

// Each axis is ordered on its own. For example, (5, 2) and (1, 6) become (1, 2) and (5, 6),
// because the smaller X and the smaller Y can come from different points.
TEST(WorkbenchNormalizeRegion, SmallerCornerFirst)
{
    struct Case {
        TKVQRealPoint A, B, P1, P2;
    } const cases[] = {
        {{1, 2}, {5, 6}, {1, 2}, {5, 6}},
        {{5, 6}, {1, 2}, {1, 2}, {5, 6}},
        {{5, 2}, {1, 6}, {1, 2}, {5, 6}},
        {{1, 6}, {5, 2}, {1, 2}, {5, 6}},
    };
    for (const Case &c : cases) {
        TKVQRealPoint a = c.A, b = c.B;
        TWorkbench::NormalizeRegion(a, b);
        EXPECT_EQ(a.X, c.P1.X);
        EXPECT_EQ(a.Y, c.P1.Y);
        EXPECT_EQ(b.X, c.P2.X);
        EXPECT_EQ(b.Y, c.P2.Y);
    }
}

// The magnifier shows only while picking and only at a scale above 50 %. At 40 % it hides, at 300
// % it shows again, and ending picking hides it at any scale.
TEST_F(WorkbenchPickingTest, MagnifierShowsAboveFiftyPercentWhilePicking)
{
    Tfrm_Compare &w = OpenBoth();
    Viewer(sdOriginal)->ZoomAt(0, 0, 200);
    EXPECT_TRUE(w.pnlMagOriginal->isHidden()) << "not picking";
    w.actAlignOriginal->trigger();
    EXPECT_FALSE(w.pnlMagOriginal->isHidden());
    Viewer(sdOriginal)->ZoomAt(0, 0, 40);
    EXPECT_TRUE(w.pnlMagOriginal->isHidden());
    Viewer(sdOriginal)->ZoomAt(0, 0, 300);
    EXPECT_FALSE(w.pnlMagOriginal->isHidden());
    w.actAlignOriginal->trigger();
    EXPECT_TRUE(w.pnlMagOriginal->isHidden());
}

// The magnifier state is rechecked after each resize of a fitted view. It is hidden exactly when
// the refitted scale is 50 % or below, and resizing never ends picking.
TEST_F(WorkbenchPickingTest, MagnifierFollowsAResizeOfAFittedView)
{
    // A drawing that a fitted view shows above 50 % in a large window and below it in a small
    // one; the window is resized while the points are picked.
    const QString large = dir.path() + "/large.tif";
    fixtures::WriteG4Tiff(
        large, {{1400, 1000, 200, 200, [](int x, int y) { return x % 100 == 0 || y % 100 == 0; }}});
    Tfrm_Compare &w = CreateShown();
    w.resize(1800, 1200);
    QApplication::processEvents();
    Open(sdOriginal, large);
    Open(sdRevised, revised);
    w.actZoomMaxOriginal->trigger();
    w.actAlignOriginal->trigger();
    ASSERT_TRUE(w.actAlignOriginal->isChecked());
    const QSize sizes[] = {{900, 650}, {1800, 1200}, {900, 650}};
    bool below = false, above = false;
    for (const QSize &size : sizes) {
        w.resize(size);
        QApplication::processEvents(); // the resize, the view that follows it, and what follows that
        const double scale = Viewer(sdOriginal)->GetScale();
        below |= scale < 50;
        above |= scale > 50;
        EXPECT_EQ(w.pnlMagOriginal->isHidden(), scale <= 50)
            << size.width() << " x " << size.height() << " at " << scale << " %";
        EXPECT_TRUE(w.actAlignOriginal->isChecked()) << "a resize does not end picking";
    }
    // This check guards the test itself: the chosen sizes must take the scale across 50 % in both
    // directions.
    ASSERT_TRUE(below && above) << "the resizes should take the view across 50 %";
}

} // namespace

/*
 * Checks how TKVQViewerMouseIF turns the viewer's forwarded mouse events into its owner's point,
 * up, move, rubber-band-off, enter and exit callbacks. The IF fixture ties the interface to a
 * ViewerHost's viewer, feeds events straight into the viewer's own handlers and records every
 * callback as one line of text. Each case can then compare a whole ordered sequence of callbacks.
 * Every table case starts from a fresh fixture whose mouse action and enabled flag are set before
 * any input. Separate tests cover zoom-mode cursors, enabling, the exclusive-or square cursor, the
 * copy-area outline and screen-to-drawing conversion.
 */
#include "components/viewer/kvq_viewer_mouse_if.h"
#include "viewer_test_support.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <functional>

using namespace tessary;
using namespace tessary::test;

namespace {

// Bundles modifier keys with held buttons; passing a button here is what tells the interface a
// button is still down during a move.
TShiftState Keys(Qt::KeyboardModifiers k, Qt::MouseButtons b = Qt::NoButton) { return {k, b}; }

// A 400 x 300 bitmap in a 200 x 150 box; point and up lines hold the button number, the position
// and the moved flag, the bool printed as 0 or 1.
struct IF : ViewerHost {
    TKVQViewerMouseIF mif;
    QStringList log;
    IF() : ViewerHost(400, 300, 200, 150)
    {
        mif.SetViewer(&viewer);
        // The sender must be the interface itself here, whereas enter is raised with the viewer as
        // its sender, as checked below.
        mif.OnMousePoint = [this](int b, TShiftState, int x, int y, bool moved, QObject *s) {
            log << QString("point %1 %2,%3 %4").arg(b).arg(x).arg(y).arg(moved);
            EXPECT_EQ(s, &mif);
        };
        mif.OnMouseUp = [this](int b, TShiftState, int x, int y, bool moved, QObject *) {
            log << QString("up %1 %2,%3 %4").arg(b).arg(x).arg(y).arg(moved);
        };
        mif.OnMouseMove = [this](TKVQViewerMouseIF *, TShiftState, int x, int y) {
            log << QString("move %1,%2").arg(x).arg(y);
        };
        mif.OnRubberBandOff = [this](TKVQViewerMouseIF *) { log << "rbo"; };
        mif.OnMouseEnter = [this](QObject *s) {
            log << "enter";
            EXPECT_EQ(s, &viewer);
        };
        mif.OnMouseExit = [this](QObject *) { log << "exit"; };
    }
    // The viewer's own events, as its paint box forwards them.
    void Down(Qt::MouseButton b, TShiftState s, int x, int y) { viewer.OnMouseDown(Box(), b, s, x, y); }
    // Down, MoveTo and Up call the viewer's handlers directly with the paint box as sender, so no
    // Qt event delivery or real button state takes part.
    void MoveTo(TShiftState s, int x, int y) { viewer.OnMouseMove(Box(), s, x, y); }
    void Up(Qt::MouseButton b, TShiftState s, int x, int y) { viewer.OnMouseUp(Box(), b, s, x, y); }
};

} // namespace

// Each case gets a fresh fixture set to osm_Draw and the given enabled state, then its log, its
// final Button() and its busy flag are compared.
TEST(ViewerMouseIF, EventSequences)
{
    // Only left carries a held button; none holds neither keys nor buttons.
    const TShiftState none{}, left = Keys(Qt::NoModifier, Qt::LeftButton);
    const struct {
        const char *name;
        bool enabled;
        std::function<void(IF &)> input;
        QStringList out;
        int button;
    } cases[] = {
        {"disabled: only enter and exit", false,
         [&](IF &f) {
             // While disabled the down, move and up add nothing, yet the log still gets two
             // rubber-band-off lines, one before enter and one between enter and exit.
             f.Down(Qt::LeftButton, none, 5, 5);
             f.MoveTo(none, 6, 6);
             f.Up(Qt::LeftButton, none, 6, 6);
             f.viewer.OnMouseEnter(f.Box());
             f.viewer.OnMouseExit(f.Box());
         },
         {"rbo", "enter", "rbo", "exit"}, 0},
        {"left down draws", true, [&](IF &f) { f.Down(Qt::LeftButton, left, 50, 50); },
         {"point 1 50,50 0"}, 1},
        {"right down is silent", true, [&](IF &f) { f.Down(Qt::RightButton, none, 50, 50); }, {}, 0},
        {"down with Shift", true,
         [&](IF &f) { f.Down(Qt::LeftButton, Keys(Qt::ShiftModifier), 50, 50); }, {"rbo"}, 0},
        {"move with Ctrl", true, [&](IF &f) { f.MoveTo(Keys(Qt::ControlModifier), 5, 5); },
         {"move 5,5", "rbo"}, 0},
        {"the same position twice", true,
         [&](IF &f) {
             // Anchors the old point at the origin; (6,8) lies exactly 10 from it.
             f.mif.setOld(0, 0);
             f.MoveTo(none, 6, 8);
             // A move to the very same place raises neither a move nor a point.
             f.MoveTo(none, 6, 8);
         },
         {"move 6,8", "point 0 6,8 0"}, 0},
        {"a distance of exactly the minimum is not moved", true,
         [&](IF &f) {
             // The expected flags fit distances taken from (0,0): (6,8) at exactly 10 is not
             // moved, (6,9) at about 10.8 is.
             f.mif.setOld(0, 0);
             f.MoveTo(none, 6, 8);
             f.MoveTo(none, 6, 9);
         },
         {"move 6,8", "point 0 6,8 0", "move 6,9", "point 0 6,9 1"}, 0},
        {"measured from (-1, -1) after enabling", true,
         [&](IF &f) {
             // Enabling leaves the old point at (-1,-1): (5,5) is about 8.5 from it and not moved,
             // (10,10) about 15.6 and moved.
             f.MoveTo(none, 5, 5);
             f.MoveTo(none, 10, 10);
         },
         {"move 5,5", "point 0 5,5 0", "move 10,10", "point 0 10,10 1"}, 0},
        {"up reports a point, then the up", true,
         [&](IF &f) {
             // The up at (21,22) is about 2.2 from the press, so the extra point and the up both
             // carry moved 0, the point first and both with button 0.
             f.Down(Qt::LeftButton, left, 20, 20);
             f.Up(Qt::LeftButton, none, 21, 22);
         },
         {"point 1 20,20 0", "point 0 21,22 0", "up 0 21,22 0"}, 0},
        {"a lost release does not leave the button held", true,
         [&](IF &f) {
             // The move's shift state holds no button, so its point reports button 0 and Button()
             // ends at 0 without any release.
             f.Down(Qt::LeftButton, left, 20, 20); // a modal box took the release
             f.MoveTo(none, 30, 30);
         },
         {"point 1 20,20 0", "move 30,30", "point 0 30,30 1"}, 0},
        {"a held button is reported while dragging", true,
         [&](IF &f) {
             // The drag keeps the left button in its shift state, so the point keeps button 1 and
             // Button() stays 1; the step is one pixel, yet the expected moved flag is 1.
             f.Down(Qt::LeftButton, left, 20, 20);
             f.MoveTo(left, 21, 20);
         },
         {"point 1 20,20 0", "move 21,20", "point 1 21,20 1"}, 1},
    };
    for (const auto &c : cases) {
        IF f;
        f.mif.SetMouseAction(osm_Draw);
        f.mif.SetEnabled(c.enabled);
        c.input(f);
        EXPECT_EQ(f.log, c.out) << c.name;
        EXPECT_EQ(f.mif.Button(), c.button) << c.name;
        // Checked after every case, including those that end with no release at all.
        EXPECT_FALSE(f.mif.MouseBusy()) << c.name;
    }
}

TEST(ViewerMouseIF, ANestedDownRaisesNothingAndANestedMoveNoPoint)
{
    IF f;
    f.mif.SetMouseAction(osm_Draw);
    f.mif.SetEnabled(true);
    // Replaces the logging handler; on its first call it feeds a second down and a move while the
    // first down is still being handled.
    f.mif.OnMousePoint = [&](int b, TShiftState, int x, int y, bool, QObject *) {
        f.log << QString("point %1 %2,%3").arg(b).arg(x).arg(y);
        // Limits the re-entry to the first call; the expected log shows the nested down raised no
        // point and the nested move only its move.
        if (f.log.size() == 1) { // the owner's handler lets events through
            f.Down(Qt::LeftButton, {}, 7, 7);
            f.MoveTo({}, 8, 8);
        }
    };
    f.Down(Qt::LeftButton, {Qt::NoModifier, Qt::LeftButton}, 5, 5);
    EXPECT_EQ(f.log, (QStringList{"point 1 5,5", "move 8,8"}));
}

TEST(ViewerMouseIF, ZoomModesShowTheirCursorAndRestoreTheSavedOne)
{
    IF f;
    // Each zoom mode puts its own cursor on the viewer, and zm_None brings back the cursor saved
    // before, here the default.
    f.mif.SetZoomMode(zm_Pan);
    EXPECT_EQ(WidgetCursor(&f.viewer), crKVQPanMode);
    f.mif.SetZoomMode(zm_In);
    EXPECT_EQ(WidgetCursor(&f.viewer), crKVQCrossHair);
    f.mif.SetZoomMode(zm_None);
    EXPECT_EQ(WidgetCursor(&f.viewer), crDefault);
}

TEST(ViewerMouseIF, EnablingSetsTheTakeoffCursorAndPopupAndTellsTheOwner)
{
    IF f;
    QList<bool> opened;
    f.mif.OnOpenChange = [&](bool open, TKVQViewerMouseIF *) { opened << open; };
    f.mif.SetTakeOffCursor(crKVQCrossHair);
    f.mif.SetEnabled(true);
    // The repeated enable must not report a second open; the list below holds exactly one true.
    f.mif.SetEnabled(true);
    // Enabling resets the old point to -1.
    EXPECT_EQ(f.mif.Old_X(), -1);
    // The viewer shows the takeoff cursor at its next tool update.
    f.viewer.UpdateToolCursor({});
    // The takeoff cursor reaches the viewer only through UpdateToolCursor, not at SetEnabled
    // itself.
    EXPECT_EQ(f.viewer.GetTakeoffCursor(), crKVQCrossHair);
    f.mif.SetEnabled(false);
    f.viewer.UpdateToolCursor({});
    // Disabling brings back the default takeoff cursor at the next update.
    EXPECT_EQ(f.viewer.GetTakeoffCursor(), crDefault);
    EXPECT_EQ(opened, (QList<bool>{true, false}));
}

TEST(ViewerMouseIF, TheSquareCursorIsDrawnMovedAndErasedByExclusiveOr)
{
    IF f;
    // The baseline image with no cursor, against which every later pixel is compared.
    f.Box()->PaintNow();
    const QImage plain = f.Box()->Buffer();
    // Exclusive-or with 0xFFFFFF flips the three colour channels and keeps alpha, so a second pass
    // restores the pixel.
    auto inverted = [&](int x, int y) { return f.Box()->Buffer().pixel(x, y) == (plain.pixel(x, y) ^ 0xFFFFFFu); };
    auto same = [&](int x, int y) { return f.Box()->Buffer().pixel(x, y) == plain.pixel(x, y); };
    f.mif.ShowCursor = true;
    f.mif.SelectionCursor = true;
    // The outline runs 8 pixels each side of (50,50), from 42 to 58; the centre and the columns 41
    // and 59 stay untouched.
    f.mif.SetCursorXY({50, 50});
    for (QPoint p : {QPoint(42, 42), QPoint(58, 42), QPoint(58, 58), QPoint(42, 58), QPoint(50, 42)})
        EXPECT_TRUE(inverted(p.x(), p.y())) << p.x() << "," << p.y();
    EXPECT_TRUE(same(50, 50));
    EXPECT_TRUE(same(41, 42));
    EXPECT_TRUE(same(59, 42));
    // A full repaint in between: the cursor is drawn again, and the move leaves no ghost.
    f.Box()->Invalidate();
    // The full repaint overwrites the buffer, and the square must still show afterwards.
    f.Box()->PaintNow();
    EXPECT_TRUE(inverted(42, 42));
    // Moving flips the old square away and draws the new one 10 pixels to the right, whose corner
    // is now (68,58).
    f.mif.SetCursorXY({60, 50});
    EXPECT_TRUE(same(42, 42));
    EXPECT_TRUE(inverted(68, 58));
    f.mif.SetCursorXY({-1, -1});
    // (-1,-1) removes the square; an exact match with plain means every touched pixel was flipped
    // an even number of times.
    EXPECT_EQ(f.Box()->Buffer(), plain);
    // While a zoom cursor is shown no square is drawn.
    f.mif.SetZoomMode(zm_Selection);
    f.mif.SetCursorXY({30, 30});
    EXPECT_EQ(f.Box()->Buffer(), plain);
}

TEST(ViewerMouseIF, SwitchingCopyAreaOffEmptiesTheOutlineOnce)
{
    IF f;
    f.mif.SetCopyArea(true);
    TCopyAreaCursor *c = f.mif.CopyAreaCursor();
    // Fills the outline by hand as if three points had been captured.
    c->Allocated = true;
    c->Count = 3;
    c->Cursor = {{0, 0}, {10, 0}, {10, 10}};
    c->Elevations = {1, 2, 3};
    c->RealPoints = {{0, 0}, {1, 0}, {1, 1}};
    // Switching off clears the flag, the count and the screen points in the same object the
    // pointer still refers to.
    f.mif.SetCopyArea(false);
    EXPECT_FALSE(c->Allocated);
    EXPECT_EQ(c->Count, 0);
    EXPECT_TRUE(c->Cursor.empty());
    // Switching off again, with nothing left, keeps the count at 0.
    f.mif.SetCopyArea(false);
    EXPECT_EQ(c->Count, 0);
}

TEST(ViewerMouseIF, ConversionsGoThroughTheViewerWithTheOrigin)
{
    IF f; // 400 x 300 in 200 x 150: zoom 0.5
    f.mif.Origin = TKVQRealPoint{10, 20};
    // Screen (50,40) times 2 is (100,80); less the origin (10,20) gives drawing (90,60).
    const TKVQRealPoint d = f.mif.PointScreenToDrawing({50, 40});
    EXPECT_DOUBLE_EQ(d.X, 90);
    EXPECT_DOUBLE_EQ(d.Y, 60);
    // The reverse conversion adds the origin back and halves, landing on the same screen point.
    EXPECT_EQ(f.mif.PointDrawingToScreen(d), QPoint(50, 40));
    // Zoom() reports drawing pixels per screen pixel, the inverse of the 0.5 fit.
    EXPECT_DOUBLE_EQ(f.mif.Zoom(), 2.0);
}

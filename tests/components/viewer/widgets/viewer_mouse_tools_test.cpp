/*
 * Drives the viewer's built-in mouse tools with real Qt events on its paint box and checks which
 * events it keeps and which it passes to its owner. The Tools fixture counts the owner's down,
 * move and up callbacks on a 2000 x 1500 bitmap in a 400 x 300 box. A test can then tell a plain
 * click from one taken by the Shift zoom, the Ctrl pan or a zoom rectangle. Move builds moves that
 * carry held buttons and keys, and Wheel sends wheel events to a WheelOwner, which routes them to
 * WheelUp and WheelDown. Later tests check cursors, timer-driven pans, releases after the modifier
 * went up, and where the picture lands after a wheel step.
 */
#include "viewer_test_support.h"

#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>

using namespace tessary;
using namespace tessary::test;

namespace {

// The workbench's routing of the wheel: the viewer ignores wheel events, its owner passes
// the point, relative to the viewer, to WheelUp or WheelDown.
class WheelOwner : public QWidget
{
public:
    // Must be set before the first wheel event, since the handler uses it unchecked.
    TKVQLEADViewer *Viewer = nullptr;

protected:
    void wheelEvent(QWheelEvent *e) override
    {
        // WheelUp and WheelDown take points relative to the viewer, so the owner's position is
        // mapped into it.
        const QPoint p = Viewer->mapFrom(this, e->position().toPoint());
        // A positive vertical delta counts as up; zero or negative, including a purely sideways
        // wheel, counts as down.
        if (e->angleDelta().y() > 0)
            Viewer->WheelUp(p);
        else
            Viewer->WheelDown(p);
        // Accepting stops the event from going on to any parent.
        e->accept();
    }
};

void Wheel(QWidget *target, QPoint pos, int delta)
{
    // Only the angle delta is set; 120 is one standard wheel notch in Qt's units of an eighth of a
    // degree.
    QWheelEvent e(pos, target->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    // sendEvent delivers at once, so the caller can check the result on its next line.
    QApplication::sendEvent(target, &e);
}

// A move with the keys and buttons held, as the window system reports it.
void Move(QWidget *w, QPoint pos, Qt::MouseButtons buttons = Qt::NoButton,
          Qt::KeyboardModifiers keys = Qt::NoModifier)
{
    // QTest::mouseMove takes no buttons or keys, so the event is built here; the button that
    // caused it is NoButton, as a move changes no button.
    QMouseEvent e(QEvent::MouseMove, pos, w->mapToGlobal(pos), Qt::NoButton, buttons, keys);
    QApplication::sendEvent(w, &e);
}

struct Tools : ViewerHost {
    int downs = 0, moves = 0, ups = 0;
    Tools() : ViewerHost(2000, 1500, 400, 300)
    {
        // With this set a plain press goes to the owner, Shift clicks zoom and Ctrl drags pan, as
        // the tests below show.
        viewer.setAllTools(0, 1, 3, 1); // the workbench's plain set
        // The counters tell which events reached the owner and which the viewer kept for itself.
        viewer.OnMouseDown = [this](QObject *, Qt::MouseButton, TShiftState, int, int) { ++downs; };
        viewer.OnMouseMove = [this](QObject *, TShiftState, int, int) { ++moves; };
        viewer.OnMouseUp = [this](QObject *, Qt::MouseButton, TShiftState, int, int) { ++ups; };
    }
    // Maps a paint-box point to drawing coordinates through the viewer's current zoom and picture.
    TKVQRealPoint At(QPoint p) const { return viewer.PointScreenToDrawing(p); }
};

} // namespace

TEST(ViewerMouseTools, WithoutModifiersEventsGoToTheOwner)
{
    Tools t;
    QTest::mousePress(t.Box(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    Move(t.Box(), QPoint(60, 55), Qt::LeftButton);
    QTest::mouseRelease(t.Box(), Qt::LeftButton, Qt::NoModifier, QPoint(60, 55));
    EXPECT_EQ(t.downs, 1);
    // The viewer may report more than one move for the one sent, so only a lower bound is checked.
    EXPECT_GE(t.moves, 1);
    EXPECT_EQ(t.ups, 1);
    // No modifier is held, so no tool cursor appears.
    EXPECT_EQ(WidgetCursor(t.Box()), crDefault);
}

TEST(ViewerMouseTools, ShiftClicksZoomInAndOutKeepingTheClickedPoint)
{
    Tools t;
    // Centres the view on the middle of the drawing before zooming.
    t.viewer.ZoomCenter(1000, 750, 100);
    const double scale = t.viewer.GetScale();
    const QPoint click(123, 77);
    const TKVQRealPoint before = t.At(click);
    // Shift with the left button zooms in by a factor of 1.2 about the clicked point.
    QTest::mouseClick(t.Box(), Qt::LeftButton, Qt::ShiftModifier, click);
    EXPECT_EQ(WidgetCursor(t.Box()), crKVQZoomIn);
    EXPECT_NEAR(t.viewer.GetScale(), scale * 1.2, 0.5);
    TKVQRealPoint after = t.At(click);
    // The drawing point under the click moves by less than one drawing pixel.
    EXPECT_NEAR(after.X, before.X, 1.0);
    EXPECT_NEAR(after.Y, before.Y, 1.0);
    // Shift with the right button zooms back out by the same factor.
    QTest::mouseClick(t.Box(), Qt::RightButton, Qt::ShiftModifier, click);
    EXPECT_NEAR(t.viewer.GetScale(), scale, 0.5);
    after = t.At(click);
    EXPECT_NEAR(after.X, before.X, 1.0);
    EXPECT_NEAR(after.Y, before.Y, 1.0);
    EXPECT_EQ(t.downs + t.ups, 0) << "zoom clicks are the viewer's own";
}

TEST(ViewerMouseTools, CtrlDragPansTheDrawingWithTheMouse)
{
    Tools t;
    t.viewer.ZoomCenter(1000, 750, 100);
    const TRect before = t.viewer.GetPictureRect();
    // Ctrl pressed with the left button shows the hand and starts a pan.
    QTest::mousePress(t.Box(), Qt::LeftButton, Qt::ControlModifier, QPoint(200, 150));
    EXPECT_EQ(WidgetCursor(t.Box()), crKVQHand);
    Move(t.Box(), QPoint(150, 120), Qt::LeftButton, Qt::ControlModifier);
    QTest::mouseRelease(t.Box(), Qt::LeftButton, Qt::ControlModifier, QPoint(150, 120));
    // The mouse went 50 left and 30 up, and the shown part went 50 right and 30 down in drawing
    // pixels: at this zoom one screen pixel is one drawing pixel.
    EXPECT_EQ(t.viewer.GetPictureRect().Left, before.Left + 50);
    EXPECT_EQ(t.viewer.GetPictureRect().Top, before.Top + 30);
    EXPECT_FALSE(t.viewer.Panning());
    // A right press with the hand goes to the owner, its release does not.
    QTest::mousePress(t.Box(), Qt::RightButton, Qt::ControlModifier, QPoint(100, 100));
    QTest::mouseRelease(t.Box(), Qt::RightButton, Qt::ControlModifier, QPoint(100, 100));
    // The right press with Ctrl reached the owner, the release did not.
    EXPECT_EQ(t.downs, 1);
    EXPECT_EQ(t.ups, 0);
}

TEST(ViewerMouseTools, PanningPastTheRightEdgeShowsBackgroundAndReadsNothingOutside)
{
    Tools t;
    t.Box()->SetBackground(QColor(10, 20, 30));
    t.viewer.ZoomCenter(1900, 1400, 100); // the bottom-right corner of the drawing
    // Pan the drawing left and up by dragging the mouse that way.
    QTest::mousePress(t.Box(), Qt::LeftButton, Qt::ControlModifier, QPoint(300, 250));
    // Dragging 100 left and 50 up shifts the shown part 100 right, past the drawing's right edge
    // at 2000.
    Move(t.Box(), QPoint(200, 200), Qt::LeftButton, Qt::ControlModifier);
    QTest::mouseRelease(t.Box(), Qt::LeftButton, Qt::ControlModifier, QPoint(200, 200));
    const TRect pic = t.viewer.GetPictureRect();
    EXPECT_GT(pic.Right, 2000) << "the picture may pass the right edge";
    t.Box()->Invalidate();
    t.Box()->PaintNow();
    const QImage &img = t.Box()->Buffer();
    // The bottom-right box pixel lies beyond the drawing and shows the box background instead of
    // any bitmap data.
    EXPECT_EQ(img.pixel(399, 299), qRgb(10, 20, 30));
    // The top-left pixel still shows the white paper.
    EXPECT_EQ(img.pixel(0, 0), qRgb(255, 255, 255));
}

TEST(ViewerMouseTools, AZoomRectangleZoomsToItAndAClickDoesNot)
{
    Tools t;
    // Under this set a plain press arms a zoom rectangle.
    t.viewer.setAllTools(2, 0, 0, 0);
    const double fit = t.viewer.GetScale();
    QTest::mousePress(t.Box(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    QTest::mouseRelease(t.Box(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    // A click in place changes no zoom but arms the rectangle from the press point.
    EXPECT_EQ(t.viewer.GetScale(), fit);
    EXPECT_TRUE(t.viewer.RectZooming()) << "armed from that point";
    // Snapshot after the click, so only the outline drawn by the move differs from it.
    const QImage plain = t.Box()->Buffer();
    // The move carries the left button held, which draws the outline from (100,100) to the mouse.
    Move(t.Box(), QPoint(200, 175), Qt::LeftButton);
    EXPECT_TRUE(t.viewer.RectDrawn());
    // A dashed outline from the press to the mouse: every changed pixel lies on it, and
    // each of its four sides shows.
    const QImage &shown = t.Box()->Buffer();
    int sides[4] = {};
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            if (shown.pixel(x, y) == plain.pixel(x, y))
                continue;
            const bool across = x >= 100 && x <= 200, down = y >= 100 && y <= 175;
            // Asserting stops at the first stray pixel instead of reporting every one.
            ASSERT_TRUE((across && (y == 100 || y == 175)) || (down && (x == 100 || x == 200)))
                << x << "," << y;
            // Corners are left out so each count shows its own side; above 10 on each means all
            // four sides were drawn despite the gaps in the dashes.
            sides[0] += across && y == 100 && x != 100 && x != 200;
            sides[1] += across && y == 175 && x != 100 && x != 200;
            sides[2] += down && x == 100 && y != 100 && y != 175;
            sides[3] += down && x == 200 && y != 100 && y != 175;
        }
    for (int n : sides)
        EXPECT_GT(n, 10);
    // Taken under the old zoom: 137 is the rectangle's middle row, 137.5, truncated.
    const TKVQRealPoint centre = t.At(QPoint(150, 137));
    QTest::mouseRelease(t.Box(), Qt::LeftButton, Qt::NoModifier, QPoint(200, 175));
    EXPECT_FALSE(t.viewer.RectZooming());
    // 100 x 75 screen pixels fill the 400 x 300 box: four times the zoom.
    EXPECT_NEAR(t.viewer.GetScale(), fit * 4, 0.2);
    // The rectangle's middle should now lie at the box centre (200,150).
    const TKVQRealPoint mid = t.At(QPoint(200, 150));
    // Within the rounding of the old zoom (one screen pixel is five drawing pixels).
    EXPECT_NEAR(mid.X, centre.X, 5.0);
    EXPECT_NEAR(mid.Y, centre.Y, 5.0);
}

TEST(ViewerMouseTools, TheWheelZoomsOverThePictureAndScrollsOverTheBars)
{
    WheelOwner owner;
    owner.resize(420, 320);
    TKVQLEADImage image;
    MakeBitmap(image, 2000, 1500);
    // Parented to the owner, which deletes it along with itself.
    auto *viewer = new TKVQLEADViewer(&owner);
    owner.Viewer = viewer;
    viewer->SetLEADImage(&image);
    viewer->SetViewScrollBars(true);
    viewer->setGeometry(0, 0, 420, 320);
    owner.show();
    // Lays out the paint box and bars so the fit below sees their real sizes.
    viewer->layout()->activate();
    viewer->RestoreToFullSize();
    const double fit = viewer->GetScale();
    const QPoint p(100, 80);
    const TKVQRealPoint before = viewer->PointScreenToDrawing(p);
    // The paint-box point is mapped into the owner, whose handler maps it back into the viewer.
    Wheel(&owner, viewer->PaintBox()->mapTo(&owner, p), 120);
    // One notch zooms by 1.2, as a Shift click does.
    EXPECT_NEAR(viewer->GetScale(), fit * 1.2, 0.1);
    const TKVQRealPoint after = viewer->PointScreenToDrawing(p);
    EXPECT_NEAR(after.X, before.X, 1.5);
    EXPECT_NEAR(after.Y, before.Y, 1.5);
    viewer->ZoomCenter(1000, 750, 100);
    QScrollBar *hb = viewer->ScrollBarH();
    const int pos = hb->value();
    const int left = viewer->GetPictureRect().Left;
    // A scroll bar takes wheel events itself; the owner's routing hands the point over.
    const QPoint onBar = hb->geometry().center();
    // Over the horizontal bar the wheel scrolls instead of zooming: up adds one single step to the
    // bar.
    viewer->WheelUp(onBar);
    EXPECT_EQ(hb->value(), pos + hb->singleStep());
    // The bar value and the picture's left edge move together, one bar step per drawing pixel.
    EXPECT_EQ(viewer->GetPictureRect().Left, left + hb->singleStep());
    hb->setValue(hb->maximum());
    const TRect atMax = viewer->GetPictureRect();
    viewer->WheelUp(onBar);
    // At the maximum the bar cannot move, so neither does the picture.
    EXPECT_EQ(viewer->GetPictureRect(), atMax) << "nothing past the maximum";
    viewer->WheelDown(onBar);
    // Down steps back by one single step from the maximum.
    EXPECT_EQ(hb->value(), hb->maximum() - hb->singleStep());
    // Outside the paint box and both bars nothing happens.
    const double scale = viewer->GetScale();
    viewer->WheelUp(QPoint(419, 319));
    // The scale stays exactly as it was.
    EXPECT_EQ(viewer->GetScale(), scale);
}

TEST(ViewerMouseTools, ShiftShowsItsToolCursorAtTheNextMouseEvent)
{
    Tools t;
    // Starts true, so the check after the press shows the update really reported a non-takeoff
    // cursor.
    bool takeoff = true;
    int updates = 0;
    t.viewer.OnUpdateCursor = [&](bool isTakeoff, QObject *) {
        takeoff = isTakeoff;
        ++updates;
    };
    Move(t.Box(), QPoint(30, 30));
    // Counts the updates from the plain move, so only the press's own update is checked.
    const int plainUpdates = updates;
    QTest::mousePress(t.Box(), Qt::LeftButton, Qt::ShiftModifier, QPoint(31, 30));
    // The tool cursor appears with the press itself, the first mouse event after Shift went down.
    EXPECT_EQ(WidgetCursor(t.Box()), crKVQZoomIn);
    EXPECT_FALSE(takeoff);
    EXPECT_EQ(updates, plainUpdates + 1);
    QTest::mouseRelease(t.Box(), Qt::LeftButton, Qt::ShiftModifier, QPoint(31, 30));
    // With Shift up, the next move returns to the default cursor and reports the takeoff cursor
    // again.
    Move(t.Box(), QPoint(40, 30));
    EXPECT_EQ(WidgetCursor(t.Box()), crDefault);
    EXPECT_TRUE(takeoff);
}

TEST(ViewerMouseTools, WithoutContinuousDisplayAPanWaitsForTheTimer)
{
    Tools t;
    // The pan steps now wait for the pan timer instead of following each move.
    t.viewer.PanContDisplay = false;
    t.viewer.ZoomCenter(1000, 750, 100);
    const TRect before = t.viewer.GetPictureRect();
    QTest::mousePress(t.Box(), Qt::LeftButton, Qt::ControlModifier, QPoint(200, 150));
    Move(t.Box(), QPoint(180, 150), Qt::LeftButton, Qt::ControlModifier);
    // The move only records the target; the picture stays put.
    EXPECT_EQ(t.viewer.GetPictureRect(), before) << "not yet";
    EXPECT_TRUE(t.viewer.PanTimer()->isActive());
    // The timer fires on its own; a loaded machine may need longer than its interval.
    EXPECT_TRUE(QTest::qWaitFor([&] { return t.viewer.GetPictureRect().Left != before.Left; }, 5000));
    // The timer applies the whole 20-pixel move in one step.
    EXPECT_EQ(t.viewer.GetPictureRect().Left, before.Left + 20);
    QTest::mouseRelease(t.Box(), Qt::LeftButton, Qt::ControlModifier, QPoint(170, 150));
    // The release applies the remaining 10 pixels to (170,150), 30 in all, and stops the timer.
    EXPECT_EQ(t.viewer.GetPictureRect().Left, before.Left + 30) << "once more at the release";
    EXPECT_FALSE(t.viewer.PanTimer()->isActive());
}

TEST(ViewerMouseTools, APanEndsWithItsButtonWhenCtrlWasReleasedFirst)
{
    // Both display modes must end the pan the same way.
    for (const bool continuous : {true, false}) {
        SCOPED_TRACE(continuous ? "continuous display" : "pan timer");
        Tools t;
        t.viewer.PanContDisplay = continuous;
        t.viewer.ZoomCenter(1000, 750, 100);
        const TRect before = t.viewer.GetPictureRect();
        QTest::mousePress(t.Box(), Qt::LeftButton, Qt::ControlModifier, QPoint(200, 150));
        Move(t.Box(), QPoint(180, 150), Qt::LeftButton, Qt::ControlModifier);
        // Ctrl goes up first: the cursor is the plain tool's by the time the button goes up.
        QTest::keyRelease(t.Box(), Qt::Key_Control, Qt::ControlModifier);
        QTest::mouseRelease(t.Box(), Qt::LeftButton, Qt::NoModifier, QPoint(170, 150));
        // The pan ends with its button even though Ctrl was no longer held.
        EXPECT_FALSE(t.viewer.Panning());
        EXPECT_FALSE(t.viewer.PanTimer()->isActive());
        EXPECT_EQ(t.viewer.GetPictureRect().Left, before.Left + 30) << "the final step is made";
        EXPECT_EQ(t.ups, 0) << "the pan's release is the viewer's own";
        // A later move with Ctrl held and no button pans nothing and starts no timer.
        const TRect after = t.viewer.GetPictureRect();
        // A move with Ctrl held and no button must not restart the pan.
        Move(t.Box(), QPoint(100, 100), Qt::NoButton, Qt::ControlModifier);
        // Lets any timer that might have been started run before checking.
        QApplication::processEvents();
        EXPECT_EQ(t.viewer.GetPictureRect(), after);
        EXPECT_FALSE(t.viewer.PanTimer()->isActive());
    }
}

TEST(ViewerMouseTools, AHandReleaseWithoutAPanMovesNothing)
{
    // The press was the owner's; Ctrl goes down before the release.
    Tools t;
    t.viewer.ZoomCenter(1000, 750, 100);
    const TRect before = t.viewer.GetPictureRect();
    // A plain press goes to the owner.
    QTest::mousePress(t.Box(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    EXPECT_EQ(t.downs, 1);
    // Ctrl is down only at the release: the hand cursor shows, but no pan was started, so nothing
    // moves.
    QTest::mouseRelease(t.Box(), Qt::LeftButton, Qt::ControlModifier, QPoint(150, 120));
    EXPECT_EQ(WidgetCursor(t.Box()), crKVQHand);
    EXPECT_EQ(t.viewer.GetPictureRect(), before);
    EXPECT_FALSE(t.viewer.Panning());
}

TEST(ViewerMouseTools, AZoomRectangleEndsWithItsButtonWhenShiftWasReleasedFirst)
{
    // Shift draws the rectangle; it goes up before the button.
    const struct {
        QPoint release;
        bool zooms;
    } cases[] = {{QPoint(200, 175), true}, {QPoint(100, 100), false}};
    for (const auto &c : cases) {
        Tools t;
        // Under this set Shift, not a plain press, arms the zoom rectangle.
        t.viewer.setAllTools(0, 2, 0, 0);
        const double fit = t.viewer.GetScale();
        QTest::mousePress(t.Box(), Qt::LeftButton, Qt::ShiftModifier, QPoint(100, 100));
        ASSERT_TRUE(t.viewer.RectZooming());
        // The drag to (200,175) spans 100 x 75 pixels; the drag to (100,100) spans nothing.
        Move(t.Box(), c.release, Qt::LeftButton, Qt::ShiftModifier);
        QTest::keyRelease(t.Box(), Qt::Key_Shift, Qt::ShiftModifier);
        // The release comes without Shift, yet must still finish the rectangle.
        QTest::mouseRelease(t.Box(), Qt::LeftButton, Qt::NoModifier, c.release);
        // The release belongs to the rectangle, not to the owner.
        EXPECT_EQ(t.ups, 0);
        if (c.zooms) {
            EXPECT_FALSE(t.viewer.RectZooming());
            EXPECT_FALSE(t.viewer.RectDrawn());
            // 100 x 75 pixels filling 400 x 300 is four times the fit zoom.
            EXPECT_NEAR(t.viewer.GetScale(), fit * 4, 0.2);
            // Idle again: the next plain press is the owner's.
            QTest::mousePress(t.Box(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
            EXPECT_EQ(t.downs, 1);
        } else {
            EXPECT_TRUE(t.viewer.RectZooming()) << "a rectangle without area stays armed";
            EXPECT_EQ(t.viewer.GetScale(), fit);
        }
    }
}

TEST(ViewerMouseTools, TheFirstWheelStepFromAFitKeepsThePointUnlessTheSheetEndsFirst)
{
    // A landscape sheet fitted into a box with room below it. The point stays under the
    // mouse, unless the zoomed sheet would then end above the box's bottom: then it fills
    // the box from its own bottom edge, or from its top when it is lower than the box.
    enum Kept { Yes, SheetBottomAtBoxBottom, SheetTopAtBoxTop };
    // The 3300 x 2550 sheet fits 787 pixels wide at about 0.2385 a pixel, so it is about 608 high,
    // and one wheel step of 1.2 makes it about 730. Keeping the point at mouse row y puts the
    // sheet's bottom at about 730 - 0.2y: in the 700 box that is 710 for y 100 but 690 for y 200,
    // too short, so the bottom is pinned instead. In the 766 box the zoomed sheet is shorter than
    // the box and starts at its top.
    const struct {
        int boxH;
        QPoint mouse;
        Kept kept;
    } cases[] = {{700, QPoint(400, 80), Yes},
                 {700, QPoint(100, 100), Yes},
                 {700, QPoint(100, 200), SheetBottomAtBoxBottom},
                 {700, QPoint(400, 300), SheetBottomAtBoxBottom},
                 {766, QPoint(716, 70), SheetTopAtBoxTop},
                 {766, QPoint(300, 165), SheetTopAtBoxTop}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "box height " << c.boxH << ", mouse " << c.mouse.x() << "," << c.mouse.y());
        ViewerHost h(3300, 2550, 787, c.boxH);
        ASSERT_LT(h.viewer.DestRect().Height(), c.boxH) << "fitted with room below";
        const TKVQRealPoint before = h.viewer.PointScreenToDrawing(c.mouse);
        // WheelUp takes a point relative to the viewer, so the mouse is mapped out of the paint
        // box.
        h.viewer.WheelUp(h.Box()->mapTo(&h.viewer, c.mouse));
        // Where the drawing point that was under the mouse now lies on screen.
        const QPoint now(h.viewer.XDrawingToScreen(before.X), h.viewer.YDrawingToScreen(before.Y));
        // Horizontally the point is kept in every case.
        EXPECT_NEAR(now.x(), c.mouse.x(), 1);
        switch (c.kept) {
        case Yes:
            EXPECT_NEAR(now.y(), c.mouse.y(), 1);
            break;
        case SheetBottomAtBoxBottom:
            EXPECT_EQ(h.viewer.GetPictureRect().Bottom, 2550);
            EXPECT_EQ(h.viewer.DestRect().Bottom, c.boxH);
            EXPECT_GT(now.y(), c.mouse.y() + 1);
            break;
        case SheetTopAtBoxTop:
            EXPECT_EQ(h.viewer.GetPictureRect().Top, 0);
            EXPECT_EQ(h.viewer.DestRect().Top, 0);
            EXPECT_LT(h.viewer.DestRect().Bottom, c.boxH);
            // With the sheet's top at row 0 both before and after, a row scales by the zoom
            // factor: 165 becomes 198.
            EXPECT_NEAR(now.y(), c.mouse.y() * 1.2, 1.5);
            break;
        }
    }
}

/*
 * Checks the paint box's buffered drawing: a full paint calls OnPaint to render into the buffer,
 * then replays the transient drawings registered on its canvas. An exclusive-or cursor thus
 * survives a repaint and leaves no ghost once erased and cleared. The Box fixture shows a 60 x 40
 * white box whose OnPaint draws a black bar and counts full paints. Resizing asks for a full
 * paint, and a box of zero size paints nothing.
 */
#include "components/viewer/kvq_paint_box.h"

#include <QApplication>
#include <QPainter>

#include <gtest/gtest.h>

using namespace tessary;

namespace {

struct Box {
    TKVQPaintBox box;
    int fullPaints = 0;
    Box()
    {
        box.resize(60, 40);
        box.SetBackground(Qt::white);
        box.OnPaint = [this] {
            ++fullPaints;
            // The "drawing": a black bar.
            box.Canvas().Paint([](QPainter &p) { p.fillRect(10, 10, 30, 5, Qt::black); });
        };
        box.show();
        box.PaintNow();
    }
};

} // namespace

TEST(ViewerPaintBox, AFullPaintRendersThenDrawsTheTransientsAgain)
{
    Box b;
    EXPECT_EQ(b.fullPaints, 1);
    EXPECT_EQ(b.box.Buffer().pixel(20, 12), qRgb(0, 0, 0));
    EXPECT_EQ(b.box.Buffer().pixel(5, 5), qRgb(255, 255, 255));
    // An exclusive-or cursor drawn between paints, with its redraw registered.
    TKVQCanvas &c = b.box.Canvas();
    int owner = 0;
    auto cursor = [&] {
        // Exclusive-or with white inverts, so drawing twice erases; the white paper turns black at
        // (5,20).
        c.Pen = TKVQPen{0xFFFFFF, 1, psSolid, pmXor};
        c.MoveTo(0, 20);
        c.LineTo(60, 20);
    };
    cursor();
    // Registered under the owner's address, the same lambda is replayed at each full paint until
    // ClearTransient.
    c.SetTransient(&owner, cursor);
    const QImage withCursor = b.box.Buffer();
    EXPECT_EQ(withCursor.pixel(5, 20), qRgb(0, 0, 0));
    EXPECT_FALSE(b.box.FullPaintPending()) << "immediate drawing schedules no full paint";
    b.box.Invalidate();
    b.box.PaintNow();
    EXPECT_EQ(b.fullPaints, 2);
    EXPECT_EQ(b.box.Buffer(), withCursor) << "the cursor is on screen again";
    cursor(); // erase
    c.ClearTransient(&owner);
    b.box.Invalidate();
    b.box.PaintNow();
    EXPECT_EQ(b.box.Buffer().pixel(5, 20), qRgb(255, 255, 255)) << "no ghost";
}

TEST(ViewerPaintBox, AResizeAsksForAFullPaintAndAZeroSizePaintsNothing)
{
    Box b;
    b.box.resize(80, 50);
    QApplication::processEvents();
    // The resize's full paint may already have run during processEvents, so either outcome passes.
    EXPECT_TRUE(b.box.FullPaintPending() || b.fullPaints == 2);
    b.box.PaintNow();
    EXPECT_EQ(b.box.Buffer().size(), QSize(80, 50));
    const int paints = b.fullPaints;
    b.box.resize(0, 0);
    b.box.Invalidate();
    b.box.PaintNow();
    EXPECT_EQ(b.fullPaints, paints) << "nothing is painted into an empty box";
}

/*
 * Checks how TKVQCanvas draws with a TKVQPen onto a QImage. The exclusive-or modes are tested by
 * drawing a shape twice over random pixels: the first drawing must change the image and the second
 * must give it back unchanged. LineTo leaves out its end pixel, so an outline built from LineTo
 * calls covers each corner once. Further tests pin the dash pattern, the transient callbacks that
 * are redrawn in the order they were set, and the rectangles reported through OnChanged.
 */
#include "components/viewer/kvq_canvas.h"

#include <QImage>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace tessary;

namespace {

QImage Noise(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    // A fixed seed gives every run the same noise.
    QRandomGenerator rng(7);
    // Random colours with the alpha byte set opaque, so each raster operation is tested against
    // varied pixel values.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, 0xFF000000u | (rng.generate() & 0xFFFFFF));
    return img;
}

using Shape = std::function<void(TKVQCanvas &)>;

// The outline closes by ending where it started; since LineTo leaves out its end pixel, each
// corner is drawn by exactly one of the four lines.
void Rect(TKVQCanvas &c, int x1, int y1, int x2, int y2)
{
    c.MoveTo(x1, y1);
    c.LineTo(x1, y2);
    c.LineTo(x2, y2);
    c.LineTo(x2, y1);
    c.LineTo(x1, y1);
}

} // namespace

TEST(ViewerCanvas, ExclusiveOrShapesDrawnTwiceRestoreEveryPixel)
{
    const struct {
        const char *name;
        TKVQPen pen;
        Shape shape;
    } cases[] = {
        {"horizontal xor", {0xFFFFFF, 1, psSolid, pmXor}, [](TKVQCanvas &c) { c.MoveTo(3, 5); c.LineTo(40, 5); }},
        {"steep xor", {0xFFFFFF, 1, psSolid, pmXor}, [](TKVQCanvas &c) { c.MoveTo(30, 2); c.LineTo(25, 45); }},
        {"rectangle not-xor", {0x00FF00, 1, psSolid, pmNotXor}, [](TKVQCanvas &c) { Rect(c, 5, 5, 30, 20); }},
        {"reversed rectangle", {0x0000FF, 1, psSolid, pmNotXor}, [](TKVQCanvas &c) { Rect(c, 30, 20, 5, 5); }},
        {"dashed rectangle", {0, 1, psDash, pmNotXor}, [](TKVQCanvas &c) { Rect(c, 2, 2, 45, 40); }},
        {"flat rectangle", {0xFFFFFF, 1, psSolid, pmXor}, [](TKVQCanvas &c) { Rect(c, 10, 10, 30, 10); }},
        {"past the edges", {0xFFFFFF, 1, psSolid, pmXor}, [](TKVQCanvas &c) { Rect(c, -5, -5, 60, 60); }},
    };
    for (const auto &k : cases) {
        const QImage before = Noise(48, 48);
        QImage img = before;
        TKVQCanvas canvas(&img);
        canvas.Pen = k.pen;
        k.shape(canvas);
        // That rectangle lies wholly outside the 48 by 48 image, so its first drawing changes
        // nothing.
        if (std::string(k.name) != "past the edges") {
            EXPECT_NE(img, before) << k.name;
        }
        // The second drawing must undo the first.
        k.shape(canvas);
        EXPECT_EQ(img, before) << k.name;
    }
}

TEST(ViewerCanvas, LineToLeavesOutItsEndPixelAndOutlinesCoverEachCornerOnce)
{
    QImage img(40, 40, QImage::Format_RGB32);
    img.fill(Qt::black);
    TKVQCanvas canvas(&img);
    canvas.Pen = TKVQPen{0xFFFFFF, 1, psSolid, pmXor};
    canvas.MoveTo(2, 3);
    canvas.LineTo(12, 3);
    EXPECT_EQ(img.pixel(2, 3), 0xFFFFFFFFu);
    EXPECT_EQ(img.pixel(11, 3), 0xFFFFFFFFu);
    EXPECT_EQ(img.pixel(12, 3), 0xFF000000u) << "end pixel left out";
    // The pen ends at the end point even though that pixel was not drawn.
    EXPECT_EQ(canvas.PenPos(), QPoint(12, 3));

    img.fill(Qt::black);
    Rect(canvas, 5, 10, 25, 30);
    // White under xor on black means each corner was drawn an odd number of times, here once.
    for (QPoint corner : {QPoint(5, 10), QPoint(5, 30), QPoint(25, 30), QPoint(25, 10)})
        EXPECT_EQ(img.pixel(corner), 0xFFFFFFFFu) << corner.x() << "," << corner.y();
    EXPECT_EQ(img.pixel(15, 20), 0xFF000000u);
    // Alpha stays opaque under the raster operations.
    EXPECT_EQ(qAlpha(img.pixel(15, 10)), 255);
}

TEST(ViewerCanvas, NotXorWithBlackInvertsAndDashesLeaveGaps)
{
    QImage img(60, 4, QImage::Format_RGB32);
    img.fill(Qt::white);
    TKVQCanvas canvas(&img);
    canvas.Pen = TKVQPen{0, 1, psDash, pmNotXor};
    canvas.MoveTo(0, 1);
    canvas.LineTo(59, 1);
    // Not-xor with black inverts: not (white xor black) is black.
    EXPECT_EQ(img.pixel(0, 1), 0xFF000000u);
    EXPECT_EQ(img.pixel(17, 1), 0xFF000000u);
    // These checks pin the first dash to pixels 0 through 17 and a gap that starts at 18 and ends
    // by 24.
    EXPECT_EQ(img.pixel(18, 1), 0xFFFFFFFFu) << "first gap";
    EXPECT_EQ(img.pixel(24, 1), 0xFF000000u) << "second dash";
}

TEST(ViewerCanvas, TransientsAreRedrawnInOrderAndCanBeCleared)
{
    QImage img(10, 10, QImage::Format_RGB32);
    TKVQCanvas canvas(&img);
    std::vector<int> calls;
    int a = 0, b = 0;
    // Transients are keyed by an address; any object's address will do.
    canvas.SetTransient(&a, [&] { calls.push_back(1); });
    canvas.SetTransient(&b, [&] { calls.push_back(2); });
    canvas.RedrawTransients();
    EXPECT_EQ(calls, (std::vector<int>{1, 2}));
    canvas.ClearTransient(&a);
    EXPECT_FALSE(canvas.HasTransient(&a));
    calls.clear();
    canvas.RedrawTransients();
    // Only the remaining transient is redrawn.
    EXPECT_EQ(calls, (std::vector<int>{2}));
}

TEST(ViewerCanvas, ChangesAreReported)
{
    QImage img(20, 20, QImage::Format_RGB32);
    TKVQCanvas canvas(&img);
    QRect changed;
    canvas.OnChanged = [&](const QRect &r) { changed = changed.united(r); };
    canvas.Pen.Mode = pmXor;
    canvas.MoveTo(2, 2);
    canvas.LineTo(9, 2);
    // A line from x 2 to x 9 changes x 2 through 8, since the end pixel is left out, so the united
    // rectangle is 7 wide and 1 high.
    EXPECT_EQ(changed, QRect(2, 2, 7, 1));
}

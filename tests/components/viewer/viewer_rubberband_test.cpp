/*
 * Checks the rubber band component as it draws an outline onto a canvas that wraps a 64 x 64
 * QImage. The fixture fills the image with seeded random colours and counts the canvas's change
 * notifications. It also maps each drawing point to canvas pixels by doubling it. The tests
 * compare whole images before and after to see that showing, moving, disabling, repainting and
 * switching the band off leave only the expected pixels changed.
 */
#include "components/viewer/kvq_rubberband_comp.h"

#include <QImage>
#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace tessary;

namespace {

struct Fixture {
    QImage image{64, 64, QImage::Format_RGB32};
    TKVQCanvas canvas{&image};
    TKVQRubberbandComp band;
    int draws = 0;
    Fixture()
    {
        // A fixed seed gives the same picture on every run, so a failure reproduces exactly.
        QRandomGenerator rng(3);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                image.setPixel(x, y, 0xFF000000u | (rng.generate() & 0xFFFFFF));
        // Counting notifications lets SameCornersTwiceDrawOnce tell whether a second call drew
        // anything.
        canvas.OnChanged = [this](const QRect &) { ++draws; };
        band.SetCanvas(&canvas);
        band.SetLineColor(0x00FF00);
        band.SetEnabled(true);
        // Drawing units are half screen pixels here.
        band.OnGetScaledPoint = [](double X, double Y, QPoint &P, TKVQRubberbandComp *) {
            // Example: drawing point (20, 25) becomes canvas pixel (40, 50), and (31.5, 31.5)
            // becomes (63, 63) because int() truncates.
            P = QPoint(int(X * 2), int(Y * 2));
        };
    }
};

} // namespace

TEST(ViewerRubberband, ShowThenOffLeavesTheCanvasAsItWas)
{
    Fixture f;
    const QImage before = f.image;
    f.band.Rubberband({2, 3}, {20, 25}, true);
    EXPECT_TRUE(f.band.RubberBandOn());
    EXPECT_NE(f.image, before);
    f.band.Rubberband({4, 4}, {28, 10}, true); // moves: erases the old, draws the new
    f.band.BandOff();
    EXPECT_FALSE(f.band.RubberBandOn());
    EXPECT_EQ(f.image, before);
    // Switching the band off also resets both stored corners to the origin.
    EXPECT_EQ(f.band.Corner1(), (TKVQRealPoint{0, 0}));
    EXPECT_EQ(f.band.Corner2(), (TKVQRealPoint{0, 0}));
}

TEST(ViewerRubberband, TheOutlineRunsThroughTheScaledCornersOnly)
{
    // Drawing corners; the canvas pixels are twice them. Each outline pixel is drawn once,
    // so in not-xor every one of them changes and nothing else does.
    const struct {
        const char *name;
        TKVQRealPoint a, b;
        QRect outline; // canvas pixels, corners included
    } cases[] = {
        {"inside", {2, 3}, {20, 25}, QRect(QPoint(4, 6), QPoint(40, 50))},
        {"corners swapped", {20, 25}, {2, 3}, QRect(QPoint(4, 6), QPoint(40, 50))},
        {"the canvas's own edges", {0, 0}, {31.5, 31.5}, QRect(QPoint(0, 0), QPoint(63, 63))},
        {"partly off the canvas", {10, 10}, {40, 12}, QRect(QPoint(20, 20), QPoint(80, 24))},
    };
    for (const auto &c : cases) {
        // A fresh fixture per case keeps one case's outline out of the next one's comparison.
        Fixture f;
        const QImage before = f.image;
        f.band.Rubberband(c.a, c.b, true);
        const QRect &o = c.outline;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                // The outline's four edges, ends included. In the partly-off case, pixels past 63
                // are never visited, so only the parts inside the image are checked.
                const bool onOutline =
                    ((x == o.left() || x == o.right()) && y >= o.top() && y <= o.bottom()) ||
                    ((y == o.top() || y == o.bottom()) && x >= o.left() && x <= o.right());
                ASSERT_EQ(f.image.pixel(x, y) != before.pixel(x, y), onOutline)
                    << c.name << " at " << x << "," << y;
            }
    }
}

TEST(ViewerRubberband, SameCornersTwiceDrawOnce)
{
    Fixture f;
    f.band.Rubberband({2, 3}, {20, 25}, true);
    const QImage shown = f.image;
    const int draws = f.draws;
    // Repeating the same corners must leave the image and the notification count unchanged.
    f.band.Rubberband({2, 3}, {20, 25}, true);
    EXPECT_EQ(f.image, shown);
    EXPECT_EQ(f.draws, draws);
}

TEST(ViewerRubberband, DisabledErasesButDrawsNothingNew)
{
    Fixture f;
    const QImage before = f.image;
    f.band.Rubberband({2, 3}, {20, 25}, true);
    f.band.SetEnabled(false);
    // The old outline is erased, but the new corners draw nothing while disabled.
    f.band.Rubberband({5, 5}, {9, 9}, true);
    EXPECT_FALSE(f.band.RubberBandOn());
    EXPECT_EQ(f.image, before);
}

TEST(ViewerRubberband, ABandOnScreenSurvivesARepaintAndLeavesNoGhost)
{
    Fixture f;
    const QImage before = f.image;
    f.band.Rubberband({2, 3}, {20, 25}, true);
    // A full repaint: the picture comes back without the band, then the marks are redrawn.
    f.image = before;
    f.canvas.RedrawTransients();
    EXPECT_NE(f.image, before) << "the band is shown again";
    f.band.BandOff();
    EXPECT_EQ(f.image, before) << "and erasing it leaves no ghost";
}

TEST(ViewerRubberband, WithoutConversionEveryCornerIsTheOrigin)
{
    TKVQRubberbandComp band;
    EXPECT_EQ(band.OffsetScalePoint(10, 20), QPoint(0, 0));
}

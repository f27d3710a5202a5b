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
        QRandomGenerator rng(3);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                image.setPixel(x, y, 0xFF000000u | (rng.generate() & 0xFFFFFF));
        canvas.OnChanged = [this](const QRect &) { ++draws; };
        band.SetCanvas(&canvas);
        band.SetLineColor(0x00FF00);
        band.SetEnabled(true);
        // Drawing units are half screen pixels here.
        band.OnGetScaledPoint = [](double X, double Y, QPoint &P, TKVQRubberbandComp *) {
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
    EXPECT_EQ(f.band.Corner1(), (TKVQRealPoint{0, 0}));
    EXPECT_EQ(f.band.Corner2(), (TKVQRealPoint{0, 0}));
}

TEST(ViewerRubberband, SameCornersTwiceDrawOnce)
{
    Fixture f;
    f.band.Rubberband({2, 3}, {20, 25}, true);
    const QImage shown = f.image;
    const int draws = f.draws;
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

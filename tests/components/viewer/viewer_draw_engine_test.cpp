/*
 * Checks TKVQDirtDrawEngineComp, which draws marks, regions, polygons and grids through a
 * TKVQCanvas, along with the zoom, origin and label helpers of TKVQDirtDrawEngine. The engine maps
 * drawing coordinates to screen pixels through its OnDrawingToScreen and OnDeskewGridPoint events.
 * The Engine fixture points both events at a plain scale-and-round, so each test chooses where a
 * point lands. Without those events the drawing calls throw e_MissingEventException naming the
 * engine and the event, even before looking at their points. Colours are checked both by exact
 * pixel values and by counting pixels of one colour.
 */
#include "components/viewer/kvq_comp_draw_engine.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>

using namespace tessary;

namespace {

const QRgb kWhite = qRgb(255, 255, 255);
const QRgb kRed = qRgb(255, 0, 0);
const QRgb kBlue = qRgb(0, 0, 255);
const QRgb kGreen = qRgb(0, 128, 0);

// An engine over a white 200 x 200 canvas; drawing units are Scale screen pixels.
struct Engine {
    QImage image{200, 200, QImage::Format_RGB32};
    TKVQCanvas canvas{&image};
    TKVQDirtDrawEngineComp engine;
    double scale = 1.0;
    Engine()
    {
        image.fill(Qt::white);
        engine.Name = "EngineOriginal";
        engine.Canvas = &canvas;
        engine.LineColor = RGBColor(255, 0, 0);
        // Rounds to the nearest pixel: with scale 40/30, drawing coordinate 75 lands on pixel 100.
        engine.OnDrawingToScreen = [this](TKVQDirtDrawEngine_Base *, const TKVQRealPoint &d, QPoint &s) {
            s = QPoint(int(std::lround(d.X * scale)), int(std::lround(d.Y * scale)));
        };
        // Grid points go through the same scaling.
        engine.OnDeskewGridPoint = engine.OnDrawingToScreen;
    }
    int Count(QRgb c) const
    {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += image.pixel(x, y) == c;
        return n;
    }
};

} // namespace

// Mark sizes go 6, 8 and 10 for line widths 1 to 3 and stay 10 at width 7; BigAlign doubles the
// first three to 12, 16 and 20.
TEST(ViewerDrawEngine, MarkSizeByLineWidthAndBigAlign)
{
    const struct {
        int width;
        bool big;
        int size;
    } cases[] = {{1, false, 6}, {2, false, 8}, {3, false, 10}, {7, false, 10},
                 {1, true, 12}, {2, true, 16}, {3, true, 20}};
    for (const auto &c : cases) {
        TKVQDirtDrawEngineComp e;
        e.LineWidth = c.width;
        e.BigAlign = c.big;
        EXPECT_EQ(e.MarkSize(), c.size) << c.width << " " << c.big;
    }
}

TEST(ViewerDrawEngine, ACrossMarkSpansItsHalfSizesAndOnePixelMore)
{
    Engine e;
    e.engine.PointAt({100, 100});
    EXPECT_EQ(e.image.pixel(94, 100), kRed);
    EXPECT_EQ(e.image.pixel(107, 100), kRed);
    EXPECT_EQ(e.image.pixel(93, 100), kWhite);
    EXPECT_EQ(e.image.pixel(108, 100), kWhite);
    EXPECT_EQ(e.image.pixel(100, 94), kRed);
    EXPECT_EQ(e.image.pixel(100, 107), kRed);
    // PointAt moves the current point to the mark.
    EXPECT_EQ(e.engine.CurrentPoint(), (TKVQRealPoint{100, 100}));
}

TEST(ViewerDrawEngine, AlignmentMarksTheirColoursSizesAndQuarters)
{
    {
        Engine e;
        e.scale = 40.0 / 30.0; // 30 drawing units are 40 pixels: r = 40, arms 55
        // At this scale (75, 75) lands on the centre (100, 100). A big alignment mark is red, with
        // the lower-right and upper-left quarters filled and a circle of radius 40.
        e.engine.AlignPointAt({75, 75}, true);
        const int cx = 100, cy = 100;
        EXPECT_EQ(e.image.pixel(cx + 55, cy), kRed);
        EXPECT_EQ(e.image.pixel(cx + 56, cy), kWhite);
        EXPECT_EQ(e.image.pixel(cx, cy - 55), kRed);
        EXPECT_EQ(e.image.pixel(cx + 20, cy + 20), kRed) << "lower right filled";
        EXPECT_EQ(e.image.pixel(cx - 20, cy - 20), kRed) << "upper left filled";
        EXPECT_EQ(e.image.pixel(cx + 20, cy - 20), kWhite) << "upper right empty";
        EXPECT_EQ(e.image.pixel(cx - 20, cy + 20), kWhite) << "lower left empty";
        EXPECT_EQ(e.image.pixel(cx + 40, cy + 1), kRed) << "circle";
    }
    {
        Engine e;
        e.scale = 2.0 / 30.0; // 30 units are 2 pixels: r = 3, arms 4
        // (1500, 1500) times 2/30 is (100, 100) again; a small alignment mark is blue and leaves
        // no red.
        e.engine.AlignPointAt({1500, 1500}, false);
        EXPECT_EQ(e.image.pixel(104, 100), kBlue);
        EXPECT_EQ(e.image.pixel(105, 100), kWhite);
        EXPECT_EQ(e.Count(kRed), 0);
    }
}

TEST(ViewerDrawEngine, AnIncludeRegionLeavesItsColourForLaterMarks)
{
    Engine e;
    // An include region switches the engine's LineColor to green and FillStyle to 255, and both
    // stay set after the call.
    e.engine.DrawRectangle({20, 20}, {120, 80}, true);
    EXPECT_EQ(e.engine.LineColor, RGBColor(0, 128, 0));
    EXPECT_EQ(e.engine.FillStyle, 255);
    EXPECT_EQ(e.image.pixel(20, 50), kGreen) << "outline";
    const int hatched = e.Count(kGreen);
    // There is more green than the outline alone, 2 x (100 + 60) = 320 pixels, but less than half
    // the 100 x 60 area, 3000, which means a hatched fill.
    EXPECT_GT(hatched, 2 * (100 + 60));
    EXPECT_LT(hatched, 100 * 60 / 2) << "a dotted fill, not a solid one";
    EXPECT_EQ(e.image.pixel(150, 150), kWhite);
    e.engine.PointAt({160, 160});
    // The later mark takes the green the region left behind.
    EXPECT_EQ(e.image.pixel(160, 160), kGreen);
    e.engine.DrawRectangle({20, 100}, {60, 140}, false);
    // A region drawn with false comes out red even though LineColor was left green.
    EXPECT_EQ(e.image.pixel(20, 120), kRed);
}

TEST(ViewerDrawEngine, PolygonFillsByStyleAndCount)
{
    const TKVQRealPoint tri[] = {{10, 10}, {150, 10}, {10, 150}};
    const struct {
        int count, fill;
        bool negative;
        QRgb inside;
    } cases[] = {
        {3, 0, false, kRed},
        {3, 0, true, kWhite},
        {3, 1, false, kWhite},
        {2, 0, false, kWhite},
    };
    // Fill style 0 with three points fills red; style 1, or only two points, leaves the inside
    // unfilled; a negative polygon fills white.
    for (const auto &c : cases) {
        Engine e;
        e.image.fill(Qt::black);
        e.engine.FillStyle = c.fill;
        e.engine.Polygon(tri, c.count, c.negative);
        // kWhite in the table means unfilled for the non-negative cases, where the black
        // background shows through.
        const QRgb expected = c.inside == kWhite && !c.negative ? qRgb(0, 0, 0) : c.inside;
        EXPECT_EQ(e.image.pixel(40, 40), expected) << c.count << " " << c.fill << " " << c.negative;
        EXPECT_EQ(e.image.pixel(80, 10), kRed) << "the outline is always drawn";
    }
}

TEST(ViewerDrawEngine, NoPointsDrawNothing)
{
    Engine e;
    const QImage before = e.image;
    e.engine.PolyLine(nullptr, 0);
    const TKVQRealPoint one[] = {{5, 5}};
    e.engine.PolyLine(one, 0);
    e.engine.Polygon(one, 0, false);
    // A count of zero or below draws nothing, and a null array is accepted with a count of 0.
    e.engine.Polygon(one, -3, true);
    EXPECT_EQ(e.image, before);
    const TKVQRealPoint line[] = {{10, 20}, {60, 20}};
    e.engine.PolyLine(line, 2);
    EXPECT_EQ(e.image.pixel(35, 20), kRed);
    // The current screen point is the polyline's last point.
    EXPECT_EQ(e.engine.CurrentPointScreen(), QPoint(60, 20));
}

TEST(ViewerDrawEngine, AMissingEventIsReportedWithTheEnginesName)
{
    TKVQDirtDrawEngineComp e;
    e.Name = "EngineNew";
    try {
        e.PointAt({1, 1});
        FAIL();
    } catch (const e_MissingEventException &x) {
        EXPECT_STREQ(x.what(), "EngineNew OnDrawingToScreen event not assigned.");
    }
    try {
        e.DrawGrid(1);
        FAIL();
    } catch (const e_MissingEventException &x) {
        EXPECT_STREQ(x.what(), "EngineNew OnDeskewGridPoint event not assigned.");
    }
    // The event check comes before anything else: even a null polyline with no points throws.
    EXPECT_THROW(e.DrawRectangle({0, 0}, {1, 1}, true), e_MissingEventException);
    EXPECT_THROW(e.PolyLine(nullptr, 0), e_MissingEventException);
}

TEST(ViewerDrawEngine, GridResultsAndLines)
{
    Engine e;
    // DrawGrid has three outcomes here: -1 for grid size 0; 1, with nothing black drawn, for a
    // size-1 grid over a 10000 by 5 extent; and 0, with lines in GridColor, for a size-50 grid
    // over 100 by 100.
    e.engine.GridSize = 0;
    EXPECT_EQ(e.engine.DrawGrid(1), -1);
    e.engine.GridSize = 1;
    e.engine.CalculationExtent = {10000, 5};
    EXPECT_EQ(e.engine.DrawGrid(1), 1);
    EXPECT_EQ(e.Count(qRgb(0, 0, 0)), 0);
    e.engine.GridSize = 50;
    e.engine.CalculationExtent = {100, 100};
    e.engine.ProjectOrigin = {0, 0};
    e.engine.ProjectExtent = {100, 100};
    e.engine.GridColor = RGBColor(0, 0, 255);
    EXPECT_EQ(e.engine.DrawGrid(1), 0);
    EXPECT_EQ(e.image.pixel(50, 120), kBlue) << "an inner vertical line";
    EXPECT_EQ(e.image.pixel(120, 100), kBlue) << "an inner horizontal line";
    EXPECT_EQ(e.image.pixel(150, 30), kBlue) << "the border";
}

TEST(ViewerDrawEngine, CellLabelsCountLikeSpreadsheetColumns)
{
    const struct {
        int col, row;
        const char *label;
    } cases[] = {{0, 0, "A1"}, {25, 9, "Z10"}, {26, 0, "AA1"}, {27, 0, "AB1"}, {51, 0, "AZ1"}, {52, 0, "BA1"}};
    // Columns count like spreadsheet letters with no zero digit: 0 to 25 are A to Z, 26 is AA, 51
    // is AZ and 52 is BA; rows are shown counting from 1.
    for (const auto &c : cases)
        EXPECT_EQ(TKVQDirtDrawEngine::CellLabel(c.col, c.row), QString(c.label));
}

TEST(ViewerDrawEngine, ZoomIsHeldBetweenAHundredthAndTheMaximum)
{
    const struct {
        double max, value, result;
    } cases[] = {{5, 0.001, 0.01}, {5, 7, 5}, {5, 2.5, 2.5}, {0, 3, 0}};
    // The lower bound is 0.01 and the upper bound MaxZoom; with MaxZoom 0 the upper bound wins and
    // the zoom is 0.
    for (const auto &c : cases) {
        TKVQDirtDrawEngine e;
        e.MaxZoom = c.max;
        e.SetZoom(c.value);
        EXPECT_DOUBLE_EQ(e.Zoom(), c.result) << c.max << " " << c.value;
    }
}

TEST(ViewerDrawEngine, TheOwnTransformAndItsOrigin)
{
    TKVQDirtDrawEngine e;
    e.MaxZoom = 10;
    e.SetZoom(2);
    e.BitmapWidth = 1000;
    e.BitmapHeight = 800;
    e.CanvasWidth = 200;
    e.CanvasHeight = 100;
    int changes = 0;
    e.OnOriginChange = [&](TKVQDirtDrawEngine *) { ++changes; };
    // At zoom 2 a canvas 200 wide shows 400 bitmap units, so the origin's X can reach at most 1000
    // - 400 = 600; Y 10 is within range.
    e.SetOrigin({900, 10}); // would pass the right edge: held at 1000 - 200 x 2
    EXPECT_EQ(e.Origin(), (TKVQRealPoint{600, 10}));
    // This matches subtracting the origin and dividing by the zoom: (610 - 600) / 2 = 5 and (30 -
    // 10) / 2 = 10.
    EXPECT_EQ(e.BMPtoPBox({610, 30}), QPoint(5, 10));
    const TKVQRealPoint back = e.PBoxtoBMP({5, 10});
    // Mapped back, paint box X 5 gives 611, one more than the 610 it came from.
    EXPECT_DOUBLE_EQ(back.X, 611);
    // The one SetOrigin call fires OnOriginChange once, even though its value was held back.
    EXPECT_EQ(changes, 1);
}

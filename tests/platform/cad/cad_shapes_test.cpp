// Shapes drawn as the file means them: pattern hatches cut to their boundary, tapered
// polyline segments, splines within a tolerance, and tables drawn through their blocks.
#include "platform/cad/cad_drawing.h"
#include "tests/platform/cad/cad_fixtures.h"

#include <cmath>

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::test;

namespace {

bool Ink(const QImage &Img, double X, double Y)
{
    return qGray(Img.pixel(Px(X, Y))) < 200;
}

// A hatch of the square (20, 20)-(80, 80) with a square hole (40, 40)-(60, 60), its
// pattern given by Lines (the codes from 78 on).
QByteArray PatternHatch(const QByteArray &Lines)
{
    auto loop = [](double a, double b) {
        return "92\n3\n72\n0\n73\n1\n93\n4\n10\n" + N(a) + "\n20\n" + N(a) + "\n10\n" + N(b) + "\n20\n" +
               N(a) + "\n10\n" + N(b) + "\n20\n" + N(b) + "\n10\n" + N(a) + "\n20\n" + N(b) + "\n97\n0\n";
    };
    return "0\nHATCH\n8\n0\n2\nUSER\n70\n0\n71\n0\n91\n2\n" + loop(20, 80) + loop(40, 60) +
           "75\n0\n76\n1\n52\n0\n41\n1\n77\n0\n" + Lines + "98\n0\n";
}

} // namespace

TEST(CadHatchPattern, LinesOfThePatternInsideTheBoundary)
{
    // Horizontal lines ten units apart through (0, 5): at y = 25, 35, ... 75.
    const QByteArray solidLines = "78\n1\n53\n0\n43\n0\n44\n5\n45\n0\n46\n10\n79\n0\n";
    // The same, dashed 4 on, 6 off from x = 0; and a family at 90 degrees as well.
    const QByteArray dashed = "78\n1\n53\n0\n43\n0\n44\n5\n45\n0\n46\n10\n79\n2\n49\n4\n49\n-6\n";
    const QByteArray crossed = "78\n2\n53\n0\n43\n0\n44\n5\n45\n0\n46\n10\n79\n0\n"
                               "53\n90\n43\n5\n44\n0\n45\n-10\n46\n0\n79\n0\n";
    struct Case {
        const char *what;
        QByteArray lines;
        std::vector<std::pair<QPointF, bool>> pixels;
    } cases[] = {
        {"lines",
         solidLines,
         {{{30, 25}, true},
          {{70, 75}, true},
          {{30, 30}, false}, // between the lines
          {{10, 25}, false},
          {{90, 25}, false}, // outside the boundary
          {{50, 45}, false}, // in the hole
          {{30, 45}, true},
          {{20, 50}, false}}}, // no boundary drawn
        {"dashes", dashed, {{{21, 25}, true}, {{25, 25}, false}, {{31, 25}, true}, {{35, 25}, false}}},
        {"crossed", crossed, {{{25, 30}, true}, {{25, 32}, true}, {{27, 32}, false}, {{50, 45}, false}}},
        // A pattern without lines: the boundary stands for it.
        {"no lines", "78\n0\n", {{{20, 50}, true}, {{30, 25}, false}}},
    };
    for (const Case &c : cases) {
        const QImage img = Rendered(ReadDrawing(Dxf({}, Frame() + PatternHatch(c.lines))), QSize(208, 208));
        for (const auto &[at, ink] : c.pixels)
            EXPECT_EQ(Ink(img, at.x(), at.y()), ink) << c.what << " at " << at.x() << "," << at.y();
    }
}

TEST(CadHatchPattern, APatternFinerThanThePreviewFallsBackToTheBoundary)
{
    // Lines a millionth apart: more than a preview can draw, and grey at any size it shows.
    const TCadDrawing d = ReadDrawing(
        Dxf({}, Frame() + PatternHatch("78\n1\n53\n0\n43\n0\n44\n0\n45\n0\n46\n0.000001\n79\n0\n")));
    const QImage img = Rendered(d, QSize(208, 208));
    EXPECT_TRUE(Ink(img, 20, 50));
    EXPECT_FALSE(Ink(img, 30, 30));
}

TEST(CadPolylines, TaperedSegmentsTaper)
{
    // From (10, 50) to (90, 50), 20 wide at the start and nothing at the end; then a
    // segment of even width 4 on to (90, 80).
    const QByteArray lw = "0\nLWPOLYLINE\n8\n0\n90\n3\n70\n0\n10\n10\n20\n50\n40\n20\n41\n0\n"
                          "10\n90\n20\n50\n40\n4\n41\n4\n10\n90\n20\n80\n";
    const QImage img = Rendered(ReadDrawing(Dxf({}, Frame() + lw)), QSize(208, 208));
    struct Case {
        QPointF at;
        bool ink;
    } cases[] = {{{12, 58}, true},
                 {{12, 42}, true},
                 {{50, 54}, true},
                 {{50, 56}, false},
                 {{80, 53}, false},
                 {{88, 50}, true},
                 {{91.5, 65}, true},
                 {{93, 65}, false},
                 {{30, 60}, false},
                 {{70, 50}, true},
                 // The even segment ends flat at its last vertex, no round cap beyond it.
                 {{90, 81.5}, false},
                 {{90, 79}, true}};
    for (const Case &c : cases)
        EXPECT_EQ(Ink(img, c.at.x(), c.at.y()), c.ink) << c.at.x() << "," << c.at.y();
}

TEST(CadPolylines, AWidePolylineCountsItsWidthInTheExtents)
{
    // A band 10 wide along the bottom of a frame 100 high: the extents reach half its width
    // beyond its points, and the picture shows all of it.
    const QByteArray band = "0\nLWPOLYLINE\n8\n0\n90\n2\n70\n0\n43\n10\n10\n0\n20\n0\n10\n100\n20\n0\n";
    const TCadDrawing d = ReadDrawing(Dxf({}, Frame() + band));
    const QRectF e = d.Layouts[0].Extents();
    EXPECT_DOUBLE_EQ(e.top(), -5);
    EXPECT_DOUBLE_EQ(e.bottom(), 100);
    EXPECT_DOUBLE_EQ(e.left(), -5);
    EXPECT_DOUBLE_EQ(e.right(), 105);
    // 110 units in 200 pixels: the band is 18 pixels thick, above the 4 pixels of margin.
    const QImage img = Rendered(d, QSize(208, 208));
    int dark = 0, lowest = 0;
    for (int y = 150; y < 208; ++y)
        if (qGray(img.pixel(104, y)) < 128)
            ++dark, lowest = y;
    EXPECT_NEAR(dark, 18, 1);
    EXPECT_LT(lowest, 204);
}

TEST(CadSplines, FlattenedWithinATolerance)
{
    // One quadratic span from (0, 0) over (50, 100) to (100, 0): y = x (100 - x) / 50. Every
    // piece of the flattened curve stays close to the curve (eight points a span left the
    // middle of a piece 0.78 below it).
    const TCadDrawing d =
        ReadDrawing(Dxf({}, "0\nSPLINE\n8\n0\n70\n8\n71\n2\n72\n6\n73\n3\n40\n0\n40\n0\n40\n0\n"
                            "40\n1\n40\n1\n40\n1\n10\n0\n20\n0\n10\n50\n20\n100\n10\n100\n20\n0\n"));
    const auto paths = Flattened(d);
    ASSERT_EQ(paths.size(), 1u);
    const std::vector<QPointF> &p = paths[0];
    ASSERT_GT(p.size(), 16u);
    EXPECT_LT(p.size(), 600u);
    auto curve = [](double x) { return x * (100 - x) / 50; };
    for (std::size_t i = 1; i < p.size(); ++i) {
        const QPointF mid = (p[i - 1] + p[i]) / 2;
        EXPECT_NEAR(mid.y(), curve(mid.x()), 0.16) << "piece " << i;
    }
}

TEST(CadTables, ATableIsDrawnThroughItsBlockAtItsCorner)
{
    // The table's own data after its reference reuse the codes of placing and arraying.
    const QByteArray blocks = Block("*T1", Line(0, 0, 10, 0) + Line(0, 0, 0, -5));
    const QByteArray table =
        "0\nACAD_TABLE\n8\n0\n2\n*T1\n10\n100\n20\n50\n30\n0\n280\n0\n11\n1\n21\n0\n"
        "90\n22\n91\n2\n92\n2\n141\n5\n142\n10\n171\n1\n70\n40\n71\n40\n10\n7\n20\n7\n41\n9\n";
    const TCadDrawing d = ReadDrawing(Dxf(blocks, table));
    const auto paths = Flattened(d);
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_EQ(paths[0], (std::vector<QPointF>{{100, 50}, {110, 50}}));
    EXPECT_EQ(paths[1], (std::vector<QPointF>{{100, 50}, {100, 45}}));
}

TEST(CadFaces, EdgesFlaggedInvisibleAreNotDrawn)
{
    // A face from (20, 20) round to (20, 80): its edges 1 to 4 are the bottom, right, top
    // and left sides; group 70 hides edge n with bit 2^(n-1).
    struct Case {
        int hidden;
        bool bottom, right, top, left;
    } cases[] = {{0, true, true, true, true},     {1, false, true, true, true}, {5, false, true, false, true},
                 {10, true, false, true, false},  {8, true, true, true, false}, {9, false, true, true, false},
                 {15, false, false, false, false}};
    for (const Case &c : cases) {
        const QByteArray face =
            "0\n3DFACE\n8\n0\n10\n20\n20\n20\n11\n80\n21\n20\n12\n80\n22\n80\n13\n20\n23\n80\n"
            "70\n" +
            N(c.hidden) + "\n";
        const QImage img = Rendered(ReadDrawing(Dxf({}, Frame() + face)), QSize(208, 208));
        EXPECT_EQ(Ink(img, 50, 20), c.bottom) << c.hidden;
        EXPECT_EQ(Ink(img, 80, 50), c.right) << c.hidden;
        EXPECT_EQ(Ink(img, 50, 80), c.top) << c.hidden;
        EXPECT_EQ(Ink(img, 20, 50), c.left) << c.hidden;
        EXPECT_FALSE(Ink(img, 50, 50)) << c.hidden;
    }
}

TEST(CadLines, LinesWithoutEndReachAcrossThePicture)
{
    // Through (50, 50) in the frame from (0, 0) to (100, 100): an XLINE runs both ways to the
    // picture's edges, a RAY one way from its point.
    struct Case {
        const char *what;
        QByteArray entity;
        std::vector<std::pair<QPointF, bool>> pixels;
    } cases[] = {
        {"XLINE across",
         "0\nXLINE\n8\n0\n10\n50\n20\n50\n11\n1\n21\n0\n",
         {{{1, 50}, true}, {{99, 50}, true}, {{50, 51.5}, false}}},
        {"XLINE on the diagonal",
         "0\nXLINE\n8\n0\n10\n50\n20\n50\n11\n0.7071\n21\n0.7071\n",
         {{{3.25, 3.25}, true}, {{96.75, 96.75}, true}, {{96.75, 3.25}, false}}},
        {"RAY to the right",
         "0\nRAY\n8\n0\n10\n50\n20\n50\n11\n1\n21\n0\n",
         {{{99, 50}, true}, {{40, 50}, false}}},
        {"RAY to the left",
         "0\nRAY\n8\n0\n10\n50\n20\n50\n11\n-1\n21\n0\n",
         {{{1, 50}, true}, {{60, 50}, false}}},
        {"XLINE without a direction", "0\nXLINE\n8\n0\n10\n50\n20\n50\n11\n0\n21\n0\n", {{{1, 50}, false}}},
    };
    for (const Case &c : cases) {
        const TCadDrawing d = ReadDrawing(Dxf({}, Frame() + c.entity));
        // The lines stay within what the frame showed: the picture is fitted as before.
        const QRectF e = d.Layouts[0].Extents();
        EXPECT_EQ((std::vector<int>{int(std::lround(e.left() * 1e6)), int(std::lround(e.top() * 1e6)),
                                    int(std::lround(e.right() * 1e3)), int(std::lround(e.bottom() * 1e3))}),
                  (std::vector<int>{0, 0, 100'000, 100'000}))
            << c.what;
        const QImage img = Rendered(d, QSize(208, 208));
        for (const auto &[at, ink] : c.pixels)
            EXPECT_EQ(Ink(img, at.x(), at.y()), ink) << c.what << " at " << at.x() << "," << at.y();
    }
    // In a block, across what the block shows, wherever it is placed.
    const TCadDrawing d =
        ReadDrawing(Dxf(Block("B", Line(0, 0, 40, 0) + "0\nXLINE\n8\n0\n10\n0\n20\n0\n11\n0\n21\n1\n"),
                        Frame() + Insert("B", 30, 50)));
    const QImage img = Rendered(d, QSize(208, 208));
    EXPECT_TRUE(Ink(img, 30, 50));
    EXPECT_FALSE(Ink(img, 30, 60));
}

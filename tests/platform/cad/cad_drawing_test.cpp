// The drawing as the file says: colours, line weights, texts, curves, hatches and
// dimensions, checked through the points read and the pixels drawn at known places.
#include "platform/cad/cad_drawing.h"
#include "tests/platform/cad/cad_fixtures.h"

#include <cmath>
#include <functional>

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::test;

namespace {

// The most strongly coloured pixel within two pixels of P.
QRgb Strongest(const QImage &Img, QPoint P)
{
    // Starts from white with a score of -1, so the first pixel looked at always replaces it; ties
    // keep the earlier pixel in the top-to-bottom scan.
    QRgb best = qRgb(255, 255, 255);
    int bestScore = -1;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
            const QRgb c = Img.pixel(P + QPoint(dx, dy));
            // The score is darkness: 765 for black, 510 for pure red, green or blue, 255 for
            // yellow, 0 for white.
            const int score = 765 - qRed(c) - qGreen(c) - qBlue(c);
            if (score > bestScore)
                best = c, bestScore = score;
        }
    return best;
}

// A solid hatch of the band from (10, Y - 2) to (90, Y + 2) in red (colour 1), a gradient from
// the colour First gives (its codes) to yellow.
QByteArray GradientBand(double Y, const QByteArray &First)
{
    // First is spliced in as it stands and must end in a newline, since the text after it starts
    // straight with a group code.
    return "0\nHATCH\n8\n0\n62\n1\n2\nSOLID\n70\n1\n71\n0\n91\n1\n92\n3\n72\n0\n73\n1\n93\n4\n10\n10\n20\n" +
           N(Y - 2) + "\n10\n90\n20\n" + N(Y - 2) + "\n10\n90\n20\n" + N(Y + 2) + "\n10\n10\n20\n" +
           N(Y + 2) +
           "\n97\n0\n75\n0\n76\n1\n98\n0\n450\n1\n451\n0\n452\n0\n453\n2\n460\n0\n461\n0\n463\n0\n" + First +
           "463\n1\n63\n2\n421\n16776960\n470\nLINEAR\n";
}

// A VERTEX of a mesh with its flags and further codes (a face's vertex numbers).
QByteArray MeshVertex(double X, double Y, int Flags, const QByteArray &Extra = {})
{
    // Extra must end in a newline too, as the next entity begins with its own 0 line.
    return "0\nVERTEX\n8\n0\n10\n" + N(X) + "\n20\n" + N(Y) + "\n30\n0\n70\n" + N(Flags) + "\n" + Extra;
}

} // namespace

TEST(CadColors, ByIndexByLayerAndByBlock)
{
    // Lines two pixels wide, so that their pixels show their colour unblended.
    const QByteArray layers = "0\nLAYER\n2\nWALLS\n70\n0\n62\n1\n370\n100\n"
                              "0\nLAYER\n2\nHIDDEN\n70\n0\n62\n-3\n";
    // The block's line has colour 0, which takes the insert's colour 3, so the line at y 50 is
    // expected green.
    const QByteArray blocks = Block("B", Line(10, 0, 90, 0, "8\n0\n62\n0\n370\n-2\n"));
    // Each line sits at its own height, so its colour can be read at x 50 alone.
    const QByteArray entities =
        Frame() + Line(10, 10, 90, 10, "8\n0\n62\n5\n370\n100\n") +      // blue by index
        Line(10, 30, 90, 30, "8\nWALLS\n") +                             // red by layer
        Insert("B", 0, 50, "62\n3\n370\n100\n") +                        // green by block
        Line(10, 70, 90, 70, "8\n0\n62\n7\n370\n100\n") +                // 7: black on white
        Line(10, 90, 90, 90, "8\nHIDDEN\n") +                            // layer turned off
        Line(10, 80, 90, 80, "8\n0\n62\n1\n420\n16744448\n370\n100\n") + // true colour orange
        Line(10, 60, 90, 60, "8\n0\n62\n-1\n370\n100\n") +               // not a colour number
        GradientBand(20, "421\n8388736\n");                              // purple to yellow
    const TCadDrawing d = ReadDrawing(Dxf(blocks, entities, layers));
    // 208 pixels for the frame's 100 units with a margin of 4 each side give 2 pixels a unit.
    const QImage img = Rendered(d, QSize(208, 208));
    struct Case {
        double y;
        QRgb color;
    } cases[] = {
        {10, qRgb(0, 0, 255)},     {30, qRgb(255, 0, 0)},   {50, qRgb(0, 255, 0)}, {70, qRgb(0, 0, 0)},
        {90, qRgb(255, 255, 255)}, {80, qRgb(255, 128, 0)}, {60, qRgb(0, 0, 0)},   {20, qRgb(128, 0, 128)},
    };
    // At y 90 every nearby pixel is white, so Strongest returns white there.
    for (const Case &c : cases) {
        const QRgb got = Strongest(img, Px(50, c.y));
        EXPECT_NEAR(qRed(got), qRed(c.color), 40) << "y " << c.y;
        EXPECT_NEAR(qGreen(got), qGreen(c.color), 40) << "y " << c.y;
        // A tolerance of 40 per channel allows for blending at a line's edges and along the
        // gradient.
        EXPECT_NEAR(qBlue(got), qBlue(c.color), 40) << "y " << c.y;
    }
}

TEST(CadColors, TheStandardTable)
{
    // Index 7 is left out here; the colours test expects it black on the white paper.
    struct Case {
        int index;
        QRgb color;
    } cases[] = {{1, qRgb(255, 0, 0)},     {3, qRgb(0, 255, 0)},      {5, qRgb(0, 0, 255)},
                 {8, qRgb(128, 128, 128)}, {10, qRgb(255, 0, 0)},     {11, qRgb(255, 127, 127)},
                 {14, qRgb(127, 0, 0)},    {30, qRgb(255, 127, 0)},   {130, qRgb(0, 255, 255)},
                 {250, qRgb(51, 51, 51)},  {255, qRgb(255, 255, 255)}};
    for (const Case &c : cases)
        EXPECT_EQ(CadIndexColor(c.index), c.color) << c.index;
}

TEST(CadWeights, WeightsArePixelsWhateverTheScaleAndWidthsAreGeometry)
{
    // A line of the default weight, one of 2 mm and a polyline 3 units wide, drawn at two and
    // at four pixels a unit: the weights keep their pixels, the polyline's width grows.
    const QByteArray entities = Frame() + Line(10, 20, 90, 20) + Line(10, 40, 90, 40, "8\n0\n370\n200\n") +
                                "0\nLWPOLYLINE\n8\n0\n90\n2\n70\n0\n43\n3\n10\n10\n20\n60\n10\n90\n20\n60\n" +
                                Line(10, 80, 90, 80, "8\nTHICK\n");
    const QByteArray layers = "0\nLAYER\n2\nTHICK\n70\n0\n62\n7\n370\n50\n";
    const TCadDrawing d = ReadDrawing(Dxf({}, entities, layers));
    struct Case {
        double y;
        int pixels2, pixels4; // dark pixels across the line at each scale
    } cases[] = {{20, 1, 1}, {40, 8, 8}, {60, 6, 12}, {80, 2, 2}};
    // The same drawing at 2 and at 4 pixels a unit.
    for (int scale : {2, 4}) {
        // 208 or 408 pixels: the 100 units plus a margin of 4 each side.
        const int side = 8 + 100 * scale;
        const QImage img = Rendered(d, QSize(side, side));
        for (const Case &c : cases) {
            // Row of the line's centre, with y pointing up: y 20 at scale 2 is 4 + 2 * 80 = 164.
            const int centre = int(4 + scale * (100 - c.y));
            int dark = 0;
            // A 25-row window down the column at x 50, tall enough for the 12-pixel polyline.
            for (int y = centre - 12; y <= centre + 12; ++y)
                dark += qGray(img.pixel(4 + 50 * scale, y)) < 160;
            // Expected counts: the default weight 1 pixel, the 2 mm weight 8, the 3-unit polyline
            // 6 and then 12, the layer's weight 2, each within one pixel.
            EXPECT_NEAR(dark, scale == 2 ? c.pixels2 : c.pixels4, 1) << "y " << c.y << " at " << scale;
        }
    }
}

TEST(CadWeights, ASmallUnitlessDrawingIsNotFilledByItsLines)
{
    // A 4 x 3 rectangle with a heavy weight, fitted to 400 x 300: its lines stay thin.
    const QByteArray weight = "8\n0\n370\n100\n";
    // Fitting 4 x 3 units to 400 x 300 gives 100 pixels a unit.
    const TCadDrawing d = ReadDrawing(Dxf({}, Line(0, 0, 4, 0, weight) + Line(4, 0, 4, 3, weight) +
                                                  Line(4, 3, 0, 3, weight) + Line(0, 3, 0, 0, weight)));
    const QImage img = Rendered(d, QSize(400, 300));
    // The bound is twice the box's 1400-pixel perimeter at five pixels thick, far below a filled
    // rectangle.
    EXPECT_LT(InkPixels(img), 4 * (400 + 300) * 5);
    // The centre stays white: the heavy weight did not fill the rectangle.
    EXPECT_EQ(qGray(img.pixel(200, 150)), 255);
}

TEST(CadText, PlacedTurnedAndAligned)
{
    struct Case {
        const char *what;
        QByteArray entity;
        // Both in drawing units: the ink rectangle must hold dark pixels, the blank one none.
        QRectF ink, blank; // drawing coordinates
    } cases[] = {
        {"TEXT", "0\nTEXT\n8\n0\n10\n50\n20\n50\n40\n10\n1\nHHHH\n", {52, 52, 20, 6}, {52, 66, 10, 25}},
        {"TEXT turned a quarter",
         "0\nTEXT\n8\n0\n10\n50\n20\n50\n40\n10\n50\n90\n1\nHHHH\n",
         {42, 52, 6, 20},
         {55, 52, 30, 6}},
        {"TEXT right-aligned",
         "0\nTEXT\n8\n0\n10\n0\n20\n0\n11\n50\n21\n50\n40\n10\n72\n2\n1\nHHHH\n",
         {25, 52, 20, 6},
         {55, 52, 30, 6}},
        {"MTEXT from its top left",
         "0\nMTEXT\n8\n0\n10\n50\n20\n50\n40\n10\n71\n1\n1\n{\\fArial|b1;HH}HH\n",
         {52, 42, 20, 6},
         {52, 55, 20, 20}},
        {"MTEXT turned",
         "0\nMTEXT\n8\n0\n10\n50\n20\n50\n40\n10\n71\n7\n11\n0\n21\n1\n1\nHHHH\n",
         {42, 52, 6, 20},
         {55, 52, 30, 6}},
        // "Bottom": the lowest descender on the point, the baseline above it.
        {"TEXT bottom-aligned",
         "0\nTEXT\n8\n0\n10\n50\n20\n50\n11\n50\n21\n50\n40\n10\n72\n0\n73\n1\n1\nHHHH\n",
         {52, 55, 20, 6},
         {52, 46, 20, 5.5}},
        {"MTEXT bottom-aligned",
         "0\nMTEXT\n8\n0\n10\n50\n20\n50\n40\n10\n71\n7\n1\nHHHH\n",
         {52, 55, 20, 6},
         {52, 46, 20, 5.5}},
        // Seen from below: mirrored about the plane's Y axis, running left, still upright.
        {"TEXT seen from below",
         "0\nTEXT\n8\n0\n10\n-50\n20\n50\n40\n10\n210\n0\n220\n0\n230\n-1\n1\nHHHH\n",
         {30, 52, 16, 6},
         {28, 40, 20, 8}},
    };
    for (const Case &c : cases) {
        // The frame and the lines at y 0 and 100 fix the drawing's extents, so every case is
        // fitted the same way.
        const TCadDrawing d =
            ReadDrawing(Dxf({}, Frame() + Line(0, 0, 100, 0) + Line(0, 100, 100, 100) + c.entity));
        const QImage img = Rendered(d, QSize(208, 208));
        // Samples every half unit, which at 2 pixels a unit is about one pixel apart.
        auto ink = [&](const QRectF &R) {
            int n = 0;
            for (double y = R.top(); y <= R.bottom(); y += 0.5)
                for (double x = R.left(); x <= R.right(); x += 0.5)
                    n += qGray(img.pixel(Px(x, y))) < 128;
            return n;
        };
        // More than 10 dark samples must fall in the ink rectangle.
        EXPECT_GT(ink(c.ink), 10) << c.what;
        EXPECT_EQ(ink(c.blank), 0) << c.what;
    }
}

TEST(CadText, FormattingCodesAreStripped)
{
    const TCadDrawing d = ReadDrawing(
        Dxf({}, "0\nMTEXT\n8\n0\n10\n0\n20\n0\n40\n1\n3\n{\\fArial|b1|i0;Plan} \\C1;A\\P\n"
                "1\nRoom\\~2 \\S1/2; %%c10\n0\nTEXT\n8\n0\n10\n0\n20\n0\n40\n1\n1\n45%%d %%p0.1 %%uX\n"));
    ASSERT_EQ(d.Layouts[0].Texts.size(), 2u);
    // \P becomes a newline, \~ a space, \S1/2; the stacked 1/2, %%c the diameter sign, and the
    // font and colour codes vanish.
    EXPECT_EQ(d.Layouts[0].Texts[0].Text, QStringLiteral("Plan A\nRoom 2 1/2 \u230010"));
    // %%d gives the degree sign, %%p plus-minus, and the underline toggle %%u leaves no mark.
    EXPECT_EQ(d.Layouts[0].Texts[1].Text, QStringLiteral("45\u00B0 \u00B10.1 X"));
}

TEST(CadCurves, PointsLieWhereTheFileSays)
{
    // In the first case the six knots, three at each end, make the degree-2 spline a single Bézier
    // over (0,0), (50,100) and (100,0), whose points satisfy y = x(100 - x)/50, so (50,50) lies on
    // it.
    struct Case {
        const char *what;
        QByteArray entity;
        // Every flattened point must satisfy on, and each through point must lie within 0.5 of
        // some flattened point.
        std::function<bool(QPointF)> on;
        std::vector<QPointF> through;
        // Number of separate paths; the leaders with arrowheads give two.
        std::size_t paths = 1;
    } cases[] = {
        {"SPLINE from control points",
         "0\nSPLINE\n8\n0\n70\n8\n71\n2\n72\n6\n73\n3\n40\n0\n40\n0\n40\n0\n40\n1\n40\n1\n40\n1\n"
         "10\n0\n20\n0\n10\n50\n20\n100\n10\n100\n20\n0\n",
         [](QPointF p) { return std::fabs(p.y() - p.x() * (100 - p.x()) / 50) < 1e-6; },
         {{0, 0}, {50, 50}, {100, 0}}},
        {"SPLINE through fit points",
         "0\nSPLINE\n8\n0\n71\n3\n74\n3\n11\n0\n21\n0\n11\n50\n21\n40\n11\n100\n21\n0\n",
         [](QPointF p) { return p.y() >= -1e-9 && p.y() <= 45; },
         {{0, 0}, {50, 40}, {100, 0}}},
        {"ELLIPSE",
         "0\nELLIPSE\n8\n0\n10\n0\n20\n0\n11\n10\n21\n0\n40\n0.5\n41\n0\n42\n6.283185307\n",
         [](QPointF p) { return std::fabs(p.x() * p.x() / 100 + p.y() * p.y() / 25 - 1) < 1e-6; },
         {{10, 0}, {0, 5}, {-10, 0}}},
        {"ARC",
         "0\nARC\n8\n0\n10\n0\n20\n0\n40\n5\n50\n0\n51\n90\n",
         [](QPointF p) {
             // Radius 5 and the quarter from 0 to 90 degrees, so no point may leave the first
             // quarter.
             return std::fabs(std::hypot(p.x(), p.y()) - 5) < 1e-9 && p.x() > -1e-9 && p.y() > -1e-9;
         },
         {{5, 0}, {0, 5}}},
        {"POINT", "0\nPOINT\n8\n0\n10\n3\n20\n4\n", [](QPointF p) { return p == QPointF(3, 4); }, {{3, 4}}},
        {"LWPOLYLINE bulge",
         "0\nLWPOLYLINE\n8\n0\n90\n2\n70\n0\n10\n0\n20\n0\n42\n-1\n10\n10\n20\n0\n",
         [](QPointF p) { return std::fabs(std::hypot(p.x() - 5, p.y()) - 5) < 1e-6 && p.y() > -1e-9; },
         {{0, 0}, {5, 5}, {10, 0}}},
        {"DIMENSION draws its block",
         "0\nDIMENSION\n8\n0\n2\n*D1\n10\n7\n20\n7\n",
         [](QPointF p) { return p.y() == 2; },
         {{1, 2}, {9, 2}}},
        // A mesh of 2 by 3 vertices: its rows and columns.
        {"POLYLINE mesh",
         "0\nPOLYLINE\n8\n0\n66\n1\n70\n16\n71\n2\n72\n3\n" + MeshVertex(0, 0, 64) + MeshVertex(10, 0, 64) +
             MeshVertex(20, 0, 64) + MeshVertex(0, 10, 64) + MeshVertex(10, 10, 64) + MeshVertex(20, 10, 64) +
             "0\nSEQEND\n8\n0\n",
         [](QPointF p) { return (p.x() == 0 || p.x() == 10 || p.x() == 20) && (p.y() == 0 || p.y() == 10); },
         {{0, 0}, {20, 0}, {0, 10}, {20, 10}}},
        // Two triangles of a square, the edge they share hidden.
        {"POLYLINE polyface mesh",
         "0\nPOLYLINE\n8\n0\n66\n1\n70\n64\n71\n4\n72\n2\n" + MeshVertex(0, 0, 192) + MeshVertex(10, 0, 192) +
             MeshVertex(10, 10, 192) + MeshVertex(0, 10, 192) +
             MeshVertex(0, 0, 128, "71\n1\n72\n2\n73\n-3\n") +
             MeshVertex(0, 0, 128, "71\n3\n72\n4\n73\n-1\n") + "0\nSEQEND\n8\n0\n",
         [](QPointF p) { return (p.x() == 0 || p.x() == 10) && (p.y() == 0 || p.y() == 10); },
         {{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
        // The header's arrows are 6 long: a triangle 2 wide at its base.
        {"LEADER with an arrowhead",
         "0\nLEADER\n8\n0\n3\nSTANDARD\n71\n1\n72\n0\n76\n2\n10\n0\n20\n0\n10\n20\n20\n0\n",
         [](QPointF p) { return p.x() >= 0 && p.x() <= 20 && std::fabs(p.y()) <= 1 + 1e-9; },
         {{0, 0}, {6, 1}, {6, -1}, {20, 0}},
         2},
        // Without its flag (71), a leader has its arrowhead.
        {"LEADER without its arrowhead flag",
         "0\nLEADER\n8\n0\n3\nSTANDARD\n72\n0\n76\n2\n10\n0\n20\n0\n10\n20\n20\n0\n",
         [](QPointF p) { return p.x() >= 0 && p.x() <= 20 && std::fabs(p.y()) <= 1 + 1e-9; },
         {{0, 0}, {6, 1}, {6, -1}, {20, 0}},
         2},
        {"LEADER without one",
         "0\nLEADER\n8\n0\n3\nSTANDARD\n71\n0\n72\n0\n76\n2\n10\n0\n20\n0\n10\n20\n20\n0\n",
         [](QPointF p) { return p.y() == 0; },
         {{0, 0}, {20, 0}}},
    };
    // The leader cases' arrowheads take their size from this header value.
    const QByteArray header = "0\nSECTION\n2\nHEADER\n9\n$DIMASZ\n40\n6\n0\nENDSEC\n";
    // The dimension refers to this block by name; its expected points at y 2 show the block drawn
    // where its own line lies, not moved to the dimension's (7,7).
    const QByteArray blocks = Block("*D1", Line(1, 2, 9, 2));
    for (const Case &c : cases) {
        const TCadDrawing d = ReadDrawing(header + Dxf(blocks, c.entity));
        const auto paths = Flattened(d);
        ASSERT_EQ(paths.size(), c.paths) << c.what;
        std::vector<QPointF> points;
        for (const auto &path : paths)
            points.insert(points.end(), path.begin(), path.end());
        for (const QPointF &p : points)
            EXPECT_TRUE(c.on(p)) << c.what << ": " << p.x() << "," << p.y();
        for (const QPointF &want : c.through) {
            double nearest = 1e300;
            for (const QPointF &p : points)
                nearest = std::min(nearest, std::hypot(p.x() - want.x(), p.y() - want.y()));
            // A flattened curve need not pass exactly through a wanted point; half a unit is the
            // allowed gap.
            EXPECT_LT(nearest, 0.5) << c.what << " near " << want.x() << "," << want.y();
        }
    }
}

TEST(CadHatch, SolidFillsAndBoundaries)
{
    // A solid square with a square hole (polyline loops), and an outline-only hatch of
    // line edges.
    const QByteArray solid =
        "0\nHATCH\n8\n0\n62\n1\n2\nSOLID\n70\n1\n71\n0\n91\n2\n"
        "92\n3\n72\n0\n73\n1\n93\n4\n10\n10\n20\n10\n10\n50\n20\n10\n10\n50\n20\n50\n10\n10\n20\n50\n"
        "97\n0\n"
        "92\n2\n72\n0\n73\n1\n93\n4\n10\n20\n20\n20\n10\n40\n20\n20\n10\n40\n20\n40\n10\n20\n20\n40\n"
        "97\n0\n75\n0\n76\n1\n98\n0\n";
    const QByteArray outline =
        "0\nHATCH\n8\n0\n2\nANSI31\n70\n0\n71\n0\n91\n1\n92\n1\n93\n4\n"
        "72\n1\n10\n60\n20\n60\n11\n90\n21\n60\n72\n1\n10\n90\n20\n60\n11\n90\n21\n90\n"
        "72\n1\n10\n90\n20\n90\n11\n60\n21\n90\n72\n1\n10\n60\n20\n90\n11\n60\n21\n60\n"
        "97\n0\n75\n0\n76\n1\n52\n0\n41\n1\n77\n0\n78\n0\n98\n0\n";
    const TCadDrawing d = ReadDrawing(Dxf({}, Frame() + solid + outline));
    const QImage img = Rendered(d, QSize(208, 208));
    struct Case {
        QPointF at;
        bool ink;
    } cases[] = {{{15, 15}, true},  {{45, 30}, true}, {{30, 30}, false}, // the hole
                 {{75, 75}, false}, {{60, 75}, true}, {{75, 90}, true}};
    // The solid square spans 10 to 50 with a hole from 20 to 40; the outline hatch spans 60 to 90,
    // inked only along its edges, so (75,75) stays blank.
    for (const Case &c : cases)
        EXPECT_EQ(qGray(img.pixel(Px(c.at.x(), c.at.y()))) < 200, c.ink) << c.at.x() << "," << c.at.y();
    // The solid fill has the hatch's own colour 1, red.
    EXPECT_GT(qRed(img.pixel(Px(15, 15))), 200);
}

TEST(CadLayouts, PaperSpaceOnlyLeavesModelEmpty)
{
    // The line's 67 code puts it in paper space.
    const TCadDrawing d = ReadDrawing(Dxf({}, Line(0, 0, 10, 10, "8\n0\n67\n1\n")));
    // Model and paper layouts both exist even with the model one empty.
    ASSERT_EQ(d.Layouts.size(), 2u);
    // The default layout stays the model one, index 0.
    EXPECT_EQ(CadDefaultLayout(d), 0);
    EXPECT_TRUE(d.Layouts[0].Extents().isNull());
    EXPECT_FALSE(d.Layouts[1].Extents().isNull());
}

TEST(CadHpgl, EncodedPolylinesEqualThePlainOnes)
{
    // Every plot below must give this one open path, whichever encoding it uses.
    const std::vector<QPointF> square{{0, 0}, {100, 0}, {100, 100}};
    struct Case {
        const char *what;
        // The last plot carries the same encoded polyline as the base 32 case, wrapped in escape
        // sequences before and after.
        QByteArray plot;
    } cases[] = {
        {"PD", "IN;SP1;PU0,0;PD100,0,100,100;PU;"},
        {"PE base 64", "IN;SP1;PE<=\xBF\xBFG\xC2\xBF\xBFG\xC2;"},
        {"PE base 32", "IN;SP1;PE7<=__Ge__Ge;"},
        {"PE with a fractional bit", "IN;SP1;PE>\xC1<=\xBF\xBFO\xC5\xBF\xBFO\xC5;"},
        {"PE absolute", "IN;SP1;PE<=\xBF\xBF=G\xC2\xBF=G\xC2G\xC2;"},
        {"PE after PCL", "\x1b"
                         "E\x1b%-12345X@PJL ENTER LANGUAGE=PCL\n\x1b%1BIN;SP1;PE7<=__Ge__Ge;\x1b%0A\x1b"
                         "E"},
    };
    for (const Case &c : cases) {
        const TCadReadResult r = ReadHpgl(c.plot);
        ASSERT_TRUE(r.Drawing) << c.what << ": " << r.Error.toStdString();
        const auto &paths = r.Drawing->Layouts[0].Paths;
        ASSERT_EQ(paths.size(), 1u) << c.what;
        EXPECT_EQ(paths[0].Points, square) << c.what;
    }
}

TEST(CadHpgl, PensLabelsAndScaling)
{
    // IP maps the plotter box 0 to 1000 and SC makes user units 0 to 10 span it, so one user unit
    // is 100 plotter units.
    const TCadReadResult r = ReadHpgl("IN;IP0,0,1000,1000;SC0,10,0,10;SP2;PW1;PU0,0;PD10,10;"
                                      "SP5;PW0.5,5;SI0.5,1;DI0,1;PU5,0;LBRoom 1\x03;");
    ASSERT_TRUE(r.Drawing) << r.Error.toStdString();
    const TCadLayout &l = r.Drawing->Layouts[0];
    ASSERT_EQ(l.Paths.size(), 1u);
    // PD10,10 becomes (1000,1000) by that scale.
    EXPECT_EQ(l.Paths[0].Points, (std::vector<QPointF>{{0, 0}, {1000, 1000}}));
    // Pen 2 draws red and pen 5 blue; pen width 1 gives weight 100 and 0.5 gives 50.
    EXPECT_EQ(l.Paths[0].Style.TrueColor, qRgb(255, 0, 0));
    EXPECT_EQ(l.Paths[0].Style.Weight, 100);
    ASSERT_EQ(l.Texts.size(), 1u);
    // The \x03 ends the label and is not part of the text.
    EXPECT_EQ(l.Texts[0].Text, QStringLiteral("Room 1"));
    // PU5,0 moves to user x 5, plotter 500, where the label starts.
    EXPECT_EQ(l.Texts[0].Pos, QPointF(500, 0));
    EXPECT_DOUBLE_EQ(l.Texts[0].Height, 400); // 1 cm in plotter units
    // DI0,1 points the text along the y axis, 90 degrees.
    EXPECT_DOUBLE_EQ(l.Texts[0].AngleDeg, 90);
    EXPECT_EQ(l.Texts[0].Style.TrueColor, qRgb(0, 0, 255));
    EXPECT_EQ(l.Texts[0].Style.Weight, 50);
}

TEST(CadHpgl, FilledShapes)
{
    struct Case {
        const char *plot;
        bool filled;
        std::vector<QPointF> points; // empty: every point within 10 of the origin, in the first quarter
    } cases[] = {
        {"IN;SP1;PU0,0;RA10,20;", true, {{0, 0}, {10, 0}, {10, 20}, {0, 20}}},
        {"IN;SP1;PU0,0;EA10,20;", false, {{0, 0}, {10, 0}, {10, 20}, {0, 20}}},
        {"IN;SP1;PU5,5;RR5,15;", true, {{5, 5}, {10, 5}, {10, 20}, {5, 20}}},
        {"IN;SP1;PU0,0;PM0;PD10,0,10,10,0,10;PM2;FP;", true, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
        {"IN;SP1;PU0,0;PM0;PD10,0,10,10,0,10;PM2;EP;", false, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
        {"IN;SP1;PU0,0;WG10,0,90;", true, {}},
    };
    // RR is relative to the pen at (5,5), so its far corner is (10,20); RA and EA give the same
    // rectangle filled and edged, FP and EP the same polygon filled and edged.
    for (const Case &c : cases) {
        const TCadReadResult r = ReadHpgl(c.plot);
        ASSERT_TRUE(r.Drawing) << c.plot << ": " << r.Error.toStdString();
        const auto &paths = r.Drawing->Layouts[0].Paths;
        ASSERT_EQ(paths.size(), 1u) << c.plot;
        EXPECT_EQ(paths[0].Filled, c.filled) << c.plot;
        // Every shape comes back closed, filled or not.
        EXPECT_TRUE(paths[0].Closed) << c.plot;
        if (!c.points.empty()) {
            EXPECT_EQ(paths[0].Points, c.points) << c.plot;
            continue;
        }
        // The wedge is a curve, so it has more points than its corners.
        EXPECT_GT(paths[0].Points.size(), 4u);
        // Radius 10 from 0 to 90 degrees keeps every point in the first quarter.
        for (const QPointF &p : paths[0].Points)
            EXPECT_TRUE(std::hypot(p.x(), p.y()) <= 10 + 1e-9 && p.x() > -1e-9 && p.y() > -1e-9) << c.plot;
    }
}

TEST(CadLineTypes, DashedLinesHaveGaps)
{
    // Dashes of 5 and gaps of 5 units, ten pixels each at two pixels a unit, along a line of 77.
    const QByteArray ltypes = "0\nLTYPE\n2\nDASHED\n70\n0\n3\n__ __\n72\n65\n73\n2\n40\n10\n49\n5\n49\n-5\n";
    const QByteArray layers = "0\nLAYER\n2\nHIDDEN\n70\n0\n62\n7\n6\nDASHED\n";
    struct Case {
        const char *what;
        QByteArray line;
        int runs; // runs of ink along the line
    } cases[] = {
        {"solid", Line(10, 50, 87, 50), 1},
        {"dashed by entity", Line(10, 50, 87, 50, "8\n0\n6\nDASHED\n"), 8},
        {"dashed by layer", Line(10, 50, 87, 50, "8\nHIDDEN\n"), 8},
        {"half the scale", Line(10, 50, 87, 50, "8\n0\n6\nDASHED\n48\n0.5\n"), 16},
    };
    // 77 units with a 10-unit period start 8 dashes, at 0, 10 and on up to 70; at half the scale
    // the period is 5 and 16 dashes start.
    for (const Case &c : cases) {
        QByteArray data = Dxf({}, Frame() + c.line, layers);
        // Inserts the line type table at the start of the TABLES section; the replace needs Dxf's
        // output to contain that exact text.
        data.replace("0\nSECTION\n2\nTABLES\n",
                     "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLTYPE\n" + ltypes + "0\nENDTAB\n");
        const QImage img = Rendered(ReadDrawing(data), QSize(208, 208));
        int runs = 0;
        bool ink = false;
        // Scans from two pixels before the line's start to two after its end.
        for (int x = Px(10, 0).x() - 2; x <= Px(87, 0).x() + 2; ++x) {
            // Two rows are read, as the line may fall across a pixel boundary.
            const bool now =
                qGray(img.pixel(x, Px(0, 50).y() - 1)) < 200 || qGray(img.pixel(x, Px(0, 50).y())) < 200;
            // A run starts wherever ink follows no ink.
            runs += now && !ink;
            ink = now;
        }
        EXPECT_EQ(runs, c.runs) << c.what;
    }
}

TEST(CadHpgl, LineTypesDash)
{
    // IP makes the diagonal 5000 units; LT2 at 4 % is a pattern of 200: dash 100, gap 100.
    const TCadReadResult r = ReadHpgl("IN;IP0,0,3000,4000;SP1;LT2;PU0,0;PD2000,0;LT;PU0,100;PD2000,100;");
    ASSERT_TRUE(r.Drawing) << r.Error.toStdString();
    const TCadDrawing &d = *r.Drawing;
    ASSERT_EQ(d.Layouts[0].Paths.size(), 2u);
    // The dashed path refers to its line type by a positive index into d.LineTypes.
    const int dashed = d.Layouts[0].Paths[0].Style.LineType;
    ASSERT_GT(dashed, 0);
    // Dash 100 and gap 100, the gap written negative.
    EXPECT_EQ(d.LineTypes.at(std::size_t(dashed)).Pattern, (std::vector<double>{100, -100}));
    // LT with no number returns to continuous lines.
    EXPECT_EQ(d.Layouts[0].Paths[1].Style.LineType, kCadContinuous);
    // Drawn at a tenth of a pixel a unit, ten-pixel dashes leave gaps along the line.
    QImage img(208, 120, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    // Fits the layout into the image at about a tenth of a pixel a unit, so each 100-unit dash is
    // about 10 pixels.
    RenderCadLayout(d, 0, p, FitCadLayout(d, 0, img.rect()));
    p.end();
    int gaps = 0;
    // Starts as ink, so a gap already at x 10 is counted.
    bool ink = true;
    for (int x = 10; x < 198; ++x) {
        bool now = false;
        for (int y = 0; y < img.height(); ++y)
            now = now || (qGray(img.pixel(x, y)) < 200 && y > img.height() / 2);
        gaps += ink && !now;
        ink = now;
    }
    // 2000 units at a 200-unit period hold 10 dash and gap pairs; 8 gaps leaves room at the ends.
    EXPECT_GE(gaps, 8);
}

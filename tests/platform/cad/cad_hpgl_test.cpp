// HPGL/2 as plot writers use it: two-point polygons, pens past the palette, strings that
// are not instructions, label sizes and directions, the window, circles in polygons,
// isotropic scaling, the plot's rotation, hatched fills, relative pen widths and pen moves
// of any length.
#include "platform/cad/cad_drawing.h"
#include "tests/platform/cad/cad_fixtures.h"

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::test;

namespace {

using Paths = std::vector<std::vector<QPointF>>;

Paths PointsOf(const TCadReadResult &R)
{
    Paths out;
    if (R.Drawing)
        for (const TCadPath &p : R.Drawing->Layouts[0].Paths)
            out.push_back(p.Points);
    return out;
}

} // namespace

TEST(CadHpglPlots, WhatIsDrawnWhere)
{
    struct Case {
        const char *what;
        QByteArray plot;
        Paths paths;
    } cases[] = {
        {"a polygon of two points", "IN;SP1;PA0,0;PM;PD1000,0;PU;PM2;EP;", {{{0, 0}, {1000, 0}}}},
        {"a filled polygon of two points", "IN;SP1;PA0,0;PM;PD1000,0;PU;PM2;FP;", {{{0, 0}, {1000, 0}}}},
        {"PD without numbers in a polygon",
         "IN;SP1;PA0,0;PM;PD;PD100,0,100,100;PU;PM2;EP;",
         {{{0, 0}, {100, 0}, {100, 100}}}},
        {"PD without numbers outside one", "IN;SP1;PA5,5;PD;PU;", {{{5, 5}}}},
        {"a comment's text", "IN;SP1;CO\"PD0,0,4000,3000\";PU10,10;PD20,20;", {{{10, 10}, {20, 20}}}},
        {"a plot's name", "BP1,\"PU;PD5000,5000\",5,1;IN;SP1;PU10,10;PD20,20;", {{{10, 10}, {20, 20}}}},
        {"a panel's text", "IN;SP1;WDPD5000,5000\x03PU10,10;PD20,20;", {{{10, 10}, {20, 20}}}},
        {"a symbol letter", "IN;SP1;SMA;PU10,10;PD20,20;", {{{10, 10}, {20, 20}}}},
        // 1000 plotter units to 100 user units either way: 10 a unit, the 1000 units of width
        // left over shared half and half, none on the left, all on the left.
        {"isotropic scaling",
         "IN;IP0,0,2000,1000;SC0,100,0,100,1;SP1;PU0,0;PD100,100;",
         {{{500, 0}, {1500, 1000}}}},
        {"isotropic from the left",
         "IN;IP0,0,2000,1000;SC0,100,0,100,1,0,0;SP1;PU0,0;PD100,100;",
         {{{0, 0}, {1000, 1000}}}},
        {"isotropic from the right",
         "IN;IP0,0,2000,1000;SC0,100,0,100,1,100,0;SP1;PU0,0;PD100,100;",
         {{{1000, 0}, {2000, 1000}}}},
        {"isotropic turned upside down",
         "IN;IP0,0,1000,1000;SC0,100,100,0,1;SP1;PU0,0;PD100,100;",
         {{{0, 1000}, {1000, 0}}}},
        {"the plot turned a quarter", "IN;RO90;SP1;PU0,0;PD100,0;", {{{0, 0}, {0, 100}}}},
        {"IN forgets P1, P2 and scaling",
         "IN;IP0,0,100,100;SC0,1,0,1;IN;SP1;PU0,0;PD10,0;",
         {{{0, 0}, {10, 0}}}},
        {"IN forgets the rotation", "IN;RO180;IN;SP1;PU0,0;PD10,0;", {{{0, 0}, {10, 0}}}},
        {"a polygon mode beyond any", "IN;SP1;PA0,0;PM0777777777777;PD10,0;PU;", {{{0, 0}, {10, 0}}}},
    };
    for (const Case &c : cases) {
        const TCadReadResult r = ReadHpgl(c.plot);
        ASSERT_TRUE(r.Drawing) << c.what << ": " << r.Error.toStdString();
        const Paths got = PointsOf(r);
        ASSERT_EQ(got.size(), c.paths.size()) << c.what;
        for (std::size_t i = 0; i < got.size(); ++i) {
            ASSERT_EQ(got[i].size(), c.paths[i].size()) << c.what << " path " << i;
            for (std::size_t k = 0; k < got[i].size(); ++k) {
                EXPECT_NEAR(got[i][k].x(), c.paths[i][k].x(), 1e-6) << c.what << " point " << k;
                EXPECT_NEAR(got[i][k].y(), c.paths[i][k].y(), 1e-6) << c.what << " point " << k;
            }
        }
    }
}

TEST(CadHpglPlots, PensWrapRoundThePalette)
{
    // White is drawn here (TR0): in the plotter's transparency mode it changes nothing.
    struct Case {
        const char *what;
        QByteArray pens;
        QRgb color;
    } cases[] = {
        {"pen 0 is white", "SP0;", qRgb(255, 255, 255)},
        {"pen 1", "SP1;", qRgb(0, 0, 0)},
        {"pen 7, the last", "SP7;", qRgb(0, 255, 255)},
        // Past the palette the pens go round 1 to 7: never to the white pen 0.
        {"pen 8 is pen 1", "SP8;", qRgb(0, 0, 0)},
        {"pen 9 is pen 2", "SP9;", qRgb(255, 0, 0)},
        {"pen 13 is pen 6", "SP13;", qRgb(255, 0, 255)},
        {"pen 14 is pen 7", "SP14;", qRgb(0, 255, 255)},
        {"pen 15 is pen 1", "SP15;", qRgb(0, 0, 0)},
        {"pen 22 is pen 1", "SP22;", qRgb(0, 0, 0)},
        {"four pens: pen 4 is pen 1", "NP4;SP4;", qRgb(0, 0, 0)},
        {"four pens: pen 6 is pen 3", "NP4;SP6;", qRgb(0, 255, 0)},
        {"two pens: pen 5 is pen 1", "NP2;SP5;", qRgb(0, 0, 0)},
        {"a colour given to pen 9 is pen 2's", "PC9,0,128,0;SP2;", qRgb(0, 128, 0)},
        {"IN gives the pens their colours back", "PC1,0,128,0;IN;TR0;SP1;", qRgb(0, 0, 0)},
    };
    for (const Case &c : cases) {
        const TCadReadResult r = ReadHpgl("IN;TR0;" + c.pens + "PA0,0;PM;PD10,0,10,10;PM2;FP;");
        ASSERT_TRUE(r.Drawing) << c.what << ": " << r.Error.toStdString();
        ASSERT_EQ(r.Drawing->Layouts[0].Paths.size(), 1u) << c.what;
        EXPECT_EQ(r.Drawing->Layouts[0].Paths[0].Style.TrueColor & 0xFFFFFF, c.color & 0xFFFFFF) << c.what;
    }
    // A line still open when IN comes keeps the pen it was drawn with.
    const TCadReadResult r = ReadHpgl("IN;PC1,0,128,0;SP1;PU0,0;PD10,0;IN;");
    ASSERT_TRUE(r.Drawing);
    EXPECT_EQ(r.Drawing->Layouts[0].Paths.at(0).Style.TrueColor & 0xFFFFFF, qRgb(0, 128, 0) & 0xFFFFFF);
}

TEST(CadHpglPlots, WhiteCoversOnlyWhenNotTransparent)
{
    // A black square, then a white one inside it in the white pen 0.
    struct Case {
        const char *what;
        const char *mode;
        int centre; // grey level in the middle
    } cases[] = {{"transparent, as the plotter starts", "", 0},
                 {"TR1", "TR1;", 0},
                 {"opaque", "TR0;", 255},
                 {"IN makes it transparent again", "TR0;IN;SP1;", 0}};
    for (const Case &c : cases) {
        const TCadReadResult r =
            ReadHpgl(QByteArray("IN;") + c.mode + "SP1;PA0,0;RA1000,1000;SP0;PA250,250;RA750,750;");
        ASSERT_TRUE(r.Drawing) << c.what;
        const QImage img = Rendered(*r.Drawing, QSize(208, 208));
        EXPECT_NEAR(qGray(img.pixel(104, 104)), c.centre, 8) << c.what;
        EXPECT_LT(qGray(img.pixel(20, 20)), 64) << c.what;
    }
}

TEST(CadHpglPlots, LabelSizesAndDirections)
{
    // Letters are SI's centimetres (400 plotter units) or SR's per cent of P2 - P1 (10000 by
    // 7500 as the plotter starts) high and wide, each taking one and a half widths; DI runs
    // and rises in plotter units, DR in per cent of P2 - P1, both as P1 and P2 are when the
    // label is drawn.
    struct Case {
        const char *what;
        QByteArray plot;
        double height, width, angle; // plotter units, degrees
    } cases[] = {
        {"default", "", 0.269 * 400, 0.187 * 400, 0},
        {"SI", "SI0.5,1;", 400, 200, 0},
        {"SI; restores the default", "SI0.5,1;SI;", 0.269 * 400, 0.187 * 400, 0},
        {"IN restores the default", "SI0.5,1;IN;SP1;", 0.269 * 400, 0.187 * 400, 0},
        {"SR", "SR2,4;", 300, 200, 0},
        {"SR; is relative by default", "SR;", 112.5, 75, 0},
        {"SR follows P1 and P2 set before", "IP0,0,20000,15000;SR2,4;", 600, 400, 0},
        {"SR follows P1 and P2 set after", "SR2,4;IP0,0,20000,15000;", 600, 400, 0},
        {"SI after SR", "SR2,4;SI0.5,1;", 400, 200, 0},
        {"DF restores the default", "SR2,4;DF;", 0.269 * 400, 0.187 * 400, 0},
        {"DI", "DI0,1;", 0.269 * 400, 0.187 * 400, 90},
        {"DI in plotter units", "DI1,1;", 0.269 * 400, 0.187 * 400, 45},
        {"DR in per cent of P2 - P1", "DR1,1;", 0.269 * 400, 0.187 * 400, 36.869897645844},
        {"DR follows P1 and P2", "DR1,1;IP0,0,7500,7500;", 0.269 * 400, 0.187 * 400, 45},
        {"DR with P2 left of P1", "IP10000,0,0,7500;DR1,0;", 0.269 * 400, 0.187 * 400, 180},
        {"DI after DR", "DR1,1;DI1,0;", 0.269 * 400, 0.187 * 400, 0},
        {"turned with the plot", "RO90;DI1,0;", 0.269 * 400, 0.187 * 400, 90},
    };
    const QString text = QStringLiteral("Wiring");
    for (const Case &c : cases) {
        const TCadReadResult r = ReadHpgl("IN;SP1;" + c.plot + "LB" + text.toLatin1() + "\x03");
        ASSERT_TRUE(r.Drawing) << c.what << ": " << r.Error.toStdString();
        ASSERT_EQ(r.Drawing->Layouts[0].Texts.size(), 1u) << c.what;
        const TCadText &t = r.Drawing->Layouts[0].Texts[0];
        EXPECT_NEAR(t.Height, c.height, 1e-9) << c.what;
        EXPECT_NEAR(CadTextAdvance(text) * t.Height * t.WidthFactor, 6 * 1.5 * c.width, 1e-6) << c.what;
        EXPECT_NEAR(t.AngleDeg, c.angle, 1e-9) << c.what;
    }
}

TEST(CadHpglPlots, TheWindowClipsWhatFollows)
{
    // IW0,0,100,100 in plotter units, or in user units where SC gives them.
    using Loops = std::vector<std::vector<QPointF>>;
    struct Case {
        const char *what;
        QByteArray plot;
        Loops loops; // of the first path
        bool filled;
    } cases[] = {
        {"a line across", "IW0,0,100,100;PU-50,50;PD150,50;", {{{0, 50}, {100, 50}}}, false},
        {"out and in again",
         "IW0,0,100,100;PU50,-50;PD50,50,150,50,150,80,50,80;",
         {{{50, 0}, {50, 50}, {100, 50}}, {{100, 80}, {50, 80}}},
         false},
        {"a line outside", "IW0,0,100,100;PU200,0;PD300,0;PU10,10;PD20,20;", {{{10, 10}, {20, 20}}}, false},
        {"a rectangle's edge",
         "IW0,0,100,100;PU50,50;EA150,150;",
         {{{50, 50}, {100, 50}}, {{50, 100}, {50, 50}}},
         false},
        {"a filled rectangle",
         "IW0,0,100,100;PU50,50;RA150,150;",
         {{{50, 100}, {50, 50}, {100, 50}, {100, 100}}},
         true},
        {"corners in user units",
         "SC0,10,0,10;IW0,0,1,1;PU-1,0.5;PD2,0.5;",
         {{{0, 375}, {1000, 375}}},
         false},
        {"IW; opens it again", "IW0,0,100,100;IW;PU-50,50;PD150,50;", {{{-50, 50}, {150, 50}}}, false},
        {"IN opens it again", "IW0,0,100,100;IN;SP1;PU-50,50;PD150,50;", {{{-50, 50}, {150, 50}}}, false},
    };
    for (const Case &c : cases) {
        const TCadReadResult r = ReadHpgl("IN;SP1;" + c.plot);
        ASSERT_TRUE(r.Drawing) << c.what << ": " << r.Error.toStdString();
        const TCadPath &p = r.Drawing->Layouts[0].Paths.at(0);
        EXPECT_EQ(p.Filled, c.filled) << c.what;
        Loops loops;
        ForEachCadLoop(p, [&](std::size_t From, std::size_t To) {
            loops.emplace_back(p.Points.begin() + qsizetype(From), p.Points.begin() + qsizetype(To));
        });
        ASSERT_EQ(loops.size(), c.loops.size()) << c.what;
        for (std::size_t i = 0; i < loops.size(); ++i) {
            ASSERT_EQ(loops[i].size(), c.loops[i].size()) << c.what << " loop " << i;
            for (std::size_t k = 0; k < loops[i].size(); ++k)
                EXPECT_LT(QLineF(loops[i][k], c.loops[i][k]).length(), 1e-6)
                    << c.what << " loop " << i << " point " << k;
        }
    }
    // A label half out of the window is cut at its edge, one wholly out is left out.
    const TCadReadResult r =
        ReadHpgl("IN;SP1;SI1,2;IW0,0,1000,1000;PA500,500;LBWIRING\x03PA2000,0;LBOUT\x03");
    ASSERT_TRUE(r.Drawing) << r.Error.toStdString();
    ASSERT_EQ(r.Drawing->Layouts[0].Texts.size(), 1u);
    EXPECT_EQ(r.Drawing->Layouts[0].Texts[0].Clip, QRectF(0, 0, 1000, 1000));
    EXPECT_LE(r.Drawing->Layouts[0].Box.right(), 1000);
    const QImage img = Rendered(*r.Drawing, QSize(208, 208));
    const double edge = FitCadLayout(*r.Drawing, 0, img.rect()).ToScreen.map(QPointF(1000, 0)).x();
    int beyond = 0, inside = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            (x > edge + 1 ? beyond : inside) += qGray(img.pixel(x, y)) < 160;
    EXPECT_EQ(beyond, 0);
    EXPECT_GT(inside, 100);
}

TEST(CadHpglPlots, LettersFarTallerThanTheirWindowAreDrawn)
{
    // Letters a metre high and a hundredth of a millimetre wide, turned upright, cut by a
    // window 900 units wide: the font engine's glyph images fail at that size, outlines do not.
    const TCadReadResult r =
        ReadHpgl("IN;SP1;DI0,1;IW0,0,900,900;PU0,0;PD900,9;SI0.001,100;PA5,5;LBLabel\x03");
    ASSERT_TRUE(r.Drawing) << r.Error.toStdString();
    ASSERT_EQ(r.Drawing->Layouts[0].Texts.size(), 1u);
    QImage img(160, 120, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter painter(&img);
    EXPECT_TRUE(RenderCadLayout(*r.Drawing, 0, painter, FitCadLayout(*r.Drawing, 0, img.rect())).Whole);
    painter.end();
    EXPECT_GT(InkPixels(img), 100); // the line along the window
}

TEST(CadHpglPlots, ACircleInAPolygonIsALoopOfItsOwn)
{
    // The ring: a circle of 400, then one of 200 in the same polygon, filled even-odd.
    struct Case {
        const char *what;
        QByteArray polygon;
    } cases[] = {
        {"two circles", "PA500,500;PM0;CI400;PM1;CI200;PM2;FP;"},
        {"a square with a round hole",
         "PA100,100;PM0;PD900,100,900,900,100,900,100,100;PM1;PU500,500;CI200;PM2;FP;"},
        {"a circle after an outline left open",
         "PA100,100;PM0;PD900,100,900,900,100,900;PU500,500;CI200;PM2;FP;"},
        {"a circle, then a square after PM1",
         "PA500,500;PM0;CI200;PM1;PU100,100;PD900,100,900,900,100,900,100,100;PM2;FP;"},
    };
    for (const Case &c : cases) {
        const TCadReadResult r = ReadHpgl("IN;SP1;" + c.polygon);
        ASSERT_TRUE(r.Drawing) << c.what << ": " << r.Error.toStdString();
        ASSERT_EQ(r.Drawing->Layouts[0].Paths.size(), 1u) << c.what;
        const TCadPath &p = r.Drawing->Layouts[0].Paths[0];
        EXPECT_TRUE(p.Filled) << c.what;
        // The drawing is 800 wide (1000 for the circles) in 208 pixels: its centre at 104.
        const QImage img = Rendered(*r.Drawing, QSize(208, 208));
        EXPECT_GT(qGray(img.pixel(104, 104)), 200) << c.what << ": the hole";
        EXPECT_LT(qGray(img.pixel(104, 104 - 60)), 60) << c.what << ": the ring";
        EXPECT_LT(qGray(img.pixel(104 + 60, 104)), 60) << c.what << ": the ring";
    }
}

TEST(CadHpglPlots, FPFillsBetweenEveryVertexAndEPEdgesOnlyWhatThePenDrew)
{
    // A square from (0, 0) to (1000, 1000), its sides given with the pen up, down or both;
    // a short line in a corner keeps a plot that draws nothing else readable. At 208 x 208
    // the square's centre is (104, 104), the middle of its bottom side (104, 203), of its
    // right side (203, 104).
    struct Case {
        const char *what;
        QByteArray polygon;
        bool centre, bottom, right;
    } cases[] = {
        {"FP, all pen up", "PU1000,0,1000,1000,0,1000;PM2;FP;", true, true, true},
        {"EP, all pen up", "PU1000,0,1000,1000,0,1000;PM2;EP;", false, false, false},
        {"FP, pen up for one side", "PD1000,0;PU1000,1000;PD0,1000;PM2;FP;", true, true, true},
        {"EP, pen up for one side", "PD1000,0;PU1000,1000;PD0,1000;PM2;EP;", false, true, false},
        {"FP, all pen down", "PD1000,0,1000,1000,0,1000;PM2;FP;", true, true, true},
    };
    for (const Case &c : cases) {
        const TCadReadResult r = ReadHpgl("IN;SP1;PU0,0;PD10,0;PU0,0;PM0;" + c.polygon + "PU0,0;PD0,10;");
        ASSERT_TRUE(r.Drawing) << c.what << ": " << r.Error.toStdString();
        const QImage img = Rendered(*r.Drawing, QSize(208, 208));
        // A side is a thin line between two rows or columns of pixels: either shows it.
        auto ink = [&](int X, int Y, int Dx, int Dy) {
            return qGray(img.pixel(X, Y)) < 200 || qGray(img.pixel(X + Dx, Y + Dy)) < 200;
        };
        EXPECT_EQ(ink(104, 104, 0, 0), c.centre) << c.what << ": the centre";
        EXPECT_EQ(ink(104, 203, 0, 1), c.bottom) << c.what << ": the bottom side";
        EXPECT_EQ(ink(203, 104, 1, 0), c.right) << c.what << ": the right side";
    }
}

TEST(CadHpglPlots, HatchedFillsAreLinesInsideTheArea)
{
    // FT3: lines 100 apart at 0 degrees across a square of 1000 (the one along its lower
    // edge included, the one along its upper edge not); FT4 adds the crossing ones.
    struct Case {
        const char *what;
        const char *fill;
        bool filled;
        int horizontal, vertical;
    } cases[] = {
        {"solid", "FT1;", true, 0, 0},
        {"parallel lines", "FT3,100,0;", false, 10, 0},
        {"crossed lines", "FT4,100,0;", false, 10, 10},
        {"lines at 90 degrees", "FT3,100,90;", false, 0, 10},
    };
    for (const Case &c : cases) {
        const TCadReadResult r = ReadHpgl(QByteArray("IN;SP1;") + c.fill + "PA0,0;RA1000,1000;");
        ASSERT_TRUE(r.Drawing) << c.what << ": " << r.Error.toStdString();
        const auto &paths = r.Drawing->Layouts[0].Paths;
        ASSERT_EQ(paths.size(), 1u) << c.what;
        EXPECT_EQ(paths[0].Filled, c.filled) << c.what;
        if (c.filled)
            continue;
        int horizontal = 0, vertical = 0;
        for (std::size_t i = 0; i + 1 < paths[0].Points.size(); i += 2) {
            const QPointF a = paths[0].Points[i], b = paths[0].Points[i + 1];
            horizontal +=
                std::fabs(a.y() - b.y()) < 1e-6 && std::fabs(std::fabs(a.x() - b.x()) - 1000) < 1e-6;
            vertical += std::fabs(a.x() - b.x()) < 1e-6 && std::fabs(std::fabs(a.y() - b.y()) - 1000) < 1e-6;
        }
        EXPECT_EQ(horizontal, c.horizontal) << c.what;
        EXPECT_EQ(vertical, c.vertical) << c.what;
    }
}

TEST(CadHpglPlots, HatchAnglesAreTheUsersWhenScalingFlipsAnAxis)
{
    // FT3 at 30 degrees in user units; a scaling that mirrors one axis mirrors the lines.
    struct Case {
        const char *what;
        const char *scaling;
        double angle; // of the lines in plotter units, modulo 180
    } cases[] = {
        {"no scaling", "", 30},
        {"scaled", "SC0,100,0,100;", 30},
        {"x flipped", "SC100,0,0,100;", 150},
        {"y flipped", "SC0,100,100,0;", 150},
        {"both flipped", "SC100,0,100,0;", 30},
        {"x flipped, turned a quarter", "RO90;SC100,0,0,100;", 60},
    };
    for (const Case &c : cases) {
        const TCadReadResult r =
            ReadHpgl(QByteArray("IN;IP0,0,10000,10000;") + c.scaling + "SP1;FT3,5,30;PA20,20;RA80,80;");
        ASSERT_TRUE(r.Drawing) << c.what << ": " << r.Error.toStdString();
        const TCadPath &p = r.Drawing->Layouts[0].Paths.at(0);
        ASSERT_FALSE(p.Filled) << c.what;
        ASSERT_GE(p.Points.size(), 4u) << c.what;
        int lines = 0;
        ForEachCadLoop(p, [&](std::size_t From, std::size_t To) {
            ASSERT_EQ(To - From, 2u);
            const QPointF d = p.Points[From + 1] - p.Points[From];
            const double angle = std::fmod(std::atan2(d.y(), d.x()) * 180 / std::numbers::pi + 360, 180);
            EXPECT_NEAR(angle, c.angle, 1e-6) << c.what;
            ++lines;
        });
        EXPECT_GT(lines, 5) << c.what;
    }
}

TEST(CadHpglPlots, HatchLinesTooFarFromTheirOriginToCountAreAFill)
{
    // Lines a hundred-thousandth apart 10^12 away from where they start: counted one by one, the
    // count would never move on.
    const TCadReadResult r = ReadHpgl("IN;SP1;FT3,0.00001,0;PA0,1000000000000;RR0.00001,0.00001;");
    ASSERT_TRUE(r.Drawing) << r.Error.toStdString();
    ASSERT_EQ(r.Drawing->Layouts[0].Paths.size(), 1u);
    EXPECT_TRUE(r.Drawing->Layouts[0].Paths[0].Filled);
}

TEST(CadHpglPlots, PenWidthsInMillimetresAreWeightsRelativeOnesGeometry)
{
    // The default P1-P2 diagonal is 12500 units: 1 % of it is 125.
    struct Case {
        const char *plot;
        int weight;
        double width;
    } cases[] = {
        {"IN;SP1;PU0,0;PD100,0;", 35, 0},
        {"IN;PW0.7;SP1;PU0,0;PD100,0;", 70, 0},
        {"IN;WU1;PW1;SP1;PU0,0;PD100,0;", kCadDefaultWeight, 125},
        {"IN;WU1;SP1;PU0,0;PD100,0;", kCadDefaultWeight, 12.5},
    };
    for (const Case &c : cases) {
        const TCadReadResult r = ReadHpgl(c.plot);
        ASSERT_TRUE(r.Drawing) << c.plot;
        const TCadPath &p = r.Drawing->Layouts[0].Paths.at(0);
        EXPECT_EQ(p.Style.Weight, c.weight) << c.plot;
        EXPECT_NEAR(p.Width, c.width, 1e-9) << c.plot;
    }
}

TEST(CadHpglPlots, APenMoveOfMoreNumbersThanReadAtOnceIsReadWhole)
{
    // 750 001 pairs, a million and a half numbers, in one PD: its last point is drawn.
    QByteArray plot = "IN;SP1;PU0,0;PD";
    for (int i = 1; i <= 750'001; ++i)
        plot += QByteArray::number(i % 2 ? i : -i) + ",1,";
    plot += "7,7;";
    const TCadReadResult r = ReadHpgl(plot);
    ASSERT_TRUE(r.Drawing) << r.Error.toStdString();
    const auto &paths = r.Drawing->Layouts[0].Paths;
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(paths[0].Points.size(), 750'003u);
    EXPECT_EQ(paths[0].Points.back(), QPointF(7, 7));
}

namespace {

// The points of a cubic Bezier curve, as plain pen moves.
QByteArray BezierMoves(QPointF P0, QPointF P1, QPointF P2, QPointF P3)
{
    QByteArray out = "PD";
    for (int i = 1; i <= 400; ++i) {
        const double t = i / 400.0, s = 1 - t;
        const QPointF p = s * s * s * P0 + 3 * s * s * t * P1 + 3 * s * t * t * P2 + t * t * t * P3;
        out +=
            (i > 1 ? "," : "") + QByteArray::number(p.x(), 'f', 3) + "," + QByteArray::number(p.y(), 'f', 3);
    }
    return out + ";";
}

// The corners of an arc about C from A0 through Sweep degrees in Chords chords, as pen moves
// from the first.
QByteArray ArcMoves(QPointF C, double R, double A0, double Sweep, int Chords)
{
    QByteArray out;
    for (int i = 0; i <= Chords; ++i) {
        const double a = (A0 + Sweep * i / Chords) * std::numbers::pi / 180;
        out += (i == 0   ? "PU"
                : i == 1 ? ";PD"
                         : ",") +
               QByteArray::number(C.x() + R * std::cos(a), 'f', 6) + "," +
               QByteArray::number(C.y() + R * std::sin(a), 'f', 6);
    }
    return out + ";";
}

// Dashes of 1200 units every 2000 along a line 7600 long (ending in a gap).
const QByteArray kUserDashes = "PU0,4000;PD1200,4000;PU2000,4000;PD3200,4000;PU4000,4000;PD5200,4000;"
                               "PU6000,4000;PD7200,4000;PU;";

struct TSameShape {
    const char *name;
    QByteArray plot, plain; // the instruction, and the shape it draws in plain pen moves
};

class CadHpglShapes : public testing::TestWithParam<TSameShape>
{
};

} // namespace

TEST_P(CadHpglShapes, DrawnAsThePlainPenMovesOfTheSameShape)
{
    const TSameShape &c = GetParam();
    // A frame round every shape, so that both pictures are fitted alike.
    const QByteArray frame = "IN;SP1;PU-1000,-1000;PD9000,-1000;PU-1000,9000;PD9000,9000;PU;";
    const TCadReadResult a = ReadHpgl(frame + c.plot), b = ReadHpgl(frame + c.plain);
    ASSERT_TRUE(a.Drawing) << a.Error.toStdString();
    ASSERT_TRUE(b.Drawing) << b.Error.toStdString();
    EXPECT_TRUE(a.Warning.isEmpty()) << a.Warning.toStdString();
    const QImage ia = Rendered(*a.Drawing, QSize(300, 300)), ib = Rendered(*b.Drawing, QSize(300, 300));
    // Dark ink in one picture has ink within a pixel in the other (chords of another length
    // smooth a curve's pixels a little differently).
    auto missing = [](const QImage &A, const QImage &B, int &Ink) {
        int missed = 0;
        for (int y = 1; y + 1 < A.height(); ++y)
            for (int x = 1; x + 1 < A.width(); ++x) {
                if (qGray(A.pixel(x, y)) >= 160)
                    continue;
                ++Ink;
                bool near = false;
                for (int dy = -1; dy <= 1 && !near; ++dy)
                    for (int dx = -1; dx <= 1 && !near; ++dx)
                        near = qGray(B.pixel(x + dx, y + dy)) < 224;
                missed += !near;
            }
        return missed;
    };
    int inkA = 0, inkB = 0;
    EXPECT_EQ(missing(ia, ib, inkA), 0) << "ink of the instruction where the plain moves have none";
    EXPECT_EQ(missing(ib, ia, inkB), 0) << "ink of the plain moves where the instruction has none";
    EXPECT_GT(inkB, 700); // the frame and the shape
}

INSTANTIATE_TEST_SUITE_P(
    Instructions, CadHpglShapes,
    testing::Values(
        // EP edges only what the pen drew down: no edge back from a run to its start.
        TSameShape{"EP_pen_down_runs", "PA0,0;PM0;PD6000,0;PU6000,6000;PD0,6000,0,0;PM2;EP;",
                   "PU0,0;PD6000,0;PU6000,6000;PD0,6000,0,0;PU;"},
        // PM2 closes a subpolygon left open, drawn on from the last run.
        TSameShape{"EP_closed_by_PM2", "PA0,0;PM0;PD6000,0,6000,6000;PM2;EP;",
                   "PU0,0;PD6000,0,6000,6000,0,0;PU;"},
        TSameShape{"EP_pen_up_at_the_end", "PA0,0;PM0;PD6000,0;PU6000,6000;PM2;EP;", "PU0,0;PD6000,0;PU;"},
        TSameShape{"BZ", "PU0,0;PD;BZ0,8000,8000,8000,8000,0;PU;",
                   "PU0,0;" + BezierMoves({0, 0}, {0, 8000}, {8000, 8000}, {8000, 0}) + "PU;"},
        TSameShape{"BZ_two_curves", "PU0,0;PD;BZ0,4000,4000,4000,4000,0,4000,-4000,8000,8000,8000,0;PU;",
                   "PU0,0;" + BezierMoves({0, 0}, {0, 4000}, {4000, 4000}, {4000, 0}) +
                       BezierMoves({4000, 0}, {4000, -4000}, {8000, 8000}, {8000, 0}) + "PU;"},
        TSameShape{"BR", "PU1000,1000;PD;BR0,6000,6000,6000,6000,0;PU;",
                   "PU1000,1000;" + BezierMoves({1000, 1000}, {1000, 7000}, {7000, 7000}, {7000, 1000}) +
                       "PU;"},
        TSameShape{"BZ_pen_up_only_moves", "PU0,0;BZ0,8000,8000,8000,8000,0;PD8000,8000;PU;",
                   "PU8000,0;PD8000,8000;PU;"},
        // Through (4000, 8000) from (0, 4000) to (8000, 4000): the upper half of a circle, in
        // chords of the plotter's 5 degrees or of the angle given.
        TSameShape{"AT", "PU0,4000;PD;AT4000,8000,8000,4000;PU;",
                   ArcMoves({4000, 4000}, 4000, 180, -180, 36) + "PU;"},
        TSameShape{"AT_chord_45", "PU0,4000;PD;AT4000,8000,8000,4000,45;PU;",
                   ArcMoves({4000, 4000}, 4000, 180, -180, 4) + "PU;"},
        TSameShape{"RT", "PU0,4000;PD;RT4000,-4000,8000,0;PU;",
                   ArcMoves({4000, 4000}, 4000, 180, 180, 36) + "PU;"},
        TSameShape{"AT_on_a_line", "PU0,0;PD;AT4000,4000,8000,8000;PU;", "PU0,0;PD8000,8000;PU;"},
        TSameShape{"CI_chord_45", "PA4000,4000;CI3000,45;", ArcMoves({4000, 4000}, 3000, 0, 360, 8)},
        TSameShape{"AA_chord_30", "PU8000,4000;PD;AA4000,4000,180,30;PU;",
                   ArcMoves({4000, 4000}, 4000, 0, 180, 6)},
        TSameShape{"EW_chord_45", "PA4000,4000;EW4000,0,90,45;",
                   "PU4000,4000;PD8000,4000,6828.427125,6828.427125,4000,8000,4000,4000;PU;"},
        // Hatch lines 400 apart through the anchor: at 200 and 600, not 0, 400 and 800.
        TSameShape{"AC", "FT3,400,0;AC0,200;PA0,0;RA1000,1000;", "PU0,200;PD1000,200;PU0,600;PD1000,600;PU;"},
        TSameShape{"AC_reset", "FT3,400,0;AC0,200;AC;PA0,0;RA1000,1000;",
                   "PU0,0;PD1000,0;PU0,400;PD1000,400;PU0,800;PD1000,800;PU;"},
        // A user pattern of 60 % dash and 40 % gap over 16 % of the 12500-unit diagonal: dashes
        // of 1200 every 2000 units. Lines end in a gap, where no dash begins.
        TSameShape{"UL_dashes", "UL1,60,40;LT1,16;PU0,4000;PD7600,4000;PU;", kUserDashes},
        // Shares adding up to anything are parts of the pattern; mode 1 gives it in millimetres.
        TSameShape{"UL_shares_in_mm", "UL1,3,2;LT1,50,1;PU0,4000;PD7600,4000;PU;", kUserDashes},
        // The pattern goes on round a corner from where it was.
        TSameShape{"UL_round_a_corner", "UL2,60,40;LT2,50,1;PU0,1000;PD4000,1000,4000,4500;PU;",
                   "PU0,1000;PD1200,1000;PU2000,1000;PD3200,1000;PU4000,1000;PD4000,2200;PU4000,3000;"
                   "PD4000,4200;PU;"},
        TSameShape{"UL_two_dashes", "UL3,40,10,20,30;LT3,50,1;PU0,4000;PD7600,4000;PU;",
                   "PU0,4000;PD800,4000;PU1000,4000;PD1400,4000;PU2000,4000;PD2800,4000;PU3000,4000;"
                   "PD3400,4000;PU4000,4000;PD4800,4000;PU5000,4000;PD5400,4000;PU6000,4000;PD6800,4000;"
                   "PU7000,4000;PD7400,4000;PU;"},
        // The index alone gives the type back the plotter's own half and half.
        TSameShape{"UL_index_alone", "UL2,90,10;UL2;LT2,50,1;PU0,4000;PD7600,4000;PU;",
                   "PU0,4000;PD1000,4000;PU2000,4000;PD3000,4000;PU4000,4000;PD5000,4000;PU6000,4000;"
                   "PD7000,4000;PU;"},
        // Square ends reach half the pen's width (1 % of the diagonal: 125 units) past a butt end.
        TSameShape{"LA_square_ends", "WU1;PW1;LA1,2;PU1000,4000;PD7000,4000;PU;",
                   "WU1;PW1;PU937.5,4000;PD7062.5,4000;PU;"}),
    [](const testing::TestParamInfo<TSameShape> &I) { return std::string(I.param.name); });

TEST(CadHpglPlots, ShadingAndUserPatternsFillAtTheirShareOfInk)
{
    // A square of pen 1 (black) shaded, or filled with a user pattern of two cells in four.
    struct Case {
        const char *what;
        QByteArray fill;
        int grey; // in the square's middle
        bool drawn;
    } cases[] = {
        {"solid", "FT1;", 0, true},
        {"shaded 50 %", "FT10,50;", 128, true},
        {"shaded 25 %", "FT10,25;", 191, true},
        {"shaded 0 %", "FT10,0;", 255, false},
        {"a pattern of half its cells", "RF1,2,2,1,0,0,1;FT11,1;", 128, true},
        {"a pattern of a quarter", "RF3,2,2,0,0,0,4;FT11,3;", 191, true},
        {"a pattern never defined fills solid", "FT11,5;", 0, true},
        {"RF; forgets the patterns", "RF1,2,2,1,0,0,1;RF;FT11,1;", 0, true},
    };
    for (const Case &c : cases) {
        // Marks in two corners hold the picture's place.
        const TCadReadResult r =
            ReadHpgl("IN;SP1;PU0,0;PD10,0;PU10000,10000;PD9990,10000;" + c.fill + "PA1000,1000;RA9000,9000;");
        ASSERT_TRUE(r.Drawing) << c.what << ": " << r.Error.toStdString();
        EXPECT_EQ(r.Drawing->Layouts[0].Paths.size(), c.drawn ? 3u : 2u) << c.what;
        const QImage img = Rendered(*r.Drawing, QSize(208, 208));
        EXPECT_NEAR(qGray(img.pixel(104, 104)), c.grey, 3) << c.what;
    }
}

TEST(CadHpglPlots, SymbolModeCentresItsLetterOnEveryPoint)
{
    const TCadReadResult r = ReadHpgl("IN;SP1;SM*;PU1000,1000;PD2000,1000,2000,3000;SM;PD4000,4000;");
    ASSERT_TRUE(r.Drawing) << r.Error.toStdString();
    const auto &texts = r.Drawing->Layouts[0].Texts;
    ASSERT_EQ(texts.size(), 3u);
    const QPointF at[3] = {{1000, 1000}, {2000, 1000}, {2000, 3000}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(texts[i].Text, QStringLiteral("*"));
        EXPECT_EQ(texts[i].Pos, at[i]);
        EXPECT_EQ(texts[i].HAlign, 1);
        EXPECT_EQ(texts[i].VAlign, 2);
    }
    // The lines between the points are drawn as without symbols.
    EXPECT_EQ(PointsOf(r), (Paths{{{1000, 1000}, {2000, 1000}, {2000, 3000}, {4000, 4000}}}));
}

TEST(CadHpglPlots, APictureLeavingOutWhatThePlotDrawsSaysSo)
{
    struct Case {
        const char *what;
        QByteArray plot;
        bool whole;
    } cases[] = {
        {"lines only", "IN;SP1;PU0,0;PD100,100;", true},
        {"the curves drawn now", "IN;SP1;PU0,0;PD;BZ0,10,10,10,10,0;AT20,10,30,0;SM+;PA40,0;", true},
        {"tick marks", "IN;SP1;PU0,0;PD100,100;XT;", false},
        {"a buffered label printed", "IN;SP1;PU0,0;PD100,100;BLtext\x03PB;", false},
        {"raster rows in PCL",
         "\x1b"
         "E\x1b%0BIN;SP1;PU0,0;PD100,100;\x1b%0A\x1b*b2WAB\x1b%0B",
         false},
    };
    for (const Case &c : cases) {
        const TCadReadResult r = ReadHpgl(c.plot);
        ASSERT_TRUE(r.Drawing) << c.what << ": " << r.Error.toStdString();
        EXPECT_EQ(r.Warning.isEmpty(), c.whole) << c.what << ": " << r.Warning.toStdString();
    }
}

TEST(CadHpglPlots, WidePensEndAndJoinAsTheLineAttributesSay)
{
    // A pen 500 units wide (4 % of the diagonal, 40 pixels) from (2000, 2000) to (8000, 2000),
    // turning left up to (8000, 8000). Places in widths: past the start on its axis and at its
    // corner, and outside the turn's corner 0.1, 0.3 and 0.45 widths each way. 'X' is ink, '.'
    // paper, '-' either.
    constexpr double w = 500;
    const QPointF at[5] = {{2000 - 0.3 * w, 2000},
                           {2000 - 0.4 * w, 2000 - 0.4 * w},
                           {8000 + 0.1 * w, 2000 - 0.1 * w},
                           {8000 + 0.3 * w, 2000 - 0.3 * w},
                           {8000 + 0.45 * w, 2000 - 0.45 * w}};
    struct Case {
        const char *what;
        QByteArray attributes;
        const char *ink;
    } cases[] = {
        {"the plotter's own: butt ends, mitred corners", "", "..XXX"},
        {"LA without numbers", "LA1,4,2,4;LA;", "..XXX"},
        {"square ends", "LA1,2;", "XXXXX"},
        {"round ends and corners", "LA1,4,2,4;", "X.XX."},
        {"bevelled corners", "LA2,5;", "..X.."},
        {"no join", "LA2,6;", "....."},
        {"a mitre past its limit is cut there", "LA2,1,3,1.2;", "--XX."},
        {"a mitre past its limit is bevelled", "LA2,2,3,1.2;", "--X.."},
        {"a mitre within its limit", "LA2,2;", "--XXX"},
        {"a triangular end reaches as far as a round one", "LA1,3;", "X----"},
    };
    for (const Case &c : cases) {
        const TCadReadResult r = ReadHpgl("IN;SP1;PU0,0;PD10,0;PU10000,10000;PD9990,10000;WU1;PW4;" +
                                          c.attributes + "PU2000,2000;PD8000,2000,8000,8000;");
        ASSERT_TRUE(r.Drawing) << c.what << ": " << r.Error.toStdString();
        EXPECT_TRUE(r.Warning.isEmpty()) << c.what;
        const QImage img = Rendered(*r.Drawing, QSize(808, 808));
        const QTransform toScreen = FitCadLayout(*r.Drawing, 0, img.rect()).ToScreen;
        for (int i = 0; i < 5; ++i) {
            if (c.ink[i] == '-')
                continue;
            const QPoint p = toScreen.map(at[i]).toPoint();
            const int grey = qGray(img.pixel(p));
            if (c.ink[i] == 'X')
                EXPECT_LT(grey, 100) << c.what << ", place " << i;
            else
                EXPECT_GT(grey, 200) << c.what << ", place " << i;
        }
    }
}

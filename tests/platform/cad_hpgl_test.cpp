// HPGL/2 as plot writers use it: two-point polygons, pens past the palette, strings that
// are not instructions, the defaults of SI and IN, isotropic scaling, the plot's rotation,
// hatched fills, relative pen widths and pen moves of any length.
#include "platform/cad_drawing.h"
#include "tests/platform/cad_fixtures.h"

#include <cmath>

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
        {"pen 1", "SP1;", qRgb(0, 0, 0)},
        {"pen 8 is pen 0, white", "SP8;", qRgb(255, 255, 255)},
        {"pen 9 is pen 1", "SP9;", qRgb(0, 0, 0)},
        {"pen 10 is pen 2", "SP10;", qRgb(255, 0, 0)},
        {"pen 13 is pen 5", "SP13;", qRgb(0, 0, 255)},
        {"four pens: pen 6 is pen 2", "NP4;SP6;", qRgb(255, 0, 0)},
        {"a colour given to pen 9 is pen 1's", "PC9,0,128,0;SP1;", qRgb(0, 128, 0)},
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
    // A black square, then a white one inside it: pen 8 is the white pen 0.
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
            ReadHpgl(QByteArray("IN;") + c.mode + "SP1;PA0,0;RA1000,1000;SP8;PA250,250;RA750,750;");
        ASSERT_TRUE(r.Drawing) << c.what;
        const QImage img = Rendered(*r.Drawing, QSize(208, 208));
        EXPECT_NEAR(qGray(img.pixel(104, 104)), c.centre, 8) << c.what;
        EXPECT_LT(qGray(img.pixel(20, 20)), 64) << c.what;
    }
}

TEST(CadHpglPlots, LabelSizesFollowSIAndIN)
{
    struct Case {
        const char *what;
        QByteArray plot;
        double height; // plotter units
    } cases[] = {
        {"default", "IN;SP1;LBa\x03", 0.269 * 400},
        {"SI", "IN;SP1;SI0.5,1;LBa\x03", 400},
        {"SI; restores the default", "IN;SP1;SI0.5,1;SI;LBa\x03", 0.269 * 400},
        {"IN restores the default", "IN;SP1;SI0.5,1;IN;SP1;LBa\x03", 0.269 * 400},
    };
    for (const Case &c : cases) {
        const TCadReadResult r = ReadHpgl(c.plot);
        ASSERT_TRUE(r.Drawing) << c.what << ": " << r.Error.toStdString();
        ASSERT_EQ(r.Drawing->Layouts[0].Texts.size(), 1u) << c.what;
        EXPECT_NEAR(r.Drawing->Layouts[0].Texts[0].Height, c.height, 1e-9) << c.what;
    }
    // A turned plot turns its labels with it.
    const TCadReadResult r = ReadHpgl("IN;RO90;SP1;DI1,0;LBa\x03");
    ASSERT_TRUE(r.Drawing);
    EXPECT_DOUBLE_EQ(r.Drawing->Layouts[0].Texts.at(0).AngleDeg, 90);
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

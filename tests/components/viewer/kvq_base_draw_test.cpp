#include "components/viewer/kvq_base_draw.h"

#include <QImage>
#include <QPainter>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <vector>

using namespace tessary;

TEST(KvqBaseDraw, StyleToBorderColor)
{
    const TColor def = 0x123456;
    const struct {
        int style;
        TColor colour;
    } cases[] = {
        {0, RGBColor(0, 45, 150)},
        {1, RGBColor(124, 124, 148)},
        {2, RGBColor(96, 128, 88)},
        {4, RGBColor(175, 210, 255)},
        {6, RGBColor(0, 0, 0)},
        {8, def},
        {9, RGBColor(111, 112, 116)},
        {13, RGBColor(159, 178, 199)},
        {19, RGBColor(171, 171, 171)},
        {20, def},
        {127, def},
        {128 + 6, RGBColor(0, 0, 0)},
        {128 + 20, def},
    };
    for (const auto &c : cases)
        EXPECT_EQ(StyleToBorderColor(c.style, def), c.colour) << c.style;
}

namespace {

using MarkFn = void (*)(QPoint, int, int, QPainter *, const QPen &);

// The set of pixels a mark paints, on a white canvas.
std::set<std::pair<int, int>> MarkPixels(MarkFn fn, QPoint centre, int a, int b, int width = 1, int style = 0)
{
    QImage canvas(200, 200, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter p(&canvas);
    p.setRenderHint(QPainter::Antialiasing, true); // the marks switch it off themselves
    fn(centre, a, b, &p, MakeGPPen(0, width, style));
    p.end();
    std::set<std::pair<int, int>> pixels;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x)
            if (canvas.pixel(x, y) != qRgb(255, 255, 255))
                pixels.emplace(x, y);
    return pixels;
}

struct Extent {
    int left, top, right, bottom;
};
Extent ExtentOf(const std::set<std::pair<int, int>> &px)
{
    Extent e{1000, 1000, -1, -1};
    for (const auto &[x, y] : px) {
        e.left = std::min(e.left, x);
        e.top = std::min(e.top, y);
        e.right = std::max(e.right, x);
        e.bottom = std::max(e.bottom, y);
    }
    return e;
}

} // namespace

TEST(KvqBaseDraw, MarkGeometry)
{
    const QPoint c(100, 100);
    const struct {
        const char *name;
        MarkFn fn;
        Extent extent;
        std::vector<std::pair<int, int>> on, off;
    } cases[] = {
        {"cross",
         DrawCrossMark,
         {94, 94, 107, 107},
         {{94, 100}, {107, 100}, {100, 94}, {100, 107}},
         {{101, 101}, {95, 95}}},
        {"x", DrawXMark, {93, 94, 107, 107}, {{94, 94}, {107, 107}, {106, 94}, {93, 107}}, {{100, 94}}},
        {"box",
         DrawBoxMark,
         {94, 94, 106, 106},
         {{94, 94}, {106, 106}, {100, 94}, {94, 100}},
         {{100, 100}, {95, 95}}},
        {"circle", DrawCircleMark, {94, 94, 106, 106}, {{100, 94}, {94, 100}}, {{94, 94}, {100, 100}}},
        {"triangle",
         DrawTriangleMark,
         {94, 94, 106, 106},
         {{100, 94}, {94, 106}, {106, 106}, {100, 106}},
         {{94, 94}, {106, 94}, {100, 100}}},
        {"diamond",
         DrawDiamondMark,
         {94, 94, 106, 106},
         {{100, 94}, {106, 100}, {100, 106}, {94, 100}},
         {{94, 94}, {100, 100}}},
    };
    for (const auto &m : cases) {
        SCOPED_TRACE(m.name);
        const auto px = MarkPixels(m.fn, c, 6, 6);
        const Extent e = ExtentOf(px);
        EXPECT_EQ(e.left, m.extent.left);
        EXPECT_EQ(e.top, m.extent.top);
        EXPECT_EQ(e.right, m.extent.right);
        EXPECT_EQ(e.bottom, m.extent.bottom);
        for (const auto &p : m.on)
            EXPECT_TRUE(px.count(p)) << p.first << "," << p.second;
        for (const auto &p : m.off)
            EXPECT_FALSE(px.count(p)) << p.first << "," << p.second;
    }
    // Half width and height apply to their own axes.
    const Extent box = ExtentOf(MarkPixels(DrawBoxMark, c, 3, 8));
    EXPECT_EQ(box.left, 97);
    EXPECT_EQ(box.right, 103);
    EXPECT_EQ(box.top, 92);
    EXPECT_EQ(box.bottom, 108);
}

TEST(KvqBaseDraw, WidePensEndWhereTheLineEnds)
{
    // A cross of half size 6 at (100, 100): its lines run from 94 to 107 at every width,
    // and a wide one is as wide as its pen across.
    const struct {
        int width, style;
        Extent extent;
    } cases[] = {
        {1, 0, {94, 94, 107, 107}},
        {3, 0, {94, 94, 107, 107}},
        {5, 0, {94, 94, 107, 107}},
        {3, 1, {94, 94, 107, 107}},
    };
    for (const auto &c : cases) {
        const auto px = MarkPixels(DrawCrossMark, QPoint(100, 100), 6, 6, c.width, c.style);
        const Extent e = ExtentOf(px);
        EXPECT_EQ((std::vector<int>{e.left, e.top, e.right, e.bottom}),
                  (std::vector<int>{c.extent.left, c.extent.top, c.extent.right, c.extent.bottom}))
            << "width " << c.width << ", style " << c.style;
        // Across the horizontal line at its middle: as many pixels as the pen is wide.
        int across = 0;
        for (int y = 90; y < 110; ++y)
            across += px.count({97, y}) ? 1 : 0;
        EXPECT_EQ(across, c.width) << "width " << c.width;
    }
}

TEST(KvqBaseDraw, WidePensJoinMitred)
{
    // A box of half size 6 at (100, 100) drawn with a wide pen: every corner is filled to
    // its point (a bevelled or rounded join leaves the outer corner pixel white).
    for (const int width : {3, 5, 7}) {
        const auto px = MarkPixels(DrawBoxMark, QPoint(100, 100), 6, 6, width);
        const int h = width / 2;
        for (const auto &corner : std::vector<std::pair<int, int>>{
                 {94 - h, 94 - h}, {106 + h, 94 - h}, {94 - h, 106 + h}, {106 + h, 106 + h}})
            EXPECT_TRUE(px.count(corner))
                << "width " << width << " at " << corner.first << "," << corner.second;
        const Extent e = ExtentOf(px);
        EXPECT_EQ((std::vector<int>{e.left, e.top, e.right, e.bottom}),
                  (std::vector<int>{94 - h, 94 - h, 106 + h, 106 + h}))
            << "width " << width;
    }
}

TEST(KvqBaseDraw, PensDashesAndColours)
{
    const struct {
        int style;
        QList<qreal> dashes;
    } cases[] = {{1, {6, 2, 6, 2}}, {2, {2, 2, 2, 2}}, {3, {6, 2, 2, 2}}, {4, {6, 2, 2, 2, 2, 2}}};
    for (const auto &c : cases) {
        const QPen pen = MakeGPPen(RGBColor(1, 2, 3), 3, c.style);
        EXPECT_EQ(pen.dashPattern(), c.dashes) << c.style;
        EXPECT_EQ(pen.widthF(), 3.0);
    }
    for (int solid : {0, 5, 6, -1}) {
        const QPen pen = MakeGPPen(RGBColor(1, 2, 3), 2, solid);
        EXPECT_EQ(pen.style(), Qt::SolidLine) << solid;
    }
    // A system colour's top byte is ignored; the colour is opaque.
    const QPen pen = MakeGPPen(0xFF000080u, 1, 0);
    EXPECT_EQ(pen.color(), QColor(128, 0, 0));
    EXPECT_EQ(pen.color().alpha(), 255);
}

TEST(KvqBaseDraw, DashedPenLeavesGapsOnTheCanvas)
{
    QImage canvas(40, 3, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter p(&canvas);
    p.setPen(MakeGPPen(0, 1, 1));
    p.drawLine(0, 1, 39, 1);
    p.end();
    // Six on, two off.
    for (int x = 0; x < 16; ++x)
        EXPECT_EQ(canvas.pixel(x, 1) == qRgb(0, 0, 0), x % 8 < 6) << x;
}

namespace {

// A 64 x 64 canvas of Paper filled with Brush, and the share of its pixels that changed, in
// percent; Ink, when given, is the colour every changed pixel must have.
double MeasuredInk(const QBrush &Brush, QRgb Paper = qRgb(255, 255, 255), QRgb Ink = 0,
                   int *WrongInk = nullptr)
{
    QImage canvas(64, 64, QImage::Format_RGB32);
    canvas.fill(Paper);
    QPainter p(&canvas);
    p.fillRect(canvas.rect(), Brush);
    p.end();
    int inked = 0, wrong = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            if (canvas.pixel(x, y) != Paper) {
                ++inked;
                wrong += canvas.pixel(x, y) != (Ink | 0xFF000000u);
            }
    if (WrongInk)
        *WrongInk = wrong;
    return 100.0 * inked / (64 * 64);
}

} // namespace

TEST(KvqBaseDraw, PercentHatchesInkTheirNamedShare)
{
    // Fill style, the percentage its hatch names, drawn in black on white; 255 is the hatch
    // of every include and exclude region.
    const struct {
        int fill;
        double percent;
    } cases[] = {{8, 5},   {9, 10},  {255, 20}, {10, 25}, {11, 30}, {12, 40},
                 {13, 50}, {14, 60}, {15, 70},  {16, 75}, {17, 80}, {18, 90}};
    for (const auto &c : cases) {
        int wrong = -1;
        const double ink = MeasuredInk(MakeGPHatchBrush(0, c.fill, false), qRgb(255, 255, 255), 0, &wrong);
        EXPECT_NEAR(ink, c.percent, 3.0) << "fill style " << c.fill;
        EXPECT_EQ(wrong, 0) << "fill style " << c.fill;
    }
    // Coloured and white ink over a dark page: the page shows through between the dots, and
    // the colour's top byte never makes the ink translucent.
    const struct {
        TColor color;
        bool white;
        QRgb ink;
    } inks[] = {{0xAA0000C8u, false, qRgb(200, 0, 0)}, {RGBColor(200, 0, 0), true, qRgb(255, 255, 255)}};
    for (const auto &c : inks) {
        int wrong = -1;
        EXPECT_NEAR(MeasuredInk(MakeGPHatchBrush(c.color, 255, c.white), qRgb(0, 0, 64), c.ink, &wrong), 20,
                    3);
        EXPECT_EQ(wrong, 0) << c.white;
    }
}

TEST(KvqBaseDraw, EveryOtherHatchDrawsAPatternNeitherSolidNorEmpty)
{
    // Lines, crosses and the ornamental styles, in the fill style's colour on white.
    for (int fill = 2; fill <= 54; ++fill) {
        if (HatchPercent(HatchStyleFromFillStyle(fill)) != 0)
            continue;
        int wrong = -1;
        const double ink = MeasuredInk(MakeGPHatchBrush(RGBColor(0, 0, 200), fill, false),
                                       qRgb(255, 255, 255), qRgb(0, 0, 200), &wrong);
        EXPECT_GT(ink, 5) << "fill style " << fill;
        EXPECT_LT(ink, 95) << "fill style " << fill;
        EXPECT_EQ(wrong, 0) << "fill style " << fill;
    }
    // Fill styles 0 and 1 (solid and none to a polygon) name horizontal lines to the brush.
    for (int fill : {0, 1, 2})
        EXPECT_EQ(MakeGPHatchBrush(0, fill, false).style(), Qt::HorPattern) << fill;
}

namespace {

// Filled with Brush, a 32 x 32 square votes on the slope of its lines: each ink pixel whose
// lower-right neighbour is ink too counts for "\\", whose upper-right one is for "/".
int DiagonalVote(const QBrush &Brush)
{
    QImage canvas(32, 32, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter p(&canvas);
    p.fillRect(canvas.rect(), Brush);
    p.end();
    const auto ink = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < 32 && y < 32 && canvas.pixel(x, y) != qRgb(255, 255, 255);
    };
    int vote = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            if (ink(x, y))
                vote += int(ink(x + 1, y + 1)) - int(ink(x + 1, y - 1));
    return vote;
}

// The lengths of the alternating ink and paper runs along row Y, from the first ink pixel.
std::vector<int> Runs(const QImage &Image, int Y)
{
    std::vector<int> runs;
    int x = 0;
    while (x < Image.width() && Image.pixel(x, Y) == qRgb(255, 255, 255))
        ++x;
    bool inkRun = true;
    while (x < Image.width()) {
        int n = 0;
        while (x < Image.width() && (Image.pixel(x, Y) != qRgb(255, 255, 255)) == inkRun) {
            ++n;
            ++x;
        }
        runs.push_back(n);
        inkRun = !inkRun;
    }
    return runs;
}

} // namespace

TEST(KvqBaseDraw, DiagonalHatchesSlopeTheirOwnWay)
{
    // Fill styles and the hatch each selects: the forward and the downward diagonals fall
    // from the top left, the backward and the upward ones rise.
    const struct {
        int fill, hatch;
        bool backslash;
    } cases[] = {{4, 2, true},  {19, 18, true},  {21, 20, true},  {23, 22, true},  {31, 30, true},
                 {5, 3, false}, {20, 19, false}, {22, 21, false}, {24, 23, false}, {32, 31, false}};
    for (const auto &c : cases) {
        ASSERT_EQ(HatchStyleFromFillStyle(c.fill), c.hatch) << c.fill;
        const int vote = DiagonalVote(MakeGPHatchBrush(0, c.fill, false));
        if (c.backslash)
            EXPECT_GT(vote, 20) << "hatch " << c.hatch << " must slope like \\";
        else
            EXPECT_LT(vote, -20) << "hatch " << c.hatch << " must slope like /";
    }
}

TEST(KvqBaseDraw, WideDashedPensKeepTheirPatternLengths)
{
    // Pattern lengths are in pen widths: a width-3 dash is 18 pixels with 6-pixel gaps.
    const struct {
        int width, style;
        std::vector<int> runs;
    } cases[] = {{3, 1, {18, 6, 18, 6, 18, 6}},
                 {2, 1, {12, 4, 12, 4, 12, 4}},
                 {3, 2, {6, 6, 6, 6, 6, 6}},
                 {3, 3, {18, 6, 6, 6, 18, 6}}};
    for (const auto &c : cases) {
        QImage canvas(120, 11, QImage::Format_RGB32);
        canvas.fill(Qt::white);
        QPainter p(&canvas);
        p.setPen(MakeGPPen(0, c.width, c.style));
        p.drawLine(0, 5, 119, 5);
        p.end();
        std::vector<int> runs = Runs(canvas, 5);
        ASSERT_GE(runs.size(), c.runs.size()) << c.width << "/" << c.style;
        runs.resize(c.runs.size());
        EXPECT_EQ(runs, c.runs) << "width " << c.width << ", style " << c.style;
    }
}

TEST(KvqBaseDraw, SolidBrushAndPoints)
{
    EXPECT_EQ(MakeGPSolidBrush(RGBColor(1, 2, 3), false).color(), QColor(1, 2, 3));
    EXPECT_EQ(MakeGPSolidBrush(RGBColor(1, 2, 3), true).color(), QColor(255, 255, 255));
    EXPECT_EQ(MakeGPSolidBrush(RGBColor(1, 2, 3), false).style(), Qt::SolidPattern);
    EXPECT_EQ(MakeGPPointF(3, -4), QPointF(3.0, -4.0));
    // Single precision, as the drawing surface keeps it.
    EXPECT_EQ(MakeGPPointF(16777217, 0).x(), 16777216.0);
    const TKVQRealPoint r = MakeRealPoint(1, 2);
    EXPECT_EQ(r.X, 1);
    EXPECT_EQ(r.Y, 2);
}

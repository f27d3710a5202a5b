#include "platform/cad/cad_disposal.h"
#include "platform/cad/cad_drawing.h"
#include "tests/platform/cad/cad_fixtures.h"

#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

using namespace tessary;

namespace {

using namespace tessary::test;

QString WriteFile(const QTemporaryDir &Dir, const QString &Name, const QByteArray &Data)
{
    const QString path = Dir.filePath(Name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(Data);
    return path;
}

QByteArray PaperLine(double x1, double y1, double x2, double y2)
{
    return Line(x1, y1, x2, y2, "8\n0\n67\n1\n");
}

} // namespace

TEST(CadDxf, ReadsLinesCirclesAndPolylinesWithTheirExtents)
{
    QTemporaryDir dir;
    const QByteArray circle = "0\nCIRCLE\n8\n0\n10\n50\n20\n50\n30\n0\n40\n10\n";
    const QByteArray lw = "0\nLWPOLYLINE\n8\n0\n90\n3\n70\n1\n10\n0\n20\n0\n10\n20\n20\n0\n10\n20\n20\n"
                          "20\n";
    const auto r = ReadCadFile(WriteFile(dir, "a.dxf", Dxf({}, Line(0, 0, 100, 40) + circle + lw)));
    ASSERT_TRUE(r.Drawing) << r.Error.toStdString();
    ASSERT_EQ(r.Drawing->Layouts.size(), 1u);
    const TCadLayout &m = r.Drawing->Layouts[0];
    EXPECT_EQ(m.Name, QStringLiteral("Model"));
    ASSERT_EQ(m.Paths.size(), 3u);
    EXPECT_TRUE(m.Paths[1].Closed);
    EXPECT_TRUE(m.Paths[2].Closed);
    EXPECT_EQ(m.Paths[2].Points.size(), 3u);
    const QRectF e = m.Extents();
    EXPECT_NEAR(e.left(), 0, 1e-9);
    EXPECT_NEAR(e.right(), 100, 1e-9);
    EXPECT_NEAR(e.top(), 0, 1e-9);
    EXPECT_NEAR(e.bottom(), 60, 1e-6);
}

TEST(CadDxf, BlockReferencesArePlacedScaledAndRotated)
{
    QTemporaryDir dir;
    const QByteArray block =
        "0\nBLOCK\n8\n0\n2\nB1\n70\n0\n10\n0\n20\n0\n30\n0\n" + Line(0, 0, 10, 0) + "0\nENDBLK\n8\n0\n";
    const QByteArray insert = "0\nINSERT\n8\n0\n2\nB1\n10\n100\n20\n200\n30\n0\n41\n2\n42\n2\n50\n90\n";
    const auto r = ReadCadFile(WriteFile(dir, "b.dxf", Dxf(block, insert)));
    ASSERT_TRUE(r.Drawing) << r.Error.toStdString();
    const auto paths = Flattened(*r.Drawing);
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_NEAR(paths[0][0].x(), 100, 1e-9);
    EXPECT_NEAR(paths[0][0].y(), 200, 1e-9);
    EXPECT_NEAR(paths[0][1].x(), 100, 1e-9);
    EXPECT_NEAR(paths[0][1].y(), 220, 1e-9);
    const QRectF e = r.Drawing->Layouts[0].Extents();
    EXPECT_NEAR(e.left(), 100, 1e-6);
    EXPECT_NEAR(e.top(), 200, 1e-6);
    EXPECT_NEAR(e.bottom(), 220, 1e-6);
}

TEST(CadDxf, BulgeMakesASemicircle)
{
    QTemporaryDir dir;
    // From (0, 0) to (10, 0) with bulge 1: a half circle of radius 5 below the chord
    // (counter-clockwise from the first vertex).
    const QByteArray lw = "0\nLWPOLYLINE\n8\n0\n90\n2\n70\n0\n10\n0\n20\n0\n42\n1\n10\n10\n20\n0\n";
    const auto r = ReadCadFile(WriteFile(dir, "c.dxf", Dxf({}, lw)));
    ASSERT_TRUE(r.Drawing) << r.Error.toStdString();
    // The arc is kept as one, and drawn as finely as the picture needs: a few points where
    // it is small, more where it is large, each on the circle.
    const auto coarse = Flattened(*r.Drawing, 0, 1), fine = Flattened(*r.Drawing, 0, 100);
    ASSERT_EQ(coarse.size(), 1u);
    ASSERT_EQ(fine.size(), 1u);
    EXPECT_GT(coarse[0].size(), 4u);
    EXPECT_GT(fine[0].size(), 3 * coarse[0].size());
    for (const QPointF &q : fine[0])
        EXPECT_NEAR(std::hypot(q.x() - 5, q.y()), 5, 1e-6);
    // Every chord stays within a quarter of a pixel of the arc.
    for (std::size_t i = 1; i < fine[0].size(); ++i) {
        const QPointF mid = (fine[0][i - 1] + fine[0][i]) / 2;
        EXPECT_LT((5 - std::hypot(mid.x() - 5, mid.y())) * 100, 0.25 + 1e-9);
    }
    // The extents hold the whole arc, down to its lowest point.
    const QRectF e = r.Drawing->Layouts[0].Extents();
    EXPECT_NEAR(e.top(), -5, 1e-8);
    EXPECT_NEAR(e.bottom(), 0, 1e-8);
}

TEST(CadDxf, PaperSpaceGoesToItsOwnLayoutAndModelIsTheDefault)
{
    QTemporaryDir dir;
    const auto r = ReadCadFile(WriteFile(dir, "d.dxf", Dxf({}, Line(0, 0, 1, 1) + PaperLine(0, 0, 5, 5))));
    ASSERT_TRUE(r.Drawing);
    ASSERT_EQ(r.Drawing->Layouts.size(), 2u);
    EXPECT_EQ(r.Drawing->Layouts[1].Name, QStringLiteral("Layout1"));
    EXPECT_EQ(r.Drawing->Layouts[1].Paths.size(), 1u);
    TCadDrawing d = *r.Drawing;
    d.DefaultLayoutIndex = 1;
    EXPECT_EQ(CadDefaultLayout(d), 0);
    d.Layouts[0].Name = QStringLiteral(" MODEL ");
    d.Layouts[1].Name = QStringLiteral("model");
    EXPECT_EQ(CadDefaultLayout(d), 1);
}

TEST(CadDxf, DamagedNumbersSkipTheirEntityInsteadOfHangingOrPoisoning)
{
    QTemporaryDir dir;
    // An arc whose angles no loop could bring in order, an infinite circle, a NaN line.
    const QByteArray bad = "0\nARC\n8\n0\n10\n0\n20\n0\n40\n1\n50\n1e300\n51\n-1e300\n"
                           "0\nCIRCLE\n8\n0\n10\n0\n20\n0\n40\ninf\n"
                           "0\nLINE\n8\n0\n10\nnan\n20\n0\n11\n1\n21\n1\n";
    const auto r = ReadCadFile(WriteFile(dir, "bad.dxf", Dxf({}, bad + Line(0, 0, 3, 4))));
    ASSERT_TRUE(r.Drawing) << r.Error.toStdString();
    const TCadLayout &m = r.Drawing->Layouts[0];
    for (const TCadPath &p : m.Paths)
        for (const QPointF &q : p.Points)
            ASSERT_TRUE(std::isfinite(q.x()) && std::isfinite(q.y()));
    EXPECT_EQ(m.Extents(), QRectF(0, 0, 3, 4));
}

TEST(CadFile, UnreadableFilesGiveAMessageAndNoDrawing)
{
    QTemporaryDir dir;
    struct Case {
        const char *name;
        QByteArray data;
        const char *message;
    } cases[] = {
        {"x.dwg", "AC1032\0\0binary", "DWG drawings cannot be read"},
        {"x.dwf", "(DWF V06.00)PK", "DWF drawings cannot be read"},
        {"x.dxf", "this is not a drawing", "cannot be read as a DXF"},
        {"empty.dxf", Dxf({}, {}), "nothing this program can draw"},
        {"x.plt", "hello world", "not an HPGL/2"},
        {"blank.plt", "IN;SP1;PU0,0;", "nothing to draw"},
    };
    for (const Case &c : cases) {
        const auto r = ReadCadFile(WriteFile(dir, c.name, c.data));
        EXPECT_FALSE(r.Drawing) << c.name;
        EXPECT_TRUE(r.Error.contains(QString::fromUtf8(c.message)))
            << c.name << ": " << r.Error.toStdString();
    }
    const auto missing = ReadCadFile(dir.filePath("none.dxf"));
    EXPECT_FALSE(missing.Drawing);
    EXPECT_FALSE(missing.Error.isEmpty());
}

TEST(CadHpgl, PenMovesBecomePaths)
{
    struct Case {
        const char *plot;
        std::vector<std::vector<QPointF>> paths;
    } cases[] = {
        {"IN;SP1;PU0,0;PD100,0,100,100;PU;", {{{0, 0}, {100, 0}, {100, 100}}}},
        {"IN;SP1;PA10,10;PD;PR5,0,0,5;PU;", {{{10, 10}, {15, 10}, {15, 15}}}},
        {"IN;SP1;PU0,0;PD10,0;PU20,0;PD30,0;", {{{0, 0}, {10, 0}}, {{20, 0}, {30, 0}}}},
        // Pen 0 draws nothing; a label's text is skipped, even with letters in it.
        {"IN;SP0;PU0,0;PD10,0;SP1;LBPD99,99\x03PU1,1 PD 2 2", {{{1, 1}, {2, 2}}}},
        // PCL wrapper around the plot.
        {"\x1b%-1BIN;SP1;PD5,5;\x1b%0A", {{{0, 0}, {5, 5}}}},
    };
    for (const Case &c : cases) {
        const auto r = ReadHpgl(QByteArray(c.plot));
        ASSERT_TRUE(r.Drawing) << c.plot << ": " << r.Error.toStdString();
        const auto &paths = r.Drawing->Layouts[0].Paths;
        ASSERT_EQ(paths.size(), c.paths.size()) << c.plot;
        for (std::size_t i = 0; i < paths.size(); ++i)
            EXPECT_EQ(paths[i].Points, c.paths[i]) << c.plot << " path " << i;
    }
}

TEST(CadHpgl, CirclesArcsAndRectangles)
{
    const auto r = ReadHpgl("IN;SP1;PU50,50;CI10;PU0,0;EA20,30;PU100,0;PD;AA100,10,180;");
    ASSERT_TRUE(r.Drawing);
    const auto &paths = r.Drawing->Layouts[0].Paths;
    ASSERT_EQ(paths.size(), 3u);
    EXPECT_TRUE(paths[0].Closed);
    for (const QPointF &q : paths[0].Points)
        EXPECT_NEAR(std::hypot(q.x() - 50, q.y() - 50), 10, 1e-9);
    EXPECT_EQ(paths[1].Points, (std::vector<QPointF>{{0, 0}, {20, 0}, {20, 30}, {0, 30}}));
    EXPECT_NEAR(paths[2].Points.back().x(), 100, 1e-9);
    EXPECT_NEAR(paths[2].Points.back().y(), 20, 1e-9);
}

TEST(CadHpgl, HostileNumbersAreRefused)
{
    // Numbers beyond any plotter's range and endless garbage end the reading safely.
    const auto r = ReadHpgl("IN;SP1;PD99999999999999999999,5,1e308,nan;PU;PD0,0,1,1;");
    ASSERT_TRUE(r.Drawing);
    for (const auto &p : r.Drawing->Layouts[0].Paths)
        for (const QPointF &q : p.Points)
            EXPECT_TRUE(std::isfinite(q.x()) && std::fabs(q.x()) <= 1e12);
}

TEST(CadRender, DrawingIsFittedInsideTheTarget)
{
    TCadDrawing d;
    d.Layouts.emplace_back();
    d.Layouts[0].Paths.push_back(TCadPath{{{0, 0}, {1000, 0}, {1000, 500}, {0, 500}}, true});
    ASSERT_TRUE(FinishCadDrawing(d).isEmpty());
    const QImage img = Rendered(d, QSize(200, 200));
    EXPECT_GT(InkPixels(img), 300);
    // The 2:1 drawing fills the width; rows far above and below it stay blank.
    for (int x = 0; x < 200; ++x) {
        EXPECT_EQ(qGray(img.pixel(x, 10)), 255);
        EXPECT_EQ(qGray(img.pixel(x, 190)), 255);
    }
    // Its top edge: 1000 x 500 scaled by 192 / 1000 is 96 high, centred from row 52.
    int darkest = 255;
    for (int y = 48; y <= 56; ++y)
        darkest = std::min(darkest, qGray(img.pixel(100, y)));
    EXPECT_LT(darkest, 160);
}

TEST(CadDxf, AFileThatEndsEarlyShowsWhatWasReadAndSaysSo)
{
    const QByteArray whole = Dxf({}, Line(0, 0, 10, 0) + Line(0, 0, 0, 10));
    const qsizetype second = whole.indexOf("0\nLINE", whole.indexOf("0\nLINE") + 1);
    struct Case {
        const char *what;
        QByteArray data;
        std::size_t lines; // read; 0: no drawing
        bool warned;
    } cases[] = {
        {"whole", whole, 2, false},
        {"without its end marker", whole.left(whole.indexOf("0\nEOF")), 2, true},
        // Nothing tells whether the last entity was whole: it is left out.
        {"without the end of its section", whole.left(whole.indexOf("0\nENDSEC")), 1, true},
        {"inside the second line", whole.left(second + 20), 1, true},
        {"between a group code and its value", whole.left(whole.indexOf("11\n", second) + 3), 1, true},
        {"before anything was drawn", whole.left(second - 30), 0, false},
    };
    for (const Case &c : cases) {
        const TCadReadResult r = ReadDxf(c.data);
        if (c.lines == 0) {
            EXPECT_FALSE(r.Drawing) << c.what;
            EXPECT_TRUE(r.Error.contains("ends early")) << c.what << ": " << r.Error.toStdString();
            continue;
        }
        ASSERT_TRUE(r.Drawing) << c.what << ": " << r.Error.toStdString();
        EXPECT_EQ(r.Drawing->Layouts[0].Paths.size(), c.lines) << c.what;
        EXPECT_EQ(r.Warning.contains("ends early"), c.warned) << c.what << ": " << r.Warning.toStdString();
    }
}

TEST(CadDxf, ArcsAreFlattenedForThePictureTheyAreDrawnInto)
{
    // A polyline of 20 000 half circles a unit across, snaking over a square of 100: at a
    // preview's size each is a pixel or two, and is drawn as about that many chords; seen
    // large, each is round.
    QByteArray lw = "0\nLWPOLYLINE\n8\n0\n90\n20000\n70\n0\n";
    for (int i = 0; i < 20'000; ++i) {
        const int row = i / 200, col = row % 2 ? 199 - i % 200 : i % 200;
        lw += "10\n" + N(col * 0.5) + "\n20\n" + N(row) + "\n42\n" + (i % 2 ? "1" : "-1") + "\n";
    }
    const TCadDrawing d = ReadDrawing(Dxf({}, lw));
    ASSERT_EQ(d.Layouts[0].Paths.size(), 1u);
    EXPECT_EQ(d.Layouts[0].Paths[0].Points.size(), 20'000u);
    const auto small = Flattened(d, 0, 3), large = Flattened(d, 0, 1000);
    EXPECT_LT(small[0].size(), 3 * 20'000u);
    EXPECT_GT(large[0].size(), 20 * 20'000u);
    QImage img(400, 300, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    const TCadDrawResult r = RenderCadLayout(d, 0, p, FitCadLayout(d, 0, img.rect()));
    p.end();
    EXPECT_TRUE(r.Whole);
    EXPECT_GT(InkPixels(img), 10'000);
}

TEST(CadDxf, AReadNobodyWaitsForEndsWithoutADrawing)
{
    QTemporaryDir dir;
    const QString file = WriteFile(dir, "a.dxf", Dxf({}, Line(0, 0, 10, 10)));
    std::atomic<bool> cancel{true};
    const TCadReadResult r = ReadCadFile(file, &cancel);
    EXPECT_FALSE(r.Drawing);
    EXPECT_TRUE(r.Error.contains("cancelled")) << r.Error.toStdString();
    cancel = false;
    EXPECT_TRUE(ReadCadFile(file, &cancel).Drawing);
}

TEST(CadReadThreads, WhatACancelledReadHeldIsFreedAwayFromIt)
{
    // Reads cancelled before they begin stop at their first look at the flag, thousands of
    // entities in: what they read is handed to the thread that frees it, one after the other.
    QByteArray lines, moves = "IN;SP1;";
    for (int i = 0; i < 20000; ++i) {
        lines += Line(i, 0, i, 10);
        moves += "PU" + QByteArray::number(i) + ",0;PD" + QByteArray::number(i) + ",10;";
    }
    const std::atomic<bool> cancel{true};
    for (int round = 0; round < 3; ++round) {
        const TCadReadResult dxf = ReadDxf(Dxf({}, lines), &cancel);
        EXPECT_FALSE(dxf.Drawing);
        EXPECT_TRUE(dxf.Error.contains("cancelled")) << dxf.Error.toStdString();
        const TCadReadResult plot = ReadHpgl(moves, &cancel);
        EXPECT_FALSE(plot.Drawing);
        EXPECT_TRUE(plot.Error.contains("cancelled")) << plot.Error.toStdString();
    }
    // The thread ends its work (a bound, not a measure: freeing takes milliseconds).
    for (int i = 0; i < 1000 && !CadDisposalIdle(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(CadDisposalIdle());
    // A read not cancelled still gives its drawing.
    EXPECT_TRUE(ReadHpgl(moves).Drawing);
}

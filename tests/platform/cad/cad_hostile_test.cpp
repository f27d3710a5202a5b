// Files made to hang the preview or exhaust memory: each is refused with a message that
// says why, and without reserving what it announces.
#include "platform/cad/cad_drawing.h"
#include "tests/platform/cad/cad_fixtures.h"

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::test;

namespace {

// Levels of blocks, each inserting the next Fan times; the last holds one line.
QByteArray FanOut(int Levels, int Fan)
{
    QByteArray blocks;
    for (int l = 0; l < Levels; ++l) {
        QByteArray content;
        if (l + 1 == Levels)
            content = Line(0, 0, 1, 1);
        else
            for (int i = 0; i < Fan; ++i)
                content += Insert("L" + N(l + 1), i * 2, 0);
        blocks += Block("L" + N(l), content);
    }
    return Dxf(blocks, Insert("L0"));
}

QByteArray Nested(int Levels)
{
    QByteArray blocks;
    for (int l = 0; l < Levels; ++l)
        blocks += Block("N" + N(l), l + 1 == Levels ? Line(0, 0, 1, 1) : Insert("N" + N(l + 1)));
    return Dxf(blocks, Insert("N0"));
}

// The drawing's first layout drawn fitted on white within the budget alone: no time limit,
// so that what is drawn does not depend on the machine's speed.
TCadDrawResult DrawByBudget(const TCadDrawing &D, QImage &Img)
{
    Img.fill(Qt::white);
    QPainter p(&Img);
    TCadDrawLimits limits;
    limits.TimeLimitMs = -1;
    return RenderCadLayout(D, 0, p, FitCadLayout(D, 0, Img.rect()), limits);
}

} // namespace

TEST(CadHostile, RefusedWithAReason)
{
    struct Case {
        const char *what;
        QByteArray data;
        const char *message; // empty: the drawing is read
    } cases[] = {
        {"block inserting itself ten times",
         Dxf(Block("A", Insert("A") + Insert("A") + Insert("A") + Insert("A") + Insert("A") + Insert("A") +
                            Insert("A") + Insert("A") + Insert("A") + Insert("A")),
             Insert("A")),
         "block \u201CA\u201D inserts itself."},
        {"two blocks inserting each other",
         Dxf(Block("A", Insert("B")) + Block("B", Insert("A") + Line(0, 0, 1, 1)), Line(0, 0, 1, 1)),
         "inserts itself through block"},
        {"ten inserts over eight levels", FanOut(8, 10), "more than 20 million"},
        {"ten inserts over five levels", FanOut(5, 10), ""},
        {"an array of 32767 by 32767 copies",
         Dxf(Block("A", Line(0, 0, 1, 1)), Insert("A", 0, 0, "70\n32767\n71\n32767\n44\n1\n45\n1\n")),
         "more than 20 million"},
        {"an array of a million columns",
         Dxf(Block("A", Line(0, 0, 1, 1)), Insert("A", 0, 0, "70\n1000000\n")), "array of 1000000 columns"},
        {"blocks nested 70 deep", Nested(70), "nested more than 64 deep"},
        {"blocks nested 60 deep", Nested(60), ""},
        {"a spline of two billion knots", Dxf({}, "0\nSPLINE\n8\n0\n71\n3\n72\n2000000000\n40\n0\n"),
         "announces 2000000000 spline knots"},
        {"a spline of more control points than lines",
         Dxf({}, "0\nSPLINE\n8\n0\n71\n3\n73\n50\n10\n0\n20\n0\n10\n1\n20\n1\n"), "50 spline control points"},
        {"a polyline of a billion vertices", Dxf({}, "0\nLWPOLYLINE\n8\n0\n90\n1000000000\n10\n0\n20\n0\n"),
         "1000000000 polyline vertices"},
        {"a negative vertex count", Dxf({}, "0\nLWPOLYLINE\n8\n0\n90\n-5\n10\n0\n20\n0\n"),
         "-5 polyline vertices"},
        {"a hatch of a billion loops", Dxf({}, "0\nHATCH\n8\n0\n70\n1\n91\n1000000000\n92\n2\n"),
         "1000000000 hatch boundary loops"},
        {"a hatch loop of a billion edges",
         Dxf({}, "0\nHATCH\n8\n0\n70\n1\n91\n1\n92\n1\n93\n999999999\n72\n1\n"), "999999999 boundary edges"},
        {"a leader of a billion vertices", Dxf({}, "0\nLEADER\n8\n0\n76\n1000000000\n10\n0\n20\n0\n"),
         "1000000000 leader vertices"},
        {"a group code that is not a number", "0\nSECTION\n2\nENTITIES\nzero\nLINE\n",
         "should hold a group code"},
    };
    for (const Case &c : cases) {
        const TCadReadResult r = ReadDxf(c.data);
        if (*c.message == 0) {
            EXPECT_TRUE(r.Drawing) << c.what << ": " << r.Error.toStdString();
            continue;
        }
        EXPECT_FALSE(r.Drawing) << c.what;
        EXPECT_TRUE(r.Error.contains(QString::fromUtf8(c.message)))
            << c.what << ": " << r.Error.toStdString();
    }
}

TEST(CadHostile, BudgetCountsReferencesThatDrawNothing)
{
    // A block with no geometry at all, referenced 5000 x 5000 times: nothing to draw, but
    // expanding it is work all the same.
    const TCadReadResult r = ReadDxf(Dxf(Block("E", {}) + Block("A", Line(0, 0, 1, 1)),
                                         Insert("E", 0, 0, "70\n5000\n71\n5000\n") + Line(0, 0, 1, 1)));
    EXPECT_FALSE(r.Drawing);
    EXPECT_TRUE(r.Error.contains("more than 20 million")) << r.Error.toStdString();
}

TEST(CadHostile, WithinTheBudgetTheCostIsCounted)
{
    const TCadReadResult r = ReadDxf(FanOut(3, 10));
    ASSERT_TRUE(r.Drawing) << r.Error.toStdString();
    // 100 lines of two points, 110 references expanded, and the top reference.
    EXPECT_EQ(r.Drawing->Cost, 100u * 2 + 110 + 1);
    EXPECT_EQ(Flattened(*r.Drawing).size(), 100u);
}

TEST(CadHostile, DrawingStopsAtItsBudget)
{
    // A thousand lines arrayed 95 x 95 times: within what may be read, more than a preview
    // draws. The picture stops; a small drawing is drawn whole.
    QByteArray lines;
    for (int i = 0; i < 1000; ++i)
        lines += Line(i % 10, i / 10, i % 10 + 5, i / 10 + 3);
    struct Case {
        QByteArray data;
        bool whole;
    } cases[] = {
        {Dxf(Block("B", lines), Insert("B", 0, 0, "70\n95\n71\n95\n44\n20\n45\n110\n")), false},
        {Dxf(Block("B", lines), Insert("B", 0, 0, "70\n3\n71\n3\n44\n20\n45\n110\n")), true},
    };
    for (const Case &c : cases) {
        const TCadReadResult r = ReadDxf(c.data);
        ASSERT_TRUE(r.Drawing) << r.Error.toStdString();
        QImage img(400, 300, QImage::Format_RGB32);
        const TCadDrawResult drawn = DrawByBudget(*r.Drawing, img);
        EXPECT_EQ(drawn.Whole, c.whole);
        EXPECT_LE(drawn.Work, kCadDrawBudget);
        EXPECT_GT(InkPixels(img), 1000);
    }
}

TEST(CadHostile, FilesThatDrawForSecondsAreCutShortByTheirBudget)
{
    // Each is read, and with no time limit and no cancel only the budget can stop its
    // picture: it does where the file holds more than a preview shows, what was drawn by then
    // shows, and what the budget pays for whole is drawn whole.
    for (const THostileDrawing &h : HostileDrawings()) {
        const TCadReadResult r = h.dxf ? ReadDxf(h.data) : ReadHpgl(h.data);
        ASSERT_TRUE(r.Drawing) << h.what << ": " << r.Error.toStdString();
        QImage img(400, 300, QImage::Format_RGB32);
        const TCadDrawResult drawn = DrawByBudget(*r.Drawing, img);
        EXPECT_EQ(drawn.Whole, !h.cut) << h.what;
        EXPECT_FALSE(drawn.Cancelled) << h.what;
        EXPECT_LE(drawn.Work, kCadDrawBudget) << h.what;
        EXPECT_GT(InkPixels(img), 500) << h.what;
    }
}

TEST(CadHostile, WorkFollowsThePixelsCovered)
{
    // The same thing drawn twice as large in a fixed frame: a line costs twice as much, a
    // letter four times, and a fill twice (its edges cross twice the rows, and its outline
    // is twice as long; its area counts for little).
    const QByteArray heavy = "8\n0\n370\n100\n";
    auto text = [](double Height) { return "0\nTEXT\n8\n0\n10\n10\n20\n10\n40\n" + N(Height) + "\n1\nW\n"; };
    auto solid = [](double Size) {
        return "0\nSOLID\n8\n0\n10\n0\n20\n0\n11\n" + N(Size) + "\n21\n0\n12\n0\n22\n" + N(Size) + "\n13\n" +
               N(Size) + "\n23\n" + N(Size) + "\n";
    };
    struct Case {
        const char *what;
        QByteArray small, large;
        double ratio;
    } cases[] = {
        {"a line", Line(10, 50, 30, 50), Line(10, 50, 50, 50), 2},
        {"a heavy line", Line(10, 50, 30, 50, heavy), Line(10, 50, 50, 50, heavy), 2},
        {"a letter", text(10), text(20), 4},
        {"a fill", solid(40), solid(80), 2},
    };
    QImage img(400, 400, QImage::Format_RGB32);
    const std::uint64_t frame = DrawByBudget(ReadDrawing(Dxf({}, Frame())), img).Work;
    for (const Case &c : cases) {
        const TCadDrawResult small = DrawByBudget(ReadDrawing(Dxf({}, Frame() + c.small)), img);
        const TCadDrawResult large = DrawByBudget(ReadDrawing(Dxf({}, Frame() + c.large)), img);
        ASSERT_TRUE(small.Whole && large.Whole) << c.what;
        const double a = double(small.Work - frame), b = double(large.Work - frame);
        EXPECT_GT(a, 10) << c.what;
        EXPECT_NEAR(b / a, c.ratio, c.ratio * 0.15) << c.what << ": " << a << " then " << b;
    }
    // A heavy line of four pixels costs four times a thin one.
    const double thin =
        double(DrawByBudget(ReadDrawing(Dxf({}, Frame() + Line(10, 50, 50, 50))), img).Work - frame);
    const double thick =
        double(DrawByBudget(ReadDrawing(Dxf({}, Frame() + Line(10, 50, 50, 50, heavy))), img).Work - frame);
    EXPECT_NEAR(thick / thin, 4, 0.4);
}

TEST(CadHostile, AnOverlongValueIsCut)
{
    const TCadReadResult r =
        ReadDxf(Dxf({}, "0\nTEXT\n8\n0\n10\n0\n20\n0\n40\n1\n1\n" + QByteArray(100'000, 'W') + "\n"));
    ASSERT_TRUE(r.Drawing) << r.Error.toStdString();
    ASSERT_EQ(r.Drawing->Layouts[0].Texts.size(), 1u);
    EXPECT_EQ(r.Drawing->Layouts[0].Texts[0].Text.size(), 4096);
}

TEST(CadHostile, MultiLineTextPiecesAreBounded)
{
    // Forty megabytes of text pieces in one MTEXT: what is kept is what a preview can show.
    QByteArray pieces;
    const QByteArray piece = "3\n" + QByteArray(250, 'W') + "\n";
    pieces.reserve(piece.size() * 160'000);
    for (int i = 0; i < 160'000; ++i)
        pieces += piece;
    const TCadReadResult r = ReadDxf(Dxf({}, "0\nMTEXT\n8\n0\n10\n0\n20\n0\n40\n1\n" + pieces + "1\nEND\n"));
    ASSERT_TRUE(r.Drawing) << r.Error.toStdString();
    ASSERT_EQ(r.Drawing->Layouts[0].Texts.size(), 1u);
    const QString text = r.Drawing->Layouts[0].Texts[0].Text;
    EXPECT_LE(text.size(), 70'000);
    EXPECT_TRUE(text.endsWith(QStringLiteral("END")));
}

TEST(CadHostile, AnArrayOfABlockThatHoldsNothingIsPassedOverAsOne)
{
    // An empty block referenced 4470 x 4470 times, then a line and a text: nothing of the
    // array is walked, and what follows it is drawn.
    const TCadDrawing d =
        ReadDrawing(Dxf(Block("E", {}), Insert("E", 0, 0, "70\n4470\n71\n4470\n") + Line(0, 0, 100, 100) +
                                            "0\nTEXT\n8\n0\n10\n0\n20\n80\n40\n10\n1\nW\n"));
    struct Count : TCadWalker {
        std::size_t Inserts = 0, Texts = 0;
        bool Insert(const TCadBlock &, const QTransform &, const TCadResolved &) override
        {
            ++Inserts;
            return true;
        }
        void Text(const TCadText &, const QTransform &, const TCadResolved &) override { ++Texts; }
    } count;
    WalkCadLayout(d, 0, count);
    EXPECT_EQ(count.Inserts, 0u);
    EXPECT_EQ(count.Texts, 1u);
    QImage img(400, 300, QImage::Format_RGB32);
    const TCadDrawResult drawn = DrawByBudget(d, img);
    EXPECT_TRUE(drawn.Whole);
    EXPECT_LT(drawn.Work, 10'000u);
    EXPECT_GT(InkPixels(img), 300);
}

TEST(CadHostile, AShapeTheBudgetCannotPayForIsDrawnInPartOrSimpler)
{
    // A cubic spline of 400,000 control points zigzagging over the drawing (millions of
    // points once flattened): drawn as far as the budget pays, never blank. A solid fill of
    // 10,000 edges each crossing the picture: its outline instead.
    QByteArray spline = "0\nSPLINE\n8\n0\n70\n8\n71\n3\n72\n400004\n73\n400000\n74\n0\n";
    spline.reserve(12'000'000);
    // Appended piece by piece: a joined expression would reserve the exact size each time.
    for (int k = 0; k < 400'004; ++k)
        spline.append("40\n").append(N(std::clamp(k - 3, 0, 400'000 - 3))).append('\n');
    for (int i = 0; i < 400'000; ++i)
        spline.append("10\n")
            .append(N(i % 1000))
            .append("\n20\n")
            .append(N(double(std::int64_t(i) * 7919 % 1000)))
            .append('\n');
    struct Case {
        const char *what;
        TCadReadResult read;
    } cases[] = {
        {"a spline of 400,000 control points", ReadDxf(Dxf({}, spline))},
        {"a fill of 10,000 edges", ReadHpgl(StarFillPlot(10'000))},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(c.read.Drawing) << c.what << ": " << c.read.Error.toStdString();
        QImage img(400, 300, QImage::Format_RGB32);
        const TCadDrawResult drawn = DrawByBudget(*c.read.Drawing, img);
        EXPECT_FALSE(drawn.Whole) << c.what;
        EXPECT_LE(drawn.Work, kCadDrawBudget) << c.what;
        // Ink over the drawing's whole height, the top quarter too.
        EXPECT_GT(InkPixels(img.copy(0, 0, 400, 75)), 500) << c.what;
        EXPECT_GT(InkPixels(img), 5000) << c.what;
    }
}

TEST(CadHostile, ACancelStopsThePictureInsideOneLongShape)
{
    // One polyline of 300,000 vertices, its picture cancelled before it starts: the picture
    // ends while the shape is being placed, with nothing drawn and next to nothing spent.
    QByteArray vertices;
    vertices.reserve(300'000 * 24);
    for (int i = 0; i < 300'000; ++i)
        vertices.append("10\n").append(N(i % 1000)).append("\n20\n").append(N(i / 1000)).append('\n');
    const TCadDrawing d = ReadDrawing(Dxf({}, "0\nLWPOLYLINE\n8\n0\n90\n300000\n70\n0\n" + vertices));
    ASSERT_EQ(d.Layouts[0].Paths.size(), 1u);
    const std::atomic<bool> cancel{true};
    TCadDrawLimits limits;
    limits.TimeLimitMs = -1;
    limits.Cancel = &cancel;
    QImage img(400, 300, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    const TCadDrawResult r = RenderCadLayout(d, 0, p, FitCadLayout(d, 0, img.rect()), limits);
    p.end();
    EXPECT_TRUE(r.Cancelled);
    EXPECT_FALSE(r.Whole);
    EXPECT_LT(r.Work, 100u);
    EXPECT_EQ(InkPixels(img), 0);
}

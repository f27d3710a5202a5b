// Texts measured in the preview's font: boxes that hold what is drawn, multi-line texts
// wrapped at their reference width, aligned and fitted texts between their two points.
#include "platform/cad/cad_drawing.h"
#include "tests/platform/cad/cad_fixtures.h"

#include <cmath>

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::test;

namespace {

// The columns and rows of Area (the whole image when empty) that hold ink: left, top,
// right, bottom (an empty box: none).
QRect InkBox(const QImage &Img, QRect Area = {})
{
    if (Area.isEmpty())
        Area = Img.rect();
    QRect box;
    for (int y = Area.top(); y <= Area.bottom(); ++y)
        for (int x = Area.left(); x <= Area.right(); ++x)
            if (qGray(Img.pixel(x, y)) < 160)
                box |= QRect(x, y, 1, 1);
    return box;
}

} // namespace

TEST(CadTextBox, TextAloneIsFittedWhole)
{
    // The text is the whole drawing: its box decides the fit, so a box narrower than the
    // letters cuts the last of them at the preview's edge.
    struct Case {
        const char *what;
        QByteArray entity;
    } cases[] = {
        {"TEXT", "0\nTEXT\n8\n0\n10\n0\n20\n0\n40\n10\n1\nHELLO WORLD\n"},
        {"TEXT wide letters", "0\nTEXT\n8\n0\n10\n0\n20\n0\n40\n10\n41\n1.5\n1\nMMMMMM\n"},
        {"TEXT right-aligned", "0\nTEXT\n8\n0\n10\n0\n20\n0\n11\n50\n21\n0\n40\n10\n72\n2\n1\nHELLO\n"},
        {"MTEXT of two lines", "0\nMTEXT\n8\n0\n10\n0\n20\n0\n40\n10\n71\n1\n1\nHELLO\\PWORLDWIDE\n"},
        {"TEXT with descenders", "0\nTEXT\n8\n0\n10\n0\n20\n0\n40\n10\n1\njpqgy\n"},
    };
    for (const Case &c : cases) {
        const QImage img = Rendered(ReadDrawing(Dxf({}, c.entity)), QSize(400, 300));
        const QRect ink = InkBox(img);
        ASSERT_FALSE(ink.isEmpty()) << c.what;
        // Inside the fit's margin on every side, and filling the width or the height.
        EXPECT_GE(ink.left(), kCadFitMargin - 1) << c.what;
        EXPECT_GE(ink.top(), kCadFitMargin - 1) << c.what;
        EXPECT_LE(ink.right(), 400 - kCadFitMargin) << c.what;
        EXPECT_LE(ink.bottom(), 300 - kCadFitMargin) << c.what;
        EXPECT_TRUE(ink.width() > 400 * 0.85 || ink.height() > 300 * 0.85)
            << c.what << ": " << ink.width() << " x " << ink.height();
    }
}

TEST(CadTextBox, MultiLineTextWrapsAtItsReferenceWidth)
{
    const double word = CadTextAdvance(QStringLiteral("BBBB"));
    struct Case {
        const char *what;
        double width; // in text heights; 0: no code 41
        int lines;
    } cases[] = {
        {"no width", 0, 1},
        {"room for everything", 20 * word, 1},
        {"room for two words", 2.5 * word, 2},
        {"room for one word", 1.2 * word, 3},
        {"narrower than a word", 0.5 * word, 3},
    };
    for (const Case &c : cases) {
        const QByteArray width = c.width > 0 ? "41\n" + N(c.width * 10) + "\n" : QByteArray();
        const TCadDrawing d = ReadDrawing(
            Dxf({}, "0\nMTEXT\n8\n0\n10\n0\n20\n0\n40\n10\n" + width + "71\n1\n1\nBBBB BBBB BBBB\n"));
        ASSERT_EQ(d.Layouts[0].Texts.size(), 1u) << c.what;
        const QString text = d.Layouts[0].Texts[0].Text;
        EXPECT_EQ(text.count('\n') + 1, c.lines) << c.what << ": " << text.toStdString();
        EXPECT_EQ(QString(text).replace('\n', ' '), QStringLiteral("BBBB BBBB BBBB")) << c.what;
    }
}

TEST(CadTextBox, AlignedAndFittedTextsRunBetweenTheirPoints)
{
    // From (10, 50) to (90, 50) in a frame of 100 drawn at two pixels a unit; the text is
    // flatter than the frame is high, so the frame alone decides the fit.
    struct Case {
        const char *what;
        int justification;
        bool keepsHeight;
    } cases[] = {{"aligned", 3, false}, {"fit", 5, true}};
    for (const Case &c : cases) {
        const QByteArray text = "0\nTEXT\n8\n0\n10\n10\n20\n50\n11\n90\n21\n50\n40\n4\n72\n" +
                                N(c.justification) + "\n1\nHELLO WORLD\n";
        const TCadDrawing d = ReadDrawing(Dxf({}, Line(0, 0, 0, 100) + Line(100, 0, 100, 100) + text));
        ASSERT_EQ(d.Layouts[0].Texts.size(), 1u) << c.what;
        const TCadText &t = d.Layouts[0].Texts[0];
        EXPECT_NEAR(CadTextAdvance(t.Text) * t.Height * t.WidthFactor, 80, 1e-6) << c.what;
        EXPECT_EQ(t.Height == 4, c.keepsHeight) << c.what;
        EXPECT_EQ(t.Pos, QPointF(10, 50)) << c.what;
        const QImage img = Rendered(d, QSize(208, 208));
        // Ink from near x = 10 to near x = 90, on the baseline's upper side (the frame left out).
        const QRect ink = InkBox(img, QRect(QPoint(10, 0), QPoint(197, 199)));
        // Within the letters' own side bearings.
        EXPECT_NEAR(ink.left(), 4 + 2 * 10, 5) << c.what;
        EXPECT_NEAR(ink.right(), 4 + 2 * 90, 5) << c.what;
        EXPECT_LE(ink.bottom(), 204 - 2 * 50 + 1) << c.what;
    }
    // Turned: from (10, 10) up to (10, 90).
    const TCadDrawing d =
        ReadDrawing(Dxf({}, "0\nTEXT\n8\n0\n10\n10\n20\n10\n11\n10\n21\n90\n40\n4\n72\n5\n1\nHI\n"));
    EXPECT_DOUBLE_EQ(d.Layouts[0].Texts.at(0).AngleDeg, 90);
}

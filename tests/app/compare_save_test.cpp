/*
 * Tests saving a compared drawing. A real single-threaded comparison marks a small drawing, and
 * each file kind is saved, loaded back at 24 bits and checked pixel for pixel against the marked
 * colours. A second test checks the title and message for extensions that are refused.
 */
#include "app/compare_engine.h"
#include "app/compare_save.h"
#include "compare_fixtures.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::testing;

namespace {

// A finished comparison: a drawing with marks in both colours.
BITMAPHANDLE MarkedDrawing()
{
    // The original's stroke on row 2 is missing from the revised drawing, which gives deletions.
    // The revised drawing extends row 5's stroke from x 3..6 to 3..9, which gives additions inside
    // the 2..9 bounds.
    TestSide o(Art({"............", "............", "..####......", "..........#.", "............",
                    "...####.....", "............", "............"})),
        r(Art({"............", "............", "............", "..........#.", "............", "...#######..",
               "............", "............"}));
    TCompareSettings s;
    IdentityAlign(s);
    s.FilterPixel = 4;
    const CompareRun run = RunCompare(o, r, s, 1);
    EXPECT_GT(run.result.Counts.Deleted, 0);
    EXPECT_GT(run.result.Counts.Added, 0);
    BITMAPHANDLE out{};
    // The copy is taken before o's destructor frees its bitmap at return.
    EXPECT_EQ(L_CopyBitmap(&out, &o.bitmap, sizeof out), SUCCESS);
    return out;
}

} // namespace

TEST(CompareSave, EachKindReadsBackWithTheExactColours)
{
    QTemporaryDir dir;
    BITMAPHANDLE marked = MarkedDrawing();
    const std::vector<TColor> expected = Colours(marked);
    // Both ".tif" and ".TIFF" must be accepted, so the extension check ignores case and takes the
    // four-letter form.
    for (const char *name : {"result.png", "result.tif", "result.TIFF", "result.pdf"}) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        const TSaveDrawingResult res = SaveDrawing(marked, path);
        ASSERT_TRUE(res.Ok) << name << " " << res.Text.toStdString();
        BITMAPHANDLE back{};
        back.uStructSize = sizeof back;
        LOADFILEOPTION opt{};
        L_GetDefaultLoadFileOption(&opt, sizeof opt);
        opt.XResolution = marked.XResolution; // a PDF page renders at the drawing's own scale
        opt.YResolution = marked.YResolution;
        FILEINFO info{};
        info.uStructSize = sizeof info;
        ASSERT_EQ(L_LoadBitmap(reinterpret_cast<const char16_t *>(path.utf16()), &back, sizeof back, 24,
                               ORDER_BGR, &opt, &info),
                  SUCCESS)
            << name;
        EXPECT_EQ(info.BitsPerPixel, 24) << name;
        ASSERT_EQ(back.Width, marked.Width) << name;
        ASSERT_EQ(back.Height, marked.Height) << name;
        std::vector<TColor> got;
        for (int y = 0; y < back.Height; ++y)
            for (int x = 0; x < back.Width; ++x) {
                const std::uint8_t *p = L_BitmapRow(&back, y) + 3 * x;
                // The load asked for BGR order, so the bytes are reversed into RGB.
                got.push_back(RGBColor(p[2], p[1], p[0]));
            }
        // Exact equality requires every kind, PDF included, to keep each colour without loss.
        EXPECT_EQ(got, expected) << name;
        L_FreeBitmap(&back);
    }
    L_FreeBitmap(&marked);
}

TEST(CompareSave, RefusedKindsSayWhy)
{
    QTemporaryDir dir;
    BITMAPHANDLE marked = MarkedDrawing();
    const struct {
        const char *name;
        const char *title;
        QString text;
    } cases[] = {
        {"job.tsjb", "Unable to Save Drawing", "An unrecognized file type (.tsjb) was detected."},
        {"noextension", "Unable to Save Drawing", "An unrecognized file type () was detected."},
        {"result.cmp", "Error Saving Drawing",
         QStringLiteral(
             "Error -20 occurred saving the drawing file: \n%1\n\nFile format not supported on this system")
             .arg(dir.filePath("result.cmp"))},
    };
    for (const auto &c : cases) {
        const TSaveDrawingResult res = SaveDrawing(marked, dir.filePath(QString::fromLatin1(c.name)));
        EXPECT_FALSE(res.Ok) << c.name;
        EXPECT_EQ(res.Title.toStdString(), c.title);
        EXPECT_EQ(res.Text.toStdString(), c.text.toStdString());
    }
    // A dot in a directory name is not an extension, and extensions come back in lower case.
    EXPECT_EQ(LowerFileExt("C:\\a.b\\file"), "");
    EXPECT_EQ(LowerFileExt("/x/Result.TIF"), ".tif");
    L_FreeBitmap(&marked);
}

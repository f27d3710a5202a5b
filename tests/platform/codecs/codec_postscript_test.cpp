// EPS, PS and WMF pages, rendered through the Ghostscript and libwmf programs.
#include "tests/support/file_fixtures.h"
#include "page_file_test.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tessary;
using namespace fixtures;

namespace {

// 2 x 1 inches; the left inch is black.
const char *const kEps = "%!PS-Adobe-3.0 EPSF-3.0\n"
                         "%%BoundingBox: 0 0 144 72\n"
                         "%%EndComments\n"
                         "newpath 0 0 moveto 72 0 lineto 72 72 lineto 0 72 lineto closepath fill\n"
                         "showpage\n%%EOF\n";

// Two pages of 2 x 1 inches: black on the left, then all red.
const char *const kPs = "%!PS-Adobe-3.0\n"
                        "%%BoundingBox: 0 0 144 72\n"
                        "%%Pages: 2\n"
                        "%%EndComments\n"
                        "<< /PageSize [144 72] >> setpagedevice\n"
                        "%%Page: 1 1\n"
                        "0 0 72 72 rectfill showpage\n"
                        "%%Page: 2 2\n"
                        "1 0 0 setrgbcolor 0 0 144 72 rectfill showpage\n"
                        "%%EOF\n";

// A placeable metafile of 1 x 0.5 inches (100 units per inch): a white sheet whose left
// half is a black rectangle (libwmf fits the picture to what is drawn).
QByteArray Wmf()
{
    QByteArray w;
    auto u16 = [&w](int v) {
        w += static_cast<char>(v & 0xFF);
        w += static_cast<char>((v >> 8) & 0xFF);
    };
    auto u32 = [&u16](quint32 v) {
        u16(static_cast<int>(v & 0xFFFF));
        u16(static_cast<int>(v >> 16));
    };
    const int placeable[] = {0xCDD7, 0x9AC6, 0, 0, 0, 100, 50, 100, 0, 0};
    int checksum = 0;
    for (int v : placeable) {
        u16(v);
        checksum ^= v;
    }
    u16(checksum);
    QByteArray records;
    auto record = [&records](int function, std::initializer_list<int> params) {
        const quint32 words = 3 + static_cast<quint32>(params.size());
        for (int i = 0; i < 4; ++i)
            records += static_cast<char>((words >> (8 * i)) & 0xFF);
        records += static_cast<char>(function & 0xFF);
        records += static_cast<char>(function >> 8);
        for (int p : params) {
            records += static_cast<char>(p & 0xFF);
            records += static_cast<char>((p >> 8) & 0xFF);
        }
    };
    record(0x020B, {0, 0});               // SetWindowOrg(y, x)
    record(0x020C, {50, 100});            // SetWindowExt(y, x)
    record(0x02FC, {0, 0xFFFF, 0xFF, 0}); // CreateBrushIndirect: solid white
    record(0x012D, {0});                  // SelectObject(brush)
    record(0x02FA, {5, 0, 0, 0, 0});      // CreatePenIndirect: no pen
    record(0x012D, {1});                  // SelectObject(pen)
    record(0x041B, {50, 100, 0, 0});      // Rectangle(bottom, right, top, left)
    record(0x02FC, {0, 0, 0, 0});         // CreateBrushIndirect: solid black
    record(0x012D, {2});                  // SelectObject(brush)
    record(0x041B, {50, 50, 0, 0});
    record(0x0000, {}); // end of file
    const quint32 totalWords = static_cast<quint32>((18 + records.size()) / 2);
    u16(1);
    u16(9);
    u16(0x0300);
    u32(totalWords);
    u16(3);
    u32(8);
    u16(0);
    return w + records;
}

using CodecPostScript = PageFileTest;

TEST_F(CodecPostScript, PagesRenderAtTheAskedResolution)
{
    WriteBytes(Path("drawing.eps"), kEps);
    WriteBytes(Path("set.ps"), kPs);
    WriteBytes(Path("drawing.wmf"), Wmf());
    const struct {
        const char *file;
        L_INT format, pages, page, dpi, width, height;
        COLORREF left, right;
    } cases[] = {
        {"drawing.eps", FILE_EPS, 1, 1, 100, 200, 100, 0x000000, 0xFFFFFF},
        {"set.ps", FILE_PS, 2, 1, 100, 200, 100, 0x000000, 0xFFFFFF},
        {"set.ps", FILE_PS, 2, 2, 50, 100, 50, 0x0000FF, 0x0000FF},
        {"drawing.wmf", FILE_WMF, 1, 1, 200, 200, 100, 0x000000, 0xFFFFFF},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.file << " page " << c.page);
        FILEINFO info{};
        ASSERT_EQ(Load(Path(c.file), 0, &b, c.page, &info, c.dpi), SUCCESS);
        EXPECT_EQ(info.Format, c.format);
        EXPECT_EQ(info.TotalPages, c.pages);
        EXPECT_NEAR(b.Width, c.width, 2);
        EXPECT_NEAR(b.Height, c.height, 2);
        EXPECT_EQ(b.XResolution, c.dpi);
        EXPECT_EQ(RgbAt(b, b.Width / 4, b.Height / 2), c.left);
        EXPECT_EQ(RgbAt(b, b.Width * 3 / 4, b.Height / 2), c.right);
        L_FreeBitmap(&b);
    }
}

TEST_F(CodecPostScript, BrokenFilesGiveErrorCodes)
{
    WriteBytes(Path("broken.eps"),
               "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\nthis is no postscript {\n");
    WriteBytes(Path("set.ps"), kPs);
    const QByteArray wmf = Wmf();
    WriteBytes(Path("cut.wmf"), wmf.left(30));
    EXPECT_EQ(Load(Path("broken.eps"), 0, &b), ERROR_FILE_FORMAT);
    EXPECT_EQ(Load(Path("set.ps"), 0, &b, 3), ERROR_PAGE_NOT_FOUND);
    EXPECT_EQ(Load(Path("cut.wmf"), 0, &b), ERROR_FILE_FORMAT);
    EXPECT_FALSE(BitmapAllocated(b));
}

// Three pages of mixed sizes, as Ghostscript's ps2write device writes them: each page sets
// its own size and carries its own %%PageBoundingBox, the file's %%BoundingBox covers all of
// them. Page n has a square of its own colour at (100, 100)-(200, 200).
QByteArray Ps2WriteFile(const QString &folder, const QByteArray &source)
{
    const QString in = folder + QStringLiteral("/source.ps"), out = folder + QStringLiteral("/written.ps");
    WriteBytes(in, source);
    QProcess gs;
    gs.start(QStringLiteral("gs"),
             {QStringLiteral("-q"), QStringLiteral("-dSAFER"), QStringLiteral("-dBATCH"),
              QStringLiteral("-dNOPAUSE"), QStringLiteral("-sDEVICE=ps2write"),
              QStringLiteral("-sOutputFile=") + out, in});
    EXPECT_TRUE(gs.waitForFinished(60000));
    EXPECT_EQ(gs.exitCode(), 0);
    return ReadBytes(out);
}

const char *const kMixedPages =
    "%!PS\n"
    "[[842 595 1 0 0] [595 842 0 1 0] [300 200 0 0 1]] {\n"
    "  aload pop 5 -2 roll 2 array astore << /PageSize 3 -1 roll >> setpagedevice\n"
    "  setrgbcolor 100 100 100 100 rectfill showpage } forall\n";

TEST_F(CodecPostScript, EveryPageOfAFileGhostscriptWroteLoadsAtItsOwnSize)
{
    const QByteArray file = Ps2WriteFile(dir.path(), kMixedPages);
    ASSERT_TRUE(file.contains("%%BoundingBox: 0 0 842 842")) << "the file's box covers every page";
    WriteBytes(Path("mixed.ps"), file);
    const struct {
        L_INT width, height;
        COLORREF colour;
    } pages[] = {{842, 595, 0x0000FF}, {595, 842, 0x00FF00}, {300, 200, 0xFF0000}};
    for (L_INT page = 1; page <= 3; ++page) {
        SCOPED_TRACE(testing::Message() << "page " << page);
        const auto &p = pages[page - 1];
        FILEINFO info{};
        ASSERT_EQ(Load(Path("mixed.ps"), 0, &b, page, &info, 72), SUCCESS);
        EXPECT_EQ(info.TotalPages, 3);
        EXPECT_EQ(info.Width, p.width);
        EXPECT_EQ(info.Height, p.height);
        EXPECT_EQ(b.Width, p.width);
        EXPECT_EQ(b.Height, p.height);
        EXPECT_EQ(RgbAt(b, 150, b.Height - 150), p.colour);
        EXPECT_EQ(RgbAt(b, 50, b.Height - 50), 0xFFFFFFu);
        EXPECT_EQ(RgbAt(b, 250, b.Height - 150), 0xFFFFFFu);
        L_FreeBitmap(&b);
    }
}

// The structuring comments decide each page's box: its own %%PageBoundingBox, given at its
// start or at its end ("(atend)"), never one of a document embedded in it; each page is
// rendered from the prolog, its own section and the trailer.
TEST_F(CodecPostScript, EachPageTakesTheBoxItsOwnCommentsGive)
{
    WriteBytes(Path("boxes.ps"), "%!PS-Adobe-3.0\n"
                                 "%%BoundingBox: 0 0 842 842\n"
                                 "%%Pages: 3\n"
                                 "%%EndComments\n"
                                 "%%BeginProlog\n"
                                 "/square { 100 100 100 100 rectfill showpage } def\n"
                                 "%%EndProlog\n"
                                 "%%Page: 1 1\n"
                                 "%%PageBoundingBox: 0 0 842 595\n"
                                 "square\n"
                                 "%%Page: 2 2\n"
                                 "%%PageBoundingBox: 50 60 645 902\n"
                                 "%%BeginDocument: inner.eps\n"
                                 "%%Page: 1 1\n"
                                 "%%PageBoundingBox: 0 0 5 5\n"
                                 "%%EndDocument\n"
                                 "square\n"
                                 "%%Page: 3 3\n"
                                 "%%PageBoundingBox: (atend)\n"
                                 "square\n"
                                 "%%PageTrailer\n"
                                 "%%PageBoundingBox: 0 0 300 200\n"
                                 "%%Trailer\n"
                                 "%%EOF\n");
    const struct {
        L_INT width, height, squareLeft, squareBottom;
    } pages[] = {{842, 595, 100, 100}, {595, 842, 50, 40}, {300, 200, 100, 100}};
    for (L_INT page = 1; page <= 3; ++page) {
        SCOPED_TRACE(testing::Message() << "page " << page);
        const auto &p = pages[page - 1];
        FILEINFO info{};
        ASSERT_EQ(Load(Path("boxes.ps"), 0, &b, page, &info, 72), SUCCESS);
        EXPECT_EQ(info.TotalPages, 3);
        EXPECT_EQ(b.Width, p.width);
        EXPECT_EQ(b.Height, p.height);
        // Inside the square, and just outside its lower left corner.
        EXPECT_EQ(RgbAt(b, p.squareLeft + 5, b.Height - p.squareBottom - 5), 0u);
        EXPECT_EQ(RgbAt(b, p.squareLeft - 5, b.Height - p.squareBottom + 5), 0xFFFFFFu);
        L_FreeBitmap(&b);
    }
}

// A file Ghostscript wrote carries its own error handler: an error on a page is drawn on that
// page as text, and Ghostscript ends as if all went well, saying so only on its error output.
TEST_F(CodecPostScript, APageWhoseOwnErrorHandlerCaughtAnErrorIsRefused)
{
    QByteArray file = Ps2WriteFile(dir.path(), "%!PS\n0 0 72 72 rectfill showpage\n"
                                               "0 0 72 72 rectfill showpage\n");
    const qsizetype second = file.indexOf("%%Page: 2 2");
    const qsizetype fill = file.indexOf(" re f", second);
    ASSERT_GT(second, 0);
    ASSERT_GT(fill, second);
    file[fill + 4] = 'x'; // an operator nobody defined, the stream's length unchanged
    WriteBytes(Path("error.ps"), file);
    ASSERT_EQ(Load(Path("error.ps"), 0, &b, 1, nullptr, 36), SUCCESS);
    EXPECT_EQ(RgbAt(b, 10, b.Height - 10), 0u);
    L_FreeBitmap(&b);
    EXPECT_EQ(Load(Path("error.ps"), 0, &b, 2, nullptr, 36), ERROR_FILE_FORMAT);
    EXPECT_FALSE(BitmapAllocated(b));
    // The same file without the error loads both pages.
    file[fill + 4] = 'f';
    WriteBytes(Path("whole.ps"), file);
    ASSERT_EQ(Load(Path("whole.ps"), 0, &b, 2, nullptr, 36), SUCCESS);
    EXPECT_EQ(RgbAt(b, 10, b.Height - 10), 0u);
}

// 2 x 1 inches: the left inch black, drawn in the first half of the PostScript, the right
// inch red, drawn in the second.
const char *const kHalves = "%!PS-Adobe-3.0 EPSF-3.0\n"
                            "%%BoundingBox: 0 0 144 72\n"
                            "%%EndComments\n"
                            "0 0 72 72 rectfill\n"
                            "%%  the left half is drawn; the right half follows\n"
                            "1 0 0 setrgbcolor 72 0 72 72 rectfill\n"
                            "showpage\n%%EOF\n";

// An EPS file with a binary header: the PostScript, then a TIFF preview, where the header's
// lengths of the two sections say.
QByteArray BinaryEps(const QByteArray &ps, const QByteArray &preview, qint64 psLength, qint64 previewLength)
{
    QByteArray h("\xC5\xD0\xD3\xC6", 4);
    const quint32 psAt = 30, previewAt = psAt + static_cast<quint32>(ps.size());
    for (const quint32 v :
         {psAt, static_cast<quint32>(psLength), 0u, 0u, previewAt, static_cast<quint32>(previewLength)})
        PutLe32(h, v);
    PutLe16(h, 0xFFFF); // no checksum
    return h + ps + preview;
}

// The header bounds what Ghostscript draws of the PostScript: a header that leaves part of
// the file unclaimed lies about it, and the page is refused; a preview's damage is harmless,
// for nothing of it is drawn.
TEST_F(CodecPostScript, ABinaryHeaderThatLeavesPartOfTheFileUnclaimedIsRefused)
{
    const QByteArray ps(kHalves);
    QByteArray preview("II*\0", 4);
    for (int i = 0; i < 200; ++i)
        preview += static_cast<char>(i * 37 % 251);
    QByteArray garbled = preview;
    for (int i = 8; i < garbled.size(); i += 3)
        garbled[i] = static_cast<char>(~garbled[i]);
    const qint64 whole = ps.size(), shown = preview.size();
    // The box given at the end of a PostScript section longer than the comments read at a
    // file's start, with a preview after it longer than those read at its end.
    QByteArray atEnd(kHalves);
    atEnd.replace("%%BoundingBox: 0 0 144 72\n", "%%BoundingBox: (atend)\n");
    atEnd.replace("showpage\n", QByteArray("showpage\n%%Trailer\n%%BoundingBox: 0 0 144 72\n"));
    atEnd.replace("%%EndComments\n", "%%EndComments\n" + QByteArray(300 * 1024, ' ') + "\n");
    const QByteArray largePreview = preview.leftJustified(100 * 1024, 'x');
    const struct {
        const char *name;
        QByteArray file;
        bool loads;
    } cases[] = {
        {"whole", BinaryEps(ps, preview, whole, shown), true},
        {"no preview", BinaryEps(ps, {}, whole, 0), true},
        {"preview garbled", BinaryEps(ps, garbled, whole, shown), true},
        {"preview cut by the end of the file", BinaryEps(ps, preview, whole, shown).chopped(100), true},
        {"preview length cut short", BinaryEps(ps, preview, whole, shown / 2), true},
        {"box at the end of a long PostScript, a large preview after it",
         BinaryEps(atEnd, largePreview, atEnd.size(), largePreview.size()), true},
        {"fill after the sections", BinaryEps(ps, preview, whole, shown) + QByteArray(16, '\0') + "\x04",
         true},
        {"PostScript length halved", BinaryEps(ps, preview, whole / 2, shown), false},
        {"PostScript length halved, no preview", BinaryEps(ps, {}, whole / 2, 0), false},
        {"PostScript past the end of the file", BinaryEps(ps, {}, whole, 0).chopped(20), false},
        {"no PostScript", BinaryEps({}, preview, 0, shown), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(Path("drawing.eps"), c.file);
        FILEINFO info{};
        if (!c.loads) {
            EXPECT_EQ(Info(Path("drawing.eps"), &info), ERROR_FILE_FORMAT);
            EXPECT_EQ(Load(Path("drawing.eps"), 0, &b), ERROR_FILE_FORMAT);
            EXPECT_FALSE(BitmapAllocated(b));
            continue;
        }
        ASSERT_EQ(Load(Path("drawing.eps"), 0, &b, 1, &info, 100), SUCCESS);
        EXPECT_EQ(info.Format, FILE_EPS);
        EXPECT_NEAR(b.Width, 200, 2);
        EXPECT_EQ(RgbAt(b, b.Width / 4, b.Height / 2), 0x000000u);
        EXPECT_EQ(RgbAt(b, b.Width * 3 / 4, b.Height / 2), 0x0000FFu);
        L_FreeBitmap(&b);
    }
}

TEST_F(CodecPostScript, MissingProgramsAndCancelAreReported)
{
    WriteBytes(Path("drawing.eps"), kEps);
    WriteBytes(Path("drawing.wmf"), Wmf());
    const QByteArray searchPath = qgetenv("PATH");
    qputenv("PATH", "/nonexistent");
    EXPECT_EQ(Load(Path("drawing.eps"), 0, &b), ERROR_EXTERNAL_TOOL);
    EXPECT_EQ(Load(Path("drawing.wmf"), 0, &b), ERROR_EXTERNAL_TOOL);
    qputenv("PATH", searchPath);

    // A page that never ends is stopped from the status callback.
    WriteBytes(Path("endless.ps"), "%!PS-Adobe-3.0\n%%Pages: 1\n%%Page: 1 1\n{} loop\n");
    auto cancel = [](L_INT, void *) -> L_INT { return ERROR_USER_ABORT; };
    L_SetStatusCallBack(cancel, nullptr, nullptr, nullptr);
    const L_INT rc = Load(Path("endless.ps"), 0, &b);
    L_SetStatusCallBack(nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(rc, ERROR_USER_ABORT);
    EXPECT_FALSE(BitmapAllocated(b));
}

} // namespace

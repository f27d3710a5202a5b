// GIF and CALS input that must not pass for a complete drawing: files cut short (GIF also
// with its trailer put back after the cut), CALS headers written with line breaks, and CALS
// headers whose page differs from what the body or the decoder would make of it.
#include "file_fixtures.h"
#include "page_file_test.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace tessary;
using namespace fixtures;

namespace {

// Line work with noise in it, so that the compressed data fills most of each file and
// every cut below lands inside the image data.
bool Ink(int x, int y)
{
    // Every pixel on the diagonal is ink. Off it, a pixel is ink when 7x + 13y is a multiple of
    // 11, or when the wrapped unsigned product of x XOR y is a multiple of 5. For example, (1,0)
    // gives 7, not a multiple of 11, and 2654435761 mod 5 = 1, so it is blank.
    return x == y || (x * 7 + y * 13) % 11 == 0 || ((x ^ y) * 2654435761u) % 5 == 0;
}

QByteArray GifBytes(const QString &scratch)
{
    const int w = 96, h = 64;
    std::vector<std::array<std::uint8_t, 3>> palette;
    // Index i maps to (16i, 255 − 16i, 40), so index 0 is (0, 255, 40) and index 15 is (240, 15,
    // 40).
    for (int i = 0; i < 16; ++i)
        palette.push_back({static_cast<std::uint8_t>(i * 16), static_cast<std::uint8_t>(255 - i * 16), 40});
    std::vector<std::uint8_t> indices(static_cast<size_t>(w * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            indices[static_cast<size_t>(y * w + x)] = static_cast<std::uint8_t>(Ink(x, y) ? (x + y) % 16 : 0);
    WriteGif(scratch, w, h, palette, indices);
    return ReadBytes(scratch);
}

// With no line break, each record is space-padded to a 128-byte block. Otherwise each record is
// followed by the break. Either way the header is padded to 2048 bytes. leftJustified does not
// truncate, so longer input stays longer.
QByteArray CalsHeader(const QList<QByteArray> &records, const QByteArray &end)
{
    QByteArray header;
    for (const QByteArray &r : records)
        header += end.isEmpty() ? r.leftJustified(128, ' ') : r + end;
    return header.leftJustified(2048, ' ');
}

using GifCalsInput = PageFileTest;

TEST_F(GifCalsInput, FilesCutShortAreRefused)
{
    const QByteArray gif = GifBytes(Path("scratch.gif"));
    WriteCals(Path("scratch.cal"), 300, 200, 200, Ink);
    const QByteArray cals = ReadBytes(Path("scratch.cal"));
    ASSERT_GT(cals.size(), 2 * 2048) << "the body should hold most of the file";
    const struct {
        const char *name;
        QByteArray whole;
        QByteArray end; // appended after the cut
    } files[] = {{"gif", gif, {}}, {"gif-with-trailer", gif, ";"}, {"cals", cals, {}}};
    for (const auto &f : files) {
        WriteBytes(Path("whole"), f.whole);
        // The whole file must load first, or a refused cut would prove nothing.
        ASSERT_EQ(Load(Path("whole"), 0, &b), SUCCESS) << f.name;
        L_FreeBitmap(&b);
        for (int percent : {25, 50, 75, 99}) {
            SCOPED_TRACE(testing::Message() << f.name << " cut at " << percent << " %");
            // Integer arithmetic: a 1000-byte file cut at 99 % keeps 990 bytes. Then the format's
            // end bytes, if any, are appended.
            WriteBytes(Path("cut"), f.whole.left(f.whole.size() * percent / 100) + f.end);
            // A cut must fail as a format error and leave no bitmap allocated.
            EXPECT_EQ(Load(Path("cut"), 0, &b), ERROR_FILE_FORMAT);
            EXPECT_FALSE(BitmapAllocated(b));
            L_FreeBitmap(&b);
        }
    }
}

TEST_F(GifCalsInput, CalsHeaderWithLineBreaksIsRead)
{
    auto ink = [](int x, int y) { return x < 10 || y == 5; };
    const QByteArray body = G4Body(40, 30, ink);
    const QList<QByteArray> records = {"srcdocid: NONE",         "rtype: 1",      "rorient: 000,270",
                                       "rpelcnt: 000040,000030", "rdensty: 0200", "notes: NONE"};
    // Both CR LF and bare LF must separate records in place of the 128-byte blocks.
    for (const QByteArray &end : {QByteArray("\r\n"), QByteArray("\n")}) {
        SCOPED_TRACE(end == "\n" ? "LF" : "CR LF");
        WriteBytes(Path("lines.cal"), CalsHeader(records, end) + body);
        FILEINFO info{};
        ASSERT_EQ(Load(Path("lines.cal"), 0, &b, 1, &info), SUCCESS);
        EXPECT_EQ(info.Format, FILE_CALS);
        EXPECT_EQ(b.Width, 40);
        EXPECT_EQ(b.Height, 30);
        EXPECT_EQ(b.XResolution, 200);
        // Ink covers x < 10 and row 5. So (3,20) and (30,5) are black, and (30,20) is white.
        EXPECT_EQ(RgbAt(b, 3, 20), 0x000000u);
        EXPECT_EQ(RgbAt(b, 30, 20), 0xFFFFFFu);
        EXPECT_EQ(RgbAt(b, 30, 5), 0x000000u);
        L_FreeBitmap(&b);
    }
}

// What the file information says of a CALS page is what the loaded page is.
TEST_F(GifCalsInput, CalsInformationAndPageAgree)
{
    // Only the diagonal is inked, so (7,7) is black and (8,7) is white.
    auto ink = [](int x, int y) { return x == y; };
    const QByteArray body = G4Body(40, 30, ink);
    const struct {
        const char *name;
        QByteArray size, density;
        L_INT rc, width, height, dpi;
    } cases[] = {
        {"as written", "000040,000030", "0300", SUCCESS, 40, 30, 300},
        {"fewer rows than the body", "000040,000020", "0300", SUCCESS, 40, 20, 300},
        {"density beyond what a page takes", "000040,000030", "200000", SUCCESS, 40, 30, 300},
        {"narrower than the body's rows", "000020,000030", "0300", ERROR_FILE_FORMAT, 0, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QList<QByteArray> records = {"rtype: 1", "rpelcnt: " + c.size, "rdensty: " + c.density};
        WriteBytes(Path("page.cal"), CalsHeader(records, {}) + body);
        FILEINFO info{}, loaded{};
        // Reading the file information must succeed even for the case that Load refuses.
        ASSERT_EQ(Info(Path("page.cal"), &info), SUCCESS);
        ASSERT_EQ(Load(Path("page.cal"), 0, &b, 1, &loaded), c.rc);
        if (c.rc != SUCCESS) {
            EXPECT_FALSE(BitmapAllocated(b));
            continue;
        }
        // The information-only read and the information filled by Load must both report the
        // header's page.
        for (const FILEINFO *i : {&info, &loaded}) {
            EXPECT_EQ(i->Width, c.width);
            EXPECT_EQ(i->Height, c.height);
            EXPECT_EQ(i->XResolution, c.dpi);
            EXPECT_EQ(i->YResolution, c.dpi);
        }
        EXPECT_EQ(b.Width, c.width);
        EXPECT_EQ(b.Height, c.height);
        EXPECT_EQ(b.XResolution, c.dpi);
        EXPECT_EQ(b.YResolution, c.dpi);
        EXPECT_EQ(RgbAt(b, 7, 7), 0x000000u);
        EXPECT_EQ(RgbAt(b, 8, 7), 0xFFFFFFu);
        L_FreeBitmap(&b);
    }
}

} // namespace

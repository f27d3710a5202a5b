// CALS input that must not pass for a complete drawing: headers written with line breaks,
// and headers whose page differs from what the body or the decoder would make of it. (Files
// cut short, GIF and CALS among them, are in the table of cut files.)
#include "tests/support/file_fixtures.h"
#include "page_file_test.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace tessary;
using namespace fixtures;

namespace {

QByteArray CalsHeader(const QList<QByteArray> &records, const QByteArray &end)
{
    QByteArray header;
    for (const QByteArray &r : records)
        header += end.isEmpty() ? r.leftJustified(128, ' ') : r + end;
    return header.leftJustified(2048, ' ');
}

using CalsInput = PageFileTest;

TEST_F(CalsInput, CalsHeaderWithLineBreaksIsRead)
{
    auto ink = [](int x, int y) { return x < 10 || y == 5; };
    const QByteArray body = G4Body(40, 30, ink);
    const QList<QByteArray> records = {"srcdocid: NONE",         "rtype: 1",      "rorient: 000,270",
                                       "rpelcnt: 000040,000030", "rdensty: 0200", "notes: NONE"};
    for (const QByteArray &end : {QByteArray("\r\n"), QByteArray("\n")}) {
        SCOPED_TRACE(end == "\n" ? "LF" : "CR LF");
        WriteBytes(Path("lines.cal"), CalsHeader(records, end) + body);
        FILEINFO info{};
        ASSERT_EQ(Load(Path("lines.cal"), 0, &b, 1, &info), SUCCESS);
        EXPECT_EQ(info.Format, FILE_CALS);
        EXPECT_EQ(b.Width, 40);
        EXPECT_EQ(b.Height, 30);
        EXPECT_EQ(b.XResolution, 200);
        EXPECT_EQ(RgbAt(b, 3, 20), 0x000000u);
        EXPECT_EQ(RgbAt(b, 30, 20), 0xFFFFFFu);
        EXPECT_EQ(RgbAt(b, 30, 5), 0x000000u);
        L_FreeBitmap(&b);
    }
}

// What the file information says of a CALS page is what the loaded page is.
TEST_F(CalsInput, CalsInformationAndPageAgree)
{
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
        ASSERT_EQ(Info(Path("page.cal"), &info), SUCCESS);
        ASSERT_EQ(Load(Path("page.cal"), 0, &b, 1, &loaded), c.rc);
        if (c.rc != SUCCESS) {
            EXPECT_FALSE(BitmapAllocated(b));
            continue;
        }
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

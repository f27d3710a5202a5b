// A PDF page whose ink is its images is drawn whole, in one render, at the depth it needs:
// every pixel equals what its bands gave (rendered one after the other through the Qt
// binding), on one thread and on four; a page drawn in grey comes as 8 bits, one with colour
// as 24. The render is stopped by a cancel and by the time limit while it draws. And a page
// checked by the file information call is not trusted by the load once its file changed.
#include "banded_pdf_fixture.h"
#include "tests/support/file_fixtures.h"
#include "platform/imaging/imaging_codec.h"
#include "render_stop_fixture.h"
#include "slow_pdf_fixture.h"

#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <poppler-qt6.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <thread>

using namespace tessary;
using namespace fixtures;
using testing_fixture::LoadAtOwnDepth;
using testing_fixture::OnePagePdf;
using testing_fixture::ReadStopped;
using testing_fixture::Stop;

namespace {

constexpr int kDpi = 200;

QByteArray Deflated(const QByteArray &data)
{
    return qCompress(data).mid(4); // the zlib stream, without Qt's length in front
}

QByteArray Stream(const QByteArray &dictionary, const QByteArray &data)
{
    return "<< " + dictionary + " /Length " + QByteArray::number(data.size()) + " >>\nstream\n" + data +
           "\nendstream";
}

// An image XObject of w x h pixels, Flate-compressed; `pixel` gives each pixel's bytes.
QByteArray ImageObject(int w, int h, const char *space, int bits,
                       const std::function<QByteArray(int, int)> &pixel)
{
    QByteArray rows;
    for (int y = 0; y < h; ++y) {
        QByteArray row;
        if (bits == 1) {
            row.fill('\0', (w + 7) / 8);
            for (int x = 0; x < w; ++x)
                if (pixel(x, y).at(0))
                    row[x / 8] = static_cast<char>(row[x / 8] | (0x80 >> (x % 8)));
        } else {
            for (int x = 0; x < w; ++x)
                row += pixel(x, y);
        }
        rows += row;
    }
    const QByteArray kind =
        bits == 0 ? "/ImageMask true"
                  : "/ColorSpace /" + QByteArray(space) + " /BitsPerComponent " + QByteArray::number(bits);
    return Stream("/Type /XObject /Subtype /Image /Width " + QByteArray::number(w) + " /Height " +
                      QByteArray::number(h) + ' ' + (bits == 0 ? kind + " /BitsPerComponent 1" : kind) +
                      " /Filter /FlateDecode",
                  Deflated(rows));
}

char Level(int x, int y)
{
    return static_cast<char>((x * 7 + y * 13 + (x * y) % 29) & 0xFF);
}

struct ImagePage {
    const char *name;
    const char *space;
    int bits; // 0: a stencil mask painted in the fill colour
    std::function<QByteArray(int, int)> pixel;
    const char *ink; // what is drawn beside the image (a frame, a stamp)
    int expectedBits;
};

// The image placed at a fractional offset and scale across the page's band border, with a
// frame and a few strokes beside it, as a scan with its title block.
QByteArray PageWith(const ImagePage &c)
{
    const QByteArray image = ImageObject(301, 217, c.space, c.bits, c.pixel);
    const QByteArray content = QByteArray(c.ink) + "\nq 523.37 0 0 611.7 41.3 83.9 cm /Im0 Do Q\n"
                                                   "2 w 36 36 540 720 re S 40 400 m 572 413 l S\n";
    return OnePagePdf("<< /XObject << /Im0 5 0 R >> >>", Stream({}, content), image);
}

std::vector<ImagePage> Pages()
{
    return {
        {"GreyLevels", "DeviceGray", 8, [](int x, int y) { return QByteArray(1, Level(x, y)); }, "0.3 G", 8},
        {"Scan", "DeviceGray", 1, [](int x, int y) { return QByteArray(1, (x / 5 + y / 3) % 4 == 0); }, "0 G",
         8},
        {"Colour", "DeviceRGB", 8,
         [](int x, int y) { return QByteArray() + Level(x, y) + Level(y, x) + static_cast<char>(x); }, "0 G",
         24},
        // Colour's space, grey's pixels: drawn at 24 bits, delivered at 8.
        {"GreyInColourSpace", "DeviceRGB", 8, [](int x, int y) { return QByteArray(3, Level(x, y)); },
         "0 0 0 RG", 8},
        // Grey but for the image's last row: found coloured only near the foot of the page.
        {"GreyInColourSpaceColourAtTheFoot", "DeviceRGB", 8,
         [](int x, int y) {
             const char level = Level(x, y);
             return y == 216 ? QByteArray() + level + level + static_cast<char>(level ^ 0x40)
                             : QByteArray(3, level);
         },
         "0 0 0 RG", 24},
        {"RedStamp", "DeviceGray", 0, [](int x, int y) { return QByteArray(1, (x + y) % 7 < 3); }, "1 0 0 rg",
         24},
        {"GreyScanRedFrame", "DeviceGray", 1, [](int x, int y) { return QByteArray(1, (x * y) % 11 == 0); },
         "0.8 0 0 RG", 24},
    };
}

class PdfWholePageThreads : public ::testing::TestWithParam<ImagePage>
{
};

TEST_P(PdfWholePageThreads, EveryPixelEqualsTheBandsAtTheDepthThePageNeeds)
{
    const ImagePage &c = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath("page.pdf");
    WriteBytes(path, PageWith(c));
    BITMAPHANDLE expected = testing_fixture::RenderedInBands(path, kDpi);
    ASSERT_EQ(expected.Height, 2200); // two bands, their border across the image
    for (int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        BITMAPHANDLE b{};
        ASSERT_EQ(LoadAtOwnDepth(path, threads, &b), SUCCESS);
        EXPECT_EQ(b.BitsPerPixel, c.expectedBits);
        ASSERT_EQ(b.Width, expected.Width);
        ASSERT_EQ(b.Height, expected.Height);
        EXPECT_EQ(DifferingPixels(b, expected), 0);
        L_FreeBitmap(&b);
    }
    BITMAPHANDLE colour{};
    ASSERT_EQ(Load(path, 24, &colour), SUCCESS); // without the flag: 24 bits whatever it draws
    EXPECT_EQ(colour.BitsPerPixel, 24);
    EXPECT_EQ(DifferingPixels(colour, expected), 0);
    L_FreeBitmap(&colour);
    L_FreeBitmap(&expected);
}

INSTANTIATE_TEST_SUITE_P(Pages, PdfWholePageThreads, ::testing::ValuesIn(Pages()),
                         [](const ::testing::TestParamInfo<ImagePage> &page) { return page.param.name; });

// A page of images slow to draw: one small image scaled over the whole page thousands of
// times; each draw takes a while, the walk over them a moment.
QByteArray SlowImagePage()
{
    const QByteArray image =
        ImageObject(64, 64, "DeviceGray", 8, [](int x, int y) { return QByteArray(1, Level(x, y)); });
    QByteArray content;
    for (int i = 0; i < 3000; ++i)
        content += "q 612 0 0 792 0 0 cm /Im0 Do Q\n";
    return OnePagePdf("<< /XObject << /Im0 5 0 R >> >>", Stream("/Filter /FlateDecode", Deflated(content)),
                      image);
}

class PdfWholePageStopThreads : public ::testing::TestWithParam<Stop>
{
};

TEST_P(PdfWholePageStopThreads, ASlowImagePageIsStoppedWhileItDraws)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("images.pdf");
    WriteBytes(path, SlowImagePage());
    for (int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        bool leftBitmap = false;
        const L_INT rc = ReadStopped(
            GetParam(), [&](BITMAPHANDLE *b) { return LoadAtOwnDepth(path, threads, b); }, &leftBitmap);
        EXPECT_FALSE(leftBitmap);
        EXPECT_EQ(rc, GetParam() == Stop::Cancel ? ERROR_USER_ABORT : ERROR_RENDER_TIMEOUT);
    }
}

INSTANTIATE_TEST_SUITE_P(Stops, PdfWholePageStopThreads, ::testing::Values(Stop::Cancel, Stop::TimeLimit),
                         [](const ::testing::TestParamInfo<Stop> &stop) {
                             return std::string(stop.param == Stop::Cancel ? "Cancelled"
                                                                           : "PastTheTimeLimit");
                         });

void SetWrittenAnHourAgo(const QString &path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(
        file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
}

// The file information call checks the page; a load of the same file, unchanged, may trust
// that. A file replaced (a new file renamed over it) or rewritten in place between the two
// calls is checked again, and its damage refused.
TEST(PdfCheckedOnce, AFileChangedAfterItsInformationIsCheckedAgain)
{
    const ImagePage grey = Pages().front();
    const QByteArray sound = PageWith(grey);
    // The image's checksum garbled: the same size, and a page poppler would still draw
    // without a word (it checks no checksum), which only the page's check refuses.
    QByteArray garbled = sound;
    const qsizetype end = garbled.indexOf("\nendstream", garbled.indexOf("5 0 obj"));
    for (qsizetype i = end - 4; i < end; ++i)
        garbled[i] = static_cast<char>(garbled[i] ^ 0x5A);
    ASSERT_EQ(garbled.size(), sound.size());
    QTemporaryDir dir;
    const QString path = dir.filePath("page.pdf");
    for (bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace ? "rewritten in place" : "replaced");
        WriteBytes(path, sound);
        SetWrittenAnHourAgo(path); // a file written long ago: its verdict is kept
        FILEINFO info{};
        ASSERT_EQ(Info(path, &info), SUCCESS);
        BITMAPHANDLE b{};
        ASSERT_EQ(Load(path, 0, &b), SUCCESS); // unchanged: loaded
        L_FreeBitmap(&b);
        if (inPlace) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite)); // same inode, same size
            ASSERT_EQ(file.write(garbled), garbled.size());
        } else {
            const QString other = dir.filePath("new.pdf");
            WriteBytes(other, garbled + "\n"); // a new inode, another size
            ASSERT_TRUE(QFile::remove(path));
            ASSERT_TRUE(QFile::rename(other, path));
        }
        EXPECT_EQ(Load(path, 0, &b), ERROR_FILE_FORMAT);
        EXPECT_FALSE(BitmapAllocated(b));
        ASSERT_TRUE(QFile::remove(path));
    }
}

// Checking a page and drawing it share one time limit: a load that trusts the verdict of an
// earlier check counts the time that check took, so a page whose check and render each take
// most of the limit cannot take twice the limit over its information and its load.
TEST(PdfCheckedOnce, ALoadTrustingAnEarlierCheckCountsTheTimeItTook)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("page.pdf");
    WriteBytes(path, PageWith(Pages().front()));
    SetWrittenAnHourAgo(path);
    const auto slowCheck = [] {
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        return SUCCESS;
    };
    std::chrono::steady_clock::duration spent{};
    ASSERT_EQ(codec::CheckPdfPageOnce(path, 1, slowCheck, &spent), SUCCESS);
    EXPECT_EQ(spent, std::chrono::steady_clock::duration{}); // this call checked the page itself
    int checks = 0;
    ASSERT_EQ(codec::CheckPdfPageOnce(
                  path, 1, [&] { return ++checks, SUCCESS; }, &spent),
              SUCCESS);
    EXPECT_EQ(checks, 0);
    EXPECT_GE(spent, std::chrono::milliseconds(60));

    const L_INT before = L_SetRenderTimeLimit(1000);
    codec::RenderStop stop;
    EXPECT_FALSE(stop.ShouldStop());
    stop.Spent(std::chrono::milliseconds(1500)); // the check took longer than the whole limit
    EXPECT_TRUE(stop.ShouldStop());
    EXPECT_EQ(stop.Result(), ERROR_RENDER_TIMEOUT);
    L_SetRenderTimeLimit(before);
}

} // namespace

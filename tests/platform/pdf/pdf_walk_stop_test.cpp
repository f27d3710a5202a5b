// A PDF page is checked before it is drawn: every stream it draws is inflated again. A small
// stream may inflate to gigabytes (a Flate bomb); that reading is stopped like a render: by a
// cancel heard through the loading thread's status callback and by the page's time limit,
// which counts the check and the render together. So is poppler's opening of a document whose
// catalog sits in an object stream that runs on for gigabytes of blanks. An image's stream is
// read only as far as its rows need (and a little more): what lies past them is never drawn.
#include "tests/support/file_fixtures.h"
#include "slow_pdf_fixture.h"
#include "render_stop_fixture.h"

#include "platform/imaging/imaging_codec.h"
#include "platform/pdf/pdf_automation.h"

#include <QTemporaryDir>

#include <poppler-qt6.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace tessary;
using testing_fixture::ReadStopped;
using testing_fixture::RenderLimit;
using testing_fixture::Stop;
using namespace fixtures;

namespace {

// A content stream of 4 GiB of spaces: seconds to inflate whole, twice over.
constexpr int kBombMiB = 4096;

enum class Road { FileInfo, PageLoad, PreviewPage };
// Bomb: a content stream of 4 GiB of spaces. ObjectStreamTail: the catalog in an object
// stream followed by 4 GiB of spaces, read while the document is opened.
enum class Shape { Bomb, ObjectStreamTail };

struct StopCase {
    Shape shape;
    Road road;
    Stop stop;
};

L_INT Read(Road road, const QString &path, BITMAPHANDLE *b)
{
    if (road == Road::PreviewPage) {
        TAcroPDDoc doc;
        if (!doc.Open(path))
            return doc.LastError();
        const auto page = doc.AcquirePage(0);
        return page ? SUCCESS : doc.LastError();
    }
    if (road == Road::FileInfo) {
        FILEINFO info{};
        return L_FileInfo(U16(path).c_str(), &info, sizeof(info), 0, nullptr);
    }
    LOADFILEOPTION o{};
    L_GetDefaultLoadFileOption(&o, sizeof(o));
    return L_LoadBitmap(U16(path).c_str(), b, sizeof(BITMAPHANDLE), 24, ORDER_BGR, &o, nullptr);
}

class PdfWalkStopThreads : public ::testing::TestWithParam<StopCase>
{
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(fDir.isValid());
        ASSERT_TRUE(testing_fixture::WriteFile(
            Path(Shape::Bomb), testing_fixture::FlateBombPdf(testing_fixture::Bomb::Content, kBombMiB)));
        ASSERT_TRUE(testing_fixture::WriteFile(Path(Shape::ObjectStreamTail),
                                               testing_fixture::ObjectStreamTailPdf(kBombMiB)));
    }
    static QString Path(Shape shape) { return fDir.filePath(shape == Shape::Bomb ? "bomb.pdf" : "tail.pdf"); }
    static QTemporaryDir fDir;
};
QTemporaryDir PdfWalkStopThreads::fDir;

TEST_P(PdfWalkStopThreads, AStreamInflatingToGigabytesIsStoppedWhileItIsRead)
{
    const StopCase c = GetParam();
    const QString path = Path(c.shape);
    bool leftBitmap = false;
    const L_INT rc = ReadStopped(
        c.stop, [&](BITMAPHANDLE *b) { return Read(c.road, path, b); }, &leftBitmap);
    EXPECT_FALSE(leftBitmap);
    EXPECT_EQ(rc, c.stop == Stop::Cancel ? ERROR_USER_ABORT : ERROR_RENDER_TIMEOUT) << L_ErrorText(rc);
}

std::string CaseName(const ::testing::TestParamInfo<StopCase> &info)
{
    const char *road[] = {"FileInfo", "PageLoad", "PreviewPage"};
    return std::string(info.param.shape == Shape::Bomb ? "ContentBomb" : "ObjectStreamTail") +
           road[static_cast<int>(info.param.road)] +
           (info.param.stop == Stop::Cancel ? "Cancelled" : "PastTheTimeLimit");
}

std::vector<StopCase> StopCases()
{
    std::vector<StopCase> cases;
    for (Shape shape : {Shape::Bomb, Shape::ObjectStreamTail})
        for (Road road : {Road::FileInfo, Road::PageLoad, Road::PreviewPage})
            for (Stop stop : {Stop::Cancel, Stop::TimeLimit})
                cases.push_back({shape, road, stop});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Roads, PdfWalkStopThreads, ::testing::ValuesIn(StopCases()), CaseName);

// The same pages inflating to a few MiB are read whole and drawn: the fixtures are valid
// pages, in the load and in the open dialog's pane.
TEST(PdfWalkStop, ASmallPageOfTheSameMakingLoads)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("spaces.pdf");
    for (const QByteArray &pdf : {testing_fixture::FlateBombPdf(testing_fixture::Bomb::Content, 8),
                                  testing_fixture::ObjectStreamTailPdf(8)}) {
        ASSERT_TRUE(testing_fixture::WriteFile(path, pdf));
        BITMAPHANDLE b{};
        ASSERT_EQ(Read(Road::PageLoad, path, &b), SUCCESS);
        EXPECT_EQ(b.Width, 1700); // 612 points at the default 200 dpi
        L_FreeBitmap(&b);
        EXPECT_EQ(Read(Road::PreviewPage, path, &b), SUCCESS);
    }
}

// The file poppler reads: once the stop it watches was raised it reads as ended, so that a
// document opened under a raised stop reads nothing and says why it ended; watching no stop,
// or one not raised, it reads as any file.
TEST(PdfWalkStop, TheFilePopplerReadsEndsWhenItsStopIsRaised)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("tail.pdf");
    const QByteArray pdf = testing_fixture::ObjectStreamTailPdf(8);
    ASSERT_TRUE(testing_fixture::WriteFile(path, pdf));
    codec::RenderStop raised;
    raised.Cancel();
    codec::PdfInput file(path);
    ASSERT_TRUE(file.Open());
    EXPECT_EQ(file.size(), pdf.size());
    EXPECT_EQ(file.read(9), QByteArray("%PDF-1.5\n"));
    {
        const codec::PdfInputWatch watch(file, raised);
        EXPECT_TRUE(file.read(1024).isEmpty());
        ASSERT_TRUE(file.seek(pdf.size() - 6));
        EXPECT_TRUE(file.read(6).isEmpty());
    }
    ASSERT_TRUE(file.seek(pdf.size() - 6));
    EXPECT_EQ(file.read(6), QByteArray("%%EOF\n"));

    codec::PdfDocument doc;
    EXPECT_EQ(codec::OpenPdfDocument(path, raised, &doc), ERROR_USER_ABORT);
    EXPECT_FALSE(doc.doc);
    codec::RenderStop running;
    ASSERT_EQ(codec::OpenPdfDocument(path, running, &doc), SUCCESS);
    EXPECT_EQ(doc.doc->numPages(), 1);
}

// A source over a byte array that counts what was taken from it, in small pieces.
struct CountedSource {
    QByteArray data;
    qsizetype at = 0;
    std::function<void()> Restarter()
    {
        return [this] { at = 0; };
    }
    codec::PdfByteSource Source()
    {
        return [this](std::uint8_t *b, qsizetype max) {
            const qsizetype n = std::min({max, data.size() - at, qsizetype{4096}});
            std::memcpy(b, data.constData() + at, static_cast<std::size_t>(n));
            at += n;
            return n;
        };
    }
};

// With a limit, inflating ends once that much came out, without fault; without one the
// whole is read, and its checksum still tells damage.
TEST(PdfWalkStop, InflatingEndsWithoutFaultAtTheLimitGiven)
{
    CountedSource s{testing_fixture::RepeatedFlate('\0', 256)};
    ASSERT_FALSE(s.data.isEmpty());
    std::int64_t inflated = 0;
    EXPECT_EQ(codec::CheckFlateData(s.Restarter(), s.Source(), &inflated, nullptr, 2 << 20),
              codec::FlateVerdict::Intact);
    EXPECT_GE(inflated, 2 << 20);
    EXPECT_LT(inflated, 3 << 20);
    EXPECT_LT(s.at, s.data.size() / 8);

    EXPECT_EQ(codec::CheckFlateData(s.Restarter(), s.Source(), &inflated), codec::FlateVerdict::Intact);
    EXPECT_EQ(inflated, std::int64_t{256} << 20);
    EXPECT_EQ(s.at, s.data.size());

    s.data[s.data.size() - 1] = static_cast<char>(s.data.back() ^ 0x5A); // the checksum wrong
    EXPECT_EQ(codec::CheckFlateData(s.Restarter(), s.Source(), &inflated), codec::FlateVerdict::Damaged);
    // A stop already raised ends the reading at once.
    codec::RenderStop stop;
    stop.Cancel();
    EXPECT_EQ(codec::CheckFlateData(s.Restarter(), s.Source(), &inflated, &stop),
              codec::FlateVerdict::Stopped);
    EXPECT_FALSE(codec::Ascii85DataIntact(s.Source(), &stop));
    EXPECT_FALSE(codec::DctDataIntact(s.Restarter(), s.Source(), &stop));
}

// An 8 x 8 image whose stream inflates to 4 GiB of zeros is drawn as it always was (its rows
// are there and whole: a black square), its stream read no further than its rows need, well
// within a time limit that the whole reading would pass many times over.
TEST(PdfWalkStop, AnImageInflatingFarPastItsRowsIsReadAsFarAsTheyNeed)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("image.pdf");
    ASSERT_TRUE(testing_fixture::WriteFile(
        path, testing_fixture::FlateBombPdf(testing_fixture::Bomb::Image, kBombMiB)));
    RenderLimit limit(5000);
    for (Road road : {Road::PreviewPage, Road::PageLoad}) {
        BITMAPHANDLE b{};
        ASSERT_EQ(Read(road, path, &b), SUCCESS) << static_cast<int>(road);
        if (road != Road::PageLoad)
            continue;
        // The square spans 100-300 points from the page's lower left: its middle, 200 points
        // in and up, is pixel (555, 1644) at 200 dpi.
        const std::uint8_t *row = L_BitmapRow(&b, 1644);
        const std::uint8_t *inside = row + 3 * 555;
        EXPECT_EQ(inside[0] + inside[1] + inside[2], 0);
        EXPECT_EQ(row[0] + row[1] + row[2], 3 * 255);
        L_FreeBitmap(&b);
    }
}

} // namespace

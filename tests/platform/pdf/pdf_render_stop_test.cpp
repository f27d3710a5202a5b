// A PDF page that takes seconds to draw is stopped while poppler draws it: by a cancel heard
// through the status callback (the loading thread's own, or a flag another thread raised),
// and by the layer's time limit for one page, which refuses it with a code of its own whose
// text says it took too long to draw. Both the banded page load (on one thread and on the
// layer's workers) and the open dialog's page renderer stop, whether the page is slow for
// its strokes or for the blanks between two of them, where poppler's parser asks
// no abort function.
#include "tests/support/file_fixtures.h"
#include "slow_pdf_fixture.h"
#include "render_stop_fixture.h"

#include "platform/pdf/pdf_automation.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace tessary;
using testing_fixture::ReadStopped;
using testing_fixture::RenderLimit;
using testing_fixture::Stop;
using namespace fixtures;

namespace {

// PageRenderer: the open dialog's document opened, its page found and checked, and drawn, all
// under the stop; PageRendererDrawing: only the drawing of a page found and checked before.
enum class Road { BandedLoadOneThread, BandedLoadWorkers, PageRenderer, PageRendererDrawing };
// Strokes: a million strokes. Blanks: a stroke, 256 MiB of blanks and another stroke (seconds
// for poppler to read through, and no drawing operator between).
enum class Shape { Strokes, Blanks };

struct StopCase {
    Shape shape;
    Road road;
    Stop stop;
};

constexpr int kBlanksMiB = 256;

L_INT LoadSlowPage(Road road, const QString &path, BITMAPHANDLE *b)
{
    if (road == Road::PageRenderer) {
        TAcroPDDoc doc;
        if (!doc.Open(path))
            return ERROR_FILE_FORMAT;
        // The page's check runs under the same stop as its render: on a slow build it may be
        // the check that is stopped, and the page then says why.
        const auto page = doc.AcquirePage(0);
        if (!page)
            return doc.LastError() != SUCCESS ? doc.LastError() : ERROR_FILE_FORMAT;
        return page->RenderRect(1275, 1650, 208, b);
    }
    LOADFILEOPTION o{};
    L_GetDefaultLoadFileOption(&o, sizeof(o));
    o.Flags += LOADFILE_EIGHT_BIT_NEXT;
    const L_INT previous = L_SetWorkerThreads(road == Road::BandedLoadOneThread ? 1 : 4);
    const L_INT rc = L_LoadBitmap(U16(path).c_str(), b, sizeof(BITMAPHANDLE), 24, ORDER_BGR, &o, nullptr);
    L_SetWorkerThreads(previous);
    return rc;
}

class PdfRenderStopThreads : public ::testing::TestWithParam<StopCase>
{
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(fDir.isValid());
        ASSERT_TRUE(testing_fixture::WriteSlowPdf(Path(Shape::Strokes), 1000000));
        ASSERT_TRUE(testing_fixture::WriteFile(Path(Shape::Blanks), testing_fixture::BlanksPdf(kBlanksMiB)));
    }
    static QString Path(Shape shape)
    {
        return fDir.filePath(shape == Shape::Strokes ? "dense.pdf" : "blanks.pdf");
    }
    static QTemporaryDir fDir;
};
QTemporaryDir PdfRenderStopThreads::fDir;

TEST_P(PdfRenderStopThreads, ASlowPageIsStoppedWhileItDraws)
{
    const StopCase c = GetParam();
    const QString path = Path(c.shape);
    TAcroPDDoc doc;
    std::unique_ptr<TAcroPDPage> page;
    if (c.road == Road::PageRendererDrawing) {
        // Finding and checking the page is not what is timed here: a slow build may take long.
        RenderLimit setUp(600000);
        ASSERT_TRUE(doc.Open(path));
        page = doc.AcquirePage(0);
        ASSERT_TRUE(page) << doc.LastError();
    }
    const auto read = [&](BITMAPHANDLE *b) {
        return page ? page->RenderRect(1275, 1650, 208, b) : LoadSlowPage(c.road, path, b);
    };
    bool leftBitmap = false;
    const L_INT rc = ReadStopped(c.stop, read, &leftBitmap);
    EXPECT_FALSE(leftBitmap);
    if (c.stop == Stop::Cancel) {
        EXPECT_EQ(rc, ERROR_USER_ABORT);
    } else {
        EXPECT_EQ(rc, ERROR_RENDER_TIMEOUT);
        EXPECT_NE(std::string(L_ErrorText(rc)).find("too long to draw"), std::string::npos)
            << L_ErrorText(rc);
    }
}

std::string CaseName(const ::testing::TestParamInfo<StopCase> &info)
{
    const char *road[] = {"BandedLoadOneThread", "BandedLoadWorkers", "PageRenderer", "PageRendererDrawing"};
    return std::string(info.param.shape == Shape::Strokes ? "Strokes" : "Blanks") +
           road[static_cast<int>(info.param.road)] +
           (info.param.stop == Stop::Cancel ? "Cancelled" : "PastTheTimeLimit");
}

std::vector<StopCase> StopCases()
{
    std::vector<StopCase> cases;
    for (Shape shape : {Shape::Strokes, Shape::Blanks})
        for (Road road : {Road::BandedLoadOneThread, Road::BandedLoadWorkers, Road::PageRenderer,
                          Road::PageRendererDrawing})
            for (Stop stop : {Stop::Cancel, Stop::TimeLimit})
                cases.push_back({shape, road, stop});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Roads, PdfRenderStopThreads, ::testing::ValuesIn(StopCases()), CaseName);

// The limit is the page's: an ordinary page well within it is drawn in full, and the limit
// set back to its default (0) is the 30 s one.
TEST(PdfRenderLimit, AnOrdinaryPageIsDrawnAndTheDefaultComesBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("few.pdf");
    ASSERT_TRUE(testing_fixture::WriteSlowPdf(path, 50));
    {
        RenderLimit limit(20000);
        BITMAPHANDLE b{};
        ASSERT_EQ(LoadSlowPage(Road::BandedLoadOneThread, path, &b), SUCCESS);
        EXPECT_EQ(b.Width, 1700);
        L_FreeBitmap(&b);
    }
    const int old = L_SetRenderTimeLimit(0);
    EXPECT_EQ(L_RenderTimeLimit(), 30000);
    L_SetRenderTimeLimit(old);
}

} // namespace

/*
 * Tests the page layer on a two-page Letter PDF written with Qt. The document opens and reports
 * its page count and page size in points. A page renders a top-left rectangle into a 24-bit bitmap
 * whose resolution follows the scale percent, with the error codes checked. A status callback that
 * aborts cancels the render and leaves no bitmap allocated.
 */
#include "platform/pdf/pdf_automation.h"

#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tessary;

namespace {

// A two-page Letter document; page 1 has a black square one inch wide at one inch from the
// top left corner.
QString WriteLetterPdf(const QTemporaryDir &dir)
{
    const QString path = dir.filePath("letter.pdf");
    QPdfWriter w(path);
    w.setPageSize(QPageSize(QPageSize::Letter));
    w.setPageMargins(QMarginsF(0, 0, 0, 0));
    // At 72 units per inch painter units are points, so the rectangle 72..144 is the one-inch
    // square one inch in from the corner.
    w.setResolution(72);
    QPainter p(&w);
    p.fillRect(QRect(72, 72, 72, 72), Qt::black);
    w.newPage();
    p.drawText(100, 100, "page 2");
    p.end();
    return path;
}

// The colour of a 24-bit pixel, red in the low byte.
std::uint32_t Pixel(const BITMAPHANDLE &b, int row, int col)
{
    // Each row holds three bytes per pixel with red at px[2], which Pixel moves into the low byte.
    const std::uint8_t *px = L_BitmapRow(&b, row) + 3 * col;
    return px[2] | (px[1] << 8) | (px[0] << 16);
}

} // namespace

TEST(PdfAutomation, OpensMeasuresAndRendersAPageRectangle)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TAcroPDDoc doc;
    EXPECT_TRUE(PdfAutomationAvailable());
    EXPECT_FALSE(doc.Close());
    EXPECT_FALSE(doc.Open(dir.filePath("missing.pdf")));
    ASSERT_TRUE(doc.Open(WriteLetterPdf(dir)));
    EXPECT_EQ(doc.GetNumPages(), 2);
    EXPECT_EQ(doc.AcquirePage(2), nullptr);
    EXPECT_EQ(doc.AcquirePage(-1), nullptr);
    auto page = doc.AcquirePage(0);
    ASSERT_NE(page, nullptr);
    EXPECT_NEAR(page->Size().width(), 612.0, 0.01);
    EXPECT_NEAR(page->Size().height(), 792.0, 0.01);

    BITMAPHANDLE bmp{};
    // 612 x 792 points at 300 % is 1836 x 2376 pixels, the whole page.
    ASSERT_EQ(page->RenderRect(1836, 2376, 300, &bmp), SUCCESS);
    EXPECT_EQ(bmp.Width, 1836);
    EXPECT_EQ(bmp.Height, 2376);
    EXPECT_EQ(bmp.BitsPerPixel, 24);
    // The resolution follows the scale: 72 dpi x 300 / 100 = 216.
    EXPECT_EQ(bmp.XResolution, 216);
    EXPECT_EQ(bmp.ViewPerspective, TOP_LEFT);
    // The square covers 216..431 at 300 %; paper is white elsewhere.
    EXPECT_EQ(Pixel(bmp, 300, 300), 0x000000u);
    EXPECT_EQ(Pixel(bmp, 100, 100), 0xFFFFFFu);
    EXPECT_EQ(Pixel(bmp, 2000, 1500), 0xFFFFFFu);
    L_FreeBitmap(&bmp);

    // A smaller rectangle at half size is the top left part of the page.
    ASSERT_EQ(page->RenderRect(306, 396, 50, &bmp), SUCCESS);
    // 72 x 50 / 100 = 36; the square spans pixels 36..71, so (50, 50) is black.
    EXPECT_EQ(bmp.XResolution, 36);
    EXPECT_EQ(Pixel(bmp, 50, 50), 0x000000u);
    L_FreeBitmap(&bmp);

    EXPECT_EQ(page->RenderRect(100000, 100000, 300, &bmp), ERROR_IMAGE_TOO_LARGE);
    // A zero width is rejected as a parameter error rather than as a size error.
    EXPECT_EQ(page->RenderRect(0, 10, 300, &bmp), ERROR_INV_PARAMETER);
    EXPECT_TRUE(doc.Close());
    EXPECT_FALSE(doc.IsOpen());
}

TEST(PdfAutomation, ARenderCanBeCancelledThroughTheStatusCallback)
{
    QTemporaryDir dir;
    TAcroPDDoc doc;
    ASSERT_TRUE(doc.Open(WriteLetterPdf(dir)));
    auto page = doc.AcquirePage(0);
    ASSERT_NE(page, nullptr);
    STATUSCALLBACK oldCb = nullptr;
    void *oldData = nullptr;
    // The callback aborts at its first report; the previous callback and its data are kept for
    // restoring.
    L_SetStatusCallBack([](L_INT, void *) -> L_INT { return ERROR_USER_ABORT; }, nullptr, &oldCb, &oldData);
    BITMAPHANDLE bmp{};
    EXPECT_EQ(page->RenderRect(1836, 2376, 300, &bmp), ERROR_USER_ABORT);
    EXPECT_FALSE(BitmapAllocated(bmp));
    // Restores the saved callback so that later renders in the process are not aborted.
    L_SetStatusCallBack(oldCb, oldData, nullptr, nullptr);
}

// PDF pages rendered band by band on several threads, a grey page straight into 8 bits:
// after the eight-bit rule every pixel equals what the page gave when it was rendered on one
// thread into 24 bits, band borders included, and a cancel ends the load between bands.
#include "banded_pdf_fixture.h"
#include "tests/support/file_fixtures.h"

#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <poppler-qt6.h>

#include <algorithm>

using namespace tessary;
using namespace fixtures;

namespace {

constexpr int kDpi = 200;
// 8 x 16 inches at 200 dpi: three bands of 8 MB of 32-bit pixels, whose borders lie at
// rows 1310 and 2620.
constexpr double kWidthInches = 8.13, kHeightInches = 16.07;

// Strokes, curves and lettering crossing the band borders; a coloured mark in the band given
// (-1: none).
QString WritePage(const QTemporaryDir &dir, const char *name, int colourBand)
{
    const QString path = dir.filePath(QString::fromLatin1(name));
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QSizeF(kWidthInches, kHeightInches), QPageSize::Inch));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setResolution(600);
    QPainter p(&writer);
    const int w = writer.width(), h = writer.height();
    const int border1 = 1310 * 3, border2 = 2620 * 3; // in 600 dpi units
    // Hairlines on pixel borders: which row such a line falls on depends on where its band
    // starts.
    p.setPen(QPen(QColor(150, 150, 150), 3));
    for (int x = 600; x < w; x += 600)
        p.drawLine(x, 0, x, h);
    for (int y = 600; y < h; y += 600)
        p.drawLine(0, y, w, y);
    p.setPen(QPen(Qt::black, 1));
    for (int y = 5; y < h; y += 37)
        p.drawLine(0, y, w / 3, y);
    p.setPen(QPen(Qt::black, 5));
    for (int i = 0; i < 60; ++i)
        p.drawLine(i * 80, 0, w - i * 70, h);
    p.setPen(QPen(QColor(90, 90, 90), 2));
    for (int border : {border1, border2}) {
        for (int d = -7; d <= 7; ++d)
            p.drawLine(0, border + d * 2 + 1, w, border + d * 3);
        p.drawEllipse(QPoint(w / 2, border), 900, 301);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(37);
        p.setFont(font);
        p.drawText(100, border + 12, QStringLiteral("SECTION B-B, SCALE 1:20, ALL DIMENSIONS IN MM"));
        for (int i = 0; i < 40; ++i) // bolt circles and arcs
            p.drawEllipse(QRect(200 + i * 110, border - 150 + (i % 7) * 45, 40 + i * 3, 40 + i * 3));
        const QRect hatch(300, border - 700, 2600, 1400);
        p.save();
        p.setClipRect(hatch);
        p.setPen(QPen(QColor(60, 60, 60), 3));
        for (int d = -hatch.height(); d < hatch.width(); d += 40)
            p.drawLine(hatch.left() + d, hatch.bottom(), hatch.left() + d + hatch.height(), hatch.top());
        p.restore();
        p.drawRect(hatch);
    }
    if (colourBand >= 0) {
        p.setPen(QPen(QColor(200, 30, 30), 9));
        p.drawRect(300, colourBand * 1310 * 3 + 600, 2000, 1200);
    }
    p.end();
    return path;
}

L_INT EightBitRule(BITMAPHANDLE *b)
{
    if (L_IsGrayScaleBitmap(b))
        return L_GrayScaleBitmap(b, 8);
    return L_ColorResBitmap(b, b, sizeof(BITMAPHANDLE), 8, CRF_FIXEDPALETTE, nullptr, nullptr, 0, nullptr,
                            nullptr);
}

// Loads as the raster image does: the page's own depth (24), flag 16, then the eight-bit rule.
L_INT LoadForEightBits(const QString &path, int threads, BITMAPHANDLE *b)
{
    LOADFILEOPTION o{};
    L_GetDefaultLoadFileOption(&o, sizeof(o));
    o.Flags += LOADFILE_EIGHT_BIT_NEXT;
    const L_INT previous = L_SetWorkerThreads(threads);
    L_INT rc = L_LoadBitmap(U16(path).c_str(), b, sizeof(BITMAPHANDLE), 24, ORDER_BGR, &o, nullptr);
    L_SetWorkerThreads(previous);
    if (rc == SUCCESS)
        rc = EightBitRule(b);
    return rc;
}

TEST(PdfBandsThreads, EveryPixelEqualsTheOneThreadRendering)
{
    QTemporaryDir dir;
    const struct {
        const char *file;
        int colourBand;
    } cases[] = {{"grey.pdf", -1}, {"colour-first-band.pdf", 0}, {"colour-last-band.pdf", 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = WritePage(dir, c.file, c.colourBand);
        // The page as it was rendered before bands ran on threads: one band after the other.
        BITMAPHANDLE expected = testing_fixture::RenderedInBands(path, kDpi);
        ASSERT_EQ(EightBitRule(&expected), SUCCESS);
        ASSERT_EQ(expected.Height, 3214);
        for (int threads : {1, 4}) {
            SCOPED_TRACE(threads);
            BITMAPHANDLE b{};
            ASSERT_EQ(LoadForEightBits(path, threads, &b), SUCCESS);
            ASSERT_EQ(b.BitsPerPixel, 8);
            ASSERT_EQ(b.Width, expected.Width);
            ASSERT_EQ(b.Height, expected.Height);
            EXPECT_EQ(DifferingPixels(b, expected), 0);
            EXPECT_EQ(L_IsGrayScaleBitmap(&b) != 0, c.colourBand < 0);
            L_FreeBitmap(&b);
        }
        L_FreeBitmap(&expected);
    }
}

TEST(PdfBandsThreads, WithoutTheFlagEveryPageComesAt24Bits)
{
    QTemporaryDir dir;
    const QString path = WritePage(dir, "grey.pdf", -1);
    BITMAPHANDLE b{};
    ASSERT_EQ(Load(path, 24, &b), SUCCESS);
    EXPECT_EQ(b.BitsPerPixel, 24);
    L_FreeBitmap(&b);
}

TEST(PdfBandsThreads, ACancelEndsTheLoadBetweenBands)
{
    QTemporaryDir dir;
    const QString path = WritePage(dir, "grey.pdf", -1);
    for (int threads : {1, 4}) {
        int calls = 0;
        auto cancel = [](L_INT percent, void *user) -> L_INT {
            ++*static_cast<int *>(user);
            return percent >= 30 ? ERROR_USER_ABORT : SUCCESS;
        };
        L_SetStatusCallBack(cancel, &calls, nullptr, nullptr);
        BITMAPHANDLE b{};
        EXPECT_EQ(LoadForEightBits(path, threads, &b), ERROR_USER_ABORT) << threads;
        L_SetStatusCallBack(nullptr, nullptr, nullptr, nullptr);
        EXPECT_FALSE(BitmapAllocated(b));
        EXPECT_GE(calls, 2);
    }
}

} // namespace

// A PDF page as the Qt binding renders it band by band: 8 MB bands of 32-bit pixels, one
// after the other, into the rows of a 24-bit bitmap. What the layer's own roads are held to.
#pragma once

#include "tests/support/file_fixtures.h"
#include "platform/imaging/imaging.h"

#include <QImage>
#include <QString>

#include <gtest/gtest.h>
#include <poppler-qt6.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tessary::testing_fixture {

inline BITMAPHANDLE RenderedInBands(const QString &path, int dpi)
{
    auto doc = Poppler::Document::load(path);
    auto page = doc->page(0);
    const int w = static_cast<int>(std::ceil(page->pageSizeF().width() * dpi / 72.0 - 0.5));
    const int h = static_cast<int>(std::ceil(page->pageSizeF().height() * dpi / 72.0 - 0.5));
    BITMAPHANDLE b{};
    EXPECT_EQ(L_CreateBitmap(&b, sizeof(b), w, h, 24), SUCCESS);
    const int band = std::max(1, 8 * 1024 * 1024 / (w * 4));
    for (int y = 0; y < h; y += band) {
        const QImage image = page->renderToImage(dpi, dpi, 0, y, w, std::min(band, h - y))
                                 .convertToFormat(QImage::Format_RGB32);
        for (int r = 0; r < image.height(); ++r)
            for (int x = 0; x < w; ++x) {
                const QRgb c = image.pixel(x, r);
                std::uint8_t *d = L_BitmapRow(&b, y + r) + x * 3;
                d[0] = static_cast<std::uint8_t>(qBlue(c));
                d[1] = static_cast<std::uint8_t>(qGreen(c));
                d[2] = static_cast<std::uint8_t>(qRed(c));
            }
    }
    return b;
}

// The page as the raster image asks for it, at its own depth, on `threads` workers.
inline L_INT LoadAtOwnDepth(const QString &path, int threads, BITMAPHANDLE *b)
{
    LOADFILEOPTION o{};
    L_GetDefaultLoadFileOption(&o, sizeof(o));
    o.Flags += LOADFILE_EIGHT_BIT_NEXT;
    const L_INT previous = L_SetWorkerThreads(threads);
    const L_INT rc =
        L_LoadBitmap(fixtures::U16(path).c_str(), b, sizeof(BITMAPHANDLE), 24, ORDER_BGR, &o, nullptr);
    L_SetWorkerThreads(previous);
    return rc;
}

} // namespace tessary::testing_fixture

/*
 * Builds and paints the open dialog's preview. ReduceForPreview shrinks an 8-, 24- or 32-bit
 * bitmap into a box, keeping for each screen pixel the darkest source pixel it covers.
 * TPreviewPane caches that picture in fShown and rebuilds it only on a paint after ForceRepaint or
 * a resize has marked it stale.
 */
#include "components/dialogs/preview_pane.h"

#include "components/viewer/lead_image.h"

#include <QPainter>
#include <algorithm>
#include <vector>

namespace tessary {

namespace {

// Integer weighted brightness in 0..255; white gives 255 * 1000 / 1000 = 255.
int Luma(int r, int g, int b) { return (r * 299 + g * 587 + b * 114) / 1000; }

} // namespace

QImage ReduceForPreview(const BITMAPHANDLE &bitmap, QSize maxSize)
{
    // Any other depth, an empty box or an unallocated bitmap gives a null image, and the pane then
    // stays white.
    if (!BitmapAllocated(bitmap) || bitmap.Width <= 0 || bitmap.Height <= 0 || maxSize.isEmpty() ||
        (bitmap.BitsPerPixel != 8 && bitmap.BitsPerPixel != 24 && bitmap.BitsPerPixel != 32))
        return {};
    // boundedTo keeps the picture from growing. 4000 x 2000 into 400 x 400 gives 400 x 200, while
    // 100 x 50 stays 100 x 50.
    const QSize size = QSize(bitmap.Width, bitmap.Height).scaled(maxSize, Qt::KeepAspectRatio).boundedTo(
        QSize(bitmap.Width, bitmap.Height));
    const int W = std::max(1, size.width()), H = std::max(1, size.height());
    QImage out(W, H, QImage::Format_RGB32);
    // Column of each source pixel in the reduced picture.
    std::vector<int> colOf(static_cast<std::size_t>(bitmap.Width));
    for (int x = 0; x < bitmap.Width; ++x)
        colOf[static_cast<std::size_t>(x)] = static_cast<int>(static_cast<std::int64_t>(x) * W / bitmap.Width);
    std::vector<int> best(static_cast<std::size_t>(W));
    std::vector<QRgb> colour(static_cast<std::size_t>(W));
    // Without a palette, every 8-bit index reads as white.
    std::vector<int> lumaOfIndex(256, 255);
    std::vector<QRgb> rgbOfIndex(256, qRgb(255, 255, 255));
    if (bitmap.BitsPerPixel == 8 && bitmap.pPalette) {
        for (int i = 0; i < 256; ++i) {
            const RGBQUAD &q = bitmap.pPalette[i];
            lumaOfIndex[static_cast<std::size_t>(i)] = Luma(q.rgbRed, q.rgbGreen, q.rgbBlue);
            rgbOfIndex[static_cast<std::size_t>(i)] = qRgb(q.rgbRed, q.rgbGreen, q.rgbBlue);
        }
    }
    int y0 = 0;
    for (int oy = 0; oy < H; ++oy) {
        // Output row oy covers source rows y0 to y1. With a height of 2000 and H 200, row 0 takes
        // source rows 0..9.
        const int y1 = static_cast<int>(static_cast<std::int64_t>(oy + 1) * bitmap.Height / H);
        // 256 is above any luma, so the first pixel in a column always wins; a column with no
        // pixel stays white.
        std::fill(best.begin(), best.end(), 256);
        std::fill(colour.begin(), colour.end(), qRgb(255, 255, 255));
        for (int y = y0; y < std::max(y1, y0 + 1) && y < bitmap.Height; ++y) {
            const std::uint8_t *row = L_BitmapRow(&bitmap, y);
            if (bitmap.BitsPerPixel == 8) {
                for (int x = 0; x < bitmap.Width; ++x) {
                    const std::size_t c = static_cast<std::size_t>(colOf[static_cast<std::size_t>(x)]);
                    const int l = lumaOfIndex[row[x]];
                    if (l < best[c]) {
                        best[c] = l;
                        colour[c] = rgbOfIndex[row[x]];
                    }
                }
            } else {
                // Three or four bytes per pixel, stored blue, green, red, so p[2] is red.
                const int step = bitmap.BitsPerPixel / 8;
                for (int x = 0; x < bitmap.Width; ++x) {
                    const std::uint8_t *p = row + x * step;
                    const std::size_t c = static_cast<std::size_t>(colOf[static_cast<std::size_t>(x)]);
                    const int l = Luma(p[2], p[1], p[0]);
                    if (l < best[c]) {
                        best[c] = l;
                        colour[c] = qRgb(p[2], p[1], p[0]);
                    }
                }
            }
        }
        // A Format_RGB32 line holds exactly W QRgb values, one per entry of colour.
        auto *dst = reinterpret_cast<QRgb *>(out.scanLine(oy));
        std::copy(colour.begin(), colour.end(), dst);
        y0 = y1;
    }
    return out;
}

TPreviewPane::TPreviewPane(QWidget *parent) : QWidget(parent)
{
    // paintEvent fills its whole rectangle, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TPreviewPane::ForceRepaint()
{
    // SetImage leaves fStale alone, so a new image is reduced only after this call or a resize.
    fStale = true;
    update();
}

void TPreviewPane::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    fStale = true;
}

void TPreviewPane::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    if (!fImage)
        return;
    if (fStale) {
        // The picture is fitted to the whole widget and then centred.
        fShown = ReduceForPreview(fImage->BitmapHdl(), size());
        fStale = false;
    }
    if (fShown.isNull())
        return;
    p.drawImage(QPoint((width() - fShown.width()) / 2, (height() - fShown.height()) / 2), fShown);
}

} // namespace tessary

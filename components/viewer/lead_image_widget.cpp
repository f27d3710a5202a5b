/*
 * Shows one raster image scaled to fit over a solid background colour. The control holds a
 * non-owning pointer to the image and the colour, and each setter stores its value and asks Qt for
 * a repaint with update(). paintEvent always fills the background first, then paints the image's
 * whole bitmap into the rectangle FitRect gives.
 */
#include "components/viewer/lead_image_widget.h"

#include <QPainter>

namespace tessary::widgets {

TKVQLEADImage::TKVQLEADImage(QWidget *parent) : QWidget(parent) {}

void TKVQLEADImage::SetImage(tessary::TKVQLEADImage *image)
{
    fImage = image;
    update();
}

void TKVQLEADImage::SetColor(TColor c)
{
    fColor = c;
    update();
}

bool TKVQLEADImage::ForceRepaint()
{
    update();
    return true;
}

QRect TKVQLEADImage::FitRect(int bitmapWidth, int bitmapHeight, int clientWidth, int clientHeight)
{
    if (bitmapWidth <= 0 || bitmapHeight <= 0 || clientWidth <= 0 || clientHeight <= 0)
        return QRect();
    // Compared as cross products so that no ratio is formed from a zero.
    const std::int64_t bw = bitmapWidth, bh = bitmapHeight, w = clientWidth, h = clientHeight;
    // Example: a 200 x 100 bitmap in a 300 x 300 client gives 100*300 = 30000 against 200*300 =
    // 60000, so the width fills and the height is 100*300/200 = 150.
    if (bh * w > bw * h)
        return QRect(0, 0, static_cast<int>(bw * h / bh), clientHeight);
    return QRect(0, 0, clientWidth, static_cast<int>(bh * w / bw));
}

void TKVQLEADImage::paintEvent(QPaintEvent *event)
{
    (void)event;
    QPainter painter(this);
    painter.fillRect(rect(), QColor(ColorRed(fColor), ColorGreen(fColor), ColorBlue(fColor)));
    if (!fImage || !fImage->HasBitmap())
        return;
    const QRect fit = FitRect(fImage->BitmapWidth(), fImage->BitmapHeight(), width(), height());
    if (fit.isEmpty())
        return;
    // Source is the whole bitmap; nothing is cropped.
    const RECT src{0, 0, fImage->BitmapWidth(), fImage->BitmapHeight()};
    const RECT dst{fit.left(), fit.top(), fit.left() + fit.width(), fit.top() + fit.height()};
    fImage->PaintDC(&painter, src, dst, dst);
}

} // namespace tessary::widgets

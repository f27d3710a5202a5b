/*
 * Renders a magnified patch of a bitmap: each pixel around the cursor position becomes one square
 * cell, and grid lines, a black frame and two red diagonals are drawn over the cells. PaintTo does
 * all of the drawing into a caller's image. paintEvent gives it a fresh image the size of the
 * widget and copies the result to the screen. The setters only store their values and do not ask
 * for a repaint.
 */
#include "components/viewer/kvq_magnifier_comp.h"

#include "components/viewer/kvq_canvas.h"
#include "components/viewer/viewer_raster_cache.h"

#include <QPainter>

namespace tessary {

TKVQMagnifier_Comp::TKVQMagnifier_Comp(QWidget *Parent) : QWidget(Parent)
{
    // With the defaults this is 11 × 7 + 1 = 78 pixels each way; the extra pixel leaves room for
    // the last grid line and the frame.
    resize(fNumCols * fCellWidth + 1, fNumRows * fCellWidth + 1);
}

bool TKVQMagnifier_Comp::PaintTo(QImage &Target) const
{
    if (!fpBitmap || !BitmapAllocated(*fpBitmap) || Target.isNull())
        return false;
    const int w = Target.width(), h = Target.height(), cw = fCellWidth;
    Target.fill(Qt::white);
    TKVQCanvas canvas(&Target);
    {
        // The painter ends with this block, so it is finished before the canvas draws on the same
        // image.
        QPainter p(&Target);
        L_AccessBitmap(fpBitmap);
        for (int c = 0; c < fNumCols; ++c)
            for (int r = 0; r < fNumRows; ++r) {
                // The offset of 5 puts the cursor pixel in the middle cell of the default 11 × 11
                // grid: for example, column c = 5 reads bitmap column fCursor.x().
                const int row = fCursor.y() + r - 5, col = fCursor.x() + c - 5;
                // Cells beyond the bitmap keep the white background: nothing outside
                // the bitmap is read.
                if (row < 0 || col < 0 || row >= fpBitmap->Height || col >= fpBitmap->Width)
                    continue;
                p.fillRect(c * cw, r * cw, cw, cw, ToQColor(ViewerPixelColor(*fpBitmap, row, col)));
            }
        L_ReleaseBitmap(fpBitmap);
    }
    // Grey lines in XOR mode: the vertical ones are drawn only between cells, while the horizontal
    // ones also run along the top and bottom edges.
    canvas.Pen = TKVQPen{RGBColor(192, 192, 192), 1, psSolid, pmXor};
    for (int i = 1; i <= fNumCols - 1; ++i) {
        canvas.MoveTo(i * cw, 1);
        canvas.LineTo(i * cw, h - 1);
    }
    for (int j = 0; j <= fNumRows; ++j) {
        canvas.MoveTo(1, j * cw);
        canvas.LineTo(w - 1, j * cw);
    }
    canvas.Pen = TKVQPen{0, 1, psSolid, pmCopy};
    canvas.MoveTo(0, 0);
    canvas.LineTo(w - 1, 0);
    canvas.LineTo(w - 1, h - 1);
    canvas.LineTo(0, h - 1);
    canvas.LineTo(0, 0);
    // The red diagonals run corner to corner and cross over the centre cell.
    canvas.Pen.Color = RGBColor(255, 0, 0);
    canvas.MoveTo(0, 0);
    canvas.LineTo(w - 1, h - 1);
    canvas.MoveTo(w - 1, 0);
    canvas.LineTo(0, h - 1);
    return true;
}

void TKVQMagnifier_Comp::paintEvent(QPaintEvent *)
{
    QImage picture(size(), QImage::Format_RGB32);
    // With no bitmap the widget paints nothing at all, not even a background.
    if (!PaintTo(picture))
        return;
    QPainter p(this);
    p.drawImage(0, 0, picture);
}

} // namespace tessary

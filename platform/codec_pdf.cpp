// PDF pages through poppler, rendered in bands so that a large page never exists as one
// 32-bit image; each band becomes B, G, R rows of the bitmap.
#include "platform/imaging_codec.h"

#include <QImage>

#include <poppler-qt6.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace tessary::codec {

namespace {

// Poppler holds each band twice (its own raster and the QImage), beside the 24-bit page.
constexpr qint64 kBandBytes = 8 * 1024 * 1024;

// The document is returned alongside the page, because the page is obtained from it. Locked
// documents are refused. totalPages is set before the page number is checked.
L_INT OpenPage(const QString &path, L_INT page, std::unique_ptr<Poppler::Document> *doc,
               std::unique_ptr<Poppler::Page> *out, PageInfo *info)
{
    *doc = Poppler::Document::load(path);
    if (!*doc || (*doc)->isLocked())
        return ERROR_FILE_FORMAT;
    info->totalPages = (*doc)->numPages();
    if (page < 1 || page > info->totalPages)
        return ERROR_PAGE_NOT_FOUND;
    *out = (*doc)->page(page - 1);
    return *out ? SUCCESS : ERROR_FILE_FORMAT;
}

L_INT Measure(const Poppler::Page &page, const LOADFILEOPTION &options, PageInfo *info)
{
    const QSizeF points = page.pageSizeF();
    info->format = FILE_PDF;
    info->bits = 24;
    info->xres = RenderXRes(options);
    info->yres = RenderYRes(options);
    // PDF sizes are in points of 1/72 inch: 612 points at 300 dpi is 2550 pixels.
    const double w = points.width() * info->xres / 72.0;
    const double h = points.height() * info->yres / 72.0;
    // Degenerate, non-finite or over-a-million-pixel sides are refused as a format error.
    if (!std::isfinite(w) || !std::isfinite(h) || w < 1 || h < 1 || w > 1e6 || h > 1e6)
        return ERROR_FILE_FORMAT;
    // Rounds to the nearest pixel, with halves rounding down: 2550.5 becomes 2550.
    info->width = static_cast<L_INT>(std::ceil(w - 0.5));
    info->height = static_cast<L_INT>(std::ceil(h - 0.5));
    return SUCCESS;
}

void CopyBand(const QImage &band, L_INT firstRow, BITMAPHANDLE *b)
{
    // Rows and columns are clipped to the bitmap in case poppler returns a larger band.
    const L_INT rows = std::min<L_INT>(band.height(), b->Height - firstRow);
    const L_INT width = std::min<L_INT>(band.width(), b->Width);
    for (L_INT r = 0; r < rows; ++r) {
        const QRgb *s = reinterpret_cast<const QRgb *>(band.constScanLine(r));
        std::uint8_t *d = L_BitmapRow(b, firstRow + r);
        for (L_INT x = 0; x < width; ++x, d += 3) {
            // Each pixel is stored as three bytes in blue, green, red order.
            d[0] = static_cast<std::uint8_t>(qBlue(s[x]));
            d[1] = static_cast<std::uint8_t>(qGreen(s[x]));
            d[2] = static_cast<std::uint8_t>(qRed(s[x]));
        }
    }
}

L_INT Render(Poppler::Page &page, const PageInfo &info, BITMAPHANDLE *b)
{
    // A band holds 8 MiB of 32-bit pixels and at least one row: a width of 2550 gives 822 rows.
    const L_INT band = static_cast<L_INT>(std::max<qint64>(1, kBandBytes / (qint64(info.width) * 4)));
    RowProgress progress(info.height);
    for (L_INT y = 0; y < info.height; y += band) {
        const L_INT rows = std::min(band, info.height - y);
        // Passing x, y, width and height renders only this slice of the page at full resolution.
        QImage image = page.renderToImage(info.xres, info.yres, 0, y, info.width, rows);
        if (image.isNull())
            return ERROR_FILE_FORMAT;
        // Other formats are converted so that CopyBand can read each scanline as QRgb values.
        if (image.format() != QImage::Format_ARGB32 && image.format() != QImage::Format_RGB32 &&
            image.format() != QImage::Format_ARGB32_Premultiplied)
            image = image.convertToFormat(QImage::Format_RGB32);
        CopyBand(image, y, b);
        // Progress is reported once per band, and a cancel stops the render.
        if (progress.Row(y) != SUCCESS)
            return ERROR_USER_ABORT;
    }
    return SUCCESS;
}

} // namespace

L_INT PdfInfo(const QString &path, L_INT page, const LOADFILEOPTION &options, PageInfo *info)
{
    std::unique_ptr<Poppler::Document> doc;
    std::unique_ptr<Poppler::Page> p;
    const L_INT rc = OpenPage(path, page, &doc, &p, info);
    return rc != SUCCESS ? rc : Measure(*p, options, info);
}

L_INT PdfLoad(const QString &path, L_INT page, const LOADFILEOPTION &options, BITMAPHANDLE *bitmap,
              PageInfo *info)
{
    std::unique_ptr<Poppler::Document> doc;
    std::unique_ptr<Poppler::Page> p;
    L_INT rc = OpenPage(path, page, &doc, &p, info);
    if (rc != SUCCESS || (rc = Measure(*p, options, info)) != SUCCESS)
        return rc;
    BITMAPHANDLE b{};
    if ((rc = NewBitmap(&b, info->width, info->height, 24, info->xres, info->yres)) != SUCCESS)
        return rc;
    // If rendering fails, the partly filled bitmap is freed and the caller's bitmap is not
    // touched.
    if ((rc = Render(*p, *info, &b)) != SUCCESS) {
        L_FreeBitmap(&b);
        return rc;
    }
    *bitmap = b;
    return SUCCESS;
}

} // namespace tessary::codec

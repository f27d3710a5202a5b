/*
 * Wraps a poppler-qt6 document and its pages. TAcroPDDoc::Open runs the layer's file check, opens
 * the document under a local stop, keeps the input file in shared ownership and sets the render
 * hints. AcquirePage then hands out TAcroPDPage objects, and each page holds its own reference to
 * that file. RenderRect draws a page in horizontal bands into one 24-bit bitmap, composited over
 * white. Open must succeed before pages can be acquired.
 */
#include "platform/pdf/pdf_automation.h"

#include "platform/imaging/imaging_codec.h"

#include <QImage>
#include <algorithm>
#include <cstring>
#include <poppler-qt6.h>

namespace tessary {

bool PdfAutomationAvailable() { return true; }

TAcroPDPage::TAcroPDPage(std::shared_ptr<codec::PdfInput> file, std::unique_ptr<Poppler::Page> page)
    : fFile(std::move(file)), fPage(std::move(page))
{
}
TAcroPDPage::~TAcroPDPage() = default;

QSizeF TAcroPDPage::Size() const { return fPage->pageSizeF(); }

L_INT TAcroPDPage::RenderRect(std::int64_t width, std::int64_t height, int zoomPercent,
                              BITMAPHANDLE *bitmap) const
{
    if (!bitmap || width <= 0 || height <= 0 || zoomPercent <= 0)
        return ERROR_INV_PARAMETER;
    // Each side is capped at 65535 and the area at 2^28 pixels, which also makes the int casts
    // below hold; for example, 20000 x 20000 (4e8) is refused.
    if (width > 65535 || height > 65535 || width * height > (std::int64_t(1) << 28))
        return ERROR_IMAGE_TOO_LARGE;
    const int w = static_cast<int>(width), h = static_cast<int>(height);
    BITMAPHANDLE out{};
    L_INT rc = L_CreateBitmap(&out, sizeof(BITMAPHANDLE), w, h, 24);
    if (rc != SUCCESS)
        return rc;
    // The zoom becomes a resolution: 150% gives 72 * 150 / 100 = 108 dpi, and the bitmap stores
    // that rounded to an integer.
    const double dpi = 72.0 * zoomPercent / 100.0;
    out.XResolution = out.YResolution = static_cast<L_INT>(std::nearbyint(dpi));
    // Bands keep the transient 32-bit copy small whatever the page's size.
    const int band = std::max(1, std::min(h, (4 << 20) / std::max(1, w)));
    // A cancel or the time limit ends the band being drawn, not only the bands to come, and
    // whatever poppler reads from the file meanwhile.
    codec::RenderStop stop;
    const codec::PdfInputWatch watch(*fFile, stop);
    // Rows are split so that each band holds at most 4 Mi pixels; for example, w = 2000 and h =
    // 5000 give bands of 2097 rows at y = 0, 2097 and 4194, and the last has bh = 806.
    for (int y = 0; y < h; y += band) {
        const int bh = std::min(band, h - y);
        // A new reports object is made before each band's render, so the damage check after it
        // belongs to that band.
        const codec::PdfReports reports;
        stop.SetPercent(static_cast<L_INT>((static_cast<std::int64_t>(y) * 100) / h));
        QImage img = stop.Render(*fPage, dpi, dpi, 0, y, w, bh);
        // A stop is checked before the image, so a cancelled render returns the stop's result, not
        // a format error. Until the end, out belongs to this method and is freed on every early
        // exit.
        if (stop.Stopped()) {
            L_FreeBitmap(&out);
            return stop.Result();
        }
        if (img.isNull() || reports.Damaged()) {
            L_FreeBitmap(&out);
            return ERROR_FILE_FORMAT;
        }
        // Pixels are read as 32-bit QRgb, so any other format is converted to non-premultiplied
        // ARGB32 first.
        if (img.format() != QImage::Format_RGB32 && img.format() != QImage::Format_ARGB32)
            img = img.convertToFormat(QImage::Format_ARGB32);
        for (int r = 0; r < bh; ++r) {
            std::uint8_t *dst = L_BitmapRow(&out, y + r);
            // The row is prefilled white, so columns past the image's width and rows past its
            // height stay paper.
            std::memset(dst, 0xFF, static_cast<std::size_t>(out.BytesPerLine));
            if (r >= img.height())
                continue;
            const auto *src = reinterpret_cast<const QRgb *>(img.constScanLine(r));
            const int cols = std::min(w, img.width());
            for (int c = 0; c < cols; ++c) {
                // Transparent areas show as white paper.
                const QRgb px = src[c];
                const int a = qAlpha(px);
                // Blends against white: a = 255 keeps v, a = 0 gives 255, and v = 0 with a = 128
                // gives 255 * 127 / 255 = 127.
                auto over = [a](int v) { return static_cast<std::uint8_t>((v * a + 255 * (255 - a)) / 255); };
                dst[3 * c] = over(qBlue(px));
                dst[3 * c + 1] = over(qGreen(px));
                dst[3 * c + 2] = over(qRed(px));
            }
        }
        // The status callback gets the share of rows finished so far and can end the render
        // between bands.
        if (L_ReportStatus(static_cast<L_INT>((static_cast<std::int64_t>(y + bh) * 100) / h)) ==
            ERROR_USER_ABORT) {
            L_FreeBitmap(&out);
            return ERROR_USER_ABORT;
        }
    }
    *bitmap = out;
    return SUCCESS;
}

TAcroPDDoc::TAcroPDDoc() = default;
TAcroPDDoc::~TAcroPDDoc() = default;

bool TAcroPDDoc::Open(const QString &fileName)
{
    // The old document is closed first, so a failed Open leaves none open.
    Close();
    fLastError = codec::CheckPdfFile(fileName);
    if (fLastError != SUCCESS)
        return false;
    // Documents of the open dialogs and of page loads may render side by side.
    codec::BuildSharedRenderStateOnce();
    codec::RenderStop stop;
    codec::PdfDocument opened;
    // fLastError keeps the reason for any failure, for LastError.
    fLastError = codec::OpenPdfDocument(fileName, stop, &opened);
    if (fLastError != SUCCESS)
        return false;
    // Each later reading watches a stop of its own.
    opened.file->Watch(nullptr);
    opened.doc->setRenderHint(Poppler::Document::Antialiasing, true);
    opened.doc->setRenderHint(Poppler::Document::TextAntialiasing, true);
    opened.doc->setPaperColor(Qt::white);
    // Members are set only once everything has succeeded.
    fFile = std::move(opened.file);
    fDoc = std::move(opened.doc);
    fFileName = fileName;
    return true;
}

bool TAcroPDDoc::Close()
{
    if (!fDoc)
        return false;
    fDoc.reset();
    fFile.reset();
    fFileName.clear();
    return true;
}

int TAcroPDDoc::GetNumPages() const { return fDoc ? fDoc->numPages() : 0; }

std::unique_ptr<TAcroPDPage> TAcroPDDoc::AcquirePage(int index) const
{
    // This method is const but records fLastError, which is mutable.
    if (!fDoc || index < 0 || index >= fDoc->numPages())
        return nullptr;
    // Finding the page and checking what it draws share one stop.
    codec::RenderStop stop;
    std::unique_ptr<Poppler::Page> page;
    {
        // The watch is scoped to this block, so it ends before the page is returned.
        const codec::PdfInputWatch watch(*fFile, stop);
        const codec::PdfReports reports;
        page = fDoc->page(index);
        // A stop takes precedence over damage, and CheckPdfPage counts pages from 1, hence index +
        // 1.
        fLastError = stop.Stopped()               ? stop.Result()
                     : !page || reports.Damaged() ? ERROR_FILE_FORMAT
                                                  : codec::CheckPdfPage(fFileName, index + 1, &stop);
    }
    if (fLastError != SUCCESS)
        return nullptr;
    // The page shares fFile, so the file stays alive while the page does.
    return std::unique_ptr<TAcroPDPage>(new TAcroPDPage(fFile, std::move(page)));
}

} // namespace tessary

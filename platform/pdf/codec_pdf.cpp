// PDF pages through poppler, rendered in bands so that a large page never exists as one
// 32-bit image. Bands are rendered side by side on the layer's workers, each with a poppler
// document of its own (a document is not to be shared between threads). A page whose every
// pixel is grey may go straight into an 8-bit grey bitmap; a coloured one becomes B, G, R
// rows of a 24-bit bitmap. Every band is drawn under the page's RenderStop: a cancel or
// the time limit ends the band being drawn, not only the bands still to come. A page whose
// ink is its images goes no further than RenderPdfPageWhole: bands would decode and scale
// every image once per band.
#include "platform/imaging/imaging_codec.h"
#include "platform/imaging/imaging_internal.h"

#include <QImage>

#include <poppler-qt6.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tessary::codec {

namespace {

// Poppler holds each band twice (its own raster and the QImage). The band borders stay
// where they always were: poppler's rasterising of a band depends on where the band starts,
// and a page must come out the same whatever the number of threads.
constexpr qint64 kBandBytes = 8 * 1024 * 1024;
// How often the thread waiting for the band workers asks whether the page must stop.
constexpr std::chrono::milliseconds kStopPoll{15};

// The page asked for, of a document whose file every read of poppler's takes under `stop`.
L_INT OpenPage(const QString &path, L_INT page, RenderStop &stop, PdfDocument *doc,
               std::unique_ptr<Poppler::Page> *out, PageInfo *info)
{
    L_INT rc = OpenPdfDocument(path, stop, doc);
    if (rc != SUCCESS)
        return rc;
    const PdfReports reports;
    info->totalPages = doc->doc->numPages();
    if (page >= 1 && page <= info->totalPages)
        *out = doc->doc->page(page - 1);
    if (stop.Stopped())
        return stop.Result();
    if (page < 1 || page > info->totalPages)
        return ERROR_PAGE_NOT_FOUND;
    return *out && !reports.Damaged() ? SUCCESS : ERROR_FILE_FORMAT;
}

L_INT Measure(const Poppler::Page &page, const LOADFILEOPTION &options, PageInfo *info)
{
    const QSizeF points = page.pageSizeF();
    info->format = FILE_PDF;
    info->bits = 24;
    info->xres = RenderXRes(options);
    info->yres = RenderYRes(options);
    const double w = points.width() * info->xres / 72.0;
    const double h = points.height() * info->yres / 72.0;
    if (!std::isfinite(w) || !std::isfinite(h) || w < 1 || h < 1)
        return ERROR_FILE_FORMAT;
    // A side no page of the layer can have is refused before it becomes an int.
    if (w > 1e6 || h > 1e6)
        return ERROR_IMAGE_TOO_LARGE;
    info->width = static_cast<L_INT>(std::ceil(w - 0.5));
    info->height = static_cast<L_INT>(std::ceil(h - 0.5));
    return SUCCESS;
}

const QRgb *Pixels(const QImage &band, L_INT r)
{
    return reinterpret_cast<const QRgb *>(band.constScanLine(static_cast<int>(r)));
}

// Writes a rendered band into the page's rows: grey levels into an 8-bit bitmap (false,
// and rows left unfinished, when a pixel has colour), B, G, R into a 24-bit one.
bool TakeBand(const QImage &band, L_INT firstRow, BITMAPHANDLE *b)
{
    const L_INT rows = std::min<L_INT>(band.height(), b->Height - firstRow);
    const L_INT width = std::min<L_INT>(band.width(), b->Width);
    for (L_INT r = 0; r < rows; ++r) {
        const QRgb *s = Pixels(band, r);
        std::uint8_t *d = L_BitmapRow(b, firstRow + r);
        if (b->BitsPerPixel == 8) {
            QRgb colour = 0;
            for (L_INT x = 0; x < width; ++x) {
                const QRgb p = s[x];
                colour |= (p ^ (p >> 8)) & 0xFFFF; // zero while red, green and blue agree
                d[x] = static_cast<std::uint8_t>(p);
            }
            if (colour)
                return false;
            continue;
        }
        for (L_INT x = 0; x < width; ++x, d += 3) {
            d[0] = static_cast<std::uint8_t>(qBlue(s[x]));
            d[1] = static_cast<std::uint8_t>(qGreen(s[x]));
            d[2] = static_cast<std::uint8_t>(qRed(s[x]));
        }
    }
    return true;
}

QImage RenderBand(RenderStop &stop, Poppler::Page &page, const PageInfo &info, L_INT y, L_INT rows)
{
    QImage image = stop.Render(page, info.xres, info.yres, 0, y, info.width, rows);
    if (!image.isNull() && image.format() != QImage::Format_ARGB32 &&
        image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_RGB32);
    return image;
}

// How a pass over the bands ended; Stopped: by the page's RenderStop (cancel or time limit).
enum class Pass { Done, Colour, Failed, Stopped };

// The bands of one page and where they stand; shared by the workers of a pass.
struct Bands {
    Bands(const QString &file, L_INT pageNumber, const PageInfo &page, RenderStop &stopper)
        : path(file), number(pageNumber), info(page), stop(stopper),
          rows(static_cast<L_INT>(std::max<qint64>(1, kBandBytes / (qint64(page.width) * 4)))),
          count(static_cast<int>((page.height + rows - 1) / rows)), done(static_cast<std::size_t>(count))
    {
    }
    const QString path;
    const L_INT number;
    const PageInfo info;
    RenderStop &stop;
    const L_INT rows;
    const int count;
    std::vector<char> done; // bands already in the bitmap
    std::mutex lock;
    std::condition_variable changed;
    std::vector<int> queue; // bands of this pass, taken in order
    std::size_t next = 0;
    int finished = 0;
    bool ended = false; // the pass ends: workers take no further band
    Pass outcome = Pass::Done;

    // Renders one band into b; false ends the pass with the outcome given. A band during
    // whose render poppler found the file damaged fails: what it drew lacks what it could
    // not read.
    bool Render(Poppler::Page &page, int band, BITMAPHANDLE *b, Pass *failure)
    {
        const L_INT y = band * rows;
        const PdfReports reports;
        const QImage image = RenderBand(stop, page, info, y, std::min(rows, info.height - y));
        if (stop.Stopped()) {
            *failure = Pass::Stopped;
            return false;
        }
        if (image.isNull() || reports.Damaged()) {
            *failure = Pass::Failed;
            return false;
        }
        if (!TakeBand(image, y, b)) {
            *failure = Pass::Colour;
            return false;
        }
        return true;
    }
};

void Worker(Bands &bands, BITMAPHANDLE *b)
{
    PdfDocument doc;
    std::unique_ptr<Poppler::Page> page;
    PageInfo ignored;
    Pass failure = Pass::Failed;
    bool ok = false;
    try {
        ok = OpenPage(bands.path, bands.number, bands.stop, &doc, &page, &ignored) == SUCCESS;
    } catch (...) {
    }
    for (;;) {
        int band = -1;
        {
            std::lock_guard<std::mutex> hold(bands.lock);
            if (!ok && !bands.ended) {
                bands.ended = true;
                bands.outcome = bands.stop.Stopped() ? Pass::Stopped : Pass::Failed;
                bands.changed.notify_all();
            }
            if (bands.ended || bands.next >= bands.queue.size())
                return;
            band = bands.queue[bands.next++];
        }
        try {
            ok = bands.Render(*page, band, b, &failure);
        } catch (...) {
            ok = false;
            failure = Pass::Failed;
        }
        std::lock_guard<std::mutex> hold(bands.lock);
        if (ok) {
            bands.done[static_cast<std::size_t>(band)] = 1;
            ++bands.finished;
        } else if (!bands.ended) {
            bands.ended = true;
            bands.outcome = failure;
        }
        bands.changed.notify_all();
        if (!ok)
            return;
    }
}

} // namespace

// Poppler builds its process-wide colour-management state (the LittleCMS profiles and error
// handler) lazily, unguarded, when it sets up the graphics state of a render: workers
// rendering the process's first page side by side free each other's profiles. So before any
// worker starts, one render of a blank page runs on the calling thread, once per process;
// the flag is set only after it succeeded, so a failed attempt is made again next time.
void BuildSharedRenderStateOnce()
{
    static std::mutex lock;
    static bool built = false;
    std::lock_guard<std::mutex> hold(lock);
    if (built)
        return;
    QuietPoppler();
    try {
        const std::unique_ptr<Poppler::Document> doc = Poppler::Document::loadFromData(BlankPdf(72, 72));
        const std::unique_ptr<Poppler::Page> page = doc && !doc->isLocked() ? doc->page(0) : nullptr;
        built = page && !page->renderToImage(1.0, 1.0).isNull();
    } catch (...) {
    }
}

namespace {

// Renders the bands not yet done into b, on the calling thread with its own page or on
// several workers; the calling thread reports progress, and hears a cancel between bands
// and, through the page's RenderStop, while a band is drawn.
Pass RenderPass(Bands &bands, Poppler::Page &page, BITMAPHANDLE *b, RowProgress &progress)
{
    bands.queue.clear();
    for (int i = 0; i < bands.count; ++i)
        if (!bands.done[static_cast<std::size_t>(i)])
            bands.queue.push_back(i);
    const int workers = std::min(imaging_detail::ParallelWorkers(), static_cast<int>(bands.queue.size()));
    if (workers <= 1) {
        for (int band : bands.queue) {
            Pass failure = Pass::Failed;
            bands.stop.SetPercent(static_cast<L_INT>(qint64(band) * bands.rows * 100 / bands.info.height));
            if (!bands.Render(page, band, b, &failure))
                return failure;
            bands.done[static_cast<std::size_t>(band)] = 1;
            if (progress.Row(band * bands.rows) != SUCCESS) {
                bands.stop.Cancel();
                return Pass::Stopped;
            }
        }
        return Pass::Done;
    }
    BuildSharedRenderStateOnce();
    bands.next = 0;
    bands.finished = 0;
    bands.ended = false;
    bands.outcome = Pass::Done;
    std::vector<std::thread> threads;
    try {
        for (int w = 0; w < workers; ++w)
            threads.emplace_back(Worker, std::ref(bands), b);
    } catch (...) { // no thread to be had: end the ones started
        {
            std::lock_guard<std::mutex> hold(bands.lock);
            bands.ended = true;
        }
        for (std::thread &t : threads)
            t.join();
        return Pass::Failed;
    }
    const int total = bands.count - static_cast<int>(bands.queue.size());
    std::unique_lock<std::mutex> hold(bands.lock);
    for (int seen = -1;;) {
        // The workers may spend seconds on one band: the wait wakes to ask the stop.
        if (!bands.changed.wait_for(hold, kStopPoll, [&] { return bands.ended || bands.finished != seen; })) {
            hold.unlock();
            const bool stop = bands.stop.ShouldStop();
            hold.lock();
            if (stop && !bands.ended) {
                bands.ended = true;
                bands.outcome = Pass::Stopped;
            }
            if (bands.ended)
                break;
            continue;
        }
        seen = bands.finished;
        if (bands.ended || seen == static_cast<int>(bands.queue.size()))
            break;
        const L_INT rowsDone = (total + seen) * bands.rows;
        bands.stop.SetPercent(static_cast<L_INT>(qint64(rowsDone) * 100 / bands.info.height));
        hold.unlock();
        const bool cancel = progress.Row(rowsDone) != SUCCESS;
        hold.lock();
        if (cancel) {
            bands.stop.Cancel();
            bands.ended = true;
            bands.outcome = Pass::Stopped;
        }
    }
    bands.ended = true;
    hold.unlock();
    for (std::thread &t : threads)
        t.join();
    return bands.outcome;
}

// A grey page found coloured keeps the bands already rendered: they become grey B, G, R.
L_INT GreyToColour(const Bands &bands, BITMAPHANDLE *b)
{
    BITMAPHANDLE colour{};
    const L_INT rc = NewBitmap(&colour, b->Width, b->Height, 24, b->XResolution, b->YResolution);
    if (rc != SUCCESS)
        return rc;
    for (int band = 0; band < bands.count; ++band) {
        if (!bands.done[static_cast<std::size_t>(band)])
            continue;
        const L_INT first = band * bands.rows, end = std::min(b->Height, first + bands.rows);
        for (L_INT y = first; y < end; ++y) {
            const std::uint8_t *s = L_BitmapRow(b, y);
            std::uint8_t *d = L_BitmapRow(&colour, y);
            for (L_INT x = 0; x < b->Width; ++x, d += 3)
                d[0] = d[1] = d[2] = s[x];
        }
    }
    L_FreeBitmap(b);
    *b = colour;
    return SUCCESS;
}

L_INT Render(const QString &path, L_INT number, Poppler::Page &page, const PageInfo &info, bool greyAllowed,
             RenderStop &stop, BITMAPHANDLE *b)
{
    Bands bands(path, number, info, stop);
    RowProgress progress(info.height);
    if (progress.Row(0) != SUCCESS)
        return ERROR_USER_ABORT;
    bool declined = true;
    L_INT rc = RenderPdfPageScan(path, number, info, greyAllowed, stop, b, &declined);
    if (!declined || rc != SUCCESS)
        return rc;
    rc = RenderPdfPageWhole(path, number, info, greyAllowed, stop, b, &declined);
    if (!declined || rc != SUCCESS)
        return rc;
    rc = NewBitmap(b, info.width, info.height, greyAllowed ? 8 : 24, info.xres, info.yres);
    if (rc != SUCCESS)
        return rc;
    if (greyAllowed)
        imaging_detail::SetGreyPalette(*b);
    Pass pass = RenderPass(bands, page, b, progress);
    if (pass == Pass::Colour && b->BitsPerPixel == 8) {
        if ((rc = GreyToColour(bands, b)) != SUCCESS)
            return rc;
        pass = RenderPass(bands, page, b, progress);
    }
    switch (pass) {
    case Pass::Done:
        return SUCCESS;
    case Pass::Stopped: // every road to it raised the stop first
        return stop.Result();
    default:
        return ERROR_FILE_FORMAT;
    }
}

// The page a caller asks for, measured; the file is checked before poppler opens it, and
// what the page draws before it is rendered (the workers that render its bands reopen a file
// checked here), once while the file stays as it was. The walk over what it draws runs under
// the load's stop: the walk and the render share the page's time.
L_INT OpenCheckedPage(const QString &path, L_INT page, const LOADFILEOPTION &options, RenderStop &stop,
                      PdfDocument *doc, std::unique_ptr<Poppler::Page> *out, PageInfo *info)
{
    std::chrono::steady_clock::duration checked{};
    L_INT rc = CheckPdfPageOnce(
        path, page,
        [&] {
            L_INT verdict = CheckPdfFile(path);
            if (verdict == SUCCESS)
                verdict = OpenPage(path, page, stop, doc, out, info);
            return verdict == SUCCESS ? CheckPdfPage(path, page, &stop) : verdict;
        },
        &checked);
    if (rc == SUCCESS && !*out) {
        stop.Spent(checked);
        rc = OpenPage(path, page, stop, doc, out, info);
    }
    return rc != SUCCESS ? rc : Measure(**out, options, info);
}

} // namespace

QByteArray BlankPdf(double width, double height)
{
    const QByteArray objects[] = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + QByteArray::number(width, 'f', 2) + ' ' +
            QByteArray::number(height, 'f', 2) + "] /Resources << >> /Contents 4 0 R >>",
        "<< /Length 0 >>\nstream\n\nendstream",
    };
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (int i = 0; i < 4; ++i) {
        offsets.append(pdf.size());
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 5\n0000000000 65535 f \n";
    for (qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size 5 /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

L_INT PdfInfo(const QString &path, L_INT page, const LOADFILEOPTION &options, PageInfo *info)
{
    RenderStop stop;
    PdfDocument doc;
    std::unique_ptr<Poppler::Page> p;
    return OpenCheckedPage(path, page, options, stop, &doc, &p, info);
}

L_INT PdfLoad(const QString &path, L_INT page, const LOADFILEOPTION &options, bool greyAllowed,
              BITMAPHANDLE *bitmap, PageInfo *info)
{
    RenderStop stop; // from here: the page's time counts from the start of its load
    PdfDocument doc;
    std::unique_ptr<Poppler::Page> p;
    L_INT rc = OpenCheckedPage(path, page, options, stop, &doc, &p, info);
    if (rc != SUCCESS)
        return rc;
    BITMAPHANDLE b{};
    if ((rc = Render(path, page, *p, *info, greyAllowed, stop, &b)) != SUCCESS) {
        if (BitmapAllocated(b))
            L_FreeBitmap(&b);
        return rc;
    }
    *bitmap = b;
    return SUCCESS;
}

} // namespace tessary::codec

#include "components/dialogs/open_page_read.h"

#include <QFileInfo>

namespace tessary {

namespace {
// The depth a load is asked for to read a page at its own.
constexpr int kOwnDepth = 0;
} // namespace

TPageReadJob::TPageReadJob(TPageReadRequest request, TRasterReads reads, int timeLimitMs,
                           std::function<void()> onDone)
    : fRequest(std::move(request)), fReads(std::move(reads)), fOnDone(std::move(onDone)),
      fLimited(timeLimitMs > 0),
      fDeadline(std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(0, timeLimitMs))),
      fThread([this] { Run(); })
{
}

TPageReadJob::~TPageReadJob()
{
    Stop();
    if (fThread.joinable())
        fThread.join();
}

void TPageReadJob::Stop()
{
    fStop = true;
}

bool TPageReadJob::Finished() const
{
    std::lock_guard<std::mutex> hold(fLock);
    return fDone;
}

bool TPageReadJob::WaitFor(int ms)
{
    std::unique_lock<std::mutex> hold(fLock);
    return fEnded.wait_for(hold, std::chrono::milliseconds(std::max(0, ms)), [this] { return fDone; });
}

TPageReadResult TPageReadJob::TakeResult()
{
    std::lock_guard<std::mutex> hold(fLock);
    return fDone ? std::move(fResult) : TPageReadResult{prfStopped};
}

// The reading thread's status callback: every load and render of the imaging layer asks it,
// and poppler asks it while it draws.
L_INT TPageReadJob::Status(L_INT percent, void *self)
{
    auto *job = static_cast<TPageReadJob *>(self);
    if (job->fStop)
        return ERROR_USER_ABORT;
    if (job->fLimited && std::chrono::steady_clock::now() >= job->fDeadline) {
        job->fTimedOut = true;
        return ERROR_USER_ABORT;
    }
    job->fPercent = std::clamp(percent, 0, 100);
    return SUCCESS;
}

void TPageReadJob::Run()
{
    L_SetStatusCallBack(&TPageReadJob::Status, this, nullptr, nullptr);
    TPageReadResult result;
    try {
        result = fRequest.Pdf ? ReadPdf() : ReadRaster();
    } catch (...) {
        result = TPageReadResult{};
        result.Failure = fRequest.Pdf ? prfPdfRender : prfPage;
        result.Code = -ERROR_LOAD_EXCEPTION;
        result.Message = QString::fromUtf8(L_ErrorText(ERROR_LOAD_EXCEPTION));
    }
    L_SetStatusCallBack(nullptr, nullptr, nullptr, nullptr);
    // What a stopped read drew is not the page, whatever step noticed the stop.
    if (fTimedOut || fStop) {
        const TPageReadFailure why = fTimedOut ? prfTimedOut : prfStopped;
        result = TPageReadResult{};
        result.Failure = why;
    }
    {
        std::lock_guard<std::mutex> hold(fLock);
        fResult = std::move(result);
        fDone = true;
    }
    fEnded.notify_all();
    if (fOnDone)
        fOnDone();
}

TPageReadResult TPageReadJob::ReadRaster()
{
    TPageReadResult r;
    r.Image = std::make_unique<TKVQLEADImage>();
    TKVQLEADImage &img = *r.Image;
    const auto fail = [&r](TPageReadFailure failure) {
        r.Failure = failure;
        r.Code = r.Image->LastError();
        r.Message = r.Image->ErrorMsg();
        r.Image.reset();
        return std::move(r);
    };
    int pages = fRequest.KnownPages;
    if (!fRequest.CheckLoadKnown) {
        if (!fReads.Info(img, fRequest.File))
            return fail(prfInfo);
        if (img.InfoXRes() != img.InfoYRes()) {
            r.Failure = prfResolution;
            r.XRes = img.InfoXRes();
            r.YRes = img.InfoYRes();
            r.Image.reset();
            return r;
        }
        pages = img.InfoTotalPages();
        if (!fReads.Page(img, fRequest.File, img.InfoBits(), 1, pages))
            return fail(prfPage);
        // The check load read page 1 already: that is the page asked for.
        if (BufferPage(fRequest.Page) == 1) {
            r.CheckLoad = true;
            return r;
        }
    }
    img.FreeBitmap();
    // The pages of one file differ in depth (a bilevel first page before grey or colour
    // ones): the page is read at its own, never at the depth page 1's information gave.
    if (!fReads.Page(img, fRequest.File, kOwnDepth, fRequest.Page, pages))
        return fail(prfPage);
    img.ChangeTo8Bit();
    return r;
}

namespace {

// A stopped opening or page check is said as a stopped render is, not as a document or page
// that cannot be opened.
bool StoppedRead(L_INT code, TPageReadResult &r)
{
    if (code != ERROR_RENDER_TIMEOUT && code != ERROR_USER_ABORT)
        return false;
    r.Failure = prfPdfRender;
    r.Code = -code;
    r.Message = QString::fromUtf8(L_ErrorText(code));
    return true;
}

} // namespace

TPageReadResult TPageReadJob::ReadPdf()
{
    TPageReadResult r;
    r.Doc = std::make_unique<TAcroPDDoc>();
    if (!r.Doc->Open(fRequest.File)) {
        if (!StoppedRead(r.Doc->LastError(), r)) {
            r.Failure = prfPdfOpen;
            r.Code = r.Doc->LastError();
        }
        r.Doc.reset();
        return r;
    }
    r.PdfPages = r.Doc->GetNumPages();
    r.PdfPage = r.Doc->AcquirePage(BufferPage(fRequest.Page) - 1);
    if (!r.PdfPage) {
        if (!StoppedRead(r.Doc->LastError(), r))
            r.Failure = prfPdfPage;
        return r;
    }
    const QSizeF size = r.PdfPage->Size();
    r.Plan = PlanPdfRender(size.width(), size.height(), fRequest.Multiplier);
    if (!r.Plan.Error.isEmpty()) {
        r.Failure = prfPdfPlan;
        r.Message = r.Plan.Error;
        return r;
    }
    BITMAPHANDLE rendered{};
    const L_INT rc = r.PdfPage->RenderRect(r.Plan.Width, r.Plan.Height, r.Plan.Zoom, &rendered);
    if (rc != SUCCESS) {
        r.Failure = prfPdfRender;
        r.Code = -rc;
        r.Message = QString::fromUtf8(L_ErrorText(rc));
        return r;
    }
    r.Image = std::make_unique<TKVQLEADImage>();
    TKVQLEADImage &img = *r.Image;
    // The image takes the rendered pixels over; nothing is copied.
    img.BitmapHdl() = rendered;
    img.UpdateDPI(r.Plan.Resolution, r.Plan.Resolution);
    img.SetViewPerspective(TOP_LEFT);
    if (!img.ChangeTo8Bit() || !img.Sharpen(r.Plan.SharpenAmount)) {
        r.Failure = prfPdfImage;
        r.Code = img.LastError();
        r.Message = img.ErrorMsg();
        r.Image.reset();
        return r;
    }
    return r;
}

} // namespace tessary

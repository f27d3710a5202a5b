// Pages read off the window's thread: the preview's read, stopped by a newer one or when the
// dialog hides, and the owner's loads, which wait behind the busy dialog once they take a
// moment. A read's page enters the buffer only on the window's thread, and only whole.
#include "components/dialogs/busy_dialog.h"
#include "components/dialogs/dlg_shell_open_adv.h"
#include "components/dialogs/open_page_read.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QMetaObject>
#include <QPushButton>

namespace tessary {

namespace {
// How often the busy dialog's task lets the window repaint and hears Cancel.
constexpr int kBusyPollMs = 40;
} // namespace

bool TdlgShellOpenAdv::ReadFileInfo(TKVQLEADImage &image, const QString &name)
{
    return image.GetFileInfo(name, 1);
}

bool TdlgShellOpenAdv::ReadPage(TKVQLEADImage &image, const QString &name, int bits, int page, int pages)
{
    return image.Load(name, bits, page, pages);
}

TRasterReads TdlgShellOpenAdv::RasterReads()
{
    TRasterReads reads;
    reads.Info = [this](TKVQLEADImage &image, const QString &name) { return ReadFileInfo(image, name); };
    reads.Page = [this](TKVQLEADImage &image, const QString &name, int bits, int page, int pages) {
        return ReadPage(image, name, bits, page, pages);
    };
    return reads;
}

TdlgShellOpenAdv::TReadContext TdlgShellOpenAdv::ContextFor(const TPageReadRequest &request) const
{
    TReadContext context;
    context.Stamp = StampOf(request.File);
    context.Rerender = request.Pdf && PdfBufferHoldsPage(request.File, request.Page, context.Stamp);
    return context;
}

void TdlgShellOpenAdv::StartPreviewRead(const TPageReadRequest &request)
{
    StopPreviewRead();
    const int generation = ++fPreviewGeneration;
    fPreviewContext = std::make_unique<TReadContext>(ContextFor(request));
    // The reading thread only posts; the page is taken on the window's thread.
    fPreviewRead =
        std::make_unique<TPageReadJob>(request, RasterReads(), fPreviewTimeLimit, [this, generation] {
            QMetaObject::invokeMethod(
                this, [this, generation] { PreviewReadDone(generation); }, Qt::QueuedConnection);
        });
}

void TdlgShellOpenAdv::KeepArrivedPreview()
{
    if (!fPreviewRead || !fPreviewRead->Finished())
        return;
    const std::unique_ptr<TPageReadJob> job = std::move(fPreviewRead);
    const std::unique_ptr<TReadContext> context = std::move(fPreviewContext);
    TPageReadResult result = job->TakeResult();
    // Only a whole page is kept; a failure is reported by the read the owner makes next.
    if (result.Failure == prfNone)
        AdoptRead(*context, job->Request(), result);
}

void TdlgShellOpenAdv::StopPreviewRead()
{
    ReapStoppedReads();
    if (!fPreviewRead)
        return;
    fPreviewRead->Stop();
    // Never waited for here: a key must not wait for a page to notice its stop.
    fStoppedReads.push_back(std::move(fPreviewRead));
    fPreviewContext.reset();
}

void TdlgShellOpenAdv::StopAllReads()
{
    StopPreviewRead();
    fStoppedReads.clear();
}

bool TdlgShellOpenAdv::ReadsRunning()
{
    ReapStoppedReads();
    return fPreviewRead || !fStoppedReads.empty();
}

void TdlgShellOpenAdv::ReapStoppedReads()
{
    std::erase_if(fStoppedReads, [](const std::unique_ptr<TPageReadJob> &job) { return job->Finished(); });
}

void TdlgShellOpenAdv::PreviewReadDone(int generation)
{
    ReapStoppedReads();
    // A read stopped or replaced since it posted this is no longer asked for.
    if (!fPreviewRead || generation != fPreviewGeneration || !fPreviewRead->Finished())
        return;
    const std::unique_ptr<TPageReadJob> job = std::move(fPreviewRead);
    const std::unique_ptr<TReadContext> context = std::move(fPreviewContext);
    // A box of a failed read lets events through: no preview starts inside this one.
    const bool wasBusy = fBusy;
    fBusy = true;
    struct TRestore {
        bool &flag;
        bool value;
        ~TRestore() { flag = value; }
    } restore{fBusy, wasBusy};
    TPageReadResult result = job->TakeResult();
    const TPageReadRequest &request = job->Request();
    const int page = BufferPage(request.Page);
    if (result.Failure == prfTimedOut || result.Failure == prfStopped) {
        ShowPreviewFailure(result.Failure == prfTimedOut);
        return;
    }
    if (!AdoptRead(*context, request, result)) {
        ShowPreviewFailure(false);
        return;
    }
    // The spinner follows the page shown, as it does for raster files.
    ShowPageSpinner(request.Pdf ? fPdfPageCount : KVQLEADImage1->InfoTotalPages(), page);
    OpenPagesBtn->setEnabled(!pnlPage->isHidden());
}

bool TdlgShellOpenAdv::ReadAndWait(const TPageReadRequest &request)
{
    // The owner's load takes over from a preview still running.
    StopPreviewRead();
    const TReadContext context = ContextFor(request);
    TPageReadJob job(request, RasterReads(), 0, nullptr);
    if (!job.WaitFor(kReadBusyDelayMs))
        WaitBehindBusyDialog(job);
    TPageReadResult result = job.TakeResult();
    if (result.Failure == prfStopped || result.Failure == prfTimedOut)
        return false;
    return AdoptRead(context, request, result);
}

void TdlgShellOpenAdv::WaitBehindBusyDialog(TPageReadJob &job)
{
    if (!fReadBusy) {
        fReadBusy = std::make_unique<TBusyDialog>(this);
        fReadBusy->FormStyle = fsStayOnTop;
        fReadBusy->SetScreenCenter(true);
    }
    TBusyDialog &busy = *fReadBusy;
    busy.SetUpPercentTask(QStringLiteral("Opening Drawing"));
    busy.OnExecute = [&busy, &job](TdlgBusy *) {
        struct TCloser {
            TBusyDialog &busy;
            ~TCloser() { busy.CloseDialog(); }
        } closer{busy};
        busy.SetStatusMessage(QStringLiteral("Reading ") + QFileInfo(job.Request().File).fileName());
        // Each progress call lets the window repaint and the Cancel button answer.
        while (!job.WaitFor(kBusyPollMs)) {
            if (busy.Cancelled())
                job.Stop();
            busy.SetProgress(job.Percent());
        }
    };
    // The load's hourglass would hide that Cancel can be pressed.
    QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
    try {
        busy.Execute();
    } catch (...) {
        job.Stop();
    }
    QGuiApplication::restoreOverrideCursor();
    busy.OnExecute = nullptr;
    // The window may close before its task saw the end (a task that raised): the read ends here.
    if (!job.Finished()) {
        job.Stop();
        while (!job.WaitFor(kBusyPollMs)) {
        }
    }
}

bool TdlgShellOpenAdv::AdoptRead(const TReadContext &context, const TPageReadRequest &request,
                                 TPageReadResult &result)
{
    return request.Pdf ? AdoptPdfRead(context, request, result) : AdoptLeadRead(context, request, result);
}

} // namespace tessary

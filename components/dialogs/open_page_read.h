// Reading one page for the open dialog on a thread of its own, so that no file is read or
// drawn on the window's thread: a page of a raster file (or of a PDF read by the imaging
// layer) into an image of its own, or a PDF page rendered at a multiplier. A read can be
// stopped at any time (a newer selection, the dialog closing, the user's Cancel) and past a
// time limit of its own; a stopped read hands back no page, only that it was stopped.
#pragma once

#include "components/dialogs/shell_open_rules.h"
#include "components/viewer/lead_image.h"
#include "platform/pdf/pdf_automation.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace tessary {

// The buffer holds one page; pages below 1 are the first page.
inline int BufferPage(int page)
{
    return page < 1 ? 1 : page;
}

// The step of a read that failed; the dialog words its message from it.
enum TPageReadFailure {
    prfNone,
    prfStopped,    // Stop was called
    prfTimedOut,   // the read's own time limit passed
    prfInfo,       // the file information (Code, Message: the image's error)
    prfResolution, // unequal resolutions (XRes, YRes)
    prfPage,       // the page load (Code, Message: the image's error)
    prfPdfOpen,    // the document does not open
    prfPdfPage,    // no such page, or it cannot be read
    prfPdfPlan,    // the page cannot be rendered at that scale (Message)
    prfPdfRender,  // the render failed (Code: the layer's result code)
    prfPdfImage,   // the rendered page could not become the 8-bit drawing (Code, Message)
};

struct TPageReadRequest {
    bool Pdf = false;
    QString File;
    int Page = 1; // below 1: the first page
    // Raster: the check load of page 1 of File is in the dialog's buffer with this page
    // count, so only Page is read. Otherwise the file's information is read, page 1 is loaded
    // to check the file, and Page is read when it is not page 1. Page is read at its own depth.
    bool CheckLoadKnown = false;
    int KnownPages = 0;
    // PDF: the scale, -1 to let the plan choose one.
    double Multiplier = -1.0;
};

struct TPageReadResult {
    TPageReadFailure Failure = prfNone;
    int Code = 0;
    QString Message;
    int XRes = 0, YRes = 0;
    // The page read, reduced to 8 bits, with its file information; null after a failure.
    std::unique_ptr<TKVQLEADImage> Image;
    // Raster: what Image holds is the check load of page 1.
    bool CheckLoad = false;
    // PDF: the open document and page, how the page was rendered and the document's pages.
    std::unique_ptr<TAcroPDDoc> Doc;
    std::unique_ptr<TAcroPDPage> PdfPage;
    TPdfRenderPlan Plan;
    int PdfPages = 0;
};

// The two reads of a raster file, which the dialog's tests count; called on the reading thread.
struct TRasterReads {
    std::function<bool(TKVQLEADImage &image, const QString &name)> Info;
    std::function<bool(TKVQLEADImage &image, const QString &name, int bits, int page, int pages)> Page;
};

class TPageReadJob
{
public:
    // Starts the read at once. timeLimitMs <= 0: no limit of its own (the imaging layer's
    // limit for drawing a page still holds). onDone runs on the reading thread when the read
    // has ended, whatever the outcome; it must not touch a widget.
    TPageReadJob(TPageReadRequest request, TRasterReads reads, int timeLimitMs, std::function<void()> onDone);
    // Stops the read and waits for its thread.
    ~TPageReadJob();
    TPageReadJob(const TPageReadJob &) = delete;
    TPageReadJob &operator=(const TPageReadJob &) = delete;

    const TPageReadRequest &Request() const { return fRequest; }
    // Asks the read to end; returns at once.
    void Stop();
    bool Finished() const;
    // True when the read ended within ms milliseconds.
    bool WaitFor(int ms);
    // The percentage the read last reported.
    int Percent() const { return fPercent.load(); }
    // The outcome, once Finished; a read that was stopped or timed out holds no page.
    TPageReadResult TakeResult();

private:
    static L_INT Status(L_INT percent, void *self);
    void Run();
    TPageReadResult ReadRaster();
    TPageReadResult ReadPdf();

    const TPageReadRequest fRequest;
    const TRasterReads fReads;
    const std::function<void()> fOnDone;
    const bool fLimited;
    const std::chrono::steady_clock::time_point fDeadline;
    std::atomic<bool> fStop{false};
    std::atomic<bool> fTimedOut{false};
    std::atomic<int> fPercent{0};
    mutable std::mutex fLock;
    std::condition_variable fEnded;
    bool fDone = false;
    TPageReadResult fResult;
    std::thread fThread; // last: it starts once everything above is made
};

} // namespace tessary

// Stopping a PDF render: poppler asks an abort function while it draws (between drawing
// operators), which is the only way to end a slow page short of ending the process.
#include "platform/imaging/imaging_codec.h"

#include <poppler-qt6.h>

namespace tessary {

namespace {
constexpr int kRenderLimitMs = 30000;
std::atomic<int> renderLimitMs{kRenderLimitMs};
} // namespace

L_INT L_SetRenderTimeLimit(L_INT milliseconds)
{
    return renderLimitMs.exchange(milliseconds > 0 ? milliseconds : kRenderLimitMs);
}

L_INT L_RenderTimeLimit()
{
    return renderLimitMs.load();
}

namespace codec {

namespace {
// Poppler asks this every few drawing operators; the payload carries the stop.
bool ShouldAbort(const QVariant &payload)
{
    return reinterpret_cast<RenderStop *>(payload.value<quintptr>())->ShouldStop();
}
// The status callback is a cancel check the caller wrote for progress: asked every few
// milliseconds, not at every operator.
constexpr std::chrono::milliseconds kPollInterval{15};
} // namespace

RenderStop::RenderStop()
    : fOwner(std::this_thread::get_id()),
      fDeadline(std::chrono::steady_clock::now() + std::chrono::milliseconds(renderLimitMs.load()))
{
}

void RenderStop::Stop(L_INT why)
{
    L_INT none = SUCCESS;
    fResult.compare_exchange_strong(none, why);
}

void RenderStop::Cancel()
{
    Stop(ERROR_USER_ABORT);
}

bool RenderStop::ShouldStop()
{
    if (Stopped())
        return true;
    const auto now = std::chrono::steady_clock::now();
    if (now >= fDeadline) {
        Stop(ERROR_RENDER_TIMEOUT);
        return true;
    }
    if (std::this_thread::get_id() == fOwner && now >= fNextPoll) {
        fNextPoll = now + kPollInterval;
        if (L_ReportStatus(fPercent.load()) == ERROR_USER_ABORT)
            Stop(ERROR_USER_ABORT);
    }
    return Stopped();
}

QImage RenderStop::Render(const Poppler::Page &page, double xres, double yres, int x, int y, int w, int h)
{
    if (ShouldStop())
        return {};
    QImage image = page.renderToImage(xres, yres, x, y, w, h, Poppler::Page::Rotate0, nullptr, nullptr,
                                      &ShouldAbort, QVariant::fromValue(reinterpret_cast<quintptr>(this)));
    if (Stopped())
        return {};
    return image;
}

} // namespace codec
} // namespace tessary

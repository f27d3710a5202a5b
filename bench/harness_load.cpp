// tessary-bench load FILE [--page N] [--threads 1|4] [--render-limit MS] [--cancel-after MS]
// [--hash]: one page loaded by the raster image exactly as the program loads a drawing (file
// information, then the page at its own depth and the reduction to 8 bits); --threads 1 keeps
// every step on one thread. --render-limit sets the time a document page may take to draw;
// --cancel-after cancels the load through the status callback that long after it started
// and prints how long the load took to end after the cancel; --hash prints the MD5 of the
// page's pixels as R, G, B rows, to compare the pages of two builds; --hash-dpi DPI loads the
// page alone at its own depth at the resolution given and prints the SHA-1 of its rows instead.
#include "harness_common.h"

#include "components/viewer/lead_image.h"
#include "platform/imaging/imaging_codec.h"

#include <QCryptographicHash>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <thread>

namespace tessary::bench {

namespace {

using Clock = std::chrono::steady_clock;

// Cancels the load on the calling thread once its time has come: a thread of its own marks
// the moment, the status callback hears it at the load's next progress or poll.
class TCancelAfter
{
public:
    explicit TCancelAfter(int ms)
    {
        if (ms < 0)
            return;
        fTimer = std::thread([this, ms] {
            std::unique_lock<std::mutex> hold(fLock);
            if (!fQuit.wait_for(hold, std::chrono::milliseconds(ms), [this] { return fDone; })) {
                fAt = Clock::now();
                fCancel = true;
            }
        });
        L_SetStatusCallBack(&TCancelAfter::Status, this, nullptr, nullptr);
    }
    ~TCancelAfter()
    {
        if (!fTimer.joinable())
            return;
        L_SetStatusCallBack(nullptr, nullptr, nullptr, nullptr);
        {
            std::lock_guard<std::mutex> hold(fLock);
            fDone = true;
        }
        fQuit.notify_all();
        fTimer.join();
    }
    // Milliseconds from the cancel to now; negative when no cancel was made.
    double SinceCancel()
    {
        if (!fCancel)
            return -1;
        std::lock_guard<std::mutex> hold(fLock);
        return std::chrono::duration<double, std::milli>(Clock::now() - fAt).count();
    }

private:
    static L_INT Status(L_INT, void *self)
    {
        return static_cast<TCancelAfter *>(self)->fCancel ? ERROR_USER_ABORT : SUCCESS;
    }
    std::thread fTimer;
    std::mutex fLock;
    std::condition_variable fQuit;
    bool fDone = false;
    Clock::time_point fAt;
    std::atomic<bool> fCancel{false};
};

// The hash of the page's rows: as R, G, B (the same page at another depth or with another
// palette hashes alike, so two builds' loads of one file compare by it) or as they are stored.
QByteArray RowHash(const BITMAPHANDLE &b, QCryptographicHash::Algorithm algorithm, bool asRgb)
{
    QCryptographicHash hash(algorithm);
    QByteArray rgb(asRgb ? static_cast<qsizetype>(b.Width) * 3 : 0, '\0');
    const int rowBytes = (b.Width * b.BitsPerPixel + 7) / 8;
    for (L_INT y = 0; y < b.Height; ++y) {
        if (asRgb) {
            codec::RowToRGB(b, y, reinterpret_cast<std::uint8_t *>(rgb.data()));
            hash.addData(rgb);
        } else {
            hash.addData(QByteArrayView(reinterpret_cast<const char *>(L_BitmapRow(&b, y)), rowBytes));
        }
    }
    return hash.result().toHex();
}

int RunLoad(const QStringList &args)
{
    const QString file = Positional(args, 0);
    bool ok = false;
    const int page = Option(args, QStringLiteral("--page"), QStringLiteral("1")).toInt(&ok);
    const QString threads = Option(args, QStringLiteral("--threads"), QStringLiteral("4"));
    if (file.isEmpty() || !ok || page < 1 ||
        (threads != QLatin1String("1") && threads != QLatin1String("4"))) {
        PrintUsage();
        return 2;
    }
    L_SetWorkerThreads(threads == QLatin1String("1") ? 1 : 0);
    const int limit = Option(args, QStringLiteral("--render-limit"), QStringLiteral("0")).toInt();
    L_SetRenderTimeLimit(limit);
    const int cancelAfter = Option(args, QStringLiteral("--cancel-after"), QStringLiteral("-1")).toInt();
    TCancelAfter cancel(cancelAfter);
    const QString hashDpi = Option(args, QStringLiteral("--hash-dpi"), QString());
    if (!hashDpi.isEmpty()) {
        LOADFILEOPTION o{};
        L_GetDefaultLoadFileOption(&o, sizeof(o));
        o.PageNumber = page;
        o.XResolution = o.YResolution = hashDpi.toInt();
        const std::u16string name = file.toStdU16String();
        BITMAPHANDLE b{};
        const L_INT rc = L_LoadBitmap(name.c_str(), &b, sizeof(BITMAPHANDLE), 0, ORDER_BGR, &o, nullptr);
        if (rc != SUCCESS) {
            std::printf("error %d: %s\n", -rc, L_ErrorText(rc));
            return 1;
        }
        std::printf("hash=%s size=%dx%d bits=%d\n", RowHash(b, QCryptographicHash::Sha1, false).constData(),
                    b.Width, b.Height, b.BitsPerPixel);
        L_FreeBitmap(&b);
        return 0;
    }
    TKVQLEADImage image;
    StageTimer timer;
    // LoadFile's own two steps, timed one by one.
    if (!image.GetFileInfo(file, page)) {
        // A cancel may be heard while the file information is read.
        if (const double sinceCancel = cancel.SinceCancel(); sinceCancel >= 0)
            std::printf("cancel_to_end %.1f ms\n", sinceCancel);
        std::printf("error %d: %s\n", -image.LastError(), qPrintable(image.ErrorMsg()));
        timer.Stage("file_info");
        timer.Print();
        return 1;
    }
    timer.Stage("file_info");
    const int pages = image.InfoTotalPages();
    const bool loaded = image.Load(file, image.InfoBits(), page, pages);
    const double sinceCancel = cancel.SinceCancel();
    timer.Stage("load_8bit");
    if (sinceCancel >= 0)
        std::printf("cancel_to_end %.1f ms\n", sinceCancel);
    if (!loaded) {
        std::printf("error %d: %s\n", -image.LastError(), qPrintable(image.ErrorMsg()));
        timer.Print();
        return 1;
    }
    const BITMAPHANDLE &b = image.BitmapHdl();
    std::printf("size=%dx%d pages=%d dpi=%d,%d bits=%d\n", b.Width, b.Height, pages, b.XResolution,
                b.YResolution, b.BitsPerPixel);
    if (args.contains(QStringLiteral("--hash")))
        std::printf("hash=%s\n", RowHash(b, QCryptographicHash::Md5, true).constData());
    timer.Print();
    PrintPeakMemory();
    return 0;
}

const Registration
    registration({"load",
                  "load FILE [--page N] [--threads 1|4] [--render-limit MS] [--cancel-after MS] "
                  "[--hash] [--hash-dpi DPI]",
                  RunLoad});

} // namespace

} // namespace tessary::bench

#include "components/services/kvq_http.h"

#include "components/services/busy_flag_guard.h"
#include "components/services/http_connection.h"

#include <QEventLoop>
#include <QFile>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>

namespace tessary {

namespace {

constexpr int kBlockSize = 1024;
constexpr int kIdleSliceMs = 50;

bool IsWebScheme(const QUrl &Url)
{
    const QString scheme = Url.scheme().toLower();
    return Url.isValid() && !Url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

// Owns the worker thread; leaving the scope on any path stops the transfer and joins it.
class TTransfer
{
public:
    explicit TTransfer(TTransferRequest Request) : fRequest(std::move(Request))
    {
        fState.Wake = [this] {
            if (fWakePosted)
                return;
            fWakePosted = true;
            QMetaObject::invokeMethod(
                &fNotifier, [this] { Woken(); }, Qt::QueuedConnection);
        };
        fThread.reset(QThread::create([this] { RunTransfer(fState, fRequest); }));
        fThread->start();
    }
    ~TTransfer()
    {
        fState.Abort = true;
        fThread->wait();
    }
    TTransfer(const TTransfer &) = delete;
    TTransfer &operator=(const TTransfer &) = delete;

    // Moves what arrived into Bytes without waiting; true once the transfer has ended and
    // everything was handed over.
    bool Take(QByteArray &Bytes)
    {
        std::lock_guard<std::mutex> guard(fState.Lock);
        Bytes += fState.Pending;
        fState.Pending.clear();
        return fState.Finished;
    }

    // Waits in a local event loop until the worker has something new, SliceMs pass or
    // Interrupt is called. False when the loop was ended from outside: the program is
    // quitting its event loops, and the caller must give up.
    bool Wait(int SliceMs)
    {
        {
            std::lock_guard<std::mutex> guard(fState.Lock);
            if (fState.Finished || !fState.Pending.isEmpty())
                return true;
        }
        QEventLoop loop;
        bool ours = false;
        QTimer tick;
        tick.setSingleShot(true);
        QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
            ours = true;
            loop.quit();
        });
        fLoop = &loop;
        fOurs = &ours;
        tick.start(std::max(SliceMs, 1));
        loop.exec();
        fLoop = nullptr;
        fOurs = nullptr;
        return ours;
    }
    // Ends the current wait now (from a handler the wait runs).
    void Interrupt() { Woken(); }

    // The server said something that is not the file: an error page, or a redirect
    // elsewhere. Known as soon as the head of the final response is in.
    bool NotTheFile()
    {
        std::lock_guard<std::mutex> guard(fState.Lock);
        return fState.NotTheFile;
    }

    // Whether the final response's head is in; if so, Bytes is its Content-Length or -1.
    bool Announced(int64_t &Bytes)
    {
        std::lock_guard<std::mutex> guard(fState.Lock);
        Bytes = fState.Announced;
        return fState.Status != 0;
    }

    // The result code of a finished transfer; while an error page still comes in, its status.
    int Result()
    {
        std::lock_guard<std::mutex> guard(fState.Lock);
        return fState.Finished ? fState.Code : fState.Status;
    }

private:
    void Woken()
    {
        {
            std::lock_guard<std::mutex> guard(fState.Lock);
            fWakePosted = false;
        }
        if (fLoop) {
            *fOurs = true;
            fLoop->quit();
        }
    }

    TTransferRequest fRequest;
    TTransferState fState;
    QObject fNotifier;        // lives on the caller's thread; the worker's wake-ups go to it
    bool fWakePosted = false; // under fState.Lock
    QEventLoop *fLoop = nullptr;
    bool *fOurs = nullptr;
    std::unique_ptr<QThread> fThread;
};

QUrl MakeUrl(const QByteArray &Server, int Port, const QByteArray &Object)
{
    if (Object.contains("://"))
        return QUrl(QString::fromLatin1(Object));
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(QString::fromLatin1(Server));
    if (Port != 80)
        url.setPort(Port);
    QString path = QString::fromLatin1(Object);
    if (!path.startsWith(QLatin1Char('/')))
        path.prepend(QLatin1Char('/'));
    url.setPath(path, QUrl::DecodedMode);
    return url;
}

// Time since a transfer started, against a limit that may change while it runs.
class TElapsed
{
public:
    explicit TElapsed(TClock Clock) : fClock(std::move(Clock)), fStart(fClock()) {}
    // Milliseconds left of LimitMs; -1 for no limit (LimitMs < 0).
    int64_t Left(int64_t LimitMs) const
    {
        return LimitMs < 0 ? -1 : std::max<int64_t>(0, LimitMs - (fClock() - fStart));
    }

private:
    TClock fClock;
    int64_t fStart;
};

// Whether a download still gains its minimum over the last window of time. It keeps the
// times at which the received total crossed each step (a thirty-second of the minimum, at most
// a KB), as far back as the minimum reaches, so it holds a few dozen readings whatever the size
// and the window.
class TStallWatch
{
public:
    TStallWatch(TClock Clock, int WindowMs)
        : fClock(std::move(Clock)), fWindowMs(WindowMs),
          fMinBytes(int64_t(WindowMs) * kStallBytesPerSecond / 1000),
          fStep(std::clamp<int64_t>(fMinBytes / 32, 1, 1024)), fStart(WindowMs > 0 ? fClock() : 0)
    {
    }

    void Received(int64_t Bytes)
    {
        if (fWindowMs <= 0 || Bytes <= 0)
            return;
        const int64_t before = fTotal;
        fTotal += Bytes;
        if (fReadings.empty() || fTotal / fStep != before / fStep)
            fReadings.push_back({fClock(), fTotal});
    }

    bool Stalled()
    {
        if (fWindowMs <= 0)
            return false;
        // The total was a minimum's worth behind until the first reading above that mark: a
        // download stalls when that is a window ago (or, short of a minimum, the start is).
        const int64_t behind = fTotal - fMinBytes;
        while (fReadings.size() >= 2 && fReadings[1].Bytes <= behind)
            fReadings.pop_front();
        int64_t since = fStart;
        if (!fReadings.empty() && fReadings.front().Bytes <= behind)
            since = fReadings.size() >= 2 ? fReadings[1].At : fReadings.front().At;
        return fClock() - since >= fWindowMs;
    }

private:
    struct TReading {
        int64_t At;
        int64_t Bytes;
    };
    TClock fClock;
    int fWindowMs;
    int64_t fMinBytes;
    int64_t fStep;
    int64_t fStart;
    int64_t fTotal = 0;
    std::deque<TReading> fReadings;
};

// One wait of a transfer's caller: -1 to go on, else the code that ends the transfer.
// LeftMs: the time left before the deadline, -1 for none.
int WaitStep(TTransfer &Transfer, int64_t LeftMs, const bool &CancelRequested,
             const std::function<void()> &OnIdle)
{
    if (CancelRequested)
        return http_codes::Cancelled;
    if (LeftMs == 0)
        return http_codes::Timeout;
    const int slice = LeftMs < 0 ? kIdleSliceMs : static_cast<int>(std::min<int64_t>(kIdleSliceMs, LeftMs));
    if (!Transfer.Wait(slice))
        return http_codes::Cancelled;
    if (OnIdle)
        OnIdle();
    return CancelRequested ? http_codes::Cancelled : -1;
}

[[noreturn]] void FileError(const QString &What, const QString &FileName, const QString &Why)
{
    throw eKVQHTTPFileError((What + " " + FileName + ": " + Why).toStdString());
}

// Opens FileName for writing, never through a link and never when another user owns it: a
// file planted under the expected name must not receive the download.
void OpenOwnFile(QFile &File, const QString &FileName)
{
    const QByteArray path = QFile::encodeName(FileName);
    // Not truncated before it is known to be ours; non-blocking so a planted pipe cannot hang.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0)
        FileError("Cannot create file", FileName, QString::fromLocal8Bit(std::strerror(errno)));
    struct stat info {
    };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
        ::close(fd);
        FileError("Will not write file", FileName, QStringLiteral("it is not a file of this user"));
    }
    if (::ftruncate(fd, 0) != 0 || !File.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        FileError("Cannot write file", FileName, QString::fromLocal8Bit(std::strerror(errno)));
    }
}

} // namespace

int64_t DownloadDeadlineMs(int64_t Bytes, int64_t StallWindowMs)
{
    const int64_t bytes = std::max<int64_t>(Bytes, 0);
    // In two steps, so that no size overflows; the part of a second rounds up, so that a
    // download at exactly the least rate is not cut a moment before its end.
    const int64_t rest = bytes % kStallBytesPerSecond * 1000;
    return std::max(kDownloadStartMs, StallWindowMs) + bytes / kStallBytesPerSecond * 1000 +
           (rest + kStallBytesPerSecond - 1) / kStallBytesPerSecond;
}

int64_t SteadyClockMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void TKVQHTTPGet::Cancel()
{
    fCancelRequested = true;
    if (fInterrupt)
        fInterrupt();
}

int TKVQHTTPGet::Post()
{
    TBusyFlagGuard active(fActive);
    if (!active)
        return http_codes::InternalError;
    fCancelRequested = false;
    fPostResult.clear();
    const QUrl url = MakeUrl(Server, Port, Action);
    int result = http_codes::UnknownScheme;
    if (IsWebScheme(url)) {
        TTransfer transfer({url, MakeUrl(Server, Port, "/"), "POST", Data, Agent, Header, UserName, Password,
                            TimeoutMs, kMaxPostReplyBytes});
        fInterrupt = [&transfer] { transfer.Interrupt(); };
        const TElapsed elapsed(Clock);
        for (;;) {
            if (transfer.Take(fPostResult)) {
                result = transfer.Result();
                break;
            }
            result =
                WaitStep(transfer, elapsed.Left(DeadlineMs > 0 ? DeadlineMs : -1), fCancelRequested, OnIdle);
            if (result >= 0)
                break;
        }
        fInterrupt = nullptr;
    }
    if (result == http_codes::TooLarge)
        fPostResult.clear();
    fError = static_cast<uint32_t>(result);
    return result;
}

int TKVQHTTPGet::GetInetFile(const QByteArray &fileURL, const QString &FileName)
{
    TBusyFlagGuard active(fActive);
    if (!active)
        return http_codes::InternalError;
    fCancelRequested = false;
    const QUrl url = MakeUrl(Server, Port, fileURL);
    if (!IsWebScheme(url))
        return http_codes::UnknownScheme;
    QFile file;
    OpenOwnFile(file, FileName);
    TTransfer transfer({url,
                        MakeUrl(Server, Port, "/"),
                        "GET",
                        {},
                        Agent,
                        Header,
                        UserName,
                        Password,
                        TimeoutMs,
                        MaxFileBytes,
                        RequireProvenEnd});
    fInterrupt = [&transfer] { transfer.Interrupt(); };
    struct TForget {
        std::function<void()> &Interrupt;
        ~TForget() { Interrupt = nullptr; }
    } forget{fInterrupt};
    // The stall watch starts first: the deadline then runs from no earlier a reading than
    // the windows it must outlast.
    TStallWatch stall(Clock, StallWindowMs);
    const TElapsed elapsed(Clock);
    auto deadline = [&]() -> int64_t {
        if (!DeadlineFollowsSize)
            return DeadlineMs > 0 ? DeadlineMs : -1;
        int64_t announced = -1;
        if (!transfer.Announced(announced))
            return DownloadDeadlineMs(0, StallWindowMs);
        const int64_t size = announced >= 0 ? announced : MaxFileBytes;
        return size < 0 ? -1 : DownloadDeadlineMs(size, StallWindowMs);
    };
    QByteArray buffer;
    int blocks = 0;
    bool cancel = false;
    // One event per block written, and one for the final empty read, as a reader of
    // 1 KB blocks would see them.
    auto writeBlock = [&](qsizetype Size) {
        if (Size > 0 && file.write(buffer.constData(), Size) != Size)
            FileError("Cannot write file", FileName, file.errorString());
        buffer.remove(0, Size);
        ++blocks;
        if (OnGetFileStatus)
            OnGetFileStatus(blocks, cancel, this);
    };
    int result = -1;
    bool notTheFile = false;
    while (result < 0) {
        const qsizetype had = buffer.size();
        const bool done = transfer.Take(buffer);
        stall.Received(buffer.size() - had);
        if (transfer.NotTheFile()) {
            notTheFile = true;
            result = transfer.Result();
            break;
        }
        while (!cancel && (buffer.size() >= kBlockSize || (done && !buffer.isEmpty())))
            writeBlock(std::min<qsizetype>(kBlockSize, buffer.size()));
        if (!cancel && done) {
            result = transfer.Result();
            if (result == 0)
                writeBlock(0);
        }
        if (cancel)
            result = http_codes::Cancelled;
        else if (!done && stall.Stalled())
            result = http_codes::Timeout;
        else if (!done)
            result = WaitStep(transfer, elapsed.Left(deadline()), fCancelRequested, OnIdle);
    }
    if (notTheFile) {
        file.close();
        QFile::remove(FileName);
    }
    return result;
}

} // namespace tessary

// The program's two HTTP transfers: a POST of a form body whose reply is kept as text, and
// a GET of one file streamed to disk in 1 KB blocks with a progress and cancel event.
//
// Both calls are synchronous for their caller. The transfer runs on a worker thread with its
// own network access manager; the calling thread waits for its bytes in a local event loop,
// so the program's windows keep painting, timers keep firing and a Cancel button works while
// it waits. OnIdle is called about every 50 ms of that wait; Cancel() ends the transfer at
// once. A call on a client that is already waiting (re-entered from the wait) does nothing
// and returns InternalError.
//
// What a hostile or broken server can do is bounded: a Post reply is capped at 1 MiB, a
// download at MaxFileBytes, memory stays a few MiB whatever the size (the worker reads no
// further ahead than the caller has written), redirects are followed only to the same
// scheme, host and port, and the user name and password go only to Server itself.
//
// Failures come back as an integer result, never as an exception, except that a local file
// GetInetFile cannot create or write raises eKVQHTTPFileError. Result codes: 0 success,
// 3 cancelled (OnGetFileStatus, Cancel(), or the program quitting its event loops),
// 400..599 the server's error status (an error page is never taken for the reply or the
// file), and otherwise the classic Internet error numbers: 12002 time-out (no byte for
// TimeoutMs, the overall deadline passed, or a download stalled: see StallWindowMs), 12004
// any other failure, 12006 a scheme other than http or https, 12007 host not found, 12029 no
// connection, 12030 connection broken off (a body shorter than announced and a chunked body
// without its last chunk included), 12152 a reply that is not valid HTTP (a status line
// outside 100..599, more interim 1xx replies or trailer lines than http_response_parser.h
// allows), 12156 a redirect elsewhere, or one without a Location; 12900 a reply larger than
// the caller allows, and 12901 a file whose end the reply does not mark (RequireProvenEnd).
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <stdexcept>

namespace tessary {

class eKVQHTTPFileError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class TKVQHTTPGet;
// Cancel is in/out: set it to end the download after the current block.
using TGetFileStatus = std::function<void(int BlockCount, bool &Cancel, TKVQHTTPGet *Sender)>;

namespace http_codes {
constexpr int Cancelled = 3;
constexpr int Timeout = 12002;
constexpr int InternalError = 12004;
constexpr int UnknownScheme = 12006;
constexpr int NameNotResolved = 12007;
constexpr int CannotConnect = 12029;
constexpr int ConnectionAborted = 12030;
constexpr int InvalidResponse = 12152;
constexpr int RedirectRefused = 12156;
constexpr int TooLarge = 12900;
constexpr int EndUnproven = 12901;
} // namespace http_codes

// The largest Post reply kept; a longer one is a failure (TooLarge).
inline constexpr qsizetype kMaxPostReplyBytes = 1024 * 1024;
// The overall limit the program's inquiries and reports give a Post.
inline constexpr int kPostDeadlineMs = 60000;
// The longest time without a byte before a transfer gives up.
inline constexpr int kByteGapMs = 30000;
// A download that gains less than about 1 KB a second over a minute has stalled, whatever
// its deadline: a large file's deadline is days away.
inline constexpr int kStallWindowMs = 60000;
inline constexpr int64_t kStallBytesPerSecond = 1024;
// A download's overall deadline: a minute to start (or the stall window, when longer), then
// the size at the least rate the stall watch lets pass. A download the stall watch lets run
// is never cut by its deadline: it gains that rate over every window, so it ends within one
// window and its size at that rate. The deadline alone still bounds a download that is
// watched for no stall, and a trickling server cannot hold the caller for longer than the
// file's size can explain.
inline constexpr int64_t kDownloadStartMs = 60000;
int64_t DownloadDeadlineMs(int64_t Bytes, int64_t StallWindowMs = 0);
// Milliseconds of a monotonic clock.
using TClock = std::function<int64_t()>;
int64_t SteadyClockMs();

class TKVQHTTPGet
{
public:
    // Posts Data unchanged to Action on Server with Header and Agent. Returns 0 or an
    // error code, also kept in Error; the reply body is in PostResult either way.
    int Post();
    // Fetches fileURL (a path on Server, with or without a leading "/", or an absolute
    // http URL) into FileName, overwriting it. FileName is never written through a link,
    // nor when it belongs to another user (eKVQHTTPFileError). A file that is not complete
    // is left as far as it came, except that a server error page is not left behind.
    int GetInetFile(const QByteArray &fileURL, const QString &FileName);
    // Ends the running transfer now; it returns 3 (cancelled).
    void Cancel();

    QByteArray Server;
    int Port = 80;
    QByteArray Action;
    QByteArray Data;
    bool Enabled = true;
    QByteArray Agent;
    QByteArray Header;
    QByteArray UserName;
    QByteArray Password;
    // A transfer during which nothing arrives for this long ends with the time-out code.
    int TimeoutMs = kByteGapMs;
    // A transfer still running this long after it started ends with the time-out code;
    // 0 sets no limit.
    int DeadlineMs = 0;
    // GetInetFile: instead of DeadlineMs, the deadline is DownloadDeadlineMs of the size the
    // reply announces (its Content-Length; MaxFileBytes for a chunked body; 0 until the
    // head is in) and of StallWindowMs.
    bool DeadlineFollowsSize = false;
    // GetInetFile: a download that gains fewer than kStallBytesPerSecond a second over any
    // stretch of this many milliseconds ends with the time-out code; 0 sets no such limit.
    int StallWindowMs = 0;
    // GetInetFile: a body longer than this ends with TooLarge, at once when its
    // Content-Length says so, else once this many bytes and one more have arrived; -1 sets
    // no limit.
    int64_t MaxFileBytes = -1;
    // GetInetFile: only a body whose end is proven (its Content-Length, or the last chunk of
    // a chunked body) is a success; one that the connection's close would end is refused
    // before any of it is written (EndUnproven).
    bool RequireProvenEnd = false;
    // The time the deadlines are measured in.
    TClock Clock = SteadyClockMs;

    const QByteArray &PostResult() const { return fPostResult; }
    uint32_t Error() const { return fError; }

    TGetFileStatus OnGetFileStatus;
    std::function<void()> OnIdle;

private:
    QByteArray fPostResult;
    uint32_t fError = 0;
    bool fActive = false;
    bool fCancelRequested = false;
    std::function<void()> fInterrupt; // ends the running transfer's current wait
};

} // namespace tessary

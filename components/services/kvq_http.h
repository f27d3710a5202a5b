// The program's two HTTP transfers: a POST of a form body whose reply is kept as text, and
// a GET of one file streamed to disk in 1 KB blocks with a progress and cancel event.
//
// Both calls are synchronous for their caller, but neither processes the caller's events:
// the transfer runs on a worker thread with its own network access manager, and the calling
// thread waits for its bytes. OnIdle is called about every 50 ms of that wait, so an owner
// running the transfer as a busy dialog's task can keep its window alive and cancelable.
//
// Failures come back as an integer result, never as an exception, except that a local file
// GetInetFile cannot create or write raises eKVQHTTPFileError. Result codes: 0 success,
// 3 cancelled by OnGetFileStatus, 400..599 the server's error status (an error page is never
// taken for the reply or the file), and otherwise the classic Internet error numbers
// (12002 time-out, 12007 host not found, 12029 no connection, 12030 connection broken off,
// the body shorter than announced included, 12004 any other network failure).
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
} // namespace http_codes

class TKVQHTTPGet
{
public:
    // Posts Data unchanged to Action on Server with Header and Agent. Returns 0 or an
    // error code, also kept in Error; the reply body is in PostResult either way.
    int Post();
    // Fetches fileURL (a path on Server, with or without a leading "/", or an absolute
    // http URL) into FileName, overwriting it. A file that is not complete is left as far
    // as it came, except that a server error page is not left behind as the file.
    int GetInetFile(const QByteArray &fileURL, const QString &FileName);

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
    int TimeoutMs = 30000;

    const QByteArray &PostResult() const { return fPostResult; }
    uint32_t Error() const { return fError; }

    TGetFileStatus OnGetFileStatus;
    std::function<void()> OnIdle;

private:
    QByteArray fPostResult;
    uint32_t fError = 0;
};

} // namespace tessary

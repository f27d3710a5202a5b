// The worker side of an HTTP transfer: one request over a connection of its own, with the
// redirects and the authentication it allows, handing the body of the final response to the
// waiting caller no faster than the caller takes it.
#pragma once

#include <QByteArray>
#include <QUrl>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

namespace tessary {

struct TTransferRequest {
    QUrl Url;
    QUrl Origin; // the configured server: the only one that gets the credentials
    QByteArray Verb;
    QByteArray Body;
    QByteArray Agent;
    QByteArray Header; // extra header lines, "Name: value" separated by line breaks
    QByteArray UserName;
    QByteArray Password;
    int TimeoutMs = 30000; // the longest time without a byte
    int64_t Limit = -1;    // body bytes allowed; -1 none
    // Refuse a body that only the connection's close would end (EndUnproven).
    bool RequireProvenEnd = false;
};

// What the worker hands to the waiting caller, under Lock.
struct TTransferState {
    std::mutex Lock;
    QByteArray Pending;
    bool Finished = false;
    int Code = 0;            // the transfer's result once Finished (codes of kvq_http.h)
    bool NotTheFile = false; // the final response is an error page or a refused redirect
    int Status = 0;          // the final response's status once its head is in, else 0
    int64_t Announced = -1;  // its Content-Length once its head is in; -1 none
    // Called by the worker under Lock when there is something new for the caller.
    std::function<void()> Wake;
    std::atomic<bool> Abort{false};
};

// Reads ahead at most PendingCap bytes the caller has not taken yet.
constexpr qsizetype kPendingCap = 1024 * 1024;

// Runs on the worker thread until the transfer has ended or State.Abort is set.
void RunTransfer(TTransferState &State, const TTransferRequest &Req);

bool SameOrigin(const QUrl &A, const QUrl &B);

} // namespace tessary

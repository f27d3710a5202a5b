// Reads one HTTP/1.1 response as it comes off the connection: the status line, the header
// lines and the body, whose end it knows from Content-Length, from the last chunk of a
// chunked body, or from the connection closing. A body that stops short of its announced
// end is reported as truncated, never as complete.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

namespace tessary {

class THttpResponseParser
{
public:
    enum class TOutcome {
        Reading,   // more bytes are needed
        Complete,  // the whole response is in
        Truncated, // the connection closed before the response was whole
        Invalid,   // not an HTTP response: bad status line or code, bad length or chunk
    };

    // The body of a response to HEAD, or of status 204 and 304, is empty whatever the
    // headers say.
    explicit THttpResponseParser(bool HeadRequest = false) : fHeadRequest(HeadRequest) {}

    // Takes the next bytes of the connection; decoded body bytes are appended to Body.
    // Bytes after the end of the response are ignored.
    TOutcome Feed(const QByteArray &Bytes, QByteArray &Body);
    // The connection has closed.
    TOutcome EndOfStream();

    TOutcome Outcome() const { return fOutcome; }
    // Whether the final status line and headers are in (interim 1xx responses are skipped).
    bool HeadComplete() const { return fState != TState::Head; }
    int Status() const { return fStatus; }
    // The value of the first header of that name (any case); empty when there is none.
    QByteArray Header(const QByteArray &Name) const;

private:
    enum class TState { Head, Length, ChunkSize, ChunkData, ChunkEnd, Trailer, UntilClose, Done };

    bool ParseHead(const QByteArray &Head);
    bool ChooseBody();
    void Fail(TOutcome Outcome);
    void Finish();
    bool TakeLine(QByteArray &Line);

    bool fHeadRequest;
    TState fState = TState::Head;
    TOutcome fOutcome = TOutcome::Reading;
    QByteArray fBuffer; // head or chunk framing not yet complete
    int fStatus = 0;
    QList<QPair<QByteArray, QByteArray>> fHeaders;
    qint64 fRemaining = 0;
};

} // namespace tessary

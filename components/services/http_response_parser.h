// Reads one HTTP/1.1 response as it comes off the connection: the status line, the header
// lines and the body, whose end it knows from Content-Length, from the last chunk of a
// chunked body, or from the connection closing. A body that stops short of its announced
// end is reported as truncated, never as complete. What a server may send around the body
// is bounded: at most kMaxInterimResponses interim (1xx) responses before the final one and
// kMaxTrailerLines trailer lines after a chunked body; more is not a valid response.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

namespace tessary {

inline constexpr int kMaxInterimResponses = 8;
inline constexpr int kMaxTrailerLines = 64;

class THttpResponseParser
{
public:
    // How the body's end is known, once the head is in.
    enum class TBodyEnd {
        None,    // no body (HEAD, 204, 304) or the head is not in yet
        Length,  // Content-Length
        Chunked, // the last chunk
        Close,   // only the connection's close: a cut body looks the same
    };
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
    TBodyEnd BodyEnd() const { return fBodyEnd; }
    // The body length the head announces (Content-Length); -1 when it announces none.
    qint64 AnnouncedLength() const { return fBodyEnd == TBodyEnd::Length ? fLength : -1; }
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
    qint64 fLength = 0;
    TBodyEnd fBodyEnd = TBodyEnd::None;
    int fInterim = 0;
    int fTrailerLines = 0;
};

} // namespace tessary

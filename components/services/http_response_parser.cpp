/*
 * Implements the response parser as a state machine driven by Feed calls. Bytes collect in fBuffer
 * until the blank line that ends the head, and ParseHead turns the head into a status and header
 * pairs with lower-cased names. ChooseBody then picks the body state. Body bytes flow straight
 * from the input into the caller's Body, while chunk-size, chunk-end and trailer lines pass
 * through fBuffer one line at a time. Fail and Finish both move to Done and empty fBuffer, and
 * after that Feed ignores further bytes and returns the stored outcome.
 */
#include "components/services/http_response_parser.h"

#include <algorithm>

namespace tessary {

namespace {

// A head not ended within kMaxHead bytes, or a chunk or trailer line longer than kMaxLine, makes
// the response Invalid.
constexpr qsizetype kMaxHead = 64 * 1024;
constexpr qsizetype kMaxLine = 4096;

// A decimal number of digits only, within what a signed 64-bit length holds.
bool ParseDecimal(const QByteArray &Text, qint64 &Value)
{
    if (Text.isEmpty() || Text.size() > 18)
        return false;
    Value = 0;
    for (const char c : Text) {
        if (c < '0' || c > '9')
            return false;
        Value = Value * 10 + (c - '0');
    }
    return true;
}

// Accepts hex digits in either case. At most 15 digits stay below 2^60, so there is no overflow.
// Example: "1a" gives 26.
bool ParseHex(const QByteArray &Text, qint64 &Value)
{
    if (Text.isEmpty() || Text.size() > 15)
        return false;
    Value = 0;
    for (const char c : Text) {
        int digit = 0;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        Value = Value * 16 + digit;
    }
    return true;
}

} // namespace

QByteArray THttpResponseParser::Header(const QByteArray &Name) const
{
    // ParseHead stored the names lower-cased, so lowering the asked name makes the match ignore
    // case. Among repeated headers, the first one wins.
    const QByteArray key = Name.toLower();
    for (const auto &header : fHeaders)
        if (header.first == key)
            return header.second;
    return {};
}

void THttpResponseParser::Fail(TOutcome Outcome)
{
    fOutcome = Outcome;
    fState = TState::Done;
    fBuffer.clear();
}

void THttpResponseParser::Finish()
{
    fOutcome = TOutcome::Complete;
    fState = TState::Done;
    fBuffer.clear();
}

bool THttpResponseParser::TakeLine(QByteArray &Line)
{
    // False leaves fBuffer unchanged. Otherwise the line feed and the text before it leave
    // fBuffer, and one carriage return before the line feed is dropped.
    const qsizetype end = fBuffer.indexOf('\n');
    if (end < 0)
        return false;
    Line = fBuffer.left(end);
    if (Line.endsWith('\r'))
        Line.chop(1);
    fBuffer.remove(0, end + 1);
    return true;
}

bool THttpResponseParser::ParseHead(const QByteArray &Head)
{
    // Lines may end in CRLF or in a bare LF.
    QList<QByteArray> lines = Head.split('\n');
    for (QByteArray &line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    const QByteArray statusLine = lines.value(0);
    const QList<QByteArray> parts = statusLine.split(' ');
    qint64 code = 0;
    // The code must be the second space-separated part and exactly three digits from 100 to 599.
    // "HTTP/1.1 200 OK" gives 200, while a double space makes that part empty and the head
    // invalid.
    if (!statusLine.startsWith("HTTP/1.") || parts.size() < 2 || parts[1].size() != 3 ||
        !ParseDecimal(parts[1], code) || code < 100 || code > 599)
        return false;
    fStatus = static_cast<int>(code);
    // Cleared so the headers of a skipped interim response do not remain.
    fHeaders.clear();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        // A line with no colon, or one that starts with its colon, makes the whole head invalid.
        if (colon <= 0)
            return false;
        fHeaders.append({lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed()});
    }
    return true;
}

// Decides how the body ends. False for lengths that contradict each other or are not numbers.
bool THttpResponseParser::ChooseBody()
{
    // These have no body, so the response is complete at the end of its head and later bytes are
    // ignored.
    if (fHeadRequest || fStatus == 204 || fStatus == 304) {
        Finish();
        return true;
    }
    const QByteArray encoding = Header("transfer-encoding").toLower();
    // Transfer-Encoding wins over any Content-Length. Only a last coding of chunked gives chunk
    // framing, and any other coding leaves the end to the connection's close.
    if (!encoding.isEmpty()) {
        const QList<QByteArray> codings = encoding.split(',');
        const bool chunked = codings.last().trimmed() == "chunked";
        fState = chunked ? TState::ChunkSize : TState::UntilClose;
        fBodyEnd = chunked ? TBodyEnd::Chunked : TBodyEnd::Close;
        return true;
    }
    bool haveLength = false;
    // Repeated Content-Length headers must agree. "10" and "10" give 10, while "10" and "12" are
    // invalid, and so is "10, 10" in a single header.
    for (const auto &header : fHeaders) {
        if (header.first != "content-length")
            continue;
        qint64 length = 0;
        if (!ParseDecimal(header.second, length) || (haveLength && length != fRemaining))
            return false;
        fRemaining = length;
        haveLength = true;
    }
    // fLength keeps the announced length for AnnouncedLength while fRemaining counts down. A
    // length of 0 completes the response at once.
    fLength = fRemaining;
    fBodyEnd = haveLength ? TBodyEnd::Length : TBodyEnd::Close;
    if (!haveLength)
        fState = TState::UntilClose;
    else if (fRemaining == 0)
        Finish();
    else
        fState = TState::Length;
    return true;
}

THttpResponseParser::TOutcome THttpResponseParser::Feed(const QByteArray &Bytes, QByteArray &Body)
{
    qsizetype at = 0;
    while (at < Bytes.size() && fState != TState::Done) {
        switch (fState) {
        case TState::Head: {
            const qsizetype before = fBuffer.size();
            fBuffer += Bytes.mid(at);
            // Only the new bytes and the three before them can complete the blank line.
            qsizetype end = fBuffer.indexOf("\r\n\r\n", std::max<qsizetype>(0, before - 3));
            qsizetype skip = 4;
            // A head ended by two bare line feeds is also accepted, and whichever blank line comes
            // first ends the head.
            const qsizetype bare = fBuffer.indexOf("\n\n", std::max<qsizetype>(0, before - 1));
            if (bare >= 0 && (end < 0 || bare < end)) {
                end = bare;
                skip = 2;
            }
            if (end < 0) {
                if (fBuffer.size() > kMaxHead)
                    Fail(TOutcome::Invalid);
                return fOutcome;
            }
            // Example: 10 bytes are held, ending in CR LF CR, and a new LF arrives. Then end is 7
            // and skip is 4, so at moves by 1, and the bytes after it go to the body states within
            // this same loop.
            at += end + skip - before;
            const QByteArray head = fBuffer.left(end);
            fBuffer.clear();
            // end can pass kMaxHead when one large read brings the whole head at once.
            if (end > kMaxHead || !ParseHead(head)) {
                Fail(TOutcome::Invalid);
                return fOutcome;
            }
            if (fStatus < 200) {
                // An interim response; the real one follows, unless the server only stalls.
                if (++fInterim > kMaxInterimResponses)
                    Fail(TOutcome::Invalid);
                // Re-enters the loop still in the Head state, to read the next head from the
                // remaining bytes.
                continue;
            }
            if (!ChooseBody())
                Fail(TOutcome::Invalid);
            break;
        }
        case TState::Length:
        case TState::ChunkData: {
            // Takes no more than this chunk or body still owes, and the bytes beyond go to the
            // next state or are ignored once Done. Example: with 5 owed out of 8 available, 5 are
            // taken and 3 are left.
            const qsizetype take = static_cast<qsizetype>(std::min<qint64>(fRemaining, Bytes.size() - at));
            Body.append(Bytes.constData() + at, take);
            at += take;
            fRemaining -= take;
            if (fRemaining == 0) {
                if (fState == TState::Length)
                    Finish();
                else
                    fState = TState::ChunkEnd;
            }
            break;
        }
        case TState::UntilClose:
            Body.append(Bytes.constData() + at, Bytes.size() - at);
            at = Bytes.size();
            break;
        case TState::ChunkSize:
        case TState::ChunkEnd:
        case TState::Trailer: {
            // Framing bytes are gathered in fBuffer up to and including the next line feed, so a
            // line split across reads is joined.
            const qsizetype newline = Bytes.indexOf('\n', at);
            const qsizetype end = newline < 0 ? Bytes.size() : newline + 1;
            fBuffer.append(Bytes.constData() + at, end - at);
            at = end;
            // fBuffer holds at least the byte just appended, so its first byte can be checked
            // before the line is whole.
            if (fState == TState::ChunkEnd && fBuffer[0] != '\r' && fBuffer[0] != '\n') {
                Fail(TOutcome::Invalid); // a chunk longer than its size said
                break;
            }
            QByteArray line;
            if (!TakeLine(line)) {
                if (fBuffer.size() > kMaxLine)
                    Fail(TOutcome::Invalid);
                break;
            }
            // Only an empty line may follow chunk data.
            if (fState == TState::ChunkEnd) {
                if (!line.isEmpty())
                    Fail(TOutcome::Invalid);
                else
                    fState = TState::ChunkSize;
            } else if (fState == TState::Trailer) {
                // Trailer lines are counted but not kept, and the empty line after them completes
                // the response.
                if (line.isEmpty())
                    Finish();
                else if (++fTrailerLines > kMaxTrailerLines)
                    Fail(TOutcome::Invalid);
            } else {
                // Extensions after a semicolon are ignored, so "1a;x=y" gives a 26-byte chunk. A
                // size of 0 starts the trailer.
                const qsizetype semicolon = line.indexOf(';');
                if (!ParseHex((semicolon < 0 ? line : line.left(semicolon)).trimmed(), fRemaining))
                    Fail(TOutcome::Invalid);
                else
                    fState = fRemaining == 0 ? TState::Trailer : TState::ChunkData;
            }
            break;
        }
        case TState::Done:
            break;
        }
    }
    return fOutcome;
}

THttpResponseParser::TOutcome THttpResponseParser::EndOfStream()
{
    // A close completes only a body that ends by close. In any other unfinished state, even before
    // the head, the response is Truncated, and after Done the stored outcome stands.
    if (fState == TState::UntilClose)
        Finish();
    else if (fState != TState::Done)
        Fail(TOutcome::Truncated);
    return fOutcome;
}

} // namespace tessary

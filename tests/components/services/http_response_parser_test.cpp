/*
 * Checks the incremental HTTP response parser against raw responses split at arbitrary points. A
 * helper feeds one response to a fresh parser in fixed-size pieces and collects the body into one
 * buffer passed to every Feed call. It can then signal end of stream and reports outcome, status
 * and body. The table test runs each case at three piece sizes, so every expectation must hold
 * wherever the input is split. A second test checks header lookup after the head is complete.
 */
#include "components/services/http_response_parser.h"

#include <gtest/gtest.h>

using namespace tessary;
using TOutcome = THttpResponseParser::TOutcome;

namespace {

// Snapshot of one parse; Status is 0 in the table wherever no valid status line was read.
struct TParsed {
    TOutcome Outcome;
    int Status;
    QByteArray Body;
};

// Feeds Raw in pieces of Piece bytes, then closes the connection when Close is set.
TParsed Parse(const QByteArray &Raw, qsizetype Piece, bool Close)
{
    THttpResponseParser parser;
    QByteArray body;
    // The last Feed gets whatever is left, which may be shorter than Piece. An empty Raw makes no
    // Feed call at all, so "nothing at all" rests on EndOfStream alone.
    for (qsizetype at = 0; at < Raw.size(); at += Piece)
        parser.Feed(Raw.mid(at, Piece), body);
    // Only close-marked cases signal end of stream. Without it, a body shorter than its
    // Content-Length stays Reading rather than Truncated, as "length still coming" shows.
    if (Close)
        parser.EndOfStream();
    return {parser.Outcome(), parser.Status(), body};
}

} // namespace

// Every way a response can end: only a body that reached its announced end is complete,
// whichever pieces the connection delivers it in.
TEST(HttpResponseParser, KnowsWhereTheBodyEnds)
{
    const QByteArray ok = "HTTP/1.1 200 OK\r\n";
    struct Case {
        const char *Name;
        QByteArray Raw;
        bool Close;
        TOutcome Outcome;
        int Status;
        QByteArray Body;
    };
    // Body is what the parser had emitted when it stopped, even for Invalid or Truncated. For
    // example, "chunk without its line end" yields "he" before the missing CRLF fails it. A 204
    // yields an empty body despite Content-Length 9.
    const Case cases[] = {
        {"length", ok + "Content-Length: 5\r\n\r\nhello", false, TOutcome::Complete, 200, "hello"},
        {"bytes after the length", ok + "Content-Length: 2\r\n\r\nhello", false, TOutcome::Complete, 200,
         "he"},
        {"length cut off", ok + "Content-Length: 9\r\n\r\nhello", true, TOutcome::Truncated, 200, "hello"},
        {"length still coming", ok + "Content-Length: 9\r\n\r\nhello", false, TOutcome::Reading, 200,
         "hello"},
        {"close-delimited", ok + "\r\nhello", true, TOutcome::Complete, 200, "hello"},
        {"chunked", ok + "Transfer-Encoding: chunked\r\n\r\n3;x=y\r\nhel\r\n2\r\nlo\r\n0\r\nT: v\r\n\r\n",
         false, TOutcome::Complete, 200, "hello"},
        {"chunked without its last chunk", ok + "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n", true,
         TOutcome::Truncated, 200, "hello"},
        {"chunked without its trailer end", ok + "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n",
         true, TOutcome::Truncated, 200, "hello"},
        {"chunk size not hex", ok + "Transfer-Encoding: chunked\r\n\r\nzz\r\n", false, TOutcome::Invalid, 200,
         ""},
        {"chunk without its line end", ok + "Transfer-Encoding: chunked\r\n\r\n2\r\nhello", false,
         TOutcome::Invalid, 200, "he"},
        {"interim response first", "HTTP/1.1 100 Continue\r\n\r\n" + ok + "Content-Length: 2\r\n\r\nhi",
         false, TOutcome::Complete, 200, "hi"},
        {"no content", "HTTP/1.1 204 No Content\r\nContent-Length: 9\r\n\r\n", false, TOutcome::Complete, 204,
         ""},
        {"error page", "HTTP/1.1 404 Not Found\r\nContent-Length: 2\r\n\r\nnf", false, TOutcome::Complete,
         404, "nf"},
        {"four-digit status", "HTTP/1.1 2000 OK\r\nContent-Length: 2\r\n\r\nhi", false, TOutcome::Invalid, 0,
         ""},
        {"six-digit status", "HTTP/1.1 571100 OK\r\n\r\nhi", true, TOutcome::Invalid, 0, ""},
        {"status below 100", "HTTP/1.1 099 Low\r\n\r\nhi", true, TOutcome::Invalid, 0, ""},
        {"not HTTP", "SSH-2.0-OpenSSH\r\n\r\n", true, TOutcome::Invalid, 0, ""},
        {"contradicting lengths", ok + "Content-Length: 2\r\nContent-Length: 3\r\n\r\nhi", false,
         TOutcome::Invalid, 200, ""},
        {"negative length", ok + "Content-Length: -1\r\n\r\nhi", false, TOutcome::Invalid, 200, ""},
        {"nothing at all", "", true, TOutcome::Truncated, 0, ""},
        {"head cut off", "HTTP/1.1 200 OK\r\nContent-Le", true, TOutcome::Truncated, 0, ""},
        {"endless head", ok + QByteArray(70 * 1024, 'h'), false, TOutcome::Invalid, 0, ""},
    };
    for (const Case &c : cases) {
        // The pieces are byte by byte, an odd size that splits CRLFs and chunk lines, and one
        // piece holding the whole response. For the empty response that last size is 1.
        for (const qsizetype piece : {qsizetype(1), qsizetype(7), c.Raw.size() + 1}) {
            // max keeps the step at least one byte, so the loop in Parse always advances.
            const TParsed parsed = Parse(c.Raw, std::max<qsizetype>(piece, 1), c.Close);
            EXPECT_EQ(parsed.Outcome, c.Outcome) << c.Name << " in pieces of " << piece;
            EXPECT_EQ(parsed.Status, c.Status) << c.Name;
            EXPECT_EQ(parsed.Body, c.Body) << c.Name << " in pieces of " << piece;
        }
    }
}

TEST(HttpResponseParser, HeadersAreFoundInAnyCase)
{
    THttpResponseParser parser;
    QByteArray body;
    parser.Feed("HTTP/1.1 302 Found\r\nLOCATION: /elsewhere\r\nContent-Length: 0\r\n\r\n", body);
    EXPECT_TRUE(parser.HeadComplete());
    // Lookup ignores case: the header sent as "LOCATION" is found as "Location".
    EXPECT_EQ(parser.Header("Location"), "/elsewhere");
    // An absent header reads as an empty string, not an error.
    EXPECT_EQ(parser.Header("www-authenticate"), "");
}

// These tests run a loopback server on a thread of its own, and the client's transfers run
// inside Qt's network stack, whose own threads synchronise in code ThreadSanitizer cannot
// see: under it they report only Qt's internals, so the suites are not named "Threads".
#include "components/services/http_response_parser.h"
#include "components/services/http_test_server.h"
#include "components/services/kvq_http.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>

using namespace tessary;
using tessary::test::THttpTestServer;

namespace {

TKVQHTTPGet ClientFor(const THttpTestServer &Server)
{
    TKVQHTTPGet c;
    c.Server = "127.0.0.1";
    c.Port = Server.Port();
    c.TimeoutMs = 10000;
    return c;
}

QByteArray ReadAll(const QString &Path)
{
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

TEST(HttpClientLoopback, PostSendsBodyHeaderAndAgentAndKeepsTheReply)
{
    THttpTestServer server;
    server.SetReply("/registrations/update_inquiry.php", THttpTestServer::Ok("<Result>0</Result>"));
    TKVQHTTPGet c = ClientFor(server);
    c.Action = "/registrations/update_inquiry.php";
    c.Header = "Content-Type: application/x-www-form-urlencoded";
    c.Agent = "Update Check ()";
    c.Data = "update_inquiry=<UpdateInquire>\r\n</UpdateInquire>\r\n";
    int idles = 0;
    c.OnIdle = [&] { ++idles; };
    EXPECT_EQ(c.Post(), 0);
    EXPECT_EQ(c.Error(), 0u);
    EXPECT_EQ(c.PostResult(), "<Result>0</Result>");
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Method, "POST");
    EXPECT_EQ(requests[0].Body, c.Data);
    EXPECT_TRUE(requests[0].Head.contains("Content-Type: application/x-www-form-urlencoded"));
    EXPECT_TRUE(requests[0].Head.contains("User-Agent: Update Check ()"));
}

TEST(HttpClientLoopback, PostEmptyReplyIsSuccessWithEmptyResult)
{
    THttpTestServer server;
    server.SetReply("/x", THttpTestServer::Ok(""));
    TKVQHTTPGet c = ClientFor(server);
    c.Action = "/x";
    EXPECT_EQ(c.Post(), 0);
    EXPECT_TRUE(c.PostResult().isEmpty());
}

// An error page is a failure, not a reply: the status comes back as the result.
TEST(HttpClientLoopback, PostErrorStatusIsReportedAndTheErrorPageKeptApart)
{
    THttpTestServer server;
    TKVQHTTPGet c = ClientFor(server);
    c.Action = "/nowhere";
    EXPECT_EQ(c.Post(), 404);
    EXPECT_EQ(c.Error(), 404u);
    EXPECT_EQ(c.PostResult(), "<html>Not Found</html>");
}

TEST(HttpClientLoopback, PostToAClosedPortGivesTheNoConnectionCode)
{
    TKVQHTTPGet c;
    c.Server = "127.0.0.1";
    c.Port = tessary::test::ClosedLoopbackPort();
    c.Action = "/x";
    EXPECT_EQ(c.Post(), http_codes::CannotConnect);
    EXPECT_TRUE(c.PostResult().isEmpty());
}

TEST(HttpClientLoopback, DownloadWritesTheFileInBlocksWithOneEventPerRead)
{
    THttpTestServer server;
    QByteArray body(2560, '\0');
    for (int i = 0; i < body.size(); ++i)
        body[i] = static_cast<char>(i * 7);
    server.SetReply("/updates/setup.bin", THttpTestServer::Ok(body, "application/octet-stream"));
    QTemporaryDir dir;
    const QString target = dir.filePath("setup.bin");
    TKVQHTTPGet c = ClientFor(server);
    std::vector<int> counts;
    c.OnGetFileStatus = [&](int Blocks, bool &, TKVQHTTPGet *Sender) {
        counts.push_back(Blocks);
        EXPECT_EQ(Sender, &c);
    };
    EXPECT_EQ(c.GetInetFile("updates/setup.bin", target), 0);
    EXPECT_EQ(ReadAll(target), body);
    EXPECT_EQ(counts, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(server.Requests().at(0).Method, "GET");
}

TEST(HttpClientLoopback, DownloadOfAnEmptyBodyFiresOnceAndCreatesAnEmptyFile)
{
    THttpTestServer server;
    server.SetReply("/empty", THttpTestServer::Ok(""));
    QTemporaryDir dir;
    const QString target = dir.filePath("empty");
    TKVQHTTPGet c = ClientFor(server);
    std::vector<int> counts;
    c.OnGetFileStatus = [&](int Blocks, bool &, TKVQHTTPGet *) { counts.push_back(Blocks); };
    EXPECT_EQ(c.GetInetFile("/empty", target), 0);
    EXPECT_TRUE(QFile::exists(target));
    EXPECT_EQ(QFile(target).size(), 0);
    EXPECT_EQ(counts, std::vector<int>{1});
}

TEST(HttpClientLoopback, CancelOnTheFirstBlockLeavesThatBlockAndReturnsThree)
{
    THttpTestServer server;
    server.SetReply("/big", THttpTestServer::Ok(QByteArray(64 * 1024, 'b')));
    QTemporaryDir dir;
    const QString target = dir.filePath("big");
    TKVQHTTPGet c = ClientFor(server);
    int events = 0;
    c.OnGetFileStatus = [&](int, bool &Cancel, TKVQHTTPGet *) {
        ++events;
        Cancel = true;
    };
    EXPECT_EQ(c.GetInetFile("big", target), http_codes::Cancelled);
    EXPECT_EQ(events, 1);
    EXPECT_EQ(QFile(target).size(), 1024);
}

// What a download ends with against every kind of reply: none that is incomplete, foreign or
// malformed may be reported as success, and an error page must not be left behind where
// the file was expected.
TEST(HttpClientLoopback, DownloadOutcomes)
{
    THttpTestServer server;
    THttpTestServer elsewhere; // another port: another origin
    const QByteArray body(3000, 'd');
    const QByteArray here = "http://127.0.0.1:" + QByteArray::number(server.Port());
    const QByteArray there = "http://127.0.0.1:" + QByteArray::number(elsewhere.Port());
    server.SetReply("/whole", THttpTestServer::Ok(body));
    server.SetReply("/short", THttpTestServer::Truncated(QByteArray(1500, 's'), 5000));
    server.SetReply("/chunked", THttpTestServer::Chunked(body, true));
    server.SetReply("/chunked-cut", THttpTestServer::Chunked(body, false));
    server.SetReply("/same", THttpTestServer::Redirect(here + "/whole"));
    server.SetReply("/away", THttpTestServer::Redirect(there + "/whole"));
    elsewhere.SetReply("/whole", THttpTestServer::Ok(body));
    elsewhere.SetReply("/locked", "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"r\"\r\n"
                                  "Content-Length: 0\r\nConnection: close\r\n\r\n");
    server.SetReply("/odd", "HTTP/1.1 2000 OK\r\nContent-Length: 4\r\nConnection: close\r\n\r\nodd!");
    server.SetReply("/odder", "HTTP/1.1 571100 OK\r\nContent-Length: 4\r\nConnection: close\r\n\r\nodd!");
    server.SetReply("/big", THttpTestServer::Ok(QByteArray(64 * 1024, 'b')));
    server.SetSilent("/silent");
    server.SetReply("/nowhere", "HTTP/1.1 302 Found\r\nContent-Length: 3000\r\n\r\n" + body);
    server.SetReply("/until-close", THttpTestServer::CloseDelimited(body));
    server.SetReply("/too-long", "HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n" + body);
    // The most interim replies and trailer lines a reply may carry, and one more.
    const QByteArray interim = "HTTP/1.1 100 Continue\r\n\r\n";
    server.SetReply("/interim", interim.repeated(kMaxInterimResponses) + THttpTestServer::Ok(body));
    server.SetReply("/interim-flood", interim.repeated(kMaxInterimResponses + 1) + THttpTestServer::Ok(body));
    QByteArray trailed = THttpTestServer::Chunked(body, true);
    trailed.chop(2);
    server.SetReply("/trailers", trailed + QByteArray("X-T: 1\r\n").repeated(kMaxTrailerLines) + "\r\n");
    server.SetReply("/trailer-flood",
                    trailed + QByteArray("X-T: 1\r\n").repeated(kMaxTrailerLines + 1) + "\r\n");
    const quint16 closed = tessary::test::ClosedLoopbackPort();
    struct Case {
        QByteArray Object;
        int Expected;
        qint64 FileSize; // -1: no file left; -2: whatever came
        int64_t MaxBytes = -1;
        bool ClosedPort = false;
        bool Proven = false; // RequireProvenEnd
    };
    const Case cases[] = {
        {"whole", 0, 3000},
        {"missing.bin", 404, -1},
        {"short", http_codes::ConnectionAborted, 1500},
        {"chunked", 0, 3000},
        {"chunked-cut", http_codes::ConnectionAborted, -2},
        {"same", 0, 3000},
        {"away", http_codes::RedirectRefused, -1},
        {there + "/locked", 401, -1},
        {"odd", http_codes::InvalidResponse, -1},
        {"odder", http_codes::InvalidResponse, -1},
        {"big", http_codes::TooLarge, -2, 4096},
        {"silent", http_codes::Timeout, 0},
        {"nowhere", http_codes::RedirectRefused, -1},
        {"until-close", 0, 3000},
        {"until-close", http_codes::EndUnproven, -1, -1, false, true},
        {"chunked", 0, 3000, -1, false, true},
        {"whole", 0, 3000, 3000, false, true},
        {"too-long", http_codes::TooLarge, -1, 4096},
        {"interim", 0, 3000},
        {"interim-flood", http_codes::InvalidResponse, -1},
        {"trailers", 0, 3000},
        {"trailer-flood", http_codes::InvalidResponse, -1},
        {"file:///etc/hostname", http_codes::UnknownScheme, -1},
        {"any", http_codes::CannotConnect, 0, -1, true},
    };
    QTemporaryDir dir;
    int n = 0;
    for (const Case &c : cases) {
        TKVQHTTPGet client = ClientFor(server);
        client.UserName = "user";
        client.Password = "secret";
        // Only the silent server is meant to meet the time limit: the others get room enough
        // that a loaded machine cannot turn their outcome into a time-out.
        client.TimeoutMs = c.Expected == http_codes::Timeout ? 2000 : 30000;
        client.MaxFileBytes = c.MaxBytes;
        client.RequireProvenEnd = c.Proven;
        if (c.ClosedPort)
            client.Port = closed;
        const QString target = dir.filePath(QString::number(++n));
        EXPECT_EQ(client.GetInetFile(c.Object, target), c.Expected) << c.Object.constData();
        if (c.FileSize == -1) {
            EXPECT_FALSE(QFile::exists(target)) << c.Object.constData();
        } else if (c.FileSize >= 0) {
            EXPECT_EQ(QFile(target).size(), c.FileSize) << c.Object.constData();
        }
    }
    // The other server never learnt the credentials, and was never asked for the redirect's file.
    for (const auto &r : elsewhere.Requests()) {
        EXPECT_FALSE(r.Head.toLower().contains("authorization")) << r.Head.constData();
        EXPECT_NE(r.Path, "/whole");
    }
}

TEST(HttpClientLoopback, DownloadIntoAMissingFolderRaisesBeforeAnyEvent)
{
    THttpTestServer server;
    server.SetReply("/f", THttpTestServer::Ok("data"));
    QTemporaryDir dir;
    TKVQHTTPGet c = ClientFor(server);
    int events = 0;
    c.OnGetFileStatus = [&](int, bool &, TKVQHTTPGet *) { ++events; };
    EXPECT_THROW(c.GetInetFile("f", dir.filePath("no/such/folder/f")), eKVQHTTPFileError);
    EXPECT_EQ(events, 0);
    EXPECT_TRUE(server.Requests().empty());
}

// A reply that never ends, comes a byte at a time, is too large or carries a nonsense status
// ends the Post with a code; none of them keeps the caller longer than the program's
// deadline (the clock runs faster).
TEST(HttpClientLoopback, PostOutcomes)
{
    THttpTestServer server;
    server.SetSilent("/silent");
    server.SetDrip("/drip", THttpTestServer::Ok("<Result>0</Result>"), 300);
    server.SetReply("/huge", THttpTestServer::Ok(QByteArray(10 * 1024 * 1024, 'h')));
    server.SetReply("/capped", THttpTestServer::Ok(QByteArray(kMaxPostReplyBytes, 'c')));
    server.SetReply("/odd", "HTTP/1.1 571100 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
    struct Case {
        QByteArray Action;
        int Expected;
        qsizetype ResultSize;
    };
    const Case cases[] = {
        {"/silent", http_codes::Timeout, 0},       {"/drip", http_codes::Timeout, -1},
        {"/huge", http_codes::TooLarge, 0},        {"/capped", 0, kMaxPostReplyBytes},
        {"/odd", http_codes::InvalidResponse, -1},
    };
    const tessary::test::TSteppingClock clock{2000};
    for (const Case &c : cases) {
        TKVQHTTPGet client = ClientFor(server);
        client.DeadlineMs = kPostDeadlineMs;
        client.Clock = clock;
        client.Action = c.Action;
        EXPECT_EQ(client.Post(), c.Expected) << c.Action.constData();
        EXPECT_EQ(client.Error(), static_cast<uint32_t>(c.Expected));
        if (c.ResultSize >= 0) {
            EXPECT_EQ(client.PostResult().size(), c.ResultSize) << c.Action.constData();
        }
    }
}

// Cancel ends a wait at once, and the client cannot be started again from inside its own wait.
TEST(HttpClientLoopback, CancelAndReentryDuringTheWait)
{
    THttpTestServer server;
    server.SetSilent("/silent");
    TKVQHTTPGet client = ClientFor(server);
    client.Action = "/silent";
    int nested = -1;
    client.OnIdle = [&] {
        nested = client.Post();
        client.Cancel();
    };
    EXPECT_EQ(client.Post(), http_codes::Cancelled);
    EXPECT_EQ(nested, http_codes::InternalError);
    QTemporaryDir dir;
    QTimer::singleShot(20, [&] { client.Cancel(); });
    client.OnIdle = nullptr;
    EXPECT_EQ(client.GetInetFile("silent", dir.filePath("f")), http_codes::Cancelled);
}

// A file that is a link, or that another user owns, never receives the download.
TEST(HttpClientLoopback, DownloadNeverWritesThroughALinkOrIntoAnotherUsersFile)
{
    THttpTestServer server;
    server.SetReply("/f", THttpTestServer::Ok("payload"));
    QTemporaryDir dir;
    const QString victim = dir.filePath("victim");
    ASSERT_TRUE(tessary::test::WriteTestFile(victim, "keep me"));
    const QString link = dir.filePath("link");
    ASSERT_TRUE(QFile::link(victim, link));
    TKVQHTTPGet client = ClientFor(server);
    EXPECT_THROW(client.GetInetFile("f", link), eKVQHTTPFileError);
    if (::geteuid() == 0) {
        // Only the superuser can make a file that belongs to someone else.
        ASSERT_EQ(::chown(QFile::encodeName(victim).constData(), 65534, 65534), 0);
        EXPECT_THROW(client.GetInetFile("f", victim), eKVQHTTPFileError);
    }
    QFile check(victim);
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    EXPECT_EQ(check.readAll(), "keep me");
    EXPECT_TRUE(server.Requests().empty());
}

// The deadline is a minute (or the stall window, when longer) and the size at the least rate
// the stall watch lets pass: a download that gains its window's minimum in bursts a window
// apart, the slowest the stall watch lets run, still ends before it.
TEST(HttpClient, DownloadDeadlineOutlastsEveryDownloadTheStallWatchLetsRun)
{
    const struct {
        int64_t Bytes;
        int64_t StallWindowMs;
        int64_t Ms;
    } cases[] = {
        {-1, 0, 60000},
        {0, 0, 60000},
        {512, 0, 60500},
        {1000, 0, 60977},
        {1024, 0, 61000},
        {264 * 1024, kStallWindowMs, 324000},
        {1024, 30000, 61000},
        {1024, 120000, 121000},
        {int64_t(2) * 1024 * 1024 * 1024, kStallWindowMs, 2097212000},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(DownloadDeadlineMs(c.Bytes, c.StallWindowMs), c.Ms) << c.Bytes << " " << c.StallWindowMs;
        // The slowest download the stall watch lets run: a window's minimum at the end of
        // each window.
        const int64_t windowMs = std::max<int64_t>(c.StallWindowMs, kStallWindowMs);
        const int64_t minimum = windowMs * kStallBytesPerSecond / 1000;
        const int64_t windows = (std::max<int64_t>(c.Bytes, 0) + minimum - 1) / minimum;
        EXPECT_GE(DownloadDeadlineMs(c.Bytes, c.StallWindowMs), windows * windowMs) << c.Bytes;
    }
    // The largest size does not overflow into a short or negative deadline.
    EXPECT_GT(DownloadDeadlineMs(INT64_MAX), DownloadDeadlineMs(int64_t(2) * 1024 * 1024 * 1024));
}

// A server that trickles a file is cut off at the deadline of the size its reply announces
// (or, for a chunked body, of the most the caller takes): the readings of a clock that steps
// 250 ms a wait show when.
TEST(HttpClientLoopback, TricklingDownloadEndsAtTheDeadlineOfItsAnnouncedSize)
{
    THttpTestServer server;
    const struct {
        QByteArray Raw;
        int64_t MaxBytes;
        int64_t Deadline;
    } cases[] = {
        {THttpTestServer::Ok(QByteArray(7000, 't')), -1, DownloadDeadlineMs(7000)},
        {THttpTestServer::Ok(QByteArray(35000, 't')), -1, DownloadDeadlineMs(35000)},
        {THttpTestServer::Chunked(QByteArray(20000, 't'), true), 14000, DownloadDeadlineMs(14000)},
    };
    QTemporaryDir dir;
    for (const auto &c : cases) {
        server.SetDrip("/trickle", c.Raw, 2);
        TKVQHTTPGet client = ClientFor(server);
        const tessary::test::TSteppingClock clock{250};
        client.Clock = clock;
        client.DeadlineFollowsSize = true;
        client.MaxFileBytes = c.MaxBytes;
        EXPECT_EQ(client.GetInetFile("trickle", dir.filePath("f")), http_codes::Timeout) << c.Deadline;
        const int64_t ran = clock.Readings->back() - clock.Readings->front();
        EXPECT_GE(ran, c.Deadline);
        EXPECT_LT(ran, c.Deadline + clock.Step);
    }
}

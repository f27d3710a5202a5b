// These tests run a loopback server on a thread of its own, and the client's transfers run
// inside Qt's network stack, whose own threads synchronise in code ThreadSanitizer cannot
// see: under it they report only Qt's internals, so the suites are not named "Threads".
#include "components/services/kvq_http.h"
#include "components/services/http_test_server.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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

// Failures of the download: none may be reported as success, and an error page must not be
// left behind where the file was expected.
TEST(HttpClientLoopback, DownloadFailuresComeBackAsCodes)
{
    THttpTestServer server;
    server.SetReply("/short", THttpTestServer::Truncated(QByteArray(1500, 's'), 5000));
    const quint16 closed = tessary::test::ClosedLoopbackPort();
    struct Case {
        const char *Object;
        bool ClosedPort;
        int Expected;
        bool FileKept;
    };
    const Case cases[] = {
        {"missing.bin", false, 404, false},
        {"short", false, http_codes::ConnectionAborted, true},
        {"any", true, http_codes::CannotConnect, true},
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        TKVQHTTPGet client = ClientFor(server);
        if (c.ClosedPort)
            client.Port = closed;
        const QString target = dir.filePath(QString::fromLatin1(c.Object));
        EXPECT_EQ(client.GetInetFile(c.Object, target), c.Expected) << c.Object;
        EXPECT_EQ(QFile::exists(target), c.FileKept) << c.Object;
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

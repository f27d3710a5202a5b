// The HTTP client's handling of whatever a server sends back: status line, headers, lengths
// and body, for the form post and for the file download, plain and as an installer is
// fetched. A loopback server answers each request with the input as its raw reply.
#include "components/services/http_test_server.h"
#include "components/services/kvq_http.h"
#include "fuzz_support.h"

#include <QFile>

using namespace tessary;

namespace {

// Never destroyed, like the application whose thread machinery it uses.
test::THttpTestServer *gServer = nullptr;

TKVQHTTPGet Client()
{
    TKVQHTTPGet client;
    client.Server = "127.0.0.1";
    client.Port = gServer->Port();
    client.TimeoutMs = 2000;
    client.DeadlineMs = 5000;
    return client;
}

} // namespace

void tessary::fuzz::SetUp()
{
    gServer = new test::THttpTestServer();
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *Data, std::size_t Size)
{
    const QByteArray reply = fuzz::Bytes(Data, Size);
    gServer->SetReply("/post", reply);
    gServer->SetReply("/file", reply);
    TKVQHTTPGet post = Client();
    post.Action = "/post";
    post.Data = "form=1";
    post.Header = "Content-Type: application/x-www-form-urlencoded";
    post.Post();
    const QString target = fuzz::Folder() + QStringLiteral("/download.bin");
    QFile::remove(target);
    TKVQHTTPGet get = Client();
    // As an installer is fetched: its end proven, its size capped, its deadline its size's.
    TKVQHTTPGet installer = Client();
    installer.RequireProvenEnd = true;
    installer.DeadlineFollowsSize = true;
    installer.MaxFileBytes = 4096;
    try {
        if (get.GetInetFile("/file", target) == 0)
            fuzz::Check(QFile::exists(target), "a download that succeeded left no file");
        QFile::remove(target);
        if (installer.GetInetFile("/file", target) == 0)
            fuzz::Check(QFile::exists(target) && QFile(target).size() <= installer.MaxFileBytes,
                        "an installer download larger than its cap succeeded");
    } catch (const eKVQHTTPFileError &) {
        fuzz::Check(false, "the download's file in the fuzz folder could not be written");
    }
    return 0;
}

// These tests run a loopback server on a thread of its own, and the client's transfers run
// inside Qt's network stack, whose own threads synchronise in code ThreadSanitizer cannot
// see: under it they report only Qt's internals, so the suites are not named "Threads".
#include "components/services/http_test_server.h"
#include "components/services/kvq_http.h"
#include "components/services/kvq_update.h"
#include "components/services/maker_contact.h"
#include "components/services/scripted_message_service.h"
#include "platform/version_record.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <climits>

using namespace tessary;
using tessary::test::THttpTestServer;

namespace {

const QByteArray kInquiry = "/registrations/update_inquiry.php";
const QString kContact = QString::fromLatin1(kMakerContactText);
constexpr uint32_t kToolVersion = 0x01020304; // the fixture program's "1.2.3.4"

QByteArray FileEntry(const QByteArray &Name, const QByteArray &Path, uint32_t Version, int UseRevision = 0)
{
    return "<File><Name>" + Name + "</Name><Path>" + Path + "</Path><Version>" + QByteArray::number(Version)
        + "</Version><Use_Revision>" + QByteArray::number(UseRevision) + "</Use_Revision></File>";
}

// Records what the update does with its progress window; cancels at a given block.
struct TRecordingProgress final : TUpdateProgress {
    struct Log {
        QString FileName;
        int FileSize = 0;
        std::vector<int> Progress;
        int CancelAt = -1;
    };
    explicit TRecordingProgress(Log &L) : fLog(L) {}
    void SetFileName(const QString &Value) override { fLog.FileName = Value; }
    void SetFileSize(int Value) override { fLog.FileSize = Value; }
    void SetProgress(int Value) override { fLog.Progress.push_back(Value); }
    bool Cancelled() const override { return fLog.CancelAt > 0 && fLog.Progress.back() >= fLog.CancelAt; }
    Log &fLog;
};

class WebUpdateLoopback : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QFile tool(fApp.filePath("tool"));
        ASSERT_TRUE(tool.open(QIODevice::WriteOnly));
        tool.write(QByteArray(300, 'x') + EncodeVersionRecord({"1.2.3.4", "1.2"}) + QByteArray(300, 'y'));
        tool.close();
        fUpdate.Application = "Tessary";
        fUpdate.SetAppPath(fApp.path());
        fUpdate.WebServer = "127.0.0.1";
        fUpdate.WebPort = fServer.Port();
        fUpdate.DownloadFolder = "/downloads/";
        fUpdate.TempFolder = fTemp.path();
        fUpdate.ProgressFactory = [this] { return std::make_unique<TRecordingProgress>(fProgress); };
        fUpdate.InstallerLauncher = [this](const QString &Path) {
            fLaunched.push_back(Path);
            return fLaunchWorks;
        };
        fUpdate.OnBeforeInstall = [this](TKVQWebUpdate_V3 *) { fEvents.push_back("before install"); };
    }
    void Reply(const QByteArray &Body) { fServer.SetReply(kInquiry, THttpTestServer::Ok(Body)); }
    QString OnlyBoxText()
    {
        EXPECT_EQ(fBoxes.Shown().size(), 1u);
        return fBoxes.Shown().empty() ? QString() : fBoxes.Shown().back().Text;
    }

    THttpTestServer fServer;
    QTemporaryDir fApp;
    QTemporaryDir fTemp;
    TScriptedMessageService fBoxes;
    TMessageServiceScope fScope{fBoxes};
    TKVQWebUpdate_V3 fUpdate;
    TRecordingProgress::Log fProgress;
    std::vector<QString> fLaunched;
    std::vector<QString> fEvents;
    bool fLaunchWorks = true;
};

} // namespace

TEST(WebUpdate, DownloadEstimateInMinutesOrSeconds)
{
    EXPECT_EQ(TKVQWebUpdate_V3::DownloadEstimate(9000), "1.5 minutes");
    EXPECT_EQ(TKVQWebUpdate_V3::DownloadEstimate(6000), "1.0 minutes");
    EXPECT_EQ(TKVQWebUpdate_V3::DownloadEstimate(3000), "30 seconds");
    EXPECT_EQ(TKVQWebUpdate_V3::DownloadEstimate(-1), "0 seconds");
    // The size times ten must not overflow into a negative time.
    EXPECT_EQ(TKVQWebUpdate_V3::DownloadEstimate(INT_MAX), "357913.9 minutes");
}

TEST(WebUpdate, ScheduleSettingsKeepTheRemainderBelowTheModulus)
{
    TKVQWebUpdate_V3 u;
    EXPECT_EQ(u.Modulus(), -1);
    u.SetRemainder(10);
    EXPECT_EQ(u.Remainder(), 10);
    u.SetModulus(7);
    EXPECT_EQ(u.Remainder(), 3);
    u.SetRemainder(10);
    EXPECT_EQ(u.Remainder(), 3);
    EXPECT_EQ(u.AppPath(), "");
    u.SetAppPath("/opt/tessary");
    EXPECT_EQ(u.AppPath(), "/opt/tessary/");
}

TEST_F(WebUpdateLoopback, ScheduleSkipsOtherDaysSilentlyAndZeroModulusChecksEveryDay)
{
    fUpdate.SetModulus(7);
    fUpdate.SetRemainder(3);
    fUpdate.Today = [] { return 7 * 6000 + 4; };
    fUpdate.Execute();
    EXPECT_EQ(fUpdate.ResultCode(), 24);
    EXPECT_TRUE(fUpdate.CheckComplete);
    EXPECT_TRUE(fBoxes.Shown().empty());
    EXPECT_TRUE(fServer.Requests().empty());

    Reply("<Result>0</Result><Files></Files>");
    fUpdate.Today = [] { return 7 * 6000 + 3; };
    fUpdate.Execute();
    EXPECT_EQ(fUpdate.ResultCode(), 30);
    fUpdate.SetModulus(0);
    fUpdate.Execute();
    EXPECT_EQ(fUpdate.ResultCode(), 30);
    EXPECT_EQ(fServer.Requests().size(), 2u);
}

TEST_F(WebUpdateLoopback, EmptyApplicationIsAnInternalErrorWithoutNetworkAccess)
{
    fUpdate.Application.clear();
    fUpdate.Execute();
    EXPECT_EQ(fUpdate.ResultCode(), 23);
    EXPECT_EQ(OnlyBoxText(), "Internal error. " + kContact);
    EXPECT_EQ(fBoxes.Shown()[0].Title, "Update Check");
    EXPECT_TRUE(fServer.Requests().empty());
}

TEST_F(WebUpdateLoopback, InquiryPostsTheFixedRequest)
{
    Reply("<Result>0</Result>");
    fUpdate.UserName = "user567890";
    fUpdate.Execute();
    const auto requests = fServer.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Body, "update_inquiry=<UpdateInquire>\r\n</UpdateInquire>\r\n");
    EXPECT_EQ(requests[0].Body.size(), 50);
    EXPECT_TRUE(requests[0].Head.contains("User-Agent: Update Check ()"));
    EXPECT_TRUE(requests[0].Head.contains("Content-Type: application/x-www-form-urlencoded"));
}

// Every reply the user says No to: the code left behind and the one box shown.
TEST_F(WebUpdateLoopback, RepliesEndInTheirCodeAndBox)
{
    const QByteArray older = FileEntry("tool", "{app}", kToolVersion + 1);
    const QByteArray same = FileEntry("tool", "{app}", kToolVersion);
    struct Case {
        QByteArray Reply;
        int Code;
        QString Box; // empty: no box
    };
    const QString updateBox = "There is an update available for Tessary. It will take approximately 1.5 minutes"
                              " to download with a 1 megabit connection.\n\nDo you want to install it now?";
    const QString newBox = "There is a new version of Tessary available. It will take approximately 5 minutes"
                           " to download with a 1 megabit connection.\n\nDo you want to install it now?";
    const Case cases[] = {
        {"<Result>0</Result><Files></Files>", 30, ""},
        {"<Result>0</Result><Files>" + same + "</Files>", 30, ""},
        {"<Result>13</Result><UpdFileName>u.bin</UpdFileName><UpdFileSize>9000</UpdFileSize>"
         "<MajorUpdFileName>m.bin</MajorUpdFileName><Files>" + same + older + "</Files>",
         3, updateBox},
        {"<Result>13</Result><UpdFileName>u.bin</UpdFileName><MajorUpdFileName>m.bin</MajorUpdFileName>"
         "<Files>" + same + "</Files>",
         13, newBox},
        {"<Result>10</Result><MajorUpdFileName></MajorUpdFileName>", 10,
         "There is a new version of Tessary available.\n\n" + kContact},
        {"<Result>7</Result>", 31, "Internet error (31)\n" + kContact},
        {"<html>Service moved</html>", 31, "Internet error (31)\n" + kContact},
        {"<Result>Fail</Result><Code>27</Code>", 27, "Internet error (27)\n" + kContact},
        {"<Result>Fail</Result>", 30, "Internet error (30)\n" + kContact},
        {"<Result>0</Result><Files>" + FileEntry("gone", "{app}", 5) + "</Files>", 40,
         "Unknown result code (40)\n" + kContact},
        {"<Result>2</Result><Files>" + older + "</Files>", 2, "Unknown result code (2)\n" + kContact},
        // An installer name that would choose where the download lands is refused.
        {"<Result>3</Result><UpdFileName>../../.bashrc</UpdFileName><Files>" + older + "</Files>", 31,
         "Internet error (31)\n" + kContact},
        {"<Result>10</Result><MajorUpdFileName>/tmp/x</MajorUpdFileName>", 31, "Internet error (31)\n" + kContact},
    };
    for (const Case &c : cases) {
        fBoxes.Clear();
        fBoxes.Answer(TMsgResult::No);
        Reply(c.Reply);
        fUpdate.Execute();
        EXPECT_EQ(fUpdate.ResultCode(), c.Code) << c.Reply.constData();
        if (c.Box.isEmpty())
            EXPECT_TRUE(fBoxes.Shown().empty()) << c.Reply.constData();
        else
            EXPECT_EQ(OnlyBoxText(), c.Box) << c.Reply.constData();
    }
    EXPECT_TRUE(fLaunched.empty());
}

TEST_F(WebUpdateLoopback, InquiryFailuresShowTheInternetErrorBox)
{
    fUpdate.Execute(); // no reply set: the server answers 404
    EXPECT_EQ(fUpdate.ResultCode(), 404);
    EXPECT_EQ(OnlyBoxText(), "Internet error (404)\n" + kContact);
    fBoxes.Clear();
    fUpdate.WebPort = tessary::test::ClosedLoopbackPort();
    fUpdate.Execute();
    EXPECT_EQ(fUpdate.ResultCode(), http_codes::CannotConnect);
    EXPECT_EQ(OnlyBoxText(), "Internet error (12029)\n" + kContact);
}

TEST_F(WebUpdateLoopback, AcceptedUpdateIsDownloadedAndStarted)
{
    const QByteArray installer(3000, 'i');
    Reply("<Result>3</Result><UpdFileName>setup.bin</UpdFileName><UpdFileSize>3</UpdFileSize><Files>"
          + FileEntry("tool", "{app}", kToolVersion + 1) + "</Files>");
    fServer.SetReply("/updates/setup.bin", THttpTestServer::Ok(installer, "application/octet-stream"));
    fBoxes.Answer(TMsgResult::Yes);
    fUpdate.OnBeforeInstall = [this](TKVQWebUpdate_V3 *Sender) {
        EXPECT_EQ(Sender, &fUpdate);
        EXPECT_TRUE(fLaunched.empty());
        fEvents.push_back("before install");
    };
    fUpdate.Execute();
    const QString target = fTemp.filePath("setup.bin");
    EXPECT_EQ(fUpdate.ResultCode(), -1);
    EXPECT_EQ(fLaunched, std::vector<QString>{target});
    EXPECT_EQ(fEvents.size(), 1u);
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), installer);
    EXPECT_EQ(fProgress.FileName, "setup.bin");
    EXPECT_EQ(fProgress.FileSize, 3);
    EXPECT_EQ(fProgress.Progress, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(fBoxes.Shown().size(), 1u);
}

TEST_F(WebUpdateLoopback, FailedOrCancelledDownloadStartsNothing)
{
    Reply("<Result>3</Result><UpdFileName>setup.bin</UpdFileName><Files>" + FileEntry("tool", "{app}", kToolVersion + 1)
          + "</Files>");
    struct Case {
        QByteArray Served; // empty: not served (404)
        int CancelAt;
        int Code;
    };
    const Case cases[] = {
        {THttpTestServer::Ok(QByteArray(8000, 'i')), 2, 3},
        {QByteArray(), -1, 404},
        {THttpTestServer::Truncated(QByteArray(1000, 'i'), 9000), -1, http_codes::ConnectionAborted},
    };
    for (const Case &c : cases) {
        fServer.SetReply("/updates/setup.bin", c.Served.isEmpty() ? THttpTestServer::Status(404, "nf") : c.Served);
        fBoxes.Clear();
        fBoxes.Answer(TMsgResult::Yes);
        fProgress = {};
        fProgress.CancelAt = c.CancelAt;
        fUpdate.Execute();
        EXPECT_EQ(fUpdate.ResultCode(), c.Code);
        ASSERT_EQ(fBoxes.Shown().size(), 2u);
        EXPECT_EQ(fBoxes.Shown()[1].Title, "Download Error");
        EXPECT_EQ(fBoxes.Shown()[1].Text, "Error " + QString::number(c.Code) + " downloading update file.");
    }
    EXPECT_TRUE(fLaunched.empty());
    EXPECT_TRUE(fEvents.empty());
}

// An installer that cannot be started is not reported as started.
TEST_F(WebUpdateLoopback, InstallerThatDoesNotStartIsReported)
{
    Reply("<Result>10</Result><MajorUpdFileName>new.bin</MajorUpdFileName>");
    fServer.SetReply("/downloads/new.bin", THttpTestServer::Ok("installer"));
    fBoxes.Answer(TMsgResult::Yes);
    fLaunchWorks = false;
    fUpdate.Execute();
    EXPECT_EQ(fUpdate.ResultCode(), 25);
    EXPECT_EQ(fLaunched, std::vector<QString>{fTemp.filePath("new.bin")});
    ASSERT_EQ(fBoxes.Shown().size(), 2u);
    EXPECT_EQ(fBoxes.Shown()[1].Icon, TMsgIcon::Error);
}

TEST_F(WebUpdateLoopback, UnwritableTemporaryFolderIsReportedNotThrown)
{
    Reply("<Result>10</Result><MajorUpdFileName>new.bin</MajorUpdFileName>");
    fServer.SetReply("/downloads/new.bin", THttpTestServer::Ok("installer"));
    fUpdate.TempFolder = fTemp.filePath("missing/folder");
    fBoxes.Answer(TMsgResult::Yes);
    EXPECT_NO_THROW(fUpdate.Execute());
    EXPECT_EQ(fUpdate.ResultCode(), 26);
    EXPECT_TRUE(fLaunched.empty());
}

TEST_F(WebUpdateLoopback, RevisionFilesAskTheOwner)
{
    Reply("<Result>0</Result><UpdFileName>u.bin</UpdFileName><Files>"
          + FileEntry("plugin.so", "{app}", 0x02000000, 1) + "</Files>");
    QString asked;
    fUpdate.OnGetRevisionNumber = [&](const QString &Name, QString &Revision, TKVQGetVersionInfo *) {
        asked = Name;
        Revision = "1.9";
    };
    fBoxes.Answer(TMsgResult::No);
    fUpdate.Execute();
    EXPECT_EQ(asked, fUpdate.AppPath() + "plugin.so");
    EXPECT_EQ(fUpdate.ResultCode(), 0);
    EXPECT_TRUE(OnlyBoxText().startsWith("There is an update available for Tessary."));
}

TEST_F(WebUpdateLoopback, LocalVersionFileModes)
{
    QTemporaryDir source;
    const QString versionFile = source.filePath("version.xml");
    fUpdate.UpdateType = TKVQUpdateType::LocalFile;
    fUpdate.VersionFile = versionFile;
    fUpdate.Execute();
    EXPECT_EQ(fUpdate.ResultCode(), 20);
    struct Case {
        QByteArray Text;
        int Code;
    };
    const Case cases[] = {{"<Result>5</Result>", 21}, {"<Result>x</Result>", 22}};
    for (const Case &c : cases) {
        QFile f(versionFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.Text);
        f.close();
        fUpdate.Execute();
        EXPECT_EQ(fUpdate.ResultCode(), c.Code);
    }
    QFile f(versionFile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("\xEF\xBB\xBF<Result>0</Result><Files>" + FileEntry("tool", "{app}", kToolVersion + 1) + "</Files>");
    f.close();
    QFile installer(source.filePath("local.bin"));
    ASSERT_TRUE(installer.open(QIODevice::WriteOnly));
    installer.write("copy me");
    installer.close();
    fUpdate.UpdateFileName = "local.bin";
    fBoxes.Clear();
    fBoxes.Answer(TMsgResult::Yes);
    fUpdate.Execute();
    EXPECT_EQ(fUpdate.ResultCode(), -1);
    EXPECT_EQ(fLaunched, std::vector<QString>{fTemp.filePath("local.bin")});
    EXPECT_TRUE(fServer.Requests().empty());
}

// These tests run a loopback server on a thread of its own, and the client's transfers run
// inside Qt's network stack, whose own threads synchronise in code ThreadSanitizer cannot
// see: under it they report only Qt's internals, so the suites are not named "Threads".
#include "components/services/http_test_server.h"
#include "components/services/kvq_http.h"
#include "components/services/kvq_update.h"
#include "components/services/maker_contact.h"
#include "components/services/scripted_message_service.h"
#include "platform/version_record.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>

using namespace tessary;
using tessary::test::THttpTestServer;

namespace {

const QByteArray kInquiry = "/registrations/update_inquiry.php";
const QString kContact = QString::fromLatin1(kMakerContactText);
constexpr uint32_t kToolVersion = 0x01020304; // the fixture program's "1.2.3.4"

QByteArray FileEntry(const QByteArray &Name, const QByteArray &Path, uint32_t Version, int UseRevision = 0)
{
    return "<File><Name>" + Name + "</Name><Path>" + Path + "</Path><Version>" + QByteArray::number(Version) +
           "</Version><Use_Revision>" + QByteArray::number(UseRevision) + "</Use_Revision></File>";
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
        fUpdate.InstallerFolder = Installers();
        fUpdate.ProgressFactory = [this] { return std::make_unique<TRecordingProgress>(fProgress); };
        fUpdate.InstallerLauncher = [this](const QString &Path) {
            fLaunched.push_back(Path);
            return fLaunchWorks;
        };
        fUpdate.OnBeforeInstall = [this](TKVQWebUpdate_V3 *) { fEvents.push_back("before install"); };
    }
    void Reply(const QByteArray &Body) { fServer.SetReply(kInquiry, THttpTestServer::Ok(Body)); }
    QString Installers() const { return fTemp.filePath("updates"); }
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
    const QString updateBox =
        "There is an update available for Tessary. It will take approximately 1.5 minutes"
        " to download with a 1 megabit connection.\n\nDo you want to install it now?";
    const QString newBox = "There is a new version of Tessary available. It will take approximately 5 minutes"
                           " to download with a 1 megabit connection.\n\nDo you want to install it now?";
    const Case cases[] = {
        {"<Result>0</Result><Files></Files>", 30, ""},
        {"<Result>0</Result><Files>" + same + "</Files>", 30, ""},
        {"<Result>13</Result><UpdFileName>u.bin</UpdFileName><UpdFileSize>9000</UpdFileSize>"
         "<MajorUpdFileName>m.bin</MajorUpdFileName><Files>" +
             same + older + "</Files>",
         3, updateBox},
        {"<Result>13</Result><UpdFileName>u.bin</UpdFileName><MajorUpdFileName>m.bin</MajorUpdFileName>"
         "<Files>" +
             same + "</Files>",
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
        {"<Result>10</Result><MajorUpdFileName>/tmp/x</MajorUpdFileName>", 31,
         "Internet error (31)\n" + kContact},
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
    Reply("<Result>3</Result><UpdFileName>setup.bin</UpdFileName><UpdFileSize>3</UpdFileSize><Files>" +
          FileEntry("tool", "{app}", kToolVersion + 1) + "</Files>");
    fServer.SetReply("/updates/setup.bin", THttpTestServer::Ok(installer, "application/octet-stream"));
    fBoxes.Answer(TMsgResult::Yes);
    fUpdate.OnBeforeInstall = [this](TKVQWebUpdate_V3 *Sender) {
        EXPECT_EQ(Sender, &fUpdate);
        EXPECT_TRUE(fLaunched.empty());
        fEvents.push_back("before install");
    };
    fUpdate.Execute();
    const QString target = QDir(Installers()).filePath("setup.bin");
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
    Reply("<Result>3</Result><UpdFileName>setup.bin</UpdFileName><Files>" +
          FileEntry("tool", "{app}", kToolVersion + 1) + "</Files>");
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
        fServer.SetReply("/updates/setup.bin",
                         c.Served.isEmpty() ? THttpTestServer::Status(404, "nf") : c.Served);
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
    EXPECT_EQ(fLaunched, std::vector<QString>{QDir(Installers()).filePath("new.bin")});
    ASSERT_EQ(fBoxes.Shown().size(), 2u);
    EXPECT_EQ(fBoxes.Shown()[1].Icon, TMsgIcon::Error);
}

// The installer folder is made private; one that is a link or a file is not used.
TEST_F(WebUpdateLoopback, InstallerFolderIsPrivateAndNeverALink)
{
    Reply("<Result>10</Result><MajorUpdFileName>new.bin</MajorUpdFileName>");
    fServer.SetReply("/downloads/new.bin", THttpTestServer::Ok("installer"));
    fBoxes.Answer(TMsgResult::Yes);
    fUpdate.Execute();
    EXPECT_EQ(fUpdate.ResultCode(), -1);
    struct stat info {
    };
    ASSERT_EQ(::stat(QFile::encodeName(Installers()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    QTemporaryDir elsewhere;
    QFile file(fTemp.filePath("plain"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ASSERT_TRUE(QFile::link(elsewhere.path(), fTemp.filePath("linked")));
    for (const QString &folder :
         {fTemp.filePath("linked"), fTemp.filePath("plain"), fTemp.filePath("plain/sub"), QString(),
          QStringLiteral("relative/updates")}) {
        fUpdate.InstallerFolder = folder;
        fBoxes.Clear();
        fBoxes.Answer(TMsgResult::Yes);
        EXPECT_NO_THROW(fUpdate.Execute());
        EXPECT_EQ(fUpdate.ResultCode(), update_codes::InstallerNotWritten) << folder.toStdString();
    }
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
    EXPECT_EQ(fLaunched.size(), 1u);
}

TEST_F(WebUpdateLoopback, RevisionFilesAskTheOwner)
{
    Reply("<Result>0</Result><UpdFileName>u.bin</UpdFileName><Files>" +
          FileEntry("plugin.so", "{app}", 0x02000000, 1) + "</Files>");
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
    f.write("\xEF\xBB\xBF<Result>0</Result><Files>" + FileEntry("tool", "{app}", kToolVersion + 1) +
            "</Files>");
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
    EXPECT_EQ(fLaunched, std::vector<QString>{QDir(Installers()).filePath("local.bin")});
    EXPECT_TRUE(fServer.Requests().empty());
}

namespace {

QByteArray CloseDelimited(const QByteArray &Body)
{
    return "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n\r\n" + Body;
}

QByteArray ChunkedWithoutEnd(const QByteArray &Body)
{
    return "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n" +
           QByteArray::number(Body.size(), 16) + "\r\n" + Body + "\r\n";
}

} // namespace

// What the update does with every kind of download: only a complete one of the announced
// size is renamed into place and handed on; any other is deleted with its own code in the
// "Download Error" box, and nothing is started.
TEST_F(WebUpdateLoopback, OnlyACompleteDownloadOfTheAnnouncedSizeIsStarted)
{
    THttpTestServer elsewhere;
    const QByteArray here = "http://127.0.0.1:" + QByteArray::number(fServer.Port());
    const QByteArray there = "http://127.0.0.1:" + QByteArray::number(elsewhere.Port());
    const QByteArray installer(3 * 1024, 'i');
    elsewhere.SetReply("/setup.bin", THttpTestServer::Ok(installer));
    elsewhere.SetReply(
        "/downloads/new.bin",
        "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"r\"\r\nContent-Length: 0\r\n"
        "Connection: close\r\n\r\n");
    fServer.SetReply("/whole.bin", THttpTestServer::Ok(installer));
    struct Case {
        const char *Name;
        QByteArray Served;
        int SizeKB;
        int Code;
        bool Major = false;
    };
    const Case cases[] = {
        {"complete", THttpTestServer::Ok(installer), 3, -1},
        {"within a KB of the size", THttpTestServer::Ok(installer + QByteArray(1000, 'x')), 3, -1},
        {"close-delimited cut in half", CloseDelimited(installer.left(1536)), 3,
         update_codes::SizeNotAnnounced},
        {"shorter than its Content-Length", THttpTestServer::Truncated(installer.left(1536), 3072), 3,
         http_codes::ConnectionAborted},
        {"announced smaller than the body", THttpTestServer::Ok(QByteArray(5 * 1024 * 1024, 'i')), 3,
         update_codes::SizeNotAnnounced},
        {"announced larger than the body", THttpTestServer::Ok(installer), 500,
         update_codes::SizeNotAnnounced},
        {"chunked without its last chunk", ChunkedWithoutEnd(installer), 3, http_codes::ConnectionAborted},
        {"redirect to the same host", THttpTestServer::Redirect(here + "/whole.bin"), 3, -1},
        {"redirect to another host", THttpTestServer::Redirect(there + "/setup.bin"), 3,
         http_codes::RedirectRefused},
        {"invalid status", "HTTP/1.1 2000 OK\r\nContent-Length: 3072\r\n\r\n" + installer, 3,
         http_codes::InvalidResponse},
        {"401 from another host", {}, 3, 401, true},
    };
    fUpdate.UserName = "Tq4LwR_hN2";
    fUpdate.Password = "pWk3Z_dsJe";
    fUpdate.DownloadFolder = there + "/downloads/";
    // What the installer folder holds while each box is up: a refused download is gone by then.
    struct TFolderAtBox final : TMessageService {
        TMessageService &Inner;
        QString Folder;
        std::vector<QStringList> Seen;
        TFolderAtBox(TMessageService &I, QString F) : Inner(I), Folder(std::move(F)) {}
        TMsgResult Show(const TMessageRequest &Request) override
        {
            Seen.push_back(QDir(Folder).entryList(QDir::Files | QDir::Hidden));
            return Inner.Show(Request);
        }
    } atBox(fBoxes, Installers());
    TMessageServiceScope scope(atBox);
    const QString target = QDir(Installers()).filePath("setup.bin");
    for (const Case &c : cases) {
        Reply("<Result>" + QByteArray(c.Major ? "10" : "3") +
              "</Result><UpdFileName>setup.bin</UpdFileName>"
              "<UpdFileSize>" +
              QByteArray::number(c.SizeKB) + "</UpdFileSize><MajorUpdFileName>" + (c.Major ? "new.bin" : "") +
              "</MajorUpdFileName><Files>" + FileEntry("tool", "{app}", kToolVersion + (c.Major ? 0 : 1)) +
              "</Files>");
        fServer.SetReply("/updates/setup.bin", c.Served);
        QFile::remove(target);
        fLaunched.clear();
        fBoxes.Clear();
        fBoxes.Answer(TMsgResult::Yes);
        fUpdate.Execute();
        EXPECT_EQ(fUpdate.ResultCode(), c.Code) << c.Name;
        if (c.Code == -1) {
            EXPECT_EQ(fLaunched, std::vector<QString>{target}) << c.Name;
            EXPECT_EQ(QFileInfo(target).size(),
                      QFileInfo(target).size() >= 3072 ? QFileInfo(target).size() : -1);
        } else {
            EXPECT_TRUE(fLaunched.empty()) << c.Name;
            ASSERT_EQ(fBoxes.Shown().size(), 2u) << c.Name;
            EXPECT_EQ(fBoxes.Shown()[1].Title, "Download Error");
            EXPECT_EQ(fBoxes.Shown()[1].Text,
                      "Error " + QString::number(c.Code) + " downloading update file.");
        }
        // Nothing is left half-written: the folder holds the started installer or nothing.
        const QStringList left = QDir(Installers()).entryList(QDir::Files | QDir::Hidden);
        EXPECT_EQ(left, c.Code == -1 ? QStringList{"setup.bin"} : QStringList{}) << c.Name;
    }
    for (const auto &r : elsewhere.Requests()) {
        EXPECT_FALSE(r.Head.toLower().contains("authorization")) << r.Head.constData();
        EXPECT_NE(r.Path, "/setup.bin");
    }
    EXPECT_EQ(elsewhere.Requests().size(), 1u); // the 401, asked once
}

// A file or a link under the installer's name that is not this user's own is neither
// written, replaced nor started.
TEST_F(WebUpdateLoopback, PlantedFileOrLinkAtTheTargetIsLeftAloneAndNothingStarts)
{
    Reply("<Result>3</Result><UpdFileName>setup.bin</UpdFileName><UpdFileSize>1</UpdFileSize><Files>" +
          FileEntry("tool", "{app}", kToolVersion + 1) + "</Files>");
    fServer.SetReply("/updates/setup.bin", THttpTestServer::Ok(QByteArray(1024, 'i')));
    ASSERT_TRUE(QDir().mkpath(Installers()));
    const QString target = QDir(Installers()).filePath("setup.bin");
    QTemporaryDir outside;
    const QString victim = outside.filePath("victim");
    ASSERT_TRUE(tessary::test::WriteTestFile(victim, "planted"));
    std::vector<std::function<bool()>> plants = {[&] { return QFile::link(victim, target); }};
    if (::geteuid() == 0) // only the superuser can give a file to someone else
        plants.push_back([&] {
            return QFile::copy(victim, target) &&
                   ::chown(QFile::encodeName(target).constData(), 65534, 65534) == 0;
        });
    for (const auto &plant : plants) {
        QFile::remove(target);
        ASSERT_TRUE(plant());
        fBoxes.Clear();
        fBoxes.Answer(TMsgResult::Yes);
        fUpdate.Execute();
        EXPECT_EQ(fUpdate.ResultCode(), update_codes::ForeignFile);
        ASSERT_EQ(fBoxes.Shown().size(), 2u);
        EXPECT_EQ(fBoxes.Shown()[1].Text, "Error 42 downloading update file.");
        QFile planted(target);
        ASSERT_TRUE(planted.open(QIODevice::ReadOnly));
        EXPECT_EQ(planted.readAll(), "planted");
    }
    EXPECT_TRUE(fLaunched.empty());
    EXPECT_TRUE(fEvents.empty());
}

// An inquiry that never ends, trickles or floods ends in the Internet error box with its code.
TEST_F(WebUpdateLoopback, InquiryThatNeverEndsOrFloodsIsCutOff)
{
    fUpdate.InquiryDeadlineMs = 800;
    fUpdate.ByteGapMs = 2000;
    struct Case {
        std::function<void()> Script;
        int Code;
    };
    const Case cases[] = {
        {[&] { fServer.SetSilent(kInquiry); }, http_codes::Timeout},
        {[&] { fServer.SetDrip(kInquiry, THttpTestServer::Ok("<Result>0</Result>"), 300); },
         http_codes::Timeout},
        {[&] { Reply(QByteArray(10 * 1024 * 1024, '<')); }, http_codes::TooLarge},
    };
    for (const Case &c : cases) {
        c.Script();
        fBoxes.Clear();
        fUpdate.Execute();
        EXPECT_EQ(fUpdate.ResultCode(), c.Code);
        EXPECT_EQ(OnlyBoxText(), "Internet error (" + QString::number(c.Code) + ")\n" + kContact);
    }
}

// While the inquiry waits, the main thread goes on: its timers fire, and a second check
// asked for meanwhile does not start.
TEST_F(WebUpdateLoopback, MainThreadKeepsRunningWhileTheInquiryWaits)
{
    fServer.SetSilent(kInquiry);
    fUpdate.InquiryDeadlineMs = 500;
    int ticks = 0;
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (++ticks == 3)
            fUpdate.Execute();
    });
    timer.start();
    fUpdate.Execute();
    timer.stop();
    EXPECT_GE(ticks, 10);
    EXPECT_EQ(fUpdate.ResultCode(), http_codes::Timeout);
    EXPECT_EQ(fServer.Requests().size(), 1u);
    EXPECT_EQ(fBoxes.Shown().size(), 1u);
}

// The program's own starter hands the file to the desktop's opener (xdg-open), and only
// once it is complete; it never makes the file executable.
TEST_F(WebUpdateLoopback, DesktopOpenerReceivesOnlyTheCompleteFile)
{
    QTemporaryDir bin;
    const QString record = bin.filePath("opened");
    QFile opener(bin.filePath("xdg-open"));
    ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
    opener.write("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + QFile::encodeName(record) + "'\n");
    opener.close();
    opener.setPermissions(opener.permissions() | QFileDevice::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin.path()) + ":" + path);
    fUpdate.InstallerLauncher = OpenWithDesktop;
    const QByteArray installer(2048, 'i');
    Reply("<Result>3</Result><UpdFileName>setup.bin</UpdFileName><UpdFileSize>2</UpdFileSize><Files>" +
          FileEntry("tool", "{app}", kToolVersion + 1) + "</Files>");
    for (const QByteArray &served : {CloseDelimited(installer.left(700)), THttpTestServer::Ok(installer)}) {
        fServer.SetReply("/updates/setup.bin", served);
        fBoxes.Answer(TMsgResult::Yes);
        fUpdate.Execute();
    }
    qputenv("PATH", path);
    EXPECT_EQ(fUpdate.ResultCode(), -1);
    const QString target = QDir(Installers()).filePath("setup.bin");
    QFile recorded(record);
    for (int i = 0; i < 500 && !recorded.exists(); ++i)
        QThread::msleep(10);
    ASSERT_TRUE(recorded.open(QIODevice::ReadOnly));
    QByteArray lines = recorded.readAll();
    for (int i = 0; i < 100 && !lines.endsWith('\n'); ++i) {
        QThread::msleep(10);
        lines += recorded.readAll();
    }
    const QString opened = QString::fromLocal8Bit(lines).trimmed();
    EXPECT_TRUE(opened == target || opened == QUrl::fromLocalFile(target).toString()) << opened.toStdString();
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), installer);
    EXPECT_FALSE(file.permissions() &
                 (QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther));
}

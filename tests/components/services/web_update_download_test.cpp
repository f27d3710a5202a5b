// These tests run a loopback server on a thread of its own, and the client's transfers run
// inside Qt's network stack, whose own threads synchronise in code ThreadSanitizer cannot
// see: under it they report only Qt's internals, so the suites are not named "Threads".
// The downloads of installers: what is handed to the desktop's opener and what never is.
#include "components/services/web_update_fixture.h"

#include "components/services/kvq_http.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <map>

using namespace tessary;
using namespace tessary::test;

namespace {

class WebUpdateDownload : public TWebUpdateFixture
{
};

// The "Download Error" box's text: the code, and what it means where the code alone would not
// tell a user why the download was refused.
QString DownloadErrorText(int Code, const QString &Why = {})
{
    static const std::map<int, QString> meaning = {
        {update_codes::SizeNotAnnounced, "The file that came is not the size the update server announced."},
        {update_codes::ForeignFile,
         "A file of the update's name is in the way: a link, or a file of another user."},
        {http_codes::Timeout, "The update server stopped sending, or sent too slowly."},
        {http_codes::ConnectionAborted, "The connection broke off before the file was complete."},
        {http_codes::TooLarge, "The file is larger than an update may be."},
        {http_codes::EndUnproven, "The download ended without proof that the file was complete: the update "
                                  "server did not say where it ends."},
    };
    const auto known = meaning.find(Code);
    const QString why = !Why.isEmpty() ? Why : known != meaning.end() ? known->second : QString();
    return "Error " + QString::number(Code) + " downloading update file." + (why.isEmpty() ? "" : "\n" + why);
}

} // namespace

TEST_F(WebUpdateDownload, AcceptedUpdateIsDownloadedAndStarted)
{
    const QByteArray installer(3000, 'i');
    Reply("<Result>3</Result><UpdFileName>setup.deb</UpdFileName><UpdFileSize>3</UpdFileSize><Files>" +
          FileEntry("tool", "{app}", kToolVersion + 1) + "</Files>");
    fServer.SetReply("/updates/setup.deb", THttpTestServer::Ok(installer, "application/octet-stream"));
    fBoxes.Answer(TMsgResult::Yes);
    fUpdate.OnBeforeInstall = [this](TKVQWebUpdate_V3 *Sender) {
        EXPECT_EQ(Sender, &fUpdate);
        EXPECT_TRUE(fLaunched.empty());
        fEvents.push_back("before install");
    };
    fUpdate.Execute();
    const QString target = QDir(Installers()).filePath("setup.deb");
    EXPECT_EQ(fUpdate.ResultCode(), -1);
    EXPECT_EQ(fLaunched, std::vector<QString>{target});
    EXPECT_EQ(fEvents.size(), 1u);
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), installer);
    EXPECT_EQ(fProgress.FileName, "setup.deb");
    EXPECT_EQ(fProgress.FileSize, 3);
    EXPECT_EQ(fProgress.Progress, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(fBoxes.Shown().size(), 1u);
}

TEST_F(WebUpdateDownload, FailedOrCancelledDownloadStartsNothing)
{
    Reply("<Result>3</Result><UpdFileName>setup.deb</UpdFileName><UpdFileSize>8</UpdFileSize><Files>" +
          FileEntry("tool", "{app}", kToolVersion + 1) + "</Files>");
    struct Case {
        QByteArray Served; // empty: not served (404)
        int CancelAt;
        int Code;
    };
    const Case cases[] = {
        {THttpTestServer::Ok(QByteArray(8000, 'i')), 2, 3},
        {QByteArray(), -1, 404},
        {THttpTestServer::Truncated(QByteArray(1000, 'i'), 8192), -1, http_codes::ConnectionAborted},
    };
    for (const Case &c : cases) {
        fServer.SetReply("/updates/setup.deb",
                         c.Served.isEmpty() ? THttpTestServer::Status(404, "nf") : c.Served);
        fBoxes.Clear();
        fBoxes.Answer(TMsgResult::Yes);
        fProgress = {};
        fProgress.CancelAt = c.CancelAt;
        fUpdate.Execute();
        EXPECT_EQ(fUpdate.ResultCode(), c.Code);
        ASSERT_EQ(fBoxes.Shown().size(), 2u);
        EXPECT_EQ(fBoxes.Shown()[1].Title, "Download Error");
        EXPECT_EQ(fBoxes.Shown()[1].Text, DownloadErrorText(c.Code));
    }
    EXPECT_TRUE(fLaunched.empty());
    EXPECT_TRUE(fEvents.empty());
}

// An installer that cannot be started is not reported as started.
TEST_F(WebUpdateDownload, InstallerThatDoesNotStartIsReported)
{
    Reply("<Result>10</Result><MajorUpdFileName>new.deb</MajorUpdFileName>");
    fServer.SetReply("/downloads/new.deb", THttpTestServer::Ok("installer"));
    fBoxes.Answer(TMsgResult::Yes);
    fLaunchWorks = false;
    fUpdate.Execute();
    EXPECT_EQ(fUpdate.ResultCode(), 25);
    EXPECT_EQ(fLaunched, std::vector<QString>{QDir(Installers()).filePath("new.deb")});
    ASSERT_EQ(fBoxes.Shown().size(), 2u);
    EXPECT_EQ(fBoxes.Shown()[1].Icon, TMsgIcon::Error);
}

// The installer folder is made private; one that is a link or a file is not used.
TEST_F(WebUpdateDownload, InstallerFolderIsPrivateAndNeverALink)
{
    Reply("<Result>10</Result><MajorUpdFileName>new.deb</MajorUpdFileName>");
    fServer.SetReply("/downloads/new.deb", THttpTestServer::Ok("installer"));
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

// What the update does with every kind of download: only a complete one whose end is proven
// (and, for an update of this version, of the announced size) is renamed into place and
// handed on; any other is deleted with its own code in the "Download Error" box, and
// nothing is started.
TEST_F(WebUpdateDownload, OnlyADownloadProvenCompleteIsStarted)
{
    THttpTestServer elsewhere;
    const QByteArray here = "http://127.0.0.1:" + QByteArray::number(fServer.Port());
    const QByteArray there = "http://127.0.0.1:" + QByteArray::number(elsewhere.Port());
    QByteArray installer(3 * 1024, 'i');
    for (int i = 0; i < installer.size(); ++i)
        installer[i] = static_cast<char>(i * 13);
    const QByteArray wider = installer + QByteArray(1000, 'x');
    elsewhere.SetReply("/setup.deb", THttpTestServer::Ok(installer));
    elsewhere.SetReply(
        "/downloads/new.deb",
        "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"r\"\r\nContent-Length: 0\r\n"
        "Connection: close\r\n\r\n");
    fServer.SetReply("/whole.bin", THttpTestServer::Ok(installer));
    const QByteArray absent; // no UpdFileSize element
    struct Case {
        const char *Name;
        QByteArray Served;
        QByteArray SizeKB; // the UpdFileSize text
        int Code;
        QByteArray Installed = {}; // what a started installer holds
        bool Major = false;
    };
    const int sizeOff = update_codes::SizeNotAnnounced;
    const Case cases[] = {
        {"complete", THttpTestServer::Ok(installer), "3", -1, installer},
        {"within a KB of the size", THttpTestServer::Ok(wider), "3", -1, wider},
        {"chunked with its last chunk", THttpTestServer::Chunked(installer, true), "3", -1, installer},
        {"redirect to the same host", THttpTestServer::Redirect(here + "/whole.bin"), "3", -1, installer},
        {"new version", THttpTestServer::Ok(installer), absent, -1, installer, true},
        {"new version chunked", THttpTestServer::Chunked(installer, true), absent, -1, installer, true},
        {"close-delimited cut in half", THttpTestServer::CloseDelimited(installer.left(1536)), "3",
         http_codes::EndUnproven},
        {"close-delimited whole", THttpTestServer::CloseDelimited(installer), "3", http_codes::EndUnproven},
        {"new version close-delimited",
         THttpTestServer::CloseDelimited(installer.left(1500)),
         absent,
         http_codes::EndUnproven,
         {},
         true},
        {"empty body", THttpTestServer::Ok(""), "1", sizeOff},
        {"new version empty", THttpTestServer::Ok(""), absent, sizeOff, {}, true},
        {"shorter than its Content-Length", THttpTestServer::Truncated(installer.left(1536), 3072), "3",
         http_codes::ConnectionAborted},
        {"announced smaller than the body", THttpTestServer::Ok(QByteArray(5 * 1024 * 1024, 'i')), "3",
         sizeOff},
        {"announced larger than the body", THttpTestServer::Ok(installer), "500", sizeOff},
        {"chunked without its last chunk", THttpTestServer::Chunked(installer, false), "3",
         http_codes::ConnectionAborted},
        {"chunked beyond the size", THttpTestServer::Chunked(QByteArray(5 * 1024, 'i'), true), "3", sizeOff},
        {"new version over the cap",
         "HTTP/1.1 200 OK\r\nContent-Length: 3221225472\r\n\r\n" + installer,
         absent,
         http_codes::TooLarge,
         {},
         true},
        {"redirect without Location", "HTTP/1.1 302 Found\r\nContent-Length: 3072\r\n\r\n" + installer, "3",
         http_codes::RedirectRefused},
        {"redirect to another host", THttpTestServer::Redirect(there + "/setup.deb"), "3",
         http_codes::RedirectRefused},
        {"invalid status", "HTTP/1.1 2000 OK\r\nContent-Length: 3072\r\n\r\n" + installer, "3",
         http_codes::InvalidResponse},
    };
    fUpdate.UserName = "Tq4LwR_hN2";
    fUpdate.Password = "pWk3Z_dsJe";
    fUpdate.DownloadFolder = here + "/downloads/";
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
    auto askedFor = [this] {
        int n = 0;
        for (const auto &r : fServer.Requests())
            n += r.Path == "/updates/setup.deb" || r.Path == "/downloads/new.deb";
        return n;
    };
    for (const Case &c : cases) {
        const QString name = c.Major ? "new.deb" : "setup.deb";
        const QString target = QDir(Installers()).filePath(name);
        Reply("<Result>" + QByteArray(c.Major ? "10" : "3") +
              "</Result><UpdFileName>setup.deb</UpdFileName>" +
              (c.SizeKB.isNull() ? QByteArray() : "<UpdFileSize>" + c.SizeKB + "</UpdFileSize>") +
              "<MajorUpdFileName>" + (c.Major ? "new.deb" : "") + "</MajorUpdFileName><Files>" +
              FileEntry("tool", "{app}", kToolVersion + (c.Major ? 0 : 1)) + "</Files>");
        fServer.SetReply("/updates/setup.deb", c.Served);
        fServer.SetReply("/downloads/new.deb", c.Served);
        QDir(Installers()).removeRecursively();
        fLaunched.clear();
        fBoxes.Clear();
        atBox.Seen.clear();
        fBoxes.Answer(TMsgResult::Yes);
        const int askedBefore = askedFor();
        fUpdate.Execute();
        EXPECT_EQ(fUpdate.ResultCode(), c.Code) << c.Name;
        EXPECT_EQ(askedFor() - askedBefore, 1) << c.Name;
        if (c.Code == -1) {
            EXPECT_EQ(fLaunched, std::vector<QString>{target}) << c.Name;
            QFile started(target);
            ASSERT_TRUE(started.open(QIODevice::ReadOnly)) << c.Name;
            EXPECT_EQ(started.readAll(), c.Installed) << c.Name;
        } else {
            EXPECT_TRUE(fLaunched.empty()) << c.Name;
            ASSERT_EQ(fBoxes.Shown().size(), 2u) << c.Name;
            EXPECT_EQ(fBoxes.Shown()[1].Title, "Download Error");
            const bool empty = QByteArray(c.Name).contains("empty");
            EXPECT_EQ(fBoxes.Shown()[1].Text,
                      DownloadErrorText(c.Code, empty ? "The file that came is empty." : QString()))
                << c.Name;
            ASSERT_EQ(atBox.Seen.size(), 2u);
            EXPECT_EQ(atBox.Seen[1], QStringList{}) << c.Name;
        }
        // Nothing is left half-written: the folder holds the started installer or nothing.
        const QStringList left = QDir(Installers()).entryList(QDir::Files | QDir::Hidden);
        EXPECT_EQ(left, c.Code == -1 ? QStringList{name} : QStringList{}) << c.Name;
    }
    // A new version from another host that asks for a password does not get it.
    fUpdate.DownloadFolder = there + "/downloads/";
    Reply("<Result>10</Result><MajorUpdFileName>new.deb</MajorUpdFileName>");
    fBoxes.Clear();
    fBoxes.Answer(TMsgResult::Yes);
    fUpdate.Execute();
    EXPECT_EQ(fUpdate.ResultCode(), 401);
    for (const auto &r : elsewhere.Requests()) {
        EXPECT_FALSE(r.Head.toLower().contains("authorization")) << r.Head.constData();
        EXPECT_NE(r.Path, "/setup.deb");
    }
    EXPECT_EQ(elsewhere.Requests().size(), 1u); // the 401, asked once
    EXPECT_TRUE(fLaunched.empty());
}

// A server that trickles the installer is cut off by the program's own deadline for the
// size it announced (a minute and the size at a slow modem's rate), not kept forever; the
// clock is the only thing the test changes.
TEST_F(WebUpdateDownload, TricklingDownloadEndsAtTheDeadlineOfItsSize)
{
    const QByteArray installer(7 * 1024, 'i');
    Reply("<Result>3</Result><UpdFileName>setup.deb</UpdFileName><UpdFileSize>7</UpdFileSize><Files>" +
          FileEntry("tool", "{app}", kToolVersion + 1) + "</Files>");
    fServer.SetDrip("/updates/setup.deb", THttpTestServer::Ok(installer), 2);
    const TSteppingClock clock{250};
    fUpdate.Clock = clock;
    fUpdate.StallWindowMs = 0; // the size's deadline alone; a stall has its own test
    fBoxes.Answer(TMsgResult::Yes);
    fUpdate.Execute();
    EXPECT_EQ(fUpdate.ResultCode(), http_codes::Timeout);
    ASSERT_EQ(fBoxes.Shown().size(), 2u);
    EXPECT_EQ(fBoxes.Shown()[1].Text, DownloadErrorText(http_codes::Timeout));
    EXPECT_TRUE(fLaunched.empty());
    EXPECT_TRUE(QDir(Installers()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    // It ran to the deadline of its size, not of a shortened one.
    EXPECT_GE(clock.Readings->back(), DownloadDeadlineMs(installer.size()));
}

// An installer name too long for the installer folder (with the temporary name it is
// written under) is a name the reply should not have given, not a planted file.
TEST_F(WebUpdateDownload, InstallerNameTooLongForTheFolderIsANameError)
{
    const int room = 255 - static_cast<int>(QByteArrayLiteral(".XXXXXX.part").size());
    struct Case {
        int Length;
        int Code;
    };
    const Case cases[] = {{300, 31}, {room + 1, 31}, {room, -1}};
    for (const Case &c : cases) {
        const QByteArray name = QByteArray(c.Length - 4, 'n') + ".deb";
        Reply("<Result>3</Result><UpdFileName>" + name + "</UpdFileName><UpdFileSize>1</UpdFileSize><Files>" +
              FileEntry("tool", "{app}", kToolVersion + 1) + "</Files>");
        fServer.SetReply("/updates/" + name, THttpTestServer::Ok(QByteArray(1024, 'i')));
        fBoxes.Clear();
        fBoxes.Answer(TMsgResult::Yes);
        fUpdate.Execute();
        EXPECT_EQ(fUpdate.ResultCode(), c.Code) << c.Length;
        ASSERT_EQ(fBoxes.Shown().size(), c.Code == -1 ? 1u : 2u) << c.Length;
        if (c.Code != -1) {
            EXPECT_EQ(fBoxes.Shown()[1].Title, "Download Error");
            EXPECT_EQ(fBoxes.Shown()[1].Text, "The reply names no valid update file.");
        }
    }
    EXPECT_EQ(fLaunched.size(), 1u);
}

// A file or a link under the installer's name that is not this user's own is neither
// written, replaced nor started.
TEST_F(WebUpdateDownload, PlantedFileOrLinkAtTheTargetIsLeftAloneAndNothingStarts)
{
    Reply("<Result>3</Result><UpdFileName>setup.deb</UpdFileName><UpdFileSize>1</UpdFileSize><Files>" +
          FileEntry("tool", "{app}", kToolVersion + 1) + "</Files>");
    fServer.SetReply("/updates/setup.deb", THttpTestServer::Ok(QByteArray(1024, 'i')));
    ASSERT_TRUE(QDir().mkpath(Installers()));
    const QString target = QDir(Installers()).filePath("setup.deb");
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
        EXPECT_EQ(fBoxes.Shown()[1].Text, DownloadErrorText(update_codes::ForeignFile));
        QFile planted(target);
        ASSERT_TRUE(planted.open(QIODevice::ReadOnly));
        EXPECT_EQ(planted.readAll(), "planted");
    }
    EXPECT_TRUE(fLaunched.empty());
    EXPECT_TRUE(fEvents.empty());
}

// The program's own starter hands the file to the desktop's opener (xdg-open), and only
// once it is complete; it never makes the file executable.
TEST_F(WebUpdateDownload, DesktopOpenerReceivesOnlyTheCompleteFile)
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
    Reply("<Result>3</Result><UpdFileName>setup.deb</UpdFileName><UpdFileSize>2</UpdFileSize><Files>" +
          FileEntry("tool", "{app}", kToolVersion + 1) + "</Files>");
    for (const QByteArray &served :
         {THttpTestServer::CloseDelimited(installer.left(700)), THttpTestServer::Ok(installer)}) {
        fServer.SetReply("/updates/setup.deb", served);
        fBoxes.Answer(TMsgResult::Yes);
        fUpdate.Execute();
    }
    qputenv("PATH", path);
    EXPECT_EQ(fUpdate.ResultCode(), -1);
    const QString target = QDir(Installers()).filePath("setup.deb");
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

// These tests run a loopback server on a thread of its own, and the client's transfers run
// inside Qt's network stack, whose own threads synchronise in code ThreadSanitizer cannot
// see: under it they report only Qt's internals, so the suites are not named "Threads".
#include "components/services/web_update_fixture.h"

#include "components/services/kvq_http.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <climits>

using namespace tessary;
using namespace tessary::test;

namespace {

// Adds nothing to TWebUpdateFixture. It only gives the loopback tests a suite name of their own,
// kept apart from the plain WebUpdate tests that need no server.
class WebUpdateLoopback : public TWebUpdateFixture
{
};

} // namespace

TEST(WebUpdate, DownloadEstimateInMinutesOrSeconds)
{
    // The expected values fit one second per 100 units of size: 9000 gives 90 seconds. At a minute
    // or more the estimate is shown in minutes with one decimal, so 90 / 60 gives 1.5.
    EXPECT_EQ(TKVQWebUpdate_V3::DownloadEstimate(9000), "1.5 minutes");
    EXPECT_EQ(TKVQWebUpdate_V3::DownloadEstimate(6000), "1.0 minutes");
    // 3000 gives 30 seconds, under a minute, so it is written in whole seconds.
    EXPECT_EQ(TKVQWebUpdate_V3::DownloadEstimate(3000), "30 seconds");
    // A negative size reads as no time at all, never as a negative count.
    EXPECT_EQ(TKVQWebUpdate_V3::DownloadEstimate(-1), "0 seconds");
    // The size times ten must not overflow into a negative time.
    EXPECT_EQ(TKVQWebUpdate_V3::DownloadEstimate(INT_MAX), "357913.9 minutes");
}

TEST(WebUpdate, ScheduleSettingsKeepTheRemainderBelowTheModulus)
{
    TKVQWebUpdate_V3 u;
    // A fresh object reports modulus -1 before any schedule is set.
    EXPECT_EQ(u.Modulus(), -1);
    // With no modulus set yet, the remainder is stored exactly as given.
    u.SetRemainder(10);
    EXPECT_EQ(u.Remainder(), 10);
    // Setting modulus 7 reduces the stored 10 to 10 mod 7 = 3.
    u.SetModulus(7);
    EXPECT_EQ(u.Remainder(), 3);
    // Once a modulus exists, a remainder set later is reduced as well, so 10 becomes 3 again.
    u.SetRemainder(10);
    EXPECT_EQ(u.Remainder(), 3);
    EXPECT_EQ(u.AppPath(), "");
    // The path gains a trailing slash, so a file name can be appended straight to it, as
    // RevisionFilesAskTheOwner does with AppPath() + "plugin.so".
    u.SetAppPath("/opt/tessary");
    EXPECT_EQ(u.AppPath(), "/opt/tessary/");
}

TEST_F(WebUpdateLoopback, ScheduleSkipsOtherDaysSilentlyAndZeroModulusChecksEveryDay)
{
    fUpdate.SetModulus(7);
    fUpdate.SetRemainder(3);
    // The injected day leaves remainder 4 against modulus 7, not the chosen 3. The check therefore
    // stops at code 24 with no box and no request.
    fUpdate.Today = [] { return 7 * 6000 + 4; };
    fUpdate.Execute();
    EXPECT_EQ(fUpdate.ResultCode(), 24);
    EXPECT_TRUE(fUpdate.CheckComplete);
    EXPECT_TRUE(fBoxes.Shown().empty());
    EXPECT_TRUE(fServer.Requests().empty());

    // Reply sets the server's answer to the inquiry, here a list holding no files.
    Reply("<Result>0</Result><Files></Files>");
    // Remainder 3 now matches, so the inquiry is sent, and the empty list ends in code 30 with
    // nothing to update.
    fUpdate.Today = [] { return 7 * 6000 + 3; };
    fUpdate.Execute();
    EXPECT_EQ(fUpdate.ResultCode(), 30);
    // Modulus 0 skips the day test altogether, so this run also reaches the server, giving two
    // requests in all.
    fUpdate.SetModulus(0);
    fUpdate.Execute();
    EXPECT_EQ(fUpdate.ResultCode(), 30);
    EXPECT_EQ(fServer.Requests().size(), 2u);
}

TEST_F(WebUpdateLoopback, EmptyApplicationIsAnInternalErrorWithoutNetworkAccess)
{
    // Without an application name the check stops before any request, with code 23 and the
    // Internal error box titled Update Check.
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
    // A user name is set, yet the body below stays fixed and the User-Agent holds empty
    // parentheses.
    fUpdate.UserName = "user567890";
    fUpdate.Execute();
    const auto requests = fServer.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Body, "update_inquiry=<UpdateInquire>\r\n</UpdateInquire>\r\n");
    // That is 15 bytes for "update_inquiry=", 15 and 16 for the two tags, and two CRLF pairs. The
    // markup is sent unescaped despite the form content type.
    EXPECT_EQ(requests[0].Body.size(), 50);
    EXPECT_TRUE(requests[0].Head.contains("User-Agent: Update Check ()"));
    EXPECT_TRUE(requests[0].Head.contains("Content-Type: application/x-www-form-urlencoded"));
}

// Every reply the user says No to: the code left behind and the one box shown.
TEST_F(WebUpdateLoopback, RepliesEndInTheirCodeAndBox)
{
    // One version above kToolVersion makes the listed tool newer than the installed one, so it
    // counts as an update to offer; same offers nothing.
    const QByteArray older = FileEntry("tool", "{app}", kToolVersion + 1);
    const QByteArray same = FileEntry("tool", "{app}", kToolVersion);
    // Installer fields for an update; size 9000 gives the 1.5-minute estimate in updateBox.
    const QByteArray update = "<Result>0</Result><UpdFileName>u.deb</UpdFileName><UpdFileSize>9000</UpdFileSize>";
    // Puts the version text into the entry unchanged, so out-of-range and negative numbers can be
    // listed.
    const auto versioned = [](const QByteArray &version) {
        return "<File><Name>tool</Name><Path>{app}</Path><Version>" + version +
               "</Version><Use_Revision>0</Use_Revision></File>";
    };
    const auto notPlain = [](const QString &name) {
        return "The update offered for Tessary has no plain file name (it names a folder, a drive or a hidden"
               " file, or holds a control character), so it could land outside the folder kept for updates."
               " It is not downloaded:\n" +
               name + "\n" + kContact;
    };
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
    // 8589934591 is 2^33 − 1, whose low 32 bits alone would read 4294967295, yet it offers
    // nothing. Result 13 with an older file becomes an update (3); with no older file it offers
    // the new version (13). An empty new-version name gives a box with no estimate. An unknown or
    // non-XML result gives 31. Fail uses its Code, or 30 if there is none. A listed file that is
    // missing gives 40.
    const Case cases[] = {
        {"<Result>0</Result><Files></Files>", 30, ""},
        {"<Result>0</Result><Files>" + same + "</Files>", 30, ""},
        // A version is an unsigned 32-bit number: one beyond that is not a number (version 0)
        // and offers nothing, however it would wrap.
        {update + "<Files>" + versioned("4294967295") + "</Files>", 0, updateBox},
        {update + "<Files>" + versioned("8589934591") + "</Files>", 30, ""},
        {update + "<Files>" + versioned("4294967296") + "</Files>", 30, ""},
        {update + "<Files>" + versioned("-1") + "</Files>", 30, ""},
        {"<Result>13</Result><UpdFileName>u.deb</UpdFileName><UpdFileSize>9000</UpdFileSize>"
         "<MajorUpdFileName>m.deb</MajorUpdFileName><Files>" +
             same + older + "</Files>",
         3, updateBox},
        {"<Result>13</Result><UpdFileName>u.deb</UpdFileName><MajorUpdFileName>m.deb</MajorUpdFileName>"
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
        // An update without an installer is nothing to offer.
        {"<Result>3</Result><UpdFileName></UpdFileName><UpdFileSize>9000</UpdFileSize><Files>" + older +
             "</Files>",
         30, ""},
        // An installer name that would choose where the download lands is refused, and the
        // box says why.
        {"<Result>3</Result><UpdFileName>../../.bashrc</UpdFileName><Files>" + older + "</Files>", 31,
         notPlain("../../.bashrc")},
        {"<Result>3</Result><UpdFileName>sub/setup.deb</UpdFileName><UpdFileSize>9000</UpdFileSize><Files>" +
             older + "</Files>",
         31, notPlain("sub/setup.deb")},
        {"<Result>10</Result><MajorUpdFileName>../x.sh</MajorUpdFileName>", 31, notPlain("../x.sh")},
        {"<Result>10</Result><MajorUpdFileName>/tmp/x</MajorUpdFileName>", 31, notPlain("/tmp/x")},
        {"<Result>10</Result><MajorUpdFileName>a\rb.deb</MajorUpdFileName>", 31, notPlain("a?b.deb")},
        // Only the name offered counts: a new version is offered whatever the update's name.
        {"<Result>10</Result><UpdFileName>../u.deb</UpdFileName><MajorUpdFileName>m.deb</MajorUpdFileName>",
         10, newBox},
    };
    for (const Case &c : cases) {
        // Each case starts with no boxes recorded and answers No to any question, so nothing is
        // downloaded.
        fBoxes.Clear();
        fBoxes.Answer(TMsgResult::No);
        Reply(c.Reply);
        fUpdate.Execute();
        // The reply is streamed with each failure so the failing case can be told apart.
        EXPECT_EQ(fUpdate.ResultCode(), c.Code) << c.Reply.constData();
        if (c.Box.isEmpty())
            EXPECT_TRUE(fBoxes.Shown().empty()) << c.Reply.constData();
        else
            EXPECT_EQ(OnlyBoxText(), c.Box) << c.Reply.constData();
    }
    // With No given to every offer, no case launched anything.
    EXPECT_TRUE(fLaunched.empty());
}

TEST_F(WebUpdateLoopback, InquiryFailuresShowTheInternetErrorBox)
{
    fUpdate.Execute(); // no reply set: the server answers 404
    EXPECT_EQ(fUpdate.ResultCode(), 404);
    EXPECT_EQ(OnlyBoxText(), "Internet error (404)\n" + kContact);
    fBoxes.Clear();
    // No server listens on this port, so the connection fails with CannotConnect, which the box
    // shows as 12029.
    fUpdate.WebPort = tessary::test::ClosedLoopbackPort();
    fUpdate.Execute();
    EXPECT_EQ(fUpdate.ResultCode(), http_codes::CannotConnect);
    EXPECT_EQ(OnlyBoxText(), "Internet error (12029)\n" + kContact);
}

TEST_F(WebUpdateLoopback, RevisionFilesAskTheOwner)
{
    // With Use_Revision 1 the installed version comes from OnGetRevisionNumber, not from the file
    // itself. Its answer 1.9 counts as older than the listed version, so code 0 and the update box
    // follow.
    Reply("<Result>0</Result><UpdFileName>u.deb</UpdFileName><UpdFileSize>5</UpdFileSize><Files>" +
          FileEntry("plugin.so", "{app}", 0x02000000, 1) + "</Files>");
    QString asked;
    // The callback receives the full path, AppPath plus the entry's name, and writes the revision
    // into its out parameter.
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
    // The version file does not exist yet, which gives code 20.
    fUpdate.Execute();
    EXPECT_EQ(fUpdate.ResultCode(), 20);
    struct Case {
        QByteArray Text;
        int Code;
    };
    // A readable file with a result the check does not handle gives 21; a result that is not a
    // number gives 22.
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
    // The file begins with a UTF-8 byte order mark, and the reader still finds Result behind it.
    f.write("\xEF\xBB\xBF<Result>0</Result><Files>" + FileEntry("tool", "{app}", kToolVersion + 1) +
            "</Files>");
    f.close();
    QFile installer(source.filePath("local.deb"));
    ASSERT_TRUE(installer.open(QIODevice::WriteOnly));
    installer.write("copy me");
    installer.close();
    // The installer sits beside the version file. Answered Yes, it ends up in the installers
    // folder and is launched from there, leaving code -1.
    fUpdate.UpdateFileName = "local.deb";
    fBoxes.Clear();
    fBoxes.Answer(TMsgResult::Yes);
    fUpdate.Execute();
    EXPECT_EQ(fUpdate.ResultCode(), -1);
    EXPECT_EQ(fLaunched, std::vector<QString>{QDir(Installers()).filePath("local.deb")});
    // The local mode reaches the server at no point.
    EXPECT_TRUE(fServer.Requests().empty());
}

// A long list of program files: every file's version is read once, the list is read only
// as far as the cap, and a name reaches only the folder its entry names.
TEST_F(WebUpdateLoopback, LongFileListIsReadOncePerFileAndOnlyUpToTheCap)
{
    int asked = 0;
    fUpdate.OnGetRevisionNumber = [&](const QString &, QString &Revision, TKVQGetVersionInfo *) {
        ++asked;
        Revision = "1.2.3.4";
    };
    const QByteArray same = FileEntry("tool", "{app}", kToolVersion);
    const QByteArray sameRevision = FileEntry("plugin.so", "{app}", kToolVersion, 1);
    struct Case {
        const char *Name;
        QByteArray Files;
        int Code;
        int Asked;
    };
    // 3000 identical revision entries call the callback only once. Plain entries never call it.
    // kMaxListedFiles − 1 same entries put the older one at position kMaxListedFiles, still read,
    // so code 0. One more same entry pushes it past the cap, and the check ends at 30 without
    // reading it.
    const Case cases[] = {
        {"the same revision file 3000 times", sameRevision.repeated(3000), 30, 1},
        {"an older file just inside the cap",
         same.repeated(kMaxListedFiles - 1) + FileEntry("tool", "{app}", kToolVersion + 1), 0, 0},
        {"an older file beyond the cap",
         same.repeated(kMaxListedFiles) + FileEntry("tool", "{app}", kToolVersion + 1), 30, 0},
    };
    for (const Case &c : cases) {
        asked = 0;
        fBoxes.Clear();
        fBoxes.Answer(TMsgResult::No);
        Reply("<Result>0</Result><UpdFileName>u.deb</UpdFileName><UpdFileSize>5</UpdFileSize><Files>" +
              c.Files + "</Files>");
        fUpdate.Execute();
        EXPECT_EQ(fUpdate.ResultCode(), c.Code) << c.Name;
        EXPECT_EQ(asked, c.Asked) << c.Name;
    }
}

// Entries that would reach a file outside the folder they name end the check as an
// unreadable file would; the same file named plainly is read.
TEST_F(WebUpdateLoopback, ListedNamesStayInsideTheirFolder)
{
    // A copy of tool in a subfolder lets a plainly named {app}/sub entry be found.
    ASSERT_TRUE(QDir(fApp.path()).mkdir("sub"));
    ASSERT_TRUE(QFile::copy(fApp.filePath("tool"), fApp.filePath("sub/tool")));
    // The folder's absolute path as bytes, to be listed raw instead of through a {…} root.
    const QByteArray app = QFile::encodeName(fApp.path());
    struct Case {
        QByteArray Name;
        QByteArray Path;
        int Code; // 0: the older file is found and the update offered
    };
    // A file is read only for a plain name in {app} or a plain subfolder of it. A separator of
    // either kind, a ".." step, an absolute path, or a path not starting from a {…} root all end
    // in 40.
    const Case cases[] = {
        {"tool", "{app}/sub", 0},     {"tool", "{app}", 0},
        {"../tool", "{app}/sub", 40}, {"sub/tool", "{app}", 40},
        {"sub\\tool", "{app}", 40},   {app + "/tool", "{app}", 40},
        {"tool", "{app}/sub/..", 40}, {"tool", "{sys}/../../" + app, 40},
        {"..", "{app}/sub", 40},      {"tool", app, 40},
    };
    for (const Case &c : cases) {
        fBoxes.Clear();
        fBoxes.Answer(TMsgResult::No);
        Reply("<Result>0</Result><UpdFileName>u.deb</UpdFileName><UpdFileSize>5</UpdFileSize><Files>" +
              FileEntry(c.Name, c.Path, kToolVersion + 1) + "</Files>");
        fUpdate.Execute();
        EXPECT_EQ(fUpdate.ResultCode(), c.Code) << c.Name.constData() << " in " << c.Path.constData();
    }
}

// An inquiry that never ends, trickles or floods ends in the Internet error box with its
// code, under the program's own limits: only the clock runs faster.
TEST_F(WebUpdateLoopback, InquiryThatNeverEndsOrFloodsIsCutOff)
{
    // Readings records each time the check reads this clock; below, the last reading shows a
    // timeout was judged on it.
    const TSteppingClock clock{2000};
    fUpdate.Clock = clock;
    struct Case {
        std::function<void()> Script;
        int Code;
    };
    // A server that never answers and one that trickles its reply both time out, while a 10 MiB
    // reply ends as TooLarge.
    const Case cases[] = {
        {[&] { fServer.SetSilent(kInquiry); }, http_codes::Timeout},
        {[&] { fServer.SetDrip(kInquiry, THttpTestServer::Ok("<Result>0</Result>"), 300); },
         http_codes::Timeout},
        {[&] { Reply(QByteArray(10 * 1024 * 1024, '<')); }, http_codes::TooLarge},
    };
    for (const Case &c : cases) {
        c.Script();
        fBoxes.Clear();
        // Cleared per case so that back() is the last reading of this run.
        clock.Readings->clear();
        fUpdate.Execute();
        EXPECT_EQ(fUpdate.ResultCode(), c.Code);
        EXPECT_EQ(OnlyBoxText(), "Internet error (" + QString::number(c.Code) + ")\n" + kContact);
        if (c.Code == http_codes::Timeout) {
            // The timeout is declared only once the clock has reached the post deadline.
            EXPECT_GE(clock.Readings->back(), kPostDeadlineMs);
        }
    }
}

// While the inquiry waits, the main thread goes on: its timers fire, and a second check
// asked for meanwhile does not start.
TEST_F(WebUpdateLoopback, MainThreadKeepsRunningWhileTheInquiryWaits)
{
    fServer.SetSilent(kInquiry);
    // A 500 ms deadline bounds how long the silent server keeps the test waiting.
    fUpdate.InquiryDeadlineMs = 500;
    int ticks = 0;
    QTimer timer;
    timer.setInterval(5);
    // The third tick calls Execute while the first call still waits. That call must send no second
    // request and show no second box.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (++ticks == 3)
            fUpdate.Execute();
    });
    timer.start();
    fUpdate.Execute();
    timer.stop();
    // At least 10 ticks at 5 ms show the event loop kept running throughout the wait.
    EXPECT_GE(ticks, 10);
    EXPECT_EQ(fUpdate.ResultCode(), http_codes::Timeout);
    EXPECT_EQ(fServer.Requests().size(), 1u);
    EXPECT_EQ(fBoxes.Shown().size(), 1u);
}

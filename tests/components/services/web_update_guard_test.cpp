// These tests run a loopback server on a thread of its own, and the client's transfers run
// inside Qt's network stack, whose own threads synchronise in code ThreadSanitizer cannot
// see: under it they report only Qt's internals, so the suites are not named "Threads".
// What the update check refuses before it asks the user, what it leaves in the installer
// folder, and how a download that stops coming in ends.
#include "components/services/web_update_fixture.h"

#include "components/services/kvq_http.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace tessary;
using namespace tessary::test;

namespace {

class WebUpdateGuard : public TWebUpdateFixture
{
protected:
    // A reply that offers an update of this version (the listed file is older) or a new
    // version (it is up to date), with the installer's name and the size text (none when
    // null).
    void Offer(bool Major, const QByteArray &Name, const QByteArray &SizeKB)
    {
        Reply("<Result>" + QByteArray(Major ? "10" : "3") + "</Result><UpdFileName>" +
              (Major ? "u.deb" : Name) + "</UpdFileName>" +
              (SizeKB.isNull() ? QByteArray() : "<UpdFileSize>" + SizeKB + "</UpdFileSize>") +
              "<MajorUpdFileName>" + (Major ? Name : QByteArray()) + "</MajorUpdFileName><Files>" +
              FileEntry("tool", "{app}", kToolVersion + (Major ? 0 : 1)) + "</Files>");
    }
    // Runs the check with an empty installer folder and no boxes or starts yet, and says Yes
    // to the offer.
    void AcceptTheOfferAfresh()
    {
        fBoxes.Clear();
        fLaunched.clear();
        QDir(Installers()).removeRecursively();
        fBoxes.Answer(TMsgResult::Yes);
        fUpdate.Execute();
    }
    // The requests that asked for an installer (anything but the inquiry).
    std::vector<TRecordedRequest> Downloads()
    {
        std::vector<TRecordedRequest> r;
        for (const auto &request : fServer.Requests())
            if (request.Path != kInquiry)
                r.push_back(request);
        return r;
    }
    QStringList Folder() const
    {
        QStringList names = QDir(Installers()).entryList(QDir::Files | QDir::Hidden | QDir::System);
        names.sort();
        return names;
    }
};

// Whether another open of the file could take its lock: false while a writer holds it.
bool Lockable(const QString &Path)
{
    const int fd = ::open(QFile::encodeName(Path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free;
}

} // namespace

// A size the download could not be checked against is refused with its reason before the
// user is asked anything, and nothing is downloaded; the largest size allowed is offered.
TEST_F(WebUpdateGuard, UnusableSizeIsRefusedBeforeTheOffer)
{
    const QString none = "The update server gives no usable size for the update of Tessary, so its download "
                         "could not be checked. It is not downloaded.\n" +
                         kContact;
    auto tooLarge = [](const char *SizeKB) {
        return "The update server gives the update of Tessary a size of " + QString::fromLatin1(SizeKB) +
               " KB, more than an installer may have. It is not downloaded.\n" + kContact;
    };
    struct Case {
        QByteArray SizeKB; // null: no UpdFileSize element
        QString Box;       // empty: offered
    };
    const Case cases[] = {
        {QByteArray(), none},
        {"abc", none},
        {"", none},
        {"-5", none},
        {"0", none},
        {"99999999999", none}, // beyond an integer: no number
        {"2097153", tooLarge("2097153")},
        {"2147483647", tooLarge("2147483647")},
        {"2097152", {}},
        {"1", {}},
    };
    fServer.SetReply("/updates/setup.deb", THttpTestServer::Ok(QByteArray(1024, 'i')));
    for (const Case &c : cases) {
        Offer(false, "setup.deb", c.SizeKB);
        fBoxes.Clear();
        fBoxes.Answer(TMsgResult::No);
        fUpdate.Execute();
        const std::string name = c.SizeKB.isNull() ? "<none>" : c.SizeKB.toStdString();
        ASSERT_EQ(fBoxes.Shown().size(), 1u) << name;
        const TMessageRequest &box = fBoxes.Shown()[0];
        EXPECT_EQ(box.Title, "Update Check") << name;
        if (c.Box.isEmpty()) {
            EXPECT_EQ(fUpdate.ResultCode(), 3) << name;
            EXPECT_EQ(box.Buttons, TMsgButtons::YesNo) << name;
            EXPECT_TRUE(box.Text.endsWith("Do you want to install it now?")) << name;
        } else {
            EXPECT_EQ(fUpdate.ResultCode(), update_codes::SizeNotAnnounced) << name;
            EXPECT_EQ(box.Buttons, TMsgButtons::OK) << name;
            EXPECT_EQ(box.Icon, TMsgIcon::Error) << name;
            EXPECT_EQ(box.Text, c.Box) << name;
        }
    }
    EXPECT_TRUE(Downloads().empty());
    EXPECT_TRUE(fLaunched.empty());
    // A new version's reply gives no size for it, and needs none.
    Offer(true, "new.deb", QByteArray());
    fServer.SetReply("/downloads/new.deb", THttpTestServer::Ok("installer"));
    fBoxes.Clear();
    fBoxes.Answer(TMsgResult::Yes);
    fUpdate.Execute();
    EXPECT_EQ(fUpdate.ResultCode(), -1);
    EXPECT_EQ(fLaunched.size(), 1u);
}

// Only packages and archives reach the desktop's opener; any other name, for an update of
// this version, a new version or a copy beside a version file, is refused with its reason
// before the user is asked and is never downloaded.
TEST_F(WebUpdateGuard, OnlyPackagesAndArchivesAreOfferedAndDownloaded)
{
    struct Case {
        QByteArray Name;
        bool Taken;
    };
    const Case cases[] = {
        {"setup.deb", true},     {"setup.rpm", true},  {"setup.zip", true},
        {"setup.tar.gz", true},  {"setup.tgz", true},  {"setup.tar.xz", true},
        {"setup.tar.bz2", true}, {"SETUP.DEB", true},  {"tessary.desktop", false},
        {"install.sh", false},   {"setup.exe", false}, {"setup.AppImage", false},
        {"setup.bin", false},    {"setup.jar", false}, {"setup.deb.desktop", false},
        {"setup.zip.sh", false}, {"setup", false},     {"setup.py", false},
        {"setup.tar", false},    {"deb", false},       {"setup.deb ", false},
        {"setup.debx", false},
    };
    for (const bool major : {false, true}) {
        for (const Case &c : cases) {
            const std::string what = c.Name.toStdString() + (major ? " (new version)" : " (update)");
            Offer(major, c.Name, "1");
            const QByteArray path = (major ? "/downloads/" : "/updates/") + c.Name;
            fServer.SetReply(path, THttpTestServer::Ok(QByteArray(1024, 'i')));
            fBoxes.Clear();
            fLaunched.clear();
            fBoxes.Answer(TMsgResult::Yes);
            const size_t downloads = Downloads().size();
            fUpdate.Execute();
            EXPECT_EQ(Downloads().size() - downloads, c.Taken ? 1u : 0u) << what;
            if (c.Taken) {
                EXPECT_EQ(fUpdate.ResultCode(), -1) << what;
                EXPECT_EQ(fLaunched,
                          std::vector<QString>{QDir(Installers()).filePath(QString::fromLatin1(c.Name))})
                    << what;
                continue;
            }
            EXPECT_EQ(fUpdate.ResultCode(), update_codes::TypeRefused) << what;
            ASSERT_EQ(fBoxes.Shown().size(), 1u) << what;
            const TMessageRequest &box = fBoxes.Shown()[0];
            EXPECT_EQ(box.Buttons, TMsgButtons::OK) << what;
            EXPECT_EQ(box.Icon, TMsgIcon::Error) << what;
            EXPECT_EQ(box.Text,
                      "The update offered for Tessary is not an installation package or archive (.deb, "
                      ".rpm, .tar.gz, .tar.xz, .zip and the like), so it is not downloaded:\n" +
                          QString::fromLatin1(c.Name) + "\n" + kContact)
                << what;
            EXPECT_TRUE(fLaunched.empty()) << what;
        }
    }
    // A long name is shortened in the box.
    const QByteArray longName = QByteArray(200, 'n') + ".sh";
    Offer(false, longName, "1");
    fBoxes.Clear();
    fUpdate.Execute();
    EXPECT_EQ(fUpdate.ResultCode(), update_codes::TypeRefused);
    EXPECT_TRUE(OnlyBoxText().contains(":\n" + QString(77, 'n') + "...\n"));
    // The copy beside a version file goes to the same opener.
    QTemporaryDir source;
    ASSERT_TRUE(WriteTestFile(source.filePath("version.xml"),
                              "<Result>0</Result><Files>" + FileEntry("tool", "{app}", kToolVersion + 1) +
                                  "</Files>"));
    ASSERT_TRUE(WriteTestFile(source.filePath("local.desktop"), "[Desktop Entry]\nExec=sh\n"));
    fUpdate.UpdateType = TKVQUpdateType::LocalFile;
    fUpdate.VersionFile = source.filePath("version.xml");
    fUpdate.UpdateFileName = "local.desktop";
    fBoxes.Clear();
    fBoxes.Answer(TMsgResult::Yes);
    fUpdate.Execute();
    EXPECT_EQ(fUpdate.ResultCode(), update_codes::TypeRefused);
    EXPECT_EQ(fBoxes.Shown().size(), 1u);
    EXPECT_FALSE(QFile::exists(QDir(Installers()).filePath("local.desktop")));
    EXPECT_TRUE(fLaunched.empty());
}

// The temporaries that a killed download left in the installer folder are removed at the next
// download; one that another check is still writing (it holds its lock), links and other
// files stay. A download's own temporary is locked while it is written.
TEST_F(WebUpdateGuard, StalePartsAreRemovedAndHeldOnesKept)
{
    ASSERT_TRUE(QDir().mkpath(Installers()));
    const QDir folder(Installers());
    QTemporaryDir outside;
    const QString victim = outside.filePath("victim.deb.Ab12Cd.part");
    ASSERT_TRUE(WriteTestFile(victim, "not ours to remove"));
    for (const char *name : {"old.deb.Ab12Cd.part", "setup.deb.Zz99Yy.part", "held.rpm.Qw12Er.part",
                             "notes.part", "old.deb.Ab12Cd", "x.deb.Ab-2Cd.part", "setup.deb"})
        ASSERT_TRUE(WriteTestFile(folder.filePath(QString::fromLatin1(name)), "left"));
    ASSERT_TRUE(QFile::link(victim, folder.filePath("link.deb.Lk12Lk.part")));
    // Another check writing its installer holds the lock on its temporary.
    const int held = ::open(QFile::encodeName(folder.filePath("held.rpm.Qw12Er.part")).constData(), O_RDWR);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    // While the download's first block is written, its own temporary is there and held.
    struct TProbe final : TUpdateProgress {
        const QDir &Dir;
        QStringList &Parts;
        bool &OwnHeld;
        TProbe(const QDir &D, QStringList &P, bool &H) : Dir(D), Parts(P), OwnHeld(H) {}
        void SetFileName(const QString &) override {}
        void SetFileSize(int) override {}
        void SetProgress(int Value) override
        {
            if (Value != 1)
                return;
            Parts = Dir.entryList({"setup.deb.*.part"}, QDir::Files | QDir::Hidden);
            OwnHeld = Parts.size() == 1 && !Lockable(Dir.filePath(Parts[0]));
        }
        bool Cancelled() const override { return false; }
    };
    QStringList ownParts;
    bool ownHeld = false;
    fUpdate.ProgressFactory = [&] { return std::make_unique<TProbe>(folder, ownParts, ownHeld); };
    QStringList atStart;
    fUpdate.InstallerLauncher = [&](const QString &) {
        atStart = Folder();
        return true;
    };
    Offer(false, "setup.deb", "2");
    fServer.SetReply("/updates/setup.deb", THttpTestServer::Ok(QByteArray(2048, 'i')));
    fBoxes.Answer(TMsgResult::Yes);
    fUpdate.Execute();
    ::close(held);
    EXPECT_EQ(fUpdate.ResultCode(), -1);
    EXPECT_EQ(ownParts.size(), 1u);
    EXPECT_TRUE(ownHeld);
    const QStringList expected = {
        "held.rpm.Qw12Er.part", "link.deb.Lk12Lk.part", "notes.part", "old.deb.Ab12Cd", "setup.deb",
        "x.deb.Ab-2Cd.part"};
    EXPECT_EQ(atStart, expected);
    QFile kept(victim);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "not ours to remove");
    // Released, the other check's temporary is stale too, and the next download removes it.
    fBoxes.Clear();
    fBoxes.Answer(TMsgResult::Yes);
    fUpdate.Execute();
    EXPECT_EQ(fUpdate.ResultCode(), -1);
    EXPECT_EQ(Folder(), QStringList({"link.deb.Lk12Lk.part", "notes.part", "old.deb.Ab12Cd", "setup.deb",
                                     "x.deb.Ab-2Cd.part"}));
}

// A download that stops coming in, or trickles, ends with the time-out error long before a
// deadline that follows its size (the stall window is shortened here, nothing else), and is
// deleted; a download that comes at once is not cut short by the same window.
TEST_F(WebUpdateGuard, StalledDownloadEndsWithTheTimeOut)
{
    const QByteArray installer(16 * 1024, 'i');
    struct Case {
        const char *Name;
        bool Major;
        std::function<void(const QByteArray &Path)> Serve;
        int StallWindowMs;
        int Code;
    };
    const Case cases[] = {
        // A chunked new version's deadline follows the largest installer: hours.
        {"new version chunked, one byte every 5 ms", true,
         [&](const QByteArray &Path) { fServer.SetDrip(Path, THttpTestServer::Chunked(installer, true), 5); },
         300, http_codes::Timeout},
        {"update, one byte every 5 ms", false,
         [&](const QByteArray &Path) { fServer.SetDrip(Path, THttpTestServer::Ok(installer), 5); }, 300,
         http_codes::Timeout},
        {"update at half the least rate", false,
         [&](const QByteArray &Path) { fServer.SetDrip(Path, THttpTestServer::Ok(installer), 50, 26); }, 500,
         http_codes::Timeout},
        {"no answer at all", false, [&](const QByteArray &Path) { fServer.SetSilent(Path); }, 300,
         http_codes::Timeout},
        {"update at once", false,
         [&](const QByteArray &Path) { fServer.SetReply(Path, THttpTestServer::Ok(installer)); }, 2000, -1},
        {"new version at once", true,
         [&](const QByteArray &Path) { fServer.SetReply(Path, THttpTestServer::Chunked(installer, true)); },
         2000, -1},
    };
    for (const Case &c : cases) {
        const QByteArray name = c.Major ? "new.deb" : "setup.deb";
        Offer(c.Major, name, "16");
        c.Serve((c.Major ? "/downloads/" : "/updates/") + name);
        fUpdate.StallWindowMs = c.StallWindowMs;
        AcceptTheOfferAfresh();
        EXPECT_EQ(fUpdate.ResultCode(), c.Code) << c.Name;
        if (c.Code == -1) {
            EXPECT_EQ(fLaunched.size(), 1u) << c.Name;
            continue;
        }
        ASSERT_EQ(fBoxes.Shown().size(), 2u) << c.Name;
        EXPECT_EQ(fBoxes.Shown()[1].Text, "Error 12002 downloading update file.\nThe update server stopped "
                                          "sending, or sent too slowly.")
            << c.Name;
        EXPECT_TRUE(fLaunched.empty()) << c.Name;
        EXPECT_TRUE(Folder().isEmpty()) << c.Name;
    }
}

// At the program's own minute-long stall window, a download that keeps the stall watch's
// least rate is never cut by the deadline of its size, and one below it is cut by the stall
// watch long before that deadline. The clock is the one thing the test changes: it reads the
// kilobytes written so far as the time they take at the row's rate, so a 264 KB installer
// meets the minute's window several times over in a second of real time.
TEST_F(WebUpdateGuard, ADownloadThatKeepsTheLeastRateIsNeverCutByItsDeadline)
{
    const QByteArray installer(264 * 1024, 'i');
    const int64_t deadline = DownloadDeadlineMs(installer.size(), kStallWindowMs);
    struct Case {
        const char *Name;
        int64_t MsPerKB;
        int Code;
    };
    const Case cases[] = {
        {"twice the least rate", 500, -1},
        {"one and a half times the least rate", 667, -1},
        {"half the least rate", 2000, http_codes::Timeout},
    };
    Offer(false, "setup.deb", "264");
    fServer.SetDrip("/updates/setup.deb", THttpTestServer::Ok(installer), 3, 1024);
    fUpdate.StallWindowMs = kStallWindowMs;
    for (const Case &c : cases) {
        fProgress = {};
        fUpdate.Clock = [this, msPerKB = c.MsPerKB]() -> int64_t {
            return fProgress.Progress.empty() ? 0 : fProgress.Progress.back() * msPerKB;
        };
        AcceptTheOfferAfresh();
        EXPECT_EQ(fUpdate.ResultCode(), c.Code) << c.Name;
        ASSERT_FALSE(fProgress.Progress.empty()) << c.Name;
        const int64_t ran = fProgress.Progress.back() * c.MsPerKB;
        if (c.Code == -1) {
            EXPECT_EQ(fBoxes.Shown().size(), 1u) << c.Name;
            EXPECT_EQ(fLaunched.size(), 1u) << c.Name;
            // It ran over more than two windows: a deadline tighter than the stall watch's
            // allowance had its chance to cut it.
            EXPECT_GT(ran, 2 * kStallWindowMs) << c.Name;
            continue;
        }
        // Cut by the stall watch at about a window, far from the deadline of its size.
        EXPECT_GE(ran, kStallWindowMs) << c.Name;
        EXPECT_LT(ran, deadline / 2) << c.Name;
        ASSERT_EQ(fBoxes.Shown().size(), 2u) << c.Name;
        EXPECT_TRUE(fLaunched.empty()) << c.Name;
    }
}

// The download asks for the file with no Content-Type (it sends no body), unlike the
// inquiry, which posts a form.
TEST_F(WebUpdateGuard, DownloadRequestCarriesNoContentType)
{
    fServer.SetReply("/updates/setup.deb", THttpTestServer::Ok(QByteArray(1024, 'i')));
    fServer.SetReply("/downloads/new.deb", THttpTestServer::Ok(QByteArray(1024, 'i')));
    for (const bool major : {false, true}) {
        Offer(major, major ? "new.deb" : "setup.deb", "1");
        fBoxes.Answer(TMsgResult::Yes);
        fUpdate.Execute();
        EXPECT_EQ(fUpdate.ResultCode(), -1);
    }
    const auto requests = fServer.Requests();
    ASSERT_EQ(requests.size(), 4u);
    for (const TRecordedRequest &r : requests) {
        const bool inquiry = r.Path == kInquiry;
        EXPECT_EQ(r.Method, inquiry ? "POST" : "GET") << r.Path.constData();
        EXPECT_EQ(r.Head.toLower().contains("\r\ncontent-type:"), inquiry) << r.Head.constData();
        EXPECT_EQ(r.Body.isEmpty(), !inquiry) << r.Path.constData();
    }
}

// A listed file that is there but carries no version information reads as version 0: any
// newer listed version offers the update. A file that is not there, or is no file, still
// ends the check with 40.
TEST_F(WebUpdateGuard, ListedFileWithoutVersionInformationReadsAsVersionZero)
{
    ASSERT_TRUE(WriteTestFile(fApp.filePath("plain.so"), QByteArray(4096, 'p')));
    ASSERT_TRUE(WriteTestFile(fApp.filePath("empty.so"), QByteArray()));
    ASSERT_TRUE(QDir(fApp.path()).mkdir("folder.so"));
    struct Case {
        QByteArray Name;
        uint32_t Listed;
        int Code;
    };
    const Case cases[] = {
        {"plain.so", 1, 3},         {"plain.so", 0x01000000, 3},
        {"empty.so", 1, 3},         {"plain.so", 0, 30},
        {"gone.so", 1, 40},         {"folder.so", 1, 40},
        {"tool", kToolVersion, 30}, {"tool", kToolVersion + 1, 3},
    };
    for (const Case &c : cases) {
        Reply("<Result>3</Result><UpdFileName>u.deb</UpdFileName><UpdFileSize>5</UpdFileSize><Files>" +
              FileEntry(c.Name, "{app}", c.Listed) + "</Files>");
        fBoxes.Clear();
        fBoxes.Answer(TMsgResult::No);
        fUpdate.Execute();
        EXPECT_EQ(fUpdate.ResultCode(), c.Code) << c.Name.constData() << " " << c.Listed;
        if (c.Code == 3) {
            EXPECT_TRUE(OnlyBoxText().startsWith("There is an update available for Tessary."))
                << c.Name.constData();
        } else if (c.Code == 40) {
            EXPECT_EQ(OnlyBoxText(), "Unknown result code (40)\n" + kContact) << c.Name.constData();
        } else {
            EXPECT_TRUE(fBoxes.Shown().empty()) << c.Name.constData();
        }
    }
}

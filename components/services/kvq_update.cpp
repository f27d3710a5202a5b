#include "components/services/kvq_update.h"

#include "components/services/busy_flag_guard.h"
#include "components/services/kvq_http.h"
#include "components/services/kvq_update_reply.h"
#include "components/services/maker_contact.h"
#include "components/services/message_service.h"
#include "components/services/private_folder.h"
#include "platform/stores/replacing_file.h"

#include <QDate>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QUrl>

#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>

namespace tessary {

namespace {

const QString kTitle = QStringLiteral("Update Check");
const QByteArray kFormHeader = "Content-Type: application/x-www-form-urlencoded";

QString Contact()
{
    return QString::fromLatin1(kMakerContactText);
}

// An installer name from the reply becomes a path in the temporary folder and part of a
// URL: only a plain file name may do that.
bool IsPlainFileName(const QString &Name)
{
    if (Name.isEmpty())
        return true; // nothing to download
    if (Name == QLatin1String(".") || Name == QLatin1String("..") || Name.startsWith(QLatin1Char('.')))
        return false;
    for (const QChar c : Name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 32)
            return false;
    return true;
}

// The temporary name of an installer being written is its name followed by this.
const QString kPartSuffix = QStringLiteral(".XXXXXX.part");

// Whether a name in the installer folder is such a temporary name.
bool IsPartName(const QString &Name)
{
    const qsizetype random = Name.size() - kPartSuffix.size() + 1;
    if (random <= 1 || !Name.endsWith(QLatin1String(".part")) || Name[random - 1] != QLatin1Char('.'))
        return false;
    for (const QChar c : QStringView(Name).mid(random, 6))
        if (c.unicode() > 127 || !c.isLetterOrNumber())
            return false;
    return true;
}

// What a file name from the server may look like in a box: it may be long.
QString ShownName(const QString &Name)
{
    constexpr qsizetype kMost = 80;
    return Name.size() <= kMost ? Name : Name.left(kMost - 3) + QStringLiteral("...");
}

// A name from the server as a box may show it: control characters become "?".
QString Printable(QString Name)
{
    for (QChar &c : Name)
        if (c.unicode() < 32 || c.unicode() == 127)
            c = QLatin1Char('?');
    return Name;
}

// Whether an update of this version announced at this size (KB) can be checked and taken.
bool SizeUsable(int Kb)
{
    return Kb > 0 && static_cast<int64_t>(Kb) * 1024 <= kMaxInstallerBytes;
}

// The types the desktop's opener may be given: packages for the software installer and
// archives for the archive manager. Anything else (a launcher, a script, a program) the
// desktop might run.
const char *const kPackageTypes[] = {".deb", ".rpm", ".zip", ".tar.gz", ".tgz", ".tar.xz", ".tar.bz2"};

// Whether the installer's name, and the temporary name it is written under, fit the folder's
// file system: a longer one could not be written, nor looked at.
bool NameFitsFolder(const QString &Folder, const QString &Name)
{
    long most = ::pathconf(QFile::encodeName(Folder).constData(), _PC_NAME_MAX);
    if (most <= 0)
        most = NAME_MAX;
    return QFile::encodeName(Name).size() + kPartSuffix.size() <= most;
}

int DayNumber()
{
    return static_cast<int>(QDate(1899, 12, 30).daysTo(QDate::currentDate()));
}

// Downloads without a window (an owner that gave no progress window).
class TSilentProgress final : public TUpdateProgress
{
public:
    void SetFileName(const QString &) override {}
    void SetFileSize(int) override {}
    void SetProgress(int) override {}
    bool Cancelled() const override { return false; }
};

void InternalError()
{
    ShowMessageBox(kTitle, "Internal error. " + Contact(), TMsgIcon::Error);
}

// Copies Source into the open file Target in pieces: an installer may be large.
bool CopyInto(const QString &Source, QFile &Target)
{
    QFile in(Source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QByteArray piece;
    while (!(piece = in.read(64 * 1024)).isEmpty())
        if (Target.write(piece) != piece.size())
            return false;
    return in.error() == QFileDevice::NoError && Target.flush();
}

} // namespace

bool IsPackageOrArchive(const QString &Name)
{
    for (const char *type : kPackageTypes) {
        const QLatin1String suffix(type);
        if (Name.size() > suffix.size() && Name.endsWith(suffix, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

bool OpenWithDesktop(const QString &Installer)
{
    // A platform without desktop services (offscreen, a bare X server) still has the
    // desktop's opener itself.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(Installer)) ||
           QProcess::startDetached(QStringLiteral("xdg-open"), {Installer});
}

QString DefaultInstallerFolder()
{
    // Without a cache folder (no home) there is no private place: the download is refused.
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    return cache.isEmpty() ? QString() : cache + QStringLiteral("/updates");
}

TKVQWebUpdate_V3::TKVQWebUpdate_V3()
    : InstallerFolder(DefaultInstallerFolder()), InquiryDeadlineMs(kPostDeadlineMs), ByteGapMs(kByteGapMs),
      StallWindowMs(kStallWindowMs), InstallerLauncher(OpenWithDesktop), Today(DayNumber),
      Clock(SteadyClockMs)
{
    const TMakerServer server = MakerWebServer();
    WebServer = server.Host;
    WebPort = server.Port;
    DownloadFolder = server.DownloadFolder;
}

void TKVQWebUpdate_V3::SetAppPath(const QString &Value)
{
    fAppPath = Value;
    if (!fAppPath.isEmpty() && !fAppPath.endsWith(QLatin1Char('/')))
        fAppPath += QLatin1Char('/');
}

void TKVQWebUpdate_V3::SetModulus(int Value)
{
    fModulus = Value;
    if (fModulus > 0)
        fRemainder %= fModulus;
}

void TKVQWebUpdate_V3::SetRemainder(int Value)
{
    fRemainder = fModulus > 0 ? Value % fModulus : Value;
}

QString TKVQWebUpdate_V3::DownloadEstimate(int SizeKB)
{
    // 64-bit: a size near the integer limit must not overflow into a negative time.
    const double minutes = static_cast<double>(static_cast<int64_t>(SizeKB) * 10) / 60000.0;
    if (minutes >= 1.0) {
        QLocale locale = QLocale::system();
        locale.setNumberOptions(QLocale::OmitGroupSeparator);
        return locale.toString(minutes, 'f', 1) + " minutes";
    }
    return QString::number(static_cast<long long>(std::nearbyint(minutes * 60.0))) + " seconds";
}

void TKVQWebUpdate_V3::Execute()
{
    // The transfers let events through: a second check must not start inside the first.
    TBusyFlagGuard running(fRunning);
    if (!running)
        return;
    CheckComplete = true;
    // A modulus of 0 (or below) cannot divide the day number: it checks every time.
    if (fModulus > 0 && UpdateType == TKVQUpdateType::WWW) {
        if (Today() % fModulus != fRemainder % fModulus) {
            fResultCode = 24;
            return;
        }
    }
    fResultCode = 23;
    if (fAppPath.isEmpty() || Application.isEmpty()) {
        InternalError();
        return;
    }
    if (UpdateType == TKVQUpdateType::LocalFile) {
        if (VersionFile.isEmpty())
            return;
        fResultCode = ReadVersionFile();
    } else {
        fResultCode = Inquiry();
    }
    if (fResultCode >= 20) {
        ShowMessageBox(kTitle, "Internet error (" + QString::number(fResultCode) + ")\n" + Contact(),
                       TMsgIcon::Error);
        fXML.clear();
        return;
    }
    Offer();
    fXML.clear();
}

void TKVQWebUpdate_V3::Offer()
{
    const bool needsUpdate = NeedsUpdate();
    if (needsUpdate && fResultCode > 10)
        fResultCode -= 10;
    if (!((needsUpdate && fResultCode != 5 && fResultCode != 7) || fResultCode >= 10)) {
        fResultCode = 30;
        return;
    }
    const QString tail = " to download with a 1 megabit connection.\n\nDo you want to install it now?";
    switch (fResultCode) {
    case 0:
    case 3:
    case 4:
    case 6:
        if (UpdateFileName.isEmpty()) {
            fResultCode = 30; // an update without an installer is nothing to offer
            break;
        }
        if (Refused(UpdateFileName, false))
            break;
        if (ShowMessageBox(kTitle,
                           "There is an update available for " + Application +
                               ". It will take approximately " + DownloadEstimate(UpdateFileSize) + tail,
                           TMsgIcon::Confirmation, TMsgButtons::YesNo) == TMsgResult::Yes)
            DownloadAndInstall(false);
        break;
    case 10:
    case 13:
    case 14:
    case 16:
        if (MajorUpdateFileName.isEmpty()) {
            ShowMessageBox(kTitle, "There is a new version of " + Application + " available.\n\n" + Contact(),
                           TMsgIcon::Confirmation, TMsgButtons::OK);
        } else if (!Refused(MajorUpdateFileName, true) &&
                   ShowMessageBox(kTitle,
                                  "There is a new version of " + Application +
                                      " available. It will take approximately 5 minutes" + tail,
                                  TMsgIcon::Confirmation, TMsgButtons::YesNo) == TMsgResult::Yes) {
            DownloadAndInstall(true);
        }
        break;
    default:
        ShowMessageBox(kTitle, "Unknown result code (" + QString::number(fResultCode) + ")\n" + Contact(),
                       TMsgIcon::Error);
        break;
    }
}

int TKVQWebUpdate_V3::Inquiry()
{
    TKVQHTTPGet client;
    client.Enabled = true;
    client.Password = Password;
    client.UserName = UserName;
    client.Header = kFormHeader;
    client.Server = WebServer;
    client.Port = WebPort;
    client.Agent = "Update Check ()";
    client.TimeoutMs = ByteGapMs;
    client.DeadlineMs = InquiryDeadlineMs;
    client.Clock = Clock;
    client.Action = "/registrations/update_inquiry.php";
    client.Data = "update_inquiry=<UpdateInquire>\r\n</UpdateInquire>\r\n";
    const int r = client.Post();
    if (r != 0)
        return r;
    fXML = client.PostResult();
    const QByteArray result = ReplyTag("Result", fXML);
    if (result == "Fail") {
        UpdateFileName.clear();
        UpdateFileSize = -1;
        MajorUpdateFileName.clear();
        return ReplyInt(ReplyTag("Code", fXML)).value_or(30);
    }
    int code = ReplyInt(result).value_or(30);
    static const int known[] = {0, 1, 2, 3, 4, 6, 10, 11, 12, 13, 14};
    if (std::find(std::begin(known), std::end(known), code) == std::end(known))
        code = 31;
    MajorUpdateFileName = QString::fromLatin1(ReplyTag("MajorUpdFileName", fXML));
    UpdateFileName = QString::fromLatin1(ReplyTag("UpdFileName", fXML));
    UpdateFileSize = ReplyInt(ReplyTag("UpdFileSize", fXML)).value_or(-1);
    // A name that is no plain file name is refused, with its reason, when it is offered.
    return code;
}

int TKVQWebUpdate_V3::ReadVersionFile()
{
    QFile file(VersionFile);
    if (!file.exists())
        return 20;
    if (!file.open(QIODevice::ReadOnly))
        return 20;
    const QByteArray raw = file.readAll();
    // A byte-order mark selects UTF-8 or UTF-16; other text is 8-bit.
    if (raw.startsWith("\xEF\xBB\xBF"))
        fXML = QString::fromUtf8(raw.mid(3)).toLatin1();
    else if (raw.startsWith("\xFF\xFE") || raw.startsWith("\xFE\xFF"))
        fXML =
            QString::fromUtf16(reinterpret_cast<const char16_t *>(raw.constData() + 2), (raw.size() - 2) / 2)
                .toLatin1();
    else
        fXML = raw;
    const auto s = ReplyInt(ReplyTag("Result", fXML));
    if (!s)
        return 22;
    return *s == 0 || *s == 10 ? *s : 21;
}

// Refuses an installer before the user is asked for it, with a box that says why: one the
// desktop's opener may not be given, or an update of this version whose size the reply does
// not give in a form its download could be checked against.
bool TKVQWebUpdate_V3::Refused(const QString &Name, bool Major)
{
    QString why;
    if (!IsPlainFileName(Name)) {
        fResultCode = 31;
        why = "The update offered for " + Application +
              " has no plain file name (it names a folder, a drive or a hidden file, or holds a control"
              " character), so it could land outside the folder kept for updates. It is not downloaded:\n" +
              ShownName(Printable(Name));
    } else if (!IsPackageOrArchive(Name)) {
        fResultCode = update_codes::TypeRefused;
        why = "The update offered for " + Application +
              " is not an installation package or archive (.deb, .rpm, .tar.gz, .tar.xz, .zip and the like),"
              " so it is not downloaded:\n" +
              ShownName(Name);
    } else if (!Major && UpdateType == TKVQUpdateType::WWW && !SizeUsable(UpdateFileSize)) {
        fResultCode = update_codes::SizeNotAnnounced;
        why = UpdateFileSize <= 0
                  ? "The update server gives no usable size for the update of " + Application +
                        ", so its download could not be checked. It is not downloaded."
                  : "The update server gives the update of " + Application + " a size of " +
                        QString::number(UpdateFileSize) +
                        " KB, more than an installer may have. It is not downloaded.";
    }
    if (why.isEmpty())
        return false;
    ShowMessageBox(kTitle, why + "\n" + Contact(), TMsgIcon::Error);
    return true;
}

namespace {

// What a failed download's code means to the user, or nothing where the code is all there is
// to say (a cancel, the server's own status). The code stays first: support asks for it.
QString DownloadFailureMeaning(int Code)
{
    switch (Code) {
    case update_codes::SizeNotAnnounced:
        return "The file that came is not the size the update server announced.";
    case update_codes::ForeignFile:
        return "A file of the update's name is in the way: a link, or a file of another user.";
    case http_codes::Timeout:
        return "The update server stopped sending, or sent too slowly.";
    case http_codes::ConnectionAborted:
        return "The connection broke off before the file was complete.";
    case http_codes::TooLarge:
        return "The file is larger than an update may be.";
    case http_codes::EndUnproven:
        return "The download ended without proof that the file was complete: the update server did"
               " not say where it ends.";
    default:
        return {};
    }
}

} // namespace

void TKVQWebUpdate_V3::DownloadError(int Code, const QString &Meaning)
{
    const QString why = Meaning.isEmpty() ? DownloadFailureMeaning(Code) : Meaning;
    ShowMessageBox("Download Error",
                   "Error " + QString::number(Code) + " downloading update file." +
                       (why.isEmpty() ? "" : "\n" + why),
                   TMsgIcon::Error);
    fResultCode = Code;
}

void TKVQWebUpdate_V3::DownloadAndInstall(bool Major)
{
    const QString name = Major ? MajorUpdateFileName : UpdateFileName;
    const bool plain = !name.isEmpty() && IsPlainFileName(name);
    if (plain && !MakePrivateFolder(InstallerFolder)) {
        ShowMessageBox("Download Error", "The update cannot be kept in " + InstallerFolder + ".",
                       TMsgIcon::Error);
        fResultCode = update_codes::InstallerNotWritten;
        return;
    }
    if (!plain || !NameFitsFolder(InstallerFolder, name)) {
        ShowMessageBox("Download Error", "The reply names no valid update file.", TMsgIcon::Error);
        fResultCode = 31;
        return;
    }
    const QString target = QDir(InstallerFolder).filePath(name);
    RemoveStaleTemporaries(InstallerFolder, IsPartName);
    // Someone else's file or a link under the installer's name: something is wrong here, and
    // nothing of it is written, replaced or started.
    if (FileOwnership(target) == TFileOwnership::Foreign) {
        DownloadError(update_codes::ForeignFile);
        return;
    }
    // The installer is written under a name of its own and appears under its real name only
    // when complete; a refused one is deleted with this file. The lock, held until the file is
    // gone or renamed, tells another check that it is being written.
    QTemporaryFile part(target + kPartSuffix);
    if (!part.open() || ::flock(part.handle(), LOCK_EX | LOCK_NB) != 0) {
        ShowMessageBox("Download Error", "The update cannot be written to " + InstallerFolder + ".",
                       TMsgIcon::Error);
        fResultCode = update_codes::InstallerNotWritten;
        return;
    }
    if (!Fetch(Major, name, part))
        return;
    if (FileOwnership(target) == TFileOwnership::Foreign) {
        DownloadError(update_codes::ForeignFile);
        return;
    }
    if (std::rename(QFile::encodeName(part.fileName()).constData(), QFile::encodeName(target).constData()) !=
        0) {
        ShowMessageBox("Download Error", "The update cannot be written to " + target + ".", TMsgIcon::Error);
        fResultCode = update_codes::InstallerNotWritten;
        return;
    }
    part.setAutoRemove(false);
    if (OnBeforeInstall)
        OnBeforeInstall(this);
    if (FileOwnership(target) != TFileOwnership::Own || !InstallerLauncher(target)) {
        ShowMessageBox(kTitle, "The update " + target + " could not be started.\n" + Contact(),
                       TMsgIcon::Error);
        fResultCode = update_codes::InstallerNotStarted;
        return;
    }
    fResultCode = -1;
}

// Fills Part with the installer: copied beside the version file, or downloaded. A part that
// is refused is deleted before the user hears of it.
bool TKVQWebUpdate_V3::Fetch(bool Major, const QString &Name, QFile &Part)
{
    QString error;
    int r = 0;
    if (UpdateType == TKVQUpdateType::LocalFile) {
        const QString source = QFileInfo(VersionFile).dir().filePath(Name);
        QFile out(Part.fileName());
        if (!out.open(QIODevice::WriteOnly) || !CopyInto(source, out)) {
            error = "The update file " + source + " could not be copied.";
            r = update_codes::InstallerNotWritten;
        }
    } else {
        r = Download(Major, Part.fileName(), error);
    }
    // An empty file installs nothing.
    const bool empty = r == 0 && QFileInfo(Part.fileName()).size() <= 0;
    if (empty)
        r = update_codes::SizeNotAnnounced;
    if (r == 0)
        return true;
    Part.remove();
    if (error.isEmpty()) {
        DownloadError(r, empty ? QStringLiteral("The file that came is empty.") : QString());
    } else {
        ShowMessageBox("Download Error", error, TMsgIcon::Error);
        fResultCode = r;
    }
    return false;
}

// The download's result: 0, a transfer's error code, or SizeNotAnnounced; InstallerNotWritten
// with FileError when the file could not be written.
int TKVQWebUpdate_V3::Download(bool Major, const QString &Part, QString &FileError)
{
    // An update of this version is taken only at the size the reply announced, and no larger
    // than any installer.
    if (!Major && !SizeUsable(UpdateFileSize))
        return update_codes::SizeNotAnnounced;
    const int64_t expected = static_cast<int64_t>(UpdateFileSize) * 1024;
    std::unique_ptr<TUpdateProgress> progress = ProgressFactory ? ProgressFactory() : nullptr;
    if (!progress)
        progress = std::make_unique<TSilentProgress>();
    if (Font)
        progress->SetFont(*Font);
    progress->SetFileName(Major ? MajorUpdateFileName : UpdateFileName);
    progress->SetFileSize(Major ? -1 : UpdateFileSize);
    progress->SetProgress(0);
    // The request carries no body, and no header says it has one.
    TKVQHTTPGet client;
    client.Enabled = true;
    client.Password = Password;
    client.UserName = UserName;
    client.Server = WebServer;
    client.Port = WebPort;
    client.TimeoutMs = ByteGapMs;
    client.Clock = Clock;
    client.DeadlineFollowsSize = true;
    client.StallWindowMs = StallWindowMs;
    client.RequireProvenEnd = true;
    // The reply gives the size of an update of this version (in KB), not of a new version.
    client.MaxFileBytes = Major ? kMaxInstallerBytes : expected + 1024;
    client.OnGetFileStatus = [&progress](int BlockCount, bool &Cancel, TKVQHTTPGet *) {
        progress->SetProgress(BlockCount);
        Cancel = progress->Cancelled();
    };
    client.OnIdle = [&progress, &client] {
        progress->Idle();
        if (progress->Cancelled())
            client.Cancel();
    };
    const QByteArray object =
        Major ? DownloadFolder + MajorUpdateFileName.toLatin1() : "updates/" + UpdateFileName.toLatin1();
    // Stays a failure unless the transfer itself reports its result.
    int r = http_codes::InternalError;
    progress->Run([&] {
        try {
            r = client.GetInetFile(object, Part);
        } catch (const eKVQHTTPFileError &e) {
            FileError = QString::fromUtf8(e.what());
            r = update_codes::InstallerNotWritten;
        }
    });
    progress.reset();
    if (!Major && r == http_codes::TooLarge)
        return update_codes::SizeNotAnnounced;
    if (!Major && r == 0 && QFileInfo(Part).size() < expected - 1024)
        return update_codes::SizeNotAnnounced;
    return r;
}

} // namespace tessary

// Checks for a newer build of the program, offers it, downloads its installer and hands it
// to the desktop.
//
// One synchronous Execute per check: schedule gate, inquiry (a POST to the maker's web
// server, or a version file in LocalFile mode), comparison of listed program files' versions
// with the reply's, the offer box, and at most one download and installer start. The
// transfers wait in local event loops (see kvq_http.h), so the program stays responsive; an
// Execute called while one runs returns at once and changes nothing.
//
// Installers land in a private folder of this user (0700, under the user's cache folder),
// written under a temporary name ("NAME.XXXXXX.part", locked while written) and renamed into
// place only when complete; the next download removes the temporaries that a killed run left
// there, and leaves alone those that another running check still writes. Only a download
// whose end is proven is handed on: a Content-Length it matches, or a chunked body ended by
// its last chunk; a body that only the connection's close ends could be cut anywhere. An
// update of this version must also come at the size the reply announced (UpdFileSize, KB,
// to within 1 KB), so a reply that gives none, or one beyond kMaxInstallerBytes, is refused
// with its reason before anything is offered; no installer may be larger than
// kMaxInstallerBytes; an empty file is no installer. A download has an overall deadline that
// follows its size (DownloadDeadlineMs, kvq_http.h) and ends sooner when it stalls (less than
// about 1 KB a second over StallWindowMs). Any other download is deleted and never started.
// "Start" means handing the file to the desktop's opener (a package goes to the software
// installer, which asks for rights itself): no download is ever run as a program. As the
// opener starts whatever the desktop associates with a file's type, only packages and
// archives (IsPackageOrArchive) are offered; the check refuses any other installer name
// with its reason before it asks the user, and downloads nothing.
//
// The list of program files in the reply is read at most kMaxListedFiles entries far; each
// names a plain file in the folder of its Path ("{app}" or "{sys}" and sub-folders of them).
//
// The outcome is left in ResultCode:
//   -1 an installer was downloaded (or copied) and handed on
//   0..19 the reply's code, offered by its box          20..22 LocalFile errors
//   23 AppPath or Application empty, or LocalFile mode without VersionFile
//   24 skipped today by the schedule                    25 the installer could not be started
//   26 the installer could not be written to the private folder
//   30 nothing to offer (an update offer without an installer name included), or a "Fail"
//      reply without an integer code
//   31 a reply that is not understood, an installer name in it that is not a plain file name
//      (refused before the offer, with a box that says so) or is too long for the installer
//      folder included (it would otherwise choose where the download is written)
//   40 a listed local file is not there or cannot be read, or the entry names no file of its
//      folder (a file that carries no version information is version 0)
//   41 the installer's size cannot be trusted: an update of this version without a positive
//      UpdFileSize or with one beyond kMaxInstallerBytes (refused before the offer, with a
//      box that says so), or a download more than 1 KB off it; or an empty file
//   42 a file of the installer's name is there that is a link or not this user's
//   43 the installer is no package or archive (refused before the offer, with a box that
//      says so)
//   400..599 the server's error status; 12000 and up an Internet error of the transfer
//   a download's error code (3 when cancelled)
#pragma once

#include "components/services/get_ver.h"

#include <QByteArray>
#include <QFile>
#include <QFont>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace tessary {

namespace update_codes {
constexpr int InstallerNotStarted = 25;
constexpr int InstallerNotWritten = 26;
constexpr int SizeNotAnnounced = 41;
constexpr int ForeignFile = 42;
constexpr int TypeRefused = 43;
} // namespace update_codes

// The longest list of program files looked at.
inline constexpr int kMaxListedFiles = 4096;
// The largest installer taken (the reply announces no size for a new version's).
inline constexpr int64_t kMaxInstallerBytes = int64_t(2) * 1024 * 1024 * 1024;

enum class TKVQUpdateType { WWW, LocalFile };

// The download progress window as the update sees it. The widget side shows it as a busy
// window (dialogs/update_progress.h); without one, the download runs without a window.
class TUpdateProgress
{
public:
    virtual ~TUpdateProgress() = default;
    virtual void SetFileName(const QString &Value) = 0;
    // Size in KB; a positive one becomes the gauge's maximum, else it stays 100.
    virtual void SetFileSize(int Value) = 0;
    virtual void SetProgress(int Value) = 0;
    virtual bool Cancelled() const = 0;
    virtual void SetFont(const QFont &) {}
    // Lets the window breathe while the transfer waits for bytes.
    virtual void Idle() {}
    // Runs the download behind the window and returns when it has ended.
    virtual void Run(const std::function<void()> &Task) { Task(); }
};
using TUpdateProgressFactory = std::function<std::unique_ptr<TUpdateProgress>()>;

class TKVQWebUpdate_V3
{
public:
    TKVQWebUpdate_V3();

    void Execute();

    QString Application;
    QString VersionFile;
    const QString &AppPath() const { return fAppPath; }
    void SetAppPath(const QString &Value);
    TKVQUpdateType UpdateType = TKVQUpdateType::WWW;
    QByteArray Password;
    QByteArray UserName;
    QString UpdateFileName;
    int UpdateFileSize = 0;
    QString MajorUpdateFileName;
    int ResultCode() const { return fResultCode; }
    int Modulus() const { return fModulus; }
    void SetModulus(int Value);
    int Remainder() const { return fRemainder; }
    void SetRemainder(int Value);
    bool CheckComplete = false;
    int HelpContext = 0;
    // The caller's font for the progress window.
    std::optional<QFont> Font;

    std::function<void(TKVQWebUpdate_V3 *Sender)> OnBeforeInstall;
    TGetRevisionNumberEvent OnGetRevisionNumber;

    // Configuration: where the inquiry and downloads go, the private folder for installers,
    // the limits of the transfers, the progress window and how an installer is handed on.
    // The defaults serve the program; tests point them at a local server, a folder of their
    // own and a recording launcher.
    QByteArray WebServer;
    int WebPort = 80;
    QByteArray DownloadFolder;
    QString InstallerFolder;
    int InquiryDeadlineMs;
    int ByteGapMs;
    // A download that gains less than about 1 KB a second over this long ends with the
    // time-out code (kvq_http.h); 0 sets no such limit.
    int StallWindowMs;
    TUpdateProgressFactory ProgressFactory;
    // Hands the complete installer to the desktop's opener; false when that failed.
    std::function<bool(const QString &Installer)> InstallerLauncher;
    // The day number from 30 December 1899 that the schedule uses (today by default).
    std::function<int()> Today;
    // The clock the transfers' deadlines are measured in (kvq_http.h).
    std::function<int64_t()> Clock;

    // The texts of the download-time estimate ("1.5 minutes", "30 seconds").
    static QString DownloadEstimate(int SizeKB);

private:
    int Inquiry();
    int ReadVersionFile();
    bool NeedsUpdate();
    QString ExpandPath(const QByteArray &Path) const;
    void Offer();
    void DownloadAndInstall(bool Major);
    bool Fetch(bool Major, const QString &Name, QFile &Part);
    int Download(bool Major, const QString &Part, QString &FileError);
    // The "Download Error" box for Code, with Meaning or what the code is known to mean.
    void DownloadError(int Code, const QString &Meaning = {});
    bool Refused(const QString &Name, bool Major);

    QString fAppPath;
    QByteArray fXML;
    int fResultCode = 0;
    int fModulus = -1;
    int fRemainder = 0;
    bool fRunning = false;
};

// The desktop's opener: a package goes to the software installer. No execute bit is set.
bool OpenWithDesktop(const QString &Installer);
// Whether a file of this name is a package or an archive (.deb, .rpm, .zip, .tar.gz, .tgz,
// .tar.xz, .tar.bz2, in any case): the only types handed to the desktop's opener.
bool IsPackageOrArchive(const QString &Name);
// Where installers are kept: a private folder under the user's cache folder.
QString DefaultInstallerFolder();

} // namespace tessary

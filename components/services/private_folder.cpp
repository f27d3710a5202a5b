/*
 * Creates the private download folder and classifies files with POSIX calls; both check with
 * lstat, which does not follow links.
 */
#include "components/services/private_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tessary {

bool MakePrivateFolder(const QString &Path)
{
    if (Path.isEmpty() || QFileInfo(Path).isRelative())
        return false;
    const QString parent = QFileInfo(Path).absolutePath();
    if (!QDir().mkpath(parent))
        return false;
    const QByteArray path = QFile::encodeName(Path);
    // An existing entry is accepted here and judged by the lstat check that follows.
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat info {
    };
    // lstat: a link in place of the folder would send the files elsewhere.
    if (::lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        return false;
    // mkdir's mode is reduced by the umask, and an existing folder may carry other bits, so any
    // mode other than exactly 0700, such as 0755, is reset by chmod.
    return (info.st_mode & 07777) == 0700 || ::chmod(path.constData(), 0700) == 0;
}

TFileOwnership FileOwnership(const QString &Path)
{
    struct stat info {
    };
    if (::lstat(QFile::encodeName(Path).constData(), &info) != 0)
        return errno == ENOENT ? TFileOwnership::Missing : TFileOwnership::Foreign;
    return S_ISREG(info.st_mode) && info.st_uid == ::geteuid() ? TFileOwnership::Own
                                                               : TFileOwnership::Foreign;
}

} // namespace tessary

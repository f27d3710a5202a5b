#include "platform/stores/replacing_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessary {

namespace {

constexpr int kRandomChars = 6; // the XXXXXX that mkostemp replaces
constexpr qsizetype kMaxNameBytes = 255;

// ".<target name>.tessary-", the target's name cut where the whole name would grow beyond
// what a folder entry can hold.
QString TemporaryPrefix(const QString &target)
{
    const QString suffix = QStringLiteral(".tessary-");
    QString name = QFileInfo(target).fileName();
    while (!name.isEmpty() && QFile::encodeName(u'.' + name + suffix).size() + kRandomChars > kMaxNameBytes)
        name.chop(1);
    return u'.' + name + suffix;
}

bool IsRandomPart(QStringView text)
{
    if (text.size() != kRandomChars)
        return false;
    for (QChar c : text)
        if (c.unicode() > 127 || !c.isLetterOrNumber())
            return false;
    return true;
}

// Removes a temporary that no writer holds any more; a link, a file that is not a plain
// file and one that is locked stay.
void RemoveIfStale(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat opened {
    };
    struct stat named {
    };
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::lstat(name.constData(), &named) == 0 && named.st_dev == opened.st_dev &&
        named.st_ino == opened.st_ino)
        ::unlink(name.constData());
    ::close(fd);
}

} // namespace

void RemoveStaleTemporaries(const QString &folder, const std::function<bool(const QString &)> &isTemporary)
{
    const QDir dir(folder);
    const auto entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &entry : entries)
        if (isTemporary(entry))
            RemoveIfStale(dir.filePath(entry));
}

TReplacingFile::TReplacingFile(const QString &target) : fTarget(target) {}

TReplacingFile::~TReplacingFile()
{
    if (!fTemp.isEmpty() && !fCommitted)
        ::unlink(QFile::encodeName(fTemp).constData());
    if (fLock >= 0)
        ::close(fLock);
}

bool TReplacingFile::IsTemporaryOf(const QString &name, const QString &target)
{
    const QString prefix = TemporaryPrefix(target);
    return name.startsWith(prefix) && IsRandomPart(QStringView(name).mid(prefix.size()));
}

bool TReplacingFile::Open()
{
    if (!fTemp.isEmpty())
        return false;
    const QDir folder = QFileInfo(fTarget).absoluteDir();
    RemoveStaleTemporaries(folder.path(),
                           [this](const QString &entry) { return IsTemporaryOf(entry, fTarget); });
    QByteArray path = QFile::encodeName(folder.filePath(TemporaryPrefix(fTarget) + QStringLiteral("XXXXXX")));
    const int fd = ::mkostemp(path.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    // Fresh and ours alone: the lock is had at once, and marks the file as being written.
    ::flock(fd, LOCK_EX);
    fLock = fd;
    fTemp = QFile::decodeName(path);
    return true;
}

bool TReplacingFile::Commit()
{
    if (fTemp.isEmpty() || fCommitted)
        return false;
    QFile::setPermissions(fTemp, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                     QFileDevice::ReadOther);
    if (std::rename(QFile::encodeName(fTemp).constData(), QFile::encodeName(fTarget).constData()) != 0)
        return false;
    fCommitted = true;
    return true;
}

} // namespace tessary

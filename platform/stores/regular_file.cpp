/*
 * Opens a path for reading only when it names a regular file, and sorts each failure into missing,
 * not regular or unreadable. The descriptor is opened without blocking and its type checked with
 * fstat. It is then switched back to blocking reads and handed to the QFile, which closes it from
 * then on.
 */
#include "platform/stores/regular_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessary {

TRegularOpen OpenRegularFile(const QString &path, QFile &file, QString *reason)
{
    // Stores the system's text for the error when a reason is wanted, and passes the result
    // through unchanged.
    auto fail = [reason](TRegularOpen result, int error) {
        if (reason)
            *reason = qt_error_string(error);
        return result;
    };
    const QByteArray name = QFile::encodeName(path);
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        // ENOTDIR counts as missing: when a part of the path is not a folder, the name cannot
        // exist.
        return fail(error == ENOENT || error == ENOTDIR ? TRegularOpen::roMissing
                                                        : TRegularOpen::roUnreadable,
                    error);
    }
    struct stat info {
    };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        // When fstat itself fails, info stays zero-filled, so the reason given is EINVAL rather
        // than EISDIR.
        return fail(TRegularOpen::roNotRegular, S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
    }
    const int flags = ::fcntl(fd, F_GETFL);
    // O_NONBLOCK is cleared so that later reads wait for data as usual. On success QFile owns the
    // descriptor through AutoCloseHandle; on any failure here it is closed by hand.
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 ||
        !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        const int error = errno;
        ::close(fd);
        return fail(TRegularOpen::roUnreadable, error);
    }
    return TRegularOpen::roOpened;
}

} // namespace tessary

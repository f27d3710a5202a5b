// Which PDF pages were checked and found sound, by the identity of their file. A drawing is
// opened by two calls, its file information and then its load, and the walk over what a
// scanned page draws costs as much as a good part of its render: the second call trusts the
// first one's verdict while the file is the one that was checked. A file written, replaced or
// touched since differs in its device, inode, size, change or modification time, and is
// checked again; a file written a moment before its check is checked every time.
#include "platform/imaging/imaging_codec.h"

#include <QFile>

#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace tessary::codec {

namespace {

// A few files: a comparison's two sides and their neighbours.
constexpr std::size_t kRemembered = 8;

struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};
    bool operator==(const Identity &o) const
    {
        return device == o.device && inode == o.inode && size == o.size &&
               modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec &&
               changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
    }
};

std::optional<Identity> Identify(const QString &path)
{
    struct stat s {
    };
    if (::stat(QFile::encodeName(path).constData(), &s) != 0 || !S_ISREG(s.st_mode))
        return std::nullopt;
    return Identity{s.st_dev, s.st_ino, s.st_size, s.st_mtim, s.st_ctim};
}

timespec Now()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return now;
}

// The file system stamps a write with a clock coarser than its nanoseconds: a time a second
// before another is surely an earlier tick.
bool LongBefore(const timespec &stamp, const timespec &now)
{
    return stamp.tv_sec + 1 < now.tv_sec;
}

struct Sound {
    QString path;
    L_INT page;
    Identity identity;
    std::chrono::steady_clock::duration took;
};

std::mutex lock;
std::vector<Sound> sound; // the newest last

} // namespace

L_INT CheckPdfPageOnce(const QString &path, L_INT page, const std::function<L_INT()> &check,
                       std::chrono::steady_clock::duration *spent)
{
    *spent = {};
    const std::optional<Identity> before = Identify(path);
    if (before) {
        std::lock_guard<std::mutex> hold(lock);
        const auto known = std::find_if(sound.begin(), sound.end(), [&](const Sound &s) {
            return s.page == page && s.path == path && s.identity == *before;
        });
        if (known != sound.end()) {
            *spent = known->took;
            return SUCCESS;
        }
    }
    const timespec started = Now();
    const auto clock = std::chrono::steady_clock::now();
    const L_INT rc = check();
    const auto took = std::chrono::steady_clock::now() - clock;
    // A file changed while it was checked: what was checked is not what is there. And a file
    // last written a moment before the check could be written again within the same tick of
    // the file system's clock, its identity unchanged: its verdict is not kept.
    if (rc != SUCCESS || !before || Identify(path) != before || !LongBefore(before->modified, started))
        return rc;
    std::lock_guard<std::mutex> hold(lock);
    std::erase_if(sound, [&](const Sound &s) { return s.page == page && s.path == path; });
    if (sound.size() >= kRemembered)
        sound.erase(sound.begin());
    sound.push_back({path, page, *before, took});
    return rc;
}

} // namespace tessary::codec

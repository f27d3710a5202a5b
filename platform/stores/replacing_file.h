// A file written beside its target and renamed over it only when complete, so that the
// target is always the old or the new whole file.
#pragma once

#include <QString>

#include <functional>

namespace tessary {

// The temporary is hidden and says whose it is: ".<target name>.tessary-XXXXXX" in the
// target's folder. A save that is killed leaves it behind; the next write of the same
// target removes it first. One that another save is still writing is left alone: a writer
// holds a lock on its temporary until it has replaced the target or removed it.
class TReplacingFile
{
public:
    explicit TReplacingFile(const QString &target);
    // Removes the temporary unless it replaced the target.
    ~TReplacingFile();
    TReplacingFile(const TReplacingFile &) = delete;
    TReplacingFile &operator=(const TReplacingFile &) = delete;

    // Removes the target's stale temporaries and creates a new, empty one for the writer.
    bool Open();
    // The temporary's path, empty until Open succeeds.
    const QString &FileName() const { return fTemp; }
    // Makes the temporary readable by all, as a new file would be, and renames it over the
    // target; false when that fails.
    bool Commit();

    // Whether a name in the target's folder is one of the target's temporaries.
    static bool IsTemporaryOf(const QString &name, const QString &target);

private:
    QString fTarget;
    QString fTemp;
    int fLock = -1;
    bool fCommitted = false;
};

// Removes the temporaries among the files of Folder whose names IsTemporary accepts and that
// their writers left behind: plain files that no writer holds locked any more. Links,
// anything but a plain file and locked files stay. For every writer that locks its
// temporary while it writes (flock, exclusive).
void RemoveStaleTemporaries(const QString &Folder,
                            const std::function<bool(const QString &Name)> &IsTemporary);

} // namespace tessary

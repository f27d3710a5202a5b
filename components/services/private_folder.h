// Folders and files that only this user may have written: where the program keeps what it
// downloads before handing it on.
#pragma once

#include <QString>

namespace tessary {

// Makes Path (and its parents) a folder that only this user can enter (mode 0700). False
// when Path exists as anything else: a link, another user's folder, a file.
bool MakePrivateFolder(const QString &Path);

enum class TFileOwnership {
    Missing, // nothing of that name
    Own,     // a regular file of this user, not a link
    Foreign, // a link, another user's file, or no regular file at all
};
TFileOwnership FileOwnership(const QString &Path);

} // namespace tessary

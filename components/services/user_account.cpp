/*
 * Looks up the effective user's passwd entry with the reentrant getpwuid_r and turns its GECOS
 * field into a display name, falling back to the login name.
 */
#include "components/services/user_account.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace tessary {

QString FullNameFromGecos(const QByteArray &Gecos, const QByteArray &Login)
{
    const QString name =
        QString::fromLocal8Bit(Gecos.left(Gecos.indexOf(',') < 0 ? Gecos.size() : Gecos.indexOf(',')))
            .trimmed();
    return name.isEmpty() ? QString::fromLocal8Bit(Login) : name;
}

QString AccountFullName()
{
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf may report no limit (-1); then a 16 KiB buffer is used.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd *found = nullptr;
    // A lookup error or a missing entry gives an empty name.
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return {};
    return FullNameFromGecos(found->pw_gecos ? QByteArray(found->pw_gecos) : QByteArray(),
                             found->pw_name ? QByteArray(found->pw_name) : QByteArray());
}

} // namespace tessary

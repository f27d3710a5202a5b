// Who runs the program, as the system's user database names the account.
#pragma once

#include <QByteArray>
#include <QString>

namespace tessary {

// The full name of the account the program runs under.
QString AccountFullName();
// The first comma-separated field of a passwd comment (GECOS) field, else the login name.
QString FullNameFromGecos(const QByteArray &Gecos, const QByteArray &Login);

} // namespace tessary

// The update check against a loopback test server, for tests, benchmarks and fuzz targets
// alike (no test framework here).
#pragma once

#include "components/services/kvq_update.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace tessary::test {

// Points the check at the server on Port, for the program named "Tessary" in the folder App.
inline void AimAtLoopback(TKVQWebUpdate_V3 &Update, quint16 Port, const QString &App)
{
    Update.Application = "Tessary";
    Update.SetAppPath(App);
    Update.WebServer = "127.0.0.1";
    Update.WebPort = Port;
}

// One entry of the reply's list of program files.
inline QByteArray FileEntry(const QByteArray &Name, const QByteArray &Path, uint32_t Version,
                            int UseRevision = 0)
{
    return "<File><Name>" + Name + "</Name><Path>" + Path + "</Path><Version>" + QByteArray::number(Version) +
           "</Version><Use_Revision>" + QByteArray::number(UseRevision) + "</Use_Revision></File>";
}

} // namespace tessary::test

// Points an update check at a loopback test server, for the program named "Tessary" in the
// folder App.
#pragma once

#include "components/services/kvq_update.h"

#include <QString>

namespace tessary::test {

inline void AimAtLoopback(TKVQWebUpdate_V3 &Update, quint16 Port, const QString &App)
{
    Update.Application = "Tessary";
    Update.SetAppPath(App);
    Update.WebServer = "127.0.0.1";
    Update.WebPort = Port;
}

} // namespace tessary::test

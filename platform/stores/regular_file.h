// Opening a file that is to be read whole or from its start. A FIFO blocks its reader until
// a writer comes, a device never ends and a folder holds no data: such names are refused
// before anything waits on them.
#pragma once

#include <QFile>
#include <QString>

namespace tessary {

enum class TRegularOpen { roOpened, roMissing, roNotRegular, roUnreadable };

// Opens path read-only into file when it names a regular file (after following links).
// The open itself never waits: the type is checked on the opened handle, so a name swapped
// for a FIFO in between is caught too. reason, when given, gets the system's words for a
// failure.
TRegularOpen OpenRegularFile(const QString &path, QFile &file, QString *reason = nullptr);

} // namespace tessary

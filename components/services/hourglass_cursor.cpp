#include "components/services/hourglass_cursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace tessary {

THourglassCursor::THourglassCursor()
{
    // Library code may run without an application object (command-line tools, some tests).
    if (qGuiApp) {
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        fSet = true;
    }
}

THourglassCursor::~THourglassCursor()
{
    if (fSet && qGuiApp)
        QGuiApplication::restoreOverrideCursor();
}

} // namespace tessary

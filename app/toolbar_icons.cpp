#include "app/toolbar_icons.h"

#include <QFile>

namespace tessary {

namespace {
QIcon FromResources(const QString &name)
{
    const QString file = QStringLiteral(":/icons/%1.png").arg(name);
    // The "@2x" image beside it is found by QIcon itself.
    return QFile::exists(file) ? QIcon(file) : QIcon();
}
} // namespace

QIcon ToolbarIcon(const QString &actionName) { return FromResources(actionName); }

QIcon ApplicationIcon() { return FromResources(QStringLiteral("application")); }

} // namespace tessary

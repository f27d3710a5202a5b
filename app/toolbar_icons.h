// The images of the ribbon's buttons, drawn by the program itself.
#pragma once

#include <QIcon>

namespace tessary {

// The image of the command with that action name; none for a command without one.
QIcon ToolbarIcon(const QString &actionName);
// The application button's image.
QIcon ApplicationIcon();

} // namespace tessary

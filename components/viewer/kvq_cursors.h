// The program's screen cursors, looked up by number as the viewers, the mouse interface
// and the main window name them: 0 is the arrow, -1 no cursor, 1781 to 1788 the tool and
// mode cursors. A widget's cursor number is kept with the widget, because the mouse tools
// decide by the number of the cursor that is shown.
#pragma once

#include <QCursor>
#include <QPoint>

class QWidget;

namespace tessary {

using TCursor = int;

constexpr TCursor crDefault = 0;
constexpr TCursor crNone = -1;
// Picking points: a cross hair, so that the pointer never promises a zoom where a click picks.
constexpr TCursor crKVQCrossHair = 1781;
constexpr TCursor crKVQZoomOutMode = 1782;
constexpr TCursor crKVQPanMode = 1783;
constexpr TCursor crKVQSelectionMode = 1784;
constexpr TCursor crKVQZoomIn = 1785;
constexpr TCursor crKVQZoomOut = 1786;
constexpr TCursor crKVQHand = 1787;
constexpr TCursor crKVQZoomSelection = 1788;

// The cursor of a number; unknown numbers give the arrow.
QCursor KVQCursor(TCursor Number);
// Whether the number is one of the program's own image cursors.
bool KVQCursorIsCustom(TCursor Number);
// Hot spot of an image cursor; (0, 0) for any other number.
QPoint KVQCursorHotSpot(TCursor Number);

// Shows cursor Number over Widget and remembers the number with it.
void SetWidgetCursor(QWidget *Widget, TCursor Number);
// The number last given to SetWidgetCursor for Widget; 0 when none was.
TCursor WidgetCursor(const QWidget *Widget);

} // namespace tessary

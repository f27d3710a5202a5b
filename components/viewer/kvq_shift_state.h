// The keys and mouse buttons held during a mouse event, as the mouse handlers of the
// viewers and the mouse interface receive them.
#pragma once

#include <Qt>

namespace tessary {

struct TShiftState {
    Qt::KeyboardModifiers Keys;
    Qt::MouseButtons Buttons;

    bool Shift() const { return Keys.testFlag(Qt::ShiftModifier); }
    bool Ctrl() const { return Keys.testFlag(Qt::ControlModifier); }
    bool Left() const { return Buttons.testFlag(Qt::LeftButton); }
};

} // namespace tessary

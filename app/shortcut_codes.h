// Shortcuts as the settings file stores them: the key's virtual-key code plus 0x2000 for
// Shift, 0x4000 for Ctrl and 0x8000 for Alt; 0 is no shortcut.
#pragma once

#include <QKeySequence>

namespace tessary {

constexpr int scShift = 0x2000;
constexpr int scCtrl = 0x4000;
constexpr int scAlt = 0x8000;

// The code of the first key of a sequence; 0 for an empty sequence or a key without a code.
int ShortcutToCode(const QKeySequence &sequence);
// The sequence of a stored code; empty for 0 or a code that names no key.
QKeySequence CodeToShortcut(int code);

} // namespace tessary

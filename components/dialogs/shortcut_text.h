// Keyboard shortcuts as 16-bit codes (the key's virtual-key code in the low byte, 0x2000 for
// Shift, 0x4000 for Ctrl, 0x8000 for Alt; 0 is no shortcut) and the text menus show for them.
// The codes are what settings files store, so they must not depend on the toolkit's key
// numbering.
#pragma once

#include <QKeySequence>
#include <QString>
#include <Qt>

#include <cstdint>

namespace tessary {

using TShortCut = std::uint16_t;

constexpr TShortCut kShortCutShift = 0x2000;
constexpr TShortCut kShortCutCtrl = 0x4000;
constexpr TShortCut kShortCutAlt = 0x8000;

// "Ctrl+Alt+Shift+" followed by the key's name ("Ctrl+S", "F5", "Enter"); empty for 0 and for
// a code whose low byte names no key.
QString ShortCutToText(TShortCut shortCut);
// The inverse of ShortCutToText; modifier and key names are matched without regard to case
// and a few other spellings are accepted ("BkSp", "Return", "Escape", "PgDn", "Delete", "+").
// 0 when the text names no key.
TShortCut TextToShortCut(const QString &text);
// The code of a key press; 0 for a key without a code (a modifier alone, for example).
TShortCut KeyToShortCut(int qtKey, Qt::KeyboardModifiers modifiers);
// A key named by text with the Ctrl and Alt keys held now; Shift does not count, since a
// typed character already carries it.
TShortCut ShortCutFromKeyText(const QString &keyText, Qt::KeyboardModifiers held);
// The code of a sequence's first key, and the one-key sequence of a code (empty for 0 or a
// code that names no key).
TShortCut KeySequenceToShortCut(const QKeySequence &sequence);
QKeySequence ShortCutToKeySequence(TShortCut shortCut);

} // namespace tessary

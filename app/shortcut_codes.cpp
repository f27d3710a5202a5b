/*
 * Converts a shortcut between a QKeySequence and an integer code made of a Windows virtual-key
 * code in the low byte, ORed with the scShift, scCtrl and scAlt flags. Codes for letters, digits
 * and F1 to F24 are computed from contiguous ranges, and the remaining keys come from kNamedKeys.
 * A key with no code converts to 0, and an unreadable code converts to an empty sequence.
 */
#include "app/shortcut_codes.h"

#include <array>
#include <utility>

namespace tessary {

namespace {

// Keys whose virtual-key code is not derived from a range below.
constexpr std::pair<int, int> kNamedKeys[] = {
    {Qt::Key_Backspace, 0x08}, {Qt::Key_Tab, 0x09},     {Qt::Key_Return, 0x0D},
    {Qt::Key_Enter, 0x0D},     {Qt::Key_Pause, 0x13},   {Qt::Key_Escape, 0x1B},
    {Qt::Key_Space, 0x20},     {Qt::Key_PageUp, 0x21},  {Qt::Key_PageDown, 0x22},
    {Qt::Key_End, 0x23},       {Qt::Key_Home, 0x24},    {Qt::Key_Left, 0x25},
    {Qt::Key_Up, 0x26},        {Qt::Key_Right, 0x27},   {Qt::Key_Down, 0x28},
    {Qt::Key_Print, 0x2C},     {Qt::Key_Insert, 0x2D},  {Qt::Key_Delete, 0x2E},
    {Qt::Key_Semicolon, 0xBA}, {Qt::Key_Equal, 0xBB},   {Qt::Key_Plus, 0xBB},
    {Qt::Key_Comma, 0xBC},     {Qt::Key_Minus, 0xBD},   {Qt::Key_Period, 0xBE},
    {Qt::Key_Slash, 0xBF},     {Qt::Key_QuoteLeft, 0xC0}, {Qt::Key_BracketLeft, 0xDB},
    {Qt::Key_Backslash, 0xDC}, {Qt::Key_BracketRight, 0xDD}, {Qt::Key_Apostrophe, 0xDE},
};

// For example, Qt::Key_C gives 0x41 + 2 = 0x43 and Qt::Key_F5 gives 0x70 + 4 = 0x74; Return and
// Enter both give 0x0D.
int KeyToVirtualKey(int key)
{
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return 0x41 + (key - Qt::Key_A);
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return 0x30 + (key - Qt::Key_0);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return 0x70 + (key - Qt::Key_F1);
    for (const auto &[qtKey, vk] : kNamedKeys)
        if (qtKey == key)
            return vk;
    return 0;
}

// A code shared by two keys comes back as the key listed first, so 0x0D gives Key_Return and 0xBB
// gives Key_Equal.
int VirtualKeyToKey(int vk)
{
    if (vk >= 0x41 && vk <= 0x5A)
        return Qt::Key_A + (vk - 0x41);
    if (vk >= 0x30 && vk <= 0x39)
        return Qt::Key_0 + (vk - 0x30);
    if (vk >= 0x70 && vk <= 0x87)
        return Qt::Key_F1 + (vk - 0x70);
    for (const auto &[qtKey, code] : kNamedKeys)
        if (code == vk)
            return qtKey;
    return 0;
}

} // namespace

int ShortcutToCode(const QKeySequence &sequence)
{
    // Only the first key combination of the sequence is encoded; a Meta modifier and any later
    // chord are dropped.
    if (sequence.isEmpty())
        return 0;
    const QKeyCombination combination = sequence[0];
    const int vk = KeyToVirtualKey(combination.key());
    if (vk == 0)
        return 0;
    const Qt::KeyboardModifiers mods = combination.keyboardModifiers();
    int code = vk;
    if (mods & Qt::ShiftModifier)
        code |= scShift;
    if (mods & Qt::ControlModifier)
        code |= scCtrl;
    if (mods & Qt::AltModifier)
        code |= scAlt;
    return code;
}

QKeySequence CodeToShortcut(int code)
{
    // Zero, the code stored for a key that cannot be encoded, gives an empty sequence here, so it
    // comes back as no shortcut.
    if (code <= 0 || code > 0xFFFF)
        return {};
    const int key = VirtualKeyToKey(code & 0xFF);
    if (key == 0 || (code & 0x1F00) != 0)
        return {};
    Qt::KeyboardModifiers mods;
    if (code & scShift)
        mods |= Qt::ShiftModifier;
    if (code & scCtrl)
        mods |= Qt::ControlModifier;
    if (code & scAlt)
        mods |= Qt::AltModifier;
    return QKeySequence(QKeyCombination(mods, static_cast<Qt::Key>(key)));
}

} // namespace tessary

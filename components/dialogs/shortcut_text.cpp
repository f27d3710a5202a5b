/*
 * Converts shortcuts between a packed code, its display text, Qt key events and QKeySequence. The
 * low byte holds the key, taken from the digit, letter and function-key ranges or from the named
 * table, and modifier flags lie above it. Reading text strips Ctrl+, Alt+ and Shift+ in any order
 * and case, then looks up the rest as a name or an alias. A conversion that finds no key gives 0
 * or an empty result.
 */
#include "components/dialogs/shortcut_text.h"

#include <QStringList>

namespace tessary {

namespace {

struct TNamedKey {
    int VirtualKey;
    const char *Name;
    int QtKey;
    int QtKey2; // another key that gives the same code, or 0
};

// Keys whose name or code is not derived from one of the ranges below.
constexpr TNamedKey kNamedKeys[] = {
    {0x08, "Backspace", Qt::Key_Backspace, 0},
    {0x09, "Tab", Qt::Key_Tab, Qt::Key_Backtab},
    {0x0D, "Enter", Qt::Key_Return, Qt::Key_Enter},
    {0x13, "Pause", Qt::Key_Pause, 0},
    {0x1B, "Esc", Qt::Key_Escape, 0},
    {0x20, "Space", Qt::Key_Space, 0},
    {0x21, "PgUp", Qt::Key_PageUp, 0},
    {0x22, "PgDown", Qt::Key_PageDown, 0},
    {0x23, "End", Qt::Key_End, 0},
    {0x24, "Home", Qt::Key_Home, 0},
    {0x25, "Left", Qt::Key_Left, 0},
    {0x26, "Up", Qt::Key_Up, 0},
    {0x27, "Right", Qt::Key_Right, 0},
    {0x28, "Down", Qt::Key_Down, 0},
    {0x2C, "Print", Qt::Key_Print, 0},
    {0x2D, "Ins", Qt::Key_Insert, 0},
    {0x2E, "Del", Qt::Key_Delete, 0},
    {0xBA, ";", Qt::Key_Semicolon, Qt::Key_Colon},
    {0xBB, "=", Qt::Key_Equal, Qt::Key_Plus},
    {0xBC, ",", Qt::Key_Comma, Qt::Key_Less},
    {0xBD, "-", Qt::Key_Minus, Qt::Key_Underscore},
    {0xBE, ".", Qt::Key_Period, Qt::Key_Greater},
    {0xBF, "/", Qt::Key_Slash, Qt::Key_Question},
    {0xC0, "`", Qt::Key_QuoteLeft, Qt::Key_AsciiTilde},
    {0xDB, "[", Qt::Key_BracketLeft, Qt::Key_BraceLeft},
    {0xDC, "\\", Qt::Key_Backslash, Qt::Key_Bar},
    {0xDD, "]", Qt::Key_BracketRight, Qt::Key_BraceRight},
    {0xDE, "'", Qt::Key_Apostrophe, Qt::Key_QuoteDbl},
};

struct TAlias {
    const char *Name;
    int VirtualKey;
};

// These spellings are accepted only when reading, and text is written back under the table's name,
// so "PgDn" returns as "PgDown".
constexpr TAlias kAliases[] = {
    {"BkSp", 0x08},     {"Return", 0x0D}, {"Escape", 0x1B}, {"PgDn", 0x22}, {"PageUp", 0x21},
    {"PageDown", 0x22}, {"Insert", 0x2D}, {"Delete", 0x2E}, {"+", 0xBB},
};

QString KeyName(int vk)
{
    // Digits and capital letters name themselves, so 0x41 gives "A"; function keys count from
    // 0x70, so 0x7B gives "F12".
    if ((vk >= 0x30 && vk <= 0x39) || (vk >= 0x41 && vk <= 0x5A))
        return QString(QChar(vk));
    if (vk >= 0x70 && vk <= 0x87)
        return QStringLiteral("F%1").arg(vk - 0x70 + 1);
    for (const TNamedKey &k : kNamedKeys)
        if (k.VirtualKey == vk)
            return QString::fromLatin1(k.Name);
    return {};
}

int KeyFromName(const QString &name)
{
    // A single character is upper-cased first, so "a" reads as "A", and a lone "F" is the letter
    // key.
    if (name.size() == 1) {
        const QChar c = name.at(0).toUpper();
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
            (c >= QLatin1Char('A') && c <= QLatin1Char('Z')))
            return c.unicode();
    }
    if (name.size() >= 2 && name.at(0).toUpper() == QLatin1Char('F')) {
        bool ok = false;
        const int n = name.mid(1).toInt(&ok);
        // Leading zeros and 0 are refused, so "F01" and "F0" fail while "F12" gives 0x7B; "Fred"
        // fails toInt and goes on to the tables.
        if (ok && n >= 1 && n <= 24 && !name.mid(1).startsWith(QLatin1Char('0')))
            return 0x70 + n - 1;
    }
    for (const TNamedKey &k : kNamedKeys)
        if (name.compare(QLatin1String(k.Name), Qt::CaseInsensitive) == 0)
            return k.VirtualKey;
    for (const TAlias &a : kAliases)
        if (name.compare(QLatin1String(a.Name), Qt::CaseInsensitive) == 0)
            return a.VirtualKey;
    return 0;
}

bool TakePrefix(QString &text, const char *prefix)
{
    const QLatin1String p(prefix);
    // A lone "+" is the key itself, not an empty modifier list.
    if (text.size() > p.size() && text.startsWith(p, Qt::CaseInsensitive)) {
        // Worked: "Ctrl++" loses "Ctrl+", leaving "+", which reads through the alias as the "="
        // key; "Ctrl+" alone is not stripped and gives 0.
        text.remove(0, p.size());
        return true;
    }
    return false;
}

} // namespace

QString ShortCutToText(TShortCut shortCut)
{
    // Unknown keys give empty text even with modifiers set, and modifiers are written in the order
    // Ctrl, Alt, Shift.
    const QString name = KeyName(shortCut & 0xFF);
    if (name.isEmpty())
        return {};
    QString text;
    if (shortCut & kShortCutCtrl)
        text += QStringLiteral("Ctrl+");
    if (shortCut & kShortCutAlt)
        text += QStringLiteral("Alt+");
    if (shortCut & kShortCutShift)
        text += QStringLiteral("Shift+");
    return text + name;
}

TShortCut TextToShortCut(const QString &text)
{
    QString rest = text.trimmed();
    TShortCut mods = 0;
    // The loop runs until no prefix matches, so "shift+ctrl+x" gives the same code as
    // "Ctrl+Shift+X" and a repeated prefix does no harm.
    for (bool found = true; found;) {
        found = false;
        if (TakePrefix(rest, "Ctrl+")) {
            mods |= kShortCutCtrl;
            found = true;
        } else if (TakePrefix(rest, "Alt+")) {
            mods |= kShortCutAlt;
            found = true;
        } else if (TakePrefix(rest, "Shift+")) {
            mods |= kShortCutShift;
            found = true;
        }
    }
    const int vk = KeyFromName(rest);
    // Modifiers without a recognised key give 0, not a bare modifier code.
    return vk == 0 ? TShortCut(0) : TShortCut(mods | vk);
}

TShortCut KeyToShortCut(int qtKey, Qt::KeyboardModifiers modifiers)
{
    // In the table scan the last match wins, and the shifted alternates let Shift with Key_Colon
    // map to the ";" key. A bare modifier key matches nothing and gives 0.
    int vk = 0;
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        vk = 0x41 + (qtKey - Qt::Key_A);
    else if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        vk = 0x30 + (qtKey - Qt::Key_0);
    else if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        vk = 0x70 + (qtKey - Qt::Key_F1);
    else
        for (const TNamedKey &k : kNamedKeys)
            if (k.QtKey == qtKey || (k.QtKey2 != 0 && k.QtKey2 == qtKey))
                vk = k.VirtualKey;
    if (vk == 0)
        return 0;
    TShortCut code = TShortCut(vk);
    if (modifiers & Qt::ShiftModifier)
        code |= kShortCutShift;
    if (modifiers & Qt::ControlModifier)
        code |= kShortCutCtrl;
    if (modifiers & Qt::AltModifier)
        code |= kShortCutAlt;
    return code;
}

// Shift is never added here, so the result carries Shift only if keyText spells it.
TShortCut ShortCutFromKeyText(const QString &keyText, Qt::KeyboardModifiers held)
{
    QString prefix;
    if (held & Qt::ControlModifier)
        prefix += QStringLiteral("Ctrl+");
    if (held & Qt::AltModifier)
        prefix += QStringLiteral("Alt+");
    return TextToShortCut(prefix + keyText);
}

TShortCut KeySequenceToShortCut(const QKeySequence &sequence)
{
    if (sequence.isEmpty())
        return 0;
    // Only the first combination of a multi-key sequence is used.
    const QKeyCombination first = sequence[0];
    return KeyToShortCut(first.key(), first.keyboardModifiers());
}

QKeySequence ShortCutToKeySequence(TShortCut shortCut)
{
    const int vk = shortCut & 0xFF;
    // Named keys map back to their primary Qt key, so the ";" code returns as Key_Semicolon and
    // never as Key_Colon. A low byte with no mapping gives an empty sequence whatever the
    // modifiers.
    int key = 0;
    if ((vk >= 0x30 && vk <= 0x39) || (vk >= 0x41 && vk <= 0x5A))
        key = vk; // Qt numbers digits and letters as their ASCII codes
    else if (vk >= 0x70 && vk <= 0x87)
        key = Qt::Key_F1 + (vk - 0x70);
    else
        for (const TNamedKey &k : kNamedKeys)
            if (k.VirtualKey == vk)
                key = k.QtKey;
    if (key == 0)
        return {};
    Qt::KeyboardModifiers mods;
    if (shortCut & kShortCutShift)
        mods |= Qt::ShiftModifier;
    if (shortCut & kShortCutCtrl)
        mods |= Qt::ControlModifier;
    if (shortCut & kShortCutAlt)
        mods |= Qt::AltModifier;
    return QKeySequence(QKeyCombination(mods, static_cast<Qt::Key>(key)));
}

} // namespace tessary

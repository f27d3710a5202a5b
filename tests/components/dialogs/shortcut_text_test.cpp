/*
 * Checks the conversions between shortcut codes, their text, Qt key presses and QKeySequence. A
 * code is a key value with modifier bits above it; the cases show Ctrl as 0x4000, Alt as 0x8000
 * and Shift as 0x2000. For example, 16467 is 0x4000 plus 0x53 ('S') and reads "Ctrl+S". Text is
 * read ignoring case and in several spellings, anything unknown gives code 0, and code 0 gives
 * empty text.
 */
#include "components/dialogs/shortcut_text.h"

#include <gtest/gtest.h>

using namespace tessary;

TEST(ShortcutText, CodesAndTextsConvertBothWays)
{
    const struct {
        TShortCut code;
        const char *text;
    } cases[] = {
        {112, "F1"},          {122, "F11"},         {16467, "Ctrl+S"},      {16496, "Ctrl+F1"},
        {32837, "Alt+E"},     {32883, "Alt+F4"},    {49224, "Ctrl+Alt+H"},  {0x6000 | 0x4F, "Ctrl+Shift+O"},
        {0x0D, "Enter"},      {0x4008, "Ctrl+Backspace"}, {0x2E, "Del"},    {0x31, "1"},
        {0xBB, "="},          {0x87, "F24"},
    };
    // Each pair is checked in both directions, so the text written for a code must read back as
    // that code. 49224 (0xC048) reading "Ctrl+Alt+H" shows Ctrl is written before Alt.
    for (const auto &c : cases) {
        EXPECT_EQ(ShortCutToText(c.code), QString::fromLatin1(c.text)) << c.code;
        EXPECT_EQ(TextToShortCut(QString::fromLatin1(c.text)), c.code) << c.text;
    }
}

TEST(ShortcutText, UnknownKeysGiveNoShortcutAndOtherSpellingsAreRead)
{
    EXPECT_EQ(ShortCutToText(0), QString());
    // 0x07 has no name, and adding a modifier bit does not give it one.
    EXPECT_EQ(ShortCutToText(kShortCutCtrl | 0x07), QString()); // no key with that code
    // "F0" and "F25" fall outside F1 to F24, a bare "Ctrl+" has no key, and "!" is no key name.
    // Lower-case modifiers, "BkSp", "Return", "Escape" and "PgDn" are read, a letter is taken as
    // upper case (0x41 for "a"), and "+" names the same key as "=", also after "Ctrl+".
    const struct {
        const char *text;
        TShortCut code;
    } cases[] = {
        {"", 0},           {"Ctrl+", 0},          {"Ctrl+Nothing", 0},  {"F0", 0},
        {"F25", 0},        {"!", 0},              {"\x13", 0},          {"ctrl+alt+h", 49224},
        {"BkSp", 0x08},    {"Ctrl+BkSp", 0x4008}, {"Return", 0x0D},     {"a", 0x41},
        {"+", 0xBB},       {"Ctrl++", 0x40BB},    {"Escape", 0x1B},     {"PgDn", 0x22},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TextToShortCut(QString::fromLatin1(c.text)), c.code) << c.text;
}

TEST(ShortcutText, KeyPressesAndKeyTextsWithHeldModifiers)
{
    // A Qt key plus held modifiers maps to a code; a modifier key pressed alone yields 0.
    EXPECT_EQ(KeyToShortCut(Qt::Key_S, Qt::ControlModifier), 16467);
    EXPECT_EQ(KeyToShortCut(Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier), 0x604F);
    EXPECT_EQ(KeyToShortCut(Qt::Key_Enter, Qt::NoModifier), 0x0D);
    EXPECT_EQ(KeyToShortCut(Qt::Key_F4, Qt::AltModifier), 32883);
    EXPECT_EQ(KeyToShortCut(Qt::Key_Control, Qt::ControlModifier), 0); // a modifier alone

    // Shift never counts for a key text: the typed character carries it already.
    EXPECT_EQ(ShortCutFromKeyText(QStringLiteral("Enter"), Qt::ControlModifier), 0x400D);
    // Ctrl and Alt are added as bits on the named key: 0x4000 | 0x8000 | 0x08 gives 0xC008 for
    // Ctrl+Alt on BkSp.
    EXPECT_EQ(ShortCutFromKeyText(QStringLiteral("BkSp"), Qt::ControlModifier | Qt::AltModifier),
              0xC008);
    EXPECT_EQ(ShortCutFromKeyText(QStringLiteral("a"), Qt::ShiftModifier), 0x41);
    EXPECT_EQ(ShortCutFromKeyText(QStringLiteral("Enter"), Qt::AltModifier), 0x800D);
}

TEST(ShortcutText, KeySequencesRoundTrip)
{
    const TShortCut codes[] = {16467, 0x604F, 0x0D, 32883, 49224, 0x2E, 0x4008, 0x31};
    // Each code goes to a QKeySequence and back unchanged. Code 0 and an empty sequence map onto
    // each other, and a parsed "Ctrl+Shift+O" gives the same 0x604F as TextToShortCut.
    for (TShortCut code : codes)
        EXPECT_EQ(KeySequenceToShortCut(ShortCutToKeySequence(code)), code) << code;
    EXPECT_TRUE(ShortCutToKeySequence(0).isEmpty());
    EXPECT_EQ(KeySequenceToShortCut(QKeySequence()), 0);
    EXPECT_EQ(KeySequenceToShortCut(QKeySequence(QStringLiteral("Ctrl+Shift+O"))), 0x604F);
}

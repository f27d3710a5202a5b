// The keyboard-shortcut reader on a hand-edited section "Keyboard Shortcuts", over actions
// of which some share a caption: no shortcut is given to two actions, and what is read,
// written back and read again is the same.
#include "app/workbench_settings.h"
#include "fuzz_support.h"

#include <QSet>

#include <vector>

using namespace tessary;

namespace {

// Designed shortcuts as the action table has them: Ctrl, Shift and Alt codes, twins of one
// caption (the original and the revised side), actions without a shortcut.
const std::vector<TShortcutEntry> kDesigned = {
    {QStringLiteral("Compare"), 0x4043},  {QStringLiteral("Align"), 0x41},
    {QStringLiteral("Align"), 0x2041},    {QStringLiteral(" Zoom In"), 0xBB},
    {QStringLiteral("Fit to Window"), 0}, {QStringLiteral("Fit to Window"), 0},
    {QStringLiteral("Save..."), 0x75},    {QStringLiteral("Open Job"), 0x804F},
};

std::vector<TShortcutEntry> Restore(const QString &path)
{
    std::vector<TShortcutEntry> entries = kDesigned;
    fuzz::RestoreIni(path, QStringLiteral("Keyboard Shortcuts"), [&](TKVQSaver &s) {
        TSaverSettingsIO io(s);
        RestoreShortcuts(io, entries);
    });
    return entries;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *Data, std::size_t Size)
{
    const QString input = fuzz::WriteInput(QStringLiteral("settings.ini"), fuzz::Bytes(Data, Size));
    const std::vector<TShortcutEntry> read = Restore(input);
    QSet<int> taken;
    for (const TShortcutEntry &e : read) {
        fuzz::Check(e.Shortcut == 0 || !taken.contains(e.Shortcut), "one shortcut given to two actions");
        taken.insert(e.Shortcut);
    }

    const QString output = fuzz::Folder() + QStringLiteral("/written.ini");
    fuzz::SaveIni(output, QStringLiteral("Keyboard Shortcuts"), [&](TKVQSaver &s) {
        TSaverSettingsIO io(s);
        SaveShortcuts(io, read);
    });
    const std::vector<TShortcutEntry> back = Restore(output);
    for (size_t i = 0; i < read.size(); ++i)
        fuzz::Check(back[i].Shortcut == read[i].Shortcut, "shortcuts written and read back differ");
    return 0;
}

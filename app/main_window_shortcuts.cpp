// The keyboard-shortcut editor over the window's commands.
#include "app/main_window.h"

#include "components/dialogs/adv_shortcut_editor.h"

namespace tessary {

namespace {

// Shortcuts the window keeps for itself: help, the project opener, saving, context help,
// the ribbon's pages, exit and the editor itself.
constexpr TShortCut kReservedShortcuts[] = {112, 122, 16467, 16496, 32837, 32845, 32847, 32883, 49224};

} // namespace

void Tfrm_Compare::CreateShortcutEditor()
{
    fShortcutEditor = std::make_shared<TAdvShortcutEditorDlg>();
    TAdvShortcutEditorDlg &editor = *fShortcutEditor;
    editor.SetCaption(QStringLiteral("Shortcut Editor"));
    editor.SetRecurse(false);
    editor.SetShowNotVisible(false);
    editor.SetUseCategory(true);
    editor.SetHelpContext(1710);
    editor.SetINISection(QStringLiteral("Shortcut Editor"));
    editor.SetUseRegistry(false);
    editor.SetFont(font());
    editor.SetINIFile(fPaths.UserSettingsFile);
    editor.SetHelpFile(fPaths.HelpFolder + QStringLiteral("/help"));
    int index = 0;
    for (TShortCut reserved : kReservedShortcuts)
        editor.setUsedShortCuts(index++, reserved);
    editor.SetUsedShortCutsSize(index);
}

void Tfrm_Compare::RunShortcutEditor()
{
    // Exactly the commands whose shortcuts are stored at exit may be changed.
    QList<QAction *> actions;
    for (QAction *a : ShortcutActions()) {
        a->setProperty("tag", ActionTag(a));
        actions.append(a);
    }
    fShortcutEditor->SetActionList(actions);
    fShortcutEditor->Execute();
}

} // namespace tessary

// The keyboard-shortcut editor over the window's commands.
#include "app/main_window.h"

#include "app/ribbon.h"
#include "components/dialogs/adv_shortcut_editor.h"

#include <QMenu>

#include <algorithm>

namespace tessary {

namespace {

// Shortcuts the window keeps for itself: help, the project opener, saving, context help,
// the ribbon's pages, exit and the editor itself.
constexpr TShortCut kReservedShortcuts[] = {112, 122, 16467, 16496, 32837, 32845, 32847, 32883, 49224};

// The caption of the ribbon group that shows the command ("Application" for the
// application menu's commands), so that the two sides' "Align", "Fit to Window" and
// "Zoom to Selection" can be told apart in the editor.
QString ShortcutCategory(const TRibbon &ribbon, QAction *action)
{
    for (int page = 0; page < ribbon.PageCount(); ++page)
        for (const TRibbonGroup *group : ribbon.Groups(page))
            if (!group->Caption().isEmpty() && !group->ButtonsFor(action).isEmpty())
                return group->Caption();
    if (ribbon.ApplicationMenu()->actions().contains(action))
        return QStringLiteral("Application");
    return {};
}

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
    editor.SetFormStyler(fFormStyler.get());
    editor.SetINIFile(fPaths.UserSettingsFile);
    editor.SetHelpFile(fPaths.HelpFolder + QStringLiteral("/help"));
    int index = 0;
    for (TShortCut reserved : kReservedShortcuts)
        editor.setUsedShortCuts(index++, reserved);
    editor.SetUsedShortCutsSize(index);
}

void Tfrm_Compare::RunShortcutEditor()
{
    // Exactly the commands whose shortcuts are stored at exit may be changed. The editor
    // still gets the others, so that their keys count as taken.
    const std::vector<QAction *> stored = ShortcutActions();
    QList<QAction *> actions;
    for (QAction *a : fActions) {
        const bool listed = std::find(stored.begin(), stored.end(), a) != stored.end();
        a->setProperty("tag", listed ? ActionTag(a) : -1);
        a->setProperty("category", ShortcutCategory(*fRibbon, a));
        actions.append(a);
    }
    fShortcutEditor->SetActionList(actions);
    fShortcutEditor->Execute();
}

} // namespace tessary

/*
 * Joins a file list and a folder combo both ways: the list's folder changes rebuild the combo, the
 * combo's choices move the list, and a list already on a folder syncs the combo at once.
 */
#include "components/dialogs/jam_shell_link.h"

#include "components/dialogs/jam_shell_combo.h"
#include "components/dialogs/jam_shell_list.h"

namespace tessary {

void TJamShellLink::Link(TJamShellList *list, TJamShellCombo *combo)
{
    fList = list;
    fCombo = combo;
    connect(list, &TJamShellList::PathChanged, combo, &TJamShellCombo::SetPath);
    connect(combo, &TJamShellCombo::PathChosen, list, [list](const QString &p) { list->SetPath(p); });
    if (!list->Path().isEmpty())
        combo->SetPath(list->Path());
}

} // namespace tessary

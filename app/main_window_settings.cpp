// The first show and the settings that the window reads then and writes at close.
#include "app/main_window.h"

#include "app/main_window_actions.h"
#include "app/ribbon.h"
#include "app/shortcut_codes.h"

#include <QAction>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QSlider>
#include <QToolButton>

namespace tessary {

namespace {

// An action takes part only when its tag lies in 0 to 999 and its "tessaryListed" property is
// true; every other action's shortcut stays out of the settings file.
bool TakesPartInShortcuts(const QAction *action)
{
    const int tag = Tfrm_Compare::ActionTag(action);
    return tag >= 0 && tag <= 999 && action->property("tessaryListed").toBool();
}

} // namespace

void Tfrm_Compare::FormShow()
{
    RestoreSettingsAtShow();
    // The application menu is as wide as its longest item.
    fRibbon->ApplicationMenu()->setMinimumWidth(
        QFontMetrics(font()).horizontalAdvance(QStringLiteral("Save Project As...")) + 48);
    fDefaultDrawingFilePath = fPaths.DrawingsFolder;
    UpdateActions();
    // fTabbedSetting comes from the restored Main section, so the window reopens in the view it
    // was saved in.
    if (fTabbedSetting)
        ShowTabbed();
    else
        ShowSideBySide();
    fJobChanged = false;
    fRibbon->SetActivePage(0);
    fRibbon->ApplicationButton()->setGeometry(5, 5, 45, 45);
    UpdateRecentMenu();
    PostStartupUpdateCheck();
}

// The list keeps the order of fActions; restoring and saving shortcuts both rely on this order to
// pair each stored entry with its action by index.
std::vector<QAction *> Tfrm_Compare::ShortcutActions() const
{
    std::vector<QAction *> result;
    for (QAction *a : fActions)
        if (TakesPartInShortcuts(a))
            result.push_back(a);
    return result;
}

// RestoreFolders runs first because RestoreMain passes the folder it restored as its fallback; the
// user sections follow in the same order that SaveSettings writes them.
void Tfrm_Compare::RestoreSettings(TSettingsIO &allUsers, TSettingsIO &user)
{
    RestoreFolders(allUsers);
    user.setSection(QStringLiteral("Main"));
    RestoreMain(user);
    user.setSection(QStringLiteral("Project Files"));
    RestoreRecent(user);
    user.setSection(QStringLiteral("Keyboard Shortcuts"));
    RestoreShortcutKeys(user);
}

void Tfrm_Compare::RestoreFolders(TSettingsIO &allUsers)
{
    fDefaultDrawingFilePath = RestoreAllUsersDrawings(allUsers, fDefaultDrawingFilePath);
}

void Tfrm_Compare::RestoreMain(TSettingsIO &user)
{
    const TWorkbenchSettings s = RestoreMainSettings(user, fDefaultDrawingFilePath);
    actOptUseAcrobat->setChecked(s.UseAcrobat);
    fAdditionColor = s.AdditionColor;
    fDeletionColor = s.DeletionColor;
    tbColorFilter->setValue(s.ColorFilterPosition);
    tbPixelFilter->setValue(s.PixelFilterPosition);
    // The labels read the sliders back rather than s, so they show each value as the slider took
    // it, after any clamp to its range.
    lblPixelFilterValue->setNum(tbPixelFilter->value());
    lblColorFilterValue->setNum(tbColorFilter->value());
    SetScrollbars(s.ShowScrollbars);
    actOptShowAlignment->setChecked(s.ShowAlignmentPoints);
    actOptShowRegions->setChecked(s.ShowRegions);
    // Only ChangesOnOriginal is stored, so the two display actions are set as opposites;
    // CurrentSettings reads back only the original one.
    actOptShowChangesOriginal->setChecked(s.ChangesOnOriginal);
    actOptShowChangesRevised->setChecked(!s.ChangesOnOriginal);
    actOptAllowResizing->setChecked(s.AllowResizing);
    fTabbedSetting = s.TabbedDrawingView;
    fCustomDrawingFilePath = s.DrawingFilePath;
    fJobPath = s.LastJobPath;
    fTheme = s.ThemeNo;
    // An empty LastJobPath starts the project opener in fDefaultJobPath; any other value starts it
    // in that path.
    fOpenProjectFolder = fJobPath.isEmpty() ? fDefaultJobPath : fJobPath;
    UpdateColorButtons();
    ApplyDrawingFolderToDialogs();
}

void Tfrm_Compare::RestoreRecent(TSettingsIO &user)
{
    RestoreRecentProjects(user, *fMRUFileList1);
}

void Tfrm_Compare::RestoreShortcutKeys(TSettingsIO &user)
{
    // Each entry starts with the action's text and current code. Whatever RestoreShortcuts leaves
    // in entries[i].Shortcut is applied to actions[i], and a code that CodeToShortcut rejects,
    // such as 0, clears that action's shortcut.
    const std::vector<QAction *> actions = ShortcutActions();
    std::vector<TShortcutEntry> entries;
    for (QAction *a : actions)
        entries.push_back({a->text(), ShortcutToCode(a->shortcut())});
    RestoreShortcuts(user, entries);
    for (size_t i = 0; i < actions.size(); ++i)
        actions[i]->setShortcut(CodeToShortcut(entries[i].Shortcut));
}

TWorkbenchSettings Tfrm_Compare::CurrentSettings() const
{
    // Mirrors RestoreMain field by field, except that the tabbed flag comes from the view now
    // shown, through TabbedView(), rather than from fTabbedSetting.
    TWorkbenchSettings s;
    s.UseAcrobat = actOptUseAcrobat->isChecked();
    s.AllowResizing = actOptAllowResizing->isChecked();
    s.AdditionColor = fAdditionColor;
    s.DeletionColor = fDeletionColor;
    s.ColorFilterPosition = tbColorFilter->value();
    s.PixelFilterPosition = tbPixelFilter->value();
    s.ShowScrollbars = fShowScrollbars;
    s.ShowAlignmentPoints = actOptShowAlignment->isChecked();
    s.ShowRegions = actOptShowRegions->isChecked();
    s.ChangesOnOriginal = actOptShowChangesOriginal->isChecked();
    s.TabbedDrawingView = TabbedView();
    s.DrawingFilePath = fCustomDrawingFilePath;
    s.LastJobPath = fJobPath;
    s.ThemeNo = fTheme;
    return s;
}

void Tfrm_Compare::SaveSettings(TSettingsIO &user)
{
    // Writes the user sections in the same order that RestoreSettings reads them; the all-users
    // folders are never written here.
    user.setSection(QStringLiteral("Main"));
    SaveMainSettings(user, CurrentSettings());
    user.setSection(QStringLiteral("Project Files"));
    SaveRecentProjects(user, RecentProjects());
    user.setSection(QStringLiteral("Keyboard Shortcuts"));
    SaveShortcutKeys(user);
}

void Tfrm_Compare::SaveShortcutKeys(TSettingsIO &user)
{
    // Built in the same order as in RestoreShortcutKeys; an action whose key ShortcutToCode cannot
    // encode is stored with code 0.
    std::vector<TShortcutEntry> entries;
    for (QAction *a : ShortcutActions())
        entries.push_back({a->text(), ShortcutToCode(a->shortcut())});
    SaveShortcuts(user, entries);
}

} // namespace tessary

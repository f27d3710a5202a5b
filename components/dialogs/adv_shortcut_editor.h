// The keyboard-shortcut editor: lists the commands of an action list (or of a menu, or of
// one menu item's sub-menu) with their shortcuts, lets the user pick another shortcut for
// one command at a time, refuses one that another listed command has or that the caller
// reserved, and on OK writes every listed shortcut back.
//
// Actions may carry the dynamic properties "tag" (int; only 0 to 999 are listed) and
// "category" (QString; with UseCategory, the name's prefix when not empty).
#pragma once

#include "components/dialogs/kvq_adv_base_dlg.h"
#include "components/dialogs/shortcut_list.h"

#include <QAction>
#include <QList>
#include <QMenu>
#include <QPointer>

#include <vector>

class QPushButton;
class QWidget;

namespace tessary {

class TKVQAdvValueListEditor;
class TdlgAdvShortcutChange;

class TdlgAdvShortcutEditor : public TdlgAdvBase
{
    Q_OBJECT
public:
    explicit TdlgAdvShortcutEditor(QWidget *parent = nullptr);
    ~TdlgAdvShortcutEditor() override;

    QWidget *Panel1 = nullptr;
    QWidget *pnlButtons = nullptr;
    QPushButton *btnChange = nullptr;
    TKVQAdvValueListEditor *vleShortCut = nullptr;

    QList<QAction *> ActionList;
    QPointer<QMenu> ShortcutMenu;
    QPointer<QAction> ShortcutItem;
    bool Recurse = false;
    bool ShowNotVisible = false;
    bool UseCategory = false;
    TShortCutArray UsedShortCuts{};
    int UsedShortCutsSize = 0;

    // Reads the current shortcuts of the source into the list and the grid.
    void LoadShortcuts();
    // Changes the shortcut of the grid's current command through the capture dialog.
    void ListDblClick();
    const TShortcutList &List() const { return fMenuStrings; }
    TdlgAdvShortcutChange *ShortcutChangeDialog() const { return dlg_ShortcutChange; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void btnOKClick();
    void AddMenuActions(const QList<QAction *> &actions, std::vector<TShortcutMenuItem> &items);
    void ReloadGrid();

    TShortcutList fMenuStrings;
    std::vector<QPointer<QAction>> fSources; // an entry's Source indexes this
    TdlgAdvShortcutChange *dlg_ShortcutChange = nullptr;
};

class TAdvShortcutEditorDlg : public TKVQAdvBaseDlg
{
public:
    TAdvShortcutEditorDlg();

    void SetActionList(const QList<QAction *> &actions) { fActionList = actions; }
    void SetShortcutMenu(QMenu *menu) { fShortcutMenu = menu; }
    void SetShortcutItem(QAction *item) { fShortcutItem = item; }
    bool Recurse() const { return fRecurse; }
    void SetRecurse(bool value) { fRecurse = value; }
    bool ShowNotVisible() const { return fShowNotVisible; }
    void SetShowNotVisible(bool value) { fShowNotVisible = value; }
    bool UseCategory() const { return fUseCategory; }
    void SetUseCategory(bool value) { fUseCategory = value; }
    const QString &Caption() const { return fCaption; }
    void SetCaption(const QString &value) { fCaption = value; }

    // Indexes outside 0 to 255 are ignored.
    void setUsedShortCuts(int index, TShortCut value);
    TShortCut UsedShortCuts(int index) const;
    int UsedShortCutsSize() const { return fShortCutArraySize; }
    // Kept within the table (0 to 256).
    void SetUsedShortCutsSize(int value);

    TdlgAdvShortcutEditor *Form() const { return static_cast<TdlgAdvShortcutEditor *>(Dialog()); }

    // Runs the editor; True in every case (the shortcuts are written back only on OK).
    bool Execute() override;

private:
    QList<QAction *> fActionList;
    QPointer<QMenu> fShortcutMenu;
    QPointer<QAction> fShortcutItem;
    bool fRecurse = false;
    bool fShowNotVisible = false;
    TShortCutArray fShortCutArray{};
    int fShortCutArraySize = 0;
    bool fUseCategory = false;
    QString fCaption;
};

} // namespace tessary

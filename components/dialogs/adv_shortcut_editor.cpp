/*
 * Builds the shortcut editor dialog and the object that runs it. TAdvShortcutEditorDlg copies its
 * settings into the form and calls LoadShortcuts, which flattens either the action list or the
 * menu tree into fMenuStrings. While doing so it records each QAction in fSources, so an entry's
 * Source index leads back to its action. Change, reached by the button or a double-click, runs the
 * capture dialog and asks the list to accept the new shortcut against the other entries and the
 * reserved table. OK writes every entry's shortcut back to its action.
 */
#include "components/dialogs/adv_shortcut_editor.h"

#include "components/dialogs/dlg_adv_shortcut_change.h"
#include "components/dialogs/kvq_key_value_grid.h"
#include "components/services/form_pos_saver.h"
#include "components/services/message_service.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tessary {

TdlgAdvShortcutEditor::TdlgAdvShortcutEditor(QWidget *parent) : TdlgAdvBase(parent)
{
    setObjectName(QStringLiteral("dlgAdvShortcutEditor"));
    setWindowTitle(QString());
    SetHelpContext(1200);
    resize(351, 234);
    setMinimumSize(351, 234);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    Panel1 = new QWidget(this);
    auto *panelLayout = new QVBoxLayout(Panel1);
    panelLayout->setContentsMargins(8, 8, 8, 8);
    vleShortCut = new TKVQAdvValueListEditor(Panel1);
    vleShortCut->setObjectName(QStringLiteral("vleShortCut"));
    vleShortCut->SetTitleCaptions({QStringLiteral("Function"), QStringLiteral("Shortcut")});
    vleShortCut->setColumnWidth(0, 239);
    vleShortCut->setColumnWidth(1, 90);
    // Shortcuts change only through Change, which checks them; a text typed into a cell
    // would look applied without ever being written back.
    vleShortCut->SetEditing(false);
    vleShortCut->setSelectionBehavior(QAbstractItemView::SelectRows);
    panelLayout->addWidget(vleShortCut);
    layout->addWidget(Panel1, 1);

    pnlButtons = new QWidget(this);
    pnlButtons->setFixedHeight(49);
    layout->addWidget(pnlButtons);
    btnChange = new QPushButton(QStringLiteral("Change"), pnlButtons);
    btnChange->setObjectName(QStringLiteral("btnChange"));
    btnChange->resize(80, 33);
    btnChange->setDefault(true);
    // The button and a double-click on a row share ListDblClick, so there is only one path for
    // changing a shortcut.
    connect(btnChange, &QPushButton::clicked, this, [this] { ListDblClick(); });
    connect(vleShortCut, &QAbstractItemView::doubleClicked, this, [this] { ListDblClick(); });

    btnOK->setParent(pnlButtons);
    btnOK->setGeometry(8, 8, 80, 33);
    btnCancel->setParent(pnlButtons);
    btnCancel->setGeometry(btnOK->x() + btnOK->width() + 8, btnOK->y(), 80, 33);
    btnCancel->setDefault(false);
    // This drops every connection from btnOK to this dialog, so a click runs only the handler
    // below: it writes the shortcuts first, then accepts.
    btnOK->disconnect(this);
    connect(btnOK, &QPushButton::clicked, this, [this] {
        btnOKClick();
        accept();
    });
    setTabOrder(btnOK, btnCancel);

    dlg_ShortcutChange = new TdlgAdvShortcutChange(this);
    // The capture dialog looks like the editor that opens it.
    DialogFormStyler().OnStyleChange = [this](int style) { dlg_ShortcutChange->SetStyle(style); };
    PosSaver().SetDefaultWidth(367);
    PosSaver().SetDefaultHeight(263);
}

TdlgAdvShortcutEditor::~TdlgAdvShortcutEditor() = default;

void TdlgAdvShortcutEditor::resizeEvent(QResizeEvent *event)
{
    TdlgAdvBase::resizeEvent(event);
    // Change is kept 8 pixels from the right edge of the button panel, while OK and Cancel keep
    // their fixed places on the left.
    btnChange->move(pnlButtons->width() - btnChange->width() - 8, 8);
}

void TdlgAdvShortcutEditor::AddMenuActions(const QList<QAction *> &actions,
                                           std::vector<TShortcutMenuItem> &items)
{
    for (QAction *a : actions) {
        TShortcutMenuItem item;
        item.Caption = a->isSeparator() ? QStringLiteral("-") : a->text();
        item.ShortCut = KeySequenceToShortCut(a->shortcut());
        item.Visible = a->isVisible();
        // Source is the index the action is about to take in fSources, so it must be read before
        // emplace_back.
        item.Source = static_cast<int>(fSources.size());
        fSources.emplace_back(a);
        // A sub-menu recurses into the item's own Items, so the tree shape reaches LoadMenu
        // together with the Recurse flag.
        if (a->menu())
            AddMenuActions(a->menu()->actions(), item.Items);
        items.push_back(std::move(item));
    }
}

void TdlgAdvShortcutEditor::LoadShortcuts()
{
    // The list and fSources are cleared together, so Source indexes start from 0 again and match
    // the new fSources.
    fMenuStrings.Clear();
    fSources.clear();
    // An action list takes precedence over a menu, and a menu over one item's sub-menu; with none
    // of them, nothing is loaded and the grid keeps its old rows.
    if (!ActionList.isEmpty()) {
        std::vector<TShortcutAction> actions;
        for (QAction *a : ActionList) {
            // Null actions get no Source, so the indexes stay dense.
            if (!a)
                continue;
            const QVariant tag = a->property("tag");
            actions.push_back({a->text(), a->property("category").toString(),
                               KeySequenceToShortCut(a->shortcut()), tag.isValid() ? tag.toInt() : 0,
                               a->isVisible(), static_cast<int>(fSources.size())});
            fSources.emplace_back(a);
        }
        fMenuStrings.LoadActions(actions, ShowNotVisible, UseCategory);
    } else if (ShortcutMenu || (ShortcutItem && ShortcutItem->menu())) {
        std::vector<TShortcutMenuItem> items;
        AddMenuActions(ShortcutMenu ? ShortcutMenu->actions() : ShortcutItem->menu()->actions(), items);
        fMenuStrings.LoadMenu(items, Recurse);
    } else {
        return;
    }
    ReloadGrid();
}

void TdlgAdvShortcutEditor::ReloadGrid()
{
    const int row = vleShortCut->Row();
    vleShortCut->SetStrings(fMenuStrings.Lines());
    // The previous row is kept across the reload, but never above the first data row; for example,
    // row 0 with one fixed row becomes row 1.
    vleShortCut->SetRow(std::max(row, vleShortCut->FixedRows()));
}

void TdlgAdvShortcutEditor::ListDblClick()
{
    // Grid rows include the fixed header rows: with one fixed row, grid row 3 is list entry 2. A
    // header row or any row past the list does nothing.
    const int index = vleShortCut->Row() - vleShortCut->FixedRows();
    if (index < 0 || index >= fMenuStrings.Count())
        return;
    dlg_ShortcutChange->HotKey->SetHotKey(fMenuStrings.Entry(index).ShortCut);
    if (dlg_ShortcutChange->exec() != QDialog::Accepted)
        return;
    const TShortCut chosen = dlg_ShortcutChange->HotKey->HotKey();
    // Source is read before Change, which may reorder the entries, and is used afterwards to find
    // the command's new row.
    const int source = fMenuStrings.Entry(index).Source;
    const TShortcutChange result = fMenuStrings.Change(index, chosen, UsedShortCuts, UsedShortCutsSize);
    if (result != TShortcutChange::Accepted) {
        // On refusal the grid is not reloaded, and the warning is built from the reason and the
        // chosen shortcut.
        ShowMessageBox(QString(), ShortcutRefusalText(result, chosen), TMsgIcon::Warning, TMsgButtons::OK);
        return;
    }
    ReloadGrid();
    // The changed command stays selected after the list is sorted again.
    for (int i = 0; i < fMenuStrings.Count(); ++i)
        if (fMenuStrings.Entry(i).Source == source)
            vleShortCut->SetRow(i + vleShortCut->FixedRows());
}

void TdlgAdvShortcutEditor::btnOKClick()
{
    for (int i = 0; i < fMenuStrings.Count(); ++i) {
        const TShortcutList::TEntry &e = fMenuStrings.Entry(i);
        // A command deleted while the editor ran has nothing to write to.
        if (QAction *a = fSources.at(static_cast<size_t>(e.Source)))
            a->setShortcut(ShortCutToKeySequence(e.ShortCut));
    }
}

TAdvShortcutEditorDlg::TAdvShortcutEditorDlg()
{
    SetDialog(std::make_unique<TdlgAdvShortcutEditor>());
}

void TAdvShortcutEditorDlg::setUsedShortCuts(int index, TShortCut value)
{
    if (index >= 0 && index < static_cast<int>(fShortCutArray.size()))
        fShortCutArray[static_cast<size_t>(index)] = value;
}

TShortCut TAdvShortcutEditorDlg::UsedShortCuts(int index) const
{
    if (index < 0 || index >= static_cast<int>(fShortCutArray.size()))
        return 0;
    return fShortCutArray[static_cast<size_t>(index)];
}

void TAdvShortcutEditorDlg::SetUsedShortCutsSize(int value)
{
    // Values below 0 become 0, and values above the table's length become that length.
    fShortCutArraySize = std::clamp(value, 0, static_cast<int>(fShortCutArray.size()));
}

bool TAdvShortcutEditorDlg::Execute()
{
    // With no action list, menu or item, the editor is not shown and true is still returned.
    if (!fShortcutMenu && !fShortcutItem && fActionList.isEmpty())
        return true;
    TdlgAdvShortcutEditor *form = Form();
    form->setWindowTitle(fCaption);
    form->ShortcutMenu = fShortcutMenu;
    form->ShortcutItem = fShortcutItem;
    form->ActionList = fActionList;
    form->Recurse = fRecurse;
    form->ShowNotVisible = fShowNotVisible;
    form->UseCategory = fUseCategory;
    form->UsedShortCuts = fShortCutArray;
    form->UsedShortCutsSize = fShortCutArraySize;
    // Every setting must be in place before this call, because LoadShortcuts reads them.
    form->LoadShortcuts();
    // The dialog's result is ignored; the shortcuts have been written only if OK ran btnOKClick.
    TKVQAdvBaseDlg::Execute();
    return true;
}

} // namespace tessary

// The dialog's settings: recent folders, the preview panel, the last drawing folder and the
// view style, in the owner's INI file and section.
#include "components/dialogs/dlg_shell_open_adv.h"
#include "components/dialogs/jam_shell_list.h"
#include "components/dialogs/dialog_settings_store.h"

#include <QToolButton>

namespace tessary {

namespace {

// Recent folders are stored under this prefix with a number from 1 to 10 appended.
const QString kFolderItem = QStringLiteral("Folder List Item ");
const QString kShowPreview = QStringLiteral("Show Preview Panel");
const QString kPreviewWidth = QStringLiteral("Preview Width");
const QString kLastPath = QStringLiteral("Last Drawing Path");
const QString kViewStyle = QStringLiteral("View Style");

} // namespace

// In registry mode a store needs a key; otherwise it needs an INI file name.
bool TdlgShellOpenAdv::HasStore() const
{
    return FormPosSaver1->UseRegistry() ? !FormPosSaver1->RegKey().isEmpty() : !FormPosSaver1->IniName().isEmpty();
}

// Reads through the store while it is open; without one, every key reads as its default.
QString TdlgShellOpenAdv::ReadString(const QString &key, const QString &def)
{
    return fStoreOpen ? FormPosSaver1->RestoreString(key, def) : def;
}
int TdlgShellOpenAdv::ReadInteger(const QString &key, int def)
{
    return fStoreOpen ? FormPosSaver1->RestoreInteger(key, def) : def;
}
bool TdlgShellOpenAdv::ReadBool(const QString &key, bool def)
{
    return fStoreOpen ? FormPosSaver1->RestoreBool(key, def) : def;
}

void TdlgShellOpenAdv::RestoreSettings()
{
    // Without a store, Restoring runs directly so the controls are still set up.
    if (!HasStore()) {
        Restoring();
        return;
    }
    FormPosSaver1->Restore();
}

void TdlgShellOpenAdv::SaveSettings()
{
    if (HasStore())
        FormPosSaver1->Save();
}

void TdlgShellOpenAdv::Restoring()
{
    // Reads from 10 down to 1, skipping numbers that are absent or empty.
    for (int n = 10; n >= 1; --n) {
        const QString folder = ReadString(kFolderItem + QString::number(n), QString());
        if (!folder.isEmpty())
            AddRecentFolder(folder);
    }
    fFolderListIndex = 0;
    UpdateTravelButtons();
    PreviewBtn->setVisible(fShowPreviewButton);
    if (fShowPreviewButton) {
        PreviewBtn->setChecked(ReadBool(kShowPreview, true));
        // The stored width never shrinks the panel below its minimum: a minimum of 250 with 225
        // stored gives 250.
        if (PreviewBtn->isChecked())
            pnlPreview->resize(std::max(pnlPreview->minimumWidth(), ReadInteger(kPreviewWidth, 225)),
                               pnlPreview->height());
    } else {
        PreviewBtn->setChecked(false);
    }
    // setChecked emits no clicked signal, so the click handler is run by hand for the state just
    // set.
    PreviewBtnClick(false);
    // A path the caller set earlier wins; only an empty one takes the stored last folder, or
    // Documents.
    if (fInitialPath.isEmpty())
        fInitialPath = ReadString(kLastPath, SpecialFolderPath(SF_PERSONAL));
    const int style = ReadInteger(kViewStyle, vsReport);
    // Only a stored value from vsIcon to vsReport is used: 2 gives vsList, while 7 or -1 gives
    // vsReport.
    const TViewStyle vs = style >= vsIcon && style <= vsReport ? static_cast<TViewStyle>(style) : vsReport;
    JamShellList1->SetViewStyle(vs);
    ListBtn->setChecked(vs == vsList);
    DetailsBtn->setChecked(vs == vsReport);
}

void TdlgShellOpenAdv::Saving()
{
    const QStringList &folders = RecentFolders();
    // At most 10 folders are written, folders[0] as item 1.
    for (int i = 0; i < 10 && i < folders.size(); ++i)
        FormPosSaver1->SaveString(kFolderItem + QString::number(i + 1), folders[i]);
    FormPosSaver1->SaveBool(kShowPreview, PreviewBtn->isChecked());
    // The width is kept only while the panel shows; a hidden panel leaves the last stored width.
    if (PreviewBtn->isChecked())
        FormPosSaver1->SaveInteger(kPreviewWidth, pnlPreview->width());
    FormPosSaver1->SaveString(kLastPath, fInitialPath);
    FormPosSaver1->SaveInteger(kViewStyle, JamShellList1->ViewStyle());
}

void TdlgShellOpenAdv::SetINIFile(const QString &v)
{
    if (v == FormPosSaver1->IniName() || v.isEmpty())
        return;
    FormPosSaver1->SetIniName(v);
    const bool opened = FormPosSaver1->OpenFiles();
    fStoreOpen = true;
    PreviewBtn->setChecked(ReadBool(kShowPreview, true));
    // The default here is empty, so Restoring later falls back to the stored path or Documents.
    fInitialPath = ReadString(kLastPath, QString());
    fStoreOpen = false;
    // With the preview off, the dialog gives up the panel's width and its minimum returns to the
    // base width.
    if (!PreviewBtn->isChecked()) {
        pnlPreview->hide();
        setMinimumWidth(fFormBaseWidth);
        resize(width() - fPreviewWidth, height());
    }
    if (opened)
        FormPosSaver1->CloseFiles();
}

} // namespace tessary

// Browsing: places, recent folders, the file-type filter, the file name box and Open.
#include "components/dialogs/aero_wizard_button.h"
#include "components/dialogs/dialog_settings_store.h"
#include "components/dialogs/dlg_shell_open_adv.h"
#include "components/dialogs/jam_shell_list.h"
#include "components/dialogs/kvq_adv_edit.h"
#include "components/services/message_service.h"
#include "components/services/screen_service.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QScopedValueRollback>
#include <QTimer>
#include <QToolButton>
#include <algorithm>

namespace tessary {

void TdlgShellOpenAdv::ShowFolder(const QString &path) { JamShellList1->SetPath(path); }

void TdlgShellOpenAdv::PostPreview()
{
    QMetaObject::invokeMethod(this, [this] { LoadPreview(); }, Qt::QueuedConnection);
}

void TdlgShellOpenAdv::AddRecentFolder(const QString &path)
{
    if (path.isEmpty())
        return;
    mruFolder->AddItem(path);
    UpdateTravelButtons();
}

void TdlgShellOpenAdv::UpdateTravelButtons()
{
    const int entries = static_cast<int>(RecentFolders().size());
    // The list may have shrunk or been replaced since the index was set.
    fFolderListIndex = std::clamp(fFolderListIndex, 0, std::max(0, entries - 1));
    AeroWizardButton1->SetForwardEnabled(fFolderListIndex > 0);
    AeroWizardButton1->SetBackEnabled(fFolderListIndex < entries - 1);
}

void TdlgShellOpenAdv::PlaceButtonClick(TSpecialFolder folder)
{
    if (folder == SF_DRIVES) {
        JamShellList1->SetSpecialFolder(SF_DRIVES);
        return;
    }
    if (folder == SF_TEMP) {
        const QString temp = SpecialFolderPath(SF_TEMP);
        if (temp.isEmpty())
            return;
        ShowFolder(temp);
    } else {
        JamShellList1->SetSpecialFolder(folder);
    }
    AddRecentFolder(JamShellList1->Path());
}

void TdlgShellOpenAdv::CustomButtonClick()
{
    if (!AltHeld()) {
        ShowFolder(fCustomButtonPath.isEmpty() ? SpecialFolderPath(SF_PERSONAL) : fCustomButtonPath);
        AddRecentFolder(JamShellList1->Path());
        return;
    }
    const QString sel = JamShellList1->Selected();
    if (sel.isEmpty())
        return;
    if (ShowMessageBox(QStringLiteral("Change Folder"), ChangeFolderQuestion(sbCustom->text(), sel),
                       TMsgIcon::Confirmation, TMsgButtons::YesNo) == TMsgResult::Yes)
        fCustomButtonPath = sel;
}

void TdlgShellOpenAdv::TravelClick(bool back)
{
    timBorderDraw->start();
    const int entries = static_cast<int>(RecentFolders().size());
    if (entries == 0)
        return UpdateTravelButtons();
    if (back) {
        if (fFolderListIndex < entries - 1)
            ++fFolderListIndex;
    } else if (fFolderListIndex > 0) {
        --fFolderListIndex;
    }
    if (fFolderListIndex >= 0 && fFolderListIndex < entries)
        ShowFolder(RecentFolders()[fFolderListIndex]);
    UpdateTravelButtons();
}

void TdlgShellOpenAdv::TravelDropDown()
{
    timBorderDraw->start();
    popFolder->clear();
    // A copy: a click reorders the list.
    const QStringList folders = RecentFolders();
    for (const QString &folder : folders) {
        QAction *a = popFolder->addAction(folder);
        connect(a, &QAction::triggered, this, [this, folder] {
            AddRecentFolder(folder);
            ShowFolder(folder);
            UpdateTravelButtons();
        });
    }
}

void TdlgShellOpenAdv::TypeCbChange()
{
    if (TypeCb->currentIndex() < 0)
        return;
    JamShellList1->SetFilter(MaskFromFilterItem(TypeCb->currentText()));
}

QFileInfo TdlgShellOpenAdv::BoxTarget(const QString &text) const
{
    const QString base = fFileNameTyped && !fTypedBase.isEmpty() ? fTypedBase : JamShellList1->Path();
    return QFileInfo(QDir::cleanPath(QDir(base).filePath(text)));
}

void TdlgShellOpenAdv::FileNameEdited()
{
    if (!fFileNameTyped)
        fTypedBase = JamShellList1->Path();
    fFileNameTyped = true;
}

void TdlgShellOpenAdv::ListPathChanged()
{
    if (!fFollowingBox)
        fTypedBase = JamShellList1->Path();
}

void TdlgShellOpenAdv::FileNameEdChange()
{
    if (!FileNameEd->hasFocus() || fBusy)
        return;
    fBusy = true;
    const QString text = FileNameEd->text();
    const QFileInfo fi = text.isEmpty() ? QFileInfo() : BoxTarget(text);
    if (!text.isEmpty() && fi.isDir() && fi.absoluteFilePath() != JamShellList1->Path()) {
        const QScopedValueRollback following(fFollowingBox, true);
        ShowFolder(fi.absoluteFilePath());
    }
    if (!text.isEmpty() && fi.isFile()) {
        const QString wanted = fi.absoluteFilePath();
        const std::vector<TShellItem> items = JamShellList1->Items();
        // Exact first: two names that differ only in case are two files here, and the one
        // typed is the one meant.
        auto match = std::find_if(items.begin(), items.end(),
                                  [&](const TShellItem &item) { return item.FullPath == wanted; });
        if (match == items.end())
            match = std::find_if(items.begin(), items.end(), [&](const TShellItem &item) {
                return item.FullPath.compare(wanted, Qt::CaseInsensitive) == 0;
            });
        if (match != items.end()) {
            JamShellList1->SetSelected(match->FullPath);
            PostPreview();
        }
    }
    fBusy = false;
}

void TdlgShellOpenAdv::SetFileNameText(const QString &text)
{
    const QSignalBlocker block(FileNameEd);
    FileNameEd->setText(text);
    fFileNameTyped = false;
}

void TdlgShellOpenAdv::WidenForColumns()
{
    // Only the size nothing was stored for: one the user chose is his.
    if (size() != FormPosSaver1->DefaultSize())
        return;
    const int missing = JamShellList1->ReadableWidth() - JamShellList1->width();
    const int room = TScreenService::Instance().ScreenSize(this).width() - frameGeometry().right() - 1;
    if (missing > 0 && room > 0)
        resize(width() + std::min(missing, room), height());
}

void TdlgShellOpenAdv::ListSelect()
{
    // A choice made in the list after typing ends what was typed: Open acts on the item the
    // user has just picked, as after a click (a folder too, which Open then shows).
    const TShellItem sel = JamShellList1->SelectedItem();
    if (!sel.FullPath.isEmpty() && FileNameBoxDecides(FileNameEd->text(), fFileNameTyped))
        SetFileNameText(sel.FullPath);
}

void TdlgShellOpenAdv::ListMouseUp(const QString &releasedOn)
{
    // A click on the selected file takes the box back from a pattern or a typed name, so
    // that Open acts on the file the user has just pointed at (a new selection is previewed
    // and fills the box anyway; the one already previewed is not).
    const TShellItem sel = JamShellList1->SelectedItem();
    if (!sel.FullPath.isEmpty() && !sel.IsFolder && sel.FullPath == releasedOn &&
        FileNameBoxDecides(FileNameEd->text(), fFileNameTyped))
        SetFileNameText(sel.FullPath);
    PostPreview();
}

bool TdlgShellOpenAdv::FilterOrBrowse(const QString &text)
{
    if (IsFileNamePattern(text) || text.isEmpty()) {
        JamShellList1->SetFilter(text);
        return true;
    }
    const QFileInfo folder = BoxTarget(text);
    if (!folder.isDir())
        return false;
    ShowFolder(folder.absoluteFilePath());
    // The text is acted on: what the user types next starts from the folder now shown.
    fTypedBase = JamShellList1->Path();
    FileNameEd->selectAll();
    return true;
}

void TdlgShellOpenAdv::OpenBtnClick(int senderTag)
{
    // A pattern or a name the user typed is what Open is asked for; the list's selection
    // may be one kept from an earlier showing that the user never chose this time.
    if (FileNameBoxDecides(FileNameEd->text(), fFileNameTyped))
        OpenFileNameBox(senderTag);
    else
        OpenSelection(senderTag);
}

void TdlgShellOpenAdv::OpenFileNameBox(int senderTag)
{
    const QString text = FileNameEd->text();
    if (FilterOrBrowse(text))
        return;
    const QFileInfo typed = BoxTarget(text);
    if (!typed.isFile())
        return; // names nothing: no file the user did not name is opened in its place
    ShowFolder(typed.absolutePath());
    JamShellList1->SetSelected(typed.absoluteFilePath());
    OpenSelection(senderTag);
}

void TdlgShellOpenAdv::OpenSelection(int senderTag)
{
    const TShellItem sel = JamShellList1->SelectedItem();
    if (sel.FullPath.isEmpty() || IsExcludedFile(sel.FullPath))
        return;
    fLoadAllPages = senderTag == 1;
    fLoadAllFiles = senderTag == 2;
    if (sel.IsFolder) {
        AddRecentFolder(sel.FullPath);
        fFolderListIndex = 0;
        UpdateTravelButtons();
        ShowFolder(sel.FullPath);
        return;
    }
    if (QFileInfo(sel.FullPath).isFile() && IsDrawingFile(sel.FullPath)) {
        fInitialPath = QFileInfo(sel.FullPath).absolutePath() + '/';
        accept();
        return;
    }
    // Anything else: the file name box decides.
    FilterOrBrowse(FileNameEd->text());
}

} // namespace tessary

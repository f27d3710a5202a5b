// The preview of the selected file, the raster buffer that the preview shares with loading,
// and the page choice.
#include "components/dialogs/dlg_shell_open_adv.h"
#include "components/dialogs/jam_shell_list.h"
#include "components/dialogs/kvq_adv_edit.h"
#include "components/dialogs/kvq_cad_navigator.h"
#include "components/dialogs/open_page_read.h"
#include "components/dialogs/preview_pane.h"
#include "components/services/hourglass_cursor.h"
#include "components/services/message_service.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

namespace tessary {

namespace {

// Clears a flag on every way out of a scope.
struct TFlagGuard {
    bool &flag;
    explicit TFlagGuard(bool &f) : flag(f) { flag = true; }
    ~TFlagGuard() { flag = false; }
};

} // namespace

TdlgShellOpenAdv::TFileStamp TdlgShellOpenAdv::StampOf(const QString &path)
{
    const QFileInfo fi(path);
    if (!fi.exists())
        return {};
    return {fi.size(), fi.lastModified()};
}

void TdlgShellOpenAdv::ShowImage(bool show)
{
    fPreviewPane->setVisible(show);
    if (show) {
        lblLoadError->hide();
        fPreviewPane->ForceRepaint();
    }
}

void TdlgShellOpenAdv::ShowPageSpinner(int maxPages, int value)
{
    const QSignalBlocker block(sePage);
    sePage->setMaximum(std::max(1, maxPages));
    sePage->setValue(value);
    pnlPage->setVisible(sePage->maximum() > 1);
    sePage->show();
    cmbLayouts->hide();
}

void TdlgShellOpenAdv::ClearLeadBuffer()
{
    fLoadedFileLEAD.clear();
    fLoadedPageLEAD = 0;
    fStampLEAD = {};
    if (fLEADBufferContents == fo_LEAD)
        fLEADBufferContents = fo_None;
}

void TdlgShellOpenAdv::LoadPreview()
{
    const TShellItem sel = JamShellList1->SelectedItem();
    if (fBusy || sel.FullPath.isEmpty() || sel.IsFolder || IsExcludedFile(sel.FullPath) ||
        sel.FullPath == fSelItemPath || !IsDrawingFile(sel.FullPath))
        return;
    TFlagGuard busy(fBusy);
    fSelItemPath = sel.FullPath;
    fFileType = FileTypeFromName(sel.FullPath);
    // The read of the file selected before is no longer wanted.
    StopPreviewRead();
    fPreviewPane->hide();
    fCadNav->hide();
    lblLoadError->hide();
    lblLoadError->setText(QString::fromUtf8(kLoadErrorText));
    lblLoadError->setToolTip(QString());
    if (!QFileInfo(sel.FullPath).isFile())
        return;
    const bool invalid = sel.Caption.contains('=') && fLookForInvalid;
    OpenBtn->setEnabled(!invalid);
    OpenPagesBtn->setEnabled(false);
    OpenFilesBtn->setEnabled(false);
    if (invalid) {
        ShowMessageBox(
            QStringLiteral("Invalid Filename"),
            QStringLiteral("The selected filename (") + sel.Caption +
                QStringLiteral(") contains an equal sign (=). ") + fAppName +
                QStringLiteral(" can not process filenames containing an equal sign. Please change "
                               "the file name."),
            TMsgIcon::Error);
        return;
    }
    SetFileNameText(sel.FullPath);
    THourglassCursor hourglass;
    pnlPage->hide();
    switch (fFileType) {
    case pcft_CAD:
    case pcft_CAD2:
        PreviewCAD(sel.FullPath, fLoadedPageCAD);
        break;
    case pcft_PDF:
        if (fEnableAcrobat) {
            if (sel.FullPath == fLoadedFilePDF && StampOf(sel.FullPath) == fStampPDF) {
                PreviewPDF(sel.FullPath, fLoadedPagePDF);
            } else {
                fAcrobatMultiplier = -1.0;
                PreviewPDF(sel.FullPath, 1);
            }
            break;
        }
        [[fallthrough]];
    default:
        PreviewLead(sel.FullPath, sel.FullPath == fLoadedFileLEAD ? fLoadedPageLEAD : 1);
        break;
    }
    OpenPagesBtn->setEnabled(!pnlPage->isHidden());
    OpenFilesBtn->setEnabled(OpenBtn->isEnabled());
}

// The page is read on the preview's thread and shown when it arrives.
void TdlgShellOpenAdv::PreviewLead(const QString &name, int page)
{
    if (LeadBufferHolds(name, page)) {
        ShowImage(true);
        ShowPageSpinner(KVQLEADImage1->InfoTotalPages(), BufferPage(page));
        fLoadedPageLEAD = page;
        fLastOpen = fo_LEAD;
        return;
    }
    StartPreviewRead(LeadRequest(name, page));
}

void TdlgShellOpenAdv::ShowPreviewFailure(bool tooSlow)
{
    fPreviewPane->hide();
    lblLoadError->setText(QString::fromUtf8(tooSlow ? kTooSlowText : kLoadErrorText));
    lblLoadError->show();
}

bool TdlgShellOpenAdv::LeadFileInBuffer(const QString &name) const
{
    return name == fLoadedFileLEAD && !fLoadedFileLEAD.isEmpty() && fLEADBufferContents == fo_LEAD &&
           StampOf(name) == fStampLEAD;
}

bool TdlgShellOpenAdv::LeadBufferHolds(const QString &name, int page) const
{
    if (!LeadFileInBuffer(name))
        return false;
    // The check load read page 1: that is the page asked for.
    if (fLoadedPageLEAD == -1)
        return BufferPage(page) == 1;
    return BufferPage(page) == BufferPage(fLoadedPageLEAD);
}

TPageReadRequest TdlgShellOpenAdv::LeadRequest(const QString &name, int page) const
{
    TPageReadRequest request;
    request.File = name;
    request.Page = page;
    request.CheckLoadKnown = LeadFileInBuffer(name);
    request.KnownPages = KVQLEADImage1->InfoTotalPages();
    return request;
}

bool TdlgShellOpenAdv::AdoptLeadRead(const TReadContext &context, const TPageReadRequest &request,
                                     TPageReadResult &result)
{
    FReloaded = true;
    switch (result.Failure) {
    case prfNone:
        break;
    case prfResolution:
        ClearLeadBuffer();
        ShowMessageBox(
            QStringLiteral("Error Opening Drawing"),
            QStringLiteral("This drawing has a horizontal resolution of %1 dpi and a vertical "
                           "resolution of %2 dpi. ")
                    .arg(result.XRes)
                    .arg(result.YRes) +
                fAppName +
                QStringLiteral(" does  not support drawings with different horizontal and vertical "
                               "resolutions."),
            TMsgIcon::Error);
        return false;
    default:
        // Nothing valid is in the buffer now: a later request must read again.
        ClearLeadBuffer();
        ShowLoadError(request.File, result.Code, result.Message);
        return false;
    }
    KVQLEADImage1->TakeOver(*result.Image);
    KVQLEADImage1->SetDisplayMode(TKVQLEADImage::kDisplayModeDefault);
    if (!request.CheckLoadKnown)
        fAcrobatMultiplier = -1.0;
    fLoadedFileLEAD = request.File;
    fStampLEAD = context.Stamp;
    fLoadedPageLEAD = request.Page;
    fLEADBufferContents = fo_LEAD;
    fLastOpen = fo_LEAD;
    ShowImage(true);
    return true;
}

bool TdlgShellOpenAdv::LeadPage(const QString &name, int page)
{
    if (LeadBufferHolds(name, page)) {
        fLoadedPageLEAD = page;
        ShowImage(true);
        return true;
    }
    return ReadAndWait(LeadRequest(name, page));
}

bool TdlgShellOpenAdv::LoadLead(const QString &NewFileName, int NewPage)
{
    FReloaded = false;
    // The buffer holds the page either way (LeadBufferHolds asks for it, a read sets it).
    if (!LeadPage(NewFileName, NewPage))
        return false;
    fLastOpen = fo_LEAD;
    return true;
}

void TdlgShellOpenAdv::ShowLoadError(const QString &fileName)
{
    ShowLoadError(fileName, KVQLEADImage1->LastError(), KVQLEADImage1->ErrorMsg());
}

void TdlgShellOpenAdv::ShowLoadError(const QString &fileName, int code, const QString &message)
{
    // The box is read with the ordinary cursor, whatever the load showed.
    QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
    ShowMessageBox(QStringLiteral("Error Opening Drawing"),
                   QStringLiteral("Error %1 occurred opening the drawing file \n").arg(code) + fileName +
                       QStringLiteral("\n\n") + message,
                   TMsgIcon::Error);
    QGuiApplication::restoreOverrideCursor();
}

void TdlgShellOpenAdv::sePageChange()
{
    const int value = sePage->value();
    fAcrobatMultiplier = -1.0;
    // The page is read as a preview is: off the window's thread, and stopped by a newer choice.
    if (fFileType == pcft_LEAD || (fFileType == pcft_PDF && !fEnableAcrobat)) {
        if (!fLoadedFileLEAD.isEmpty())
            PreviewLead(fLoadedFileLEAD, value);
    } else if (fFileType == pcft_PDF && !fLoadedFilePDF.isEmpty()) {
        PreviewPDF(fLoadedFilePDF, value);
    }
}

// ---- CAD files ---------------------------------------------------------------------------

bool TdlgShellOpenAdv::OpenCADFile(const QString &name)
{
    // A drawing saved again since it was read is read again.
    if (name == fLoadedFileCAD && StampOf(name) == fStampCAD)
        return true;
    FReloaded = true;
    // The navigator reads the file on its worker thread and says when it cannot
    // (CadReadFailed); until then the file counts as the one loaded.
    fCadNav->LoadFromFile(name);
    fLastOpen = fo_CAD;
    fLoadedFileCAD = name;
    fStampCAD = StampOf(name);
    fLoadedPageCAD = -1;
    return true;
}

void TdlgShellOpenAdv::PreviewCAD(const QString &name, int /*page: only DWF layouts are pages*/)
{
    pnlPage->hide();
    OpenCADFile(name);
    fCadNav->FitToSize();
    if (fCadNav->Drawing())
        fCadNav->SetCurrentLayout(DefaultLayout()); // a drawing read arrives on its default layout
    fCadNav->show();
    fLastOpen = fo_CAD;
}

void TdlgShellOpenAdv::CadReadFailed(const QString &Error)
{
    if (fCadNav->FileName() != fLoadedFileCAD)
        return;
    fLoadedFileCAD.clear();
    fStampCAD = {};
    fCadNav->hide();
    // The label keeps its words; the reason is one hover away.
    lblLoadError->setToolTip(Error);
    lblLoadError->show();
}

int TdlgShellOpenAdv::DefaultLayout() const
{
    const TCadDrawing *d = fCadNav->Drawing();
    if (!d || FileTypeFromName(fLoadedFileCAD) == pcft_CAD2)
        return 0;
    return CadDefaultLayout(*d);
}

const TCadDrawing *TdlgShellOpenAdv::CADGraphic() const
{
    return fCadNav->Drawing();
}

void TdlgShellOpenAdv::CadNavMouseExit()
{
    fCadNav->SetCursorNumber(crDefault);
}

} // namespace tessary

// PDF pages rendered by the PDF layer straight into the dialog's image.
#include "components/dialogs/dlg_shell_open_adv.h"
#include "components/dialogs/preview_pane.h"
#include "components/services/message_service.h"
#include "platform/pdf_automation.h"

#include <QFileInfo>
#include <QLabel>
#include <QSpinBox>

namespace tessary {

void TdlgShellOpenAdv::ClearPdfBuffer()
{
    fPDPage.reset();
    fLoadedPagePDF = -1;
    if (fLEADBufferContents == fo_PDF)
        fLEADBufferContents = fo_None;
}

bool TdlgShellOpenAdv::OpenPDFFile(const QString &name)
{
    if (name == fLoadedFilePDF && fLEADBufferContents == fo_PDF && StampOf(name) == fStampPDF) {
        ShowImage(true);
        return true;
    }
    FReloaded = true;
    if (!fLoadedFilePDF.isEmpty())
        ReleaseBuffers(pcft_PDF);
    fLoadedFilePDF.clear();
    ClearPdfBuffer();
    if (!fAcroPDDoc)
        fAcroPDDoc = std::make_unique<TAcroPDDoc>();
    const TFileStamp stamp = StampOf(name);
    if (!fAcroPDDoc->Open(name)) {
        // An encrypted document says why it cannot be opened.
        QString text = QStringLiteral("Error opening document ") + name + '.';
        if (fAcroPDDoc->LastError() == ERROR_FILE_PASSWORD)
            text += QStringLiteral("\n\n") + QString::fromUtf8(L_ErrorText(ERROR_FILE_PASSWORD)) + '.';
        ShowMessageBox(QStringLiteral("File Open Error"), text, TMsgIcon::Error);
        return false;
    }
    fLoadedPagePDF = -1;
    fLastOpen = fo_PDF;
    fLoadedFilePDF = name;
    fStampPDF = stamp;
    fPdfPageCount = fAcroPDDoc->GetNumPages();
    return true;
}

bool TdlgShellOpenAdv::OpenPDFPage(int page)
{
    // Pages below 1 are the first page, for the buffer as for the document.
    const int bufferPage = page < 1 ? 1 : page;
    if (fLEADBufferContents == fo_PDF && fLoadedPagePDF != -1 && bufferPage == std::max(1, fLoadedPagePDF)) {
        // An automatic scale is chosen afresh, so the page is rendered again.
        if (fAcrobatMultiplier == -1.0) {
            if (!RenderPDFPage()) {
                ClearPdfBuffer();
                return false;
            }
            fLEADBufferContents = fo_PDF;
            KVQLEADImage1->UpdateFileInfo(QFileInfo(fLoadedFilePDF).fileName(), fLoadedPagePDF,
                                          fAcroPDDoc->GetNumPages());
        }
        ShowImage(true);
        return true;
    }
    if (!fAcroPDDoc || !fAcroPDDoc->IsOpen())
        return false;
    FReloaded = true;
    fPDPage = fAcroPDDoc->AcquirePage(bufferPage - 1);
    if (!fPDPage) {
        ClearPdfBuffer();
        ShowMessageBox(QStringLiteral("File Open Error"),
                       QStringLiteral("Error opening page %1 of ").arg(page) + fAcroPDDoc->FileName() + '.',
                       TMsgIcon::Error);
        return false;
    }
    if (!RenderPDFPage()) {
        ClearPdfBuffer();
        return false;
    }
    fLoadedPagePDF = page;
    fLEADBufferContents = fo_PDF;
    KVQLEADImage1->UpdateFileInfo(QFileInfo(fLoadedFilePDF).fileName(), page, fAcroPDDoc->GetNumPages());
    ShowImage(true);
    return true;
}

bool TdlgShellOpenAdv::RenderPDFPage()
{
    if (!fPDPage)
        return false;
    const QSizeF size = fPDPage->Size();
    const TPdfRenderPlan plan = PlanPdfRender(size.width(), size.height(), fAcrobatMultiplier);
    if (!plan.Error.isEmpty()) {
        ShowMessageBox(QStringLiteral("Error Opening Drawing"),
                       QStringLiteral("An Error occurred opening the drawing ") + fLoadedFilePDF +
                           QStringLiteral(".\n\n") + plan.Error,
                       TMsgIcon::Error);
        return false;
    }
    fAcrobatMultiplier = plan.Multiplier;
    // The buffer no longer holds what it held, whatever happens next.
    ClearLeadBuffer();
    fLEADBufferContents = fo_None;
    KVQLEADImage1->FreeBitmap();
    BITMAPHANDLE rendered{};
    const L_INT rc = fPDPage->RenderRect(plan.Width, plan.Height, plan.Zoom, &rendered);
    if (rc != SUCCESS) {
        ShowLoadError(fLoadedFilePDF, -rc, QString::fromUtf8(L_ErrorText(rc)));
        return false;
    }
    // The image takes the rendered pixels over; nothing is copied.
    KVQLEADImage1->BitmapHdl() = rendered;
    KVQLEADImage1->UpdateDPI(plan.Resolution, plan.Resolution);
    KVQLEADImage1->SetViewPerspective(TOP_LEFT);
    if (!KVQLEADImage1->ChangeTo8Bit()) {
        ShowLoadError(fLoadedFilePDF);
        return false;
    }
    if (!KVQLEADImage1->Sharpen(plan.SharpenAmount)) {
        ShowLoadError(fLoadedFilePDF);
        return false;
    }
    return true;
}

void TdlgShellOpenAdv::PreviewPDF(const QString &name, int page)
{
    if (!OpenPDFFile(name) || !OpenPDFPage(page)) {
        fPreviewPane->hide();
        lblLoadError->show();
        return;
    }
    // The spinner follows the page shown, as it does for raster files.
    ShowPageSpinner(fPdfPageCount, page < 1 ? 1 : page);
    fLastOpen = fo_PDF;
}

bool TdlgShellOpenAdv::LoadPDF(const QString &NewFileName, int NewPage)
{
    FReloaded = false;
    if (!OpenPDFFile(NewFileName) || !OpenPDFPage(NewPage))
        return false;
    fLastOpen = fo_PDF;
    fLEADBufferContents = fo_PDF;
    return true;
}

void TdlgShellOpenAdv::ReleaseBuffers(TpcFileType FileType)
{
    if (FileType != pcft_PDF || fLoadedFilePDF.isEmpty())
        return;
    fPDPage.reset();
    if (fAcroPDDoc && fAcroPDDoc->Close()) {
        fAcroPDDoc.reset();
        fLoadedFilePDF.clear();
        fLoadedPagePDF = -1;
        fStampPDF = {};
        fPdfPageCount = 0;
        if (fLEADBufferContents == fo_PDF)
            fLEADBufferContents = fo_None;
        return;
    }
    ShowMessageBox(QStringLiteral("File Close Error"),
                   QStringLiteral("Error closing document ") + fLoadedFilePDF + '.', TMsgIcon::Error);
}

} // namespace tessary

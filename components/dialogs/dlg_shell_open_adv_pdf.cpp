// PDF pages rendered by the PDF layer straight into the dialog's image, read off the window's
// thread like every page of the dialog.
#include "components/dialogs/dlg_shell_open_adv.h"
#include "components/dialogs/open_page_read.h"
#include "components/services/message_service.h"
#include "platform/pdf/pdf_automation.h"

#include <QFileInfo>

namespace tessary {

void TdlgShellOpenAdv::ClearPdfBuffer()
{
    fPDPage.reset();
    fLoadedPagePDF = -1;
    if (fLEADBufferContents == fo_PDF)
        fLEADBufferContents = fo_None;
}

// Pages below 1 are the first page, for the buffer as for the document.
bool TdlgShellOpenAdv::PdfBufferHoldsPage(const QString &name, int page, const TFileStamp &stamp) const
{
    return name == fLoadedFilePDF && !fLoadedFilePDF.isEmpty() && fLEADBufferContents == fo_PDF &&
           fLoadedPagePDF != -1 && BufferPage(page) == BufferPage(fLoadedPagePDF) && stamp == fStampPDF;
}

// An automatic scale is chosen afresh, so a page asked for at one is rendered again.
bool TdlgShellOpenAdv::PdfBufferHolds(const QString &name, int page) const
{
    return fAcrobatMultiplier != -1.0 && PdfBufferHoldsPage(name, page, StampOf(name));
}

TPageReadRequest TdlgShellOpenAdv::PdfRequest(const QString &name, int page) const
{
    TPageReadRequest request;
    request.Pdf = true;
    request.File = name;
    request.Page = page;
    request.Multiplier = fAcrobatMultiplier;
    return request;
}

bool TdlgShellOpenAdv::AdoptPdfRead(const TReadContext &context, const TPageReadRequest &request,
                                    TPageReadResult &result)
{
    if (!context.Rerender)
        FReloaded = true;
    const QString &name = request.File;
    if (result.Failure == prfPdfOpen || !result.Doc) {
        if (!fLoadedFilePDF.isEmpty())
            ReleaseBuffers(pcft_PDF);
        fLoadedFilePDF.clear();
        ClearPdfBuffer();
        if (result.Failure == prfPdfOpen) {
            // An encrypted document says why it cannot be opened.
            QString text = QStringLiteral("Error opening document ") + name + '.';
            if (result.Code == ERROR_FILE_PASSWORD)
                text += QStringLiteral("\n\n") + QString::fromUtf8(L_ErrorText(ERROR_FILE_PASSWORD)) + '.';
            ShowMessageBox(QStringLiteral("File Open Error"), text, TMsgIcon::Error);
        } else {
            ShowLoadError(name, result.Code, result.Message);
        }
        return false;
    }
    // The document is open, whatever became of the page.
    fPDPage.reset();
    fAcroPDDoc = std::move(result.Doc);
    fLoadedFilePDF = name;
    fStampPDF = context.Stamp;
    fPdfPageCount = result.PdfPages;
    ClearPdfBuffer();
    switch (result.Failure) {
    case prfNone:
        break;
    case prfPdfPage:
        ShowMessageBox(QStringLiteral("File Open Error"),
                       QStringLiteral("Error opening page %1 of ").arg(request.Page) + name + '.',
                       TMsgIcon::Error);
        return false;
    case prfPdfPlan:
        ShowMessageBox(QStringLiteral("Error Opening Drawing"),
                       QStringLiteral("An Error occurred opening the drawing ") + name +
                           QStringLiteral(".\n\n") + result.Message,
                       TMsgIcon::Error);
        return false;
    default:
        // The buffer no longer holds what it held.
        ClearLeadBuffer();
        fLEADBufferContents = fo_None;
        KVQLEADImage1->FreeBitmap();
        ShowLoadError(name, result.Code, result.Message);
        return false;
    }
    fAcrobatMultiplier = result.Plan.Multiplier;
    ClearLeadBuffer();
    KVQLEADImage1->TakeOver(*result.Image);
    fPDPage = std::move(result.PdfPage);
    fLoadedPagePDF = request.Page;
    fLEADBufferContents = fo_PDF;
    fLastOpen = fo_PDF;
    KVQLEADImage1->UpdateFileInfo(QFileInfo(name).fileName(), request.Page, fPdfPageCount);
    ShowImage(true);
    return true;
}

void TdlgShellOpenAdv::PreviewPDF(const QString &name, int page)
{
    if (PdfBufferHolds(name, page)) {
        ShowImage(true);
        ShowPageSpinner(fPdfPageCount, BufferPage(page));
        fLastOpen = fo_PDF;
        return;
    }
    StartPreviewRead(PdfRequest(name, page));
}

bool TdlgShellOpenAdv::PdfPage(const QString &name, int page)
{
    if (PdfBufferHolds(name, page)) {
        ShowImage(true);
        return true;
    }
    return ReadAndWait(PdfRequest(name, page));
}

bool TdlgShellOpenAdv::LoadPDF(const QString &NewFileName, int NewPage)
{
    FReloaded = false;
    // The buffer holds the page either way (PdfBufferHolds asks for it, a read sets it).
    if (!PdfPage(NewFileName, NewPage))
        return false;
    fLastOpen = fo_PDF;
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

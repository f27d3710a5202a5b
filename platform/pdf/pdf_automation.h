// PDF documents opened, measured and rendered page by page for the open dialog: a document
// object that opens and closes one file, hands out its pages, and a page that renders a
// rectangle of itself at a zoom straight into a bitmap record (no clipboard on the way).
#pragma once

#include "platform/imaging/imaging.h"

#include <QSizeF>
#include <QString>
#include <memory>

namespace Poppler {
class Document;
class Page;
} // namespace Poppler

namespace tessary {

namespace codec {
class PdfInput;
} // namespace codec

// True in every build that links the renderer.
bool PdfAutomationAvailable();

class TAcroPDPage
{
public:
    ~TAcroPDPage();
    // The page's width and height in points (1/72 inch), as the page is shown (rotation applied).
    QSizeF Size() const;
    // Renders the rectangle (0, 0, width, height), in pixels at zoomPercent, into bitmap as a
    // 24-bit top-left bitmap whose resolution is the render's. Frees nothing first: the
    // caller passes an empty record. Area beyond the page is white. Reports progress by band
    // through the layer's status callback, which may abort the render, also while a band is
    // drawn (ERROR_USER_ABORT); a page that draws past the layer's time limit for one page is
    // refused with ERROR_RENDER_TIMEOUT. ERROR_FILE_FORMAT when
    // poppler finds the file damaged while it draws (an object missing, image data cut short).
    L_INT RenderRect(std::int64_t width, std::int64_t height, int zoomPercent, BITMAPHANDLE *bitmap) const;

private:
    friend class TAcroPDDoc;
    TAcroPDPage(std::shared_ptr<codec::PdfInput> file, std::unique_ptr<Poppler::Page> page);
    // The document's file: the render watches its own stop there.
    std::shared_ptr<codec::PdfInput> fFile;
    std::unique_ptr<Poppler::Page> fPage;
};

class TAcroPDDoc
{
public:
    TAcroPDDoc();
    ~TAcroPDDoc();
    TAcroPDDoc(const TAcroPDDoc &) = delete;
    TAcroPDDoc &operator=(const TAcroPDDoc &) = delete;

    // Opens a document, closing the open one first. False when it cannot be read, is locked or
    // is found damaged (the layer's PDF check, or what poppler reports while it opens it), or
    // when the opening was stopped (the thread's status callback, the time limit for one page).
    bool Open(const QString &fileName);
    // Why the last Open or AcquirePage failed: ERROR_FILE_PASSWORD for an encrypted document
    // that needs a password, ERROR_FILE_FORMAT for one that cannot be read or is damaged;
    // ERROR_USER_ABORT or ERROR_RENDER_TIMEOUT for an opening or a page check that was stopped.
    L_INT LastError() const { return fLastError; }
    // Closes the open document; False when none is open.
    bool Close();
    bool IsOpen() const { return fDoc != nullptr; }
    QString FileName() const { return fFileName; }
    int GetNumPages() const;
    // A page by index counted from 0; null when there is no such page, poppler reports
    // damage while it reads it, or something the page draws is missing or damaged, or the
    // check of what it draws was stopped (a cancel through the thread's status callback, the
    // time limit for one page).
    std::unique_ptr<TAcroPDPage> AcquirePage(int index) const;

private:
    // The file poppler reads the document through, under the stop of what is being done.
    std::shared_ptr<codec::PdfInput> fFile;
    std::unique_ptr<Poppler::Document> fDoc;
    QString fFileName;
    mutable L_INT fLastError = SUCCESS;
};

} // namespace tessary

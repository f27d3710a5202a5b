// Saving the drawing that shows the changes: PDF, PNG or TIFF at 24 bits per pixel, chosen by
// the file name's extension, so that the two mark colours survive whatever palette a format
// would otherwise impose. The workbench asks before a PDF and shows the hourglass; this unit
// only writes and says what went wrong.
#pragma once

#include "platform/imaging/imaging.h"

#include <QString>

namespace tessary {

struct TSaveDrawingResult {
    bool Ok = false;
    QString Title; // of the error box when not Ok
    QString Text;
};

// The lower-case extension with its dot (".tif"), or empty.
QString LowerFileExt(const QString &FileName);

// Writes Bitmap under FileName. The layer expands 8-bit rows to 24 bits as it writes them,
// so no 24-bit copy of the whole drawing is held.
TSaveDrawingResult SaveDrawing(BITMAPHANDLE &Bitmap, const QString &FileName);

} // namespace tessary

/*
 * Saves the changes bitmap in the format named by the file's extension. LowerFileExt supplies the
 * key for SaveDrawing's fixed table. An unknown extension returns an error result without calling
 * the imaging layer. A known one starts from the default save options, adds its own flags and
 * writes at 24 bits per pixel.
 */
#include "app/compare_save.h"

#include <algorithm>

namespace tessary {

QString LowerFileExt(const QString &FileName)
{
    const qsizetype slash = std::max(FileName.lastIndexOf(u'/'), FileName.lastIndexOf(u'\\'));
    const qsizetype dot = FileName.lastIndexOf(u'.');
    // A dot counts only after the last slash or backslash, so C:\v1.2\sheet has no extension. With
    // neither a slash nor a dot, the test is -1 > -1, which is false.
    return dot > slash ? FileName.mid(dot).toLower() : QString();
}

TSaveDrawingResult SaveDrawing(BITMAPHANDLE &Bitmap, const QString &FileName)
{
    struct Kind {
        const char16_t *ext;
        L_INT format;
        L_INT quality;
        L_UINT extraFlags;
    };
    static constexpr Kind kinds[] = {
        {u".cmp", FILE_CMP, -3, 0}, {u".pdf", FILE_PDF, 0, SAVE_PDF_OPTION},
        {u".png", FILE_PNG, 0, 0},  {u".tif", FILE_TIF, 0, 0},
        {u".tiff", FILE_TIF, 0, 0},
    };
    TSaveDrawingResult result;
    const QString ext = LowerFileExt(FileName);
    const Kind *kind = nullptr;
    for (const Kind &k : kinds)
        if (ext == QStringView(k.ext))
            kind = &k;
    if (!kind) {
        result.Title = QStringLiteral("Unable to Save Drawing");
        result.Text = QStringLiteral("An unrecognized file type (") + ext + QStringLiteral(") was detected.");
        return result;
    }
    SAVEFILEOPTION options{};
    options.uStructSize = sizeof options;
    L_GetDefaultSaveFileOption(&options, sizeof options);
    options.Flags |= kind->extraFlags;
    const L_INT rc = L_SaveFile(reinterpret_cast<const char16_t *>(FileName.utf16()), &Bitmap, kind->format,
                                24, kind->quality, 1, &options);
    if (rc == SUCCESS) {
        result.Ok = true;
        return result;
    }
    result.Title = QStringLiteral("Error Saving Drawing");
    // The text carries the error code, the file name and the layer's own description of that code.
    result.Text = QStringLiteral("Error %1 occurred saving the drawing file: \n%2\n\n%3")
                      .arg(rc)
                      .arg(FileName, QString::fromUtf8(L_ErrorText(rc)));
    return result;
}

} // namespace tessary

// Import of images from the clipboard and from other roads (the PDF renderer).
#include "platform/imaging/imaging_internal.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

namespace tessary {

using namespace imaging_detail;

// Gives 0 when the application is not a QGuiApplication, since the clipboard needs one; 1 only
// when the clipboard's data holds an image.
L_INT L_ClipboardReady()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return 0;
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasImage() ? 1 : 0;
}

L_INT L_CopyFromClipboard(void *hWnd, BITMAPHANDLE *bitmap, L_UINT structSize)
{
    (void)hWnd;
    if (!bitmap)
        return ERROR_INV_PARAMETER;
    if (structSize != kHandleSize)
        return ERROR_STRUCT_SIZE;
    // The image can still be null after this check, so an empty result is also read as an empty
    // clipboard below.
    if (!L_ClipboardReady())
        return ERROR_CLIPBOARD_EMPTY;
    const QImage image = QGuiApplication::clipboard()->image();
    if (image.isNull())
        return ERROR_CLIPBOARD_EMPTY;
    return L_ConvertFromImage(image, bitmap, structSize);
}

L_INT L_ConvertFromImage(const QImage &image, BITMAPHANDLE *bitmap, L_UINT structSize)
{
    if (!bitmap)
        return ERROR_INV_PARAMETER;
    if (structSize != kHandleSize)
        return ERROR_STRUCT_SIZE;
    if (image.isNull())
        return ERROR_NO_BITMAP;
    const bool grey = image.isGrayscale();
    // Everything is built in a local record and freed on each failure, so the caller's record
    // stays untouched unless the call succeeds.
    BITMAPHANDLE fresh{};
    L_INT rc = L_CreateBitmap(&fresh, kHandleSize, image.width(), image.height(), grey ? 8 : 24);
    if (rc != SUCCESS)
        return rc;
    if (grey)
        SetGreyPalette(fresh);
    // Converted a band at a time: a large page never exists twice at 32 bits.
    constexpr int kBand = 256;
    Progress progress(image.height());
    for (int y0 = 0; y0 < image.height(); y0 += kBand) {
        // The last band takes what is left: a 600-row image goes as bands of 256, 256 and 88 rows.
        const int rows = std::min(kBand, image.height() - y0);
        const QImage band = image.copy(0, y0, image.width(), rows)
                                .convertToFormat(grey ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
        if (band.isNull()) {
            L_FreeBitmap(&fresh);
            return ERROR_NO_MEMORY;
        }
        for (int r = 0; r < rows; ++r) {
            std::uint8_t *out = L_BitmapRow(&fresh, y0 + r);
            if (grey) {
                std::memcpy(out, band.constScanLine(r), static_cast<std::size_t>(image.width()));
                continue;
            }
            // RGB32 rows are QRgb words; each pixel is written as three bytes B, G, R, which is
            // the layer's ORDER_BGR layout.
            const auto *in = reinterpret_cast<const QRgb *>(band.constScanLine(r));
            for (int x = 0; x < image.width(); ++x, out += 3) {
                out[0] = static_cast<std::uint8_t>(qBlue(in[x]));
                out[1] = static_cast<std::uint8_t>(qGreen(in[x]));
                out[2] = static_cast<std::uint8_t>(qRed(in[x]));
            }
        }
        // Progress is reported once per band, so a cancel is heard after at most 256 rows.
        if (progress.Step(y0 + rows) == ERROR_USER_ABORT) {
            L_FreeBitmap(&fresh);
            return ERROR_USER_ABORT;
        }
    }
    const auto dpi = [](int dotsPerMeter) {
        // Dots per metre are rounded to whole dpi: 7874 gives 199.99, which rounds to 200. A value
        // of 0 or less keeps the resolution the bitmap was created with.
        return dotsPerMeter > 0 ? static_cast<L_INT>(dotsPerMeter * 0.0254 + 0.5) : 0;
    };
    if (dpi(image.dotsPerMeterX()) > 0)
        fresh.XResolution = dpi(image.dotsPerMeterX());
    if (dpi(image.dotsPerMeterY()) > 0)
        fresh.YResolution = dpi(image.dotsPerMeterY());
    *bitmap = fresh;
    return SUCCESS;
}

} // namespace tessary

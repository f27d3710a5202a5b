// TIFF writing through libtiff: the page at 24 bits, strips deflated on the layer's workers.
#include "platform/imaging/imaging_codec.h"

#include <QFile>

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <memory>
#include <vector>

namespace tessary::codec {

namespace {

struct TiffCloser {
    void operator()(TIFF *t) const { TIFFClose(t); }
};
using TiffPtr = std::unique_ptr<TIFF, TiffCloser>;

// What libtiff says while it writes a file we made is of no use to anyone.
int Quiet(TIFF *, void *, const char *, const char *, va_list)
{
    return 1;
}

// Strips of drawings' rows deflate well without a predictor: a strip of several rows lets
// deflate find each row's repeat in the row above, which is what line work is made of.
// Palette pages (every comparison result) go through PaletteDeflater, which finds those
// repeats in the indices: on 8500 x 8500 results about a fifth of the time libdeflate
// takes at level 3, and files no larger than zlib's default level makes (bench_imaging_save).
// Other pages keep libdeflate at this level, within a fifth of zlib's default size.
constexpr int kDeflateLevel = 3;
constexpr std::size_t kStripBytes = std::size_t{2} << 20;

void TagRgbPage(TIFF *tif, const BITMAPHANDLE &bitmap, uint32_t rowsPerStrip)
{
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(bitmap.Width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(bitmap.Height));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, static_cast<float>(bitmap.XResolution));
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, static_cast<float>(bitmap.YResolution));
}

} // namespace

L_INT TiffSave(const QString &path, const BITMAPHANDLE &bitmap)
{
    TIFFOpenOptions *options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, Quiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, Quiet, nullptr);
    TiffPtr t(TIFFOpenExt(QFile::encodeName(path).constData(), "w", options));
    TIFFOpenOptionsFree(options);
    if (!t)
        return ERROR_FILE_WRITE;
    TIFF *tif = t.get();
    const std::size_t rowBytes = static_cast<std::size_t>(bitmap.Width) * 3;
    const L_INT stripRows = static_cast<L_INT>(std::clamp<std::size_t>(kStripBytes / rowBytes, 1, 0x7FFFFFF));
    const int strips = static_cast<int>((bitmap.Height + stripRows - 1) / stripRows);
    TagRgbPage(tif, bitmap, static_cast<uint32_t>(stripRows));
    // Each strip is its own zlib stream: the workers deflate whole strips, written in order.
    const bool palette = IsPaletteBitmap(bitmap);
    struct Scratch {
        explicit Scratch(const BITMAPHANDLE &b, bool palette)
        {
            if (palette)
                indexed = std::make_unique<PaletteDeflater>(b);
            else
                deflater = std::make_unique<Deflater>(kDeflateLevel);
        }
        std::unique_ptr<PaletteDeflater> indexed;
        std::unique_ptr<Deflater> deflater;
        std::vector<uint8_t> rgb;
    };
    std::vector<std::unique_ptr<Scratch>> scratch(static_cast<std::size_t>(PieceWorkers(strips)));
    const RgbRows rows(bitmap);
    const L_INT rc = EncodeInPieces(
        strips,
        [&](int strip, int worker, Piece &out) {
            std::unique_ptr<Scratch> &s = scratch[static_cast<std::size_t>(worker)];
            if (!s)
                s = std::make_unique<Scratch>(bitmap, palette);
            const L_INT first = strip * stripRows, end = std::min(bitmap.Height, first + stripRows);
            if (s->indexed) {
                s->indexed->Zlib(first, end, out.bytes);
                return;
            }
            s->rgb.resize(static_cast<std::size_t>(end - first) * rowBytes + 1);
            for (L_INT y = first; y < end; ++y)
                rows.Row(y, s->rgb.data() + static_cast<std::size_t>(y - first) * rowBytes);
            s->deflater->Zlib(s->rgb.data(), s->rgb.size() - 1, out.bytes);
        },
        [&](int strip, Piece &encoded) {
            return TIFFWriteRawStrip(tif, static_cast<uint32_t>(strip), encoded.bytes.data(),
                                     static_cast<tmsize_t>(encoded.bytes.size())) < 0
                       ? ERROR_FILE_WRITE
                       : SUCCESS;
        });
    if (rc != SUCCESS)
        return rc;
    if (!TIFFWriteDirectory(tif))
        return ERROR_FILE_WRITE;
    t.reset();
    return SUCCESS;
}

} // namespace tessary::codec

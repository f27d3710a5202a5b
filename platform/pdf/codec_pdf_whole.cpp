// A PDF page drawn whole, in one render, through poppler's own renderer. Bands suit a page of
// many strokes (they are drawn side by side), but poppler decodes and scales an image again
// for every band it touches: a scanned page drawn in bands costs one whole render per band.
// So what the page draws is counted first, without decoding anything, and a page whose ink
// is its images (and a few other strokes) is drawn once, straight into the depth it needs: a
// page drawn only in device grey into 8-bit rows, any other into B, G, R rows. The render is
// set up as the Qt binding sets up the bands (the same colour of every pixel, no smoothing,
// white paper), so the page is the one its bands gave, but for the odd band that poppler,
// rounding where an image starts relative to the band, drew a row off: here every row is where
// poppler puts it when it draws the whole page, as pdftoppm does.
#include "platform/imaging/imaging_codec.h"
#include "platform/imaging/imaging_internal.h"

#include <GfxState.h>
#include <OutputDev.h>
#include <PDFDoc.h>
#include <Page.h>
#include <SplashOutputDev.h>
#include <splash/SplashBitmap.h>


#include <algorithm>
#include <cstdlib>
#include <memory>

namespace tessary::codec {

namespace {

// Strokes, fills and glyphs a page may draw beside its images and still be drawn whole: the
// title block and frame of a scan, a stamp or a few notes.
constexpr std::int64_t kFewOperations = 2000;
// The largest page drawn whole, in bytes of poppler's colour raster (its image scaled to the
// page may take as much again): a larger page goes to the bands, which never hold it whole.
constexpr std::int64_t kWholeBytes = std::int64_t(512) << 20;

// Device grey gives the same level whether poppler draws into grey or into colour; other
// one-component spaces (calibrated, ICC-based) may not, and go the colour road.
bool GreySpace(GfxColorSpace *space)
{
    return space && space->getMode() == csDeviceGray;
}

// Counts what a page draws without drawing it: images are named, never decoded. It gives up
// (through the abort check) once the page has proved to be line work, so that a sheet of a
// million strokes costs little more than its first few thousand.
class DrawCount : public OutputDev
{
public:
    bool upsideDown() override { return true; }
    bool useDrawChar() override { return true; }
    bool interpretType3Chars() override { return false; }

    void updateFillColorSpace(GfxState *state) override { Colour(state->getFillColorSpace()); }
    void updateStrokeColorSpace(GfxState *state) override { Colour(state->getStrokeColorSpace()); }
    void stroke(GfxState *) override { ++operations; }
    void fill(GfxState *) override { ++operations; }
    void eoFill(GfxState *) override { ++operations; }
    void drawChar(GfxState *, double, double, double, double, double, double, CharCode, int, const Unicode *,
                  int) override
    {
        ++operations;
    }
    bool beginType3Char(GfxState *, double, double, double, double, CharCode, const Unicode *, int) override
    {
        ++operations;
        return false;
    }
    bool tilingPatternFill(GfxState *, Gfx *, Catalog *, GfxTilingPattern *, const double *, int, int, int,
                           int, double, double) override
    {
        unusual = true;
        return true;
    }
    bool useTilingPatternFill() override { return true; }
    bool useShadedFills(int) override { return true; }
    bool functionShadedFill(GfxState *, GfxFunctionShading *) override { return Unusual(); }
    bool axialShadedFill(GfxState *, GfxAxialShading *, double, double) override { return Unusual(); }
    bool radialShadedFill(GfxState *, GfxRadialShading *, double, double) override { return Unusual(); }
    bool gouraudTriangleShadedFill(GfxState *, GfxGouraudTriangleShading *) override { return Unusual(); }
    bool patchMeshShadedFill(GfxState *, GfxPatchMeshShading *) override { return Unusual(); }
    void beginTransparencyGroup(GfxState *, const double *, GfxColorSpace *, bool, bool, bool) override
    {
        unusual = true;
    }
    void setSoftMask(GfxState *, const double *, bool, Function *, GfxColor *) override { unusual = true; }

    void drawImageMask(GfxState *state, Object *ref, Stream *str, int width, int height, bool invert,
                       bool interpolate, bool inlineImg) override
    {
        ++images;
        Colour(state->getFillColorSpace());
        OutputDev::drawImageMask(state, ref, str, width, height, invert, interpolate, inlineImg);
    }
    void drawImage(GfxState *state, Object *ref, Stream *str, int width, int height,
                   GfxImageColorMap *colorMap, bool interpolate, const int *maskColors,
                   bool inlineImg) override
    {
        ++images;
        Colour(colorMap ? colorMap->getColorSpace() : nullptr);
        OutputDev::drawImage(state, ref, str, width, height, colorMap, interpolate, maskColors, inlineImg);
    }
    void drawMaskedImage(GfxState *, Object *, Stream *, int, int, GfxImageColorMap *, bool, Stream *, int,
                         int, bool, bool) override
    {
        ++images;
        colour = true;
    }
    void drawSoftMaskedImage(GfxState *, Object *, Stream *, int, int, GfxImageColorMap *, bool, Stream *,
                             int, int, GfxImageColorMap *, bool) override
    {
        ++images;
        unusual = true;
    }

    bool LineWork() const { return operations > kFewOperations; }

    std::int64_t operations = 0;
    std::int64_t images = 0;
    bool colour = false;  // something may be drawn in colour
    bool unusual = false; // patterns, shadings, transparency: left to the bands

private:
    void Colour(GfxColorSpace *space)
    {
        if (!GreySpace(space))
            colour = true;
    }
    bool Unusual()
    {
        unusual = true;
        return true;
    }
};

struct Abort {
    RenderStop &stop;
    const DrawCount *count = nullptr;
};

bool ShouldAbort(void *data)
{
    Abort *a = static_cast<Abort *>(data);
    return (a->count && a->count->LineWork()) || a->stop.ShouldStop();
}

// The grey levels of a B, G, R raster whose every pixel is grey, read in one pass: rows are
// copied as they are checked, and the first coloured pixel ends it (false; b is freed). Most
// coloured pages show colour in their first rows, so little is copied for nothing.
bool GreyCopy(SplashBitmap &raster, const PageInfo &info, BITMAPHANDLE *b, L_INT *rc)
{
    *rc = NewBitmap(b, info.width, info.height, 8, info.xres, info.yres);
    if (*rc != SUCCESS)
        return false;
    imaging_detail::SetGreyPalette(*b);
    const L_INT width = info.width;
    for (L_INT y = 0; y < info.height; ++y) {
        const std::uint8_t *s = raster.getDataPtr() + std::int64_t(y) * raster.getRowSize();
        std::uint8_t *d = L_BitmapRow(b, y);
        unsigned differ = 0;
        for (L_INT x = 0; x < width; ++x, s += 3) {
            differ |= unsigned(s[0] ^ s[1]) | unsigned(s[1] ^ s[2]);
            d[x] = s[0];
        }
        if (differ) {
            L_FreeBitmap(b);
            return false;
        }
    }
    return true;
}

// The rendered raster as the page's bitmap: a grey raster's rows, or a B, G, R raster's, are
// laid out as the bitmap's (rows of 4-byte multiples, top down), so the bitmap takes poppler's
// memory rather than a copy of it (poppler allocates it with malloc, as the layer does). A
// B, G, R raster whose every pixel is grey, where grey is allowed, becomes 8-bit rows.
L_INT TakeRaster(SplashBitmap &raster, bool greyAllowed, const PageInfo &info, BITMAPHANDLE *b)
{
    if (raster.getWidth() != info.width || raster.getHeight() != info.height)
        return ERROR_FILE_FORMAT;
    const bool grey = raster.getMode() == splashModeMono8;
    L_INT rc = SUCCESS;
    if (!grey && greyAllowed && GreyCopy(raster, info, b, &rc))
        return SUCCESS;
    if (rc != SUCCESS)
        return rc;
    rc = NewBitmap(b, 1, 1, grey ? 8 : 24, info.xres, info.yres);
    if (rc != SUCCESS)
        return rc;
    if (grey)
        imaging_detail::SetGreyPalette(*b);
    const std::int64_t rowBytes = ((std::int64_t(info.width) * b->BitsPerPixel + 31) / 32) * 4;
    if (raster.getRowSize() != rowBytes) {
        L_FreeBitmap(b);
        return ERROR_FILE_FORMAT;
    }
    std::free(b->pData);
    b->pData = raster.takeData();
    b->Width = info.width;
    b->Height = info.height;
    b->BytesPerLine = static_cast<L_INT>(rowBytes);
    return SUCCESS;
}

} // namespace

L_INT RenderPdfPageWhole(const QString &path, L_INT number, const PageInfo &info, bool greyAllowed,
                         RenderStop &stop, BITMAPHANDLE *b, bool *declined)
{
    *declined = true;
    if (std::int64_t(info.width) * info.height * 3 > kWholeBytes)
        return SUCCESS;
    const PdfReports reports;
    // Read through a file that hears the load's stop, as every other open of the page does.
    PdfInput file(path, &stop);
    if (!file.Open())
        return SUCCESS; // the bands' own open says what is wrong
    const std::unique_ptr<PDFDoc> doc = OpenPdfCore(file);
    if (stop.Stopped())
        return stop.Result();
    if (!doc->isOk() || number < 1 || number > doc->getNumPages())
        return SUCCESS;
    const double xres = info.xres, yres = info.yres;
    DrawCount count;
    Abort abort{stop, &count};
    doc->displayPageSlice(&count, number, xres, yres, 0, false, true, false, 0, 0, info.width, info.height,
                          &ShouldAbort, &abort);
    if (stop.Stopped())
        return stop.Result();
    if (count.LineWork() || count.unusual || count.images == 0 || reports.Damaged())
        return SUCCESS;
    *declined = false;

    // Loads of two files may run side by side, each drawing its page on its own thread.
    BuildSharedRenderStateOnce();
    const SplashColorMode mode = greyAllowed && !count.colour ? splashModeMono8 : splashModeBGR8;
    SplashColor paper{};
    paper[0] = paper[1] = paper[2] = 0xFF;
    SplashOutputDev out(mode, 4, false, paper, true, splashThinLineDefault, false);
    out.setFontAntialias(false);
    out.setVectorAntialias(false);
    out.setFreeTypeHinting(false, false);
    out.startDoc(doc.get());
    abort.count = nullptr;
    stop.SetPercent(0);
    doc->displayPageSlice(&out, number, xres, yres, 0, false, true, false, 0, 0, info.width, info.height,
                          &ShouldAbort, &abort, nullptr, nullptr, true);
    if (stop.Stopped())
        return stop.Result();
    SplashBitmap *raster = out.getBitmap();
    if (!raster || reports.Damaged())
        return ERROR_FILE_FORMAT;
    return TakeRaster(*raster, greyAllowed, info, b);
}

} // namespace tessary::codec

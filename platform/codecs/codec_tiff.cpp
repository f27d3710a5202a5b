// TIFF through libtiff. Pages of 1, 4 or 8 bits in one plane, and 8-bit RGB, are read
// scanline by scanline straight into the bitmap's rows; every other layout goes through
// libtiff's RGBA reader one band of rows at a time.
#include "platform/codecs/codec_jpeg_source.h"
#include "platform/imaging/imaging_codec.h"

#include <QFile>

#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace tessary::codec {

namespace {

// What libtiff said about one open file. Each file carries its own, handed to its handlers,
// so that loads on several threads share nothing. Damage inside a strip or tile often
// draws no more than a message while the read still reports success (a JPEG strip cut or
// zeroed, a fax line too short, an LZW code not yet in the table); a page drawn from such
// data must not pass for the drawing.
struct Complaints {
    enum Phase {
        phDirectory, // opening the file and reading the page's directory
        phCounting,  // walking the chain of directories to count the pages
        phDecoding,  // reading the page's strips or tiles
    } phase = phDirectory;
    // In an overlaid image the tags are ours: every warning is about the data.
    bool everyWarning = false;
    bool damaged = false;
};

// A broken link after the last page only ends the count; any other error means damage.
int OnError(TIFF *, void *user, const char *, const char *, va_list)
{
    auto *c = static_cast<Complaints *>(user);
    if (c->phase != Complaints::phCounting)
        c->damaged = true;
    return 1;
}

bool StartsWith(const char *text, const char *prefix)
{
    return text && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// The `count` bytes before the end marker of the JPEG strip or tile being decoded, read again
// through the file's own procedures (each block's read seeks first, so the position moved
// here harms none): true when they are a few and each is fill (0x00 or 0xFF), as some
// writers leave there.
bool FillBeforeJpegEnd(TIFF *t, unsigned count)
{
    const bool tiled = TIFFIsTiled(t);
    const std::uint32_t block = tiled ? TIFFCurrentTile(t) : TIFFCurrentStrip(t);
    const std::uint64_t blocks = tiled ? TIFFNumberOfTiles(t) : TIFFNumberOfStrips(t);
    std::uint64_t *offsets = nullptr, *sizes = nullptr;
    if (block >= blocks || count == 0 || count > kMostFillBeforeJpegEnd ||
        !TIFFGetField(t, tiled ? TIFFTAG_TILEOFFSETS : TIFFTAG_STRIPOFFSETS, &offsets) ||
        !TIFFGetField(t, tiled ? TIFFTAG_TILEBYTECOUNTS : TIFFTAG_STRIPBYTECOUNTS, &sizes) || !offsets ||
        !sizes)
        return false;
    const std::uint64_t size = std::min<std::uint64_t>(sizes[block], count + 256u);
    std::vector<std::uint8_t> tail(static_cast<std::size_t>(size));
    if (size == 0 ||
        TIFFGetSeekProc(t)(TIFFClientdata(t), offsets[block] + sizes[block] - size, SEEK_SET) ==
            static_cast<toff_t>(-1) ||
        TIFFGetReadProc(t)(TIFFClientdata(t), tail.data(), static_cast<tmsize_t>(size)) !=
            static_cast<tmsize_t>(size))
        return false;
    // Past the end marker and the marker's run of 0xFF fill, the bytes libjpeg skipped.
    std::size_t at = tail.size();
    while (at >= 2 && !(tail[at - 2] == 0xFF && tail[at - 1] == 0xD9))
        --at;
    if (at < 2)
        return false;
    at -= 2;
    while (at > 0 && tail[at - 1] == 0xFF)
        --at;
    if (at < count)
        return false;
    return std::all_of(tail.begin() + static_cast<std::ptrdiff_t>(at - count),
                       tail.begin() + static_cast<std::ptrdiff_t>(at),
                       [](std::uint8_t b) { return b == 0x00 || b == 0xFF; });
}

// Warnings that say nothing about damage: old-style JPEG pages say on every read that the
// scheme is deprecated, and where the subsampling tag disagrees with the data, which libtiff
// then follows; a last JPEG strip coded at the full strip height (a habit of some writers)
// has its extra rows left out; old-style LZW strips are named as such and decoded whole
// (their damage draws errors of the decoder's own); a JPEG strip with fill bytes between its
// last scan and its end marker has had every row decoded when libjpeg sees them.
bool HarmlessDecodingWarning(TIFF *t, const char *module, const char *fmt, va_list args)
{
    if (StartsWith(module, "OJPEG") || StartsWith(fmt, "JPEG strip size exceeds expected dimensions") ||
        (StartsWith(module, "LZWPreDecode") && StartsWith(fmt, "Old-style LZW codes")))
        return true;
    if (!StartsWith(module, "JPEGLib"))
        return false;
    char text[256] = {};
    va_list copy;
    va_copy(copy, args);
    std::vsnprintf(text, sizeof text, fmt, copy);
    va_end(copy);
    unsigned bytes = 0, marker = 0;
    char end = 0;
    return std::sscanf(text, "Corrupt JPEG data: %u extraneous bytes before marker 0x%x%c", &bytes, &marker,
                       &end) == 2 &&
           marker == 0xD9 && FillBeforeJpegEnd(t, bytes);
}

// Warnings while a directory is read (an unknown tag, a count corrected) are harmless;
// a codec that warns while it decodes has met damaged data.
int OnWarning(TIFF *t, void *user, const char *module, const char *fmt, va_list args)
{
    auto *c = static_cast<Complaints *>(user);
    if (c->everyWarning ||
        (c->phase == Complaints::phDecoding && !HarmlessDecodingWarning(t, module, fmt, args)))
        c->damaged = true;
    return 1;
}

// The most libtiff may allocate at once: its strip, tile and tag buffers follow what a
// header announces, and no page under the page cap needs more in one piece.
constexpr tmsize_t kMaxLibraryAllocation = std::min<tmsize_t>(tmsize_t{1} << 30, kMaxPagePixels * 4);
// Tiles this small are taken whatever the page they cover.
constexpr tmsize_t kSmallTile = tmsize_t{4} << 20;
// The RGBA reader's band: 64 rows, fewer where the page is so wide that they would pass this.
constexpr std::size_t kRgbaBandBytes = std::size_t{64} << 20;

struct TiffCloser {
    void operator()(TIFF *t) const { TIFFClose(t); }
};
using TiffPtr = std::unique_ptr<TIFF, TiffCloser>;

// Progress over a page's rows that also ends the read at the first complaint: the page is
// refused then, and the rest of it need not be decoded.
class RowWatch
{
public:
    RowWatch(L_INT rows, const Complaints &complaints) : progress(rows), complaints(complaints) {}
    L_INT Row(L_INT row) { return complaints.damaged ? ERROR_FILE_FORMAT : progress.Row(row); }

private:
    RowProgress progress;
    const Complaints &complaints;
};

// The options of one open file; `complaints` must outlive it.
struct Options {
    explicit Options(Complaints *complaints) : o(TIFFOpenOptionsAlloc())
    {
        TIFFOpenOptionsSetErrorHandlerExtR(o, OnError, complaints);
        TIFFOpenOptionsSetWarningHandlerExtR(o, OnWarning, complaints);
        TIFFOpenOptionsSetMaxSingleMemAlloc(o, kMaxLibraryAllocation);
    }
    ~Options() { TIFFOpenOptionsFree(o); }
    Options(const Options &) = delete;
    Options &operator=(const Options &) = delete;
    TIFFOpenOptions *o;
};

TiffPtr OpenFile(const QString &path, const char *mode, Complaints *complaints)
{
    const Options options(complaints);
    return TiffPtr(TIFFOpenExt(QFile::encodeName(path).constData(), mode, options.o));
}

// A TIFF in a private mapping of a file whose first bytes were overwritten with tags:
// libtiff decodes a mapped strip where it lies, so only the pages the decoder reaches are
// ever read, however long the file.
struct OverlaidFile {
    const uchar *base;
    toff_t size;
    toff_t pos = 0;
};

tmsize_t OverlaidRead(thandle_t h, void *buf, tmsize_t size)
{
    auto *f = static_cast<OverlaidFile *>(h);
    if (f->pos >= f->size || size <= 0)
        return 0;
    const toff_t n = std::min<toff_t>(static_cast<toff_t>(size), f->size - f->pos);
    std::memcpy(buf, f->base + f->pos, n);
    f->pos += n;
    return static_cast<tmsize_t>(n);
}
tmsize_t OverlaidWrite(thandle_t, void *, tmsize_t)
{
    return -1;
}
toff_t OverlaidSeek(thandle_t h, toff_t off, int whence)
{
    auto *f = static_cast<OverlaidFile *>(h);
    const toff_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? f->pos : f->size;
    f->pos = base + off;
    return f->pos;
}
int OverlaidClose(thandle_t)
{
    return 0;
}
toff_t OverlaidSize(thandle_t h)
{
    return static_cast<OverlaidFile *>(h)->size;
}
int OverlaidMap(thandle_t h, void **base, toff_t *size)
{
    auto *f = static_cast<OverlaidFile *>(h);
    *base = const_cast<uchar *>(f->base);
    *size = f->size;
    return 1;
}
void OverlaidUnmap(thandle_t, void *, toff_t) {}

L_INT Dpi(TIFF *t, ttag_t tag)
{
    float v = 0;
    uint16_t unit = RESUNIT_INCH;
    if (!TIFFGetField(t, tag, &v) || !std::isfinite(v) || v <= 0)
        return 0;
    TIFFGetFieldDefaulted(t, TIFFTAG_RESOLUTIONUNIT, &unit);
    if (unit == RESUNIT_NONE)
        return 0;
    const double dpi = unit == RESUNIT_CENTIMETER ? v * 2.54 : v;
    return dpi < 1 || dpi > 100000 ? 0 : static_cast<L_INT>(std::nearbyint(dpi));
}

struct Layout {
    uint32_t width = 0, height = 0;
    uint16_t bps = 1, spp = 1, photometric = PHOTOMETRIC_MINISWHITE, planar = PLANARCONFIG_CONTIG;
    uint16_t compression = COMPRESSION_NONE;
    bool tiled = false;
    // How the page is read: indexed scanlines, RGB scanlines, scanlines of samples that
    // libtiff's RGBA reader cannot draw (RGB at 2 or 4 bits, CMYK at 16), or the RGBA reader.
    enum Road { Indexed, Rgb, Samples, Rgba } road = Rgba;
};

bool IsCmyk(TIFF *t)
{
    uint16_t inks = INKSET_CMYK;
    TIFFGetFieldDefaulted(t, TIFFTAG_INKSET, &inks);
    return inks == INKSET_CMYK;
}

Layout ReadLayout(TIFF *t)
{
    Layout l;
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &l.width);
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &l.height);
    TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &l.bps);
    TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &l.spp);
    TIFFGetFieldDefaulted(t, TIFFTAG_PLANARCONFIG, &l.planar);
    TIFFGetFieldDefaulted(t, TIFFTAG_COMPRESSION, &l.compression);
    if (!TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &l.photometric))
        l.photometric = l.spp >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISWHITE;
    l.tiled = TIFFIsTiled(t) != 0;
    const bool plainDepth = l.bps == 1 || l.bps == 4 || l.bps == 8;
    const bool indexedPhoto = l.photometric == PHOTOMETRIC_MINISWHITE ||
                              l.photometric == PHOTOMETRIC_MINISBLACK || l.photometric == PHOTOMETRIC_PALETTE;
    if (l.spp == 1 && plainDepth && indexedPhoto)
        l.road = Layout::Indexed;
    else if (!l.tiled && l.spp == 3 && l.bps == 8 && l.planar == PLANARCONFIG_CONTIG &&
             (l.photometric == PHOTOMETRIC_RGB ||
              (l.photometric == PHOTOMETRIC_YCBCR && l.compression == COMPRESSION_JPEG)))
        l.road = Layout::Rgb;
    else if (!l.tiled && l.planar == PLANARCONFIG_CONTIG &&
             ((l.photometric == PHOTOMETRIC_RGB && l.spp == 3 && (l.bps == 2 || l.bps == 4)) ||
              (l.photometric == PHOTOMETRIC_SEPARATED && l.spp == 4 && l.bps == 16 && IsCmyk(t))))
        l.road = Layout::Samples;
    return l;
}

L_INT FillInfo(TIFF *t, const Layout &l, PageInfo *info)
{
    if (l.width == 0 || l.height == 0)
        return ERROR_FILE_FORMAT;
    if (l.width > 0x7FFFFFF || l.height > 0x7FFFFFF)
        return ERROR_IMAGE_TOO_LARGE;
    info->format = l.compression == COMPRESSION_CCITTFAX4   ? FILE_TIF_CCITT_G4
                   : l.compression == COMPRESSION_CCITTFAX3 ? FILE_TIF_CCITT_G3
                                                            : FILE_TIF;
    info->width = static_cast<L_INT>(l.width);
    info->height = static_cast<L_INT>(l.height);
    info->bits = l.road == Layout::Indexed ? l.bps : 24;
    info->xres = Dpi(t, TIFFTAG_XRESOLUTION);
    info->yres = Dpi(t, TIFFTAG_YRESOLUTION);
    if (info->xres <= 0)
        info->xres = info->yres > 0 ? info->yres : kDefaultResolution;
    if (info->yres <= 0)
        info->yres = info->xres;
    return SUCCESS;
}

L_INT SelectPage(TIFF *t, Complaints &c, L_INT page, PageInfo *info)
{
    c.phase = Complaints::phCounting;
    info->totalPages = static_cast<L_INT>(TIFFNumberOfDirectories(t));
    c.phase = Complaints::phDirectory;
    if (page < 1 || page > info->totalPages)
        return ERROR_PAGE_NOT_FOUND;
    if (!TIFFSetDirectory(t, static_cast<tdir_t>(page - 1)))
        return ERROR_FILE_FORMAT;
    return SUCCESS;
}

void SetPalette(TIFF *t, const Layout &l, BITMAPHANDLE *b)
{
    const L_INT count = 1 << l.bps;
    uint16_t *r = nullptr, *g = nullptr, *bl = nullptr;
    if (l.photometric == PHOTOMETRIC_PALETTE && TIFFGetField(t, TIFFTAG_COLORMAP, &r, &g, &bl)) {
        // Some writers store 8-bit values in the 16-bit map.
        bool eightBit = true;
        for (L_INT i = 0; i < count; ++i)
            if (r[i] > 255 || g[i] > 255 || bl[i] > 255)
                eightBit = false;
        const int shift = eightBit ? 0 : 8;
        for (L_INT i = 0; i < count; ++i)
            b->pPalette[i] =
                RGBQUAD{static_cast<uint8_t>(bl[i] >> shift), static_cast<uint8_t>(g[i] >> shift),
                        static_cast<uint8_t>(r[i] >> shift), 0};
        b->nColors = static_cast<L_UINT>(count);
        return;
    }
    SetGreyPalette(b, count, l.photometric == PHOTOMETRIC_MINISWHITE);
}

// Tiles are copied byte-wise into the rows: a tile's width is a multiple of 16 pixels, so
// every tile starts on a byte boundary at 1, 4 and 8 bits.
L_INT ReadIndexedTiles(TIFF *t, const Layout &l, BITMAPHANDLE *b, const Complaints &c)
{
    uint32_t tileWidth = 0, tileLength = 0;
    TIFFGetField(t, TIFFTAG_TILEWIDTH, &tileWidth);
    TIFFGetField(t, TIFFTAG_TILELENGTH, &tileLength);
    const tmsize_t tileRowBytes = static_cast<tmsize_t>(tileWidth) * l.bps / 8;
    if (tileWidth == 0 || tileLength == 0 || tileWidth % 16 != 0 ||
        TIFFTileSize(t) < tileRowBytes * static_cast<tmsize_t>(tileLength))
        return ERROR_FILE_FORMAT;
    std::vector<uint8_t> tile(static_cast<size_t>(TIFFTileSize(t)));
    RowWatch progress(b->Height, c);
    for (uint32_t ty = 0; ty < static_cast<uint32_t>(b->Height); ty += tileLength) {
        for (uint32_t tx = 0; tx < static_cast<uint32_t>(b->Width); tx += tileWidth) {
            if (TIFFReadTile(t, tile.data(), tx, ty, 0, 0) < 0)
                return ERROR_FILE_FORMAT;
            const tmsize_t offset = static_cast<tmsize_t>(tx) * l.bps / 8;
            const tmsize_t bytes = std::min<tmsize_t>(tileRowBytes, b->BytesPerLine - offset);
            const uint32_t rows = std::min<uint32_t>(tileLength, static_cast<uint32_t>(b->Height) - ty);
            for (uint32_t r = 0; r < rows; ++r)
                std::memcpy(L_BitmapRow(b, static_cast<L_INT>(ty + r)) + offset,
                            tile.data() + static_cast<size_t>(r) * static_cast<size_t>(tileRowBytes),
                            static_cast<size_t>(bytes));
        }
        if (const L_INT rc = progress.Row(static_cast<L_INT>(ty)); rc != SUCCESS)
            return rc;
    }
    return SUCCESS;
}

L_INT ReadIndexed(TIFF *t, const Layout &l, BITMAPHANDLE *b, const Complaints &c)
{
    SetPalette(t, l, b);
    if (l.tiled)
        return ReadIndexedTiles(t, l, b, c);
    if (TIFFScanlineSize(t) > b->BytesPerLine)
        return ERROR_FILE_FORMAT;
    RowWatch progress(b->Height, c);
    for (L_INT y = 0; y < b->Height; ++y) {
        if (TIFFReadScanline(t, L_BitmapRow(b, y), static_cast<uint32_t>(y), 0) < 0)
            return ERROR_FILE_FORMAT;
        if ((y & 255) == 0)
            if (const L_INT rc = progress.Row(y); rc != SUCCESS)
                return rc;
    }
    return SUCCESS;
}

// A bilevel page decoded one scanline at a time and expanded straight into 8-bit grey.
L_INT ReadBilevelAsGrey(TIFF *t, const Layout &l, BITMAPHANDLE *b, const Complaints &c)
{
    SetGreyPalette(b, 256, false);
    const bool whiteIsZero = l.photometric == PHOTOMETRIC_MINISWHITE;
    const BitExpander expand(whiteIsZero ? 255 : 0, whiteIsZero ? 0 : 255);
    const tmsize_t size = TIFFScanlineSize(t);
    if (size < (b->Width + 7) / 8)
        return ERROR_FILE_FORMAT;
    std::vector<uint8_t> line(static_cast<size_t>(size));
    RowWatch progress(b->Height, c);
    for (L_INT y = 0; y < b->Height; ++y) {
        if (TIFFReadScanline(t, line.data(), static_cast<uint32_t>(y), 0) < 0)
            return ERROR_FILE_FORMAT;
        expand.Row(line.data(), b->Width, L_BitmapRow(b, y));
        if ((y & 255) == 0)
            if (const L_INT rc = progress.Row(y); rc != SUCCESS)
                return rc;
    }
    return SUCCESS;
}

L_INT ReadRgb(TIFF *t, const Layout &l, BITMAPHANDLE *b, const Complaints &c)
{
    if (l.photometric == PHOTOMETRIC_YCBCR)
        TIFFSetField(t, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    const tmsize_t size = TIFFScanlineSize(t);
    if (size < static_cast<tmsize_t>(b->Width) * 3)
        return ERROR_FILE_FORMAT;
    std::vector<uint8_t> line(static_cast<size_t>(size));
    RowWatch progress(b->Height, c);
    for (L_INT y = 0; y < b->Height; ++y) {
        if (TIFFReadScanline(t, line.data(), static_cast<uint32_t>(y), 0) < 0)
            return ERROR_FILE_FORMAT;
        uint8_t *d = L_BitmapRow(b, y);
        for (L_INT x = 0; x < b->Width; ++x) {
            d[x * 3] = line[x * 3 + 2];
            d[x * 3 + 1] = line[x * 3 + 1];
            d[x * 3 + 2] = line[x * 3];
        }
        if ((y & 255) == 0)
            if (const L_INT rc = progress.Row(y); rc != SUCCESS)
                return rc;
    }
    return SUCCESS;
}

// RGB of 2 or 4 bits a sample widened to 8; CMYK of 16 bits a sample laid on white paper
// as libtiff's RGBA reader lays 8-bit CMYK (each colour the paper's white less its ink and
// the black), at 16 bits, then rounded to 8.
void SamplesRow(const Layout &l, const uint8_t *line, L_INT width, uint8_t *bgr)
{
    if (l.photometric == PHOTOMETRIC_SEPARATED) {
        const auto *s = reinterpret_cast<const uint16_t *>(line); // in the machine's order
        const auto light = [](unsigned ink, unsigned black) {
            const unsigned sixteen = ((65535 - ink) * (65535 - black) + 32767) / 65535;
            return static_cast<uint8_t>((sixteen + 128) / 257);
        };
        for (L_INT x = 0; x < width; ++x, s += 4, bgr += 3) {
            bgr[0] = light(s[2], s[3]);
            bgr[1] = light(s[1], s[3]);
            bgr[2] = light(s[0], s[3]);
        }
        return;
    }
    const unsigned most = (1u << l.bps) - 1, perByte = 8u / l.bps;
    for (L_INT x = 0; x < width; ++x, bgr += 3)
        for (unsigned i = 0; i < 3; ++i) {
            const std::size_t sample = static_cast<std::size_t>(x) * 3 + i;
            const unsigned shift = 8 - l.bps * (sample % perByte + 1);
            const unsigned v = (line[sample / perByte] >> shift) & most;
            bgr[2 - i] = static_cast<uint8_t>(v * 255 / most);
        }
}

L_INT ReadSamples(TIFF *t, const Layout &l, BITMAPHANDLE *b, const Complaints &c)
{
    const tmsize_t size = TIFFScanlineSize(t);
    if (size < (static_cast<tmsize_t>(b->Width) * l.spp * l.bps + 7) / 8)
        return ERROR_FILE_FORMAT;
    std::vector<uint16_t> line((static_cast<size_t>(size) + 1) / 2); // aligned for 16-bit samples
    auto *bytes = reinterpret_cast<uint8_t *>(line.data());
    RowWatch progress(b->Height, c);
    for (L_INT y = 0; y < b->Height; ++y) {
        if (TIFFReadScanline(t, bytes, static_cast<uint32_t>(y), 0) < 0)
            return ERROR_FILE_FORMAT;
        SamplesRow(l, bytes, b->Width, L_BitmapRow(b, y));
        if ((y & 255) == 0)
            if (const L_INT rc = progress.Row(y); rc != SUCCESS)
                return rc;
    }
    return SUCCESS;
}

// The RGBA reader's words for a valid layout it has no way to draw (a depth or colour
// model it lacks), as against a tag that is missing or wrong.
bool IsLayoutRefusal(const char *message)
{
    return StartsWith(message, "Sorry, can not handle") || StartsWith(message, "Can not handle format");
}

// Any layout libtiff can turn into RGBA, in bands; alpha is laid over white.
L_INT ReadRgba(TIFF *t, const Layout &l, BITMAPHANDLE *b, const Complaints &c)
{
    char message[1024] = {};
    if (!TIFFRGBAImageOK(t, message))
        return ERROR_FORMAT_UNSUPPORTED;
    // The reader decodes a whole strip or tile at a time.
    if ((l.tiled ? TIFFTileSize64(t) : TIFFStripSize64(t)) > static_cast<uint64_t>(kMaxLibraryAllocation))
        return ERROR_IMAGE_TOO_LARGE;
    TIFFRGBAImage img;
    // Stopping at the first strip or tile that fails to decode makes the read fail with it;
    // without it the reader skips such a block and reports success.
    if (!TIFFRGBAImageBegin(&img, t, 1, message))
        return !c.damaged && IsLayoutRefusal(message) ? ERROR_FORMAT_UNSUPPORTED : ERROR_FILE_FORMAT;
    img.req_orientation = ORIENTATION_TOPLEFT;
    const std::size_t rowBytes = static_cast<std::size_t>(b->Width) * sizeof(uint32_t);
    const L_INT band =
        static_cast<L_INT>(std::clamp<std::size_t>(kRgbaBandBytes / rowBytes, 1, std::min(64, b->Height)));
    std::vector<uint32_t> raster(static_cast<size_t>(b->Width) * static_cast<size_t>(band));
    RowWatch progress(b->Height, c);
    L_INT rc = SUCCESS;
    for (L_INT y0 = 0; y0 < b->Height && rc == SUCCESS; y0 += band) {
        const L_INT rows = std::min(band, b->Height - y0);
        img.row_offset = y0;
        img.col_offset = 0;
        if (!TIFFRGBAImageGet(&img, raster.data(), static_cast<uint32_t>(b->Width),
                              static_cast<uint32_t>(rows))) {
            rc = ERROR_FILE_FORMAT;
            break;
        }
        for (L_INT r = 0; r < rows; ++r) {
            const uint32_t *s = raster.data() + static_cast<size_t>(r) * b->Width;
            uint8_t *d = L_BitmapRow(b, y0 + r);
            for (L_INT x = 0; x < b->Width; ++x, d += 3) {
                const uint32_t p = s[x];
                const uint32_t white = 255 - TIFFGetA(p);
                d[0] = static_cast<uint8_t>(std::min<uint32_t>(255, TIFFGetB(p) + white));
                d[1] = static_cast<uint8_t>(std::min<uint32_t>(255, TIFFGetG(p) + white));
                d[2] = static_cast<uint8_t>(std::min<uint32_t>(255, TIFFGetR(p) + white));
            }
        }
        rc = progress.Row(y0);
    }
    TIFFRGBAImageEnd(&img);
    return rc;
}

uint32_t RoundUp(uint32_t value, uint32_t step)
{
    return static_cast<uint32_t>((static_cast<uint64_t>(value) + step - 1) / step * step);
}

// A tile is decoded whole into a buffer of the size the header gives it. Tiles come in
// multiples of 16 pixels, so a page needs none larger than itself rounded up to that grid;
// a larger one is taken only while it stays small.
L_INT CheckTileSize(TIFF *t, const Layout &l)
{
    uint32_t width = 0, length = 0;
    TIFFGetField(t, TIFFTAG_TILEWIDTH, &width);
    TIFFGetField(t, TIFFTAG_TILELENGTH, &length);
    const tmsize_t bytes = TIFFTileSize(t);
    if (width == 0 || length == 0 || bytes <= 0)
        return ERROR_FILE_FORMAT;
    const bool beyondPage = width > RoundUp(l.width, 16) || length > RoundUp(l.height, 16);
    return beyondPage && bytes > kSmallTile ? ERROR_FILE_FORMAT : SUCCESS;
}

// Bytes an uncompressed strip or tile must hold.
uint64_t DecodedSize(TIFF *t, const Layout &l, uint32_t strile)
{
    if (l.tiled)
        return static_cast<uint64_t>(TIFFTileSize64(t));
    uint32_t rowsPerStrip = l.height;
    TIFFGetFieldDefaulted(t, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    rowsPerStrip = std::clamp<uint32_t>(rowsPerStrip, 1, l.height);
    const uint32_t stripsPerPlane = (l.height - 1) / rowsPerStrip + 1;
    const uint32_t first = strile % stripsPerPlane * rowsPerStrip;
    return TIFFVStripSize64(t, std::min(rowsPerStrip, l.height - first));
}

// Every strip or tile lies inside the file, and an uncompressed one holds all its rows: a
// header announcing more belongs to a file cut short, refused before a buffer is made for
// it. The tables that list them are in the file too, so the walk is as long as the file.
// JPEG tables of zero quantizers are refused here too.
L_INT CheckBlocksInFile(TIFF *t, const Layout &l)
{
    if (l.tiled && CheckTileSize(t, l) != SUCCESS)
        return ERROR_FILE_FORMAT;
    // JPEG tables shared by every strip whose quantizers are all zero lose every coefficient.
    std::uint32_t tablesSize = 0;
    void *tables = nullptr;
    if (l.compression == COMPRESSION_JPEG && TIFFGetField(t, TIFFTAG_JPEGTABLES, &tablesSize, &tables) &&
        tables && HoldsZeroQuantizationTable(static_cast<const std::uint8_t *>(tables), tablesSize))
        return ERROR_FILE_FORMAT;
    const uint64_t fileSize = static_cast<uint64_t>(TIFFGetSizeProc(t)(TIFFClientdata(t)));
    const uint32_t count = TIFFNumberOfStrips(t);
    for (uint32_t i = 0; i < count; ++i) {
        int failed = 0;
        const uint64_t offset = TIFFGetStrileOffsetWithErr(t, i, &failed);
        const uint64_t bytes = TIFFGetStrileByteCountWithErr(t, i, &failed);
        if (failed || offset > fileSize || bytes > fileSize - offset)
            return ERROR_FILE_FORMAT;
        if (l.compression == COMPRESSION_NONE && bytes < DecodedSize(t, l, i))
            return ERROR_FILE_FORMAT;
    }
    return SUCCESS;
}

L_INT LoadOpen(TIFF *t, Complaints &c, L_INT page, L_INT wantBits, BITMAPHANDLE *bitmap, PageInfo *info)
{
    L_INT rc = SelectPage(t, c, page, info);
    if (rc != SUCCESS)
        return rc;
    const Layout l = ReadLayout(t);
    if ((rc = FillInfo(t, l, info)) != SUCCESS ||
        (rc = CheckPageSize(info->width, info->height)) != SUCCESS ||
        (rc = CheckBlocksInFile(t, l)) != SUCCESS)
        return rc;
    const bool bilevelAsGrey = wantBits == 8 && l.road == Layout::Indexed && !l.tiled && l.bps == 1 &&
                               l.photometric != PHOTOMETRIC_PALETTE;
    BITMAPHANDLE b{};
    if ((rc = NewBitmap(&b, info->width, info->height, bilevelAsGrey ? 8 : info->bits, info->xres,
                        info->yres)) != SUCCESS)
        return rc;
    c.phase = Complaints::phDecoding;
    switch (l.road) {
    case Layout::Indexed:
        rc = bilevelAsGrey ? ReadBilevelAsGrey(t, l, &b, c) : ReadIndexed(t, l, &b, c);
        break;
    case Layout::Rgb:
        rc = ReadRgb(t, l, &b, c);
        break;
    case Layout::Samples:
        rc = ReadSamples(t, l, &b, c);
        break;
    case Layout::Rgba:
        rc = ReadRgba(t, l, &b, c);
        break;
    }
    if (rc == SUCCESS && c.damaged)
        rc = ERROR_FILE_FORMAT;
    if (rc != SUCCESS) {
        L_FreeBitmap(&b);
        return rc;
    }
    *bitmap = b;
    return SUCCESS;
}

} // namespace

L_INT TiffInfo(const QString &path, L_INT page, PageInfo *info)
{
    Complaints c;
    TiffPtr t = OpenFile(path, "r", &c);
    if (!t)
        return ERROR_FILE_FORMAT;
    const L_INT rc = SelectPage(t.get(), c, page, info);
    return rc != SUCCESS ? rc : FillInfo(t.get(), ReadLayout(t.get()), info);
}

L_INT TiffLoad(const QString &path, L_INT page, L_INT wantBits, BITMAPHANDLE *bitmap, PageInfo *info)
{
    Complaints c;
    TiffPtr t = OpenFile(path, "r", &c);
    if (!t)
        return ERROR_FILE_FORMAT;
    return LoadOpen(t.get(), c, page, wantBits, bitmap, info);
}

L_INT TiffLoadOverlaid(QFile &file, const QByteArray &tags, BITMAPHANDLE *bitmap, PageInfo *info)
{
    const qint64 size = file.size();
    if (size < tags.size())
        return ERROR_FILE_FORMAT;
    uchar *base = file.map(0, size, QFileDevice::MapPrivateOption);
    if (!base)
        return ERROR_FILE_READ;
    std::memcpy(base, tags.constData(), static_cast<size_t>(tags.size())); // copies only that page
    OverlaidFile mapped{base, static_cast<toff_t>(size)};
    L_INT rc = ERROR_FILE_FORMAT;
    {
        Complaints c;
        c.everyWarning = true;
        const Options options(&c);
        TiffPtr t(TIFFClientOpenExt("overlaid", "r", &mapped, OverlaidRead, OverlaidWrite, OverlaidSeek,
                                    OverlaidClose, OverlaidSize, OverlaidMap, OverlaidUnmap, options.o));
        if (t)
            rc = LoadOpen(t.get(), c, 1, 0, bitmap, info);
    }
    file.unmap(base);
    return rc;
}

} // namespace tessary::codec

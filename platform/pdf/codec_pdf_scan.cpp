// A scanned page: one fax-coded 1-bit stencil placed so that each of its pixels is one pixel
// of the page at the load's resolution, nothing else drawn. Poppler would decode it
// a bit at a time and then paint it through its image scaler; libtiff's fax decoder fills
// whole runs of a row at once. So such a page is decoded by libtiff, row by row, straight into
// the page's bitmap: image pixel (x, y) is page pixel (x, y), black or white as poppler paints
// it (a stencil painted in the default black on white paper). Any other page is declined, for
// the other roads to draw. Fax data that libtiff finds damaged or cut short is refused.
#include "platform/imaging/imaging_codec.h"
#include "platform/imaging/imaging_internal.h"

#include <Lexer.h>
#include <Object.h>
#include <PDFDoc.h>
#include <Page.h>
#include <Stream.h>

#include <tiffio.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <memory>
#include <vector>

namespace tessary::codec {

namespace {

// A content stream of one placed image is a few dozen bytes; a larger one is left to the
// other roads (its data may inflate to any size, and reading it is not free).
constexpr Goffset kMostContentBytes = 1024;
constexpr int kMostContentTokens = 64;
// Rows decoded between two questions to the stop.
constexpr L_INT kRowsPerStopCheck = 128;
// A pixel's place is exact when the image's side differs from the page's by less than this.
constexpr double kPixelSlack = 1e-3;

// How the image's fax data is coded and how its bits become page pixels.
struct Fax {
    int width = 0;
    int height = 0;
    int k = 0;               // < 0: two-dimensional (G4); 0: one-dimensional; > 0: mixed
    bool byteAlign = false;  // each row begins on a byte boundary
    bool whiteIsOne = false; // a decoded 1 bit (a black fax pixel) paints the page white
    std::vector<std::uint8_t> data;
};

// The affine matrix of PDF's cm operator, as [a b c d e f].
using Matrix = std::array<double, 6>;

Matrix Times(const Matrix &m, const Matrix &n)
{
    return {m[0] * n[0] + m[1] * n[2], m[0] * n[1] + m[1] * n[3],        m[2] * n[0] + m[3] * n[2],
            m[2] * n[1] + m[3] * n[3], m[4] * n[0] + m[5] * n[2] + n[4], m[4] * n[1] + m[5] * n[3] + n[5]};
}

bool IntOf(const Object &o, int *out)
{
    if (!o.isInt())
        return false;
    *out = o.getInt();
    return true;
}

// The one entry of an entry that may be a single value or an array of one.
Object Single(Object o)
{
    if (!o.isArray())
        return o;
    return o.arrayGetLength() == 1 ? o.arrayGet(0) : Object(objError);
}

// The content of the page when it is q/Q/cm around one Do: the XObject's name and the
// matrix it is drawn with.
bool OnePlacedXObject(Page &page, XRef *xref, std::string *name, Matrix *ctm)
{
    Object contents = page.getContents();
    if (!contents.isStream() || contents.getStream()->getBaseStream()->getLength() > kMostContentBytes)
        return false;
    Lexer lexer(xref, &contents);
    std::vector<Matrix> saved;
    std::vector<Object> operands;
    Matrix m{1, 0, 0, 1, 0, 0};
    int drawn = 0;
    for (int tokens = 0;; ++tokens) {
        if (tokens > kMostContentTokens)
            return false;
        Object o = lexer.getObj();
        if (o.isEOF())
            break;
        if (o.isNum() || o.isName()) {
            operands.push_back(std::move(o));
            continue;
        }
        if (!o.isCmd())
            return false;
        const std::string op = o.getCmd();
        if (op == "q" && operands.empty()) {
            saved.push_back(m);
        } else if (op == "Q" && operands.empty() && !saved.empty()) {
            m = saved.back();
            saved.pop_back();
        } else if (op == "cm" && operands.size() == 6) {
            Matrix n{};
            for (int i = 0; i < 6; ++i) {
                if (!operands[static_cast<std::size_t>(i)].isNum())
                    return false;
                n[static_cast<std::size_t>(i)] = operands[static_cast<std::size_t>(i)].getNum();
            }
            m = Times(n, m);
        } else if (op == "Do" && operands.size() == 1 && operands[0].isName() && ++drawn == 1) {
            *name = operands[0].getName();
            *ctm = m;
        } else {
            return false;
        }
        operands.clear();
    }
    return drawn == 1 && operands.empty();
}

// The image dictionary's word on how its fax data reads and paints; false for anything but
// a 1-bit stencil with one CCITT filter and nothing that changes its
// pixels on the way (a soft mask, a colour key, interpolation, optional content).
bool FaxImage(Dict &image, Fax *fax)
{
    const Object subtype = image.lookup("Subtype");
    if (!subtype.isName("Image") || !IntOf(image.lookup("Width"), &fax->width) ||
        !IntOf(image.lookup("Height"), &fax->height) || fax->width < 1 || fax->height < 1)
        return false;
    for (const char *key : {"SMask", "Mask", "OC", "SMaskInData"})
        if (!image.lookup(key).isNull())
            return false;
    const Object interpolate = image.lookup("Interpolate");
    if (!interpolate.isNull() && !(interpolate.isBool() && !interpolate.getBool()))
        return false;
    const Object mask = image.lookup("ImageMask");
    const bool stencil = mask.isBool() && mask.getBool();
    if (!mask.isNull() && !mask.isBool())
        return false;
    int bits = 1;
    const Object bpc = image.lookup("BitsPerComponent");
    if (!(bpc.isNull() && stencil) && (!IntOf(bpc, &bits) || bits != 1))
        return false;
    // Poppler draws a device-grey image through its interpolating scaler even where each
    // image pixel is one page pixel, which softens every edge of the drawing by a level or a
    // hundred; a stencil it paints pixel for pixel. Only the stencil is decoded here.
    if (!stencil)
        return false;
    if (!Single(image.lookup("Filter")).isName("CCITTFaxDecode"))
        return false;
    bool invert = false; // /Decode [1 0]
    const Object decode = image.lookup("Decode");
    if (!decode.isNull()) {
        if (!decode.isArray() || decode.arrayGetLength() != 2)
            return false;
        const Object d0 = decode.arrayGet(0), d1 = decode.arrayGet(1);
        if (!d0.isNum() || !d1.isNum())
            return false;
        invert = d0.getNum() == 1 && d1.getNum() == 0;
        if (!invert && !(d0.getNum() == 0 && d1.getNum() == 1))
            return false;
    }
    Object parms = Single(image.lookup("DecodeParms"));
    if (!parms.isNull() && !parms.isDict())
        return false;
    const auto number = [&](const char *key, int fallback, int *out) {
        const Object v = parms.isDict() ? parms.dictLookup(key) : Object(objNull);
        *out = fallback;
        return v.isNull() || IntOf(v, out);
    };
    const auto flag = [&](const char *key, bool fallback, bool *out) {
        const Object v = parms.isDict() ? parms.dictLookup(key) : Object(objNull);
        *out = v.isBool() ? v.getBool() : fallback;
        return v.isNull() || v.isBool();
    };
    int columns = 0, rows = 0, damagedRows = 0;
    bool endOfLine = false, endOfBlock = true, blackIs1 = false;
    if (!number("K", 0, &fax->k) || !number("Columns", 1728, &columns) || !number("Rows", 0, &rows) ||
        !number("DamagedRowsBeforeError", 0, &damagedRows) || !flag("EndOfLine", false, &endOfLine) ||
        !flag("EncodedByteAlign", false, &fax->byteAlign) || !flag("EndOfBlock", true, &endOfBlock) ||
        !flag("BlackIs1", false, &blackIs1))
        return false;
    // libtiff finds the rows of one-dimensional and mixed data by their end-of-line codes,
    // and knows no byte alignment of two-dimensional rows: such data goes to poppler.
    if (columns != fax->width || (rows != 0 && rows != fax->height) || damagedRows != 0 ||
        (fax->k >= 0 && !endOfLine) || (fax->k < 0 && fax->byteAlign))
        return false;
    // Poppler's sample is 1 for a white fax pixel unless BlackIs1; the image paints sample
    // 1 white (a stencil leaves it unpainted), and /Decode [1 0] turns that round.
    // libtiff's decoded 1 bit is a black fax pixel.
    fax->whiteIsOne = blackIs1 != invert;
    return true;
}

// The page's placed image as fax data, when the page is that and nothing else and each
// image pixel is one page pixel at the measured size `info`.
bool PlacedFax(PDFDoc &doc, L_INT number, const PageInfo &info, qint64 fileBytes, RenderStop &stop, Fax *fax)
{
    Page *page = doc.getPage(number);
    if (!page || page->getRotate() != 0 || page->getGroup())
        return false;
    const PDFRectangle *media = page->getMediaBox(), *crop = page->getCropBox();
    if (media->x1 != 0 || media->y1 != 0 || crop->x1 != media->x1 || crop->y1 != media->y1 ||
        crop->x2 != media->x2 || crop->y2 != media->y2)
        return false;
    const Object annots = page->getAnnotsObject();
    if (!annots.isNull() && !(annots.isArray() && annots.arrayGetLength() == 0))
        return false;
    std::string name;
    Matrix ctm{};
    if (!OnePlacedXObject(*page, doc.getXRef(), &name, &ctm))
        return false;
    Dict *resources = page->getResourceDict();
    if (!resources)
        return false;
    const Object xobjects = resources->lookup("XObject");
    if (!xobjects.isDict())
        return false;
    const Object image = xobjects.dictLookup(name.c_str());
    if (!image.isStream() || !FaxImage(*image.streamGetDict(), fax) || fax->width != info.width ||
        fax->height != info.height)
        return false;
    const double sx = info.xres / 72.0, sy = info.yres / 72.0;
    const double w = media->x2, h = media->y2;
    if (std::abs(w * sx - fax->width) > kPixelSlack || std::abs(h * sy - fax->height) > kPixelSlack ||
        std::abs(ctm[0] - w) * sx > kPixelSlack || std::abs(ctm[3] - h) * sy > kPixelSlack || ctm[1] != 0 ||
        ctm[2] != 0 || std::abs(ctm[4]) * sx > kPixelSlack || std::abs(ctm[5]) * sy > kPixelSlack)
        return false;
    // The fax data as it lies in the file, read under the stop.
    Stream *raw = image.getStream()->getUndecodedStream();
    const Goffset length = raw->getBaseStream()->getLength();
    // The length a dictionary announces is believed no further than the file reaches.
    if (length <= 0 || length > fileBytes || length > Goffset(1) << 31)
        return false;
    raw->reset();
    fax->data.resize(static_cast<std::size_t>(length));
    std::size_t got = 0;
    while (got < fax->data.size()) {
        const int n = raw->doGetChars(
            static_cast<int>(std::min<std::size_t>(fax->data.size() - got, 1 << 16)), fax->data.data() + got);
        if (n <= 0 || stop.ShouldStop())
            break;
        got += static_cast<std::size_t>(n);
    }
    raw->close();
    fax->data.resize(got);
    return !stop.Stopped() && got > 0;
}

// A TIFF of one strip, the fax data, in memory: what libtiff's decoder reads.
std::vector<std::uint8_t> FaxTiff(const Fax &fax)
{
    std::vector<std::uint8_t> t;
    const auto put16 = [&](unsigned v) {
        t.push_back(static_cast<std::uint8_t>(v));
        t.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    const auto put32 = [&](std::uint32_t v) {
        put16(v & 0xFFFF);
        put16(v >> 16);
    };
    struct Tag {
        unsigned tag, type;
        std::uint32_t value;
    };
    const bool g4 = fax.k < 0;
    const std::vector<Tag> tags = {
        {TIFFTAG_IMAGEWIDTH, TIFF_LONG, std::uint32_t(fax.width)},
        {TIFFTAG_IMAGELENGTH, TIFF_LONG, std::uint32_t(fax.height)},
        {TIFFTAG_BITSPERSAMPLE, TIFF_SHORT, 1},
        {TIFFTAG_COMPRESSION, TIFF_SHORT, g4 ? 4u : 3u}, // CCITT G4 : G3
        {TIFFTAG_PHOTOMETRIC, TIFF_SHORT, PHOTOMETRIC_MINISWHITE},
        {TIFFTAG_FILLORDER, TIFF_SHORT, FILLORDER_MSB2LSB},
        {TIFFTAG_STRIPOFFSETS, TIFF_LONG, 0}, // set below
        {TIFFTAG_SAMPLESPERPIXEL, TIFF_SHORT, 1},
        {TIFFTAG_ROWSPERSTRIP, TIFF_LONG, std::uint32_t(fax.height)},
        {TIFFTAG_STRIPBYTECOUNTS, TIFF_LONG, std::uint32_t(fax.data.size())},
        {g4 ? unsigned(TIFFTAG_T6OPTIONS) : unsigned(TIFFTAG_T4OPTIONS), TIFF_LONG,
         g4 ? 0u : (fax.k > 0 ? GROUP3OPT_2DENCODING : 0u) | (fax.byteAlign ? GROUP3OPT_FILLBITS : 0u)},
    };
    const std::uint32_t start = 8 + 2 + std::uint32_t(tags.size()) * 12 + 4;
    t.insert(t.end(), {'I', 'I', 42, 0});
    put32(8);
    put16(static_cast<unsigned>(tags.size()));
    for (const Tag &tag : tags) {
        put16(tag.tag);
        put16(tag.type);
        put32(1);
        const std::uint32_t value = tag.tag == TIFFTAG_STRIPOFFSETS ? start : tag.value;
        if (tag.type == TIFF_SHORT) {
            put16(value);
            put16(0);
        } else {
            put32(value);
        }
    }
    put32(0);
    t.insert(t.end(), fax.data.begin(), fax.data.end());
    return t;
}

struct Memory {
    const std::vector<std::uint8_t> &bytes;
    toff_t at = 0;
    bool complained = false;
};

tmsize_t Read(thandle_t h, void *buffer, tmsize_t size)
{
    auto *m = static_cast<Memory *>(h);
    const toff_t n = std::min<toff_t>(toff_t(size), m->at < m->bytes.size() ? m->bytes.size() - m->at : 0);
    std::memcpy(buffer, m->bytes.data() + m->at, n);
    m->at += n;
    return tmsize_t(n);
}
tmsize_t Write(thandle_t, void *, tmsize_t)
{
    return 0;
}
toff_t Seek(thandle_t h, toff_t offset, int whence)
{
    auto *m = static_cast<Memory *>(h);
    const toff_t base = whence == SEEK_CUR ? m->at : whence == SEEK_END ? m->bytes.size() : 0;
    m->at = base + offset;
    return m->at;
}
int Close(thandle_t)
{
    return 0;
}
toff_t Size(thandle_t h)
{
    return static_cast<Memory *>(h)->bytes.size();
}
int Map(thandle_t, void **, toff_t *)
{
    return 0;
}
void Unmap(thandle_t, void *, toff_t) {}

// Every word of libtiff's about the data (a premature end of line or of the data, a row of
// the wrong length, a bad code) is damage: libtiff fills out the row and goes on, and poppler
// pads the page of fax data that ends before its last row without a word.
int Complaint(TIFF *, void *user, const char *, const char *, va_list)
{
    static_cast<Memory *>(user)->complained = true;
    return 1;
}

struct CloseTiff {
    void operator()(TIFF *t) const { TIFFClose(t); }
};

// The eight page bytes of each byte of decoded bits.
struct Expand {
    explicit Expand(bool whiteIsOne)
    {
        for (int v = 0; v < 256; ++v)
            for (int bit = 0; bit < 8; ++bit)
                bytes[std::size_t(v)][std::size_t(bit)] =
                    (((v >> (7 - bit)) & 1) != 0) == whiteIsOne ? 0xFF : 0;
    }
    std::array<std::array<std::uint8_t, 8>, 256> bytes{};
};

// Decodes the fax data into b's rows; refused when libtiff complains about it.
L_INT Decode(const Fax &fax, RenderStop &stop, BITMAPHANDLE *b, bool *declined)
{
    const std::vector<std::uint8_t> bytes = FaxTiff(fax);
    Memory memory{bytes};
    TIFFOpenOptions *options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, Complaint, &memory);
    TIFFOpenOptionsSetWarningHandlerExtR(options, Complaint, &memory);
    const std::unique_ptr<TIFF, CloseTiff> t(
        TIFFClientOpenExt("fax", "rm", &memory, Read, Write, Seek, Close, Size, Map, Unmap, options));
    TIFFOpenOptionsFree(options);
    if (!t || memory.complained || TIFFScanlineSize(t.get()) != (fax.width + 7) / 8)
        return SUCCESS;
    const Expand expand(fax.whiteIsOne);
    std::vector<std::uint8_t> row(static_cast<std::size_t>((fax.width + 7) / 8));
    std::vector<std::uint8_t> grey(static_cast<std::size_t>(fax.width) + 8);
    for (L_INT y = 0; y < fax.height; ++y) {
        if (y % kRowsPerStopCheck == 0) {
            stop.SetPercent(static_cast<L_INT>(std::int64_t(y) * 100 / fax.height));
            if (stop.ShouldStop())
                break;
        }
        if (TIFFReadScanline(t.get(), row.data(), static_cast<std::uint32_t>(y), 0) != 1 ||
            memory.complained) {
            *declined = false;
            return ERROR_FILE_FORMAT;
        }
        std::uint8_t *d = b->BitsPerPixel == 8 ? L_BitmapRow(b, y) : grey.data();
        for (std::size_t i = 0; i < row.size(); ++i)
            std::memcpy(d + i * 8, expand.bytes[row[i]].data(), std::min<std::size_t>(8, fax.width - i * 8));
        if (b->BitsPerPixel == 24) {
            std::uint8_t *bgr = L_BitmapRow(b, y);
            for (L_INT x = 0; x < fax.width; ++x, bgr += 3)
                bgr[0] = bgr[1] = bgr[2] = grey[static_cast<std::size_t>(x)];
        }
    }
    *declined = false;
    return stop.Stopped() ? stop.Result() : SUCCESS;
}

} // namespace

L_INT RenderPdfPageScan(const QString &path, L_INT number, const PageInfo &info, bool greyAllowed,
                        RenderStop &stop, BITMAPHANDLE *b, bool *declined)
{
    *declined = true;
    Fax fax;
    {
        const PdfReports reports;
        PdfInput file(path, &stop);
        if (!file.Open())
            return SUCCESS;
        const std::unique_ptr<PDFDoc> doc = OpenPdfCore(file);
        const bool placed = doc->isOk() && number >= 1 && number <= doc->getNumPages() &&
                            PlacedFax(*doc, number, info, file.size(), stop, &fax);
        if (stop.Stopped())
            return stop.Result();
        if (!placed || reports.Damaged())
            return SUCCESS;
    }
    BITMAPHANDLE page{};
    L_INT rc = NewBitmap(&page, info.width, info.height, greyAllowed ? 8 : 24, info.xres, info.yres);
    if (rc != SUCCESS)
        return rc;
    if (greyAllowed)
        imaging_detail::SetGreyPalette(page);
    rc = Decode(fax, stop, &page, declined);
    if (*declined || rc != SUCCESS) {
        L_FreeBitmap(&page);
        return rc;
    }
    *b = page;
    return SUCCESS;
}

} // namespace tessary::codec

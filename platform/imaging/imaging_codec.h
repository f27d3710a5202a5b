// Inside the imaging layer: what the file calls (imaging_file.cpp) and the codecs share.
// Every codec reads one page at the file's own depth (1, 4 or 8 bits with a palette,
// 24 bits BGR) into a fresh bitmap; the file calls convert to the depth the caller asked.
#pragma once

#include "platform/imaging/imaging.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QIODevice>
#include <QImage>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <thread>
#include <vector>

struct libdeflate_compressor;
class PDFDoc;

namespace Poppler {
class Document;
class Page;
} // namespace Poppler

namespace tessary::codec {

// What the file calls need to know of one page.
struct PageInfo {
    L_INT format = FILE_UNKNOWN;
    L_INT width = 0;
    L_INT height = 0;
    L_INT bits = 0; // the page's own depth as the codec delivers it: 1, 4, 8 or 24
    L_INT xres = 0;
    L_INT yres = 0;
    L_INT totalPages = 1;
};

// Resolution assumed when a file states none.
constexpr L_INT kDefaultResolution = 300;
// Document formats (PDF, EPS, PS, WMF) are rendered at this resolution unless the load
// options ask for another.
constexpr L_INT kDefaultRenderResolution = 200;

// ---- bitmaps and rows ------------------------------------------------------
// ERROR_IMAGE_TOO_LARGE for a page of more than kMaxPagePixels, else SUCCESS. Codecs ask
// as soon as they know the size, before they allocate anything for the page.
L_INT CheckPageSize(std::int64_t width, std::int64_t height);
// Points at a resolution as whole pixels (halves to even, at least 1); False when the result
// does not fit an int.
bool PointsToPixels(double points, double dpi, L_INT *pixels);
// Resolutions stored per metre (PNG, BMP) as dots per inch and back, rounded to the nearest
// both ways so that every whole dpi survives a round trip; a positive value never becomes 0
// (1 dpi is 39.37 per metre). DpiFromPerMetre gives 0 for none or an absurd value.
L_INT DpiFromPerMetre(std::int64_t perMetre);
std::uint32_t PerMetreFromDpi(L_INT dpi);
// A fresh bitmap with the given resolution (kDefaultResolution where 0 or less).
L_INT NewBitmap(BITMAPHANDLE *bitmap, L_INT width, L_INT height, L_INT bits, L_INT xres, L_INT yres);
// Palette of `count` grey levels from black to white (white to black when inverted).
void SetGreyPalette(BITMAPHANDLE *bitmap, L_INT count, bool inverted);
// An 8-bit bitmap whose pixels are indices into its palette (what PaletteDeflater reads).
inline bool IsPaletteBitmap(const BITMAPHANDLE &b)
{
    return b.BitsPerPixel == 8 && b.pPalette;
}
// One row as R, G, B bytes (width * 3), whatever the bitmap's depth.
void RowToRGB(const BITMAPHANDLE &bitmap, L_INT row, std::uint8_t *rgb);
// Rows as R, G, B bytes like RowToRGB; an 8-bit palette bitmap's rows go through one table
// look-up a pixel. Row needs width * 3 + 1 bytes: the last pixel writes one byte beyond.
class RgbRows
{
public:
    explicit RgbRows(const BITMAPHANDLE &bitmap);
    void Row(L_INT row, std::uint8_t *rgb) const;
    // Row y's pixels are those of the row above it (always false for the first row).
    bool SameAsAbove(L_INT row) const;

private:
    const BITMAPHANDLE &b;
    std::uint32_t table[256] = {};
    bool byTable = false;
};
// Converts between depths where no colour is lost: 1/4/8 to 8 or 24, 1 to 4, 24 to 32
// and back. ERROR_BITS_PER_PIXEL for a reduction. src is freed on success.
L_INT ConvertDepth(BITMAPHANDLE *src, L_INT bits);

// Turns 1-bit rows into 8-bit rows, eight pixels per table look-up.
class BitExpander
{
public:
    BitExpander(std::uint8_t zero, std::uint8_t one);
    void Row(const std::uint8_t *src, L_INT width, std::uint8_t *dst) const;

private:
    std::uint64_t table[256];
};

// Reports row progress through the status callback and carries its abort.
class RowProgress
{
public:
    explicit RowProgress(L_INT rows) : total(rows > 0 ? rows : 1) {}
    // ERROR_USER_ABORT when the callback asked to stop, else SUCCESS.
    L_INT Row(L_INT row);

private:
    L_INT total;
    L_INT lastPercent = -1;
};

// ---- files written in pieces on several threads ---------------------------
// One piece of a file: its encoded bytes and a check value of the encoder's choice.
struct Piece {
    std::vector<std::uint8_t> bytes;
    std::uint32_t check = 0;
};
// Encodes piece `piece` with the scratch memory of `worker` (0 .. workers - 1); throws
// std::bad_alloc when memory runs out. Runs on any of the workers.
using PieceEncoder = std::function<void(int piece, int worker, Piece &out)>;
// Writes one encoded piece; runs on the calling thread, in piece order.
using PieceWriter = std::function<L_INT(int piece, Piece &encoded)>;
// The workers EncodeInPieces will use for `count` pieces (the layer's thread rule).
int PieceWorkers(int count);
// Encodes `count` pieces on PieceWorkers(count) threads and writes them in order on the
// calling thread, which reports the progress and hears a cancel. A few pieces at most wait
// to be written, so memory stays bounded whatever the compression gains.
L_INT EncodeInPieces(int count, const PieceEncoder &encode, const PieceWriter &write);
// Takes one run of a zlib stream, in order: head (the zlib header, first run only), a piece
// of the deflate data, and tail (the Adler-32 of the whole, last run only); head and tail
// are empty elsewhere.
using ZlibPieceWriter =
    std::function<L_INT(std::span<const std::uint8_t> head, std::span<const std::uint8_t> body,
                        std::span<const std::uint8_t> tail)>;
// One zlib stream made of `count` pieces encoded by EncodeInPieces: each piece is raw
// deflate that the next can follow (Deflater::Raw, PaletteDeflater::Raw), its check the
// Adler-32 of the rawSize(piece) bytes it stands for.
L_INT DeflateInPieces(int count, const PieceEncoder &encode,
                      const std::function<std::size_t(int piece)> &rawSize, const ZlibPieceWriter &write);

// Deflate at one level, with its own memory: one per worker.
class Deflater
{
public:
    explicit Deflater(int level);
    ~Deflater();
    Deflater(const Deflater &) = delete;
    Deflater &operator=(const Deflater &) = delete;
    // Appends the raw deflate stream of `in` to `out`. Unless `last`, the stream ends in an
    // empty stored block instead of a final block, so that the next piece's stream can
    // follow it: the pieces then make one stream.
    void Raw(const std::uint8_t *in, std::size_t size, bool last, std::vector<std::uint8_t> &out);
    // Appends a whole zlib stream (header, deflate stream, Adler-32) of `in` to `out`.
    void Zlib(const std::uint8_t *in, std::size_t size, std::vector<std::uint8_t> &out);

private:
    libdeflate_compressor *compressor;
    std::vector<std::uint8_t> scratch;
};
// Deflate of an 8-bit palette bitmap's rows as the R, G, B bytes they stand for (RgbRows), or
// as their indices, found by comparing the indices with the pixel to the left and the row above: on
// drawings several times quicker than a general compressor, with files about as small.
// One per worker; the bitmap is only read.
class PaletteDeflater
{
public:
    // Where a match copies from: the pixel to the left, one of the row above's pixels, or
    // (in PNG rows) the byte before.
    static constexpr int kSources = 9;
    // What the stream holds: the rows' colours alone (TIFF strips); PNG rows, each a
    // filter-type byte and then the first row's colours or a later row's difference from
    // the row above (the Up filter); or the rows' indices themselves, a byte a pixel (an
    // image in an indexed colour space).
    enum class Rows { Colours, PngUp, Indices };
    explicit PaletteDeflater(const BITMAPHANDLE &bitmap, Rows layout = Rows::Colours);
    // Appends a whole zlib stream of rows first .. end - 1 to `out`.
    void Zlib(L_INT first, L_INT end, std::vector<std::uint8_t> &out);
    // Appends the raw deflate stream of rows first .. end - 1 to `out`, joinable like
    // Deflater::Raw's unless `last`, and returns the Adler-32 of the bytes it stands for.
    // Matches may copy from row first - 1: the stream of the rows before must precede it.
    std::uint32_t Raw(L_INT first, L_INT end, bool last, std::vector<std::uint8_t> &out);

private:
    void ColourRow(L_INT y, bool aboveKnown, std::uint32_t &adler);
    void UpRow(L_INT y, bool aboveKnown, std::uint32_t &adler);
    std::uint32_t Blocks(L_INT first, L_INT end, bool aboveFirst, bool last, std::vector<std::uint8_t> &out);

    const BITMAPHANDLE &b;
    const Rows rows;
    const int unit; // bytes a pixel stands for in the stream
    const std::size_t rowBytes;
    int distance[kSources] = {}; // in bytes; 0 for a source beyond deflate's window
    std::uint8_t colours[256][3] = {};
    std::uint32_t byteSum[256] = {}, laterSum[256] = {}; // R + G + B and G + 2 B of each colour
    std::vector<std::uint32_t> symbols;
    std::vector<std::uint16_t> keysNow, keysAbove; // Up-filtered rows' keys
    L_INT keysAboveRow = -1;                       // the row keysAbove holds
};
// Turns the complete raw deflate stream that starts at `from` in `stream` into one that
// the next stream may follow (see Deflater::Raw). False when it is not a complete stream.
bool MakeJoinable(std::vector<std::uint8_t> &stream, std::size_t from);
std::uint32_t Adler32(std::uint32_t adler, const std::uint8_t *data, std::size_t size);
std::uint32_t Adler32Combine(std::uint32_t first, std::uint32_t second, std::size_t secondSize);
std::uint32_t Crc32(std::uint32_t crc, const void *data, std::size_t size);

// ---- codecs: Info fills PageInfo for one page (1-based); Load reads it --------
L_INT TiffInfo(const QString &path, L_INT page, PageInfo *info);
// wantBits 8 reads a bilevel page straight into 8-bit grey rows; other values read the
// page at its own depth.
L_INT TiffLoad(const QString &path, L_INT page, L_INT wantBits, BITMAPHANDLE *bitmap, PageInfo *info);
// The first page of the TIFF that `file` is once its first tags.size() bytes are replaced
// by `tags` (a CALS image behind the tags that describe it). The file is mapped, not read
// whole: the decoder touches only what it decodes. Any warning of the decoder refuses the
// page.
L_INT TiffLoadOverlaid(QFile &file, const QByteArray &tags, BITMAPHANDLE *bitmap, PageInfo *info);
L_INT TiffSave(const QString &path, const BITMAPHANDLE &bitmap);

L_INT CalsInfo(const QString &path, PageInfo *info);
L_INT CalsLoad(const QString &path, BITMAPHANDLE *bitmap, PageInfo *info);

L_INT PngInfo(const QString &path, PageInfo *info);
L_INT PngLoad(const QString &path, BITMAPHANDLE *bitmap, PageInfo *info);
L_INT PngLoadMemory(const QByteArray &data, BITMAPHANDLE *bitmap, PageInfo *info);
// A page that a helper program rendered keeps the resolution it was rendered at, and the
// page information follows the bitmap it became.
inline L_INT AdoptRenderedPage(BITMAPHANDLE *bitmap, PageInfo *info)
{
    bitmap->XResolution = info->xres;
    bitmap->YResolution = info->yres;
    info->width = bitmap->Width;
    info->height = bitmap->Height;
    info->bits = bitmap->BitsPerPixel;
    return SUCCESS;
}
L_INT PngSave(const QString &path, const BITMAPHANDLE &bitmap);
// The bitmap's rows at 24 bits as PNG rows (a filter-type byte, then the row's R, G, B
// bytes, plain or as their difference from the row above) in one zlib stream, deflated in
// pieces on the layer's workers (EncodeInPieces): what a PNG's IDAT chunks hold, and what a
// PDF image with PNG predictors decodes. The status callback hears the progress and can stop it.
L_INT DeflatePngRows(const BITMAPHANDLE &bitmap, const ZlibPieceWriter &write);

L_INT JpegInfo(const QString &path, PageInfo *info);
L_INT JpegLoad(const QString &path, BITMAPHANDLE *bitmap, PageInfo *info);

L_INT GifInfo(const QString &path, PageInfo *info);
L_INT GifLoad(const QString &path, BITMAPHANDLE *bitmap, PageInfo *info);

// BMP (and any other format Qt reads).
L_INT QtImageInfo(const QString &path, L_INT format, PageInfo *info);
L_INT QtImageLoad(const QString &path, L_INT format, BITMAPHANDLE *bitmap, PageInfo *info);

// Poppler reports what it finds wrong in a file through one process-wide callback, on the
// thread that reads the file. The layer routes each report to the PdfReports that thread
// holds (none: dropped), never to the standard error stream. Call before poppler opens a
// document: it takes effect once, before any worker can render.
void QuietPoppler();
// True when a report of poppler's tells of damage: an object not where the cross-reference
// table says, or a stream whose data ends early or cannot be decoded. A substituted font, an
// unknown operator and the like are not damage, and neither is a missing object by itself:
// it is damage only where the page draws it (CheckPdfPage).
bool IsPdfDamageReport(const QString &message);
// Held on the stack around every open and render of a PDF: while it lives, what poppler says
// on this thread reaches it. A watch made inside another passes damage on to it when it ends.
// A Strict watch, held while what a page draws is fetched, also counts a missing object; a
// Lenient one does not, nor what poppler says while it rebuilds its table after one (it is
// then Rebuilt).
class PdfReports
{
public:
    enum Missing { Lenient, Strict, Rebuilt };
    explicit PdfReports(Missing missing = Lenient);
    Missing Counts() const { return fMissing; }
    void Rebuilding() { fMissing = Rebuilt; }
    ~PdfReports();
    PdfReports(const PdfReports &) = delete;
    PdfReports &operator=(const PdfReports &) = delete;
    bool Damaged() const { return fDamaged; }
    void Damage() { fDamaged = true; }

private:
    PdfReports *fOuter;
    Missing fMissing;
    bool fDamaged = false;
};
// Poppler builds process-wide state lazily, unguarded, in a document's first render: call
// before renders may run side by side on several threads (it renders a blank page once).
void BuildSharedRenderStateOnce();
// What ends a render of a document page before it is drawn: the status callback of the
// thread that made it (a cancel), Cancel from any thread, or the layer's time limit for one
// page (L_SetRenderTimeLimit), counted from the moment it was made. Poppler asks it while it
// draws, so that a page of millions of strokes stops within moments.
class RenderStop
{
public:
    RenderStop();
    RenderStop(const RenderStop &) = delete;
    RenderStop &operator=(const RenderStop &) = delete;
    // A rectangle of the page drawn as renderToImage draws it, with the abort check; a null
    // image when it was stopped, for what poppler drew until then is not the page.
    QImage Render(const Poppler::Page &page, double xres, double yres, int x, int y, int w, int h);
    // True once the render must end. Any thread may ask; only the thread that made it polls
    // its status callback (at most every few milliseconds, with the percentage last set).
    bool ShouldStop();
    void Cancel();
    void SetPercent(L_INT percent) { fPercent = percent; }
    // Counts time the page already took in an earlier call (its check, when the load trusts
    // that verdict) against its limit; made before any other thread asks the stop.
    void Spent(std::chrono::steady_clock::duration earlier) { fDeadline -= earlier; }
    bool Stopped() const { return fResult.load() != SUCCESS; }
    // SUCCESS, ERROR_USER_ABORT or ERROR_RENDER_TIMEOUT.
    L_INT Result() const { return fResult.load(); }

private:
    void Stop(L_INT why);
    const std::thread::id fOwner;
    std::chrono::steady_clock::time_point fDeadline;
    std::chrono::steady_clock::time_point fNextPoll;
    std::atomic<L_INT> fPercent{0};
    std::atomic<L_INT> fResult{SUCCESS};
};

// A PDF file as poppler reads it, for Poppler::Document::load and the page check's core
// document (OpenPdfCore): every read asks the stop being watched, and once that stop was
// raised the file reads as ended, so that nothing poppler does (opening the document, reading
// an object stream to its end, skipping blanks in a content stream) outlasts a cancel or the
// time limit by more than moments. It must outlive every document that reads it. A file
// read by one thread at a time; the stop may be any thread's (another thread than the stop's
// own hears its cancel and time limit, not its status callback).
class PdfInput : public QIODevice
{
public:
    explicit PdfInput(const QString &path, RenderStop *stop = nullptr);
    ~PdfInput() override;
    // Opens the file for reading; false when it cannot be.
    bool Open();
    // The stop asked from now on (null: none); gives the one asked until now.
    RenderStop *Watch(RenderStop *stop);
    bool isSequential() const override { return false; }
    qint64 size() const override;

protected:
    qint64 readData(char *data, qint64 max) override;
    qint64 writeData(const char *data, qint64 size) override;

private:
    QFile fFile;
    std::atomic<RenderStop *> fStop;
};
// Watches a stop for as long as it lives, then the one watched before.
class PdfInputWatch
{
public:
    PdfInputWatch(PdfInput &file, RenderStop &stop) : fFile(file), fBefore(file.Watch(&stop)) {}
    ~PdfInputWatch() { fFile.Watch(fBefore); }
    PdfInputWatch(const PdfInputWatch &) = delete;
    PdfInputWatch &operator=(const PdfInputWatch &) = delete;

private:
    PdfInput &fFile;
    RenderStop *fBefore;
};
// A poppler document and the file it reads (which outlives it).
struct PdfDocument {
    PdfDocument();
    PdfDocument(PdfDocument &&) noexcept;
    PdfDocument &operator=(PdfDocument &&) noexcept;
    ~PdfDocument();
    std::shared_ptr<PdfInput> file;
    std::unique_ptr<Poppler::Document> doc;
};
// Opens a PDF for poppler through a PdfInput that watches `stop`: SUCCESS, ERROR_FILE_READ,
// ERROR_FILE_PASSWORD, ERROR_FILE_FORMAT when poppler cannot open it or reports damage while
// it does, or the stop's result when it was raised meanwhile.
L_INT OpenPdfDocument(const QString &path, RenderStop &stop, PdfDocument *out);
// The file as poppler's core document (libpoppler-private-dev), read through the file.
std::unique_ptr<PDFDoc> OpenPdfCore(PdfInput &file);

// PDF's white-space characters, digits and delimiters, as its lexer reads them.
inline bool PdfWhite(int c)
{
    return c == 0 || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}
inline bool PdfDigit(int c)
{
    return c >= '0' && c <= '9';
}
inline bool PdfDelimiter(int c)
{
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' ||
           c == '/' || c == '%';
}
// ERROR_FILE_FORMAT when the PDF does not end as a complete file does (a startxref and
// %%EOF near its end: poppler would rebuild a cut file and pad what is missing), when its
// startxref does not lead to a cross-reference section, or its trailer to a catalog (poppler
// would rebuild its table by reading the whole file), when a JPEG image's data stops before its end marker,
// or when it names an object number (in a /Size, a cross-reference subsection, an /Index or an object header)
// beyond the objects the file could hold, for which poppler would allocate its whole table, or when a
// linearized file's /T misses its main table's entries and that table is not whole (poppler would
// rebuild its table from the objects it finds); else SUCCESS.
// Reads the whole file.
L_INT CheckPdfFile(const QString &path);
// Whether the cross-reference section at the offset given (a table, or a stream object)
// comes with a trailer whose /Root leads to an object that is there; false where poppler
// would rebuild the whole table to find one. Reads that section, and older ones only as far
// as they are needed to find the catalog's entry.
bool TrailerFindsCatalog(QFile &file, qint64 crossReference);
// A linearized file's /T leads poppler straight to the entries of its main cross-reference
// table; where it points elsewhere (some writers point at the section's header) poppler
// rebuilds its table from the objects it finds, the same objects only where the table is
// whole. True when /T is right, the file is not linearized, or the table it meant is whole
// (every entry, and the object header each in-use one leads to).
bool LinearizedTableReadable(QFile &file);
// ERROR_FILE_FORMAT when something page `page` of the PDF draws is missing or damaged: its
// content streams, the images, forms, fonts, patterns, shadings and colour spaces they use
// (recursively) and its annotations' appearances. A reference to a missing object from
// anything not drawn (an annotation's entry in the page's list, an outline) is read as
// nothing, as the PDF rules read it. Each stream the page draws is read again with our own
// decoders (Flate with its checksum, JPEG's entropy data, ASCII85's alphabet), and an image
// (inline ones too) whose decoded data is shorter than its rows need, or a sampled function
// shorter than its /Size needs, is damage. ERROR_FILE_PASSWORD for an
// encrypted file that needs a password; ERROR_PAGE_NOT_FOUND for a page the file lacks.
// The walk and its readings ask `stop` (a cancel, the page's time limit) every few hundred
// objects and every piece of data they read, for a small stream may inflate to gigabytes; a
// stopped walk gives the stop's result (ERROR_USER_ABORT, ERROR_RENDER_TIMEOUT). Without one
// it makes its own, counted from the call.
L_INT CheckPdfPage(const QString &path, L_INT page, RenderStop *stop = nullptr);
// Runs `check` (the file's and the page's checks) unless that page of that very file was found
// sound before: a sound verdict is remembered by the file's identity (device, inode, size,
// change and modification times) as it was before and after the check, and a file that
// differs in any of them is checked again. Only SUCCESS is remembered, with the time the check
// took, which a page whose check is passed over counts against its limit (`spent`): checking
// and drawing a page share one limit, whichever call does each.
L_INT CheckPdfPageOnce(const QString &path, L_INT page, const std::function<L_INT()> &check,
                       std::chrono::steady_clock::duration *spent);
// A stream's data read in pieces: fills up to `max` bytes and gives how many (0 at its end).
using PdfByteSource = std::function<qsizetype(std::uint8_t *buffer, qsizetype max)>;
enum class FlateVerdict { Intact, Damaged, Short, Stopped };
// Inflates a zlib stream: Damaged for a bad code, distance or checksum, Short when the
// deflate data stops before its last block ends (a missing checksum alone is harmless).
// restart() is called before each reading of the data (a stream that stops short is read
// twice). inflated: the bytes it inflated to. limit (> 0): inflating ends without fault once
// that many bytes came out (Intact; what follows is not read). Stopped when `stop` said so.
FlateVerdict CheckFlateData(const std::function<void()> &restart, const PdfByteSource &read,
                            std::int64_t *inflated, RenderStop *stop = nullptr, std::int64_t limit = 0);
// False when ASCII85 data holds a character outside the format's alphabet before its end, or
// when `stop` ended the reading.
bool Ascii85DataIntact(const PdfByteSource &read, RenderStop *stop = nullptr);
// Decodes a JPEG's entropy data at an eighth of its size: false on an error or any warning
// of libjpeg's (data cut short, a marker inside a scan, a bad code) but fill bytes between
// the last scan and the end-of-image marker, for a header whose blocks the data could not
// fill or whose quantization table is all zero (refused before libjpeg allocates for the
// image), or when `stop` ended the reading. `length`: the data's bytes where they are known
// (a stream's own data in the file); else the data is read twice (restart() before each),
// first for its length.
bool DctDataIntact(const std::function<void()> &restart, const PdfByteSource &read,
                   RenderStop *stop = nullptr, std::int64_t length = -1);
// Draws a page of the measured size `info` whole, in one render, when what it draws is mostly
// images (declined: false); a page of line work, patterns, shadings or transparency, or one
// too large to hold whole, is declined (SUCCESS, declined true) and goes to the bands. The
// result is the page its bands would make: 8-bit grey when greyAllowed and every pixel is
// grey, else 24-bit. Runs on the calling thread under `stop`, while the caller holds a poppler
// document of the Qt binding open (which keeps poppler's global parameters alive).
L_INT RenderPdfPageWhole(const QString &path, L_INT number, const PageInfo &info, bool greyAllowed,
                         RenderStop &stop, BITMAPHANDLE *b, bool *declined);
// Decodes a page that is one fax-coded 1-bit stencil, each of its pixels one pixel of the page
// at the measured size `info`, and nothing else, straight into the page's bitmap (8-bit grey
// when greyAllowed, else 24-bit): the pixels poppler would draw. Any other page is declined
// (SUCCESS, declined true) for the other roads to draw; fax data the decoder finds damaged or
// cut short is refused (ERROR_FILE_FORMAT). Runs on the calling thread under `stop`, as
// RenderPdfPageWhole does.
L_INT RenderPdfPageScan(const QString &path, L_INT number, const PageInfo &info, bool greyAllowed,
                        RenderStop &stop, BITMAPHANDLE *b, bool *declined);
// A one-page PDF whose page of width x height points is empty.
QByteArray BlankPdf(double width, double height);
L_INT PdfInfo(const QString &path, L_INT page, const LOADFILEOPTION &options, PageInfo *info);
// greyAllowed: a page whose every pixel is grey comes as an 8-bit identity-grey bitmap
// (else every page comes at 24 bits).
L_INT PdfLoad(const QString &path, L_INT page, const LOADFILEOPTION &options, bool greyAllowed,
              BITMAPHANDLE *bitmap, PageInfo *info);
L_INT PdfSave(const QString &path, const BITMAPHANDLE &bitmap);

// A page's box in points, as a PostScript file's comments give it; an A4 sheet by default.
struct PostScriptBox {
    double llx = 0, lly = 0, urx = 595, ury = 842;
};
// The four numbers of a bounding box comment; false unless they make a box with an area.
bool ParsePostScriptBox(QByteArrayView numbers, PostScriptBox *box);
// A PostScript file's pages as its structuring comments lay them out: where each %%Page:
// comment of the document itself starts (those of documents embedded in a page do not
// count), the %%PageBoundingBox each page gives, and where the trailer after the last page
// starts (-1 when there is none), and how many %%Page: comments follow a line feed in the
// whole file, embedded ones too. Reads the whole file.
struct PostScriptPages {
    std::vector<qint64> starts;
    std::vector<std::optional<PostScriptBox>> boxes;
    qint64 trailer = -1;
    qint64 size = 0;
    qint64 comments = 0;
};
PostScriptPages ReadPostScriptPages(const QString &path);
// True when Ghostscript's error output tells of an error in the page: its own report, or
// one a file's own error handler wrote before it went on as if nothing had happened.
bool GhostscriptReportsError(QByteArrayView text);

// An EPS file with a binary header (it starts with C5 D0 D3 C6) holds its PostScript and its
// previews in sections the header places. CheckEpsSections: ERROR_FILE_FORMAT unless the
// PostScript section lies whole in the file and every stretch that no section claims holds
// nothing but fill (NUL, Ctrl-D, white space); a preview cut short is harmless. On success
// gives where the PostScript section starts and its length.
bool HasEpsBinaryHeader(QByteArrayView head);
L_INT CheckEpsSections(const QString &path, qint64 *postScriptFrom, qint64 *postScriptLength);

// EPS and PS through the Ghostscript program.
L_INT PostScriptInfo(const QString &path, L_INT format, L_INT page, const LOADFILEOPTION &options,
                     PageInfo *info);
L_INT PostScriptLoad(const QString &path, L_INT format, L_INT page, const LOADFILEOPTION &options,
                     BITMAPHANDLE *bitmap, PageInfo *info);
// Runs a helper program with the layer's time limit; the status callback can stop it, and
// it is killed when the program ends. SUCCESS, ERROR_EXTERNAL_TOOL (missing or crashed),
// ERROR_TOOL_TIMEOUT, ERROR_USER_ABORT, or kToolRefusedInput when it ran and ended with an
// error code; never seen by callers. Its error output goes to `errors` piece by piece as it
// comes (dropped when none is given), so that no amount of it is ever held.
constexpr L_INT kToolRefusedInput = -1024;
L_INT RunTool(const QString &program, const QStringList &args, QByteArray *output,
              const std::function<void(const QByteArray &)> &errors = {});
// The time a helper program may run, 30 s; tests shorten it (0 or less puts it back).
void SetToolTimeLimit(int milliseconds);

L_INT WmfInfo(const QString &path, const LOADFILEOPTION &options, PageInfo *info);
L_INT WmfLoad(const QString &path, const LOADFILEOPTION &options, BITMAPHANDLE *bitmap, PageInfo *info);

// Resolution a document page is rendered at.
L_INT RenderXRes(const LOADFILEOPTION &options);
L_INT RenderYRes(const LOADFILEOPTION &options);

} // namespace tessary::codec

// The data of a PDF stream read again with decoders of our own, for damage poppler passes in
// silence: its inflater checks no Adler-32, its JPEG reader sends libjpeg's warnings to the
// standard error stream only, and its ASCII85 reader skips what is not of the alphabet. Each
// check reads its input in pieces and holds a fixed amount of memory (a progressive JPEG
// excepted: libjpeg keeps its coefficients, as poppler must to draw it, within a bound).
#include "platform/codecs/codec_jpeg_source.h"
#include "platform/imaging/imaging_codec.h"

#include <algorithm>
#include <csetjmp>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>
#include <zlib.h>

namespace tessary::codec {

namespace {

constexpr qsizetype kPiece = 64 * 1024;

// True once `stop` (none: never) ends the reading. Asked for every piece read or inflated:
// the stop itself asks the status callback no more than every few milliseconds.
bool Stopped(RenderStop *stop)
{
    return stop && stop->ShouldStop();
}

// Inflates the data again without its two-byte zlib header: true when the final deflate
// block ends in it (only the checksum after it is missing or cut).
bool RawDeflateEnds(const PdfByteSource &read, RenderStop *stop)
{
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK)
        return false;
    std::vector<std::uint8_t> in(static_cast<std::size_t>(kPiece)), out(static_cast<std::size_t>(kPiece));
    qsizetype header = 2;
    int rc = Z_OK;
    while (rc == Z_OK) {
        if (z.avail_in == 0) {
            const qsizetype n = read(in.data(), kPiece);
            if (n <= 0)
                break;
            const qsizetype skip = std::min(header, n);
            header -= skip;
            z.next_in = in.data() + skip;
            z.avail_in = static_cast<uInt>(n - skip);
            if (z.avail_in == 0)
                continue;
        }
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        rc = inflate(&z, Z_NO_FLUSH);
        if (rc == Z_BUF_ERROR && z.avail_in == 0)
            rc = Z_OK;
        if (Stopped(stop))
            break;
    }
    inflateEnd(&z);
    return rc == Z_STREAM_END;
}

} // namespace

FlateVerdict CheckFlateData(const std::function<void()> &restart, const PdfByteSource &read,
                            std::int64_t *inflated, RenderStop *stop, std::int64_t limit)
{
    *inflated = 0;
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return FlateVerdict::Damaged;
    std::vector<std::uint8_t> in(static_cast<std::size_t>(kPiece)), out(static_cast<std::size_t>(kPiece));
    restart();
    int rc = Z_OK;
    bool ended = false;
    while (rc == Z_OK) {
        if (z.avail_in == 0) {
            const qsizetype n = read(in.data(), kPiece);
            if (n <= 0) {
                ended = true;
                break;
            }
            z.next_in = in.data();
            z.avail_in = static_cast<uInt>(n);
        }
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        rc = inflate(&z, Z_NO_FLUSH);
        const auto produced = static_cast<std::int64_t>(out.size() - z.avail_out);
        *inflated += produced;
        if (rc == Z_BUF_ERROR && z.avail_in == 0)
            rc = Z_OK;
        if (rc == Z_OK && limit > 0 && *inflated >= limit)
            rc = Z_STREAM_END; // all the reader needs came out whole: the rest is not its data
        if (Stopped(stop)) {
            inflateEnd(&z);
            return FlateVerdict::Stopped;
        }
    }
    inflateEnd(&z);
    if (rc == Z_STREAM_END)
        return FlateVerdict::Intact;
    if (!ended)
        return FlateVerdict::Damaged; // a bad code, distance or checksum
    // The data stopped before the stream's end. Some writers leave out the checksum: harmless
    // when the deflate data itself is whole, which a second reading without the header tells.
    restart();
    const bool ends = RawDeflateEnds(read, stop);
    if (stop && stop->Stopped())
        return FlateVerdict::Stopped;
    return ends ? FlateVerdict::Intact : FlateVerdict::Short;
}

bool Ascii85DataIntact(const PdfByteSource &read, RenderStop *stop)
{
    std::vector<std::uint8_t> in(static_cast<std::size_t>(kPiece));
    int inGroup = 0;
    for (qsizetype n; (n = read(in.data(), kPiece)) > 0;) {
        if (Stopped(stop))
            return false;
        for (qsizetype i = 0; i < n; ++i) {
            const std::uint8_t c = in[static_cast<std::size_t>(i)];
            if (c == '~')
                return true; // the end of the data: what follows is not read
            if (PdfWhite(c))
                continue;
            if (c == 'z' && inGroup == 0)
                continue;
            if (c < '!' || c > 'u')
                return false;
            inGroup = (inGroup + 1) % 5;
        }
    }
    return true;
}

namespace {

void OnDctError(j_common_ptr c)
{
    std::longjmp(*static_cast<std::jmp_buf *>(c->client_data), 1);
}

void OnDctMessage(j_common_ptr) {}

// Fill bytes a writer left between the last scan and the end-of-image marker: a few. A scan's
// tail zeroed up to the marker leaves hundreds or thousands.
constexpr int kFillBytes = 64;

// Every warning about the image's data is damage (data cut, a marker inside a scan, a bad
// code) but fill bytes before the end-of-image marker.
void OnDctEmit(j_common_ptr c, int level)
{
    if (level >= 0)
        return;
    const int code = c->err->msg_code;
    // What a header says beside the image (a JFIF revision, a colour transform code, an ICC
    // profile's pieces) changes no block of it.
    if (code == JWRN_JFIF_MAJOR || code == JWRN_ADOBE_XFORM || code == JWRN_BOGUS_ICC)
        return;
    if (!JpegPieceSource::FillBeforeEnd(reinterpret_cast<j_decompress_ptr>(c), kFillBytes))
        OnDctError(c);
}

// The coefficients a progressive image keeps (128 bytes a block of 8 x 8 pixels), as the
// file reader allows them; libjpeg's other buffers are a few rows of blocks.
constexpr std::int64_t kCoefficientBudget = std::min<std::int64_t>(std::int64_t{1} << 30, kMaxPagePixels * 4);
constexpr long kDctMemory = static_cast<long>(kCoefficientBudget + (std::int64_t{64} << 20));

// The bytes the data holds, read through once.
std::int64_t Length(const PdfByteSource &read, RenderStop *stop)
{
    std::vector<std::uint8_t> piece(static_cast<std::size_t>(kPiece));
    std::int64_t length = 0;
    for (qsizetype n; (n = read(piece.data(), kPiece)) > 0 && !Stopped(stop);)
        length += n;
    return length;
}

} // namespace

bool DctDataIntact(const std::function<void()> &restart, const PdfByteSource &read, RenderStop *stop,
                   std::int64_t known)
{
    if (known < 0)
        restart();
    // Held in memory: libjpeg's errors come back by longjmp.
    const volatile std::int64_t length = known >= 0 ? known : Length(read, stop);
    if (Stopped(stop))
        return false;
    restart();
    JpegPieceSource source(read);
    jpeg_error_mgr error{};
    std::jmp_buf jump;
    jpeg_decompress_struct c{};
    c.err = jpeg_std_error(&error);
    error.error_exit = OnDctError;
    error.output_message = OnDctMessage;
    error.emit_message = OnDctEmit;
    c.client_data = &jump;
    std::vector<JSAMPLE> row;
    if (setjmp(jump)) {
        jpeg_destroy_decompress(&c);
        return false;
    }
    jpeg_create_decompress(&c);
    c.mem->max_memory_to_use = kDctMemory;
    source.Attach(&c);
    jpeg_read_header(&c, TRUE);
    // A header whose blocks the data could not fill is refused before libjpeg allocates for
    // them (a progressive image keeps all its coefficients).
    if (CheckJpegHeader(&c, length, kCoefficientBudget) != SUCCESS)
        OnDctError(reinterpret_cast<j_common_ptr>(&c));
    // At an eighth of the size each block becomes one pixel from its first coefficient: the
    // entropy data is decoded whole, the transform costs next to nothing, and a single image
    // row is held.
    c.scale_num = 1;
    c.scale_denom = 8;
    c.do_fancy_upsampling = FALSE;
    c.dct_method = JDCT_IFAST;
    jpeg_start_decompress(&c);
    row.resize(static_cast<std::size_t>(c.output_width) * static_cast<std::size_t>(c.output_components));
    JSAMPROW rows[1] = {row.data()};
    bool stopped = false;
    while (c.output_scanline < c.output_height && !(stopped = Stopped(stop)))
        jpeg_read_scanlines(&c, rows, 1);
    if (!stopped)
        jpeg_finish_decompress(&c);
    const bool intact = !source.RanOut() && !stopped;
    jpeg_destroy_decompress(&c);
    return intact;
}

} // namespace tessary::codec

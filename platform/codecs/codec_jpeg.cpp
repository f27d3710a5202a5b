// JPEG through libjpeg-turbo, row by row, colour straight into B, G, R rows.
// libjpeg reports errors by longjmp: state that must survive it lives in the caller.
// Damaged data only draws warnings from libjpeg, which then goes on with grey or garbage
// rows; the first warning refuses the page instead.
#include "platform/codecs/codec_jpeg_source.h"
#include "platform/imaging/imaging_codec.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jerror.h>
#include <jpeglib.h>

namespace tessary::codec {

namespace {

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

// A page read in several scans (progressive, or one scan per component) keeps every
// coefficient of the page in memory until the last scan: 128 bytes an 8 x 8 block.
constexpr std::int64_t kCoefficientBudget = std::min<std::int64_t>(std::int64_t{1} << 30, kMaxPagePixels * 4);
// libjpeg's other buffers are a few rows of the page.
constexpr long kLibraryMemory = static_cast<long>(kCoefficientBudget + (std::int64_t{256} << 20));
// Writers use about ten scans; thousands of empty ones would each sweep the whole page.
constexpr int kMaxScans = 500;

void OnError(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<ErrorManager *>(cinfo->err)->jump, 1);
}

void OnMessage(j_common_ptr) {}

// A file cut short, a marker inside a scan, a bad code: libjpeg warns and fills in.
void OnEmit(j_common_ptr cinfo, int level)
{
    if (level < 0 &&
        !JpegPieceSource::FillBeforeEnd(reinterpret_cast<j_decompress_ptr>(cinfo), kMostFillBeforeJpegEnd))
        OnError(cinfo);
}

void OnProgress(j_common_ptr cinfo)
{
    if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxScans)
        OnError(cinfo);
}

struct DecodeState {
    jpeg_decompress_struct cinfo;
    ErrorManager error;
    BITMAPHANDLE b{};
    jpeg_progress_mgr progress{};
    JSAMPLE *cmyk = nullptr;
    L_INT rc = SUCCESS;
};

L_INT Dpi(const jpeg_decompress_struct &c, bool x)
{
    const double v = x ? c.X_density : c.Y_density;
    const double dpi = c.density_unit == 1 ? v : c.density_unit == 2 ? v * 2.54 : 0;
    return dpi < 1 || dpi > 100000 ? 0 : static_cast<L_INT>(std::nearbyint(dpi));
}

void FillInfo(const jpeg_decompress_struct &c, PageInfo *info)
{
    info->format = FILE_JPEG;
    info->width = static_cast<L_INT>(c.image_width);
    info->height = static_cast<L_INT>(c.image_height);
    info->bits = c.num_components == 1 ? 8 : 24;
    info->xres = Dpi(c, true);
    info->yres = Dpi(c, false);
    if (info->xres <= 0 || info->yres <= 0)
        info->xres = info->yres = kDefaultResolution;
    info->totalPages = 1;
}

// Adobe writes CMYK JPEGs inverted; libjpeg hands them over as stored.
void CmykRow(const JSAMPLE *src, L_INT width, bool inverted, std::uint8_t *bgr)
{
    for (L_INT x = 0; x < width; ++x, src += 4, bgr += 3) {
        int c = src[0], m = src[1], y = src[2], k = src[3];
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        bgr[0] = static_cast<std::uint8_t>(y * k / 255);
        bgr[1] = static_cast<std::uint8_t>(m * k / 255);
        bgr[2] = static_cast<std::uint8_t>(c * k / 255);
    }
}

// A progressive file that ends (with its end marker) between two scans draws no warning,
// yet the coefficients of the missing scans are zero: every one must have reached its
// last bit.
bool ProgressionComplete(const jpeg_decompress_struct &c)
{
    if (!c.progressive_mode || !c.coef_bits)
        return true;
    for (int i = 0; i < c.num_components; ++i)
        for (int k = 0; k < DCTSIZE2; ++k)
            if (c.coef_bits[i][k] != 0)
                return false;
    return true;
}

L_INT Decode(JpegPieceSource &source, std::int64_t fileBytes, bool infoOnly, DecodeState *s, PageInfo *info)
{
    jpeg_decompress_struct &c = s->cinfo;
    c.err = jpeg_std_error(&s->error.pub);
    s->error.pub.error_exit = OnError;
    s->error.pub.output_message = OnMessage;
    s->error.pub.emit_message = OnEmit;
    if (setjmp(s->error.jump)) {
        jpeg_destroy_decompress(&c);
        return s->rc != SUCCESS ? s->rc : ERROR_FILE_FORMAT;
    }
    jpeg_create_decompress(&c);
    c.mem->max_memory_to_use = kLibraryMemory;
    s->progress.progress_monitor = OnProgress;
    c.progress = &s->progress;
    source.Attach(&c);
    jpeg_read_header(&c, TRUE);
    FillInfo(c, info);
    if (infoOnly || (s->rc = CheckPageSize(info->width, info->height)) != SUCCESS ||
        (s->rc = CheckJpegHeader(&c, fileBytes, kCoefficientBudget)) != SUCCESS) {
        jpeg_destroy_decompress(&c);
        return infoOnly ? SUCCESS : s->rc;
    }
    const bool cmyk = c.jpeg_color_space == JCS_CMYK || c.jpeg_color_space == JCS_YCCK;
    c.out_color_space = c.num_components == 1 ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_EXT_BGR;
    // A file of several scans is read whole here, before its first row comes out.
    jpeg_start_decompress(&c);
    if (!ProgressionComplete(c))
        std::longjmp(s->error.jump, 1);
    s->rc = NewBitmap(&s->b, info->width, info->height, info->bits, info->xres, info->yres);
    if (s->rc != SUCCESS)
        std::longjmp(s->error.jump, 1);
    if (info->bits == 8)
        SetGreyPalette(&s->b, 256, false);
    if (cmyk && !(s->cmyk = static_cast<JSAMPLE *>(std::malloc(static_cast<size_t>(info->width) * 4)))) {
        s->rc = ERROR_NO_MEMORY;
        std::longjmp(s->error.jump, 1);
    }
    RowProgress progress(info->height);
    while (c.output_scanline < c.output_height) {
        const L_INT y = static_cast<L_INT>(c.output_scanline);
        JSAMPROW row = cmyk ? s->cmyk : L_BitmapRow(&s->b, y);
        if (jpeg_read_scanlines(&c, &row, 1) != 1)
            std::longjmp(s->error.jump, 1);
        if (cmyk)
            CmykRow(s->cmyk, info->width, c.saw_Adobe_marker, L_BitmapRow(&s->b, y));
        if ((y & 255) == 0 && progress.Row(y) != SUCCESS) {
            s->rc = ERROR_USER_ABORT;
            std::longjmp(s->error.jump, 1);
        }
    }
    jpeg_finish_decompress(&c);
    jpeg_destroy_decompress(&c);
    return SUCCESS;
}

L_INT DecodeFile(const QString &path, bool infoOnly, BITMAPHANDLE *bitmap, PageInfo *info)
{
    std::FILE *file = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (!file)
        return ERROR_FILE_READ;
    std::int64_t fileBytes = 0;
    if (std::fseek(file, 0, SEEK_END) == 0)
        fileBytes = std::ftell(file);
    std::rewind(file);
    auto *state = new DecodeState{};
    JpegPieceSource source(FileReader(file));
    const L_INT rc = Decode(source, fileBytes, infoOnly, state, info);
    std::fclose(file);
    std::free(state->cmyk);
    if (rc != SUCCESS)
        L_FreeBitmap(&state->b);
    else if (!infoOnly)
        *bitmap = state->b;
    delete state;
    return rc;
}

} // namespace

L_INT JpegInfo(const QString &path, PageInfo *info)
{
    return DecodeFile(path, true, nullptr, info);
}

L_INT JpegLoad(const QString &path, BITMAPHANDLE *bitmap, PageInfo *info)
{
    return DecodeFile(path, false, bitmap, info);
}

} // namespace tessary::codec

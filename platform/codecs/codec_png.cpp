// PNG reading through libpng, row by row (writing is codec_png_write.cpp). libpng reports
// errors by longjmp, so the functions that call it hold only plain data and free what they
// allocated by hand.
#include "platform/imaging/imaging_codec.h"

#include <QFile>

#include <png.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tessary::codec {

namespace {

// Image data libpng may read once it starts on the last row, beyond that row's own bytes:
// what ends the zlib stream (its last block and checksum) takes a few bytes, and a writer's
// stray bytes a few more. libpng inflates whatever follows the last row as part of reading
// it, however much, before it says there was too much.
constexpr std::int64_t kDataAfterRows = 64 * 1024;

// Where libpng is in the file. It reads the file straight through, so the chunk each byte
// belongs to follows from the chunk headers it has read.
struct ChunkTrack {
    std::int64_t read = 0;      // bytes read so far
    std::int64_t header = 8;    // where the next chunk header starts (after the signature)
    std::int64_t dataEnd = 0;   // end of the current chunk's data
    bool imageData = false;     // the current chunk is IDAT
    std::uint8_t bytes[8] = {}; // the next chunk's header as it comes in
    bool lastRow = false;       // libpng is reading the last row, or is past it
    std::int64_t allowed = 0;   // image data it may read from then on
    std::int64_t afterRows = 0; // image data read from then on
};

struct Source {
    std::FILE *file = nullptr;
    const QByteArray *memory = nullptr;
    std::size_t pos = 0;
    std::int64_t size = 0; // of the whole file
    ChunkTrack track;
};

// Follows the bytes libpng just read; false once too much image data came after the rows.
bool Follow(ChunkTrack &t, const std::uint8_t *data, std::size_t length)
{
    const std::int64_t start = t.read, end = start + static_cast<std::int64_t>(length);
    for (std::int64_t at = start; at < end;) {
        if (at >= t.header && at < t.header + 8) {
            // Header bytes: the chunk's length and type.
            const std::int64_t upTo = std::min(end, t.header + 8);
            for (; at < upTo; ++at)
                t.bytes[at - t.header] = data[at - start];
            if (at == t.header + 8) {
                const std::int64_t dataLength = static_cast<std::int64_t>(t.bytes[0]) << 24 |
                                                t.bytes[1] << 16 | t.bytes[2] << 8 | t.bytes[3];
                t.imageData = std::memcmp(t.bytes + 4, "IDAT", 4) == 0;
                t.dataEnd = at + dataLength;
                t.header = t.dataEnd + 4; // after the CRC
            }
            continue;
        }
        const std::int64_t next = at < t.header ? std::min(end, t.header) : end;
        if (t.imageData && t.lastRow)
            t.afterRows += std::max<std::int64_t>(0, std::min(next, t.dataEnd) - at);
        at = next;
    }
    t.read = end;
    return t.afterRows <= t.allowed;
}

// Deflate turns one bit into at most 258 bytes, so a file of n bytes holds at most 1032 n
// bytes of rows: a header announcing more is refused before libpng allocates (and clears)
// rows of the width it announces.
bool RowsFit(png_structp png, png_infop info, std::int64_t fileSize)
{
    const double rows = static_cast<double>(png_get_rowbytes(png, info)) * png_get_image_height(png, info);
    return rows <= 1032.0 * static_cast<double>(fileSize) + 1032.0;
}

// Ancillary chunks the page does not use, skipped unread: libpng would allocate (and clear)
// each of them whole at the length it announces, which a damaged length makes gigabytes.
constexpr png_byte kUnusedChunks[] = "bKGD\0cHRM\0eXIf\0gAMA\0hIST\0iCCP\0iTXt\0oFFs\0pCAL\0sCAL\0sBIT\0"
                                     "sPLT\0sRGB\0tEXt\0tIME\0zTXt";
constexpr int kUnusedChunkCount = sizeof kUnusedChunks / 5;

void ReadData(png_structp png, png_bytep out, png_size_t length)
{
    auto *s = static_cast<Source *>(png_get_io_ptr(png));
    if (s->file) {
        if (std::fread(out, 1, length, s->file) != length)
            png_error(png, "read past end");
    } else {
        if (s->pos + length > static_cast<std::size_t>(s->memory->size()))
            png_error(png, "read past end");
        std::memcpy(out, s->memory->constData() + s->pos, length);
        s->pos += length;
    }
    if (!Follow(s->track, out, length))
        png_error(png, "image data runs on past the last row");
}

void Quiet(png_structp, png_const_charp) {}
void Fail(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

// How the decoded rows are laid out and what the bitmap gets.
struct Plan {
    L_INT bits = 8;      // bitmap depth
    bool alpha = false;  // rows carry alpha to lay over white (grey+alpha or RGBA)
    bool colour = false; // RGB
};

// Sets libpng's transforms after png_read_info and says what the rows will be.
Plan SetUp(png_structp png, png_infop info)
{
    Plan plan;
    const int type = png_get_color_type(png, info);
    const int depth = png_get_bit_depth(png, info);
    if (depth == 16)
        png_set_strip_16(png);
    if (type == PNG_COLOR_TYPE_PALETTE || type == PNG_COLOR_TYPE_GRAY) {
        plan.bits = depth == 1 || depth == 4 ? depth : 8;
        if (depth == 2)
            png_set_packing(png);
    } else {
        plan.colour = (type & PNG_COLOR_MASK_COLOR) != 0;
        plan.alpha = (type & PNG_COLOR_MASK_ALPHA) != 0;
        plan.bits = plan.colour ? 24 : 8;
        if (plan.colour)
            png_set_bgr(png);
    }
    return plan;
}

L_INT Resolution(png_structp png, png_infop info, bool x)
{
    png_uint_32 rx = 0, ry = 0;
    int unit = 0;
    if (!png_get_pHYs(png, info, &rx, &ry, &unit) || unit != PNG_RESOLUTION_METER)
        return 0;
    return DpiFromPerMetre(x ? rx : ry);
}

void FillInfo(png_structp png, png_infop info, const Plan &plan, PageInfo *out)
{
    out->format = FILE_PNG;
    out->width = static_cast<L_INT>(png_get_image_width(png, info));
    out->height = static_cast<L_INT>(png_get_image_height(png, info));
    out->bits = plan.bits;
    out->xres = Resolution(png, info, true);
    out->yres = Resolution(png, info, false);
    if (out->xres <= 0 || out->yres <= 0)
        out->xres = out->yres = kDefaultResolution;
    out->totalPages = 1;
}

void SetPalette(png_structp png, png_infop info, BITMAPHANDLE *b)
{
    const int type = png_get_color_type(png, info);
    const int depth = png_get_bit_depth(png, info);
    if (type == PNG_COLOR_TYPE_GRAY) {
        SetGreyPalette(b, 1 << (depth == 16 ? 8 : depth), false);
        return;
    }
    png_colorp colours = nullptr;
    int count = 0;
    png_get_PLTE(png, info, &colours, &count);
    png_bytep alpha = nullptr;
    int alphaCount = 0;
    png_get_tRNS(png, info, &alpha, &alphaCount, nullptr);
    for (int i = 0; i < count && i < 256; ++i) {
        // Transparent entries are laid over white, as the page would be printed.
        const int a = i < alphaCount ? alpha[i] : 255;
        auto over = [a](int c) { return static_cast<std::uint8_t>((c * a + 255 * (255 - a)) / 255); };
        b->pPalette[i] = RGBQUAD{over(colours[i].blue), over(colours[i].green), over(colours[i].red), 0};
    }
    b->nColors = static_cast<L_UINT>(count > 0 ? count : 1);
}

void Compose(const std::uint8_t *src, L_INT width, bool colour, std::uint8_t *dst)
{
    const int n = colour ? 3 : 1;
    for (L_INT x = 0; x < width; ++x, src += n + 1, dst += n) {
        const int a = src[n];
        for (int c = 0; c < n; ++c)
            dst[c] = static_cast<std::uint8_t>((src[c] * a + 255 * (255 - a)) / 255);
    }
}

// A pixel that names a colour beyond the palette has no colour: its data is damaged.
// libpng would only warn about it, and (1.6.39) notes the largest index only when a
// transformation is set, so the decoded rows are looked at here.
bool IndicesInPalette(png_structp png, png_infop info, const BITMAPHANDLE &b)
{
    if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE)
        return true;
    png_colorp colours = nullptr;
    int count = 0;
    png_get_PLTE(png, info, &colours, &count);
    if (count >= (1 << b.BitsPerPixel))
        return true;
    // A table says which bytes hold an index beyond the palette (one index a byte at 8 bits,
    // two at 4, eight at 1); the last byte of a row is masked to the pixels it holds.
    const int bits = b.BitsPerPixel, perByte = 8 / bits;
    std::array<bool, 256> beyond{};
    for (int v = 0; v < 256; ++v)
        for (int p = 0; p < perByte; ++p)
            beyond[static_cast<std::size_t>(v)] =
                beyond[static_cast<std::size_t>(v)] || ((v >> (p * bits)) & ((1 << bits) - 1)) >= count;
    const L_INT whole = b.Width / perByte, rest = b.Width % perByte;
    const auto lastByteMask = static_cast<std::uint8_t>(0xFF << (8 - rest * bits));
    for (L_INT y = 0; y < b.Height; ++y) {
        const std::uint8_t *row = L_BitmapRow(&b, y);
        if (std::any_of(row, row + whole, [&beyond](std::uint8_t v) { return beyond[v]; }) ||
            (rest > 0 && beyond[row[whole] & lastByteMask]))
            return false;
    }
    return true;
}

// State that must survive a longjmp lives outside the function that calls setjmp.
struct DecodeState {
    BITMAPHANDLE b{};
    std::uint8_t *alphaRow = nullptr;
    L_INT rc = SUCCESS;
};

L_INT DecodeRows(png_structp png, png_infop info, const Plan &plan, DecodeState &s, ChunkTrack &track)
{
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    BITMAPHANDLE &b = s.b;
    const std::size_t rowBytes = png_get_rowbytes(png, info);
    // Each pass of an interlaced image fills in some pixels of rows that earlier passes wrote,
    // so rows with alpha keep their own bytes until the last pass composes them; interlaced
    // images with alpha are rare enough to afford the whole image at its decoded depth.
    const std::size_t alphaRows = passes > 1 ? static_cast<std::size_t>(b.Height) : 1;
    if (plan.alpha) {
        if (rowBytes == 0 || alphaRows > SIZE_MAX / rowBytes)
            return ERROR_NO_MEMORY;
        s.alphaRow = static_cast<std::uint8_t *>(std::calloc(alphaRows, rowBytes));
        if (!s.alphaRow)
            return ERROR_NO_MEMORY;
    }
    RowProgress progress(b.Height * passes);
    for (int pass = 0; pass < passes; ++pass) {
        for (L_INT y = 0; y < b.Height; ++y) {
            if (pass == passes - 1 && y == b.Height - 1) {
                // The row's bytes can come stored, a few bytes more than the row.
                track.lastRow = true;
                track.allowed = kDataAfterRows + static_cast<std::int64_t>(rowBytes) * 2;
            }
            if (plan.alpha) {
                std::uint8_t *row = s.alphaRow + (passes > 1 ? static_cast<std::size_t>(y) * rowBytes : 0);
                png_read_row(png, row, nullptr);
                if (pass == passes - 1)
                    Compose(row, b.Width, plan.colour, L_BitmapRow(&b, y));
            } else {
                png_read_row(png, L_BitmapRow(&b, y), nullptr);
            }
            if ((y & 255) == 0 && progress.Row(pass * b.Height + y) != SUCCESS)
                return ERROR_USER_ABORT;
        }
    }
    return SUCCESS;
}

// The decoding proper: plain data only between setjmp and its end.
L_INT Decode(Source *source, bool infoOnly, DecodeState *state, PageInfo *out)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, Fail, Quiet);
    if (!png)
        return ERROR_NO_MEMORY;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return ERROR_NO_MEMORY;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return state->rc != SUCCESS ? state->rc : ERROR_FILE_FORMAT;
    }
    png_set_read_fn(png, source, ReadData);
    // Every size PNG can hold is read, so that a page too large for the layer is named so.
    png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kUnusedChunks, kUnusedChunkCount);
    png_read_info(png, info);
    const Plan plan = SetUp(png, info);
    FillInfo(png, info, plan, out);
    if (!infoOnly) {
        if ((state->rc = CheckPageSize(out->width, out->height)) != SUCCESS)
            png_longjmp(png, 1);
        if (!RowsFit(png, info, source->size)) {
            state->rc = ERROR_FILE_FORMAT;
            png_longjmp(png, 1);
        }
        state->rc = NewBitmap(&state->b, out->width, out->height, plan.bits, out->xres, out->yres);
        if (state->rc != SUCCESS)
            png_longjmp(png, 1);
        if (plan.bits <= 8 && !plan.alpha)
            SetPalette(png, info, &state->b);
        else if (plan.bits == 8)
            SetGreyPalette(&state->b, 256, false);
        state->rc = DecodeRows(png, info, plan, *state, source->track);
        if (state->rc != SUCCESS)
            png_longjmp(png, 1);
        // The chunks after the image data up to IEND; whatever follows IEND is not read.
        png_read_end(png, info);
        if (!IndicesInPalette(png, info, state->b)) {
            state->rc = ERROR_FILE_FORMAT;
            png_longjmp(png, 1);
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return SUCCESS;
}

L_INT DecodeInto(Source *source, bool infoOnly, BITMAPHANDLE *bitmap, PageInfo *info)
{
    DecodeState state;
    const L_INT rc = Decode(source, infoOnly, &state, info);
    std::free(state.alphaRow);
    if (rc != SUCCESS) {
        L_FreeBitmap(&state.b);
        return rc;
    }
    if (!infoOnly)
        *bitmap = state.b;
    return SUCCESS;
}

L_INT DecodeFile(const QString &path, bool infoOnly, BITMAPHANDLE *bitmap, PageInfo *info)
{
    Source source;
    source.file = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (!source.file)
        return ERROR_FILE_READ;
    if (std::fseek(source.file, 0, SEEK_END) == 0)
        source.size = std::ftell(source.file);
    std::rewind(source.file);
    const L_INT rc = DecodeInto(&source, infoOnly, bitmap, info);
    std::fclose(source.file);
    return rc;
}

} // namespace

L_INT PngInfo(const QString &path, PageInfo *info)
{
    return DecodeFile(path, true, nullptr, info);
}

L_INT PngLoad(const QString &path, BITMAPHANDLE *bitmap, PageInfo *info)
{
    return DecodeFile(path, false, bitmap, info);
}

L_INT PngLoadMemory(const QByteArray &data, BITMAPHANDLE *bitmap, PageInfo *info)
{
    Source source;
    source.memory = &data;
    source.size = data.size();
    return DecodeInto(&source, false, bitmap, info);
}

} // namespace tessary::codec

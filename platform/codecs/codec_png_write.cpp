// PNG writing at 24 bits. Runs of rows are filtered and deflated on the layer's workers and
// joined into the one zlib stream of the file's IDAT chunks: the first piece carries the
// zlib header, the last the Adler-32 of the whole, combined from the pieces' own. The PDF
// writer stores the same stream as its image (DeflatePngRows).
// Palette pages (every comparison result) are deflated by PaletteDeflater straight from their
// indices: the Up filter's differences are found from the indices of each pixel and the one
// above it, so their rows of colours are never made.
#include "platform/imaging/imaging_codec.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>

namespace tessary::codec {

namespace {

// Drawings repeat the row above far more than anything else: the Up filter leaves mostly
// zeros, and deflate at this level makes files within a tenth of the size zlib's default
// level gives, at a fraction of its time (measured on 8500 x 8500 line work,
// bench_imaging_save; level 2 is quicker but a third larger).
constexpr int kLevel = 3;
constexpr std::uint8_t kFilterUp = 2;
// Rows a piece holds: enough for deflate to find its matches, few enough for every worker
// to get several pieces.
constexpr std::size_t kPieceBytes = std::size_t{2} << 20;

// out = now - up, byte by byte, sixteen bytes at a time.
void FilterUp(const std::uint8_t *now, const std::uint8_t *up, std::size_t size, std::uint8_t *out)
{
    using Bytes = std::uint8_t __attribute__((vector_size(16)));
    std::size_t i = 0;
    for (; i + 16 <= size; i += 16) {
        Bytes a, b;
        std::memcpy(&a, now + i, 16);
        std::memcpy(&b, up + i, 16);
        a -= b;
        std::memcpy(out + i, &a, 16);
    }
    for (; i < size; ++i)
        out[i] = static_cast<std::uint8_t>(now[i] - up[i]);
}

struct Scratch {
    explicit Scratch(std::size_t rowBytes) : deflater(kLevel), above(rowBytes + 1), rgb(rowBytes + 1) {}
    Deflater deflater;
    std::vector<std::uint8_t> above, rgb, filtered;
};

void Put32(std::uint8_t *at, std::uint32_t v)
{
    at[0] = static_cast<std::uint8_t>(v >> 24);
    at[1] = static_cast<std::uint8_t>(v >> 16);
    at[2] = static_cast<std::uint8_t>(v >> 8);
    at[3] = static_cast<std::uint8_t>(v);
}

// The rows of a page as PNG rows, deflated in pieces on the layer's workers and handed on in
// order as runs of one zlib stream.
class RowStream
{
public:
    explicit RowStream(const BITMAPHANDLE &bitmap)
        : b(bitmap), rows(bitmap), rowBytes(static_cast<std::size_t>(bitmap.Width) * 3),
          piecesRows(static_cast<L_INT>(std::max<std::size_t>(1, kPieceBytes / (rowBytes + 1)))),
          count(static_cast<int>((b.Height + piecesRows - 1) / piecesRows))
    {
    }

    L_INT Run(const ZlibPieceWriter &write)
    {
        const auto workers = static_cast<std::size_t>(PieceWorkers(count));
        if (IsPaletteBitmap(b))
            indexed.resize(workers);
        else
            scratch.resize(workers);
        return DeflateInPieces(
            count, [this](int piece, int worker, Piece &out) { Encode(piece, worker, out); },
            [this](int piece) {
                const L_INT first = piece * piecesRows, end = std::min(b.Height, first + piecesRows);
                return static_cast<std::size_t>(end - first) * (rowBytes + 1);
            },
            write);
    }

private:
    void Encode(int piece, int worker, Piece &out)
    {
        const L_INT first = piece * piecesRows, end = std::min(b.Height, first + piecesRows);
        if (!indexed.empty()) {
            std::unique_ptr<PaletteDeflater> &d = indexed[static_cast<std::size_t>(worker)];
            if (!d)
                d = std::make_unique<PaletteDeflater>(b, PaletteDeflater::Rows::PngUp);
            out.check = d->Raw(first, end, piece == count - 1, out.bytes);
            return;
        }
        std::unique_ptr<Scratch> &s = scratch[static_cast<std::size_t>(worker)];
        if (!s)
            s = std::make_unique<Scratch>(rowBytes);
        const std::size_t stride = rowBytes + 1;
        s->filtered.resize(static_cast<std::size_t>(end - first) * stride);
        if (first > 0)
            rows.Row(first - 1, s->above.data());
        else
            std::fill(s->above.begin(), s->above.end(), 0);
        for (L_INT y = first; y < end; ++y) {
            std::uint8_t *f = s->filtered.data() + static_cast<std::size_t>(y - first) * stride;
            f[0] = kFilterUp;
            if (rows.SameAsAbove(y)) {
                std::memset(f + 1, 0, rowBytes);
                continue;
            }
            rows.Row(y, s->rgb.data());
            FilterUp(s->rgb.data(), s->above.data(), rowBytes, f + 1);
            s->rgb.swap(s->above);
        }
        out.check = Adler32(1, s->filtered.data(), s->filtered.size());
        s->deflater.Raw(s->filtered.data(), s->filtered.size(), piece == count - 1, out.bytes);
    }

    const BITMAPHANDLE &b;
    const RgbRows rows;
    const std::size_t rowBytes;
    const L_INT piecesRows;
    const int count;
    std::vector<std::unique_ptr<Scratch>> scratch;
    std::vector<std::unique_ptr<PaletteDeflater>> indexed;
};

class Writer
{
public:
    Writer(std::FILE *f, const BITMAPHANDLE &bitmap) : file(f), b(bitmap) {}

    L_INT Run()
    {
        if (!Header())
            return ERROR_FILE_WRITE;
        const L_INT rc =
            DeflatePngRows(b, [this](std::span<const std::uint8_t> head, std::span<const std::uint8_t> body,
                                     std::span<const std::uint8_t> tail) {
                return Idat(head, body, tail) ? SUCCESS : ERROR_FILE_WRITE;
            });
        if (rc != SUCCESS)
            return rc;
        return Chunk("IEND", nullptr, 0) ? SUCCESS : ERROR_FILE_WRITE;
    }

private:
    // One IDAT chunk of a run of the image's zlib stream.
    bool Idat(std::span<const std::uint8_t> head, std::span<const std::uint8_t> body,
              std::span<const std::uint8_t> tail)
    {
        std::uint32_t crc = Crc32(0, "IDAT", 4);
        for (const std::span<const std::uint8_t> part : {head, body, tail})
            crc = Crc32(crc, part.data(), part.size());
        std::uint8_t start[8];
        Put32(start, static_cast<std::uint32_t>(head.size() + body.size() + tail.size()));
        std::memcpy(start + 4, "IDAT", 4);
        std::uint8_t end[4];
        Put32(end, crc);
        return Put(start, 8) && Put(head.data(), head.size()) && Put(body.data(), body.size()) &&
               Put(tail.data(), tail.size()) && Put(end, 4);
    }

    bool Header()
    {
        static const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        std::uint8_t ihdr[13] = {};
        Put32(ihdr, static_cast<std::uint32_t>(b.Width));
        Put32(ihdr + 4, static_cast<std::uint32_t>(b.Height));
        ihdr[8] = 8; // bits per sample
        ihdr[9] = 2; // RGB; compression, filter method and interlace stay 0
        std::uint8_t phys[9] = {};
        Put32(phys, PerMetreFromDpi(b.XResolution));
        Put32(phys + 4, PerMetreFromDpi(b.YResolution));
        phys[8] = 1; // per metre
        return Put(signature, 8) && Chunk("IHDR", ihdr, 13) && Chunk("pHYs", phys, 9);
    }

    bool Chunk(const char *type, const std::uint8_t *data, std::size_t size)
    {
        std::uint8_t head[8], tail[4];
        Put32(head, static_cast<std::uint32_t>(size));
        std::memcpy(head + 4, type, 4);
        Put32(tail, Crc32(Crc32(0, type, 4), data, size));
        return Put(head, 8) && Put(data, size) && Put(tail, 4);
    }

    bool Put(const void *data, std::size_t size)
    {
        return size == 0 || std::fwrite(data, 1, size, file) == size;
    }

    std::FILE *file;
    const BITMAPHANDLE &b;
};

} // namespace

L_INT DeflatePngRows(const BITMAPHANDLE &bitmap, const ZlibPieceWriter &write)
{
    return RowStream(bitmap).Run(write);
}

L_INT PngSave(const QString &path, const BITMAPHANDLE &bitmap)
{
    if (bitmap.Width <= 0 || bitmap.Height <= 0 || bitmap.Width > 0x7FFFFFF / 3)
        return ERROR_INV_PARAMETER;
    std::FILE *file = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!file)
        return ERROR_FILE_WRITE;
    L_INT rc = Writer(file, bitmap).Run();
    if (std::fclose(file) != 0 && rc == SUCCESS)
        rc = ERROR_FILE_WRITE;
    return rc;
}

} // namespace tessary::codec

// GIF: the first image of the file, decoded from its LZW codes straight into 8-bit rows
// with the file's colour table (Qt's reader would make a full 32-bit page of it). The file
// is read as the decoder needs it, never whole, and the screen around the frame is painted
// only once the frame's codes have decoded to a complete image.
#include "platform/imaging/imaging_codec.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <vector>

namespace tessary::codec {

namespace {

constexpr int kMaxCodes = 4096;
constexpr qint64 kReadChunk = 64 * 1024;

// Reads the file in small pieces: a header may announce anything, and only the bytes the
// page needs are ever read.
class Reader
{
public:
    explicit Reader(QIODevice &d) : device(d) {}
    quint8 U8()
    {
        if (at == buffer.size() && !Fill()) {
            ok = false;
            return 0;
        }
        return static_cast<quint8>(buffer[at++]);
    }
    int U16()
    {
        const int lo = U8();
        return lo | (U8() << 8);
    }
    void Skip(int n)
    {
        while (n-- > 0 && ok)
            U8();
    }
    bool ok = true;

private:
    bool Fill()
    {
        buffer = device.read(kReadChunk);
        at = 0;
        return !buffer.isEmpty();
    }
    QIODevice &device;
    QByteArray buffer;
    qsizetype at = 0;
};

// The bytes of a run of data sub-blocks, one at a time.
class SubBlockBytes
{
public:
    explicit SubBlockBytes(Reader &reader) : r(reader) {}
    // The next byte, or -1 at the block terminator or where the file ends.
    int Next()
    {
        while (left == 0) {
            if (ended)
                return -1;
            left = r.U8();
            if (!r.ok)
                return -1;
            ended = left == 0;
        }
        --left;
        const int v = r.U8();
        return r.ok ? v : -1;
    }
    // Reads past what is left up to the block terminator; false when the file ends first.
    bool Finish()
    {
        while (r.ok && !ended) {
            r.Skip(left);
            left = r.U8();
            ended = left == 0;
        }
        return r.ok;
    }

private:
    Reader &r;
    int left = 0;
    bool ended = false;
};

struct Frame {
    int screenWidth = 0, screenHeight = 0;
    int left = 0, top = 0, width = 0, height = 0;
    bool interlaced = false;
    int transparent = -1;
    std::vector<RGBQUAD> colours;
    int minCodeSize = 0;
};

std::vector<RGBQUAD> ColourTable(Reader &r, int packed)
{
    std::vector<RGBQUAD> table(static_cast<size_t>(2 << (packed & 7)));
    for (RGBQUAD &c : table) {
        c.rgbRed = r.U8();
        c.rgbGreen = r.U8();
        c.rgbBlue = r.U8();
        c.rgbReserved = 0;
    }
    return table;
}

// Reads up to the first image's descriptor and its code size; the codes follow.
L_INT ReadFrame(Reader &r, Frame *f)
{
    r.Skip(6);
    f->screenWidth = r.U16();
    f->screenHeight = r.U16();
    const int packed = r.U8();
    r.Skip(2);
    if (packed & 0x80)
        f->colours = ColourTable(r, packed);
    while (r.ok) {
        const int block = r.U8();
        if (block == 0x21) { // extension: only the transparent index matters here
            const int label = r.U8();
            SubBlockBytes body(r);
            int control[4] = {};
            int size = 0;
            for (int v = body.Next(); v >= 0; v = body.Next())
                if (size < 4)
                    control[size++] = v;
            if (!r.ok)
                break;
            if (label == 0xF9 && size >= 4 && (control[0] & 1))
                f->transparent = control[3];
        } else if (block == 0x2C) {
            f->left = r.U16();
            f->top = r.U16();
            f->width = r.U16();
            f->height = r.U16();
            const int flags = r.U8();
            f->interlaced = (flags & 0x40) != 0;
            if (flags & 0x80)
                f->colours = ColourTable(r, flags);
            f->minCodeSize = r.U8();
            if (!r.ok || f->width <= 0 || f->height <= 0 || f->screenWidth <= 0 || f->screenHeight <= 0 ||
                f->minCodeSize < 1 || f->minCodeSize > 11)
                return ERROR_FILE_FORMAT;
            return SUCCESS;
        } else {
            break; // the trailer, or anything else, before any image
        }
    }
    return ERROR_FILE_FORMAT;
}

// Rows of an interlaced image in the order they are stored.
std::vector<int> RowOrder(int height, bool interlaced)
{
    std::vector<int> order;
    order.reserve(static_cast<size_t>(height));
    if (!interlaced) {
        for (int y = 0; y < height; ++y)
            order.push_back(y);
        return order;
    }
    const int start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (int y = start[pass]; y < height; y += step[pass])
            order.push_back(y);
    return order;
}

// Writes the frame's pixels in stored order.
class PixelSink
{
public:
    PixelSink(const Frame &f, BITMAPHANDLE *b) : frame(f), bitmap(b), rows(RowOrder(f.height, f.interlaced))
    {
    }
    void Put(quint8 index)
    {
        if (done())
            return;
        const int x = frame.left + static_cast<int>(count % frame.width);
        const int y = frame.top + rows[static_cast<size_t>(count / frame.width)];
        if (x < bitmap->Width && y < bitmap->Height)
            L_BitmapRow(bitmap, y)[x] = index;
        ++count;
    }
    bool done() const { return count >= static_cast<qint64>(frame.width) * frame.height; }

private:
    const Frame &frame;
    BITMAPHANDLE *bitmap;
    std::vector<int> rows;
    qint64 count = 0;
};

// False when the codes are broken or the data ends before the image.
bool Decompress(const Frame &f, SubBlockBytes &codes, PixelSink &sink)
{
    const int clear = 1 << f.minCodeSize, end = clear + 1;
    std::vector<quint16> prefix(kMaxCodes);
    std::vector<quint8> suffix(kMaxCodes), stack(kMaxCodes + 1);
    for (int i = 0; i < clear && i < kMaxCodes; ++i)
        suffix[static_cast<size_t>(i)] = static_cast<quint8>(i);
    int codeSize = f.minCodeSize + 1, next = clear + 2, old = -1;
    quint8 first = 0;
    quint32 bits = 0;
    int bitCount = 0;
    while (!sink.done()) {
        for (int byte = 0; bitCount < codeSize && (byte = codes.Next()) >= 0; bitCount += 8)
            bits |= static_cast<quint32>(byte) << bitCount;
        if (bitCount < codeSize)
            return false; // the data ended before the image
        int code = static_cast<int>(bits & ((1u << codeSize) - 1));
        bits >>= codeSize;
        bitCount -= codeSize;
        if (code == clear) {
            codeSize = f.minCodeSize + 1;
            next = clear + 2;
            old = -1;
            continue;
        }
        if (code == end)
            return sink.done();
        if (old < 0) {
            if (code >= clear)
                return false;
            first = static_cast<quint8>(code);
            sink.Put(first);
            old = code;
            continue;
        }
        const int incoming = code;
        size_t depth = 0;
        if (code >= next) {
            if (code > next)
                return false;
            stack[depth++] = first;
            code = old;
        }
        while (code >= clear) {
            if (depth >= stack.size() - 1)
                return false;
            stack[depth++] = suffix[static_cast<size_t>(code)];
            code = prefix[static_cast<size_t>(code)];
        }
        first = suffix[static_cast<size_t>(code)];
        stack[depth++] = first;
        while (depth > 0)
            sink.Put(stack[--depth]);
        if (next < kMaxCodes) {
            prefix[static_cast<size_t>(next)] = static_cast<quint16>(old);
            suffix[static_cast<size_t>(next)] = first;
            ++next;
            if (next == (1 << codeSize) && codeSize < 12)
                ++codeSize;
        }
        old = incoming;
    }
    return true;
}

void FillPalette(const Frame &f, BITMAPHANDLE *b, quint8 *background)
{
    const size_t n = std::min<size_t>(f.colours.size(), 256);
    for (size_t i = 0; i < n; ++i)
        b->pPalette[i] = f.colours[i];
    // Transparent pixels, and the screen outside the image, show white paper.
    if (f.transparent >= 0 && static_cast<size_t>(f.transparent) < n)
        b->pPalette[f.transparent] = RGBQUAD{255, 255, 255, 0};
    *background = static_cast<quint8>(f.transparent >= 0 ? f.transparent : std::min<size_t>(n, 255));
    if (f.transparent < 0 && n < 256)
        b->pPalette[n] = RGBQUAD{255, 255, 255, 0};
    b->nColors = static_cast<L_UINT>(std::max<size_t>(n + (n < 256 ? 1 : 0), 1));
}

void Describe(const Frame &f, PageInfo *info)
{
    info->format = FILE_GIF;
    info->width = f.screenWidth;
    info->height = f.screenHeight;
    info->bits = 8;
    info->xres = info->yres = kDefaultResolution;
    info->totalPages = 1;
}

// The frame is complete when every pixel came before the end code and its data sub-blocks
// end with their terminator.
bool DecodeFrame(Reader &r, const Frame &f, BITMAPHANDLE *bitmap)
{
    SubBlockBytes codes(r);
    PixelSink sink(f, bitmap);
    return Decompress(f, codes, sink) && codes.Finish();
}

// Paints the screen outside the frame; only once the frame is known to be whole, so that a
// broken frame on a large screen never costs the screen's memory.
void FillAroundFrame(const Frame &f, quint8 background, BITMAPHANDLE *b)
{
    const L_INT left = std::min<L_INT>(f.left, b->Width);
    const L_INT right = std::min<L_INT>(f.left + f.width, b->Width);
    const L_INT top = std::min<L_INT>(f.top, b->Height);
    const L_INT bottom = std::min<L_INT>(f.top + f.height, b->Height);
    for (L_INT y = 0; y < b->Height; ++y) {
        std::uint8_t *row = L_BitmapRow(b, y);
        if (y < top || y >= bottom) {
            std::memset(row, background, static_cast<size_t>(b->Width));
            continue;
        }
        std::memset(row, background, static_cast<size_t>(left));
        std::memset(row + right, background, static_cast<size_t>(b->Width - right));
    }
}

} // namespace

L_INT GifInfo(const QString &path, PageInfo *info)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return ERROR_FILE_READ;
    Reader r(file);
    Frame f;
    const L_INT rc = ReadFrame(r, &f);
    if (rc == SUCCESS)
        Describe(f, info);
    return rc;
}

L_INT GifLoad(const QString &path, BITMAPHANDLE *bitmap, PageInfo *info)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return ERROR_FILE_READ;
    Reader r(file);
    Frame f;
    L_INT rc = ReadFrame(r, &f);
    if (rc != SUCCESS)
        return rc;
    Describe(f, info);
    if ((rc = CheckPageSize(f.screenWidth, f.screenHeight)) != SUCCESS)
        return rc;
    BITMAPHANDLE b{};
    if ((rc = NewBitmap(&b, f.screenWidth, f.screenHeight, 8, info->xres, info->yres)) != SUCCESS)
        return rc;
    if (!DecodeFrame(r, f, &b)) {
        L_FreeBitmap(&b);
        return ERROR_FILE_FORMAT;
    }
    quint8 background = 0;
    FillPalette(f, &b, &background);
    FillAroundFrame(f, background, &b);
    *bitmap = b;
    return SUCCESS;
}

} // namespace tessary::codec

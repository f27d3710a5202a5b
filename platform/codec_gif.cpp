// GIF: the first image of the file, decoded from its LZW codes straight into 8-bit rows
// with the file's colour table (Qt's reader would make a full 32-bit page of it).
#include "platform/imaging_codec.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <vector>

namespace tessary::codec {

namespace {

// LZW codes are at most 12 bits wide, so the dictionary has 4096 entries.
constexpr int kMaxCodes = 4096;

class Reader
{
public:
    // Holds only a reference, so the byte array must outlive the reader.
    explicit Reader(const QByteArray &d) : data(d) {}
    bool Has(qsizetype n) const { return pos + n <= data.size(); }
    // Reading past the end sets ok to false and returns 0. Callers check ok once after a group of
    // reads instead of after each read.
    quint8 U8() { return Has(1) ? static_cast<quint8>(data[pos++]) : (ok = false, 0); }
    int U16()
    {
        const int lo = U8();
        // GIF stores 16-bit values low byte first.
        return lo | (U8() << 8);
    }
    // Skipping past the end moves to the end and clears ok.
    void Skip(qsizetype n) { pos = Has(n) ? pos + n : (ok = false, data.size()); }
    // The data sub-blocks that follow, joined.
    QByteArray SubBlocks()
    {
        QByteArray out;
        // Each sub-block is a length byte followed by that many bytes. A zero length ends the
        // sequence.
        for (int n = U8(); ok && n > 0; n = U8()) {
            if (!Has(n)) {
                ok = false;
                break;
            }
            out.append(data.constData() + pos, n);
            pos += n;
        }
        return out;
    }
    const QByteArray &data;
    qsizetype pos = 0;
    bool ok = true;
};

struct Frame {
    int screenWidth = 0, screenHeight = 0;
    int left = 0, top = 0, width = 0, height = 0;
    bool interlaced = false;
    int transparent = -1;
    std::vector<RGBQUAD> colours;
    int minCodeSize = 0;
    QByteArray codes;
};

std::vector<RGBQUAD> ColourTable(Reader &r, int packed)
{
    // The low three bits n give 2^(n+1) entries: 7 gives 256 entries and 0 gives 2.
    std::vector<RGBQUAD> table(static_cast<size_t>(2 << (packed & 7)));
    for (RGBQUAD &c : table) {
        c.rgbRed = r.U8();
        c.rgbGreen = r.U8();
        c.rgbBlue = r.U8();
        c.rgbReserved = 0;
    }
    return table;
}

// Reads up to the first image; with withCodes false it stops at its descriptor.
L_INT ReadFrame(const QByteArray &file, bool withCodes, Frame *f)
{
    Reader r(file);
    // Skips the 6-byte signature and version.
    r.Skip(6);
    f->screenWidth = r.U16();
    f->screenHeight = r.U16();
    const int packed = r.U8();
    // Skips the background colour index and the aspect-ratio byte.
    r.Skip(2);
    if (packed & 0x80)
        f->colours = ColourTable(r, packed);
    while (r.ok) {
        const int block = r.U8();
        if (block == 0x21) { // extension: only the transparent index matters here
            const int label = r.U8();
            const QByteArray body = r.SubBlocks();
            // In a graphic control extension, bit 0 of the first body byte flags transparency, and
            // the fourth byte holds the transparent index.
            if (label == 0xF9 && body.size() >= 4 && (body[0] & 1))
                f->transparent = static_cast<quint8>(body[3]);
        } else if (block == 0x2C) {
            f->left = r.U16();
            f->top = r.U16();
            f->width = r.U16();
            f->height = r.U16();
            const int flags = r.U8();
            f->interlaced = (flags & 0x40) != 0;
            if (flags & 0x80)
                f->colours = ColourTable(r, flags);
            if (!r.ok || f->width <= 0 || f->height <= 0 || f->screenWidth <= 0 || f->screenHeight <= 0)
                return ERROR_FILE_FORMAT;
            if (!withCodes)
                return SUCCESS;
            f->minCodeSize = r.U8();
            f->codes = r.SubBlocks();
            // Capping the minimum code size at 11 keeps the first code width, minCodeSize + 1,
            // within the 12-bit limit.
            return r.ok && f->minCodeSize >= 1 && f->minCodeSize <= 11 ? SUCCESS : ERROR_FILE_FORMAT;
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
    // The four passes store every 8th row from 0, every 8th from 4, every 4th from 2, then the odd
    // rows. A height of 5 gives the order 0, 4, 2, 1, 3.
    const int start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (int y = start[pass]; y < height; y += step[pass])
            order.push_back(y);
    return order;
}

// Writes the frame's pixels in stored order; false when the codes are broken or end early.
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
        // The pixel counter maps to a column and to a stored-row slot. Pixels falling outside the
        // logical screen are dropped.
        const int x = frame.left + static_cast<int>(count % frame.width);
        const int y = frame.top + rows[static_cast<size_t>(count / frame.width)];
        if (x < bitmap->Width && y < bitmap->Height)
            L_BitmapRow(bitmap, y)[x] = index;
        ++count;
    }
    // Once width × height pixels are written, further Put calls are ignored, so excess codes do no
    // harm.
    bool done() const { return count >= static_cast<qint64>(frame.width) * frame.height; }

private:
    const Frame &frame;
    BITMAPHANDLE *bitmap;
    std::vector<int> rows;
    qint64 count = 0;
};

bool Decompress(const Frame &f, PixelSink &sink)
{
    // For a minimum size of 8, clear is 256 and end is 257. New entries start at 258, and codes
    // start out 9 bits wide.
    const int clear = 1 << f.minCodeSize, end = clear + 1;
    std::vector<quint16> prefix(kMaxCodes);
    std::vector<quint8> suffix(kMaxCodes), stack(kMaxCodes + 1);
    for (int i = 0; i < clear && i < kMaxCodes; ++i)
        suffix[static_cast<size_t>(i)] = static_cast<quint8>(i);
    int codeSize = f.minCodeSize + 1, next = clear + 2, old = -1;
    quint8 first = 0;
    quint32 bits = 0;
    int bitCount = 0;
    qsizetype at = 0;
    while (!sink.done()) {
        // Codes are packed least significant bit first, so each new byte is placed above the bits
        // still held.
        while (bitCount < codeSize && at < f.codes.size()) {
            bits |= static_cast<quint32>(static_cast<quint8>(f.codes[at++])) << bitCount;
            bitCount += 8;
        }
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
        // The first code after a clear must be a single-pixel root. It is output directly and adds
        // no dictionary entry.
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
        // A code equal to next is not defined yet. Its string is the previous string followed by
        // that string's own first pixel, so first is pushed and old is decoded.
        if (code >= next) {
            if (code > next)
                return false;
            stack[depth++] = first;
            code = old;
        }
        // Walks the prefix chain, pushing suffixes in reverse. The stack bound stops a malformed
        // chain from overflowing it.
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
        // Adds the entry formed by the old string plus the first pixel. The code width grows when
        // next reaches 2^codeSize, up to 12. At 4096 entries the table stops growing until a clear
        // code arrives.
        if (next < kMaxCodes) {
            prefix[static_cast<size_t>(next)] = static_cast<quint16>(old);
            suffix[static_cast<size_t>(next)] = first;
            ++next;
            if (next == (1 << codeSize) && codeSize < 12)
                ++codeSize;
        }
        // The received code is kept, not the rewritten one, because the next entry extends the
        // string that this code named.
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
    // nColors counts the added white entry and is never below 1.
    b->nColors = static_cast<L_UINT>(std::max<size_t>(n + (n < 256 ? 1 : 0), 1));
}

void Describe(const Frame &f, PageInfo *info)
{
    info->format = FILE_GIF;
    // The page takes the size of the logical screen, not of the image inside it.
    info->width = f.screenWidth;
    info->height = f.screenHeight;
    info->bits = 8;
    info->xres = info->yres = kDefaultResolution;
    info->totalPages = 1;
}

QByteArray ReadAll(const QString &path, bool *ok)
{
    QFile file(path);
    *ok = file.open(QIODevice::ReadOnly);
    return *ok ? file.readAll() : QByteArray();
}

} // namespace

L_INT GifInfo(const QString &path, PageInfo *info)
{
    bool ok = false;
    const QByteArray file = ReadAll(path, &ok);
    if (!ok)
        return ERROR_FILE_READ;
    Frame f;
    const L_INT rc = ReadFrame(file, false, &f);
    if (rc == SUCCESS)
        Describe(f, info);
    return rc;
}

L_INT GifLoad(const QString &path, BITMAPHANDLE *bitmap, PageInfo *info)
{
    bool ok = false;
    const QByteArray file = ReadAll(path, &ok);
    if (!ok)
        return ERROR_FILE_READ;
    Frame f;
    L_INT rc = ReadFrame(file, true, &f);
    if (rc != SUCCESS)
        return rc;
    Describe(f, info);
    if ((rc = CheckPageSize(f.screenWidth, f.screenHeight)) != SUCCESS)
        return rc;
    BITMAPHANDLE b{};
    if ((rc = NewBitmap(&b, f.screenWidth, f.screenHeight, 8, info->xres, info->yres)) != SUCCESS)
        return rc;
    quint8 background = 0;
    FillPalette(f, &b, &background);
    // The whole bitmap is filled with the background only when the image leaves part of the screen
    // uncovered.
    if (f.left > 0 || f.top > 0 || f.left + f.width < f.screenWidth || f.top + f.height < f.screenHeight)
        std::memset(b.pData, background, static_cast<size_t>(b.BytesPerLine) * static_cast<size_t>(b.Height));
    PixelSink sink(f, &b);
    // On a decoding failure the new bitmap is freed, and the caller's bitmap is left unchanged.
    if (!Decompress(f, sink)) {
        L_FreeBitmap(&b);
        return ERROR_FILE_FORMAT;
    }
    *bitmap = b;
    return SUCCESS;
}

} // namespace tessary::codec

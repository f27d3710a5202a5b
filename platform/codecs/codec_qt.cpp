// BMP. Uncompressed true-colour BMPs are read row by row here, because Qt's reader would
// make a full 32-bit page of them; every other BMP (1, 4 or 8 bits, run-length encoded)
// goes through QImageReader, which gives them 1 or 8 bits with a colour table. Qt pads a
// file whose pixel data ends early with blank rows, so every BMP's data is measured first.
#include "platform/imaging/imaging_codec.h"

#include <QFile>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace tessary::codec {

namespace {

// A BMP's compression field.
constexpr quint32 kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6;

struct BmpHeader {
    qint64 dataOffset = 0;
    L_INT width = 0, height = 0, bits = 0;
    quint32 compression = 0;
    bool topDown = false;
    bool standardMasks = false; // 32-bit pixels stored B, G, R, X under explicit masks
    L_INT xres = 0, yres = 0;
};

qint32 Le32(const QByteArray &h, int at)
{
    quint32 v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<quint8>(h[at + i]);
    return static_cast<qint32>(v);
}

quint16 Le16(const QByteArray &h, int at)
{
    return static_cast<quint16>(static_cast<quint8>(h[at]) | (static_cast<quint8>(h[at + 1]) << 8));
}

bool ReadBmpHeader(QFile &file, BmpHeader *h)
{
    // 14 bytes of file header, 40 of the info header, then the colour masks (or the
    // same masks inside a larger info header).
    const QByteArray head = file.read(66);
    if (head.size() < 54 || !head.startsWith("BM"))
        return false;
    const qint32 infoSize = Le32(head, 14);
    if (infoSize < 40)
        return false; // OS/2 headers are left to Qt
    h->dataOffset = static_cast<quint32>(Le32(head, 10));
    h->width = Le32(head, 18);
    const qint32 height = Le32(head, 22);
    h->topDown = height < 0;
    h->height = height == INT32_MIN ? 0 : std::abs(height);
    h->bits = static_cast<quint16>(Le32(head, 28) & 0xFFFF);
    h->compression = static_cast<quint32>(Le32(head, 30));
    h->xres = DpiFromPerMetre(Le32(head, 38));
    h->yres = DpiFromPerMetre(Le32(head, 42));
    h->standardMasks = head.size() >= 66 && static_cast<quint32>(Le32(head, 54)) == 0x00FF0000u &&
                       static_cast<quint32>(Le32(head, 58)) == 0x0000FF00u &&
                       static_cast<quint32>(Le32(head, 62)) == 0x000000FFu;
    return h->width > 0 && h->height > 0;
}

bool OwnRoad(const BmpHeader &h)
{
    return (h.compression == kRgb && (h.bits == 24 || h.bits == 32)) ||
           (h.compression == kBitFields && h.bits == 32 && h.standardMasks);
}

// Walks the codes of a run-length BMP (without decoding them) up to its end-of-bitmap code.
// Every run and stored stretch stays inside its row and the page, and every move inside the
// page: Qt's reader cuts what does not fit and reads on, drawing the rest of the page from
// the wrong place. A run may reach into the padding that rounds a row up to 32 bits, as some
// writers encode the padded row; those pixels are dropped. False when a code breaks these
// bounds, or when the file ends before the end-of-bitmap code.
bool RleCodesFit(QFile &file, qint64 offset, bool fourBit, qint64 width, qint64 height)
{
    if (!file.seek(offset))
        return false;
    const int bits = fourBit ? 4 : 8;
    const qint64 paddedWidth = (width * bits + 31) / 32 * 32 / bits;
    std::vector<char> buffer(std::size_t{1} << 16);
    qint64 have = 0, at = 0;
    const auto next = [&]() -> int {
        if (at == have) {
            have = std::max<qint64>(0, file.read(buffer.data(), static_cast<qint64>(buffer.size())));
            at = 0;
            if (have == 0)
                return -1;
        }
        return static_cast<quint8>(buffer[static_cast<std::size_t>(at++)]);
    };
    qint64 x = 0, y = 0; // y counts rows in the file's order
    const auto pixels = [&](int count) {
        x += count;
        return y < height && x <= paddedWidth;
    };
    for (;;) {
        const int count = next(), code = next();
        if (code < 0)
            return false;
        if (count > 0) { // a run
            if (!pixels(count))
                return false;
            continue;
        }
        if (code == 0) { // the end of a line
            x = 0;
            ++y;
            continue;
        }
        if (code == 1)
            return true;
        if (code == 2) { // a move right and on
            const int right = next(), on = next();
            if (on < 0)
                return false;
            x += right;
            y += on;
            if (x > width || y > height)
                return false;
            continue;
        }
        // `code` pixels stored as they are, padded to a 16-bit word.
        if (!pixels(code))
            return false;
        int bytes = fourBit ? (code + 1) / 2 : code;
        bytes += bytes & 1;
        for (int i = 0; i < bytes; ++i)
            if (next() < 0)
                return false;
    }
}

// ERROR_FILE_FORMAT when the pixel data the header announces is not all in the file: an
// uncompressed BMP shorter than its rows, a run-length one without its end-of-bitmap code or
// with codes that leave their row or the page.
L_INT CheckBmpData(QFile &file)
{
    if (!file.seek(0))
        return ERROR_FILE_READ;
    const QByteArray head = file.read(54);
    if (head.size() < 26 || !head.startsWith("BM"))
        return SUCCESS; // Qt says what is wrong with it
    const qint64 offset = static_cast<quint32>(Le32(head, 10));
    const qint32 infoSize = Le32(head, 14);
    qint64 width = 0, height = 0, bits = 0;
    quint32 compression = 0;
    if (infoSize == 12) { // the OS/2 header of 16-bit sizes
        width = Le16(head, 18);
        height = Le16(head, 20);
        bits = Le16(head, 24);
    } else if (infoSize >= 40 && head.size() >= 54) {
        width = Le32(head, 18);
        height = std::abs(static_cast<qint64>(Le32(head, 22)));
        bits = Le16(head, 28);
        compression = static_cast<quint32>(Le32(head, 30));
    } else {
        return SUCCESS;
    }
    if (compression == kRle8 || compression == kRle4)
        return RleCodesFit(file, offset, compression == kRle4, width, height) ? SUCCESS : ERROR_FILE_FORMAT;
    if (compression != kRgb && compression != kBitFields && compression != kAlphaBitFields)
        return SUCCESS; // nothing Qt reads
    const qint64 stride = (width * bits + 31) / 32 * 4, available = file.size() - offset;
    return offset >= 0 && available >= 0 && stride >= 0 && (stride == 0 || height <= available / stride)
               ? SUCCESS
               : ERROR_FILE_FORMAT;
}

L_INT LoadTrueColourBmp(QFile &file, const BmpHeader &h, BITMAPHANDLE *bitmap)
{
    BITMAPHANDLE b{};
    L_INT rc = NewBitmap(&b, h.width, h.height, 24, h.xres, h.yres);
    if (rc != SUCCESS)
        return rc;
    const qint64 stride = ((static_cast<qint64>(h.width) * h.bits + 31) / 32) * 4;
    std::vector<char> line(static_cast<size_t>(stride));
    const int step = h.bits / 8;
    RowProgress progress(h.height);
    if (!file.seek(h.dataOffset))
        rc = ERROR_FILE_FORMAT;
    for (L_INT i = 0; i < h.height && rc == SUCCESS; ++i) {
        if (file.read(line.data(), stride) != stride) {
            rc = ERROR_FILE_FORMAT;
            break;
        }
        std::uint8_t *d = L_BitmapRow(&b, h.topDown ? i : h.height - 1 - i);
        if (step == 3) {
            std::memcpy(d, line.data(), static_cast<size_t>(h.width) * 3);
        } else {
            for (L_INT x = 0; x < h.width; ++x)
                std::memcpy(d + x * 3, line.data() + x * 4, 3);
        }
        if ((i & 255) == 0)
            rc = progress.Row(i);
    }
    if (rc != SUCCESS) {
        L_FreeBitmap(&b);
        return rc;
    }
    *bitmap = b;
    return SUCCESS;
}

RGBQUAD OverWhite(QRgb c)
{
    const int a = qAlpha(c);
    auto over = [a](int v) { return static_cast<std::uint8_t>((v * a + 255 * (255 - a)) / 255); };
    return RGBQUAD{over(qBlue(c)), over(qGreen(c)), over(qRed(c)), 0};
}

L_INT FromImage(QImage image, L_INT xres, L_INT yres, BITMAPHANDLE *bitmap)
{
    if (image.format() == QImage::Format_MonoLSB)
        image = image.convertToFormat(QImage::Format_Mono);
    const bool mono = image.format() == QImage::Format_Mono;
    const bool indexed = mono || image.format() == QImage::Format_Indexed8;
    const L_INT bits = mono ? 1 : indexed ? 8 : 24;
    BITMAPHANDLE b{};
    const L_INT rc = NewBitmap(&b, image.width(), image.height(), bits, xres, yres);
    if (rc != SUCCESS)
        return rc;
    if (indexed) {
        const QList<QRgb> table = image.colorTable();
        for (int i = 0; i < table.size() && i < 256; ++i)
            b.pPalette[i] = OverWhite(table[i]);
        b.nColors = static_cast<L_UINT>(std::max<qsizetype>(1, std::min<qsizetype>(table.size(), 256)));
        const size_t bytes = mono ? static_cast<size_t>((b.Width + 7) / 8) : static_cast<size_t>(b.Width);
        for (L_INT y = 0; y < b.Height; ++y)
            std::memcpy(L_BitmapRow(&b, y), image.constScanLine(y), bytes);
    } else {
        for (L_INT y = 0; y < b.Height; ++y) {
            const QRgb *s = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            std::uint8_t *d = L_BitmapRow(&b, y);
            for (L_INT x = 0; x < b.Width; ++x, d += 3) {
                const RGBQUAD c = OverWhite(s[x]);
                d[0] = c.rgbBlue;
                d[1] = c.rgbGreen;
                d[2] = c.rgbRed;
            }
        }
    }
    *bitmap = b;
    return SUCCESS;
}

L_INT ReadWithQt(const QString &path, L_INT format, BITMAPHANDLE *bitmap, PageInfo *info)
{
    QImageReader reader(path, format == FILE_GIF ? "gif" : "bmp");
    // An 8500 x 8500 page is larger than Qt's default limit.
    QImageReader::setAllocationLimit(2048);
    QImage image = reader.read();
    if (image.isNull())
        return ERROR_FILE_FORMAT;
    if (image.format() != QImage::Format_Mono && image.format() != QImage::Format_MonoLSB &&
        image.format() != QImage::Format_Indexed8 && image.format() != QImage::Format_ARGB32 &&
        image.format() != QImage::Format_RGB32)
        image = image.convertToFormat(QImage::Format_ARGB32);
    const L_INT rc = FromImage(image, info->xres, info->yres, bitmap);
    if (rc == SUCCESS)
        info->bits = bitmap->BitsPerPixel;
    return rc;
}

L_INT Describe(const QString &path, L_INT format, PageInfo *info, BmpHeader *bmp, bool *ownRoad)
{
    info->format = format;
    info->totalPages = 1;
    *ownRoad = false;
    if (format == FILE_BMP) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return ERROR_FILE_READ;
        if (ReadBmpHeader(file, bmp)) {
            *ownRoad = OwnRoad(*bmp);
            info->width = bmp->width;
            info->height = bmp->height;
            info->bits = bmp->bits <= 1 ? 1 : bmp->bits <= 8 ? 8 : 24;
            info->xres = bmp->xres > 0 ? bmp->xres : kDefaultResolution;
            info->yres = bmp->yres > 0 ? bmp->yres : kDefaultResolution;
            return SUCCESS;
        }
    }
    QImageReader reader(path, format == FILE_GIF ? "gif" : "bmp");
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return ERROR_FILE_FORMAT;
    info->width = size.width();
    info->height = size.height();
    info->bits = 8;
    info->xres = info->yres = kDefaultResolution;
    return SUCCESS;
}

} // namespace

L_INT QtImageInfo(const QString &path, L_INT format, PageInfo *info)
{
    BmpHeader bmp;
    bool own = false;
    return Describe(path, format, info, &bmp, &own);
}

L_INT QtImageLoad(const QString &path, L_INT format, BITMAPHANDLE *bitmap, PageInfo *info)
{
    BmpHeader bmp;
    bool own = false;
    L_INT rc = Describe(path, format, info, &bmp, &own);
    if (rc != SUCCESS || (rc = CheckPageSize(info->width, info->height)) != SUCCESS)
        return rc;
    QFile file(path);
    if (format == FILE_BMP) {
        if (!file.open(QIODevice::ReadOnly))
            return ERROR_FILE_READ;
        if ((rc = CheckBmpData(file)) != SUCCESS)
            return rc;
    }
    return own ? LoadTrueColourBmp(file, bmp, bitmap) : ReadWithQt(path, format, bitmap, info);
}

} // namespace tessary::codec

// CALS type 1 raster: sixteen 128-byte text records ("rpelcnt: 002200,001700", ...)
// followed by one CCITT G4 image. Some writers end each record with a line break instead of
// padding it to 128 bytes; the header is 2048 bytes all the same. The body is put behind a
// minimal TIFF directory so that libtiff's G4 decoder reads it where it lies in the file.
#include "platform/imaging/imaging_codec.h"

#include <QFile>
#include <QList>

#include <algorithm>
#include <cstring>

namespace tessary::codec {

namespace {

constexpr int kHeaderSize = 2048;
constexpr int kRecordSize = 128;
constexpr int kMaxDensity = 100000;

struct Header {
    L_INT width = 0, height = 0, dpi = 0, type = 0;
};

// The header's records: lines where it has line breaks, else its 128-byte blocks.
QList<QByteArray> Records(const QByteArray &head)
{
    QList<QByteArray> records;
    if (head.contains('\n') || head.contains('\r')) {
        QByteArray text = head;
        text.replace('\r', '\n');
        records = text.split('\n');
    } else {
        for (int at = 0; at + kRecordSize <= head.size(); at += kRecordSize)
            records << head.mid(at, kRecordSize);
    }
    return records;
}

QByteArray Field(const QList<QByteArray> &records, const char *key)
{
    for (const QByteArray &record : records) {
        const int colon = record.indexOf(':');
        if (colon > 0 && record.left(colon).trimmed().toLower() == key)
            return record.mid(colon + 1).trimmed();
    }
    return {};
}

L_INT ParseHeader(const QByteArray &head, Header *h)
{
    if (head.size() < kHeaderSize)
        return ERROR_FILE_FORMAT;
    const QList<QByteArray> records = Records(head);
    bool ok = false;
    h->type = Field(records, "rtype").toInt(&ok);
    if (!ok)
        h->type = 1; // the type record may be left out; type 1 is the common one
    if (h->type != 1)
        return ERROR_FORMAT_UNSUPPORTED;
    const QList<QByteArray> size = Field(records, "rpelcnt").split(',');
    if (size.size() != 2)
        return ERROR_FILE_FORMAT;
    bool okW = false, okH = false;
    h->width = size[0].trimmed().toInt(&okW);
    h->height = size[1].trimmed().toInt(&okH);
    if (!okW || !okH || h->width <= 0 || h->height <= 0)
        return ERROR_FILE_FORMAT;
    // A density the TIFF decoder would not take reads as none, for the file information
    // and the page alike.
    h->dpi = Field(records, "rdensty").toInt(&ok);
    if (!ok || h->dpi < 1 || h->dpi > kMaxDensity)
        h->dpi = kDefaultResolution;
    return SUCCESS;
}

void Put16(QByteArray &b, int at, quint16 v)
{
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>(v >> 8);
}

void Put32(QByteArray &b, int at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// The tags of a little-endian TIFF with one strip, the G4 body, which follows them.
QByteArray TiffTags(const Header &h, quint32 bodySize)
{
    struct Entry {
        quint16 tag, type;
        quint32 value;
    };
    constexpr int kEntries = 12;
    constexpr int kIfd = 8;
    constexpr int kRational = kIfd + 2 + kEntries * 12 + 4;
    constexpr int kTagsEnd = kRational + 16;
    static_assert(kTagsEnd <= kHeaderSize);
    const Entry entries[kEntries] = {
        {256, 4, static_cast<quint32>(h.width)},
        {257, 4, static_cast<quint32>(h.height)},
        {258, 3, 1},
        {259, 3, 4},
        {262, 3, 0},
        {273, 4, kHeaderSize},
        {277, 3, 1},
        {278, 4, static_cast<quint32>(h.height)},
        {279, 4, bodySize},
        {282, 5, kRational},
        {283, 5, kRational + 8},
        {296, 3, 2},
    };
    QByteArray tiff(kTagsEnd, '\0');
    std::memcpy(tiff.data(), "II*\0", 4);
    Put32(tiff, 4, kIfd);
    Put16(tiff, kIfd, kEntries);
    for (int i = 0; i < kEntries; ++i) {
        const int at = kIfd + 2 + i * 12;
        Put16(tiff, at, entries[i].tag);
        Put16(tiff, at + 2, entries[i].type);
        Put32(tiff, at + 4, 1);
        if (entries[i].type == 3)
            Put16(tiff, at + 8, static_cast<quint16>(entries[i].value));
        else
            Put32(tiff, at + 8, entries[i].value);
    }
    for (int r = 0; r < 2; ++r) {
        Put32(tiff, kRational + r * 8, static_cast<quint32>(h.dpi));
        Put32(tiff, kRational + r * 8 + 4, 1);
    }
    return tiff;
}

L_INT ReadHeader(QFile &file, Header *h)
{
    if (!file.open(QIODevice::ReadOnly))
        return ERROR_FILE_READ;
    return ParseHeader(file.read(kHeaderSize), h);
}

void Describe(const Header &h, PageInfo *info)
{
    info->format = FILE_CALS;
    info->width = h.width;
    info->height = h.height;
    info->bits = 1;
    info->xres = info->yres = h.dpi;
    info->totalPages = 1;
}

} // namespace

L_INT CalsInfo(const QString &path, PageInfo *info)
{
    QFile file(path);
    Header h;
    const L_INT rc = ReadHeader(file, &h);
    if (rc == SUCCESS)
        Describe(h, info);
    return rc;
}

L_INT CalsLoad(const QString &path, BITMAPHANDLE *bitmap, PageInfo *info)
{
    QFile file(path);
    Header h;
    L_INT rc = ReadHeader(file, &h);
    if (rc != SUCCESS || (rc = CheckPageSize(h.width, h.height)) != SUCCESS)
        return rc;
    // The decoder stops reading once the page's rows are decoded, so a body longer than the
    // strip length a TIFF can state is only cut where nothing of it is read.
    const qint64 body = std::min<qint64>(file.size() - kHeaderSize, 0xFFFFFFFF);
    if (body <= 0)
        return ERROR_FILE_FORMAT;
    PageInfo inner;
    if ((rc = TiffLoadOverlaid(file, TiffTags(h, static_cast<quint32>(body)), bitmap, &inner)) != SUCCESS)
        return rc;
    Describe(h, info);
    // The page carries the header's resolution, as the file information does.
    bitmap->XResolution = bitmap->YResolution = h.dpi;
    return SUCCESS;
}

} // namespace tessary::codec

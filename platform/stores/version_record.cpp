#include "platform/stores/version_record.h"

#include <QFile>

namespace tessary {

namespace {

// Marker bytes around a short name. The reader assembles the marker at run time, so that
// its own search text never forms a second, empty record in the program file.
constexpr char kOpen = '\x01';
constexpr char kSeparator = '\x02';
constexpr char kClose = '\x03';
constexpr int kMaxRecordLength = 200;

// "used" keeps the record in the program file although nothing reads the array itself.
[[gnu::used]] const char kThisRecord[] = "\x01TSYVERREC\x02"
                                         "FileVersion=" TESSARY_FILE_VERSION "\x02"
                                         "ProductVersion=" TESSARY_PRODUCT_VERSION "\x03";

QByteArray Marker()
{
    QByteArray m;
    m += kOpen;
    m += "TSY";
    m += "VERREC";
    m += kSeparator;
    return m;
}

// Parses "FileVersion=...<sep>ProductVersion=...<close>" right after a marker.
std::optional<TVersionRecord> ParseRecord(const QByteArray &Data, qsizetype From)
{
    const qsizetype end = Data.indexOf(kClose, From);
    if (end < 0 || end - From > kMaxRecordLength)
        return std::nullopt;
    const QList<QByteArray> fields = Data.mid(From, end - From).split(kSeparator);
    if (fields.size() != 2 || !fields[0].startsWith("FileVersion=")
        || !fields[1].startsWith("ProductVersion="))
        return std::nullopt;
    TVersionRecord r;
    r.FileVersion = QString::fromLatin1(fields[0].mid(12));
    r.ProductVersion = QString::fromLatin1(fields[1].mid(15));
    return r;
}

} // namespace

TVersionRecord ThisProgramVersionRecord()
{
    const QByteArray bytes(kThisRecord);
    auto r = ParseRecord(bytes, Marker().size());
    return r ? *r : TVersionRecord{};
}

QByteArray EncodeVersionRecord(const TVersionRecord &Record)
{
    QByteArray out = Marker();
    out += "FileVersion=" + Record.FileVersion.toLatin1() + kSeparator;
    out += "ProductVersion=" + Record.ProductVersion.toLatin1() + kClose;
    return out;
}

std::optional<TVersionRecord> ReadVersionRecord(const QString &FileName)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray marker = Marker();
    constexpr qint64 kChunk = 1 << 20;
    // Chunks overlap by a whole record, so one that straddles a border is seen whole.
    const qint64 overlap = marker.size() + kMaxRecordLength + 1;
    QByteArray window;
    while (true) {
        const QByteArray chunk = file.read(kChunk);
        const bool atEnd = chunk.isEmpty();
        window += chunk;
        qsizetype at = window.indexOf(marker);
        while (at >= 0) {
            const qsizetype body = at + marker.size();
            const bool complete = window.indexOf(kClose, body) >= 0 || window.size() - body > kMaxRecordLength;
            if (!complete && !atEnd)
                break; // read on, the record may continue in the next chunk
            if (auto r = ParseRecord(window, body))
                return r;
            at = window.indexOf(marker, at + 1);
        }
        if (atEnd)
            return std::nullopt;
        if (window.size() > overlap)
            window = window.right(overlap);
    }
}

} // namespace tessary

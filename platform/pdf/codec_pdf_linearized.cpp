// A linearized file's /T and the main cross-reference table it means, read before poppler
// opens the file.
#include "platform/imaging/imaging_codec.h"

#include <QFile>

#include <cstdlib>
#include <string>

namespace tessary::codec {

namespace {

constexpr std::int64_t kNumberCap = std::int64_t{1} << 40;

// An entry of a cross-reference table as the format writes it: ten digits, a space, five
// digits, a space, n or f, and a two-byte line end. offset: its first number.
bool TableEntry(const char *e, qint64 *offset, char *type)
{
    for (int i = 0; i < 10; ++i)
        if (!PdfDigit(e[i]))
            return false;
    for (int i = 11; i < 16; ++i)
        if (!PdfDigit(e[i]))
            return false;
    if (e[10] != ' ' || e[16] != ' ' || (e[17] != 'n' && e[17] != 'f') || !PdfWhite(e[18]) ||
        !PdfWhite(e[19]))
        return false;
    *offset = std::strtoll(std::string(e, 10).c_str(), nullptr, 10);
    *type = e[17];
    return true;
}

} // namespace

// A linearized file's /T leads poppler straight to the entries of its main cross-reference
// table (entry i 20 bytes after the first). Where it points elsewhere (some writers point at
// the section's header) poppler cannot read them there and rebuilds its table from the
// objects it finds in the file: the same objects where the table is whole, which is then
// read here, every entry and the object header each in-use one leads to. True when /T is
// right, the file is not linearized, or the table it meant is whole.
bool LinearizedTableReadable(QFile &f)
{
    constexpr qint64 kHead = 1024, kSlip = 32;
    if (!f.seek(0))
        return false;
    const QByteArray head = f.read(kHead);
    const qsizetype linearized = head.indexOf("/Linearized"), end = head.indexOf("endobj");
    const qsizetype t = linearized >= 0 ? head.indexOf("/T", linearized) : -1;
    if (linearized < 0 || t < 0 || (end >= 0 && t > end))
        return true;
    bool number = false;
    const qint64 entries =
        head.mid(t + 2, 24).trimmed().split(' ').value(0).split('>').value(0).toLongLong(&number);
    if (!number || entries < 0 || entries >= f.size())
        return true; // poppler finds no offset and reads the table as usual
    const auto entryAt = [&](qint64 at, qint64 *offset, char *type) {
        if (!f.seek(at))
            return false;
        QByteArray e = f.read(24);
        qsizetype skip = 0;
        while (skip < e.size() && PdfWhite(e[skip]) && skip < 4)
            ++skip;
        return e.size() >= skip + 20 && TableEntry(e.constData() + skip, offset, type);
    };
    qint64 offset = 0;
    char type = 0;
    if (entryAt(entries, &offset, &type))
        return true;
    // The section /T meant: its "xref" keyword a few bytes before.
    if (!f.seek(std::max<qint64>(0, entries - kSlip)))
        return false;
    const QByteArray near = f.read(2 * kSlip);
    const qsizetype keyword = near.indexOf("xref");
    if (keyword < 0)
        return false;
    qint64 at = std::max<qint64>(0, entries - kSlip) + keyword + 4;
    const qint64 most = f.size() / 20;
    qint64 read = 0;
    for (;;) {
        if (!f.seek(at))
            return false;
        const QByteArray line = f.read(64);
        qsizetype i = 0;
        while (i < line.size() && PdfWhite(line[i]))
            ++i;
        if (line.mid(i).startsWith("trailer"))
            return read > 0;
        // A subsection: its first object number and count, then its entries.
        qint64 values[2] = {-1, -1};
        for (qint64 &v : values) {
            qsizetype digits = i;
            v = 0;
            for (; i < line.size() && PdfDigit(line[i]) && v < kNumberCap; ++i)
                v = v * 10 + (line[i] - '0');
            if (i == digits)
                return false;
            while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
                ++i;
        }
        while (i < line.size() && PdfWhite(line[i]))
            ++i;
        at += i;
        if (values[1] > most - read)
            return false;
        for (qint64 k = 0; k < values[1]; ++k, at += 20, ++read) {
            if (!entryAt(at, &offset, &type))
                return false;
            if (type != 'n')
                continue;
            if (!f.seek(offset))
                return false;
            const QByteArray object = f.read(40);
            if (!object.startsWith(QByteArray::number(values[0] + k) + ' '))
                return false;
        }
    }
}

} // namespace tessary::codec

// A PDF that is valid in every part and slow to draw: one page whose content stream is a
// great many strokes, each its own path, Flate-compressed so that the file stays small.
// Drawing it takes seconds, which is what the tests of stopping a render need. And PDFs
// whose small streams inflate to gigabytes (a Flate bomb): slow to read, not to draw.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <zlib.h>

#include <vector>

namespace tessary::testing_fixture {

// One page of 612 x 792 points with the resources and content stream given; a fifth object
// when one is given, and the trailer's entries.
inline QByteArray OnePagePdf(const QByteArray &resources, const QByteArray &content,
                             const QByteArray &fifth = {}, const QByteArray &trailer = "/Root 1 0 R")
{
    const QByteArray objects[] = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources " + resources +
            " /Contents 4 0 R >>",
        content,
        fifth,
    };
    const int count = fifth.isEmpty() ? 4 : 5;
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (int i = 0; i < count; ++i) {
        offsets.append(pdf.size());
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(count + 1) + "\n0000000000 65535 f \n";
    for (qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(count + 1) + " " + trailer + " >>\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

inline QByteArray SlowPdf(int strokes)
{
    QByteArray content;
    content.reserve(static_cast<qsizetype>(strokes) * 24);
    content += "0.5 w\n";
    // A few hundred different long strokes, repeated: each crosses much of the page (and so
    // every band of a banded render), the file compresses to little, and the drawing's cost
    // grows with the strokes.
    QByteArray cycle;
    for (int i = 0; i < 211; ++i) {
        const int x = 36 + (i * 37) % 300, y = 36 + (i * 53) % 360;
        cycle += QByteArray::number(x) + ' ' + QByteArray::number(y) + " m " + QByteArray::number(x + 240) +
                 ' ' + QByteArray::number(y + 360) + " l S\n";
    }
    const QList<QByteArray> lines = cycle.split('\n');
    for (int i = 0; i < strokes; ++i)
        content += lines[i % 211] + '\n';
    // qCompress puts the length in front of a zlib stream: the stream is what FlateDecode reads.
    const QByteArray flate = qCompress(content, 6).mid(4);
    return OnePagePdf("<< >>", "<< /Length " + QByteArray::number(flate.size()) +
                                   " /Filter /FlateDecode >>\nstream\n" + flate + "\nendstream");
}

// A zlib stream of `head`, `mebibytes` MiB of one byte and `tail`, made in moments: after a
// full flush the compressor starts afresh, so every further MiB compresses to the same bytes,
// which are repeated; then the tail, the last block and the checksum of the whole.
inline QByteArray RepeatedFlate(char byte, int mebibytes, const QByteArray &head = {},
                                const QByteArray &tail = {})
{
    const std::vector<Bytef> mib(std::size_t{1} << 20, static_cast<Bytef>(byte));
    z_stream z{};
    if (mebibytes < 3 || deflateInit(&z, 9) != Z_OK)
        return {};
    const auto piece = [&](const Bytef *data, std::size_t size, int flush) {
        QByteArray out;
        std::vector<Bytef> buffer(1 << 16);
        z.next_in = const_cast<Bytef *>(data);
        z.avail_in = static_cast<uInt>(size);
        do {
            z.next_out = buffer.data();
            z.avail_out = static_cast<uInt>(buffer.size());
            deflate(&z, flush);
            out.append(reinterpret_cast<const char *>(buffer.data()), qsizetype(buffer.size() - z.avail_out));
        } while (z.avail_out == 0 || z.avail_in > 0);
        return out;
    };
    const auto bytes = [](const QByteArray &a) { return reinterpret_cast<const Bytef *>(a.constData()); };
    const QByteArray start = piece(bytes(head), static_cast<std::size_t>(head.size()), Z_FULL_FLUSH);
    const QByteArray first = piece(mib.data(), mib.size(), Z_FULL_FLUSH);
    const QByteArray second = piece(mib.data(), mib.size(), Z_FULL_FLUSH);
    const QByteArray third = piece(mib.data(), mib.size(), Z_FULL_FLUSH);
    if (second != third) {
        deflateEnd(&z);
        return {};
    }
    QByteArray stream = start + first;
    for (int i = 1; i < mebibytes; ++i)
        stream += second;
    // After a full flush nothing refers back: the tail compresses alone, wherever it comes.
    stream += piece(bytes(tail), static_cast<std::size_t>(tail.size()), Z_FINISH);
    deflateEnd(&z);
    // Z_FINISH wrote the checksum of what the compressor saw: the stream's own replaces it.
    stream.chop(4);
    const uLong one = adler32(adler32(0L, Z_NULL, 0), mib.data(), static_cast<uInt>(mib.size()));
    uLong sum = adler32(adler32(0L, Z_NULL, 0), bytes(head), static_cast<uInt>(head.size()));
    for (int i = 0; i < mebibytes; ++i)
        sum = adler32_combine(sum, one, static_cast<z_off_t>(mib.size()));
    sum = adler32_combine(sum, adler32(adler32(0L, Z_NULL, 0), bytes(tail), static_cast<uInt>(tail.size())),
                          static_cast<z_off_t>(tail.size()));
    for (int shift = 24; shift >= 0; shift -= 8)
        stream += static_cast<char>((sum >> shift) & 0xFF);
    return stream;
}

// A Flate bomb on a page. Content: its content stream is `mebibytes` MiB of spaces (nothing
// to draw). Image: it paints an 8 x 8 grey image whose 64 bytes of rows come first in a
// stream of `mebibytes` MiB of zeros (a black square).
enum class Bomb { Content, Image };
inline QByteArray FlateBombPdf(Bomb bomb, int mebibytes)
{
    const QByteArray flate = RepeatedFlate(bomb == Bomb::Content ? ' ' : '\0', mebibytes);
    if (flate.isEmpty())
        return {};
    const QByteArray data = "/Length " + QByteArray::number(flate.size()) + " /Filter /FlateDecode";
    if (bomb == Bomb::Content)
        return OnePagePdf("<< >>", "<< " + data + " >>\nstream\n" + flate + "\nendstream");
    const QByteArray content = "q 200 0 0 200 100 100 cm /Im1 Do Q";
    return OnePagePdf("<< /XObject << /Im1 5 0 R >> >>",
                      "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content +
                          "\nendstream",
                      "<< /Type /XObject /Subtype /Image /Width 8 /Height 8 /ColorSpace /DeviceGray "
                      "/BitsPerComponent 8 " +
                          data + " >>\nstream\n" + flate + "\nendstream");
}

// A page whose content stream, Flate-compressed, is a stroke, `mebibytes` MiB of blanks and
// another stroke: nothing to draw for a long while, and no drawing operator between.
inline QByteArray BlanksPdf(int mebibytes)
{
    const QByteArray flate =
        RepeatedFlate(' ', mebibytes, "4 w 36 36 m 576 756 l S\n", "\n36 756 m 576 36 l S\n");
    if (flate.isEmpty())
        return {};
    return OnePagePdf("<< >>", "<< /Length " + QByteArray::number(flate.size()) +
                                   " /Filter /FlateDecode >>\nstream\n" + flate + "\nendstream");
}

// A page whose catalog is kept in an object stream whose Flate data runs on for `mebibytes`
// MiB of blanks after its one object; its cross-reference stream lists it there. Poppler
// reads the object stream to its end to find the catalog, while the document is opened.
inline QByteArray ObjectStreamTailPdf(int mebibytes)
{
    const QByteArray catalog = "1 0 << /Type /Catalog /Pages 2 0 R >>";
    const QByteArray flate = RepeatedFlate(' ', mebibytes, catalog);
    if (flate.isEmpty())
        return {};
    const QByteArray content = "4 w 36 36 m 576 756 l S";
    const QByteArray objects[] = {
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << >> /Contents 4 0 R >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream",
        "<< /Type /ObjStm /N 1 /First 4 /Length " + QByteArray::number(flate.size()) +
            " /Filter /FlateDecode >>\nstream\n" + flate + "\nendstream",
    };
    QByteArray pdf = "%PDF-1.5\n";
    QList<qsizetype> offsets;
    for (int i = 0; i < 4; ++i) {
        offsets.append(pdf.size());
        pdf += QByteArray::number(i + 2) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    // Entries of 1 + 4 + 2 bytes: kind, offset (or object stream), generation (or index).
    const auto entry = [](int kind, qint64 field, int second) {
        QByteArray e(1, static_cast<char>(kind));
        for (int shift = 24; shift >= 0; shift -= 8)
            e += static_cast<char>((field >> shift) & 0xFF);
        return e + static_cast<char>(second >> 8) + static_cast<char>(second & 0xFF);
    };
    QByteArray table = entry(0, 0, 65535) + entry(2, 5, 0);
    for (qsizetype offset : offsets)
        table += entry(1, offset, 0);
    table += entry(1, xref, 0);
    pdf += "6 0 obj\n<< /Type /XRef /Size 7 /W [1 4 2] /Root 1 0 R /Length " +
           QByteArray::number(table.size()) + " >>\nstream\n" + table + "\nendstream\nendobj\n";
    return pdf + "startxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
}

// A page whose cross-reference table does not list the catalog its trailer names, and whose
// /Prev leads back to that same table: a chain without end. The table holds `entries`
// entries written as short as they may be (not 20 bytes each), which are read one by one.
inline QByteArray PreviousLoopPdf(int entries)
{
    const QByteArray blank = OnePagePdf("<< >>", "<< /Length 0 >>\nstream\n\nendstream");
    QByteArray pdf = blank.left(blank.indexOf("xref"));
    const qsizetype xref = pdf.size();
    pdf += "xref\n2 " + QByteArray::number(entries) + "\n";
    pdf.reserve(pdf.size() + qsizetype{entries} * 6 + 200);
    for (int i = 0; i < entries; ++i)
        pdf += "0 0 f\n";
    return pdf + "trailer\n<< /Size " + QByteArray::number(entries + 2) + " /Root 1 0 R /Prev " +
           QByteArray::number(xref) + " >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
}

inline bool WriteFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    return !data.isEmpty() && f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

inline bool WriteSlowPdf(const QString &path, int strokes = 1000000)
{
    QFile f(path);
    const QByteArray pdf = SlowPdf(strokes);
    return f.open(QIODevice::WriteOnly) && f.write(pdf) == pdf.size();
}

} // namespace tessary::testing_fixture

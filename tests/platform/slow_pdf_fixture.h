// A PDF that is valid in every part and slow to draw: one page whose content stream is a
// great many strokes, each its own path, Flate-compressed so that the file stays small.
// Drawing it takes seconds, which is what the tests of stopping a render need.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

namespace tessary::testing_fixture {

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
    const QByteArray objects[] = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << >> /Contents 4 0 R >>",
        "<< /Length " + QByteArray::number(flate.size()) + " /Filter /FlateDecode >>\nstream\n" + flate +
            "\nendstream",
    };
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (int i = 0; i < 4; ++i) {
        offsets.append(pdf.size());
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 5\n0000000000 65535 f \n";
    for (qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size 5 /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

inline bool WriteSlowPdf(const QString &path, int strokes = 1000000)
{
    QFile f(path);
    const QByteArray pdf = SlowPdf(strokes);
    return f.open(QIODevice::WriteOnly) && f.write(pdf) == pdf.size();
}

} // namespace tessary::testing_fixture

// tessary-bench scan-pdf FILE --kind g4|dct|flate [--size WxH] [--seed N]: writes one page of
// a scan as a scanner's software delivers it, a single image drawn over the whole page at
// 200 dpi (8500 x 6000 by default): line work as a CCITT G4 image, or a photo-like colour
// image as JPEG (DCT) or Flate data. The PDF benchmarks load these against pdftoppm; --seed
// draws a second side of the same drawing with a few changes.
#include "harness_common.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>

#include <tiffio.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace tessary::bench {

namespace {

// The PDF page size comes from the pixel size at this resolution: 8500 x 6000 pixels make a 3060 x
// 2160 point page.
constexpr int kDpi = 200;

// Line work: a frame, a grid, diagonals, circles and blocks of glyph-like marks; the seed
// moves a few of them.
bool Ink(int x, int y, int w, int h, int seed)
{
    // Every pixel within 40 of any edge is ink.
    if (x < 40 || y < 40 || x >= w - 40 || y >= h - 40)
        return x < 46 || y < 46 || x >= w - 46 || y >= h - 46;
    if (x % 500 < 3 || y % 500 < 3)
        return true;
    if ((x - y + w) % (900 + seed * 40) < 3)
        return true;
    // cx and cy run from -650 to 649, so each 1300-pixel cell holds a ring of radius 400 to 404
    // about its centre.
    const int cx = x % 1300 - 650, cy = y % 1300 - 650, r2 = cx * cx + cy * cy;
    if (r2 > 400 * 400 && r2 < 404 * 404)
        return true;
    // Glyph marks appear only in odd 700-pixel bands, and not in every third 1100-pixel column.
    if ((y / 700) % 2 != 0 || (x / 1100) % 3 == 2)
        return false;
    // Cells of 30 x 44 pixels hold a 20 x 30 glyph box, and the rest of each cell is spacing.
    const int gx = x / 30, gy = y / 44, px = x % 30, py = y % 44;
    if (px >= 20 || py >= 30)
        return false;
    // Four bits of a hash of the cell decide which 3-pixel edges (left, right, top, bottom) the
    // glyph has; adding the seed to the row changes every glyph between seeds.
    const std::uint32_t hash = (std::uint32_t(gx) * 73856093u) ^ (std::uint32_t(gy + seed) * 19349663u);
    return ((hash & 1) && px < 3) || ((hash & 2) && px >= 17) || ((hash & 4) && py < 3) ||
           ((hash & 8) && py >= 27);
}

// A photo-like colour image: smooth gradients with grain.
QImage Photo(int w, int h, int seed)
{
    QImage image(w, h, QImage::Format_RGB888);
    // Seeded from the seed, so the same seed always gives the same pixels.
    std::uint32_t noise = 2026u + std::uint32_t(seed);
    for (int y = 0; y < h; ++y) {
        std::uint8_t *row = image.scanLine(y);
        for (int x = 0; x < w; ++x, row += 3) {
            noise = noise * 1664525u + 1013904223u;
            // noise >> 27 keeps the top 5 bits, 0 to 31, so the grain runs from -16 to 15.
            const int grain = int(noise >> 27) - 16;
            const double u = double(x) / w, v = double(y) / h;
            // Each channel is a smooth function of position plus the grain, clamped to 0..255.
            row[0] = std::uint8_t(std::clamp(int(128 + 100 * std::sin(6 * u + 2 * v)) + grain, 0, 255));
            row[1] = std::uint8_t(std::clamp(int(128 + 90 * std::cos(5 * v - 3 * u)) + grain, 0, 255));
            row[2] = std::uint8_t(std::clamp(int(60 + 150 * u * v) + grain, 0, 255));
        }
    }
    return image;
}

// The G4 data of a line-work page, as libtiff encodes it into one strip.
QByteArray G4Data(int w, int h, int seed, const QString &scratch)
{
    // libtiff writes through a file, so the image goes to a scratch file that is read back and
    // then removed.
    const QByteArray name = QFile::encodeName(scratch);
    TIFF *t = TIFFOpen(name.constData(), "w");
    if (!t)
        return {};
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    // G4 with min-is-white, so a set bit is black ink, matching /BlackIs1 true in the image
    // dictionary.
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    // All rows go in one strip, so the whole G4 stream is strip 0.
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, h);
    std::vector<std::uint8_t> row(std::size_t(w + 7) / 8);
    for (int y = 0; y < h; ++y) {
        std::fill(row.begin(), row.end(), 0);
        // Bit 7 of each byte is its leftmost pixel.
        for (int x = 0; x < w; ++x)
            if (Ink(x, y, w, h, seed))
                row[std::size_t(x / 8)] |= std::uint8_t(0x80 >> (x % 8));
        TIFFWriteScanline(t, row.data(), std::uint32_t(y), 0);
    }
    TIFFClose(t);
    t = TIFFOpen(name.constData(), "r");
    if (!t)
        return {};
    // The raw strip is the compressed bytes as stored, which is what a CCITTFaxDecode filter
    // reads.
    QByteArray data(qsizetype(TIFFRawStripSize(t, 0)), '\0');
    const tmsize_t read = TIFFReadRawStrip(t, 0, data.data(), data.size());
    TIFFClose(t);
    QFile::remove(scratch);
    // A short read gives an empty array, which the caller treats as failure.
    return read == data.size() ? data : QByteArray();
}

QByteArray ImagePagePdf(int w, int h, const QByteArray &imageDictionary, const QByteArray &data)
{
    // Page size is in points (72 per inch); the content stream scales the image's unit square to
    // the whole page.
    const double pw = w * 72.0 / kDpi, ph = h * 72.0 / kDpi;
    const QByteArray size = QByteArray::number(pw, 'f', 2) + ' ' + QByteArray::number(ph, 'f', 2);
    const QByteArray content = "q " + QByteArray::number(pw, 'f', 2) + " 0 0 " +
                               QByteArray::number(ph, 'f', 2) + " 0 0 cm /Im0 Do Q\n";
    // Objects are numbered 1 to 5 in this order, and the references 2 0 R, 3 0 R, 4 0 R and 5 0 R
    // depend on it.
    const QByteArray objects[] = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + size +
            "] /Resources << /XObject << /Im0 5 0 R >> >> /Contents 4 0 R >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream",
        "<< /Type /XObject /Subtype /Image /Width " + QByteArray::number(w) + " /Height " +
            QByteArray::number(h) + ' ' + imageDictionary + " /Length " + QByteArray::number(data.size()) +
            " >>\nstream\n" + data + "\nendstream",
    };
    QByteArray pdf = "%PDF-1.4\n";
    std::vector<qsizetype> offsets;
    for (int i = 0; i < 5; ++i) {
        // Each object's byte offset is taken before it is appended, for the cross-reference table.
        offsets.push_back(pdf.size());
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    // Entry 0 is the head of the free list. Each offset becomes a 10-digit field, so every entry
    // is 20 bytes.
    pdf += "xref\n0 6\n0000000000 65535 f \n";
    for (qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    return pdf + "trailer\n<< /Size 6 /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
}

int RunScanPdf(const QStringList &args)
{
    const QString file = Positional(args, 0);
    const QString kind = Option(args, QStringLiteral("--kind"), QString());
    const QStringList size = Option(args, QStringLiteral("--size"), QStringLiteral("8500x6000")).split(u'x');
    const int seed = Option(args, QStringLiteral("--seed"), QStringLiteral("0")).toInt();
    // A --size value without exactly one x, or with a part that is not a number, gives 0 and fails
    // the 64-pixel minimum below.
    const int w = size.size() == 2 ? size[0].toInt() : 0, h = size.size() == 2 ? size[1].toInt() : 0;
    if (file.isEmpty() || w < 64 || h < 64 || w > 30000 || h > 30000) {
        PrintUsage();
        return 2;
    }
    QByteArray pdf;
    if (kind == QLatin1String("g4")) {
        // The scratch TIFF is the output name plus .tif. In the dictionary, /K -1 selects pure
        // two-dimensional G4 coding.
        const QByteArray data = G4Data(w, h, seed, file + QStringLiteral(".tif"));
        if (!data.isEmpty())
            pdf = ImagePagePdf(
                w, h,
                "/ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /CCITTFaxDecode /DecodeParms "
                "<< /K -1 /Columns " +
                    QByteArray::number(w) + " /Rows " + QByteArray::number(h) + " /BlackIs1 true >>",
                data);
    } else if (kind == QLatin1String("dct") || kind == QLatin1String("flate")) {
        const QImage photo = Photo(w, h, seed);
        const QByteArray header = "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /";
        if (kind == QLatin1String("dct")) {
            QBuffer jpeg;
            jpeg.open(QIODevice::WriteOnly);
            QImageWriter writer(&jpeg, "jpeg");
            writer.setQuality(85);
            if (writer.write(photo))
                pdf = ImagePagePdf(w, h, header + "DCTDecode", jpeg.data());
        } else {
            QByteArray rows;
            // Rows are copied one by one at w * 3 bytes, because QImage scan lines may be padded
            // to four bytes and the PDF image expects unpadded rows.
            rows.reserve(qsizetype(w) * 3 * h);
            for (int y = 0; y < h; ++y)
                rows.append(reinterpret_cast<const char *>(photo.constScanLine(y)), qsizetype(w) * 3);
            // qCompress puts a 4-byte length before the zlib data; mid(4) leaves the zlib stream
            // that FlateDecode reads.
            pdf = ImagePagePdf(w, h, header + "FlateDecode", qCompress(rows, 6).mid(4));
        }
    } else {
        PrintUsage();
        return 2;
    }
    QFile out(file);
    // An empty pdf means the chosen encoder failed.
    if (pdf.isEmpty() || !out.open(QIODevice::WriteOnly) || out.write(pdf) != pdf.size()) {
        std::printf("could not write %s\n", qPrintable(file));
        return 1;
    }
    std::printf("page=%dx%d at %d dpi, %lld bytes\n", w, h, kDpi, static_cast<long long>(pdf.size()));
    return 0;
}

const Registration registration({"scan-pdf", "scan-pdf FILE --kind g4|dct|flate [--size WxH] [--seed N]",
                                 RunScanPdf});

} // namespace

} // namespace tessary::bench

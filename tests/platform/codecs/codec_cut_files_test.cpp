// Files cut short, as an interrupted copy or a half-written scan leaves them: every raster
// format and PDF, cut at a quarter, a half, three quarters and all but the last bytes, and again with
// the format's end marker put back after the cut. None may load as a page: a page with blank
// or grey rows where the drawing was would show changes that are not there.
#include "tests/support/file_fixtures.h"
#include "tests/platform/imaging/ops_fixtures.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <tiffio.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>

using namespace tessary;
using namespace fixtures;

namespace {

constexpr int kWidth = 181, kHeight = 123;

// Line work over a noisy ground, so that the pixel data fills most of every file.
int Grey(int x, int y)
{
    const unsigned n = static_cast<unsigned>(x * 7919 + y * 104729) * 2654435761u;
    return ((x + y) % 23 == 0 || x % 31 == 0) ? 0 : 160 + static_cast<int>(n >> 27);
}

QImage Drawing(QImage::Format format)
{
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const int g = Grey(x, y);
            image.setPixel(x, y, qRgb(g, (g + x) & 255, g / 2 + 60));
        }
    if (format == QImage::Format_Mono)
        return image.convertToFormat(format, Qt::ThresholdDither);
    return image.convertToFormat(format);
}

QByteArray BmpHeader(int bits, quint32 compression, quint32 dataOffset, quint32 dataSize, quint32 colours)
{
    QByteArray h("BM");
    PutLe32(h, dataOffset + dataSize);
    PutLe32(h, 0);
    PutLe32(h, dataOffset);
    PutLe32(h, 40);
    PutLe32(h, kWidth);
    PutLe32(h, kHeight);
    PutLe16(h, 1);
    PutLe16(h, bits);
    PutLe32(h, compression);
    PutLe32(h, dataSize);
    PutLe32(h, 3780);
    PutLe32(h, 3780);
    PutLe32(h, colours);
    PutLe32(h, 0);
    return h;
}

// 16 bits a pixel, 5-6-5 under explicit masks: Qt reads these; our own road does not.
QByteArray Bmp16()
{
    const int stride = (kWidth * 2 + 3) / 4 * 4;
    QByteArray bmp = BmpHeader(16, 3, 54 + 12, static_cast<quint32>(stride * kHeight), 0);
    PutLe32(bmp, 0xF800);
    PutLe32(bmp, 0x07E0);
    PutLe32(bmp, 0x001F);
    for (int y = kHeight - 1; y >= 0; --y) {
        for (int x = 0; x < kWidth; ++x) {
            const int g = Grey(x, y);
            PutLe16(bmp, ((g >> 3) << 11) | ((g >> 2) << 5) | (g >> 3));
        }
        bmp += QByteArray(stride - kWidth * 2, '\0');
    }
    return bmp;
}

// 8 bits a pixel, run-length encoded: runs of equal pixels, an end-of-line code after each
// row and the end-of-bitmap code last.
QByteArray BmpRle8()
{
    QByteArray data;
    for (int y = kHeight - 1; y >= 0; --y) {
        for (int x = 0; x < kWidth;) {
            int run = 1;
            while (x + run < kWidth && run < 255 && Grey(x + run, y) / 8 == Grey(x, y) / 8)
                ++run;
            data += static_cast<char>(run);
            data += static_cast<char>(Grey(x, y) / 8);
            x += run;
        }
        data += QByteArray("\0\0", 2);
    }
    data += QByteArray("\0\1", 2);
    QByteArray bmp = BmpHeader(8, 1, 54 + 256 * 4, static_cast<quint32>(data.size()), 256);
    for (int i = 0; i < 256; ++i)
        PutLe32(bmp, static_cast<quint32>((i * 8 & 255) * 0x010101));
    return bmp + data;
}

quint32 Le(const QByteArray &b, qsizetype at, int bytes)
{
    quint32 v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | static_cast<quint8>(b[at + i]);
    return v;
}
void SetLe32(QByteArray &b, qsizetype at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// libtiff writes the directory after the pixel data, so a cut loses it and the file does not
// even open. Scanners and other writers put it first; there a cut leaves a directory whose
// strips run past the end of the file. This moves the directory (with the values it points
// to) to the front of a one-page little-endian TIFF.
QByteArray DirectoryFirst(const QByteArray &tiff)
{
    const quint32 ifd = Le(tiff, 4, 4);
    const QByteArray directory = tiff.mid(ifd), data = tiff.mid(8, ifd - 8);
    const auto moved = [&](quint32 offset) {
        return offset >= ifd ? offset - ifd + 8 : offset + static_cast<quint32>(directory.size());
    };
    QByteArray out = tiff.left(4);
    PutLe32(out, 8);
    out += directory + data;
    const int entries = static_cast<int>(Le(out, 8, 2));
    static const int typeSizes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
    for (int e = 0; e < entries; ++e) {
        const qsizetype at = 10 + e * 12;
        const quint32 tag = Le(out, at, 2), type = Le(out, at + 2, 2), count = Le(out, at + 4, 4);
        const int size = type < 13 ? typeSizes[type] : 0;
        qsizetype values = at + 8;
        if (static_cast<qint64>(count) * size > 4) {
            SetLe32(out, at + 8, moved(Le(out, at + 8, 4)));
            values = Le(out, at + 8, 4);
        }
        if (tag == TIFFTAG_STRIPOFFSETS || tag == TIFFTAG_TILEOFFSETS) {
            EXPECT_EQ(type, 4u) << "offsets stored as LONG";
            for (quint32 i = 0; i < count; ++i)
                SetLe32(out, values + i * 4, moved(Le(out, values + i * 4, 4)));
        }
    }
    return out;
}

QByteArray Tiff(int compression, bool tiled)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("page.tif");
    WriteTiff(path, {kWidth, kHeight, 8, 1, PHOTOMETRIC_MINISBLACK, compression, tiled},
              [](int y, std::uint8_t *row) {
                  for (int x = 0; x < kWidth; ++x)
                      row[x] = static_cast<std::uint8_t>(Grey(x, y));
              });
    return DirectoryFirst(ReadBytes(path));
}

QByteArray TiffG4()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("page.tif");
    WriteG4Tiff(path, {{kWidth * 4, kHeight * 4, 200, 200, [](int x, int y) { return Grey(x, y) < 170; }}});
    return DirectoryFirst(ReadBytes(path));
}

QByteArray Gif()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("page.gif");
    std::vector<std::array<std::uint8_t, 3>> palette;
    for (int i = 0; i < 16; ++i)
        palette.push_back({static_cast<std::uint8_t>(i * 16), static_cast<std::uint8_t>(255 - i * 16), 40});
    std::vector<std::uint8_t> indices(static_cast<size_t>(kWidth * kHeight));
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            indices[static_cast<size_t>(y * kWidth + x)] = static_cast<std::uint8_t>(Grey(x, y) / 16);
    WriteGif(path, kWidth, kHeight, palette, indices);
    return ReadBytes(path);
}

QByteArray Cals()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("page.cal");
    WriteCals(path, kWidth * 2, kHeight * 2, 200, [](int x, int y) { return Grey(x, y) < 170; });
    return ReadBytes(path);
}

// A scan as other programs write it into a PDF: the page and its contents first, then the
// image, then the cross-reference table. Poppler rebuilds a file that lost its table.
QByteArray PdfScan()
{
    QByteArray grey;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            grey += static_cast<char>(Grey(x, y));
    const QByteArray image = qCompress(grey).mid(4); // a zlib stream without Qt's length prefix
    const QByteArray content = "q 181 0 0 123 0 0 cm /Im0 Do Q";
    const QList<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 181 123] /Resources << /XObject << /Im0 5 0 R >> >> "
        "/Contents 4 0 R >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream",
        "<< /Type /XObject /Subtype /Image /Width 181 /Height 123 /ColorSpace /DeviceGray "
        "/BitsPerComponent 8 /Filter /FlateDecode /Length " +
            QByteArray::number(image.size()) + " >>\nstream\n" + image + "\nendstream",
    };
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        offsets << pdf.size();
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype at : offsets)
        pdf += QByteArray::number(at).rightJustified(10, '0') + " 00000 n \n";
    return pdf + "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) +
           " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
}

// A page as the program saves its results as PDF: the image object follows the page, so a
// cut keeps the page and loses rows of the image.
QByteArray PdfResult()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("result.pdf");
    std::vector<COLORREF> palette;
    for (int i = 0; i < 16; ++i)
        palette.push_back(static_cast<COLORREF>(i * 16 * 0x010101));
    BITMAPHANDLE b =
        test::MakeIndexed(kWidth, kHeight, 8, palette, [](int y, int x) { return Grey(x, y) / 16; });
    SAVEFILEOPTION o{};
    L_GetDefaultSaveFileOption(&o, sizeof(o));
    const std::u16string name = U16(path);
    EXPECT_EQ(L_SaveFile(name.c_str(), &b, FILE_PDF, 24, 0, 1, &o), SUCCESS);
    L_FreeBitmap(&b);
    return ReadBytes(path);
}

// One row of the table: a complete file of a format, and the end marker a reader might
// take for a proper end when it follows a cut (empty where the format has none).
struct CutFormat {
    std::string name;
    std::function<QByteArray()> write;
    QByteArray endMarker;
};

void PrintTo(const CutFormat &format, std::ostream *out)
{
    *out << format.name;
}

const QByteArray kJpegEnd("\xFF\xD9", 2);
const QByteArray kPngEnd("\0\0\0\0IEND\xAE\x42\x60\x82", 12);

std::vector<CutFormat> Formats()
{
    return {
        {"JpegBaseline", [] { return Encoded(Drawing(QImage::Format_RGB32), "jpeg"); }, kJpegEnd},
        {"JpegProgressive", [] { return Encoded(Drawing(QImage::Format_RGB32), "jpeg", true); }, kJpegEnd},
        {"JpegGrey", [] { return Encoded(Drawing(QImage::Format_Grayscale8), "jpeg"); }, kJpegEnd},
        {"Png", [] { return Encoded(Drawing(QImage::Format_RGB32), "png"); }, kPngEnd},
        {"PngPalette", [] { return Encoded(Drawing(QImage::Format_Indexed8), "png"); }, kPngEnd},
        {"Bmp1", [] { return Encoded(Drawing(QImage::Format_Mono), "bmp"); }, {}},
        {"Bmp8", [] { return Encoded(Drawing(QImage::Format_Indexed8), "bmp"); }, {}},
        {"Bmp16", [] { return Bmp16(); }, {}},
        {"Bmp24", [] { return Encoded(Drawing(QImage::Format_RGB888), "bmp"); }, {}},
        {"BmpRle8", [] { return BmpRle8(); }, {}},
        {"TiffUncompressed", [] { return Tiff(COMPRESSION_NONE, false); }, {}},
        {"TiffDeflate", [] { return Tiff(COMPRESSION_ADOBE_DEFLATE, false); }, {}},
        {"TiffLzw", [] { return Tiff(COMPRESSION_LZW, false); }, {}},
        {"TiffTiled", [] { return Tiff(COMPRESSION_ADOBE_DEFLATE, true); }, {}},
        {"TiffG4", [] { return TiffG4(); }, {}},
        {"Gif", [] { return Gif(); }, ";"},
        {"Cals", [] { return Cals(); }, {}},
        {"PdfScan", [] { return PdfScan(); }, "\n%%EOF\n"},
        {"PdfResult", [] { return PdfResult(); }, "\n%%EOF\n"},
    };
}

class CutFiles : public ::testing::TestWithParam<CutFormat>
{
protected:
    QTemporaryDir dir;
};

TEST_P(CutFiles, AreRefusedAtEveryLength)
{
    const QByteArray whole = GetParam().write();
    const QString path = dir.filePath("drawing");
    // The fixture itself must load, or the cuts below would prove nothing.
    WriteBytes(path, whole);
    BITMAPHANDLE b{};
    ASSERT_EQ(Load(path, 0, &b), SUCCESS);
    L_FreeBitmap(&b);
    for (const int percent : {25, 50, 75, 99}) {
        for (const bool marked : {false, true}) {
            if (marked && GetParam().endMarker.isEmpty())
                continue;
            SCOPED_TRACE(testing::Message() << percent << " %" << (marked ? " with end marker" : ""));
            QByteArray cut = whole.left(whole.size() * percent / 100);
            if (marked)
                cut += GetParam().endMarker;
            WriteBytes(path, cut);
            for (const L_INT bits : {0, 8}) {
                const L_INT rc = Load(path, bits, &b);
                EXPECT_LT(rc, 0) << "a cut file loaded as a " << b.Width << " x " << b.Height << " page";
                EXPECT_FALSE(BitmapAllocated(b));
                L_FreeBitmap(&b);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, CutFiles, ::testing::ValuesIn(Formats()),
                         [](const ::testing::TestParamInfo<CutFormat> &row) { return row.param.name; });

} // namespace

// A one-page PDF holding the bitmap as one image, Flate-compressed, so that every colour
// survives exactly (a JPEG image would blur the mark colours). A palette page (every
// comparison result) is stored as its indices under an indexed colour space: a third of the
// bytes a reader inflates, deflated straight from the indices (PaletteDeflater). Any other
// page is stored as the stream a PNG of it holds (PNG rows under the PNG predictors). Both
// are deflated in pieces on the layer's workers; the page is as large as the bitmap at its
// resolution.
#include "platform/imaging/imaging_codec.h"

#include <QFile>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace tessary::codec {

namespace {

// The indices a piece of a palette page's stream holds: enough for the matches to pay,
// few enough for every worker to get several pieces.
constexpr std::size_t kPieceBytes = std::size_t{2} << 20;

class PdfFile
{
public:
    explicit PdfFile(std::FILE *f) : file(f) {}

    bool Write(const std::string &text) { return Write(text.data(), text.size()); }
    bool Write(const void *data, size_t size)
    {
        if (size && std::fwrite(data, 1, size, file) != size)
            ok = false;
        offset += static_cast<long>(size);
        return ok;
    }
    // Starts object n and remembers where it is for the cross-reference table.
    void Begin(size_t n)
    {
        if (offsets.size() <= n)
            offsets.resize(n + 1, 0);
        offsets[n] = offset;
        Write(std::to_string(n) + " 0 obj\n");
    }
    bool Finish(size_t root)
    {
        const long xref = offset;
        std::string table = "xref\n0 " + std::to_string(offsets.size()) + "\n0000000000 65535 f \n";
        char line[32];
        for (size_t i = 1; i < offsets.size(); ++i) {
            std::snprintf(line, sizeof line, "%010ld 00000 n \n", offsets[i]);
            table += line;
        }
        table += "trailer\n<< /Size " + std::to_string(offsets.size()) + " /Root " + std::to_string(root) +
                 " 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
        return Write(table);
    }
    bool ok = true;

private:
    std::FILE *file;
    long offset = 0;
    std::vector<long> offsets;
};

std::string Number(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.4f", v);
    return text;
}

// A palette page's rows of indices in one zlib stream, deflated in pieces on the workers.
L_INT DeflateIndices(const BITMAPHANDLE &b, const ZlibPieceWriter &write)
{
    const auto width = static_cast<std::size_t>(b.Width);
    const auto pieceRows = static_cast<L_INT>(std::max<std::size_t>(1, kPieceBytes / width));
    const int count = static_cast<int>((b.Height + pieceRows - 1) / pieceRows);
    const auto rows = [&](int piece) {
        const L_INT first = piece * pieceRows;
        return std::pair{first, std::min(b.Height, first + pieceRows)};
    };
    std::vector<std::unique_ptr<PaletteDeflater>> deflaters(static_cast<std::size_t>(PieceWorkers(count)));
    return DeflateInPieces(
        count,
        [&](int piece, int worker, Piece &out) {
            std::unique_ptr<PaletteDeflater> &d = deflaters[static_cast<std::size_t>(worker)];
            if (!d)
                d = std::make_unique<PaletteDeflater>(b, PaletteDeflater::Rows::Indices);
            const auto [first, end] = rows(piece);
            out.check = d->Raw(first, end, piece == count - 1, out.bytes);
        },
        [&](int piece) {
            const auto [first, end] = rows(piece);
            return static_cast<std::size_t>(end - first) * width;
        },
        write);
}

// The image's colour space and how its stream decodes: a palette page's indices under an
// indexed colour space, any other page's R, G, B bytes as PNG rows under the PNG predictors.
std::string ImageFormat(const BITMAPHANDLE &b)
{
    if (!IsPaletteBitmap(b))
        return "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode "
               "/DecodeParms << /Predictor 15 /Colors 3 /BitsPerComponent 8 /Columns " +
               std::to_string(b.Width) + " >>";
    std::string palette;
    char hex[8];
    for (int i = 0; i < 256; ++i) {
        const RGBQUAD &c = b.pPalette[i];
        std::snprintf(hex, sizeof hex, "%02X%02X%02X", c.rgbRed, c.rgbGreen, c.rgbBlue);
        palette += hex;
    }
    return "/ColorSpace [/Indexed /DeviceRGB 255 <" + palette + ">] /BitsPerComponent 8 /Filter /FlateDecode";
}

// Writes the image's zlib stream into the file; returns its length, or the (negative) error code.
long WriteImageStream(PdfFile &pdf, const BITMAPHANDLE &b)
{
    long written = 0;
    const ZlibPieceWriter write = [&](std::span<const std::uint8_t> head, std::span<const std::uint8_t> body,
                                      std::span<const std::uint8_t> tail) {
        for (const std::span<const std::uint8_t> part : {head, body, tail}) {
            if (!pdf.Write(part.data(), part.size()))
                return ERROR_FILE_WRITE;
            written += static_cast<long>(part.size());
        }
        return SUCCESS;
    };
    const L_INT rc = IsPaletteBitmap(b) ? DeflateIndices(b, write) : DeflatePngRows(b, write);
    return rc == SUCCESS ? written : rc;
}

L_INT WriteDocument(PdfFile &pdf, const BITMAPHANDLE &b)
{
    const double xres = b.XResolution > 0 ? b.XResolution : kDefaultResolution;
    const double yres = b.YResolution > 0 ? b.YResolution : kDefaultResolution;
    const std::string w = Number(b.Width * 72.0 / xres);
    const std::string h = Number(b.Height * 72.0 / yres);
    // The image is drawn a hundredth of a point inside each page edge: a renderer that
    // rounds an edge lying on an exact pixel boundary outwards would otherwise stretch
    // the image by a pixel and blend neighbouring colours.
    const double inset = 0.01;
    const std::string content = "q " + Number(b.Width * 72.0 / xres - 2 * inset) + " 0 0 " +
                                Number(b.Height * 72.0 / yres - 2 * inset) + " " + Number(inset) + " " +
                                Number(inset) + " cm /Im0 Do Q\n";

    pdf.Write("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    pdf.Begin(1);
    pdf.Write("<< /Type /Catalog /Pages 2 0 R >>\nendobj\n");
    pdf.Begin(2);
    pdf.Write("<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n");
    pdf.Begin(3);
    pdf.Write("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + w + " " + h +
              "] /Resources << /XObject << /Im0 4 0 R >> >> /Contents 5 0 R >>\nendobj\n");
    pdf.Begin(4);
    pdf.Write("<< /Type /XObject /Subtype /Image /Width " + std::to_string(b.Width) + " /Height " +
              std::to_string(b.Height) + " " + ImageFormat(b) + " /Length 6 0 R >>\nstream\n");
    const long length = WriteImageStream(pdf, b);
    if (length < 0)
        return static_cast<L_INT>(length);
    pdf.Write("\nendstream\nendobj\n");
    pdf.Begin(5);
    pdf.Write("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
              "endstream\nendobj\n");
    pdf.Begin(6);
    pdf.Write(std::to_string(length) + "\nendobj\n");
    return pdf.Finish(1) ? SUCCESS : ERROR_FILE_WRITE;
}

} // namespace

L_INT PdfSave(const QString &path, const BITMAPHANDLE &bitmap)
{
    if (bitmap.Width <= 0 || bitmap.Height <= 0 || bitmap.Width > 0x7FFFFFF / 3)
        return ERROR_INV_PARAMETER;
    std::FILE *file = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!file)
        return ERROR_FILE_WRITE;
    PdfFile pdf(file);
    L_INT rc = WriteDocument(pdf, bitmap);
    if (rc == SUCCESS && !pdf.ok)
        rc = ERROR_FILE_WRITE;
    if (std::fclose(file) != 0 && rc == SUCCESS)
        rc = ERROR_FILE_WRITE;
    return rc;
}

} // namespace tessary::codec

// PDF files whose structure is whole (cross-reference table, trailer and end marker where
// they belong) but whose data is damaged: a page whose content object is gone, an image
// stream that holds half its data. Poppler draws what it can of them and says what it
// missed only through its error callback; the layer hears it and refuses the page, on one
// thread or several, in the load and in the open dialog's pane alike. What poppler says
// about a file it draws as meant (a font it substitutes, an operator it does not know)
// refuses nothing, and neither does a missing object the page does not draw (an annotation's
// entry in the page's list). Damage poppler repairs in silence (a JPEG whose entropy data is
// garbled, Flate data whose checksum is wrong, ASCII85 data with characters outside its
// alphabet, an image whose decoded data is short) is found by reading the page's streams
// again. A large file whose startxref or trailer leads nowhere is refused before poppler
// would rebuild the table from the whole file.
#include "tests/support/file_fixtures.h"
#include "platform/imaging/imaging_codec.h"
#include "platform/pdf/pdf_automation.h"
#include "slow_pdf_fixture.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <vector>

using namespace tessary;
using namespace fixtures;

namespace {

constexpr const char *kFree = "(free)";

// A PDF of the objects given (numbered from 1; an empty one is left out of the file but
// keeps its entry, one given as kFree is listed as free), with its cross-reference table,
// trailer (`trailer` its entries) and end marker.
QByteArray Pdf(const std::vector<QByteArray> &objects, const QByteArray &trailer = "/Root 1 0 R")
{
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.append(pdf.size());
        if (!objects[i].isEmpty() && objects[i] != kFree)
            pdf += QByteArray::number(static_cast<int>(i + 1)) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t i = 0; i < objects.size(); ++i)
        pdf += objects[i] == kFree
                   ? QByteArray("0000000000 00001 f \n")
                   : QByteArray::number(offsets[static_cast<qsizetype>(i)]).rightJustified(10, '0') +
                         " 00000 n \n";
    return pdf + "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " " + trailer +
           " >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
}

// The objects given as a linearized file lays them out: its linearization dictionary first
// (object 99), a first-page table for it, the objects, then the main table (which /T leads
// into, `slip` bytes before its first entry as some writers put it) and the trailer. With
// `wrongEntry` the main table sends the content object (4) to the catalog's offset.
QByteArray Linearized(const std::vector<QByteArray> &objects, int slip, bool wrongEntry)
{
    const QByteArray placeholder = "<< /Linearized 1 /L 0000000000 /T 0000000000 /N 1 >>";
    QByteArray pdf = "%PDF-1.4\n";
    const qsizetype dictionary = pdf.size();
    pdf += "99 0 obj\n" + placeholder + "\nendobj\n";
    const qsizetype first = pdf.size();
    pdf += "xref\n99 1\n" + QByteArray::number(dictionary).rightJustified(10, '0') +
           " 00000 n \ntrailer\n<< /Size 100 /Root 1 0 R /Prev 0000000000 >>\nstartxref\n0\n%%EOF\n";
    QList<qsizetype> offsets;
    for (const QByteArray &object : objects) {
        offsets.append(pdf.size());
        pdf += QByteArray::number(offsets.size()) + " 0 obj\n" + object + "\nendobj\n";
    }
    const qsizetype main = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n";
    const qsizetype entries = pdf.size() - 1; // the line end before the first entry
    pdf += "0000000000 65535 f \n";
    for (qsizetype i = 0; i < offsets.size(); ++i)
        pdf += QByteArray::number(wrongEntry && i == 3 ? offsets[0] : offsets[i]).rightJustified(10, '0') +
               " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           QByteArray::number(first) + "\n%%EOF\n";
    QByteArray filled = placeholder;
    filled.replace("/L 0000000000", "/L " + QByteArray::number(pdf.size()).rightJustified(10, '0'));
    filled.replace("/T 0000000000", "/T " + QByteArray::number(entries - slip).rightJustified(10, '0'));
    pdf.replace(dictionary + 9, placeholder.size(), filled);
    pdf.replace(pdf.indexOf("/Prev 0000000000"), 16,
                "/Prev " + QByteArray::number(main).rightJustified(10, '0'));
    return pdf;
}

QByteArray Stream(const QByteArray &dictionary, const QByteArray &data)
{
    return "<< " + dictionary + " /Length " + QByteArray::number(data.size()) + " >>\nstream\n" + data +
           "\nendstream";
}

// A page 200 points wide and 1400 high (two bands at 200 dpi) with the content and
// resources given, followed by the extra objects (numbered from 5).
std::vector<QByteArray> Page(const QByteArray &content, const QByteArray &resources = "<< >>",
                             const std::vector<QByteArray> &extra = {})
{
    std::vector<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 1400] /Resources " + resources +
            " /Contents 4 0 R >>",
        Stream("", content),
    };
    objects.insert(objects.end(), extra.begin(), extra.end());
    return objects;
}

constexpr int kSide = 400; // image pixels
const Ink kLines = [](int x, int y) { return (x + y) % 23 < 4 || (x * 3 - y) % 41 < 5; };

// A one-image page whose image stream holds `share` of the data given.
QByteArray ImagePage(const QByteArray &imageDictionary, const QByteArray &data, double share)
{
    const QByteArray image =
        Stream("/Type /XObject /Subtype /Image /Width 400 /Height 400 " + imageDictionary,
               data.left(static_cast<qsizetype>(data.size() * share)));
    return Pdf(Page("q 200 0 0 1400 0 0 cm /Im Do Q", "<< /XObject << /Im 5 0 R >> >>", {image}));
}

// ASCII85 as PDF writers store it, ended by its end marker.
QByteArray Ascii85(const QByteArray &data)
{
    QByteArray out;
    for (qsizetype i = 0; i < data.size(); i += 4) {
        const qsizetype n = std::min<qsizetype>(4, data.size() - i);
        quint32 v = 0;
        for (qsizetype k = 0; k < 4; ++k)
            v = v << 8 | (k < n ? static_cast<quint8>(data[i + k]) : 0);
        char group[5];
        for (int k = 4; k >= 0; --k, v /= 85)
            group[k] = static_cast<char>('!' + v % 85);
        out.append(group, n + 1);
    }
    return out + "~>";
}

// RunLength data: literal runs of up to 128 bytes, then the end-of-data code.
QByteArray RunLength(const QByteArray &data)
{
    QByteArray out;
    for (qsizetype i = 0; i < data.size(); i += 128) {
        const qsizetype n = std::min<qsizetype>(128, data.size() - i);
        out += static_cast<char>(n - 1);
        out += data.mid(i, n);
    }
    return out + static_cast<char>(128);
}

// A zlib stream of the data whose deflate data ends with a flush, never with a last block,
// and carries no checksum.
QByteArray SyncFlushed(const QByteArray &data)
{
    z_stream z{};
    EXPECT_EQ(deflateInit(&z, 6), Z_OK);
    QByteArray out(static_cast<qsizetype>(deflateBound(&z, static_cast<uLong>(data.size())) + 64), '\0');
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_SYNC_FLUSH), Z_OK);
    out.resize(static_cast<qsizetype>(z.total_out));
    deflateEnd(&z);
    return out;
}

// Where a JPEG's entropy data starts: after the header of its (only) scan.
qsizetype ScanData(const QByteArray &jpeg)
{
    const qsizetype sos = jpeg.indexOf("\xFF\xDA");
    return sos + 2 + (static_cast<quint8>(jpeg[sos + 2]) << 8 | static_cast<quint8>(jpeg[sos + 3]));
}

QImage GreyLines()
{
    QImage grey(kSide, kSide, QImage::Format_Grayscale8);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            grey.scanLine(y)[x] = kLines(x, y) ? 0 : 255;
    return grey;
}

// The page's bitmap as a JBIG2 stream embedded in a PDF: a page information segment and an
// immediate generic region coded as MMR (the same code as CCITT G4).
QByteArray Jbig2(const QByteArray &mmr)
{
    const auto segment = [&](quint32 number, char type, const QByteArray &data) {
        QByteArray s;
        PutBe32(s, number);
        s += type;
        s += '\0'; // refers to no segment
        s += '\1'; // page 1
        PutBe32(s, static_cast<quint32>(data.size()));
        return s + data;
    };
    QByteArray page, region;
    for (quint32 v : {kSide, kSide, 0, 0})
        PutBe32(page, v);
    page += QByteArray(3, '\0'); // flags and striping
    for (quint32 v : {kSide, kSide, 0, 0})
        PutBe32(region, v);
    region += '\0'; // combination operator
    region += '\1'; // MMR
    return segment(0, 48, page) + segment(1, 38, region + mmr);
}

// The open dialog's road: open, take page 1 and render all of it at 50 %, twice on the same
// document (as when the page is chosen again): the outcome of each render, a refused open
// refusing both.
std::vector<L_INT> PaneRenders(const QString &path)
{
    TAcroPDDoc doc;
    if (!doc.Open(path))
        return {ERROR_FILE_FORMAT, ERROR_FILE_FORMAT};
    std::vector<L_INT> outcomes;
    for (int time = 0; time < 2; ++time) {
        const std::unique_ptr<TAcroPDPage> page = doc.AcquirePage(0);
        BITMAPHANDLE b{};
        outcomes.push_back(page ? page->RenderRect(100, 700, 50, &b) : ERROR_FILE_FORMAT);
        if (BitmapAllocated(b))
            L_FreeBitmap(&b);
    }
    return outcomes;
}
const std::vector<L_INT> kRendered = {SUCCESS, SUCCESS}, kRefused = {ERROR_FILE_FORMAT, ERROR_FILE_FORMAT};

// L_LoadBitmap of page 1 on the number of threads given; true when the page has ink.
L_INT LoadOn(const QString &path, int threads, bool *inked = nullptr)
{
    const L_INT previous = L_SetWorkerThreads(threads);
    BITMAPHANDLE b{};
    const L_INT rc = Load(path, 0, &b);
    L_SetWorkerThreads(previous);
    if (inked)
        *inked = false;
    if (rc == SUCCESS) {
        for (int y = 0; inked && y < b.Height; y += 7)
            for (int x = 0; x < b.Width && !*inked; ++x)
                *inked = (RgbAt(b, x, y) & 0xFF) < 128;
        L_FreeBitmap(&b);
    }
    return rc;
}

struct DamageCase {
    const char *name;
    QByteArray whole, damaged;
};

std::vector<DamageCase> DamageCases()
{
    const QImage grey = GreyLines();
    const QByteArray raw(reinterpret_cast<const char *>(grey.constBits()), grey.sizeInBytes());
    const QByteArray g4 = G4Body(kSide, kSide, kLines);
    const QByteArray ccitt = "/BitsPerComponent 1 /ColorSpace /DeviceGray /Filter /CCITTFaxDecode "
                             "/DecodeParms << /K -1 /Columns 400 /Rows 400 >>";
    const QByteArray flate = "/BitsPerComponent 8 /ColorSpace /DeviceGray /Filter /FlateDecode";
    const QByteArray dct = "/BitsPerComponent 8 /ColorSpace /DeviceGray /Filter /DCTDecode";
    const QByteArray jbig2 = "/BitsPerComponent 1 /ColorSpace /DeviceGray /Filter /JBIG2Decode";
    const QByteArray deflated = qCompress(raw).mid(4); // past Qt's length prefix: a zlib stream
    std::vector<DamageCase> cases = {
        {"CCITT G4 image", ImagePage(ccitt, g4, 1), ImagePage(ccitt, g4, 0.5)},
        {"Flate image", ImagePage(flate, deflated, 1), ImagePage(flate, deflated, 0.5)},
        {"DCT image", ImagePage(dct, Encoded(grey, "JPEG"), 1), ImagePage(dct, Encoded(grey, "JPEG"), 0.5)},
        // Zeros after the end marker, as some writers pad: the cut is still seen.
        {"DCT image padded after its end", ImagePage(dct, Encoded(grey, "JPEG") + QByteArray(5000, '\0'), 1),
         ImagePage(dct, Encoded(grey, "JPEG").chopped(1) + QByteArray(5000, '\0'), 1)},
        {"JBIG2 image", ImagePage(jbig2, Jbig2(g4), 1), ImagePage(jbig2, Jbig2(g4), 0.5)},
        // The region's data cut, the segment's length saying so: the decoder runs dry.
        {"JBIG2 region of half its code", ImagePage(jbig2, Jbig2(g4), 1),
         ImagePage(jbig2, Jbig2(g4.left(g4.size() / 2)), 1)},
    };
    // JPEG entropy data garbled or half zeroed, its end marker kept: libjpeg decodes every
    // block and warns, poppler draws what it decoded.
    const QByteArray jpeg = Encoded(grey, "JPEG");
    const qsizetype scan = ScanData(jpeg), end = jpeg.size() - 2;
    QByteArray garbled = jpeg, zeroed = jpeg;
    for (qsizetype i = scan + (end - scan) / 3; i < scan + (end - scan) / 3 + 64; ++i)
        garbled[i] = static_cast<char>(garbled[i] ^ 0x5A);
    for (qsizetype i = scan + (end - scan) / 2; i < end; ++i)
        zeroed[i] = '\0';
    cases.push_back({"DCT image garbled inside", ImagePage(dct, jpeg, 1), ImagePage(dct, garbled, 1)});
    cases.push_back({"DCT image half zeroed", ImagePage(dct, jpeg, 1), ImagePage(dct, zeroed, 1)});
    // Flate data whose checksum does not match: stored blocks changed inside (they still
    // inflate, to other pixels), or the checksum itself wrong.
    const QByteArray stored = qCompress(raw, 0).mid(4);
    QByteArray changed = stored, wrongSum = deflated;
    for (qsizetype i = stored.size() / 2; i < stored.size() / 2 + 400; ++i)
        changed[i] = static_cast<char>(changed[i] ^ 0xFF);
    wrongSum[wrongSum.size() - 1] = static_cast<char>(wrongSum[wrongSum.size() - 1] ^ 1);
    cases.push_back(
        {"Flate image garbled still inflating", ImagePage(flate, stored, 1), ImagePage(flate, changed, 1)});
    cases.push_back(
        {"Flate image with a wrong checksum", ImagePage(flate, deflated, 1), ImagePage(flate, wrongSum, 1)});
    // A content stream in ASCII85 with characters outside the alphabet, which poppler skips.
    const QByteArray strokes = "4 w 0 0 m 200 1400 l S 10 w 20 20 m 180 700 l S";
    QByteArray badCharacters = Ascii85(strokes);
    badCharacters.insert(badCharacters.size() / 2, "vwxy{|");
    cases.push_back({"ASCII85 content with bad characters", Pdf(Page(strokes)), Pdf([&] {
                         std::vector<QByteArray> objects = Page("");
                         objects[3] = Stream("/Filter /ASCII85Decode", badCharacters);
                         return objects;
                     }())});
    // Image data complete as stored but shorter than the rows need once decoded: poppler pads it.
    const QByteArray plain = "/BitsPerComponent 8 /ColorSpace /DeviceGray";
    const QByteArray runs = "/BitsPerComponent 8 /ColorSpace /DeviceGray /Filter /RunLengthDecode";
    const QByteArray shortRaw = raw.left(raw.size() - kSide * 10);
    cases.push_back({"unfiltered image data short", ImagePage(plain, raw, 1), ImagePage(plain, shortRaw, 1)});
    cases.push_back({"Flate image data short once inflated", ImagePage(flate, deflated, 1),
                     ImagePage(flate, qCompress(shortRaw).mid(4), 1)});
    cases.push_back({"RunLength image data short once decoded", ImagePage(runs, RunLength(raw), 1),
                     ImagePage(runs, RunLength(shortRaw), 1)});
    // An image painted by a form the page paints, its data short.
    const auto throughForm = [&](const QByteArray &data) {
        const QByteArray form =
            Stream("/Type /XObject /Subtype /Form /BBox [0 0 1 1] /Resources << /XObject << "
                   "/Im 6 0 R >> >>",
                   "/Im Do");
        const QByteArray image =
            Stream("/Type /XObject /Subtype /Image /Width 400 /Height 400 " + plain, data);
        return Pdf(Page("q 200 0 0 1400 0 0 cm /Fm Do Q", "<< /XObject << /Fm 5 0 R >> >>", {form, image}));
    };
    cases.push_back({"image of a form short", throughForm(raw), throughForm(shortRaw)});
    // A trailer without a catalog, or naming one that is not there: poppler would read the
    // whole file for one.
    const std::vector<QByteArray> lines = Page("4 w 0 0 m 200 1400 l S");
    cases.push_back({"trailer without Root", Pdf(lines), Pdf(lines, "")});
    cases.push_back({"trailer Root missing", Pdf(lines), Pdf(lines, "/Root 9 0 R")});
    cases.push_back({"trailer Root free", Pdf(lines), [&] {
                         std::vector<QByteArray> withFree = lines;
                         withFree.push_back(kFree);
                         return Pdf(withFree, "/Root 5 0 R");
                     }()});
    // The content object's bytes blanked out: the table still points at where it was.
    const QByteArray drawn = Pdf(Page("4 w 0 0 m 200 1400 l S"));
    QByteArray gone = drawn;
    const qsizetype from = gone.indexOf("4 0 obj"), to = gone.indexOf("endobj", from) + 6;
    gone.replace(from, to - from, QByteArray(to - from, ' '));
    cases.push_back({"page content object missing", drawn, gone});
    // A linearized file whose /T points at its main table's header rather than its first entry
    // (poppler rebuilds its table, and finds every object where the table says) loads; the
    // same with an entry of that table leading to the wrong object is refused.
    cases.push_back(
        {"linearized table entry wrong", Linearized(lines, 4, false), Linearized(lines, 4, true)});
    // Names a file chose are never entries that lead to what is not drawn: a tiling pattern
    // named /P whose data's checksum is wrong (poppler draws what it inflated).
    const QByteArray tile = "0 0 10 10 re f 10 10 10 10 re f";
    const auto patternNamed = [&](const QByteArray &name, const QByteArray &data) {
        return Pdf(Page("/Pattern cs " + name + " scn 0 0 200 1400 re f",
                        "<< /Pattern << " + name + " 5 0 R >> >>",
                        {Stream("/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 20 20] "
                                "/XStep 20 /YStep 20 /Resources << >> /Filter /FlateDecode",
                                data)}));
    };
    QByteArray tileSum = qCompress(tile).mid(4);
    tileSum[tileSum.size() - 1] = static_cast<char>(tileSum[tileSum.size() - 1] ^ 1);
    for (const char *name : {"/P", "/A", "/URI"})
        cases.push_back({name[1] == 'P'   ? "pattern named P with a wrong checksum"
                         : name[1] == 'A' ? "pattern named A with a wrong checksum"
                                          : "pattern named URI with a wrong checksum",
                         patternNamed(name, qCompress(tile).mid(4)), patternNamed(name, tileSum)});
    // Inline images: data short (the rows would be filled from the content after it), Flate
    // data garbled, ASCIIHex data short.
    const auto inlinePage = [&](const QByteArray &filter, const QByteArray &data) {
        return Pdf(Page("q 200 0 0 1400 0 0 cm BI /W 400 /H 400 /BPC 8 /CS /G " + filter + " ID\n" + data +
                        "\nEI Q 4 w 0 0 m 200 1400 l S"));
    };
    cases.push_back({"inline image short", inlinePage("", raw), inlinePage("", shortRaw)});
    cases.push_back(
        {"inline Flate image garbled", inlinePage("/F /Fl", stored), inlinePage("/F /Fl", changed)});
    cases.push_back({"inline ASCIIHex image short", inlinePage("/F /AHx", raw.toHex() + ">"),
                     inlinePage("/F /AHx", shortRaw.toHex() + ">")});
    // A palette shorter than the highest index the image holds (poppler pads it with black).
    const auto indexed = [&](int entries) {
        const QByteArray image = Stream("/Type /XObject /Subtype /Image /Width 400 /Height 400 "
                                        "/BitsPerComponent 8 /ColorSpace [/Indexed /DeviceRGB 255 6 0 R]",
                                        raw);
        QByteArray palette;
        for (int i = 0; i < entries; ++i)
            palette += QByteArray(3, static_cast<char>(i));
        return Pdf(Page("q 200 0 0 1400 0 0 cm /Im Do Q", "<< /XObject << /Im 5 0 R >> >>",
                        {image, Stream("", palette)}));
    };
    cases.push_back({"indexed palette short", indexed(256), indexed(16)});
    // A shading's sampled function shorter than its /Size needs (poppler is silent).
    const auto shaded = [&](int samples) {
        QByteArray table;
        for (int i = 0; i < samples; ++i)
            table += static_cast<char>(i);
        return Pdf(
            Page("4 w 0 0 m 200 1400 l S /Sh sh",
                 "<< /Shading << /Sh << /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 200 0] "
                 "/Function 5 0 R >> >> >>",
                 {Stream("/FunctionType 0 /Domain [0 1] /Range [0 1] /Size [256] /BitsPerSample 8", table)}));
    };
    cases.push_back({"sampled function short", shaded(256), shaded(100)});
    // Content whose operators are junk bytes (a stream garbled where no filter tells).
    cases.push_back({"content garbled into junk operators",
                     Pdf(Page("4 w 0 0 m 200 1400 l S 20 20 m 180 700 l S")),
                     Pdf(Page("4 w 0 0 m 200 1400 l S 20 20 m \xB3\x9A\xF1} 180 700 l S"))});
    // A JPEG whose quantization table is all zero (no decoder complains; every coefficient is lost).
    QByteArray zeroTable = jpeg;
    EXPECT_TRUE(ZeroFirstQuantizationTable(zeroTable));
    cases.push_back({"DCT image with an all zero quantization table", ImagePage(dct, jpeg, 1),
                     ImagePage(dct, zeroTable, 1)});
    // Stray bytes before the end marker that are no fill: garbled scan data leaves such.
    QByteArray garbledTail = jpeg;
    garbledTail.insert(garbledTail.size() - 2,
                       QByteArray("\x12\x34\x56\x00\x07\x9C\x41\x23\x00\x08\x77\x5A", 12));
    cases.push_back({"DCT image with garbled bytes before its end", ImagePage(dct, jpeg, 1),
                     ImagePage(dct, garbledTail, 1)});
    // A progressive header announcing a 23000 x 23000 picture in a stream of a few kilobytes:
    // refused before libjpeg allocates a gigabyte for its coefficients.
    const QByteArray progressive = Encoded(grey, "JPEG", true);
    QByteArray announced = progressive;
    const qsizetype sof = announced.indexOf("\xFF\xC2");
    for (qsizetype at : {sof + 5, sof + 7}) {
        announced[at] = static_cast<char>(23000 >> 8);
        announced[at + 1] = static_cast<char>(23000 & 0xFF);
    }
    cases.push_back({"DCT image announcing more blocks than its data holds", ImagePage(dct, progressive, 1),
                     ImagePage(dct, announced, 1)});
    return cases;
}

class PdfDamageThreads : public ::testing::TestWithParam<DamageCase>
{
};

TEST_P(PdfDamageThreads, TheWholeFileLoadsAndTheDamagedOneIsRefused)
{
    QTemporaryDir dir;
    const QString whole = dir.filePath("whole.pdf"), damaged = dir.filePath("damaged.pdf");
    WriteBytes(whole, GetParam().whole);
    WriteBytes(damaged, GetParam().damaged);
    for (int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        bool inked = false;
        EXPECT_EQ(LoadOn(whole, threads, &inked), SUCCESS);
        EXPECT_TRUE(inked);
        EXPECT_EQ(LoadOn(damaged, threads), ERROR_FILE_FORMAT);
    }
    EXPECT_EQ(PaneRenders(whole), kRendered);
    EXPECT_EQ(PaneRenders(damaged), kRefused);
}

INSTANTIATE_TEST_SUITE_P(Pdf, PdfDamageThreads, ::testing::ValuesIn(DamageCases()),
                         [](const ::testing::TestParamInfo<DamageCase> &param) {
                             std::string name;
                             for (const char *c = param.param.name; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c)))
                                     name += *c;
                             return name;
                         });

// Reports about a page poppler draws as its maker meant: each page loads, pixel for pixel
// as the same page without the report's cause.
TEST(PdfDamage, HarmlessReportsRefuseNothing)
{
    QTemporaryDir dir;
    const QByteArray text = "BT /F1 24 Tf 20 100 Td (SECTION A-A) Tj ET 2 w 0 0 m 200 1400 l S";
    const QByteArray font = "<< /Font << /F1 5 0 R >> >>";
    const auto fontOf = [](const QByteArray &descriptor) {
        return std::vector<QByteArray>{
            "<< /Type /Font /Subtype /TrueType /BaseFont /NoSuchFontAnywhere-Bold /FirstChar 32 /LastChar "
            "126 "
            "/Widths 6 0 R /FontDescriptor 7 0 R /Encoding /WinAnsiEncoding >>",
            "[" + QByteArray(" 600").repeated(95) + " ]",
            "<< /Type /FontDescriptor /FontName /NoSuchFontAnywhere-Bold /Flags 32 /FontBBox [0 0 1000 1000] "
            "/ItalicAngle 0 /Ascent 900 /Descent -100 /CapHeight 700 /StemV 80" +
                descriptor + " >>"};
    };
    const QByteArray drawn = Pdf(Page(text, font, fontOf("")));
    // An annotation listed on the page whose object is free, or beyond the file's objects:
    // it reads as no annotation (objects 5 to 7 are the font's, 8 is free, 9 beyond /Size).
    const auto annotated = [&](const QByteArray &annots) {
        std::vector<QByteArray> objects = Page(text, font, fontOf(""));
        objects[2].replace("/Contents", "/Annots " + annots + " /Contents");
        objects.push_back(kFree);
        return Pdf(objects);
    };
    const QByteArray withoutAnnots = [&] {
        std::vector<QByteArray> objects = Page(text, font, fontOf(""));
        objects.push_back(kFree);
        return Pdf(objects);
    }();
    // Image pages whose data libjpeg or zlib find whole: stray bytes between the last scan
    // and the end marker, a checksum left out after the last block.
    const QImage grey = GreyLines();
    const QByteArray raw(reinterpret_cast<const char *>(grey.constBits()), grey.sizeInBytes());
    const QByteArray jpeg = Encoded(grey, "JPEG"), deflated = qCompress(raw).mid(4);
    const QByteArray dct = "/BitsPerComponent 8 /ColorSpace /DeviceGray /Filter /DCTDecode";
    const QByteArray flate = "/BitsPerComponent 8 /ColorSpace /DeviceGray /Filter /FlateDecode";
    const QByteArray unpainted =
        Pdf(Page(text, "<< /Font << /F1 5 0 R >> /XObject << /Gone 8 0 R /Short 9 0 R >> >>", [&] {
            std::vector<QByteArray> extra = fontOf("");
            extra.push_back(kFree);
            extra.push_back(
                Stream("/Type /XObject /Subtype /Image /Width 400 /Height 400 /BitsPerComponent 8 "
                       "/ColorSpace /DeviceGray",
                       raw.left(100)));
            return extra;
        }()));
    QByteArray stray = jpeg;
    stray.insert(stray.size() - 2, QByteArray("\x00\x00\xFF\x00\x00\x00\x00\x00\x00\x00\x00\x00", 12));
    const auto patternNamed = [&](const QByteArray &name) {
        return Pdf(Page("/Pattern cs " + name + " scn 0 0 200 1400 re f",
                        "<< /Pattern << " + name + " 5 0 R >> >>",
                        {Stream("/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 20 20] "
                                "/XStep 20 /YStep 20 /Resources << >>",
                                "0 0 10 10 re f")}));
    };
    const QByteArray patternNamedP = patternNamed("/P"), patternNamedQ = patternNamed("/Q");
    const struct {
        const char *name;
        QByteArray pdf, reference;
    } cases[] = {
        {"a font that is neither embedded nor installed", drawn, drawn},
        {"an odd font weight", Pdf(Page(text, font, fontOf(" /FontWeight 1234"))), drawn},
        {"an unknown operator", Pdf(Page(text + " 1 2 frobnicate", font, fontOf(""))), drawn},
        {"an operator with too few operands", Pdf(Page(text + " 5 l", font, fontOf(""))), drawn},
        {"a page entry of the wrong type", Pdf([&] {
             std::vector<QByteArray> objects = Page(text, font, fontOf(""));
             objects[2].replace("/Contents", "/Thumb 7 /Contents");
             return objects;
         }()),
         drawn},
        {"an annotation whose object is free", annotated("[8 0 R]"), withoutAnnots},
        {"an annotation beyond the file's objects", annotated("[9 0 R]"), withoutAnnots},
        {"an annotation list beyond the file's objects", annotated("12 0 R"), withoutAnnots},
        {"JPEG data with fill bytes before its end marker", ImagePage(dct, stray, 1),
         ImagePage(dct, jpeg, 1)},
        // Images the page's resources list but its content does not paint: one whose object
        // is free, one whose data is short.
        {"unpainted images missing or short", unpainted, drawn},
        {"Flate data without its checksum", ImagePage(flate, deflated.chopped(4), 1),
         ImagePage(flate, deflated, 1)},
        // Every row inflated, the last block never marked as the last (some writers flush
        // and stop).
        {"Flate data without a last block", ImagePage(flate, SyncFlushed(raw), 1),
         ImagePage(flate, deflated, 1)},
        // A linearized file's /T a few bytes before its main table's first entry: poppler
        // rebuilds the table, which is whole.
        {"a linearized file whose /T is off", Linearized(Page(text, font, fontOf("")), 5, false), drawn},
        // A glyph or pattern whose name is one of the entries of an annotation or action.
        {"a pattern named P", patternNamedP, patternNamedQ},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString reference = dir.filePath("reference.pdf"), path = dir.filePath("harmless.pdf");
        WriteBytes(reference, c.reference);
        WriteBytes(path, c.pdf);
        BITMAPHANDLE expected{}, b{};
        ASSERT_EQ(Load(reference, 0, &expected), SUCCESS);
        ASSERT_EQ(LoadOn(path, 4), SUCCESS);
        ASSERT_EQ(Load(path, 0, &b), SUCCESS);
        EXPECT_EQ(DifferingPixels(b, expected), 0);
        L_FreeBitmap(&b);
        L_FreeBitmap(&expected);
        EXPECT_EQ(PaneRenders(path), kRendered);
    }
}

// What poppler says, as its callback hands it over, told apart by what it says.
TEST(PdfDamage, ReportsAreToldApartByWhatTheySay)
{
    const struct {
        const char *report;
        bool damage;
    } cases[] = {
        // A missing object by itself: damage only where the page draws it, which the walk of
        // the page's objects tells.
        {"Error: xref num 4 not found but needed, try to reconstruct\n", false},
        {"Error: Invalid XRef entry 8", true},
        {"Error (4488): Bad two dim code (-001) in CCITTFax stream", true},
        {"Error (3920): Unexpected end of file in flate stream", true},
        {"Error (4482): Bad two dim code in JBIG2 MMR stream", true},
        {"Error (4480): Previous segment handler read too many bytes", true},
        {"Error: Unknown operator 'frobnicate'", false},
        {"Error: Invalid Font Weight", false},
        {"Error (269): Too few (1) args to 'l' operator", false},
        {"Error: Page thumb object (page 1) is wrong type (integer)", false},
        {"Error: Couldn't find a font for 'Helvetica-Bold'", false},
        // What the page draws, read but not usable as written.
        {"Error: Bad Indexed color space (lookup table stream too short) padding with zeroes", true},
        {"Error: read ICCBased color space profile error", true},
        {"Error: Couldn't create a FreeType face for 'F1'", true},
        {"Error: Embedded font file may be invalid", true},
        {"Error: Missing or bad Type3 CharProc entry", true},
        {"Error (12): Unknown operator '\xB3\x9A' ", true},
        {"Error (12): Unknown operator 'q}x'", true},
        {"Error (12): Unknown operator 'T*'", false},
        {"Error (40): Illegal character '}'", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(codec::IsPdfDamageReport(QString::fromLatin1(c.report)), c.damage) << c.report;
}

// A large file (sparse: its middle takes no disk) with a whole end whose startxref leads
// into the middle, or whose trailer names no catalog or one that is not there: refused from
// its ends, without the whole file being read.
TEST(PdfDamage, ALargeFileWhoseTableOrTrailerLeadsNowhereIsRefused)
{
    QTemporaryDir dir;
    const QByteArray blank = codec::BlankPdf(72, 36);
    const QByteArray head = blank.left(blank.indexOf("xref"));
    constexpr qint64 kSize = 300LL * 1024 * 1024;
    // The blank page's table, rewritten at the end of the file, with the trailer given.
    const auto tableAtEnd = [&](const QByteArray &trailer, qint64 at) {
        QByteArray end = blank.mid(blank.indexOf("xref"));
        end.truncate(end.indexOf("trailer"));
        return end + "trailer\n<< /Size 5 " + trailer + " >>\nstartxref\n" + QByteArray::number(at) +
               "\n%%EOF\n";
    };
    // A trailer's /Prev leading back to its own table, its offset written in a fixed width.
    const auto previous = [](qint64 at) {
        return " /Prev " + QByteArray::number(at).rightJustified(12, '0');
    };
    const struct {
        const char *name;
        QByteArray trailer;
        bool leadsNowhere;
        bool loops;
    } cases[] = {
        {"startxref into the middle", "/Root 1 0 R", true, false},
        {"no Root", "", false, false},
        {"a Root beyond the table", "/Root 7 0 R", false, false},
        {"a Root of another generation", "/Root 1 3 R", false, false},
        {"a Root beyond a table whose Prev is itself", "/Root 7 0 R", false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath("large.pdf");
        QFile::remove(path);
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(head);
            const QByteArray loop = c.loops ? previous(0) : QByteArray();
            const qint64 tableAt = kSize - tableAtEnd(c.trailer + loop, kSize).size();
            const QByteArray trailer = c.trailer + (c.loops ? previous(tableAt) : QByteArray());
            const QByteArray end = tableAtEnd(trailer, c.leadsNowhere ? kSize / 2 : tableAt);
            ASSERT_TRUE(f.seek(kSize - end.size()));
            f.write(end);
        }
        ASSERT_EQ(QFileInfo(path).size(), kSize);
        FILEINFO info{};
        EXPECT_EQ(Info(path, &info), ERROR_FILE_FORMAT);
        EXPECT_EQ(LoadOn(path, 4), ERROR_FILE_FORMAT);
        EXPECT_EQ(PaneRenders(path), kRefused);
    }
    // The same end with its catalog found loads.
    const QString whole = dir.filePath("whole.pdf");
    QByteArray small = head;
    WriteBytes(whole, small + tableAtEnd("/Root 1 0 R", small.size()));
    EXPECT_EQ(LoadOn(whole, 1), SUCCESS);
}

// The chain of cross-reference tables a trailer's /Prev starts is followed to the one that
// lists the catalog; one that leads back to a table already read has no end, and its tables
// are read once: the catalog is found nowhere (poppler would read the whole file for it).
TEST(PdfDamage, APrevChainIsFollowedOnceToItsCatalog)
{
    QTemporaryDir dir;
    const QByteArray blank = codec::BlankPdf(72, 36);
    const qint64 older = blank.indexOf("xref");
    // A newer table after the file's end, listing nothing but the free head, pointing at the
    // blank page's own table (which lists the catalog) or at itself.
    const auto update = [&](bool loop) {
        const QByteArray body = blank.left(blank.lastIndexOf("startxref"));
        const qint64 at = body.size();
        return body + "xref\n0 1\n0000000000 65535 f \ntrailer\n<< /Size 5 /Root 1 0 R /Prev " +
               QByteArray::number(loop ? at : older) + " >>\nstartxref\n" + QByteArray::number(at) +
               "\n%%EOF\n";
    };
    for (bool loop : {false, true}) {
        SCOPED_TRACE(loop);
        const QByteArray pdf = update(loop);
        const QString path = dir.filePath(loop ? "loop.pdf" : "chain.pdf");
        WriteBytes(path, pdf);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const qint64 newest = pdf.lastIndexOf("xref\n0 1");
        EXPECT_EQ(codec::TrailerFindsCatalog(f, newest), !loop);
        EXPECT_EQ(codec::CheckPdfFile(path), loop ? ERROR_FILE_FORMAT : SUCCESS);
    }
    // A table of short entries, read one by one, whose /Prev is itself.
    const QString path = dir.filePath("long loop.pdf");
    WriteBytes(path, testing_fixture::PreviousLoopPdf(100000));
    EXPECT_EQ(codec::CheckPdfFile(path), ERROR_FILE_FORMAT);
    EXPECT_EQ(LoadOn(path, 1), ERROR_FILE_FORMAT);
}

// An encrypted file whose password is not the empty one says it needs a password, in the
// load and in the open dialog's document.
TEST(PdfDamage, AnEncryptedFileSaysItNeedsAPassword)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("locked.pdf");
    const QByteArray key = QByteArray(32, '\x5A').toHex();
    const std::vector<QByteArray> objects =
        Page("4 w 0 0 m 200 1400 l S", "<< >>",
             {"<< /Filter /Standard /V 1 /R 2 /O <" + key + "> /U <" + key + "> /P -4 >>"});
    WriteBytes(path, Pdf(objects, "/Root 1 0 R /Encrypt 5 0 R /ID [<00112233445566778899AABBCCDDEEFF> "
                                  "<00112233445566778899AABBCCDDEEFF>]"));
    BITMAPHANDLE b{};
    EXPECT_EQ(Load(path, 0, &b), ERROR_FILE_PASSWORD);
    EXPECT_FALSE(BitmapAllocated(b));
    FILEINFO info{};
    EXPECT_EQ(Info(path, &info), ERROR_FILE_PASSWORD);
    TAcroPDDoc doc;
    EXPECT_FALSE(doc.Open(path));
    EXPECT_EQ(doc.LastError(), ERROR_FILE_PASSWORD);
    EXPECT_STREQ(L_ErrorText(ERROR_FILE_PASSWORD), "The file is protected by a password");
}

} // namespace

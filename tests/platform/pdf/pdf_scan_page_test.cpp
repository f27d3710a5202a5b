// A page that is one fax-coded stencil, each image pixel one page pixel, is decoded straight
// into the page: every pixel equals what its bands gave, whatever says which bit is black
// (BlackIs1, /Decode), however the rows are coded, on one thread and on four. A page placed
// or drawn any other way, or a device-grey image (poppler smooths it), is declined and loads
// as before; fax data cut short or garbled is refused.
#include "banded_pdf_fixture.h"
#include "tests/support/file_fixtures.h"
#include "platform/imaging/imaging_codec.h"
#include "render_stop_fixture.h"
#include "slow_pdf_fixture.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <poppler-qt6.h>
#include <tiffio.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace tessary;
using namespace fixtures;
using testing_fixture::LoadAtOwnDepth;
using testing_fixture::OnePagePdf;

namespace {

// 612 x 792 points at the load's 200 dpi.
constexpr int kWidth = 1700;
constexpr int kHeight = 2200;

struct Coding {
    int k; // < 0: G4; 0: G3 one-dimensional; > 0: G3 two-dimensional
    bool byteAlign;
};

// Lines, blocks and single pixels of a drawing scan, as fax data in the coding given:
// libtiff's encoder writes a one-strip TIFF, whose strip is taken.
QByteArray FaxData(const Coding &c, const QString &dir)
{
    const QString path = dir + "/fax.tif";
    TIFF *t = TIFFOpen(QFile::encodeName(path).constData(), "w");
    EXPECT_NE(t, nullptr);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, kWidth);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, kHeight);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, kHeight);
    TIFFSetField(t, TIFFTAG_COMPRESSION, c.k < 0 ? COMPRESSION_CCITTFAX4 : COMPRESSION_CCITTFAX3);
    if (c.k >= 0)
        TIFFSetField(t, TIFFTAG_GROUP3OPTIONS,
                     (c.k > 0 ? GROUP3OPT_2DENCODING : 0) | (c.byteAlign ? GROUP3OPT_FILLBITS : 0));
    std::vector<std::uint8_t> row((kWidth + 7) / 8);
    for (int y = 0; y < kHeight; ++y) {
        std::fill(row.begin(), row.end(), 0);
        for (int x = 0; x < kWidth; ++x) {
            const bool ink = (y % 97 < 3) || (x % 131 < 2) || ((x / 40 + y / 40) % 7 == 0 && y > 1500) ||
                             ((x * 7 + y * 3) % 61 == 0);
            if (ink)
                row[x / 8] = static_cast<std::uint8_t>(row[x / 8] | (0x80 >> (x % 8)));
        }
        EXPECT_EQ(TIFFWriteScanline(t, row.data(), static_cast<std::uint32_t>(y), 0), 1);
    }
    TIFFClose(t);
    t = TIFFOpen(QFile::encodeName(path).constData(), "r");
    EXPECT_NE(t, nullptr);
    QByteArray strip(static_cast<qsizetype>(TIFFRawStripSize(t, 0)), '\0');
    EXPECT_EQ(TIFFReadRawStrip(t, 0, strip.data(), strip.size()), strip.size());
    TIFFClose(t);
    return strip;
}

struct ScanPage {
    const char *name;
    Coding coding;
    const char *image;   // the image dictionary's entries beside its size and filter
    const char *parms;   // DecodeParms entries beside K and Columns
    const char *content; // "%" stands for the placed image
    const char *page;    // entries of the page dictionary beside its box
    bool direct;         // decoded straight into the page
};

QByteArray PageOf(const ScanPage &c, const QByteArray &fax)
{
    const QByteArray image = "<< /Type /XObject /Subtype /Image /Width " + QByteArray::number(kWidth) +
                             " /Height " + QByteArray::number(kHeight) + ' ' + c.image +
                             " /Filter /CCITTFaxDecode /DecodeParms << /K " + QByteArray::number(c.coding.k) +
                             " /Columns " + QByteArray::number(kWidth) + ' ' + c.parms + " >> /Length " +
                             QByteArray::number(fax.size()) + " >>\nstream\n" + fax + "\nendstream";
    const QByteArray content = QByteArray(c.content).replace("%", "q 612 0 0 792 0 0 cm /Im0 Do Q");
    QByteArray pdf = OnePagePdf("<< /XObject << /Im0 5 0 R >> >>" + QByteArray(c.page),
                                "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" +
                                    content + "\nendstream",
                                image);
    return pdf;
}

const char *const kGrey = "/ColorSpace /DeviceGray /BitsPerComponent 1";
const char *const kStencil = "/ImageMask true";

std::vector<ScanPage> Pages()
{
    const Coding g4{-1, false}, g31{0, false}, g32{4, false};
    return {
        {"G4", g4, kStencil, "", "%", "", true},
        {"G4BlackIs1", g4, kStencil, "/BlackIs1 true", "%", "", true},
        {"G4DecodeInverted", g4, "/ImageMask true /Decode [1 0]", "", "%", "", true},
        {"G4BlackIs1DecodeInverted", g4, "/ImageMask true /BitsPerComponent 1 /Decode [1 0]",
         "/BlackIs1 true", "%", "", true},
        {"G4RowsAndEndOfBlock", g4, kStencil, "/Rows 2200 /EndOfBlock false",
         "0.5 0 0 0.5 0 0 cm q 2 0 0 2 0 0 cm % Q", "", true},
        {"G3OneDimensional", g31, kStencil, "/EndOfLine true", "%", "", true},
        {"G3OneDimensionalByteAligned",
         {0, true},
         kStencil,
         "/EndOfLine true /EncodedByteAlign true",
         "%",
         "",
         true},
        {"G3TwoDimensional", g32, kStencil, "/EndOfLine true /BlackIs1 true", "%", "", true},
        {"G3TwoDimensionalByteAligned",
         {4, true},
         kStencil,
         "/EndOfLine true /EncodedByteAlign true",
         "%",
         "",
         true},
        // Declined: drawn by poppler as before. Poppler smooths a device-grey image's edges.
        {"GreyImage", g4, kGrey, "", "%", "", false},
        {"GreyImageBlackIs1", g4, kGrey, "/BlackIs1 true", "%", "", false},
        {"GreyImageDecodeInverted", g31, "/ColorSpace /DeviceGray /BitsPerComponent 1 /Decode [1 0]",
         "/EndOfLine true", "%", "", false},
        {"ScaledImage", g4, kStencil, "", "q 600 0 0 792 6 0 cm /Im0 Do Q", "", false},
        {"ShiftedImage", g4, kStencil, "", "q 612 0 0 792 0 1 cm /Im0 Do Q", "", false},
        {"RotatedPage", g4, kStencil, "", "%", " /Rotate 90", false},
        {"ASecondDrawingOperator", g4, kStencil, "", "% 2 w 36 700 m 200 700 l S", "", false},
        {"AColourSet", g4, kStencil, "", "0.5 g %", "", false},
        {"TheImageTwice", g4, kStencil, "", "% %", "", false},
        {"AnAnnotation", g4, kStencil, "", "%",
         " /Annots [<< /Type /Annot /Subtype /Square /Rect [100 100 300 300] /C [1 0 0] /F 4 >>]", false},
        {"CroppedPage", g4, kStencil, "", "%", " /CropBox [10 10 602 782]", false},
        {"G3WithoutEndOfLineWord", g31, kStencil, "", "%", "", false},
    };
}

// The direct road's verdict on the page (the caller's poppler document keeps poppler's
// global parameters alive, as a load's does); a page it takes is freed.
L_INT ScanRoad(const QString &path, bool *declined)
{
    const auto held = Poppler::Document::load(path);
    codec::PageInfo info;
    info.width = kWidth;
    info.height = kHeight;
    info.xres = info.yres = 200;
    codec::RenderStop stop;
    BITMAPHANDLE b{};
    const L_INT rc = codec::RenderPdfPageScan(path, 1, info, true, stop, &b, declined);
    EXPECT_EQ(BitmapAllocated(b), rc == SUCCESS && !*declined);
    if (BitmapAllocated(b))
        L_FreeBitmap(&b);
    return rc;
}

bool TakenDirectly(const QString &path)
{
    bool declined = true;
    EXPECT_EQ(ScanRoad(path, &declined), SUCCESS);
    return !declined;
}

class PdfScanPageThreads : public ::testing::TestWithParam<ScanPage>
{
};

TEST_P(PdfScanPageThreads, EveryPixelEqualsTheBands)
{
    const ScanPage &c = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath("scan.pdf");
    WriteBytes(path, PageOf(c, FaxData(c.coding, dir.path())));
    EXPECT_EQ(TakenDirectly(path), c.direct);
    BITMAPHANDLE expected = testing_fixture::RenderedInBands(path, 200);
    for (int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        BITMAPHANDLE b{};
        ASSERT_EQ(LoadAtOwnDepth(path, threads, &b), SUCCESS);
        ASSERT_EQ(b.Width, expected.Width);
        ASSERT_EQ(b.Height, expected.Height);
        EXPECT_EQ(DifferingPixels(b, expected), 0);
        L_FreeBitmap(&b);
    }
    BITMAPHANDLE colour{};
    ASSERT_EQ(Load(path, 24, &colour), SUCCESS);
    EXPECT_EQ(colour.BitsPerPixel, 24);
    EXPECT_EQ(DifferingPixels(colour, expected), 0);
    L_FreeBitmap(&colour);
    L_FreeBitmap(&expected);
}

INSTANTIATE_TEST_SUITE_P(Pages, PdfScanPageThreads, ::testing::ValuesIn(Pages()),
                         [](const ::testing::TestParamInfo<ScanPage> &page) { return page.param.name; });

struct Damage {
    const char *name;
    Coding coding;
    const char *parms;
    QByteArray (*harm)(QByteArray);
};

class PdfScanPageDamage : public ::testing::TestWithParam<Damage>
{
};

// The page goes the direct road, whose decoder finds its data damaged or cut short: the load
// is refused, never padded (poppler pads fax data that ends early).
TEST_P(PdfScanPageDamage, IsRefused)
{
    const Damage &d = GetParam();
    QTemporaryDir dir;
    const QByteArray fax = FaxData(d.coding, dir.path());
    const ScanPage page{d.name, d.coding, kStencil, d.parms, "%", "", true};
    const QString intact = dir.filePath("intact.pdf"), harmed = dir.filePath("harmed.pdf");
    WriteBytes(intact, PageOf(page, fax));
    WriteBytes(harmed, PageOf(page, d.harm(fax)));
    ASSERT_TRUE(TakenDirectly(intact));
    BITMAPHANDLE b{};
    ASSERT_EQ(Load(intact, 24, &b), SUCCESS);
    L_FreeBitmap(&b);
    for (int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        bool declined = true;
        EXPECT_EQ(ScanRoad(harmed, &declined), ERROR_FILE_FORMAT);
        EXPECT_FALSE(declined);
        EXPECT_NE(LoadAtOwnDepth(harmed, threads, &b), SUCCESS);
        EXPECT_FALSE(BitmapAllocated(b));
    }
}

QByteArray Garbled(QByteArray fax)
{
    for (qsizetype i = fax.size() / 3; i < fax.size() / 3 + 40; ++i)
        fax[i] = static_cast<char>(fax[i] ^ 0x5A);
    return fax;
}

QByteArray Halved(QByteArray fax)
{
    return fax.left(fax.size() / 2);
}

INSTANTIATE_TEST_SUITE_P(Harms, PdfScanPageDamage,
                         ::testing::Values(Damage{"G4Garbled", {-1, false}, "", &Garbled},
                                           Damage{"G4CutInHalf", {-1, false}, "", &Halved},
                                           Damage{"G3Garbled", {4, false}, "/EndOfLine true", &Garbled},
                                           Damage{"G3CutInHalf", {0, false}, "/EndOfLine true", &Halved}),
                         [](const ::testing::TestParamInfo<Damage> &d) { return d.param.name; });

class PdfScanPageStop : public ::testing::TestWithParam<testing_fixture::Stop>
{
};

// A page the road would take, its stop raised (a cancel, or its time limit past): the road
// ends with the stop's word and leaves no bitmap.
TEST_P(PdfScanPageStop, EndsWithTheStopsWord)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("scan.pdf");
    const ScanPage page{"G4", {-1, false}, kStencil, "", "%", "", true};
    WriteBytes(path, PageOf(page, FaxData(page.coding, dir.path())));
    ASSERT_TRUE(TakenDirectly(path));
    const bool cancel = GetParam() == testing_fixture::Stop::Cancel;
    const testing_fixture::RenderLimit limit(cancel ? 600000 : 1);
    const auto held = Poppler::Document::load(path);
    codec::PageInfo info;
    info.width = kWidth;
    info.height = kHeight;
    info.xres = info.yres = 200;
    codec::RenderStop stop;
    if (cancel)
        stop.Cancel();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    BITMAPHANDLE b{};
    bool declined = true;
    EXPECT_EQ(codec::RenderPdfPageScan(path, 1, info, true, stop, &b, &declined),
              cancel ? ERROR_USER_ABORT : ERROR_RENDER_TIMEOUT);
    EXPECT_FALSE(BitmapAllocated(b));
}

INSTANTIATE_TEST_SUITE_P(Stops, PdfScanPageStop,
                         ::testing::Values(testing_fixture::Stop::Cancel, testing_fixture::Stop::TimeLimit),
                         [](const ::testing::TestParamInfo<testing_fixture::Stop> &stop) {
                             return std::string(stop.param == testing_fixture::Stop::Cancel
                                                    ? "Cancelled"
                                                    : "PastTheTimeLimit");
                         });

} // namespace

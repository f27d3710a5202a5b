// JPEG files with bytes where no marker or scan data belongs. A few fill bytes between the
// last scan's data and the end marker, which some writers leave, are met only once every row
// is decoded: such files load exactly as without them. Other bytes there (what a garbled scan
// leaves), stray bytes before any other marker, a scan's tail zeroed up to the end marker and
// a quantization table of zeros are damage.
#include "damaged_file_tables.h"
#include "tests/support/file_fixtures.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

using namespace tessary;
using namespace fixtures;

namespace {

constexpr int kWidth = 181, kHeight = 123;

QImage Drawing()
{
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const unsigned n = static_cast<unsigned>(x * 7919 + y * 104729) * 2654435761u;
            const int g = ((x + y) % 23 == 0 || x % 31 == 0) ? 0 : 160 + static_cast<int>(n >> 27);
            image.setPixel(x, y, qRgb(g, (g + x) & 255, g / 2 + 60));
        }
    return image;
}

enum class Coding { Baseline, Progressive, Optimized };

QByteArray Jpeg(Coding coding)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(90);
    writer.setProgressiveScanWrite(coding == Coding::Progressive);
    writer.setOptimizedWrite(coding == Coding::Optimized);
    EXPECT_TRUE(writer.write(Drawing()));
    return bytes;
}

using Change = std::function<void(QByteArray &jpeg)>;

// `count` bytes that are no marker, inserted before the n-th occurrence of a marker.
Change StrayBytesBefore(const char *marker, int occurrence, int count)
{
    return [marker, occurrence, count](QByteArray &jpeg) {
        qsizetype at = -1;
        for (int i = 0; i < occurrence; ++i)
            at = jpeg.indexOf(QByteArray(marker, 2), at + 1);
        ASSERT_GT(at, 0);
        QByteArray stray;
        for (int i = 0; i < count; ++i)
            stray += static_cast<char>(i * 37 % 251);
        jpeg.insert(at, stray);
    };
}

// Bytes before the end marker: garbled ones (what a damaged scan leaves), or fill (0x00 and
// 0xFF, what some writers leave).
enum class Stray { Garbled, Fill };

Change StrayBytesBeforeEnd(int count, Stray kind = Stray::Garbled)
{
    return [count, kind](QByteArray &jpeg) {
        ASSERT_TRUE(jpeg.endsWith("\xFF\xD9"));
        QByteArray stray;
        for (int i = 0; i < count; ++i)
            stray += kind == Stray::Fill ? (i % 3 == 1 ? '\xFF' : '\0') : static_cast<char>(i * 37 % 251);
        jpeg.insert(jpeg.size() - 2, stray);
    };
}

// The first quantization table's values all zero.
Change QuantizationTableZeroed()
{
    return [](QByteArray &jpeg) { ASSERT_TRUE(ZeroFirstQuantizationTable(jpeg)); };
}

// The last third of the scan data zeroed, the end marker kept.
Change TailZeroed()
{
    return [](QByteArray &jpeg) {
        const qsizetype scan = jpeg.lastIndexOf("\xFF\xDA"), end = jpeg.size() - 2;
        for (qsizetype at = end - (end - scan) / 3; at < end; ++at)
            jpeg[at] = '\0';
    };
}

struct JpegCase {
    std::string name;
    Coding coding;
    Change change;
    bool loads; // exactly as the file without the change
};

void PrintTo(const JpegCase &c, std::ostream *out)
{
    *out << c.name;
}

std::vector<JpegCase> JpegCases()
{
    return {
        {"BaselineFillBytesBeforeEnd", Coding::Baseline, StrayBytesBeforeEnd(5, Stray::Fill), true},
        {"ProgressiveFillBytesBeforeEnd", Coding::Progressive, StrayBytesBeforeEnd(3, Stray::Fill), true},
        {"OptimizedFillBytesBeforeEnd", Coding::Optimized, StrayBytesBeforeEnd(12, Stray::Fill), true},
        // Garbled bytes there are what a damaged scan leaves, however few.
        {"BaselineStrayBytesBeforeEnd", Coding::Baseline, StrayBytesBeforeEnd(5), false},
        {"ProgressiveStrayBytesBeforeEnd", Coding::Progressive, StrayBytesBeforeEnd(3), false},
        {"OptimizedStrayBytesBeforeEnd", Coding::Optimized, StrayBytesBeforeEnd(12), false},
        // No quantizer may be zero: a table of zeros loses every coefficient.
        {"BaselineQuantizationTableZero", Coding::Baseline, QuantizationTableZeroed(), false},
        {"ProgressiveQuantizationTableZero", Coding::Progressive, QuantizationTableZeroed(), false},
        {"BaselineStrayBytesBeforeScan", Coding::Baseline, StrayBytesBefore("\xFF\xDA", 1, 5), false},
        {"BaselineStrayBytesBeforeTables", Coding::Baseline, StrayBytesBefore("\xFF\xC4", 1, 5), false},
        {"ProgressiveStrayBytesBetweenScans", Coding::Progressive, StrayBytesBefore("\xFF\xDA", 3, 5), false},
        // More than a writer leaves: what a scan's damaged tail leaves before the end marker.
        {"BaselineKilobyteBeforeEnd", Coding::Baseline, StrayBytesBeforeEnd(1024), false},
        {"BaselineFortyBytesBeforeEnd", Coding::Baseline, StrayBytesBeforeEnd(40), false},
        {"BaselineTailZeroed", Coding::Baseline, TailZeroed(), false},
        {"OptimizedTailZeroed", Coding::Optimized, TailZeroed(), false},
        {"ProgressiveTailZeroed", Coding::Progressive, TailZeroed(), false},
    };
}

using DamagedJpegs = CaseTable<JpegCase>;

TEST_P(DamagedJpegs, LoadExactlyOnlyWithStrayBytesBeforeTheEnd)
{
    const JpegCase &c = GetParam();
    const QString whole = dir.filePath("whole.jpg"), changed = dir.filePath("changed.jpg");
    QByteArray jpeg = Jpeg(c.coding);
    WriteBytes(whole, jpeg);
    c.change(jpeg);
    WriteBytes(changed, jpeg);
    if (c.loads)
        ExpectLoadsAlike(changed, whole);
    else
        ExpectRefused(changed);
}

INSTANTIATE_TEST_SUITE_P(Markers, DamagedJpegs, ::testing::ValuesIn(JpegCases()), ByName());

} // namespace

// Multi-page TIFF files whose pages differ in depth, size and compression: each page's
// information is its own, and each page loads at its own depth, in whatever order.
#include "damaged_file_tables.h"

#include <QProcess>

#include <gtest/gtest.h>
#include <tiffio.h>

using namespace tessary;
using namespace fixtures;

namespace {

bool RunTool(const QString &program, const QStringList &args, const QString &folder)
{
    QProcess tool;
    tool.setWorkingDirectory(folder);
    tool.start(program, args);
    return tool.waitForFinished(60000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

// The mixed file split by tiffsplit, each page compressed again by tiffcp in a way of its own,
// and the pages joined by tiffcp: a file of three pages and three compressions none of which
// our writer made.
void WriteJoinedByTiffcp(const QString &path, const QString &folder)
{
    WriteMixedTiff(folder + "/source.tif", COMPRESSION_NONE, COMPRESSION_NONE);
    ASSERT_TRUE(RunTool("tiffsplit", {"source.tif", "part-"}, folder));
    const QStringList ways = {"g3:2d", "packbits", "lzw:2"};
    const QStringList parts = {"part-aaa.tif", "part-aab.tif", "part-aac.tif"};
    QStringList joined;
    for (int i = 0; i < 3; ++i) {
        const QString page = QStringLiteral("page-%1.tif").arg(i + 1);
        ASSERT_TRUE(RunTool("tiffcp", {"-c", ways[i], parts[i], page}, folder)) << ways[i].toStdString();
        joined << page;
    }
    ASSERT_TRUE(RunTool("tiffcp", joined << path, folder));
}

struct MixedCase {
    std::string name;
    std::function<void(const QString &path, const QString &folder)> write;
    std::vector<int> order; // the pages in the order they are read
};

std::vector<MixedCase> MixedCases()
{
    const auto made = [](int grey, int colour) {
        return [grey, colour](const QString &path, const QString &) { WriteMixedTiff(path, grey, colour); };
    };
    return {
        {"LzwAndDeflateInOrder", made(COMPRESSION_LZW, COMPRESSION_ADOBE_DEFLATE), {1, 2, 3}},
        {"PackBitsAndNoneBackwards", made(COMPRESSION_PACKBITS, COMPRESSION_NONE), {3, 2, 1}},
        {"DeflateAndLzwFromTheMiddle", made(COMPRESSION_ADOBE_DEFLATE, COMPRESSION_LZW), {2, 3, 1, 2}},
        {"JoinedByTiffcp", WriteJoinedByTiffcp, {2, 1, 3}},
    };
}

using MixedTiff = CaseTable<MixedCase>;

// As the raster image reads a page: the page's information, then the page at the depth it
// gives; every page exactly as it was made.
TEST_P(MixedTiff, EveryPageLoadsAtItsOwnDepth)
{
    const QString path = dir.filePath("mixed.tif");
    GetParam().write(path, dir.path());
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    for (const int page : GetParam().order) {
        SCOPED_TRACE(testing::Message() << "page " << page);
        const MixedTiffPage &made = MixedTiffPages()[static_cast<std::size_t>(page - 1)];
        FILEINFO info{};
        ASSERT_EQ(Info(path, &info, page), SUCCESS);
        EXPECT_EQ(info.BitsPerPixel, made.bits);
        EXPECT_EQ(info.Width, made.width);
        EXPECT_EQ(info.Height, made.height);
        EXPECT_EQ(info.TotalPages, 3);
        EXPECT_EQ(info.PageNumber, page);
        for (const L_INT bits : {info.BitsPerPixel, 0}) {
            BITMAPHANDLE b{};
            ASSERT_EQ(Load(path, bits, &b, page), SUCCESS) << "at " << bits << " bits";
            EXPECT_EQ(b.BitsPerPixel, made.bits);
            ASSERT_EQ(b.Width, made.width);
            ASSERT_EQ(b.Height, made.height);
            EXPECT_EQ(MixedTiffWrongPixels(b, page), 0);
            L_FreeBitmap(&b);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Pages, MixedTiff, ::testing::ValuesIn(MixedCases()), ByName());

} // namespace

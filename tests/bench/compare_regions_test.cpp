// tessary-bench compare with include and exclude regions: run as a user runs it on two small
// drawings, the marks it counts are those inside the include region and outside the exclude
// region, whose corners are the original drawing's pixels.
#include "platform/imaging/imaging.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

using namespace tessary;

namespace {

// A white 8-bit drawing with a black square of `side` pixels at each of the given corners.
void WriteDrawing(const QString &path, std::initializer_list<std::pair<int, int>> squares, int side)
{
    BITMAPHANDLE b{};
    ASSERT_EQ(L_CreateBitmap(&b, sizeof b, 200, 100, 8), SUCCESS);
    for (int i = 0; i < 256; ++i)
        b.pPalette[i] = RGBQUAD{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i),
                                static_cast<std::uint8_t>(i), 0};
    b.nColors = 256;
    b.XResolution = b.YResolution = 200;
    for (int y = 0; y < b.Height; ++y)
        for (int x = 0; x < b.Width; ++x) {
            bool ink = false;
            for (const auto &[sx, sy] : squares)
                ink = ink || (x >= sx && x < sx + side && y >= sy && y < sy + side);
            L_BitmapRow(&b, y)[x] = ink ? 0 : 255;
        }
    SAVEFILEOPTION o{};
    L_GetDefaultSaveFileOption(&o, sizeof o);
    const std::u16string name = path.toStdU16String();
    ASSERT_EQ(L_SaveFile(name.c_str(), &b, FILE_PNG, 24, 0, 1, &o), SUCCESS);
    L_FreeBitmap(&b);
}

// The harness's exit code and the marks it counted (-1 when it printed none).
std::pair<int, long long> RunCompare(const QTemporaryDir &dir, const QStringList &options)
{
    QProcess run;
    run.start(QStringLiteral(TESSARY_BENCH_EXE),
              QStringList{QStringLiteral("compare"), dir.filePath("original.png"),
                          dir.filePath("revised.png"), dir.filePath("result.png"),
                          QStringLiteral("--threads"), QStringLiteral("1")} +
                  options);
    if (!run.waitForFinished(60000) || run.exitStatus() != QProcess::NormalExit)
        return {-1, -1};
    long long marks = -1;
    for (const QByteArray &line : run.readAllStandardOutput().split('\n'))
        if (line.startsWith("marks="))
            marks = line.mid(6, line.indexOf(' ') - 6).toLongLong();
    return {run.exitCode(), marks};
}

TEST(BenchCompare, RegionsDecideWhichMarksAreCounted)
{
    QTemporaryDir dir;
    WriteDrawing(dir.filePath("original.png"), {}, 20);
    // Two equal squares added, one in each half of the sheet.
    WriteDrawing(dir.filePath("revised.png"), {{30, 40}, {140, 40}}, 20);
    const auto [code, all] = RunCompare(dir, {});
    ASSERT_EQ(code, 0);
    ASSERT_GT(all, 0);
    ASSERT_EQ(all % 2, 0);
    const struct {
        const char *name;
        QStringList options;
        long long marks;
    } cases[] = {
        {"include the left half", {"--include", "0,0,99,99"}, all / 2},
        {"exclude the left half", {"--exclude", "0,0,99,99"}, all / 2},
        {"include both, exclude the right square",
         {"--include", "0,0,199,99", "--exclude", "120,20,180,80"},
         all / 2},
        {"include a place without changes", {"--include", "0,0,20,20"}, 0},
        {"exclude the whole sheet", {"--exclude", "0,0,199,99"}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto [rc, marks] = RunCompare(dir, c.options);
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(marks, c.marks);
    }
    for (const char *bad : {"1,2,3", "1,2,3,x", "0,0,inf,9", ""}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(RunCompare(dir, {"--include", bad}).first, 2) << "usage";
        EXPECT_EQ(RunCompare(dir, {"--exclude", bad}).first, 2) << "usage";
    }
}

} // namespace

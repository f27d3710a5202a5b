/*
 * Checks two functions. FileTypeFromName picks a kind from the file name's extension in any case,
 * with LEAD as the fallback. ResizeMultiplier scales a pixel count towards 8323072 pixels.
 */
#include "components/dialogs/file_kinds.h"

#include <gtest/gtest.h>

using namespace tessary;

TEST(FileKinds, FileTypeFromName)
{
    // Dots in folder names are ignored. Short extensions such as .p or .d are expected as CAD,
    // while .pd is PDF and .df is LEAD.
    const struct {
        const char *name;
        TpcFileType kind;
    } cases[] = {
        {"C:/Drawings/A.DWG", pcft_CAD},
        {"plan.Dwf", pcft_CAD2},
        {"sheet.PDF", pcft_PDF},
        {"scan.tiff", pcft_LEAD},
        {"x.cmp", pcft_LEAD},
        {"x.eps", pcft_LEAD},
        {"noextension", pcft_LEAD},
        {"/home/a.b/drawing", pcft_LEAD},
        {"C:\\a.dwg\\drawing", pcft_LEAD},
        {"plot.hp", pcft_CAD},
        {"x.p", pcft_CAD},
        {"x.hp1", pcft_CAD},
        {"x.dw", pcft_CAD},
        {"x.d", pcft_CAD},
        {"x.h", pcft_CAD},
        {"x.hpgl", pcft_CAD},
        {"x.gl", pcft_CAD},
        {"x.pr", pcft_CAD},
        {"x.sp", pcft_CAD},
        {"x.pd", pcft_PDF},
        {"x.df", pcft_LEAD},
        {"x.tif", pcft_LEAD},
        {"x.jpg", pcft_LEAD},
        {"x.bmp", pcft_LEAD},
        {"x.", pcft_CAD} /* a lone dot is a piece of every entry */,
        {"ÄÖ/zeichnung.DXF", pcft_CAD},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FileTypeFromName(QString::fromUtf8(c.name)), c.kind) << c.name;
}

TEST(FileKinds, ResizeMultiplier)
{
    // The factor is the square root of 8323072 over the count, at most 3, rounded to hundredths,
    // and 0 for no pixels. A quarter of the pixels gives 2.0; Letter's 484704 pixels would give
    // 4.14, capped to 3.
    const struct {
        std::int32_t pixels;
        double factor;
    } cases[] = {
        {8323072, 1.0}, {612 * 792, 3.0}, {8323072 / 4, 2.0}, {8323072 * 4, 0.5}, {832307200, 0.1},
        {0, 0.0},       {-5, 0.0},        {2147483647, 0.06}, {1, 3.0},
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(ResizeMultiplier(c.pixels), c.factor) << c.pixels;
}

TEST(FileKinds, ResizeMultiplierRoundsHalvesToEven)
{
    // 64 times the target gives exactly 0.125: 12.5 hundredths round to the even 12.
    EXPECT_DOUBLE_EQ(ResizeMultiplier(8323072 * 64), 0.12);
}

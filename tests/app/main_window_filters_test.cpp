/*
 * Checks the open-dialog filter lookup for single extensions, the position of the "All" entry in
 * the raster filter list, and MinimizeName, which shortens a path to fit a pixel width for a given
 * font.
 */
#include "app/drawing_filters.h"
#include "app/path_shortening.h"

#include <QFont>
#include <QFontMetrics>
#include <QStringList>
#include <gtest/gtest.h>

using namespace tessary;

TEST(MainWindowFilters, FilterForExtension)
{
    struct Case {
        QString ext;
        QString filter;
    };
    for (const Case &c : {
             Case{"*.pdf", "Portable Document |*.pdf"},
             Case{"*.tif", "Tagged Image File (TIFF) |*.tif;*.tiff"},
             Case{"*.tiff", "Tagged Image File (TIFF) |*.tif;*.tiff"},
             Case{"*.jpg", "JPEG |*.jpeg;*.jpg"},
             Case{"*.cmp", "LEAD CMP |*.cmp|Tagged Image File (TIFF) |*.tif;*.tiff|"},
             Case{"*.dgn", "Intergraph Vector | *.dgn"},
             Case{"*.gif", "Unknown|*.gif"},
             // A file without extension: the asterisk alone matches the first type.
             Case{"*", "AutoCAD DWF |*.dwf"},
             Case{"*.ps", "PostScript |*.eps;*.ps"},
         })
        EXPECT_EQ(FilterForExtension(c.ext), c.filter) << c.ext.toStdString();
}

TEST(MainWindowFilters, RasterFilterSelectsAll)
{
    // The list alternates description and pattern, so entry i has its description at 2i and its
    // pattern at 2i+1.
    const QStringList parts = kRasterFilter.split('|');
    EXPECT_EQ(parts[kRasterFilterAllIndex * 2], "All ");
    EXPECT_EQ(parts[kRasterFilterAllIndex * 2 + 1], "*.*");
}

TEST(MainWindowFilters, MinimizeNameKeepsTheStartAndTheFileName)
{
    // The expected widths depend on this font and size.
    const QFontMetrics m(QFont("DejaVu Sans", 9));
    const QString path = "/home/user/projects/plant/area 7/drawings/rev-b/sheet-12.tif";
    EXPECT_EQ(MinimizeName(path, m, 10000), path);
    // Two pixels of slack make the target string fit exactly.
    const QString shortened = MinimizeName(path, m, m.horizontalAdvance("/home/.../rev-b/sheet-12.tif") + 2);
    EXPECT_EQ(shortened, "/home/.../rev-b/sheet-12.tif");
    // Even a very narrow width must give a result no wider than the limit.
    EXPECT_LE(m.horizontalAdvance(MinimizeName(path, m, 60)), 60);
    EXPECT_TRUE(MinimizeName("", m, 10).isEmpty());
}

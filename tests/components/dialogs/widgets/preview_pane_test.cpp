#include "components/dialogs/preview_pane.h"

#include <cstring>
#include <gtest/gtest.h>

using namespace tessary;

TEST(PreviewPane, ReductionKeepsThinLinesAndTheSheetsProportions)
{
    // A white 1000 x 500 sheet with one black row and one black column, one pixel thick.
    BITMAPHANDLE b{};
    ASSERT_EQ(L_CreateBitmap(&b, sizeof(BITMAPHANDLE), 1000, 500, 8), SUCCESS);
    for (int i = 0; i < 256; ++i)
        b.pPalette[i] = RGBQUAD{std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 0};
    for (int y = 0; y < 500; ++y) {
        std::memset(L_BitmapRow(&b, y), y == 251 ? 0 : 255, 1000);
        L_BitmapRow(&b, y)[733] = 0;
    }
    const QImage shown = ReduceForPreview(b, QSize(100, 100));
    ASSERT_EQ(shown.size(), QSize(100, 50));
    EXPECT_EQ(shown.pixelColor(10, 25), QColor(Qt::black));  // the row survives the reduction
    EXPECT_EQ(shown.pixelColor(73, 5), QColor(Qt::black));   // and so does the column
    EXPECT_EQ(shown.pixelColor(10, 5), QColor(Qt::white));
    // A sheet smaller than the box is not enlarged; nothing to show gives an empty picture.
    EXPECT_EQ(ReduceForPreview(b, QSize(4000, 4000)).size(), QSize(1000, 500));
    EXPECT_TRUE(ReduceForPreview(b, QSize(0, 0)).isNull());
    L_FreeBitmap(&b);
    EXPECT_TRUE(ReduceForPreview(b, QSize(100, 100)).isNull());
}

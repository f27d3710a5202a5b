/*
 * Checks the viewer's cursor helpers through their public functions. KVQCursor turns a TCursor
 * number into a QCursor, KVQCursorHotSpot and KVQCursorIsCustom answer for the same number, and
 * SetWidgetCursor and WidgetCursor store a number on a widget and read it back. The tests cover
 * the custom bitmap range, the crosshair's drawn pixels, the fallbacks for crDefault, crNone and
 * an unknown number, and how setting the default hands a widget back to its parent's cursor.
 */
#include "components/viewer/kvq_cursors.h"

#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <gtest/gtest.h>

using namespace tessary;

TEST(ViewerCursors, EachNumberHasItsImageAndHotSpot)
{
    const struct {
        TCursor number;
        QPoint hot;
    } cases[] = {{1781, {15, 15}}, {1782, {15, 15}}, {1783, {15, 15}}, {1784, {0, 0}},
                 {1785, {15, 15}}, {1786, {15, 15}}, {1787, {15, 15}}, {1788, {15, 15}}};
    // Both the QCursor's own hot spot and KVQCursorHotSpot are checked, so the hot-spot table and
    // the built cursor must agree. Only one case expects (0, 0); the rest expect (15, 15), the
    // centre of the 32 x 32 pixmap.
    for (const auto &c : cases) {
        const QCursor cursor = KVQCursor(c.number);
        EXPECT_EQ(cursor.shape(), Qt::BitmapCursor) << c.number;
        EXPECT_EQ(cursor.pixmap().size(), QSize(32, 32)) << c.number;
        EXPECT_EQ(cursor.hotSpot(), c.hot) << c.number;
        EXPECT_EQ(KVQCursorHotSpot(c.number), c.hot) << c.number;
        EXPECT_TRUE(KVQCursorIsCustom(c.number));
    }
}

TEST(ViewerCursors, PickingShowsACrossHairNotTheZoomInGlass)
{
    const QImage pick = KVQCursor(crKVQCrossHair).pixmap().toImage();
    const QImage zoomIn = KVQCursor(crKVQZoomIn).pixmap().toImage();
    EXPECT_NE(pick, zoomIn);
    // Dark arms along the row and the column of the hot spot, the spot itself left open
    // so that the picked pixel shows, nothing in the corners.
    const QPoint hot = KVQCursorHotSpot(crKVQCrossHair);
    // A pixel counts as dark only if it is fully opaque and its grey is below 64, so a
    // half-transparent or light edge pixel does not pass.
    const auto dark = [&](int x, int y) {
        return qAlpha(pick.pixel(x, y)) == 255 && qGray(pick.pixel(x, y)) < 64;
    };
    // pixel() outside the image gives no opaque colour, so these checks also need the hot spot at
    // least 10 pixels from every edge of the 32 x 32 pixmap.
    for (int d : {-10, -5, 5, 10}) {
        EXPECT_TRUE(dark(hot.x() + d, hot.y())) << d;
        EXPECT_TRUE(dark(hot.x(), hot.y() + d)) << d;
    }
    EXPECT_EQ(qAlpha(pick.pixel(hot)), 0);
    for (QPoint corner : {QPoint(2, 2), QPoint(29, 2), QPoint(2, 29), QPoint(29, 29)})
        EXPECT_EQ(qAlpha(pick.pixel(corner)), 0);
}

TEST(ViewerCursors, ZeroIsTheArrowMinusOneNoneAndUnknownTheArrow)
{
    EXPECT_EQ(KVQCursor(crDefault).shape(), Qt::ArrowCursor);
    EXPECT_EQ(KVQCursor(crNone).shape(), Qt::BlankCursor);
    // 1789 is one past the last custom number in the table above, so it takes the fallback path.
    EXPECT_EQ(KVQCursor(1789).shape(), Qt::ArrowCursor);
    EXPECT_FALSE(KVQCursorIsCustom(0));
}

TEST(ViewerCursors, AWidgetKeepsTheNumberOfItsCursor)
{
    QWidget parent;
    // The child is owned and deleted by parent. A parent is needed so the last check can tell an
    // unset cursor, which shows the parent's, from an explicit arrow.
    QWidget &w = *new QWidget(&parent);
    EXPECT_EQ(WidgetCursor(&w), crDefault);
    SetWidgetCursor(&w, crKVQHand);
    EXPECT_EQ(WidgetCursor(&w), crKVQHand);
    EXPECT_EQ(w.cursor().shape(), Qt::BitmapCursor);
    SetWidgetCursor(&w, crDefault);
    EXPECT_EQ(WidgetCursor(&w), crDefault);
    EXPECT_FALSE(w.testAttribute(Qt::WA_SetCursor)) << "the default shows the parent's cursor";
}

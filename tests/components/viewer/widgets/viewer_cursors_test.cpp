#include "components/viewer/kvq_cursors.h"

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
    for (const auto &c : cases) {
        const QCursor cursor = KVQCursor(c.number);
        EXPECT_EQ(cursor.shape(), Qt::BitmapCursor) << c.number;
        EXPECT_EQ(cursor.pixmap().size(), QSize(32, 32)) << c.number;
        EXPECT_EQ(cursor.hotSpot(), c.hot) << c.number;
        EXPECT_EQ(KVQCursorHotSpot(c.number), c.hot) << c.number;
        EXPECT_TRUE(KVQCursorIsCustom(c.number));
    }
}

TEST(ViewerCursors, ZeroIsTheArrowMinusOneNoneAndUnknownTheArrow)
{
    EXPECT_EQ(KVQCursor(crDefault).shape(), Qt::ArrowCursor);
    EXPECT_EQ(KVQCursor(crNone).shape(), Qt::BlankCursor);
    EXPECT_EQ(KVQCursor(1789).shape(), Qt::ArrowCursor);
    EXPECT_FALSE(KVQCursorIsCustom(0));
}

TEST(ViewerCursors, AWidgetKeepsTheNumberOfItsCursor)
{
    QWidget parent;
    QWidget &w = *new QWidget(&parent);
    EXPECT_EQ(WidgetCursor(&w), crDefault);
    SetWidgetCursor(&w, crKVQHand);
    EXPECT_EQ(WidgetCursor(&w), crKVQHand);
    EXPECT_EQ(w.cursor().shape(), Qt::BitmapCursor);
    SetWidgetCursor(&w, crDefault);
    EXPECT_EQ(WidgetCursor(&w), crDefault);
    EXPECT_FALSE(w.testAttribute(Qt::WA_SetCursor)) << "the default shows the parent's cursor";
}

/*
 * Exercises TKVQAdvValueListEditor, a two-column grid over "key=value" lines. Its grid rows count
 * a title row (FixedRows) ahead of the lines, while its Qt model shows only the lines or one blank
 * row, so grid row n is model row n minus FixedRows. The tests cover splitting lines into cells,
 * the title row following doColumnTitles, key options implying or excluding each other, columns
 * filling the viewport with and without a vertical scroll bar, and which cells take typed or
 * directly committed text.
 */
#include "components/dialogs/kvq_key_value_grid.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

using namespace tessary;

namespace {

// GetCellText takes column then row, and its rows include the title row, unlike model indexes.
QStringList Row(const TKVQAdvValueListEditor &grid, int row)
{
    return {grid.GetCellText(0, row), grid.GetCellText(1, row)};
}

// Model rows exclude the title row: one blank row with no lines, otherwise one per line.
int ViewRows(const TKVQAdvValueListEditor &grid) { return grid.model()->rowCount(); }

} // namespace

TEST(KeyValueGrid, AnEmptyListShowsTheTitlesAndOneBlankRow)
{
    TKVQAdvValueListEditor grid;
    EXPECT_EQ(grid.RowCount(), 2);
    EXPECT_EQ(grid.FixedRows(), 1);
    EXPECT_EQ(Row(grid, 0), (QStringList{"Key", "Value"}));
    EXPECT_EQ(Row(grid, 1), (QStringList{"", ""}));
    EXPECT_EQ(ViewRows(grid), 1);
    EXPECT_EQ(grid.model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Value"));
    EXPECT_EQ(grid.Col(), 1);
}

TEST(KeyValueGrid, LinesShowAsKeyAndValue)
{
    TKVQAdvValueListEditor grid;
    // "c" has no "=" and becomes a value with an empty key; "d=x=y" splits only at the first "=",
    // giving "d" and "x=y".
    grid.SetStrings({"a=1", "b=2", "c", "d=x=y"});
    EXPECT_EQ(grid.RowCount(), 5);
    EXPECT_EQ(ViewRows(grid), 4);
    EXPECT_EQ(Row(grid, 1), (QStringList{"a", "1"}));
    EXPECT_EQ(Row(grid, 2), (QStringList{"b", "2"}));
    EXPECT_EQ(Row(grid, 3), (QStringList{"", "c"}));
    EXPECT_EQ(Row(grid, 4), (QStringList{"d", "x=y"}));
    // Model row 3 is grid row 4, because the model skips the title row.
    EXPECT_EQ(grid.model()->index(3, 1).data().toString(), QStringLiteral("x=y"));

    grid.SetTitleCaptions({"Function", "Shortcut"});
    EXPECT_EQ(Row(grid, 0), (QStringList{"Function", "Shortcut"}));
    // A shorter caption list leaves the missing title blank.
    grid.SetTitleCaptions({"Only"});
    EXPECT_EQ(Row(grid, 0), (QStringList{"Only", ""}));

    grid.SetRow(4);
    // Deleting line indexes 3 and 2 removes "d=x=y" and "c", leaving grid rows 1 and 2 while the
    // current row was 4.
    grid.Strings().Delete(3);
    grid.Strings().Delete(2);
    EXPECT_EQ(grid.RowCount(), 3);
    EXPECT_LE(grid.Row(), 2); // the current row stays on a line
    EXPECT_GE(grid.Row(), 1);
}

TEST(KeyValueGrid, TheTitleRowComesAndGoesWithItsOption)
{
    TKVQAdvValueListEditor grid;
    grid.SetStrings({"a=1"});
    // Without doColumnTitles the title row goes, so grid row 0 becomes the first line and the
    // header is hidden.
    grid.SetDisplayOptions(doAutoColResize);
    EXPECT_EQ(grid.FixedRows(), 0);
    EXPECT_EQ(grid.RowCount(), 1);
    EXPECT_FALSE(grid.horizontalHeader()->isVisibleTo(&grid));
    EXPECT_EQ(Row(grid, 0), (QStringList{"a", "1"}));
    grid.SetDisplayOptions(doAutoColResize | doColumnTitles);
    EXPECT_EQ(grid.FixedRows(), 1);
    EXPECT_EQ(grid.RowCount(), 2);
    EXPECT_EQ(Row(grid, 0), (QStringList{"Key", "Value"}));
    EXPECT_EQ(Row(grid, 1), (QStringList{"a", "1"}));
}

TEST(KeyValueGrid, KeyOptionsPullEachOtherAlong)
{
    TKVQAdvValueListEditor grid;
    grid.SetKeyOptions(keyAdd);
    EXPECT_EQ(grid.KeyOptions(), keyAdd | keyEdit);
    grid.SetCol(0);
    // Combined with keyUnique, keyAdd is not kept, and neither is the keyEdit it brought.
    grid.SetKeyOptions(keyAdd | keyUnique);
    EXPECT_EQ(grid.KeyOptions(), keyUnique);
    grid.SetStrings({"a=1"});
    grid.SetRow(1);
    grid.SetCol(0);
    grid.SetKeyOptions(keyUnique);
    EXPECT_EQ(grid.Col(), 1); // no key editing: the value column is current
}

TEST(KeyValueGrid, ColumnsFillTheClientWidth)
{
    // Both splits fill 331 - 2 = 329: halved as 164 + 165, with the odd pixel going to the value
    // column, or with the key kept at 100 and the value taking 229.
    EXPECT_EQ(TKVQAdvValueListEditor::FittedWidths(331, 100, false), std::make_pair(164, 165));
    EXPECT_EQ(TKVQAdvValueListEditor::FittedWidths(331, 100, true), std::make_pair(100, 229));

    TKVQAdvValueListEditor grid;
    grid.resize(400, 200);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    const int client = grid.viewport()->width();
    EXPECT_EQ(grid.columnWidth(0), 150); // key column kept
    // As in FittedWidths, the columns fill the viewport less 2 pixels.
    EXPECT_EQ(grid.columnWidth(0) + grid.columnWidth(1), client - 2);

    // With doAutoColResize, a resize splits the width evenly again instead of keeping the key
    // width.
    grid.SetDisplayOptions(doColumnTitles | doAutoColResize);
    grid.resize(333, 200);
    const int client2 = grid.viewport()->width();
    EXPECT_EQ(grid.columnWidth(0), (client2 - 2) / 2);
    EXPECT_EQ(grid.columnWidth(0) + grid.columnWidth(1), client2 - 2);
}

// Lines enough for a vertical scroll bar narrow the client: the columns fill what is left,
// so no horizontal scroll bar comes with it, whether the lines come before the grid is shown
// or after; with the lines gone again the columns take the whole width back.
TEST(KeyValueGrid, ColumnsFitBesideAVerticalScrollBar)
{
    // Sixty lines overflow a grid 200 pixels high, so the vertical scroll bar has to appear.
    QStringList lines;
    for (int i = 0; i < 60; ++i)
        lines << QStringLiteral("key%1=value %1").arg(i);
    // Lines set before showing meet the first layout; lines set after showing narrow a grid that
    // is already fitted.
    for (const bool before : {true, false}) {
        SCOPED_TRACE(before ? "lines before showing" : "lines after showing");
        TKVQAdvValueListEditor grid;
        grid.SetDisplayOptions(doColumnTitles | doAutoColResize);
        grid.setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        if (before)
            grid.SetStrings(lines);
        grid.resize(400, 200);
        grid.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
        const int wide = grid.viewport()->width();
        if (!before)
            grid.SetStrings(lines);
        ASSERT_TRUE(QTest::qWaitFor([&] { return grid.verticalScrollBar()->isVisibleTo(&grid); }, 2000));
        // Gives the grid a moment to refit after the scroll bar changes the viewport width, before
        // the widths are read.
        QTest::qWait(50);
        const int client = grid.viewport()->width();
        if (!before) {
            EXPECT_LT(client, wide);
        }
        EXPECT_EQ(grid.columnWidth(0) + grid.columnWidth(1), client - 2);
        EXPECT_FALSE(grid.horizontalScrollBar()->isVisibleTo(&grid));
        // With no lines the bar goes, and the columns must grow back to the full width.
        grid.SetStrings({});
        ASSERT_TRUE(QTest::qWaitFor([&] { return !grid.verticalScrollBar()->isVisibleTo(&grid); }, 2000));
        QTest::qWait(50);
        EXPECT_EQ(grid.columnWidth(0) + grid.columnWidth(1), grid.viewport()->width() - 2);
    }
}

TEST(KeyValueGrid, TypedValuesReachTheLinesAndRefusedKeysDoNot)
{
    TKVQAdvValueListEditor grid;
    grid.SetStrings({"a=1", "b=2"});
    grid.resize(400, 200);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));

    grid.SetRow(2);
    grid.SetCol(1);
    // F2 opens the cell editor on the current cell, which is the value of "b=2" at grid row 2.
    QTest::keyClick(&grid, Qt::Key_F2);
    auto *cellEditor = grid.findChild<QLineEdit *>();
    ASSERT_NE(cellEditor, nullptr);
    cellEditor->selectAll();
    QTest::keyClicks(cellEditor, "77");
    QTest::keyClick(cellEditor, Qt::Key_Return);
    QCoreApplication::processEvents(); // the editor commits by a queued call
    EXPECT_EQ(grid.Strings().Lines(), (QStringList{"a=1", "b=77"}));

    // No key editing: the key column takes nothing.
    EXPECT_FALSE(grid.model()->flags(grid.model()->index(0, 0)) & Qt::ItemIsEditable);
    // CommitCellText takes column, then grid row, then text; keyEdit opens the key column to it.
    grid.SetKeyOptions(keyEdit | keyUnique);
    EXPECT_FALSE(grid.CommitCellText(0, 2, QStringLiteral("a")));    // another line's key
    EXPECT_FALSE(grid.CommitCellText(0, 2, QStringLiteral("x=y")));  // "=" in a key
    // Only the key changes; the line keeps its value 77.
    EXPECT_TRUE(grid.CommitCellText(0, 2, QStringLiteral("c")));
    EXPECT_EQ(grid.Strings().Lines(), (QStringList{"a=1", "c=77"}));

    // A read-only line keeps its text.
    TKVQAdvItemProp locked;
    locked.SetReadOnly(true);
    // Item properties are indexed by line, so model row 0 (line "a=1") is locked while row 1 stays
    // editable.
    grid.Strings().PutItemProp(0, locked);
    EXPECT_FALSE(grid.model()->flags(grid.model()->index(0, 1)) & Qt::ItemIsEditable);
    EXPECT_TRUE(grid.model()->flags(grid.model()->index(1, 1)) & Qt::ItemIsEditable);

    // The blank row takes a new line only with keyAdd.
    grid.Strings().Clear();
    EXPECT_FALSE(grid.model()->flags(grid.model()->index(0, 1)) & Qt::ItemIsEditable);
    grid.SetKeyOptions(keyAdd);
    // Grid row 1 is the blank row; with keyAdd a value committed there becomes a new line with an
    // empty key.
    EXPECT_TRUE(grid.CommitCellText(1, 1, QStringLiteral("v")));
    EXPECT_EQ(grid.Strings().Lines(), (QStringList{"=v"}));

    // Turning editing off closes every cell, including the blank row that keyAdd had opened.
    grid.SetEditing(false);
    EXPECT_FALSE(grid.model()->flags(grid.model()->index(0, 1)) & Qt::ItemIsEditable);
}

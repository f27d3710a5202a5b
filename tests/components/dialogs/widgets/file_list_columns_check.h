// Whether a file list in its details view can be read as it stands: every column after the
// name shows its header and the text of every row whole, the name keeps a readable width and
// no column lies behind the horizontal scroll bar.
#pragma once

#include "components/dialogs/file_dialog_columns.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QStyle>
#include <QTreeView>
#include <gtest/gtest.h>

namespace tessary::testing_fixture {

inline ::testing::AssertionResult ColumnsReadable(const QTreeView &tree)
{
    const QHeaderView *header = tree.header();
    const QAbstractItemModel *model = tree.model();
    if (!model || header->count() < 2 || model->rowCount(tree.rootIndex()) == 0)
        return ::testing::AssertionFailure() << "no columns or no rows";
    const QFontMetrics fm = tree.fontMetrics();
    // The margins the item delegate puts around a text.
    const int margin = 2 * (tree.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &tree) + 1);
    int total = 0;
    for (int c = 0; c < header->count(); ++c) {
        if (header->isSectionHidden(c))
            continue;
        const int width = tree.columnWidth(c);
        total += width;
        if (c == 0) {
            if (width < kFileDialogMinNameWidth)
                return ::testing::AssertionFailure() << "the name column is " << width << " wide";
            continue;
        }
        QString widest = model->headerData(c, Qt::Horizontal).toString();
        int need = header->sectionSizeHint(c);
        for (int row = 0; row < model->rowCount(tree.rootIndex()); ++row) {
            const QString text = model->index(row, c, tree.rootIndex()).data().toString();
            if (fm.horizontalAdvance(text) + margin > need) {
                need = fm.horizontalAdvance(text) + margin;
                widest = text;
            }
        }
        if (width < need)
            return ::testing::AssertionFailure() << "column " << c << " is " << width << " wide, \""
                                                 << widest.toStdString() << "\" needs " << need;
    }
    if (total > tree.viewport()->width())
        return ::testing::AssertionFailure() << "the columns take " << total << " of "
                                             << tree.viewport()->width();
    return ::testing::AssertionSuccess();
}

} // namespace tessary::testing_fixture

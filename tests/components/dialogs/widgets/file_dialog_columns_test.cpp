/*
 * Checks that a widget-based file dialog in detail view shows cut columns as it comes, and that
 * FitFileDialogColumns makes every column after the name at least its size hint, keeps the name at
 * least kFileDialogMinNameWidth wide and fits all visible columns in the viewport. Two files with
 * different sizes and name lengths go into a temporary folder. The same dialog is then built
 * twice, unfitted and then fitted. Each time the test waits for the model to list both files
 * before it judges the widths.
 */
#include "components/dialogs/file_dialog_columns.h"

#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

using namespace tessary;

namespace {

// If the open fails, ASSERT_TRUE marks the test failed and returns from this helper only, so the
// caller carries on.
void WriteBytes(const QString &path, qint64 size)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(size, 'x'));
}

} // namespace

TEST(FileDialogColumns, SizeTypeAndDateShowTheirWholeTextsBesideAReadableName)
{
    QTemporaryDir dir;
    WriteBytes(dir.filePath("job1.tsjb"), 639);
    WriteBytes(dir.filePath("a project with a rather long name of its own.tsjb"), 123456);
    // The unfitted pass proves that the fixture reproduces the cut columns, so the fitted pass
    // shows that the fit, not the layout, makes them whole.
    for (bool fitted : {false, true}) {
        SCOPED_TRACE(fitted ? "fitted" : "as the platform dialog comes");
        // The size the project dialog first opens with.
        QFileDialog dialog(nullptr, "Open Compare Project", dir.path(), "Brennix Compare Project (*.tsjb)");
        // The widget dialog is what holds the "treeView" child and the QFileSystemModel looked up
        // below.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setViewMode(QFileDialog::Detail);
        dialog.resize(620, 400);
        if (fitted)
            FitFileDialogColumns(dialog);
        dialog.show();
        auto *tree = dialog.findChild<QTreeView *>("treeView");
        auto *model = dialog.findChild<QFileSystemModel *>();
        ASSERT_TRUE(tree && model);
        const QModelIndex folder = model->index(dir.path());
        // The model lists the folder asynchronously; until both files are rows, the widths
        // describe an empty folder.
        ASSERT_TRUE(QTest::qWaitFor([&] { return model->rowCount(folder) == 2; }, 5000));
        // Size, type and date show their whole texts, the name a readable width, and none lies
        // beyond the list's right edge.
        const auto allShown = [tree] {
            int total = 0;
            for (int c = 0; c < tree->header()->count(); ++c) {
                if (tree->header()->isSectionHidden(c))
                    continue;
                total += tree->columnWidth(c);
                if (c > 0 &&
                    tree->columnWidth(c) < static_cast<QAbstractItemView *>(tree)->sizeHintForColumn(c))
                    return false;
            }
            // Column 0 is judged only by its minimum width; columns after it are judged by their
            // size hints, and every visible column counts towards the total.
            return tree->columnWidth(0) >= kFileDialogMinNameWidth && total <= tree->viewport()->width();
        };
        // The details arrive from the model's reader thread; the fit follows them.
        if (fitted)
            EXPECT_TRUE(QTest::qWaitFor(allShown, 5000));
        else
            EXPECT_FALSE(allShown()) << "the fixture no longer shows the platform dialog's cut columns";
    }
}

#include "components/dialogs/file_dialog_columns.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QScreen>
#include <QTimer>
#include <QTreeView>

#include <algorithm>

namespace tessary {

int OtherColumnsWidth(QTreeView &view, bool fitContents)
{
    const QHeaderView *header = view.header();
    int others = 0;
    for (int c = 1; c < header->count(); ++c) {
        if (header->isSectionHidden(c))
            continue;
        if (fitContents)
            view.resizeColumnToContents(c);
        others += header->sectionSize(c);
    }
    return others;
}

int NameColumnWidth(const QTreeView &view, int others)
{
    return std::max(kFileDialogMinNameWidth, view.viewport()->width() - others);
}

void FitFileDialogColumns(QFileDialog &dialog)
{
    auto *tree = dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
    auto *model = dialog.findChild<QFileSystemModel *>();
    if (!tree || !model)
        return;
    const auto fit = [tree] {
        QHeaderView *header = tree->header();
        if (header->count() == 0)
            return;
        const int others = OtherColumnsWidth(*tree, true);
        // The dialog grows (within its screen) until a readable name fits beside them; the
        // name takes what the others leave, and a dialog that cannot grow scrolls.
        QWidget *window = tree->window();
        const int missing = kFileDialogMinNameWidth + others - tree->viewport()->width();
        if (missing > 0 && window->isVisible()) {
            const QScreen *screen = window->screen();
            const int room =
                screen ? screen->availableGeometry().width() - window->frameGeometry().width() : 0;
            if (room > 0)
                window->resize(window->width() + std::min(missing, room), window->height());
        }
        header->resizeSection(0, NameColumnWidth(*tree, others));
    };
    // Rows and their details arrive in batches from the model's reader thread: one fit
    // after the changes of a turn of the event loop, once the view has laid them out.
    auto *later = new QTimer(tree);
    later->setSingleShot(true);
    later->setInterval(0);
    QObject::connect(later, &QTimer::timeout, tree, fit);
    const auto again = [later] { later->start(); };
    QObject::connect(model, &QFileSystemModel::directoryLoaded, later, again);
    QObject::connect(model, &QAbstractItemModel::rowsInserted, later, again);
    QObject::connect(model, &QAbstractItemModel::dataChanged, later, again);
    QObject::connect(model, &QAbstractItemModel::layoutChanged, later, again);
    later->start();
}

} // namespace tessary

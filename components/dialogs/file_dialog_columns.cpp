#include "components/dialogs/file_dialog_columns.h"

#include "components/dialogs/shell_open_rules.h"

#include <QDateTime>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLocale>
#include <QMimeDatabase>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QTreeView>

#include <algorithm>

namespace tessary {

namespace {

// The kinds the lists show most: the desktop's names of the drawing formats, and folders.
const QStringList &TypicalTypes()
{
    static const QStringList types = [] {
        QStringList out{QStringLiteral("Folder")};
        const QMimeDatabase mime;
        for (const QString &ext : QString::fromLatin1(kDrawingExtensions).split('.', Qt::SkipEmptyParts))
            out << mime.mimeTypeForFile("x." + ext.toLower(), QMimeDatabase::MatchExtension).comment();
        return out;
    }();
    return types;
}

} // namespace

int TypicalColumnWidth(const QTreeView &view, int column)
{
    const QLocale locale = QLocale::system();
    QStringList texts;
    switch (column) {
    case 1:
        texts << locale.formattedDataSize(931'070'000);
        break;
    case 2:
        texts = TypicalTypes();
        break;
    case 3:
        texts << locale.toString(QDateTime(QDate(2026, 12, 28), QTime(22, 58, 58)), QLocale::ShortFormat);
        break;
    default:
        break;
    }
    // The item's own margins, as the view's delegate adds them, and a little air.
    const int margin = 2 * (view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1) + 6;
    int width = view.header()->isHidden() ? 0 : view.header()->sectionSizeHint(column);
    for (const QString &text : texts)
        width = std::max(width, view.fontMetrics().horizontalAdvance(text) + margin);
    return width;
}

int OtherColumnsWidth(QTreeView &view, bool fitContents)
{
    QHeaderView *header = view.header();
    int others = 0;
    for (int c = 1; c < header->count(); ++c) {
        if (header->isSectionHidden(c))
            continue;
        if (fitContents) {
            view.resizeColumnToContents(c);
            header->resizeSection(c, std::max(header->sectionSize(c), TypicalColumnWidth(view, c)));
        }
        others += header->sectionSize(c);
    }
    return others;
}

int ReadableListWidth(const QTreeView &view)
{
    const QHeaderView *header = view.header();
    int width = kFileDialogMinNameWidth;
    for (int c = 1; c < header->count(); ++c)
        if (!header->isSectionHidden(c))
            width += TypicalColumnWidth(view, c);
    const int scrollBar = view.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &view);
    return width + scrollBar + 2 * view.frameWidth();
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
    FitAfterModelChanges(*tree, *model, fit);
}

void FitAfterModelChanges(QObject &owner, QFileSystemModel &model, const std::function<void()> &fit)
{
    // Rows and their details arrive in batches from the model's reader thread: one fit
    // after the changes of a turn of the event loop, once the view has laid them out.
    auto *later = new QTimer(&owner);
    later->setSingleShot(true);
    later->setInterval(0);
    QObject::connect(later, &QTimer::timeout, &owner, fit);
    const auto again = [later] { later->start(); };
    QObject::connect(&model, &QFileSystemModel::directoryLoaded, later, again);
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, later, again);
    QObject::connect(&model, &QAbstractItemModel::dataChanged, later, again);
    QObject::connect(&model, &QAbstractItemModel::layoutChanged, later, again);
    later->start();
}

} // namespace tessary

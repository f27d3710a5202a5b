/*
 * Browses one folder at a time through a file-system model shown by a details tree and a list view
 * in a stack, the view style choosing which one shows. Paths are cleaned before they are stored or
 * compared. The folder, filter and selected path are kept in fields rather than read back from the
 * model, which fills asynchronously. OnSelect fires only for user selections, because program
 * changes run with fSelecting raised. An event filter on both views and their viewports supplies
 * hints, Enter activation, mouse-up callbacks and name-column refitting.
 */
#include "components/dialogs/jam_shell_list.h"

#include "components/dialogs/file_dialog_columns.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QListView>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QToolTip>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

namespace tessary {

namespace {

// Splits a filter at semicolons into trimmed masks. Any "*" or "*.*" collapses the result to just
// "*", so "*.tif; *.*" gives {"*"}; an empty or blank filter also gives {"*"}.
QStringList Masks(const QString &filter)
{
    QStringList out;
    for (const QString &m : filter.split(';', Qt::SkipEmptyParts)) {
        const QString t = m.trimmed();
        if (t == "*.*" || t == "*")
            return {"*"};
        if (!t.isEmpty())
            out << t;
    }
    if (out.isEmpty())
        out << "*";
    return out;
}

QString Clean(const QString &path)
{
    // Backslashes become slashes, and redundant separators, "." and ".." are removed, so the
    // string comparisons of paths elsewhere see one spelling per folder.
    return QDir::cleanPath(QDir::fromNativeSeparators(path));
}

} // namespace

QString SpecialFolderPath(TSpecialFolder folder)
{
    switch (folder) {
    case SF_PERSONAL:
        return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    case SF_DESKTOP:
        return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    case SF_DRIVES:
        return QDir::rootPath();
    case SF_TEMP:
        return QDir::tempPath();
    }
    return {};
}

bool MatchesFilter(const QString &fileName, const QString &filter)
{
    for (const QString &m : Masks(filter)) {
        if (m == "*")
            return true;
        // The wildcard pattern is anchored to the whole name, so "*.tif" matches "scan.TIF" but
        // not "scan.tif.bak".
        const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(m),
                                    QRegularExpression::CaseInsensitiveOption);
        if (re.match(fileName).hasMatch())
            return true;
    }
    return false;
}

TJamShellList::TJamShellList(QWidget *parent) : QWidget(parent)
{
    fModel = new TShellFileModel(this);
    fModel->setFilter(QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot | QDir::Drives);
    fModel->setNameFilterDisables(false);
    // Not read-only, so that CreateDir can open an editor on the new folder; NoEditTriggers below
    // keeps users from starting edits any other way.
    fModel->setReadOnly(false);
    fDetails = new QTreeView;
    fDetails->setRootIsDecorated(false);
    fDetails->setItemsExpandable(false);
    fDetails->setSortingEnabled(true);
    fDetails->sortByColumn(0, Qt::AscendingOrder);
    fDetails->setAllColumnsShowFocus(true);
    fDetails->setUniformRowHeights(true);
    fList = new QListView;
    fList->setViewMode(QListView::ListMode);
    fList->setFlow(QListView::TopToBottom);
    fList->setWrapping(true);
    fList->setResizeMode(QListView::Adjust);
    fStack = new QStackedWidget;
    for (QAbstractItemView *v : {static_cast<QAbstractItemView *>(fDetails), static_cast<QAbstractItemView *>(fList)}) {
        v->setModel(fModel);
        v->setSelectionMode(QAbstractItemView::SingleSelection);
        v->setSelectionBehavior(QAbstractItemView::SelectRows);
        v->setEditTriggers(QAbstractItemView::NoEditTriggers);
        // Viewport filters see mouse, hint and resize events; view filters see key presses.
        v->viewport()->installEventFilter(this);
        v->installEventFilter(this);
        connect(v->selectionModel(), &QItemSelectionModel::currentChanged, this,
                [this](const QModelIndex &cur) {
                    // Follows the current row quietly, without OnSelect, so keyboard moves also
                    // keep fSelected up to date.
                    if (cur.isValid())
                        fSelected = Clean(fModel->filePath(cur));
                });
        // Selected, not only current: a view that takes the focus makes its first row current
        // without selecting it, and that is no choice of the user's.
        connect(v->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                [this, v](const QItemSelection &selected) {
                    if (fSelecting || selected.isEmpty() || v != CurrentView())
                        return;
                    // The view selects before it moves its current row: the handler is told
                    // of the item now chosen.
                    fSelected = Clean(fModel->filePath(selected.indexes().constFirst()));
                    if (OnSelect)
                        OnSelect(this);
                });
        connect(v, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &) {
            if (OnDblClick)
                OnDblClick(this);
        });
        fStack->addWidget(v);
    }
    // The name column takes the width the others leave (FitNameColumn), so a widened dialog
    // shows whole names; size, type and date take what their texts need each time the folder's
    // rows and details arrive.
    fDetails->header()->setStretchLastSection(false);
    FitAfterModelChanges(*this, *fModel, [this] { FitColumns(); });
    connect(fDetails->header(), &QHeaderView::sectionResized, this,
            [this](int section, int, int) {
                // When size, type or date is resized by the user or by a fit, the name column
                // takes the room left.
                if (section != 0)
                    FitNameColumn();
            });
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(fStack);
    SetViewStyle(vsReport);
    FitColumns();
}

int TJamShellList::ReadableWidth() const
{
    return ReadableListWidth(*fDetails);
}

bool TJamShellList::SetPath(const QString &path)
{
    const QString p = Clean(path);
    // An empty path, or one that is not an existing folder, leaves everything unchanged and
    // returns false.
    if (p.isEmpty() || !QFileInfo(p).isDir())
        return false;
    const bool moved = p != fPath;
    // fSelecting stays raised until return, so the clears below never reach OnSelect.
    const QScopedValueRollback quiet(fSelecting, true);
    fPath = p;
    // Reapplied even for the same folder. Only a real move resets sizes and selection and emits
    // PathChanged.
    fModel->setRootPath(p);
    const QModelIndex root = fModel->index(p);
    fDetails->setRootIndex(root);
    fList->setRootIndex(root);
    if (moved) {
        fModel->ForgetSizes();
        fSelected.clear();
        // The current row goes too: one in the folder left would be where the keys move from.
        fDetails->selectionModel()->clear();
        fList->selectionModel()->clear();
        Q_EMIT PathChanged(fPath);
    }
    return moved;
}

void TJamShellList::ReadSizesAgain()
{
    if (!fPath.isEmpty())
        fModel->ReadSizesAgain(fPath);
}

void TJamShellList::SetSpecialFolder(TSpecialFolder folder)
{
    // A user without the folder (no Documents folder, say) lands in his home folder.
    const QString p = SpecialFolderPath(folder);
    // Falls back only when SetPath failed and the folder is not already shown: an empty Documents
    // path cleans to empty and leads home, while a repeat call stays put.
    if (!SetPath(p) && Clean(p) != fPath)
        SetPath(QDir::homePath());
}

void TJamShellList::SetFilter(const QString &filter)
{
    fFilter = filter;
    fModel->setNameFilters(Masks(filter));
}

std::vector<TShellItem> TJamShellList::Items() const
{
    std::vector<TShellItem> out;
    if (fPath.isEmpty())
        return out;
    // Reads the disk directly, so the result is complete even while the model is still loading.
    QDir dir(fPath);
    const QFileInfoList folders =
        dir.entryInfoList(QDir::AllDirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &fi : folders)
        out.push_back({Clean(fi.absoluteFilePath()), fi.fileName(), true});
    const QFileInfoList files = dir.entryInfoList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &fi : files)
        if (MatchesFilter(fi.fileName(), fFilter))
            out.push_back({Clean(fi.absoluteFilePath()), fi.fileName(), false});
    return out;
}

TShellItem TJamShellList::SelectedItem() const
{
    if (fSelected.isEmpty())
        return {};
    // IsFolder is read from the disk now, so a path deleted since it was selected reports false.
    const QFileInfo fi(fSelected);
    return {fSelected, fi.fileName(), fi.isDir()};
}

void TJamShellList::SetSelected(const QString &fullPath)
{
    fSelected = Clean(fullPath);
    SelectInView();
}

void TJamShellList::SelectInView()
{
    const QScopedValueRollback quiet(fSelecting, true);
    QAbstractItemView *v = CurrentView();
    if (fSelected.isEmpty()) {
        v->selectionModel()->clearSelection();
        return;
    }
    // The index is invalid until the model has loaded the item; then the view stays as it was,
    // while fSelected keeps the path.
    const QModelIndex idx = fModel->index(fSelected);
    if (idx.isValid()) {
        v->selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect |
                                                      QItemSelectionModel::Rows);
        v->scrollTo(idx);
    }
}

void TJamShellList::SetViewStyle(TViewStyle style)
{
    fViewStyle = style;
    // Switching the stack can give the shown view a current row, which the currentChanged handler
    // would record over fSelected; the saved path is put back and selected again.
    const QString keep = fSelected;
    fStack->setCurrentWidget(style == vsReport ? static_cast<QWidget *>(fDetails) : fList);
    fDetails->header()->setVisible(ColumnHeaders);
    fList->setViewMode(style == vsIcon ? QListView::IconMode : QListView::ListMode);
    fSelected = keep;
    SelectInView();
}

QAbstractItemView *TJamShellList::CurrentView() const
{
    return fViewStyle == vsReport ? static_cast<QAbstractItemView *>(fDetails) : fList;
}

void TJamShellList::GoUp()
{
    QDir d(fPath);
    if (d.cdUp())
        SetPath(d.absolutePath());
}

bool TJamShellList::CreateDir(const QString &name, bool rename)
{
    QString base = name.isEmpty() ? QStringLiteral("New Folder") : name;
    QString candidate = base;
    QDir dir(fPath);
    // Counts from 2 until a name is free: with "New Folder" and "New Folder (2)" taken, the result
    // is "New Folder (3)".
    for (int n = 2; dir.exists(candidate); ++n)
        candidate = QStringLiteral("%1 (%2)").arg(base).arg(n);
    if (!dir.mkdir(candidate))
        return false;
    const QModelIndex idx = fModel->index(dir.filePath(candidate));
    SetSelected(dir.filePath(candidate));
    // edit() opens an editor despite NoEditTriggers; it is skipped while the model has no index
    // for the new folder.
    if (rename && idx.isValid())
        CurrentView()->edit(idx);
    return true;
}

void TJamShellList::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    if (OnResize)
        OnResize(this);
}

void TJamShellList::Activate(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    bool allow = true;
    if (OnBeforeShellCommand)
        OnBeforeShellCommand(this, QStringLiteral("default"), allow);
    // The handler may clear allow. Only a folder is then entered; a file causes nothing here.
    if (allow && fModel->isDir(index))
        SetPath(fModel->filePath(index));
}

void TJamShellList::FitColumns()
{
    if (fDetails->header()->count() == 0)
        return;
    // Fits size, type and date to their texts first, then gives the name what remains.
    OtherColumnsWidth(*fDetails, true);
    FitNameColumn();
}

void TJamShellList::FitNameColumn()
{
    QHeaderView *header = fDetails->header();
    if (header->count() == 0)
        return;
    const int others = OtherColumnsWidth(*fDetails, false);
    // Blocking the header keeps this resize from emitting sectionResized back into its handler.
    const QSignalBlocker quiet(header);
    header->resizeSection(0, NameColumnWidth(*fDetails, others));
}

bool TJamShellList::eventFilter(QObject *watched, QEvent *e)
{
    if (e->type() == QEvent::ToolTip && watched == CurrentView()->viewport()) {
        const auto *help = static_cast<QHelpEvent *>(e);
        const QModelIndex idx = CurrentView()->indexAt(help->pos());
        if (ShowHint && idx.isValid())
            QToolTip::showText(help->globalPos(), QDir::toNativeSeparators(fModel->filePath(idx)), CurrentView());
        else
            QToolTip::hideText();
        // Every hint over the shown view is consumed, so only the path hint appears, or none.
        return true;
    }
    if (e->type() == QEvent::Resize && watched == fDetails->viewport())
        FitNameColumn();
    if (e->type() == QEvent::MouseButtonRelease) {
        if (OnMouseUp) {
            const auto *mouse = static_cast<QMouseEvent *>(e);
            // Releases on either view or viewport all reach OnMouseUp; an item is looked up only
            // over the shown view's viewport.
            const QModelIndex under = watched == CurrentView()->viewport()
                                          ? CurrentView()->indexAt(mouse->position().toPoint())
                                          : QModelIndex();
            OnMouseUp(this, mouse->button(), under.isValid() ? Clean(fModel->filePath(under)) : QString());
        }
    } else if (e->type() == QEvent::KeyPress && watched == CurrentView()) {
        const int key = static_cast<QKeyEvent *>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter is consumed so the view does not act on it too; Activate ignores an invalid
            // current index.
            Activate(CurrentView()->currentIndex());
            return true;
        }
    }
    return QWidget::eventFilter(watched, e);
}

} // namespace tessary

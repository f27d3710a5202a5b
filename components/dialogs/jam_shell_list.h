// The open dialog's file browser: a details view and a list view over one file-system model.
// The model fills in on a background thread, so the current folder, the filter and the
// selection are kept here synchronously; Items lists the folder from the disk at once.
#pragma once

#include "components/dialogs/shell_file_model.h"

#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <vector>

class QFileSystemModel;
class QListView;
class QTreeView;
class QStackedWidget;
class QAbstractItemView;
class QModelIndex;

namespace tessary {

enum TViewStyle { vsIcon, vsSmallIcon, vsList, vsReport };
enum TSpecialFolder { SF_PERSONAL, SF_DESKTOP, SF_DRIVES, SF_TEMP };

struct TShellItem {
    QString FullPath;
    QString Caption;
    bool IsFolder = false;
};

// Where the places lead: the user's documents and desktop, the file-system root, the
// temporary folder.
QString SpecialFolderPath(TSpecialFolder folder);

// Does a file name match a filter text such as "*.tif;*.tiff"? "*" and "*.*" take every
// file, also names without a dot; an empty filter takes every file too. Case is ignored.
bool MatchesFilter(const QString &fileName, const QString &filter);

class TJamShellList : public QWidget
{
    Q_OBJECT
public:
    explicit TJamShellList(QWidget *parent = nullptr);

    QString Path() const { return fPath; }
    // Shows a folder; a path that is no folder is ignored. Returns whether it moved.
    bool SetPath(const QString &path);
    void SetSpecialFolder(TSpecialFolder folder);
    QString Filter() const { return fFilter; }
    void SetFilter(const QString &filter);

    // The folder's items as shown: folders first, then the files the filter takes, by name.
    std::vector<TShellItem> Items() const;
    // Full path of the selected item; empty when nothing is selected.
    QString Selected() const { return fSelected; }
    TShellItem SelectedItem() const;
    void SetSelected(const QString &fullPath);

    TViewStyle ViewStyle() const { return fViewStyle; }
    void SetViewStyle(TViewStyle style);
    bool ColumnHeaders = true;
    // Items show their full path as a hint when the mouse rests on them.
    bool ShowHint = false;
    void GoUp();
    bool CreateDir(const QString &name, bool rename);

    // The width the list needs to show a readable name and its other columns whole.
    int ReadableWidth() const;

    QAbstractItemView *CurrentView() const;
    QFileSystemModel *Model() const { return fModel; }
    // Shows the current sizes of the folder's files, not those of its first listing.
    void ReadSizesAgain();

    std::function<void(TJamShellList *)> OnDblClick;
    // After every mouse button release on the list, with the full path of the item under the
    // mouse (empty over no item).
    std::function<void(TJamShellList *, Qt::MouseButton, const QString &item)> OnMouseUp;
    std::function<void(TJamShellList *)> OnResize;
    // After the user selects an item in the list with the keyboard or the mouse; a selection
    // the program makes (SetSelected, SetPath, SetViewStyle) raises nothing.
    std::function<void(TJamShellList *)> OnSelect;
    // Asked before the shell runs a command on an item ("default" for Enter); the handler
    // may forbid it.
    std::function<void(TJamShellList *, const QString &command, bool &allowExecute)> OnBeforeShellCommand;

Q_SIGNALS:
    void PathChanged(const QString &path);

protected:
    void resizeEvent(QResizeEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void Activate(const QModelIndex &index);
    void FitColumns();
    void FitNameColumn();
    void SelectInView();

    TShellFileModel *fModel;
    QStackedWidget *fStack;
    QTreeView *fDetails;
    QListView *fList;
    QString fPath;
    QString fFilter = "*";
    QString fSelected;
    TViewStyle fViewStyle = vsReport;
    // Set while the program itself changes the views' selection.
    bool fSelecting = false;
};

} // namespace tessary

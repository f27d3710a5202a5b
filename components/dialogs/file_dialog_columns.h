// The file list of the platform-independent file dialog in its details view: the size, type
// and date columns take the width their texts need each time the list fills, so that
// "639 bytes" is never cut to "639...tes"; the name column keeps a readable width. The open
// dialog's own file list sizes its columns by the same rules.
#pragma once

#include <functional>

class QFileDialog;
class QFileSystemModel;
class QObject;
class QTreeView;

namespace tessary {

// The name column (the first) of a file list in its details view is never narrower than
// this: a narrow list scrolls instead.
inline constexpr int kFileDialogMinNameWidth = 200;

// What a column after the name needs to show its header and a text typical of it whole: a
// size such as "888.88 MiB", a type such as "PDF document", a date and time in the user's
// short format.
int TypicalColumnWidth(const QTreeView &view, int column);
// The width the visible columns after the name column take together; fitContents first fits
// each of them to its texts, and to no less than its typical width.
int OtherColumnsWidth(QTreeView &view, bool fitContents);
// The width a details view needs to show a readable name and every other column whole beside
// it, its frame and vertical scroll bar included.
int ReadableListWidth(const QTreeView &view);
// The name column's width: what the other columns leave of the view, at least
// kFileDialogMinNameWidth.
int NameColumnWidth(const QTreeView &view, int others);

// Does nothing for a dialog the desktop draws itself (it has no list of ours).
void FitFileDialogColumns(QFileDialog &dialog);

// Calls fit once after the changes the model makes in one turn of the event loop (its rows and
// their details come in batches), and once at the next turn; owner keeps the timer.
void FitAfterModelChanges(QObject &owner, QFileSystemModel &model, const std::function<void()> &fit);

} // namespace tessary

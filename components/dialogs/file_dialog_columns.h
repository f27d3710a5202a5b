// The file list of the platform-independent file dialog in its details view: the size, type
// and date columns take the width their texts need each time the list fills, so that
// "639 bytes" is never cut to "639...tes"; the name column keeps a readable width.
#pragma once

class QFileDialog;

namespace tessary {

inline constexpr int kFileDialogMinNameWidth = 200;

// Does nothing for a dialog the desktop draws itself (it has no list of ours).
void FitFileDialogColumns(QFileDialog &dialog);

} // namespace tessary

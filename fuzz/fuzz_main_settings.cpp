// The workbench's settings readers on a hand-edited settings file: section "Folders" of the
// all-users file and section "Main" of the per-user file. Whatever the file holds, the filter
// positions lie on their track bars, and what is read, written back and read again is the same.
#include "app/workbench_settings.h"
#include "fuzz_support.h"

using namespace tessary;

namespace {

bool Same(const TWorkbenchSettings &a, const TWorkbenchSettings &b)
{
    return a.UseAcrobat == b.UseAcrobat && a.AdditionColor == b.AdditionColor &&
           a.DeletionColor == b.DeletionColor && a.ColorFilterPosition == b.ColorFilterPosition &&
           a.PixelFilterPosition == b.PixelFilterPosition && a.ShowScrollbars == b.ShowScrollbars &&
           a.ShowAlignmentPoints == b.ShowAlignmentPoints && a.ShowRegions == b.ShowRegions &&
           a.ChangesOnOriginal == b.ChangesOnOriginal && a.AllowResizing == b.AllowResizing &&
           a.TabbedDrawingView == b.TabbedDrawingView && a.DrawingFilePath == b.DrawingFilePath &&
           a.LastJobPath == b.LastJobPath && a.ThemeNo == b.ThemeNo;
}

TWorkbenchSettings Restore(const QString &path)
{
    TWorkbenchSettings read;
    QString drawings = QStringLiteral("/default/drawings");
    fuzz::RestoreIni(path, QStringLiteral("Folders"), [&](TKVQSaver &s) {
        TSaverSettingsIO io(s);
        drawings = RestoreAllUsersDrawings(io, drawings);
    });
    fuzz::RestoreIni(path, QStringLiteral("Main"), [&](TKVQSaver &s) {
        TSaverSettingsIO io(s);
        read = RestoreMainSettings(io, drawings);
    });
    return read;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *Data, std::size_t Size)
{
    const QString input = fuzz::WriteInput(QStringLiteral("settings.ini"), fuzz::Bytes(Data, Size));
    const TWorkbenchSettings read = Restore(input);
    for (int position : {read.ColorFilterPosition, read.PixelFilterPosition})
        fuzz::Check(position >= FilterMin && position <= FilterMax, "a filter position off its track bar");

    const QString output = fuzz::Folder() + QStringLiteral("/written.ini");
    fuzz::SaveIni(output, QStringLiteral("Main"), [&](TKVQSaver &s) {
        TSaverSettingsIO io(s);
        SaveMainSettings(io, read);
    });
    fuzz::Check(Same(Restore(output), read), "main settings written and read back differ");
    return 0;
}

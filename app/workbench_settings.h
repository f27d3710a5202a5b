// The workbench's options as they are kept between runs: the keys of the per-user
// settings file, their defaults, and the rules by which stored values are taken.
#pragma once

#include "components/viewer/kvq_base_const.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace tessary {

class TKVQSaver;
class TMRUFileList;

// What the settings savers offer: one section of one file, open for one restore or save.
class TSettingsIO {
public:
    virtual ~TSettingsIO() = default;
    virtual void setSection(const QString &section) = 0;
    virtual QString restoreString(const QString &key, const QString &def) = 0;
    virtual int restoreInteger(const QString &key, int def) = 0;
    virtual bool restoreBool(const QString &key, bool def) = 0;
    virtual void saveString(const QString &key, const QString &value) = 0;
    virtual void saveInteger(const QString &key, int value) = 0;
    virtual void saveBool(const QString &key, bool value) = 0;
};

// The settings code speaking to a settings saver, inside its Restoring or Saving event.
class TSaverSettingsIO final : public TSettingsIO
{
public:
    explicit TSaverSettingsIO(TKVQSaver &saver) : fSaver(saver) {}
    void setSection(const QString &section) override;
    QString restoreString(const QString &key, const QString &def) override;
    int restoreInteger(const QString &key, int def) override;
    bool restoreBool(const QString &key, bool def) override;
    void saveString(const QString &key, const QString &value) override;
    void saveInteger(const QString &key, int value) override;
    void saveBool(const QString &key, bool value) override;

private:
    TKVQSaver &fSaver;
};

constexpr int FilterMin = 1;
constexpr int FilterMax = 20;
constexpr int ThemeCount = 13;
// The recent-projects list never holds more.
constexpr int RecentProjectsMax = 5;
// However large a stored "Job Count" is, no more entry keys than this are looked at.
constexpr int RecentProjectsReadBound = 100;

// Section "Main" of the per-user file, with the workbench's defaults.
struct TWorkbenchSettings {
    bool UseAcrobat = true;
    TColor AdditionColor = 0x008000;
    TColor DeletionColor = 0x0000FF;
    int ColorFilterPosition = (FilterMin + FilterMax) / 2;
    int PixelFilterPosition = (FilterMin + FilterMax) / 2;
    bool ShowScrollbars = true;
    bool ShowAlignmentPoints = true;
    bool ShowRegions = true;
    bool ChangesOnOriginal = true;
    bool AllowResizing = false;
    bool TabbedDrawingView = false;
    QString DrawingFilePath;
    QString LastJobPath;
    // Not validated: a number outside the themes is kept and changes no style.
    int ThemeNo = 0;
};

// A filter position from the file: outside the track bar's range it falls back to the
// middle of that range.
int SanitizeFilterPosition(int stored, int minimum = FilterMin, int maximum = FilterMax);

// Section "Folders" of the all-users file: the drawings folder, or def.
QString RestoreAllUsersDrawings(TSettingsIO &io, const QString &def);

// Section "Main": every key, with "Drawing File Path" defaulting to the all-users drawings
// folder just read.
TWorkbenchSettings RestoreMainSettings(TSettingsIO &io, const QString &drawingsDefault);
void SaveMainSettings(TSettingsIO &io, const TWorkbenchSettings &s);

// Section "Project Files" into the recent-projects list, in the stored order (the list
// keeps at most its maximum, a repeat moves to the top). Reading stops once the list is
// full or after RecentProjectsReadBound keys, however large "Job Count" is.
void RestoreRecentProjects(TSettingsIO &io, TMRUFileList &list);
void SaveRecentProjects(TSettingsIO &io, const QStringList &names);

// One action that takes part in the stored shortcuts.
struct TShortcutEntry {
    QString Caption;
    int Shortcut = 0; // platform shortcut code: virtual key + 0x2000 Shift, 0x4000 Ctrl, 0x8000 Alt
};

// The key of each entry: caption + " Shortcut"; an action whose caption an earlier entry
// already has (the revised side's twin) gets "Revised " + caption + " Shortcut", so that
// two actions never share one key.
QStringList ShortcutKeyNames(const std::vector<TShortcutEntry> &entries);
// Reads section "Keyboard Shortcuts" over the designed shortcuts: -1 or a missing key keeps
// the designed one; a value that an earlier action already carries is not taken (the
// action keeps its designed shortcut, or none when that one is taken too).
void RestoreShortcuts(TSettingsIO &io, std::vector<TShortcutEntry> &entries);
void SaveShortcuts(TSettingsIO &io, const std::vector<TShortcutEntry> &entries);

} // namespace tessary

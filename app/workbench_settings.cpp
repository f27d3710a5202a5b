/*
 * Persists the workbench options through the TSettingsIO interface. TSaverSettingsIO forwards each
 * call unchanged to a TKVQSaver, and the free functions map the TWorkbenchSettings fields, the
 * recent-projects list and the action shortcuts to string, integer and boolean keys. Only
 * RestoreAllUsersDrawings selects its own section; every other function reads or writes whichever
 * section the caller last chose with setSection. Each Restore/Save pair uses the same key names,
 * so a key renamed in one must be renamed in the other.
 */
#include "app/workbench_settings.h"

#include "components/services/kvq_saver.h"
#include "components/services/mru_file_list.h"

#include <QSet>

#include <algorithm>

namespace tessary {

namespace {
const QString kShortcutSuffix = QStringLiteral(" Shortcut");
}

// The section stays selected on the saver for every later call until setSection is called again.
void TSaverSettingsIO::setSection(const QString &section)
{
    fSaver.SetIniSection(section);
}

QString TSaverSettingsIO::restoreString(const QString &key, const QString &def)
{
    return fSaver.restoreString(key, def);
}

int TSaverSettingsIO::restoreInteger(const QString &key, int def)
{
    return fSaver.restoreInteger(key, def);
}

bool TSaverSettingsIO::restoreBool(const QString &key, bool def)
{
    return fSaver.restoreBool(key, def);
}

void TSaverSettingsIO::saveString(const QString &key, const QString &value)
{
    fSaver.saveString(key, value);
}

void TSaverSettingsIO::saveInteger(const QString &key, int value)
{
    fSaver.saveInteger(key, value);
}

void TSaverSettingsIO::saveBool(const QString &key, bool value)
{
    fSaver.saveBool(key, value);
}

// Both bounds are inclusive: with the defaults 1 and 20, a stored 20 is kept, while a stored 25 or
// 0 becomes (1 + 20) / 2 = 10.
int SanitizeFilterPosition(int stored, int minimum, int maximum)
{
    if (stored < minimum || stored > maximum)
        return (minimum + maximum) / 2;
    return stored;
}

QString RestoreAllUsersDrawings(TSettingsIO &io, const QString &def)
{
    io.setSection(QStringLiteral("Folders"));
    return io.restoreString(QStringLiteral("Drawings"), def);
}

// A missing key leaves the field's default from TWorkbenchSettings. The two filter positions are
// the only values checked against a range.
TWorkbenchSettings RestoreMainSettings(TSettingsIO &io, const QString &drawingsDefault)
{
    TWorkbenchSettings s;
    s.UseAcrobat = io.restoreBool(QStringLiteral("Use Acrobat"), s.UseAcrobat);
    s.AdditionColor = static_cast<TColor>(
        io.restoreInteger(QStringLiteral("Addition Color"), static_cast<int>(s.AdditionColor)));
    s.DeletionColor = static_cast<TColor>(
        io.restoreInteger(QStringLiteral("Deletion Color"), static_cast<int>(s.DeletionColor)));
    // (1 + 20) / 2 = 10 by integer division, the same middle that SanitizeFilterPosition falls
    // back to.
    const int middle = (FilterMin + FilterMax) / 2;
    s.ColorFilterPosition =
        SanitizeFilterPosition(io.restoreInteger(QStringLiteral("Color Filter Position"), middle));
    s.PixelFilterPosition =
        SanitizeFilterPosition(io.restoreInteger(QStringLiteral("Pixel Filter Position"), middle));
    s.ShowScrollbars = io.restoreBool(QStringLiteral("Show Scrollbars"), s.ShowScrollbars);
    s.ShowAlignmentPoints =
        io.restoreBool(QStringLiteral("Show Alignment Points"), s.ShowAlignmentPoints);
    s.ShowRegions = io.restoreBool(QStringLiteral("Show Regions"), s.ShowRegions);
    s.ChangesOnOriginal = io.restoreBool(QStringLiteral("Changes on Original"), s.ChangesOnOriginal);
    s.AllowResizing = io.restoreBool(QStringLiteral("Allow Resizing"), s.AllowResizing);
    s.TabbedDrawingView = io.restoreBool(QStringLiteral("Tabbed Drawing View"), s.TabbedDrawingView);
    s.DrawingFilePath = io.restoreString(QStringLiteral("Drawing File Path"), drawingsDefault);
    s.LastJobPath = io.restoreString(QStringLiteral("Last Job Path"), QString());
    s.ThemeNo = io.restoreInteger(QStringLiteral("Theme No"), s.ThemeNo);
    return s;
}

void SaveMainSettings(TSettingsIO &io, const TWorkbenchSettings &s)
{
    io.saveBool(QStringLiteral("Use Acrobat"), s.UseAcrobat);
    io.saveBool(QStringLiteral("Allow Resizing"), s.AllowResizing);
    io.saveInteger(QStringLiteral("Addition Color"), static_cast<int>(s.AdditionColor));
    io.saveInteger(QStringLiteral("Deletion Color"), static_cast<int>(s.DeletionColor));
    io.saveInteger(QStringLiteral("Color Filter Position"), s.ColorFilterPosition);
    io.saveInteger(QStringLiteral("Pixel Filter Position"), s.PixelFilterPosition);
    io.saveBool(QStringLiteral("Show Scrollbars"), s.ShowScrollbars);
    io.saveBool(QStringLiteral("Show Alignment Points"), s.ShowAlignmentPoints);
    io.saveBool(QStringLiteral("Show Regions"), s.ShowRegions);
    io.saveBool(QStringLiteral("Changes on Original"), s.ChangesOnOriginal);
    io.saveBool(QStringLiteral("Tabbed Drawing View"), s.TabbedDrawingView);
    io.saveString(QStringLiteral("Drawing File Path"), s.DrawingFilePath);
    io.saveString(QStringLiteral("Last Job Path"), s.LastJobPath);
    io.saveInteger(QStringLiteral("Theme No"), s.ThemeNo);
}

// Example: a stored Job Count of 150 is capped at 100 keys. An empty entry is skipped without
// ending the loop, so a gap at Job 2 still lets Job 3 be read. Inserting at the current size keeps
// the stored order. A zero or negative count reads nothing.
void RestoreRecentProjects(TSettingsIO &io, TMRUFileList &list)
{
    const int count = io.restoreInteger(QStringLiteral("Job Count"), 0);
    const int bound = std::min(count, RecentProjectsReadBound);
    for (int i = 1; i <= bound && list.Items().size() < list.Maximum(); ++i) {
        const QString name = io.restoreString(QStringLiteral("Job %1").arg(i), QString());
        if (!name.isEmpty())
            list.InsertItem(static_cast<int>(list.Items().size()), name);
    }
}

// Keys run from Job 1 to Job n, matching the 1-based loop in RestoreRecentProjects. Older keys
// past n stay in the file but are never read back, because the stored count limits that loop.
void SaveRecentProjects(TSettingsIO &io, const QStringList &names)
{
    io.saveInteger(QStringLiteral("Job Count"), static_cast<int>(names.size()));
    for (qsizetype i = 0; i < names.size(); ++i)
        io.saveString(QStringLiteral("Job %1").arg(i + 1), names[i]);
}

// Keys depend on entry order: for captions Zoom, Zoom, the second entry gets "Revised Zoom
// Shortcut". Save and restore must therefore receive the entries in the same order.
QStringList ShortcutKeyNames(const std::vector<TShortcutEntry> &entries)
{
    QStringList keys;
    QSet<QString> seen;
    for (const TShortcutEntry &e : entries) {
        if (seen.contains(e.Caption))
            keys << QStringLiteral("Revised ") + e.Caption + kShortcutSuffix;
        else
            keys << e.Caption + kShortcutSuffix;
        seen.insert(e.Caption);
    }
    return keys;
}

// Example: A has designed shortcut 100 and B has 200; the file stores 200 for A and nothing for B.
// A takes 200. B falls back to its designed 200, which A already holds, so B gets 0. Zero means no
// shortcut and is never reserved.
void RestoreShortcuts(TSettingsIO &io, std::vector<TShortcutEntry> &entries)
{
    const QStringList keys = ShortcutKeyNames(entries);
    QSet<int> taken;
    for (size_t i = 0; i < entries.size(); ++i) {
        const int designed = entries[i].Shortcut;
        const int stored = io.restoreInteger(keys[static_cast<qsizetype>(i)], -1);
        int chosen = stored == -1 ? designed : stored;
        if (chosen != 0 && taken.contains(chosen))
            chosen = designed != 0 && !taken.contains(designed) ? designed : 0;
        entries[i].Shortcut = chosen;
        if (chosen != 0)
            taken.insert(chosen);
    }
}

// Every entry is written, 0 included. A cleared shortcut is therefore stored as 0 and restores as
// none, not as its designed one.
void SaveShortcuts(TSettingsIO &io, const std::vector<TShortcutEntry> &entries)
{
    const QStringList keys = ShortcutKeyNames(entries);
    for (size_t i = 0; i < entries.size(); ++i)
        io.saveInteger(keys[static_cast<qsizetype>(i)], entries[i].Shortcut);
}

} // namespace tessary

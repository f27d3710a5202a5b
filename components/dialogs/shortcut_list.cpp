/*
 * Builds the shortcut editor's list from actions or from menu items; each load clears it first.
 * The shortcuts of commands that are left out go to fUnlisted so that Change can refuse them.
 * Action loads and accepted changes sort the lines without regard to case, while menu loads keep
 * menu order.
 */
#include "components/dialogs/shortcut_list.h"

#include <algorithm>

namespace tessary {

QString CleanCaption(const QString &caption)
{
    QString name = caption;
    // Only the first "&" is removed, so "&&Save" becomes "&Save" and "Save &As..." becomes "Save
    // As".
    const qsizetype amp = name.indexOf(QLatin1Char('&'));
    if (amp >= 0)
        name.remove(amp, 1);
    const qsizetype dots = name.indexOf(QStringLiteral("..."));
    if (dots >= 0)
        name.truncate(dots);
    // The command is listed under the name of what it does while a takeoff runs.
    if (name == QStringLiteral("Start Takeoff"))
        name = QStringLiteral("Stop Takeoff");
    return name;
}

void TShortcutList::LoadActions(const std::vector<TShortcutAction> &actions, bool showNotVisible,
                                bool useCategory)
{
    Clear();
    for (const TShortcutAction &a : actions) {
        // An action that is left out still has its non-zero shortcut recorded, so that key cannot
        // be given to a listed entry.
        if ((!a.Visible && !showNotVisible) || a.Tag < 0 || a.Tag >= 1000) {
            KeepUnlisted(a.ShortCut);
            continue;
        }
        // An action without a category gets no prefix rather than a bare "-".
        const bool prefix = useCategory && !a.Category.isEmpty();
        const QString name = CleanCaption(prefix ? a.Category + QLatin1Char('-') + a.Caption : a.Caption);
        // Worked: category "File", caption "&Open..." and Ctrl+O give "File-Open=Ctrl+O", because
        // CleanCaption runs on the joined text.
        fEntries.push_back({name + QLatin1Char('=') + ShortCutToText(a.ShortCut), a.ShortCut, a.Source});
    }
    Sort();
}

void TShortcutList::LoadMenu(const std::vector<TShortcutMenuItem> &items, bool recurse)
{
    Clear();
    AddMenuItems(items, recurse, QString());
}

void TShortcutList::KeepUnlisted(TShortCut shortCut)
{
    if (shortCut != 0)
        fUnlisted.push_back(shortCut);
}

void TShortcutList::KeepUnlistedItems(const std::vector<TShortcutMenuItem> &items)
{
    for (const TShortcutMenuItem &item : items) {
        KeepUnlisted(item.ShortCut);
        KeepUnlistedItems(item.Items);
    }
}

void TShortcutList::AddMenuItems(const std::vector<TShortcutMenuItem> &items, bool recurse,
                                 const QString &prefix)
{
    for (const TShortcutMenuItem &item : items) {
        if (item.Caption == QStringLiteral("-"))
            continue;
        const QString name = CleanCaption(item.Caption);
        // A hidden item, or a sub-menu when recurse is off, removes its whole subtree; every
        // shortcut under it goes to fUnlisted.
        if (!item.Visible || (!item.Items.empty() && !recurse)) {
            KeepUnlisted(item.ShortCut);
            KeepUnlistedItems(item.Items);
        } else if (item.Items.empty()) {
            fEntries.push_back({prefix + name + QLatin1Char('=') + ShortCutToText(item.ShortCut),
                                item.ShortCut, item.Source});
        } else {
            // A sub-menu's own shortcut is never listed but still blocks reuse, and its children
            // carry the "Parent->" path.
            KeepUnlisted(item.ShortCut);
            AddMenuItems(item.Items, recurse, prefix + name + QStringLiteral("->"));
        }
    }
}

QStringList TShortcutList::Lines() const
{
    QStringList lines;
    for (const TEntry &e : fEntries)
        lines.append(e.Line);
    return lines;
}

TShortcutChange TShortcutList::Change(int index, TShortCut shortCut, const TShortCutArray &reserved,
                                      int reservedSize)
{
    // at throws std::out_of_range for an index outside the list.
    TEntry &entry = fEntries.at(static_cast<size_t>(index));
    // Zero means no shortcut, so clearing several entries never counts as a duplicate.
    if (shortCut != 0)
        for (int i = 0; i < Count(); ++i)
            if (i != index && fEntries[static_cast<size_t>(i)].ShortCut == shortCut)
                return TShortcutChange::Duplicate;
    // A reserved key is named as such, also when a command the list leaves out has it.
    const int used = std::clamp(reservedSize, 0, static_cast<int>(reserved.size()));
    // reservedSize is clamped to the array's 256 entries before the search.
    if (std::find(reserved.begin(), reserved.begin() + used, shortCut) != reserved.begin() + used)
        return TShortcutChange::Reserved;
    // A command the list leaves out still fires on its key: two commands on one key
    // would make the key fire neither.
    if (shortCut != 0 && std::find(fUnlisted.begin(), fUnlisted.end(), shortCut) != fUnlisted.end())
        return TShortcutChange::Duplicate;
    entry.ShortCut = shortCut;
    const qsizetype eq = entry.Line.indexOf(QLatin1Char('='));
    // Only the text after the first "=" is rewritten; a shortcut with no key name leaves "name=".
    entry.Line = entry.Line.left(eq) + QLatin1Char('=') + ShortCutToText(shortCut);
    // Sorting can move the entry, so index may no longer point at it afterwards.
    Sort();
    return TShortcutChange::Accepted;
}

void TShortcutList::Sort()
{
    // stable_sort keeps lines that are equal without regard to case in their load order.
    std::stable_sort(fEntries.begin(), fEntries.end(), [](const TEntry &a, const TEntry &b) {
        return a.Line.compare(b.Line, Qt::CaseInsensitive) < 0;
    });
}

QString ShortcutRefusalText(TShortcutChange change, TShortCut shortCut)
{
    switch (change) {
    case TShortcutChange::Duplicate:
        return ShortCutToText(shortCut) + QStringLiteral(" is already used, please select another shortcut");
    case TShortcutChange::Reserved:
        return ShortCutToText(shortCut) +
               QStringLiteral(" is reserved for another use, please select a different shortcut");
    case TShortcutChange::Accepted:
        break;
    }
    // Accepted, like any value outside the enum, gives an empty text.
    return {};
}

} // namespace tessary

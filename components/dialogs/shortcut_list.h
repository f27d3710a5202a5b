// The working list of the keyboard-shortcut editor: one line "name=shortcut text" per
// command, the shortcut each command would get on OK, and the rules that refuse a shortcut.
#pragma once

#include "components/dialogs/shortcut_text.h"

#include <QString>
#include <QStringList>

#include <array>
#include <vector>

namespace tessary {

// Shortcuts the caller keeps for itself; only the leading UsedShortCutsSize entries count.
using TShortCutArray = std::array<TShortCut, 256>;

// A command of an action list. Source is the caller's own number for it.
struct TShortcutAction {
    QString Caption;
    QString Category;
    TShortCut ShortCut = 0;
    int Tag = 0;
    bool Visible = true;
    int Source = 0;
};

// An item of a menu; items with sub-items are sub-menus.
struct TShortcutMenuItem {
    QString Caption;
    TShortCut ShortCut = 0;
    bool Visible = true;
    int Source = 0;
    std::vector<TShortcutMenuItem> Items;
};

enum class TShortcutChange { Accepted, Duplicate, Reserved };

// A caption as a list name: the first "&" goes, so does everything from the first "...".
QString CleanCaption(const QString &caption);

class TShortcutList
{
public:
    struct TEntry {
        QString Line;
        TShortCut ShortCut = 0; // the working shortcut
        int Source = 0;
    };

    // Lists the actions with a tag in 0 to 999 (and the visible ones only unless
    // showNotVisible), sorted by line without regard to case.
    void LoadActions(const std::vector<TShortcutAction> &actions, bool showNotVisible, bool useCategory);
    // Lists the visible, non-separator items in menu order; sub-menus are descended into
    // with recurse (their names prefixed "Parent->"), otherwise left out.
    void LoadMenu(const std::vector<TShortcutMenuItem> &items, bool recurse);
    void Clear()
    {
        fEntries.clear();
        fUnlisted.clear();
    }

    int Count() const { return static_cast<int>(fEntries.size()); }
    const TEntry &Entry(int index) const { return fEntries.at(static_cast<size_t>(index)); }
    QStringList Lines() const;

    // Gives entry index the shortcut unless another entry, or a command the list leaves
    // out, has it already, or it is one of the first reservedSize reserved ones; an
    // accepted change sorts the list again.
    TShortcutChange Change(int index, TShortCut shortCut, const TShortCutArray &reserved, int reservedSize);

private:
    void AddMenuItems(const std::vector<TShortcutMenuItem> &items, bool recurse, const QString &prefix);
    void Sort();
    void KeepUnlisted(TShortCut shortCut);
    void KeepUnlistedItems(const std::vector<TShortcutMenuItem> &items);

    std::vector<TEntry> fEntries;
    std::vector<TShortCut> fUnlisted; // the shortcuts of the commands left out
};

// The text of the box that refuses a change; empty for an accepted one.
QString ShortcutRefusalText(TShortcutChange change, TShortCut shortCut);

} // namespace tessary

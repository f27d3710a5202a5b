// The table of the main window's commands, in list order: captions, shortcuts, help
// contexts, tags, groups and the state each starts in.
#pragma once

#include <span>

namespace tessary {

// How a command's check mark behaves.
enum class TCheckKind {
    None,     // a plain command
    Toggle,   // a switch of its own
    Exclusive, // one of a group whose check mark moves within it (GroupId)
    ExclusiveOptional // as Exclusive, but the checked one can be unchecked again
};

struct TActionDef {
    const char *Name;    // the action's name (actCompare)
    const char *Caption; // shown, and the name of its stored shortcut
    const char *Shortcut;
    int HelpContext; // 0: none
    int Tag;
    bool Enabled;
    bool Visible; // invisible actions exist only for their shortcuts
    TCheckKind Check;
    int GroupId; // actions of one exclusive group share it
    const char *Hint;
};

// Every command of the window, in list order.
std::span<const TActionDef> ActionTable();

} // namespace tessary

// The recent-files list mirrored as numbered menu items under an anchor action.
#pragma once

#include "components/services/mru_file_list.h"

#include <QAction>
#include <QPointer>

#include <vector>

class QMenu;

namespace tessary {

class TMRUMenuItem : public QAction
{
public:
    explicit TMRUMenuItem(QObject *parent = nullptr);
    // "&" + number + " " + entry.
    QString FullCaption;
    // The entry's 1-based number; 0 for the separator and the submenu item.
    int ItemNumber = 0;
};

class TMRUFileListMenu : public TMRUFileList
{
public:
    explicit TMRUFileListMenu(QObject *owner = nullptr);
    ~TMRUFileListMenu() override;

    // The anchor: with a non-empty submenu of its own, the entries are appended to that
    // submenu; otherwise they go just above the anchor in the menu that holds it.
    QAction *FileMenu() const { return FFileMenu; }
    void SetFileMenu(QAction *value);
    // The menu that received the entries in the last build.
    QMenu *ADDMenu() const { return FADDMenu; }

    void RemoveAllItems() override;

protected:
    void BuildMenu() override;

private:
    QPointer<QAction> FFileMenu;
    QPointer<QMenu> FADDMenu;
    // Everything the last build inserted, in insertion order, with the menu it went into.
    std::vector<std::pair<QPointer<QAction>, QPointer<QMenu>>> fBuilt;
    QPointer<QMenu> fSubmenu;
};

} // namespace tessary

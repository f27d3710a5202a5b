/*
 * Mirrors the recent-files list as menu items: each PopulateMenu calls BuildMenu, which first
 * removes what the last build inserted, as recorded in fBuilt. It then adds an optional separator,
 * an optional submenu item and one numbered item per entry. A click on an entry calls ItemClick
 * with its number, and an exception from it is shown as an error box.
 */
#include "components/services/mru_file_list_menu.h"

#include "components/services/message_service.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMenu>

#include <exception>

namespace tessary {

TMRUMenuItem::TMRUMenuItem(QObject *parent) : QAction(parent)
{
    FullCaption = text();
}

TMRUFileListMenu::TMRUFileListMenu(QObject *owner) : TMRUFileList(owner) {}

TMRUFileListMenu::~TMRUFileListMenu()
{
    RemoveAllItems();
}

void TMRUFileListMenu::SetFileMenu(QAction *value)
{
    RemoveAllItems();
    FFileMenu = value;
    PopulateMenu();
}

void TMRUFileListMenu::RemoveAllItems()
{
    if (!FFileMenu && fBuilt.empty())
        return;
    // Entries first, from the last to the first; the items are deleted once control is
    // back in the event loop, as one of them may be the item whose click is running now.
    for (auto it = fBuilt.rbegin(); it != fBuilt.rend(); ++it) {
        if (it->second && it->first)
            it->second->removeAction(it->first);
        if (it->first)
            it->first->deleteLater();
    }
    fBuilt.clear();
    if (fSubmenu)
        fSubmenu->deleteLater();
    fSubmenu = nullptr;
    // ADDMenu reports no menu until a later build places entries again.
    FADDMenu = nullptr;
}

namespace {

QMenu *MenuHolding(QAction *action)
{
    for (QObject *o : action->associatedObjects())
        if (auto *menu = qobject_cast<QMenu *>(o))
            return menu;
    return nullptr;
}

void InsertAt(QMenu *menu, int position, QAction *action)
{
    const QList<QAction *> actions = menu->actions();
    menu->insertAction(position < actions.size() ? actions[position] : nullptr, action);
}

} // namespace

void TMRUFileListMenu::BuildMenu()
{
    // Items left from an anchor that is gone would name the wrong entries: they go too.
    RemoveAllItems();
    if (!FFileMenu)
        return;
    if (Items().isEmpty())
        return;
    QMenu *parent = nullptr;
    int position = 0;
    // A non-empty menu of the anchor gets the entries at its end; otherwise they take the anchor's
    // index in the menu holding it, which pushes the anchor down below them.
    if (FFileMenu->menu() && !FFileMenu->menu()->actions().isEmpty()) {
        parent = FFileMenu->menu();
        position = static_cast<int>(parent->actions().size());
    } else {
        parent = MenuHolding(FFileMenu);
        // An anchor that is in no menu gets no items.
        if (!parent)
            return;
        position = static_cast<int>(parent->actions().indexOf(FFileMenu.data()));
    }
    if (InsertSeparator()) {
        auto *separator = new TMRUMenuItem(parent);
        separator->setSeparator(true);
        InsertAt(parent, position++, separator);
        fBuilt.emplace_back(separator, parent);
    }
    if (UseSubmenu()) {
        auto *item = new TMRUMenuItem(parent);
        item->setText(SubmenuName());
        item->FullCaption = SubmenuName();
        item->setProperty("HelpContext", HelpContext());
        fSubmenu = new QMenu(SubmenuName());
        item->setMenu(fSubmenu);
        InsertAt(parent, position, item);
        fBuilt.emplace_back(item, parent);
        FADDMenu = fSubmenu;
        // Entries start at the top of the new submenu, while the submenu item took the anchor's
        // place.
        position = 0;
    } else {
        FADDMenu = parent;
    }
    // MaxCaptionWidth is in pixels of the font QMenu uses; 0 turns shortening off and shows the
    // full numbered caption.
    const QFontMetrics metrics(QApplication::font("QMenu"));
    const auto width = [&metrics](const QString &text) { return metrics.horizontalAdvance(text); };
    for (int i = 0; i < Items().size(); ++i) {
        const int n = i + 1;
        auto *item = new TMRUMenuItem(FADDMenu);
        item->FullCaption = QStringLiteral("&%1 %2").arg(n).arg(Items()[i]);
        item->setText(MaxCaptionWidth() != 0 ? MinimizeName(Items()[i], MaxCaptionWidth(), width)
                                             : item->FullCaption);
        item->ItemNumber = n;
        // Items are deleted later by RemoveAllItems, so a trigger that arrives after deletion
        // finds the guard null and returns.
        QPointer<TMRUMenuItem> guard(item);
        QObject::connect(item, &QAction::triggered, this, [this, guard] {
            if (!guard)
                return;
            try {
                ItemClick(guard, guard->ItemNumber);
            } catch (const std::exception &e) {
                ShowMessageBox(QString(), QString::fromUtf8(e.what()), TMsgIcon::Error);
            }
        });
        InsertAt(FADDMenu, position++, item);
        fBuilt.emplace_back(item, FADDMenu);
    }
}

} // namespace tessary

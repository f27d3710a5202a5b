// A short most-recently-used list of file or folder names, newest first, with a fixed
// maximum length; it can keep itself in the key store. The menu that mirrors it lives in
// the widget library (TMRUFileListMenu).
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>

namespace tessary {

class TMRUFileList : public QObject
{
public:
    using TMRUClick = std::function<void(QObject *Sender, const QString &AFilename)>;
    using TNotifyEvent = std::function<void(TMRUFileList &Sender)>;

    explicit TMRUFileList(QObject *owner = nullptr);
    // With AutoSave on, the entries are saved.
    ~TMRUFileList() override;

    int Maximum() const { return FMaximum; }
    // 0 to 255; shrinking drops the oldest entries.
    void SetMaximum(int value);
    bool RemoveOnClick() const { return FRemoveOnClick; }
    void SetRemoveOnClick(bool value) { FRemoveOnClick = value; }
    bool UseSubmenu() const { return FUseSubmenu; }
    void SetUseSubmenu(bool value);
    bool InsertSeparator() const { return FInsertSeparator; }
    void SetInsertSeparator(bool value);
    const QString &SubmenuName() const { return FSubmenuName; }
    void SetSubmenuName(const QString &value);
    int MaxCaptionWidth() const { return FMaxCaptionWidth; }
    void SetMaxCaptionWidth(int value);
    bool AutoSave() const { return FAutoSave; }
    void SetAutoSave(bool value) { FAutoSave = value; }
    // Key path below HKEY_CURRENT_USER, and the subkey of it that holds the entries.
    const QString &AutoSaveName() const { return FAutoSaveName; }
    void SetAutoSaveName(const QString &value) { FAutoSaveName = value; }
    const QString &AutoSaveKey() const { return FAutoSaveKey; }
    void SetAutoSaveKey(const QString &value) { FAutoSaveKey = value; }
    int HelpContext() const { return fHelpContext; }
    void SetHelpContext(int value) { fHelpContext = value; }

    // Index 0 is the newest entry.
    const QStringList &Items() const { return FMenuItems; }

    TMRUClick OnMRUItemClick;
    TNotifyEvent OnPopulateMenu;

    // A listed name (compared exactly) moves to the top; a new one goes to the top (InsertItem: to Index,
    // which must lie between 0 and the number of entries), and the list is trimmed to Maximum.
    void AddItem(const QString &aFile);
    void InsertItem(int Index, const QString &aFile);
    void RemoveItem(const QString &aFile);

    // Entries are the values "F0", "F1", ... of the key AutoSaveName\AutoSaveKey below
    // HKEY_CURRENT_USER; Load keeps the first Maximum of them. False when a name is empty
    // or the key store refuses.
    bool Load();
    bool Save();
    // Call once after the list is set up: with AutoSave on, loads the entries.
    void Loaded();

    // Fires OnPopulateMenu and rebuilds the menu items.
    virtual void PopulateMenu();
    // Removes the menu items of the last build; the entries stay.
    virtual void RemoveAllItems() {}

protected:
    virtual void BuildMenu() {}
    // A click on the menu item of entry ItemNumber (1-based).
    void ItemClick(QObject *Sender, int ItemNumber);

private:
    int IndexOf(const QString &aFile) const;
    void Trim();

    int FMaximum = 5;
    bool FRemoveOnClick = true;
    bool FUseSubmenu = false;
    bool FInsertSeparator = true;
    QString FSubmenuName = QStringLiteral("Reopen");
    QStringList FMenuItems;
    bool FAutoSave = true;
    bool fLoaded = false;
    QString FAutoSaveName;
    QString FAutoSaveKey = QStringLiteral("MRU Items");
    int FMaxCaptionWidth = 200;
    int fHelpContext = 0;
};

// Shortens a path to fit maxWidth (as measured by width) by putting "..." in place of its
// leading folders, keeping a drive and the file name.
QString MinimizeName(const QString &fileName, int maxWidth, const std::function<int(const QString &)> &width);

} // namespace tessary

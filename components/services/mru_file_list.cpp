/*
 * Keeps the recent-files list in FMenuItems, newest at index 0, and calls PopulateMenu after
 * changes the menu must show; PopulateMenu fires OnPopulateMenu and then the virtual BuildMenu.
 * Load and Save mirror the list into the values F0, F1, ... of one key-store key. With AutoSave
 * on, Loaded runs Load once and the destructor runs Save.
 */
#include "components/services/mru_file_list.h"

#include "platform/stores/key_store.h"

#include <algorithm>
#include <vector>

namespace tessary {

TMRUFileList::TMRUFileList(QObject *owner) : QObject(owner) {}

TMRUFileList::~TMRUFileList()
{
    if (FAutoSave)
        Save();
}

void TMRUFileList::SetMaximum(int value)
{
    // 300 becomes 255 and -1 becomes 0; entries are dropped and the menu rebuilt only when the new
    // maximum is below both the old one and the count.
    value = std::clamp(value, 0, 255);
    if (value < FMaximum && FMenuItems.size() > value) {
        while (FMenuItems.size() > value)
            FMenuItems.removeLast();
        PopulateMenu();
    }
    FMaximum = value;
}

void TMRUFileList::SetUseSubmenu(bool value)
{
    if (value == FUseSubmenu)
        return;
    FUseSubmenu = value;
    PopulateMenu();
}

void TMRUFileList::SetInsertSeparator(bool value)
{
    if (value == FInsertSeparator)
        return;
    FInsertSeparator = value;
    PopulateMenu();
}

void TMRUFileList::SetSubmenuName(const QString &value)
{
    if (value == FSubmenuName)
        return;
    FSubmenuName = value;
    if (FUseSubmenu)
        PopulateMenu();
}

void TMRUFileList::SetMaxCaptionWidth(int value)
{
    if (value == FMaxCaptionWidth)
        return;
    FMaxCaptionWidth = value;
    PopulateMenu();
}

int TMRUFileList::IndexOf(const QString &aFile) const
{
    for (int i = 0; i < FMenuItems.size(); ++i)
        // Exact: two names that differ only in case are two files here.
        if (FMenuItems[i] == aFile)
            return i;
    return -1;
}

void TMRUFileList::Trim()
{
    while (FMenuItems.size() > FMaximum)
        FMenuItems.removeLast();
}

void TMRUFileList::AddItem(const QString &aFile)
{
    InsertItem(0, aFile);
}

void TMRUFileList::InsertItem(int Index, const QString &aFile)
{
    const int listed = IndexOf(aFile);
    if (listed >= 0) {
        // A name already listed goes to the top whatever Index says, so no second copy is added
        // and the length does not change.
        FMenuItems.move(listed, 0);
    } else {
        if (Index < 0 || Index > FMenuItems.size())
            throw std::out_of_range(QStringLiteral("List index out of bounds (%1)").arg(Index).toStdString());
        FMenuItems.insert(Index, aFile);
        // With Maximum 5 and five entries, a new name at 0 makes six, and Trim drops the one at
        // index 5.
        Trim();
    }
    PopulateMenu();
}

void TMRUFileList::RemoveItem(const QString &aFile)
{
    const int listed = IndexOf(aFile);
    if (listed < 0)
        return;
    FMenuItems.removeAt(listed);
    PopulateMenu();
}

void TMRUFileList::PopulateMenu()
{
    if (OnPopulateMenu)
        OnPopulateMenu(*this);
    BuildMenu();
}

void TMRUFileList::ItemClick(QObject *Sender, int ItemNumber)
{
    // ItemNumber is 1-based, so 0 (the separator's and the submenu item's) and a number past a
    // list that shrank are ignored.
    const bool valid = ItemNumber >= 1 && ItemNumber <= FMenuItems.size();
    if (!valid)
        return;
    const QString name = FMenuItems[ItemNumber - 1];
    if (FRemoveOnClick) {
        FMenuItems.removeAt(ItemNumber - 1);
        PopulateMenu();
    }
    // The clicked item is gone from the menu once the entry is removed: the list reports.
    if (OnMRUItemClick)
        OnMRUItemClick(FRemoveOnClick ? static_cast<QObject *>(this) : Sender, name);
}

namespace {

// The number n of a value named "Fn", or -1.
long long EntryNumber(const QString &name)
{
    // Only "F" or "f" followed by ASCII digits counts: "F2" gives 2, while "F", "F-1" and a number
    // too large for long long give -1.
    if (name.size() < 2 || name[0].toUpper() != u'F')
        return -1;
    bool ok = false;
    const QStringView digits = QStringView(name).mid(1);
    if (!std::all_of(digits.begin(), digits.end(), [](QChar c) { return c.isDigit() && c.unicode() < 128; }))
        return -1;
    const long long n = digits.toLongLong(&ok);
    return ok ? n : -1;
}

} // namespace

bool TMRUFileList::Load()
{
    if (FAutoSaveName.isEmpty() || FAutoSaveKey.isEmpty())
        return false;
    // The list is cleared before the key is opened, so a key that cannot be opened leaves it
    // empty, and Load still rebuilds the menu.
    FMenuItems.clear();
    HKEY key = 0;
    const QString path = FAutoSaveName + u'\\' + FAutoSaveKey;
    if (KeyStore::OpenKey(HKEY_CURRENT_USER, path, KEY_READ, &key) == ERROR_SUCCESS) {
        QStringList names;
        KeyStore::EnumValues(key, &names);
        // By number: text order would put "F10" before "F2".
        std::vector<std::pair<long long, QString>> entries;
        for (const QString &name : names) {
            const long long n = EntryNumber(name);
            DWORD type = REG_NONE, size = 0;
            // The first query asks only for type and size; values that are not numbered Fn
            // entries, or are not string types, are skipped before any data is read.
            if (n < 0 || KeyStore::QueryValue(key, name, &type, nullptr, &size) != ERROR_SUCCESS ||
                (type != REG_SZ && type != REG_EXPAND_SZ))
                continue;
            QByteArray data;
            KeyStore::QueryValue(key, name, &type, &data, &size);
            const QString text = KeyStore::TextOf(data);
            if (!text.isEmpty())
                entries.emplace_back(n, text);
        }
        KeyStore::CloseKey(key);
        // Sorting by n restores the saved order: F0, F10, F2 come back as 0, 2, 10. stable_sort
        // keeps enumeration order for equal numbers such as F1 and F01.
        std::stable_sort(entries.begin(), entries.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        for (const auto &entry : entries)
            FMenuItems << entry.second;
    }
    // A stored list longer than the maximum (written by hand, or by a list with a larger
    // one) keeps its newest entries, as adding them one by one would.
    Trim();
    PopulateMenu();
    return true;
}

bool TMRUFileList::Save()
{
    if (FAutoSaveName.isEmpty() || FAutoSaveKey.isEmpty())
        return false;
    HKEY base = 0;
    if (KeyStore::CreateKey(HKEY_CURRENT_USER, FAutoSaveName, KEY_ALL_ACCESS, &base) != ERROR_SUCCESS)
        return false;
    // The whole subkey is deleted, so entries from a longer earlier list, say F5 to F9, do not
    // linger; a missing subkey counts as success.
    const LSTATUS erased = KeyStore::DeleteTree(base, FAutoSaveKey);
    HKEY section = 0;
    bool ok = (erased == ERROR_SUCCESS || erased == ERROR_FILE_NOT_FOUND) &&
              KeyStore::CreateKey(base, FAutoSaveKey, KEY_ALL_ACCESS, &section) == ERROR_SUCCESS;
    // Values are written from F0 upward, newest first, and writing stops at the first failure,
    // which makes Save return false.
    for (int i = 0; ok && i < FMenuItems.size(); ++i)
        ok = KeyStore::SetValue(section, QStringLiteral("F%1").arg(i), REG_SZ,
                                KeyStore::StringData(FMenuItems[i])) == ERROR_SUCCESS;
    if (section)
        KeyStore::CloseKey(section);
    KeyStore::CloseKey(base);
    return ok;
}

void TMRUFileList::Loaded()
{
    // Only with AutoSave on is the list read, and fLoaded keeps later calls from reading it again.
    if (FAutoSave && !fLoaded) {
        Load();
        fLoaded = true;
    }
}

QString MinimizeName(const QString &fileName, int maxWidth, const std::function<int(const QString &)> &width)
{
    // A name that already fits, or has no separator to cut at, comes back unchanged.
    if (width(fileName) <= maxWidth)
        return fileName;
    const QChar sep = fileName.contains(u'\\') ? u'\\' : u'/';
    const qsizetype lastSep = fileName.lastIndexOf(sep);
    if (lastSep < 0)
        return fileName;
    const QString name = fileName.mid(lastSep + 1);
    QString dir = fileName.left(lastSep); // without the trailing separator
    QString drive;
    if (dir.size() >= 2 && dir[1] == u':') {
        drive = dir.left(2);
        dir = dir.mid(2);
    }
    const bool rooted = dir.startsWith(sep);
    QStringList folders = dir.split(sep, Qt::SkipEmptyParts);
    const QString ellipsis = QStringLiteral("...");
    const QString root = rooted ? QString(sep) : QString();
    // Leading folders give way one by one, then the drive.
    while (!folders.isEmpty()) {
        // For C:\a\b\c\file.txt the tries are C:\...\b\c\file.txt, then C:\...\c\file.txt, then
        // C:\...\file.txt, stopping at the first that fits.
        folders.removeFirst();
        QString candidate = drive + root + ellipsis + sep;
        for (const QString &f : folders)
            candidate += f + sep;
        candidate += name;
        if (width(candidate) <= maxWidth)
            return candidate;
    }
    // Nothing that keeps the drive fit, so the drive goes too; the result may still be wider than
    // maxWidth.
    return ellipsis + sep + name;
}

} // namespace tessary

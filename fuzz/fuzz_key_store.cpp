// The key store's reader of a root file, and its writer on what it read: every key and
// value, copied to another root, reads back the same after the store is loaded afresh.
#include "fuzz_support.h"
#include "platform/stores/key_store.h"

#include <QDir>
#include <QFile>

#include <tuple>
#include <vector>

using namespace tessary;

namespace {

using Value = std::tuple<QString, QString, DWORD, QByteArray>; // key path, name, type, data

// Walks a key depth first and appends each value with its path from the root. Each value is
// queried twice: first with no buffer to learn its size, then into a buffer of that size, trimmed
// to the size the second call reports. Values whose query fails are skipped.
void Collect(HKEY Key, const QString &Path, int Depth, std::vector<Value> &Out)
{
    QStringList names;
    if (KeyStore::EnumValues(Key, &names) == ERROR_SUCCESS)
        for (const QString &name : names) {
            DWORD type = 0, size = 0;
            QByteArray data;
            if (KeyStore::QueryValue(Key, name, &type, nullptr, &size) != ERROR_SUCCESS)
                continue;
            data.resize(static_cast<qsizetype>(size));
            if (KeyStore::QueryValue(Key, name, &type, &data, &size) == ERROR_SUCCESS)
                Out.emplace_back(Path, name, type, data.left(static_cast<qsizetype>(size)));
        }
    QStringList keys;
    // Past depth 32 the values of the key are still gathered, but its subkeys are not walked.
    if (Depth > 32 || KeyStore::EnumKeys(Key, &keys) != ERROR_SUCCESS)
        return;
    for (const QString &sub : keys) {
        HKEY child = 0;
        if (KeyStore::OpenKey(Key, sub, KEY_READ, &child) != ERROR_SUCCESS)
            continue;
        // Children of the root take their bare name, and deeper keys are joined with backslashes,
        // e.g. "A" then "A\B".
        Collect(child, Path.isEmpty() ? sub : Path + u'\\' + sub, Depth + 1, Out);
        KeyStore::CloseKey(child);
    }
}

std::vector<Value> ReadRoot(HKEY Root)
{
    std::vector<Value> values;
    Collect(Root, QString(), 0, values);
    return values;
}

} // namespace

void tessary::fuzz::SetUp()
{
    // Points the store's files into the fuzz folder and creates that folder.
    KeyStore::SetFolderOverride(fuzz::Folder() + QStringLiteral("/keys"));
    QDir().mkpath(KeyStore::Folder());
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *Data, std::size_t Size)
{
    // Removing the HKEY_USERS file empties the copy root of values copied on earlier runs, and
    // Reset makes the store read the freshly written input.
    fuzz::WriteInput(QStringLiteral("keys/HKEY_CURRENT_USER.json"), fuzz::Bytes(Data, Size));
    QFile::remove(KeyStore::Folder() + QStringLiteral("/HKEY_USERS.json"));
    KeyStore::Reset();
    const std::vector<Value> read = ReadRoot(HKEY_CURRENT_USER);
    std::vector<Value> copied;
    for (const auto &[path, name, type, data] : read) {
        HKEY key = 0;
        if (KeyStore::CreateKey(HKEY_USERS, path, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
            continue;
        // Only values the store accepted are recorded, so refused writes are not checked below.
        if (KeyStore::SetValue(key, name, type, data) == ERROR_SUCCESS)
            copied.emplace_back(path, name, type, data);
        KeyStore::CloseKey(key);
    }
    // A second Reset makes the reads below go through a fresh load of the store, not the state the
    // writes left in it.
    KeyStore::Reset();
    for (const auto &[path, name, type, data] : copied) {
        HKEY key = 0;
        fuzz::Check(KeyStore::OpenKey(HKEY_USERS, path, KEY_READ, &key) == ERROR_SUCCESS,
                    "a copied key cannot be opened after a reload");
        DWORD backType = 0, size = 0;
        QByteArray back;
        // This sizing query's result is unchecked; the read after it is checked.
        KeyStore::QueryValue(key, name, &backType, nullptr, &size);
        back.resize(static_cast<qsizetype>(size));
        fuzz::Check(KeyStore::QueryValue(key, name, &backType, &back, &size) == ERROR_SUCCESS,
                    "a copied value cannot be read after a reload");
        fuzz::Check(backType == type && back.left(static_cast<qsizetype>(size)) == data,
                    "a copied value reads back as another");
        KeyStore::CloseKey(key);
    }
    return 0;
}

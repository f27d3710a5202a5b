// A hierarchical key store with the registry's shape: predefined roots, keys named by
// backslash paths (matched without regard to case), typed values, access rights. Each root
// is kept in one file of its own under the user's configuration folder, written atomically
// on every change; changes from several processes are made one after the other, each on the
// file as the one before left it.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <stdexcept>

namespace tessary {

using HKEY = std::uint32_t;
inline constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000u;
inline constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;
inline constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002u;
inline constexpr HKEY HKEY_USERS = 0x80000003u;
inline constexpr HKEY HKEY_PERFORMANCE_DATA = 0x80000004u;
inline constexpr HKEY HKEY_CURRENT_CONFIG = 0x80000005u;
inline constexpr HKEY HKEY_DYN_DATA = 0x80000006u;

// Value types, numbered as the registry numbers them.
using DWORD = std::uint32_t;
inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_EXPAND_SZ = 2;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;

// Access rights.
using REGSAM = std::uint32_t;
inline constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
inline constexpr REGSAM KEY_SET_VALUE = 0x0002;
inline constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr REGSAM KEY_NOTIFY = 0x0010;
inline constexpr REGSAM KEY_CREATE_LINK = 0x0020;
inline constexpr REGSAM KEY_READ = 0x20019;
inline constexpr REGSAM KEY_WRITE = 0x20006;
inline constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

// Results.
using LSTATUS = long;
inline constexpr LSTATUS ERROR_SUCCESS = 0;
inline constexpr LSTATUS ERROR_FILE_NOT_FOUND = 2;
inline constexpr LSTATUS ERROR_ACCESS_DENIED = 5;
inline constexpr LSTATUS ERROR_INVALID_HANDLE = 6;
inline constexpr LSTATUS ERROR_WRITE_FAULT = 29;
inline constexpr LSTATUS ERROR_INVALID_PARAMETER = 87;
inline constexpr LSTATUS ERROR_MORE_DATA = 234;
inline constexpr LSTATUS ERROR_NO_MORE_ITEMS = 259;

// The error class of value operations that fail (raised by the users of the store).
class ERegistryException : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// All functions may be called from any thread; handles are process-wide.
class KeyStore
{
public:
    // The folder of the root files: the user's configuration folder unless overridden
    // (tests point it at a temporary folder; an empty text restores the default).
    static QString Folder();
    static void SetFolderOverride(const QString &folder);
    // The rights a root grants, as an access control list would (default KEY_ALL_ACCESS).
    // A root whose file or folder cannot be written grants KEY_READ at most.
    static void SetRootRights(HKEY root, REGSAM rights);
    static REGSAM RootRights(HKEY root);
    // Forgets every cached root and open handle's rights override (tests).
    static void Reset();
    // Runs inside SetValue and DeleteValue between finding the key and writing the root's
    // file, with the store's lock held (tests let another writer in there); empty: none.
    static void SetBeforeCommitHook(std::function<void()> hook);

    // Open or create subKey below key (a root or an open handle). An empty subKey opens
    // key itself again. Fails with ERROR_ACCESS_DENIED when the root does not grant sam.
    static LSTATUS CreateKey(HKEY key, const QString &subKey, REGSAM sam, HKEY *result);
    static LSTATUS OpenKey(HKEY key, const QString &subKey, REGSAM sam, HKEY *result);
    static LSTATUS CloseKey(HKEY key);
    static LSTATUS FlushKey(HKEY key);
    // Deletes subKey with all its subkeys and values.
    static LSTATUS DeleteTree(HKEY key, const QString &subKey);

    // Value data as the registry holds it: strings in UTF-16LE with their terminating NUL,
    // DWORDs as four little-endian bytes. With data null only type and size are returned;
    // otherwise *size is the buffer's capacity in bytes on entry and the data's size on
    // return, and a buffer too small gives ERROR_MORE_DATA.
    static LSTATUS QueryValue(HKEY key, const QString &name, DWORD *type, QByteArray *data, DWORD *size);
    static LSTATUS SetValue(HKEY key, const QString &name, DWORD type, const QByteArray &data);
    static LSTATUS DeleteValue(HKEY key, const QString &name);
    // Value names in the order they were first written, subkey names in sorted order.
    static LSTATUS EnumValues(HKEY key, QStringList *names);
    static LSTATUS EnumKeys(HKEY key, QStringList *names);

    // Conversions between text and the registry's string data.
    static QByteArray StringData(const QString &text);
    static QString TextOf(const QByteArray &data);
    static QByteArray DWordData(DWORD value);
};

} // namespace tessary

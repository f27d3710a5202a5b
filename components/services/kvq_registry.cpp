/*
 * Opens keys of the key store under one root, keeps at most one of them as the current key, and
 * reads and writes typed values in it. OpenKey and OpenKeyReadOnly resolve a path against the root
 * or the current key, then ChangeKey closes the old key and takes over the new handle and path.
 * Failed value operations raise ERegistryException through Raise; failed opens only return false.
 */
#include "components/services/kvq_registry.h"

#include <QtEndian>

namespace tessary {

namespace {

// Puts name in place of the %1 in format, so kGetFailed with "Width" gives "Failed to get data for
// 'Width'".
[[noreturn]] void Raise(const char *format, const QString &name)
{
    throw ERegistryException(QString::fromLatin1(format).arg(name).toStdString());
}

const char *const kGetFailed = "Failed to get data for '%1'";
const char *const kSetFailed = "Failed to set data for '%1'";
const char *const kInvalidType = "Invalid data type for '%1'";

} // namespace

// Any other type maps to rdUnknown, which ReadString and ReadInteger reject as an invalid type.
TRegDataType DataTypeOf(DWORD type)
{
    switch (type) {
    case REG_SZ:
        return rdString;
    case REG_EXPAND_SZ:
        return rdExpandString;
    case REG_DWORD:
        return rdInteger;
    case REG_BINARY:
        return rdBinary;
    default:
        return rdUnknown;
    }
}

DWORD ValueTypeOf(TRegDataType kind)
{
    switch (kind) {
    case rdString:
        return REG_SZ;
    case rdExpandString:
        return REG_EXPAND_SZ;
    case rdInteger:
        return REG_DWORD;
    case rdBinary:
        return REG_BINARY;
    default:
        return REG_NONE;
    }
}

TKVQRegistry::~TKVQRegistry()
{
    CloseKey();
}

// Setting the same root again keeps the current key open; only a change closes it, so the current
// key never belongs to another root.
void TKVQRegistry::SetRootKey(HKEY value)
{
    if (value == FRootKey)
        return;
    FRootKey = value;
    CloseKey();
}

void TKVQRegistry::CloseKey()
{
    if (!FCurrentKey)
        return;
    // With lazy writes off, the key is flushed before it is closed.
    if (!FLazyWrite)
        KeyStore::FlushKey(FCurrentKey);
    KeyStore::CloseKey(FCurrentKey);
    // With no key open, later relative opens resolve against the root.
    FCurrentKey = 0;
    FCurrentPath.clear();
}

void TKVQRegistry::ChangeKey(HKEY key, const QString &path)
{
    CloseKey();
    FCurrentKey = key;
    FCurrentPath = path;
}

bool TKVQRegistry::OpenKey(const QString &Key, bool CanCreate)
{
    const bool relative = !Key.startsWith(u'\\');
    const QString path = relative ? Key : Key.mid(1);
    // The base key is still open at this point; the new key is opened beneath it before ChangeKey
    // closes it.
    const HKEY base = relative && FCurrentKey ? FCurrentKey : FRootKey;
    HKEY key = 0;
    bool ok;
    if (CanCreate && !path.isEmpty()) {
        // If full access is refused, the second request asks only for creating subkeys and for
        // setting and querying values.
        ok = KeyStore::CreateKey(base, path, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS ||
             KeyStore::CreateKey(base, path, KEY_CREATE_SUB_KEY | KEY_SET_VALUE | KEY_QUERY_VALUE, &key) ==
                 ERROR_SUCCESS;
    } else {
        ok = KeyStore::OpenKey(base, path, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS ||
             KeyStore::OpenKey(base, path, KEY_SET_VALUE | KEY_QUERY_VALUE, &key) == ERROR_SUCCESS;
    }
    // The path argument is built before ChangeKey runs, so it still reads the old path: with the
    // current path "Software\App" and Key "Grid" the new path is "Software\App\Grid", while Key
    // "\Other" gives "Other".
    if (ok)
        ChangeKey(key, relative && FCurrentKey ? FCurrentPath + u'\\' + path : path);
    return ok;
}

bool TKVQRegistry::OpenKeyReadOnly(const QString &Key)
{
    const bool relative = !Key.startsWith(u'\\');
    const QString path = relative ? Key : Key.mid(1);
    const HKEY base = relative && FCurrentKey ? FCurrentKey : FRootKey;
    HKEY key = 0;
    // On failure the current key stays open and unchanged.
    if (KeyStore::OpenKey(base, path, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    ChangeKey(key, relative && FCurrentKey ? FCurrentPath + u'\\' + path : path);
    return true;
}

bool TKVQRegistry::GetDataInfo(const QString &ValueName, TRegDataInfo &Value) const
{
    // Value is reset first, so a failed query leaves rdUnknown and a size of 0.
    Value = TRegDataInfo{};
    DWORD type = REG_NONE;
    DWORD size = 0;
    if (KeyStore::QueryValue(FCurrentKey, ValueName, &type, nullptr, &size) != ERROR_SUCCESS)
        return false;
    Value.RegData = DataTypeOf(type);
    Value.DataSize = static_cast<int>(size);
    return true;
}

int TKVQRegistry::GetDataSize(const QString &ValueName) const
{
    TRegDataInfo info;
    return GetDataInfo(ValueName, info) ? info.DataSize : -1;
}

QString TKVQRegistry::ReadString(const QString &Name) const
{
    const int size = GetDataSize(Name);
    // A missing value (-1) or an empty one gives an empty string without raising.
    if (size <= 0)
        return QString();
    DWORD type = REG_NONE;
    DWORD capacity = static_cast<DWORD>(size);
    QByteArray data;
    if (KeyStore::QueryValue(FCurrentKey, Name, &type, &data, &capacity) != ERROR_SUCCESS)
        Raise(kGetFailed, Name);
    const TRegDataType kind = DataTypeOf(type);
    if (kind != rdString && kind != rdExpandString)
        Raise(kInvalidType, Name);
    return KeyStore::TextOf(data);
}

QString TKVQRegistry::RestoreString(const QString &Token, const QString &Def) const
{
    QString result;
    try {
        result = ReadString(Token);
    } catch (const ERegistryException &) {
        result = Def;
    }
    // An empty result, whether read or left after an exception, falls back to Def.
    return result.isEmpty() ? Def : result;
}

int TKVQRegistry::ReadInteger(const QString &Name) const
{
    DWORD type = REG_NONE;
    DWORD size = 4;
    QByteArray data;
    if (KeyStore::QueryValue(FCurrentKey, Name, &type, &data, &size) != ERROR_SUCCESS)
        Raise(kGetFailed, Name);
    if (DataTypeOf(type) != rdInteger)
        Raise(kInvalidType, Name);
    // Shorter data would leave part of the number undefined.
    if (data.size() != 4)
        Raise(kGetFailed, Name);
    // The four bytes are read little-endian and cast, so 0xFFFFFFFF reads as -1.
    return static_cast<int>(qFromLittleEndian<quint32>(data.constData()));
}

void TKVQRegistry::WriteString(const QString &Name, const QString &Value)
{
    if (KeyStore::SetValue(FCurrentKey, Name, REG_SZ, KeyStore::StringData(Value)) != ERROR_SUCCESS)
        Raise(kSetFailed, Name);
}

} // namespace tessary

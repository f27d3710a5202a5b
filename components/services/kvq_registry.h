// A small accessor for the key store: one root, at most one open current key, typed
// values. Failed value operations raise ERegistryException; failed opens return false.
#pragma once

#include "platform/stores/key_store.h"

#include <QString>

namespace tessary {

enum TRegDataType { rdUnknown, rdString, rdExpandString, rdInteger, rdBinary };

struct TRegDataInfo {
    TRegDataType RegData = rdUnknown;
    int DataSize = 0;
};

TRegDataType DataTypeOf(DWORD type);
DWORD ValueTypeOf(TRegDataType kind);

class TKVQRegistry
{
public:
    TKVQRegistry() = default;
    ~TKVQRegistry();
    TKVQRegistry(const TKVQRegistry &) = delete;
    TKVQRegistry &operator=(const TKVQRegistry &) = delete;

    HKEY CurrentKey() const { return FCurrentKey; }
    const QString &CurrentPath() const { return FCurrentPath; }
    bool LazyWrite() const { return FLazyWrite; }
    void SetLazyWrite(bool value) { FLazyWrite = value; }
    HKEY RootKey() const { return FRootKey; }
    // A different root closes the current key.
    void SetRootKey(HKEY value);

    void CloseKey();
    // A path starting with a backslash is opened under the root, any other under the
    // current key when one is open. Asks for full access first and, when that is refused,
    // only for what reading and writing values needs. On failure nothing changes.
    bool OpenKey(const QString &Key, bool CanCreate);
    bool OpenKeyReadOnly(const QString &Key);

    bool GetDataInfo(const QString &ValueName, TRegDataInfo &Value) const;
    // -1 when the value cannot be queried.
    int GetDataSize(const QString &ValueName) const;
    // Empty for a missing or empty value; raises for a value of another kind.
    QString ReadString(const QString &Name) const;
    // ReadString with Def for a missing, empty, unreadable or non-string value.
    QString RestoreString(const QString &Token, const QString &Def) const;
    // A value of exactly four bytes of the integer kind.
    int ReadInteger(const QString &Name) const;
    void WriteString(const QString &Name, const QString &Value);

private:
    void ChangeKey(HKEY key, const QString &path);

    HKEY FCurrentKey = 0;
    HKEY FRootKey = HKEY_CURRENT_USER;
    bool FLazyWrite = true;
    QString FCurrentPath;
};

} // namespace tessary

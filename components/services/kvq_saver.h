// A settings store that exists only while one save or one restore runs: the owner writes
// or reads its values inside the Saving and Restoring events, in one section of an INI
// file or in one key of the key store.
#pragma once

#include "platform/stores/key_store.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

class QObject;

namespace tessary {

class IniFile;

class ePosSaverException : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The key store root of a saver; the ordinal n selects the root 0x80000000 + n.
enum TPosSaverHKEY {
    _CLASSES_ROOT,
    _CURRENT_USER,
    _LOCAL_MACHINE,
    _USERS,
    _PERFORMANCE_DATA,
    _CURRENT_CONFIG,
    _DYN_DATA
};

class TKVQSaver
{
public:
    using TNotifyEvent = std::function<void(TKVQSaver &Sender)>;

    // The owner's objectName is the default section and appears in the messages.
    explicit TKVQSaver(QObject *owner = nullptr);
    virtual ~TKVQSaver();
    TKVQSaver(const TKVQSaver &) = delete;
    TKVQSaver &operator=(const TKVQSaver &) = delete;

    bool Enabled() const { return fEnabled; }
    void SetEnabled(bool value) { fEnabled = value; }
    // A read-only saver only restores: it never creates its INI file, Save does nothing and
    // the save calls raise.
    bool ReadOnly() const { return fReadOnly; }
    void SetReadOnly(bool value) { fReadOnly = value; }
    const QString &IniName() const { return FIniName; }
    void SetIniName(const QString &value) { FIniName = value; }
    const QString &IniSection() const { return FIniSection; }
    // While an INI store is open the section in use follows at once.
    void SetIniSection(const QString &Value);
    bool UseRegistry() const { return FUseRegistry; }
    void SetUseRegistry(bool value) { FUseRegistry = value; }
    const QString &RegKey() const { return FRegKey; }
    void SetRegKey(const QString &value) { FRegKey = value; }
    TPosSaverHKEY RegRootKey() const { return F_RegRootKey; }
    void SetRegRootKey(TPosSaverHKEY value);
    HKEY RegRootHandle() const { return FRegRootKey; }

    TNotifyEvent Saving;
    TNotifyEvent Restoring;

    // Open the store, fire the event, close the store again. A call made while the store
    // is already open (from inside an event, or between OpenFiles and closeFiles) uses that
    // store and leaves it open for the code that opened it.
    virtual void Restore();
    virtual void Save();

    // True when this call opened the store, false when one was open already.
    bool OpenFiles();
    // With bFree, writes what the store holds and closes it; a file that cannot be written
    // raises EIniFileException after the store is closed.
    void closeFiles(bool bFree);
    bool IsOpen() const;

    // A value the INI store cannot hold (a line break) is not written: the key keeps what
    // the file had, the rest of the save goes on, and RefusedValues names it.
    void saveString(const QString &Token, const QString &Value);
    void saveInteger(const QString &Token, int Value);
    void saveBool(const QString &Token, bool Value);
    QString restoreString(const QString &Token, const QString &Def);
    int restoreInteger(const QString &Token, int Def);
    bool restoreBool(const QString &Token, bool Def);

    QString OwnerName() const;

    struct TRefusedValue {
        QString Section, Key, Value;
    };
    // The values the store refused since it was last opened.
    const std::vector<TRefusedValue> &RefusedValues() const { return fRefused; }

protected:
    // The section in use while an INI store is open.
    const QString &CurrentSection() const { return fSection; }
    bool IniOpen() const { return fIni != nullptr; }
    bool RegistryOpen() const { return fRegistry != 0; }
    // Number of values in the section in use (INI store).
    int SectionValueCount() const;

    // Opens the store, runs body, closes the store only when this call opened it (also
    // when body throws).
    void WithStore(const std::function<void()> &body);

private:
    void CloseQuietly() noexcept;

    QPointer<QObject> fOwner;
    QString FIniName;
    QString FIniSection;
    bool FUseRegistry = false;
    QString FRegKey;
    HKEY FRegRootKey = 0;
    TPosSaverHKEY F_RegRootKey = _CLASSES_ROOT;
    bool fEnabled = true;
    bool fReadOnly = false;
    std::unique_ptr<IniFile> fIni;
    QString fSection;
    HKEY fRegistry = 0;
    std::vector<TRefusedValue> fRefused;
};

} // namespace tessary

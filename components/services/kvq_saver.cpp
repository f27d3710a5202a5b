/*
 * Holds a settings store open for the span of one save or restore: one section of an INI file, or
 * one key of the key store when UseRegistry is set. Save and Restore go through WithStore, which
 * opens the store, fires the Saving or Restoring handler (where the owner calls the save and
 * restore methods), and closes it again, writing the INI file once at the end. The value methods
 * raise when no store is open. Failed key store reads give the caller's default, and INI values
 * that cannot be held are collected in fRefused.
 */
#include "components/services/kvq_saver.h"

#include "platform/stores/ini_file.h"

#include <QDebug>
#include <QFile>
#include <QObject>
#include <QtEndian>

#include <optional>

namespace tessary {

// Through QPointer, OwnerName gives an empty name once the owner has been destroyed.
TKVQSaver::TKVQSaver(QObject *owner) : fOwner(owner) {}

TKVQSaver::~TKVQSaver()
{
    closeFiles(true);
}

QString TKVQSaver::OwnerName() const
{
    return fOwner ? fOwner->objectName() : QString();
}

void TKVQSaver::SetIniSection(const QString &Value)
{
    FIniSection = Value;
    // Only an open INI store switches section here; a closed one picks up FIniSection at the next
    // OpenFiles. An empty section falls back to the owner's name.
    if (fIni)
        fSection = Value.isEmpty() ? OwnerName() : Value;
}

void TKVQSaver::SetRegRootKey(TPosSaverHKEY value)
{
    F_RegRootKey = value;
    FRegRootKey = HKEY_CLASSES_ROOT + static_cast<HKEY>(value);
}

bool TKVQSaver::IsOpen() const
{
    return fIni || fRegistry;
}

bool TKVQSaver::OpenFiles()
{
    if (FUseRegistry) {
        if (FRegKey.isEmpty())
            throw ePosSaverException(
                (OwnerName() + QStringLiteral(" - Registry key not assigned.")).toStdString());
        if (fRegistry)
            return false;
        HKEY key = 0;
        // The key is opened or created with full access, and a failure raises instead of returning
        // false.
        if (KeyStore::CreateKey(FRegRootKey, FRegKey, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
            throw ERegistryException(QStringLiteral("Failed to create key '%1'").arg(FRegKey).toStdString());
        fRegistry = key;
        return true;
    }
    if (fIni)
        return false;
    if (FIniName.isEmpty())
        throw ePosSaverException((OwnerName() + QStringLiteral(" - INI file not assigned.")).toStdString());
    if (!fReadOnly && !QFile::exists(FIniName)) {
        // When the folder is missing the file stays missing: reads give the defaults and
        // the first write reports the file it cannot write.
        QFile empty(FIniName);
        // NewOnly leaves untouched a file that appeared since the exists check.
        if (empty.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            empty.close();
    }
    // Cleared on each INI open, so RefusedValues covers only this opening.
    fRefused.clear();
    fIni = std::make_unique<IniFile>(FIniName);
    // One file write when the store closes instead of one per value.
    fIni->SetDeferWrites(true);
    fSection = FIniSection.isEmpty() ? OwnerName() : FIniSection;
    return true;
}

void TKVQSaver::closeFiles(bool bFree)
{
    if (!bFree)
        return;
    if (fRegistry) {
        KeyStore::CloseKey(fRegistry);
        fRegistry = 0;
    }
    if (fIni) {
        // fIni is moved out before UpdateFile, so the store counts as closed even when the write
        // raises, and the file object is freed as the exception leaves.
        const std::unique_ptr<IniFile> ini = std::move(fIni);
        ini->UpdateFile();
    }
}

void TKVQSaver::CloseQuietly() noexcept
{
    try {
        closeFiles(true);
    } catch (const std::exception &e) {
        // Only reached while another exception is on its way out, or from the destructor.
        qWarning("%s", e.what());
    }
}

void TKVQSaver::WithStore(const std::function<void()> &body)
{
    // opened is false when a store was already open; this call then leaves that store open, both
    // when body succeeds and when it throws.
    const bool opened = OpenFiles();
    try {
        body();
    } catch (...) {
        // Closing quietly keeps the handler's exception as the one rethrown; a failure to close is
        // only logged.
        if (opened)
            CloseQuietly();
        throw;
    }
    // Here a close failure, such as an INI file that cannot be written, reaches the caller.
    if (opened)
        closeFiles(true);
}

void TKVQSaver::Restore()
{
    if (!fEnabled)
        return;
    WithStore([this] {
        if (Restoring)
            Restoring(*this);
    });
}

void TKVQSaver::Save()
{
    if (!fEnabled || fReadOnly)
        return;
    WithStore([this] {
        if (Saving)
            Saving(*this);
    });
}

int TKVQSaver::SectionValueCount() const
{
    // With no INI store open, including while the key store is in use, the count is 0.
    return fIni ? static_cast<int>(fIni->ReadSectionValues(fSection).size()) : 0;
}

namespace {

const char *const kOutsideSaving = "Trying to save outside Saving Event";
const char *const kOutsideRestoring = "Trying to save outside Restoring Event";
const char *const kReadOnly = "Trying to save to a read-only store";

// Key store errors are dropped by the writes and give the default on reads.
void WriteValue(HKEY key, const QString &name, DWORD type, const QByteArray &data)
{
    KeyStore::SetValue(key, name, type, data);
}

std::optional<QByteArray> ReadValue(HKEY key, const QString &name, DWORD wantedType)
{
    DWORD type = REG_NONE;
    DWORD size = 0;
    // This first query only finds out whether the value exists and how large it is.
    if (KeyStore::QueryValue(key, name, &type, nullptr, &size) != ERROR_SUCCESS)
        return std::nullopt;
    QByteArray data;
    if (KeyStore::QueryValue(key, name, &type, &data, &size) != ERROR_SUCCESS)
        return std::nullopt;
    const bool stringWanted = wantedType == REG_SZ;
    // A string read also accepts REG_EXPAND_SZ; every other read needs the exact type.
    if (stringWanted ? (type != REG_SZ && type != REG_EXPAND_SZ) : type != wantedType)
        return std::nullopt;
    if (type == REG_DWORD && data.size() != 4)
        return std::nullopt;
    return data;
}

} // namespace

void TKVQSaver::saveString(const QString &Token, const QString &Value)
{
    if (fReadOnly)
        throw ePosSaverException(kReadOnly);
    if (fIni && !IniFile::CanHoldValue(Value))
        fRefused.push_back({fSection, Token, Value});
    else if (fIni)
        fIni->WriteString(fSection, Token, Value);
    else if (fRegistry)
        WriteValue(fRegistry, Token, REG_SZ, KeyStore::StringData(Value));
    else
        throw ePosSaverException(kOutsideSaving);
}

void TKVQSaver::saveInteger(const QString &Token, int Value)
{
    if (fReadOnly)
        throw ePosSaverException(kReadOnly);
    if (fIni)
        fIni->WriteInteger(fSection, Token, Value);
    else if (fRegistry)
        WriteValue(fRegistry, Token, REG_DWORD, KeyStore::DWordData(static_cast<DWORD>(Value)));
    else
        throw ePosSaverException(kOutsideSaving);
}

void TKVQSaver::saveBool(const QString &Token, bool Value)
{
    if (fReadOnly)
        throw ePosSaverException(kReadOnly);
    if (fIni)
        fIni->WriteBool(fSection, Token, Value);
    else if (fRegistry)
        WriteValue(fRegistry, Token, REG_DWORD, KeyStore::DWordData(Value ? 1 : 0));
    else
        throw ePosSaverException(kOutsideSaving);
}

QString TKVQSaver::restoreString(const QString &Token, const QString &Def)
{
    if (fIni)
        return fIni->ReadString(fSection, Token, Def);
    if (fRegistry) {
        const auto data = ReadValue(fRegistry, Token, REG_SZ);
        const QString text = data ? KeyStore::TextOf(*data) : QString();
        // An empty stored string gives Def, just as a missing one does.
        return text.isEmpty() ? Def : text;
    }
    throw ePosSaverException(kOutsideRestoring);
}

int TKVQSaver::restoreInteger(const QString &Token, int Def)
{
    if (fIni)
        return fIni->ReadInteger(fSection, Token, Def);
    if (fRegistry) {
        const auto data = ReadValue(fRegistry, Token, REG_DWORD);
        return data ? static_cast<int>(qFromLittleEndian<quint32>(data->constData())) : Def;
    }
    throw ePosSaverException(kOutsideRestoring);
}

bool TKVQSaver::restoreBool(const QString &Token, bool Def)
{
    if (fIni)
        return fIni->ReadBool(fSection, Token, Def);
    if (fRegistry)
        return restoreInteger(Token, Def ? 1 : 0) != 0;
    throw ePosSaverException(kOutsideRestoring);
}

} // namespace tessary

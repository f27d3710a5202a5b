/*
 * Wraps a TFormPosSaver behind the narrow store interface. The constructor sets the saver to use
 * no registry, no show and close hooks and no placement, with a default 627 by 486 box at the
 * origin. It also forwards the saver's Saving and Restoring events to this object's plain
 * callbacks. Every other method passes straight through to the saver, which the store owns for its
 * whole life.
 */
#include "components/dialogs/dialog_settings_store.h"

#include "components/services/form_pos_saver.h"

#include <QWidget>

namespace tessary {

TDialogSettingsStore::TDialogSettingsStore(QWidget *form) : fSaver(std::make_unique<TFormPosSaver>(form))
{
    fSaver->SetUseRegistry(false);
    fSaver->SetHookShowClose(false);
    fSaver->SetUsePlacement(false);
    fSaver->SetDefaultLeft(0);
    fSaver->SetDefaultTop(0);
    fSaver->SetDefaultWidth(627);
    fSaver->SetDefaultHeight(486);
    // The callbacks are looked up when the event fires, so they may be assigned after
    // construction. An unset callback is simply skipped.
    fSaver->Saving = [this](TKVQSaver &) {
        if (Saving)
            Saving();
    };
    fSaver->Restoring = [this](TKVQSaver &) {
        if (Restoring)
            Restoring();
    };
    // Called after all options and hooks are set, so the saver finishes its setup with this
    // configuration in place.
    fSaver->Loaded();
}

// Defined here, where TFormPosSaver is a complete type, because unique_ptr needs the full type to
// delete it.
TDialogSettingsStore::~TDialogSettingsStore() = default;

QString TDialogSettingsStore::IniName() const { return fSaver->IniName(); }
void TDialogSettingsStore::SetIniName(const QString &v) { fSaver->SetIniName(v); }
QString TDialogSettingsStore::IniSection() const { return fSaver->IniSection(); }
void TDialogSettingsStore::SetIniSection(const QString &v) { fSaver->SetIniSection(v); }
bool TDialogSettingsStore::UseRegistry() const { return fSaver->UseRegistry(); }
void TDialogSettingsStore::SetUseRegistry(bool v) { fSaver->SetUseRegistry(v); }
QString TDialogSettingsStore::RegKey() const { return fSaver->RegKey(); }
void TDialogSettingsStore::SetRegKey(const QString &v) { fSaver->SetRegKey(v); }
// Built from the default width and height set in the constructor, 627 by 486, unless the saver
// changes them.
QSize TDialogSettingsStore::DefaultSize() const
{
    return {fSaver->DefaultWidth(), fSaver->DefaultHeight()};
}
void TDialogSettingsStore::Restore() { fSaver->Restore(); }
void TDialogSettingsStore::Save() { fSaver->Save(); }
bool TDialogSettingsStore::OpenFiles() { return fSaver->OpenFiles(); }
// The store always closes the saver's files with the flag set to true.
void TDialogSettingsStore::CloseFiles() { fSaver->closeFiles(true); }
void TDialogSettingsStore::SaveString(const QString &key, const QString &value) { fSaver->saveString(key, value); }
void TDialogSettingsStore::SaveInteger(const QString &key, int value) { fSaver->saveInteger(key, value); }
void TDialogSettingsStore::SaveBool(const QString &key, bool value) { fSaver->saveBool(key, value); }
QString TDialogSettingsStore::RestoreString(const QString &key, const QString &def)
{
    return fSaver->restoreString(key, def);
}
int TDialogSettingsStore::RestoreInteger(const QString &key, int def) { return fSaver->restoreInteger(key, def); }
bool TDialogSettingsStore::RestoreBool(const QString &key, bool def) { return fSaver->restoreBool(key, def); }

} // namespace tessary

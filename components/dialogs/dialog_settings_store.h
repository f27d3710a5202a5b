// The open dialog's settings store: a form position saver with placement and hooks off,
// seen through a narrow interface so that the dialog's units need not see the key store
// (whose result codes share names with the imaging layer's).
#pragma once

#include <QSize>
#include <QString>
#include <functional>
#include <memory>

class QWidget;

namespace tessary {

class TFormPosSaver;

class TDialogSettingsStore
{
public:
    explicit TDialogSettingsStore(QWidget *form);
    ~TDialogSettingsStore();

    std::function<void()> Saving;
    std::function<void()> Restoring;

    QString IniName() const;
    void SetIniName(const QString &v);
    QString IniSection() const;
    void SetIniSection(const QString &v);
    bool UseRegistry() const;
    void SetUseRegistry(bool v);
    QString RegKey() const;
    void SetRegKey(const QString &v);

    // The size the dialog opens with when nothing is stored.
    QSize DefaultSize() const;

    void Restore();
    void Save();
    bool OpenFiles();
    void CloseFiles();

    void SaveString(const QString &key, const QString &value);
    void SaveInteger(const QString &key, int value);
    void SaveBool(const QString &key, bool value);
    QString RestoreString(const QString &key, const QString &def);
    int RestoreInteger(const QString &key, int def);
    bool RestoreBool(const QString &key, bool def);

private:
    std::unique_ptr<TFormPosSaver> fSaver;
};

} // namespace tessary

// The settings savers of the window: placement and section "Main" of the per-user file,
// the all-users folders, the recent projects and the keyboard shortcuts.
#include "app/main_window.h"

#include "components/services/form_pos_saver.h"
#include "components/services/kvq_saver.h"
#include "components/services/message_service.h"

namespace tessary {

namespace {

// A value as one line of a message, its line breaks shown as return symbols.
QString ShowLineBreaks(QString value)
{
    value.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return value.replace(QLatin1Char('\n'), QStringLiteral(" \u23CE "));
}

} // namespace

void Tfrm_Compare::CreateSavers()
{
    PosSaver = std::make_shared<TFormPosSaver>(this);
    // The window runs the savers itself: the close question must come before the save.
    PosSaver->SetHookShowClose(false);
    PosSaver->SetUseRegistry(false);
    PosSaver->SetIniName(fPaths.UserSettingsFile);
    PosSaver->SetIniSection(QStringLiteral("Main"));
    PosSaver->Loaded();

    KVQSaver1 = std::make_shared<TKVQSaver>(this);
    KVQSaver1->SetUseRegistry(false);
    // The all-users file is only read: a missing one stays missing.
    KVQSaver1->SetReadOnly(true);
    KVQSaver1->SetIniName(fPaths.AllUsersSettingsFile);
    KVQSaver1->Restoring = [this](TKVQSaver &s) {
        TSaverSettingsIO io(s);
        io.setSection(QStringLiteral("Folders"));
        RestoreFolders(io);
    };

    KVQSaver2 = std::make_shared<TKVQSaver>(this);
    KVQSaver2->SetUseRegistry(false);
    KVQSaver2->SetIniName(fPaths.UserSettingsFile);
    KVQSaver2->SetIniSection(QStringLiteral("Project Files"));
    KVQSaver2->Restoring = [this](TKVQSaver &s) {
        TSaverSettingsIO io(s);
        RestoreRecent(io);
    };
    KVQSaver2->Saving = [this](TKVQSaver &s) {
        TSaverSettingsIO io(s);
        SaveRecentProjects(io, RecentProjects());
    };

    KVQSaver3 = std::make_shared<TKVQSaver>(this);
    KVQSaver3->SetUseRegistry(false);
    KVQSaver3->SetIniName(fPaths.UserSettingsFile);
    KVQSaver3->SetIniSection(QStringLiteral("Keyboard Shortcuts"));
    KVQSaver3->Restoring = [this](TKVQSaver &s) {
        TSaverSettingsIO io(s);
        RestoreShortcutKeys(io);
    };
    KVQSaver3->Saving = [this](TKVQSaver &s) {
        TSaverSettingsIO io(s);
        SaveShortcutKeys(io);
    };

    PosSaver->Restoring = [this](TKVQSaver &s) {
        KVQSaver1->Restore();
        TSaverSettingsIO io(s);
        RestoreMain(io);
        KVQSaver2->Restore();
        KVQSaver3->Restore();
    };
    PosSaver->Saving = [this](TKVQSaver &s) {
        TSaverSettingsIO io(s);
        SaveMainSettings(io, CurrentSettings());
        KVQSaver2->Save();
        KVQSaver3->Save();
    };
}

void Tfrm_Compare::RestoreSettingsAtShow()
{
    // Settings that cannot be read leave the defaults; the window still opens.
    try {
        PosSaver->Restore();
        if (PosSaver->UsePlacement())
            PosSaver->ApplyPlacement();
    } catch (const std::exception &e) {
        qWarning("%s", e.what());
    }
}

void Tfrm_Compare::SaveSettingsAtClose()
{
    // The user must hear of lost settings while the window is still there.
    QString failure;
    try {
        PosSaver->Save();
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    QStringList refused;
    for (const TKVQSaver *saver :
         {static_cast<TKVQSaver *>(PosSaver.get()), KVQSaver2.get(), KVQSaver3.get()})
        for (const TKVQSaver::TRefusedValue &r : saver->RefusedValues())
            refused << QStringLiteral("%1, %2: %3").arg(r.Section, r.Key, ShowLineBreaks(r.Value));
    QStringList text;
    if (!failure.isEmpty())
        text << QStringLiteral("The settings could not be saved.\n\n") + failure;
    if (!refused.isEmpty())
        text << QStringLiteral("These settings could not be kept, because the settings file cannot hold a "
                               "line break in a value. They keep their previous values.\n\n") +
                    refused.join(QLatin1Char('\n'));
    if (!text.isEmpty())
        ShowMessageBox(QStringLiteral("Settings Not Saved"), text.join(QStringLiteral("\n\n")),
                       TMsgIcon::Warning);
}

} // namespace tessary

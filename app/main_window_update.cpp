// The start-up update check: posted at the end of the first show, so that it starts from the
// message loop with the window fully shown and never holds up the start of the program.
#include "app/main_window.h"

#include "components/dialogs/update_progress.h"
#include "components/services/kvq_update.h"
#include "components/services/message_service.h"

#include <QCoreApplication>

#include <exception>

namespace tessary {

namespace {

// The update server's HTTP authentication.
constexpr char kUpdateUserName[] = "Tq4LwR_hN2";
constexpr char kUpdatePassword[] = "pWk3Z_dsJe";

} // namespace

TKVQWebUpdate_V3 &Tfrm_Compare::WebUpdate()
{
    if (!fWebUpdate)
        fWebUpdate = std::make_shared<TKVQWebUpdate_V3>();
    return *fWebUpdate;
}

void Tfrm_Compare::PostStartupUpdateCheck()
{
    if (fUpdateCheckPosted)
        return;
    fUpdateCheckPosted = true;
    QMetaObject::invokeMethod(
        this, [this] { RunStartupUpdateCheck(); }, Qt::QueuedConnection);
}

void Tfrm_Compare::RunStartupUpdateCheck()
{
    TKVQWebUpdate_V3 &update = WebUpdate();
    update.SetAppPath(QCoreApplication::applicationDirPath());
    update.Application = windowTitle();
    update.Font = font();
    update.UserName = kUpdateUserName;
    update.Password = kUpdatePassword;
    update.ProgressFactory = Tfrm_UpdateProgress::Factory(this);
    // A failing check never stops the program; the component reports its own errors.
    try {
        if (fUpdateCheckRunner)
            fUpdateCheckRunner(update);
        else
            update.Execute();
    } catch (const std::exception &e) {
        ShowMessageBox(QStringLiteral("Update Check"), QString::fromUtf8(e.what()), TMsgIcon::Error);
    }
}

} // namespace tessary

// Interim bodies until the savers and the job file land.
#include "app/main_window.h"
namespace tessary {
void Tfrm_Compare::RestoreSettingsAtShow() {}
void Tfrm_Compare::SaveSettingsAtClose() {}
bool Tfrm_Compare::WriteJobFile(const QString &) { return false; }
void Tfrm_Compare::LoadJobGuarded(const QString &) {}
void Tfrm_Compare::LoadJob(const QString &) {}
}

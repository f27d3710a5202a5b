/*
 * Holds one process-wide screen service and the main form in file-local state. Instance builds the
 * real service lazily and SetInstance replaces it. Each query falls back to the primary screen or
 * to an empty value.
 */
#include "components/services/screen_service.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace tessary {

namespace {
std::unique_ptr<TScreenService> gService;
// A QPointer becomes null once the form is destroyed, so MainFormRect and MainForm then report
// none instead of a dangling window.
QPointer<QWidget> gMainForm;
} // namespace

QSize TScreenService::ScreenSize(const QWidget *window) const
{
    QScreen *screen = window ? window->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().size() : QSize(0, 0);
}

QRect TScreenService::VirtualDesktop() const
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->virtualGeometry() : QRect();
}

std::optional<QRect> TScreenService::MainFormRect() const
{
    if (!gMainForm)
        return std::nullopt;
    return gMainForm->frameGeometry();
}

TScreenService &TScreenService::Instance()
{
    if (!gService)
        gService = std::make_unique<TScreenService>();
    return *gService;
}

void TScreenService::SetInstance(std::unique_ptr<TScreenService> service)
{
    gService = std::move(service);
}

void TScreenService::SetMainForm(QWidget *form)
{
    gMainForm = form;
}

QWidget *TScreenService::MainForm()
{
    return gMainForm;
}

} // namespace tessary

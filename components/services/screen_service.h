// Where windows may be placed: the size of the screen, the desktop all screens cover and
// the main form's rectangle. One injectable instance, so that placement rules are checked
// with any screen size.
#pragma once

#include <QPointer>
#include <QRect>
#include <QSize>

#include <memory>
#include <optional>

class QWidget;

namespace tessary {

class TScreenService
{
public:
    virtual ~TScreenService() = default;

    // Width and height of the screen the window is placed on (the primary screen when
    // the window has none yet).
    virtual QSize ScreenSize(const QWidget *window) const;
    // The rectangle that all screens together cover (empty when there is none).
    virtual QRect VirtualDesktop() const;
    // The main form's frame rectangle in screen coordinates, when there is a main form.
    virtual std::optional<QRect> MainFormRect() const;

    static TScreenService &Instance();
    // Replaces the instance; nullptr restores the real one.
    static void SetInstance(std::unique_ptr<TScreenService> service);

    // The program's main form (the main window registers itself).
    static void SetMainForm(QWidget *form);
    static QWidget *MainForm();
};

} // namespace tessary

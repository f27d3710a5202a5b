/*
 * Ties a settings saver to one form. Loaded installs a filter on the form that calls Restore on
 * each show the program makes and Save on each close, and may replace the default position with a
 * centred one. Save reads the form's current placement and writes its normal rectangle and state.
 * Restore reads the current placement first, fills it or the form's geometry from the registry or
 * INI store, then pulls the result onto the screen. With UsePlacement the restored values stay in
 * WindowPlacement until ApplyPlacement moves the form; without it the form is moved during the
 * restore.
 */
#include "components/services/form_pos_saver.h"

#include "components/services/message_service.h"
#include "components/services/screen_service.h"

#include <QCloseEvent>
#include <QMdiSubWindow>
#include <QWidget>

#include <exception>

namespace tessary {

// Restores when the form is shown and saves when it closes, before the form's own handling.
class TFormPosSaver::Hook : public QObject
{
public:
    explicit Hook(TFormPosSaver &saver) : fSaver(saver) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Events of any other object pass untouched.
        if (watched != fSaver.Form())
            return false;
        // A window that comes back from the task bar is shown again spontaneously; only a
        // show by the program itself restores.
        const bool show = event->type() == QEvent::Show && !event->spontaneous();
        const bool close = event->type() == QEvent::Close;
        if (!show && !close)
            return false;
        try {
            if (show)
                fSaver.Restore();
            else
                fSaver.Save();
        } catch (const std::exception &e) {
            // Settings that cannot be read or written must not stop the window: say so.
            ShowMessageBox(QString(), QString::fromUtf8(e.what()), TMsgIcon::Warning);
        }
        // Always false, so the form still gets the show or close event and handles it after the
        // restore or save.
        return false;
    }

private:
    TFormPosSaver &fSaver;
};

TFormPosSaver::TFormPosSaver(QWidget *form) : TKVQSaver(form), fForm(form) {}

TFormPosSaver::~TFormPosSaver()
{
    // The QPointer is null once the form is gone; only a living form still holds the filter to
    // take off.
    if (fHook && fForm)
        fForm->removeEventFilter(fHook.get());
}

QSize TFormPosSaver::Screen() const
{
    return TScreenService::Instance().ScreenSize(fForm);
}

void TFormPosSaver::Loaded()
{
    // The fLoaded check makes only the first call install the filter and centre. It is set even
    // when no filter is installed, so a later call with HookShowClose turned on installs nothing.
    if (fForm && fHookShowClose && !fLoaded) {
        fHook = std::make_unique<Hook>(*this);
        fForm->installEventFilter(fHook.get());
        if (fDefaultCenter) {
            const bool mdiChild = qobject_cast<QMdiSubWindow *>(fForm->parentWidget()) != nullptr;
            const auto mainForm = TScreenService::Instance().MainFormRect();
            // An MDI child centres within the main form whenever one exists; a top-level window
            // does so only with ApplicationCenter, and otherwise centres in the screen.
            const bool useMain = mdiChild || (fApplicationCenter && mainForm);
            const TPlacementPoint p = CenteredDefault(fDefaultWidth, fDefaultHeight, Screen(),
                                             useMain ? mainForm : std::nullopt, mdiChild);
            fDefaultLeft = p.x;
            fDefaultTop = p.y;
        }
    }
    fLoaded = true;
}

WINDOWPLACEMENT TFormPosSaver::ReadWindowPlacement() const
{
    WINDOWPLACEMENT wp;
    wp.length = kPlacementLength;
    if (!fForm)
        return wp;
    const Qt::WindowStates state = fForm->windowState();
    if (state & Qt::WindowMinimized)
        wp.showCmd = SW_SHOWMINIMIZED;
    else if (state & (Qt::WindowMaximized | Qt::WindowFullScreen))
        wp.showCmd = SW_SHOWMAXIMIZED;
    else
        wp.showCmd = SW_SHOWNORMAL;
    QRect r = fForm->geometry();
    // While minimized, maximized or full screen, the rectangle stored is the one the window
    // returns to, not the enlarged geometry.
    if ((state & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)) &&
        fForm->normalGeometry().isValid())
        r = fForm->normalGeometry();
    wp.rcNormalPosition = TPlacementRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    return wp;
}

int TFormPosSaver::FormWindowState() const
{
    if (!fForm)
        return 0;
    const Qt::WindowStates state = fForm->windowState();
    if (state & Qt::WindowMinimized)
        return 1;
    return (state & (Qt::WindowMaximized | Qt::WindowFullScreen)) ? 2 : 0;
}

void TFormPosSaver::Save()
{
    if (!Enabled())
        return;
    WithStore([this] {
        fWindowPlacement = ReadWindowPlacement();
        fWindowPlacement.length = kPlacementLength;
        const TFormBounds b = BoundsOfRect(fWindowPlacement.rcNormalPosition);
        saveInteger(QStringLiteral("Top"), b.Top);
        saveInteger(QStringLiteral("Left"), b.Left);
        saveInteger(QStringLiteral("Width"), b.Width);
        saveInteger(QStringLiteral("Height"), b.Height);
        // The registry gets the form's state directly. The INI store gets it from the show command
        // and skips the key for a command outside 1 to 3.
        if (RegistryOpen())
            saveInteger(QStringLiteral("WindowState"), FormWindowState());
        else if (const auto state = StoredStateForShowCmd(fWindowPlacement.showCmd))
            saveInteger(QStringLiteral("WindowState"), *state);
        // Runs last, after all position keys are written.
        if (Saving)
            Saving(*this);
    });
}

void TFormPosSaver::Restore()
{
    if (!Enabled())
        return;
    WithStore([this] {
        // The current placement is read first so that missing or rejected values fall back to
        // where the form is now.
        fWindowPlacement = ReadWindowPlacement();
        fWindowPlacement.length = kPlacementLength;
        if (RegistryOpen())
            RestoreFromRegistry();
        else
            RestoreFromIni();
        // The INI path makes no corner check of its own, so this fit is what brings such values
        // onto the screen. Without placement, the form's geometry just set is read back and
        // fitted.
        if (fUsePlacement) {
            FitToScreen(fWindowPlacement.rcNormalPosition, Screen());
        } else {
            TFormBounds b = CurrentBounds();
            FitToScreen(b, Screen());
            SetFormBounds(b);
        }
        if (Restoring)
            Restoring(*this);
    });
}

TFormBounds TFormPosSaver::Defaults() const
{
    return TFormBounds{fDefaultLeft, fDefaultTop, fDefaultWidth, fDefaultHeight};
}

TFormBounds TFormPosSaver::CurrentBounds() const
{
    if (!fForm)
        return {};
    const QRect g = fForm->geometry();
    return TFormBounds{g.left(), g.top(), g.width(), g.height()};
}

TFormBounds TFormPosSaver::ReadBounds(const TFormBounds &defaults, const TFormBounds &current)
{
    return ReadStoredBounds(*this, defaults, current, TScreenService::Instance().VirtualDesktop(), Screen());
}

void TFormPosSaver::SetPlacementFromBounds(const TFormBounds &b)
{
    fWindowPlacement.rcNormalPosition = RectOfBounds(b);
}

void TFormPosSaver::SetFormBounds(const TFormBounds &b)
{
    if (fForm)
        fForm->setGeometry(b.Left, b.Top, b.Width, b.Height);
}

void TFormPosSaver::RestoreFromRegistry()
{
    const int state = restoreInteger(QStringLiteral("WindowState"), 0);
    // A state outside 0 to 2 reads as normal and, below, leaves the show command as the form has
    // it now.
    fWindowState = (state >= 0 && state <= 2) ? static_cast<TWindowState>(state) : wsNormal;
    const TFormBounds current = BoundsOfRect(fWindowPlacement.rcNormalPosition);
    // These defaults, with a missing size taken from the current rectangle, are used only when the
    // stored corner lies off the screen.
    TFormBounds defaults = Defaults();
    if (defaults.Width <= 0)
        defaults.Width = current.Width;
    if (defaults.Height <= 0)
        defaults.Height = current.Height;
    if (fUsePlacement) {
        if (const auto cmd = ShowCmdForStoredState(state)) {
            fWindowPlacement.showCmd = *cmd;
            if (*cmd == SW_SHOWMAXIMIZED)
                fWindowPlacement.ptMaxPosition = TPlacementPoint{0, 0};
        }
        // Example: a Left of 3000 stored for a 1920-wide screen puts the corner off the screen, so
        // the defaults replace all four values.
        TFormBounds b = ReadBounds(Defaults(), current);
        if (CornerOffScreen(b.Left, b.Top, Screen()))
            b = defaults;
        SetPlacementFromBounds(b);
    } else {
        const TFormBounds formNow = CurrentBounds();
        TFormBounds b = ReadBounds(Defaults(), formNow);
        if (CornerOffScreen(b.Left, b.Top, Screen()))
            b = TFormBounds{fDefaultLeft, fDefaultTop, fDefaultWidth > 0 ? fDefaultWidth : formNow.Width,
                            fDefaultHeight > 0 ? fDefaultHeight : formNow.Height};
        SetFormBounds(b);
    }
}

void TFormPosSaver::RestoreFromIni()
{
    const TFormBounds current =
        fUsePlacement ? BoundsOfRect(fWindowPlacement.rcNormalPosition) : CurrentBounds();
    // An empty section means nothing was saved yet. The defaults are used, sized from the current
    // window where they have no size, and the window shows normal.
    if (SectionValueCount() == 0) {
        fWindowState = wsNormal;
        TFormBounds b = Defaults();
        if (b.Width <= 0)
            b.Width = current.Width;
        if (b.Height <= 0)
            b.Height = current.Height;
        if (fUsePlacement) {
            fWindowPlacement.showCmd = SW_SHOWNORMAL;
            SetPlacementFromBounds(b);
        } else {
            SetFormBounds(b);
        }
        return;
    }
    const int state = restoreInteger(QStringLiteral("WindowState"), 0);
    fWindowState = (state >= 0 && state <= 2) ? static_cast<TWindowState>(state) : wsNormal;
    const TFormBounds b = ReadBounds(Defaults(), current);
    if (fUsePlacement) {
        if (const auto cmd = ShowCmdForStoredState(state))
            fWindowPlacement.showCmd = *cmd;
        SetPlacementFromBounds(b);
    } else {
        SetFormBounds(b);
    }
}

void TFormPosSaver::ApplyPlacement()
{
    if (!fForm)
        return;
    const TFormBounds b = BoundsOfRect(fWindowPlacement.rcNormalPosition);
    // A rectangle without a positive size leaves the geometry unchanged.
    if (b.Width > 0 && b.Height > 0)
        fForm->setGeometry(b.Left, b.Top, b.Width, b.Height);
    // Only the minimized and maximized bits are replaced; full screen and other bits stay. A
    // maximize is not added to a full-screen window, and SW_SHOWNORMAL leaves both bits clear.
    Qt::WindowStates state = fForm->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
    if (fWindowPlacement.showCmd == SW_SHOWMINIMIZED)
        state |= Qt::WindowMinimized;
    else if (fWindowPlacement.showCmd == SW_SHOWMAXIMIZED && !(state & Qt::WindowFullScreen))
        state |= Qt::WindowMaximized;
    fForm->setWindowState(state);
}

} // namespace tessary

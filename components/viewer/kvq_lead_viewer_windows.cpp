// The drawing viewer's links to its magnifier and pan windows.
#include "components/viewer/kvq_lead_viewer.h"
#include "components/viewer/kvq_magnifier_window.h"
#include "components/viewer/kvq_pan_window.h"
#include "components/viewer/lead_image.h"

namespace tessary {

TKVQLMag *TKVQLEADViewer::MagWindow() const
{
    // Returns whatever was last stored by SetMagWindow, cast to the magnifier component type, or
    // null.
    return static_cast<TKVQLMag *>(FMagWindow.data());
}

void TKVQLEADViewer::SetMagWindow(TKVQLMag *Value)
{
    FMagWindow = Value;
}

TKVQLPan *TKVQLEADViewer::PanWindow() const
{
    return static_cast<TKVQLPan *>(FPanWindow.data());
}

void TKVQLEADViewer::SetPanWindow(TKVQLPan *Value)
{
    FPanWindow = Value;
}

TfrmMagPan_Base *TKVQLEADViewer::GetPanWindow() const
{
    // Null both when no pan component is set and when that component reports no form.
    return PanWindow() ? PanWindow()->PanWindow() : nullptr;
}

// The viewer does not report its windows: whether one is open is its component's Visible.
bool TKVQLEADViewer::GetMagWindowVisible() const
{
    return false;
}

bool TKVQLEADViewer::GetPanWindowVisible() const
{
    return false;
}

void TKVQLEADViewer::SetMagWindowVisible(bool Value)
{
    TKVQLMag *mag = MagWindow();
    if (!mag)
        return;
    // Opening is the only case in which the viewer's image and drawing rectangle are passed on;
    // hiding passes nothing.
    mag->SetVisible(Value);
    if (Value) {
        mag->SetLEADImage(fLEADImage);
        mag->SetDrawingRect(GetDrawingRect());
    }
}

void TKVQLEADViewer::SetPanWindowVisible(bool Value)
{
    TKVQLPan *pan = PanWindow();
    if (!pan)
        return;
    pan->SetVisible(Value);
    if (Value) {
        pan->SetLEADImage(fLEADImage);
        pan->SetDrawingRect(GetDrawingRect());
        // The viewer's scale is rounded to an integer zoom, so a scale of 1.6 is passed as 2.
        pan->SetPanRectZoom(GetPanRect(), static_cast<int>(Round(GetScale())));
    }
}

double TKVQLEADViewer::GetMagWindowZoom() const
{
    throw eLEADViewerException("Function not yet imlimented");
}

void TKVQLEADViewer::SetMagWindowZoom(double)
{
    throw eLEADViewerException("Function not yet imlimented");
}

void TKVQLEADViewer::SetSubWindowCaption(const QString &Value)
{
    // The viewer's own caption is set first; each component then gets it with a suffix, so "Plan"
    // becomes "Plan Mag Window".
    TKVQCustomViewer::SetSubWindowCaption(Value);
    if (MagWindow())
        MagWindow()->SetCaption(Value + QStringLiteral(" Mag Window"));
    if (PanWindow())
        PanWindow()->SetCaption(Value + QStringLiteral(" Pan Window"));
}

void TKVQLEADViewer::SetININame(const QString &Value)
{
    // The magnifier component keeps this name and uses it the next time it opens to decide whether
    // its placement saver is enabled.
    TKVQCustomViewer::SetININame(Value);
    if (MagWindow())
        MagWindow()->SetININame(Value);
    if (PanWindow())
        PanWindow()->SetININame(Value);
}

void TKVQLEADViewer::HideWindows()
{
    // When AllowShowHide is false, both hiding and restoring do nothing.
    if (!AllowShowHide)
        return;
    if (MagWindow())
        MagWindow()->SetVisible(false);
    if (PanWindow())
        PanWindow()->SetVisible(false);
}

void TKVQLEADViewer::RestoreWindows()
{
    if (!AllowShowHide)
        return;
    // Restore only clears the minimised, maximised and full-screen states of a form that already
    // exists; it opens nothing.
    if (PanWindow())
        PanWindow()->Restore();
    if (MagWindow())
        MagWindow()->Restore();
}

} // namespace tessary

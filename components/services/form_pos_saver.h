// A settings saver that also keeps its form's position, size and window state under the
// keys "Top", "Left", "Width", "Height" and "WindowState", in the same section as the
// form's own values.
#pragma once

#include "components/services/form_placement.h"
#include "components/services/kvq_saver.h"

#include <QPointer>

#include <memory>

class QObject;
class QWidget;

namespace tessary {

class TFormPosSaver : public TKVQSaver
{
public:
    explicit TFormPosSaver(QWidget *form);
    ~TFormPosSaver() override;

    bool HookShowClose() const { return fHookShowClose; }
    void SetHookShowClose(bool value) { fHookShowClose = value; }
    int DefaultLeft() const { return fDefaultLeft; }
    void SetDefaultLeft(int value) { fDefaultLeft = value; }
    int DefaultTop() const { return fDefaultTop; }
    void SetDefaultTop(int value) { fDefaultTop = value; }
    int DefaultWidth() const { return fDefaultWidth; }
    void SetDefaultWidth(int value) { fDefaultWidth = value; }
    int DefaultHeight() const { return fDefaultHeight; }
    void SetDefaultHeight(int value) { fDefaultHeight = value; }
    bool UsePlacement() const { return fUsePlacement; }
    void SetUsePlacement(bool value) { fUsePlacement = value; }
    bool DefaultCenter() const { return fDefaultCenter; }
    void SetDefaultCenter(bool value) { fDefaultCenter = value; }
    bool ApplicationCenter() const { return fApplicationCenter; }
    void SetApplicationCenter(bool value) { fApplicationCenter = value; }

    // The state and placement found by the last restore (the placement also by the last save).
    TWindowState WindowState() const { return fWindowState; }
    const WINDOWPLACEMENT &WindowPlacement() const { return fWindowPlacement; }
    void SetWindowPlacement(const WINDOWPLACEMENT &value) { fWindowPlacement = value; }

    // Call once when the form and this saver are set up: with HookShowClose, every show of
    // the form restores (before the form's own show handling) and every close saves; with
    // DefaultCenter, the default position is centred.
    void Loaded();

    void Restore() override;
    void Save() override;

    // Moves the form to WindowPlacement: its normal rectangle and its show command. Owners
    // that use the placement call it from their own show handling.
    void ApplyPlacement();

    QWidget *Form() const { return fForm; }

protected:
    // The form's placement as the window system has it now.
    virtual WINDOWPLACEMENT ReadWindowPlacement() const;
    // 0 normal, 1 minimized, 2 maximized (full screen counts as maximized).
    virtual int FormWindowState() const;

private:
    class Hook;

    QSize Screen() const;
    TFormBounds ReadBounds(const TFormBounds &defaults, const TFormBounds &current);
    TFormBounds Defaults() const;
    TFormBounds CurrentBounds() const;
    void SetPlacementFromBounds(const TFormBounds &b);
    void RestoreFromRegistry();
    void RestoreFromIni();
    void SetFormBounds(const TFormBounds &b);

    QPointer<QWidget> fForm;
    std::unique_ptr<Hook> fHook;
    bool fLoaded = false;
    bool fHookShowClose = true;
    int fDefaultLeft = 0;
    int fDefaultTop = 0;
    int fDefaultWidth = 0;
    int fDefaultHeight = 0;
    TWindowState fWindowState = wsNormal;
    WINDOWPLACEMENT fWindowPlacement;
    bool fUsePlacement = true;
    bool fDefaultCenter = false;
    bool fApplicationCenter = false;
};

} // namespace tessary

// The folder combo box with a one-pixel border in the dialog's theme colour, drawn over the
// control once it has painted, and an event after every paint.
#pragma once

#include "components/dialogs/jam_shell_combo.h"
#include "components/viewer/kvq_base_const.h"

#include <functional>

namespace tessary {

class TKVQJamShellCombo : public TJamShellCombo
{
    Q_OBJECT
public:
    static constexpr TColor NoBorder = 0x1FFFFFFF;

    explicit TKVQJamShellCombo(QWidget *parent = nullptr);

    TColor BorderColor() const { return fBorderColor; }
    void SetBorderColor(TColor c) { fBorderColor = c; }
    std::function<void(TKVQJamShellCombo *)> OnAfterPaint;

    // Draws the border on top of the control (nothing without a border colour).
    void PaintBorder();
    // Whether the last paint drew the border.
    bool BorderShown() const { return fBorderShown; }

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    TColor fBorderColor = NoBorder;
    bool fBorderWanted = false;
    bool fBorderShown = false;
};

} // namespace tessary

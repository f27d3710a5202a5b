// A form's colour style: one component style (a TTMSStyle, as the
// window's themes hand it out) applied to a whole dialog form, and the colours a style
// gives. A dialog owns one, switched off until its caller hands it the caller's style; a
// window owns one that holds its theme's style for the dialogs it runs.
#pragma once

#include "components/viewer/kvq_base_const.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace tessary {

// The contrast ratio of two colours, 1 to 21, from their relative luminance (sRGB).
double ContrastRatio(const QColor &a, const QColor &b);
// Black or white, whichever reads better on the background.
QColor ReadableText(const QColor &back);

// The panel colour of a component style; the custom style and styles past the table keep
// Current.
TColor StyleToPanelColor(int Style, TColor Current);

class TAdvFormStyler
{
public:
    // Form may be null: the styler then only holds a style for others to take.
    explicit TAdvFormStyler(QWidget *Form = nullptr, int Style = tsOffice2007Luna, bool Enabled = false);
    TAdvFormStyler(const TAdvFormStyler &) = delete;
    TAdvFormStyler &operator=(const TAdvFormStyler &) = delete;

    bool Enabled() const { return fEnabled; }
    // Switching on styles the form at once.
    void SetEnabled(bool Value);
    int Style() const { return fStyle; }
    // Restyles the form while enabled; OnStyleChange follows every change of the style.
    void SetStyle(int Value);
    // Switches the styler on with the style of Source and restyles the form (OnStyleChange
    // included); nothing without a Source.
    void TakeStyleOf(const TAdvFormStyler *Source);

    // The form's background and text under the style; the custom style keeps the
    // background the form has.
    QColor FormColor() const;
    QColor TextColor() const { return ReadableText(FormColor()); }

    std::function<void(int Style)> OnStyleChange;

private:
    void Apply();

    QPointer<QWidget> fForm;
    int fStyle;
    bool fEnabled;
};

} // namespace tessary

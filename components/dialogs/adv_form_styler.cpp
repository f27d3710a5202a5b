/*
 * Computes the colours of a form's style and writes them into the form's palette. ContrastRatio
 * and ReadableText choose black or white text for a background, and StyleToPanelColor maps a style
 * number to a panel colour through a table. TAdvFormStyler holds a form behind a QPointer, a style
 * and an enabled flag. Its setters store the value and call Apply, which does nothing while the
 * styler is disabled or has no form. SetStyle and TakeStyleOf then report through OnStyleChange.
 */
#include "components/dialogs/adv_form_styler.h"

#include "components/viewer/kvq_base_draw.h"

#include <QPalette>

#include <algorithm>
#include <cmath>

namespace tessary {

double ContrastRatio(const QColor &a, const QColor &b)
{
    const auto luminance = [](const QColor &c) {
        const auto channel = [](double v) {
            // This is sRGB linearisation: channel values at or below 0.03928 are scaled linearly,
            // and brighter ones follow the 2.4 power curve.
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    // The 0.05 offsets keep the ratio finite for pure black: black on white gives (1 + 0.05) / (0
    // + 0.05) = 21, and two equal colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ReadableText(const QColor &back)
{
    // On a tie, black is chosen.
    return ContrastRatio(Qt::black, back) >= ContrastRatio(Qt::white, back) ? QColor(Qt::black)
                                                                            : QColor(Qt::white);
}

TColor StyleToPanelColor(int Style, TColor Current)
{
    static constexpr TColor kPanels[] = {
        RGBColor(0xDD, 0xEC, 0xFE), RGBColor(0xF3, 0xF3, 0xF7), RGBColor(0xF4, 0xF7, 0xDE),
        RGBColor(0xF7, 0xF6, 0xF3), RGBColor(0xDB, 0xE7, 0xF5), RGBColor(0xD5, 0xD7, 0xDA),
        RGBColor(0xF2, 0xF1, 0xE8), RGBColor(0xF0, 0xEE, 0xE6), 0,
        RGBColor(0xEE, 0xF0, 0xF3), RGBColor(0xF5, 0xF7, 0xFA), RGBColor(0xF5, 0xF9, 0xFE),
        RGBColor(0xC0, 0xC0, 0xC0), RGBColor(0xE4, 0xEC, 0xF7), RGBColor(0xF8, 0xF9, 0xFA),
        RGBColor(0xCF, 0xCF, 0xCF), RGBColor(0xF7, 0xF7, 0xF7), RGBColor(0xFF, 0xFF, 0xFF),
        RGBColor(0xF3, 0xF3, 0xF3), RGBColor(0xE6, 0xE6, 0xE6)};
    return StyleTableColor(kPanels, Style, Current);
}

TAdvFormStyler::TAdvFormStyler(QWidget *Form, int Style, bool Enabled)
    : fForm(Form), fStyle(Style), fEnabled(Enabled)
{
    Apply();
}

void TAdvFormStyler::SetEnabled(bool Value)
{
    fEnabled = Value;
    Apply();
}

void TAdvFormStyler::SetStyle(int Value)
{
    // The comparison is made before the store, so OnStyleChange fires only for a different style,
    // while Apply runs in either case.
    const bool changed = Value != fStyle;
    fStyle = Value;
    Apply();
    if (changed && OnStyleChange)
        OnStyleChange(fStyle);
}

void TAdvFormStyler::TakeStyleOf(const TAdvFormStyler *Source)
{
    if (!Source)
        return;
    // Every time, also when the style stays: the form is styled anew.
    fEnabled = true;
    fStyle = Source->Style();
    Apply();
    if (OnStyleChange)
        OnStyleChange(fStyle);
}

QColor TAdvFormStyler::FormColor() const
{
    const QColor current = fForm ? fForm->palette().color(QPalette::Window) : QColor(Qt::white);
    // The form's window colour is passed as Current, so styles that keep the current colour return
    // the form's own background; without a form, white is passed.
    return OpaqueColor(StyleToPanelColor(fStyle, RGBColor(current.red(), current.green(), current.blue())));
}

void TAdvFormStyler::Apply()
{
    if (!fEnabled || !fForm)
        return;
    // The form's own palette: its controls inherit it, the caller's window does not pass
    // its palette on to a dialog window.
    const QColor back = FormColor(), text = TextColor();
    QPalette p = fForm->palette();
    for (QPalette::ColorRole role : {QPalette::Window, QPalette::Button})
        p.setColor(role, back);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText})
        p.setColor(role, text);
    // Input fields get fixed white and black under every style, whatever the panel colour is.
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::Text, Qt::black);
    fForm->setPalette(p);
}

} // namespace tessary

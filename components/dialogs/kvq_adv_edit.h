// A line edit whose border follows the dialog's colour theme and which can refuse text that
// is not a number within a range.
#pragma once

#include "components/viewer/kvq_base_const.h"

#include <QLineEdit>
#include <functional>

namespace tessary {

class TKVQAdvEdit : public QLineEdit
{
    Q_OBJECT
public:
    // No border of its own: the platform frame shows.
    static constexpr TColor NoBorder = 0x1FFFFFFF;

    explicit TKVQAdvEdit(QWidget *parent = nullptr);

    double MaxValue = 0.0;
    double MinValue = 0.0;
    bool MinMaxEnable = false;

    TColor BorderColor() const { return fBorderColor; }
    void SetBorderColor(TColor c);
    // Follows a component style: its border colour (the custom style keeps the present one)
    // on a white face.
    void SetStyle(int style);

    // Runs on every change of the text; may clear the flag.
    std::function<void(TKVQAdvEdit *, const QString &, bool &)> OnValueValidate;

    // Validates a text as the edit does on every change: the owner's event first, then the
    // range when it is enabled. Returns the verdict and marks the whole text when it fails.
    bool ValidateValue(const QString &text);
    bool IsValid() const { return fErrorMarkerLen == 0; }
    int ErrorMarkerLen() const { return fErrorMarkerLen; }

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    TColor fBorderColor = NoBorder;
    int fErrorMarkerLen = 0;
};

} // namespace tessary

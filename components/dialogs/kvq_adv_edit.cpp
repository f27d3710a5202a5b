/*
 * A line edit that revalidates its text on every change and paints over the platform frame. It can
 * draw its own one-pixel border in a theme colour, and a red underline under text that failed the
 * range check. ValidateValue stores its verdict as fErrorMarkerLen, which IsValid and paintEvent
 * read.
 */
#include "components/dialogs/kvq_adv_edit.h"

#include "components/viewer/kvq_base_draw.h"

#include <QPainter>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionFrame>

namespace tessary {

TKVQAdvEdit::TKVQAdvEdit(QWidget *parent) : QLineEdit(parent)
{
    // The returned verdict is dropped here; it lives on in fErrorMarkerLen.
    connect(this, &QLineEdit::textChanged, this, [this](const QString &t) { ValidateValue(t); });
}

void TKVQAdvEdit::SetBorderColor(TColor c)
{
    // An unchanged colour causes no repaint.
    if (c == fBorderColor)
        return;
    fBorderColor = c;
    update();
}

void TKVQAdvEdit::SetStyle(int style)
{
    fBorderColor = StyleToBorderColor(style, fBorderColor);
    QPalette pal = palette();
    pal.setColor(QPalette::Base, Qt::white);
    setPalette(pal);
    update();
}

bool TKVQAdvEdit::ValidateValue(const QString &text)
{
    bool valid = true;
    // When the owner's handler clears valid, the range check is skipped.
    if (OnValueValidate)
        OnValueValidate(this, text, valid);
    bool rangeFailed = false;
    if (valid && MinMaxEnable) {
        // A plain decimal with an optional exponent ("1e1" is 10), a point as the decimal
        // separator whatever the user's settings. The C locale's conversion alone would also
        // take group separators ("1,000"), which stay refused.
        static const QRegularExpression plain(
            QStringLiteral("^[+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
        bool ok = plain.match(text).hasMatch();
        // For example, "1e3" matches and converts to 1000; with a range of 0 to 100 it fails, and
        // the marker covers all three characters.
        const double v = ok ? QLocale::c().toDouble(text, &ok) : 0.0;
        valid = ok && v >= MinValue && v <= MaxValue;
        rangeFailed = !valid;
    }
    // A range failure marks the whole text and a pass clears the mark; a refusal by
    // OnValueValidate alone leaves the mark as it was.
    const int marker = rangeFailed ? static_cast<int>(text.size()) : (valid ? 0 : fErrorMarkerLen);
    if (marker != fErrorMarkerLen) {
        fErrorMarkerLen = marker;
        update();
    }
    return valid;
}

void TKVQAdvEdit::paintEvent(QPaintEvent *e)
{
    QLineEdit::paintEvent(e);
    if (fBorderColor == NoBorder && fErrorMarkerLen == 0)
        return;
    QPainter p(this);
    if (fBorderColor != NoBorder) {
        p.setPen(QColor(ColorRed(fBorderColor), ColorGreen(fBorderColor), ColorBlue(fBorderColor)));
        // Adjusted by one so the right and bottom edges are drawn inside the widget.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    if (fErrorMarkerLen > 0) {
        // A red line under the marked text.
        QStyleOptionFrame opt;
        initStyleOption(&opt);
        const QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &opt, this);
        // The line runs the pixel width of the first fErrorMarkerLen characters. It starts 2
        // pixels into the contents area, half a line height below its centre.
        const int w = fontMetrics().horizontalAdvance(text().left(fErrorMarkerLen));
        const int y = r.center().y() + fontMetrics().height() / 2;
        p.setPen(QPen(Qt::red, 1));
        p.drawLine(r.left() + 2, y, r.left() + 2 + w, y);
    }
}

} // namespace tessary

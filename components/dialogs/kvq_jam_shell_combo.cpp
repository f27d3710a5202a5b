#include "components/dialogs/kvq_jam_shell_combo.h"

#include <QPainter>

namespace tessary {

TKVQJamShellCombo::TKVQJamShellCombo(QWidget *parent) : TJamShellCombo(parent) {}

void TKVQJamShellCombo::PaintBorder()
{
    if (fBorderColor == NoBorder)
        return;
    fBorderWanted = true;
    // A widget draws only inside its own paint: ask for one unless the border already shows,
    // which keeps the paint - timer - border cycle from running forever.
    if (!fBorderShown)
        update();
}

void TKVQJamShellCombo::paintEvent(QPaintEvent *e)
{
    TJamShellCombo::paintEvent(e);
    fBorderShown = false;
    if (fBorderWanted && fBorderColor != NoBorder) {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(QPen(QColor(ColorRed(fBorderColor), ColorGreen(fBorderColor), ColorBlue(fBorderColor)), 1));
        p.setBrush(Qt::NoBrush);
        const QRect r = rect();
        p.drawPolygon(QPolygon({QPoint(r.left(), r.top()), QPoint(r.right(), r.top()),
                                QPoint(r.right(), r.bottom()), QPoint(r.left(), r.bottom())}));
        fBorderShown = true;
    }
    if (OnAfterPaint)
        OnAfterPaint(this);
}

} // namespace tessary

/*
 * Paints and drives a round back/forward button pair of the wizard kind, with an optional
 * drop-down arrow part. AeroPartRects derives the rectangles of the parts from the widget's size.
 * Hit testing, repainting one part, auto height and painting all ask PartRects again instead of
 * caching them. Mouse and key events track three parts: the hot one under the cursor, the down one
 * being pressed, and the focused one for keys. StateOf folds these and the enabled flags into one
 * of four states that index kCircle. A usable circle part reports clicks through OnClick, and the
 * drop-down part opens DropDownMenu.
 */
#include "components/dialogs/aero_wizard_button.h"

#include "components/viewer/kvq_base_const.h"

#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <algorithm>
#include <cmath>

namespace tessary {

namespace {

int Nearest(double v) { return static_cast<int>(Round(v)); }

QColor Argb(int a, int r, int g, int b) { return QColor(r, g, b, a); }

// A vertical gradient over a box (x, y, w, h), or one at a clockwise angle in degrees.
QLinearGradient Gradient(QRectF box, QColor top, QColor bottom, double angle = 90.0)
{
    // The gradient line runs through the box centre along the angle, with a half-length equal to
    // the box's extent in that direction. At 90 degrees, a 10 x 20 box gives half = 10, so the
    // stops sit at the centre of the top and bottom edges.
    const double rad = angle * M_PI / 180.0;
    const QPointF c = box.center();
    const double half = 0.5 * (std::abs(std::cos(rad)) * box.width() + std::abs(std::sin(rad)) * box.height());
    const QPointF d(std::cos(rad) * half, std::sin(rad) * half);
    QLinearGradient g(c - d, c + d);
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    return g;
}

// Arcs are given as the drawing description gives them: clockwise degrees from the x axis.
void ArcTo(QPainterPath &p, QRectF box, double start, double sweep) { p.arcTo(box, -start, -sweep); }
// Qt counts arc angles counter-clockwise, so both helpers negate them: a clockwise start of 90
// becomes Qt's -90, the bottom of the box.
void ArcMoveTo(QPainterPath &p, QRectF box, double start) { p.arcMoveTo(box, -start); }

struct CircleColors {
    QColor Base, GlowTop, GlowBottom, ShineTop, ShineBottom, LowerRingTop, LowerRingBottom, UpperRingTop,
        UpperRingBottom, OuterLow, Outer;
};

// Rows are picked by PartState's value, so they must keep the order normal, hot, down, disabled.
// The disabled row leaves both glow colours empty because the glow is never painted in that state.
const CircleColors kCircle[4] = {
    // normal
    {Argb(200, 0, 22, 92), Argb(0, 0, 22, 92), Argb(255, 86, 218, 255), Argb(255, 255, 255, 255),
     Argb(0, 255, 255, 255), Argb(0, 145, 255, 255), Argb(255, 145, 255, 255), Argb(255, 255, 255, 255),
     Argb(0, 145, 255, 255), Argb(200, 0, 0, 0), Argb(130, 0, 0, 0)},
    // hot
    {Argb(200, 0, 59, 150), Argb(0, 0, 55, 230), Argb(255, 138, 247, 255), Argb(255, 255, 255, 255),
     Argb(60, 255, 255, 255), Argb(0, 0, 59, 150), Argb(255, 133, 247, 255), Argb(255, 255, 255, 255),
     Argb(40, 145, 255, 255), Argb(200, 28, 60, 140), Argb(190, 54, 124, 200)},
    // down
    {Argb(200, 0, 19, 74), Argb(0, 0, 19, 74), Argb(255, 86, 218, 255), Argb(140, 255, 255, 255),
     Argb(10, 255, 255, 255), Argb(0, 145, 255, 255), Argb(255, 145, 255, 255), Argb(140, 255, 255, 255),
     Argb(10, 145, 255, 255), Argb(200, 0, 0, 0), Argb(170, 0, 0, 0)},
    // disabled
    {Argb(40, 200, 200, 200), QColor(), QColor(), Argb(190, 255, 255, 255), Argb(80, 255, 255, 255),
     Argb(0, 255, 255, 255), Argb(100, 255, 255, 255), Argb(180, 255, 255, 255), Argb(0, 255, 255, 255),
     Argb(130, 0, 0, 0), Argb(100, 0, 0, 0)},
};

} // namespace

TAeroPartRects AeroPartRects(TButtonType type, bool dropDown, bool autoHeight, int width, int height)
{
    TAeroPartRects r;
    const int W = width;
    // With auto height the width is the height limit, since the height follows the parts;
    // otherwise the parts must fit into height - 1 pixels.
    const int hMax = autoHeight ? W : height - 1;
    if (type == btBack || type == btForward) {
        QRect circle;
        if (dropDown) {
            // One circle with a drop-down: for W = 100 with auto height, D = 57, X = min(41, 41) =
            // 41 and Q = 4, which gives DropDown = EdgeRect(57, 4, 98, 52).
            const int D = std::min(Nearest(57.0 * W / 100.0), hMax);
            const int X = std::min(W - D - 2, Nearest(72.0 * D / 100.0));
            const int Q = D / 12;
            circle = EdgeRect(0, 0, D, D);
            r.DropDown = EdgeRect(D, Q, D + X, D - Q - 1);
        } else {
            const int D = std::min(W, hMax);
            circle = EdgeRect(0, 0, D, D);
        }
        (type == btBack ? r.Back : r.Forward) = circle;
        return r;
    }
    if (dropDown) {
        // Two circles with a drop-down: for W = 200 with auto height, D = 72, X = min(54, 52) =
        // 52, Q = 6 and G = 4, so Forward starts at 76 and DropDown = EdgeRect(148, 6, 200, 65).
        const int D = std::min(Nearest(36.0 * W / 100.0), hMax);
        const int X = std::min(W - 2 * D - 2, Nearest(72.0 * D / 100.0));
        const int Q = D / 12;
        const int G = std::max(1, Nearest(D / 20.0));
        r.Back = EdgeRect(0, 0, D, D);
        r.Forward = EdgeRect(D + G, 0, 2 * D + G, D);
        r.DropDown = EdgeRect(2 * D + G, Q, 2 * D + G + X, D - Q - 1);
    } else {
        // The gap is sized from a first guess D0, and each circle then gets half of what the gap
        // leaves: for W = 100 with auto height, D0 = 49, G = 2, D = 49, and Forward spans 51 to
        // 100.
        const int D0 = std::min(Nearest(49.0 * W / 100.0), hMax);
        const int G = std::min(W - 2 * D0, std::max(1, Nearest(D0 / 20.0)));
        const int D = std::min(Nearest(50.0 * (W - G) / 100.0), hMax);
        r.Back = EdgeRect(0, 0, D, D);
        r.Forward = EdgeRect(D + G, 0, 2 * D + G, D);
    }
    return r;
}

TAeroWizardButton::TAeroWizardButton(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    // The default width is set before the auto height is computed, because the height is derived
    // from the width.
    resize(76, height());
    UpdateAutoHeight();
}

void TAeroWizardButton::SetAutoHeight(bool v)
{
    // Setting the same value does nothing, here and in the setters below, so there is no needless
    // resize or repaint.
    if (v == FAutoHeight)
        return;
    FAutoHeight = v;
    UpdateAutoHeight();
}

void TAeroWizardButton::SetButtonType(TButtonType v)
{
    if (v == FButtonType)
        return;
    FButtonType = v;
    // The part rectangles depend on the type, so the height is recomputed and the whole widget
    // repainted.
    UpdateAutoHeight();
    update();
}

void TAeroWizardButton::SetDropDownButton(bool v)
{
    if (v == FDropDownButton)
        return;
    FDropDownButton = v;
    UpdateAutoHeight();
    update();
}

void TAeroWizardButton::SetBackEnabled(bool v)
{
    if (v == FBackEnabled)
        return;
    FBackEnabled = v;
    // The drop-down part's state depends on both circle parts.
    if (FDropDownButton)
        update();
    else
        InvalidatePart(bpBack);
}

void TAeroWizardButton::SetForwardEnabled(bool v)
{
    if (v == FForwardEnabled)
        return;
    FForwardEnabled = v;
    if (FDropDownButton)
        update();
    else
        InvalidatePart(bpForward);
}

TAeroPartRects TAeroWizardButton::PartRects() const
{
    return AeroPartRects(FButtonType, FDropDownButton, FAutoHeight, width(), height());
}

QRect TAeroWizardButton::RectOf(TButtonPart part) const
{
    const TAeroPartRects r = PartRects();
    switch (part) {
    case bpBack:
        return r.Back;
    case bpForward:
        return r.Forward;
    case bpDropDown:
        return r.DropDown;
    default:
        return EdgeRect(-1, -1, -1, -1);
    }
}

TButtonPart TAeroWizardButton::PartAtPoint(QPoint p) const
{
    const TAeroPartRects r = PartRects();
    // A single-circle type checks PartShown; in a back-forward button both circles are tested
    // without it, and back first, so a point inside both rectangles counts as back.
    if (FButtonType == btBack && PartShown(r.Back) && r.Back.contains(p))
        return bpBack;
    if (FButtonType == btForward && PartShown(r.Forward) && r.Forward.contains(p))
        return bpForward;
    if (FButtonType == btBackForward) {
        if (r.Back.contains(p))
            return bpBack;
        if (r.Forward.contains(p))
            return bpForward;
    }
    // The drop-down is tested last, so any point it shares with a circle's rectangle goes to the
    // circle.
    if (FDropDownButton && PartShown(r.DropDown) && r.DropDown.contains(p))
        return bpDropDown;
    return bpNone;
}

QString TAeroWizardButton::HintAt(QPoint p) const
{
    switch (PartAtPoint(p)) {
    case bpBack:
        return BackHint;
    case bpForward:
        return ForwardHint;
    case bpDropDown:
        return DropDownButtonHint;
    default:
        // Outside every part, the widget's ordinary tool tip is used.
        return toolTip();
    }
}

bool TAeroWizardButton::DropDownUsable() const
{
    if (!isEnabled() || !FDropDownButton)
        return false;
    // The drop-down is usable while at least one circle that this type shows is enabled.
    const bool back = FBackEnabled && (FButtonType == btBack || FButtonType == btBackForward);
    const bool forward = FForwardEnabled && (FButtonType == btForward || FButtonType == btBackForward);
    return back || forward;
}

bool TAeroWizardButton::PartUsable(TButtonPart part) const
{
    switch (part) {
    case bpBack:
        return FBackEnabled;
    case bpForward:
        return FForwardEnabled;
    case bpDropDown:
        return DropDownUsable();
    default:
        return false;
    }
}

TAeroWizardButton::PartState TAeroWizardButton::StateOf(TButtonPart part) const
{
    // Disabled outranks down, and down outranks hot, so a pressed part under the cursor paints as
    // down.
    if (!isEnabled() || !PartUsable(part))
        return PartState::Disabled;
    if (part == FDownButton)
        return PartState::Down;
    if (part == FHotButton)
        return PartState::Hot;
    return PartState::Normal;
}

void TAeroWizardButton::InvalidatePart(TButtonPart part)
{
    if (part == bpNone)
        return;
    QRect r = RectOf(part);
    if (part == bpDropDown) {
        // The drop-down's frame in PaintDropDown reaches left of the part's rectangle and past its
        // border, so a larger area is repainted.
        r.adjust(-2, -2, 2, 2);
        r.setLeft(r.left() - r.width() / 3);
    }
    update(r);
}

void TAeroWizardButton::UpdateAutoHeight()
{
    // FUpdatingSize blocks re-entry through resizeEvent while the resize below is in progress.
    if (!FAutoHeight || FUpdatingSize)
        return;
    FUpdatingSize = true;
    const TAeroPartRects r = PartRects();
    // The height follows the lowest shown circle; the drop-down is left out because its rectangle
    // spans Q to D - Q - 1, inside the circles' height.
    const int bottom = std::max(PartShown(r.Back) ? r.Back.bottom() + 1 : 0,
                                PartShown(r.Forward) ? r.Forward.bottom() + 1 : 0);
    resize(width(), bottom + 1);
    FUpdatingSize = false;
}

void TAeroWizardButton::ShowDropDown()
{
    if (!parentWidget() || !DropDownMenu)
        return;
    if (OnDropDown)
        OnDropDown(this);
    // exec blocks until the menu closes; only after that is the down state cleared and the part
    // repainted.
    DropDownMenu->exec(mapToGlobal(QPoint(0, height())));
    FDownButton = bpNone;
    InvalidatePart(bpDropDown);
}

void TAeroWizardButton::DoButtonClick(TButtonPart part)
{
    if (!OnClick || !isEnabled())
        return;
    if (part == bpBack && FBackEnabled)
        OnClick(this, wbBack);
    else if (part == bpForward && FForwardEnabled)
        OnClick(this, wbForward);
}

void TAeroWizardButton::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    UpdateAutoHeight();
}

void TAeroWizardButton::PressAt(QPoint p)
{
    const TButtonPart part = PartAtPoint(p);
    if (part == bpNone)
        return;
    FDownButton = part;
    InvalidatePart(part);
    // The drop-down opens on press, not on release. Pressing a circle while the widget has focus
    // makes that circle the focused part.
    if (part == bpDropDown && DropDownUsable()) {
        ShowDropDown();
    } else if (hasFocus() && (part == bpBack || part == bpForward) && part != FFocusedPart) {
        FFocusedPart = part;
        update();
    }
}

void TAeroWizardButton::mousePressEvent(QMouseEvent *e)
{
    QWidget::mousePressEvent(e);
    PressAt(e->position().toPoint());
}

void TAeroWizardButton::mouseDoubleClickEvent(QMouseEvent *e)
{
    // A double click counts as a second press, so two quick clicks travel twice.
    PressAt(e->position().toPoint());
}

void TAeroWizardButton::mouseMoveEvent(QMouseEvent *e)
{
    QWidget::mouseMoveEvent(e);
    const TButtonPart part = PartAtPoint(e->position().toPoint());
    if (part == FHotButton)
        return;
    QToolTip::hideText();
    const TButtonPart old = FHotButton;
    FHotButton = part;
    InvalidatePart(old);
    InvalidatePart(part);
}

void TAeroWizardButton::mouseReleaseEvent(QMouseEvent *e)
{
    QWidget::mouseReleaseEvent(e);
    const TButtonPart part = PartAtPoint(e->position().toPoint());
    // A click counts only when released over the part that was pressed; a release anywhere else
    // only clears the down state.
    if (part != bpNone && part == FDownButton) {
        FDownButton = bpNone;
        InvalidatePart(part);
        if (part == bpBack || part == bpForward)
            DoButtonClick(part);
    }
    if (FDownButton != bpNone) {
        const TButtonPart old = FDownButton;
        FDownButton = bpNone;
        InvalidatePart(old);
    }
}

void TAeroWizardButton::keyPressEvent(QKeyEvent *e)
{
    // Keys act only while the widget accepts tab focus and has it; every key is still passed on to
    // QWidget.
    if ((focusPolicy() & Qt::TabFocus) && hasFocus()) {
        switch (e->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            if (FFocusedPart == bpBack && (FButtonType == btBack || FButtonType == btBackForward))
                DoButtonClick(bpBack);
            else if (FFocusedPart == bpForward && (FButtonType == btForward || FButtonType == btBackForward))
                DoButtonClick(bpForward);
            break;
        case Qt::Key_Left:
        case Qt::Key_Up:
            if (FButtonType == btBackForward && FFocusedPart == bpForward) {
                FFocusedPart = bpBack;
                update();
            }
            break;
        case Qt::Key_Right:
        case Qt::Key_Down:
            if (FButtonType == btBackForward && FFocusedPart == bpBack) {
                FFocusedPart = bpForward;
                update();
            }
            break;
        case Qt::Key_F4:
            if (FDropDownButton && DropDownUsable()) {
                // F4 shows the drop-down as down for as long as the menu is open, then restores
                // it.
                FDownButton = bpDropDown;
                InvalidatePart(bpDropDown);
                ShowDropDown();
                FDownButton = bpNone;
                InvalidatePart(bpDropDown);
            }
            break;
        default:
            break;
        }
    }
    QWidget::keyPressEvent(e);
}

void TAeroWizardButton::enterEvent(QEnterEvent *e)
{
    QWidget::enterEvent(e);
    if (OnMouseEnter)
        OnMouseEnter(this);
}

void TAeroWizardButton::leaveEvent(QEvent *e)
{
    QWidget::leaveEvent(e);
    if (FHotButton != bpNone) {
        const TButtonPart old = FHotButton;
        FHotButton = bpNone;
        InvalidatePart(old);
    }
    if (OnMouseLeave)
        OnMouseLeave(this);
}

void TAeroWizardButton::changeEvent(QEvent *e)
{
    QWidget::changeEvent(e);
    // Enabling or disabling the widget changes every part's state, so the whole widget is
    // repainted.
    if (e->type() == QEvent::EnabledChange)
        update();
}

void TAeroWizardButton::focusInEvent(QFocusEvent *e)
{
    QWidget::focusInEvent(e);
    update();
}

void TAeroWizardButton::focusOutEvent(QFocusEvent *e)
{
    QWidget::focusOutEvent(e);
    update();
}

bool TAeroWizardButton::event(QEvent *e)
{
    if (e->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(e);
        // Each part has its own hint, and the tip is hidden where the hint is empty; returning
        // true keeps QWidget from showing the widget-wide tool tip.
        const QString hint = HintAt(help->pos());
        if (hint.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), hint, this);
        return true;
    }
    return QWidget::event(e);
}

// ---- painting ------------------------------------------------------------------------------

void TAeroWizardButton::paintEvent(QPaintEvent *)
{
    // The control has no background of its own: whatever lies behind it shows through.
    QPainter g(this);
    g.setRenderHint(QPainter::Antialiasing);
    // The frame joining the two circles is painted first, so the circles cover it.
    if (FButtonType == btBackForward)
        PaintFrame(g);
    if (FButtonType == btBack || FButtonType == btBackForward)
        PaintCircleButton(g, bpBack);
    if (FButtonType == btForward || FButtonType == btBackForward)
        PaintCircleButton(g, bpForward);
    if (FDropDownButton)
        PaintDropDown(g);
}

void TAeroWizardButton::PaintCircleButton(QPainter &g, TButtonPart part)
{
    const PartState state = StateOf(part);
    const CircleColors &c = kCircle[static_cast<int>(state)];
    const QRect pr = RectOf(part);
    // The circle is inset 2 pixels inside its part; S is its diameter, taken from the inset
    // height, and h is half of S.
    const int l = pr.left() + 2, t = pr.top() + 2, r = pr.right() + 1 - 2, b = pr.bottom() + 1 - 2;
    const int S = b - t, h = S / 2;
    const QRectF circle(l, t, S, S);
    g.setPen(Qt::NoPen);
    g.setBrush(c.Base);
    g.drawEllipse(circle);
    QPainterPath upper;
    ArcMoveTo(upper, circle, 180);
    ArcTo(upper, circle, 180, 180);
    upper.closeSubpath();
    if (state != PartState::Disabled) {
        QPainterPath chord;
        ArcMoveTo(chord, circle, 5);
        ArcTo(chord, circle, 5, 170);
        chord.closeSubpath();
        // Except when disabled, a glow fills the lower chord (5 to 175 degrees clockwise), and the
        // upper half is repainted in the base colour before the shine is laid over it.
        g.setBrush(Gradient(QRectF(l, t + h + 1, r - l, h - 1), c.GlowTop, c.GlowBottom));
        g.drawPath(chord);
        g.setBrush(c.Base);
        g.drawPath(upper);
    }
    g.setBrush(Gradient(QRectF(l, t, r - l, h + 1), c.ShineTop, c.ShineBottom));
    g.drawPath(upper);
    g.setBrush(Qt::NoBrush);
    const QRectF inner(l + 1, t + 1, S - 2, S - 2);
    QPainterPath lowerArc;
    ArcMoveTo(lowerArc, inner, 0);
    ArcTo(lowerArc, inner, 0, 180);
    // Thin rings run just inside the edge, the lower half and the upper half each with its own
    // vertical gradient; the outer edge then gets a darker lower half under a full outline.
    g.setPen(QPen(QBrush(Gradient(QRectF(l, t + h, S, h + 1), c.LowerRingTop, c.LowerRingBottom)), 1.6));
    g.drawPath(lowerArc);
    QPainterPath upperArc;
    ArcMoveTo(upperArc, inner, 180);
    ArcTo(upperArc, inner, 180, 180);
    g.setPen(QPen(QBrush(Gradient(QRectF(l, t, S, h + 2), c.UpperRingTop, c.UpperRingBottom)), 1.5));
    g.drawPath(upperArc);
    QPainterPath outerLow;
    ArcMoveTo(outerLow, circle, 0);
    ArcTo(outerLow, circle, 0, 180);
    g.setPen(QPen(c.OuterLow, 1.5));
    g.drawPath(outerLow);
    g.setPen(QPen(c.Outer, 1.5));
    g.drawEllipse(circle);
    PaintArrow(g, EdgeRect(l, t, r, b), part == bpBack, state == PartState::Disabled);
    // The dotted ring is drawn only on the focused part, and only while that part is enabled and
    // the widget has focus and accepts tab focus.
    if (part == FFocusedPart && state != PartState::Disabled && hasFocus() && (focusPolicy() & Qt::TabFocus)) {
        g.setPen(QPen(Qt::black, 1, Qt::DotLine));
        g.drawEllipse(QRectF(l + 3, t + 3, r - l - 6, S - 6));
    }
}

void TAeroWizardButton::PaintArrow(QPainter &g, const QRect &rr, bool back, bool disabled)
{
    const int l = rr.left(), t = rr.top(), r = rr.right() + 1, b = rr.bottom() + 1;
    // The shaft is about half the width, the heads are half the shaft, and the pen is an eighth of
    // the width: w = 50 gives L = 26, k = 13, p = 6.25 and e of about 1.56.
    const int w = r - l, L = w / 2 + 1, k = L / 2;
    const double p = w / 8.0, e = p / 4.0;
    const int y = t + (b - t) / 2, x0 = l + (w - L) / 2;
    const QColor white(255, 255, 255);
    const QColor greyTop = Argb(160, 255, 255, 255), grey = Argb(180, 200, 200, 200);
    auto pen = [&](const QBrush &brush) { return QPen(brush, p, Qt::SolidLine, Qt::RoundCap); };
    const QPointF tip = back ? QPointF(x0, y) : QPointF(x0 + L, y);
    // dir turns the heads back over the shaft: rightwards from a tip on the left for back,
    // leftwards from a tip on the right for forward.
    const double dir = back ? 1.0 : -1.0;
    g.setPen(pen(disabled ? grey : white));
    g.drawLine(QPointF(x0, y), QPointF(x0 + L, y));
    const QPointF upperFrom(tip.x(), disabled ? y + 1 : y + e);
    g.setPen(pen(disabled ? greyTop : white));
    g.drawLine(upperFrom, QPointF(tip.x() + dir * k, y - k + 1));
    QBrush lower = disabled ? QBrush(grey)
                            : QBrush(Gradient(QRectF(x0, y - p, L, L), white, Argb(200, 200, 200, 200),
                                              back ? 30.0 : 120.0));
    g.setPen(pen(lower));
    g.drawLine(QPointF(tip.x(), y - e), QPointF(tip.x() + dir * k, y + k - 1));
}

void TAeroWizardButton::PaintFrame(QPainter &g)
{
    const QRect B = RectOf(bpBack), F = RectOf(bpForward);
    const int bl = B.left(), bt = B.top(), br = B.right() + 1, bb = B.bottom() + 1;
    const int fl = F.left(), ft = F.top(), fr = F.right() + 1, fb = F.bottom() + 1;
    // D is the circle height, a about half of it, bw half the back rectangle's width, and m the x
    // midway in the gap. d, an eighth of D and at least 1, is how far the joining curves dip
    // inward.
    const int D = bb - bt, a = (D - 1) / 2, bw = (br - bl) / 2, m = br + (fl - br) / 2;
    const int d = D > 7 ? D / 8 : 1;
    const double boxW = fr - bl - 1;
    const QRectF bBox(bl, bt, D, D), fBox(fl, ft, D, D);

    QPainterPath up;
    ArcMoveTo(up, bBox, 180);
    ArcTo(up, bBox, 180, 90);
    // The upper outline runs along the back circle's quarter from 180 to 270, curves across the
    // gap to the top of the forward circle, and ends on that circle's quarter from 270 to 360. It
    // is first stroked as a fading dark line, then closed and filled as a shadow.
    up.quadTo(QPointF(m, bt + d - 1), QPointF(fl + bw, ft));
    ArcTo(up, fBox, -90, 90);
    g.setBrush(Qt::NoBrush);
    g.setPen(QPen(QBrush(Gradient(QRectF(bl, bt, boxW, a + 1), Argb(50, 0, 0, 0), Argb(0, 0, 0, 0))), 1.5));
    g.drawPath(up);
    up.closeSubpath();
    g.setPen(Qt::NoPen);
    g.setBrush(Gradient(QRectF(bl, bt, boxW, a + 1), Argb(50, 0, 0, 0), Argb(10, 0, 0, 0)));
    g.drawPath(up);

    QPainterPath low;
    ArcMoveTo(low, fBox, 0);
    ArcTo(low, fBox, 0, 90);
    // The lower outline mirrors the upper one through the lower quarters (0 to 90 on the forward
    // circle, 90 to 180 on the back one), with a light rim and a light fill.
    low.quadTo(QPointF(m, bb - d), QPointF(br - bw, bb));
    ArcTo(low, bBox, 90, 90);
    g.setBrush(Qt::NoBrush);
    g.setPen(QPen(QBrush(Gradient(QRectF(bl, bt + a, boxW, a + 2), Argb(0, 255, 255, 255),
                                  Argb(120, 255, 255, 255))),
                  1.6));
    g.drawPath(low);
    low.closeSubpath();
    g.setPen(Qt::NoPen);
    g.setBrush(Gradient(QRectF(bl, bt + a, boxW, a), Argb(10, 255, 255, 255), Argb(100, 255, 255, 255)));
    g.drawPath(low);
    (void)fb;
}

void TAeroWizardButton::PaintDropDown(QPainter &g)
{
    const PartState state = StateOf(bpDropDown);
    const QRect P0 = RectOf(bpDropDown);
    // Nothing is painted for a drop-down part that isn't shown.
    if (!PartShown(P0))
        return;
    const int pl = P0.left(), pt = P0.top(), pb = P0.bottom() + 1;
    int rl = pl - (pb - pt) / 5, rt = pt, rr = P0.right() + 1, rb = pb;
    // Only hot and down get a frame: three nested outlines 1 pixel apart, open on the left, with
    // the innermost closed by a curve bowing toward the part's left edge and filled. The arrow's
    // box then shrinks by 2 pixels on each side.
    if (state == PartState::Hot || state == PartState::Down) {
        const bool down = state == PartState::Down;
        const QColor frames[3] = {Argb(60, 255, 255, 255),
                                  down ? Argb(255, 91, 107, 114) : Argb(150, 100, 100, 100),
                                  down ? Argb(220, 68, 85, 85) : Argb(130, 255, 255, 255)};
        for (int i = 0; i < 3; ++i) {
            const int l = rl + i, t = rt + i, r = rr - i, b = rb - i;
            QPainterPath o;
            o.moveTo(l - 1, t);
            o.lineTo(r - 4, t);
            ArcTo(o, QRectF(r - 4, t, 4, 4), 270, 90);
            o.lineTo(r, b - 4);
            ArcTo(o, QRectF(r - 4, b - 4, 4, 4), 0, 90);
            o.lineTo(l, b);
            g.setBrush(Qt::NoBrush);
            g.setPen(QPen(frames[i], 1));
            g.drawPath(o);
            if (i == 2) {
                o.quadTo(QPointF(pl, t + (b - t) / 2), QPointF(l, t));
                g.setPen(Qt::NoPen);
                g.setBrush(Gradient(QRectF(l, t, r - l, b - t), down ? Argb(40, 100, 124, 124) : Argb(40, 255, 255, 255),
                                    down ? Argb(150, 100, 124, 124) : Argb(150, 255, 255, 255)));
                g.drawPath(o);
            }
        }
        rl += 2;
        rt += 2;
        rr -= 2;
        rb -= 2;
    }
    // t, a quarter of the part's height, is the triangle's height and one more than half its
    // width; a height of 48 gives t = 12 and a triangle 22 pixels wide.
    const int t = Nearest((pb - pt) / 4.0);
    // ty is the downward tip, placed halfway down the box below its top t pixels.
    const int cx = rl + (rr - rl) / 2, ty = rt + t + (rb - rt - t) / 2;
    QPolygonF tri;
    tri << QPointF(cx, ty) << QPointF(cx - t + 1, ty - t) << QPointF(cx + t - 1, ty - t);
    const bool disabled = state == PartState::Disabled;
    g.setPen(Qt::NoPen);
    if (disabled)
        g.setBrush(Argb(120, 255, 255, 255));
    else
        g.setBrush(Gradient(QRectF(cx - t, ty - t - 1, rr - rl, t), QColor(50, 181, 218), QColor(56, 116, 187)));
    g.drawPolygon(tri);
    g.setPen(QPen(disabled ? QColor(140, 147, 146) : QColor(4, 40, 88), 1.5));
    g.drawLine(QPointF(cx - t + 1, ty - t + 1), QPointF(cx, ty));
    g.drawLine(QPointF(cx, ty), QPointF(cx + t - 1, ty - t + 1));
    g.drawLine(QPointF(cx - t + 2, ty - t), QPointF(cx + t - 2, ty - t));
}

} // namespace tessary

/*
 * Implements the paint box's back-buffered painting and passes Qt mouse, hover, resize and
 * context-menu events on to the owner's callbacks. A full paint rebuilds the buffer at the
 * widget's size, fills it with the background, runs OnPaint and then redraws the canvas's
 * transient marks. After that, paint events only copy the exposed rectangle out of the buffer. The
 * canvas draws into the buffer and asks for an update of each changed rectangle, except while a
 * full paint is running.
 */
#include "components/viewer/kvq_paint_box.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <exception>

namespace tessary {

TKVQPaintBox::TKVQPaintBox(QWidget *Parent)
    : QWidget(Parent), fCanvas(&fBuffer), fBackground(palette().color(QPalette::Window))
{
    // Every pixel comes from the buffer, so Qt need not erase the widget before painting.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Tracking delivers moves with no button pressed, so OnMouseMove also follows the hovering
    // mouse.
    setMouseTracking(true);
    fCanvas.OnChanged = [this](const QRect &R) {
        if (!fPainting)
            update(R);
    };
}

void TKVQPaintBox::Invalidate()
{
    fFullPaint = true;
    update();
}

void TKVQPaintBox::SetBackground(const QColor &Color)
{
    fBackground = Color;
    Invalidate();
}

void TKVQPaintBox::PaintNow()
{
    if (fFullPaint)
        FullPaint();
}

void TKVQPaintBox::FullPaint()
{
    fFullPaint = false;
    // The buffer is reallocated only when the size changed; expandedTo keeps a negative size at
    // zero, and a zero size gives a null image, which ends the paint.
    if (fBuffer.size() != size())
        fBuffer = QImage(size().expandedTo(QSize(0, 0)), QImage::Format_RGB32);
    if (fBuffer.isNull())
        return;
    fBuffer.fill(fBackground);
    // While this is set, canvas drawing done by OnPaint and the transient redraw schedules no
    // extra updates.
    fPainting = true;
    try {
        if (OnPaint)
            OnPaint();
        fCanvas.RedrawTransients();
    } catch (const std::exception &) {
        // A failing overlay must not take the event loop down; the drawing stays shown.
    }
    fPainting = false;
}

void TKVQPaintBox::paintEvent(QPaintEvent *Event)
{
    if (width() <= 0 || height() <= 0)
        return;
    if (fFullPaint || fBuffer.size() != size())
        FullPaint();
    QPainter p(this);
    const QRect r = Event->rect();
    p.drawImage(r, fBuffer, r);
}

void TKVQPaintBox::resizeEvent(QResizeEvent *Event)
{
    QWidget::resizeEvent(Event);
    fFullPaint = true;
    if (OnResize)
        OnResize();
}

void TKVQPaintBox::mousePressEvent(QMouseEvent *Event)
{
    if (OnMouseDown)
        OnMouseDown(Event->button(), TShiftState{Event->modifiers(), Event->buttons()},
                    Event->position().toPoint().x(), Event->position().toPoint().y());
}

void TKVQPaintBox::mouseMoveEvent(QMouseEvent *Event)
{
    if (OnMouseMove)
        OnMouseMove(TShiftState{Event->modifiers(), Event->buttons()},
                    Event->position().toPoint().x(), Event->position().toPoint().y());
}

void TKVQPaintBox::mouseReleaseEvent(QMouseEvent *Event)
{
    if (OnMouseUp)
        OnMouseUp(Event->button(), TShiftState{Event->modifiers(), Event->buttons()},
                  Event->position().toPoint().x(), Event->position().toPoint().y());
}

void TKVQPaintBox::enterEvent(QEnterEvent *Event)
{
    QWidget::enterEvent(Event);
    if (OnMouseEnter)
        OnMouseEnter();
}

void TKVQPaintBox::leaveEvent(QEvent *Event)
{
    QWidget::leaveEvent(Event);
    if (OnMouseLeave)
        OnMouseLeave();
}

void TKVQPaintBox::contextMenuEvent(QContextMenuEvent *Event)
{
    if (fPopupMenu && fAutoPopup)
        fPopupMenu->popup(Event->globalPos());
}

} // namespace tessary

// The paint box of a viewer: a widget with a retained back buffer. A full paint (after
// Invalidate or a resize) fills the buffer with the background colour, lets the owner
// render the visible part of the drawing and its overlays into it (OnPaint), and draws
// the transient marks again; every other paint event only copies the buffer. Drawing
// between paints goes into the buffer through Canvas() and schedules an update of what
// changed.
#pragma once

#include "components/viewer/kvq_canvas.h"
#include "components/viewer/kvq_shift_state.h"

#include <QImage>
#include <QWidget>

#include <functional>

class QMenu;

namespace tessary {

using TPaintBoxMouseEvent =
    std::function<void(Qt::MouseButton Button, TShiftState Shift, int X, int Y)>;
using TPaintBoxMoveEvent = std::function<void(TShiftState Shift, int X, int Y)>;

class TKVQPaintBox : public QWidget
{
    Q_OBJECT
public:
    explicit TKVQPaintBox(QWidget *Parent = nullptr);

    TKVQCanvas &Canvas() { return fCanvas; }
    const QImage &Buffer() const { return fBuffer; }

    // Asks for a full paint at the next paint event.
    void Invalidate();
    bool FullPaintPending() const { return fFullPaint; }
    // Performs a pending full paint into the buffer now (tests, benchmarks).
    void PaintNow();

    QColor Background() const { return fBackground; }
    void SetBackground(const QColor &Color);

    QMenu *PopupMenu() const { return fPopupMenu; }
    void SetPopupMenu(QMenu *Menu) { fPopupMenu = Menu; }
    bool AutoPopup() const { return fAutoPopup; }
    void SetAutoPopup(bool Value) { fAutoPopup = Value; }

    std::function<void()> OnPaint;
    TPaintBoxMouseEvent OnMouseDown;
    TPaintBoxMoveEvent OnMouseMove;
    TPaintBoxMouseEvent OnMouseUp;
    std::function<void()> OnMouseEnter;
    std::function<void()> OnMouseLeave;
    std::function<void()> OnResize;

protected:
    void paintEvent(QPaintEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;
    void mousePressEvent(QMouseEvent *Event) override;
    void mouseMoveEvent(QMouseEvent *Event) override;
    void mouseReleaseEvent(QMouseEvent *Event) override;
    void enterEvent(QEnterEvent *Event) override;
    void leaveEvent(QEvent *Event) override;
    void contextMenuEvent(QContextMenuEvent *Event) override;

private:
    void FullPaint();

    QImage fBuffer;
    TKVQCanvas fCanvas;
    QColor fBackground;
    bool fFullPaint = true;
    bool fPainting = false;
    QMenu *fPopupMenu = nullptr;
    bool fAutoPopup = true;
};

} // namespace tessary

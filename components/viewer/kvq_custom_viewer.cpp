#include "components/viewer/kvq_custom_viewer.h"

#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>

namespace tessary {

TKVQCustomViewer::TKVQCustomViewer(QWidget *Parent) : QWidget(Parent)
{
    setFocusPolicy(Qt::ClickFocus);
}

void TKVQCustomViewer::SetPaintInhibit(bool Value)
{
    if (Value == fPaintInhibit)
        return;
    fPaintInhibit = Value;
    if (!fPaintInhibit)
        RepaintViewer();
}

bool TKVQCustomViewer::Error(QString &ErrorMess)
{
    ErrorMess.clear();
    return false;
}

void TKVQCustomViewer::KeyPressed(TShiftState)
{
    // A synthetic move lets the tool cursor follow Shift and Ctrl.
    QCursor::setPos(QCursor::pos());
}

void TKVQCustomViewer::SizeChange()
{
    UpdatePanWindow();
    if (OnStatusChange)
        OnStatusChange(this);
}

void TKVQCustomViewer::StatusChange()
{
    if (OnStatusChange)
        OnStatusChange(this);
}

void TKVQCustomViewer::doRotate(int, TColor) { SizeChange(); }
void TKVQCustomViewer::ZoomAt(double, double, double) { SizeChange(); }
void TKVQCustomViewer::ZoomAtScreen(int, int, double) { SizeChange(); }
void TKVQCustomViewer::ZoomCenter(double, double, double) { SizeChange(); }
void TKVQCustomViewer::ZoomCenterScreen(int, int, double) { SizeChange(); }

void TKVQCustomViewer::keyPressEvent(QKeyEvent *Event)
{
    QWidget::keyPressEvent(Event);
    KeyPressed(TShiftState{Event->modifiers(), QGuiApplication::mouseButtons()});
}

void TKVQCustomViewer::keyReleaseEvent(QKeyEvent *Event)
{
    QWidget::keyReleaseEvent(Event);
    KeyPressed(TShiftState{Event->modifiers(), QGuiApplication::mouseButtons()});
}

} // namespace tessary

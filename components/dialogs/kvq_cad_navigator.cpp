#include "components/dialogs/kvq_cad_navigator.h"

#include <QEnterEvent>
#include <QGuiApplication>
#include <QPainter>

namespace tessary {

TKVQCadNavigator::TKVQCadNavigator(QWidget *Parent) : QWidget(Parent)
{
    setAutoFillBackground(false);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

bool TKVQCadNavigator::LoadFromFile(const QString &FileName)
{
    Clear();
    TCadReadResult r = ReadCadFile(FileName);
    if (!r.Drawing) {
        fLastError = r.Error;
        return false;
    }
    fDrawing = std::move(r.Drawing);
    fLayout = CadDefaultLayout(*fDrawing);
    update();
    return true;
}

void TKVQCadNavigator::Clear()
{
    fDrawing.reset();
    fLastError.clear();
    fLayout = 0;
    update();
}

bool TKVQCadNavigator::SetCurrentLayout(int Index)
{
    if (!fDrawing || Index < 0 || Index >= static_cast<int>(fDrawing->Layouts.size()))
        return false;
    fLayout = Index;
    update();
    return true;
}

void TKVQCadNavigator::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    if (fDrawing && fLayout < static_cast<int>(fDrawing->Layouts.size()))
        RenderCadLayout(fDrawing->Layouts[fLayout], p, rect());
}

void TKVQCadNavigator::SetTakeoffCursor(TCursor Value)
{
    fTakeoffCursor = Value;
    UpdateCursor(TShiftState{QGuiApplication::queryKeyboardModifiers(), {}});
}

void TKVQCadNavigator::UpdateCursor(TShiftState KeyState)
{
    int tool = Tool;
    if (KeyState.Shift() && KeyState.Ctrl())
        tool = ToolControlShift;
    else if (KeyState.Shift())
        tool = ToolShift;
    else if (KeyState.Ctrl())
        tool = ToolControl;
    switch (tool) {
    case 0:
        fCursor = fTakeoffCursor;
        break;
    case 1:
    case 4:
        fCursor = crKVQZoomIn;
        break;
    case 2:
        fCursor = crKVQZoomSelection;
        break;
    case 3:
    case 5:
        fCursor = crKVQHand;
        break;
    default:
        break; // other tools keep the cursor they found
    }
    setCursor(KVQCursor(fCursor));
    fMouseRect = tool == 2;
    if (OnUpdateCursor)
        OnUpdateCursor(fCursor == fTakeoffCursor, this);
}

void TKVQCadNavigator::enterEvent(QEnterEvent *Event)
{
    QWidget::enterEvent(Event);
    UpdateCursor(TShiftState{QGuiApplication::queryKeyboardModifiers(), {}});
    if (OnMouseEnter)
        OnMouseEnter(this);
}

void TKVQCadNavigator::leaveEvent(QEvent *Event)
{
    QWidget::leaveEvent(Event);
    if (OnMouseExit)
        OnMouseExit(this);
}

} // namespace tessary

#include "components/viewer/kvq_custom_viewer.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>

#include <algorithm>
#include <vector>

namespace tessary {

namespace {

// A viewer takes no keyboard focus, yet its tool cursor follows Shift and Ctrl: one filter
// on the application hands every key press and release to the viewers under the mouse.
class TViewerKeyPreview : public QObject
{
public:
    static void Add(TKVQCustomViewer *Viewer)
    {
        if (!QCoreApplication::instance())
            return;
        if (!fInstance) {
            fInstance = new TViewerKeyPreview(QCoreApplication::instance());
            QCoreApplication::instance()->installEventFilter(fInstance);
        }
        fInstance->fViewers.push_back(Viewer);
    }

    static void Remove(TKVQCustomViewer *Viewer)
    {
        if (!fInstance)
            return;
        auto &v = fInstance->fViewers;
        v.erase(std::remove(v.begin(), v.end(), Viewer), v.end());
        if (v.empty())
            delete fInstance.data();
    }

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        // A key event travels up from the focus widget through its parents, passing here
        // at each: handing it over again changes nothing.
        if (Event->type() == QEvent::KeyPress || Event->type() == QEvent::KeyRelease) {
            const TShiftState shift = KeyShiftState(*static_cast<QKeyEvent *>(Event));
            QWidget *under = QApplication::widgetAt(QCursor::pos());
            for (TKVQCustomViewer *viewer : fViewers)
                if (under && (viewer == under || viewer->isAncestorOf(under))) {
                    viewer->KeyPressed(shift);
                    break;
                }
        }
        return QObject::eventFilter(Watched, Event);
    }

private:
    using QObject::QObject;
    static inline QPointer<TViewerKeyPreview> fInstance;
    std::vector<TKVQCustomViewer *> fViewers;
};

} // namespace

TShiftState KeyShiftState(const QKeyEvent &Event)
{
    // Window systems report the keys held before the event; the key itself decides.
    Qt::KeyboardModifiers keys = Event.modifiers();
    const bool down = Event.type() == QEvent::KeyPress;
    if (Event.key() == Qt::Key_Shift)
        keys.setFlag(Qt::ShiftModifier, down);
    else if (Event.key() == Qt::Key_Control)
        keys.setFlag(Qt::ControlModifier, down);
    return TShiftState{keys, QGuiApplication::mouseButtons()};
}

TKVQCustomViewer::TKVQCustomViewer(QWidget *Parent) : QWidget(Parent)
{
    setFocusPolicy(Qt::ClickFocus);
    TViewerKeyPreview::Add(this);
}

TKVQCustomViewer::~TKVQCustomViewer()
{
    TViewerKeyPreview::Remove(this);
}

void TKVQCustomViewer::SetPaintInhibit(bool Value)
{
    if (Value == fPaintInhibit)
        return;
    fPaintInhibit = Value;
    if (!fPaintInhibit)
        RepaintViewer();
}

bool TKVQCustomViewer::MouseIsOver(const QWidget *Widget)
{
    const QWidget *under = QApplication::widgetAt(QCursor::pos());
    return under && Widget && (under == Widget || Widget->isAncestorOf(under));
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
    StatusChange();
}

void TKVQCustomViewer::StatusChange()
{
    if (OnStatusChange && !fStatusQuiet)
        OnStatusChange(this);
}

void TKVQCustomViewer::doRotate(int, TColor)
{
    SizeChange();
}
void TKVQCustomViewer::ZoomAt(double, double, double)
{
    SizeChange();
}
void TKVQCustomViewer::ZoomAtScreen(int, int, double)
{
    SizeChange();
}
void TKVQCustomViewer::ZoomCenter(double, double, double)
{
    SizeChange();
}
void TKVQCustomViewer::ZoomCenterScreen(int, int, double)
{
    SizeChange();
}

void TKVQCustomViewer::keyPressEvent(QKeyEvent *Event)
{
    QWidget::keyPressEvent(Event);
    KeyPressed(KeyShiftState(*Event));
}

void TKVQCustomViewer::keyReleaseEvent(QKeyEvent *Event)
{
    QWidget::keyReleaseEvent(Event);
    KeyPressed(KeyShiftState(*Event));
}

} // namespace tessary

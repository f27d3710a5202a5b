#include "components/viewer/kvq_mag_pan_base.h"

#include <QCloseEvent>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QSlider>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tessary {

namespace {

// Scaled coordinates can come from any rectangle the owner hands over: keep them in int.
int ClampRound(double V)
{
    if (!std::isfinite(V))
        return 0;
    const double r = std::nearbyint(V);
    if (r <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    if (r >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return static_cast<int>(r);
}

} // namespace

// ---- TfrmMagPan_Base --------------------------------------------------------------------

TfrmMagPan_Base::TfrmMagPan_Base(QWidget *Owner)
    // Minimise and maximise but no close button: the window comes and goes with its
    // component. Window managers that ignore the hint can still close it (closeEvent).
    : QWidget(Owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinMaxButtonsHint |
                         Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("frmMagPan_Base"));
    setWindowTitle(QStringLiteral("Pellcast Pan Window"));
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    setMinimumSize(163, 146);

    Panel1 = new QFrame(this);
    Panel1->setFrameShape(QFrame::Panel);
    Panel1->setFrameShadow(QFrame::Sunken);
    Label1 = new QLabel(QStringLiteral("Zoom:"), Panel1);
    Label1->adjustSize();
    Label1->move(8, 4);
    TrackBar1 = new QSlider(Qt::Horizontal, Panel1);
    TrackBar1->setGeometry(40, 2, 134, 20);
    TrackBar1->setRange(1, 100);
    TrackBar1->setValue(1);
    TrackBar1->setTickPosition(QSlider::TicksBelow);
    TrackBar1->setTickInterval(10);
    TrackBar1->setSingleStep(1);
    TrackBar1->setPageStep(5);
    Panel1->installEventFilter(this);

    FormPosSaver1 = std::make_unique<TFormPosSaver>(this);
    FormPosSaver1->SetUseRegistry(false);
    // Until its component names a place for the settings the window keeps none.
    FormPosSaver1->SetEnabled(false);
    resize(182, 150);
    LayoutPanel();
}

TfrmMagPan_Base::~TfrmMagPan_Base()
{
    // The saver watches this form: it goes first.
    FormPosSaver1.reset();
}

bool TfrmMagPan_Base::ShowTrackBar() const
{
    return !Panel1->isHidden();
}

void TfrmMagPan_Base::SetShowTrackBar(bool Value)
{
    Panel1->setVisible(Value);
    LayoutContent();
}

QSize TfrmMagPan_Base::ContentSize() const
{
    const int h = height() - (ShowTrackBar() ? PanelHeight : 0);
    return QSize(width(), std::max(0, h));
}

void TfrmMagPan_Base::SetContentSize(int ContentW, int ContentH)
{
    resize(ContentW, ContentH + (ShowTrackBar() ? PanelHeight : 0));
}

void TfrmMagPan_Base::showEvent(QShowEvent *Event)
{
    QWidget::showEvent(Event);
    // The saver has read the stored placement just before (its show hook runs first).
    if (FormPosSaver1->Enabled())
        FormPosSaver1->ApplyPlacement();
    fHaveShown = true;
}

void TfrmMagPan_Base::closeEvent(QCloseEvent *Event)
{
    QWidget::closeEvent(Event);
    if (Event->isAccepted() && OnClosed)
        OnClosed();
}

void TfrmMagPan_Base::resizeEvent(QResizeEvent *Event)
{
    QWidget::resizeEvent(Event);
    LayoutPanel();
    LayoutContent();
}

void TfrmMagPan_Base::LayoutPanel()
{
    Panel1->setGeometry(0, height() - PanelHeight, width(), PanelHeight);
}

bool TfrmMagPan_Base::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == Panel1 && Event->type() == QEvent::Resize)
        Panel1Resize();
    return QWidget::eventFilter(Watched, Event);
}

void TfrmMagPan_Base::Panel1Resize()
{
    const int left = Label1->width() + 16;
    TrackBar1->setGeometry(left, TrackBar1->y(), std::max(0, Panel1->width() - left - 8),
                           TrackBar1->height());
    fFrequency = Panel1->width() >= 240 ? 5 : 10;
    TrackBar1->setTickInterval(fFrequency);
}

// ---- TKVQMagPan_Base --------------------------------------------------------------------

TKVQMagPan_Base::TKVQMagPan_Base(QObject *Owner) : QObject(Owner) {}

TKVQMagPan_Base::~TKVQMagPan_Base()
{
    if (fMagPan)
        delete fMagPan.data();
}

QWidget *TKVQMagPan_Base::OwnerWidget() const
{
    return qobject_cast<QWidget *>(parent());
}

void TKVQMagPan_Base::SetVisible(bool Value)
{
    if (Value)
        OpenWindow();
    else if (fMagPan)
        FreeWindow();
}

void TKVQMagPan_Base::Restore()
{
    if (fMagPan)
        fMagPan->setWindowState(fMagPan->windowState() &
                                ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
}

void TKVQMagPan_Base::OpenWindow()
{
    if (!fMagPan)
        return;
    fMagPan->OnClosed = [this] { ForgetWindow(); };
    fMagPan->SetUseRegistry(fUseRegistry);
    fMagPan->SetININame(fININame);
    fMagPan->SetRegKey(fRegKey);
    fMagPan->setWindowTitle(fCaption);
    fMagPan->SetRegRootKey(f_RegRootKey);
    // Without a place to keep it the window simply opens where it is: no complaint about
    // an unnamed settings file at every show.
    fMagPan->FormPosSaver1->SetEnabled(fUseRegistry ? !fRegKey.isEmpty() : !fININame.isEmpty());
}

void TKVQMagPan_Base::FreeWindow()
{
    if (!fMagPan)
        return;
    TfrmMagPan_Base *form = fMagPan.data();
    fMagPan.clear();
    form->OnClosed = nullptr;
    form->close();
    delete form;
}

// Closed by the window manager: the component reads as closed at once and opens a new
// window next time. The form itself goes once its close event is through.
void TKVQMagPan_Base::ForgetWindow()
{
    TfrmMagPan_Base *form = fMagPan.data();
    if (!form)
        return;
    fMagPan.clear();
    form->OnClosed = nullptr;
    form->deleteLater();
}

// ---- TfrmLMagPan_Base -------------------------------------------------------------------

TfrmLMagPan_Base::TfrmLMagPan_Base(QWidget *Owner) : TfrmMagPan_Base(Owner)
{
    setObjectName(QStringLiteral("frmLMagPan_Base"));
    setWindowTitle(QStringLiteral("LEAD Mag/Pan Base"));
    PaintBox1 = new TKVQPaintBox(this);
    PaintBox1->SetBackground(palette().color(QPalette::Base));
    TrackBar1->setMaximum(200);
    QObject::connect(TrackBar1, &QSlider::valueChanged, this, [this](int) {
        try {
            TrackBar1Change();
        } catch (const std::exception &) {
            // The owner's zoom handler failed; the track bar keeps its position.
        }
    });
    resize(316, 200);
    LayoutContent();
}

void TfrmLMagPan_Base::LayoutContent()
{
    if (!PaintBox1)
        return;
    const QSize s = ContentSize();
    PaintBox1->setGeometry(0, 0, s.width(), s.height());
}

void TfrmLMagPan_Base::UpdateScaleFromRects()
{
    if (fDrawingRect.Height() != 0)
        fScaleX = fScale = static_cast<double>(fPictureRect.Height()) / fDrawingRect.Height();
}

void TfrmLMagPan_Base::setDrawingRect(const TRect &Value)
{
    fDrawingRect = Value;
    UpdateScaleFromRects();
}

void TfrmLMagPan_Base::SetPictureRect(const TRect &Value)
{
    fPictureRect = Value;
    UpdateScaleFromRects();
}

int TfrmLMagPan_Base::Zoom() const
{
    return TrackBar1->value();
}

void TfrmLMagPan_Base::SetZoom(int Value)
{
    if (fZoomChange)
        return;
    TFlagGuard guard(fZoomChange);
    TrackBar1->setValue(Value);
}

void TfrmLMagPan_Base::TrackBar1Change()
{
    if (fZoomChange)
        return;
    TFlagGuard guard(fZoomChange);
    if (OnZoom && isVisible())
        OnZoom(TrackBar1->value(), this);
}

int TfrmLMagPan_Base::XToBox(double X) const
{
    return ClampRound((X - fPictureRect.Left) * fScaleX + fBoxOrigin.x());
}

int TfrmLMagPan_Base::YToBox(double Y) const
{
    return ClampRound((Y - fPictureRect.Top) * fScale + fBoxOrigin.y());
}

// A paint box without height has no scale: every box point is the picture's corner
// rather than a division by zero.
int TfrmLMagPan_Base::XFromBox(int X) const
{
    if (!(fScaleX > 0))
        return fPictureRect.Left;
    return ClampRound((X - fBoxOrigin.x()) / fScaleX + fPictureRect.Left);
}

int TfrmLMagPan_Base::YFromBox(int Y) const
{
    if (!(fScale > 0))
        return fPictureRect.Top;
    return ClampRound((Y - fBoxOrigin.y()) / fScale + fPictureRect.Top);
}

void TfrmLMagPan_Base::PaintDrawing(const TRect &Src, const TRect &Dest)
{
    try {
        PaintBox1->Canvas().Paint([&](QPainter &p) { OnPaintDrawing(&p, Src, Dest, this); });
    } catch (const std::exception &) {
        // The owner's painting failed: the window shows its background instead.
    }
}

// ---- TKVQLMagPan_Base -------------------------------------------------------------------

TKVQLMagPan_Base::TKVQLMagPan_Base(QObject *Owner) : TKVQMagPan_Base(Owner) {}

TfrmLMagPan_Base *TKVQLMagPan_Base::Form() const
{
    return static_cast<TfrmLMagPan_Base *>(fMagPan.data());
}

void TKVQLMagPan_Base::SetDrawingRect(const TRect &Value)
{
    fDrawingRect = Value;
    if (Form())
        Form()->setDrawingRect(Value);
}

void TKVQLMagPan_Base::SetPictureRect(const TRect &Value)
{
    fPictureRect = Value;
    if (Form())
        Form()->SetPictureRect(Value);
}

void TKVQLMagPan_Base::SetOnPaintDrawing(TKVQMagPanPaintEvent Value)
{
    fOnPaintDrawing = std::move(Value);
    if (Form())
        Form()->OnPaintDrawing = fOnPaintDrawing;
}

void TKVQLMagPan_Base::SetOnZoom(TZoomNotifyEvent Value)
{
    fOnZoom = std::move(Value);
    if (Form())
        Form()->OnZoom = fOnZoom;
}

void TKVQLMagPan_Base::OpenWindow()
{
    TKVQMagPan_Base::OpenWindow();
    TfrmLMagPan_Base *form = Form();
    if (!form)
        return;
    form->SetLEADImage(fLEADImage);
    form->setDrawingRect(fDrawingRect);
    form->OnPaintDrawing = fOnPaintDrawing;
    form->OnZoom = fOnZoom;
}

} // namespace tessary

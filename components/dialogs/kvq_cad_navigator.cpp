/*
 * Shows one layout of a CAD drawing that is read and rendered off the GUI thread. LoadFromFile
 * starts a read on a one-thread pool, and its result is posted back to TakeDrawing. paintEvent
 * compares the stored picture's key (drawing serial, layout, size, pixel ratio, rotation) with the
 * current one; when they differ, MakePicture renders on a second pool and posts the image to
 * TakePicture, which repaints. Each job holds a shared atomic flag: cancelling sets the flag and
 * drops the control's copy, and a posted result is taken only while its flag is unset and still
 * current. The control also picks a cursor per tool from Shift and Ctrl, and converts between
 * drawing and screen points through View().
 */
#include "components/dialogs/kvq_cad_navigator.h"

#include <QApplication>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QThreadPool>

#include <cmath>

namespace tessary {

namespace {

QImage DrawPicture(const TCadDrawing &Drawing, int Layout, const TCadView &View, QSize Size, qreal PixelRatio,
                   const TCadDrawLimits &Limits, TCadDrawResult &Result)
{
    // Sized in device pixels and tagged with the ratio, so the painter works in logical units; a
    // zero size gives a null image.
    QImage img(Size * PixelRatio, QImage::Format_RGB32);
    if (img.isNull())
        return img; // nothing to draw on
    img.setDevicePixelRatio(PixelRatio);
    img.fill(Qt::white);
    QPainter p(&img);
    Result = RenderCadLayout(Drawing, Layout, p, View, Limits);
    return img;
}

} // namespace

TKVQCadNavigator::TKVQCadNavigator(QWidget *Parent)
    : QWidget(Parent), fPool(std::make_unique<QThreadPool>()), fReadPool(std::make_unique<QThreadPool>())
{
    setAutoFillBackground(false);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // A cancelled picture may still be ending while the next one starts.
    fPool->setMaxThreadCount(2);
    // Reads take one at a time: a newer file waits for the cancelled read before it to stop,
    // so that quick selections never hold several files in memory at once.
    fReadPool->setMaxThreadCount(1);
}

TKVQCadNavigator::~TKVQCadNavigator()
{
    WatchKeys(false);
    // No worker may outlive the control it hands its drawing or picture to; a cancelled one
    // ends at once.
    CancelReading();
    CancelPicture();
    // Blocks until both pools are idle; results already posted to this object are discarded by Qt
    // once the object is gone.
    fReadPool->waitForDone();
    fPool->waitForDone();
}

void TKVQCadNavigator::LoadFromFile(const QString &FileName)
{
    Clear();
    fFileName = FileName;
    // Set before the read starts, so that showEvent can restart a read that hideEvent cancelled.
    fReading = true;
    StartReading();
}

void TKVQCadNavigator::StartReading()
{
    CancelReading();
    fReadCancel = std::make_shared<std::atomic<bool>>(false);
    // The worker holds the flag it is cancelled by, and touches no widget.
    fReadPool->start([this, file = fFileName, cancel = fReadCancel] {
        if (cancel->load())
            return; // a newer file was asked for while this one waited
        // Counts the reads running at once and raises fMostReads to the highest count seen.
        // compare_exchange_weak reloads most on failure, so the loop ends once most is at least
        // running.
        const int running = ++fReadsRunning;
        for (int most = fMostReads.load();
             running > most && !fMostReads.compare_exchange_weak(most, running);) {
        }
        TCadReadResult r = ReadCadFile(file, cancel.get());
        --fReadsRunning;
        // A read cancelled while it ran posts nothing.
        if (cancel->load())
            return;
        std::shared_ptr<const TCadDrawing> drawing;
        if (r.Drawing)
            drawing = std::make_shared<const TCadDrawing>(std::move(*r.Drawing));
        QMetaObject::invokeMethod(
            this,
            [this, cancel, drawing, error = r.Error, warning = r.Warning] {
                // Only the read the control still waits on is taken; the pointer comparison
                // rejects any other.
                if (!cancel->load() && cancel == fReadCancel)
                    TakeDrawing(drawing, error, warning);
            },
            Qt::QueuedConnection);
    });
}

void TKVQCadNavigator::CancelReading()
{
    if (fReadCancel)
        fReadCancel->store(true);
    // The worker keeps its own reference to the flag. The control drops its copy, so a later
    // showEvent sees no read in progress.
    fReadCancel.reset();
}

void TKVQCadNavigator::TakeDrawing(std::shared_ptr<const TCadDrawing> Drawing, const QString &Error,
                                   const QString &Warning)
{
    fReadCancel.reset();
    fReading = false;
    // A new serial makes every stored picture key stale, so the next paint asks for a picture of
    // this drawing.
    ++fSerial;
    fDrawing = std::move(Drawing);
    update();
    // A failed read keeps its error in fLastError and passes it to OnLoadError; the warning and
    // the default layout are taken only with a drawing.
    if (!fDrawing) {
        fLastError = Error;
        if (OnLoadError)
            OnLoadError(fLastError);
        return;
    }
    fWarning = Warning;
    fLayout = CadDefaultLayout(*fDrawing);
}

void TKVQCadNavigator::Clear()
{
    CancelReading();
    CancelPicture();
    fFileName.clear();
    fReading = false;
    fDrawing.reset();
    ++fSerial;
    fPicture = QImage();
    fPictureKey.reset();
    fPictureResult = {};
    fLastError.clear();
    fWarning.clear();
    fLayout = 0;
    update();
}

bool TKVQCadNavigator::SetCurrentLayout(int Index)
{
    // Out-of-range indexes, and calls made without a drawing, change nothing and return false.
    if (!fDrawing || Index < 0 || Index >= static_cast<int>(fDrawing->Layouts.size()))
        return false;
    fLayout = Index;
    update();
    return true;
}

void TKVQCadNavigator::FitToSize()
{
    update();
}

QString TKVQCadNavigator::NothingToDrawText() const
{
    if (!fDrawing || fLayout < 0 || fLayout >= int(fDrawing->Layouts.size()))
        return {};
    const TCadLayout &l = fDrawing->Layouts[std::size_t(fLayout)];
    // A layout with a null Box has nothing to draw, and paintEvent shows this text instead of a
    // picture.
    if (!l.Box.isNull())
        return {};
    return QStringLiteral("The layout \u201C%1\u201D holds nothing to draw.").arg(l.Name);
}

TCadView TKVQCadNavigator::View() const
{
    if (!fDrawing)
        return {};
    return FitCadLayout(*fDrawing, fLayout, rect(), fPictureRotation);
}

TKVQCadNavigator::TPictureKey TKVQCadNavigator::CurrentKey() const
{
    return {fSerial, fLayout, size(), devicePixelRatioF(), fPictureRotation};
}

bool TKVQCadNavigator::PictureReady() const
{
    if (fReading)
        return false;
    // True with no drawing or with nothing to draw, since no picture is needed then; false while a
    // read is pending.
    return !fDrawing || !NothingToDrawText().isEmpty() || fPictureKey == CurrentKey();
}

void TKVQCadNavigator::MakePicture(const TPictureKey &Key)
{
    // paintEvent calls this on every repaint until the picture arrives, so a key already being
    // rendered is not restarted.
    if (fPendingKey == Key)
        return;
    CancelPicture();
    if (Key.Size.isEmpty()) {
        // An empty size posts nothing and stores the null image at once, so paintEvent finds the
        // key matched within the same call.
        TakePicture(Key, QImage(), TCadDrawResult{}); // nothing to draw on
        return;
    }
    const TCadView view = View();
    fPendingKey = Key;
    fCancel = std::make_shared<std::atomic<bool>>(false);
    // The worker holds the drawing and the flag it is cancelled by, and touches no widget.
    fPool->start([this, drawing = fDrawing, layout = fLayout, view, Key, cancel = fCancel] {
        TCadDrawLimits limits;
        limits.Cancel = cancel.get();
        TCadDrawResult result;
        QImage img = DrawPicture(*drawing, layout, view, Key.Size, Key.PixelRatio, limits, result);
        // A render stopped by its flag posts nothing.
        if (result.Cancelled)
            return;
        QMetaObject::invokeMethod(
            this,
            [this, Key, cancel, img = std::move(img), result]() mutable {
                // A result that arrives after a cancel or after a newer request is dropped.
                if (!cancel->load() && fPendingKey == Key)
                    TakePicture(Key, std::move(img), result);
            },
            Qt::QueuedConnection);
    });
}

void TKVQCadNavigator::TakePicture(const TPictureKey &Key, QImage Picture, const TCadDrawResult &Result)
{
    fPendingKey.reset();
    fCancel.reset();
    fPicture = std::move(Picture);
    fPictureKey = Key;
    fPictureResult = Result;
    ++fPicturesMade;
    update();
}

void TKVQCadNavigator::CancelPicture()
{
    if (fCancel)
        fCancel->store(true);
    fCancel.reset();
    fPendingKey.reset();
}

void TKVQCadNavigator::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (!fDrawing) {
        p.fillRect(rect(), Qt::white);
        return;
    }
    const QString nothing = NothingToDrawText();
    if (!nothing.isEmpty()) {
        p.fillRect(rect(), Qt::white);
        p.setPen(Qt::black);
        p.drawText(rect().adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap, nothing);
        return;
    }
    const TPictureKey key = CurrentKey();
    if (fPictureKey != key)
        MakePicture(key);
    // Checked again because MakePicture may have stored an empty-size picture synchronously.
    if (fPictureKey != key) {
        // The picture is on its way; the last one of the drawing, made for another size,
        // stands in for it centred.
        p.fillRect(rect(), Qt::white);
        // The older picture is used only when it shows the same drawing, layout and rotation. For
        // example, after widening from 400 to 600 pixels, a 400-wide picture is drawn at x 100
        // until the new one comes.
        if (fPictureKey && fPictureKey->Drawing == key.Drawing && fPictureKey->Layout == key.Layout &&
            fPictureKey->Rotation == key.Rotation)
            p.drawImage(QPoint((width() - fPictureKey->Size.width()) / 2,
                               (height() - fPictureKey->Size.height()) / 2),
                        fPicture);
        return;
    }
    p.drawImage(0, 0, fPicture);
    QStringList notes;
    // A picture cut short by the draw limits gets the CadCutShortNote text, and a read warning
    // follows it on its own line.
    if (!fPictureResult.Whole)
        notes << CadCutShortNote();
    if (!fWarning.isEmpty())
        notes << fWarning;
    if (!notes.isEmpty())
        DrawNote(p, notes.join('\n'));
}

void TKVQCadNavigator::DrawNote(QPainter &P, const QString &Text) const
{
    // As tall as the lines the words need at this width.
    const int textHeight = fontMetrics()
                               .boundingRect(QRect(0, 0, std::max(1, width() - 8), height()),
                                             Qt::AlignCenter | Qt::TextWordWrap, Text)
                               .height();
    // The band hugs the bottom edge and is 8 pixels taller than the text. Measuring at width - 8
    // matches the 4-pixel inset used to draw, so the wrapping agrees; a 300-wide control wraps the
    // text at 292.
    const QRect band(0, height() - textHeight - 8, width(), textHeight + 8);
    P.fillRect(band, Qt::white);
    P.setPen(Qt::black);
    P.drawText(band.adjusted(4, 4, -4, -4), Qt::AlignCenter | Qt::TextWordWrap, Text);
}

// ---- cursors ---------------------------------------------------------------------------

void TKVQCadNavigator::SetTakeoffCursor(TCursor Value)
{
    fTakeoffCursor = Value;
    // Keys already held are read, so the cursor matches the tool they select.
    UpdateCursor(TShiftState{QGuiApplication::queryKeyboardModifiers(), {}});
}

void TKVQCadNavigator::SetCursorNumber(TCursor Value)
{
    fCursor = Value;
    setCursor(KVQCursor(fCursor));
}

void TKVQCadNavigator::UpdateCursor(TShiftState KeyState)
{
    int tool = Tool;
    // Shift with Ctrl takes precedence over either key alone; with neither key held, Tool applies.
    if (KeyState.Shift() && KeyState.Ctrl())
        tool = ToolControlShift;
    else if (KeyState.Shift())
        tool = ToolShift;
    else if (KeyState.Ctrl())
        tool = ToolControl;
    switch (tool) {
    case 0:
        SetCursorNumber(fTakeoffCursor);
        break;
    case 1:
    case 4:
        SetCursorNumber(crKVQZoomIn);
        break;
    case 2:
        SetCursorNumber(crKVQZoomSelection);
        break;
    case 3:
    case 5:
        SetCursorNumber(crKVQHand);
        break;
    default:
        break; // other tools keep the cursor they found
    }
    fMouseRect = tool == 2;
    if (OnUpdateCursor)
        OnUpdateCursor(fCursor == fTakeoffCursor, this);
}

void TKVQCadNavigator::enterEvent(QEnterEvent *Event)
{
    QWidget::enterEvent(Event);
    UpdateCursor(TShiftState{QGuiApplication::queryKeyboardModifiers(), {}});
    // Shift or Ctrl pressed or released while the mouse rests here changes the tool, whichever
    // control has the keyboard.
    WatchKeys(true);
    if (OnMouseEnter)
        OnMouseEnter(this);
}

void TKVQCadNavigator::leaveEvent(QEvent *Event)
{
    QWidget::leaveEvent(Event);
    WatchKeys(false);
    if (OnMouseExit)
        OnMouseExit(this);
}

void TKVQCadNavigator::hideEvent(QHideEvent *Event)
{
    QWidget::hideEvent(Event);
    WatchKeys(false);
    // A picture nobody sees is not worth finishing, nor a read; showing the control again
    // starts them anew.
    CancelPicture();
    CancelReading();
}

void TKVQCadNavigator::showEvent(QShowEvent *Event)
{
    QWidget::showEvent(Event);
    // A read that hideEvent cancelled still has fReading set but no flag, and starts again here;
    // the picture restarts on the next paint.
    if (fReading && !fReadCancel)
        StartReading();
}

void TKVQCadNavigator::WatchKeys(bool On)
{
    // Repeated calls with the same value do nothing, so enter, leave, hide and the destructor may
    // call it in any order; without an application nothing is installed.
    if (On == fWatchingKeys || !qApp)
        return;
    fWatchingKeys = On;
    if (On)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

bool TKVQCadNavigator::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Event->type() == QEvent::KeyPress || Event->type() == QEvent::KeyRelease) {
        const auto *key = static_cast<QKeyEvent *>(Event);
        // An unhandled key event reaches each parent in turn; updating again is harmless.
        if (!key->isAutoRepeat() && (key->key() == Qt::Key_Shift || key->key() == Qt::Key_Control) &&
            Watched->isWidgetType()) {
            // The key's own flag is set from press or release rather than taken from modifiers(),
            // which may not yet reflect that key.
            Qt::KeyboardModifiers keys = key->modifiers();
            const Qt::KeyboardModifier changed =
                key->key() == Qt::Key_Shift ? Qt::ShiftModifier : Qt::ControlModifier;
            keys.setFlag(changed, Event->type() == QEvent::KeyPress);
            UpdateCursor(TShiftState{keys, {}});
        }
    }
    // Events are only observed here and never consumed.
    return QWidget::eventFilter(Watched, Event);
}

// ---- rotation and conversions --------------------------------------------------------------

void TKVQCadNavigator::SetRotation(int Value)
{
    fRotate = Value;
    // Only 0 resets the picture's turn; any other value is just stored in fRotate.
    if (Value == 0) {
        fPictureRotation = 0;
        update();
    }
}

void TKVQCadNavigator::DoRotation(int NewRotation)
{
    fRotate += NewRotation;
    // Units are hundredths of a degree: a NewRotation of 9000 turns the picture by 90. fmod keeps
    // the sign, so -9000 from 0 gives -90, not 270.
    fPictureRotation = std::fmod(fPictureRotation + NewRotation / 100.0, 360.0);
    // The control takes the size of the turned picture with its border.
    if (fDrawing)
        resize(PictureRect().size() + QSize(2 * kCadFitMargin, 2 * kCadFitMargin));
    update();
}

double TKVQCadNavigator::AbsWidth() const
{
    return View().Extents.width();
}

double TKVQCadNavigator::AbsHeight() const
{
    return View().Extents.height();
}

double TKVQCadNavigator::ScaleX() const
{
    return fDrawing ? View().Scale : 1;
}

double TKVQCadNavigator::ScaleY() const
{
    return ScaleX();
}

TFRect TKVQCadNavigator::Extents() const
{
    const QRectF e = View().Extents;
    // Drawing coordinates: the top is the larger Y.
    return TFRect{e.left(), e.bottom(), 0, e.right(), e.top(), 0};
}

TKVQRealPoint TKVQCadNavigator::GetDrawingPoint(int X, int Y) const
{
    const QPointF p = View().ToScreen.inverted().map(QPointF(X, Y));
    return TKVQRealPoint{p.x(), p.y()};
}

QPoint TKVQCadNavigator::IntGetPoint(const TFPoint &Pt) const
{
    const QPointF p = View().ToScreen.map(QPointF(Pt.X, Pt.Y));
    // A coordinate for which RoundChecked gives no value becomes 0.
    return QPoint(RoundChecked(p.x()).value_or(0), RoundChecked(p.y()).value_or(0));
}

int TKVQCadNavigator::XDrawingToScreen(double X) const
{
    const QPoint p = IntGetPoint(TFPoint{X, X, 0});
    // At a quarter turn either way the screen axes swap, so the other coordinate is taken.
    return fRotate == 9000 || fRotate == -9000 ? p.y() : p.x();
}

int TKVQCadNavigator::YDrawingToScreen(double Y) const
{
    const QPoint p = IntGetPoint(TFPoint{Y, Y, 0});
    return fRotate == 9000 || fRotate == -9000 ? p.x() : p.y();
}

QRect TKVQCadNavigator::PictureRect() const
{
    if (!fDrawing)
        return {};
    const TCadView v = View();
    const QRectF e = v.Extents;
    const QPointF c = QRectF(rect()).center();
    const double w = e.width() * v.Scale, h = e.height() * v.Scale;
    // Centred on the control at the fitted scale: extents of 100 by 50 at scale 2 in a 300 by 200
    // control give QRect(50, 50, 200, 100).
    return QRect(QPoint(RoundChecked(c.x() - w / 2).value_or(0), RoundChecked(c.y() - h / 2).value_or(0)),
                 QSize(RoundChecked(w).value_or(0), RoundChecked(h).value_or(0)));
}

} // namespace tessary

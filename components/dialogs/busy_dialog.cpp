/*
 * Builds a fixed-size busy window and runs the owner's task from a queued call once the window is
 * shown or activated. TdlgBusy holds the widgets and the run state; TBusyDialog keeps the owner's
 * settings, copies them into the window in Execute and then blocks in exec. The task runs on the
 * main thread inside that modal loop, and its status, progress and cancel calls let events through
 * only while the task is on the stack, with depth counters stopping nested rounds. An exception
 * from the task becomes text, marks the run cancelled and ends the window with code 3; Execute
 * shows that text after exec returns.
 */
#include "components/dialogs/busy_dialog.h"

#include "components/services/message_service.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace tessary {

namespace {

constexpr int kClientWidth = 396;
constexpr int kClientHeight = 225;
// Height the cancel area adds to the window; SetCancelVisible grows or shrinks the fixed height by
// exactly this much.
constexpr int kCancelAreaHeight = 49;
// Milliseconds WaitForTimer holds each SetProgress call when UseTimer is on, so the task reports
// at most about twice a second.
constexpr int kTimerInterval = 500;

// Decrements on every way out, so an exception in the task cannot leave the window
// believing its task is still on the stack.
class TDepthGuard
{
public:
    explicit TDepthGuard(int &Depth) : fDepth(Depth) { ++fDepth; }
    ~TDepthGuard() { --fDepth; }
    TDepthGuard(const TDepthGuard &) = delete;
    TDepthGuard &operator=(const TDepthGuard &) = delete;

private:
    // A reference, so the counter must outlive the guard; every use here guards a member of the
    // window from a local on the stack.
    int &fDepth;
};

// A 64 by 64 hourglass drawn on a transparent pixmap: two bars, the glass outline and a triangle
// of sand.
QPixmap HourglassPicture()
{
    QPixmap pixmap(64, 64);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x40, 0x40, 0x40), 3));
    p.drawLine(14, 6, 50, 6);
    p.drawLine(14, 58, 50, 58);
    const QPointF glass[] = {{18, 8}, {46, 8}, {34, 32}, {46, 56}, {18, 56}, {30, 32}};
    p.setBrush(QColor(0xE8, 0xE8, 0xF0));
    p.drawPolygon(glass, 6);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xC8, 0x9B, 0x3C));
    const QPointF sand[] = {{22, 54}, {42, 54}, {32, 40}};
    p.drawPolygon(sand, 3);
    return pixmap;
}

// Rethrows to learn the type: a std::exception gives its what() text decoded as UTF-8, and
// anything else gets a fixed message.
QString ExceptionText(std::exception_ptr Error)
{
    try {
        std::rethrow_exception(Error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("An unexpected error occurred.");
}

} // namespace

// Title bar without a close box; the close, Esc and cancel paths all lead through closeEvent,
// reject and CancelClick below.
TdlgBusy::TdlgBusy(QWidget *Parent)
    : QDialog(Parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName("dlgBusy");
    setWindowTitle("Calculating");
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);

    auto *panel3 = new QFrame(this);
    panel3->setObjectName("Panel3");
    panel3->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    auto *panel3Layout = new QVBoxLayout(panel3);
    panel3Layout->setContentsMargins(10, 10, 10, 10);
    panel3Layout->setSpacing(0);

    auto *panel4 = new QWidget(panel3);
    panel4->setObjectName("Panel4");
    panel4->setFixedHeight(82);
    auto *hourglass = new QLabel(panel4);
    hourglass->setObjectName("ImageHourGlass");
    hourglass->setPixmap(HourglassPicture());
    hourglass->setGeometry(9, 6, 64, 64);
    auto *label1 = new QLabel("Please wait.", panel4);
    label1->setObjectName("Label1");
    label1->setAlignment(Qt::AlignCenter);
    label1->setWordWrap(true);
    label1->setGeometry(88, 26, 136, 17);
    panel3Layout->addWidget(panel4);

    auto *panel5 = new QWidget(panel3);
    panel5->setObjectName("Panel5");
    auto *panel5Layout = new QVBoxLayout(panel5);
    panel5Layout->setContentsMargins(0, 0, 0, 0);
    fLabel3 = new QLabel(panel5);
    fLabel3->setObjectName("Label3");
    fLabel3->setAlignment(Qt::AlignCenter);
    fLabel3->setWordWrap(true);
    panel5Layout->addWidget(fLabel3);
    panel3Layout->addWidget(panel5, 1);

    auto *panel1 = new QFrame(panel3);
    panel1->setObjectName("Panel1");
    panel1->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    panel1->setFixedHeight(17);
    auto *panel1Layout = new QHBoxLayout(panel1);
    panel1Layout->setContentsMargins(0, 0, 0, 0);
    fGauge1 = new QProgressBar(panel1);
    fGauge1->setObjectName("Gauge1");
    fGauge1->setTextVisible(false);
    // A 0..1 range with value 0 shows an empty bar rather than the busy animation a 0..0 range
    // gives, until SetProgressMax sets a real maximum.
    fGauge1->setRange(0, 1);
    fGauge1->setValue(0);
    panel1Layout->addWidget(fGauge1);
    panel3Layout->addWidget(panel1);
    // The progress area starts hidden; ProgressVisible reads isHidden, so it reports false even
    // before the window is shown.
    panel1->hide();
    fPanel1 = panel1;

    fPanel2 = new QWidget(this);
    fPanel2->setObjectName("Panel2");
    fPanel2->setFixedHeight(kCancelAreaHeight);
    auto *panel2Layout = new QHBoxLayout(fPanel2);
    panel2Layout->setContentsMargins(0, 4, 0, 4);
    fBtnCancel = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), "Cancel", fPanel2);
    fBtnCancel->setObjectName("btnCancel");
    fBtnCancel->setFixedSize(81, 41);
    // Enter must not press Cancel just because the button has focus.
    fBtnCancel->setAutoDefault(false);
    fLblCancel = new QLabel("Cancelling. Please be patient.", fPanel2);
    fLblCancel->setObjectName("lblCancel");
    fLblCancel->setFixedSize(115, 32);
    fLblCancel->setWordWrap(true);
    fLblCancel->setStyleSheet("color: red;");
    fLblCancel->hide();
    panel2Layout->addWidget(fBtnCancel, 0, Qt::AlignHCenter | Qt::AlignTop);
    panel2Layout->addWidget(fLblCancel, 0, Qt::AlignHCenter | Qt::AlignTop);
    connect(fBtnCancel, &QPushButton::clicked, this, [this] { CancelClick(); });

    auto *formLayout = new QVBoxLayout(this);
    formLayout->setContentsMargins(8, 8, 8, 0);
    formLayout->setSpacing(0);
    formLayout->addWidget(panel3, 1);
    formLayout->addWidget(fPanel2);
    // The 225 pixels include the 49-pixel cancel area, which starts shown; SetCancelVisible(false)
    // takes the window to 176.
    setFixedSize(kClientWidth, kClientHeight);

    fTimer1 = new QTimer(this);
    // Single-shot, so WaitForTimer's loop ends as soon as the interval passes once.
    fTimer1->setSingleShot(true);
    fTimer1->setInterval(kTimerInterval);
}

TdlgBusy::~TdlgBusy() = default;

// Example: on a 1920 by 1080 screen the 396 by 225 window moves to (762, 427). Without a usable
// area the window keeps its position.
void TdlgBusy::Initialize()
{
    QRect area;
    if (!fScreenCenter && parentWidget())
        area = parentWidget()->window()->frameGeometry();
    else if (const QScreen *screen = QGuiApplication::primaryScreen())
        area = screen->geometry();
    if (area.isValid())
        move(area.left() + (area.width() - width()) / 2, area.top() + (area.height() - height()) / 2);
    fExecuting = false;
    fCancelPressed = false;
    fLabel3->clear();
}

bool TdlgBusy::CancelVisible() const
{
    return !fPanel2->isHidden();
}

// Resizes only on a real change, yet always restores the Cancel button over the "Cancelling"
// label, so a new run starts with the button ready.
void TdlgBusy::SetCancelVisible(bool Value)
{
    if (Value != CancelVisible()) {
        fPanel2->setVisible(Value);
        setFixedHeight(height() + (Value ? kCancelAreaHeight : -kCancelAreaHeight));
    }
    fLblCancel->hide();
    fBtnCancel->show();
}

// Example: with a maximum of 100, a value of 150 becomes 100 and -5 becomes 0; with a maximum of 0
// every value becomes 0.
void TdlgBusy::SetProgress(int Value)
{
    // A progress bar ignores values outside its range; the bar shows them clamped.
    const int clamped = std::clamp(Value, 0, fProgressMax);
    if (clamped != fProgress) {
        fProgress = clamped;
        fGauge1->setValue(fProgress);
    }
    ProcessMessages();
    if (fUseTimer)
        WaitForTimer();
}

void TdlgBusy::SetProgressMax(int Value)
{
    // A negative maximum counts as 0, and the stored progress is pulled down to the new maximum.
    const int max = std::max(Value, 0);
    if (max == fProgressMax)
        return;
    fProgressMax = max;
    // A range of 0..0 would animate as "busy"; an empty maximum shows an empty bar.
    fGauge1->setRange(0, std::max(fProgressMax, 1));
    fProgress = std::min(fProgress, fProgressMax);
    fGauge1->setValue(fProgress);
}

bool TdlgBusy::ProgressVisible() const
{
    return !fPanel1->isHidden();
}

void TdlgBusy::SetProgressVisible(bool Value)
{
    if (Value != ProgressVisible())
        fPanel1->setVisible(Value);
}

QString TdlgBusy::StatusMessage() const
{
    return fLabel3->text();
}

// Lets events through so the new text is painted while the task keeps running.
void TdlgBusy::SetStatusMessage(const QString &Value)
{
    fLabel3->setText(Value);
    ProcessMessages();
}

void TdlgBusy::SetFormStyle(TFormStyle Style)
{
    setWindowFlag(Qt::WindowStaysOnTopHint, Style == fsStayOnTop);
}

// Showing and activation both call this; the flag folds them into one queued StartTask, which
// clears it.
void TdlgBusy::PostStart()
{
    if (fStartPosted)
        return;
    fStartPosted = true;
    QMetaObject::invokeMethod(
        this, [this] { StartTask(); }, Qt::QueuedConnection);
}

QString TdlgBusy::TakeTaskError()
{
    QString error = fTaskError;
    fTaskError.clear();
    return error;
}

void TdlgBusy::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    if (!fExecuting)
        PostStart();
}

bool TdlgBusy::event(QEvent *Event)
{
    if (Event->type() == QEvent::WindowActivate && !fExecuting && isVisible())
        PostStart();
    return QDialog::event(Event);
}

void TdlgBusy::closeEvent(QCloseEvent *Event)
{
    // The window has no close box; only CloseDialog or a failed task end it.
    Event->ignore();
}

void TdlgBusy::reject()
{
    // Esc means Cancel, and only while Cancel can be pressed.
    if (CancelVisible() && !fBtnCancel->isHidden())
        fBtnCancel->click();
}

// fExecuting is cleared only by Initialize, so each Initialize allows one run. When Execute is
// called again from inside a running task, Initialize clears the flag and the queued start lands
// here while the task is still running; it is then recorded as pending and posted after the task
// returns.
void TdlgBusy::StartTask()
{
    fStartPosted = false;
    // Without a task the window closes at once with code 3.
    if (!OnExecute) {
        done(3);
        return;
    }
    if (TaskRunning()) {
        // A new run was asked for from inside the running task: it starts after that task
        // returns, never nested inside it.
        fStartPending = true;
        return;
    }
    if (fExecuting || !isVisible())
        return;
    fExecuting = true;
    RunTask();
    if (fStartPending) {
        fStartPending = false;
        if (!fExecuting && isVisible())
            PostStart();
    }
}

void TdlgBusy::RunTask()
{
    // Assigning OnExecute while the call runs would destroy the function object being executed, so
    // the call goes through a copy.
    const TBusyTask task = OnExecute; // the task may assign a new one for the next run
    try {
        // The guard lives inside the try, so the depth is back to zero before the catch closes the
        // window.
        TDepthGuard guard(fTaskDepth);
        task(this);
    } catch (...) {
        // No exception may cross the event loop: the run ends as cancelled and the owner
        // reports the message once the window is down.
        fTaskError = ExceptionText(std::current_exception());
        fCancelPressed = true;
        done(3);
    }
}

// Only sets the flag; the task must read CancelPressed and return by itself. Swapping the button
// for the label and letting events through shows the change at once.
void TdlgBusy::CancelClick()
{
    fCancelPressed = true;
    fLblCancel->show();
    fBtnCancel->hide();
    ProcessMessages();
}

void TdlgBusy::ProcessMessages()
{
    // Only the task itself lets events through; a handler those events run (a queued
    // progress report, the Cancel click) must not start another round inside this one.
    if (!TaskRunning() || fProcessingDepth > 0)
        return;
    TDepthGuard guard(fProcessingDepth);
    QCoreApplication::processEvents();
}

// Holds the task for one timer interval while still handling events; WaitForMoreEvents sleeps
// until something arrives instead of spinning.
void TdlgBusy::WaitForTimer()
{
    if (!TaskRunning() || fProcessingDepth > 0)
        return;
    TDepthGuard guard(fProcessingDepth);
    fTimer1->start();
    while (fTimer1->isActive())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// The window exists from construction on, parented to Owner, so the owner window destroys it if it
// goes first.
TBusyDialog::TBusyDialog(QWidget *Owner) : fOwner(Owner), fDialog(new TdlgBusy(Owner))
{
    fDialog->SetUseTimer(false);
    fDialog->SetScreenCenter(true);
}

TBusyDialog::~TBusyDialog()
{
    // data() is null when the owner window has already destroyed the window, and deleting null
    // does nothing.
    delete fDialog.data();
}

void TBusyDialog::Execute()
{
    if (!OnExecute)
        throw eNoExecuteException("Busy Dialog OnExecute not assigned.");
    // A window the owner destroyed is built again for this run.
    if (!fDialog)
        fDialog = new TdlgBusy(fOwner);
    TdlgBusy &form = *fDialog;
    form.SetScreenCenter(fScreenCenter);
    form.Tag = Tag;
    form.setWindowTitle(fDialogCaption);
    form.OnExecute = OnExecute;
    // The maximum goes before the progress so the progress is clamped against this run's maximum.
    form.SetProgressMax(fProgressMax);
    form.SetProgress(fProgress);
    form.SetProgressVisible(fProgressVisible);
    const bool showing = form.isVisible();
    if (!showing)
        form.SetFormStyle(FormStyle); // changing window flags would hide a showing window
    form.SetCancelVisible(fCancelVisible);
    form.SetUseTimer(UseTimer);
    // Placed once its height for this run is known.
    form.Initialize();
    // While the window is already up, Execute only queues a new start and returns without
    // blocking; the run in progress ends the window.
    if (showing) {
        form.PostStart();
        return;
    }
    // Blocks until CloseDialog or a failed task ends the window; the task runs from the queued
    // start inside this loop.
    form.exec();
    // The window may have been destroyed during exec, so fDialog is checked again.
    const QString error = fDialog ? fDialog->TakeTaskError() : QString();
    if (!error.isEmpty())
        ShowMessageBox(QCoreApplication::applicationName(), error, TMsgIcon::Error);
}

// The one way to end a successful run, since closeEvent ignores every close request.
void TBusyDialog::CloseDialog()
{
    if (fDialog)
        fDialog->done(1);
}

// Getters read the window while it exists and fall back to the stored value; Cancelled has no
// stored value and reads false.
bool TBusyDialog::Cancelled() const
{
    return fDialog ? fDialog->CancelPressed() : false;
}

void TBusyDialog::SetCancelled(bool Value)
{
    if (fDialog)
        fDialog->SetCancelPressed(Value);
}

bool TBusyDialog::CancelVisible() const
{
    return fDialog ? fDialog->CancelVisible() : fCancelVisible;
}

// Setters also keep the value, so the next Execute applies it again to the window, even one built
// anew.
void TBusyDialog::SetCancelVisible(bool Value)
{
    if (fDialog)
        fDialog->SetCancelVisible(Value);
    fCancelVisible = Value;
}

bool TBusyDialog::ProgressVisible() const
{
    return fDialog ? fDialog->ProgressVisible() : fProgressVisible;
}

void TBusyDialog::SetProgressVisible(bool Value)
{
    if (fDialog)
        fDialog->SetProgressVisible(Value);
    fProgressVisible = Value;
}

int TBusyDialog::ProgressMax() const
{
    return fDialog ? fDialog->ProgressMax() : fProgressMax;
}

void TBusyDialog::SetProgressMax(int Value)
{
    if (fDialog)
        fDialog->SetProgressMax(Value);
    fProgressMax = Value;
}

int TBusyDialog::Progress() const
{
    return fDialog ? fDialog->Progress() : fProgress;
}

void TBusyDialog::SetProgress(int Value)
{
    if (fDialog)
        fDialog->SetProgress(Value);
    fProgress = Value;
}

QString TBusyDialog::StatusMessage() const
{
    return fDialog ? fDialog->StatusMessage() : QString();
}

// The message is not kept, so it is lost when the window is rebuilt and Initialize clears it on
// each run.
void TBusyDialog::SetStatusMessage(const QString &Value)
{
    if (fDialog)
        fDialog->SetStatusMessage(Value);
}

void TBusyDialog::SetDialogCaption(const QString &Value)
{
    if (fDialog)
        fDialog->setWindowTitle(Value);
    fDialogCaption = Value;
}

void TBusyDialog::SetUpPercentTask(const QString &Caption)
{
    SetDialogCaption(Caption);
    SetProgressMax(100);
    SetProgress(0);
    SetProgressVisible(true);
    SetCancelVisible(true);
}

void TBusyDialog::SetScreenCenter(bool Value)
{
    // Stored here because Execute copies it into the window before Initialize places it.
    fScreenCenter = Value;
    if (fDialog)
        fDialog->SetScreenCenter(Value);
}

} // namespace tessary

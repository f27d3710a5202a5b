// Runs one long task of its owner behind a small modal window: "Please wait.", a status
// line, an optional progress bar and an optional Cancel button.
//
// The task runs inside the window's modal loop on the main thread. Its status, progress
// and cancel calls let pending events through (paint, the Cancel button, timers), the way
// a progress dialog does; this is the one place of the program that processes events.
// Only CloseDialog ends the window, so a task may return early and leave the window up
// until later code (the four-thread comparison's last worker) closes it.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>

#include <functional>
#include <stdexcept>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class QWidget;

namespace tessary {

class eNoExecuteException : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

enum TFormStyle { fsNormal, fsStayOnTop };

class TdlgBusy;
// The task receives the busy window, whose Tag carries the caller's parameter.
using TBusyTask = std::function<void(TdlgBusy *Sender)>;

class TdlgBusy : public QDialog
{
    Q_OBJECT
public:
    explicit TdlgBusy(QWidget *Parent = nullptr);
    ~TdlgBusy() override;

    // Positions the window and clears the state of the previous run.
    void Initialize();

    bool CancelPressed() const { return fCancelPressed; }
    void SetCancelPressed(bool Value) { fCancelPressed = Value; }
    bool ScreenCenter() const { return fScreenCenter; }
    void SetScreenCenter(bool Value) { fScreenCenter = Value; }
    bool UseTimer() const { return fUseTimer; }
    void SetUseTimer(bool Value) { fUseTimer = Value; }
    TBusyTask OnExecute;
    int Tag = 0;

    bool CancelVisible() const;
    void SetCancelVisible(bool Value);
    int Progress() const { return fProgress; }
    void SetProgress(int Value);
    int ProgressMax() const { return fProgressMax; }
    void SetProgressMax(int Value);
    bool ProgressVisible() const;
    void SetProgressVisible(bool Value);
    QString StatusMessage() const;
    void SetStatusMessage(const QString &Value);
    void SetFormStyle(TFormStyle Style);

    // Queues the start of the task; it starts once per run, never inside itself.
    void PostStart();
    // Whether the task of this run is on the stack right now.
    bool TaskRunning() const { return fTaskDepth > 0; }
    // The message of an exception the task raised, kept until the owner reports it.
    QString TakeTaskError();

protected:
    void showEvent(QShowEvent *Event) override;
    bool event(QEvent *Event) override;
    void closeEvent(QCloseEvent *Event) override;
    void reject() override;

private:
    void StartTask();
    void RunTask();
    void CancelClick();
    void ProcessMessages();
    void WaitForTimer();

    QWidget *fPanel1 = nullptr; // progress area
    QWidget *fPanel2 = nullptr; // cancel area
    QLabel *fLabel3 = nullptr;  // status line
    QLabel *fLblCancel = nullptr;
    QPushButton *fBtnCancel = nullptr;
    QProgressBar *fGauge1 = nullptr;
    QTimer *fTimer1 = nullptr;

    bool fExecuting = false;
    bool fCancelPressed = false;
    bool fScreenCenter = true;
    bool fUseTimer = false;
    bool fStartPosted = false;
    bool fStartPending = false;
    int fTaskDepth = 0;
    int fProcessingDepth = 0;
    int fProgress = 0;
    int fProgressMax = 0;
    QString fTaskError;
};

class TBusyDialog
{
public:
    // Owner: the window the busy window belongs to, and centres on when ScreenCenter is
    // off; may be null.
    explicit TBusyDialog(QWidget *Owner = nullptr);
    ~TBusyDialog();
    TBusyDialog(const TBusyDialog &) = delete;
    TBusyDialog &operator=(const TBusyDialog &) = delete;

    // Runs OnExecute behind the window and returns when the window is closed; read
    // Cancelled afterwards. Throws eNoExecuteException without a task.
    void Execute();
    // Ends the window once control returns to its modal loop.
    void CloseDialog();

    bool Cancelled() const;
    void SetCancelled(bool Value);
    bool CancelVisible() const;
    void SetCancelVisible(bool Value);
    bool ProgressVisible() const;
    void SetProgressVisible(bool Value);
    int ProgressMax() const;
    void SetProgressMax(int Value);
    int Progress() const;
    void SetProgress(int Value);
    QString StatusMessage() const;
    void SetStatusMessage(const QString &Value);
    QString DialogCaption() const { return fDialogCaption; }
    void SetDialogCaption(const QString &Value);
    // For a task the user may stop that says how far it is: Caption, a bar at 0 of 100 and
    // the Cancel button.
    void SetUpPercentTask(const QString &Caption);
    bool ScreenCenter() const { return fScreenCenter; }
    void SetScreenCenter(bool Value);
    TFormStyle FormStyle = fsStayOnTop;
    bool UseTimer = false;
    TBusyTask OnExecute;
    int Tag = 0;

    // The busy window (null once its owner window has destroyed it).
    TdlgBusy *Dialog() const { return fDialog; }

private:
    QWidget *fOwner;
    QPointer<TdlgBusy> fDialog;
    QString fDialogCaption;
    bool fScreenCenter = true;
    int fProgressMax = 0;
    int fProgress = 0;
    bool fProgressVisible = false;
    bool fCancelVisible = false;
};

} // namespace tessary

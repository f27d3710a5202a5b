#include "components/dialogs/update_progress.h"

#include <QCloseEvent>
#include <QDialog>

#include <algorithm>
#include <cstdint>

namespace tessary {

namespace {
constexpr int kDefaultMaximum = 100;
constexpr int kRefreshMs = 50;
} // namespace

Tfrm_UpdateProgress::Tfrm_UpdateProgress(QWidget *Owner, const std::optional<QFont> &Font)
    : fBusy(Owner), fFont(Font)
{
    fBusy.SetDialogCaption(QStringLiteral("Download Progress"));
    fBusy.SetScreenCenter(Owner == nullptr);
    fBusy.FormStyle = fsNormal;
    fBusy.SetProgressVisible(true);
    fBusy.SetCancelVisible(true);
    fBusy.SetProgressMax(kDefaultMaximum);
    fBusy.SetProgress(0);
    ShowStatus();
    // Unlike the program's other busy windows, this one has a close button: the user may
    // close a download's window, which cancels the download.
    fBusy.Dialog()->setWindowFlag(Qt::WindowCloseButtonHint, true);
    fBusy.Dialog()->installEventFilter(&fCloseAsCancel);
}

bool Tfrm_UpdateProgress::TCloseAsCancel::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Event->type() != QEvent::Close || !fOwner.fRunning)
        return QObject::eventFilter(Watched, Event);
    Event->ignore();
    // As Esc: the Cancel button's click, while it can still be pressed.
    if (QDialog *window = fOwner.fBusy.Dialog())
        window->reject();
    return true;
}

void Tfrm_UpdateProgress::SetFileName(const QString &Value)
{
    fFileName = Value;
    ShowStatus();
}

void Tfrm_UpdateProgress::SetFileSize(int Value)
{
    fFileSize = Value;
    if (Value > 0)
        fBusy.SetProgressMax(Value);
    ShowStatus();
}

void Tfrm_UpdateProgress::SetProgress(int Value)
{
    const int max = fBusy.ProgressMax();
    fProgress = std::clamp(Value, 0, max);
    // A download reports every KB. The window follows at once when its percentage moves or
    // the end is reached, else at most every 50 ms: repainting must not pace the transfer.
    const int percent = max > 0 ? static_cast<int>(static_cast<int64_t>(fProgress) * 100 / max) : 0;
    if (fShownAt.isValid() && fShownAt.elapsed() < kRefreshMs && percent == fShownPercent && fProgress != max)
        return;
    fShownAt.start();
    fShownPercent = percent;
    fBusy.SetProgress(fProgress);
    ShowStatus();
}

void Tfrm_UpdateProgress::Idle()
{
    // The transfer waits: show where it stands.
    fBusy.SetProgress(fProgress);
    ShowStatus();
}

QString Tfrm_UpdateProgress::ProgressText() const
{
    return "Downloaded " + QString::number(fProgress) + " of " + QString::number(fBusy.ProgressMax()) +
           " KB.";
}

void Tfrm_UpdateProgress::ShowStatus()
{
    fBusy.SetStatusMessage(fFileName + QLatin1Char('\n') + ProgressText());
}

void Tfrm_UpdateProgress::Run(const std::function<void()> &Task)
{
    fBusy.OnExecute = [this, &Task](TdlgBusy *Sender) {
        if (fFont)
            Sender->setFont(*fFont);
        ShowStatus(); // the window clears its status line when it starts a run
        // The window closes on every way out of the task.
        struct TCloser {
            Tfrm_UpdateProgress &Owner;
            ~TCloser()
            {
                Owner.fRunning = false;
                Owner.fBusy.CloseDialog();
            }
        } closer{*this};
        fRunning = true;
        Task();
    };
    fBusy.Execute();
    fBusy.OnExecute = nullptr;
}

TUpdateProgressFactory Tfrm_UpdateProgress::Factory(QWidget *Owner, const std::optional<QFont> &Font)
{
    return [Owner, Font] { return std::make_unique<Tfrm_UpdateProgress>(Owner, Font); };
}

} // namespace tessary

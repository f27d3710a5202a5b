// The download progress window of the web update: the file's name, "Downloaded n of m KB."
// and a Cancel button (also Esc, and the window's close button). The download runs as the
// task of a busy window, whose progress calls keep the program's windows alive while the
// bytes come in.
#pragma once

#include "components/dialogs/busy_dialog.h"
#include "components/services/kvq_update.h"

#include <QElapsedTimer>
#include <QFont>
#include <QObject>
#include <QString>

#include <optional>

class QWidget;

namespace tessary {

class Tfrm_UpdateProgress final : public TUpdateProgress
{
public:
    explicit Tfrm_UpdateProgress(QWidget *Owner = nullptr, const std::optional<QFont> &Font = std::nullopt);

    const QString &FileName() const { return fFileName; }
    void SetFileName(const QString &Value) override;
    int FileSize() const { return fFileSize; }
    void SetFileSize(int Value) override;
    int Progress() const { return fProgress; }
    void SetProgress(int Value) override;
    bool Cancelled() const override { return fBusy.Cancelled(); }
    void SetFont(const QFont &Value) override { fFont = Value; }
    void Idle() override;
    void Run(const std::function<void()> &Task) override;

    // The line under the file name.
    QString ProgressText() const;
    TBusyDialog &Busy() { return fBusy; }

    // A factory for the web update whose windows belong to Owner.
    static TUpdateProgressFactory Factory(QWidget *Owner, const std::optional<QFont> &Font = std::nullopt);

private:
    void ShowStatus();

    // Takes the window's close button for Cancel while the download runs.
    class TCloseAsCancel final : public QObject
    {
    public:
        explicit TCloseAsCancel(Tfrm_UpdateProgress &Owner) : fOwner(Owner) {}
        bool eventFilter(QObject *Watched, QEvent *Event) override;

    private:
        Tfrm_UpdateProgress &fOwner;
    };

    TCloseAsCancel fCloseAsCancel{*this}; // outlives the window it watches
    TBusyDialog fBusy;
    bool fRunning = false; // between the start of the download and the window's own closing
    std::optional<QFont> fFont;
    QString fFileName;
    int fFileSize = 0;
    int fProgress = 0;
    int fShownPercent = -1;
    QElapsedTimer fShownAt;
};

} // namespace tessary

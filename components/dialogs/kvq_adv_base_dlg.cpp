/*
 * Runs a dialog form set up in code. TKVQAdvBaseDlg owns a TdlgAdvBase handed over by SetDialog.
 * On each Execute it copies its own settings into the form through PrepareDialog, then shows the
 * form modally under an arrow cursor. The form keeps its window position through a TFormPosSaver:
 * the saver saves on a close event by itself, and done() saves when OK or Cancel end the dialog,
 * with fInCloseEvent keeping the two from both saving.
 */
#include "components/dialogs/kvq_adv_base_dlg.h"

#include "components/services/form_pos_saver.h"
#include "components/services/message_service.h"
#include "platform/stores/help_service.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>

namespace tessary {

namespace {

// The cursor a modal dialog shows whatever the caller had set; the caller's comes back on
// every path out.
class TArrowCursorScope
{
public:
    // setOverrideCursor and restoreOverrideCursor work as a stack, so the caller's own override
    // comes back; copying is deleted so one scope never restores twice.
    TArrowCursorScope() { QGuiApplication::setOverrideCursor(Qt::ArrowCursor); }
    ~TArrowCursorScope() { QGuiApplication::restoreOverrideCursor(); }
    TArrowCursorScope(const TArrowCursorScope &) = delete;
    TArrowCursorScope &operator=(const TArrowCursorScope &) = delete;
};

constexpr int kContentsContext = 0;

} // namespace

TdlgAdvBase::TdlgAdvBase(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgAdvBase"));
    setWindowTitle(QStringLiteral("Dialog"));
    resize(257, 222);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setGeometry(177, 8, 72, 33);
    btnOK->setAutoDefault(false);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setGeometry(177, 47, 72, 33);
    // Enter presses Cancel even when OK has focus, because OK is not auto-default.
    btnCancel->setDefault(true);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    fPosSaver = std::make_unique<TFormPosSaver>(this);
    fPosSaver->SetUseRegistry(false);
    fPosSaver->SetRegRootKey(_CLASSES_ROOT);
    fPosSaver->SetApplicationCenter(false);
    fPosSaver->SetDefaultCenter(false);
    // A dialog keeps its position in the INI file unless its caller says otherwise.
    SetRegKey(QString());
    // The saver starts on the registry and is switched to the INI file here; PrepareDialog
    // switches it again from the caller's GetUseRegistry.
    SetUseINI(true);
}

TdlgAdvBase::~TdlgAdvBase() = default;

QString TdlgAdvBase::INIFile() const
{
    return fPosSaver->IniName();
}
void TdlgAdvBase::SetINIFile(const QString &value)
{
    fPosSaver->SetIniName(value);
}
QString TdlgAdvBase::RegKey() const
{
    return fPosSaver->RegKey();
}
void TdlgAdvBase::SetRegKey(const QString &value)
{
    fPosSaver->SetRegKey(value);
}
bool TdlgAdvBase::UseINI() const
{
    // The dialog speaks of INI use and the saver of registry use, so each getter and setter
    // inverts the flag.
    return !fPosSaver->UseRegistry();
}
void TdlgAdvBase::SetUseINI(bool value)
{
    fPosSaver->SetUseRegistry(!value);
}
QString TdlgAdvBase::INISection() const
{
    return fPosSaver->IniSection();
}
void TdlgAdvBase::SetINISection(const QString &value)
{
    fPosSaver->SetIniSection(value);
}

bool TdlgAdvBase::FormHelp(int context)
{
    // The help file only decides whether help is shown; the page is found by context alone.
    if (fHelpFile.isEmpty())
        return false;
    THelpService::ShowContext(context != 0 ? context : kContentsContext);
    return true;
}

void TdlgAdvBase::showEvent(QShowEvent *event)
{
    // The saver's hook has restored the position by now (it sees the show first).
    if (fPosSaver->UsePlacement())
        fPosSaver->ApplyPlacement();
    QDialog::showEvent(event);
}

void TdlgAdvBase::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        FormHelp(fHelpContext);
        return;
    }
    QDialog::keyPressEvent(event);
}

void TdlgAdvBase::closeEvent(QCloseEvent *event)
{
    // The saver's hook saves on this event already.
    fInCloseEvent = true;
    QDialog::closeEvent(event);
    fInCloseEvent = false;
}

void TdlgAdvBase::done(int result)
{
    // QDialog::closeEvent rejects a visible dialog, and that reaches done. The flag skips this
    // save there, since the saver's hook already saves on the close event. isVisible also skips a
    // done on a dialog already hidden.
    if (!fInCloseEvent && isVisible() && fPosSaver->HookShowClose()) {
        try {
            fPosSaver->Save();
        } catch (const std::exception &e) {
            ShowMessageBox(QString(), QString::fromUtf8(e.what()), TMsgIcon::Warning);
        }
    }
    QDialog::done(result);
}

TKVQAdvBaseDlg::TKVQAdvBaseDlg() = default;
TKVQAdvBaseDlg::~TKVQAdvBaseDlg() = default;

void TKVQAdvBaseDlg::SetDialog(std::unique_ptr<TdlgAdvBase> dialog)
{
    fDialog = std::move(dialog);
    // The move destroys any earlier form; the new form's saver gets Loaded once the form is owned
    // here.
    if (fDialog)
        fDialog->PosSaver().Loaded();
}

bool TKVQAdvBaseDlg::Execute()
{
    return Execute_Int() == 1;
}

int TKVQAdvBaseDlg::Execute_Int()
{
    if (!fDialog)
        return 2;
    PrepareDialog();
    // Created after PrepareDialog, so it covers only exec and restores the cursor however exec
    // returns.
    TArrowCursorScope cursor;
    // Any result but Accepted, including custom codes passed to done, counts as Cancel.
    return fDialog->exec() == QDialog::Accepted ? 1 : 2;
}

void TKVQAdvBaseDlg::PrepareDialog()
{
    if (!fDialog)
        return;
    fDialog->SetHelpContext(fHelpCtx);
    fDialog->SetHelpFile(fHelpFile);
    fDialog->SetINIFile(GetINIFile());
    fDialog->SetINISection(GetINISection());
    fDialog->SetRegKey(GetRegKey());
    fDialog->SetShowHint(fShowHints);
    // With the default fUseRegistry of true this calls SetUseINI(false), undoing the INI default
    // that the form's constructor set.
    fDialog->SetUseINI(!GetUseRegistry());
    if (fFont)
        fDialog->setFont(*fFont);
    fDialog->DialogFormStyler().TakeStyleOf(fFormStyler);
}

} // namespace tessary

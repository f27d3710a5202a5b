// The base of the dialogs that a caller sets up in code and runs with Execute: the caller's
// settings (font, hints, help, where the dialog keeps its window position) are copied into
// the dialog form each time it runs. TdlgAdvBase is the form: OK and Cancel, a position
// saver, and F1 help.
#pragma once

#include "components/dialogs/adv_form_styler.h"

#include <QDialog>
#include <QFont>

#include <memory>
#include <optional>

class QPushButton;

namespace tessary {

class TFormPosSaver;

class TdlgAdvBase : public QDialog
{
    Q_OBJECT
public:
    explicit TdlgAdvBase(QWidget *parent = nullptr);
    ~TdlgAdvBase() override;

    TFormPosSaver &PosSaver() { return *fPosSaver; }
    // Off, in Office 2007 Luna, until the dialog's caller hands over a style.
    TAdvFormStyler &DialogFormStyler() { return afsDialog; }
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

    QString INIFile() const;
    virtual void SetINIFile(const QString &value);
    QString RegKey() const;
    virtual void SetRegKey(const QString &value);
    bool UseINI() const;
    virtual void SetUseINI(bool value);
    QString INISection() const;
    virtual void SetINISection(const QString &value);

    int HelpContext() const { return fHelpContext; }
    void SetHelpContext(int value) { fHelpContext = value; }
    const QString &HelpFile() const { return fHelpFile; }
    void SetHelpFile(const QString &value) { fHelpFile = value; }
    bool ShowHint() const { return fShowHint; }
    void SetShowHint(bool value) { fShowHint = value; }

    // F1: the help context's page, the contents for context 0, nothing without a help file.
    // Returns whether help was asked for.
    bool FormHelp(int context);

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

public:
    // OK and Cancel end the dialog without a close event; the position is kept all the same.
    void done(int result) override;

private:
    std::unique_ptr<TFormPosSaver> fPosSaver;
    TAdvFormStyler afsDialog{this};
    bool fInCloseEvent = false;
    int fHelpContext = 0;
    QString fHelpFile;
    bool fShowHint = false;
};

class TKVQAdvBaseDlg
{
public:
    TKVQAdvBaseDlg();
    virtual ~TKVQAdvBaseDlg();
    TKVQAdvBaseDlg(const TKVQAdvBaseDlg &) = delete;
    TKVQAdvBaseDlg &operator=(const TKVQAdvBaseDlg &) = delete;

    void SetFont(const QFont &font) { fFont = font; }
    // The caller's styler, not owned: the caller keeps it alive while it uses the dialog.
    // With one set, the dialog takes its style each time it runs.
    TAdvFormStyler *FormStyler() const { return fFormStyler; }
    void SetFormStyler(TAdvFormStyler *value) { fFormStyler = value; }
    bool ShowHints() const { return fShowHints; }
    void SetShowHints(bool value) { fShowHints = value; }
    int HelpContext() const { return fHelpCtx; }
    void SetHelpContext(int value) { fHelpCtx = value; }
    const QString &HelpFile() const { return fHelpFile; }
    void SetHelpFile(const QString &value) { fHelpFile = value; }
    virtual QString GetINIFile() const { return fINIFile; }
    virtual void SetINIFile(const QString &value) { fINIFile = value; }
    virtual QString GetINISection() const { return fINISection; }
    virtual void SetINISection(const QString &value) { fINISection = value; }
    virtual bool GetUseRegistry() const { return fUseRegistry; }
    virtual void SetUseRegistry(bool value) { fUseRegistry = value; }
    virtual QString GetRegKey() const { return fRegKey; }
    virtual void SetRegKey(const QString &value) { fRegKey = value; }

    TdlgAdvBase *Dialog() const { return fDialog.get(); }

    // True only when the user chose OK.
    virtual bool Execute();
    // 1 for OK, 2 for Cancel (also without a dialog form, which then shows nothing).
    virtual int Execute_Int();
    virtual void PrepareDialog();

protected:
    void SetDialog(std::unique_ptr<TdlgAdvBase> dialog);

private:
    std::optional<QFont> fFont;
    bool fShowHints = false;
    TAdvFormStyler *fFormStyler = nullptr;
    std::unique_ptr<TdlgAdvBase> fDialog;
    int fHelpCtx = 0;
    QString fHelpFile;
    QString fINIFile;
    QString fINISection;
    QString fRegKey;
    bool fUseRegistry = true;
};

} // namespace tessary

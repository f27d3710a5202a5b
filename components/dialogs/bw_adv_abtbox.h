// The program's about box: the base box with the version rows of up to two files and a
// Send button that, with Alt held, posts a version report to the maker's web server.
#pragma once

#include "components/dialogs/kvq_adv_abtbox_base.h"

#include <QByteArray>
#include <QPushButton>

namespace tessary {

// A push button that remembers the keyboard modifiers of the input that clicked it.
class TModifierButton : public QPushButton
{
public:
    using QPushButton::QPushButton;
    Qt::KeyboardModifiers ClickModifiers() const { return fModifiers; }

protected:
    void mouseReleaseEvent(QMouseEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;

private:
    Qt::KeyboardModifiers fModifiers;
};

class TBWAdvAbout_Dlg : public TKVQAdvAbout_Base_Dlg
{
public:
    explicit TBWAdvAbout_Dlg(QWidget *Parent = nullptr);

    QString XLAVersion;
    std::function<void(QObject *Sender)> OnMailVersion;

    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Image1 = nullptr;
    QLabel *lblP1 = nullptr;
    QLabel *lblP2 = nullptr;
    QLabel *lblV1 = nullptr;
    QLabel *lblV2 = nullptr;
    TModifierButton *btnMail = nullptr;

    // The captions of the version rows and their versions; empty while a row is hidden.
    QString File1Name() const;
    QString File1Version() const;
    QString File2Name() const;
    QString File2Version() const;

protected:
    void showEvent(QShowEvent *Event) override;
    void ProgramIconDblClick() override {}
    void LayoutRows() override;

private:
    void MailClick();
};

class TBWAdvAboutBox : public TKVQAdvAboutBox_Base
{
public:
    explicit TBWAdvAboutBox(QWidget *Owner = nullptr);

    void execute() override;

    QString XLAVersion;
    QString AppName;

    // Where the report goes, and the limits of its transfer; the maker's web server unless
    // a test points elsewhere.
    QByteArray WebServer;
    int WebPort = 80;
    int ReportDeadlineMs;
    int ByteGapMs;

    // The form body of the report about Form's rows: values XML-escaped inside the
    // report, and the report form-encoded from UTF-8, so that "&", "<", "+" or a letter
    // outside Latin-1 in a name arrive as they were typed.
    QByteArray VersionReportData(const TBWAdvAbout_Dlg &Form) const;
    // Posts the report and tells the user how it went. The box stays responsive while the
    // report is on its way; a second Send meanwhile does nothing.
    void MailVersion(const TBWAdvAbout_Dlg &Form);

private:
    bool fSending = false;
};

} // namespace tessary

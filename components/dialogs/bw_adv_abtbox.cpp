#include "components/dialogs/bw_adv_abtbox.h"

#include "components/services/busy_flag_guard.h"
#include "components/services/hourglass_cursor.h"
#include "components/services/kvq_http.h"
#include "components/services/maker_contact.h"
#include "components/services/message_service.h"

#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace tessary {

namespace {

constexpr int kClientWidth = 349;
constexpr int kClientHeight = 428;
constexpr int kMinClientHeight = 294;

// Caption for a version row named after the file's extension. For example, "addin.xla" gives "XLA
// Version:", and a name with no extension gives "EXE Version:".
QString RowsStyleCaption(const QString &FileName)
{
    QString ext = QFileInfo(FileName).suffix().toUpper();
    if (ext.isEmpty())
        ext = QStringLiteral("EXE"); // a program file here carries no extension
    return ext + " Version:";
}

// True for a name ending in ".exe" in any letter case, or for an extensionless name whose file
// exists and is executable. QFileInfo checks the disk for the second case, so a missing
// extensionless file does not count as a program.
bool IsProgramFile(const QString &FileName)
{
    const QFileInfo info(FileName);
    return info.suffix().toUpper() == QLatin1String("EXE") ||
           (info.suffix().isEmpty() && info.isExecutable());
}

// toHtmlEscaped turns &, <, > and " into entities; the quote is then turned back, since a bare
// quote is allowed in element text. For example, A & "B" becomes A &amp; "B".
QString XmlEscaped(const QString &Value)
{
    return Value.toHtmlEscaped().replace(QLatin1String("&quot;"), QLatin1String("\""));
}

} // namespace

void TModifierButton::mouseReleaseEvent(QMouseEvent *Event)
{
    // Recorded before the base handler emits clicked on release, so MailClick reads the modifiers
    // of this very click.
    fModifiers = Event->modifiers();
    QPushButton::mouseReleaseEvent(Event);
}

void TModifierButton::keyPressEvent(QKeyEvent *Event)
{
    // For a click made from the keyboard, the modifiers held at key press are the ones MailClick
    // later reads.
    fModifiers = Event->modifiers();
    QPushButton::keyPressEvent(Event);
}

TBWAdvAbout_Dlg::TBWAdvAbout_Dlg(QWidget *Parent) : TKVQAdvAbout_Base_Dlg(Parent)
{
    Label1 = new QLabel(QStringLiteral("Tessary drawing comparison"), Panel1);
    Label2 = new QLabel(QStringLiteral("Tessary Software"), Panel1);
    Label3 = new QLabel(QStringLiteral("www.tessary.example"), Panel1);
    Image1 = new QLabel(Panel1);
    lblP1 = new QLabel(Panel1);
    lblV1 = new QLabel(Panel1);
    lblP2 = new QLabel(Panel1);
    lblV2 = new QLabel(Panel1);
    // The version rows stay hidden until showEvent fills them. The File*Name and File*Version
    // getters rely on a hidden row reading as empty.
    for (QLabel *label : {lblP1, lblV1, lblP2, lblV2})
        label->hide();
    btnMail = new TModifierButton(QStringLiteral("Send"), this);
    QFont bold = btnMail->font();
    bold.setBold(true);
    btnMail->setFont(bold);
    btnMail->setDefault(true);
    connect(btnMail, &QPushButton::clicked, this, [this] { MailClick(); });
    // The box opens 428 high but may be shrunk to 294; it can never be narrower than 349.
    setMinimumSize(kClientWidth, kMinClientHeight);
    resize(kClientWidth, kClientHeight);
}

QString TBWAdvAbout_Dlg::File1Name() const
{
    // A hidden row reads as empty, and VersionReportData then reports "n/a" for it.
    return lblP1->isHidden() ? QString() : lblP1->text();
}
QString TBWAdvAbout_Dlg::File1Version() const
{
    return lblV1->isHidden() ? QString() : lblV1->text();
}
QString TBWAdvAbout_Dlg::File2Name() const
{
    return lblP2->isHidden() ? QString() : lblP2->text();
}
QString TBWAdvAbout_Dlg::File2Version() const
{
    return lblV2->isHidden() ? QString() : lblV2->text();
}

void TBWAdvAbout_Dlg::showEvent(QShowEvent *Event)
{
    // Set when the first row names a program file. The second row then takes the same file-name
    // caption style, so both rows look alike.
    bool fileNameStyle = false;
    TKVQGetVersionInfo reader;
    if (!XLAName.isEmpty()) {
        // A program file's version is read from the file itself. Any other file shows the
        // XLAVersion value handed in by the caller, with a caption built from its extension.
        if (IsProgramFile(XLAName)) {
            lblV1->setText(FileVersionText(reader, XLAName));
            lblP1->setText(QFileInfo(XLAName).fileName() + " Ver:");
            fileNameStyle = true;
        } else {
            lblV1->setText(XLAVersion);
            lblP1->setText(RowsStyleCaption(XLAName));
        }
        lblP1->show();
        lblV1->show();
    }
    if (!ExeName.isEmpty()) {
        lblV2->setText(FileVersionText(reader, ExeName));
        // With XLAName "tool.exe" and ExeName "main.exe", the captions are "tool.exe Ver:" and
        // "main.exe Ver:". With XLAName "addin.xla" they are "XLA Version:" and "EXE Version:".
        lblP2->setText(fileNameStyle ? QFileInfo(ExeName).fileName() + " Ver:" : RowsStyleCaption(ExeName));
        lblP2->show();
        lblV2->show();
    }
    // The rows are filled and shown before the base class handles the show event.
    TKVQAdvAbout_Base_Dlg::showEvent(Event);
}

void TBWAdvAbout_Dlg::LayoutRows()
{
    // The base class places its own rows first. These rows hang below lblCopyright, so its
    // geometry must already be final.
    TKVQAdvAbout_Base_Dlg::LayoutRows();
    // Every added row takes the height of Label6's size hint.
    const int h = Label6->sizeHint().height();
    const int left = ProgramIcon->x();
    // Rows are inset on both sides by the icon's left offset.
    const int rowWidth = Panel1->width() - 2 * left;
    int y = lblCopyright->geometry().bottom() + 1 + 8;
    for (QLabel *label : {Label1, Label2, Label3}) {
        label->setGeometry(left, y, rowWidth, h);
        y += h + 2;
    }
    // Image1 is an 8-pixel band. Adding 16 starts the first version row 8 pixels below it.
    Image1->setGeometry(left, y, rowWidth, 8);
    y += 16;
    // Captions get a 130-pixel column, and values start 4 pixels to its right, at 134.
    lblP1->setGeometry(left, y, 130, h);
    lblV1->setGeometry(left + 134, y, rowWidth - 134, h);
    y += h + 4;
    lblP2->setGeometry(left, y, 130, h);
    lblV2->setGeometry(left + 134, y, rowWidth - 134, h);
    const int buttonWidth = 90;
    // OK and Send are centred as a pair, 40 pixels above the bottom edge. OK ends 4 pixels left of
    // the centre, and Send starts at OK.x + 90 + 8, which is 4 pixels right of it.
    OKButton->setGeometry(width() / 2 - buttonWidth - 4, height() - 40, buttonWidth, 28);
    btnMail->setGeometry(OKButton->x() + buttonWidth + 8, height() - 40, buttonWidth, 28);
}

void TBWAdvAbout_Dlg::MailClick()
{
    // Only a deliberate Alt+click sends: the report leaves the user's machine.
    if (!(btnMail->ClickModifiers() & Qt::AltModifier) || !OnMailVersion)
        return;
    // The dialog passes itself as the sender.
    OnMailVersion(this);
}

TBWAdvAboutBox::TBWAdvAboutBox(QWidget *Owner)
    : TKVQAdvAboutBox_Base(Owner), ReportDeadlineMs(kPostDeadlineMs), ByteGapMs(kByteGapMs)
{
    // The destination comes from MakerWebServer(). The deadline and byte-gap limits start at the
    // class constants and can be changed before a report is sent.
    const TMakerServer server = MakerWebServer();
    WebServer = server.Host;
    WebPort = server.Port;
}

void TBWAdvAboutBox::execute()
{
    // The hourglass shows while the box is built and its versions read, until it is up.
    auto wait = std::make_unique<THourglassCursor>();
    // The dialog lives only for this call. fAboutBox exposes it to the base class while it exists.
    auto form = std::make_unique<TBWAdvAbout_Dlg>(fOwner);
    fAboutBox = form.get();
    // Clears fAboutBox on any exit from execute, an exception included. Being declared after form,
    // it is destroyed first, so fAboutBox never points at a destroyed dialog.
    struct TForget {
        TKVQAdvAbout_Base_Dlg *&Box;
        ~TForget() { Box = nullptr; }
    } forget{fAboutBox};
    setupDialog();
    // Capturing the raw dialog pointer works because the dialog is only used inside the exec call
    // below, while form still owns it.
    form->OnMailVersion = [this, dialog = form.get()](QObject *) { MailVersion(*dialog); };
    form->XLAVersion = XLAVersion;
    // A zero-delay timer fires once exec's event loop runs, so the hourglass goes when the box is
    // up. The reference to wait stays valid because exec blocks this frame, and because the
    // timer's context is the form, it cannot fire after the form is gone.
    QTimer::singleShot(0, form.get(), [&wait] { wait.reset(); });
    form->exec();
}

QByteArray TBWAdvAboutBox::VersionReportData(const TBWAdvAbout_Dlg &Form) const
{
    QString report = QStringLiteral("<?xml version=\"1.0\"?>\r\n<version_information>\r\n");
    // Appends one tab-indented element ending in CRLF. For example, element("company", "A&B") adds
    // a tab, then <company>A&amp;B</company>, then CRLF.
    auto element = [&report](const char *Name, const QString &Value) {
        report += QStringLiteral("\t<%1>%2</%1>\r\n").arg(QLatin1String(Name), XmlEscaped(Value));
    };
    element("action", QStringLiteral("Notify"));
    element("application", AppName);
    element("company", UserCompany);
    element("user_name", UserName);
    // A file with no visible row is reported as "n/a" for both its name and its version.
    const bool first = !Form.File1Name().isEmpty();
    element("file_1_name", first ? Form.File1Name() : QStringLiteral("n/a"));
    element("file_1_version", first ? Form.File1Version() : QStringLiteral("n/a"));
    const bool second = !Form.File2Name().isEmpty();
    element("file_2_name", second ? Form.File2Name() : QStringLiteral("n/a"));
    element("file_2_version", second ? Form.File2Version() : QStringLiteral("n/a"));
    report += QStringLiteral("</version_information>\r\n");
    // The whole report becomes the version_info value. Percent-encoding keeps its &, =, + and line
    // breaks from splitting or changing the form fields.
    return "&env_report=REMOTE_HOST,REMOTE_ADDR&version_info=" + report.toUtf8().toPercentEncoding();
}

void TBWAdvAboutBox::MailVersion(const TBWAdvAbout_Dlg &Form)
{
    // The guard works on fSending and reads false when a send is already under way, in which case
    // this call returns at once.
    TBusyFlagGuard sending(fSending);
    if (!sending)
        return;
    TKVQHTTPGet client;
    client.Agent = AppName.toUtf8();
    client.TimeoutMs = ByteGapMs;
    client.DeadlineMs = ReportDeadlineMs;
    client.Header = "Content-Type: application/x-www-form-urlencoded";
    client.Server = WebServer;
    client.Port = WebPort;
    client.Action = "/registrations/ver_info.php";
    client.Data = VersionReportData(Form);
    // Zero from Post counts as success. Any other value is reported as a failed send.
    int result = 0;
    {
        // Scoped to the post alone, so the hourglass is gone before the message box appears.
        THourglassCursor wait;
        result = client.Post();
    }
    if (result == 0)
        ShowMessageBox(QStringLiteral("About"), QStringLiteral("Version information successfully sent."),
                       TMsgIcon::Information);
    else
        ShowMessageBox(QStringLiteral("About Error"), QStringLiteral("Error sending version information."),
                       TMsgIcon::Error);
}

} // namespace tessary

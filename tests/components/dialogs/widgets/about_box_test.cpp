// These tests run a loopback server on a thread of its own, and the client's transfers run
// inside Qt's network stack, whose own threads synchronise in code ThreadSanitizer cannot
// see: under it they report only Qt's internals, so the suites are not named "Threads".
#include "components/dialogs/bw_adv_abtbox.h"
#include "components/services/http_test_server.h"
#include "components/services/scripted_message_service.h"
#include "components/viewer/kvq_base_draw.h"
#include "platform/stores/help_service.h"
#include "platform/stores/version_record.h"

#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

using namespace tessary;
using tessary::test::THttpTestServer;

namespace {

// Writes a file whose encoded version record sits between 200 bytes of 'x' and 200 of 'y', so the
// versions the box shows come from a record inside the file, not at its start. It adds the
// owner-execute bit and returns the path.
QString WriteProgram(const QTemporaryDir &Dir, const QString &Name, const TVersionRecord &Record)
{
    const QString path = Dir.filePath(Name);
    QFile f(path);
    // EXPECT rather than ASSERT, since googletest allows ASSERT only in functions returning void.
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(200, 'x') + EncodeVersionRecord(Record) + QByteArray(200, 'y'));
    f.close();
    f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    return path;
}

// Members initialise in declaration order, so Dir exists before each WriteProgram writes into it,
// and the folder and its files go away with the object.
struct TAboutFiles {
    QTemporaryDir Dir;
    QString Tessary = WriteProgram(Dir, "Tessary.exe", {"1.2.3.4", "1.2"});
    QString Tool = WriteProgram(Dir, "Tool.exe", {"5.0.0.1", "5.0"});
    // The same record under a name without an extension, which must be read just like the .exe.
    QString Linux = WriteProgram(Dir, "tessary", {"1.2.3.4", "1.2"});
};

} // namespace

TEST(AboutBox, VersionRowsFollowTheKindOfTheFiles)
{
    TAboutFiles files;
    struct Case {
        QString XLAName, XLAVersion, ExeName;
        QString P1, V1, P2, V2, Product;
    };
    const QString none = kNoVersionInformation;
    const Case cases[] = {
        {"", "", files.Tessary, "", "", "EXE Version:", "1.2.3.4", "1.2"},
        {files.Tool, "", files.Tessary, "Tool.exe Ver:", "5.0.0.1", "Tessary.exe Ver:", "1.2.3.4", "1.2"},
        {files.Dir.filePath("Addin.xla"), "2.1", files.Tessary, "XLA Version:", "2.1",
         "EXE Version:", "1.2.3.4", "1.2"},
        {"", "", files.Linux, "", "", "EXE Version:", "1.2.3.4", "1.2"},
        // A missing program file is shown as such instead of failing while the box opens.
        {"", "", files.Dir.filePath("gone.exe"), "", "", "EXE Version:", none, none},
    };
    // A fresh dialog per case: the fields are set before show(), and the rows are read after it.
    for (const Case &c : cases) {
        TBWAdvAbout_Dlg form;
        form.XLAName = c.XLAName;
        form.XLAVersion = c.XLAVersion;
        form.ExeName = c.ExeName;
        form.show();
        EXPECT_EQ(form.File1Name(), c.P1) << c.ExeName.toStdString();
        EXPECT_EQ(form.File1Version(), c.V1);
        EXPECT_EQ(form.File2Name(), c.P2);
        EXPECT_EQ(form.File2Version(), c.V2);
        EXPECT_EQ(form.labelVersion->text(), c.Product);
    }
}

TEST(AboutBox, ButtonsSitSideBySideAroundTheCentre)
{
    TBWAdvAbout_Dlg form;
    form.show();
    // The form is 349 wide, so its centre is 349 / 2 = 174. OK ends 4 pixels left of it (at 170),
    // and btnMail starts 8 pixels after OK's right edge, at 178, 4 pixels right of it.
    EXPECT_EQ(form.size(), QSize(349, 428));
    EXPECT_EQ(form.minimumSize(), QSize(349, 294));
    // The caption carries two leading spaces.
    EXPECT_EQ(form.OKButton->text(), "  OK");
    EXPECT_EQ(form.OKButton->x(), 349 / 2 - form.OKButton->width() - 4);
    EXPECT_EQ(form.btnMail->x(), form.OKButton->x() + form.OKButton->width() + 8);
    EXPECT_TRUE(form.btnMail->isDefault());
}

// The box takes the style of its caller's styler: the form's background, and the frame
// around its content in the style's border colour. Without one it keeps its own look.
TEST(AboutBox, TheCallersStylerStylesTheBox)
{
    TAboutFiles files;
    TAdvFormStyler caller;
    struct Case {
        TAdvFormStyler *Styler;
        int Style;
    } const cases[] = {{nullptr, tsOffice2007Luna}, {&caller, tsOffice2007Obsidian}, {&caller, tsWindows7}};
    for (const Case &c : cases) {
        // The caller's style is set before the box is built and run, and the box must show that
        // style.
        caller.SetStyle(c.Style);
        TBWAdvAboutBox box;
        box.ExeName = files.Tessary;
        box.FormStyler = c.Styler;
        struct {
            bool Enabled = false;
            int Style = -1;
            QColor Back, Frame, Unstyled;
        } seen;
        // execute() is modal, so this runs inside its loop. It only records values and accepts,
        // and the checks run after execute returns.
        QTimer::singleShot(0, [&] {
            TKVQAdvAbout_Base_Dlg *form = box.AboutBox();
            // If no box is up, the fields keep Enabled false and Style -1, which the style check
            // then rejects.
            if (!form)
                return;
            seen.Enabled = form->DialogFormStyler().Enabled();
            seen.Style = form->DialogFormStyler().Style();
            const QImage painted = form->grab().toImage();
            // Pixel (2, 2) sits on the form's background; the second pixel is on Panel1's top edge
            // at its middle, where the frame is drawn.
            seen.Back = painted.pixelColor(2, 2);
            seen.Frame = painted.pixelColor(form->Panel1->x() + form->Panel1->width() / 2, form->Panel1->y());
            // A fresh dialog that was never styled gives the colour the box must keep without a
            // styler.
            seen.Unstyled = TBWAdvAbout_Dlg().palette().color(QPalette::Window);
            form->accept();
        });
        box.execute();
        // Placed after execute, the trace labels each failure below with the case's style.
        SCOPED_TRACE(c.Style);
        EXPECT_EQ(seen.Enabled, c.Styler != nullptr);
        EXPECT_EQ(seen.Style, c.Style);
        if (c.Styler) {
            EXPECT_EQ(seen.Back, OpaqueColor(StyleToPanelColor(c.Style, 0)));
            EXPECT_EQ(seen.Frame, OpaqueColor(StyleToBorderColor(c.Style, 0)));
        } else {
            EXPECT_EQ(seen.Back, seen.Unstyled);
        }
    }
}

// Names with "&", "<" or "+" reach the server as typed: escaped in the XML, and the XML
// form-encoded so the server's form decoding gives it back whole.
TEST(AboutBox, VersionReportCarriesTheRowsAndKeepsSpecialCharacters)
{
    TAboutFiles files;
    TBWAdvAboutBox box;
    box.AppName = "Tessary";
    box.UserName = "Smith & Sons <Ltd> 1+1";
    box.UserCompany = "ACME";
    TBWAdvAbout_Dlg form;
    form.ExeName = files.Tessary;
    form.show();
    // The report is built from the shown form, so the form is shown first to fill its rows.
    const QByteArray data = box.VersionReportData(form);
    // Fixed fields come first; version_info then carries the form-encoded XML.
    const QByteArray prefix = "&env_report=REMOTE_HOST,REMOTE_ADDR&version_info=";
    ASSERT_TRUE(data.startsWith(prefix));
    const QByteArray encoded = data.mid(prefix.size());
    // A raw '&' would end the field early, and a raw '+' would come back as a space after form
    // decoding, so neither may remain.
    EXPECT_FALSE(encoded.contains('&'));
    EXPECT_FALSE(encoded.contains('+'));
    // Decoded, the XML escapes '&', '<' and '>' in the user name while '+' stays literal. The
    // empty first row goes out as "n/a", lines end in CRLF, and elements are tab-indented.
    EXPECT_EQ(QByteArray::fromPercentEncoding(encoded),
              "<?xml version=\"1.0\"?>\r\n<version_information>\r\n"
              "\t<action>Notify</action>\r\n\t<application>Tessary</application>\r\n"
              "\t<company>ACME</company>\r\n\t<user_name>Smith &amp; Sons &lt;Ltd&gt; 1+1</user_name>\r\n"
              "\t<file_1_name>n/a</file_1_name>\r\n\t<file_1_version>n/a</file_1_version>\r\n"
              "\t<file_2_name>EXE Version:</file_2_name>\r\n\t<file_2_version>1.2.3.4</file_2_version>\r\n"
              "</version_information>\r\n");
}

TEST(AboutBoxLoopback, SendPostsOnlyWithAltAndTellsTheOutcome)
{
    TAboutFiles files;
    THttpTestServer server;
    // The loopback server answers the report's path with "thanks".
    server.SetReply("/registrations/ver_info.php", THttpTestServer::Ok("thanks"));
    TScriptedMessageService boxes;
    // While the scope lives, message boxes go to the scripted service, which records each one for
    // Shown().
    TMessageServiceScope scope(boxes);
    TBWAdvAboutBox box;
    box.Caption = "About Tessary";
    box.ExeName = files.Tessary;
    box.UserName = "Ann";
    box.AppName = "Tessary";
    box.CopyRight = "2026 Tessary";
    box.WebServer = "127.0.0.1";
    box.WebPort = server.Port();
    // A loopback port with nothing listening, used to make the second send fail.
    const quint16 closed = tessary::test::ClosedLoopbackPort();
    // What the box showed, noted while it is up and checked once it is closed: a failed
    // assertion inside the modal loop would leave the box open.
    TBWAdvAbout_Dlg *form = nullptr;
    QString title, name, copyright;
    // Starting at 99 makes the zero checks fail if the lambda never ran.
    std::size_t requestsAfterPlainClick = 99, boxesAfterPlainClick = 99;
    bool driven = false;
    // Runs inside execute()'s modal loop; activeModalWidget is the about dialog only if it opened.
    QTimer::singleShot(0, [&] {
        form = dynamic_cast<TBWAdvAbout_Dlg *>(QApplication::activeModalWidget());
        if (!form)
            return;
        title = form->windowTitle();
        name = form->LabelName->text();
        copyright = form->lblCopyright->text();
        // A click without Alt must send nothing and show nothing.
        QTest::mouseClick(form->btnMail, Qt::LeftButton);
        requestsAfterPlainClick = server.Requests().size();
        boxesAfterPlainClick = boxes.Shown().size();
        QTest::mouseClick(form->btnMail, Qt::LeftButton, Qt::AltModifier);
        // The port changes between the two Alt clicks, so the first reaches the server and the
        // second fails.
        box.WebPort = closed;
        QTest::mouseClick(form->btnMail, Qt::LeftButton, Qt::AltModifier);
        // AboutBox() must give the open form while the box runs and nullptr once execute returns.
        driven = box.AboutBox() == form;
        form->accept();
    });
    box.execute();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(title, "About Tessary");
    EXPECT_EQ(name, "Ann");
    EXPECT_EQ(copyright, kCopyrightPrefix + "2026 Tessary");
    EXPECT_EQ(requestsAfterPlainClick, 0u);
    EXPECT_EQ(boxesAfterPlainClick, 0u);
    EXPECT_TRUE(driven);
    EXPECT_EQ(box.AboutBox(), nullptr);
    const auto requests = server.Requests();
    // Only the first Alt click reached the server.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Path, "/registrations/ver_info.php");
    // The application name travels in the User-Agent header.
    EXPECT_TRUE(requests[0].Head.contains("User-Agent: Tessary"));
    EXPECT_TRUE(requests[0].Body.startsWith("&env_report=REMOTE_HOST,REMOTE_ADDR&version_info="));
    // One box per Alt click: success under "About", then failure under "About Error" with the
    // error icon.
    ASSERT_EQ(boxes.Shown().size(), 2u);
    EXPECT_EQ(boxes.Shown()[0].Title, "About");
    EXPECT_EQ(boxes.Shown()[0].Text, "Version information successfully sent.");
    EXPECT_EQ(boxes.Shown()[1].Title, "About Error");
    EXPECT_EQ(boxes.Shown()[1].Text, "Error sending version information.");
    EXPECT_EQ(boxes.Shown()[1].Icon, TMsgIcon::Error);
}

TEST(AboutBox, DoubleClickOnTheProgramImage)
{
    TAboutFiles files;
    TScriptedMessageService boxes;
    TMessageServiceScope scope(boxes);
    {
        // Scoped so this base dialog is gone before the program's own dialog below is built.
        TKVQAdvAbout_Base_Dlg form;
        form.ExeName = files.Tessary;
        form.show();
        // With no XLAName, a double click shows the exe path and its file version, and
        // labelVersion holds the product version.
        QTest::mouseDClick(form.ProgramIcon, Qt::LeftButton);
        ASSERT_EQ(boxes.Shown().size(), 1u);
        EXPECT_EQ(boxes.Shown()[0].Title, "Executable Version");
        EXPECT_EQ(boxes.Shown()[0].Text, files.Tessary + " - 1.2.3.4");
        EXPECT_EQ(form.labelVersion->text(), "1.2");

        // With XLAName set, both files are listed, the XLA one first, one per line, under "File
        // Versions".
        form.XLAName = files.Tool;
        QTest::mouseDClick(form.ProgramIcon, Qt::LeftButton);
        ASSERT_EQ(boxes.Shown().size(), 2u);
        EXPECT_EQ(boxes.Shown()[1].Title, "File Versions");
        EXPECT_EQ(boxes.Shown()[1].Text, files.Tool + " - 5.0.0.1\n" + files.Tessary + " - 1.2.3.4");

        QObject *sender = nullptr;
        // A handler in OnDoubleClick takes over: it gets the form as sender, and no message box
        // appears.
        form.OnDoubleClick = [&](QObject *Sender) { sender = Sender; };
        QTest::mouseDClick(form.ProgramIcon, Qt::LeftButton);
        EXPECT_EQ(sender, &form);
        EXPECT_EQ(boxes.Shown().size(), 2u);
    }
    // The program's own box answers a double click with nothing.
    TBWAdvAbout_Dlg form;
    form.ExeName = files.Tessary;
    bool called = false;
    form.OnDoubleClick = [&](QObject *) { called = true; };
    form.show();
    QTest::mouseDClick(form.ProgramIcon, Qt::LeftButton);
    EXPECT_FALSE(called);
    EXPECT_EQ(boxes.Shown().size(), 2u);
}

// A name outside Latin-1 arrives whole: the report is UTF-8 before it is form-encoded.
TEST(AboutBox, VersionReportIsUtf8)
{
    TAboutFiles files;
    TBWAdvAboutBox box;
    box.AppName = "Tessary";
    box.UserName = QString::fromUtf8("Zo\u00eb \u0141ukasz \u5c71\u7530");
    TBWAdvAbout_Dlg form;
    form.ExeName = files.Tessary;
    form.show();
    const QByteArray data = box.VersionReportData(form);
    // 13 is the length of "version_info=", so the slice starts at the encoded XML.
    const QByteArray report = QByteArray::fromPercentEncoding(data.mid(data.indexOf("version_info=") + 13));
    // The name is checked both as decoded text and as raw UTF-8 bytes, which rules out an 8-bit
    // encoding.
    EXPECT_TRUE(QString::fromUtf8(report).contains("<user_name>" + box.UserName + "</user_name>"));
    EXPECT_TRUE(report.contains(box.UserName.toUtf8()));
}

// The box is centred on the screen and F1 opens its own help page.
TEST(AboutBox, CentredWithItsHelpPage)
{
    QTemporaryDir help;
    // The folder gets an empty 612.html, the page F1 on this box is expected to open.
    QFile page(help.filePath("612.html"));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.close();
    const QString oldFolder = THelpService::HelpFolder();
    THelpService::SetHelpFolder(help.path());
    QList<QUrl> opened;
    // SetOpener returns the previous opener so it can be put back. This one records the URL and
    // reports success without opening anything.
    const auto oldOpener = THelpService::SetOpener([&](const QUrl &Url) {
        opened.append(Url);
        return true;
    });
    TBWAdvAbout_Dlg form;
    form.show();
    QTest::keyClick(&form, Qt::Key_F1);
    // Folder and opener are restored right after the key press, before any expectation, so later
    // tests get the usual help service whatever the result.
    THelpService::SetOpener(oldOpener);
    THelpService::SetHelpFolder(oldFolder);
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(help.filePath("612.html"))});
    const QRect screen = form.screen()->geometry();
    // Within one pixel, which allows for rounding when an odd size is halved.
    EXPECT_LE(std::abs(form.frameGeometry().center().x() - screen.center().x()), 1);
    EXPECT_LE(std::abs(form.frameGeometry().center().y() - screen.center().y()), 1);
}

// While a report waits for a server that never answers, the box keeps running (its timers
// fire), a second Send does nothing, and the report ends with the error box at its deadline.
TEST(AboutBoxLoopback, SendKeepsTheBoxResponsiveAndEndsAtItsDeadline)
{
    TAboutFiles files;
    THttpTestServer server;
    // The server takes the request but never answers.
    server.SetSilent("/registrations/ver_info.php");
    TScriptedMessageService boxes;
    TMessageServiceScope scope(boxes);
    TBWAdvAboutBox box;
    box.ExeName = files.Tessary;
    box.WebServer = "127.0.0.1";
    box.WebPort = server.Port();
    // The report gives up after half a second.
    box.ReportDeadlineMs = 500;
    int ticks = 0;
    bool opened = false;
    QTimer::singleShot(0, [&] {
        auto *form = dynamic_cast<TBWAdvAbout_Dlg *>(QApplication::activeModalWidget());
        if (!form)
            return;
        opened = true;
        // A 5 ms timer counts ticks while the Alt click below waits on the silent server; at the
        // third tick it makes a second Alt click during the wait.
        QTimer timer;
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            if (++ticks == 3)
                QTest::mouseClick(form->btnMail, Qt::LeftButton, Qt::AltModifier);
        });
        timer.start();
        // The timer dies when this lambda returns, so ticks can only be counted while this click
        // runs. Ten or more shows the wait keeps processing events.
        QTest::mouseClick(form->btnMail, Qt::LeftButton, Qt::AltModifier);
        form->accept();
    });
    box.execute();
    ASSERT_TRUE(opened);
    EXPECT_GE(ticks, 10);
    // The second click added no request, and only the deadline's error box appeared.
    EXPECT_EQ(server.Requests().size(), 1u);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].Text, "Error sending version information.");
}

// These tests run a loopback server on a thread of its own, and the client's transfers run
// inside Qt's network stack, whose own threads synchronise in code ThreadSanitizer cannot
// see: under it they report only Qt's internals, so the suites are not named "Threads".
#include "components/dialogs/bw_adv_abtbox.h"
#include "components/services/http_test_server.h"
#include "components/services/scripted_message_service.h"
#include "platform/version_record.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

using namespace tessary;
using tessary::test::THttpTestServer;

namespace {

QString WriteProgram(const QTemporaryDir &Dir, const QString &Name, const TVersionRecord &Record)
{
    const QString path = Dir.filePath(Name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(200, 'x') + EncodeVersionRecord(Record) + QByteArray(200, 'y'));
    f.close();
    f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    return path;
}

struct TAboutFiles {
    QTemporaryDir Dir;
    QString Tessary = WriteProgram(Dir, "Tessary.exe", {"1.2.3.4", "1.2"});
    QString Tool = WriteProgram(Dir, "Tool.exe", {"5.0.0.1", "5.0"});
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
        {files.Dir.filePath("Addin.xla"), "2.1", files.Tessary, "XLA Version:", "2.1", "EXE Version:", "1.2.3.4", "1.2"},
        {"", "", files.Linux, "", "", "EXE Version:", "1.2.3.4", "1.2"},
        // A missing program file is shown as such instead of failing while the box opens.
        {"", "", files.Dir.filePath("gone.exe"), "", "", "EXE Version:", none, none},
    };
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
    EXPECT_EQ(form.size(), QSize(349, 428));
    EXPECT_EQ(form.minimumSize(), QSize(349, 294));
    EXPECT_EQ(form.OKButton->text(), "  OK");
    EXPECT_EQ(form.OKButton->x(), 349 / 2 - form.OKButton->width() - 4);
    EXPECT_EQ(form.btnMail->x(), form.OKButton->x() + form.OKButton->width() + 8);
    EXPECT_TRUE(form.btnMail->isDefault());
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
    const QByteArray data = box.VersionReportData(form);
    const QByteArray prefix = "&env_report=REMOTE_HOST,REMOTE_ADDR&version_info=";
    ASSERT_TRUE(data.startsWith(prefix));
    const QByteArray encoded = data.mid(prefix.size());
    EXPECT_FALSE(encoded.contains('&'));
    EXPECT_FALSE(encoded.contains('+'));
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
    server.SetReply("/registrations/ver_info.php", THttpTestServer::Ok("thanks"));
    TScriptedMessageService boxes;
    TMessageServiceScope scope(boxes);
    TBWAdvAboutBox box;
    box.Caption = "About Tessary";
    box.ExeName = files.Tessary;
    box.UserName = "Ann";
    box.AppName = "Tessary";
    box.CopyRight = "2026 Tessary";
    box.WebServer = "127.0.0.1";
    box.WebPort = server.Port();
    const quint16 closed = tessary::test::ClosedLoopbackPort();
    bool driven = false;
    QTimer::singleShot(0, [&] {
        auto *form = dynamic_cast<TBWAdvAbout_Dlg *>(QApplication::activeModalWidget());
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(box.AboutBox(), form);
        EXPECT_EQ(form->windowTitle(), "About Tessary");
        EXPECT_EQ(form->LabelName->text(), "Ann");
        EXPECT_EQ(form->lblCopyright->text(), kCopyrightPrefix + "2026 Tessary");
        QTest::mouseClick(form->btnMail, Qt::LeftButton);
        EXPECT_TRUE(server.Requests().empty());
        EXPECT_TRUE(boxes.Shown().empty());
        QTest::mouseClick(form->btnMail, Qt::LeftButton, Qt::AltModifier);
        box.WebPort = closed;
        QTest::mouseClick(form->btnMail, Qt::LeftButton, Qt::AltModifier);
        driven = true;
        form->accept();
    });
    box.execute();
    EXPECT_TRUE(driven);
    EXPECT_EQ(box.AboutBox(), nullptr);
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Path, "/registrations/ver_info.php");
    EXPECT_TRUE(requests[0].Head.contains("User-Agent: Tessary"));
    EXPECT_TRUE(requests[0].Body.startsWith("&env_report=REMOTE_HOST,REMOTE_ADDR&version_info="));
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
        TKVQAdvAbout_Base_Dlg form;
        form.ExeName = files.Tessary;
        form.show();
        QTest::mouseDClick(form.ProgramIcon, Qt::LeftButton);
        ASSERT_EQ(boxes.Shown().size(), 1u);
        EXPECT_EQ(boxes.Shown()[0].Title, "Executable Version");
        EXPECT_EQ(boxes.Shown()[0].Text, files.Tessary + " - 1.2.3.4");
        EXPECT_EQ(form.labelVersion->text(), "1.2");

        form.XLAName = files.Tool;
        QTest::mouseDClick(form.ProgramIcon, Qt::LeftButton);
        ASSERT_EQ(boxes.Shown().size(), 2u);
        EXPECT_EQ(boxes.Shown()[1].Title, "File Versions");
        EXPECT_EQ(boxes.Shown()[1].Text, files.Tool + " - 5.0.0.1\n" + files.Tessary + " - 1.2.3.4");

        QObject *sender = nullptr;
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

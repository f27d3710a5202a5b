#include "components/services/http_test_server.h"
#include "components/services/kvq_update.h"
#include "components/services/maker_contact.h"
#include "main_window_fixture.h"

#include <QCoreApplication>
#include <QTest>

using namespace tessary;
using tessary::test::MainWindowTest;
using tessary::test::THttpTestServer;

// The check is posted at the end of the first show: it does not run before the window is
// shown, nor inside the show itself, and only once however often the window is shown.
TEST_F(MainWindowTest, StartupUpdateCheckIsPostedOnceAfterTheFirstShow)
{
    Tfrm_Compare &w = Create();
    QCoreApplication::processEvents();
    EXPECT_EQ(updateChecks, 0);
    struct TSeen {
        bool Visible = false;
        QString AppPath, Application;
        QByteArray UserName, Password;
        bool FontSet = false;
    } seen;
    w.SetUpdateCheckRunner([&](TKVQWebUpdate_V3 &Update) {
        ++updateChecks;
        seen = {w.isVisible(),   Update.AppPath(), Update.Application,
                Update.UserName, Update.Password,  Update.Font.has_value() && *Update.Font == w.font()};
    });
    w.show();
    EXPECT_EQ(updateChecks, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(updateChecks, 1);
    w.hide();
    w.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(updateChecks, 1);
    EXPECT_TRUE(seen.Visible);
    EXPECT_EQ(seen.AppPath, QCoreApplication::applicationDirPath() + "/");
    EXPECT_EQ(seen.Application, w.windowTitle());
    EXPECT_EQ(seen.UserName, "Tq4LwR_hN2");
    EXPECT_EQ(seen.Password, "pWk3Z_dsJe");
    EXPECT_TRUE(seen.FontSet);
}

// With the test server configured, the shown window asks it once and reports its answer.
TEST_F(MainWindowTest, StartupUpdateCheckAsksTheConfiguredServer)
{
    THttpTestServer server;
    server.SetReply("/registrations/update_inquiry.php",
                    THttpTestServer::Ok("<Result>Fail</Result><Code>27</Code>"));
    qputenv(kUpdateServerVariable, "127.0.0.1:" + QByteArray::number(server.Port()));
    Tfrm_Compare &w = Create();
    w.SetUpdateCheckRunner(nullptr);
    w.show();
    for (int i = 0; i < 500 && messages.Shown().empty(); ++i)
        QTest::qWait(10);
    qunsetenv(kUpdateServerVariable);
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].Method, "POST");
    ASSERT_EQ(messages.Shown().size(), 1u);
    EXPECT_EQ(messages.Shown()[0].Title, "Update Check");
    EXPECT_EQ(messages.Shown()[0].Text, "Internet error (27)\n" + QString::fromLatin1(kMakerContactText));
    EXPECT_EQ(w.WebUpdate().ResultCode(), 27);
}

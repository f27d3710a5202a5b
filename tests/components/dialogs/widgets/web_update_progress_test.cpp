/*
 * Tests the download progress window: its file name and kilobyte text, the clamping of progress,
 * and cancelling, both on its own and during a real update run. Run shows the busy dialog while
 * the callback runs and hides it afterwards. In the last test, a loopback server answers the
 * update inquiry with a file name and then never sends that file. A timer finds the progress
 * window by its title and cancels it in one of three ways.
 */
#include "components/dialogs/update_progress.h"
#include "components/services/http_test_server.h"
#include "components/services/scripted_message_service.h"
#include "components/services/web_update_loopback.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <functional>

using namespace tessary;
using tessary::test::THttpTestServer;

namespace {
// Finds the cancel button by its text, since the test does not build the busy dialog's buttons
// itself. Returns nullptr when there is none, which the caller asserts against.
QPushButton *CancelButton(TBusyDialog &Busy)
{
    for (QPushButton *b : Busy.Dialog()->findChildren<QPushButton *>())
        if (b->text().contains("Cancel"))
            return b;
    return nullptr;
}
} // namespace

TEST(WebUpdateProgress, ShowsFileAndKilobytesAndCancelsOnRequest)
{
    Tfrm_UpdateProgress progress;
    progress.SetFileName("setup.bin");
    // The size is in kilobytes, so progress 2 reads "Downloaded 2 of 3 KB." A later 9 is clamped
    // to 3.
    progress.SetFileSize(3);
    bool ran = false;
    progress.Run([&] {
        ran = true;
        EXPECT_TRUE(progress.Busy().Dialog()->isVisible());
        EXPECT_EQ(progress.Busy().Dialog()->windowTitle(), "Download Progress");
        progress.SetProgress(2);
        EXPECT_EQ(progress.Busy().StatusMessage(), "setup.bin\nDownloaded 2 of 3 KB.");
        progress.SetProgress(9); // clamped to the size
        EXPECT_EQ(progress.Progress(), 3);
        EXPECT_FALSE(progress.Cancelled());
        QPushButton *cancel = CancelButton(progress.Busy());
        ASSERT_NE(cancel, nullptr);
        QTest::mouseClick(cancel, Qt::LeftButton);
        // The click's effect is read only after Idle has been called.
        progress.Idle();
        EXPECT_TRUE(progress.Cancelled());
    });
    EXPECT_TRUE(ran);
    EXPECT_FALSE(progress.Busy().Dialog()->isVisible());
}

TEST(WebUpdateProgress, UnknownSizeKeepsTheHundredMaximum)
{
    Tfrm_UpdateProgress progress;
    // An unknown size of -1 keeps the maximum at 100, so progress 40 reads "40 of 100".
    progress.SetFileSize(-1);
    progress.SetProgress(40);
    EXPECT_EQ(progress.ProgressText(), "Downloaded 40 of 100 KB.");
}

// Cancel in the download window ends a download whose server has gone silent: no block
// arrives to ask, and the window still answers at once. The Cancel button, Esc and the
// window's close button (as the window system closes it) all cancel.
TEST(WebUpdateProgress, CancelButtonEscAndCloseButtonEndADownloadFromASilentServer)
{
    THttpTestServer server;
    server.SetReply("/registrations/update_inquiry.php",
                    THttpTestServer::Ok("<Result>10</Result><MajorUpdFileName>new.deb</MajorUpdFileName>"));
    server.SetSilent("/downloads/new.deb");
    QTemporaryDir folder;
    TScriptedMessageService boxes;
    TMessageServiceScope scope(boxes);
    TKVQWebUpdate_V3 update;
    tessary::test::AimAtLoopback(update, server.Port(), folder.path());
    update.DownloadFolder = "/downloads/";
    update.InstallerFolder = folder.filePath("updates");
    // Gives the update a way to create its progress window, here with no parent.
    update.ProgressFactory = Tfrm_UpdateProgress::Factory(nullptr);
    std::vector<QString> started;
    // Records the path instead of starting anything. The final check shows that no cancelled run
    // reached the installer.
    update.InstallerLauncher = [&](const QString &Path) {
        started.push_back(Path);
        return true;
    };
    const struct {
        const char *Name;
        std::function<void(QWidget *Window)> Cancel;
    } ways[] = {
        {"Cancel button",
         [](QWidget *w) { QTest::mouseClick(w->findChild<QPushButton *>("btnCancel"), Qt::LeftButton); }},
        {"Esc", [](QWidget *w) { QTest::keyClick(w, Qt::Key_Escape); }},
        {"close button", [](QWidget *w) { w->windowHandle()->close(); }},
    };
    for (const auto &way : ways) {
        bool cancelled = false;
        bool closable = false;
        // Execute blocks, so a 20 ms timer inside its event loop looks for the window. The
        // cancelled flag makes each pass cancel only once, and the window handle is required
        // because the close-button way acts on it.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->isVisible() && w->windowTitle() == "Download Progress" && !cancelled &&
                    w->windowHandle() != nullptr) {
                    cancelled = true;
                    // Records whether the window offered a close button, which the close-button
                    // way depends on.
                    closable = w->windowFlags().testFlag(Qt::WindowCloseButtonHint);
                    way.Cancel(w);
                }
        });
        poll.start(20);
        boxes.Clear();
        // Two boxes are shown: the first is answered Yes so the download starts, and the second
        // reports the error.
        boxes.Answer(TMsgResult::Yes);
        update.Execute();
        poll.stop();
        EXPECT_TRUE(cancelled) << way.Name;
        EXPECT_TRUE(closable) << way.Name;
        // 3 is the code a cancelled download returns, as the HTTP client tests also expect.
        EXPECT_EQ(update.ResultCode(), 3) << way.Name;
        ASSERT_EQ(boxes.Shown().size(), 2u) << way.Name;
        EXPECT_EQ(boxes.Shown()[1].Text, "Error 3 downloading update file.") << way.Name;
        // A cancelled download leaves nothing in the installer folder.
        EXPECT_TRUE(QDir(folder.filePath("updates")).isEmpty()) << way.Name;
    }
    EXPECT_TRUE(started.empty());
}

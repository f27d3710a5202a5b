#include "components/dialogs/update_progress.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace tessary;

namespace {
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
        progress.Idle();
        EXPECT_TRUE(progress.Cancelled());
    });
    EXPECT_TRUE(ran);
    EXPECT_FALSE(progress.Busy().Dialog()->isVisible());
}

TEST(WebUpdateProgress, UnknownSizeKeepsTheHundredMaximum)
{
    Tfrm_UpdateProgress progress;
    progress.SetFileSize(-1);
    progress.SetProgress(40);
    EXPECT_EQ(progress.ProgressText(), "Downloaded 40 of 100 KB.");
}

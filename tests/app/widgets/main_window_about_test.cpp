#include "main_window_fixture.h"
#include "components/dialogs/bw_adv_abtbox.h"
#include "platform/version_record.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QTimer>

using namespace tessary;
using tessary::test::MainWindowTest;

// The About command shows the box over this program's own file and its versions, and is
// guarded by the busy flag like every command that shows a modal dialog.
TEST_F(MainWindowTest, AboutShowsTheVersionsOfTheRunningProgram)
{
    Tfrm_Compare &w = CreateShown();
    bool shown = false;
    QTimer::singleShot(0, [&] {
        auto *form = dynamic_cast<TBWAdvAbout_Dlg *>(QApplication::activeModalWidget());
        ASSERT_NE(form, nullptr);
        shown = true;
        EXPECT_TRUE(w.BtnBusy());
        EXPECT_EQ(form->windowTitle(), "About Tessary");
        EXPECT_EQ(form->ExeName, QCoreApplication::applicationFilePath());
        EXPECT_EQ(form->File2Version(), ThisProgramVersionRecord().FileVersion);
        EXPECT_EQ(form->labelVersion->text(), ThisProgramVersionRecord().ProductVersion);
        form->accept();
    });
    w.actAbout->trigger();
    EXPECT_TRUE(shown);
    EXPECT_FALSE(w.BtnBusy());

    // While another command holds the flag, About does nothing.
    w.BtnBusyFlag() = true;
    w.actAbout->trigger();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    w.BtnBusyFlag() = false;
}

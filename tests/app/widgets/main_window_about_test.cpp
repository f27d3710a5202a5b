#include "components/dialogs/bw_adv_abtbox.h"
#include "components/services/user_account.h"
#include "main_window_fixture.h"
#include "platform/stores/version_record.h"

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
    // Noted while the box is up and checked once it is closed: a failed assertion inside
    // the modal loop would leave the box open.
    struct TSeen {
        bool Shown = false, Busy = false;
        QString Title, ExeName, FileVersion, ProductVersion, Name, Company;
    } seen;
    QTimer::singleShot(0, [&] {
        auto *form = dynamic_cast<TBWAdvAbout_Dlg *>(QApplication::activeModalWidget());
        if (!form)
            return;
        seen = {true,
                w.BtnBusy(),
                form->windowTitle(),
                form->ExeName,
                form->File2Version(),
                form->labelVersion->text(),
                form->LabelName->text(),
                form->LabelCompany->text()};
        form->accept();
    });
    w.actAbout->trigger();
    ASSERT_TRUE(seen.Shown);
    EXPECT_TRUE(seen.Busy);
    EXPECT_EQ(seen.Title, "About Tessary");
    EXPECT_EQ(seen.ExeName, QCoreApplication::applicationFilePath());
    EXPECT_EQ(seen.FileVersion, ThisProgramVersionRecord().FileVersion);
    EXPECT_EQ(seen.ProductVersion, ThisProgramVersionRecord().ProductVersion);
    // Licensed to the account's full name; a Linux account has no company.
    EXPECT_EQ(seen.Name, AccountFullName());
    EXPECT_EQ(seen.Company, "");
    EXPECT_FALSE(w.BtnBusy());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    // While another command holds the flag, About does nothing.
    w.BtnBusyFlag() = true;
    w.actAbout->trigger();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    w.BtnBusyFlag() = false;
}

// Closing the window when the settings cannot be written: whichever way the user closes it,
// the box that says so comes up on screen and stays until the user answers it.
#include "main_window_fixture.h"

#include "app/ribbon.h"
#include "components/dialogs/widgets/adv_base_modal_helper.h"
#include "components/services/qt_message_service.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <functional>

using namespace tessary;
using tessary::test::MainWindowTest;
using tessary::test::WhenModal;

namespace {

struct TSeenBox {
    QString Title;
    bool StillUpAfterInput = false;
    int Boxes = 0;
};

// Once the message box is up, lets every pending event and a moment of new ones reach it,
// notes whether it is still up, and then answers it with its own button as the user would.
void AnswerBoxWhenUp(TSeenBox &Seen)
{
    WhenModal([&Seen](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        if (!box)
            return;
        ++Seen.Boxes;
        Seen.Title = box->windowTitle();
        QTest::qWait(100);
        Seen.StillUpAfterInput = box->isVisible() && QApplication::activeModalWidget() == box;
        if (QAbstractButton *ok = box->button(QMessageBox::Ok))
            QTest::mouseClick(ok, Qt::LeftButton);
    });
}

} // namespace

TEST_F(MainWindowTest, UnwritableSettingsAreReportedWhicheverWayTheWindowCloses)
{
    const struct Case {
        const char *Way;
        std::function<void(Tfrm_Compare &)> Close;
    } cases[] = {
        {"the ribbon's Exit button",
         [](Tfrm_Compare &w) {
             w.Ribbon()->SetActivePage(0);
             QApplication::processEvents();
             QToolButton *exit = nullptr;
             for (TRibbonGroup *group : w.Ribbon()->Groups(0))
                 if (!group->ButtonsFor(w.actExit).isEmpty())
                     exit = group->ButtonsFor(w.actExit).first();
             ASSERT_NE(exit, nullptr);
             QTest::mouseClick(exit, Qt::LeftButton);
         }},
        {"Exit in the application menu",
         [](Tfrm_Compare &w) {
             QMenu *menu = w.Ribbon()->ApplicationMenu();
             w.actFile->trigger();
             ASSERT_TRUE(menu->isVisible());
             QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(w.actExit).center());
         }},
        {"Alt+F4", [](Tfrm_Compare &w) { QTest::keyClick(&w, Qt::Key_F4, Qt::AltModifier); }},
        {"the window's close", [](Tfrm_Compare &w) { w.close(); }},
    };
    TQtMessageService screenBoxes;
    TMessageServiceScope onScreen(screenBoxes);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Way);
        // The settings file is a folder: nothing can be written there.
        QFile::remove(paths.UserSettingsFile);
        ASSERT_TRUE(QDir().mkpath(paths.UserSettingsFile));
        Tfrm_Compare &w = CreateShown();
        QApplication::setActiveWindow(&w);
        QApplication::processEvents();
        TSeenBox seen;
        AnswerBoxWhenUp(seen);
        c.Close(w);
        QApplication::processEvents();
        EXPECT_EQ(seen.Boxes, 1);
        EXPECT_EQ(seen.Title, "Settings Not Saved");
        EXPECT_TRUE(seen.StillUpAfterInput);
        EXPECT_FALSE(w.isVisible()) << "the window closes once the box is answered";
        window.reset();
        ASSERT_TRUE(QDir(paths.UserSettingsFile).removeRecursively());
    }
}

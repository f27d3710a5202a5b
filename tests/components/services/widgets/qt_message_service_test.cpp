/*
 * Tests for the message service that shows a request as a modal QMessageBox and returns the
 * clicked answer. Because Show blocks in the box's modal loop, each test first queues a timer
 * action that finds the box once it is up, reads it and clicks a button or presses a key. The
 * tests check title, text, icon and button count, the answer given by Escape, and which window
 * owns the box when a modal dialog is open.
 */
#include "components/services/qt_message_service.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

using namespace tessary;

namespace {

// Runs Action on the message box once it is up.
void WhenBoxShows(std::function<void(QMessageBox &)> Action)
{
    // A zero-delay timer fires only once Show has entered the modal loop, and the action retries
    // until the active modal widget is a message box.
    QTimer::singleShot(0, [Action] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (box) {
            Action(*box);
            return;
        }
        // Not up yet, so the check is queued again.
        WhenBoxShows(Action);
    });
}

} // namespace

TEST(QtMessageService, ShowsTitleTextIconAndButtonsAndReturnsTheClickedButton)
{
    struct Case {
        TMsgButtons Buttons;
        QMessageBox::StandardButton Click;
        TMsgResult Expected;
        int ButtonCount;
    };
    const Case cases[] = {
        {TMsgButtons::OK, QMessageBox::Ok, TMsgResult::OK, 1},
        {TMsgButtons::YesNo, QMessageBox::No, TMsgResult::No, 2},
        {TMsgButtons::YesNoCancel, QMessageBox::Yes, TMsgResult::Yes, 3},
        {TMsgButtons::YesNoCancel, QMessageBox::Cancel, TMsgResult::Cancel, 3},
    };
    for (const Case &c : cases) {
        QString title, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        int buttons = 0;
        // Queued before Show because Show does not return until the box is closed by this click.
        WhenBoxShows([&](QMessageBox &box) {
            title = box.windowTitle();
            text = box.text();
            icon = box.icon();
            buttons = static_cast<int>(box.buttons().size());
            QTest::mouseClick(box.button(c.Click), Qt::LeftButton);
        });
        TQtMessageService service;
        const TMsgResult result =
            service.Show(TMessageRequest{"Compare", "Save changes?", TMsgIcon::Confirmation, c.Buttons});
        EXPECT_EQ(result, c.Expected);
        EXPECT_EQ(title, "Compare");
        EXPECT_EQ(text, "Save changes?");
        // The Confirmation icon is expected to appear as Question.
        EXPECT_EQ(icon, QMessageBox::Question);
        EXPECT_EQ(buttons, c.ButtonCount);
    }
}

TEST(QtMessageService, EscapeGivesTheDismissAnswer)
{
    WhenBoxShows([](QMessageBox &box) { QTest::keyClick(&box, Qt::Key_Escape); });
    TQtMessageService service;
    // Escape on a Yes/No box gives No, and no override cursor is left set afterwards.
    EXPECT_EQ(service.Show(TMessageRequest{"", "Go on?", TMsgIcon::Warning, TMsgButtons::YesNo}),
              TMsgResult::No);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(QtMessageService, ABoxOpensAboveTheTopModalDialogEvenWhenItIsNotActive)
{
    // A busy dialog as the comparison shows one: modal, kept on top, shown over a main window
    // that is still the active window when the box comes.
    QWidget main;
    main.setWindowTitle("Main");
    main.show();
    QApplication::setActiveWindow(&main);
    for (const bool onTop : {true, false}) {
        QDialog busy(&main);
        busy.setWindowTitle("Comparing drawings");
        busy.setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
        busy.setModal(true);
        busy.show();
        ASSERT_EQ(QApplication::activeModalWidget(), &busy);
        // Main is made active again, so the owner must be found through the modal dialog, not
        // through the active window.
        QApplication::setActiveWindow(&main);
        EXPECT_EQ(MessageBoxOwner(), &busy);
        QWidget *owner = nullptr;
        bool visible = false, topModal = false, stays = false;
        WhenBoxShows([&](QMessageBox &box) {
            owner = box.parentWidget();
            visible = box.isVisible();
            topModal = QApplication::activeModalWidget() == &box;
            // The box is expected to stay on top exactly when the dialog it opens over does.
            stays = box.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
            box.button(QMessageBox::Ok)->click();
        });
        TQtMessageService service;
        EXPECT_EQ(service.Show(TMessageRequest{"Drawing Comparison", "The alignment points coincide.",
                                               TMsgIcon::Error, TMsgButtons::OK}),
                  TMsgResult::OK);
        EXPECT_EQ(owner, &busy) << onTop;
        EXPECT_TRUE(visible) << onTop;
        EXPECT_TRUE(topModal) << onTop;
        EXPECT_EQ(stays, onTop);
        // Hidden so that the next pass has only its own dialog as the modal one.
        busy.hide();
    }
    // Without a modal dialog the box belongs to the active window.
    QApplication::setActiveWindow(&main);
    EXPECT_EQ(MessageBoxOwner(), &main);
}

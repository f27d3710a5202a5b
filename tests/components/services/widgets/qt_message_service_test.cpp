#include "components/services/qt_message_service.h"

#include <QApplication>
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
    QTimer::singleShot(0, [Action] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (box) {
            Action(*box);
            return;
        }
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
        EXPECT_EQ(icon, QMessageBox::Question);
        EXPECT_EQ(buttons, c.ButtonCount);
    }
}

TEST(QtMessageService, EscapeGivesTheDismissAnswer)
{
    WhenBoxShows([](QMessageBox &box) { QTest::keyClick(&box, Qt::Key_Escape); });
    TQtMessageService service;
    EXPECT_EQ(service.Show(TMessageRequest{"", "Go on?", TMsgIcon::Warning, TMsgButtons::YesNo}),
              TMsgResult::No);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

/*
 * Tests the dialog that captures a single shortcut: where it opens on the screen, what its Enter,
 * Backspace and None buttons set, which pressed keys it records, how OK and Esc end it, and how
 * its style colours it. A TScreenService subclass reports a fixed screen size and is installed as
 * the shared instance, so that placement can be checked against known screens. The callback given
 * to WhenModal receives the modal window and presses a button. That press is what lets exec()
 * return.
 */
#include "components/dialogs/dlg_adv_shortcut_change.h"

#include "adv_base_modal_helper.h"
#include "components/services/screen_service.h"
#include "components/viewer/kvq_base_draw.h"

#include <QImage>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>

using namespace tessary;
using tessary::test::WhenModal;

namespace {

// Reports the same size whatever widget is asked about, so the dialog's centring depends only on
// the size given here.
class InjectedScreen : public TScreenService
{
public:
    explicit InjectedScreen(QSize size) : fSize(size) {}
    QSize ScreenSize(const QWidget *) const override { return fSize; }

private:
    QSize fSize;
};

} // namespace

TEST(ShortcutChangeDialog, OpensCentredOnTheDesktopNotOverItsOwner)
{
    // The editor that opens it sits in the desktop's top left corner.
    QWidget editor;
    editor.setGeometry(0, 0, 420, 300);
    editor.show();
    // One dialog, parented to the editor, is reused for every screen size. Each pass therefore
    // shows that the position follows the injected screen and not the owner at 0, 0.
    TdlgAdvShortcutChange dlg(&editor);
    // The last screen is narrower than the dialog, which is at least 319 wide. The expected corner
    // then clamps to 0, 0: (300 - 319) / 2 is negative, and max takes 0.
    const QSize screens[] = {{1920, 1080}, {1280, 1024}, {300, 80}};
    for (const QSize &screen : screens) {
        SCOPED_TRACE(testing::Message() << screen.width() << "x" << screen.height());
        // Replaces the shared instance on each pass. The reset after the loop keeps later tests
        // from seeing the injected screen.
        TScreenService::SetInstance(std::make_unique<InjectedScreen>(screen));
        QRect shownAt;
        WhenModal([&](QWidget *modal) {
            // frameGeometry includes the window decorations, so the check is on the outer frame
            // and not the client area.
            shownAt = modal->frameGeometry();
            QTest::mouseClick(dlg.btnCancel, Qt::LeftButton);
        });
        EXPECT_EQ(dlg.exec(), QDialog::Rejected);
        // The frame's middle on the screen's, its corner on the screen when the screen is
        // smaller than the dialog.
        const QPoint centred(std::max(0, (screen.width() - shownAt.width()) / 2),
                             std::max(0, (screen.height() - shownAt.height()) / 2));
        EXPECT_GE(shownAt.width(), 319);
        EXPECT_EQ(shownAt.topLeft(), centred);
    }
    // Clears the shared screen service so the fake does not outlive this test.
    TScreenService::SetInstance(nullptr);
}

TEST(ShortcutChangeDialog, ButtonsGiveEnterBackspaceOrNone)
{
    TdlgAdvShortcutChange dlg;
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    // HotKey holds the numeric shortcut, and Edit1 shows that same number as decimal text.
    EXPECT_EQ(dlg.HotKey->HotKey(), 0x0D); // Enter without modifiers at first
    // 16467 is the value the capture test expects for Ctrl+S.
    dlg.HotKey->SetHotKey(16467);
    EXPECT_EQ(dlg.Edit1->text(), QStringLiteral("16467"));

    // Modifiers held while a button is clicked are combined with that button's key.
    QTest::mouseClick(dlg.btnEnter, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(dlg.HotKey->HotKey(), kShortCutCtrl | 0x0D);
    EXPECT_EQ(dlg.HotKey->text(), QStringLiteral("Ctrl+Enter"));
    QTest::mouseClick(dlg.btnBkSpc, Qt::LeftButton, Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_EQ(dlg.HotKey->HotKey(), kShortCutAlt | 0x08); // Shift does not count
    // None clears the shortcut to 0 and gives the focus back to HotKey, so that the next key press
    // is captured.
    QTest::mouseClick(dlg.btnNone, Qt::LeftButton);
    EXPECT_EQ(dlg.HotKey->HotKey(), 0);
    EXPECT_EQ(dlg.Edit1->text(), QStringLiteral("0"));
    EXPECT_TRUE(dlg.HotKey->hasFocus());
}

TEST(ShortcutChangeDialog, PressedKeysAreCapturedAndModifiersAloneAreNot)
{
    TdlgAdvShortcutChange dlg;
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    // Each row is a key sent to HotKey and the value HotKey must hold afterwards. The rows share
    // one dialog, so the Key_Control row depends on Ctrl+S having been captured just before it.
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        TShortCut expected;
    } cases[] = {
        {Qt::Key_A, Qt::NoModifier, 0x41},
        {Qt::Key_S, Qt::ControlModifier, 16467},
        {Qt::Key_Control, Qt::ControlModifier, 16467}, // unchanged
        {Qt::Key_H, Qt::ControlModifier | Qt::AltModifier, 49224},
        {Qt::Key_F5, Qt::NoModifier, 0x74},
        {Qt::Key_Return, Qt::NoModifier, 0x0D},
        {Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier, 0x604F},
    };
    for (const auto &c : cases) {
        QTest::keyClick(dlg.HotKey, c.key, c.mods);
        EXPECT_EQ(dlg.HotKey->HotKey(), c.expected) << c.key;
        EXPECT_TRUE(dlg.isVisible()); // Enter is a key to capture, not the dialog's OK
    }
    // A letter typed while a button has the focus names its key.
    dlg.btnNone->setFocus();
    QTest::keyClick(&dlg, Qt::Key_B, Qt::NoModifier);
    EXPECT_EQ(dlg.HotKey->HotKey(), 0x42);
}

// The dialog is run twice, and its value outlives the first exec. F7 followed by OK accepts and
// keeps 0x76, while Esc sent to HotKey rejects instead of being captured the way Enter is.
TEST(ShortcutChangeDialog, OkKeepsTheChoiceAndEscCancels)
{
    TdlgAdvShortcutChange dlg;
    WhenModal([&](QWidget *) {
        QTest::keyClick(dlg.HotKey, Qt::Key_F7);
        QTest::mouseClick(dlg.btnOK, Qt::LeftButton);
    });
    EXPECT_EQ(dlg.exec(), QDialog::Accepted);
    EXPECT_EQ(dlg.HotKey->HotKey(), 0x76);

    WhenModal([&](QWidget *) { QTest::keyClick(dlg.HotKey, Qt::Key_Escape); });
    EXPECT_EQ(dlg.exec(), QDialog::Rejected);
}

TEST(ShortcutChangeDialog, StyleColoursTheDialog)
{
    // Its own styler is on from the start, in Office 2007 Luna; Style reads and writes it.
    TdlgAdvShortcutChange dlg;
    // Luna is the starting style, so it is checked without calling SetStyle; the others are set
    // first.
    for (int style : {tsOffice2007Luna, tsOffice2010Black, tsOffice2003Blue}) {
        if (style != tsOffice2007Luna)
            dlg.SetStyle(style);
        EXPECT_EQ(dlg.Style(), style);
        // The pixel three in from the bottom-right corner of the rendered dialog must match the
        // panel colour of the style.
        const QImage painted = dlg.grab().toImage();
        EXPECT_EQ(painted.pixelColor(dlg.width() - 3, dlg.height() - 3),
                  OpaqueColor(StyleToPanelColor(style, 0)))
            << style;
    }
}

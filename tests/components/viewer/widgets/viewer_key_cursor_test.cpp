// The tool cursor follows Shift and Ctrl at the key itself, with no mouse move, although
// the viewer never has the keyboard focus.
#include "viewer_test_support.h"

#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <vector>

using namespace tessary;
using namespace tessary::test;

namespace {

// A window with an edit that has the focus and a viewer below it.
struct KeyWindow {
    QWidget window;
    QLineEdit *edit = new QLineEdit;
    TKVQLEADViewer *viewer = new TKVQLEADViewer;
    TKVQLEADImage image;
    std::vector<bool> updates; // IsTakeoffCursor of each OnUpdateCursor

    KeyWindow()
    {
        MakeBitmap(image, 400, 300);
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(edit);
        layout->addWidget(viewer, 1);
        viewer->SetLEADImage(&image);
        viewer->setAllTools(0, 1, 3, 2);
        // The last entry shows which cursor update came last: the test below expects false once
        // the keys are down and true once they are up again.
        viewer->OnUpdateCursor = [this](bool IsTakeoff, QObject *) { updates.push_back(IsTakeoff); };
        window.resize(400, 340);
        window.show();
        // The edit takes the focus so the keys go to it, not to the viewer. processEvents lets the
        // show and the focus change take effect before RestoreToFullSize sizes the view to the
        // laid-out box.
        window.activateWindow();
        edit->setFocus();
        QApplication::processEvents();
        viewer->RestoreToFullSize();
    }
    QWidget *Box() const { return viewer->PaintBox(); }
};

} // namespace

TEST(ViewerKeyCursor, ModifierKeysOverTheDrawingChangeTheCursorAtOnce)
{
    const struct {
        const char *name;
        std::vector<Qt::Key> keys; // pressed in this order, released in the reverse order
        TCursor cursor;
    } cases[] = {{"Ctrl", {Qt::Key_Control}, crKVQHand},
                 {"Shift", {Qt::Key_Shift}, crKVQZoomIn},
                 {"Ctrl+Shift", {Qt::Key_Control, Qt::Key_Shift}, crKVQZoomSelection},
                 {"Shift+Ctrl", {Qt::Key_Shift, Qt::Key_Control}, crKVQZoomSelection}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        KeyWindow w;
        // The mouse is over the drawing; without that the keys leave the cursor alone, as the next
        // test shows.
        QTest::mouseMove(w.Box(), QPoint(100, 100));
        ASSERT_EQ(QApplication::focusWidget(), w.edit);
        // Drops the updates from the setup and the mouse move, so back() below reflects only the
        // keys.
        w.updates.clear();
        // held carries the modifiers already down, as a keyboard reports them with the next key; a
        // key's own modifier is added only after its press.
        Qt::KeyboardModifiers held;
        for (Qt::Key key : c.keys) {
            QTest::keyPress(w.edit, key, held);
            held |= key == Qt::Key_Shift ? Qt::ShiftModifier : Qt::ControlModifier;
        }
        EXPECT_EQ(WidgetCursor(w.Box()), c.cursor);
        ASSERT_FALSE(w.updates.empty());
        EXPECT_FALSE(w.updates.back());
        // On release each key still reports its own modifier as held, and that modifier is removed
        // afterwards.
        for (auto key = c.keys.rbegin(); key != c.keys.rend(); ++key) {
            QTest::keyRelease(w.edit, *key, held);
            held &= ~(*key == Qt::Key_Shift ? Qt::ShiftModifier : Qt::ControlModifier);
        }
        EXPECT_EQ(WidgetCursor(w.Box()), crDefault) << "the plain tool's cursor once the keys are up";
        EXPECT_TRUE(w.updates.back());
    }
}

TEST(ViewerKeyCursor, KeysAwayFromTheDrawingLeaveItsCursorAlone)
{
    KeyWindow w;
    QTest::mouseMove(w.Box(), QPoint(100, 100));
    // The mouse leaves the drawing for the edit before Ctrl goes down.
    QTest::mouseMove(w.edit, QPoint(5, 5));
    QTest::keyPress(w.edit, Qt::Key_Control);
    EXPECT_EQ(WidgetCursor(w.Box()), crDefault);
    EXPECT_TRUE(w.updates.empty());
    // Keeps the press and release paired, so no modifier is left down for later tests.
    QTest::keyRelease(w.edit, Qt::Key_Control, Qt::ControlModifier);
}
